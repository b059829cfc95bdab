// CAutoProcessor: automatic values by kind; failures of arithmetic become "[Undefined]".
#include "designer/products/AutoProcessor.h"

#include "common/DateItem.h"
#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/products/ProductStrings.h"
#include "platform/Locale.h"

void CAutoProcessor::SetLiteral(const QString& strText)
{
    QString str = strText;
    if (str.size() >= 2 && str.startsWith(QLatin1Char('"')) && str.endsWith(QLatin1Char('"')))
        str = str.mid(1, str.size() - 2);
    m_strLiteral = str;
}

int CAutoProcessor::CalcUserDate(CVekVar* pVar, const QDate& date) const
{
    if (m_iKind != AUTO_TODAY || !date.isValid() || !pVar)
        return 2;
    // The variable reads the user's short date in the order and with the
    // separator of the user's locale: the text is written from that same
    // locale, with the whole year, so it names the same day whatever locale
    // the process formats in.
    CDateItem item;
    if (!item.SetDate(date.year(), date.month(), date.day())
        || !pVar->SetDate(item.GetString(platform::locale::UserDefaultLcid())))
        return 2;
    pVar->SetAutoChange();
    return 0;
}

bool CAutoProcessor::CalcAuto(CVekVar* pVar, CVekIntData* pData) const
{
    if (!pVar)
        return false;
    switch (m_iKind) {
    case AUTO_TODAY:
        pVar->SetDate();
        break;
    case AUTO_TIME:
        pVar->SetTime();
        break;
    case AUTO_ELAPSED:
        pVar->SetElapsed(0, QString());
        break;
    case AUTO_LANGUAGE: {
        CArrLCIDs lang;
        lang.Add(m_dwLCID);
        pVar->SetLang(lang.GetLanguage(0));
        break;
    }
    case AUTO_MODE:
        pVar->SetString(QString::number(m_nMode));
        break;
    case AUTO_DATAFILE:
        pVar->SetString(m_strPath);
        break;
    case AUTO_LITERAL:
        pVar->SetString(m_strLiteral);
        break;
    case AUTO_NUMERIC: {
        CVekEval eval(&m_expr, pData, m_dwLCID);
        bool bOk = true;
        CVekNumValue value;
        try {
            value = eval.EvaluateNumber(&bOk);
        } catch (const CNumValueException&) {
            bOk = false;
        }
        if (bOk && (eval.GetFlags() & EVAL_USED_MISSING) != 0) {
            // No value came out: the variable is empty, not undefined.
            pVar->SetValue(0, prodstr::Get(18990));
            if (CVekValue* pValue = pVar->GetVarData())
                pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & ~VAL_SPECIALS) | VAL_MISSING);
        } else if (!bOk || !value.IsNumber()) {
            pVar->SetValue(pVar->m_lSkip1, prodstr::Get(18988));
        } else if (value.lDiv == 1) {
            pVar->SetValue(value.lMin, QString::number(value.lMin));
        } else {
            QString str = QString::asprintf("%f", static_cast<double>(value.lMin) / value.lDiv);
            str.replace(QLatin1Char('.'), m_chDecimal);
            pVar->SetValue(value.lMin, str, value.lDiv);
        }
        break;
    }
    case AUTO_STRING: {
        CVekEval eval(&m_expr, pData, m_dwLCID);
        pVar->SetString(eval.EvaluateString());
        break;
    }
    case AUTO_VERSION:
        pVar->SetString(QStringLiteral("0.0.0.0"));
        break;
    default:
        return false;
    }
    pVar->SetAutoChange();
    return true;
}
