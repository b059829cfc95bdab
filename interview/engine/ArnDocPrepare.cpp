// CArnDoc::PrepareInterview: the choice between a new interview, the pending one and a prior one.
#include "interview/engine/ArnDoc.h"

#include "common/Block.h"
#include "common/EncryptProcess.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Strings.h"

#include <QDir>

namespace {

const char kMsgResuming[] = "Resuming interrupted interview from %1."; // 23073
const char kMsgDiscardPending[]
    = "There is an interrupted interview pending from your last session.  Discard it?"; // 23074
const char kMsgSpecsChanged[]
    = "Cannot resume interview from %1 because specifications have changed."; // 23075
const char kMsgCorrupted[] = "Cannot resume interrupted interview because data file is corrupted.  OK to "
                             "discard this interview?"; // 23076
const char kMsgNoPrior[]
    = "There are no prior interviews on file for the current version of the questionnaire "
      "specifications."; // 23083
const char kMsgNoEncryption[] = "Unable to provide data encryption for this questionnaire."; // 23322
const char kMsgAddPassword[] = "Please add appropriate password before running this control file."; // 23336
const char kMsgNoFile[]
    = "The file %s.ARN does not exist in the current folder.\n\nTip:  If the name of .ARN file that you wish "
      "to "
      "work with does not match name of control file, you should resume the interview by selecting the "
      "appropriate .ARN file from the Open dialog box."; // 23434

constexpr UINT kNotResumable = ARN_STATUS_HIDDEN | INTSTATUS_DELETED;

// The fresh values a new interview begins with would count as newer than anything
// read from the file: they are held aside while the stored values are read, and
// given back to the variables that have none.
std::vector<std::unique_ptr<CVekValue>> TakeFreshValues(CVekIntData* pIntData)
{
    std::vector<std::unique_ptr<CVekValue>> fresh(pIntData->GetSize());
    for (UINT i = 0; i < pIntData->GetSize(); ++i) {
        if (const auto* pValue = static_cast<const CVekValue*>(pIntData->GetLoaded(i)))
            fresh[i] = std::make_unique<CVekValue>(*pValue);
        pIntData->ReplaceAt(i, nullptr, true);
    }
    return fresh;
}

void GiveBackFreshValues(CVekIntData* pIntData, std::vector<std::unique_ptr<CVekValue>>& fresh)
{
    for (UINT i = 0; i < pIntData->GetSize() && i < fresh.size(); ++i) {
        if (pIntData->GetOffset(i) == 0 && !pIntData->GetLoaded(i) && fresh[i])
            pIntData->ReplaceAt(i, fresh[i].release(), true);
    }
}

} // namespace

QString CArnDoc::TimeText(DWORD dwTime)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(dwTime).toLocalTime();
    const DWORD lcid = platform::locale::UserDefaultLcid();
    return platform::locale::LongDate(lcid, when.date()) + QLatin1Char(' ')
        + platform::locale::TimeString(lcid, when.time());
}

void CArnDoc::ShowResumeMessage(DWORD dwTime)
{
    ErrorOut(QString::fromLatin1(kMsgResuming).arg(TimeText(dwTime)), platform::Icon::Information);
}

QString CArnDoc::ControlFileName(const QString& strControlPath) const
{
    // The whole control file's path: the installed keys are named by one rule from it.
    return strControlPath + (m_nMode == 3 ? QStringLiteral(".MUR") : QStringLiteral(".ELM"));
}

bool CArnDoc::IsLastControlFile(const QString& strControlPath) const
{
    const QString strKey
        = m_nMode == 3 ? QStringLiteral("MUR Control File") : QStringLiteral("ELM Control File");
    const QString strLast = platform::Profile::GetString(QStringLiteral("File Settings"), strKey);
    if (strLast.isEmpty())
        return false;
    const QString strNow = strControlPath + (m_nMode == 3 ? QStringLiteral(".MUR") : QStringLiteral(".ELM"));
    const auto clean
        = [](QString s) { return QDir::cleanPath(s.replace(QLatin1Char('\\'), QLatin1Char('/'))); };
    return clean(strLast) == clean(strNow);
}

bool CArnDoc::SelectVersion(const QString& strControlPath, CVekVersDict* pDict)
{
    const tagQVERSION& version = pDict->GetVersion();
    int iVersion = FindVersion(version);
    if (iVersion < 0) {
        if (pDict->IsEncUsingPassword()) {
            if (!ImportEncryption(ControlFileName(strControlPath), version)) {
                ErrorOut(QString::fromLatin1(kMsgAddPassword), platform::Icon::Warning);
                return false;
            }
        } else if (pDict->IsEncUsingDefault()) {
            // The key comes from the version's identity, as every reader derives it:
            // a key of our own making could never be had again.
            BYTE bytes[tagQVERSION::kSize];
            version.ToBytes(bytes);
            if (!DefineEncryption(bytes, tagQVERSION::kSize)) {
                // Going on would put values in the clear under a version that says
                // they are enciphered.
                ErrorOut(QString::fromLatin1(kMsgNoEncryption), platform::Icon::Warning);
                return false;
            }
        }
        iVersion = AddVersion(pDict, -1);
        if (iVersion < 0)
            return false;
    }
    const UINT n = static_cast<UINT>(iVersion);
    if (GetCryptState(n) != CRYPT_STATE_READY && pDict->IsEncUsingPassword()) {
        if (auto pKey = ImportEncryption(ControlFileName(strControlPath), version))
            ResetCryptData(n, std::move(pKey));
    }
    // An interview that could not be written at its end is refused now, not then.
    if (GetCryptState(n) != CRYPT_STATE_READY) {
        ErrorOut(QString::fromLatin1(kMsgAddPassword), platform::Icon::Warning);
        return false;
    }
    SetVersEncryption(iVersion);
    return true;
}

bool CArnDoc::StartNewInterview(CVekVersDict* pDict, CVekIntData* pIntData)
{
    pDict->BeginInterview(GetCurrentDate(), pIntData, GetFile());
    SetCurrent(pDict, pIntData);
    m_nStartItem = 0;
    m_iPriorInterview = -1;
    if (!WriteIntHeader())
        return false;
    SetVersEncryption(FindVersion(pDict->GetVersion()));
    return true;
}

int CArnDoc::ReadPendingValues(DWORD dwHeader, CVekIntData* pIntData)
{
    platform::File* pFile = GetFile();
    const std::int64_t length = pFile->Length();
    const std::int64_t from = static_cast<std::int64_t>(dwHeader);
    if (from <= 0 || from >= length)
        return -1;
    QByteArray region(static_cast<qsizetype>(length - from), '\0');
    if (!pFile->Seek(from) || !pFile->ReadExact(region.data(), region.size()))
        return -1;
    const auto at = [&](std::int64_t p) { return reinterpret_cast<const BYTE*>(region.constData()) + p; };
    const std::int64_t size = region.size();
    // Does a block or a crash tail (or the end) follow here? A cut block's length
    // would otherwise swallow what a later session appended after it.
    const auto endsWell = [&](std::int64_t p) {
        if (p == size)
            return true;
        if (p + 4 > size)
            return false;
        return platform::le::Get16(at(p), 0) == BLOCK_LEAD_MAGIC
            || platform::le::Get32(at(p), 0) == ARN_CRASH_MARKER;
    };

    // The header itself.
    if (size < static_cast<std::int64_t>(BLOCK_LEAD_SIZE))
        return -1;
    std::int64_t p = BLOCK_LEAD_SIZE + platform::le::Get32(at(0), 4);
    int iReached = 0;
    while (p + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) <= size) {
        if (platform::le::Get32(at(p), 0) == ARN_CRASH_MARKER && platform::le::Get32(at(p), 4) == dwHeader) {
            p += INTDOC_TAIL_SIZE;
            continue;
        }
        if (platform::le::Get16(at(p), 0) != BLOCK_LEAD_MAGIC) {
            ++p;
            continue;
        }
        const WORD wType = platform::le::Get16(at(p), 2);
        const std::int64_t end = p + BLOCK_LEAD_SIZE + platform::le::Get32(at(p), 4);
        if (end > size || !endsWell(end)) {
            ++p;
            continue;
        }
        if (wType != BT_DATA_VALUES && wType != BT_SECURE_DATA) {
            p = end;
            continue;
        }
        if (!pFile->Seek(from + p)) {
            ++p;
            continue;
        }
        const int iVar = pIntData->GetValues();
        if (iVar < 0) {
            ++p;
            continue;
        }
        if (CVekValue* pValue = pIntData->GetVarData(static_cast<UINT>(iVar)); pValue && pValue->m_nNext >= 0)
            iReached = pValue->m_nNext;
        p = pFile->Position() - from;
    }
    return iReached;
}

bool CArnDoc::ResumePending(CVekVersDict* pDict, CVekIntData* pIntData)
{
    platform::File* pFile = GetFile();
    UINT nIndex = 0;
    DWORD dwStart = 0;
    tagQVERSION version;
    const bool bHeader
        = m_dwHeaderOffset != 0 && pFile->Seek(m_dwHeaderOffset) && ReadIntHeader(nIndex, dwStart, version);
    if (bHeader && !(version == pDict->GetVersion())) {
        if (AskOut(QString::fromLatin1(kMsgSpecsChanged).arg(TimeText(dwStart)), platform::Buttons::OkCancel,
                platform::Icon::Question)
            != platform::Button::Ok)
            return false;
        return StartNewInterview(pDict, pIntData);
    }
    int iReached = -1;
    if (bHeader) {
        pDict->BeginInterview(dwStart, pIntData, pFile);
        SetCurrent(pDict, pIntData);
        SetVersEncryption(FindVersion(version));
        auto fresh = TakeFreshValues(pIntData);
        iReached = ReadPendingValues(m_dwHeaderOffset, pIntData);
        GiveBackFreshValues(pIntData, fresh);
    }
    if (iReached < 0) {
        if (AskOut(QString::fromLatin1(kMsgCorrupted), platform::Buttons::OkCancel, platform::Icon::Warning)
            != platform::Button::Ok)
            return false;
        m_nStartItem = 0;
        return StartNewInterview(pDict, pIntData);
    }
    m_nStartItem = static_cast<UINT>(iReached);
    m_iPriorInterview = -1;
    m_bStarted = true;
    m_bInterviewOpen = true;
    ShowResumeMessage(dwStart);
    return true;
}

bool CArnDoc::ResumePrior(bool bNoCompleted, CVekVersDict* pDict, CVekIntData* pIntData)
{
    const int iVersion = FindVersion(pDict->GetVersion());
    std::vector<ArnPriorInterview> rows;
    if (iVersion >= 0) {
        for (UINT n = 0; n < GetIntCount(); ++n) {
            const CBlockEntry* pEntry = GetIntEntry(n);
            if (!pEntry || pEntry->m_nType != static_cast<UINT>(iVersion)
                || (pEntry->m_dwAttributeB & kNotResumable))
                continue;
            ArnPriorInterview row;
            row.nInterview = n;
            row.strIds = pEntry->m_strName;
            row.nStatus = pEntry->m_dwAttributeB;
            if (const CVekIntData* pData = GetInterview(n)) {
                row.dwStartTime = pData->m_dwStartTime;
                row.dwEndTime = pData->m_dwEndTime;
                row.nStatus = pData->m_nStatus;
                if (pData->m_nStatus & kNotResumable)
                    continue;
            }
            rows.push_back(row);
        }
    }
    if (rows.empty()) {
        ErrorOut(QString::fromLatin1(kMsgNoPrior), platform::Icon::Stop);
        return false;
    }
    const int iChosen = m_pDialogs ? m_pDialogs->PickInterview(rows, bNoCompleted) : -1;
    const auto it = std::find_if(rows.begin(), rows.end(), [iChosen](const ArnPriorInterview& r) {
        return iChosen >= 0 && r.nInterview == static_cast<UINT>(iChosen);
    });
    if (it == rows.end())
        return false;
    const CBlockEntry* pEntry = GetIntEntry(it->nInterview);
    pDict->BeginInterview(it->dwStartTime, pIntData, GetFile());
    SetCurrent(pDict, pIntData);
    SetVersEncryption(iVersion);
    UINT nIndex = 0;
    UINT nVersion = 0;
    auto fresh = TakeFreshValues(pIntData);
    const bool bRead = pEntry && pIntData->ReadTrailer(pEntry->m_dwOffset, nIndex, nVersion);
    GiveBackFreshValues(pIntData, fresh);
    if (!bRead) {
        ErrorOut(
            QStringLiteral("Interview no. %1 is corrupted and will not be read.").arg(it->nInterview + 1));
        return false;
    }
    m_iPriorInterview = static_cast<int>(it->nInterview);
    m_nStartItem = pIntData->m_nLastElem;

    // The resumed interview gets its own header and a copy of its values there, so
    // that a crash from here on can bring back all of it, not only what changes.
    if (!WriteIntHeader())
        return false;
    for (UINT i = 0; i < pIntData->GetSize(); ++i) {
        if (CVekValue* pValue = pIntData->GetVarData(i))
            pIntData->ReplaceAt(i, new CVekValue(*pValue), true);
    }
    SetVersEncryption(iVersion);
    if (!pIntData->WritePendingBlocks())
        return false;
    return SaveInterview();
}

bool CArnDoc::PrepareInterview(const QString& strControlPath, bool bResume, bool bNoCompleted,
    CVekVersDict* pDict, CVekIntData* pIntData)
{
    if (!pDict || !pIntData || !GetFile())
        return false;
    SetCurrent(pDict, pIntData);
    if (!SelectVersion(strControlPath, pDict))
        return false;
    pDict->BeginInterview(GetCurrentDate(), pIntData, GetFile());
    m_nStartItem = 0;
    m_iPriorInterview = -1;

    if (!bResume) {
        if (m_bRecovered) {
            if (m_pDialogs && !pDict->IsEncUsingRandom() && IsLastControlFile(strControlPath)) {
                switch (m_pDialogs->AskLastSession()) {
                case IArnDocDialogs::LastSession::Discard:
                    return StartNewInterview(pDict, pIntData);
                case IArnDocDialogs::LastSession::Resume:
                    m_pDialogs->PostResumeCommand();
                    return false;
                case IArnDocDialogs::LastSession::Cancel:
                    return false;
                }
                return false;
            }
            if (AskOut(QString::fromLatin1(kMsgDiscardPending), platform::Buttons::OkCancel,
                    platform::Icon::Question)
                != platform::Button::Ok)
                return false;
        }
        return StartNewInterview(pDict, pIntData);
    }

    if (m_bRecovered)
        return ResumePending(pDict, pIntData);
    if (!m_bCreatedNow && GetIntCount() > 0)
        return ResumePrior(bNoCompleted, pDict, pIntData);
    ErrorOut(
        platform::FormatMessage(QString::fromLatin1(kMsgNoFile), { m_strBasePath }), platform::Icon::Stop);
    return false;
}
