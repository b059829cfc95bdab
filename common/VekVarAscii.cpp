// CVekVar text export: the header field and the value field a variable gives to a line of the text export.
#include "common/ExportItems.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

// Makes room for n more units at the end of the line and returns where they go:
// one step for a whole field instead of one per character.
char16_t* Extend(QString& strLine, qsizetype n)
{
    const qsizetype at = strLine.size();
    strLine.resize(at + n);
    return reinterpret_cast<char16_t*>(strLine.data()) + at;
}

void AppendAscii(QString& strLine, const char* p, const char* pEnd)
{
    char16_t* d = Extend(strLine, pEnd - p);
    while (p != pEnd)
        *d++ = static_cast<unsigned char>(*p++);
}

// A whole number as its integer digits, in 64 bits so that a bound such as
// 2147483648 (a 32-bit minimum over a divisor of -1) is not cut; any other
// number with six decimals. Neither depends on the user's locale.
void AppendNumber(QString& strLine, double x)
{
    if (x == std::trunc(x) && std::fabs(x) < 9.2e18) {
        char whole[24];
        const auto [end, ec] = std::to_chars(whole, whole + sizeof whole, static_cast<std::int64_t>(x));
        AppendAscii(strLine, whole, end);
        return;
    }
    // Six decimals, correctly rounded, as printf's "%f" gives them; to_chars does
    // it without a locale or a format string to parse.
    char digits[400];
    const auto [end, ec] = std::isfinite(x)
        ? std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed, 6)
        : std::to_chars_result { digits, std::errc::value_too_large };
    if (ec == std::errc())
        AppendAscii(strLine, digits, end);
    else
        strLine += QString::asprintf("%f", x);
}

// A text field: always enclosed in double quotes, with every double quote
// inside doubled so that a reader can tell it from the closing one.
void AppendQuoted(QString& strLine, const QString& strText)
{
    if (!strText.contains(u'"')) {
        const qsizetype n = strText.size();
        char16_t* d = Extend(strLine, n + 2);
        d[0] = u'"';
        std::copy_n(strText.utf16(), n, d + 1);
        d[n + 1] = u'"';
        return;
    }
    strLine += u'"';
    for (const QChar ch : strText) {
        if (ch == u'"')
            strLine += u'"';
        strLine += ch;
    }
    strLine += u'"';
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
    const CExportItems& items = pItems ? *pItems : Defaults();
    const CVekValue* pValue = GetVarData();
    if (!pValue || m_dwFlags == 0 || !pValue->IsValueSet())
        return;

    if (m_dwFlags & VARFLAG_NUMERIC) {
        if (pValue->IsNumber()) {
            if (IsDate() || IsTime())
                AppendQuoted(strLine, pValue->m_strDisp);
            else
                AppendNumber(strLine, pValue->Bottom());
            return;
        }
        switch (items.m_iSpecialMode) {
        case EXPORT_SPECIAL_INTEGER:
            strLine += QString::number(pValue->m_lData);
            break;
        case EXPORT_SPECIAL_NOTHING:
            break;
        case EXPORT_SPECIAL_BOTTOM:
            AppendNumber(strLine, pValue->Bottom());
            break;
        case EXPORT_SPECIAL_TOP:
            AppendNumber(strLine, pValue->Top());
            break;
        case EXPORT_SPECIAL_MIDDLE:
            AppendNumber(strLine, (pValue->Bottom() + pValue->Top()) * 0.5);
            break;
        case EXPORT_SPECIAL_CODES:
            strLine += QString::number(items.m_lCodes[ExportKindOf(pValue->m_wFlags)]);
            break;
        default:
            break;
        }
        return;
    }

    if (m_dwFlags & VARFLAG_TEXT) {
        if (items.m_iSpecialMode == EXPORT_SPECIAL_CODES && !pValue->IsNumber()) {
            if (HasTextKind(pValue->m_wFlags))
                AppendQuoted(strLine, items.m_strCodes[ExportKindOf(pValue->m_wFlags)]);
            else
                AppendQuoted(strLine, RemoveBreaks(pValue->m_strDisp));
            return;
        }
        const QString strText = IsFilePath()
            ? pValue->m_strDisp
            : VekValueHooks::Instance().PlainText(pValue->m_strDisp, nCharSet);
        AppendQuoted(strLine, RemoveBreaks(strText));
    }
}
