// The duplicate-interview question: both interviews described, No first.
#include "warehouse/ui/DlgReplace.h"

#include "warehouse/ui/IntStatus.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The status is first mapped for the interview's mode and then stripped of the dealing marks, so
// two copies that differ only in, say, INTST_SHIPPED show the same text.
QString CDlgReplace::StatusOf(const IWhFrame::Duplicate& dup)
{
    // What tells two copies of one interview apart is how far each had got; the
    // marks of moving it about (and the duplicate mark this very question is about)
    // say nothing of that.
    constexpr UINT kDealings
        = INTST_SHIPPED | INTST_TRANSFERRED | INTST_CHANGED | INTST_DUPLICATE | INTST_DELETED;
    const UINT nStatus = CIntStatus::ForMode(dup.nStatus, dup.wMode) & ~kDealings;
    return CIntStatus::Classify(nStatus, dup.wMode == INTMODE_WEB).strText;
}

CDlgReplace::CDlgReplace(const QString& strIds, const IWhFrame::Duplicate& held,
    const IWhFrame::Duplicate& incoming, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Duplicate Interview"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pIntro
        = new QLabel(QStringLiteral("The warehouse already holds an interview for %1.").arg(strIds), this);
    // Plain-text format keeps identifiers and start times that contain markup characters from
    // being read as rich text.
    pIntro->setTextFormat(Qt::PlainText);
    pLayout->addWidget(pIntro);
    auto* pGrid = new QGridLayout;
    pGrid->addWidget(new QLabel(QStringLiteral("Started"), this), 0, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("Status"), this), 0, 2);
    // Index 0 is the held interview and 1 the one being added, matching the rows StartText and
    // StatusText read back.
    const IWhFrame::Duplicate* sides[2] = { &held, &incoming };
    const char* const rows[2] = { "In the warehouse:", "Being added:" };
    for (int r = 0; r < 2; ++r) {
        pGrid->addWidget(new QLabel(QString::fromLatin1(rows[r]), this), r + 1, 0);
        m_pStart[r] = new QLabel(sides[r]->strStart, this);
        m_pStatus[r] = new QLabel(StatusOf(*sides[r]), this);
        m_pStart[r]->setTextFormat(Qt::PlainText);
        m_pStatus[r]->setTextFormat(Qt::PlainText);
        pGrid->addWidget(m_pStart[r], r + 1, 1);
        pGrid->addWidget(m_pStatus[r], r + 1, 2);
    }
    pLayout->addLayout(pGrid);
    pLayout->addWidget(
        new QLabel(QStringLiteral("Replace the interview in the warehouse with the one being added?"), this));

    auto* pButtons = new QDialogButtonBox(this);
    m_pYes = pButtons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::YesRole);
    m_pYesToAll = pButtons->addButton(QStringLiteral("Yes to &All"), QDialogButtonBox::YesRole);
    m_pNo = pButtons->addButton(QStringLiteral("&No"), QDialogButtonBox::NoRole);
    pLayout->addWidget(pButtons);
    // Without auto-default, tabbing onto a Yes button does not make it the default, so Enter still
    // answers No.
    for (QPushButton* p : { m_pYes, m_pYesToAll })
        p->setAutoDefault(false);
    m_pNo->setDefault(true);
    m_pNo->setFocus();
    // m_answer starts as No. Only the two Yes buttons change it, so any rejection leaves No.
    connect(m_pYes, &QPushButton::clicked, this, [this] {
        m_answer = IWhFrame::Replace::Yes;
        accept();
    });
    connect(m_pYesToAll, &QPushButton::clicked, this, [this] {
        m_answer = IWhFrame::Replace::YesToAll;
        accept();
    });
    // Escape and the window's close button keep both, as No does.
    connect(m_pNo, &QPushButton::clicked, this, &QDialog::reject);
}

QString CDlgReplace::StartText(int nRow) const
{
    // Any row other than 0 or 1 gives an empty string instead of reading past the two labels.
    return nRow == 0 || nRow == 1 ? m_pStart[nRow]->text() : QString();
}

QString CDlgReplace::StatusText(int nRow) const
{
    return nRow == 0 || nRow == 1 ? m_pStatus[nRow]->text() : QString();
}
