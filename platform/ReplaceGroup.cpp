// The group replace: each target's earlier file kept aside until every new file is in place.
#include "platform/ReplaceGroup.h"

#include "platform/FileIdentity.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kNotPutBack = QStringLiteral(
    " (a file replaced before this one could not be put back; its earlier content is kept beside it)");

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// A free name ".<name>.XXXXXX" beside path, as the temporary files of a rewrite
// are named, so that one a killed program left is known for what it is.
QString SiblingName(const QString& path)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QFileInfo info(path);
    QString name
        = info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(
            kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters - 1))]);
    return name;
}

// Copies the bytes and mode of `from` into the new file `to`, flushed to disk;
// false with err set, and no `to` left, when it cannot.
bool CopyInto(const QString& from, const QString& to, int& err)
{
    const int in = ::open(Native(from).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        err = errno;
        return false;
    }
    const int out = ::open(Native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        err = errno;
        ::close(in);
        return false;
    }
    err = 0;
    struct stat st = {};
    if (::fstat(in, &st) != 0)
        err = errno;
    char buf[65536];
    while (err == 0) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
            continue;
        }
        for (ssize_t put = 0; err == 0 && put < n;) {
            const ssize_t w = ::write(out, buf + put, static_cast<size_t>(n - put));
            if (w >= 0)
                put += w;
            else if (errno != EINTR)
                err = errno;
        }
    }
    if (err == 0 && (::fchmod(out, st.st_mode & 07777) != 0 || ::fsync(out) != 0))
        err = errno;
    ::close(out);
    ::close(in);
    if (err != 0)
        ::unlink(Native(to).constData());
    return err == 0;
}

// Keeps the file now at `target` under a second name; empty with err set when it
// cannot be kept, empty with err 0 when there is nothing to keep.
QString KeepAside(const QString& target, int& err)
{
    err = 0;
    struct stat st = {};
    if (::lstat(Native(target).constData(), &st) != 0)
        return {}; // nothing there yet: undone by removing the new file
    if (S_ISDIR(st.st_mode))
        return {}; // the rename over it fails; nothing to keep
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = SiblingName(target);
        if (::link(Native(target).constData(), Native(aside).constData()) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        // A file system without hard links: a copy of a regular file does as well.
        if (!S_ISREG(st.st_mode)
            || (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS)) {
            err = errno;
            return {};
        }
        if (CopyInto(target, aside, err))
            return aside;
        if (err != EEXIST)
            return {};
    }
    err = EEXIST;
    return {};
}

} // namespace

bool CommitReplaceGroup(
    const std::vector<ReplaceStep>& steps, QString* error, QString* failedTarget, Access access)
{
    const auto removeTemps = [&](std::size_t from) {
        for (std::size_t i = from; i < steps.size(); ++i)
            ::unlink(Native(steps[i].tempPath).constData());
    };
    const auto fail = [&](const QString& why, const QString& target) {
        if (error)
            *error = why;
        if (failedTarget)
            *failedTarget = target;
        return false;
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (QFileInfo(steps[i].target).absoluteFilePath() == QFileInfo(steps[j].target).absoluteFilePath()
                || SameFile(steps[i].target, steps[j].target)) {
                removeTemps(0);
                return fail(QStringLiteral("two of the files have the same name"), steps[i].target);
            }

    struct Done
    {
        QString target;
        QString aside; // empty: the target did not exist before
    };
    std::vector<Done> done;
    // Puts back what the steps before the failing one replaced; true when all went back.
    const auto undo = [&]() {
        bool bAll = true;
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const int rc = it->aside.isEmpty()
                ? ::unlink(Native(it->target).constData())
                : ::rename(Native(it->aside).constData(), Native(it->target).constData());
            if (rc != 0)
                bAll = false; // the earlier file stays under its second name rather than be lost
        }
        return bAll;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        int err = 0;
        const QString aside = KeepAside(steps[i].target, err);
        if (err != 0) {
            removeTemps(i);
            return fail(ErrnoText(err) + (undo() ? QString() : kNotPutBack), steps[i].target);
        }
        QString why;
        // CommitReplace removes its own temporary file when it fails.
        if (!CommitReplace(steps[i].tempPath, steps[i].target, &why, access)) {
            if (!aside.isEmpty())
                ::unlink(Native(aside).constData());
            removeTemps(i + 1);
            return fail(why + (undo() ? QString() : kNotPutBack), steps[i].target);
        }
        done.push_back({ steps[i].target, aside });
    }
    for (const Done& d : done)
        if (!d.aside.isEmpty())
            ::unlink(Native(d.aside).constData());
    return true;
}

} // namespace platform
