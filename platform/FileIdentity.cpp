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
    ::close(fd);
    return bLocked;
}

} // namespace platform
