// CIntCommands, the interview list's commands without windows: their enabling rules, the status marks with
// their corrections-log records, transfer, receipts, conversion, the log user and comments.
#pragma once

#include "common/IntPassword.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <set>
#include <utility>
#include <vector>

class CAuditRecord;
class CLocalWhDoc;
class CVekVersDict;
class CWhDoc;

// List command ids (the main window's menus carry the same numbers).
inline constexpr UINT INTCMD_COPY_TO_WAREHOUSE = 32774;
inline constexpr UINT INTCMD_SHIP = 32775;
inline constexpr UINT INTCMD_POST_RECEIPTS = 32776;
inline constexpr UINT INTCMD_VERSIONS = 32788;
inline constexpr UINT INTCMD_DELETE = 32791;
inline constexpr UINT INTCMD_UNDELETE = 32814;
inline constexpr UINT INTCMD_MARK_SHIPPED = 32815;
inline constexpr UINT INTCMD_MARK_UNSHIPPED = 32816;
inline constexpr UINT INTCMD_CONVERT = 32817;
inline constexpr UINT INTCMD_MARK_VERIFIED = 32827;
inline constexpr UINT INTCMD_MARK_COMPLETE = 32828;
inline constexpr UINT INTCMD_COMPACT = 32830;
inline constexpr UINT INTCMD_DETAILS = 32831;
inline constexpr UINT INTCMD_EDIT_DETAILS = 32833;
inline constexpr UINT INTCMD_SAVE_INTERVIEW = 32839;
inline constexpr UINT INTCMD_OPTIONS = 32841;
inline constexpr UINT INTCMD_ENTER_NAME = 32842;
inline constexpr UINT INTCMD_COMMENTS = 32843;
inline constexpr UINT INTCMD_BUILD_REPORT = 32844;

// Status bits beyond those WhDoc.h names.
inline constexpr UINT WHST_COMPLETE = 0x0002;
inline constexpr UINT WHST_VERIFIED = 0x0008;
inline constexpr UINT WHST_UNVERIFIED = 0x0010;
inline constexpr UINT WHST_ENCRYPTED = 0x0020;
inline constexpr UINT WHST_CHANGED = 0x1000;

// The mode word of a data-entry version.
inline constexpr WORD WHMODE_DATA_ENTRY = 21;

// The status word as an interview is listed, and as the list's commands read it:
// a data-entry interview that is verified counts as complete; one that is not
// counts as unverified and not complete, whatever its stored word says.
UINT ListedStatus(UINT nStatus, WORD wMode);

// Messages of the list commands.
inline constexpr char MSG_CANNOT_MODIFY[] = "Unable to modify values."; // 253
inline constexpr char MSG_LOG_STORE_FAILED[] = "Unable to record change in data corrections log."; // 275
inline constexpr char MSG_NAME_REQUIRED[]
    = "User name must be entered before you can modify data file."; // 279
inline constexpr char MSG_REASON_DEL_REQUIRED[] = "Reason required for delete/undelete operation."; // 280
inline constexpr char MSG_NAME_REQUIRED_LOG[]
    = "User name must be entered before you can update data corrections log."; // 281
inline constexpr char MSG_CHANGE_REFUSED[]
    = "The change was not made: it could not be recorded in the data corrections log.";

// What the list's commands ask of the user. The window layer implements it with
// dialogs; tests script it.
class IIntCmdHost
{
public:
    virtual ~IIntCmdHost() = default;
    // The modify-password dialog for a version, which checks the password against
    // the version's entry itself: false when cancelled. strUser comes in as the
    // current log user and may be changed there; bNameRequired asks for one.
    virtual bool AskModifyPassword(const QString& strVersionName, const CIntPassword& entry,
        bool bNameRequired, QString& strPassword, QString& strUser)
        = 0;
    // "User Name for Data Corrections Log": false when cancelled.
    virtual bool AskUserName(bool bRequired, QString& strUser) = 0;
    // "Data Corrections Log Update": the reason of a delete/undelete; false when cancelled.
    virtual bool AskReason(QString& strReason) = 0;
    // The comment to insert into the log; false when cancelled.
    virtual bool AskComments(QString& strComments) = 0;
};

// Which list the command runs in and what the application has open.
struct IntCmdContext
{
    bool bWarehouseList = false;
    bool bWarehouseOpen = false;
    bool bShipmentOpen = false;
    // Standard version of the warehouse (for Convert); -1 none.
    int iStandard = -1;
};

// One session's list commands: the log user and the versions whose modify password
// was given are kept for the session, never in a file.
class CIntCommands
{
public:
    explicit CIntCommands(IIntCmdHost& host);

    // Whether command nID is enabled for the selected entries of pDoc.
    static bool IsEnabled(
        UINT nID, CWhDoc* pDoc, const std::vector<UINT>& selected, UINT nRows, const IntCmdContext& ctx);
    // The Delete key: Delete when some selected is not deleted, else Undelete; 0 when neither.
    static UINT DeleteKeyCommand(CWhDoc* pDoc, const std::vector<UINT>& selected);

    // The session's log user.
    const QString& GetUser() const { return m_strUser; }
    void SetUser(const QString& strUser) { m_strUser = strUser; }

    // The version of entry nEntry must exist; its modify password (once per session),
    // then the user name when the file requires one. False (and nothing changed)
    // when refused.
    bool ReadyToModify(CWhDoc* pDoc, UINT nEntry);
    // Whether strPassword is the version's update password.
    static bool CheckUpdatePassword(const CVekVersDict& dict, const QString& strPassword);

    // Runs one list command (delete, undelete or a mark) over the entries. Returns
    // how many entries changed; stops at the first refusal or failure.
    UINT RunCommand(UINT nID, CWhDoc* pDoc, const std::vector<UINT>& entries);
    // status = (status without nRemove) with nAdd, after the side rules; a command
    // either adds or removes the deleted bit, never both.
    UINT ChangeStatus(CWhDoc* pDoc, const std::vector<UINT>& entries, UINT nAdd, UINT nRemove);

    // Copies the entries of pSource into pTarget (shipment or warehouse) and marks the sources.
    UINT Transfer(CWhDoc* pSource, CWhDoc* pTarget, const std::vector<UINT>& entries);
    // Posts the receipt's entries into the warehouse: the same live interview is
    // marked transferred, the receipt's entry deleted.
    UINT Receive(CWhDoc* pReceipt, CLocalWhDoc* pWarehouse, const std::vector<UINT>& entries);
    // Converts the entries to the standard version; stops at a failure or a cancel.
    UINT Convert(CLocalWhDoc* pWarehouse, const std::vector<UINT>& entries);

    // Enter Name; false when cancelled.
    bool EnterName(CWhDoc* pDoc);
    // Insert Comments: a non-empty comment becomes a log record (flags 8).
    bool InsertComments(CWhDoc* pDoc);

    // The clock the records and dates take (tests fix it).
    void SetClock(std::function<DWORD()> clock) { m_clock = std::move(clock); }
    DWORD Now() const;

private:
    bool NeedUserName(CWhDoc* pDoc, const char* pszMessage);
    // Rewrites entry nEntry's status (and the dates the status rules move), then
    // stores pRecord; when the record cannot be stored the entry keeps its old state.
    bool WriteStatus(CWhDoc* pDoc, UINT nEntry, UINT nStatus, CAuditRecord* pRecord, int nDateOut);

    IIntCmdHost& m_host;
    QString m_strUser;
    // By file path and version: a document pointer could be reused by another file.
    std::set<std::pair<QString, UINT>> m_modifyGiven;
    std::function<DWORD()> m_clock;
};

// The text of a status word's marks in the log: "Deleted, Shipped, Complete", ...
QString IntStatusMarks(UINT nStatus);
