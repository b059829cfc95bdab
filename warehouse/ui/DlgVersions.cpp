// CDlgVersions, CDlgEquiv1, CDlgEquiv2 and the reconciliation questions of hux.
#include "warehouse/ui/DlgVersions.h"
#include "warehouse/ui/DialogWidth.h"

#include "common/BlockArray.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Prompt.h"
#include "warehouse/WhDoc.h"
#include "warehouse/ui/VersSheet.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The role that carries a row's picture number (VersionPicture).
constexpr int kPictureRole = Qt::UserRole + 1;

// Shows every message of this file through the platform prompt.
void Say(const QString& strText, platform::Icon icon)
{
    platform::prompt().Show(strText, icon);
}

} // namespace

// ---- the equivalence questions ----

CDlgEquiv1::CDlgEquiv1(QWidget* pParent)
    : QDialog(pParent)
{
}

// Builds the grid without the code lists. CDlgEquiv2 uses the empty constructor and calls Build
// itself, with its own title and codes.
CDlgEquiv1::CDlgEquiv1(const CVekVar& ver, const CVekVar& std, QWidget* pParent)
    : QDialog(pParent)
{
    Build(QStringLiteral("Same Meaning?"), QStringLiteral("Do these two variables have the same meaning?"),
        ver, std, false);
}

// Row 0 holds the headings and rows 1 to 3 the name, label and question; row 4 holds the codes
// only when bCodes is set. Column 1 is this version and column 2 the standard.
void CDlgEquiv1::Build(
    const QString& strTitle, const QString& strQuestion, const CVekVar& ver, const CVekVar& std, bool bCodes)
{
    setWindowTitle(strTitle);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(strQuestion, this));
    auto* pGrid = new QGridLayout;
    pGrid->addWidget(new QLabel(QStringLiteral("This version"), this), 0, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("Standard version"), this), 0, 2);
    const char* rows[] = { "Name:", "Label:", "Question:" };
    for (int r = 0; r < 3; ++r)
        pGrid->addWidget(new QLabel(QString::fromLatin1(rows[r]), this), r + 1, 0);
    int nColumn = 1;
    for (const CVekVar* pVar : { &ver, &std }) {
        pGrid->addWidget(new QLabel(pVar->m_strName, this), 1, nColumn);
        pGrid->addWidget(new QLabel(pVar->m_strText11, this), 2, nColumn);
        auto* pQuestion = new QLabel(pVar->m_strText21, this);
        pQuestion->setWordWrap(true);
        pQuestion->setTextFormat(Qt::PlainText);
        pGrid->addWidget(pQuestion, 3, nColumn);
        if (bCodes) {
            auto* pCodes = new QListWidget(this);
            for (size_t i = 0; i < pVar->m_Codes.size(); ++i) {
                // Labels pair with codes by index. Codes {1, 2, 9} with labels {"Yes", "No"} give
                // "1\tYes", "2\tNo" and "9\t".
                pCodes->addItem(QStringLiteral("%1\t%2")
                                    .arg(static_cast<int>(pVar->m_Codes[i]))
                                    .arg(i < pVar->m_Labels.size() ? pVar->m_Labels[i] : QString()));
            }
            pGrid->addWidget(pCodes, 4, nColumn);
        }
        ++nColumn;
    }
    if (bCodes)
        pGrid->addWidget(new QLabel(QStringLiteral("Codes:"), this), 4, 0);
    pLayout->addLayout(pGrid);
    auto* pBox = new QDialogButtonBox(this);
    m_pYes = pBox->addButton(QDialogButtonBox::Yes);
    m_pNo = pBox->addButton(QDialogButtonBox::No);
    pBox->addButton(QDialogButtonBox::Cancel);
    connect(m_pYes, &QPushButton::clicked, this, [this] {
        m_answer = IReconQuestions::Answer::Yes;
        accept();
    });
    connect(m_pNo, &QPushButton::clicked, this, [this] {
        m_answer = IReconQuestions::Answer::No;
        accept();
    });
    // Only the box's Cancel path sets Cancel. Escape calls reject() directly and leaves m_answer
    // unset here, which is why callers use GetAnswer only after Accepted.
    connect(pBox, &QDialogButtonBox::rejected, this, [this] {
        m_answer = IReconQuestions::Answer::Cancel;
        reject();
    });
    pLayout->addWidget(pBox);
}

CDlgEquiv2::CDlgEquiv2(const CVekVar& ver, const CVekVar& std, QWidget* pParent)
    : CDlgEquiv1(pParent)
{
    Build(QStringLiteral("Equivalent?"),
        QStringLiteral("The codes of these two variables differ.  Are they equivalent?"), ver, std, true);
}

void CHuxReconQuestions::Inform(const QString& strText)
{
    Say(strText, platform::Icon::Information);
}

void CHuxReconQuestions::Error(const QString& strText)
{
    Say(strText, platform::Icon::Stop);
}

bool CHuxReconQuestions::AskDiscard(const QString& strText)
{
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes;
}

IReconQuestions::Answer CHuxReconQuestions::AskEquivalent(const CVekVar& ver, const CVekVar& std)
{
    CDlgEquiv2 dlg(ver, std, QApplication::activeWindow());
    // Any close other than Yes or No, including Escape, counts as Cancel.
    return dlg.exec() == QDialog::Accepted ? dlg.GetAnswer() : Answer::Cancel;
}

IReconQuestions::Answer CHuxReconQuestions::AskSameMeaning(const CVekVar& ver, const CVekVar& std)
{
    CDlgEquiv1 dlg(ver, std, QApplication::activeWindow());
    return dlg.exec() == QDialog::Accepted ? dlg.GetAnswer() : Answer::Cancel;
}

// Both objects are built on the first call. questions is constructed first and so is destroyed
// after reconciliation, which it was given to.
CWhReconciliation& HuxReconciliation()
{
    static CHuxReconQuestions questions;
    static CWhReconciliation reconciliation(questions);
    return reconciliation;
}

// ---- the versions dialog ----

CDlgVersions::CDlgVersions(CWhDoc* pDoc, QWidget* pParent)
    : QDialog(pParent)
    , m_pDoc(pDoc)
    , m_rows(pDoc)
    , m_pList(new QTreeWidget(this))
    , m_pStandard(new QPushButton(QStringLiteral("&Standard"), this))
    , m_pDelete(new QPushButton(QStringLiteral("&Delete"), this))
    , m_pUndo(new QPushButton(QStringLiteral("&Undo Reconciliation"), this))
    , m_pDetails(new QPushButton(QStringLiteral("De&tails..."), this))
    , m_pCancel(nullptr)
{
    setWindowTitle(QStringLiteral("Questionnaire Versions"));
    m_pList->setHeaderLabels(
        { QStringLiteral("Version"), QStringLiteral("Dated"), QStringLiteral("Administration") });
    m_pList->setRootIsDecorated(false);
    // A name is edited with F2 or a click on the selected row. The itemChanged handler passes
    // column 0 to m_rows.SetName by row index.
    m_pList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(m_pList, 1);
    auto* pButtons = new QVBoxLayout;
    auto* pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    m_pCancel = pBox->button(QDialogButtonBox::Cancel);
    connect(pBox, &QDialogButtonBox::accepted, this, &CDlgVersions::accept);
    connect(pBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pButtons->addWidget(pBox);
    for (QPushButton* p : { m_pStandard, m_pDelete, m_pUndo, m_pDetails })
        pButtons->addWidget(p);
    pButtons->addStretch();
    pLayout->addLayout(pButtons);
    connect(m_pStandard, &QPushButton::clicked, this, &CDlgVersions::OnStandard);
    connect(m_pDelete, &QPushButton::clicked, this, &CDlgVersions::OnDelete);
    connect(m_pUndo, &QPushButton::clicked, this, &CDlgVersions::OnUndoReconcile);
    connect(m_pDetails, &QPushButton::clicked, this, &CDlgVersions::OnDetails);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CDlgVersions::OnDetails);
    connect(m_pList, &QTreeWidget::currentItemChanged, this, &CDlgVersions::UpdateButtons);
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* pItem, int nColumn) {
        if (nColumn == 0)
            m_rows.SetName(m_pList->indexOfTopLevelItem(pItem), pItem->text(0));
    });
    // Refresh first, then select row 0 so the buttons match a real row when the box opens.
    Refresh();
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
    HuxOpenWide(this);
}

void CDlgVersions::Refresh()
{
    // Blocking signals stops clear(), item creation and setCurrentItem from reaching SetName or
    // UpdateButtons; UpdateButtons is called once at the end instead.
    const QSignalBlocker block(m_pList);
    const int nCurrent = CurrentRow();
    m_pList->clear();
    // m_rows.Picture indexes this array, so it must return 0 to 3. The same number is also stored
    // under kPictureRole.
    const QStyle::StandardPixmap pictures[] = { QStyle::SP_TrashIcon, QStyle::SP_MessageBoxWarning,
        QStyle::SP_DialogApplyButton, QStyle::SP_DialogYesButton };
    int n = 0;
    for (const CVersionsList::Row& row : m_rows.Rows()) {
        auto* pItem = new QTreeWidgetItem(m_pList, { row.strName, row.strDated, row.strAdmin });
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
        const int nPicture = m_rows.Picture(n++);
        pItem->setData(0, kPictureRole, nPicture);
        pItem->setIcon(0, style()->standardIcon(pictures[nPicture]));
    }
    // The row index is kept across the rebuild and dropped if the list has become shorter.
    if (nCurrent >= 0 && nCurrent < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(nCurrent));
    UpdateButtons();
}

int CDlgVersions::CurrentRow() const
{
    // Gives -1 when no row is current, and every button test in UpdateButtons receives that value.
    return m_pList->currentItem() ? m_pList->indexOfTopLevelItem(m_pList->currentItem()) : -1;
}

bool CDlgVersions::CanShowDetails(int nRow) const
{
    // Until OK applies a standard chosen here, every version's details would
    // describe it against the old one ("Standard", "Conversion defined").
    const int nStd = m_rows.StandardRow();
    // If the document's standard is version 2 and Standard was pressed on version 5's row, details
    // stay disabled for every row until OK.
    const bool bStandardPending = nStd >= 0
        && static_cast<int>(m_rows.Rows()[static_cast<size_t>(nStd)].nVersion) != m_pDoc->GetStandard();
    return m_rows.CanChange(nRow) && !bStandardPending;
}

void CDlgVersions::UpdateButtons()
{
    const int nRow = CurrentRow();
    m_pStandard->setEnabled(nRow >= 0);
    m_pDelete->setEnabled(m_rows.CanChange(nRow));
    m_pDetails->setEnabled(CanShowDetails(nRow));
    m_pUndo->setEnabled(m_rows.CanUndoReconcile(nRow));
}

void CDlgVersions::OnStandard()
{
    // The error, if any, is shown, and the list is always rebuilt so the pictures follow the
    // change.
    const QString strError = m_rows.SetStandard(CurrentRow());
    if (!strError.isEmpty())
        Say(strError, platform::Icon::Warning);
    Refresh();
}

void CDlgVersions::OnDelete()
{
    const QString strError = m_rows.ToggleDelete(CurrentRow());
    if (!strError.isEmpty())
        Say(strError, platform::Icon::Warning);
    Refresh();
}

void CDlgVersions::OnUndoReconcile()
{
    const int nRow = CurrentRow();
    // Checked again here, so the slot does nothing for a row that cannot be undone.
    if (!m_rows.CanUndoReconcile(nRow))
        return;
    if (platform::prompt().Ask(
            QString::fromLatin1(MSG_UNDO_RECONCILE), platform::Buttons::YesNo, platform::Icon::Question)
        != platform::Button::Yes)
        return;
    const UINT nVersion = m_rows.Rows()[static_cast<size_t>(nRow)].nVersion;
    bool bViews = false;
    // DeReconcile runs only if DecodeVersion succeeds. Once it succeeds, Cancel is disabled and OK
    // remains the way out.
    if (m_pDoc->DecodeVersion(nVersion, bViews) && HuxReconciliation().DeReconcile(m_pDoc, nVersion))
        m_pCancel->setEnabled(false);
    Refresh();
}

void CDlgVersions::OnDetails()
{
    const int nRow = CurrentRow();
    if (!CanShowDetails(nRow))
        return;
    const UINT nVersion = m_rows.Rows()[static_cast<size_t>(nRow)].nVersion;
    bool bViews = false;
    if (!m_pDoc->DecodeVersion(nVersion, bViews))
        return;
    // The offer to reconcile appears only for a local warehouse with version state 1. The sheet
    // opens whatever the answer.
    if (m_pDoc->IsLocalWarehouse() && m_pDoc->GetVersionState(nVersion) == 1
        && platform::prompt().Ask(
               QString::fromLatin1(MSG_RECONCILE_NOW), platform::Buttons::YesNo, platform::Icon::Question)
            == platform::Button::Yes) {
        if (HuxReconciliation().Standardize(m_pDoc, nVersion))
            m_pCancel->setEnabled(false);
    }
    CVersSheet sheet(m_pDoc, nVersion, this);
    sheet.exec();
    // bWritten gathers both writes. The standard is rewritten only when GetStandard is not
    // negative. Cancel is disabled after any write or any change the sheet reports.
    bool bWritten = false;
    if (sheet.IsVersionChanged())
        bWritten = CWhReconciliation::WriteVersionAll(m_pDoc, nVersion) || bWritten;
    if (sheet.IsStandardChanged() && m_pDoc->GetStandard() >= 0)
        bWritten
            = CWhReconciliation::RewriteVersion(m_pDoc, static_cast<UINT>(m_pDoc->GetStandard())) || bWritten;
    if (bWritten || sheet.IsVersionChanged() || sheet.IsStandardChanged())
        m_pCancel->setEnabled(false);
    Refresh();
}

void CDlgVersions::accept()
{
    int nBadRow = -1;
    // A failure that names a row shows the uniqueness message and keeps the box open with that row
    // selected.
    if (!m_rows.Apply(nBadRow) && nBadRow >= 0) {
        Say(QString::fromLatin1(MSG_NAMES_UNIQUE), platform::Icon::Warning);
        m_pList->setCurrentItem(m_pList->topLevelItem(nBadRow));
        return;
    }
    QDialog::accept();
}
