// CBuildHost, what a control-file build asks of the designer's windows: the save dialog, its questions, files
// and programs opened, links checked and the progress display.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QUrl>

class CBuildItems;
class CValidateDisplay;
class CVekDoc;

// The builds run without windows: the designer's Build commands hand them a
// window implementation, tests and tools/make_sample one that answers by
// itself.
class CBuildHost
{
public:
    virtual ~CBuildHost() = default;

    // The save dialog of a product (filter: "text|*.EXT||"); the chosen path,
    // empty when cancelled. The dialog may change the build options it is given.
    virtual QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter)
        = 0;
    // A Yes/No question (426, 344, 345, 346, 158, 166); true for Yes.
    virtual bool AskYesNo(UINT nMsgId, const QString& strText) = 0;
    // A failure the build stops at (245, 271, 273, 274) or goes on past (331,
    // 144, 162).
    virtual void ErrorBox(UINT nMsgId, const QString& strText) = 0;
    // The specification must be saved before it is built: true when it is (or
    // needed no saving), false when the user declined or the save failed.
    virtual bool SaveNeeded(CVekDoc& doc) = 0;
    // Opens a product (an RTF list or script) through the desktop's shell.
    virtual void OpenFile(const QString& strPath) = 0;
    // Starts the suite's own program for a control file: "mur", "elm" or "ket".
    virtual void StartProgram(const QString& strProgram, const QString& strControlFile) = 0;
    // Whether an http or https address answers a HEAD request.
    virtual bool CheckLink(const QUrl& url) = 0;
    // Validation's windows; null validates silently.
    virtual CValidateDisplay* ValidateDisplay() { return nullptr; }
    // Closes the validation window after the user chose to build past warnings.
    virtual void CloseErrors() { }

    // The progress display: a range, one step per row in each pass; a step
    // returning false cancels the build silently.
    virtual void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange)
    {
        (void)strTitle;
        (void)strMessage;
        (void)nRange;
    }
    virtual bool StepProgress() { return true; }
    virtual void EndProgress() { }
};
