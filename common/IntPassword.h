// CIntPassword, the password entry of a questionnaire version: read and update words and protection flags.
#pragma once

#include "platform/Types.h"

class CBlock;

// Flags of the password entry.
inline constexpr DWORD PWF_ENCRYPT_DEFAULT = 0x0001; // values enciphered with the version's own key
inline constexpr DWORD PWF_ENCRYPT_INSTALLED = 0x0008; // values enciphered with a key installed per user
inline constexpr DWORD PWF_RANDOM_KEYS = 0x0010; // interviews written as encrypted copies
inline constexpr DWORD PWF_RESUME_INCOMPLETE = 0x1000; // with random keys, incomplete interviews may resume

// Stored form (inside the version header):
// | field       | form                                                        |
// | read word   | value lead VT_STRING (0xB208) with the byte length, raw bytes |
// | update word | the same                                                    |
// | flags       | VT_DWORD (0xB206)                                           |
// A word is at most 32 bytes; length 0 means not protected.
class CIntPassword
{
public:
    static constexpr WORD kMaxWord = 32;

    CIntPassword() = default;
    ~CIntPassword();
    CIntPassword(const CIntPassword& other) = default;
    CIntPassword& operator=(const CIntPassword& other) = default;

    // False (and nothing changed) when a word is longer than kMaxWord or missing its bytes.
    bool Initialize(const BYTE* bufE, WORD wLenE, const BYTE* bufU, WORD wLenU, DWORD dwFlags);

    bool IsEncryptEnabled() const { return (m_dwFlags & PWF_ENCRYPT_DEFAULT) != 0; }
    bool IsReadProtected() const { return m_wLenE != 0; }
    bool IsUpdateProtected() const { return m_wLenU != 0; }
    bool IsUsesRandomKeys() const { return (m_dwFlags & PWF_RANDOM_KEYS) != 0; }
    bool CanResumeIncomplete() const { return (m_dwFlags & PWF_RESUME_INCOMPLETE) != 0; }
    DWORD GetFlags() const { return m_dwFlags; }

    // Copies a word; with a null buffer only its size is given. False when the buffer is too small.
    bool GetReadWord(BYTE* pBuffer, DWORD* pdwSize, DWORD dwBufferSize) const;
    bool GetUpdateWord(BYTE* pBuffer, DWORD* pdwSize, DWORD dwBufferSize) const;

    // Reads the stored form; on failure the block position and this entry are unchanged.
    bool ParseProps(CBlock& block);
    void PackProps(CBlock& block) const;

private:
    WORD m_wLenE = 0;
    WORD m_wLenU = 0;
    DWORD m_dwFlags = 0;
    BYTE m_bufE[kMaxWord] = {};
    BYTE m_bufU[kMaxWord] = {};
};
