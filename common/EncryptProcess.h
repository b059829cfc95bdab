// CEncryptProcess, the session key that enciphers a version's values, strings and secure blocks.
#pragma once

#include "platform/Crypto.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

class CKeyContainer;

// One RC4 session key. Encrypt and Decrypt work in place; every call with bFinal set
// ends a message, so the next call starts a fresh key stream (files rely on this:
// each string and each block is enciphered from the start of the stream). A buffer
// may grow by up to 16 bytes when enciphered (dwBufferLength is the room there is);
// RC4 never needs it.
class CEncryptProcess
{
public:
    CEncryptProcess();
    virtual ~CEncryptProcess();
    CEncryptProcess(const CEncryptProcess&) = delete;
    CEncryptProcess& operator=(const CEncryptProcess&) = delete;

    // The key of a version or a password: MD5 of the bytes, taken whole as a 128-bit
    // RC4 key (the length the original provider gives RC4 by default).
    bool DeriveKey(const BYTE* pbData, DWORD dwLength);
    // The key as a simple key blob sealed with the container's exchange key; empty on
    // failure. The raw key never leaves this object otherwise.
    QByteArray ExportKey(const CKeyContainer& context);
    // Takes the key from a simple key blob sealed with the container's exchange key.
    bool ImportKey(const CKeyContainer& context, const BYTE* pbBlob, DWORD dwLength);
    bool HasKey() const { return m_rc4.HasKey(); }
    void DestroyKey();

    virtual bool Encrypt(BYTE* pBuffer, DWORD& dwLength, DWORD dwBufferLength, bool bFinal);
    virtual bool Decrypt(BYTE* pBuffer, DWORD& dwLength, bool bFinal);

    // Why the last operation failed.
    QString ErrorString() const { return m_strError; }

private:
    bool SetKey(const BYTE* pbKey, DWORD dwLength);

    platform::crypto::Rc4 m_rc4;
    platform::crypto::SecretBytes m_key;
    QString m_strError;
};
