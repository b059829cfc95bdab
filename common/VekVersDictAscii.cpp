// CVekVersDict text export: the header line and the value line of one version's interviews.
#include "common/ExportFile.h"
#include "common/ExportItems.h"
#include "common/TextLine.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const CExportItems& Defaults()
{
    static const CExportItems items;
    return items;
}

// The variable the dictionary holds at pItems, bound to it and to its values as
// GetVarInfo binds it.
CVekVar* BoundVar(void* pItems, CVekVersDict* pDict, CVekIntData* pValues)
{
    auto* pVar = static_cast<CVekVar*>(pItems);
    if (pVar) {
        pVar->SetArray(pDict);
        pVar->SetValues(pValues);
    }
    return pVar;
}

// The variables a line carries: they exist, have a flag word and are not left out.
// getVar(i) is the dictionary's GetVarInfo(i), or what gives the same.
template <typename GetVar, typename Fn>
void ForEachExported(CVekVersDict& dict, const CExclusionList* pList, GetVar getVar, Fn fn)
{
    const UINT nCount = dict.GetVarCount();
    bool bFirst = true;
    for (UINT i = 0; i < nCount; ++i) {
        const CVekVar* pVar = getVar(i);
        if (!pVar || pVar->m_dwFlags == 0)
            continue;
        if (pList && pList->Exclude(static_cast<int>(i)) != 0)
            continue;
        fn(*pVar, bFirst);
        bFirst = false;
    }
}

// The longest field of a number laid out here: a sign, ten digits, the point
// and six decimals.
constexpr qsizetype kNumberUnits = 18;

constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                          "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                          "8081828384858687888990919293949596979899";

// Two digits of r (below 100) at d.
inline void PutPair(char16_t* d, std::uint32_t r)
{
    d[0] = static_cast<char16_t>(kPairs[2 * r]);
    d[1] = static_cast<char16_t>(kPairs[2 * r + 1]);
}

// The decimal digits of v at d; returns the end of them.
inline char16_t* PutUnsigned(char16_t* d, std::uint32_t v)
{
    const int n = v < 10 ? 1
        : v < 100        ? 2
        : v < 1000       ? 3
        : v < 10000      ? 4
        : v < 100000     ? 5
        : v < 1000000    ? 6
        : v < 10000000   ? 7
        : v < 100000000  ? 8
        : v < 1000000000 ? 9
                         : 10;
    char16_t* p = d + n;
    while (v >= 100) {
        p -= 2;
        PutPair(p, v % 100);
        v /= 100;
    }
    if (v >= 10)
        PutPair(p - 2, v);
    else
        p[-1] = static_cast<char16_t>(u'0' + v);
    return d + n;
}

// The field of a number stored as lMin over lDiv, laid out at d from the two
// whole numbers, when lDiv is a positive divisor of a million; -1 for any other
// divisor (the variable's own formatting then writes it). The text is the one
// the variable's formatting gives the quotient as a double: its integer digits
// when it is whole, else six decimals. Over such a divisor the quotient has at
// most six decimals, and the double nearest it (|lMin| <= 2^31) is off by far
// less than half a millionth, so those six decimals are exactly the quotient's
// millionths, lMin times a million over lDiv.
qsizetype PutNumber(char16_t* d, LONG lMin, LONG lDiv)
{
    constexpr std::int64_t kMillion = 1000000;
    const std::int64_t n = lMin;
    char16_t* p = d;
    if (n < 0)
        *p++ = u'-';
    const std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    if (lDiv == 1)
        return PutUnsigned(p, static_cast<std::uint32_t>(u)) - d;
    if (lDiv <= 0 || kMillion % lDiv != 0)
        return -1;
    const auto div = static_cast<std::uint64_t>(lDiv);
    // Below 2^31 both: the magnitude is at most 2^31 and the divisor at least 2.
    const auto whole = static_cast<std::uint32_t>(u / div);
    const auto rest = static_cast<std::uint32_t>(u % div);
    if (rest == 0) {
        if (whole == 0)
            p = d; // no sign on a zero
        return PutUnsigned(p, whole) - d;
    }
    const auto millionths = static_cast<std::uint32_t>(rest * (static_cast<std::uint64_t>(kMillion) / div));
    p = PutUnsigned(p, whole);
    *p++ = u'.';
    PutPair(p, millionths / 10000);
    PutPair(p + 2, millionths / 100 % 100);
    PutPair(p + 4, millionths % 100);
    return p + 6 - d;
}

// Whether a text holds a brace or a backslash, the marks of markup.
bool HasMarkup(const QString& strText)
{
    const auto* s = reinterpret_cast<const char16_t*>(strText.utf16());
    return std::any_of(s, s + strText.size(), [](char16_t u) { return u == u'{' || u == u'}' || u == u'\\'; });
}

// A text field laid out at d (room for its length and two quotes): the text in
// double quotes. False when the text holds a double quote or chSpecial (a CR
// where line breaks are taken out): those the variable's formatting writes.
bool PutQuoted(char16_t* d, const QString& strText, char16_t chSpecial)
{
    const qsizetype n = strText.size();
    const auto* s = reinterpret_cast<const char16_t*>(strText.utf16());
    d[0] = u'"';
    ++d;
    d[n] = u'"';
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units a step, copied whole while looking for either unit; a text of
    // eight or more ends with a step over its last eight, which may go over
    // units already done.
    if (n >= 8) {
        const __m128i quote = _mm_set1_epi16(static_cast<short>(u'"'));
        const __m128i special = _mm_set1_epi16(static_cast<short>(chSpecial));
        const auto step = [&](qsizetype at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), v);
            return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, special)))
                == 0;
        };
        for (; i + 8 <= n; i += 8) {
            if (!step(i))
                return false;
        }
        return i == n || step(n - 8);
    }
#endif
    for (; i < n; ++i) {
        const char16_t u = s[i];
        if (u == u'"' || u == chSpecial)
            return false;
        d[i] = u;
    }
    return true;
}

// Where a line's units go: a CTextLine, or the export file's buffer in place.
// Reserve gives room for n units (null when the output fails) and Commit keeps
// the first k of them; Field writes a field with the variable's own formatting.
class CLineSink
{
public:
    explicit CLineSink(CTextLine& line)
        : m_line(line)
    {
    }
    char16_t* Reserve(qsizetype n)
    {
        m_nAt = m_line.Size();
        return m_line.Extend(n);
    }
    void Commit(qsizetype k) { m_line.Truncate(m_nAt + k); }
    bool Field(const CVekVar& var, const CExportItems* pItems, int nCharSet)
    {
        var.ASCIIValue(m_line, pItems, nCharSet);
        return true;
    }

private:
    CTextLine& m_line;
    qsizetype m_nAt = 0;
};

class CBufferSink
{
public:
    explicit CBufferSink(CExportFile& file)
        : m_file(file)
    {
    }
    // The units go straight into the buffer only where they lie aligned; the
    // caller checks that once, and the buffer's fill then moves by whole units.
    bool Start() { return Refill(0) && reinterpret_cast<std::uintptr_t>(m_d) % alignof(char16_t) == 0; }
    char16_t* Reserve(qsizetype n)
    {
        if (m_end - m_d < n && !Refill(n))
            return nullptr;
        return m_d;
    }
    void Commit(qsizetype k) { m_d += k; }
    bool Field(const CVekVar& var, const CExportItems* pItems, int nCharSet)
    {
        // Fields of other kinds are few: each is made apart and copied in.
        static thread_local CTextLine field;
        field.Clear();
        var.ASCIIValue(field, pItems, nCharSet);
        const qsizetype n = field.Size();
        if (n <= m_end - m_d || (2 * n <= CExportFile::kBufferSize && Refill(n))) {
            std::copy_n(field.Data(), n, m_d);
            m_d += n;
            return true;
        }
        Finish();
        return m_file.Write(field.Data(), 2 * n) && Refill(0);
    }
    // Counts what was laid out as written.
    void Finish()
    {
        m_file.Claim(2 * (m_d - m_pStart));
        m_pStart = m_d;
    }

private:
    bool Refill(qsizetype n)
    {
        Finish();
        std::int64_t nRoom = 0;
        char* p = m_file.Room(2 * n, &nRoom);
        if (!p)
            return false;
        m_pStart = m_d = reinterpret_cast<char16_t*>(p);
        m_end = m_d + nRoom / 2;
        return true;
    }

    CExportFile& m_file;
    char16_t* m_pStart = nullptr;
    char16_t* m_d = nullptr;
    char16_t* m_end = nullptr;
};

// The bound interview's line into sink: each field laid out in place where the
// value is of a kind every export is full of (a number over a divisor of a
// million, a date's or time's shown text, an answer's text taken as it is),
// any other with the variable's own formatting. False when the output fails.
template <class Sink, typename GetVar>
bool PutValuesLine(
    Sink& sink, CVekVersDict& dict, GetVar getVar, const CExportItems* pItems, const CExclusionList* pList)
{
    const CExportItems& items = pItems ? *pItems : Defaults();
    const int nCharSet = dict.GetVersCharSet();
    const char16_t chSeparator = items.m_chSeparator.unicode();
    const bool bCodes = items.m_iSpecialMode == EXPORT_SPECIAL_CODES;
    // Without a plain-text service an answer's text is written as it is; so is a
    // text without markup when the service gives such a text back unchanged.
    const VekValueHooks& hooks = VekValueHooks::Instance();
    const bool bTextAsIs = !hooks.plainText;
    const bool bPlainAsIs = bTextAsIs || hooks.bPlainTextKeepsPlain;
    bool ok = true;
    ForEachExported(dict, pList, getVar, [&](const CVekVar& var, bool bFirst) {
        if (!ok)
            return;
        if (!bFirst) {
            char16_t* d = sink.Reserve(1);
            if (!d) {
                ok = false;
                return;
            }
            *d = chSeparator;
            sink.Commit(1);
        }
        // The variable's value as CVekVar::GetVarData finds it, without a call.
        CVekIntData* pValues = var.GetValues();
        const UINT nVar = var.GetIndex();
        const CVekValue* pValue = pValues && nVar < pValues->GetSize() ? pValues->GetVarData(nVar) : nullptr;
        if (!pValue || !pValue->IsValueSet())
            return;
        const QString* pText = nullptr;
        char16_t chSpecial = u'"';
        if (var.m_dwFlags & VARFLAG_NUMERIC) {
            if (pValue->IsNumber() && !var.IsDate() && !var.IsTime()) {
                char16_t* d = sink.Reserve(kNumberUnits);
                if (!d) {
                    ok = false;
                    return;
                }
                const qsizetype n = PutNumber(d, pValue->m_range.lMin, pValue->m_range.lDiv);
                if (n >= 0) {
                    sink.Commit(n);
                    return;
                }
                sink.Commit(0);
            } else if (pValue->IsNumber()) {
                pText = &pValue->m_strDisp;
            }
        } else if ((var.m_dwFlags & VARFLAG_TEXT) && !bCodes
            && (bTextAsIs || var.IsFilePath() || (bPlainAsIs && !HasMarkup(pValue->m_strDisp)))) {
            pText = &pValue->m_strDisp;
            chSpecial = u'\r';
        }
        if (pText && 2 * (pText->size() + 2) <= CExportFile::kBufferSize) {
            char16_t* d = sink.Reserve(pText->size() + 2);
            if (!d) {
                ok = false;
                return;
            }
            if (PutQuoted(d, *pText, chSpecial)) {
                sink.Commit(pText->size() + 2);
                return;
            }
            sink.Commit(0);
        }
        ok = sink.Field(var, &items, nCharSet);
    });
    char16_t* d = ok ? sink.Reserve(2) : nullptr;
    if (!d)
        return false;
    d[0] = u'\r';
    d[1] = u'\n';
    sink.Commit(2);
    return true;
}

} // namespace

QString CVekVersDict::ASCIIHeaderLine(const CExportItems* pItems, const CExclusionList* pList)
{
    const CExportItems& items = pItems ? *pItems : Defaults();
    QString strLine(QChar(0xFEFF));
    ForEachExported(
        *this, pList, [this](UINT i) { return GetVarInfo(i); },
        [&](const CVekVar& var, bool bFirst) {
            if (!bFirst)
                strLine += items.m_chSeparator;
            var.ASCIIHeader(strLine);
        });
    strLine += QStringLiteral("\r\n");
    return strLine;
}

QString CVekVersDict::ASCIIValuesLine(const CExportItems* pItems, const CExclusionList* pList)
{
    QString strLine;
    AppendValuesLine(strLine, pItems, pList);
    return strLine;
}

void CVekVersDict::AppendValuesLine(QString& strLine, const CExportItems* pItems, const CExclusionList* pList)
{
    CTextLine line;
    AppendValuesLine(line, pItems, pList);
    strLine.append(reinterpret_cast<const QChar*>(line.Data()), line.Size());
}

void CVekVersDict::AppendValuesLine(CTextLine& line, const CExportItems* pItems, const CExclusionList* pList)
{
    CLineSink sink(line);
    // GetVarInfo without its calls: the line asks for every variable, and each
    // is held by the dictionary, where GetAt looks first.
    const auto varInfo = [this](UINT i) {
        void* pHeld = HeldAt(i);
        return BoundVar(pHeld ? pHeld : GetAt(i), this, m_pValues);
    };
    PutValuesLine(sink, *this, varInfo, pItems, pList);
}

bool CVekVersDict::ASCIIHeader(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList)
{
    return WriteUtf16(pFile, ASCIIHeaderLine(pItems, pList));
}

bool CVekVersDict::ASCIIValues(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList)
{
    // An export's file takes the line in its own buffer, each field laid out once
    // where it goes; the file holds UTF-16LE, which is the units' own storage on
    // a little-endian machine.
    if constexpr (std::endian::native == std::endian::little) {
        if (auto* pExport = dynamic_cast<CExportFile*>(pFile)) {
            CBufferSink sink(*pExport);
            if (sink.Start()) {
                const auto varInfo = [this](UINT i) {
                    void* pHeld = HeldAt(i);
                    return BoundVar(pHeld ? pHeld : GetAt(i), this, m_pValues);
                };
                const bool ok = PutValuesLine(sink, *this, varInfo, pItems, pList);
                sink.Finish();
                return ok;
            }
        }
    }
    // Any other file takes the line in one write, from storage that serves every line.
    static thread_local CTextLine line;
    line.Clear();
    AppendValuesLine(line, pItems, pList);
    return WriteUtf16(pFile, line.Data(), line.Size());
}

bool CVekVersDict::WriteUtf16(platform::File* pFile, const QString& strText)
{
    return WriteUtf16(pFile, reinterpret_cast<const char16_t*>(strText.utf16()), strText.size());
}

bool CVekVersDict::WriteUtf16(platform::File* pFile, const char16_t* pText, qsizetype nUnits)
{
    if (!pFile)
        return false;
    // Each unit as it is, lone surrogates included: the file holds the values'
    // own UTF-16, not a re-encoding of them. On a little-endian machine that is
    // the text's own storage.
    if constexpr (std::endian::native == std::endian::little)
        return pFile->Write(pText, nUnits * 2);
    QByteArray bytes(nUnits * 2, Qt::Uninitialized);
    char* p = bytes.data();
    for (qsizetype i = 0; i < nUnits; ++i) {
        const char16_t u = pText[i];
        *p++ = static_cast<char>(u & 0xFF);
        *p++ = static_cast<char>(u >> 8);
    }
    return pFile->Write(bytes.constData(), bytes.size());
}
