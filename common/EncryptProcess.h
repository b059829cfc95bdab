// The cipher a block uses for enciphered strings and secure blocks.
#pragma once

#include "platform/Types.h"

// One session key. Encrypt and Decrypt work in place; every call with bFinal set
// ends a message, so the next call starts a fresh key stream. A buffer may grow
// by up to 16 bytes when enciphered (dwBufferLength is the room there is).
class CEncryptProcess
{
public:
    virtual ~CEncryptProcess() = default;
    virtual bool Encrypt(BYTE* pBuffer, DWORD& dwLength, DWORD dwBufferLength, bool bFinal) = 0;
    virtual bool Decrypt(BYTE* pBuffer, DWORD& dwLength, bool bFinal) = 0;
};
