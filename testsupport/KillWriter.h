// A writer killed in the middle of its work, for the tests of what a kill leaves beside its file.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vektest {

// Every hidden file in the folder: where the tests write, only a writer's temporaries are hidden.
inline QStringList HiddenFiles(const QString& strFolder)
{
    QStringList hidden;
    for (const QString& name :
        QDir(strFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.startsWith(QLatin1Char('.')))
            hidden << name;
    return hidden;
}

// Starts a child that does `work` over and over and kills it as soon as a hidden file shows in the
// folder (or once the patience is spent). False when the child ended on its own: its work failed.
inline bool KillWhenAHiddenFileShows(
    const QString& strFolder, const std::function<bool()>& work, qint64 nPatienceMs = 60000)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        for (;;) {
            if (!work())
                ::_exit(3);
        }
    }
    QElapsedTimer timer;
    timer.start();
    while (HiddenFiles(strFolder).isEmpty() && timer.elapsed() < nPatienceMs) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return true;
}

} // namespace vektest
