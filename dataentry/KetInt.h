// CKetInt, the data-entry controller that stores keyed fields and runs the control file's checks; CKetLog,
// the verification log.
#pragma once

#include "common/VekNumValue.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"
#include "platform/Prompt.h"
#include "platform/Types.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CPelDoc;
enum class PelStore;
class CVekIntData;
class CVekVar;
class CVekVersDict;

// Operating modes (the same numbers as the data document's).
inline constexpr int KETMODE_ENTER = 0;
inline constexpr int KETMODE_VERIFY = 1;
inline constexpr int KETMODE_BROWSE = 2;

// Entry states of an interview.
inline constexpr int KETSTATE_NEW = 1;
inline constexpr int KETSTATE_PART_ENTERED = 2;
inline constexpr int KETSTATE_ENTERED = 3;
inline constexpr int KETSTATE_PART_VERIFIED = 4;
inline constexpr int KETSTATE_VERIFIED = 5;

// What SetValue and SetMissing give the form.
inline constexpr int KETSET_REFUSED = 0; // nothing stored; the operator has been told
inline constexpr int KETSET_STORED = 1;
inline constexpr int KETSET_MISMATCH = 2; // verify mode: differs from the first keying

// Specials as the form commits them.
inline constexpr int KETSPEC_MISSING = 0;
inline constexpr int KETSPEC_DONT_KNOW = 1;
inline constexpr int KETSPEC_REFUSED = 2;
inline constexpr int KETSPEC_NOT_APPLICABLE = 3;

// RunChecks after a control-file row that does not read: the message has been
// shown and the program must end.
inline constexpr int KET_FATAL = -1;

inline constexpr char MSG_KET_CANNOT_READ[] = "Cannot read the KET Control File %1.";
inline constexpr char MSG_KET_READ_ERROR[]
    = "Error reading the KET Control File %1.  The program will shut down.";
inline constexpr char MSG_KET_FORCE_INVALID[]
    = "The entered value entered is not valid for this field.  Do you want to change it anyway?";
inline constexpr char MSG_KET_LOG_OPEN[] = "Unable to open verification log %s.";
inline constexpr char MSG_KET_LOG_WRITE[]
    = "Unable to write to the verification log %1.  The change has not been stored.";
inline constexpr char MSG_KET_LOG_BEHIND[]
    = "Unable to write to the verification log %1.  The lines are kept and tried again later.";
inline constexpr char MSG_KET_NO_COMBINE[]
    = "The parts you have entered do not combine into a valid value for this item.";

// The verification log: UTF-16LE lines beside the data file, named like it with
// the extension ".log". It is only ever appended to; a new or empty log first
// gets the byte-order mark. A new log is readable by its owner only, since it
// names the variables that were changed.
//
// The line of a change says that the data file holds the change, so it waits
// until it does: a line queued as a change goes out once the interview that
// carries the change has been written (PelStore::Written) and the end blocks
// that name it are in the file (PelStore::Complete); changes given up take their
// lines with them. Other lines follow in order behind any line that waits. A
// process killed in between leaves a change in the file without its line, never
// a line without its change.
class CKetLog
{
public:
    // The log's path for a data file: the extension replaced by ".log".
    static QString PathFor(const QString& strDataPath);

    bool Open(const QString& strDataPath);
    // Writes what may go out and drops the lines whose changes never reached the file.
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    QString GetPath() const { return m_file.fileName(); }
    // Appends the text as UTF-16LE and flushes; false when not all of it was
    // written, and then none of it stays in the log.
    bool Append(const QString& strText);

    // A line in its turn: bChange waits for its change to reach the data file.
    // False when a line that was free to go could not be written (it stays queued).
    bool Queue(const QString& strLine, bool bChange);
    // What the data document did with the current interview's changes; false
    // when lines it set free could not be written (they stay queued).
    bool Stored(PelStore what);
    // Writes the queued lines that wait for nothing, in order; false when they
    // could not be written (they stay queued for the next try).
    bool WriteReady();
    // Lines not yet in the log.
    int GetQueuedCount() const { return static_cast<int>(m_queue.size()); }

private:
    enum class LineState {
        Free, // written as soon as the lines before it are
        Waiting, // its change is not in the data file yet
        Written, // its change is written; the end blocks naming it are not
    };
    struct QueuedLine
    {
        QString strLine;
        LineState state;
    };

    QFile m_file;
    std::vector<QueuedLine> m_queue;
};

// The entry form as the controller sees it; the entry view implements it.
class CKetForm
{
public:
    virtual ~CKetForm() = default;
    // Lays out the question of data record nRecord; returns the index of its first field.
    virtual int AddQuestion(UINT nRecord, const CZecDataItems& items) = 0;
    // Shows again the question whose first field is nFirstField after a jump passed it.
    virtual void RefreshQuestion(int nFirstField) = 0;
    virtual int GetFieldCount() const = 0;
};

// The data-entry controller. It holds the open control file (this document) and
// its global items, the data document with the current interview, and turns
// each keyed field into a stored value, running the skips, edit checks and
// automatic values between questions.
//
// Verify mode keys an interview a second time: a difference from the first
// keying is reported as a mismatch and stored only when the operator insists,
// and every value the controller changes there gets a line in the verification
// log. With a data document the line is queued and goes out once the data file
// holds the change (CKetLog); without one it is written at once. A change is not
// made while the log is not open, nor when its line cannot be written at once.
class CKetInt : public CZecDoc
{
public:
    CKetInt();
    ~CKetInt() override;

    // Opens the control file and reads its global items, every row and every
    // variable of its dictionary, so that a damaged file is refused before a data
    // file is made from it; a failure shows "Cannot read the KET Control File %1."
    // and closes the file.
    bool OpenControlFile(const QString& strPath);
    // The same on a file already open (an in-memory file for fuzzing).
    bool OpenControlFileOn(std::unique_ptr<platform::File> file);
    const CZecGlobalItems& GetGlobalItems() const { return *m_pGlobal; }

    // The data document; its dictionary in use and current interview are the
    // ones keyed. Its mode becomes the controller's mode, and what it stores
    // releases the verification log's waiting lines (the previous document is
    // let go; it must still exist).
    void SetDataDoc(CPelDoc* pDoc);
    CPelDoc* GetDataDoc() const { return m_pDataDoc; }
    // Without a data document: the dictionary and the interview record bound to it.
    void SetData(CVekVersDict* pDict, CVekIntData* pValues, const QString& strDataPath = {});
    void SetForm(CKetForm* pForm) { m_pForm = pForm; }

    int GetMode() const { return m_nMode; }
    void SetMode(int nMode) { m_nMode = nMode; }

    // Variables come from the data file's dictionary in use, not the control file's.
    CVekVar* GetVarInfo(UINT nIndex);
    void ReleaseVar(int nIndex);

    // The verification log beside the data file; failure shows
    // "Unable to open verification log %s." (warning).
    bool OpenVerificationLog(const QString& strDataPath);
    // Closing drops the lines of changes that never reached the data file.
    void CloseVerificationLog() { m_pLog->Close(); }
    CKetLog& GetLog() { return *m_pLog; }
    // "Verifying " and the interview's identifier text, at the start of each
    // interview verified (after any line still waiting for the file).
    bool LogVerifying(const QString& strIdentifiers);

    // Walks the control file's data records and lays each out on the form,
    // remembering the index of its first field in the row's data word.
    bool BuildForm(CKetForm* pForm);
    // "&[n]" becomes the display text of variable n, or "Question " and its
    // second text when it holds no value; any other "&" is dropped.
    QString ExpandFills(const QString& strText);

    // The record of the question being keyed and its variable (the form follows
    // the operator's field with it).
    void SetCurrentRecord(UINT nRecord) { m_nCurRecord = nRecord; }
    UINT GetCurrentRecord() const { return m_nCurRecord; }
    void SetCurrentVar(int nVar) { m_nCurVar = nVar; }
    int GetCurrentVar() const { return m_nCurVar; }
    UINT GetFurthestRecord() const { return m_nFurthest; }
    void SetFurthestRecord(UINT nRecord) { m_nFurthest = nRecord; }
    // The furthest record the second keying (verify mode) has reached: kept apart
    // from the first keying's, whose fields past it have not been checked.
    UINT GetVerifiedRecord() const { return m_nVerified; }

    // Typed text of a field: KETSET_*. ".D", ".R", ".N" (any case) and "." go to
    // SetMissing. bForce is the operator's insistence in verify mode (a second
    // keying of a mismatch, or a field exempt from verification).
    int SetValue(CVekVar* pVar, const QString& strText, bool bForce, bool bLastField);
    // A special (KETSPEC_*): KETSET_*.
    int SetMissing(CVekVar* pVar, int nSpecial, bool bForce);
    // The special a typed text stands for: ".D", ".R", ".N" (any case, blanks
    // around ignored) and "." give their KETSPEC_*; any other text -1.
    static int SpecialOfText(const QString& strText);

    // After the last field of the current question: walks the rows that follow
    // and returns the form field at which entry continues; the field count when
    // the interview is complete; KET_FATAL when a row does not read.
    int RunChecks();
    // The same walk from row nRow, without a question just answered (the start
    // of an interview).
    int RunChecksFrom(UINT nRow);
    // Jumps over nCount rows from nFirstRow: an empty, missing (or, with
    // bOverwrite, any) variable is set skipped, and automatic values are computed.
    // False when a row does not read.
    bool SkipRecords(UINT nFirstRow, int nCount, bool bOverwrite, bool bSecondKind);

    // Entry state (KETSTATE_*) from an interview status word; the deleted bit is kept apart.
    static int StateOfStatus(UINT nStatus);
    // The completion code EndInterview takes for a state (the state itself) with the deleted bit.
    static int CodeOfState(int nState, bool bDeleted);
    // Takes the current interview's state and furthest record (its last element).
    // The last element is the first keying's furthest record until verification
    // begins, and from then on the verification's: verification only starts on a
    // fully entered interview, so the first keying's point is then the form's end
    // and needs no field of its own in the data file.
    void SetStatus();
    int GetState() const { return m_nState; }
    bool IsDeletedInterview() const { return m_bDeleted; }
    // Interview complete: fully entered in enter mode, fully verified in verify mode.
    void CompleteStatus();
    // Writes the state and the furthest record back into the interview when the
    // interview changed (EndInterview): once verification has begun, the furthest
    // record verified; nothing in browse mode.
    void StoreStatus();

    // The operator interface beside the prompt service: the error beep and the
    // edit-check dialog (true: Ignore). The defaults do nothing and ask the
    // prompt service (OK/Cancel, where Ignore is the answer Ignore).
    void SetBeep(std::function<void()> beep) { m_beep = std::move(beep); }
    void SetEditCheckDialog(std::function<bool(const QString& strMessage)> dlg)
    {
        m_editDlg = std::move(dlg);
    }

    // The message of a ValidateForDE status for a variable.
    static QString StatusMessage(int nStatus, const CVekVar* pVar);

private:
    CVekVersDict* Dict() const;
    CVekIntData* Values() const;
    QString DataPath() const;
    void Beep();
    void MarkModified();
    bool AllowsSpecial(const CVekVar* pVar, int nSpecial) const;
    void StoreSpecial(CVekVar* pVar, int nSpecial);
    bool SameAsFirst(const CVekVar* pVar, int nSpecial) const;

    int EnterValue(CVekVar* pVar, const QString& strText, bool bLastField);
    int VerifyValue(CVekVar* pVar, const QString& strText, bool bForce, bool bLastField);
    // Shows a refused status, or for 11 and 12 asks; true when the value may be stored forced.
    bool AcceptWarning(CVekVar* pVar, int nStatus);

    // Verification log lines; false when the line could not be written.
    bool LogChange(const CVekVar* pVar, const QString& strOld, const QString& strNew, bool bInvalid);
    bool LogMissing(const CVekVar* pVar, const QString& strOld);
    // A change's line: false when it can be neither queued nor written.
    bool LogLine(const QString& strLine);
    // A line of no change, in its turn.
    bool LogNote(const QString& strLine);
    void ReportLogBehind();
    bool ReadsWhole();
    // What both opens do once the base document has opened (bOpened) or not.
    bool FinishControlOpen(bool bOpened, const QString& strPath);
    bool LogEditIgnored();
    bool IsReadProtected() const;

    int Walk(UINT nRow);
    int FieldOfRecord(UINT nRecord);
    int EndOfForm();
    int Fatal();
    // An automatic value computed and stored; in verify mode a change is logged.
    void ComputeAuto(const CZecAutoItems& items);
    LOGVALUE Evaluate(const CExpr& expr);
    void SkipVariable(CVekVar* pVar, bool bOverwrite, bool bSecondKind);

    std::unique_ptr<CZecGlobalItems> m_pGlobal;
    CPelDoc* m_pDataDoc = nullptr;
    CVekVersDict* m_pDataDict = nullptr;
    CVekIntData* m_pDataValues = nullptr;
    QString m_strDataPath;
    CKetForm* m_pForm = nullptr;
    int m_nMode = KETMODE_ENTER;
    UINT m_nCurRecord = 0;
    int m_nCurVar = -1;
    UINT m_nFurthest = 0;
    UINT m_nVerified = 0;
    int m_nState = KETSTATE_NEW;
    bool m_bDeleted = false;
    UINT m_nStoredStatus = 0;
    UINT m_nStoredLast = 0;
    // Shared with the data document's store hook, which must not outlive it.
    std::shared_ptr<CKetLog> m_pLog;
    std::function<void()> m_beep;
    std::function<bool(const QString&)> m_editDlg;
};
