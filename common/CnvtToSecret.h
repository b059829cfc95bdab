// CCnvtToSecret, the salted password hash stored as a version's read and update words.
#pragma once

#include "platform/Crypto.h"
#include "platform/Types.h"

#include <QString>

// A password word is the hash of the password bytes followed by the salt, then the
// salt itself: SHA-1 with a 4-byte salt gives the 24-byte words the designer writes.
class CCnvtToSecret
{
public:
    static constexpr int kMinSalt = 4;
    static constexpr int kMaxSalt = 16;

    explicit CCnvtToSecret(int nSaltLen = 4, DWORD nAlg = platform::crypto::CALG_SHA1);

    // The hash algorithm is available.
    bool IsValid() const { return m_bValid; }
    // Writes hash(password bytes || salt) then the salt; fails when dwMaxLen is too small.
    bool CreateHash(
        const QString& strPlain, const BYTE* pbSalt, BYTE* pbBuffer, DWORD* pdwSize, DWORD dwMaxLen);
    // CreateHash with a new random salt.
    bool DefineHash(const QString& strPlain, BYTE* pbBuffer, DWORD* pdwSize, DWORD dwBufferLen);
    // The salt is the last salt-length bytes of the stored word; compares in constant time.
    bool VerifyHash(const QString& strPlain, const BYTE* pbBuffer, DWORD dwSize);

    // Hash and salt together.
    DWORD WordLength() const;
    QString ErrorString() const { return m_strError; }

private:
    bool SaltLengthOk();

    int m_nSaltLen;
    DWORD m_nAlg;
    bool m_bValid = false;
    QString m_strError;
};
