// The desktop shell and the process-wide choice of shell.
#include "platform/ui/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <atomic>

namespace platform {

namespace {
// The shell that shell() falls back to whenever none is installed; it lives for the whole process,
// so the reference returned never dangles.
DesktopShell g_desktop;
// Atomic so that shell() and SetShell can run on different threads and each sees a whole pointer;
// null means the desktop shell.
std::atomic<Shell*> g_shell { nullptr };

// Each program's folder in the build tree, relative to the tree's top.
struct BuildFolder
{
    const char* name;
    const char* folder;
};
constexpr BuildFolder kBuildFolders[] = {
    { "vek", "designer/app" },
    { "hux", "warehouse/app" },
    { "ket", "dataentry/app" },
    { "mur", "programs/mur/app" },
    { "elm", "programs/elm/app" },
    { "xal", "xal/app" },
};

// A build tree is a few folders deep at most: a program sits three below its
// top, a test binary two or three.
constexpr int kBuildTreeDepth = 5;

// Walks up from strFromDir and returns the first folder holding a CMakeCache.txt, checking the
// start and at most kBuildTreeDepth folders above it. For example, from /b/programs/mur/app it
// checks app, mur, programs and then /b. It returns an empty string when none matches.
QString BuildTreeTop(const QString& strFromDir)
{
    QString strDir = QDir::cleanPath(QDir(strFromDir).absolutePath());
    for (int i = 0; i <= kBuildTreeDepth && !strDir.isEmpty(); ++i) {
        if (QFileInfo(strDir + QStringLiteral("/CMakeCache.txt")).isFile())
            return strDir;
        // A slash at index 0 means a first-level folder such as "/b"; that folder has been
        // checked, and the root itself never is.
        const qsizetype nSlash = strDir.lastIndexOf(QLatin1Char('/'));
        if (nSlash <= 0)
            break;
        strDir.truncate(nSlash);
    }
    return {};
}

// Only an existing regular file with execute permission counts, so a folder of that name is passed
// over.
bool IsProgram(const QString& strPath)
{
    const QFileInfo info(strPath);
    return info.isFile() && info.isExecutable();
}

} // namespace

// Builds an ordered folder list with no repeats: strFromDir, then the build-tree folder for this
// name, then strInstallBin, then each PATH entry. It then takes the first folder holding an
// executable named strName, so a copy beside the running program shadows one on PATH.
ProgramSearch FindProgram(const QString& strName, const QString& strFromDir, const QString& strInstallBin,
    const QString& strPathList)
{
    QStringList folders;
    // Empty folders are skipped, and each folder is made absolute and cleaned, so "bin/" and "bin"
    // compare equal. A repeat keeps the position of its first occurrence.
    const auto add = [&folders](const QString& strFolder) {
        if (strFolder.isEmpty())
            return;
        const QString strClean = QDir::cleanPath(QDir(strFolder).absolutePath());
        if (!folders.contains(strClean))
            folders.append(strClean);
    };
    add(strFromDir);
    // The build-tree folder is added only when strName exactly matches a kBuildFolders name and a
    // tree top is found.
    if (!strFromDir.isEmpty()) {
        const QString strTop = BuildTreeTop(strFromDir);
        if (!strTop.isEmpty())
            for (const BuildFolder& f : kBuildFolders)
                if (strName == QLatin1String(f.name))
                    add(QDir(strTop).filePath(QLatin1String(f.folder)));
    }
    add(strInstallBin);
    // Splits on the platform list separator; empty entries are dropped, so they never stand for
    // the current folder.
    for (const QString& strFolder : strPathList.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        add(strFolder);

    ProgramSearch result;
    // The folders are filled in before any early return, so the not-found text can list them.
    result.folders = folders;
    // A name with a folder in it would reach outside the places listed.
    if (strName.isEmpty() || strName.contains(QLatin1Char('/')))
        return result;
    for (const QString& strFolder : folders) {
        const QString strPath = QDir(strFolder).filePath(strName);
        if (IsProgram(strPath)) {
            result.strPath = strPath;
            break;
        }
    }
    return result;
}

// Without VEK_INSTALL_BINDIR the install folder is empty, and add skips it.
ProgramSearch FindProgram(const QString& strName)
{
#ifdef VEK_INSTALL_BINDIR
    const QString strInstallBin = QStringLiteral(VEK_INSTALL_BINDIR);
#else
    const QString strInstallBin;
#endif
    return FindProgram(
        strName, QCoreApplication::applicationDirPath(), strInstallBin, qEnvironmentVariable("PATH"));
}

// For example, "mur" with folders /a and /b gives "Cannot start mur. It was looked for
// in:\n/a\n/b". With no folders, only the first sentence is returned.
QString ProgramNotFoundText(const QString& strName, const QStringList& folders)
{
    QString strText = QStringLiteral("Cannot start %1.").arg(strName);
    if (!folders.isEmpty())
        strText += QStringLiteral(" It was looked for in:\n") + folders.join(QLatin1Char('\n'));
    return strText;
}

// The pointer is loaded once, so a concurrent SetShell cannot change it between the null test and
// the dereference.
Shell& shell()
{
    Shell* p = g_shell.load();
    return p ? *p : g_desktop;
}

// The exchange swaps and returns the previous pointer in one step, which ScopedShell uses to
// restore it. The caller must keep `p` alive while it is installed.
Shell* SetShell(Shell* p)
{
    return g_shell.exchange(p);
}

bool DesktopShell::IsOpenable(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"file";
}

// The check comes first, so a refused address never reaches QDesktopServices.
bool DesktopShell::OpenUrl(const QUrl& url)
{
    return IsOpenable(url) && QDesktopServices::openUrl(url);
}

// There are two failure texts: a missing program lists every folder searched, and a failed start
// names the path that was found. startDetached leaves the child running independently of this
// process.
bool DesktopShell::StartProgram(const QString& strName, const QStringList& args, QString* pstrError)
{
    const ProgramSearch found = FindProgram(strName);
    if (found.strPath.isEmpty()) {
        if (pstrError)
            *pstrError = ProgramNotFoundText(strName, found.folders);
        return false;
    }
    // An argument list: no shell reads the file names.
    if (!QProcess::startDetached(found.strPath, args)) {
        if (pstrError)
            *pstrError = QStringLiteral("Cannot start %1.").arg(found.strPath);
        return false;
    }
    return true;
}

} // namespace platform
