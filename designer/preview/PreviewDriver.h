// CPreviewDriver, Tools > Preview without windows: the temporary control file, the answers the test values
// give before the selection, and the runner of a preview library called in its fixed order.
#pragma once

#include "designer/preview/PreviewSettings.h"
#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

class CBuildRows;
class CElementItems;
class CValidateDisplay;
class CVekDoc;
class CVekIntData;
class CVekVersDict;
class IVekPrevRunner;
class QTemporaryDir;

// What the preview asks of the designer's windows.
class CPreviewHost
{
public:
    virtual ~CPreviewHost() = default;
    virtual void ErrorBox(UINT nMsgId, const QString& strText) = 0;
    // A Yes/No question (563, 565); true for Yes.
    virtual bool AskYesNo(UINT nMsgId, const QString& strText) = 0;
    // Validation's windows; null validates silently.
    virtual CValidateDisplay* ValidateDisplay() { return nullptr; }
    // The preview starts: the list's scroll position is kept for
    // RestoreAfterWarnings, as validation may move it.
    virtual void RememberScroll() { }
    // Validation found warnings only: its window goes and the selection and
    // the list's scroll position are put back.
    virtual void RestoreAfterWarnings(UINT nFirst, UINT nLast)
    {
        (void)nFirst;
        (void)nLast;
    }
    virtual void StartProgress(const QString& strTitle, const QString& strMessage, UINT nRange)
    {
        (void)strTitle;
        (void)strMessage;
        (void)nRange;
    }
    // False cancels silently.
    virtual bool StepProgress() { return true; }
    virtual void EndProgress() { }
    // The preview started or ended: the command states change.
    virtual void RefreshCommands() { }
};

// Where the runners come from: the preview libraries, or a recording runner in tests.
class IPreviewRunners
{
public:
    virtual ~IPreviewRunners() = default;
    // The personal-interview library's runner for build mode 3, the
    // self-interview library's for 4; null, with the reason, when the library
    // cannot be had.
    virtual IVekPrevRunner* GetRunner(UINT nMode, QString& strError) = 0;
};

// One specification's preview. A preview runs modally inside OnPreview; its
// control file, test dictionary and data file live in a private folder of
// their own that goes when the preview ends, however it ends.
class CPreviewDriver
{
public:
    CPreviewDriver(CVekDoc& doc, CPreviewHost& host, IPreviewRunners& runners);
    ~CPreviewDriver();
    CPreviewDriver(const CPreviewDriver&) = delete;
    CPreviewDriver& operator=(const CPreviewDriver&) = delete;

    // Tools > Preview over the document's selected rows.
    bool OnPreview();
    // The preview of the rows nFirst .. nLast; true when the runner ran.
    bool OnPreview(UINT nFirst, UINT nLast);
    // Whether the command is offered: element rows, the element list active,
    // no preview running, and a data or information element among the selected rows.
    static bool CanPreview(CVekDoc& doc, bool bListActive, bool bRunning);

    bool IsRunning() const { return m_pAIRunner || m_pSIRunner; }
    CVekDoc& Document() const { return m_doc; }
    // Ends a running preview at once (the specification is closing).
    void StopPreview();

    // ---- the steps ----
    // Writes the control file of the rows 0 .. nLast to strPath.
    bool PreviewBuildControl(UINT nMode, UINT nFirst, UINT nLast, const QString& strPath);
    // Plays the test values through the rows 0 .. nLast into the dictionary's
    // record; nFirst may move to the first row that is not skipped. nLastVar:
    // the last variable index seen; formats: the format items to pass over.
    bool PreviewSetTestValues(
        CVekVersDict& dict, UINT nMode, UINT& nFirst, UINT nLast, UINT& nLastVar, std::vector<UINT>& formats);
    // The question items of the whole questionnaire: nSoFar plus those of
    // every row after nLast.
    UINT PreviewGetMaxElems(UINT nMode, UINT nLast, UINT nSoFar);

    // Marks each listed item of the control file at strPath (format items)
    // with flag 0x800, each rewritten where it lies.
    static bool FlagFormats(const QString& strPath, const std::vector<UINT>& items);
    // "Vek %s Preview %s Element %u to Element %u".
    static QString WindowTitle(UINT nMode, const QString& strTitle, UINT nFirst, UINT nLast);

    // ---- what the last preview used (tests) ----
    QString Title() const { return m_strTitle; }
    UINT StartItem() const { return m_nStartItem; }
    QString BasePath() const { return m_strBase; }
    QString Folder() const { return m_strFolder; }
    UINT LastVar() const { return m_nLastVar; }
    const std::vector<UINT>& Tracked() const { return m_tracked; }
    QString LogName() const { return m_strLogName; }
    IVekPrevRunner* AIRunner() const { return m_pAIRunner; }
    IVekPrevRunner* SIRunner() const { return m_pSIRunner; }

private:
    struct Walk;

    bool Fail(UINT nMsgId, const QString& strText);
    bool CheckTables(UINT nFirst, UINT nLast);
    bool CheckLoopBacks(UINT nFirst, UINT nLast);
    bool MakeTestDictionary(UINT nMode);
    bool TrackedIndices(const CPreviewSettings& settings);
    bool Run(UINT nMode, const CPreviewSettings& settings);

    CVekDoc& m_doc;
    CPreviewHost& m_host;
    IPreviewRunners& m_runners;
    std::unique_ptr<CBuildRows> m_pRows; // the last control file's row walk
    std::vector<int> m_rowVars;
    std::unique_ptr<QTemporaryDir> m_pDir;
    std::unique_ptr<CVekVersDict> m_pDict;
    std::unique_ptr<CVekIntData> m_pData;
    IVekPrevRunner* m_pAIRunner = nullptr;
    IVekPrevRunner* m_pSIRunner = nullptr;
    QString m_strFolder;
    QString m_strBase;
    QString m_strTitle;
    QString m_strLogName;
    UINT m_nStartItem = 0;
    UINT m_nLastVar = 0;
    std::vector<UINT> m_tracked;
};
