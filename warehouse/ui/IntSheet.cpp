// The interview details sheet, the value dialog and the Options dialog: thin windows over CIntDetails,
// CIntEdit and CValEdit.
#include "warehouse/ui/IntSheet.h"
#include "warehouse/ui/DialogWidth.h"

#include "common/VekVar.h"
#include "platform/Prompt.h"
#include "warehouse/WhDoc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shown when painting on the printer cannot begin, or when a further page cannot be started.
constexpr char kMsgPrinter[] = "Unable to initialize printer."; // 242
constexpr char kMsgPage[] = "Unable to start a page."; // 243
// Questions are cut to this many characters when the values are printed.
constexpr qsizetype kPrintQuestion = 10;
// A column of the values list opens at most this many characters wide.
constexpr int kWidestColumn = 30;
// The details sheet opens this tall, and leaves this much of the screen free.
constexpr int kOpenHeight = 480;
constexpr int kScreenMargin = 60;

// Text broken at blanks into lines no wider than nWidth pixels.
QStringList Wrap(const QString& text, const QFontMetrics& fm, int nWidth)
{
    // Greedy wrap: words are added while the line still fits. A single word wider than nWidth
    // still gets a line of its own, uncut. Empty text gives one empty line. For example, with room
    // for "one two", "one two three" becomes "one two" and "three".
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString next = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // The empty-line test makes sure the first word always goes on, however wide it is.
        if (!line.isEmpty() && fm.horizontalAdvance(next) > nWidth) {
            lines.append(line);
            line = word;
        } else {
            line = next;
        }
    }
    lines.append(line);
    return lines;
}

} // namespace

// ---- CIntPage ----

CIntPage::CIntPage(const CIntDetails& d, QWidget* pParent)
    : QWidget(pParent)
{
    // One read-only row per field, in this order. Plain text keeps values that look like markup
    // from being rendered.
    auto* pForm = new QFormLayout(this);
    const std::pair<const char*, QString> rows[] = {
        { "Original Version:", d.strOriginalVersion },
        { "Current Version:", d.strCurrentVersion },
        { "Started:", d.strStarted },
        { "Ended:", d.strEnded },
        { "Site:", d.strSite },
        { "Subject:", d.strSubject },
        { "Other IDs:", d.strOtherIds },
        { "Interviewer:", d.strInterviewer },
        { "Status:", d.strStatus },
        { "Added:", d.strAdded },
        { "Last changed:", d.strChanged },
        { "Shipped:", d.strShipped },
        { "Deleted:", d.strDeleted },
    };
    for (const auto& [label, value] : rows) {
        auto* pValue = new QLabel(value, this);
        pValue->setTextFormat(Qt::PlainText);
        pValue->setTextInteractionFlags(Qt::TextSelectableByMouse);
        pForm->addRow(QString::fromLatin1(label), pValue);
    }
}

// ---- CValsPage ----

CValsPage::CValsPage(CWhDoc* pDoc, UINT nEntry, CIntEdit* pEdit, QWidget* pParent)
    : QWidget(pParent)
    , m_pDoc(pDoc)
    , m_nEntry(nEntry)
    , m_pEdit(pEdit)
    , m_pList(new QTreeWidget(this))
{
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({ QStringLiteral("Variable"), QStringLiteral("Question"),
        QStringLiteral("Label"), QStringLiteral("Type"), QStringLiteral("Value") });
    // Double-clicking a row edits the current item, the same as pressing Return.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { EditCurrent(); });
    Fill();
}

void CValsPage::Fill()
{
    // The current row's position is remembered so that the selection survives rebuilding the list
    // after an edit.
    const int nCurrent = m_pList->indexOfTopLevelItem(m_pList->currentItem());
    m_pList->clear();
    // With an edit, the rows show its pending values; without one, they show what the document
    // holds.
    const auto rows = m_pEdit ? m_pEdit->Rows() : CIntDetails::Values(m_pDoc, m_nEntry);
    for (const CIntDetails::Value& v : rows) {
        auto* pItem
            = new QTreeWidgetItem(m_pList, { v.strName, v.strQuestion, v.strLabel, v.strType, v.strDisplay });
        // The variable's index is kept in column 0 so that EditCurrent can open the value dialog
        // for it.
        pItem->setData(0, Qt::UserRole, v.nIndex);
    }
    if (nCurrent >= 0 && nCurrent < m_pList->topLevelItemCount())
        m_pList->setCurrentItem(m_pList->topLevelItem(nCurrent));
}

bool CValsPage::EditCurrent()
{
    QTreeWidgetItem* pItem = m_pList->currentItem();
    // A sheet without an edit is read-only, and nothing happens.
    if (!m_pEdit || !pItem)
        return false;
    CDlgVal dlg(*m_pEdit, pItem->data(0, Qt::UserRole).toUInt(), this);
    // HasChanges covers the whole edit, so the list refreshes and ValueChanged fires after any
    // accepted dialog once anything has changed.
    if (dlg.exec() != QDialog::Accepted || !m_pEdit->HasChanges())
        return false;
    Fill();
    emit ValueChanged();
    return true;
}

void CValsPage::keyPressEvent(QKeyEvent* e)
{
    // Return and Enter edit the current value instead of reaching the dialog's default button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        EditCurrent();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- CIntSheet ----

CIntSheet::CIntSheet(CWhDoc* pDoc, UINT nEntry, CIntEdit* pEdit, bool bValuesFirst, QWidget* pParent)
    : QDialog(pParent)
    , m_pDoc(pDoc)
    , m_nEntry(nEntry)
    , m_pVals(new CValsPage(pDoc, nEntry, pEdit, this))
    , m_pButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Interview Details"));
    auto* pTabs = new QTabWidget(this);
    // The Interview tab is filled once from the document when the sheet opens.
    pTabs->addTab(new CIntPage(CIntDetails::Of(pDoc, nEntry), this), QStringLiteral("Interview"));
    pTabs->addTab(m_pVals, QStringLiteral("Values"));
    if (bValuesFirst)
        pTabs->setCurrentWidget(m_pVals);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pTabs);
    // Print goes straight to a default QPrinter, with no print dialog.
    QPushButton* pPrint = m_pButtons->addButton(QStringLiteral("&Print"), QDialogButtonBox::ActionRole);
    pLayout->addWidget(m_pButtons);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pPrint, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        Print(printer);
    });
    // Once a value has changed the sheet can only be closed with it.
    connect(m_pVals, &CValsPage::ValueChanged, this,
        [this] { m_pButtons->button(QDialogButtonBox::Cancel)->setEnabled(false); });
    // This runs last because it measures the whole dialog's size hint.
    FitColumns();
}

void CIntSheet::FitColumns()
{
    // Each column as wide as its texts, within bounds: a long question or label is
    // cut rather than pushing the values out of sight.
    QTreeWidget* pList = m_pVals->GetList();
    const QFontMetrics fm = pList->fontMetrics();
    // Columns are at least the width of "Variable" plus 16 pixels, and at most 30 widths of "x".
    const int nMin = fm.horizontalAdvance(QStringLiteral("Variable")) + 16;
    const int nMax = fm.horizontalAdvance(QLatin1Char('x')) * kWidestColumn;
    const int nColumns = HuxFitColumns(pList, nMin, nMax);
    // The sheet opens wide enough for every column, on the screen it opens on.
    const QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    // With no screen known, a 1024×768 area is assumed.
    const QRect room = pScreen ? pScreen->availableGeometry() : QRect(0, 0, 1024, 768);
    // This is the width the dialog needs beyond the list itself, plus the list's two frame edges
    // and a vertical scroll bar.
    const int nFrame = sizeHint().width() - pList->sizeHint().width() + 2 * pList->frameWidth()
        + pList->verticalScrollBar()->sizeHint().width();
    // For example, on a 1280-pixel screen with a hint of 500 and columns plus frame of 980, the
    // sheet opens 980 wide. Columns needing 1300 are capped at 1220.
    const int nWidth
        = std::min(std::max(sizeHint().width(), nColumns + nFrame), room.width() - kScreenMargin);
    const int nHeight = std::min(std::max(sizeHint().height(), kOpenHeight), room.height() - kScreenMargin);
    resize(nWidth, nHeight);
}

// Escape and the close button also come here. With Cancel disabled, after a value changed, the
// sheet can only be closed with OK.
void CIntSheet::reject()
{
    if (!m_pButtons->button(QDialogButtonBox::Cancel)->isEnabled())
        return;
    QDialog::reject();
}

void CIntSheet::Print(QPrinter& printer) const
{
    printer.setDocName(QStringLiteral("Vek Warehouse Manager Interview Details"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        platform::prompt().Show(QString::fromLatin1(kMsgPrinter), platform::Icon::Stop);
        return;
    }
    // drawText takes y as a baseline, so the first line starts one line height down.
    const QRect page = painter.viewport();
    const QFontMetrics fm = painter.fontMetrics();
    const int nLine = fm.height();
    int y = nLine;
    // This moves down one line and starts a new page when the next line would pass the last full
    // line. It returns false after reporting a failed page, and every caller then stops printing.
    const auto newLine = [&] {
        y += nLine;
        if (y > page.height() - nLine) {
            if (!printer.newPage()) {
                platform::prompt().Show(QString::fromLatin1(kMsgPage), platform::Icon::Stop);
                return false;
            }
            y = nLine;
        }
        return true;
    };
    // The fields are read again from the document, not from the Interview tab.
    const CIntDetails d = CIntDetails::Of(m_pDoc, m_nEntry);
    const std::pair<const char*, QString> rows[] = { { "Current Version:", d.strCurrentVersion },
        { "Started:", d.strStarted }, { "Ended:", d.strEnded }, { "Site:", d.strSite },
        { "Subject:", d.strSubject }, { "Status:", d.strStatus } };
    for (const auto& [label, value] : rows) {
        painter.drawText(0, y, QString::fromLatin1(label));
        painter.drawText(page.width() / 4, y, value);
        if (!newLine())
            return;
    }
    // The value column starts three fifths across; the Type column, item column 3, is not printed.
    const int tabs[] = { 0, page.width() / 5, page.width() * 2 / 5, page.width() * 3 / 5 };
    const QString heads[] = { QStringLiteral("Variable"), QStringLiteral("Question"), QStringLiteral("Label"),
        QStringLiteral("Value") };
    for (int i = 0; i < 4; ++i)
        painter.drawText(tabs[i], y, heads[i]);
    for (int r = 0; r < m_pVals->GetList()->topLevelItemCount(); ++r) {
        if (!newLine())
            return;
        const QTreeWidgetItem* pItem = m_pVals->GetList()->topLevelItem(r);
        painter.drawText(tabs[0], y, pItem->text(0));
        // Questions are cut to 10 characters so that they stay inside their fifth of the page.
        painter.drawText(tabs[1], y, pItem->text(1).left(kPrintQuestion));
        painter.drawText(tabs[2], y, pItem->text(2));
        // A long value wraps within the last two fifths of the page. Its first line shares the
        // variable's line, and each further line takes a new line.
        const QStringList lines = Wrap(pItem->text(4), fm, page.width() - tabs[3]);
        for (int l = 0; l < lines.size(); ++l) {
            if (l > 0 && !newLine())
                return;
            painter.drawText(tabs[3], y, lines[l]);
        }
    }
    painter.end();
}

// ---- CDlgVal ----

CDlgVal::CDlgVal(CIntEdit& edit, UINT nVar, QWidget* pParent)
    : QDialog(pParent)
    , m_val(edit, nVar)
    , m_pKinds(new QButtonGroup(this))
    , m_pCode(new QLineEdit(this))
    , m_pDisplay(new QLineEdit(this))
    , m_pMin(new QLabel(this))
    , m_pMax(new QLabel(this))
    , m_pAltered(new QCheckBox(QStringLiteral("Altered"), this))
    , m_pReason(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Current Value"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pKindBox = new QGroupBox(QStringLiteral("Type of value"), this);
    auto* pKindLayout = new QVBoxLayout(pKindBox);
    const std::pair<CValEdit::Kind, const char*> kinds[] = {
        { CValEdit::Kind::Normal, "Normal response" },
        { CValEdit::Kind::Calculated, "Calculated value" },
        { CValEdit::Kind::DontKnow, "Don't Know " },
        { CValEdit::Kind::Refused, "Refuse to answer" },
        { CValEdit::Kind::NotApplicable, "Not applicable" },
        { CValEdit::Kind::Skipped, "Skipped" },
        { CValEdit::Kind::NoValue, "No value" },
    };
    for (const auto& [kind, text] : kinds) {
        auto* pRadio = new QRadioButton(QString::fromLatin1(text), pKindBox);
        // Kinds the value cannot take stay visible but disabled. Button ids are the kind values,
        // so ShowValue can find the current kind's button.
        pRadio->setEnabled(m_val.IsKindEnabled(kind));
        m_pKinds->addButton(pRadio, static_cast<int>(kind));
        pKindLayout->addWidget(pRadio);
    }
    pLayout->addWidget(pKindBox);
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("Numeric Code:"), m_pCode);
    pForm->addRow(QStringLiteral("Display Value:"), m_pDisplay);
    auto* pRange = new QHBoxLayout;
    pRange->addWidget(m_pMin);
    pRange->addWidget(new QLabel(QStringLiteral("to"), this));
    pRange->addWidget(m_pMax);
    pForm->addRow(QStringLiteral("Range:"), pRange);
    pForm->addRow(QString(), m_pAltered);
    pForm->addRow(QStringLiteral("Reason for change:"), m_pReason);
    pLayout->addLayout(pForm);
    // Altered only reports the value's state and cannot be ticked by hand.
    m_pAltered->setEnabled(false);
    // A date, a time or a span is typed as its display text; its code only shows what is stored.
    m_pCode->setReadOnly(!m_val.IsCodeTyped());
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgVal::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgVal::reject);
    pLayout->addWidget(pButtons);

    connect(m_pCode, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Each field follows the other only while the typed text is accepted; rejected text leaves
        // the other field as it was.
        if (m_val.TypeCode(text) == VALSTATUS_OK)
            m_pDisplay->setText(m_val.Display());
    });
    connect(m_pDisplay, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_val.TypeDisplay(text) == VALSTATUS_OK)
            m_pCode->setText(m_val.Code());
    });
    connect(m_pKinds, &QButtonGroup::idClicked, this, [this](int id) {
        // Choosing a kind may change the code, display and range, so every field is shown again.
        m_val.ChooseKind(static_cast<CValEdit::Kind>(id));
        ShowValue();
    });
    ShowValue();
}

void CDlgVal::ShowValue()
{
    // A kind without a button in the group leaves the radio buttons as they are.
    if (QAbstractButton* pButton = m_pKinds->button(static_cast<int>(m_val.CurrentKind())))
        pButton->setChecked(true);
    m_pCode->setText(m_val.Code());
    m_pDisplay->setText(m_val.Display());
    m_pMin->setText(m_val.RangeMin());
    m_pMax->setText(m_val.RangeMax());
    m_pAltered->setChecked(m_val.IsAltered());
}

void CDlgVal::accept()
{
    // The dialog stays open when Ok refuses the value or the reason.
    if (m_val.Ok(m_pReason->text()))
        QDialog::accept();
}

void CDlgVal::reject()
{
    // Cancel is called on the value before the dialog closes.
    m_val.Cancel();
    QDialog::reject();
}

// ---- CDlgOpts ----

CDlgOpts::CDlgOpts(CWhDoc* pDoc, QWidget* pParent)
    : QDialog(pParent)
    , m_pDoc(pDoc)
    , m_pThreshold(new QSpinBox(this))
    , m_pRemoveUnused(new QCheckBox(QStringLiteral("Remove unused versions"), this))
    , m_pDups(new QButtonGroup(this))
    , m_pUserName(new QCheckBox(QStringLiteral("User name required"), this))
    , m_pReasonMod(new QCheckBox(QStringLiteral("Reason required for modifications"), this))
    , m_pReasonDel(new QCheckBox(QStringLiteral("Reason required for delete/undelete"), this))
    , m_pAllowDiscard(new QCheckBox(QStringLiteral("Allow discard of data corrections log"), this))
    , m_pAddCorrections(new QCheckBox(QStringLiteral("Add incoming data corrections"), this))
    , m_strFont(pDoc->m_FontInfo.m_strName)
    , m_nFontSize(static_cast<int>(pDoc->m_FontInfo.m_lSize))
{
    setWindowTitle(QStringLiteral("Options"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout;
    // The threshold accepts 0 to 100.
    m_pThreshold->setRange(0, 100);
    m_pThreshold->setValue(static_cast<int>(pDoc->m_nThreshold));
    pForm->addRow(QStringLiteral("Threshold:"), m_pThreshold);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pRemoveUnused);
    auto* pDupBox = new QGroupBox(QStringLiteral("Duplicates"), this);
    auto* pDupLayout = new QVBoxLayout(pDupBox);
    const std::pair<UINT, const char*> dups[] = { { WH_DUPS_REPLACE, "Always &replace " },
        { WH_DUPS_KEEP, "&Keep both" }, { WH_DUPS_PROMPT, "&Prompt" } };
    for (const auto& [id, text] : dups) {
        auto* pRadio = new QRadioButton(QString::fromLatin1(text), pDupBox);
        m_pDups->addButton(pRadio, static_cast<int>(id));
        pDupLayout->addWidget(pRadio);
        // The radio whose id equals the document's option is checked. If none matches, none is
        // checked, and Apply leaves the option alone.
        pRadio->setChecked(id == pDoc->m_nDupOption);
    }
    pLayout->addWidget(pDupBox);
    for (auto [pBox, bValue] : { std::pair { m_pRemoveUnused, pDoc->m_bRemoveUnused },
             std::pair { m_pUserName, pDoc->m_bUserNameReq },
             std::pair { m_pReasonMod, pDoc->m_bReasonModReq },
             std::pair { m_pReasonDel, pDoc->m_bReasonDelReq },
             std::pair { m_pAllowDiscard, pDoc->m_bAllowDiscard },
             std::pair { m_pAddCorrections, pDoc->m_bAddCorrections } }) {
        pBox->setChecked(bValue);
        pLayout->addWidget(pBox);
    }
    auto* pFont = new QPushButton(QStringLiteral("Default &Font..."), this);
    pLayout->addWidget(pFont);
    connect(pFont, &QPushButton::clicked, this, [this] {
        // The stored size is twice the point size: 24 opens the font dialog at 12 pt, a size of 0
        // or less opens it at 10 pt, and choosing 11 pt stores 22.
        QFont font(m_strFont, m_nFontSize > 0 ? m_nFontSize / 2 : 10, QFont::Normal, false);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        if (ok) {
            m_strFont = chosen.family();
            m_nFontSize = chosen.pointSize() * 2;
        }
    });
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

bool CDlgOpts::Apply(bool& bFontChanged)
{
    // Each field is written only when it differs, so the return value and the modified flag
    // reflect real changes only.
    bool bChanged = false;
    const auto set = [&](auto& field, auto value) {
        if (field != value) {
            field = value;
            bChanged = true;
        }
    };
    set(m_pDoc->m_nThreshold, static_cast<UINT>(m_pThreshold->value()));
    set(m_pDoc->m_bRemoveUnused, m_pRemoveUnused->isChecked());
    // With no radio checked, checkedId is -1 and the duplicate option stays as it was.
    if (m_pDups->checkedId() >= 0)
        set(m_pDoc->m_nDupOption, static_cast<UINT>(m_pDups->checkedId()));
    set(m_pDoc->m_bUserNameReq, m_pUserName->isChecked());
    set(m_pDoc->m_bReasonModReq, m_pReasonMod->isChecked());
    set(m_pDoc->m_bReasonDelReq, m_pReasonDel->isChecked());
    set(m_pDoc->m_bAllowDiscard, m_pAllowDiscard->isChecked());
    set(m_pDoc->m_bAddCorrections, m_pAddCorrections->isChecked());
    // The font is compared before it is written, so bFontChanged tells the caller whether its
    // views need the new font.
    bFontChanged = m_strFont != m_pDoc->m_FontInfo.m_strName
        || m_nFontSize != static_cast<int>(m_pDoc->m_FontInfo.m_lSize);
    if (bFontChanged) {
        m_pDoc->m_FontInfo.SetName(m_strFont);
        m_pDoc->m_FontInfo.m_lSize = m_nFontSize;
        bChanged = true;
    }
    if (bChanged)
        m_pDoc->SetModifiedFlag(true);
    return bChanged;
}
