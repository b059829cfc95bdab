// CKetFormModel, the entry form without its windows: the question lines, the fields and bookmarks, and the
// field state machine (commit, refuse, move, verify, reset) that the entry view drives.
#pragma once

#include "dataentry/KetInt.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <vector>

// One line of text on the form.
struct CKetQues
{
    int x = 0;
    int y = 0;
    int width = 0;
    QString text;
};

// One entry field. The text is what the field's edit shows; the edit is made from
// it and writes typing back into it, so the state machine never needs a window.
struct CKetField
{
    WORD wFlags = 0; // ZEC_FLAG_*
    int nRecord = 0; // the control-file row of its question
    int nMode = KETMODE_ENTER;
    int nVar = -1;
    int nField = 0;
    int nFirstOfQuestion = 0;
    bool bChanged = false;
    bool bJumped = false;
    // A part of a date, time or span that may be left empty: the code an empty
    // part is keyed as; -1 when the part must be keyed.
    LONG lEmptyCode = -1;
    bool bValuePart = false; // a part of a date, time or span
    bool bListItem = false; // an item of a check list
    int y = 0;
    int width = 0;
    QString strText;
};

// Bookmark for scrolling: the band's rebuild starts at the last one above it.
struct CKetReference
{
    int y = 0;
    int nQues = 0;
    int nField = 0;
};

// The form's measures in the form font.
struct KetMetrics
{
    int nLineHeight = 30;
    int nCharUnit = 10;
    int nFirstLine = 15;
    int nMaxQuesChars = 96;
    // The width of a text in the form font; by default ten units a character.
    std::function<int(const QString&)> textWidth;
    // What an edit takes beside its text: frame and margins.
    int nEditPadding = 0;
};

// Code menu commands (the menu's command ids).
inline constexpr UINT ID_CODE_DONT_KNOW = 32775;
inline constexpr UINT ID_CODE_REFUSED = 32776;
inline constexpr UINT ID_CODE_NOT_APPLICABLE = 32777;
inline constexpr UINT ID_CODE_SHOW_LIST = 32778;
inline constexpr UINT ID_CODE_CHECK_MARK = 32783;
inline constexpr UINT ID_CODE_CLEAR = 32791;
inline constexpr UINT ID_CODE_COMMENTS = 32793;
inline constexpr UINT ID_CODE_MISSING = 32795;

inline constexpr char MSG_KET_VERIFY_CHECK[]
    = "Verification check.  Press OK then re-enter the correct value.";

// The form and its field state machine. It lays out each question the controller
// hands it, and turns the operator's leaving of a field and the Code commands into
// commits to the controller. The window side hears of it through the callbacks.
class CKetFormModel : public CKetForm
{
public:
    explicit CKetFormModel(CKetInt* pKet, KetMetrics metrics = {});

    // CKetForm
    int AddQuestion(UINT nRecord, const CZecDataItems& items) override;
    void RefreshQuestion(int nFirstField) override;
    int GetFieldCount() const override { return static_cast<int>(m_Fields.size()); }

    // Options from the control file's global items.
    void SetOptions(bool bAutoTab, bool bShowVerifyMessage, bool bShowAllCodes);
    // Form height: the last line and three line heights.
    int GetFormHeight() const;
    // Form width: as far as the widest question line or field reaches, and 90
    // of the font's "W" at least.
    int GetFormWidth() const;

    // Starts the form at the record's first field (record 0: field 0).
    void GoToRecord(UINT nRecord);
    // The interview starts: the checks run from the first row when nResume is 0.
    void StartInterview(UINT nResume);
    void GoToField(int n);
    // The operator leaves the current field; false when the form stays.
    bool LeaveField(bool bForward);
    // KETSET_* of committing typed text to the current field.
    int CommitField(const QString& strText);
    // A special (KETSPEC_*) committed and, when stored, the form moves on.
    int CommitSpecial(int nCode);
    // Commits the current field when it was changed, then leaves it forward;
    // false when the commit failed.
    bool CommitPending();
    void ResetLaterFields(int nCurrent, int nFurthest);
    // Typing in the current field (never the model's own writes).
    void TextEdited(int nField, const QString& strText);
    // A click into a field makes it current without moving anything else.
    void FocusField(int nField);

    bool IsCommandEnabled(UINT nCommand) const;
    void RunCommand(UINT nCommand);

    // The text a field's edit shows when made: empty in verify mode for a field at
    // or past the furthest reached that is not exempt from verification.
    QString DisplayText(int nField);
    // The edit of a field is enabled.
    bool IsFieldEnabled(int nField) const;

    const std::vector<CKetQues>& GetQuestions() const { return m_Ques; }
    const std::vector<CKetField>& GetFields() const { return m_Fields; }
    std::vector<CKetField>& Fields() { return m_Fields; }
    const std::vector<CKetReference>& GetReferences() const { return m_Refs; }
    int GetCurrent() const { return m_nCurrent; }
    int GetFurthest() const { return m_nFurthest; }
    const KetMetrics& GetMetrics() const { return m_Metrics; }
    CKetInt* GetKet() const { return m_pKet; }
    CVekVar* VarOf(int nField) const;

    // Window side.
    std::function<void()> onBeep;
    std::function<void(int nField)> onSelectAll; // the whole text of the field selected
    std::function<void(int nField)> onFieldChanged; // text or enabling of the field changed
    std::function<void(int nField)> onShowField; // scroll to the field and focus it
    std::function<void()> onComplete; // the interview is complete
    std::function<void()> onFatal; // a control-file row did not read: the program ends
    // The code list of the current field: the chosen code as text, empty for Cancel.
    std::function<QString()> onPickCode;
    // The comments of the current field's variable.
    std::function<void()> onComments;
    // Runs a command once the current event is done (the code list that a field
    // opens by itself); without it the command runs at once.
    std::function<void(UINT nCommand)> onPostCommand;
    // Asked before the operator's first change to an interview: false keeps it unchanged.
    std::function<bool()> onMayChange;

private:
    bool IsReadOnly() const;
    bool MayChange();
    void Beep();
    void SelectAll(int n);
    void SetText(int n, const QString& strText);
    QString Clean(const CKetField& f, const QString& strText) const;
    int StoreSpecial(int nCode);
    int StoreText(const QString& strText);
    void MoveOn(bool bLastPart);
    bool PartsDisagree(int n) const;
    int LastOfQuestion(int n) const;
    int FieldOfRecord(UINT nRecord) const;
    void SpecialCommand(int nCode);
    bool StorePartsSpecial(int nFrom, int nCode);
    bool ListAllows(int n, int nSpecial) const;
    void MarkAndShow(const QString& strText);
    QString CodeText(LONG lValue) const;

    // A question line's width: its text in the form font at least.
    int QuestionWidth(const QString& strText) const;

    CKetInt* m_pKet;
    KetMetrics m_Metrics;
    std::vector<CKetQues> m_Ques;
    std::vector<CKetField> m_Fields;
    std::vector<CKetReference> m_Refs;
    int m_y = 0;
    int m_nCurrent = 0;
    int m_nFurthest = 0;
    bool m_bAutoTab = false;
    bool m_bShowVerifyMessage = false;
    bool m_bShowAllCodes = false;
    bool m_bLastFinished = true; // the last commit finished a question
    // The last verification mismatch: field and text, or field and special.
    int m_nMismatchField = -1;
    QString m_strMismatch;
    int m_nMismatchSpecial = -1;
    bool m_bWriting = false; // the model writes into a field: not typing
};
