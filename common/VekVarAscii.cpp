// CVekVar text export: the header field and the value field a variable gives to a line of the text export.
#include "common/ExportItems.h"
#include "common/TextLine.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

void AppendAscii(CTextLine& line, const char* p, const char* pEnd)
{
    char16_t* d = line.Extend(pEnd - p);
    while (p != pEnd)
        *d++ = static_cast<unsigned char>(*p++);
}

// A number whose millionths come out whole when scaled: below 2^50 the product
// is off the true one by at most an eighth, so that whole count is also what
// rounding x to six decimals gives, and its digits with the point put in are the
// ones "%f" makes, without its rounding search. The quotients of a stored range
// with a divisor of 2, 4, 10, 100 or 1000 are nearly all of this kind; any that
// is not goes the general way.
bool AppendMillionths(CTextLine& line, double x)
{
    const double scaled = x * 1e6;
    if (!(std::fabs(scaled) < 0x1p50) || scaled != std::trunc(scaled))
        return false;
    const auto n = static_cast<std::int64_t>(scaled);
    std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    char digits[32];
    char* const pEnd = digits + sizeof digits;
    char* p = pEnd;
    for (int i = 0; i < 6; ++i, u /= 10)
        *--p = static_cast<char>('0' + u % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0)
        *--p = '-';
    AppendAscii(line, p, pEnd);
    return true;
}

// A whole number as its integer digits, in 64 bits so that a bound such as
// 2147483648 (a 32-bit minimum over a divisor of -1) is not cut; any other
// number with six decimals. Neither depends on the user's locale.
void AppendNumber(CTextLine& line, double x)
{
    if (x == std::trunc(x) && std::fabs(x) < 9.2e18) {
        char whole[24];
        const auto [end, ec] = std::to_chars(whole, whole + sizeof whole, static_cast<std::int64_t>(x));
        AppendAscii(line, whole, end);
        return;
    }
    if (AppendMillionths(line, x))
        return;
    // Six decimals, correctly rounded, as the "%f" of QString::asprintf gives
    // them; to_chars does it without a locale or a format string to parse. The
    // two part on an exact tie, where to_chars rounds to even and asprintf away
    // from zero: a number is one when its lowest bit is worth 2^-7 (times 10^6
    // that is an odd number of halves), that is when x * 128, which is exact,
    // is an odd whole number. Those few keep asprintf.
    const double x128 = x * 128;
    const bool bTie = x128 == std::trunc(x128) && std::fmod(x128, 2.0) != 0;
    char digits[400];
    const auto [end, ec] = std::isfinite(x) && !bTie
        ? std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 6)
        : std::to_chars_result { digits, std::errc::value_too_large };
    if (ec == std::errc())
        AppendAscii(line, digits, end);
    else
        line.Append(QString::asprintf("%f", x));
}

// A text field: always enclosed in double quotes, with every double quote
// inside doubled so that a reader can tell it from the closing one.
void AppendQuoted(CTextLine& line, const QString& strText)
{
    line.Append(u'"');
    for (const QChar ch : strText) {
        if (ch == u'"')
            line.Append(u'"');
        line.Append(ch.unicode());
    }
    line.Append(u'"');
}

// A text field of an answer: its CR LF pairs removed when asked, then quoted.
// Most answers hold neither a quote nor a CR and are copied once, in the same
// pass that looks for them; the others are taken back out and go the long way.
void AppendAnswer(CTextLine& line, const QString& strText, bool bRemoveBreaks)
{
    const qsizetype n = strText.size();
    const qsizetype nAt = line.Size();
    char16_t* d = line.Extend(n + 2);
    const char16_t* s = reinterpret_cast<const char16_t*>(strText.utf16());
    const char16_t chBreak = bRemoveBreaks ? u'\r' : u'"';
    bool bSpecial = false;
    d[0] = u'"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        bSpecial |= (u == u'"') | (u == chBreak);
        d[i + 1] = u;
    }
    d[n + 1] = u'"';
    if (!bSpecial)
        return;
    line.Truncate(nAt);
    AppendQuoted(line, bRemoveBreaks ? CVekVar::RemoveBreaks(strText) : strText);
}

bool HasTextKind(WORD wFlags)
{
    return (wFlags & (VAL_DK | VAL_REF | VAL_NA | VAL_SKIPPED | VAL_MISSING)) != 0;
}

const CExportItems& Defaults()
{
    static const CExportItems items;
    return items;
}

} // namespace

void CVekVar::ASCIIHeader(QString& strLine) const
{
    strLine += m_strName;
}

QString CVekVar::RemoveBreaks(const QString& strText)
{
    // Most texts hold no line break and come back as they are, without a copy.
    if (!strText.contains(u'\r'))
        return strText;
    QString str;
    str.reserve(strText.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        if (strText[i] == u'\r' && i + 1 < strText.size() && strText[i + 1] == u'\n') {
            ++i;
            continue;
        }
        str += strText[i];
    }
    return str;
}

void CVekVar::ASCIIValue(QString& strLine, const CExportItems* pItems, int nCharSet) const
{
    CTextLine line;
    ASCIIValue(line, pItems, nCharSet);
    strLine.append(reinterpret_cast<const QChar*>(line.Data()), line.Size());
}

void CVekVar::ASCIIValue(CTextLine& line, const CExportItems* pItems, int nCharSet) const
{
    const CExportItems& items = pItems ? *pItems : Defaults();
    const CVekValue* pValue = GetVarData();
    if (!pValue || m_dwFlags == 0 || !pValue->IsValueSet())
        return;

    if (m_dwFlags & VARFLAG_NUMERIC) {
        if (pValue->IsNumber()) {
            if (IsDate() || IsTime())
                AppendAnswer(line, pValue->m_strDisp, false);
            else
                AppendNumber(line, pValue->Bottom());
            return;
        }
        switch (items.m_iSpecialMode) {
        case EXPORT_SPECIAL_INTEGER:
            line.Append(QString::number(pValue->m_lData));
            break;
        case EXPORT_SPECIAL_NOTHING:
            break;
        case EXPORT_SPECIAL_BOTTOM:
            AppendNumber(line, pValue->Bottom());
            break;
        case EXPORT_SPECIAL_TOP:
            AppendNumber(line, pValue->Top());
            break;
        case EXPORT_SPECIAL_MIDDLE:
            AppendNumber(line, (pValue->Bottom() + pValue->Top()) * 0.5);
            break;
        case EXPORT_SPECIAL_CODES:
            line.Append(QString::number(items.m_lCodes[ExportKindOf(pValue->m_wFlags)]));
            break;
        default:
            break;
        }
        return;
    }

    if (m_dwFlags & VARFLAG_TEXT) {
        if (items.m_iSpecialMode == EXPORT_SPECIAL_CODES && !pValue->IsNumber()) {
            if (HasTextKind(pValue->m_wFlags))
                AppendQuoted(line, items.m_strCodes[ExportKindOf(pValue->m_wFlags)]);
            else
                AppendAnswer(line, pValue->m_strDisp, true);
            return;
        }
        const QString strText = IsFilePath()
            ? pValue->m_strDisp
            : VekValueHooks::Instance().PlainText(pValue->m_strDisp, nCharSet);
        AppendAnswer(line, strText, true);
    }
}
