// CZaiArnDialogs: the data document's dialogs over the interview boxes.
#include "interview/ui/ZaiArnDialogs.h"

#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiCrashFileOptions.h"
#include "interview/ui/ZaiPickInt.h"

#include <QCoreApplication>

// The parent is held as a QPointer, so a parent destroyed while the object lives leaves it null
// rather than dangling.
CZaiArnDialogs::CZaiArnDialogs(QWidget* pParent)
    : m_pParent(pParent)
{
}

// Maps the box's exit code to a choice. kResume means resume, Accepted means discard (already
// confirmed inside the box), and anything else, such as Cancel, Escape or closing the window,
// means cancel.
IArnDocDialogs::LastSession CZaiArnDialogs::AskLastSession()
{
    CZaiCrashFileOptions dlg(m_pParent);
    const int nResult = dlg.exec();
    if (nResult == CZaiCrashFileOptions::kResume)
        return LastSession::Resume;
    if (nResult == QDialog::Accepted)
        return LastSession::Discard;
    return LastSession::Cancel;
}

int CZaiArnDialogs::PickInterview(const std::vector<ArnPriorInterview>& rows, bool bNoCompleted)
{
    CZaiPickInt dlg(m_pParent);
    dlg.SetInterviews(rows, bNoCompleted);
    // Gives GetChosen only after Accepted; a cancelled or closed picker gives -1.
    return dlg.exec() == QDialog::Accepted ? dlg.GetChosen() : -1;
}

int CZaiArnDialogs::PickEncryptedCopy(const std::vector<CPriorEncCopy>& copies)
{
    CZaiPickInt dlg(m_pParent);
    dlg.SetEncryptedCopies(copies);
    return dlg.exec() == QDialog::Accepted ? dlg.GetChosen() : -1;
}

void CZaiArnDialogs::PostResumeCommand()
{
    // The command is posted, so it runs from the event loop after this returns; when no main
    // window is found nothing is posted.
    if (QWidget* pMain = CWindowMessage::MainWindowFor(m_pParent))
        QCoreApplication::postEvent(pMain, CWindowMessage::Command(ARN_CMD_RESUME));
}
