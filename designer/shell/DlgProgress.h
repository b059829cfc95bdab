// CDlgProgress, the modeless progress dialog that shows itself only when a job looks set to take more than
// two seconds.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class CDlgProgress : public QDialog
{
    Q_OBJECT

public:
    // Milliseconds from any fixed point; tests give a fake clock.
    using Clock = std::function<std::int64_t()>;

    // Made hidden; the clock starts now.
    explicit CDlgProgress(QWidget* pParent = nullptr, Clock clock = {});

    void SetTitle(const QString& strTitle);
    void SetMessage(const QString& strMessage);
    void SetRange(int nLower, int nUpper);
    // Moves the bar; while hidden, shows the dialog once the rest of the job is
    // estimated at more than two seconds.
    void SetPos(int nPos);
    void StepIt();

    bool IsCancelled() const { return m_bCancelled; }
    bool IsHidden() const { return m_bHidden; }
    int GetPos() const;
    QPushButton* CancelButton() const { return m_pCancel; }

protected:
    bool event(QEvent* e) override;
    void reject() override;

private:
    void CheckHidden(int nPos);

    Clock m_clock;
    std::int64_t m_nStart = 0;
    int m_nLower = 0;
    int m_nUpper = 100;
    bool m_bCancelled = false;
    bool m_bHidden = true;
    QLabel* m_pMessage = nullptr;
    QProgressBar* m_pBar = nullptr;
    QPushButton* m_pCancel = nullptr;
};
