// CZaiTipLauncher, which starts and closes the system touch keyboard (the `onboard` program) for text answers
// and the password box.
#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class CZaiTipLauncher : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kProgram = "onboard";

    explicit CZaiTipLauncher(QObject* pParent = nullptr);
    ~CZaiTipLauncher() override;

    // Looks the program up on the search path (no shell); true when found.
    // The launcher is available, and enabled, only then.
    bool FindProgram();
    // Another program and its arguments in place of the touch keyboard (tests).
    void SetProgram(const QString& strPath, const QStringList& args = {});
    QString ProgramPath() const { return m_strPath; }

    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsOpen() const { return m_bOpen; }

    // When enabled: closes a keyboard marked open, then starts the program.
    // On failure "Action failed.  Unable to open %s Error code: %d"
    // (exclamation icon) and false.
    bool Open();
    // When enabled: ends the program and clears the open mark. bMarkReopen
    // (before a dialog): remember that it was open so that it can come back.
    void Close(bool bMarkReopen = false);
    bool IsReopenMarked() const { return m_bReopen; }
    void ClearReopen() { m_bReopen = false; }

    // The keyboard setting the screen keeps: 2 (touch keyboard) only when the
    // program is available, else 0 (the on-screen keyboard).
    static int KeyboardSetting(int nSetting, bool bAvailable);

private:
    QString m_strPath;
    QStringList m_args;
    QPointer<QProcess> m_pProcess;
    bool m_bEnabled = false;
    bool m_bOpen = false;
    bool m_bReopen = false;
};
