// CZaiCrashFileOptions, the "Last Session" choice for an interview left pending by a crash.
#pragma once

#include "platform/Types.h"

#include <QDialog>

class QPushButton;

// exec() gives kResume, QDialog::Accepted (discard, confirmed) or
// QDialog::Rejected (Cancel).
class CZaiCrashFileOptions : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23435;
    static constexpr int kResume = 4;
    static constexpr UINT IDS_CONFIRM_DISCARD = 23437;
    static constexpr char kMessage[]
        = "An interrupted interview is pending from your last session.\n\nHow do you want to proceed?";

    explicit CZaiCrashFileOptions(QWidget* pParent = nullptr);

    QPushButton* ResumeButton() const { return m_pResume; }
    QPushButton* DiscardButton() const { return m_pDiscard; }

private:
    void OnDiscard();

    QPushButton* m_pResume = nullptr;
    QPushButton* m_pDiscard = nullptr;
};
