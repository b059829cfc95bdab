// The main frame's decisions: end codes, the end-of-interview flow, and the names the frame makes.
#include "interview/ui/ZaiFrameLogic.h"

#include "interview/engine/ZaiInt.h"

#include <QDir>
#include <QFileInfo>

namespace ZaiFrameLogic {

ZaiEndAction EndCodeAction(int nEndCode)
{
    // Codes not listed, including negative ones, close the frame.
    switch (nEndCode) {
    case 0:
        return ZaiEndAction::Nothing;
    case ZAI_END_COMPLETED:
        return ZaiEndAction::Complete;
    case ZAI_END_NEW:
        return ZaiEndAction::ChooseNew;
    case ZAI_END_STOPPED:
        return ZaiEndAction::Stop;
    default:
        return ZaiEndAction::CloseFrame;
    }
}

UINT CompletionQuestion(bool bResumed)
{
    return bResumed ? IDS_CONTINUE_NEW : IDS_CONTINUE_ANOTHER;
}

ZaiEndPlan PlanEnd(int nStatus, bool bLaunchPending, const ZaiEndSettings& settings)
{
    ZaiEndPlan plan;
    // An open status returns before the settings are read, with both prompt flags false.
    if (nStatus == ZAI_STATUS_OPEN) {
        plan.bRevertOnly = true;
        return plan;
    }
    // While a launch is pending neither prompt is asked. Otherwise an exit password and
    // bAlwaysSave false ask both questions.
    if (!bLaunchPending) {
        plan.bAskPassword = settings.bHasExitPassword;
        plan.bAskSave = !settings.bAlwaysSave;
    }
    return plan;
}

ZaiSaveChoice AskSaveOrDiscard(const std::function<bool(UINT nId)>& bYes, int nMaxRounds)
{
    // Each round asks at most two questions. Two rounds of No ask four questions and then give
    // Save. An nMaxRounds of 0 or less gives Save without asking.
    for (int n = 0; n < nMaxRounds; ++n) {
        if (bYes(IDS_SAVE_DATA))
            return ZaiSaveChoice::Save;
        if (bYes(IDS_DELETE_INTERVIEW))
            return ZaiSaveChoice::Discard;
    }
    return ZaiSaveChoice::Save;
}

ZaiAfterSave AfterSave(bool bSaved, const ZaiEndSettings& settings)
{
    ZaiAfterSave after;
    // An unsaved interview gets all three flags false.
    if (!bSaved)
        return after;
    after.bSummaryReport = settings.bSummaryReport;
    after.bEncryptedCopy = settings.bEncryptedCopy;
    // An encrypted copy rules out renaming even when names are generated.
    after.bRename = !settings.bEncryptedCopy && settings.bGeneratesNames;
    return after;
}

std::optional<QString> ReplaceExtension(
    const QString& strPath, const QString& strOldExt, const QString& strNewExt)
{
    const QFileInfo info(strPath);
    const QString strName = info.fileName();
    // suffix is the text after the last dot, so "a.b.txt" compares "txt". A path ending in "/" has
    // no file name.
    if (strName.isEmpty() || info.suffix().compare(strOldExt, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The folder part stays as given; a dot in a folder name is no extension.
    const QString strFolder = strPath.left(strPath.size() - strName.size());
    // The stem keeps its dot: "dir/a.txt" with "TXT" and "mur" gives "dir/a.mur". For ".txt" the
    // stem is only ".", which is refused.
    const QString strStem = strName.left(strName.size() - info.suffix().size());
    if (strStem == QLatin1String("."))
        return std::nullopt;
    return strFolder + strStem + strNewExt;
}

bool SplitControlPath(const QString& strPath, QString& strBase, QString& strExt)
{
    const QFileInfo info(strPath);
    const QString strName = info.fileName();
    if (strName.isEmpty())
        return false;
    const QString strSuffix = info.suffix();
    // "x/Q.MUR" gives "x/Q" and ".MUR"; a name without a dot gives an empty extension and the
    // whole path. ".MUR" and "x/.MUR" leave an empty base or one ending in "/", and return false.
    strExt = strSuffix.isEmpty() ? QString() : QLatin1Char('.') + strSuffix;
    strBase = strPath.left(strPath.size() - strExt.size());
    return !strBase.isEmpty() && !strBase.endsWith(QLatin1Char('/'));
}

bool IsPersonalInterviewFile(const QString& strPath)
{
    return QFileInfo(strPath).suffix().compare(QLatin1String("MUR"), Qt::CaseInsensitive) == 0;
}

QString ChainedTitle(const QString& strTitle, const QString& strDestination)
{
    // Anything after the first "[" is dropped: "Survey [old.MUR] x" with "/d/new.MUR" gives
    // "Survey [new.MUR]".
    const qsizetype n = strTitle.indexOf(QLatin1Char('['));
    if (n < 0)
        return strTitle;
    return strTitle.left(n + 1) + QFileInfo(strDestination).fileName() + QLatin1Char(']');
}

QString SummaryReportPath(const QString& strFolder, const QString& strTitle, const QString& strIdText)
{
    const QString strName = strTitle + QLatin1Char(' ') + strIdText + QStringLiteral(".RTF");
    // Title "T" and id "42" give "T 42.RTF"; an empty folder leaves the bare name, otherwise QDir
    // joins with "/".
    return strFolder.isEmpty() ? strName : QDir(strFolder).filePath(strName);
}

} // namespace ZaiFrameLogic
