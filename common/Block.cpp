// CBlock and CBlockSecure: tagged fields, blocks in files, the recovery scan.
#include "common/Block.h"

#include "common/EncryptProcess.h"
#include "platform/Codepage.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string.h> // explicit_bzero
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using platform::le::Get16;
using platform::le::Get32;
using platform::le::Put16;
using platform::le::Put32;

thread_local CEncryptProcess* CBlock::m_pCrypto = nullptr;

namespace {

// The scan reads this much at a time; consecutive chunks overlap by two bytes so
// that a BD BD pair across a chunk border is still seen.
constexpr DWORD kScanChunk = 1024;
constexpr DWORD kScanStep = kScanChunk - 2;
// Room a cipher may need beyond the plain bytes (one block of padding).
constexpr DWORD kCipherSlack = 16;

void Wipe(void* p, std::size_t n)
{
    if (p && n)
        explicit_bzero(p, n);
}

// Work memory for enciphering and deciphering; wiped before it is released because
// it holds plain text of enciphered data.
class WorkBuffer
{
public:
    explicit WorkBuffer(std::size_t n)
        : m_p(new (std::nothrow) BYTE[n ? n : 1]())
        , m_n(n)
    {
    }
    ~WorkBuffer()
    {
        Wipe(m_p, m_n);
        delete[] m_p;
    }
    WorkBuffer(const WorkBuffer&) = delete;
    WorkBuffer& operator=(const WorkBuffer&) = delete;
    BYTE* data() { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    BYTE* m_p;
    std::size_t m_n;
};

QString FromCp1252(const BYTE* p, DWORD n)
{
    return platform::codepage::ToUnicode(
        QByteArray::fromRawData(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n)), 1252);
}

// Text stored cut in the middle of a character (older writers cut at a byte count)
// reads without the broken tail, as a character-boundary cut would have left it.
DWORD WithoutSplitTail(const BYTE* p, DWORD n)
{
    if (n == 0)
        return 0;
    DWORD k = n - 1;
    int back = 0;
    while (k > 0 && back < 3 && (p[k] & 0xC0) == 0x80) {
        --k;
        ++back;
    }
    const BYTE lead = p[k];
    DWORD need = 1;
    if (lead >= 0xF0)
        need = 4;
    else if (lead >= 0xE0)
        need = 3;
    else if (lead >= 0xC0)
        need = 2;
    return (lead >= 0xC0 && n - k < need) ? k : n;
}

QString FromUtf8(const BYTE* p, DWORD n)
{
    n = WithoutSplitTail(p, n);
    return QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
}

// The stored text into str. Plain ASCII, as most answers are, reads the same in
// both encodings and is widened into the string's own storage, which a reused
// record already has; anything else is decoded afresh.
void AssignText(QString& str, const BYTE* p, DWORD n, bool bCp1252)
{
    // The bytes are widened into the string while the same pass, without a
    // branch per byte, finds whether any is past ASCII; if one is, what was
    // widened is decoded over.
    if (n != 0) {
        str.resize(static_cast<qsizetype>(n));
        char16_t* d = reinterpret_cast<char16_t*>(str.data());
        BYTE high = 0;
        DWORD k = 0;
#if defined(__SSE2__)
        // Eight bytes a step, widened by interleaving with zeros; a text of eight
        // or more ends with a step over its last eight, which may go over bytes
        // already done.
        if (n >= 8) {
            const __m128i zero = _mm_setzero_si128();
            __m128i highs = zero;
            const auto step = [&](DWORD at) {
                const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at));
                highs = _mm_or_si128(highs, b);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_unpacklo_epi8(b, zero));
            };
            for (; k + 8 <= n; k += 8)
                step(k);
            if (k < n)
                step(n - 8);
            if (_mm_movemask_epi8(highs) == 0)
                return;
            k = n;
            high = 0x80;
        }
#endif
        for (; k < n; ++k) {
            high |= p[k];
            d[k] = p[k];
        }
        if ((high & 0x80) == 0)
            return;
    }
    str = bCp1252 ? FromCp1252(p, n) : FromUtf8(p, n);
}

// The longest prefix of at most dwMax bytes that ends on a character boundary.
DWORD Utf8CutLength(const QByteArray& utf8, DWORD dwMax)
{
    const auto n = static_cast<DWORD>(utf8.size());
    if (n <= dwMax)
        return n;
    DWORD cut = dwMax;
    while (cut > 0 && (static_cast<BYTE>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

DWORD FirstNul(const BYTE* p, DWORD n)
{
    const void* z = std::memchr(p, 0, n);
    return z ? static_cast<DWORD>(static_cast<const BYTE*>(z) - p) : n;
}

// Bytes left in the file after its current position, or -1 when unknown.
std::int64_t FileBytesLeft(platform::File* pFile)
{
    const std::int64_t len = pFile->Length();
    const std::int64_t pos = pFile->Position();
    if (len < 0 || pos < 0)
        return -1;
    return len > pos ? len - pos : 0;
}

struct Lead
{
    WORD wMagic = 0;
    WORD wType = 0;
    DWORD dwLength = 0;
};

bool ReadLead(platform::File* pFile, Lead& lead)
{
    BYTE b[BLOCK_LEAD_SIZE];
    if (!pFile->ReadExact(b, BLOCK_LEAD_SIZE))
        return false;
    lead.wMagic = Get16(b, 0);
    lead.wType = Get16(b, 2);
    lead.dwLength = Get32(b, 4);
    return true;
}

} // namespace

CBlock::CBlock(DWORD dwGrowBytes)
    : m_dwGrowBytes(dwGrowBytes)
{
}

CBlock::~CBlock()
{
    Free(m_pBuffer);
}

void CBlock::SetEncryption(CEncryptProcess* pObject)
{
    m_pCrypto = pObject;
}

CEncryptProcess* CBlock::GetEncryption()
{
    return m_pCrypto;
}

CBlockKeyScope::CBlockKeyScope()
    : m_pSaved(CBlock::GetEncryption())
{
}

CBlockKeyScope::CBlockKeyScope(CEncryptProcess* pSelect)
    : m_pSaved(CBlock::GetEncryption())
{
    CBlock::SetEncryption(pSelect);
}

CBlockKeyScope::~CBlockKeyScope()
{
    CBlock::SetEncryption(m_pSaved);
}

// ---- buffer memory ----

BYTE* CBlock::Alloc(DWORD dwBytes)
{
    return static_cast<BYTE*>(std::malloc(dwBytes ? dwBytes : 1));
}

BYTE* CBlock::Realloc(BYTE* lpMem, DWORD dwBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, dwBytes ? dwBytes : 1));
}

void CBlock::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

void CBlock::GrowBuffer(DWORD dwNewLen)
{
    if (m_dwBufLen >= dwNewLen)
        return;
    if (m_dwGrowBytes == 0)
        throw std::bad_alloc();
    const std::uint64_t short_ = dwNewLen > m_dwBufLen ? dwNewLen - m_dwBufLen : 0;
    const std::uint64_t steps = std::max<std::uint64_t>(1, (short_ + m_dwGrowBytes - 1) / m_dwGrowBytes);
    const std::uint64_t newLen = m_dwBufLen + steps * m_dwGrowBytes;
    if (newLen > 0xFFFFFFFFu)
        throw std::bad_alloc();
    BYTE* p = m_pBuffer ? Realloc(m_pBuffer, static_cast<DWORD>(newLen)) : Alloc(static_cast<DWORD>(newLen));
    if (!p)
        throw std::bad_alloc();
    // The whole buffer goes to the clipboard, so no byte of it may be left unset.
    std::memset(p + m_dwBufLen, 0, static_cast<std::size_t>(newLen - m_dwBufLen));
    m_pBuffer = p;
    m_dwBufLen = static_cast<DWORD>(newLen);
}

bool CBlock::ResetBuffer(DWORD dwLen)
{
    BYTE* p = Alloc(dwLen);
    if (!p)
        return false;
    std::memset(p, 0, dwLen);
    InstallBuffer(p, dwLen);
    return true;
}

void CBlock::InstallBuffer(BYTE* pNew, DWORD dwLen)
{
    if (pNew != m_pBuffer)
        Free(m_pBuffer);
    m_pBuffer = pNew;
    m_dwBufLen = dwLen;
    m_dwDataLen = dwLen;
    m_dwPosition = 0;
}

void CBlock::WipeBuffer()
{
    Wipe(m_pBuffer, m_dwBufLen);
}

void CBlock::Clear()
{
    m_dwPosition = 0;
    m_dwDataLen = 0;
}

DWORD CBlock::GetBytes(void* lpBuf, DWORD dwCount)
{
    if (dwCount == 0 || Remaining() < dwCount)
        return 0;
    std::memcpy(lpBuf, m_pBuffer + m_dwPosition, dwCount);
    m_dwPosition += dwCount;
    return dwCount;
}

void CBlock::PutBytes(const void* lpBuf, DWORD dwCount)
{
    const std::uint64_t end = static_cast<std::uint64_t>(m_dwPosition) + dwCount;
    if (end > 0xFFFFFFFFu)
        throw std::bad_alloc();
    GrowBuffer(static_cast<DWORD>(end));
    if (dwCount)
        std::memcpy(m_pBuffer + m_dwPosition, lpBuf, dwCount);
    m_dwPosition = static_cast<DWORD>(end);
    m_dwDataLen = std::max(m_dwDataLen, m_dwPosition);
}

// ---- value leads and typed fields ----

WORD CBlock::GetValueLead(WORD wType)
{
    BYTE b[VALUE_LEAD_SIZE];
    if (!GetBytes(b, VALUE_LEAD_SIZE))
        return 0xFFFF;
    const WORD wTag = Get16(b, 0);
    if (wTag == wType || (wType == VT_INT && wTag == VT_UINT))
        return Get16(b, 2);
    return 0xFFFF;
}

const BYTE* CBlock::TakeField(WORD wType, WORD wLenA, WORD wLenB, WORD& wLen)
{
    // The typed fields are most of what a reader decodes: lead and bytes come
    // straight from the buffer, with the checks GetValueLead and GetBytes make.
    if (Remaining() < VALUE_LEAD_SIZE)
        return nullptr;
    const BYTE* pLead = m_pBuffer + m_dwPosition;
    const WORD wTag = Get16(pLead, 0);
    const WORD wBytes = Get16(pLead, 2);
    if ((wTag != wType && !(wType == VT_INT && wTag == VT_UINT)) || (wBytes != wLenA && wBytes != wLenB)
        || Remaining() - VALUE_LEAD_SIZE < wBytes)
        return nullptr;
    wLen = wBytes;
    m_dwPosition += VALUE_LEAD_SIZE + wBytes;
    return pLead + VALUE_LEAD_SIZE;
}

void CBlock::PutValueLead(WORD wType, WORD wLen)
{
    BYTE b[VALUE_LEAD_SIZE];
    Put16(b, 0, wType);
    Put16(b, 2, wLen);
    PutBytes(b, VALUE_LEAD_SIZE);
}

template <WORD N> void CBlock::PutFixed(WORD wTag, std::uint32_t v)
{
    // Writers put millions of these: the bytes go straight into the buffer, which
    // grows only when the field does not fit.
    const std::uint64_t end = std::uint64_t { m_dwPosition } + VALUE_LEAD_SIZE + N;
    if (end > m_dwBufLen) {
        if (end > 0xFFFFFFFFu)
            throw std::bad_alloc();
        GrowBuffer(static_cast<DWORD>(end));
    }
    BYTE* p = m_pBuffer + m_dwPosition;
    Put16(p, 0, wTag);
    Put16(p, 2, N);
    if constexpr (N == 4)
        Put32(p, VALUE_LEAD_SIZE, v);
    else if constexpr (N == 2)
        Put16(p, VALUE_LEAD_SIZE, static_cast<WORD>(v));
    else
        p[VALUE_LEAD_SIZE] = static_cast<BYTE>(v);
    m_dwPosition = static_cast<DWORD>(end);
    m_dwDataLen = std::max(m_dwDataLen, m_dwPosition);
}

void CBlock::PutByte(BYTE v)
{
    PutFixed<1>(VT_BYTE, v);
}

void CBlock::PutWord(WORD v)
{
    PutFixed<2>(VT_WORD, v);
}

void CBlock::PutUint(UINT v)
{
    PutFixed<4>(VT_UINT, v);
}

void CBlock::PutInt(int v)
{
    PutFixed<4>(VT_INT, static_cast<std::uint32_t>(v));
}

void CBlock::PutDword(DWORD v)
{
    PutFixed<4>(VT_DWORD, v);
}

void CBlock::PutLong(LONG v)
{
    PutFixed<4>(VT_LONG, static_cast<std::uint32_t>(v));
}

void CBlock::PutChar(QChar v)
{
    // One UTF-16 unit on its own: a lone surrogate has no UTF-8 form and is stored
    // as the replacement character, as the Windows conversion does.
    BYTE b[VALUE_LEAD_SIZE + 3];
    const char16_t c = v.unicode();
    WORD n;
    if (c < 0x80) {
        b[4] = static_cast<BYTE>(c);
        n = 1;
    } else if (c < 0x800) {
        b[4] = static_cast<BYTE>(0xC0 | (c >> 6));
        b[5] = static_cast<BYTE>(0x80 | (c & 0x3F));
        n = 2;
    } else {
        const char16_t u = v.isSurrogate() ? char16_t(0xFFFD) : c;
        b[4] = static_cast<BYTE>(0xE0 | (u >> 12));
        b[5] = static_cast<BYTE>(0x80 | ((u >> 6) & 0x3F));
        b[6] = static_cast<BYTE>(0x80 | (u & 0x3F));
        n = 3;
    }
    Put16(b, 0, VT_CHAR_UTF8);
    Put16(b, 2, n);
    PutBytes(b, VALUE_LEAD_SIZE + n);
}

bool CBlock::GetByte(BYTE& v)
{
    const DWORD dwSave = m_dwPosition;
    BYTE b;
    if (GetValueLead(VT_BYTE) != 1 || !GetBytes(&b, 1)) {
        m_dwPosition = dwSave;
        return false;
    }
    v = b;
    return true;
}

bool CBlock::GetWord(WORD& v)
{
    WORD wLen = 0;
    const BYTE* p = TakeField(VT_WORD, 2, 2, wLen);
    if (!p)
        return false;
    v = Get16(p, 0);
    return true;
}

bool CBlock::GetUint(UINT& v)
{
    WORD wLen = 0;
    const BYTE* p = TakeField(VT_UINT, 4, 2, wLen);
    if (!p)
        return false;
    v = wLen == 4 ? Get32(p, 0) : Get16(p, 0);
    return true;
}

bool CBlock::GetInt(int& v)
{
    const DWORD dwSave = m_dwPosition;
    WORD wLen = 0;
    const BYTE* p = TakeField(VT_INT, 4, 2, wLen);
    if (!p)
        return false;
    if (wLen == 4) {
        v = static_cast<int>(Get32(p, 0));
    } else {
        // No writer makes a 2-byte field; an unsigned field widens as Get(UINT&)
        // widens it, a signed one keeps its sign.
        const bool bUnsigned = Get16(m_pBuffer, dwSave) == VT_UINT;
        const WORD w = Get16(p, 0);
        v = bUnsigned ? static_cast<int>(w) : static_cast<int>(static_cast<std::int16_t>(w));
    }
    return true;
}

bool CBlock::GetDword(DWORD& v)
{
    WORD wLen = 0;
    const BYTE* p = TakeField(VT_DWORD, 4, 4, wLen);
    if (!p)
        return false;
    v = Get32(p, 0);
    return true;
}

bool CBlock::GetLong(LONG& v)
{
    WORD wLen = 0;
    const BYTE* p = TakeField(VT_LONG, 4, 4, wLen);
    if (!p)
        return false;
    v = static_cast<LONG>(Get32(p, 0));
    return true;
}

bool CBlock::GetChar(QChar& v)
{
    const DWORD dwSave = m_dwPosition;
    BYTE lead[VALUE_LEAD_SIZE];
    BYTE b[6];
    if (!GetBytes(lead, VALUE_LEAD_SIZE)) {
        return false;
    }
    const WORD wTag = Get16(lead, 0);
    const WORD wLen = Get16(lead, 2);
    bool ok = false;
    QChar c;
    if (wTag == VT_CHAR && wLen == 1 && GetBytes(b, 1)) {
        c = FromCp1252(b, 1).at(0);
        ok = true;
    } else if (wTag == VT_CHAR_UTF8 && wLen >= 1 && wLen <= 6 && GetBytes(b, wLen)) {
        const QString s = QString::fromUtf8(reinterpret_cast<const char*>(b), wLen);
        // Bytes that make no character, or more than one UTF-16 unit, fail.
        if (s.size() == 1) {
            c = s.at(0);
            ok = true;
        }
    }
    if (!ok) {
        m_dwPosition = dwSave;
        return false;
    }
    v = c;
    return true;
}

// ---- strings ----

bool IsAsciiField(const QString& str)
{
    const auto* pUnits = reinterpret_cast<const char16_t*>(str.constData());
    return str.size() <= static_cast<qsizetype>(MAX_STRING_BYTES)
        && std::all_of(pUnits, pUnits + str.size(), [](char16_t c) { return c < 0x80; });
}

void CBlock::PutPlainString(const QString& strValue)
{
    if (strValue.isEmpty()) {
        PutValueLead(VT_STRING, 0);
        return;
    }
    // Plain ASCII, as most answers are, is its own UTF-8: it is narrowed straight
    // into the buffer, lead and text grown for at once so no half field is left.
    const auto* pUnits = reinterpret_cast<const char16_t*>(strValue.constData());
    const qsizetype nUnits = strValue.size();
    if (IsAsciiField(strValue)) {
        const std::uint64_t end
            = std::uint64_t { m_dwPosition } + VALUE_LEAD_SIZE + static_cast<std::uint64_t>(nUnits);
        if (end > 0xFFFFFFFFu)
            throw std::bad_alloc();
        GrowBuffer(static_cast<DWORD>(end));
        BYTE* p = m_pBuffer + m_dwPosition;
        Put16(p, 0, VT_STRING_UTF8);
        Put16(p, 2, static_cast<WORD>(nUnits));
        for (qsizetype k = 0; k < nUnits; ++k)
            p[VALUE_LEAD_SIZE + k] = static_cast<BYTE>(pUnits[k]);
        m_dwPosition = static_cast<DWORD>(end);
        m_dwDataLen = std::max(m_dwDataLen, m_dwPosition);
        return;
    }
    const QByteArray utf8 = strValue.toUtf8();
    const DWORD n = Utf8CutLength(utf8, MAX_STRING_BYTES);
    QByteArray field(static_cast<qsizetype>(VALUE_LEAD_SIZE + n), '\0');
    Put16(field.data(), 0, VT_STRING_UTF8);
    Put16(field.data(), 2, static_cast<WORD>(n));
    std::memcpy(field.data() + VALUE_LEAD_SIZE, utf8.constData(), n);
    PutBytes(field.constData(), static_cast<DWORD>(field.size()));
}

bool CBlock::Put(const QString& strValue)
{
    if (!m_pCrypto || strValue.isEmpty()) {
        PutPlainString(strValue);
        return true;
    }
    QByteArray utf8 = strValue.toUtf8();
    DWORD dwPlain = Utf8CutLength(utf8, MAX_STRING_BYTES);
    // A cipher that pads may make the text longer than a field holds; the plain text
    // is then cut further (at a character boundary) and enciphered afresh, since cut
    // cipher text would not decipher.
    for (;;) {
        WorkBuffer work(dwPlain + kCipherSlack);
        if (!work) {
            Wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
            return false;
        }
        std::memcpy(work.data(), utf8.constData(), dwPlain);
        DWORD dwLen = dwPlain;
        const bool ok = m_pCrypto->Encrypt(work.data(), dwLen, dwPlain + kCipherSlack, true);
        // A secret is never stored in the clear: a failed cipher fails the write.
        if (!ok || dwLen > dwPlain + kCipherSlack) {
            Wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
            return false;
        }
        if (dwLen <= MAX_STRING_BYTES) {
            Wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
            BYTE lead[VALUE_LEAD_SIZE];
            Put16(lead, 0, VT_SECURE_STRING_UTF8);
            Put16(lead, 2, static_cast<WORD>(dwLen));
            GrowBuffer(m_dwPosition + VALUE_LEAD_SIZE + dwLen); // so no half field is left
            PutBytes(lead, VALUE_LEAD_SIZE);
            PutBytes(work.data(), dwLen);
            return true;
        }
        const DWORD dwOver = dwLen - MAX_STRING_BYTES;
        if (dwOver >= dwPlain) {
            Wipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
            return false;
        }
        dwPlain = Utf8CutLength(utf8, dwPlain - dwOver);
    }
}

bool CBlock::ReadString(QString& strValue, bool bMask)
{
    const DWORD dwSave = m_dwPosition;
    BYTE lead[VALUE_LEAD_SIZE];
    if (!GetBytes(lead, VALUE_LEAD_SIZE))
        return false;
    const WORD wTag = Get16(lead, 0);
    const DWORD dwLen = Get16(lead, 2);
    const bool bCp1252 = wTag == VT_STRING || wTag == VT_SECURE_STRING;
    const bool bUtf8 = wTag == VT_STRING_UTF8 || wTag == VT_SECURE_STRING_UTF8;
    const bool bSecure = wTag == VT_SECURE_STRING || wTag == VT_SECURE_STRING_UTF8;
    if ((!bCp1252 && !bUtf8) || Remaining() < dwLen) {
        m_dwPosition = dwSave;
        return false;
    }
    const BYTE* pStored = m_pBuffer + m_dwPosition;
    if (dwLen == 0) {
        strValue.clear();
        return true;
    }
    if (bSecure && bMask) {
        m_dwPosition += dwLen;
        strValue = QString(static_cast<qsizetype>(dwLen), QLatin1Char('.'));
        return true;
    }
    if (!bSecure) {
        const DWORD n = FirstNul(pStored, dwLen);
        AssignText(strValue, pStored, n, bCp1252);
        m_dwPosition += dwLen;
        return true;
    }
    if (!m_pCrypto) {
        m_dwPosition = dwSave;
        return false;
    }
    WorkBuffer work(dwLen + kCipherSlack);
    if (!work) {
        m_dwPosition = dwSave;
        return false;
    }
    std::memcpy(work.data(), pStored, dwLen);
    DWORD dwPlain = dwLen;
    if (!m_pCrypto->Decrypt(work.data(), dwPlain, true) || dwPlain > dwLen + kCipherSlack) {
        m_dwPosition = dwSave;
        return false;
    }
    const DWORD n = FirstNul(work.data(), dwPlain);
    AssignText(strValue, work.data(), n, bCp1252);
    m_dwPosition += dwLen;
    return true;
}

bool ReadPlainStringField(const BYTE*& p, const BYTE* pEnd, QString& str)
{
    if (pEnd - p < static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE))
        return false;
    const WORD wTag = Get16(p, 0);
    const DWORD dwLen = Get16(p, 2);
    if ((wTag != VT_STRING && wTag != VT_STRING_UTF8)
        || pEnd - p - static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE) < static_cast<std::ptrdiff_t>(dwLen))
        return false;
    const BYTE* pStored = p + VALUE_LEAD_SIZE;
    if (dwLen == 0)
        str.clear();
    else
        AssignText(str, pStored, FirstNul(pStored, dwLen), wTag == VT_STRING);
    p = pStored + dwLen;
    return true;
}

bool CBlock::Get(QString& strValue)
{
    return ReadString(strValue, false);
}

bool CBlock::GetMaskForString(QString& strValue)
{
    return ReadString(strValue, true);
}

bool CBlock::SkipOverValue()
{
    const DWORD dwSave = m_dwPosition;
    BYTE lead[VALUE_LEAD_SIZE];
    if (!GetBytes(lead, VALUE_LEAD_SIZE))
        return false;
    const WORD wTag = Get16(lead, 0);
    const DWORD dwLen = Get16(lead, 2);
    if (wTag < VT_FIRST || wTag > VT_LAST || Remaining() < dwLen) {
        m_dwPosition = dwSave;
        return false;
    }
    m_dwPosition += dwLen;
    return true;
}

// ---- blocks in files ----

bool CBlock::ReadBlock(platform::File* pFile, WORD wType)
{
    const std::int64_t start = pFile->Position();
    Lead lead;
    if (!ReadLead(pFile, lead) || lead.wMagic != BLOCK_LEAD_MAGIC || (wType != 0 && lead.wType != wType)) {
        pFile->Seek(start);
        return false;
    }
    if (lead.dwLength == 0)
        return true;
    // A damaged length must not make us allocate more than the file can hold.
    const std::int64_t left = FileBytesLeft(pFile);
    if (left < 0 || static_cast<std::int64_t>(lead.dwLength) > left) {
        pFile->Seek(start);
        return false;
    }
    // An emptied block read again (a reader's one block for many) keeps its buffer.
    const bool bReuse = m_dwDataLen == 0 && m_pBuffer && m_dwBufLen >= lead.dwLength;
    BYTE* p = bReuse ? m_pBuffer : Alloc(lead.dwLength);
    if (!p) {
        pFile->Seek(start);
        return false;
    }
    if (!pFile->ReadExact(p, lead.dwLength)) {
        if (!bReuse)
            Free(p);
        pFile->Seek(start);
        return false;
    }
    if (bReuse) {
        m_dwDataLen = lead.dwLength;
        m_dwPosition = 0;
    } else {
        InstallBuffer(p, lead.dwLength);
    }
    return true;
}

DWORD CBlock::LoadBlock(const BYTE* pData, DWORD dwAvail, WORD wType)
{
    if (!pData || dwAvail < BLOCK_LEAD_SIZE)
        return 0;
    const DWORD dwLen = Get32(pData, 4);
    if (Get16(pData, 0) != BLOCK_LEAD_MAGIC || (wType != 0 && Get16(pData, 2) != wType)
        || dwLen > dwAvail - BLOCK_LEAD_SIZE)
        return 0;
    if (dwLen == 0)
        return BLOCK_LEAD_SIZE;
    const bool bReuse = m_dwDataLen == 0 && m_pBuffer && m_dwBufLen >= dwLen;
    BYTE* p = bReuse ? m_pBuffer : Alloc(dwLen);
    if (!p)
        return 0;
    std::memcpy(p, pData + BLOCK_LEAD_SIZE, dwLen);
    if (bReuse) {
        m_dwDataLen = dwLen;
        m_dwPosition = 0;
    } else {
        InstallBuffer(p, dwLen);
    }
    return BLOCK_LEAD_SIZE + dwLen;
}

bool CBlock::SkipBlock(platform::File* pFile)
{
    const std::int64_t start = pFile->Position();
    Lead lead;
    if (!ReadLead(pFile, lead) || lead.wMagic != BLOCK_LEAD_MAGIC) {
        pFile->Seek(start);
        return false;
    }
    const std::int64_t left = FileBytesLeft(pFile);
    if (left < 0 || static_cast<std::int64_t>(lead.dwLength) > left
        || !pFile->Seek(pFile->Position() + lead.dwLength)) {
        pFile->Seek(start);
        return false;
    }
    return true;
}

namespace {

// Writes the n bytes at start in one write; a failed write is offered again.
bool WriteBytesAt(platform::File* pFile, std::int64_t start, const BYTE* p, std::size_t n)
{
    for (;;) {
        if (pFile->Seek(start) && pFile->Write(p, static_cast<std::int64_t>(n)))
            return true;
        const QString text = platform::WriteErrorMessage(pFile->LastWriteError());
        if (platform::prompt().Ask(text, platform::Buttons::RetryCancel, platform::Icon::Warning)
            != platform::Button::Retry)
            return false;
    }
}

// Where a block appended to the file starts: its end, which must be past the file
// header and fit 32 bits; 0 when it does not.
DWORD AppendOffset(platform::File* pFile)
{
    if (!pFile || !pFile->SeekToEnd())
        return 0;
    const std::int64_t pos = pFile->Position();
    return pos > 0 && pos <= static_cast<std::int64_t>(0xFFFFFFFFu) ? static_cast<DWORD>(pos) : 0;
}

} // namespace

bool CBlock::WriteBlock(platform::File* pFile, WORD wType)
{
    // Lead and data go out in one write: a process killed between two writes
    // would leave a lead whose data never came, and a file that does not open.
    constexpr std::size_t kSmall = 4096;
    const std::size_t total = BLOCK_LEAD_SIZE + static_cast<std::size_t>(m_dwDataLen);
    BYTE small[kSmall];
    std::vector<BYTE> large;
    BYTE* out = small;
    if (total > kSmall) {
        large.resize(total);
        out = large.data();
    }
    Put16(out, 0, BLOCK_LEAD_MAGIC);
    Put16(out, 2, wType);
    Put32(out, 4, m_dwDataLen);
    if (m_dwDataLen)
        std::memcpy(out + BLOCK_LEAD_SIZE, m_pBuffer, m_dwDataLen);
    return WriteBytesAt(pFile, pFile->Position(), out, total);
}

DWORD CBlock::AppendTo(platform::File* pFile, WORD wType)
{
    const DWORD dwOffset = AppendOffset(pFile);
    return dwOffset != 0 && WriteBlock(pFile, wType) ? dwOffset : 0;
}

DWORD CBlock::AppendBytes(platform::File* pFile, const BYTE* p, std::size_t n)
{
    const DWORD dwOffset = AppendOffset(pFile);
    return dwOffset != 0 && WriteBytesAt(pFile, dwOffset, p, n) ? dwOffset : 0;
}

bool CBlock::ChangedBlock(platform::File* pFile, WORD wType, DWORD dwOffset)
{
    const std::int64_t start = pFile->Position();
    Lead lead;
    bool bChanged = true;
    if (ReadLead(pFile, lead) && lead.wMagic == BLOCK_LEAD_MAGIC && (wType == 0 || lead.wType == wType)
        && lead.dwLength == m_dwDataLen && dwOffset <= lead.dwLength
        && pFile->Seek(pFile->Position() + dwOffset)) {
        // Compared piecewise: the stored block may be large and only its tail matters.
        bChanged = false;
        BYTE chunk[4096];
        DWORD at = dwOffset;
        while (at < lead.dwLength) {
            const DWORD n = std::min<DWORD>(sizeof chunk, lead.dwLength - at);
            if (!pFile->ReadExact(chunk, n) || std::memcmp(chunk, m_pBuffer + at, n) != 0) {
                bChanged = true;
                break;
            }
            at += n;
        }
    }
    pFile->Seek(start);
    return bChanged;
}

QByteArray CBlock::ClipBlock(WORD wType) const
{
    if (!m_pBuffer)
        return {};
    QByteArray out(static_cast<qsizetype>(BLOCK_LEAD_SIZE + m_dwBufLen), '\0');
    Put16(out.data(), 0, BLOCK_LEAD_MAGIC);
    Put16(out.data(), 2, wType);
    Put32(out.data(), 4, m_dwBufLen);
    std::memcpy(out.data() + BLOCK_LEAD_SIZE, m_pBuffer, m_dwBufLen);
    return out;
}

DWORD CBlock::PasteBlock(const BYTE* pData, DWORD dwAvail, WORD wType)
{
    if (!pData || dwAvail < BLOCK_LEAD_SIZE)
        return 0;
    const DWORD dwLen = Get32(pData, 4);
    if (Get16(pData, 0) != BLOCK_LEAD_MAGIC || (wType != 0 && Get16(pData, 2) != wType) || dwLen == 0
        || dwLen > dwAvail - BLOCK_LEAD_SIZE)
        return 0;
    BYTE* p = Alloc(dwLen);
    if (!p)
        return 0;
    std::memcpy(p, pData + BLOCK_LEAD_SIZE, dwLen);
    InstallBuffer(p, dwLen);
    return dwLen + BLOCK_LEAD_SIZE;
}

WORD CBlock::GetNextBlockType(platform::File* pFile)
{
    const std::int64_t start = pFile->Position();
    Lead lead;
    const bool ok = ReadLead(pFile, lead);
    pFile->Seek(start);
    if (!ok || lead.wMagic != BLOCK_LEAD_MAGIC || lead.wType < BT_FIRST || lead.wType > BT_LAST)
        return 0;
    return lead.wType;
}

bool CBlock::FindNextBlock(platform::File* pFile)
{
    const std::int64_t start = pFile->Position();
    BYTE chunk[kScanChunk];
    std::int64_t at = start;
    for (;;) {
        if (!pFile->Seek(at))
            break;
        const std::int64_t n = pFile->Read(chunk, kScanChunk);
        if (n < 0)
            break;
        for (std::int64_t i = 0; i + 1 < n; ++i) {
            if (chunk[i] == 0xBD && chunk[i + 1] == 0xBD) {
                pFile->Seek(at + i);
                return true;
            }
        }
        if (n < static_cast<std::int64_t>(kScanChunk))
            break;
        at += kScanStep;
    }
    pFile->Seek(start);
    return false;
}

// ---- CBlockSecure ----

CBlockSecure::~CBlockSecure()
{
    // The buffer may hold deciphered data.
    WipeBuffer();
}

bool CBlockSecure::WriteBlock(platform::File* pFile, WORD wType)
{
    if (!m_pCrypto)
        return CBlock::WriteBlock(pFile, wType);
    // Enciphered in a work copy so that a failing cipher leaves the data intact.
    const DWORD dwRoom = m_dwDataLen + kCipherSlack;
    WorkBuffer work(dwRoom);
    if (!work)
        throw std::bad_alloc();
    if (m_dwDataLen)
        std::memcpy(work.data(), m_pBuffer, m_dwDataLen);
    DWORD dwLen = m_dwDataLen;
    if (!m_pCrypto->Encrypt(work.data(), dwLen, dwRoom, true) || dwLen > dwRoom)
        return false;
    GrowBuffer(dwRoom);
    std::memcpy(m_pBuffer, work.data(), dwLen);
    if (dwLen < m_dwDataLen)
        Wipe(m_pBuffer + dwLen, m_dwDataLen - dwLen);
    m_dwDataLen = dwLen;
    return CBlock::WriteBlock(pFile, BT_SECURE_DATA);
}

bool CBlockSecure::ReadBlock(platform::File* pFile, WORD wType)
{
    if (wType != BT_DATA_VALUES && wType != BT_SECURE_DATA)
        return CBlock::ReadBlock(pFile, wType);
    const std::int64_t start = pFile->Position();
    Lead lead;
    const bool bLead = ReadLead(pFile, lead);
    pFile->Seek(start);
    if (!bLead || lead.wMagic != BLOCK_LEAD_MAGIC)
        return false;
    if (lead.wType == BT_DATA_VALUES)
        return CBlock::ReadBlock(pFile, BT_DATA_VALUES);
    if (lead.wType != BT_SECURE_DATA || !m_pCrypto)
        return false;
    if (!CBlock::ReadBlock(pFile, BT_SECURE_DATA))
        return false;
    if (lead.dwLength == 0)
        return true; // nothing was loaded, so nothing to decipher
    if (!Decipher()) {
        pFile->Seek(start);
        return false;
    }
    return true;
}

DWORD CBlockSecure::LoadBlock(const BYTE* pData, DWORD dwAvail, WORD wType)
{
    if (wType != BT_DATA_VALUES && wType != BT_SECURE_DATA)
        return CBlock::LoadBlock(pData, dwAvail, wType);
    if (!pData || dwAvail < BLOCK_LEAD_SIZE || Get16(pData, 0) != BLOCK_LEAD_MAGIC)
        return 0;
    const WORD wStored = Get16(pData, 2);
    if (wStored == BT_DATA_VALUES)
        return CBlock::LoadBlock(pData, dwAvail, BT_DATA_VALUES);
    if (wStored != BT_SECURE_DATA || !m_pCrypto)
        return 0;
    const DWORD dwTaken = CBlock::LoadBlock(pData, dwAvail, BT_SECURE_DATA);
    if (dwTaken <= BLOCK_LEAD_SIZE)
        return dwTaken; // nothing loaded, or nothing to decipher
    return Decipher() ? dwTaken : 0;
}

bool CBlockSecure::Decipher()
{
    GrowBuffer(m_dwDataLen + kCipherSlack);
    DWORD dwLen = m_dwDataLen;
    if (!m_pCrypto->Decrypt(m_pBuffer, dwLen, true) || dwLen > m_dwBufLen) {
        // Whatever the cipher left is neither the stored block nor its plain text.
        WipeBuffer();
        Clear();
        return false;
    }
    m_dwDataLen = dwLen;
    return true;
}

bool CBlockSecure::Put(const QString& strValue)
{
    // The block is enciphered as a whole, so its strings go in plain.
    PutPlainString(strValue);
    return true;
}

bool CBlockSecure::Get(QString& strValue)
{
    return CBlock::Get(strValue);
}
