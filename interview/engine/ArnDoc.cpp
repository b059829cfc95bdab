// CArnDoc: opening, crash tail, crash-aware reading, closing, reverting and naming of the interview data
// file.
#include "interview/engine/ArnDoc.h"

#include "common/Block.h"
#include "common/EncryptProcess.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcArnRecovery, "vek.data.recovery")

namespace {

const char kMsgCannotOpen[] = "Cannot open the automated interview data file %1."; // 23081
const char kMsgRescueFailed[]
    = "The previous interview was not saved properly and currently resides in %s.\n\nPlease rename or remove "
      "the "
      "file from your working folder before proceeding with a new interview."; // 23432
const char kMsgRescued[]
    = "The previous interview was not saved properly and currently resides in %s.\nTo recover your data, you "
      "will need to restart the interview using the Resume feature.\n\nDo you still wish to proceed with a "
      "new "
      "interview?"; // 23431
const char kMissingId[] = "MissingID"; // 23433
const char kMsgWriteFailed[] = "An error occured while trying to write to the interview file %1";
const char kMsgDiskWrite[] = "An error occurred trying to write to the disk."; // 23363
const char kMsgNoSystemTime[] = "Generated file name requires system time, which is unavailable."; // 23427
const char kMsgNameTooLong[]
    = "Generated file name exceeds maximum length for Windows files:\n\n%s."; // 23428

const QString kWorkingSuffix = QStringLiteral(".ARNtemp");
const QString kDataSuffix = QStringLiteral(".ARN");

// A file name component on Linux holds at most 255 bytes.
constexpr qsizetype kMaxNameBytes = 254;

} // namespace

CArnDoc::CArnDoc()
{
    SetDataKind(DATAKIND_AUTOMATED);
}

CArnDoc::~CArnDoc() = default;

void CArnDoc::DeleteContents()
{
    CIntDoc::DeleteContents();
    m_bRecovered = false;
    m_bStarted = false;
    m_bInterviewOpen = false;
    m_bEndsUnread = false;
    m_dwHeaderOffset = 0;
    m_iPriorInterview = -1;
}

// ---- opening ----

bool CArnDoc::OpenFileAt(const QString& strPath, bool bCreate)
{
    m_strOpenPath = strPath;
    m_bHaveStatus = false;
    bool bCreated = false;
    if (bCreate) {
        // Created exclusively: a file that appeared meanwhile is someone's data and must
        // never count as made for this interview (a revert would delete it).
        // Interviews are private: the new file is this user's only.
        QFile file(strPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            file.close();
            bCreated = true;
        }
    }
    const QFileInfo info(strPath);
    if (info.exists()) {
        m_nOpenLength = info.size();
        m_openModified = info.lastModified();
        m_openAccessed = info.lastRead();
        m_openPermissions = static_cast<int>(info.permissions());
        m_bHaveStatus = true;
    }
    if (!OnOpenDocument(strPath)) {
        if (bCreated)
            QFile::remove(strPath);
        return false;
    }
    m_bCreatedNow = bCreated;
    m_strOpenPath = strPath;
    return true;
}

bool CArnDoc::OpenDataFile(const QString& strBasePath, bool bWorkingCopy)
{
    DeleteContents();
    m_bCreatedNow = false;
    m_bWorkingCopy = false;
    m_strBasePath = strBasePath;
    const QString strPath = strBasePath + (bWorkingCopy ? kWorkingSuffix : kDataSuffix);
    m_strOpenError = QString::fromLatin1(kMsgCannotOpen).arg(strPath);
    m_strOpenPath = strPath;

    if (!bWorkingCopy) {
        if (!OpenFileAt(strPath, !QFileInfo::exists(strPath))) {
            ErrorOut(m_strOpenError, platform::Icon::Stop);
            DeleteContents();
            return false;
        }
        return true;
    }

    if (QFileInfo::exists(strPath)) {
        // A working copy held open is the running interview of another window of the
        // program, no left-over: moved away, its file would go to the next interview.
        if (platform::IsLockedByOther(strPath)) {
            ErrorOut(m_strOpenError, platform::Icon::Stop);
            return false;
        }
        QString strRescued;
        if (!RescueWorkingCopy(strRescued)) {
            ErrorOut(platform::FormatMessage(QString::fromLatin1(kMsgRescueFailed), { strPath }),
                platform::Icon::Stop);
            return false;
        }
        if (AskOut(platform::FormatMessage(QString::fromLatin1(kMsgRescued), { strRescued }),
                platform::Buttons::YesNo, platform::Icon::Warning)
            != platform::Button::Yes)
            return false;
    }
    // The working copy is this interview's own: created (or emptied) now, closed to
    // others like the data file it becomes.
    {
        QString error;
        auto file = platform::DiskFile::Open(strPath, platform::DiskFile::Mode::CreateRestricted,
            platform::DiskFile::Share::Exclusive, &error);
        if (!file) {
            ErrorOut(m_strOpenError, platform::Icon::Stop);
            return false;
        }
    }
    if (!OpenFileAt(strPath, false)) {
        QFile::remove(strPath);
        ErrorOut(m_strOpenError, platform::Icon::Stop);
        DeleteContents();
        return false;
    }
    m_bCreatedNow = true;
    m_bWorkingCopy = true;
    return true;
}

bool CArnDoc::RescueWorkingCopy(QString& strNewPath)
{
    const QFileInfo info(m_strOpenPath);
    QString strName = info.fileName();
    if (strName.endsWith(kWorkingSuffix, Qt::CaseInsensitive))
        strName.chop(kWorkingSuffix.size());
    const QDateTime modified = info.lastModified();
    QString strDate = QStringLiteral("00");
    QString strTime = QStringLiteral("00");
    if (modified.isValid()) {
        strDate = NameDate(modified.date());
        strTime = NameTime(modified.time());
    }
    const QString strDateTime = QStringLiteral("%1 %2").arg(strDate, strTime);
    const QString strTarget = info.absoluteDir().filePath(
        QStringLiteral("%1 %2 %3.ARN").arg(strName, QString::fromLatin1(kMissingId), strDateTime));
    // QFile::rename never replaces an existing file, so an earlier rescue stays.
    if (!QFile::rename(m_strOpenPath, strTarget))
        return false;
    strNewPath = strTarget;
    return true;
}

// ---- tails ----

bool CArnDoc::IsRegularTrailer(platform::File* pFile, DWORD dwTrailer, std::int64_t tailPos)
{
    BYTE lead[BLOCK_LEAD_SIZE];
    if (dwTrailer == 0 || static_cast<std::int64_t>(dwTrailer) + BLOCK_LEAD_SIZE > tailPos
        || !pFile->Seek(dwTrailer) || !pFile->ReadExact(lead, sizeof lead))
        return false;
    return platform::le::Get16(lead, 0) == BLOCK_LEAD_MAGIC && platform::le::Get16(lead, 2) == BT_FILE_TRAILER
        && static_cast<std::int64_t>(dwTrailer) + BLOCK_LEAD_SIZE + platform::le::Get32(lead, 4) == tailPos;
}

bool CArnDoc::IsHeaderBlock(platform::File* pFile, DWORD dwOffset, std::int64_t limit)
{
    BYTE lead[BLOCK_LEAD_SIZE];
    if (static_cast<std::int64_t>(dwOffset) + BLOCK_LEAD_SIZE > limit || !pFile->Seek(dwOffset)
        || !pFile->ReadExact(lead, sizeof lead))
        return false;
    if (platform::le::Get16(lead, 0) != BLOCK_LEAD_MAGIC || platform::le::Get16(lead, 2) != BT_DATA_HEADER
        || static_cast<std::int64_t>(dwOffset) + BLOCK_LEAD_SIZE + platform::le::Get32(lead, 4) > limit)
        return false;
    platform::PrefixFile view(pFile, limit);
    if (!view.Seek(dwOffset))
        return false;
    CBlock block(GROW_HEADER);
    UINT nIndex = 0;
    DWORD dwTime = 0;
    tagQVERSION version;
    return block.ReadBlock(&view, BT_DATA_HEADER) && CVekIntData::ParseStart(&block, nIndex, dwTime, version);
}

std::optional<CArnDoc::TailInfo> CArnDoc::TailAt(platform::File* pFile, std::int64_t pos, std::int64_t length)
{
    BYTE tail[INTDOC_TAIL_SIZE];
    if (pos < 0 || pos + static_cast<std::int64_t>(INTDOC_TAIL_SIZE) > length || !pFile->Seek(pos)
        || !pFile->ReadExact(tail, sizeof tail))
        return std::nullopt;
    const DWORD dwId = platform::le::Get32(tail, 0);
    const DWORD dwOffset = platform::le::Get32(tail, 4);
    if (dwId == GetDocType()) {
        if (!IsRegularTrailer(pFile, dwOffset, pos))
            return std::nullopt;
        return TailInfo { pos, false, dwOffset };
    }
    // A crash tail counts only when it points at an interview's header block with the
    // regular tail ending right there: anything else (0, the file header, stray bytes)
    // would have the file read as it was before its first save.
    if (dwId != ARN_CRASH_MARKER || !IsPendingHeader(pFile, dwOffset, pos))
        return std::nullopt;
    return TailInfo { pos, true, dwOffset };
}

bool CArnDoc::IsPendingHeader(platform::File* pFile, DWORD dwOffset, std::int64_t limit)
{
    const std::int64_t before = static_cast<std::int64_t>(dwOffset) - INTDOC_TAIL_SIZE;
    if (before <= 0 || !IsHeaderBlock(pFile, dwOffset, limit))
        return false;
    BYTE regular[INTDOC_TAIL_SIZE];
    return pFile->Seek(before) && pFile->ReadExact(regular, sizeof regular)
        && platform::le::Get32(regular, 0) == GetDocType()
        && IsRegularTrailer(pFile, platform::le::Get32(regular, 4), before);
}

std::optional<CArnDoc::TailInfo> CArnDoc::FindLatestTail(platform::File* pFile)
{
    // Only after a cut write or stray bytes at the end: the latest tail of either kind
    // that checks out within the last INTDOC_TAIL_SEARCH bytes. A tail further back is
    // left to recovery, which reads every block instead of trusting an old state.
    const std::int64_t length = pFile->Length();
    const std::int64_t lo = std::max<std::int64_t>(0, length - static_cast<std::int64_t>(INTDOC_TAIL_SEARCH));
    const std::int64_t hi = length - static_cast<std::int64_t>(INTDOC_TAIL_SIZE);
    if (hi < lo)
        return std::nullopt;
    QByteArray window(static_cast<qsizetype>(length - lo), '\0');
    if (!pFile->Seek(lo) || !pFile->ReadExact(window.data(), window.size()))
        return std::nullopt;
    for (std::int64_t at = hi; at >= lo; --at) {
        const DWORD dw = platform::le::Get32(window.constData(), static_cast<std::size_t>(at - lo));
        if (dw != GetDocType() && dw != ARN_CRASH_MARKER)
            continue;
        if (auto tail = TailAt(pFile, at, length))
            return tail;
    }
    return std::nullopt;
}

bool CArnDoc::HoldsInterviewBlocks(platform::File* pFile)
{
    static const QByteArray kStart = QByteArray::fromHex("bdbd06b1");
    static const QByteArray kTrailer = QByteArray::fromHex("bdbd08b1");
    const std::int64_t length = pFile->Length();
    constexpr std::int64_t kChunk = 65536;
    QByteArray chunk;
    for (std::int64_t at = 0; at < length; at += kChunk - 3) {
        chunk.resize(static_cast<qsizetype>(std::min(kChunk, length - at)));
        if (!pFile->Seek(at) || !pFile->ReadExact(chunk.data(), chunk.size()))
            return true; // unknown: let recovery look
        if (chunk.contains(kStart) || chunk.contains(kTrailer))
            return true;
        if (at + chunk.size() >= length)
            break;
    }
    return false;
}

bool CArnDoc::ReadRegularEnd(platform::File* pFile, std::int64_t length)
{
    if (length == 0) {
        InitializeBlocks();
        return true;
    }
    // The base document reads its end blocks from a regular tail that is no longer the
    // last thing in the file.
    platform::PrefixFile view(pFile, length);
    return CIntDoc::ReadEndBlocks(&view);
}

bool CArnDoc::ReadEndBlocks(platform::File* pFile)
{
    if (!pFile)
        return false;
    m_bRecovered = false;
    m_dwHeaderOffset = 0;
    const std::int64_t length = pFile->Length();
    const std::int64_t last = length - static_cast<std::int64_t>(INTDOC_TAIL_SIZE);
    std::optional<TailInfo> tail = TailAt(pFile, last, length);
    if (!tail) {
        BYTE bytes[INTDOC_TAIL_SIZE];
        // A crash tail at a real interview header whose regular tail is damaged: the
        // state before the interview is unknown, so the file goes to the block scan.
        if (last >= 0 && pFile->Seek(last) && pFile->ReadExact(bytes, sizeof bytes)
            && platform::le::Get32(bytes, 0) == ARN_CRASH_MARKER
            && IsHeaderBlock(pFile, platform::le::Get32(bytes, 4), last))
            return false;
        tail = FindLatestTail(pFile);
        if (!tail) {
            // A file left before its first end blocks (opened and closed with no
            // interview, or cut while its first version was written) opens as a new
            // one instead of failing every later open; one that holds interview
            // blocks goes to recovery, so that no interview is ever hidden.
            if (!HoldsInterviewBlocks(pFile)) {
                InitializeBlocks();
                return true;
            }
            return false;
        }
        qCDebug(lcArnRecovery) << "tail found at" << tail->pos << "of" << length << "bytes in"
                               << pFile->Path();
    }
    if (tail->bCrash) {
        if (!ReadRegularEnd(pFile, tail->dwOffset))
            return false;
        m_bRecovered = true;
        m_dwHeaderOffset = tail->dwOffset;
        return true;
    }
    const std::int64_t end = tail->pos + static_cast<std::int64_t>(INTDOC_TAIL_SIZE);
    if (!ReadRegularEnd(pFile, end))
        return false;
    // An interview begun after the last save, before its first question was saved.
    if (end < length && IsHeaderBlock(pFile, static_cast<DWORD>(end), length)) {
        m_bRecovered = true;
        m_dwHeaderOffset = static_cast<DWORD>(end);
    }
    return true;
}

bool CArnDoc::RecoverFile(platform::File* pFile)
{
    m_bEndsUnread = true;
    return CIntDoc::RecoverFile(pFile);
}

bool CArnDoc::ReadExtraTrailer(CBlock* pBlock)
{
    // The value is not used; a trailer written before a format change may hold other
    // fields there, and it still reads.
    int nValue = 0;
    if (pBlock)
        pBlock->GetInt(nValue);
    return true;
}

bool CArnDoc::WriteExtraTrailer(CBlock* pBlock)
{
    if (!pBlock)
        return false;
    pBlock->PutInt(ARN_EXTRA_TRAILER);
    return true;
}

bool CArnDoc::EndsInRegularTail()
{
    platform::File* pFile = GetFile();
    if (!pFile)
        return false;
    const std::int64_t length = pFile->Length();
    const auto tail = TailAt(pFile, length - static_cast<std::int64_t>(INTDOC_TAIL_SIZE), length);
    return tail && !tail->bCrash;
}

bool CArnDoc::WriteIntHeader()
{
    platform::File* pFile = GetFile();
    CVekIntData* pInt = GetCurrentInterview();
    if (!pFile || !pInt)
        return false;
    // Crash recovery reads the file's state from the regular tail right before the
    // header: a new file, a new version, a crash tail or a cut write leave none there,
    // and a file opened through the block scan may end in one whose end blocks do not read.
    if (m_bEndsUnread || !EndsInRegularTail()) {
        SetModifiedFlag(true);
        if (!OnSaveDocument(GetPathName()))
            return false;
        m_bEndsUnread = false;
    }
    const std::int64_t end = pFile->Length();
    if (end <= 0 || end > 0xFFFFFFFFLL)
        return false;
    // A resumed interview starts again under its own number, so that recovery and
    // the pending-interview choice take it for the same interview.
    const UINT nIndex = m_iPriorInterview >= 0 ? static_cast<UINT>(m_iPriorInterview) : GetIntCount();
    CBlock start(CVekIntData::kStartGrow);
    start.SetStoring(true);
    CVekIntData::PackStart(
        &start, nIndex, pInt->m_dwStartTime, GetDict() ? GetDict()->GetVersion() : pInt->m_Version);
    if (start.AppendTo(pFile, BT_DATA_HEADER) == 0) {
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
        return false;
    }
    if (!pFile->Flush()) {
        ErrorOut(QString::fromLatin1(kMsgDiskWrite), platform::Icon::Stop);
        return false;
    }
    m_dwHeaderOffset = static_cast<DWORD>(end);
    m_bStarted = true;
    m_bInterviewOpen = true;
    return true;
}

bool CArnDoc::ReadIntHeader(UINT& nIndex, DWORD& dwStartTime, tagQVERSION& version)
{
    platform::File* pFile = GetFile();
    if (!pFile)
        return false;
    const std::int64_t pos = pFile->Position();
    if (CIntDoc::ReadIntHeader(nIndex, dwStartTime, version))
        return true;
    pFile->Seek(pos);
    return false;
}

bool CArnDoc::WriteInterview()
{
    if (m_iPriorInterview < 0) {
        if (!CIntDoc::WriteInterview())
            return false;
        m_bInterviewOpen = false;
        return true;
    }
    // A resumed interview is the same interview: its entry keeps its number and takes
    // the new trailer, as a changed interview does in a paper-interview file.
    const UINT n = static_cast<UINT>(m_iPriorInterview);
    platform::File* pFile = GetFile();
    CVekIntData* pInt = GetCurrentInterview();
    CBlockEntry* pEntry = GetIntEntry(n);
    const int iVersion = GetDict() ? FindVersion(GetDict()->GetVersion()) : -1;
    if (!pFile || !pInt || !pEntry || iVersion < 0)
        return false;
    if (GetCryptState(static_cast<UINT>(iVersion)) != CRYPT_STATE_READY) {
        ErrorOut(
            QStringLiteral("Unable to read encrypted data in questionnaire version %1.").arg(iVersion + 1),
            platform::Icon::Stop);
        return false;
    }
    CBlockKeyScope keys; // the caller's key selection comes back however this ends
    SetVersEncryption(iVersion);
    const DWORD dwTrailer = pInt->WriteInterview(pFile, n, static_cast<UINT>(iVersion));
    if (dwTrailer == 0) {
        // The entry keeps the trailer it had, so the copy last written stays the one read.
        ErrorOut(QString::fromLatin1(kMsgWriteFailed).arg(GetPathName()), platform::Icon::Stop);
        return false;
    }
    // A record loaded earlier (for the picker) holds the values as they were.
    UnloadInterview(n);
    pEntry->m_nType = static_cast<UINT>(iVersion);
    pEntry->m_dwOffset = dwTrailer;
    pEntry->m_dwAttributeB = pInt->m_nStatus;
    pEntry->m_strName = pInt->IdString();
    SetModifiedFlag(true);
    m_bInterviewOpen = false;
    return true;
}

bool CArnDoc::SaveInterview()
{
    platform::File* pFile = GetFile();
    BYTE tail[INTDOC_TAIL_SIZE];
    platform::le::Put32(tail, 0, ARN_CRASH_MARKER);
    platform::le::Put32(tail, 4, m_dwHeaderOffset);
    if (!pFile || m_dwHeaderOffset == 0 || !pFile->SeekToEnd() || !pFile->Write(tail, sizeof tail)
        || !pFile->Flush()) {
        ErrorOut(QString::fromLatin1(kMsgDiskWrite), platform::Icon::Stop);
        return false;
    }
    return true;
}

// ---- closing ----

void CArnDoc::CloseFile()
{
    // End blocks after the crash tail would hide the pending interview.
    if (m_bRecovered && !m_bStarted)
        SetModifiedFlag(false);
    // An interview begun and not written stays pending for the next open; end blocks
    // now would hide it as well.
    if (GetFile() && IsModified() && !m_bInterviewOpen)
        OnSaveDocument(GetPathName());
    // A working copy is made empty for one interview: when none began in it, it holds
    // nothing, and left behind it would be taken for an interview not saved properly.
    const bool bUnused = GetFile() && m_bWorkingCopy && m_bCreatedNow && !m_bStarted;
    const QString strPath = m_strOpenPath;
    DeleteContents();
    if (bUnused && !strPath.isEmpty()) {
        QFile::remove(strPath);
        m_bCreatedNow = false;
        m_bWorkingCopy = false;
    }
}

void CArnDoc::RevertFile()
{
    const QString strPath = m_strOpenPath;
    if (m_bCreatedNow || m_bWorkingCopy) {
        // Nothing in it was there before this interview: leaving the abandoned values
        // would bring them back as a pending interview.
        DeleteContents();
        if (!strPath.isEmpty() && !QFile::remove(strPath)) {
            QFile file(strPath);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.close();
        }
        m_bCreatedNow = false;
        m_bWorkingCopy = false;
        return;
    }
    platform::File* pFile = GetFile();
    if (pFile && pFile->Length() > m_nOpenLength)
        pFile->SetLength(m_nOpenLength) && pFile->Flush();
    DeleteContents();
    if (m_bHaveStatus && m_nOpenLength != 0) {
        QFile file(strPath);
        if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
            if (m_openModified.isValid())
                file.setFileTime(m_openModified, QFileDevice::FileModificationTime);
            if (m_openAccessed.isValid())
                file.setFileTime(m_openAccessed, QFileDevice::FileAccessTime);
            file.close();
        }
        QFile::setPermissions(strPath, static_cast<QFileDevice::Permissions>(m_openPermissions));
    }
}

// ---- names ----

QString CArnDoc::StripNameCharacters(const QString& strText)
{
    static const QString kRefused = QStringLiteral("/\\<>*?:\"|");
    QString out;
    out.reserve(strText.size());
    for (const QChar c : strText) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control
            || kRefused.contains(c))
            continue;
        out += c;
    }
    return out;
}

QString CArnDoc::DigitsOnly(const QString& strText)
{
    QString out = strText;
    for (QChar& c : out) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            c = QLatin1Char('_');
    }
    return out;
}

QString CArnDoc::NameDate(const QDate& date)
{
    const DWORD lcid = platform::locale::UserDefaultLcid();
    const QString sep = platform::locale::DateSeparator(lcid);
    const QString d = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString m = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString y = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    QString text;
    switch (platform::locale::ShortDateOrder(lcid)) {
    case platform::locale::kDayMonthYear:
        text = d + sep + m + sep + y;
        break;
    case platform::locale::kYearMonthDay:
        text = y + sep + m + sep + d;
        break;
    default:
        text = m + sep + d + sep + y;
        break;
    }
    return DigitsOnly(text);
}

QString CArnDoc::NameTime(const QTime& time)
{
    return DigitsOnly(time.toString(QStringLiteral("HH:mm")));
}

bool CArnDoc::MakeDataFileName(const QString& strControlTitle, const QString& strIdText,
    const std::optional<QDateTime>& now, const QString& strAutoName, QString& strName)
{
    strName.clear();
    if (!now || !now->isValid()) {
        ErrorOut(QString::fromLatin1(kMsgNoSystemTime), platform::Icon::Warning);
        return false;
    }
    const QString strFolder
        = QFileInfo(m_strOpenPath.isEmpty() ? GetPathName() : m_strOpenPath).absolutePath();
    const QString strFile = QStringLiteral("%1 %2 %3 %4.ARN")
                                .arg(StripNameCharacters(strControlTitle), StripNameCharacters(strIdText),
                                    NameDate(now->date()), NameTime(now->time()));
    const QString strPath = QDir(strFolder).filePath(strFile);
    if (strPath.size() >= ARN_NAME_LIMIT || strFile.toUtf8().size() > kMaxNameBytes) {
        ErrorOut(platform::FormatMessage(QString::fromLatin1(kMsgNameTooLong), { strPath }),
            platform::Icon::Warning);
        return false;
    }
    strName = strPath;
    // The data-file variable holds the path of the file the interview is written to: a
    // working copy names itself there, and its generated name stands.
    const QString strOpen = m_strOpenPath.isEmpty() ? GetPathName() : m_strOpenPath;
    if (!strAutoName.isEmpty() && !platform::SameFile(strAutoName, strOpen)) {
        // The questionnaire's own name for the file: its folder as given, its name made safe.
        const QFileInfo autoInfo(strAutoName);
        const QString strAutoFile = StripNameCharacters(autoInfo.fileName());
        const QString strAutoPath = strAutoName.contains(QLatin1Char('/'))
            ? QDir(autoInfo.path()).filePath(strAutoFile)
            : QDir(strFolder).filePath(strAutoFile);
        if (strAutoFile.isEmpty() || strAutoPath.size() >= ARN_NAME_LIMIT
            || strAutoFile.toUtf8().size() > kMaxNameBytes) {
            ErrorOut(platform::FormatMessage(QString::fromLatin1(kMsgNameTooLong), { strAutoPath }),
                platform::Icon::Warning);
            strName.clear();
            return false;
        }
        strName = strAutoPath;
    }
    return true;
}
