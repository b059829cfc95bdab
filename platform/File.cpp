// Disk and memory files, share-mode locks, atomic replace and the private temporary folder.
#include "platform/File.h"

#include "platform/FileIdentity.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

QString WriteErrorMessage(WriteError e)
{
    switch (e) {
    case WriteError::DiskFull:
        return QStringLiteral("Cannot write to file - disk is full.");
    case WriteError::Hardware:
        return QStringLiteral("A hardware error occurred trying to write to the disk.");
    case WriteError::None:
    case WriteError::Other:
        break;
    }
    return QStringLiteral("An error occurred trying to write to the disk.");
}

WriteError WriteErrorFromErrno(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return WriteError::DiskFull;
    case EIO:
    case ENXIO:
    case ENODEV:
        return WriteError::Hardware;
    default:
        return WriteError::Other;
    }
}

static QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

std::unique_ptr<DiskFile> DiskFile::Open(const QString& path, Mode mode, Share share, QString* error)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::ReadWrite:
        flags |= O_RDWR;
        break;
    case Mode::OpenOrCreate:
    case Mode::OpenOrCreateRestricted:
        flags |= O_RDWR | O_CREAT;
        break;
    case Mode::Create:
    case Mode::CreatePrivate:
    case Mode::CreateRestricted:
        flags |= O_RDWR | O_CREAT;
        break;
    }
    const bool bPrivateNew = mode == Mode::CreatePrivate || mode == Mode::OpenOrCreateRestricted
        || mode == Mode::CreateRestricted;
    const mode_t createMode = bPrivateNew ? 0600 : 0644;
    // Non-blocking for the open itself: a FIFO or device named by a file would
    // otherwise hang here before the regular-file check can refuse it.
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), flags | O_NONBLOCK, createMode);
    if (fd < 0) {
        if (error)
            *error = ErrnoText(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (share != Share::DenyNone) {
        const int op = (share == Share::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        if (::flock(fd, op) != 0) {
            const int err = errno;
            ::close(fd);
            if (error)
                *error = err == EWOULDBLOCK ? QStringLiteral("the file is in use") : ErrnoText(err);
            return nullptr;
        }
    }
    // A private file that was already there is closed to others before anything is
    // written to it.
    if (mode == Mode::CreatePrivate && ::fchmod(fd, 0600) != 0) {
        const int err = errno;
        ::close(fd);
        if (error)
            *error = ErrnoText(err);
        return nullptr;
    }
    // Truncate only once the lock is held, so a refused open never empties a file in use.
    if ((mode == Mode::Create || mode == Mode::CreatePrivate || mode == Mode::CreateRestricted)
        && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        if (error)
            *error = ErrnoText(err);
        return nullptr;
    }
    return std::unique_ptr<DiskFile>(new DiskFile(fd, path));
}

DiskFile::~DiskFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// Reads until count bytes came, the file ended or a read failed (-1); readOnce(p, n, done)
// is one call of the system for n bytes into p, done bytes on.
template <typename ReadOnce> std::int64_t ReadFully(void* buf, std::int64_t count, ReadOnce readOnce)
{
    if (count < 0)
        return -1;
    std::int64_t done = 0;
    auto* p = static_cast<char*>(buf);
    while (done < count) {
        const ssize_t n = readOnce(p + done, static_cast<size_t>(count - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

std::int64_t DiskFile::Read(void* buf, std::int64_t count)
{
    return ReadFully(buf, count, [this](char* p, size_t n, std::int64_t) { return ::read(m_fd, p, n); });
}

std::int64_t DiskFile::ReadAt(void* buf, std::int64_t count, std::int64_t pos)
{
    if (pos < 0)
        return -1;
    return ReadFully(buf, count, [this, pos](char* p, size_t n, std::int64_t done) {
        return ::pread(m_fd, p, n, static_cast<off_t>(pos + done));
    });
}

void DiskFile::ReadPieces(ReadPiece* pieces, std::size_t n)
{
    // Pieces the ring cannot carry in one entry are read alone.
    constexpr std::int64_t kMostRingPiece = std::int64_t { 1 } << 30;
    bool bRing = n > 1;
    for (std::size_t i = 0; bRing && i < n; ++i)
        bRing = pieces[i].count >= 0 && pieces[i].count <= kMostRingPiece && pieces[i].pos >= 0;
    if (bRing && !m_pRing && !m_bNoRing) {
        m_pRing = ReadRing::Make();
        m_bNoRing = !m_pRing;
    }
    if (bRing && m_pRing && m_pRing->Usable())
        m_pRing->Read(m_fd, pieces, n);
    else
        for (std::size_t i = 0; i < n; ++i)
            pieces[i].got = -1;
    // What the ring did not read whole (the end of the file, an error) is read here,
    // so that each piece ends as a read of its own would.
    for (std::size_t i = 0; i < n; ++i)
        if (pieces[i].got < 0)
            pieces[i].got = ReadAt(pieces[i].buf, pieces[i].count, pieces[i].pos);
}

bool DiskFile::Write(const void* buf, std::int64_t count)
{
    ClearError();
    if (count < 0)
        return false;
    std::int64_t done = 0;
    const auto* p = static_cast<const char*>(buf);
    while (done < count) {
        const ssize_t n = ::write(m_fd, p + done, static_cast<size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            SetWriteError(WriteErrorFromErrno(err), ErrnoText(err));
            return false;
        }
        done += n;
    }
    return true;
}

bool DiskFile::Seek(std::int64_t pos)
{
    return pos >= 0 && ::lseek(m_fd, pos, SEEK_SET) == pos;
}

std::int64_t DiskFile::Position() const
{
    return ::lseek(m_fd, 0, SEEK_CUR);
}

std::int64_t DiskFile::Length() const
{
    struct stat st {};
    return ::fstat(m_fd, &st) == 0 ? st.st_size : -1;
}

bool DiskFile::SetLength(std::int64_t length)
{
    ClearError();
    if (length < 0)
        return false;
    if (::ftruncate(m_fd, length) != 0) {
        const int err = errno;
        SetWriteError(WriteErrorFromErrno(err), ErrnoText(err));
        return false;
    }
    return true;
}

void DiskFile::StartWriteback(std::int64_t nEnd)
{
    if (nEnd - m_nStarted < kWritebackStep)
        return;
    // Its failure is not the file's: the fsync reports whatever the disk refused.
    ::sync_file_range(m_fd, m_nStarted, nEnd - m_nStarted, SYNC_FILE_RANGE_WRITE);
    m_nStarted = nEnd;
}

bool DiskFile::Flush()
{
    ClearError();
    if (::fsync(m_fd) != 0) {
        const int err = errno;
        SetWriteError(WriteErrorFromErrno(err), ErrnoText(err));
        return false;
    }
    return true;
}

std::int64_t MemFile::Read(void* buf, std::int64_t count)
{
    if (count < 0)
        return -1;
    const std::int64_t left = std::max<std::int64_t>(0, m_data.size() - m_pos);
    const std::int64_t n = std::min(count, left);
    if (n > 0)
        std::memcpy(buf, m_data.constData() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

std::int64_t PrefixFile::Read(void* buf, std::int64_t count)
{
    const std::int64_t pos = m_pFile->Position();
    if (pos >= m_limit || count <= 0)
        return 0;
    return m_pFile->Read(buf, std::min(count, m_limit - pos));
}

bool MemFile::Write(const void* buf, std::int64_t count)
{
    ClearError();
    if (count < 0)
        return false;
    std::int64_t allowed = count;
    if (m_writeBudget >= 0)
        allowed = std::min(count, m_writeBudget);
    const std::int64_t end = m_pos + allowed;
    if (end > m_data.size())
        m_data.resize(static_cast<qsizetype>(end), '\0');
    if (allowed > 0)
        std::memcpy(m_data.data() + m_pos, buf, static_cast<size_t>(allowed));
    m_pos = end;
    if (m_writeBudget >= 0)
        m_writeBudget -= allowed;
    if (allowed < count) {
        SetWriteError(m_failWith, QStringLiteral("simulated write failure"));
        return false;
    }
    return true;
}

bool MemFile::Seek(std::int64_t pos)
{
    if (pos < 0)
        return false;
    m_pos = pos;
    return true;
}

bool MemFile::SetLength(std::int64_t length)
{
    if (length < 0)
        return false;
    m_data.resize(static_cast<qsizetype>(length), '\0');
    return true;
}

static bool SyncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

namespace {

// The six characters mkstemp and mkdtemp put in place of "XXXXXX".
constexpr int kTempSuffixLength = 6;

bool IsTempSuffix(QStringView suffix)
{
    if (suffix.size() != kTempSuffixLength)
        return false;
    for (const QChar c : suffix) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

// The leftover names in `folder` that start with `prefix` and end in a temporary suffix.
QStringList LeftoverNames(const QString& folder, const QString& prefix, QDir::Filters kind)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(
        kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : entries) {
        if (name.size() == prefix.size() + kTempSuffixLength && name.startsWith(prefix)
            && IsTempSuffix(QStringView(name).mid(prefix.size())))
            names.append(name);
    }
    return names;
}

// Opens a leftover and takes its lock: -1 when it is not ours, not of the expected
// kind, or held by a living writer (a database engine holds its file with record
// locks rather than a share mode).
int LockLeftover(const QString& path, bool bFolder)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (bFolder ? O_DIRECTORY : 0));
    if (fd < 0)
        return -1;
    struct stat st
    {
    };
    const bool kind = ::fstat(fd, &st) == 0 && (bFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
    if (!kind || st.st_uid != ::getuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0
        || (!bFolder && HasRecordLock(fd))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether `path` still names the file open on `fd`: the name may have been
// renamed over or replaced since it was listed.
bool StillNames(int fd, const QString& path)
{
    struct stat open = {};
    struct stat named = {};
    return ::fstat(fd, &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Fills in the template's "XXXXXX" and creates the file with `mode` (less the
// umask), trying other names while the name is taken; -1 with errno on failure.
int CreateUnique(QByteArray& templ, mode_t mode)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    char* tail = templ.data() + templ.size() - kTempSuffixLength;
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (int i = 0; i < kTempSuffixLength; ++i)
            tail[i] = kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))];
        const int fd = ::open(templ.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives the open file `fd` the target's group and the permission bits `perms`.
// Where the group cannot follow (this user is not a member of it), the file's own
// group gets no access: it is not the group the target let in.
bool TakeTargetAccess(int fd, const struct stat& target, mode_t perms)
{
    struct stat own = {};
    if (::fstat(fd, &own) != 0)
        return false;
    if (own.st_gid != target.st_gid && ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0)
        perms &= ~static_cast<mode_t>(S_IRWXG);
    return ::fchmod(fd, perms) == 0;
}

// The regular file at `path`, if there is one.
bool StatTarget(const QString& path, struct stat& target)
{
    return ::stat(QFile::encodeName(path).constData(), &target) == 0 && S_ISREG(target.st_mode);
}

} // namespace

std::unique_ptr<DiskFile> CreateHeldSiblingTemp(
    const QString& path, QString* tempPath, QString* error, Access access)
{
    const QFileInfo info(path);
    const QString templName = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName()
        + QStringLiteral(".XXXXXX");
    struct stat target = {};
    const bool bTarget = access != Access::Private && StatTarget(path, target);
    // A shared new file is made the way any new file in that folder would be
    // (umask, the folder's default access list). Every other file starts as this
    // user's only, and a replacement opens up to its target's access (never more)
    // before anything is written to it.
    const mode_t createMode = access == Access::Shared && !bTarget ? 0666 : 0600;
    const auto fail = [&](int err) -> std::unique_ptr<DiskFile> {
        if (error)
            *error = ErrnoText(err);
        return nullptr;
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray templ = QFile::encodeName(templName);
        const int fd = CreateUnique(templ, createMode);
        if (fd < 0)
            return fail(errno);
        const QString name = QFile::decodeName(templ);
        // Between the creation and the lock another program's sweep for leftovers
        // may have locked the new file, and it removes what it locks: the file is
        // ours only when the lock is taken while the name still leads to it.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            ::close(fd);
            if (err == EWOULDBLOCK)
                continue; // the sweep that holds it removes it
            ::unlink(templ.constData());
            return fail(err);
        }
        if (!StillNames(fd, name)) {
            ::close(fd);
            continue;
        }
        bool ok = true;
        if (bTarget) {
            // The owner keeps reading and writing the copy it makes, even of a read-only
            // target; group and others get exactly what the target gives them.
            ok = TakeTargetAccess(fd, target, (target.st_mode & 0777) | S_IRUSR | S_IWUSR);
        } else if (access != Access::Shared) {
            // Exactly 0600 whatever the umask: its writer reopens it for writing.
            ok = ::fchmod(fd, 0600) == 0;
        }
        if (!ok) {
            const int err = errno;
            ::unlink(templ.constData());
            ::close(fd);
            return fail(err);
        }
        if (tempPath)
            *tempPath = name;
        return std::unique_ptr<DiskFile>(new DiskFile(fd, name));
    }
    return fail(EEXIST);
}

QString CreateSiblingTemp(const QString& path, QString* error, Access access)
{
    QString temp;
    return CreateHeldSiblingTemp(path, &temp, error, access) ? temp : QString();
}

bool CommitReplace(const QString& tempPath, const QString& path, QString* error, Access access)
{
    const QByteArray tempNative = QFile::encodeName(tempPath);
    auto fail = [&](int err) {
        if (error)
            *error = ErrnoText(err);
        ::unlink(tempNative.constData());
        return false;
    };
    const int fd = ::open(tempNative.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(errno);
    // Held across the rename, so no other program takes the finished file for a leftover.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // A file that is replaced keeps who may read it: its mode and, where we may set
    // it, its group. A private file stays private whatever it replaces.
    struct stat target = {};
    if (access == Access::Private)
        ::fchmod(fd, 0600);
    else if (StatTarget(path, target))
        TakeTargetAccess(fd, target, target.st_mode & 07777);
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    if (::rename(tempNative.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    ::close(fd);
    SyncPath(QFileInfo(path).absolutePath());
    return true;
}

void ReplacedPagesDrop::Start(const QString& path)
{
    Join();
    QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0)
        return;
    // Whatever is there is looked at again through the descriptor: a link is not
    // followed, and a FIFO or device must not block the open nor be read.
    const auto drop = [native = std::move(native)] {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat own = {};
        if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode))
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    };
    try {
        m_thread = std::thread(drop);
    } catch (const std::system_error&) {
        // Without a thread the rename evicts the pages itself, as it always could.
    }
}

void ReplacedPagesDrop::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool CommitNew(const QString& tempPath, const QString& path, QString* error)
{
    const QByteArray tempNative = QFile::encodeName(tempPath);
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&](int err) {
        if (error)
            *error = ErrnoText(err);
        ::unlink(tempNative.constData());
        return false;
    };
    const int fd = ::open(tempNative.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fail(errno);
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    // The name is taken only while it is free: a rename that cannot replace, or on a
    // file system without one, a second link that cannot either.
    int rc = ::renameat2(AT_FDCWD, tempNative.constData(), AT_FDCWD, native.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::link(tempNative.constData(), native.constData());
        if (rc == 0)
            ::unlink(tempNative.constData());
    }
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    ::close(fd);
    SyncPath(QFileInfo(path).absolutePath());
    return true;
}

bool AtomicReplace(const QString& path, const QByteArray& content, QString* error, Access access)
{
    QString temp;
    const std::unique_ptr<DiskFile> f = CreateHeldSiblingTemp(path, &temp, error, access);
    if (!f)
        return false;
    if (!f->Write(content.constData(), content.size())) {
        if (error)
            *error = f->ErrorString();
        ::unlink(QFile::encodeName(temp).constData());
        return false;
    }
    return CommitReplace(temp, path, error, access);
}

int RemoveLeftoverTemps(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    int removed = 0;
    for (const QString& name : LeftoverNames(folder, prefix, QDir::Files)) {
        const QString leftover = folder + QLatin1Char('/') + name;
        const int fd = LockLeftover(leftover, false);
        if (fd < 0)
            continue;
        if (StillNames(fd, leftover) && ::unlink(QFile::encodeName(leftover).constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

std::unique_ptr<DiskFile> CreateFreshSiblingTemp(
    const QString& path, QString* tempPath, QString* error, Access access)
{
    RemoveLeftoverTemps(path);
    return CreateHeldSiblingTemp(path, tempPath, error, access);
}

namespace {
QMutex g_tempMutex;
QString g_tempRoot;
QString g_tempDir;
}

void SetTempRoot(const QString& folder)
{
    QMutexLocker lock(&g_tempMutex);
    g_tempRoot = folder;
    g_tempDir.clear();
}

QString PrivateTempDir()
{
    QMutexLocker lock(&g_tempMutex);
    if (!g_tempDir.isEmpty() && QFileInfo(g_tempDir).isDir())
        return g_tempDir;
    QString root = g_tempRoot;
    if (root.isEmpty()) {
        root = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
        if (root.isEmpty() || !QFileInfo(root).isWritable())
            root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    }
    const QString dir = root + QStringLiteral("/vekora-tmp");
    QDir().mkpath(dir);
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    // The folder must be ours and closed to others; refuse one that someone else made.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    ::chmod(native.constData(), 0700);
    g_tempDir = dir;
    return g_tempDir;
}

PrivateWorkDir::PrivateWorkDir(const QString& prefix)
{
    const QString base = PrivateTempDir();
    if (base.isEmpty())
        return;
    QByteArray templ = QFile::encodeName(base + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(templ.data()))
        return;
    const int fd = ::open(templ.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::rmdir(templ.constData());
        return;
    }
    m_fd = fd;
    m_path = QFile::decodeName(templ);
}

PrivateWorkDir::~PrivateWorkDir()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void PrivateWorkDir::Remove()
{
    if (m_fd < 0)
        return;
    QDir(m_path).removeRecursively();
    ::close(m_fd);
    m_fd = -1;
}

int RemoveLeftoverWorkDirs(const QString& prefix)
{
    const QString base = PrivateTempDir();
    if (base.isEmpty() || prefix.isEmpty())
        return 0;
    int removed = 0;
    for (const QString& name : LeftoverNames(base, prefix, QDir::Dirs)) {
        const QString leftover = base + QLatin1Char('/') + name;
        const int fd = LockLeftover(leftover, true);
        if (fd < 0)
            continue;
        if (StillNames(fd, leftover) && QDir(leftover).removeRecursively())
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace platform
