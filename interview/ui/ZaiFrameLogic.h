// The main frame's decisions in plain code: what an end code leads to, the end-of-interview flow and file
// names.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <functional>
#include <optional>

// What the frame does once the item loop has returned.
enum class ZaiEndAction {
    Nothing, // end code 0: the interview stays
    Complete, // 31233: end it, then ask whether to go on with another
    ChooseNew, // 31234: free it, then choose a questionnaire
    Stop, // 31238: free it, the frame stays open
    CloseFrame, // anything else (aborted, closed): the frame closes
};

// The questions of the end of an interview, by string id.
inline constexpr UINT IDS_TERMINATE_INTERVIEW = 23084;
inline constexpr UINT IDS_SAVE_DATA = 23085;
inline constexpr UINT IDS_CONTINUE_ANOTHER = 23086;
inline constexpr UINT IDS_SAVE_FAILED_RETRY = 23087;
inline constexpr UINT IDS_DELETE_INTERVIEW = 23090;
inline constexpr UINT IDS_CONTINUE_NEW = 23337;

// The control file's wishes at the end of an interview.
struct ZaiEndSettings
{
    bool bHasExitPassword = false;
    bool bAlwaysSave = false; // data is always kept: no save-or-discard question
    bool bSummaryReport = false;
    bool bEncryptedCopy = false;
    bool bGeneratesNames = false;
};

// What the end of an interview asks before it saves.
struct ZaiEndPlan
{
    bool bRevertOnly = false; // nothing was shown yet: revert with no prompts
    bool bAskPassword = false;
    bool bAskSave = false;
};

// What follows the save.
struct ZaiAfterSave
{
    bool bSummaryReport = false;
    bool bEncryptedCopy = false;
    bool bRename = false;
};

enum class ZaiSaveChoice { Save, Discard };

namespace ZaiFrameLogic {

ZaiEndAction EndCodeAction(int nEndCode);

// The question after a completed interview: 23337 when it was resumed, else 23086.
UINT CompletionQuestion(bool bResumed);

ZaiEndPlan PlanEnd(int nStatus, bool bLaunchPending, const ZaiEndSettings& settings);

// 23085 "save?"; No leads to 23090 "delete?", whose No asks 23085 again.
// bYes(id) answers one question. Gives up after nMaxRounds rounds with Save,
// the answer that loses nothing.
ZaiSaveChoice AskSaveOrDiscard(const std::function<bool(UINT nId)>& bYes, int nMaxRounds = 1000);

// A save the person gave up on keeps its file closed as written and is no
// success: neither the summary report nor the encrypted copy nor the renaming
// may then run over a half-saved interview.
ZaiAfterSave AfterSave(bool bSaved, const ZaiEndSettings& settings);

// strPath with its extension (compared without case) replaced by strNewExt
// (both without the dot); nothing when strPath does not end in strOldExt.
std::optional<QString> ReplaceExtension(
    const QString& strPath, const QString& strOldExt, const QString& strNewExt);

// The path without its extension and the extension with its dot, as
// CZaiInt::OpenInterview takes them; false when there is no file name.
bool SplitControlPath(const QString& strPath, QString& strBase, QString& strExt);

// Whether strPath names a personal-interview control file (".MUR", any case).
bool IsPersonalInterviewFile(const QString& strPath);

// The frame title after a launch: the text up to and including the first "["
// and the destination's file name and "]"; the title as it is without "[".
QString ChainedTitle(const QString& strTitle, const QString& strDestination);

// The summary report's file name: "<title> <id text>.RTF" in strFolder.
QString SummaryReportPath(const QString& strFolder, const QString& strTitle, const QString& strIdText);

} // namespace ZaiFrameLogic
