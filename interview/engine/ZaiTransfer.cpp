// Questionnaire chaining: the launch request, and the answers carried from one interview into the next.
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/SavedResponse.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicEditItems.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcTransfer, "vek.engine.transfer")

namespace {

constexpr UINT IDS_TRANSFER_UNDEFINED = 23317;
constexpr UINT IDS_TRANSFER_NOT_FOUND = 23318;
constexpr UINT IDS_TRANSFER_NO_MATCH = 23320;
constexpr UINT IDS_TRANSFER_NOT_VALID = 23321;

constexpr char kTextUndefined[] = "File Transfer Error:  Destination file is undefined.";
constexpr char kTextNotFound[] = "File Transfer Error:  Destination file was not found.";
constexpr char kTextNoMatch[]
    = "File Transfer Error:  Variable %1 from source file does not match any variable in destination file.";
constexpr char kTextNotValid[]
    = "File Transfer Error:  Response data from source file is not valid for variable %1.";

constexpr char kSettingsSection[] = "File Settings";
constexpr char kAdminPathKey[] = "Admin Path";

// Value flag bits the display-text choice looks at.
constexpr WORD kValSpecialOrMissing = 0x000F;
constexpr WORD kValTextOnly = 0x0080;
constexpr WORD kValOnlySkip2 = 0x0020;

// The deliverable's own text where it has one (a preview library says it
// cannot launch), else the interview program's.
QString TransferText(UINT nId, const char* def)
{
    const QString str = platform::Strings::Get(nId);
    return str.isEmpty() ? QString::fromUtf8(def) : str;
}

bool IsControlFileName(const QString& strPath)
{
    const QString strSuffix = QFileInfo(strPath).suffix();
    return strSuffix.compare(QLatin1String("MUR"), Qt::CaseInsensitive) == 0
        || strSuffix.compare(QLatin1String("ELM"), Qt::CaseInsensitive) == 0;
}

// The destination of a launch: the stored path (written on Windows, so with
// backslashes) joined to the admin folder. The path comes from a control file,
// so only an existing .MUR or .ELM file that really lies inside the admin
// folder is accepted: no "..", no absolute escape, no symbolic link out.
// Returns the canonical path, empty when refused.
QString ResolveDestination(const QString& strStored)
{
    QString strAdmin = platform::Profile::GetString(
        QString::fromLatin1(kSettingsSection), QString::fromLatin1(kAdminPathKey));
    if (strAdmin.isEmpty())
        strAdmin = QStringLiteral(".");
    strAdmin.replace(QLatin1Char('\\'), QLatin1Char('/'));

    QString strRelative = strStored;
    strRelative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A joined path with a doubled separator meant the same folder.
    while (strRelative.startsWith(QLatin1Char('/')))
        strRelative.remove(0, 1);
    const QStringList parts = strRelative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")) || !IsControlFileName(strRelative))
        return {};

    const QString strAdminCanonical = QFileInfo(strAdmin).canonicalFilePath();
    if (strAdminCanonical.isEmpty())
        return {};
    const QFileInfo target(QDir(strAdmin).filePath(parts.join(QLatin1Char('/'))));
    const QString strCanonical = target.canonicalFilePath();
    if (strCanonical.isEmpty() || !QFileInfo(strCanonical).isFile() || !IsControlFileName(strCanonical))
        return {};
    const QString strPrefix = strAdminCanonical.endsWith(QLatin1Char('/'))
        ? strAdminCanonical
        : strAdminCanonical + QLatin1Char('/');
    if (!strCanonical.startsWith(strPrefix))
        return {};
    return strCanonical;
}

} // namespace

bool CZaiInt::LaunchQuestionnaire(CZicEditItems* pItem)
{
    if (!pItem)
        return false;
    if (pItem->m_strPath.isEmpty()) {
        platform::prompt().Show(TransferText(IDS_TRANSFER_UNDEFINED, kTextUndefined), platform::Icon::None);
        return false;
    }
    const QString strDestination = ResolveDestination(pItem->m_strPath);
    bool bReadable = false;
    if (!strDestination.isEmpty()) {
        QFile file(strDestination);
        bReadable = file.open(QIODevice::ReadOnly);
    } else {
        qCInfo(lcTransfer) << "no control file to launch inside the admin folder at" << pItem->m_strPath;
    }
    if (!bReadable) {
        platform::prompt().Show(TransferText(IDS_TRANSFER_NOT_FOUND, kTextNotFound), platform::Icon::Stop);
        return false;
    }
    if (m_nCurrent >= static_cast<int>(m_nItemCount))
        m_nStatus = ZAI_STATUS_FINISHED;
    auto pRecord = std::make_unique<TransferRecord>();
    pRecord->nValue = pItem->m_nOption;
    pRecord->strDestination = strDestination;
    pRecord->variables = pItem->m_TransferVars;
    if (m_pHost)
        m_pHost->PostTransfer(std::move(pRecord));
    return true;
}

std::unique_ptr<CSavedResponse> CZaiInt::GetSavedResponse(UINT nVariable)
{
    if (nVariable >= GetDict().GetSize())
        return nullptr;
    const CVekVar* pVar = GetVarInfo(nVariable);
    const CVekValue* pValue = nVariable < m_IntData.GetSize() ? m_IntData.GetVarData(nVariable) : nullptr;
    if (!pVar || !pValue)
        return nullptr;
    const WORD wFlags = pValue->m_wFlags;
    if ((wFlags & VAL_SET) == 0 || (wFlags & VAL_SKIPPED) != 0)
        return nullptr;
    // A saved response has room for three parts: carrying the first three of
    // a larger group would leave the destination's group half answered.
    const int nParts = pVar->GetPartCount();
    if (nParts > SAVED_MAX_PARTS)
        return nullptr;

    auto pSaved = std::make_unique<CSavedResponse>();
    pSaved->m_strName = pVar->m_strName;
    pSaved->m_nType = SavedTypeCode(*pVar);
    pSaved->m_wFlags = wFlags;
    const bool bDisp = (wFlags & kValSpecialOrMissing) == 0 || pSaved->m_nType == SAVED_TYPE_NUMBER
        || pVar->IsFilePath() || (wFlags & kValTextOnly) != 0;
    pSaved->m_strDisp = bDisp ? pValue->m_strDisp : QString::number(pValue->m_lData);
    pSaved->m_lMin = pValue->m_range.lMin;
    pSaved->m_lMax = pValue->m_range.lMax;
    pSaved->m_nParts = nParts;
    if (wFlags != kValOnlySkip2 && (wFlags & kValTextOnly) == 0) {
        const std::vector<UINT> parts = pVar->m_Parts;
        for (int i = 0; i < nParts; ++i) {
            const UINT nPart = parts[static_cast<std::size_t>(i)];
            const CVekValue* pPartValue = nPart < m_IntData.GetSize() ? m_IntData.GetVarData(nPart) : nullptr;
            if (!pPartValue)
                continue;
            CSavedResponse::Part& part = pSaved->m_Parts[static_cast<std::size_t>(i)];
            part.lValue = pPartValue->m_lData;
            part.strDisp = pPartValue->m_strDisp;
            part.lMin = pPartValue->m_range.lMin;
            part.lMax = pPartValue->m_range.lMax;
        }
    }
    return pSaved;
}

void CZaiInt::GetTransferResponses(std::vector<std::unique_ptr<CSavedResponse>>& list)
{
    const auto add = [&](int iVar, int nTag) {
        if (iVar < 0)
            return;
        if (auto pSaved = GetSavedResponse(static_cast<UINT>(iVar))) {
            pSaved->m_nTag = nTag;
            list.push_back(std::move(pSaved));
        }
    };
    CVekVersDict& dict = GetDict();
    add(zai::IdentifierVariable(dict, 0), SAVED_TAG_ID1);
    add(zai::IdentifierVariable(dict, 1), SAVED_TAG_ID2);
    add(zai::IdentifierVariable(dict, 2), SAVED_TAG_SHARED);
    for (UINT nVar : zai::SharedVariables(dict))
        add(static_cast<int>(nVar), SAVED_TAG_SHARED);
}

bool CZaiInt::PutSavedResponse(const CSavedResponse* pResponse)
{
    if (!pResponse || pResponse->m_strName.isEmpty())
        return true;
    // Identifiers and shared variables go to every launched questionnaire,
    // whether it asks them or not: only the listed variables are worth a word.
    const bool bReport = pResponse->m_nTag == SAVED_TAG_TRANSFER;
    CVekVersDict& dict = GetDict();
    CVekVar* pTarget = nullptr;
    UINT nTarget = 0;
    for (UINT i = 0; i < dict.GetSize() && !pTarget; ++i) {
        CVekVar* pVar = GetVarInfo(i);
        if (pVar && pVar->m_strName.compare(pResponse->m_strName, Qt::CaseInsensitive) == 0
            && !pVar->IsFilePath() && SavedTypeCode(*pVar) == pResponse->m_nType) {
            pTarget = pVar;
            nTarget = i;
        }
    }
    if (!pTarget) {
        if (bReport) {
            platform::prompt().Show(platform::FormatMessage(TransferText(IDS_TRANSFER_NO_MATCH, kTextNoMatch),
                                        { pResponse->m_strName }),
                platform::Icon::Warning);
        }
        return true;
    }
    // Without a running interview there is nowhere to store the answer.
    if (!m_pArnDoc || !pTarget->GetValues())
        return false;
    const DWORD dwLCID
        = m_Global.m_Interview.bLanguageFormats ? dict.m_Version.dwLCID : platform::locale::UserDefaultLcid();
    if (!pTarget->TransferResponse(pResponse, dwLCID)) {
        if (bReport) {
            platform::prompt().Show(
                platform::FormatMessage(
                    TransferText(IDS_TRANSFER_NOT_VALID, kTextNotValid), { pResponse->m_strName }),
                platform::Icon::Warning);
        }
        return true;
    }
    return m_IntData.PutValues(nTarget) && m_pArnDoc->SaveInterview();
}
