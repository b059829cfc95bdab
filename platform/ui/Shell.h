// The shell service: opening a web address or a local document with the desktop's handler, replaceable by a
// fake.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace platform {

// Where a program of the suite was looked for, and what was found.
struct ProgramSearch
{
    QString strPath; // the executable found; empty when none
    QStringList folders; // every folder looked in, in order, without repeats
};

// Looks for the suite's program `strName` (vek, hux, ket, mur, elm, xal) where
// `./run` and an install put them: beside the running program (`strFromDir`),
// in its folder of the build tree that holds `strFromDir` (the first folder
// above it with a CMakeCache.txt), in the install's bin folder
// (`strInstallBin`), and then in the folders of `strPathList` (PATH).
ProgramSearch FindProgram(const QString& strName, const QString& strFromDir, const QString& strInstallBin,
    const QString& strPathList);
// The same for this process: its own folder, the configured install and PATH.
ProgramSearch FindProgram(const QString& strName);
// "Cannot start mur." followed by the folders it was looked for in.
QString ProgramNotFoundText(const QString& strName, const QStringList& folders);

// Opens addresses the way the desktop opens a clicked link, and starts the
// suite's own programs. Only a URL is ever handed to the desktop, and a program
// gets its arguments as a list, never a command line built from a setting, so
// nothing a profile or a file holds can start a program of its choosing.
class Shell
{
public:
    virtual ~Shell() = default;
    // Opens an http, https or file address; false when the desktop could not.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Starts the suite's program `strName` (found by FindProgram) with
    // `args`, on its own; false with the reason, for a person, in *pstrError.
    virtual bool StartProgram(const QString& strName, const QStringList& args, QString* pstrError) = 0;
};

// The shell in force (the desktop's until another is installed).
Shell& shell();
// Installs `p` (not owned; null restores the desktop's) and returns the previous one.
Shell* SetShell(Shell* p);

// Hands the address to QDesktopServices after checking its scheme.
class DesktopShell : public Shell
{
public:
    bool OpenUrl(const QUrl& url) override;
    bool StartProgram(const QString& strName, const QStringList& args, QString* pstrError) override;
    // http, https and file addresses; anything else is refused.
    static bool IsOpenable(const QUrl& url);
};

// Records every address and program asked for and answers with a set result;
// for tests. A program is recorded as the path FindProgram gives (the name when
// none is found) followed by its arguments, and is never started.
class FakeShell : public Shell
{
public:
    bool OpenUrl(const QUrl& url) override
    {
        m_urls.append(url);
        return m_bResult;
    }
    bool StartProgram(const QString& strName, const QStringList& args, QString* pstrError) override
    {
        const ProgramSearch found = FindProgram(strName);
        m_programs.append(QStringList { found.strPath.isEmpty() ? strName : found.strPath } + args);
        if (!m_bResult && pstrError)
            *pstrError = ProgramNotFoundText(strName, found.folders);
        return m_bResult;
    }
    const QList<QUrl>& Urls() const { return m_urls; }
    const QList<QStringList>& Programs() const { return m_programs; }
    void SetResult(bool bResult) { m_bResult = bResult; }

private:
    QList<QUrl> m_urls;
    QList<QStringList> m_programs;
    bool m_bResult = true;
};

// Installs a shell for the lifetime of a scope.
class ScopedShell
{
public:
    explicit ScopedShell(Shell* p)
        : m_previous(SetShell(p))
    {
    }
    ~ScopedShell() { SetShell(m_previous); }
    ScopedShell(const ScopedShell&) = delete;
    ScopedShell& operator=(const ScopedShell&) = delete;

private:
    Shell* m_previous;
};

} // namespace platform
