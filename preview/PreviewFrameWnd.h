// CPreviewFrameWnd, the top-level window of a preview: one interview whose data is discarded, the response
// values and the comma-separated preview log.
#pragma once

#include "interview/ui/ZaiMainFrame.h"

#include <QEvent>
#include <QString>

#include <memory>
#include <vector>

class CCommaSepFile;
class CVekVersDict;

// Commands and messages of the preview.
namespace prevcmd {
inline constexpr UINT ID_RESPONSE_VALUES = 41000;
inline constexpr UINT ID_UPDATE_LOG = 41001;
inline constexpr UINT ID_UPDATE_LOG_NOTES = 41002;
} // namespace prevcmd
inline constexpr int PREV_MSG_SET_LOG_NOTES = 0x7A0C;

// The preview's strings, by the numbers the preview libraries share.
namespace prevstr {
inline constexpr UINT IDS_RESULTS_TITLE = 2003;
inline constexpr UINT IDS_COL_VARIABLE = 2004; // .. 2010 the seven column headings
inline constexpr UINT IDS_REVIEW_VALUES = 2011;
inline constexpr UINT IDS_NOT_FOUND = 2012;
inline constexpr UINT IDS_LOG_OPEN_FAILED = 2013;
inline constexpr UINT IDS_NOTES_HEADING = 2014;
inline constexpr UINT IDS_NOTES_TITLE = 2015;
inline constexpr UINT IDS_LOG_UPDATED = 2017;
inline constexpr UINT IDS_LOG_UPDATED_NOTES = 2018;
QString Get(UINT nId);
} // namespace prevstr

// 0x7A0C with its text: the notes that go with the next log line.
class CLogNotesEvent : public QEvent
{
public:
    explicit CLogNotesEvent(QString strNotes)
        : QEvent(static_cast<QEvent::Type>(PREV_MSG_SET_LOG_NOTES))
        , m_strNotes(std::move(strNotes))
    {
    }
    const QString& Notes() const { return m_strNotes; }

private:
    QString m_strNotes;
};

// A CZaiMainFrame that runs one interview and then discards it. Whatever way
// the interview ends, its data file (and any working copy) is removed: a
// preview never leaves data behind in the folder its caller named.
class CPreviewFrameWnd : public CZaiMainFrame
{
    Q_OBJECT

public:
    // strExt ".ELM" or ".MUR", strMode "ACASI" or "CAPI", strFilter the
    // file-dialog filter word. A sizable frame keeps its placement in "Preview
    // Settings"/"FramePos".
    CPreviewFrameWnd(const QString& strExt, const QString& strMode, const QString& strFilter, bool bSizable,
        QWidget* pParent = nullptr);
    ~CPreviewFrameWnd() override;

    bool OpenInterview(
        const QString& strControl, const QString& strExt, const QString& strData, bool bResume) override;
    bool EndInterview(bool bUserAsked) override;
    void OnInterviewComplete() override;
    std::optional<bool> CommandState(UINT nID) const override;
    void OnCommand(UINT nID) override;
    void SaveFramePos() override;

    void SetPreviewDate(const QString& strDate) { m_strPreviewDate = strDate; }
    const QString& GetMode() const { return m_strMode; }

    // Opens "<folder><name>.CSV" to append, or creates it with its header line.
    // False: strError holds message 2013, the interview is gone and the frame closed.
    bool PrepareLogFile(const QString& strFolder, const QString& strName, const std::vector<UINT>& indices,
        QString& strError);
    bool IsLogOpen() const;
    void SetLogNotes(const QString& strNotes);
    // Command 41001: one line of the logged values (and waiting notes). False
    // when nothing was written or the write failed.
    bool UpdateLog();
    void UpdateLogWithNotes();
    void ShowResults();

    void SaveFramePlacement();
    bool RestoreFramePlacement();
    // Ends a running preview at once: no question is asked, the end code is 31235.
    void QuitPreview();

signals:
    // The frame has closed (the runner's Run waits for it).
    void Closed();

protected:
    bool event(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;

private:
    // Removes what the preview wrote into its data folder.
    void DiscardPreviewData();
    void CloseLog();
    // The character set texts are made plain with: the control file's response font's.
    UINT ResponseCharSet() const;
    void BuildPreviewMenu();

    QString m_strMode;
    QString m_strPreviewDate;
    QString m_strLogFolder;
    QString m_strLogName;
    QString m_strNotes;
    std::vector<UINT> m_LoggedVars;
    std::unique_ptr<CCommaSepFile> m_pLogFile;
    QString m_strDataBase;
    bool m_bPlacementSaved = false;
};
