// Same-file tests by device and inode, and the non-blocking probe for a lock another open holds.
#include "platform/FileIdentity.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool SameFile(const QString& first, const QString& second)
{
    struct stat a = {};
    struct stat b = {};
    if (::stat(QFile::encodeName(first).constData(), &a) != 0
        || ::stat(QFile::encodeName(second).constData(), &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool HasRecordLock(int fd)
{
    // Only asked, never taken: a process-wide record lock taken here would go, with
    // every other such lock this process holds on the file, at the first close.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0; // to the end of the file, however far it grows
    // An open-file-description probe sees the locks of this process too; the
    // older per-process one, for kernels without it, sees only other processes'.
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        if (errno != EINVAL || ::fcntl(fd, F_GETLK, &probe) != 0)
            return false;
    }
    return probe.l_type != F_UNLCK;
}

bool IsLockedByOther(const QString& path)
{
    // Non-blocking, so that a FIFO under the name cannot hang the probe.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A lock is per open: this new open conflicts with any other open's lock, a
    // shared one included, since a reader that denies writers must not see its
    // file replaced either. The exclusive lock taken here goes with the close.
    bool bLocked = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        bLocked = errno == EWOULDBLOCK;
    if (!bLocked)
        bLocked = HasRecordLock(fd);
    ::close(fd);
    return bLocked;
}

} // namespace platform
