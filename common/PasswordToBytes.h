// CPasswordToBytes, a typed password held in a buffer that is wiped, and its bytes for hashing.
#pragma once

#include "platform/Crypto.h"
#include "platform/Types.h"

#include <QString>

// The password as the hashes and keys of this system were made from it: code page
// 1252 bytes when every character is below 256, else its UTF-16LE bytes.
class CPasswordToBytes
{
public:
    static constexpr int kMaxChars = 260;
    static constexpr DWORD kBufferBytes = 2 * kMaxChars;

    explicit CPasswordToBytes(const QString& strPassword);
    ~CPasswordToBytes();
    CPasswordToBytes(const CPasswordToBytes&) = delete;
    CPasswordToBytes& operator=(const CPasswordToBytes&) = delete;

    // A password longer than kMaxChars is refused, never shortened or taken as empty.
    bool IsTooLong() const { return m_bTooLong; }
    bool IsTextLatin() const;
    // The bytes in a buffer that wipes itself; false (with a reason) for a refused password.
    bool GetBytes(platform::crypto::SecretBytes& bytes, QString* pError = nullptr) const;

    static QString TooLongMessage();

private:
    BYTE m_buffer[kBufferBytes] = {};
    int m_nChars = 0;
    bool m_bTooLong = false;
};
