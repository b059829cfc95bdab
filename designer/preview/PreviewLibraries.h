// CPreviewLibraries, the two preview libraries loaded with QLibrary and reached only through their runners.
#pragma once

#include "designer/preview/PreviewDriver.h"

#include <QString>
#include <QStringList>

#include <memory>

class QLibrary;

// Loads libVekPrevAI.so (build mode 3) or libVekPrevSI.so (4) on first use and
// resolves the runner class's static GetRunner and nothing else. The libraries
// stay loaded for the rest of the process, as their runners do (a QLibrary
// that goes does not unload its library).
class CPreviewLibraries : public IPreviewRunners
{
public:
    CPreviewLibraries();
    ~CPreviewLibraries() override;

    // Folders searched before the program's own folder and the system's
    // library path (tests point at the build's output).
    void SetSearchFolders(const QStringList& folders) { m_folders = folders; }
    IVekPrevRunner* GetRunner(UINT nMode, QString& strError) override;

    // The file names and the mangled names of the two runners' GetRunner.
    static QString LibraryName(UINT nMode);
    static const char* GetRunnerSymbol(UINT nMode);

private:
    QStringList m_folders;
    std::unique_ptr<QLibrary> m_pAI;
    std::unique_ptr<QLibrary> m_pSI;
};
