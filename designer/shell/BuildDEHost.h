// CBuildDEDialogHost, the designer's windows behind the data-entry build: the save dialog, the boxes and
// starting the data-entry program.
#pragma once

#include "designer/build/BuildDE.h"
#include "designer/settings/SaveBuildDlg.h"

class CVekDoc;
class QWidget;

class CBuildDEDialogHost : public CBuildDEHost
{
public:
    CBuildDEDialogHost(CVekDoc* pDoc, QWidget* pParent);

    bool SaveNeeded() override;
    QString AskBuildFile(CBuildDEItems* pOpts, DWORD dwLCID, const QString& strDir,
        const QString& strFileName, const QString& strFilter) override;
    void ErrorBox(const QString& strText) override;
    bool AskYesNo(const QString& strText) override;
    void TryOut(const QString& strPath) override;

private:
    CVekDoc* m_pDoc;
    CSaveBuildDialogHost m_save;
};

// Build > Data Entry Application on the document; false when nothing was built.
bool OnBuildDataEntry(CVekDoc* pDoc, QWidget* pParent);
