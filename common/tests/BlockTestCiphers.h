// Small ciphers for the block tests: a keyed XOR stream, a padding one, a failing one.
#pragma once

#include "common/Block.h"
#include "common/EncryptProcess.h"

// XOR with a key stream that starts afresh at every final call, as a session cipher
// does; the length never changes.
class XorCipher : public CEncryptProcess
{
public:
    explicit XorCipher(BYTE seed = 0x5A)
        : m_seed(seed)
    {
    }
    bool Encrypt(BYTE* p, DWORD& len, DWORD bufLen, bool bFinal) override
    {
        if (len > bufLen)
            return false;
        Apply(p, len, bFinal);
        return true;
    }
    bool Decrypt(BYTE* p, DWORD& len, bool bFinal) override
    {
        Apply(p, len, bFinal);
        return true;
    }

private:
    void Apply(BYTE* p, DWORD len, bool bFinal)
    {
        for (DWORD i = 0; i < len; ++i)
            p[i] ^= static_cast<BYTE>(m_seed + 7 * (m_offset + i) + 1);
        m_offset = bFinal ? 0 : m_offset + len;
    }
    BYTE m_seed;
    DWORD m_offset = 0;
};

// XOR plus block padding to a multiple of 16 (1 to 16 bytes of value n), so the
// enciphered text is longer than the plain one; deciphering checks the padding.
class PaddingCipher : public CEncryptProcess
{
public:
    bool Encrypt(BYTE* p, DWORD& len, DWORD bufLen, bool) override
    {
        const DWORD pad = 16 - len % 16;
        if (len + pad > bufLen)
            return false;
        for (DWORD i = 0; i < pad; ++i)
            p[len + i] = static_cast<BYTE>(pad);
        len += pad;
        for (DWORD i = 0; i < len; ++i)
            p[i] ^= 0xA5;
        return true;
    }
    bool Decrypt(BYTE* p, DWORD& len, bool) override
    {
        if (len == 0 || len % 16 != 0)
            return false;
        for (DWORD i = 0; i < len; ++i)
            p[i] ^= 0xA5;
        const DWORD pad = p[len - 1];
        if (pad == 0 || pad > 16)
            return false;
        len -= pad;
        return true;
    }
};

// A cipher whose every call fails (no key material, provider error, ...).
class FailingCipher : public CEncryptProcess
{
public:
    bool Encrypt(BYTE*, DWORD&, DWORD, bool) override { return false; }
    bool Decrypt(BYTE*, DWORD&, bool) override { return false; }
};

// Selects a cipher on this thread for the lifetime of a scope.
class ScopedCipher
{
public:
    explicit ScopedCipher(CEncryptProcess* p)
        : m_previous(CBlock::GetEncryption())
    {
        CBlock::SetEncryption(p);
    }
    ~ScopedCipher() { CBlock::SetEncryption(m_previous); }
    ScopedCipher(const ScopedCipher&) = delete;
    ScopedCipher& operator=(const ScopedCipher&) = delete;

private:
    CEncryptProcess* m_previous;
};
