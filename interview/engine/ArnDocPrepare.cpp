// CArnDoc::PrepareInterview: the choice between a new interview, the pending one and a prior one.
#include "interview/engine/ArnDoc.h"

#include "common/Block.h"
#include "common/EncryptProcess.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Strings.h"

#include <QDir>

#include <cstring>
#include <optional>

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

// The first field of a value block: the variable index, a UINT with its value lead.
constexpr DWORD kIndexFieldBytes = VALUE_LEAD_SIZE + sizeof(UINT);
// No value block is longer: a handful of number fields and two strings, whose value
// leads hold at most 0xFFFF bytes each, plus what a cipher may add.
constexpr DWORD kMaxValueBlock = 2 * (VALUE_LEAD_SIZE + 0xFFFF) + 256;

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
    // The program keeps the name as it was chosen; the extension may be in any case.
    const QString strA = clean(strLast);
    const QString strB = clean(strNow);
    constexpr qsizetype kExt = 4;
    return strA.size() == strB.size() && strA.size() > kExt
        && QStringView(strA).chopped(kExt) == QStringView(strB).chopped(kExt)
        && QStringView(strA).right(kExt).compare(QStringView(strB).right(kExt), Qt::CaseInsensitive) == 0;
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
    if (from <= 0 || from >= length || length > static_cast<std::int64_t>(0xFFFFFFFFu))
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

    const UINT nVars = pIntData->GetSize();
    CVekVersDict* pDict = pIntData->GetDict();
    CEncryptProcess* pKey = CBlock::GetEncryption();
    // The bytes already in memory; the view only reads, so they are shared, not copied.
    platform::MemFile view(region, pFile->Path());
    // The value block at p for variable iExpect (-1: any): its end, or -1. Each check
    // that needs no copy comes first, so bytes that only look like a lead cost a few
    // reads, and a whole block is read only when its first field names a variable.
    const auto readValue = [&](std::int64_t p, int iExpect, UINT& nIndex, CVekValue& value) -> std::int64_t {
        if (p + static_cast<std::int64_t>(BLOCK_LEAD_SIZE + kIndexFieldBytes) > size
            || platform::le::Get16(at(p), 0) != BLOCK_LEAD_MAGIC)
            return -1;
        const WORD wType = platform::le::Get16(at(p), 2);
        const DWORD dwLen = platform::le::Get32(at(p), 4);
        const std::int64_t end = p + BLOCK_LEAD_SIZE + dwLen;
        if ((wType != BT_DATA_VALUES && wType != BT_SECURE_DATA) || dwLen < kIndexFieldBytes
            || dwLen > kMaxValueBlock || end > size || !endsWell(end))
            return -1;
        BYTE head[kIndexFieldBytes];
        std::memcpy(head, at(p + BLOCK_LEAD_SIZE), sizeof head);
        if (wType == BT_SECURE_DATA) {
            // Every secure block is enciphered from the start of the key stream, so
            // its first field deciphers on its own.
            DWORD dwHead = sizeof head;
            if (!pKey || !pKey->Decrypt(head, dwHead, true) || dwHead != sizeof head)
                return -1;
        }
        const UINT nFirst = platform::le::Get32(head, VALUE_LEAD_SIZE);
        if (platform::le::Get16(head, 0) != VT_UINT || platform::le::Get16(head, 2) != sizeof(UINT)
            || nFirst >= nVars || (iExpect >= 0 && nFirst != static_cast<UINT>(iExpect)))
            return -1;
        CBlockSecure block(GROW_RECORD);
        if (!view.Seek(p) || !block.ReadBlock(&view, BT_DATA_VALUES))
            return -1;
        block.SetStoring(false);
        if (!block.GetUint(nIndex) || nIndex != nFirst || !value.MoveData(&block))
            return -1;
        return end;
    };

    struct Found
    {
        UINT nIndex;
        DWORD dwOffset;
        CVekValue value;
    };
    std::vector<std::optional<Found>> latest(nVars);

    // The header itself.
    if (size < static_cast<std::int64_t>(BLOCK_LEAD_SIZE))
        return -1;
    std::int64_t p = BLOCK_LEAD_SIZE + platform::le::Get32(at(0), 4);
    int iReached = 0;
    std::vector<Found> group;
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
        // A combined variable's block is followed by those of its parts; the group
        // counts only whole, as the record reads it.
        group.clear();
        UINT nFirst = 0;
        CVekValue first;
        std::int64_t next = readValue(p, -1, nFirst, first);
        if (next >= 0) {
            group.push_back({ nFirst, static_cast<DWORD>(from + p), first });
            static const std::vector<UINT> kNoParts;
            const CVekVar* pVar = pDict ? pDict->GetVarInfo(nFirst) : nullptr;
            for (UINT nPart : pVar ? pVar->m_Parts : kNoParts) {
                if (nPart >= nVars || nPart == nFirst)
                    continue;
                UINT n = 0;
                CVekValue part;
                const std::int64_t partEnd = readValue(next, static_cast<int>(nPart), n, part);
                if (partEnd < 0) {
                    next = -1;
                    break;
                }
                group.push_back({ n, static_cast<DWORD>(from + next), part });
                next = partEnd;
            }
        }
        if (next < 0) {
            ++p;
            continue;
        }
        for (Found& f : group)
            latest[f.nIndex] = std::move(f);
        if (first.m_nNext >= 0)
            iReached = first.m_nNext;
        p = next;
    }

    // The record takes the offsets as one directory (a value waiting to be written
    // stays, being newer than any block of it), then the values read.
    std::vector<std::unique_ptr<CVekValue>> waiting(nVars);
    CBlock directory(GROW_RECORD);
    directory.SetStoring(true);
    directory.PutUint(nVars);
    for (UINT i = 0; i < nVars; ++i) {
        DWORD dwOffset = pIntData->GetOffset(i);
        if (dwOffset == 0 && pIntData->GetLoaded(i))
            waiting[i] = std::make_unique<CVekValue>(*static_cast<CVekValue*>(pIntData->GetLoaded(i)));
        else if (latest[i])
            dwOffset = latest[i]->dwOffset;
        directory.PutDword(dwOffset);
    }
    directory.SetPosition(0);
    if (!pIntData->ParseAddrs(&directory, false))
        return -1;
    for (UINT i = 0; i < nVars; ++i) {
        if (waiting[i])
            pIntData->ReplaceAt(i, waiting[i].release(), true);
        else if (latest[i])
            pIntData->SetAt(i, new CVekValue(latest[i]->value));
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
    // A header under the number of an interview already in the file is one that was
    // resumed: finishing it replaces that interview instead of adding another.
    const CBlockEntry* pEntry = GetIntEntry(nIndex);
    m_iPriorInterview = pEntry && pEntry->m_nType == static_cast<UINT>(FindVersion(version))
        ? static_cast<int>(nIndex)
        : -1;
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
