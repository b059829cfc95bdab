// The launcher of the system touch keyboard.
#include "interview/ui/ZaiTipLauncher.h"

#include "platform/Prompt.h"

#include <QStandardPaths>

namespace {

// The process gets up to 5 seconds to start before Open reports a failure.
constexpr int kStartWaitMs = 5000;
// Closing waits up to 2 seconds after terminate, and up to 2 more after kill.
constexpr int kCloseWaitMs = 2000;

} // namespace

CZaiTipLauncher::CZaiTipLauncher(QObject* pParent)
    : QObject(pParent)
{
}

CZaiTipLauncher::~CZaiTipLauncher()
{
    // The keyboard is ours only while the launcher lives.
    if (m_pProcess && m_pProcess->state() != QProcess::NotRunning) {
        // The launcher's parent may destroy it while the keyboard still runs; without this the
        // program would outlive the screen.
        m_pProcess->terminate();
        if (!m_pProcess->waitForFinished(kCloseWaitMs))
            m_pProcess->kill();
        m_pProcess->waitForFinished(kCloseWaitMs);
    }
}

bool CZaiTipLauncher::FindProgram()
{
    // Finding the program drops any arguments set before, and it sets m_bEnabled from the result,
    // so a failed lookup turns the launcher off.
    m_strPath = QStandardPaths::findExecutable(QString::fromLatin1(kProgram));
    m_args.clear();
    m_bEnabled = !m_strPath.isEmpty();
    return m_bEnabled;
}

void CZaiTipLauncher::SetProgram(const QString& strPath, const QStringList& args)
{
    // This leaves m_bEnabled as it is; a caller that only sets a program must also call
    // SetEnabled(true) before Open does anything.
    m_strPath = strPath;
    m_args = args;
}

int CZaiTipLauncher::KeyboardSetting(int nSetting, bool bAvailable)
{
    // Only setting 2 is changed: (2, unavailable) gives 0 and (2, available) gives 2, while 0 and
    // 1 pass through unchanged.
    return nSetting == 2 && !bAvailable ? 0 : nSetting;
}

bool CZaiTipLauncher::Open()
{
    if (!m_bEnabled)
        return false;
    // A keyboard already open is ended first, so at most one process runs for this launcher.
    if (m_bOpen)
        Close();
    if (!m_pProcess) {
        // The process is made once, owned by the launcher and reused by each Open; the QPointer
        // turns null if it is ever destroyed elsewhere.
        m_pProcess = new QProcess(this);
        m_pProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    // An argument list, never a command line: nothing is read by a shell.
    m_pProcess->start(m_strPath, m_args, QIODevice::NotOpen);
    if (!m_pProcess->waitForStarted(kStartWaitMs)) {
        const QString strText = QStringLiteral("Action failed.  Unable to open %1 Error code: %2")
                                    .arg(m_strPath)
                                    .arg(static_cast<int>(m_pProcess->error()));
        platform::prompt().Show(strText, platform::Icon::Warning);
        return false;
    }
    m_bOpen = true;
    // A successful Open clears any reopen mark left by an earlier Close before a dialog.
    m_bReopen = false;
    return true;
}

void CZaiTipLauncher::Close(bool bMarkReopen)
{
    if (!m_bEnabled)
        return;
    // The reopen mark is set only when the keyboard was open, so closing a closed keyboard never
    // asks for it to come back.
    if (bMarkReopen && m_bOpen)
        m_bReopen = true;
    if (m_pProcess && m_pProcess->state() != QProcess::NotRunning) {
        m_pProcess->terminate();
        if (!m_pProcess->waitForFinished(kCloseWaitMs)) {
            m_pProcess->kill();
            m_pProcess->waitForFinished(kCloseWaitMs);
        }
    }
    // The open mark is cleared even when the process had already ended by itself.
    m_bOpen = false;
}
