// CArnDoc, the data file of the interview programs: crash tail, working copy, resume choices and file naming.
#pragma once

#include "common/IntDoc.h"
#include "common/VekVersion.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CVekIntData;
class CVekVersDict;

inline constexpr DWORD ARN_CRASH_MARKER = 0xFAFAFAFA;
inline constexpr LONG ARN_EXTRA_TRAILER = -2; // an automated-interview file has no warehouse trailer
inline constexpr int ARN_CMD_RESUME = 31243; // the main window's "resume a prior interview" command
// A generated file name of this many characters or more is refused.
inline constexpr int ARN_NAME_LIMIT = 261;

// The status bits that keep an interview out of the resume picker.
inline constexpr UINT ARN_STATUS_HIDDEN = 0x4000;

// One row of the prior-interview picker.
struct ArnPriorInterview
{
    UINT nInterview = 0; // index in the file; what the picker hands back
    QString strIds; // identifier text of the directory entry
    DWORD dwStartTime = 0;
    DWORD dwEndTime = 0;
    UINT nStatus = 0;
};

// The interview dialogs the data document needs; the window layer implements them
// ("Last Session", the "Pending Interviews" picker, the main window's command), tests
// script them.
class IArnDocDialogs
{
public:
    enum class LastSession { Cancel, Resume, Discard };

    virtual ~IArnDocDialogs() = default;
    // "An interrupted interview is pending from your last session. ..."
    virtual LastSession AskLastSession() = 0;
    // Shows the rows; bNoCompleted keeps completed ones hidden. Returns the chosen
    // row's interview index, or -1 for Cancel.
    virtual int PickInterview(const std::vector<ArnPriorInterview>& rows, bool bNoCompleted) = 0;
    // Posts ARN_CMD_RESUME to the main window.
    virtual void PostResumeCommand() = 0;
};

// The automated-interview data file (".ARN").
//
// Beyond CIntDoc's layout:
//   extra trailer   LONG -2 (value tag 0xB205)
//   crash tail      8 raw bytes {DWORD 0xFAFAFAFA, DWORD offset of the current interview's
//                   0xB106 header block}, appended and flushed after every saved question
//
// Invariants:
//  1. The 8 bytes right before a current interview's header block are a regular tail
//     {0x51CFCFD0, trailer offset} whose trailer ends there and whose end blocks read:
//     WriteIntHeader writes the end blocks first whenever the file does not already end so
//     (new file, new version, a file ending in a crash tail or in the residue of a cut write,
//     a file opened through the block scan).
//  2. Blocks of the current interview are only appended after its header, so the bytes from
//     the header to the end hold its value blocks, crash tails and at most one cut block.
//  3. The latest valid tail counts: a regular one means no interview is pending (or one whose
//     header follows it), a crash tail means the interview it points at is pending. A crash
//     tail is valid only when it points at a header block with invariant 1's tail before it.
//     A lost tail is looked for in the last 2048 bytes only; without one, a file holding any
//     interview block goes to recovery, so it never opens as empty.
//  4. A recovered file is never closed with end blocks unless an interview was started in it,
//     since regular end blocks after the crash tail would hide the pending interview.
//  5. A resumed interview keeps its number: its header and trailer carry it, and its directory
//     entry takes the new trailer, so the file never holds two entries for one interview.
class CArnDoc : public CIntDoc
{
public:
    CArnDoc();
    ~CArnDoc() override;

    // Base + ".ARN", or + ".ARNtemp" for a working copy (rescuing a left-over one first).
    bool OpenDataFile(const QString& strBasePath, bool bWorkingCopy);
    // Moves a left-over working copy to "<name> MissingID <date time>.ARN" in its folder;
    // the new path goes to strNewPath.
    bool RescueWorkingCopy(QString& strNewPath);

    void DeleteContents() override;
    bool ReadEndBlocks(platform::File* pFile) override;
    bool RecoverFile(platform::File* pFile) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;
    bool WriteIntHeader() override;
    bool ReadIntHeader(UINT& nIndex, DWORD& dwStartTime, tagQVERSION& version) override;
    bool WriteInterview() override;

    // The crash tail after a saved question.
    bool SaveInterview();
    // Closes keeping what was written (a recovered file that nothing started in is left as it
    // is; a working copy that no interview began in goes).
    void CloseFile();
    // Abandons the current interview: a file created now or a working copy is removed,
    // any other is cut back to its size at opening with its times restored.
    void RevertFile();

    // Binds, chooses between new, pending and prior interviews, and starts. strControlPath
    // is the control file without its extension.
    bool PrepareInterview(const QString& strControlPath, bool bResume, bool bNoCompleted, CVekVersDict* pDict,
        CVekIntData* pIntData);
    void ShowResumeMessage(DWORD dwTime);

    // The final name of a per-interview data file in the data file's folder:
    // "<title> <ids> <date> <time>.ARN". strAutoName (a data-file-name automatic value)
    // replaces it when not empty. now: the current time, or nothing when it cannot be had.
    bool MakeDataFileName(const QString& strControlTitle, const QString& strIdText,
        const std::optional<QDateTime>& now, const QString& strAutoName, QString& strName);

    // A text made safe as part of a file name: control characters and / \ < > * ? : " |
    // left out.
    static QString StripNameCharacters(const QString& strText);
    // Every character that is not a digit replaced by "_".
    static QString DigitsOnly(const QString& strText);
    // The user's short date (day, month, year in the locale's order) and 24-hour time
    // without seconds, each through DigitsOnly.
    static QString NameDate(const QDate& date);
    static QString NameTime(const QTime& time);

    void SetDialogs(IArnDocDialogs* pDialogs) { m_pDialogs = pDialogs; }
    // The interview program's mode (3 personal interview, 4 self-interview): which profile
    // key names the control file used last.
    void SetMode(int nMode) { m_nMode = nMode; }

    bool IsCreatedNow() const { return m_bCreatedNow; }
    bool IsRecovered() const { return m_bRecovered; }
    bool IsWorkingCopy() const { return m_bWorkingCopy; }
    DWORD GetHeaderOffset() const { return m_dwHeaderOffset; }
    UINT GetStartItem() const { return m_nStartItem; }
    void SetStartItem(UINT nItem) { m_nStartItem = nItem; }
    int GetPriorInterview() const { return m_iPriorInterview; }
    const QString& GetOpenPath() const { return m_strOpenPath; }

private:
    struct TailInfo
    {
        std::int64_t pos = -1; // where the tail starts
        bool bCrash = false;
        DWORD dwOffset = 0; // trailer offset (regular) or header offset (crash)
    };

    bool OpenFileAt(const QString& strPath, bool bCreate);
    bool ReadRegularEnd(platform::File* pFile, std::int64_t length);
    std::optional<TailInfo> TailAt(platform::File* pFile, std::int64_t pos, std::int64_t length);
    std::optional<TailInfo> FindLatestTail(platform::File* pFile);
    bool IsRegularTrailer(platform::File* pFile, DWORD dwTrailer, std::int64_t tailPos);
    bool IsHeaderBlock(platform::File* pFile, DWORD dwOffset, std::int64_t limit);
    bool EndsInRegularTail();
    // Whether the interview header block at dwOffset lies before `limit` with a regular
    // tail ending right before it: what a crash tail must point at.
    bool IsPendingHeader(platform::File* pFile, DWORD dwOffset, std::int64_t limit);
    // Whether the file holds an interview start or trailer block anywhere.
    bool HoldsInterviewBlocks(platform::File* pFile);
    bool SelectVersion(const QString& strControlPath, CVekVersDict* pDict);
    bool StartNewInterview(CVekVersDict* pDict, CVekIntData* pIntData);
    bool ResumePending(CVekVersDict* pDict, CVekIntData* pIntData);
    bool ResumePrior(bool bNoCompleted, CVekVersDict* pDict, CVekIntData* pIntData);
    // Reads the value blocks of the interview whose header is at dwHeader into pIntData;
    // the last item reached, or -1 when they do not read.
    int ReadPendingValues(DWORD dwHeader, CVekIntData* pIntData);
    bool IsLastControlFile(const QString& strControlPath) const;
    // The control file (path and extension) whose installed keys the versions take.
    QString ControlFileName(const QString& strControlPath) const;
    static QString TimeText(DWORD dwTime);

    QString m_strOpenPath;
    bool m_bCreatedNow = false;
    bool m_bRecovered = false;
    bool m_bWorkingCopy = false;
    bool m_bStarted = false; // an interview was started in this file since it was opened
    bool m_bInterviewOpen = false; // begun (or resumed) and not yet written with its trailer
    // Opened through the block scan: the end blocks in the file did not read, whatever its
    // last 8 bytes look like, until this document has written its own.
    bool m_bEndsUnread = false;
    QString m_strBasePath;
    DWORD m_dwHeaderOffset = 0;
    UINT m_nStartItem = 0;
    int m_iPriorInterview = -1;
    QString m_strOpenError; // message 23081 for this path
    // File status at opening, for RevertFile.
    std::int64_t m_nOpenLength = 0;
    QDateTime m_openModified;
    QDateTime m_openAccessed;
    int m_openPermissions = 0;
    bool m_bHaveStatus = false;
    IArnDocDialogs* m_pDialogs = nullptr;
    int m_nMode = 3;
};
