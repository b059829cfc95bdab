// The export formats' table, and the checks of the export options.
#include "warehouse/ExportData.h"

#include "common/Block.h"
#include "common/SpanItem.h"
#include "common/TextPrep.h"

#include <QRegularExpression>

#include <algorithm>

#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Each entry's position is its filter index. ExportTypeOfFilter and ExportFilterOfType convert by
// this order, so reordering entries changes which index means which type.
const std::array<ExportTypeInfo, 10>& ExportTypes()
{
    static const std::array<ExportTypeInfo, 10> types = { {
        { EXPORT_SPSS17, "SPSS System File 17.0 (*.SAV)", "SAV" },
        { EXPORT_SPSS61, "SPSS System File 6.1 (*.SAV)", "SAV" },
        { EXPORT_STATA, "Stata 10 dataset (*.DTA)", "DTA" },
        { EXPORT_SAS_FORMATS, "SAS Format Library Program (*.XPT)", "XPT" },
        { EXPORT_SAS_XPORT, "SAS Transport File (*.XPT)", "XPT" },
        { EXPORT_SAS_XML, "SAS XML Files (*.XML)", "XML" },
        { EXPORT_ACCESS_RELATIONAL, "SQLite Relational Database (*.sqlite)", "sqlite" },
        { EXPORT_ACCESS_FLAT, "SQLite Flat Database (*.sqlite)", "sqlite" },
        { EXPORT_TEXT, "ASCII Text File (*.TXT)", "TXT" },
        { EXPORT_COMMENTS, "Interviewer Comments Log (*.TXT)", "TXT" },
    } };
    return types;
}

UINT ExportTypeOfFilter(int nFilter)
{
    const auto& types = ExportTypes();
    // An index outside the table falls back to the first type, SPSS 17.
    if (nFilter < 0 || nFilter >= static_cast<int>(types.size()))
        return EXPORT_SPSS17;
    return types[static_cast<std::size_t>(nFilter)].nType;
}

int ExportFilterOfType(UINT nType)
{
    const auto& types = ExportTypes();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].nType == nType)
            return static_cast<int>(i);
    // An unknown type maps to index 0, so ExportExtension gives "SAV" for it.
    return 0;
}

QString ExportVarLabel(const CVekVar& var, UINT nCharSet, bool bQuestionNumber)
{
    const QString strLabel = PlainText(var.VariableLabel(), nCharSet);
    // With the question number the label reads like "Q5: Age", where m_strText2 supplies the part
    // before the colon.
    return bQuestionNumber ? var.m_strText2 + QStringLiteral(": ") + strLabel : strLabel;
}

UINT ExportDecimals(const CVekVar& var)
{
    // Only a time span of two or more parts can need extra decimals; any other variable keeps its
    // own count.
    if (!IsTimeSpan(var) || var.GetPartCount() < 2)
        return var.m_nDecimals;
    // The unit the parts are counted in, as they are combined: the span's own
    // when it lies between the parts' units, else the finest part's.
    int nLongest = CSpanItem::kUnitCount;
    int nFinest = -1;
    std::vector<int> units;
    for (int i = 0; i < var.GetPartCount(); ++i) {
        const CVekVar* pPart = var.GetPart(i);
        // Missing parts, the variable itself and parts whose flags name no unit are left out of
        // the range.
        if (!pPart || pPart == &var)
            continue;
        const int nUnit = CSpanItem::UnitOfFlags(pPart->m_dwFlags);
        if (nUnit >= CSpanItem::kUnitCount)
            continue;
        units.push_back(nUnit);
        nLongest = std::min(nLongest, nUnit);
        nFinest = std::max(nFinest, nUnit);
    }
    if (units.empty())
        return var.m_nDecimals;
    const int nOwn = CSpanItem::UnitOfFlags(var.m_dwFlags);
    // Example: parts in hours and minutes. With its own unit in hours the span counts in hours,
    // and the finer minute part makes it a fraction. With its own unit in days, outside that
    // range, it counts in minutes and no part is finer.
    const int nResult = nOwn >= nLongest && nOwn <= nFinest ? nOwn : nFinest;
    // A part finer than the count is a fraction of it; so is a year or a month
    // counted in weeks or finer, through the weeks in a month (4.3482).
    const bool bFraction = std::any_of(units.begin(), units.end(), [nResult](int nUnit) {
        return nUnit > nResult || (nUnit <= CSpanItem::kMonths && nResult >= CSpanItem::kWeeks);
    });
    // A fraction raises the decimals to at least EXPORT_SPAN_DECIMALS but never lowers a larger
    // count the variable already has.
    return bFraction ? std::max(var.m_nDecimals, EXPORT_SPAN_DECIMALS) : var.m_nDecimals;
}

QString ExportExtension(UINT nType)
{
    return QString::fromLatin1(ExportTypes()[static_cast<std::size_t>(ExportFilterOfType(nType))].extension);
}

bool ExportTakesOptions(UINT nType)
{
    // The SAS format library and the comments log are the two types that take no export options.
    return nType != EXPORT_SAS_FORMATS && nType != EXPORT_COMMENTS;
}

namespace {

ExportCheck Refuse(int nMessage, const char* text)
{
    return { nMessage, QString::fromUtf8(text) };
}

ExportCheck Required()
{
    return Refuse(IDS_EXPORT_REQUIRED, "This field is required.  It may not be left blank.");
}

bool IsAsciiLetter(QChar ch)
{
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

} // namespace

// Example: "  .b " trims to ".b" and sets chLetter to 'b', and "." sets it to '.'. Text not
// starting with a period is not parsed: strCode becomes the digits of lNumericCode and chLetter is
// cleared to 0. On a refusal strCode stays trimmed and chLetter unchanged.
ExportCheck DDV_SpecSAS(QString& strCode, QChar& chLetter, LONG lNumericCode)
{
    strCode = strCode.trimmed();
    if (strCode.isEmpty())
        return Required();
    if (strCode == QStringLiteral(".")) {
        chLetter = u'.';
        return {};
    }
    if (strCode.startsWith(u'.')) {
        if (strCode.size() == 2 && (strCode[1] == u'_' || IsAsciiLetter(strCode[1]))) {
            chLetter = strCode[1];
            return {};
        }
        return Refuse(
            IDS_EXPORT_SASXML_CODES, "Valid values are:  period ( . ), dot-underscore ( ._ ), and .A to .Z");
    }
    chLetter = QChar(0);
    strCode = QString::number(lNumericCode);
    return {};
}

ExportCheck DDV_ExportNumber(const QString& strText, LONG& lValue)
{
    bool ok = false;
    const qlonglong n = strText.trimmed().toLongLong(&ok);
    // The number is parsed before the blank check, but a blank text is still reported as required,
    // not as out of range.
    if (strText.trimmed().isEmpty())
        return Required();
    // Text that is not an integer, or is outside the 32-bit int range such as 3000000000, is
    // refused, and lValue is then left unchanged.
    if (!ok || n < INT_MIN || n > INT_MAX)
        return { IDS_EXPORT_NUMBER_RANGE,
            QStringLiteral("Numeric input must be in the range of %1 to %2").arg(INT_MIN).arg(INT_MAX) };
    lValue = static_cast<LONG>(n);
    return {};
}

ExportCheck DDV_StataCode(QString& strCode)
{
    strCode = strCode.trimmed();
    if (strCode.isEmpty())
        return Required();
    // A period or any letter, ASCII or not, starts a missing-value code, which must be "." or a
    // period with one lowercase ASCII letter; ".A" and "x" are refused. Any other text must pass
    // as a number.
    if (strCode[0] == u'.' || IsAsciiLetter(strCode[0]) || strCode[0].isLetter()) {
        if (strCode == QStringLiteral(".")
            || (strCode.size() == 2 && strCode[0] == u'.' && strCode[1] >= u'a' && strCode[1] <= u'z'))
            return {};
        return Refuse(IDS_EXPORT_STATA_CODES, "Valid codes are: ., .a, .b, ..., or .z");
    }
    LONG lValue = 0;
    return DDV_ExportNumber(strCode, lValue);
}

ExportCheck DDV_SasXmlCode(QString& strCode)
{
    strCode = strCode.trimmed();
    if (strCode.isEmpty())
        return Required();
    // Unlike Stata codes, the letters here are uppercase only, and no number is accepted.
    if (strCode == QStringLiteral(".") || strCode == QStringLiteral("._")
        || (strCode.size() == 2 && strCode[0] == u'.' && strCode[1] >= u'A' && strCode[1] <= u'Z'))
        return {};
    return Refuse(
        IDS_EXPORT_SASXML_CODES, "Valid values are:  period ( . ), dot-underscore ( ._ ), and .A to .Z");
}

ExportCheck DDV_SasDataSetName(QString& strName)
{
    strName = strName.trimmed();
    if (strName.isEmpty())
        return Required();
    // The checks run in this order, so an overlong name reports its length even if its characters
    // are also wrong.
    if (strName.size() > 32)
        return Refuse(IDS_EXPORT_DSN_LENGTH, "SAS Data set names cannot exceed 32 characters.");
    if (!(IsAsciiLetter(strName[0]) || strName[0] == u'_')
        || strName.startsWith(QStringLiteral("xml"), Qt::CaseInsensitive))
        return Refuse(IDS_EXPORT_DSN_START,
            "SAS Data set names must begin with a letter or an underscore, and may not begin with \"xml\".");
    for (const QChar ch : strName)
        if (!(IsAsciiLetter(ch) || (ch >= u'0' && ch <= u'9') || ch == u'_'))
            return Refuse(IDS_EXPORT_DSN_SPACES,
                "SAS Data set names may not contain spaces or punctuation, except for an underscore "
                "character.");
    // The comparison ignores case, so "_null_" is refused as well.
    for (const char* p : { "_NULL_", "_DATA_", "_LAST_" })
        if (strName.compare(QLatin1String(p), Qt::CaseInsensitive) == 0)
            return Refuse(
                IDS_EXPORT_DSN_RESERVED, "_NULL_, _DATA_ and _LAST_ are reserved SAS data set names.");
    return {};
}

QByteArray PackExportItems(const CExportItems& items)
{
    // The warehouse's own fields are not in the record's stored form.
    CExportItems copy = items;
    CBlock block;
    block.SetStoring(true);
    QByteArray bytes;
    if (copy.MoveData(&block))
        bytes = QByteArray(
            reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
    // After the stored record come the fields outside it: the letter case as decimal text and a
    // NUL, each Stata code in UTF-8 followed by a NUL, then the data set name with no terminator.
    // For example, letter case 2, codes ".a" and "." and name "d" give "2\0.a\0.\0d".
    bytes += QByteArray::number(items.m_iLetterCase) + '\0';
    for (const QString& str : items.m_strStataCodes)
        bytes += str.toUtf8() + '\0';
    bytes += items.m_strDataSetName.toUtf8();
    return bytes;
}

// Checks all n units of p but writes only the first nTake into d, so d may be null when nTake is
// 0. Accepted units are 0x20–0x7E, or 0x00–0x7F with bControls, never '{', '}' or '\\'. On false,
// d may already hold some narrowed characters.
bool NarrowPlainAscii(char* d, const char16_t* p, qsizetype n, qsizetype nTake, bool bControls)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight characters a step, checked and narrowed in one pass: the texts of a
    // large export are mostly such texts, and a step per character cost more than
    // the rest of writing them. Compared as signed 16-bit numbers, units from
    // 0x8000 up read as below zero.
    const __m128i low = _mm_set1_epi16(bControls ? 0 : 0x20);
    const __m128i high = _mm_set1_epi16(bControls ? 0x7F : 0x7E);
    const __m128i open = _mm_set1_epi16(u'{');
    const __m128i close = _mm_set1_epi16(u'}');
    const __m128i slash = _mm_set1_epi16(u'\\');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i bad = _mm_or_si128(_mm_cmplt_epi16(v, low), _mm_cmpgt_epi16(v, high));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, open));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, close));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi16(v, slash));
        // movemask gives one bit per byte, so any rejected unit among the eight makes it nonzero.
        if (_mm_movemask_epi8(bad) != 0)
            return false;
        // Every unit here has passed, so packing with unsigned saturation keeps it exactly. The
        // eight-byte store is used only when the whole step lies within nTake; otherwise the part
        // below nTake is written one unit at a time.
        if (i + 8 <= nTake)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(v, v));
        else
            for (qsizetype k = i; k < nTake; ++k)
                d[k] = static_cast<char>(p[k]);
    }
#endif
    const char16_t cLow = bControls ? 0 : 0x20;
    const char16_t cHigh = bControls ? 0x7F : 0x7E;
    // Handles the units left after the last full step of eight, or all of them without SSE2.
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c < cLow || c > cHigh || c == u'{' || c == u'}' || c == u'\\')
            return false;
        if (i < nTake)
            d[i] = static_cast<char>(c);
    }
    return true;
}

bool IsPlainAscii(const char16_t* p, qsizetype n, bool bControls)
{
    // An nTake of 0 means nothing is written, so no buffer is needed.
    return NarrowPlainAscii(nullptr, p, n, 0, bControls);
}

bool PutPlainAscii(char* d, const QString& strText, int nLength, char cPad)
{
    const qsizetype n = strText.size();
    const qsizetype nTake = std::min<qsizetype>(n, nLength);
    if (!NarrowPlainAscii(d, reinterpret_cast<const char16_t*>(strText.constData()), n, nTake, false))
        return false;
    // Example: "AB" into 5 with pad ' ' gives "AB   ". A longer text is cut to nLength, but every
    // character is still checked. The pad is written only on success, and d must hold nLength
    // bytes.
    std::fill(d + nTake, d + nLength, cPad);
    return true;
}

bool AppendPlainAscii(QByteArray& out, const QString& strText, int nLength, char cPad)
{
    const qsizetype nAt = out.size();
    out.resize(nAt + nLength);
    if (PutPlainAscii(out.data() + nAt, strText, nLength, cPad))
        return true;
    // On failure out shrinks back to its old size, so nothing of the rejected text stays appended.
    out.resize(nAt);
    return false;
}
