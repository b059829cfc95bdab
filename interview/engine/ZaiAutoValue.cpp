// Fills in item texts and the automatic values of an interview.
#include "interview/engine/ZaiInt.h"

#include "common/VekEval.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/VersionText.h"
#include "interview/engine/ArnDoc.h"
#include "common/TextPrep.h"
#include "interview/engine/ZicAutoItems.h"
#include "platform/Locale.h"
#include "platform/Strings.h"

#include <QLocale>

namespace {

constexpr char kTextUndefined[] = "[Undefined]";
constexpr char kTextVersionUnknown[] = "0.0.0.0";
constexpr char kTextSecondsUnit[] = "Seconds";
// 19110
constexpr char kMsgAutoError[]
    = "The following error has occurred in automatic variable %s: %s  Do you wish to terminate the survey?";
// The exception's text is cut so that the question still fits its box.
constexpr qsizetype kMaxExceptionText = 256;

// Automatic value types of the control file's automatic items.
enum : int {
    AUTO_DATE = 0,
    AUTO_TIME = 1,
    AUTO_ELAPSED = 2,
    AUTO_LANGUAGE = 3,
    AUTO_MODE = 4,
    AUTO_DATA_FILE = 5,
    AUTO_FIXED_TEXT = 6,
    AUTO_NUMBER = 7,
    AUTO_STRING = 8,
    AUTO_VERSION = 9,
    AUTO_NUMBER_10 = 10,
    AUTO_NUMBER_11 = 11,
};

// The number text of a valid result: whole numbers as they are, scaled ones
// through "%f" with the locale's decimal separator in place of the point.
QString NumberText(const CVekNumValue& value, DWORD dwLCID)
{
    if (value.lDiv == 1)
        return QString::number(value.lMin);
    QString str = QString::asprintf("%f", static_cast<double>(value.lMin) / static_cast<double>(value.lDiv));
    const qsizetype nPoint = str.indexOf(QLatin1Char('.'));
    const QString strPoint = platform::locale::ToQLocale(dwLCID).decimalPoint();
    if (nPoint >= 0 && !strPoint.isEmpty())
        str.replace(nPoint, 1, strPoint);
    return str;
}

} // namespace

namespace {

// A fill's display text as text of a markup document.
QString EscapeMarkup(const QString& strText)
{
    QString str;
    str.reserve(strText.size());
    for (const QChar c : strText) {
        if (c == u'&')
            str += QLatin1String("&amp;");
        else if (c == u'<')
            str += QLatin1String("&lt;");
        else if (c == u'>')
            str += QLatin1String("&gt;");
        else
            str += c;
    }
    return str;
}

bool HasMarkupCharacters(const QString& strText)
{
    return strText.contains(u'&') || strText.contains(u'<') || strText.contains(u'>');
}

} // namespace

QString CZaiInt::SubstituteFills(const QString& strText, bool bRtf)
{
    return SubstituteFillsWith(
        strText, [bRtf](const QString& strDisp) { return bRtf ? ResponseToRich(strDisp) : strDisp; });
}

QString CZaiInt::SpokenFills(const QString& strText)
{
    bool bEscaped = false;
    const QString strSpoken = SubstituteFillsWith(strText, [&bEscaped](const QString& strDisp) {
        bEscaped = bEscaped || HasMarkupCharacters(strDisp);
        return ResponseToRich(EscapeMarkup(strDisp));
    });
    // A screen that leaves the tags out cannot be read from: the voice gets them here.
    const bool bTagsHidden = ShowsWithoutSpeechMarkup() && StripSAPIXml(strText) != strText;
    return bEscaped || bTagsHidden ? strSpoken : QString();
}

QString CZaiInt::ShownFills(const QString& strText)
{
    // The markup goes before the fills come in: a "<" or ">" in an answer
    // shows as it was typed, never taken for a tag.
    return SubstituteFills(ShowsWithoutSpeechMarkup() ? StripSpeechMarkup(strText) : strText, true);
}

QString CZaiInt::SubstituteFillsWith(
    const QString& strText, const std::function<QString(const QString&)>& fill)
{
    if (!strText.contains(QLatin1Char('&')))
        return strText;

    QString out;
    out.reserve(strText.size());
    const qsizetype len = strText.size();
    qsizetype i = 0;
    while (i < len) {
        const QChar c = strText[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= len || strText[i + 1] != u'[') {
            // A lone ampersand is dropped; what follows it stays.
            ++i;
            continue;
        }
        const qsizetype nClose = strText.indexOf(QLatin1Char(']'), i + 2);
        if (nClose < 0) {
            // An unclosed fill stays as it was typed; the text after it is still
            // read, so a later lone ampersand goes as anywhere else.
            out += QStringView(strText).mid(i, 2);
            i += 2;
            continue;
        }
        bool bOk = false;
        const int nVar = QStringView(strText).mid(i + 2, nClose - i - 2).trimmed().toInt(&bOk);
        if (bOk && nVar >= 0) {
            if (CVekVar* pVar = GetVarInfo(static_cast<UINT>(nVar))) {
                out += fill(pVar->GetDisp());
            }
        }
        i = nClose + 1;
    }
    return out;
}

int CZaiInt::ComputeAutoValue(CZicAutoItems* pItem, QString& strError)
{
    if (!pItem || pItem->m_nVarIndex < 0)
        return 0;
    CVekVar* pVar = GetVarInfo(static_cast<UINT>(pItem->m_nVarIndex));
    if (!pVar)
        return 0;

    CVekVersDict& dict = GetDict();
    // Numbers are written for the build language only when the control file
    // asks for language formats; otherwise as the user is used to reading them.
    const DWORD dwVersLCID = dict.GetVersion().dwLCID;
    const DWORD dwLCID = m_Global.m_Interview.bLanguageFormats != 0 && platform::locale::IsKnown(dwVersLCID)
        ? dwVersLCID
        : platform::locale::kLocaleUserDefault;

    int nResult = 0;
    try {
        switch (pItem->m_nType) {
        case AUTO_DATE:
            if (m_strPreviewDate.isEmpty() || !pVar->SetDate(m_strPreviewDate))
                pVar->SetDate();
            break;
        case AUTO_TIME:
            pVar->SetTime();
            break;
        case AUTO_ELAPSED: {
            const qint64 llNow = CVekVar::Now().toSecsSinceEpoch();
            const qint64 llStart = m_IntData.m_dwStartTime;
            const DWORD dwElapsed = llNow > llStart ? static_cast<DWORD>(llNow - llStart) : 0;
            QString strUnits = dict.m_strUnits[UNIT_SECONDS];
            if (strUnits.isEmpty())
                strUnits = QString::fromLatin1(kTextSecondsUnit);
            pVar->SetElapsed(dwElapsed, strUnits);
            break;
        }
        case AUTO_LANGUAGE: {
            QString strLang = VekValueHooks::Instance().CurrentLanguage();
            if (strLang.isEmpty())
                strLang = dict.GetVersLang();
            pVar->SetLang(strLang);
            break;
        }
        case AUTO_MODE:
            pVar->SetMode();
            break;
        case AUTO_DATA_FILE:
            pVar->SetString(m_pArnDoc ? m_pArnDoc->GetOpenPath() : m_strDataBase + QStringLiteral(".ARN"));
            m_pFileNameValue = pVar->GetVarData();
            break;
        case AUTO_FIXED_TEXT:
            pVar->SetString(ConvertHHtoU(pItem->m_strText, GetFont(3).m_nCharSet));
            break;
        case AUTO_STRING: {
            CVekEval eval(&pItem->m_Expr, &m_IntData, dwLCID);
            pVar->SetString(eval.StringExpr());
            break;
        }
        case AUTO_VERSION: {
            QString strVersion = GetProgramVersionText();
            if (strVersion.isEmpty())
                strVersion = QString::fromLatin1(kTextVersionUnknown);
            pVar->SetString(strVersion);
            break;
        }
        case AUTO_NUMBER:
        case AUTO_NUMBER_10:
        case AUTO_NUMBER_11: {
            CVekEval eval(&pItem->m_Expr, &m_IntData, dwLCID);
            const CVekNumValue value = eval.MathExpr();
            if (value.IsNumber() && value.lDiv > 0) {
                pVar->SetValue(value.lMin, NumberText(value, dwLCID), value.lDiv);
            } else if (eval.GetFlags() & EVAL_USED_MISSING) {
                pVar->SetMissing();
            } else {
                pVar->SetValue(pVar->m_lSkip1, pVar->m_lSkip1, pVar->m_lSkip1,
                    QString::fromLatin1(kTextUndefined), 0, false);
            }
            break;
        }
        default:
            return 0;
        }
    } catch (const CNumValueException& e) {
        pVar->SetValue(
            pVar->m_lSkip1, pVar->m_lSkip1, pVar->m_lSkip1, QString::fromLatin1(kTextUndefined), 0, false);
        strError = platform::FormatMessage(QString::fromLatin1(kMsgAutoError),
            { pVar->m_strName, e.GetErrorMessage().left(kMaxExceptionText) });
        nResult = 2;
    }
    // The value goes back into the record even when it did not change, so that
    // the next save writes what the item computed.
    pVar->SetAutoChange();
    return nResult;
}
