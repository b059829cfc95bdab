// CZaiArnDialogs, the data document's resume dialogs shown as the interview program's boxes.
#pragma once

#include "interview/engine/ArnDoc.h"
#include "interview/engine/EncFile.h"

#include <QPointer>
#include <QWidget>

#include <vector>

// "Last Session" through CZaiCrashFileOptions, the picker through
// CZaiPickInt, and the resume command posted to the main window.
class CZaiArnDialogs : public IArnDocDialogs
{
public:
    // pParent: the boxes' owner and the window whose main frame gets the command.
    explicit CZaiArnDialogs(QWidget* pParent = nullptr);

    LastSession AskLastSession() override;
    int PickInterview(const std::vector<ArnPriorInterview>& rows, bool bNoCompleted) override;
    void PostResumeCommand() override;
    // The picker in encrypted-files mode; the copy's index or -1 for Cancel.
    int PickEncryptedCopy(const std::vector<CPriorEncCopy>& copies);

private:
    QPointer<QWidget> m_pParent;
};
