// The shell service: opening a web address or a local document with the desktop's handler, replaceable by a
// fake.
#pragma once

#include <QList>
#include <QUrl>

namespace platform {

// Opens addresses the way the desktop opens a clicked link. Only a URL is
// ever handed over, never a command line built from a setting, so nothing a
// profile or a file holds can start a program of its choosing.
class Shell
{
public:
    virtual ~Shell() = default;
    // Opens an http, https or file address; false when the desktop could not.
    virtual bool OpenUrl(const QUrl& url) = 0;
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
    // http, https and file addresses; anything else is refused.
    static bool IsOpenable(const QUrl& url);
};

// Records every address asked for and answers with a set result; for tests.
class FakeShell : public Shell
{
public:
    bool OpenUrl(const QUrl& url) override
    {
        m_urls.append(url);
        return m_bResult;
    }
    const QList<QUrl>& Urls() const { return m_urls; }
    void SetResult(bool bResult) { m_bResult = bResult; }

private:
    QList<QUrl> m_urls;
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
