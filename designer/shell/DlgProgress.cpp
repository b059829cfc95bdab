// The delayed progress dialog.
#include "designer/shell/DlgProgress.h"

#include "designer/shell/VekShellRules.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

CDlgProgress::CDlgProgress(QWidget* pParent, Clock clock)
    : QDialog(pParent)
    , m_clock(std::move(clock))
{
    // With no clock given, a QElapsedTimer started now is shared with the lambda, so every copy of
    // m_clock keeps the timer alive.
    if (!m_clock) {
        auto pTimer = std::make_shared<QElapsedTimer>();
        pTimer->start();
        m_clock = [pTimer] { return pTimer->elapsed(); };
    }
    // m_nStart is taken after the clock is set up, so elapsed time counts from construction.
    m_nStart = m_clock();
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);
    auto* pLayout = new QVBoxLayout(this);
    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName(QStringLiteral("1123"));
    m_pBar = new QProgressBar(this);
    m_pBar->setObjectName(QStringLiteral("1326"));
    m_pBar->setRange(0, 100);
    m_pBar->setValue(0);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("23316"));
    connect(m_pCancel, &QPushButton::clicked, this, [this] { m_bCancelled = true; });
    pLayout->addWidget(m_pMessage);
    pLayout->addWidget(m_pBar);
    pLayout->addWidget(m_pCancel, 0, Qt::AlignHCenter);
}

void CDlgProgress::SetTitle(const QString& strTitle)
{
    setWindowTitle(strTitle);
}

void CDlgProgress::SetMessage(const QString& strMessage)
{
    m_pMessage->setText(strMessage);
}

void CDlgProgress::SetRange(int nLower, int nUpper)
{
    // The bounds are kept here as well as in the bar, so StepIt can wrap and CheckHidden can pass
    // the range on.
    m_nLower = nLower;
    m_nUpper = nUpper;
    m_pBar->setRange(nLower, nUpper);
}

int CDlgProgress::GetPos() const
{
    return m_pBar->value();
}

void CDlgProgress::SetPos(int nPos)
{
    // The check runs before setValue, so the decision uses the new position. Once shown, m_bHidden
    // stays false and the check stops.
    if (m_bHidden)
        CheckHidden(nPos);
    m_pBar->setValue(nPos);
}

void CDlgProgress::StepIt()
{
    int nPos = m_pBar->value() + 1;
    // Stepping past the upper bound wraps: with range 0–100 and position 100, the next step goes
    // to 0.
    if (nPos > m_nUpper)
        nPos = m_nLower;
    SetPos(nPos);
}

void CDlgProgress::CheckHidden(int nPos)
{
    // The rule gets the range, the new position and the milliseconds since construction, and
    // decides whether to show.
    if (CVekShellRules::ShowProgressNow(m_nLower, m_nUpper, nPos, m_clock() - m_nStart)) {
        m_bHidden = false;
        show();
    }
}

bool CDlgProgress::event(QEvent* e)
{
    // Help is not offered while a job runs.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1)
        return true;
    return QDialog::event(e);
}

void CDlgProgress::reject()
{
    // Escape or the close box cancel the job; the dialog stays until the job ends.
    m_bCancelled = true;
}
