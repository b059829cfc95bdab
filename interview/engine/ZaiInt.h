// CZaiInt, one running interview: the control file opened as itself, its data file, and the loop that takes
// the items one after the other against the question screen.
#pragma once

#include "common/RichFontInfo.h"
#include "common/VekIntData.h"
#include "common/VekNumValue.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/ZaiFormatInfo.h"
#include "interview/engine/ZaiScreen.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicGlobalItems.h"
#include "platform/Types.h"

#include <QFile>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CArnDoc;
class CSavedResponse;
class CVekValue;
class CVekVersDict;
class CZicAutoItems;
class CZicDataItems;
class CZicEditItems;
class CZicFormatItems;
class CZicInfoItems;
class CZicReportItems;
class CZicSkipItems;

// Interview status.
inline constexpr int ZAI_STATUS_NEW = 0;
inline constexpr int ZAI_STATUS_OPEN = 1; // control file open
inline constexpr int ZAI_STATUS_RUNNING = 2;
inline constexpr int ZAI_STATUS_FINISHED = 3;

// Gender state.
inline constexpr int ZAI_GENDER_UNKNOWN = 0;
inline constexpr int ZAI_GENDER_MAN = 1;
inline constexpr int ZAI_GENDER_WOMAN = 2;

// Fatal error numbers: the record that could not be read.
inline constexpr int ZAI_FATAL_QUESTION = 101;
inline constexpr int ZAI_FATAL_INFO = 102;
inline constexpr int ZAI_FATAL_SKIP = 103;
inline constexpr int ZAI_FATAL_EDIT = 104;
inline constexpr int ZAI_FATAL_JUMP_QUESTION = 109;
inline constexpr int ZAI_FATAL_REPORT = 111;
inline constexpr int ZAI_FATAL_FORMAT = 112;
inline constexpr int ZAI_FATAL_AUTO = 201;
inline constexpr int ZAI_FATAL_KIND = 202;
inline constexpr int ZAI_FATAL_GLOBAL = 301;

// Run-time question flags the loop sets for the screen.
inline constexpr DWORD ZAI_FLAG_BACK = 0x80; // "Previous Question" may be used
inline constexpr DWORD ZAI_FLAG_ANSWERED = 0x100;

inline constexpr char MSG_CANNOT_READ_CONTROL[]
    = "Cannot read the automated interview specifications in file %1.";
inline constexpr char MSG_FATAL_ERROR[]
    = "Terminating due to catastrophic error %u. Try rebuilding the control file.";
inline constexpr char MSG_NO_PUBLIC_KEY[]
    = "Control file is missing public key required for key exchange encryption.";

// Profile place of the probe box's position.
inline constexpr char ZAI_SETTINGS_SECTION[] = "CAPI Settings";
inline constexpr char ZAI_SETTINGS_WINDOW_POS[] = "WindowPos";

// Where the dictionary's header keeps the variables the engine looks up.
namespace zai {
// The gender variable (the header's int before the interviewer); -1 none.
int GenderVariable(const CVekVersDict& dict);
// Identifier n: 0 site, 1 subject, 2 the first qualifier; -1 none.
int IdentifierVariable(const CVekVersDict& dict, int n);
// The variables shared with a launched questionnaire: the qualifiers after the first.
std::vector<UINT> SharedVariables(const CVekVersDict& dict);
} // namespace zai

// One interview. The main frame creates it, calls OpenInterview, CreateScreen
// and ProcessItems, and acts on the end code it leaves.
//
// The loop keeps, on each question's value, the item shown before it and the
// item that followed it, so that Back and "recorded next" retrace the path
// actually taken through skips. Display formats in force are kept on a stack
// so that going back past a format item restores the one before.
//
// Invariants:
//  1. The current index stays within 0 .. item count; every move is clamped there.
//  2. The end code is set once, and every path that sets it stops the loop.
//  3. A question's value is stored and the interview saved before the next
//     item is taken; a failed save aborts the interview.
//  4. Every value set before a saved question (by a jump, an automatic value or
//     a screen) is in the file before that question's crash tail.
class CZaiInt : public CZicDoc, public CEncResumeHost
{
public:
    // pHost outlives the interview.
    explicit CZaiInt(IZaiHost* pHost, ZaiClock clock = ZaiClock::System());
    ~CZaiInt() override;
    CZaiInt(const CZaiInt&) = delete;
    CZaiInt& operator=(const CZaiInt&) = delete;

    // ---- starting (ZaiInt.cpp) ----
    // strControl and strData are paths without extension; strExt the control
    // file's extension with its dot.
    bool OpenInterview(
        const QString& strControl, const QString& strExt, const QString& strData, bool bResume);
    bool LoadScreenSettings();
    bool CreateScreen();
    // The loop; returns when the end code is set, the interview finished,
    // chaining posted its request, or after a fatal error.
    void ProcessItems();

    // ---- navigation (ZaiNavigate.cpp) ----
    bool Navigate(int nResult, bool bReplace, int nAltCode);
    bool JumpToItem(int nCount, bool bReplace, int nAltCode);
    UINT BackToItem(UINT nIndex);
    void RestoreFormat(int nIndex);
    int GetBackTarget(int nIndex);
    void FatalError(int nError);
    void AbortInterview();

    // ---- values and fills (ZaiAutoValue.cpp) ----
    // Fills "&[n]" with variable n's display text (RTF-escaped when bRtf).
    QString SubstituteFills(const QString& strText, bool bRtf);
    // The RTF text as the voice is to read it: each fill escaped as markup
    // text ("&", "<" and ">" as entities), so only the text's own tags are
    // tags. Empty when no fill holds any of the three and the screen shows
    // the text's own tags too: the shown text is then read.
    QString SpokenFills(const QString& strText);
    // The RTF text as the screen shows it: a self-interview's item texts
    // without their speech markup, then the fills as they were typed.
    QString ShownFills(const QString& strText);
    // 0 stored, 2 the expression failed: strError holds the question to ask.
    int ComputeAutoValue(CZicAutoItems* pItem, QString& strError);

    // ---- helpers for the frame and the screen (ZaiIntHelpers.cpp) ----
    QString GetExitPassword() const { return m_Global.m_Interview.strExitPassword; }
    QString GetIdText();
    int GetHelpContext();
    void ShowProbe();
    void EditNotes();
    void ShowImage();
    // The control file's path with its extension replaced by "ARN".
    QString GetDefaultDataPath() const;
    bool RenameDataFile();
    void RevertDataFile();
    void CloseDataFile();
    // Item n as a question record; null when it is not a question or does not read.
    std::unique_ptr<CZicDataItems> ReadItemCallback(UINT n);
    // The edit item's "open a document": a web address, or a regular file that
    // is not executable inside the linked-documents folder.
    bool OpenLinkedDocument(const QString& strPath);
    // Appends a line to the notes log (not when it is closed).
    void AppendNotesLog(const QString& strLine);

    // ---- reports (ZaiReport.cpp) ----
    // The report item in the loop: folder, file name, replace question, writing.
    void WriteReportItem(CZicReportItems* pItem);
    bool WriteSummaryReport(const QString& strPath);

    // ---- chaining (ZaiTransfer.cpp) ----
    // The launch of an edit item, after its move: true when the loop must return.
    bool LaunchQuestionnaire(CZicEditItems* pItem);
    std::unique_ptr<CSavedResponse> GetSavedResponse(UINT nVariable);
    void GetTransferResponses(std::vector<std::unique_ptr<CSavedResponse>>& list);
    bool PutSavedResponse(const CSavedResponse* pResponse);

    // ---- CEncResumeHost (ZaiInt.cpp) ----
    DWORD GetDictFlags() const override;
    QString GetDataPath() const override;
    bool IsDataFileCreatedNow() const override;
    int PickPriorInterview(const std::vector<CPriorEncCopy>& copies) override;
    void CloseDataDoc() override;
    bool OpenDataDoc(const QString& strPath) override;
    void SetResumedFromEncrypted(const QString& strCopy) override
    {
        m_bResumedFromEncrypted = true;
        m_strResumedCopy = strCopy;
    }

    // ---- state ----
    int GetStatus() const { return m_nStatus; }
    // A preview that is quit from outside goes back to "open, not running", so
    // that ending it asks nothing.
    void SetStatus(int nStatus) { m_nStatus = nStatus; }
    int GetEndCode() const { return m_nEndCode; }
    int GetCurrentIndex() const { return m_nCurrent; }
    UINT GetItemCount() const { return m_nItemCount; }
    int GetPrevIndex() const { return m_nPrevious; }
    int GetFurthest() const { return m_nFurthest; }
    int GetGender() const { return m_nGender; }
    void SetGender(int nGender) { m_nGender = nGender; }
    CArnDoc* GetArnDoc() const { return m_pArnDoc.get(); }
    CVekIntData& GetIntData() { return m_IntData; }
    const CZicGlobalItems& GetGlobal() const { return m_Global; }
    IZaiScreen* GetScreen() const { return m_pScreen.get(); }
    CZaiFormatInfo* GetCurrentFormat() const { return m_pFormat.get(); }
    const CZaiFormatStack& GetFormatStack() const { return m_FormatStack; }
    const CRichFontInfo& GetFont(int n) const { return m_Fonts[n - 1]; }
    bool IsResumedFromEncrypted() const { return m_bResumedFromEncrypted; }
    // The encrypted copy the interview was resumed from; it goes once the interview is
    // saved and encrypted anew.
    const QString& GetResumedCopy() const { return m_strResumedCopy; }
    // The preview tool's date for automatic dates (empty: today).
    void SetPreviewDate(const QString& strDate) { m_strPreviewDate = strDate; }
    // The data file name built for this interview (empty: none).
    const QString& GetFinalDataName() const { return m_strFinalDataName; }
    // The text of the data-file-name automatic value; empty when none was computed.
    QString GetFileNameValueText() const;
    void SetFinalDataName(const QString& strName) { m_strFinalDataName = strName; }

protected:
    // SubstituteFills with each fill's display text put through `fill`.
    QString SubstituteFillsWith(const QString& strText, const std::function<QString(const QString&)>& fill);
    // A self-interview whose items are read aloud when they have no recording.
    // A self-interview's texts carry speech markup that its screen leaves out.
    bool ShowsWithoutSpeechMarkup() const { return m_Global.m_Interview.iMode == 4; }
    bool SpeaksItems() const
    {
        return m_Global.m_Interview.iMode == 4 && m_Global.m_Interview.bSpeechFallback != 0;
    }

    // ---- the loop's steps (ZaiInt.cpp); false: the loop returns ----
    bool DoQuestion();
    // Whether the screen at nIndex offers "Previous Question": an earlier
    // question or information screen exists, and for a question, no format
    // item since the question before it turns Previous off.
    bool BackAllowed(int nIndex);
    bool DoInfo();
    bool DoSkip();
    bool DoEdit();
    bool DoFormat();
    bool DoAuto();
    bool DoReport();
    // The gender filter of questions, information screens and reports.
    bool PassedOverByGender(DWORD dwFlags) const;
    void UpdateGender(UINT nVar);
    void WaitForPause();
    void LoadFonts();
    bool LoadBitmapSets();
    bool PrepareResumePosition();
    void FindFirstQuestion();
    void StartAfterTheAnswers();
    // Puts sizes and colours of the current format on the screen (ZaiNavigate.cpp).
    void ApplyFormatToScreen(const CZaiFormatInfo& format, bool bSizes, bool bColors);
    bool OpenNotesLog(const QString& strDataBase);
    // The folder the control file is in, with a trailing separator.
    QString ControlFolder() const;

    IZaiHost* m_pHost;
    ZaiClock m_Clock;
    CZicGlobalItems m_Global;
    int m_nStatus = ZAI_STATUS_NEW;
    int m_nEndCode = 0;
    std::unique_ptr<IZaiScreen> m_pScreen;
    std::vector<std::array<QByteArray, 4>> m_BitmapSets;
    QByteArray m_Texture;
    std::unique_ptr<CArnDoc> m_pArnDoc;
    int m_nCurrent = 0;
    UINT m_nItemCount = 0;
    int m_nPrevious = -1;
    CVekValue* m_pCurValue = nullptr; // owned by m_IntData
    CVekValue* m_pInfoValue = nullptr;
    CVekIntData m_IntData;
    std::unique_ptr<CZicDataItems> m_pCurData;
    std::unique_ptr<CZicInfoItems> m_pCurInfo;
    std::unique_ptr<CZaiFormatInfo> m_pFormat;
    CZaiFormatStack m_FormatStack;
    std::uint64_t m_nPauseUntil = 0; // 0: none
    int m_nFurthest = 0;
    int m_nGender = ZAI_GENDER_UNKNOWN;
    bool m_bReplaceWithSkipCode = false;
    bool m_bNoResumeCompleted = false;
    bool m_bProbeFirstVisit = false;
    int m_nProbeX = -1;
    int m_nProbeY = -1;
    bool m_bWaitCursor = false;
    QFile m_NotesLog;
    bool m_bNotesLogOpen = false;
    // Question, second question, response, probe.
    std::array<CRichFontInfo, 4> m_Fonts;
    CVekValue* m_pFileNameValue = nullptr;
    QString m_strFinalDataName;
    QString m_strPreviewDate;
    QString m_strControlBase; // control path without extension
    QString m_strControlExt;
    QString m_strDataBase; // data path without extension
    bool m_bInitialized = false;
    bool m_bResumedFromEncrypted = false;
    QString m_strResumedCopy;
};
