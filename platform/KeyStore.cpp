// The per-user key store: one owner-only file per container, replaced atomically, under a lock.
#include "platform/KeyStore.h"

#include "platform/File.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Container layout: these 8 magic bytes, a 32-bit blob length at offset 8, the blob from offset
// 12, then a 20-byte SHA-1 of everything before it. A 1,200-byte blob gives 12 + 1,200 + 20 =
// 1,232 bytes.
constexpr char kMagic[8] = { 'V', 'E', 'K', 'K', 'E', 'Y', 'C', '1' };
constexpr std::size_t kOffLength = 8;
constexpr std::size_t kOffBlob = 12;
constexpr std::size_t kCheckSize = 20;
// A container file is a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxFileSize = 64 * 1024;

// Every error pointer in this file may be null; the text is then dropped.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Holds an advisory lock on the store for one open-or-create, so two programs
// starting at once cannot each make a different key pair for one container.
class StoreLock
{
public:
    // Opens or creates .lock in the folder with mode 0600, refusing a symbolic link through
    // O_NOFOLLOW. It then waits for an exclusive flock, retrying on EINTR. On any failure the
    // descriptor is closed and Held() is false. The lock lasts until the destructor closes the
    // descriptor.
    explicit StoreLock(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0) {
            int rc;
            do
                rc = ::flock(m_fd, LOCK_EX);
            while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                ::close(m_fd);
                m_fd = -1;
            }
        }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// True only for ENOENT. Because of lstat a dangling link counts as present, and other errors such
// as a permission failure count as not missing, so Open goes on and reports them.
bool IsMissing(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) != 0 && errno == ENOENT;
}

enum class ReadResult { Read, Missing, Damaged, Unreadable };

// Reads a container file. Anything but Read sets `error` (naming the file unless it is missing).
ReadResult ReadContainer(const QString& path, crypto::RsaKey& key, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {
    };
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT) {
            SetError(error, QStringLiteral("The key container does not exist."));
            return ReadResult::Missing;
        }
        SetError(error,
            QStringLiteral("The key container %1 cannot be read: %2")
                .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return ReadResult::Unreadable;
    }
    const auto damaged = [&] {
        SetError(
            error, QStringLiteral("The key container %1 is damaged. It has been left as it is.").arg(path));
        return ReadResult::Damaged;
    };
    // A link or someone else's file in our folder is no container of ours either.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_size > kMaxFileSize)
        return damaged();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("The key container %1 cannot be read: %2").arg(path, f.errorString()));
        return ReadResult::Unreadable;
    }
    QByteArray bytes = f.readAll();
    f.close();
    const auto size = static_cast<std::size_t>(bytes.size());
    const auto* p = reinterpret_cast<const BYTE*>(bytes.constData());
    // The minimum size is checked before memcmp and Get32, so a short file is never read past its
    // end.
    bool ok = size >= kOffBlob + kCheckSize && std::memcmp(p, kMagic, sizeof kMagic) == 0;
    const std::size_t blobLen = ok ? le::Get32(p, kOffLength) : 0;
    // The stored length must account for every byte: a 1,232-byte file needs length 1,200, and a
    // truncated 1,231-byte one fails here as Damaged.
    ok = ok && blobLen == size - kOffBlob - kCheckSize;
    if (ok) {
        // The checksum covers magic, length and blob, and is compared in constant time against the
        // trailing 20 bytes.
        const QByteArray sum = QCryptographicHash::hash(
            QByteArrayView(bytes).first(static_cast<qsizetype>(kOffBlob + blobLen)),
            QCryptographicHash::Sha1);
        ok = crypto::ConstantTimeEqual(sum.constData(), p + kOffBlob + blobLen, kCheckSize);
    }
    if (ok) {
        QByteArray blob = bytes.mid(static_cast<qsizetype>(kOffBlob), static_cast<qsizetype>(blobLen));
        ok = key.FromPrivateBlob(blob);
        crypto::Cleanse(blob);
    }
    crypto::Cleanse(bytes);
    if (!ok) {
        // On any failure the key is reset, so the caller never receives a half-loaded key.
        key = crypto::RsaKey();
        return damaged();
    }
    return ReadResult::Read;
}

// Builds exactly the layout ReadContainer checks: a zeroed 12-byte header with magic and length,
// then the blob, then a SHA-1 over those bytes. It writes through AtomicReplace with private
// access, and the write error is nested in the returned text.
bool WriteContainer(const QString& path, const crypto::RsaKey& key, QString* error)
{
    QByteArray blob = key.ToPrivateBlob();
    if (blob.isEmpty()) {
        SetError(error, QStringLiteral("The exchange key cannot be stored."));
        return false;
    }
    QByteArray content(static_cast<qsizetype>(kOffBlob), '\0');
    std::memcpy(content.data(), kMagic, sizeof kMagic);
    le::Put32(content.data(), kOffLength, static_cast<DWORD>(blob.size()));
    content.reserve(content.size() + blob.size() + static_cast<qsizetype>(kCheckSize));
    content.append(blob);
    crypto::Cleanse(blob);
    content.append(QCryptographicHash::hash(content, QCryptographicHash::Sha1));
    QString writeError;
    const bool ok = AtomicReplace(path, content, &writeError, Access::Private);
    crypto::Cleanse(content);
    if (!ok)
        SetError(error, QStringLiteral("The key container %1 cannot be written: %2").arg(path, writeError));
    return ok;
}

} // namespace

// An empty folder means DefaultFolder(), which may itself be empty; EnsureFolder then fails every
// open or create.
KeyStore::KeyStore(QString folder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder))
{
}

QString KeyStore::DefaultFolder()
{
    // Not the per-application folder: the designer, the interview programs and the
    // data-entry program all open the same containers.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a home there is no store, rather than one at the root of the file system.
    return base.isEmpty() ? QString() : base + QStringLiteral("/vekora/keys");
}

// Case-folded before hashing, so "Survey" and "SURVEY" share one file. The name becomes 64 hex
// digits plus ".key", so no character of the container name reaches the file system.
QString KeyStore::PathOf(const QString& container) const
{
    const QByteArray name = container.toCaseFolded().toUtf8();
    return m_folder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".key");
}

// Creates the folder if needed, then checks it with lstat: a link in its place fails S_ISDIR.
// Permissions other than exactly 0700, wider or narrower, are set to 0700.
bool KeyStore::EnsureFolder(QString* error) const
{
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        SetError(error, QStringLiteral("The key folder %1 cannot be created.").arg(m_folder));
        return false;
    }
    const QByteArray native = QFile::encodeName(m_folder);
    struct stat st
    {
    };
    // The folder must be ours; one that someone else made or that leads elsewhere is refused.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        SetError(error, QStringLiteral("The key folder %1 does not belong to this user.").arg(m_folder));
        return false;
    }
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        SetError(error,
            QStringLiteral("The key folder %1 cannot be closed to other users: %2")
                .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

// The steps run in a fixed order: name check, a missing-without-create check that touches nothing,
// folder, lock, read, create. Creating under the lock makes a second program that waited for the
// lock read the first one's new container instead of generating its own pair. A damaged container
// is reported, never overwritten.
KeyStore::OpenResult KeyStore::Open(
    const QString& container, crypto::RsaKey& key, IfMissing ifMissing, QString* error)
{
    if (container.isEmpty()) {
        SetError(error, QStringLiteral("A key container needs a name."));
        return OpenResult::Failed;
    }
    const QString path = PathOf(container);
    // Asked not to create, a missing container leaves no trace, not even the folder.
    if (ifMissing == IfMissing::Fail && IsMissing(path)) {
        SetError(error, QStringLiteral("The key container does not exist."));
        return OpenResult::Missing;
    }
    if (!EnsureFolder(error))
        return OpenResult::Failed;
    StoreLock lock(m_folder);
    if (!lock.Held()) {
        SetError(error, QStringLiteral("The key folder %1 cannot be locked.").arg(m_folder));
        return OpenResult::Failed;
    }
    switch (ReadContainer(path, key, error)) {
    case ReadResult::Read:
        return OpenResult::Opened;
    case ReadResult::Damaged:
        return OpenResult::Damaged;
    case ReadResult::Unreadable:
        return OpenResult::Failed;
    case ReadResult::Missing:
        break;
    }
    // Reached when the container vanished between the early check and the locked read.
    if (ifMissing == IfMissing::Fail)
        return OpenResult::Missing;
    crypto::RsaKey fresh;
    // The caller's key is assigned only after the new pair is stored; on failure it is left
    // untouched.
    if (!fresh.Generate(crypto::kExchangeKeyBits, error) || !WriteContainer(path, fresh, error))
        return OpenResult::Failed;
    key = std::move(fresh);
    return OpenResult::Opened;
}

// Damaged and Missing both become false here; the error text tells them apart.
bool KeyStore::OpenExchangeKey(const QString& container, crypto::RsaKey& key, QString* error)
{
    return Open(container, key, IfMissing::Create, error) == OpenResult::Opened;
}

bool KeyStore::Exists(const QString& container) const
{
    return !container.isEmpty() && QFileInfo::exists(PathOf(container));
}

// Requires a valid pair with its private part. The existence test is made under the lock, so it
// refuses rather than overwrites.
bool KeyStore::CreateExchangeKey(const QString& container, const crypto::RsaKey& key, QString* error)
{
    if (container.isEmpty() || !key.IsValid() || !key.HasPrivate()) {
        SetError(error, QStringLiteral("A key container needs a name and a key pair."));
        return false;
    }
    if (!EnsureFolder(error))
        return false;
    StoreLock lock(m_folder);
    if (!lock.Held()) {
        SetError(error, QStringLiteral("The key folder %1 cannot be locked.").arg(m_folder));
        return false;
    }
    const QString path = PathOf(container);
    // Under the lock, so that a container made meanwhile by another program is not replaced.
    if (QFileInfo::exists(path)) {
        SetError(error, QStringLiteral("The key container exists already."));
        return false;
    }
    return WriteContainer(path, key, error);
}

// An empty name or an absent file counts as success, so removing twice is not an error.
bool KeyStore::Remove(const QString& container, QString* error)
{
    if (container.isEmpty())
        return true;
    const QString path = PathOf(container);
    if (!QFileInfo::exists(path))
        return true;
    StoreLock lock(m_folder);
    if (!QFile::remove(path)) {
        SetError(error, QStringLiteral("The key container %1 cannot be removed.").arg(path));
        return false;
    }
    return true;
}

} // namespace platform
