// CStatBar: the progress control in the status bar's message pane.
#include "common/ui/StatBar.h"

#include <algorithm>

CStatBar::CStatBar(QWidget* pParent)
    : QStatusBar(pParent)
{
}

CStatBar::~CStatBar() = default;

bool CStatBar::StartProgress(int nUpper)
{
    // Only one progress control exists at a time, so a second start is refused.
    if (m_pProgress)
        return false;
    // A temporary status message would cover normal widgets, so it is cleared first.
    clearMessage();
    m_pProgress = new QProgressBar(this);
    // The upper end is at least 1, so StartProgress(0) gives the range 0 to 1.
    m_pProgress->setRange(0, std::max(nUpper, 1));
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    // Stretch: it takes the message pane, left of the permanent panes.
    addWidget(m_pProgress, 1);
    m_pProgress->show();
    return true;
}

void CStatBar::SetProgressPos(int nPos)
{
    if (m_pProgress)
        m_pProgress->setValue(std::clamp(nPos, m_pProgress->minimum(), m_pProgress->maximum()));
}

void CStatBar::StepIt()
{
    if (!m_pProgress)
        return;
    int nPos = m_pProgress->value() + m_nStep;
    if (nPos > m_pProgress->maximum())
        nPos = m_pProgress->minimum() + (nPos - m_pProgress->maximum());
    // A step too large or negative for one wrap still lands in range: from 80 a step of 250 gives
    // 330, then 230, then 0.
    if (nPos < m_pProgress->minimum() || nPos > m_pProgress->maximum())
        nPos = m_pProgress->minimum();
    m_pProgress->setValue(nPos);
}

void CStatBar::StopProgress()
{
    if (!m_pProgress)
        return;
    removeWidget(m_pProgress);
    // Deleting through the QPointer leaves it null, which IsInProgress and a later StartProgress
    // rely on.
    delete m_pProgress.data();
    update();
}

QRect CStatBar::GetProgressRect() const
{
    return m_pProgress ? m_pProgress->geometry() : QRect();
}
