// CVekApp, the designer's application object: start-up, the command line, File > New and Open, recent files,
// About.
#pragma once

#include "designer/shell/VekShellRules.h"
#include "platform/Types.h"

#include <QObject>
#include <QStringList>

#include <memory>

class CMainFrame;
class CVekClipboard;
class CVekDocHost;
class CVekProgress;
class QPrinter;

class CVekApp : public QObject
{
    Q_OBJECT

public:
    CVekApp();
    ~CVekApp() override;

    // Starts with the arguments after the program name: no document unless a
    // file is named; a named file that does not open ends the start (false).
    bool InitInstance(const QStringList& args, bool bSplash = true);
    int ExitInstance();

    // File > New: the new-file dialog; an existing file is opened as it is,
    // a new name is created empty and opened as a new specification.
    bool OnFileNew();
    bool OnFileOpen();
    // Creates the named file empty when it does not exist, then opens it.
    bool NewFile(const QString& strPath);
    bool OpenDocumentFile(const QString& strPath);
    // A recent-file item (1-based); a file that has gone leaves the list.
    bool OnOpenRecentFile(int n);
    void OnAppAbout();
    // Print Setup: the printer the later print commands use.
    void OnFilePrintSetup();
    // The printer Print Setup chose, which Print and Print Preview use.
    QPrinter& GetPrinter();

    // Lets waiting events run between the steps of a long job; false once the
    // program has been asked to quit. Commands that arrive meanwhile are
    // dropped, so the job is never entered again from inside itself.
    static bool CheckMessages();
    static bool IsCheckingMessages();

    CMainFrame* GetFrame() const { return m_pFrame.get(); }
    CVekRecentFiles& GetRecentFiles() { return m_recent; }

protected:
    // The dialogs; tests replace them. Empty on Cancel.
    virtual QString ChooseNewFile();
    virtual QString ChooseOpenFile();

private:
    std::unique_ptr<CMainFrame> m_pFrame;
    std::unique_ptr<CVekProgress> m_pProgress;
    std::unique_ptr<CVekDocHost> m_pHost;
    std::unique_ptr<CVekClipboard> m_pClipboard;
    CVekRecentFiles m_recent;
    std::unique_ptr<QPrinter> m_pPrinter;
};
