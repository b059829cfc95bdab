// CStatBar, a status bar that can show a progress bar in its message pane.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

class CStatBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit CStatBar(QWidget* pParent = nullptr);
    ~CStatBar() override;

    // Creates the progress control over the message pane, range 0 to `nUpper`
    // (0 to 100 unless given); false when one is shown already.
    bool StartProgress(int nUpper = 100);
    void SetProgressPos(int nPos);
    // The amount StepIt advances by (10 at the start, as the common control has it).
    void SetStep(int nStep) { m_nStep = nStep; }
    // Advances by the step; past the upper end it starts again from the lower.
    void StepIt();
    // Removes the progress control and shows the message pane again.
    void StopProgress();

    bool IsInProgress() const { return m_pProgress != nullptr; }
    QProgressBar* GetProgress() const { return m_pProgress; }
    // Where the progress control lies in the bar: the pane the messages use.
    QRect GetProgressRect() const;

private:
    QPointer<QProgressBar> m_pProgress;
    int m_nStep = 10;
};
