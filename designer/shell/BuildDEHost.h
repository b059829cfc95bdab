// CBuildDEDialogHost, the designer's windows behind the data-entry build: the save dialog, the boxes and
// starting the data-entry program.
#pragma once

#include "designer/build/BuildHost.h"
#include "designer/settings/SaveBuildDlg.h"

class CVekDoc;
class QWidget;

class CBuildDEDialogHost : public CBuildHost
{
public:
    CBuildDEDialogHost(CVekDoc* pDoc, QWidget* pParent);

    QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override;
    bool AskYesNo(UINT nMsgId, const QString& strText) override;
    void ErrorBox(UINT nMsgId, const QString& strText) override;
    bool SaveNeeded(CVekDoc& doc) override;
    void OpenFile(const QString& strPath) override;
    // Our own program, with the control file as its argument.
    void StartProgram(const QString& strProgram, const QString& strControlFile) override;
    // The data-entry build checks no links.
    bool CheckLink(const QUrl& url) override;

private:
    CSaveBuildDialogHost m_save;
};

// Build > Data Entry Application on the document; false when nothing was built.
bool OnBuildDataEntry(CVekDoc* pDoc, QWidget* pParent);
