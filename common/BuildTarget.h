// CBuildTarget, the file a build writes: made beside the file it replaces and renamed over it only when
// complete.
#pragma once

#include <QString>

#include <memory>

namespace platform {
class DiskFile;
}

// A control file is rebuilt from nothing, so writing into the old one would lose
// it to any build that fails half way. The build goes to a new file in the same
// folder instead; Commit renames it over the target, and everything else
// (a failure, a build given up, the object going away) removes it and leaves the
// old file byte for byte as it was.
//
// While the build runs the old file is held with an exclusive lock, so that no
// interview program opens a file about to be replaced; a target that another
// program holds open refuses the build. The finished file gets the access of the
// file it replaces, or what any new file in that folder gets.
class CBuildTarget
{
public:
    CBuildTarget() = default;
    ~CBuildTarget();
    CBuildTarget(const CBuildTarget&) = delete;
    CBuildTarget& operator=(const CBuildTarget&) = delete;

    // Locks an existing target and makes the new, empty file beside it, open for
    // reading and writing. Null, with nothing left behind and `error` set, when
    // the target is in use or cannot be replaced, or the folder takes no new file.
    std::unique_ptr<platform::DiskFile> Begin(const QString& strPath, QString* pError = nullptr);
    // Flushes the new file and renames it over the target; the file handed out by
    // Begin stays open and now names the target. On failure the new file is
    // removed and the target left as it was.
    bool Commit(QString* pError = nullptr);
    // Removes the new file and lets go of the target.
    void Abandon();

    // True between Begin and Commit or Abandon.
    bool IsActive() const { return !m_strTemp.isEmpty(); }
    const QString& GetTargetPath() const { return m_strPath; }
    const QString& GetTempPath() const { return m_strTemp; }

private:
    QString m_strPath;
    QString m_strTemp;
    // The old file, held locked so that no reader opens it while it is replaced.
    std::unique_ptr<platform::DiskFile> m_pTargetLock;
};
