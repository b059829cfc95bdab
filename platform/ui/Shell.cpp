// The desktop shell and the process-wide choice of shell.
#include "platform/ui/Shell.h"

#include <QDesktopServices>

#include <atomic>

namespace platform {

namespace {
DesktopShell g_desktop;
std::atomic<Shell*> g_shell { nullptr };
} // namespace

Shell& shell()
{
    Shell* p = g_shell.load();
    return p ? *p : g_desktop;
}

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

bool DesktopShell::OpenUrl(const QUrl& url)
{
    return IsOpenable(url) && QDesktopServices::openUrl(url);
}

} // namespace platform
