// CIntPassword: the stored password entry of a version.
#include "common/IntPassword.h"

#include "common/Block.h"
#include "platform/Crypto.h"

#include <cstring>

namespace {

// Fills *pdwSize with the word's length whenever pdwSize is given, even when the copy then fails:
// with wLen 10 and a buffer of 8, *pdwSize becomes 10 and the result is false. A null buffer asks
// for the size only and succeeds.
bool CopyWord(const BYTE* word, WORD wLen, BYTE* pBuffer, DWORD* pdwSize, DWORD dwBufferSize)
{
    if (!pdwSize)
        return false;
    *pdwSize = wLen;
    if (!pBuffer)
        return true;
    if (dwBufferSize < wLen)
        return false;
    if (wLen)
        std::memcpy(pBuffer, word, wLen);
    return true;
}

// One word: lead VT_STRING with its length, then the raw bytes.
bool ReadWord(CBlock& block, BYTE* word, WORD& wLen)
{
    const WORD len = block.GetValueLead(VT_STRING);
    // A lead of 0xFFFF or a length over kMaxWord (32) is refused, so the bytes that follow can
    // never run past the 32-byte buffer.
    if (len == 0xFFFF || len > CIntPassword::kMaxWord)
        return false;
    if (len && block.GetBytes(word, len) != len)
        return false;
    // The length is stored only after its bytes were read, so a failed read leaves wLen as it was.
    wLen = len;
    return true;
}

} // namespace

CIntPassword::~CIntPassword()
{
    platform::crypto::Cleanse(m_bufE, sizeof m_bufE);
    platform::crypto::Cleanse(m_bufU, sizeof m_bufU);
}

bool CIntPassword::Initialize(const BYTE* bufE, WORD wLenE, const BYTE* bufU, WORD wLenU, DWORD dwFlags)
{
    // Every check comes before any member changes, so a refused call leaves the entry unchanged.
    if (wLenE > kMaxWord || wLenU > kMaxWord || (wLenE && !bufE) || (wLenU && !bufU))
        return false;
    // Both buffers are zeroed in full so no bytes of an earlier, longer word remain past the new
    // length.
    std::memset(m_bufE, 0, sizeof m_bufE);
    std::memset(m_bufU, 0, sizeof m_bufU);
    if (wLenE)
        std::memcpy(m_bufE, bufE, wLenE);
    if (wLenU)
        std::memcpy(m_bufU, bufU, wLenU);
    m_wLenE = wLenE;
    m_wLenU = wLenU;
    m_dwFlags = dwFlags;
    return true;
}

bool CIntPassword::GetReadWord(BYTE* pBuffer, DWORD* pdwSize, DWORD dwBufferSize) const
{
    return CopyWord(m_bufE, m_wLenE, pBuffer, pdwSize, dwBufferSize);
}

bool CIntPassword::GetUpdateWord(BYTE* pBuffer, DWORD* pdwSize, DWORD dwBufferSize) const
{
    return CopyWord(m_bufU, m_wLenU, pBuffer, pdwSize, dwBufferSize);
}

bool CIntPassword::ParseProps(CBlock& block)
{
    const DWORD start = block.GetPosition();
    // Reads into a separate entry and rewinds the block on failure, so a half-read entry never
    // reaches *this.
    CIntPassword read;
    if (!ReadWord(block, read.m_bufE, read.m_wLenE) || !ReadWord(block, read.m_bufU, read.m_wLenU)
        || !block.GetDword(read.m_dwFlags)) {
        block.SetPosition(start);
        return false;
    }
    *this = read;
    return true;
}

void CIntPassword::PackProps(CBlock& block) const
{
    // Writes exactly the layout ParseProps reads. An empty word is a lead with length 0 and no
    // bytes, which ReadWord accepts.
    block.PutValueLead(VT_STRING, m_wLenE);
    if (m_wLenE)
        block.PutBytes(m_bufE, m_wLenE);
    block.PutValueLead(VT_STRING, m_wLenU);
    if (m_wLenU)
        block.PutBytes(m_bufU, m_wLenU);
    block.PutDword(m_dwFlags);
}
