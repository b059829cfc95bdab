// Files: random-access files with share modes held as advisory locks, an in-memory
// file for tests and fuzzing, write-error classification, atomic replace and the
// private temporary folder.
#pragma once

#include "platform/ReadRing.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <thread>

namespace platform {

// What went wrong with the last write; decides which warning the user sees.
enum class WriteError { None, DiskFull, Hardware, Other };

// The warning shown for a failed write, with Retry/Cancel:
// "Cannot write to file - disk is full." and its two siblings.
QString WriteErrorMessage(WriteError e);
// Classifies an errno value from a failed write.
WriteError WriteErrorFromErrno(int err);

enum class Access;

// One read of a batch: up to count bytes at pos into buf; got is how many were
// read, -1 when the read failed.
struct ReadPiece
{
    void* buf = nullptr;
    std::int64_t count = 0;
    std::int64_t pos = 0;
    std::int64_t got = -1;
};

// A random-access file. Reads and writes move the position; a write either puts
// all its bytes or fails and sets LastWriteError.
class File
{
public:
    virtual ~File() = default;

    // Reads up to `count` bytes; returns how many were read (0 at the end), -1 on error.
    virtual std::int64_t Read(void* buf, std::int64_t count) = 0;
    // Writes all `count` bytes or returns false.
    virtual bool Write(const void* buf, std::int64_t count) = 0;
    virtual bool Seek(std::int64_t pos) = 0;
    virtual std::int64_t Position() const = 0;
    virtual std::int64_t Length() const = 0;
    // Cuts or extends the file to `length` bytes; the position is left as it was.
    virtual bool SetLength(std::int64_t length) = 0;
    virtual bool Flush() = 0;
    virtual QString Path() const = 0;

    // Reads up to `count` bytes at `pos`, as a seek and a read would; the position
    // is then unspecified. A disk file reads them in one call, without the seek.
    virtual std::int64_t ReadAt(void* buf, std::int64_t count, std::int64_t pos)
    {
        return Seek(pos) ? Read(buf, count) : -1;
    }
    // Reads each of the n pieces as ReadAt would; the position is then unspecified.
    // A disk file hands many pieces to the kernel in one call where the system allows.
    virtual void ReadPieces(ReadPiece* pieces, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            pieces[i].got = ReadAt(pieces[i].buf, pieces[i].count, pieces[i].pos);
    }
    // Reads exactly `count` bytes or fails; the position is then unspecified.
    bool ReadExact(void* buf, std::int64_t count) { return count >= 0 && Read(buf, count) == count; }
    bool SeekToEnd() { return Seek(Length()); }

    WriteError LastWriteError() const { return m_lastWriteError; }
    QString ErrorString() const { return m_errorString; }

protected:
    void SetWriteError(WriteError e, const QString& text)
    {
        m_lastWriteError = e;
        m_errorString = text;
    }
    void ClearError()
    {
        m_lastWriteError = WriteError::None;
        m_errorString.clear();
    }

private:
    WriteError m_lastWriteError = WriteError::None;
    QString m_errorString;
};

// A file on disk. Share modes are advisory locks on the open file: an exclusive
// open fails while any other open holds the file, a deny-write (shared) open fails
// while an exclusive one holds it, and shared opens coexist.
class DiskFile : public File
{
public:
    enum class Mode {
        Read, // existing file, read only
        ReadWrite, // existing file
        OpenOrCreate, // read-write, created empty when missing
        Create, // read-write, created or truncated
        CreatePrivate, // as Create, and readable and writable by this user only
        // As OpenOrCreate and Create, for files that hold interviews: a file made
        // now is this user's only (0600) whatever the umask; one that was there
        // keeps its mode.
        OpenOrCreateRestricted,
        CreateRestricted
    };
    enum class Share { Exclusive, DenyWrite, DenyNone };

    // Returns null and sets `error` (when given) when the file cannot be opened or locked.
    static std::unique_ptr<DiskFile> Open(const QString& path, Mode mode, Share share,
                                          QString* error = nullptr);
    ~DiskFile() override;

    std::int64_t Read(void* buf, std::int64_t count) override;
    // Leave the position where it was.
    std::int64_t ReadAt(void* buf, std::int64_t count, std::int64_t pos) override;
    void ReadPieces(ReadPiece* pieces, std::size_t n) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override;
    std::int64_t Length() const override;
    bool SetLength(std::int64_t length) override;
    bool Flush() override;
    QString Path() const override { return m_path; }

    // How much newly written data gathers before StartWriteback hands it on.
    static constexpr std::int64_t kWritebackStep = 4 << 20;
    // Asks the disk to start writing what the file holds up to nEnd and has not
    // been handed on yet, once that is a whole step, without waiting for it: the
    // fsync of Flush then finds little left to do. Flush still decides whether
    // the file reached the disk; a writeback that cannot start is left to it.
    void StartWriteback(std::int64_t nEnd);

private:
    friend std::unique_ptr<DiskFile> CreateHeldSiblingTemp(const QString&, QString*, QString*, Access);
    DiskFile(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    QString m_path;
    std::int64_t m_nStarted = 0; // bytes from the start handed to the disk
    std::unique_ptr<ReadRing> m_pRing; // made by the first batch of pieces
    bool m_bNoRing = false; // the system gave none
};

// A file held in memory. Tests use it to feed readers exact bytes and to make
// writes fail after a given number of bytes.
class MemFile : public File
{
public:
    MemFile() = default;
    explicit MemFile(QByteArray bytes, QString path = QStringLiteral("memory"))
        : m_data(std::move(bytes)), m_path(std::move(path))
    {
    }

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void* buf, std::int64_t count) override;
    bool Seek(std::int64_t pos) override;
    std::int64_t Position() const override { return m_pos; }
    std::int64_t Length() const override { return m_data.size(); }
    bool SetLength(std::int64_t length) override;
    bool Flush() override { return true; }
    QString Path() const override { return m_path; }

    const QByteArray& Data() const { return m_data; }
    QByteArray& Data() { return m_data; }
    // Writes fail with `e` once `bytes` more bytes have been written (-1: never).
    void FailWritesAfter(std::int64_t bytes, WriteError e = WriteError::DiskFull)
    {
        m_writeBudget = bytes;
        m_failWith = e;
    }

private:
    QByteArray m_data;
    QString m_path = QStringLiteral("memory");
    std::int64_t m_pos = 0;
    std::int64_t m_writeBudget = -1;
    WriteError m_failWith = WriteError::DiskFull;
};

// A read-only view of the first `limit` bytes of another file, for readers that must
// take a file's state from a tail that is not the last thing in it.
class PrefixFile : public File
{
public:
    PrefixFile(File* pFile, std::int64_t limit) : m_pFile(pFile), m_limit(limit) {}

    std::int64_t Read(void* buf, std::int64_t count) override;
    bool Write(const void*, std::int64_t) override { return false; }
    bool Seek(std::int64_t pos) override { return pos >= 0 && pos <= m_limit && m_pFile->Seek(pos); }
    std::int64_t Position() const override { return m_pFile->Position(); }
    std::int64_t Length() const override { return m_limit; }
    bool SetLength(std::int64_t) override { return false; }
    bool Flush() override { return true; }
    QString Path() const override { return m_pFile->Path(); }

private:
    File* m_pFile;
    std::int64_t m_limit;
};

// Who may read a file that a replace writes, and the temporary file it is written in.
// Shared: an existing target's own mode and group; a new file gets what any new
// file in that folder gets (0666 less the umask, or the folder's default access
// list), so that a rewrite never takes access away from the other users of a
// shared study folder. Restricted: an existing target's own mode and group; a new
// file this user's only (0600): files that hold interviews in the suite's own data
// format (warehouses, shipments, receipts, data files). Private: this user's only
// (0600) whatever the target allowed: keys.
// The temporary file has that access from its creation, before its first byte,
// and never more: a group the target's group cannot be given to gets no access.
enum class Access { Shared, Restricted, Private };

// Writes a whole file so that a reader sees either the old content or the new one:
// a temporary file in the same folder, flushed to disk, renamed over the target.
// On failure the target is left as it was and `error` says why.
bool AtomicReplace(
    const QString& path, const QByteArray& content, QString* error = nullptr, Access access = Access::Shared);

// Renames a finished temporary file over `path` after flushing it to disk.
// The replaced file's access is kept (Shared, Restricted) or made this user's only (Private).
// A writer that holds the temporary file (CreateHeldSiblingTemp) lets go of it
// only once this has returned: renamed, or removed on failure.
bool CommitReplace(
    const QString& tempPath, const QString& path, QString* error = nullptr, Access access = Access::Shared);

// Drops the cached pages of the file a rewrite is about to replace, on a thread
// of its own while the new file is written: the rename over it would otherwise
// evict them in the thread that waits for the rename. Only a regular file at
// `path` itself is touched, never one a link points to, and it is only read.
// Join before the rename, so the thread never holds the old file while it goes.
class ReplacedPagesDrop
{
public:
    ReplacedPagesDrop() = default;
    ~ReplacedPagesDrop() { Join(); }
    ReplacedPagesDrop(const ReplacedPagesDrop&) = delete;
    ReplacedPagesDrop& operator=(const ReplacedPagesDrop&) = delete;

    // Starts on the file at `path` when something is there.
    void Start(const QString& path);
    // Waits for the drop to end; nothing when none is running.
    void Join();

private:
    std::thread m_thread;
};

// Gives a finished temporary file the name `path` after flushing it to disk, only
// while nothing has that name: a file that appeared meanwhile is left alone. On
// failure the temporary file is removed.
bool CommitNew(const QString& tempPath, const QString& path, QString* error = nullptr);

// A new empty file beside `path` (same folder, unique name ".<name>.XXXXXX") for a
// rewrite that ends in CommitReplace or CommitNew; returns its path or an empty
// string. It has the access the finished file should have (see Access) from the
// moment it exists. Its writer holds it open with an exclusive share mode, which
// is how a leftover is told from a file in use.
QString CreateSiblingTemp(const QString& path, QString* error = nullptr, Access access = Access::Shared);

// The same temporary file, returned open for reading and writing and held with an
// exclusive share mode from the moment it has its name until the returned file is
// closed: another program exporting to the same name at the same instant never
// takes it for a leftover, as it could take one that is closed for a moment
// between its creation and its writer's open, or between the last write and the
// rename. Close it only after CommitReplace (or CommitNew) or after removing it.
// `tempPath` gets its name; null with `error` set on failure.
std::unique_ptr<DiskFile> CreateHeldSiblingTemp(
    const QString& path, QString* tempPath, QString* error = nullptr, Access access = Access::Shared);

// Removes the temporary files that a killed rewrite of `path` left beside it
// (".<name>.XXXXXX", ours, regular, held by no one). Call it only once `path`
// itself has been opened and read whole, or when `path` is about to be written
// afresh from other data (an export): while the original is in doubt, a
// leftover may be the better copy. Returns how many were removed.
int RemoveLeftoverTemps(const QString& path);

// The held temporary file of a writer that makes `path` afresh from other data
// (a control file, a product, an export, a report): first removes what killed
// runs of any writer of `path` left beside it (RemoveLeftoverTemps; a temporary
// file a live writer holds stays), then makes its own (CreateHeldSiblingTemp).
// Every such writer goes through here, so no kill leaves a file that outlives
// the next run.
std::unique_ptr<DiskFile> CreateFreshSiblingTemp(
    const QString& path, QString* tempPath, QString* error = nullptr, Access access = Access::Shared);

// A folder of its own inside the private temporary folder ("<prefix>XXXXXX",
// mode 0700), locked for as long as this object lives, so that another program
// can tell it from the leftover of a killed one. The folder stays on disk until
// Remove is called.
class PrivateWorkDir
{
public:
    explicit PrivateWorkDir(const QString& prefix);
    ~PrivateWorkDir();
    PrivateWorkDir(const PrivateWorkDir&) = delete;
    PrivateWorkDir& operator=(const PrivateWorkDir&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    QString Path() const { return m_path; }
    // Deletes the folder and everything in it, and lets go of the lock.
    void Remove();

private:
    int m_fd = -1;
    QString m_path;
};

// Removes the folders "<prefix>XXXXXX" of the private temporary folder that no
// living PrivateWorkDir holds: what a killed program left, decrypted copies among
// them. Returns how many were removed.
int RemoveLeftoverWorkDirs(const QString& prefix);

// The user's private temporary folder (mode 0700), created on first use; never a
// fixed name in a shared folder. Tests point it elsewhere with SetTempRoot.
QString PrivateTempDir();
void SetTempRoot(const QString& folder);

} // namespace platform
