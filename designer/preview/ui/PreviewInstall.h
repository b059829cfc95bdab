// The preview's commands in a specification window: Tools > Preview (32915), Tools > Preview Options (32917),
// and the stop of a running preview when its specification closes.
#pragma once

#include "designer/build/BuildHost.h"
#include "designer/preview/PreviewDriver.h"

#include <QStringList>

#include <memory>

class CBuildWindowHost;
class CVekDoc;
class CVekFrame;

inline constexpr UINT ID_PREVIEW = 32915;
inline constexpr UINT ID_PREVIEW_OPTIONS = 32917;

// The preview's boxes as message boxes, validation shown in the specification window.
class CPreviewWindowHost : public CPreviewHost
{
public:
    CPreviewWindowHost(CVekDoc* pDoc, CVekFrame* pFrame);
    ~CPreviewWindowHost() override;

    void ErrorBox(UINT nMsgId, const QString& strText) override;
    bool AskYesNo(UINT nMsgId, const QString& strText) override;
    CValidateDisplay* ValidateDisplay() override;
    void RememberScroll() override;
    void RestoreAfterWarnings(UINT nFirst, UINT nLast) override;
    void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange) override;
    bool StepProgress() override;
    void EndProgress() override;
    void RefreshCommands() override;

private:
    CVekDoc* m_pDoc;
    CVekFrame* m_pFrame;
    std::unique_ptr<CBuildWindowHost> m_pBuildHost;
    // The list's bottom row when the preview started; -1 none kept.
    int m_iScrollBottom = -1;
};

// Hands the two commands to the specification windows (the hook before stays
// in place for every other command) and stops a running preview of a
// specification that closes. Folders are searched for the preview libraries
// before the program's own.
void InstallPreviewCommands(const QStringList& libraryFolders = {});

// The preview running now, if any (one at a time: the libraries' runners are single).
CPreviewDriver* RunningPreview();

// Makes a driver the running preview for as long as it lives.
class CRunningPreviewScope
{
public:
    explicit CRunningPreviewScope(CPreviewDriver& driver);
    ~CRunningPreviewScope();
    CRunningPreviewScope(const CRunningPreviewScope&) = delete;
    CRunningPreviewScope& operator=(const CRunningPreviewScope&) = delete;
};
