// The new-language, fonts, properties and global-changes dialogs.
#include "designer/settings/DlgLanguage.h"

#include "designer/model/ArrLCIDs.h"
#include "designer/model/GlobalChanges.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/VekLanguages.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Connecting to QDialog::accept still calls each dialog's accept override, because the slot is
// virtual.
QDialogButtonBox* OkCancel(QDialog* pDlg, QLayout* pLayout)
{
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDlg);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, pDlg, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, pDlg, &QDialog::reject);
    pLayout->addWidget(pButtons);
    return pButtons;
}

QString NameOf(DWORD dwLCID)
{
    CArrLCIDs arr;
    arr.Add(dwLCID);
    return arr.GetLanguage(0);
}

// The system font dialog on the font: normal weight, no italics, scalable fonts only.
bool PickWithDialog(CRichFontInfo& font, QWidget* pParent)
{
    // m_lSize is in half points, so 24 opens the dialog at 12 points. A size of zero or less keeps
    // the QFont default.
    QFont initial(font.m_strName);
    if (font.m_lSize > 0)
        initial.setPointSizeF(font.m_lSize / 2.0);
    initial.setWeight(QFont::Normal);
    initial.setItalic(false);
    bool bOk = false;
    // Cancel returns false and leaves the font untouched.
    const QFont chosen = QFontDialog::getFont(&bOk, initial, pParent, QString(), QFontDialog::ScalableFonts);
    if (!bOk)
        return false;
    VekLogFont log;
    log.faceName = chosen.family();
    // For 10.5 points: 10.5*2+0.5 = 21.5, which truncates to 21 and is stored as -21.
    log.height = -static_cast<LONG>(chosen.pointSizeF() * 2 + 0.5); // half points, at 144 dots per inch
    // The character set is copied from the current font, because the font dialog does not choose
    // one.
    log.charset = static_cast<BYTE>(font.m_nCharSet);
    CDlgFonts::ApplyChoice(font, log);
    return true;
}

// Every Change button goes through this pointer, and SetFontPicker swaps it.
CDlgFonts::FontPicker s_picker = PickWithDialog;

} // namespace

// ---- CDlgNewLang ----

CDlgNewLang::CDlgNewLang(QWidget* pParent)
    : QDialog(pParent)
    , m_pList(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("New Interview Language"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    OkCancel(this, pLayout);
    // A double click goes through the accept override, which still checks the selection.
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void CDlgNewLang::SetList(const std::vector<DWORD>& all, const std::vector<DWORD>& used)
{
    m_pList->clear();
    // CVekLanguages::Offered decides which of all languages are listed, given those already used.
    for (const DWORD dw : CVekLanguages::Offered(all, used)) {
        auto* pItem = new QListWidgetItem(NameOf(dw), m_pList);
        pItem->setData(Qt::UserRole, static_cast<uint>(dw));
    }
}

void CDlgNewLang::accept()
{
    QListWidgetItem* pItem = m_pList->currentItem();
    // Without a selected current row the dialog stays open and m_dwLCID keeps its value.
    if (!pItem || !pItem->isSelected())
        return;
    m_dwLCID = pItem->data(Qt::UserRole).toUInt();
    QDialog::accept();
}

// ---- CDlgFonts ----

CDlgFonts::CDlgFonts(QWidget* pParent)
    : QDialog(pParent)
    , m_pDefault(new QLineEdit(this))
    , m_pList(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Fonts"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pRow = new QHBoxLayout;
    m_pDefault->setReadOnly(true);
    auto* pDefaultChange = new QPushButton(QStringLiteral("&Change..."), this);
    // A caption's "&" marks its access key only when the caption names the control it leads to.
    auto* pDefaultLabel = new QLabel(QStringLiteral("&Font for list view:"), this);
    pDefaultLabel->setBuddy(m_pDefault);
    pRow->addWidget(pDefaultLabel);
    pRow->addWidget(m_pDefault);
    pRow->addWidget(pDefaultChange);
    pLayout->addLayout(pRow);
    auto* pListLabel = new QLabel(QStringLiteral("&Translation font for language:"), this);
    pListLabel->setBuddy(m_pList);
    pLayout->addWidget(pListLabel);
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({ QStringLiteral("Language"), QStringLiteral("Font") });
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->header()->setSectionResizeMode(QHeaderView::Stretch);
    pLayout->addWidget(m_pList);
    auto* pLangChange = new QPushButton(QStringLiteral("Chan&ge..."), this);
    pLayout->addWidget(pLangChange);
    OkCancel(this, pLayout);
    connect(pDefaultChange, &QPushButton::clicked, this, &CDlgFonts::OnDefaultChange);
    connect(pLangChange, &QPushButton::clicked, this, &CDlgFonts::OnLangChange);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CDlgFonts::OnLangChange);
}

CDlgFonts::FontPicker CDlgFonts::SetFontPicker(FontPicker picker)
{
    const FontPicker previous = s_picker;
    // A null picker restores the system dialog. The previous picker is returned so the caller can
    // put it back.
    s_picker = picker ? picker : PickWithDialog;
    return previous;
}

void CDlgFonts::ApplyChoice(CRichFontInfo& font, const VekLogFont& chosen)
{
    VekLogFont log = chosen;
    // Weight 400 and no italics are forced whatever the picker returns. The 144 passed to
    // PutLogicalFont matches the half-point height scale used in PickWithDialog.
    log.weight = 400;
    log.italic = false;
    font.PutLogicalFont(&log, 144);
}

void CDlgFonts::SetItems(CVekDoc* pDoc)
{
    m_pDoc = pDoc;
    Refresh();
    if (m_pList->topLevelItemCount() > 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(0));
}

void CDlgFonts::Refresh()
{
    if (!m_pDoc)
        return;
    m_pDefault->setText(m_pDoc->GetDefaultFont().m_strName);
    // The current row index is remembered across the rebuild and reselected afterwards, or row 0
    // when nothing was current. If that row no longer exists, nothing is selected.
    const int nCurrent = m_pList->currentItem() ? m_pList->indexOfTopLevelItem(m_pList->currentItem()) : 0;
    m_pList->clear();
    const std::vector<DWORD>& langs = m_pDoc->GetLanguages();
    for (size_t i = 0; i < langs.size(); ++i) {
        CRichFontInfo* pFont = m_pDoc->GetFontForLng(langs[i]);
        auto* pItem = new QTreeWidgetItem(
            m_pList, { NameOf(langs[i]), pFont ? pFont->m_strName : QStringLiteral("[Undefined]") });
        pItem->setData(0, Qt::UserRole, static_cast<uint>(langs[i]));
    }
    if (QTreeWidgetItem* p = m_pList->topLevelItem(nCurrent))
        m_pList->setCurrentItem(p);
}

void CDlgFonts::OnDefaultChange()
{
    // The lists are rebuilt only when the picker reports a choice.
    if (m_pDoc && s_picker(m_pDoc->GetDefaultFont(), this))
        Refresh();
}

void CDlgFonts::OnLangChange()
{
    QTreeWidgetItem* pItem = m_pList->currentItem();
    if (!m_pDoc || !pItem)
        return;
    CRichFontInfo* pFont = m_pDoc->GetFontForLng(pItem->data(0, Qt::UserRole).toUInt());
    if (pFont && s_picker(*pFont, this))
        Refresh();
}

// ---- CDlgProps ----

CDlgProps::CDlgProps(QWidget* pParent)
    : QDialog(pParent)
    , m_pTitle(new QLineEdit(this))
    , m_pVersion(new QLineEdit(this))
    , m_pAuthor(new QLineEdit(this))
    , m_pCopyright(new QPlainTextEdit(this))
{
    setWindowTitle(QStringLiteral("Questionnaire Properties"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("Questionnaire &Title:"), m_pTitle);
    pForm->addRow(QStringLiteral("&Version:"), m_pVersion);
    pForm->addRow(QStringLiteral("&Author:"), m_pAuthor);
    pForm->addRow(QStringLiteral("&Copyright Information:"), m_pCopyright);
    pLayout->addLayout(pForm);
    OkCancel(this, pLayout);
}

void CDlgProps::SetItems(CPropItems* pItems)
{
    m_pItems = pItems;
    m_pTitle->setText(pItems->m_strTitle);
    m_pVersion->setText(pItems->m_strVersion);
    m_pAuthor->setText(pItems->m_strAuthor);
    m_pCopyright->setPlainText(pItems->m_strCopyright);
}

void CDlgProps::accept()
{
    // Without SetItems, OK closes the dialog without writing anything.
    if (m_pItems) {
        m_pItems->m_strTitle = m_pTitle->text().trimmed();
        m_pItems->m_strVersion = m_pVersion->text().trimmed();
        m_pItems->m_strAuthor = m_pAuthor->text().trimmed();
        // The copyright keeps its line ends as the record stores them.
        m_pItems->m_strCopyright
            = m_pCopyright->toPlainText().trimmed().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    }
    QDialog::accept();
}

// ---- CDlgGlobal ----

namespace {

struct GlobalBox
{
    DWORD dwBit;
    const char* pszCaption;
};
// In the dialog's order.
constexpr GlobalBox kGlobalBoxes[11] = {
    { GLOBAL_VARNAME, "Variable Names" },
    { GLOBAL_INTERRUPT, "Audio Interruptible" },
    { GLOBAL_BRANCH, "Branching Options" },
    { GLOBAL_STYLE, "Styles" },
    { GLOBAL_STDS, "Standard Coding" },
    { GLOBAL_BUTTONS, "Standard Code Buttons" },
    { GLOBAL_SPECS, "Special Coding" },
    { GLOBAL_CALCS, "Calculation Options" },
    { GLOBAL_TIME, "Time of Day Options" },
    { GLOBAL_DATE, "Date Options" },
    { GLOBAL_TEST, "Test Options" },
};

} // namespace

CDlgGlobal::CDlgGlobal(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Global Changes"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Change all elements to default settings for:"), this));
    // m_boxes[i] pairs with kGlobalBoxes[i], so the table order is both the on-screen order and
    // the bit lookup.
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        m_boxes[i] = new QCheckBox(QString::fromLatin1(kGlobalBoxes[i].pszCaption), this);
        pLayout->addWidget(m_boxes[i]);
    }
    OkCancel(this, pLayout);
}

// Finds a box by its bit and returns null for a bit that is not in the table.
QCheckBox* CDlgGlobal::Box(DWORD dwBit) const
{
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (kGlobalBoxes[i].dwBit == dwBit)
            return m_boxes[i];
    }
    return nullptr;
}

void CDlgGlobal::accept()
{
    // The result is rebuilt on each OK from the boxes checked at that moment. With Styles and Date
    // Options checked, it is GLOBAL_STYLE | GLOBAL_DATE.
    m_dwChanges = 0;
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i]->isChecked())
            m_dwChanges |= kGlobalBoxes[i].dwBit;
    }
    QDialog::accept();
}
