// File identity and foreign locks: whether two names reach one file, and whether a file is held locked.
#pragma once

#include <QString>

namespace platform {

// Whether both paths reach the same existing file (same device and inode, links
// followed): a second hard link, a symbolic link or another spelling of a path
// are the same file; a file that does not exist is the same as nothing.
bool SameFile(const QString& first, const QString& second);

// Whether an open of the file other than ours holds a lock on it (flock, shared or
// exclusive): our share modes and another program's flock both count. Probed
// without waiting; a file that does not exist, or that we may not open for
// reading, counts as not locked.
bool IsLockedByOther(const QString& path);

} // namespace platform
