// CVekValue: defaults, comparison and the stored form of one value.
#include "common/VekValue.h"

#include "common/Block.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using platform::le::Get16;
using platform::le::Get32;

// The fixed fields of the stored form as every writer makes them: each a lead
// of its tag and a length of 4 (2 for the flag word), then the bytes. A run of
// them has one layout, so its room is checked once and each lead is one
// comparison of its four bytes. Anything else is left to the block's own
// reading, which knows the older forms.
constexpr std::uint32_t Lead(WORD wTag, WORD wLen)
{
    return static_cast<std::uint32_t>(wTag) | static_cast<std::uint32_t>(wLen) << 16;
}

// The five fixed fields before the display text: the flag word, then four LONGs.
inline bool TakeLeading(const BYTE*& p, const BYTE* pEnd, std::uint32_t (&v)[5])
{
    constexpr std::ptrdiff_t kSize = VALUE_LEAD_SIZE + 2 + 4 * (VALUE_LEAD_SIZE + 4);
    if (pEnd - p < kSize || Get32(p, 0) != Lead(VT_WORD, 2))
        return false;
    v[0] = Get16(p, VALUE_LEAD_SIZE);
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = VALUE_LEAD_SIZE + 2 + k * (VALUE_LEAD_SIZE + 4);
        if (Get32(p, at) != Lead(VT_LONG, 4))
            return false;
        v[k + 1] = Get32(p, at + VALUE_LEAD_SIZE);
    }
    p += kSize;
    return true;
}

// The four fixed fields after it: a DWORD, a UINT and two ints.
inline bool TakeTrailing(const BYTE*& p, const BYTE* pEnd, std::uint32_t (&w)[4])
{
    constexpr std::ptrdiff_t kSize = 4 * (VALUE_LEAD_SIZE + 4);
    constexpr std::uint32_t kLeads[4]
        = { Lead(VT_DWORD, 4), Lead(VT_UINT, 4), Lead(VT_INT, 4), Lead(VT_INT, 4) };
    if (pEnd - p < kSize)
        return false;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = k * (VALUE_LEAD_SIZE + 4);
        if (Get32(p, at) != kLeads[k])
            return false;
        w[k] = Get32(p, at + VALUE_LEAD_SIZE);
    }
    p += kSize;
    return true;
}

// n stored bytes widened into str, when every one is plain ASCII and not NUL,
// as nearly every answer's are: such a text reads the same under either text tag
// and has no NUL to end it early. Its storage is reused, and left alone when the
// length is the last text's. False (str then undefined) for any other text.
inline bool TakeAsciiText(const BYTE* p, qsizetype n, QString& str)
{
    if (str.size() != n)
        str.resize(n);
    char16_t* d = reinterpret_cast<char16_t*>(str.data());
    qsizetype k = 0;
#if defined(__SSE2__)
    // Eight bytes a step, widened by interleaving with zeros, while a byte past
    // ASCII (its top bit) or a NUL is looked for; a text of eight or more ends
    // with a step over its last eight, which may go over bytes already done.
    if (n >= 8) {
        const __m128i zero = _mm_setzero_si128();
        int bad = 0;
        const auto step = [&](qsizetype at) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + at));
            bad |= _mm_movemask_epi8(_mm_or_si128(b, _mm_cmpeq_epi8(b, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), _mm_unpacklo_epi8(b, zero));
        };
        for (; k + 8 <= n; k += 8)
            step(k);
        if (k < n)
            step(n - 8);
        // The upper eight lanes are zeros, which count as NULs: only the lower eight tell.
        return (bad & 0xFF) == 0;
    }
#endif
    BYTE bad = 0;
    for (; k < n; ++k) {
        const BYTE b = p[k];
        bad |= static_cast<BYTE>((b & 0x80) | (b == 0 ? 0x80 : 0));
        d[k] = b;
    }
    return bad == 0;
}

// A text field of the plain form. Most are empty (a number has no shown text, few
// values have notes): those are settled here with one comparison. Plain ASCII is
// widened here; any other text is read by the block's reading of a plain text.
inline bool TakeText(const BYTE*& p, const BYTE* pEnd, QString& str)
{
    if (pEnd - p >= static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE)) {
        const std::uint32_t lead = Get32(p, 0);
        const WORD wTag = static_cast<WORD>(lead);
        const std::ptrdiff_t n = lead >> 16;
        if (lead == Lead(VT_STRING_UTF8, 0) || lead == Lead(VT_STRING, 0)) {
            str.clear();
            p += VALUE_LEAD_SIZE;
            return true;
        }
        if ((wTag == VT_STRING_UTF8 || wTag == VT_STRING)
            && pEnd - p - static_cast<std::ptrdiff_t>(VALUE_LEAD_SIZE) >= n
            && TakeAsciiText(p + VALUE_LEAD_SIZE, n, str)) {
            p += VALUE_LEAD_SIZE + n;
            return true;
        }
    }
    return ReadPlainStringField(p, pEnd, str);
}

} // namespace

void CVekValue::Initialize()
{
    m_dwElapsed = 0;
    m_nHits = 0;
    m_nNext = -1;
    m_nPrev = -1;
    m_wFlags = 0;
    m_range.lMin = 0;
    m_range.lMax = 0;
    m_range.lDiv = 1;
    m_strDisp.clear();
    m_lData = 0;
    m_strNotes.clear();
}

bool CVekValue::ReadCommon(CBlock* pBlock)
{
    // A reader decodes millions of values: the fields the writers make are taken
    // in one pass over the block's bytes, the texts by the block as always.
    const DWORD dwStart = pBlock->GetPosition();
    const DWORD dwEnd = pBlock->GetDataLength();
    if (dwStart >= dwEnd)
        return false;
    const BYTE* const pBase = pBlock->GetBuffer();
    const BYTE* p = pBase + dwStart;
    const BYTE* pEnd = pBase + dwEnd;
    std::uint32_t v[5];
    if (!TakeLeading(p, pEnd, v))
        return false;
    pBlock->SetPosition(static_cast<DWORD>(p - pBase));
    QString strDisp;
    std::swap(strDisp, m_strDisp); // its storage serves the new text
    if (!pBlock->Get(strDisp)) {
        std::swap(strDisp, m_strDisp);
        pBlock->SetPosition(dwStart);
        return false;
    }
    p = pBase + pBlock->GetPosition();
    std::uint32_t w[4];
    if (!TakeTrailing(p, pEnd, w)) {
        std::swap(strDisp, m_strDisp);
        pBlock->SetPosition(dwStart);
        return false;
    }
    pBlock->SetPosition(static_cast<DWORD>(p - pBase));
    m_wFlags = static_cast<WORD>(v[0]);
    m_range.lMin = static_cast<LONG>(v[1]);
    m_range.lMax = static_cast<LONG>(v[2]);
    m_range.lDiv = static_cast<LONG>(v[3]);
    m_lData = static_cast<LONG>(v[4]);
    std::swap(strDisp, m_strDisp);
    m_dwElapsed = w[0];
    m_nHits = w[1];
    m_nPrev = static_cast<int>(w[2]);
    m_nNext = static_cast<int>(w[3]);
    return true;
}

bool CVekValue::ReadPlain(const BYTE* p, const BYTE* pEnd)
{
    std::uint32_t v[5];
    std::uint32_t w[4];
    if (!TakeLeading(p, pEnd, v) || !TakeText(p, pEnd, m_strDisp) || !TakeTrailing(p, pEnd, w))
        return false;
    // Values written before notes existed end here; notes of another form are
    // left to the block's reading.
    if (p == pEnd)
        m_strNotes.clear();
    else if (!TakeText(p, pEnd, m_strNotes))
        return false;
    m_wFlags = static_cast<WORD>(v[0]);
    m_range.lMin = static_cast<LONG>(v[1]);
    m_range.lMax = static_cast<LONG>(v[2]);
    m_range.lDiv = static_cast<LONG>(v[3]);
    m_lData = static_cast<LONG>(v[4]);
    m_dwElapsed = w[0];
    m_nHits = w[1];
    m_nPrev = static_cast<int>(w[2]);
    m_nNext = static_cast<int>(w[3]);
    return true;
}

namespace {

BYTE* PutField32(BYTE* p, WORD wTag, std::uint32_t v)
{
    platform::le::Put16(p, 0, wTag);
    platform::le::Put16(p, 2, 4);
    platform::le::Put32(p, VALUE_LEAD_SIZE, v);
    return p + VALUE_LEAD_SIZE + 4;
}

// A text field as CBlock::PutPlainString lays out an ASCII text: an empty one is a
// bare VT_STRING lead, any other its bytes under VT_STRING_UTF8.
BYTE* PutAsciiField(BYTE* p, const QString& str)
{
    const auto* pUnits = reinterpret_cast<const char16_t*>(str.constData());
    const qsizetype n = str.size();
    platform::le::Put16(p, 0, n == 0 ? VT_STRING : VT_STRING_UTF8);
    platform::le::Put16(p, 2, static_cast<WORD>(n));
    for (qsizetype k = 0; k < n; ++k)
        p[VALUE_LEAD_SIZE + k] = static_cast<BYTE>(pUnits[k]);
    return p + VALUE_LEAD_SIZE + n;
}

} // namespace

std::size_t CVekValue::PackPlainBlock(UINT nIndex, WORD wBlockType, BYTE* out, std::size_t nRoom) const
{
    // Lead; slot index; WORD flags; four LONGs; text; DWORD, UINT, two ints; text.
    constexpr std::size_t kFixed = BLOCK_LEAD_SIZE + (VALUE_LEAD_SIZE + 4) + (VALUE_LEAD_SIZE + 2)
        + 4 * (VALUE_LEAD_SIZE + 4) + VALUE_LEAD_SIZE + 4 * (VALUE_LEAD_SIZE + 4) + VALUE_LEAD_SIZE;
    const std::size_t nSize = kFixed + static_cast<std::size_t>(m_strDisp.size() + m_strNotes.size());
    if (nSize > nRoom || !IsAsciiField(m_strDisp) || !IsAsciiField(m_strNotes))
        return 0;
    platform::le::Put16(out, 0, BLOCK_LEAD_MAGIC);
    platform::le::Put16(out, 2, wBlockType);
    platform::le::Put32(out, 4, static_cast<DWORD>(nSize - BLOCK_LEAD_SIZE));
    BYTE* p = PutField32(out + BLOCK_LEAD_SIZE, VT_UINT, nIndex);
    platform::le::Put16(p, 0, VT_WORD);
    platform::le::Put16(p, 2, 2);
    platform::le::Put16(p, VALUE_LEAD_SIZE, m_wFlags);
    p += VALUE_LEAD_SIZE + 2;
    p = PutField32(p, VT_LONG, static_cast<std::uint32_t>(m_range.lMin));
    p = PutField32(p, VT_LONG, static_cast<std::uint32_t>(m_range.lMax));
    p = PutField32(p, VT_LONG, static_cast<std::uint32_t>(m_range.lDiv));
    p = PutField32(p, VT_LONG, static_cast<std::uint32_t>(m_lData));
    p = PutAsciiField(p, m_strDisp);
    p = PutField32(p, VT_DWORD, m_dwElapsed);
    p = PutField32(p, VT_UINT, m_nHits);
    p = PutField32(p, VT_INT, static_cast<std::uint32_t>(m_nPrev));
    p = PutField32(p, VT_INT, static_cast<std::uint32_t>(m_nNext));
    p = PutAsciiField(p, m_strNotes);
    return static_cast<std::size_t>(p - out);
}

bool CVekValue::MoveData(CBlock* pBlock)
{
    if (!pBlock->IsStoring() && ReadCommon(pBlock)) {
        // Values written before notes existed end here.
        if (!pBlock->MoveString(m_strNotes))
            m_strNotes.clear();
        return true;
    }
    if (!pBlock->MoveWord(m_wFlags) || !pBlock->MoveLong(m_range.lMin) || !pBlock->MoveLong(m_range.lMax)
        || !pBlock->MoveLong(m_range.lDiv) || !pBlock->MoveLong(m_lData) || !pBlock->MoveString(m_strDisp)
        || !pBlock->MoveDword(m_dwElapsed) || !pBlock->MoveUint(m_nHits) || !pBlock->MoveInt(m_nPrev)
        || !pBlock->MoveInt(m_nNext))
        return false;
    if (pBlock->IsStoring())
        return pBlock->MoveString(m_strNotes);
    // Values written before notes existed end here.
    if (!pBlock->MoveString(m_strNotes))
        m_strNotes.clear();
    return true;
}

bool CVekValue::operator==(const CVekValue& other) const
{
    return m_dwElapsed == other.m_dwElapsed && m_nHits == other.m_nHits && m_nNext == other.m_nNext
        && m_nPrev == other.m_nPrev && m_wFlags == other.m_wFlags && m_range.lMin == other.m_range.lMin
        && m_range.lMax == other.m_range.lMax && m_range.lDiv == other.m_range.lDiv
        && m_strDisp == other.m_strDisp && m_lData == other.m_lData && m_strNotes == other.m_strNotes;
}
