// CBuildCommands, Build > CAPI Application and Build > ACASI Application in a specification window, with the
// window implementation of the build's host.
#pragma once

#include "designer/build/BuildHost.h"
#include "designer/build/Validator.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>

class CVekCmdUI;
class CVekDoc;
class CVekFrame;

// The build's questions as message boxes, its save dialog as the save-build
// dialog, files opened through the shell service, the interview programs
// started as processes of their own, links checked by HEAD requests, and
// validation shown in the specification window.
class CBuildWindowHost : public CBuildHost, public CValidateDisplay
{
public:
    CBuildWindowHost(CVekDoc* pDoc, CVekFrame* pFrame);

    // CBuildHost
    QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override;
    bool AskYesNo(UINT nMsgId, const QString& strText) override;
    void ErrorBox(UINT nMsgId, const QString& strText) override;
    bool SaveNeeded(CVekDoc& doc) override;
    void OpenFile(const QString& strPath) override;
    void StartProgram(const QString& strProgram, const QString& strControlFile) override;
    bool CheckLink(const QUrl& url) override;
    CValidateDisplay* ValidateDisplay() override { return this; }
    void CloseErrors() override;
    void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange) override;
    bool StepProgress() override;
    void EndProgress() override;

    // CValidateDisplay (StartProgress, StepProgress and EndProgress are shared)
    void ErrorBox(const QString& strText) override;
    void InformationBox(const QString& strText) override;
    void SelectRow(UINT nRow) override;
    void ShowErrors(CErrorList* pList, bool bShow, const QString& strTitle) override;

    // After the build: what it wrote back into the specification (validation,
    // build options, the chosen names) is saved when the specification was
    // saved for the build, so a build leaves no change of its own unsaved.
    void SaveWriteBacks();

private:
    CVekDoc* m_pDoc;
    CVekFrame* m_pFrame;
    // The specification held no unsaved change when the command began.
    bool m_bCleanAtStart;
    // The specification was saved (or needed no save) for the build.
    bool m_bSaved = false;
};

class CBuildCommands
{
public:
    static constexpr UINT ID_BUILD_CAPI = 32778;
    static constexpr UINT ID_BUILD_ACASI = 32780;

    static bool Handles(UINT nID) { return nID == ID_BUILD_CAPI || nID == ID_BUILD_ACASI; }
    // Runs the build of the command; false for any other id.
    static bool OnCommand(UINT nID, CVekDoc* pDoc, CVekFrame* pFrame);
    // The builds are offered while the specification holds an element.
    static bool OnUpdateCmdUI(CVekCmdUI& ui, CVekDoc* pDoc);
};
