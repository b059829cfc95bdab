// File identity and foreign locks: whether two names reach one file, and whether a file is held locked.
#pragma once

#include <QString>

namespace platform {

// Whether both paths reach the same existing file (same device and inode, links
// followed): a second hard link, a symbolic link or another spelling of a path
// are the same file; a file that does not exist is the same as nothing.
bool SameFile(const QString& first, const QString& second);

// Whether an open of the file other than ours holds a lock on it (flock, shared or
// exclusive, or a read or write record lock of fcntl or lockf on any of its
// bytes): our share modes, another program's flock and a database engine's lock
// inside a transaction all count. Probed
// without waiting; a file that does not exist, or that we may not open for
// reading, counts as not locked.
bool IsLockedByOther(const QString& path);

// Whether any byte of the file open on `fd` is under a record lock (fcntl or
// lockf, the kind SQLite, LibreOffice and most tools take), read or write, of
// any open: this process's own included where the kernel can tell.
bool HasRecordLock(int fd);

} // namespace platform
