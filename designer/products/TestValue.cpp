#include "designer/products/TestValue.h"

#include "common/DateItem.h"
#include "common/TimeItem.h"
#include "common/VekVar.h"
#include "designer/model/RespItems.h"
#include "platform/Locale.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A number with its decimals in the language's form, as the interview shows an answer.
QString NumberText(LONG lValue, UINT nDecimals, DWORD dwLCID)
{
    QString str = QString::number(std::abs(static_cast<long long>(lValue)));
    if (nDecimals > 0) {
        QString strDecimal = platform::locale::ToQLocale(dwLCID).decimalPoint();
        if (strDecimal.isEmpty())
            strDecimal = QStringLiteral(".");
        str = str.rightJustified(static_cast<qsizetype>(nDecimals) + 1, u'0');
        str.insert(str.size() - static_cast<qsizetype>(nDecimals), strDecimal);
    }
    return lValue < 0 ? QLatin1Char('-') + str : str;
}

} // namespace

void StoreTestValue(const CRespItems& resp, CVekVar& var, DWORD dwLCID, const QDate& today)
{
    const UINT nType = resp.m_nTestType;
    const UINT nFirstSpecial = resp.GetMaxTestTypes() - SPECIAL_COUNT;
    if (nType >= nFirstSpecial && nType < resp.GetMaxTestTypes()) {
        var.SetSpec(static_cast<int>(nType - nFirstSpecial) + 1);
        return;
    }
    if (const auto* pText = dynamic_cast<const CRespTextItems*>(&resp)) {
        const int i = pText->m_arrLCIDs.GetCurrentIndex();
        var.SetString(i >= 0 && static_cast<size_t>(i) < pText->m_arrTestTexts.size()
                ? pText->m_arrTestTexts[static_cast<size_t>(i)]
                : QString());
        return;
    }
    const LONG lValue = resp.CalcTestValue(nType);
    if (const auto* pDate = dynamic_cast<const CRespDateItems*>(&resp)) {
        // A specified date comes as its parts, a bound as a day number.
        CDateItem date;
        bool bSet = false;
        if (nType == pDate->GetSpecifyTestType())
            bSet = date.SetDate(static_cast<int>(pDate->m_arrTest[0]),
                std::max(1, static_cast<int>(pDate->m_arrTest[1])),
                std::max(1, static_cast<int>(pDate->m_arrTest[2])));
        else if (lValue == RESP_LIMIT_TODAY || lValue == RESP_LIMIT_NOW)
            bSet = today.isValid() ? date.SetDate(today.year(), today.month(), today.day()) : date.Today();
        else if (lValue < RESP_LIMIT_TOP)
            bSet = date.SetDate(lValue);
        if (bSet && date.IsValid())
            var.SetValue(date.GetDate(), date.GetString(dwLCID));
        return;
    }
    // A limit marker (no limit, today, now) is no answer.
    if (lValue >= RESP_LIMIT_TOP)
        return;
    if (dynamic_cast<const CRespTimeItems*>(&resp)) {
        CTimeItem time;
        if (time.SetTime(lValue) && time.IsValid())
            var.SetValue(time.GetTime(), time.GetString(dwLCID));
        return;
    }
    // A number keeps its test value at its decimal places: it stands for the
    // value divided by the places' power of ten.
    if (const auto* pNumber = dynamic_cast<const CRespNumberItems*>(&resp)) {
        const UINT nDecimals = std::min<UINT>(pNumber->m_nDecimals, 9);
        LONG lDiv = 1;
        for (UINT i = 0; i < nDecimals; ++i)
            lDiv *= 10;
        var.SetValue(lValue, NumberText(lValue, nDecimals, dwLCID), lDiv);
        return;
    }
    // Any other coded answer shows its label, as the interview shows it.
    for (size_t i = 0; i < var.m_Codes.size(); ++i) {
        if (static_cast<LONG>(var.m_Codes[i]) == lValue) {
            var.SetCode(static_cast<int>(i));
            return;
        }
    }
    var.SetValue(lValue, QString::number(lValue));
}
