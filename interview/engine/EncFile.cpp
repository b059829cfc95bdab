// Encrypted data copies: writing and reading the .ENK layout, the copy's name and resume from a copy.
#include "interview/engine/EncFile.h"

#include "common/Block.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/PublicKey.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

// Warnings in this category add detail that the user-facing error text leaves out, such as why a
// recipient's key or the sealing of the session key failed.
Q_LOGGING_CATEGORY(lcEncFile, "vek.engine.enk")

using platform::le::Get16;
using platform::le::Get32;
using platform::le::Put32;

namespace {

// Both tails of a data file are 8 bytes: {DWORD mark, DWORD offset}; the crash tail's
// mark is ARN_CRASH_MARKER and its offset that of the open interview's start block.
constexpr std::int64_t kDataTailSize = 8;

// Posts a WM_ENK_PROGRESS event to the target's queue, so the worker does not wait for the
// receiver. Qt takes ownership of the event. With a null target nothing is posted, so a reader
// made with no progress object (as FindPriorEncCopies makes them) runs silently.
void PostProgress(QObject* pTarget)
{
    if (pTarget)
        QCoreApplication::postEvent(pTarget, new QEvent(static_cast<QEvent::Type>(WM_ENK_PROGRESS)));
}

// Rounds up: a size one byte over ENK_STEP_BYTES counts as two steps, and an empty file counts as
// none.
UINT StepsFor(std::int64_t nBytes)
{
    return static_cast<UINT>((nBytes + ENK_STEP_BYTES - 1) / ENK_STEP_BYTES);
}

// Creates a file that must not exist yet; `bExists` tells a name taken from other failures.
// bAnswers: the file will hold interview data in the clear, so it is this user's only
// from its creation on.
std::unique_ptr<platform::File> CreateNew(const QString& strPath, bool& bExists, bool bAnswers = false)
{
    // Reset first, so a caller never sees a true left over from an earlier call after a successful
    // create.
    bExists = false;
    QFile f(strPath);
    // NewOnly makes the open fail on any existing name, so nothing is overwritten. For answers,
    // the owner-only permissions are applied as the file is created, so there is no moment when
    // others could read it.
    const bool bCreated = bAnswers
        ? f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        : f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    if (!bCreated) {
        // QFileInfo::exists follows links and reports false for a dangling symlink, which still
        // occupies the name. isSymLink counts that case as taken too, so the caller tries another
        // name instead of reporting an open error.
        bExists = QFileInfo::exists(strPath) || QFileInfo(strPath).isSymLink();
        return nullptr;
    }
    // The QFile only creates the file. The working handle is reopened through DiskFile with
    // exclusive sharing.
    f.close();
    auto file = platform::DiskFile::Open(
        strPath, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive);
    // Removes the empty file just created, so a failed reopen does not leave a name that the next
    // attempt would see as taken.
    if (!file)
        QFile::remove(strPath);
    return file;
}

// The path without its extension, found by QFileInfo rather than by counting characters.
QString WithoutSuffix(const QString& strPath)
{
    // suffix() is the text after the last dot of the file name only, so dots in folder names never
    // count. "Study.ARN" loses "ARN" plus its dot, which is size minus 3 minus 1. A name ending in
    // a dot has an empty suffix and comes back unchanged, dot included.
    const QString suffix = QFileInfo(strPath).suffix();
    return suffix.isEmpty() ? strPath : strPath.left(strPath.size() - suffix.size() - 1);
}

// A block lead holds a 16-bit magic at offset 0, a 16-bit type at 2 and a 32-bit length at 4, all
// little-endian. It fails on a bad seek, a short read or a wrong magic. On success the file is
// left just past the lead, and IsCompleteDataFile reads the block's first field from there.
bool ReadLeadAt(platform::File* pFile, std::int64_t pos, WORD& wType, DWORD& dwLength)
{
    BYTE lead[BLOCK_LEAD_SIZE];
    if (!pFile->Seek(pos) || !pFile->ReadExact(lead, BLOCK_LEAD_SIZE) || Get16(lead, 0) != BLOCK_LEAD_MAGIC)
        return false;
    wType = Get16(lead, 2);
    dwLength = Get32(lead, 4);
    return true;
}

// Reads a value lead of tag wTag at the block's position. CBlock's own reader
// cannot tell a length of 0xFFFF from a missing lead.
bool ReadValueLead(CBlock& block, WORD wTag, WORD& wLen)
{
    // A value lead holds a 16-bit tag at 0 and a 16-bit length at 2. A short read or another tag
    // makes it return false.
    BYTE lead[VALUE_LEAD_SIZE];
    if (block.GetBytes(lead, VALUE_LEAD_SIZE) != VALUE_LEAD_SIZE || Get16(lead, 0) != wTag)
        return false;
    wLen = Get16(lead, 2);
    return true;
}

} // namespace

// Builds "<data path without extension> <date> <time>". The date parts are two-digit day and month
// and a four-digit year, joined by underscores in the user's short-date order. With day-month-year
// order, day 5 of month 3 starts "05_03_".
QString MakeEncBaseName(const QString& strDataPath, const QDateTime& now)
{
    const QDate date = now.date();
    const QString d = QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
    const QString m = QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
    const QString y = QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    QString strDate;
    // Any order other than day-month-year or year-month-day is written month first.
    switch (platform::locale::ShortDateOrder(platform::locale::UserDefaultLcid())) {
    case platform::locale::kDayMonthYear:
        strDate = d + u'_' + m + u'_' + y;
        break;
    case platform::locale::kYearMonthDay:
        strDate = y + u'_' + m + u'_' + d;
        break;
    default:
        strDate = m + u'_' + d + u'_' + y;
        break;
    }
    // A 24-hour time such as 14:07:09 becomes "14_07_09". Underscores keep ':' out of the name,
    // since Windows file names cannot hold it.
    const QString strTime = now.time().toString(QStringLiteral("HH_mm_ss"));
    // The two spaces are what ResumeTargetOf and CopiesOf rely on: the file name is cut at its
    // second-to-last space to recover the data file. The stem may therefore contain spaces of its
    // own.
    return WithoutSuffix(strDataPath) + u' ' + strDate + u' ' + strTime;
}

// ---- CDataToEncFile ----

CDataToEncFile::CDataToEncFile(
    QString strDataPath, std::vector<std::unique_ptr<CPublicKey>> recipients, QObject* pProgress)
    : m_strDataPath(std::move(strDataPath))
    , m_recipients(std::move(recipients))
    , m_pProgress(pProgress)
    , m_random([](void* p, std::size_t n) { return platform::crypto::RandomBytes(p, n); })
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

// The IV lives in a plain array, so it is overwritten explicitly when the writer goes away.
CDataToEncFile::~CDataToEncFile()
{
    platform::crypto::Cleanse(m_iv, sizeof m_iv);
}

// Stores the formatted message and returns false, so callers can write `return Fail(...)`. dwCode
// fills the message's "(error code 0x%x)" argument.
bool CDataToEncFile::Fail(UINT nId, DWORD dwCode)
{
    m_strError = platform::FormatMessage(EncString(nId), { dwCode });
    return false;
}

// Like Fail, but the message's argument is text, such as the path that could not be opened.
bool CDataToEncFile::FailText(UINT nId, const QString& strArg)
{
    m_strError = platform::FormatMessage(EncString(nId), { strArg });
    return false;
}

void CDataToEncFile::Step()
{
    PostProgress(m_pProgress.data());
}

// Undoes a failed save. It closes the plain file and deletes the output only while it is still
// open. WriteFileTrailer closes a finished copy first, so a complete copy is never removed here.
// The session key is cleared as well.
void CDataToEncFile::Abandon()
{
    m_pData.reset();
    if (m_pOut) {
        m_pOut.reset();
        QFile::remove(m_strOutPath);
    }
    m_strOutPath.clear();
    m_sessionKey.clear();
}

// One step per recipient, matching the Step calls in WriteKeys, plus the plain file's size in
// steps. A missing data file counts only the recipients.
UINT CDataToEncFile::GetNumStepsToComplete() const
{
    const auto nRecipients = static_cast<UINT>(m_recipients.size());
    const QFileInfo fi(m_strDataPath);
    if (!fi.exists())
        return nRecipients;
    return nRecipients + StepsFor(fi.size());
}

// Checks cheap preconditions before touching the disk: a path, at least one recipient, a usable
// AES context and a valid time. Only then does it create the copy, fill in the session key and IV,
// and write keys, data and trailer in that order.
bool CDataToEncFile::SaveAsEncDoc()
{
    m_strError.clear();
    m_strOutPath.clear();
    if (m_strDataPath.isEmpty())
        return FailText(IDS_ENK_CANNOT_OPEN, m_strDataPath);
    // A copy nobody can open would lose the data once the plain file is deleted.
    if (m_recipients.empty())
        return Fail(IDS_ENK_IMPORT_PUBLIC, NTE_NO_KEY);
    // Keying a context with the probe only tests that AES-128-CBC can be set up here, before any
    // file exists. No data is encrypted with it.
    platform::crypto::AesCbc aes;
    {
        const BYTE probe[16] = {};
        if (!aes.SetKey(probe, probe))
            return Fail(IDS_ENK_NO_AES_DEVICE);
    }
    // An empty clock yields an invalid time and is reported as having no system time. The time is
    // needed first because it forms the copy's name.
    const QDateTime now = m_clock ? m_clock() : QDateTime();
    if (!now.isValid())
        return Fail(IDS_ENK_NO_SYSTEM_TIME);
    m_strBaseName = MakeEncBaseName(m_strDataPath, now);
    // On failure OpenFiles has already set the error text and closed or removed what it opened.
    if (!OpenFiles())
        return false;
    // A new random session key and IV are drawn for every copy. The first failure in this chain
    // keeps its message, and later steps are skipped.
    m_sessionKey = platform::crypto::SecretBytes(ENK_SESSION_KEY_LENGTH);
    bool ok = true;
    if (!m_random(m_iv, sizeof m_iv))
        ok = Fail(IDS_ENK_NO_IV, NTE_FAIL);
    else if (!m_random(m_sessionKey.data(), m_sessionKey.size()))
        ok = Fail(IDS_ENK_NO_KEY, NTE_FAIL);
    else if (!aes.SetKey(m_sessionKey.data(), m_iv))
        ok = Fail(IDS_ENK_NO_MODE, ENK_CODE_NO_AES);
    // The order is the file layout. The key block must follow the header, where ReadFileHeader
    // leaves the reader. The trailer must come last because it records where the data began.
    ok = ok && WriteKeys() && WriteData() && WriteFileTrailer();
    if (!ok) {
        Abandon();
        return false;
    }
    // On success only the key is cleared. The finished copy and its path stay for GetOutputPath.
    m_sessionKey.clear();
    return true;
}

// The plain file is opened deny-write, so it cannot change while it is being encrypted. The output
// name is tried as "<base>.ENK", then "<base>A.ENK" through "<base>Z.ENK". The letters are tried
// only while the names exist and the first name is shorter than ENK_MAX_VARIED_NAME.
bool CDataToEncFile::OpenFiles()
{
    m_pData = platform::DiskFile::Open(
        m_strDataPath, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
    if (!m_pData)
        return FailText(IDS_ENK_CANNOT_OPEN, m_strDataPath);
    const QString strFirst = m_strBaseName + QStringLiteral(".ENK");
    bool bExists = false;
    m_pOut = CreateNew(strFirst, bExists);
    QString strTried = strFirst;
    if (!m_pOut && bExists && strFirst.size() < ENK_MAX_VARIED_NAME) {
        // The loop stops at the first name created, or at the first failure that is not an
        // existing name.
        for (char16_t c = u'A'; c <= u'Z' && !m_pOut && bExists; ++c) {
            strTried = m_strBaseName + QChar(c) + QStringLiteral(".ENK");
            m_pOut = CreateNew(strTried, bExists);
        }
    }
    if (!m_pOut) {
        m_pData.reset();
        // When every name was taken, the message names the first choice. Any other failure names
        // the last path tried.
        return bExists ? FailText(IDS_ENK_EXISTS, strFirst) : FailText(IDS_ENK_CANNOT_OPEN, strTried);
    }
    m_strOutPath = strTried;
    // The header, key names and the key block are plain whatever key the thread has selected.
    CBlockKeyScope plain(nullptr);
    CBlock header(GROW_HEADER);
    header.SetStoring(true);
    // The header holds the document type and then the format version. ReadFileHeader accepts only
    // these exact values.
    header.PutDword(DOCTYPE_ENCRYPTED_DATA);
    header.PutDword(ENK_FORMAT_VERSION);
    // Abandon deletes the just-created output, so no header-less file remains under the copy's
    // name.
    if (!header.WriteBlock(m_pOut.get(), BT_FILE_HEADER)) {
        Abandon();
        return Fail(IDS_ENK_IO_ENCRYPT);
    }
    return true;
}

// The key block is a count followed by one entry per recipient. A null recipient or any entry that
// cannot be sealed fails the whole copy, so no copy ever lists fewer keys than it was given.
// Progress advances once per recipient.
bool CDataToEncFile::WriteKeys()
{
    CBlockKeyScope plain(nullptr);
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.PutUint(static_cast<UINT>(m_recipients.size()));
    for (const auto& pRecipient : m_recipients) {
        if (!pRecipient)
            return Fail(IDS_ENK_IMPORT_PUBLIC, NTE_NO_KEY);
        if (!WriteKey(block, *pRecipient))
            return false;
        Step();
    }
    if (!block.WriteBlock(m_pOut.get(), BT_DATA_HEADER))
        return Fail(IDS_ENK_IO_ENCRYPT);
    return true;
}

// An entry is the recipient's name, a VT_KEY_BLOB lead with the sealed length, the sealed session
// key, and a VT_KEY_END lead repeating that length. ReadRecipients rejects an entry whose two
// lengths differ.
bool CDataToEncFile::WriteKey(CBlock& block, const CPublicKey& recipient)
{
    platform::crypto::RsaKey exchange;
    QString strDetail;
    // The recipient's stored public blob is imported as an RSA exchange key, and the AES-128
    // session key is sealed to it.
    if (!exchange.FromPublicBlob(recipient.GetKey(), &strDetail)) {
        qCWarning(lcEncFile) << "recipient" << recipient.m_strName
                             << "has no usable public key:" << strDetail;
        return Fail(IDS_ENK_IMPORT_PUBLIC, NTE_BAD_KEY);
    }
    QByteArray sealed;
    if (!platform::crypto::MakeSimpleBlob(platform::crypto::CALG_AES_128, m_sessionKey.data(),
            m_sessionKey.size(), exchange, sealed, &strDetail)) {
        qCWarning(lcEncFile) << "session key cannot be sealed:" << strDetail;
        return Fail(IDS_ENK_SEALED_EXPORT, NTE_BAD_KEY);
    }
    // The value lead's length field holds at most 0xFFFF.
    if (sealed.size() > 0xFFFF)
        return Fail(IDS_ENK_SEALED_LENGTH, NTE_BAD_LEN);
    if (!block.Put(recipient.m_strName))
        return Fail(IDS_ENK_IO_ENCRYPT);
    const auto wLen = static_cast<WORD>(sealed.size());
    block.PutValueLead(VT_KEY_BLOB, wLen);
    block.PutBytes(sealed.constData(), wLen);
    block.PutValueLead(VT_KEY_END, wLen);
    return true;
}

// The data part is the IV, a 4-byte ciphertext length and the ciphertext. Its start must fit in a
// DWORD because the trailer stores it as one.
bool CDataToEncFile::WriteData()
{
    const std::int64_t nStart = m_pOut->Length();
    if (nStart < 0 || nStart > 0xFFFFFFFFLL || !m_pOut->Seek(nStart))
        return Fail(IDS_ENK_IO_ENCRYPT);
    m_dwDataOffset = static_cast<DWORD>(nStart);
    // The length is unknown until the last piece is encrypted. Zeros hold its place and are
    // patched at the end.
    BYTE placeholder[ENK_LENGTH_SIZE] = {};
    if (!m_pOut->Write(m_iv, ENK_IV_LENGTH) || !m_pOut->Write(placeholder, ENK_LENGTH_SIZE))
        return Fail(IDS_ENK_IO_ENCRYPT);
    platform::crypto::AesCbc aes;
    if (!aes.SetKey(m_sessionKey.data(), m_iv))
        return Fail(IDS_ENK_NO_IV_SET, ENK_CODE_NO_AES);
    QByteArray piece(static_cast<qsizetype>(ENK_PIECE), '\0');
    QByteArray cipher;
    std::uint64_t nTotal = 0;
    DWORD nPieces = 0;
    for (;;) {
        // Only a read of 0 bytes ends the loop. A short read is encrypted as an ordinary piece.
        const std::int64_t n = m_pData->Read(piece.data(), ENK_PIECE);
        if (n < 0)
            return Fail(IDS_ENK_IO_ENCRYPT);
        // The end of the data is the final piece, even when it is empty: the padding
        // block then follows a data length that is a multiple of 16.
        const bool bFinal = n == 0;
        cipher.clear();
        // A piece may produce no ciphertext yet, which is why an empty result is not written. The
        // final call adds the padding.
        if (!aes.Process(platform::crypto::AesCbc::Direction::Encrypt, piece.first(static_cast<qsizetype>(n)),
                cipher, bFinal))
            return Fail(IDS_ENK_ENCRYPT_ERROR, NTE_BAD_DATA);
        nTotal += static_cast<std::uint64_t>(cipher.size());
        // The stored length is a DWORD; a larger file cannot be described.
        if (nTotal > 0xFFFFFFFFull || static_cast<std::uint64_t>(m_dwDataOffset) + nTotal > 0xFFFFFFFFull)
            return Fail(IDS_ENK_IO_ENCRYPT);
        if (!cipher.isEmpty() && !m_pOut->Write(cipher.constData(), cipher.size()))
            return Fail(IDS_ENK_IO_ENCRYPT);
        if (bFinal)
            break;
        // One progress step every ENK_PIECES_PER_STEP pieces. The final, empty read does not
        // count.
        if (++nPieces % ENK_PIECES_PER_STEP == 0)
            Step();
    }
    BYTE total[ENK_LENGTH_SIZE];
    Put32(total, 0, static_cast<DWORD>(nTotal));
    const std::int64_t nEnd = m_pOut->Position();
    // The length goes just after the IV. The position then returns to the end, so the trailer
    // follows the ciphertext.
    if (!m_pOut->Seek(nStart + ENK_IV_LENGTH) || !m_pOut->Write(total, ENK_LENGTH_SIZE)
        || !m_pOut->Seek(nEnd))
        return Fail(IDS_ENK_IO_ENCRYPT);
    return true;
}

// Closes the plain file, then writes a trailer block with the type and data offset. After it comes
// a fixed tail of type and trailer offset at the very end of the file. A reader finds the tail
// from the file length, then the trailer, then the data.
bool CDataToEncFile::WriteFileTrailer()
{
    m_pData.reset();
    const std::int64_t nTrailer = m_pOut->Position();
    if (nTrailer < 0 || nTrailer > 0xFFFFFFFFLL)
        return Fail(IDS_ENK_IO_CLOSE);
    CBlock trailer(GROW_HEADER);
    trailer.SetStoring(true);
    trailer.PutDword(DOCTYPE_ENCRYPTED_DATA);
    trailer.PutDword(m_dwDataOffset);
    if (!trailer.WriteBlock(m_pOut.get(), BT_FILE_TRAILER))
        return Fail(IDS_ENK_IO_CLOSE);
    BYTE tail[ENK_TAIL_SIZE];
    Put32(tail, kOffEnkTailType, DOCTYPE_ENCRYPTED_DATA);
    Put32(tail, kOffEnkTailTrailer, static_cast<DWORD>(nTrailer));
    // On disk before the caller deletes the plain file.
    if (!m_pOut->Write(tail, ENK_TAIL_SIZE) || !m_pOut->Flush())
        return Fail(IDS_ENK_IO_CLOSE);
    // Closing here also keeps Abandon from treating the finished copy as partly written.
    m_pOut.reset();
    return true;
}

// Encrypts, then removes the copy the data was resumed from, unless it is the new output itself.
// Last it removes the plain data file. An old copy that cannot be removed is only logged. A plain
// file that cannot be removed makes the call return false, although the new copy exists.
bool EncryptAndRemove(CDataToEncFile& writer, const QString& strReplaced)
{
    if (!writer.SaveAsEncDoc())
        return false;
    if (!strReplaced.isEmpty() && QFileInfo(strReplaced) != QFileInfo(writer.GetOutputPath())
        && QFileInfo::exists(strReplaced) && !QFile::remove(strReplaced))
        qCWarning(lcEncFile) << "the encrypted copy resumed from stays beside its successor:" << strReplaced;
    if (!QFile::remove(writer.GetDataPath())) {
        qCWarning(lcEncFile) << "the plain data file stays after its encrypted copy:" << writer.GetDataPath();
        return false;
    }
    return true;
}

// ---- CEncToDataFile ----

CEncToDataFile::CEncToDataFile(QString strEncPath, QObject* pProgress, QString strStoreFolder)
    : m_strEncPath(std::move(strEncPath))
    , m_pProgress(pProgress)
    , m_strStoreFolder(std::move(strStoreFolder))
{
}

CEncToDataFile::~CEncToDataFile() = default;

// Fills the message's error-code argument, like the writer's Fail.
bool CEncToDataFile::Fail(UINT nId, DWORD dwCode)
{
    m_strError = platform::FormatMessage(EncString(nId), { dwCode });
    return false;
}

// Every structural check on the copy reports through this, naming the copy's path.
bool CEncToDataFile::NotValid()
{
    m_strError = platform::FormatMessage(EncString(IDS_ENK_NOT_VALID), { m_strEncPath });
    return false;
}

void CEncToDataFile::Step()
{
    PostProgress(m_pProgress.data());
}

// The recipients are known only after ReadKeyNames or ReadKey has run. Before that, only the
// copy's size counts.
UINT CEncToDataFile::GetNumStepsToComplete() const
{
    const QFileInfo fi(m_strEncPath);
    const UINT nRecipients = static_cast<UINT>(m_keyNames.size());
    return fi.exists() ? nRecipients + StepsFor(fi.size()) : nRecipients;
}

// Drops the extension, then cuts the file name at its second-to-last space and adds ".ARN".
// "C:/d/My Study 05_03_2024 14_07_09.ENK" gives "C:/d/My Study.ARN". The parts after the spaces
// are not checked. A name with fewer than two usable spaces gives an empty path.
QString CEncToDataFile::ResumeTargetOf(const QString& strEncPath)
{
    const QString strStem = WithoutSuffix(strEncPath);
    const QString strName = QFileInfo(strStem).fileName();
    const qsizetype nLast = strName.lastIndexOf(u' ');
    if (nLast <= 0)
        return {};
    const qsizetype nBefore = strName.lastIndexOf(u' ', nLast - 1);
    if (nBefore <= 0)
        return {};
    // strStem.size() - strName.size() is the folder prefix's length, so spaces in folder names
    // play no part.
    return strStem.left(strStem.size() - strName.size() + nBefore) + QStringLiteral(".ARN");
}

bool CEncToDataFile::ReadFileHeader(platform::File* pEnc)
{
    CBlockKeyScope plain(nullptr);
    CBlock header(GROW_HEADER);
    DWORD dwType = 0;
    DWORD dwVersion = 0;
    if (!pEnc->Seek(0) || !header.ReadBlock(pEnc, BT_FILE_HEADER))
        return NotValid();
    header.SetStoring(false);
    if (!header.GetDword(dwType) || !header.GetDword(dwVersion) || dwType != DOCTYPE_ENCRYPTED_DATA
        || dwVersion != ENK_FORMAT_VERSION)
        return NotValid();
    // The key block starts right after the header. ReadFileTrailer and ReadRecipients use this
    // offset as their lower bound.
    m_nKeyBlockOffset = pEnc->Position();
    return true;
}

// The file must hold at least a block lead and the tail after the header. The tail must carry the
// type. The trailer offset must lie between the key block and the tail. Reading the trailer must
// not run into the tail. The data offset it gives must leave room for the IV and length before the
// trailer.
bool CEncToDataFile::ReadFileTrailer(platform::File* pEnc)
{
    const std::int64_t nLength = pEnc->Length();
    if (nLength < m_nKeyBlockOffset + static_cast<std::int64_t>(BLOCK_LEAD_SIZE + ENK_TAIL_SIZE))
        return NotValid();
    const std::int64_t nTailPos = nLength - ENK_TAIL_SIZE;
    BYTE tail[ENK_TAIL_SIZE];
    if (!pEnc->Seek(nTailPos) || !pEnc->ReadExact(tail, ENK_TAIL_SIZE)
        || Get32(tail, kOffEnkTailType) != DOCTYPE_ENCRYPTED_DATA)
        return NotValid();
    const std::int64_t nTrailer = Get32(tail, kOffEnkTailTrailer);
    if (nTrailer < m_nKeyBlockOffset || nTrailer + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) > nTailPos)
        return NotValid();
    CBlockKeyScope plain(nullptr);
    CBlock trailer(GROW_HEADER);
    DWORD dwType = 0;
    DWORD dwData = 0;
    if (!pEnc->Seek(nTrailer) || !trailer.ReadBlock(pEnc, BT_FILE_TRAILER) || pEnc->Position() > nTailPos)
        return NotValid();
    trailer.SetStoring(false);
    if (!trailer.GetDword(dwType) || !trailer.GetDword(dwData) || dwType != DOCTYPE_ENCRYPTED_DATA)
        return NotValid();
    // The raw part lies between the key block and the trailer and holds at least its vector and length.
    if (dwData < m_nKeyBlockOffset
        || static_cast<std::int64_t>(dwData) + ENK_IV_LENGTH + ENK_LENGTH_SIZE > nTrailer)
        return NotValid();
    m_nTrailerOffset = nTrailer;
    m_dwDataOffset = dwData;
    return true;
}

// The recipients are read from the key block. When the data offset is known, the block must end by
// then. ReadKeyNames clears the offset, so that check is skipped there.
bool CEncToDataFile::ReadRecipients(platform::File* pEnc, std::vector<Recipient>& recipients)
{
    recipients.clear();
    CBlockKeyScope plain(nullptr);
    CBlock block(GROW_RECORD);
    if (!pEnc->Seek(m_nKeyBlockOffset) || !block.ReadBlock(pEnc, BT_DATA_HEADER))
        return NotValid();
    if (m_dwDataOffset != 0 && pEnc->Position() > static_cast<std::int64_t>(m_dwDataOffset))
        return NotValid();
    block.SetStoring(false);
    UINT nCount = 0;
    if (!block.GetUint(nCount))
        return NotValid();
    // Every entry takes at least three leads, so a count the block cannot hold is damage.
    const DWORD dwLeft = block.GetDataLength() - block.GetPosition();
    // With dwLeft bytes left, no more than dwLeft / ENK_MIN_RECIPIENT entries fit. Larger counts
    // are rejected before reserve could allocate for them.
    if (nCount > dwLeft / ENK_MIN_RECIPIENT)
        return NotValid();
    recipients.reserve(nCount);
    for (UINT i = 0; i < nCount; ++i) {
        Recipient r;
        WORD wLen = 0;
        WORD wEnd = 0;
        if (!block.Get(r.strName) || !ReadValueLead(block, VT_KEY_BLOB, wLen))
            return NotValid();
        // A zero-length blob is accepted and reads nothing. Opening it is then left to
        // GetSessionKey.
        if (wLen > 0) {
            r.blob.resize(wLen);
            if (block.GetBytes(r.blob.data(), wLen) != wLen)
                return NotValid();
        }
        if (!ReadValueLead(block, VT_KEY_END, wEnd) || wEnd != wLen)
            return NotValid();
        recipients.push_back(std::move(r));
    }
    return true;
}

// Reads only the header and the key block, not the trailer. This is enough to list the recipients
// of a copy without decrypting it.
bool CEncToDataFile::ReadKeyNames(platform::File* pEnc)
{
    m_keyNames.clear();
    m_dwDataOffset = 0;
    std::vector<Recipient> recipients;
    if (!ReadFileHeader(pEnc) || !ReadRecipients(pEnc, recipients))
        return false;
    for (const Recipient& r : recipients)
        m_keyNames.push_back(r.strName);
    return true;
}

// Succeeds only when this machine's local key name is among the recipients. The container itself
// is not opened, so a listed name does not promise that the key opens. The copy is closed on
// return.
bool CEncToDataFile::CanBeDecryptedLocally()
{
    m_strError.clear();
    auto file = platform::DiskFile::Open(
        m_strEncPath, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
    if (!file) {
        m_strError = platform::FormatMessage(EncString(IDS_ENK_CANNOT_OPEN), { m_strEncPath });
        return false;
    }
    if (!ReadKeyNames(file.get()))
        return false;
    const QString strLocal = LocalKeyName();
    return std::find(m_keyNames.begin(), m_keyNames.end(), strLocal) != m_keyNames.end();
}

// Recipients are tried in file order, and the first session key that opens wins. A pair already
// open on the same container is reused. Any other is opened with no-create, so reading never
// creates containers. One progress step is posted per recipient tried.
bool CEncToDataFile::ReadKey(platform::File* pEnc)
{
    std::vector<Recipient> recipients;
    if (!ReadRecipients(pEnc, recipients))
        return false;
    m_keyNames.clear();
    for (const Recipient& r : recipients)
        m_keyNames.push_back(r.strName);
    // A container of this machine that cannot open its key, or that cannot itself be
    // opened, says more than the containers this machine does not have.
    QString strKeyError;
    for (const Recipient& r : recipients) {
        Step();
        CDecodeKeyPair opened(m_strStoreFolder);
        const bool bGiven = m_pKeyPair && m_pKeyPair->IsOpen() && m_pKeyPair->GetContainer() == r.strName;
        CDecodeKeyPair& pair = bGiven ? *m_pKeyPair : opened;
        if (!bGiven && !pair.OpenContainer(r.strName, true)) {
            // A missing container is not worth reporting. A damaged container is, and the first
            // such error is kept.
            if (!pair.IsMissing() && strKeyError.isEmpty())
                strKeyError = pair.GetErrorText();
            continue;
        }
        if (pair.GetSessionKey(r.blob, m_sessionKey))
            return true;
        if (strKeyError.isEmpty())
            strKeyError = pair.GetErrorText();
    }
    // Every listed container was missing here.
    if (strKeyError.isEmpty())
        return Fail(IDS_ENK_NO_CONTAINER);
    m_strError = strKeyError;
    return false;
}

// The IV and length come first. The length must be nonzero, a multiple of the 16-byte AES block,
// and end by the trailer. The ciphertext is then decrypted in pieces of at most ENK_PIECE, and the
// last piece is marked final so the padding is removed.
bool CEncToDataFile::ReadData(platform::File* pEnc, platform::File* pOut)
{
    BYTE head[ENK_IV_LENGTH + ENK_LENGTH_SIZE];
    if (!pEnc->Seek(m_dwDataOffset) || !pEnc->ReadExact(head, sizeof head))
        return NotValid();
    const DWORD dwTotal = Get32(head, ENK_IV_LENGTH);
    const std::int64_t nCipherStart = static_cast<std::int64_t>(m_dwDataOffset) + sizeof head;
    if (dwTotal == 0 || dwTotal % 16 != 0 || nCipherStart + dwTotal > m_nTrailerOffset)
        return NotValid();
    platform::crypto::AesCbc aes;
    // The IV is the first ENK_IV_LENGTH bytes of head.
    if (!aes.SetKey(m_sessionKey.data(), head))
        return Fail(IDS_ENK_DECRYPT_ERROR, ENK_CODE_NO_AES);
    QByteArray piece(static_cast<qsizetype>(ENK_PIECE), '\0');
    QByteArray plain;
    DWORD dwDone = 0;
    DWORD nPieces = 0;
    while (dwDone < dwTotal) {
        const DWORD n = std::min<DWORD>(ENK_PIECE, dwTotal - dwDone);
        if (!pEnc->ReadExact(piece.data(), n))
            return NotValid();
        dwDone += n;
        const bool bFinal = dwDone == dwTotal;
        plain.clear();
        if (!aes.Process(platform::crypto::AesCbc::Direction::Decrypt, piece.first(static_cast<qsizetype>(n)),
                plain, bFinal))
            return Fail(IDS_ENK_DECRYPT_ERROR, NTE_BAD_DATA);
        if (!plain.isEmpty() && !pOut->Write(plain.constData(), plain.size()))
            return Fail(IDS_ENK_CANNOT_DECRYPT);
        if (++nPieces % ENK_PIECES_PER_STEP == 0)
            Step();
    }
    return true;
}

// The order matters. The header gives the key block's offset. The trailer gives the data offset
// and the trailer bound, which ReadRecipients and ReadData check against. Only then are the key
// and the data read. The session key is cleared before and after, whatever the outcome.
bool CEncToDataFile::DecryptFile(platform::File* pEnc, platform::File* pOut)
{
    m_strError.clear();
    m_dwDataOffset = 0;
    m_nTrailerOffset = 0;
    m_sessionKey.clear();
    const bool ok = ReadFileHeader(pEnc) && ReadFileTrailer(pEnc) && ReadKey(pEnc) && ReadData(pEnc, pOut);
    m_sessionKey.clear();
    if (!ok)
        return false;
    // A wrong key can still unpad by chance; only a complete data file counts as restored.
    if (!IsCompleteDataFile(pOut)) {
        qCWarning(lcEncFile) << "what decrypts from" << m_strEncPath << "is not a complete data file";
        m_strError = platform::FormatMessage(EncString(IDS_ENK_CANNOT_DECRYPT), { m_strEncPath });
        return false;
    }
    // A flush that fails leaves the restore incomplete on disk, so it is reported as a failed
    // decrypt.
    if (!pOut->Flush()) {
        m_strError = platform::FormatMessage(EncString(IDS_ENK_CANNOT_DECRYPT), { m_strEncPath });
        return false;
    }
    return true;
}

// The output is created new with owner-only permissions, so an existing data file is never
// overwritten. If it cannot be created, the copy is closed again.
bool CEncToDataFile::OpenFiles()
{
    m_pEnc = platform::DiskFile::Open(
        m_strEncPath, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
    if (!m_pEnc) {
        m_strError = platform::FormatMessage(EncString(IDS_ENK_CANNOT_OPEN), { m_strEncPath });
        return false;
    }
    bool bExists = false;
    m_pOut = CreateNew(m_strOutPath, bExists, true);
    if (!m_pOut) {
        m_strError = platform::FormatMessage(
            EncString(bExists ? IDS_ENK_EXISTS : IDS_ENK_CANNOT_OPEN), { m_strOutPath });
        m_pEnc.reset();
        return false;
    }
    return true;
}

// A resume restores to the data file named in the copy, and a plain restore to the copy's own stem
// with ".ARN". An empty target or a file name starting with a dot is refused before anything is
// opened.
bool CEncToDataFile::SaveAsDataDoc(bool bResume)
{
    m_strError.clear();
    m_strOutPath
        = bResume ? ResumeTargetOf(m_strEncPath) : WithoutSuffix(m_strEncPath) + QStringLiteral(".ARN");
    if (m_strOutPath.isEmpty() || QFileInfo(m_strOutPath).fileName().startsWith(u'.')) {
        m_strOutPath.clear();
        return NotValid();
    }
    if (!OpenFiles())
        return false;
    const bool ok = DecryptFile(m_pEnc.get(), m_pOut.get());
    // Both files are closed before a failed output is deleted. That output was created by this
    // call, so no earlier file is lost.
    m_pEnc.reset();
    m_pOut.reset();
    if (!ok) {
        QFile::remove(m_strOutPath);
        // A failure that left no text of its own still gets a message.
        if (m_strError.isEmpty())
            m_strError = platform::FormatMessage(EncString(IDS_ENK_CANNOT_DECRYPT), { m_strEncPath });
        return false;
    }
    return true;
}

// The smallest size covers a header lead, a DWORD value, another block lead and the 8-byte tail.
// The header's first value must be the interview type id. A normal tail's offset must point at a
// trailer, and a crash tail's at a data-header block. Either block must end before the tail.
bool CEncToDataFile::IsCompleteDataFile(platform::File* pFile)
{
    const std::int64_t nLength = pFile->Length();
    const std::int64_t nMin = BLOCK_LEAD_SIZE + VALUE_LEAD_SIZE + 4 + BLOCK_LEAD_SIZE + kDataTailSize;
    if (nLength < nMin)
        return false;
    WORD wType = 0;
    DWORD dwLen = 0;
    BYTE field[VALUE_LEAD_SIZE + 4];
    if (!ReadLeadAt(pFile, 0, wType, dwLen) || wType != BT_FILE_HEADER || dwLen < sizeof field
        || !pFile->ReadExact(field, sizeof field) || Get16(field, 0) != VT_DWORD || Get16(field, 2) != 4
        || Get32(field, VALUE_LEAD_SIZE) != DOCTYPE_INTERVIEW_DATA)
        return false;
    // The body begins after the header block. Neither tail offset may point inside the header.
    const std::int64_t nBodyStart = BLOCK_LEAD_SIZE + static_cast<std::int64_t>(dwLen);
    const std::int64_t nTailPos = nLength - kDataTailSize;
    BYTE tail[kDataTailSize];
    if (nBodyStart > nTailPos || !pFile->Seek(nTailPos) || !pFile->ReadExact(tail, sizeof tail))
        return false;
    const DWORD dwMark = Get32(tail, 0);
    const std::int64_t nAt = Get32(tail, 4);
    WORD wWanted = 0;
    if (dwMark == DOCTYPE_INTERVIEW_DATA)
        wWanted = BT_FILE_TRAILER;
    else if (dwMark == ARN_CRASH_MARKER)
        wWanted = BT_DATA_HEADER;
    else
        return false;
    // Position and length are both checked, so a block cannot overlap the tail.
    if (nAt < nBodyStart || nAt + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) > nTailPos
        || !ReadLeadAt(pFile, nAt, wType, dwLen) || wType != wWanted
        || nAt + static_cast<std::int64_t>(BLOCK_LEAD_SIZE) + dwLen > nTailPos)
        return false;
    if (wWanted == BT_FILE_TRAILER) {
        // The trailer begins with the file's type id.
        if (dwLen < sizeof field || !pFile->ReadExact(field, sizeof field) || Get16(field, 0) != VT_DWORD
            || Get32(field, VALUE_LEAD_SIZE) != DOCTYPE_INTERVIEW_DATA)
            return false;
    }
    return true;
}

// ---- resume from an encrypted copy ----

namespace {

// The copies named after the data file: "<stem> <date> <time>[letter].ENK", any case of extension.
std::vector<QString> CopiesOf(const QString& strDataPath)
{
    // Lists the files of the data file's folder, hidden ones included, in name order. A file is
    // kept when its name starts with the stem (case-sensitive) and ends in ".ENK" in any case.
    const QFileInfo data(strDataPath);
    const QString strStem = WithoutSuffix(data.absoluteFilePath());
    const QString strStemName = QFileInfo(strStem).fileName();
    QDir dir(data.absolutePath());
    std::vector<QString> out;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(strStemName) || !name.endsWith(QStringLiteral(".ENK"), Qt::CaseInsensitive))
            continue;
        const QString strPath = dir.filePath(name);
        // "Study2 ... .ENK" also starts with "Study"; it belongs to another data file.
        if (WithoutSuffix(CEncToDataFile::ResumeTargetOf(strPath)) != strStem)
            continue;
        out.push_back(strPath);
    }
    return out;
}

} // namespace

// Takes the first six digit runs after the stem as date and time, ordered by the user's short-date
// setting. A trailing name letter is ignored. A run over four digits, fewer than six runs, or an
// impossible date or time gives an invalid QDateTime. A two-digit year gets 2000 added.
QDateTime TimeFromEncName(const QString& strEncPath, const QString& strDataPath)
{
    const QString strStemName = QFileInfo(WithoutSuffix(strDataPath)).fileName();
    const QString strName = QFileInfo(strEncPath).fileName();
    if (!strName.startsWith(strStemName))
        return {};
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    std::vector<int> n;
    auto it = digits.globalMatch(strName.mid(strStemName.size()));
    while (it.hasNext() && n.size() < 6) {
        const QString part = it.next().captured();
        // Longer runs are no date part; they would overflow an int besides.
        if (part.size() > 4)
            return {};
        n.push_back(part.toInt());
    }
    if (n.size() < 6)
        return {};
    int y = 0;
    int m = 0;
    int d = 0;
    switch (platform::locale::ShortDateOrder(platform::locale::UserDefaultLcid())) {
    case platform::locale::kDayMonthYear:
        d = n[0], m = n[1], y = n[2];
        break;
    case platform::locale::kYearMonthDay:
        y = n[0], m = n[1], d = n[2];
        break;
    default:
        m = n[0], d = n[1], y = n[2];
        break;
    }
    if (y < 100)
        y += 2000;
    const QDate date(y, m, d);
    const QTime time(n[3], n[4], n[5]);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Only copies listing this machine's local key are offered. A time that cannot be parsed from the
// name stays invalid rather than dropping the copy.
std::vector<CPriorEncCopy> FindPriorEncCopies(const QString& strDataPath, const QString& strStoreFolder)
{
    std::vector<CPriorEncCopy> out;
    for (const QString& strPath : CopiesOf(strDataPath)) {
        CEncToDataFile reader(strPath, nullptr, strStoreFolder);
        if (!reader.CanBeDecryptedLocally())
            continue;
        out.push_back({ strPath, EncString(IDS_ENK_ENCRYPTED), TimeFromEncName(strPath, strDataPath) });
    }
    return out;
}

// The dictionary must allow resume, and a copy must exist by name, before any copy is opened. If
// none lists the local key, it returns false without a message of its own. After a pick, the
// current document is closed and the chosen copy is restored to its data file, which is then
// reopened.
bool ResumeFromEncrypted(CEncResumeHost& host, const QString& strStoreFolder)
{
    if ((host.GetDictFlags() & DICT_FLAG_ALLOW_RESUME) == 0) {
        platform::prompt().Show(EncString(IDS_ENK_NO_RESUME), platform::Icon::Stop);
        return false;
    }
    const QString strDataPath = host.GetDataPath();
    if (CopiesOf(strDataPath).empty()) {
        platform::prompt().Show(EncString(IDS_ENK_NO_PRIOR), platform::Icon::Stop);
        return false;
    }
    const std::vector<CPriorEncCopy> copies = FindPriorEncCopies(strDataPath, strStoreFolder);
    if (copies.empty())
        return false;
    const int nChosen = host.PickPriorInterview(copies);
    // A negative or out-of-range choice is treated as no choice.
    if (nChosen < 0 || static_cast<std::size_t>(nChosen) >= copies.size())
        return false;
    const QString strCopy = copies[static_cast<std::size_t>(nChosen)].strPath;
    // Asked before the close: a closed data document no longer knows how it was opened.
    const bool bCreatedNow = host.IsDataFileCreatedNow();
    host.CloseDataDoc();
    // The file opened for this interview holds nothing yet, but its mere presence
    // would make the restore refuse to overwrite it.
    if (bCreatedNow && QFileInfo::exists(strDataPath))
        QFile::remove(strDataPath);
    CEncToDataFile reader(strCopy, nullptr, strStoreFolder);
    // The restore refuses an existing target, so the empty new file removed above must be gone by
    // now.
    if (!reader.SaveAsDataDoc(true)) {
        const QString strText
            = reader.GetErrorText().isEmpty() ? EncString(IDS_ENK_DECRYPT_SELECTED) : reader.GetErrorText();
        platform::prompt().Show(strText, platform::Icon::Stop);
        return false;
    }
    // The copy is recorded before the reopen and stays recorded even if the reopen fails.
    host.SetResumedFromEncrypted(strCopy);
    if (!host.OpenDataDoc(reader.GetOutputPath())) {
        platform::prompt().Show(
            platform::FormatMessage(EncString(23081), { reader.GetOutputPath() }), platform::Icon::Stop);
        return false;
    }
    return true;
}
