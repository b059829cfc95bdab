// The version details sheet, its pages and dialogs.
#include "warehouse/ui/VersSheet.h"
#include "warehouse/ui/DialogWidth.h"

#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Prompt.h"
#include "warehouse/Reconcile.h"
#include "warehouse/WhDoc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Heading line that starts Text(), and so every printout.
constexpr char kPrintTitle[] = "Vek Warehouse Manager Version Details"; // 269
constexpr char kNone[] = "[None]";
constexpr char kNoId[] = "[No identifier]";

// OK and Cancel go through QDialog's virtual accept and reject, so a dialog that overrides accept
// gets its own checks from this box.
QDialogButtonBox* OkCancel(QDialog* pDlg)
{
    auto* pBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, pDlg);
    QObject::connect(pBox, &QDialogButtonBox::accepted, pDlg, &QDialog::accept);
    QObject::connect(pBox, &QDialogButtonBox::rejected, pDlg, &QDialog::reject);
    return pBox;
}

// Gives "[None]" for a null dictionary, a negative index, or an index GetVarInfo returns null for;
// n of -1, meaning an unset identifier, shows as "[None]".
QString VarName(CVekVersDict* pDict, int n)
{
    const CVekVar* pVar = pDict && n >= 0 ? pDict->GetVarInfo(static_cast<UINT>(n)) : nullptr;
    return pVar ? pVar->m_strName : QString::fromLatin1(kNone);
}

// The rows of a list as text lines, columns separated by tabs.
QString ListText(const QTreeWidget* pList)
{
    // Rows in list order, cells joined by tabs: two rows of two columns give
    // "Site\tAGE\nSubject\t[None]".
    QStringList lines;
    for (int r = 0; r < pList->topLevelItemCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < pList->columnCount(); ++c)
            cols.append(pList->topLevelItem(r)->text(c));
        lines.append(cols.join(u'\t'));
    }
    return lines.join(u'\n');
}

void Warn(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Warning);
}

} // namespace

// ---- subsets ----

CDlgExclSave::CDlgExclSave(const CVarSubsets& subsets, QWidget* pParent)
    : QDialog(pParent)
    , m_subsets(subsets)
    , m_pName(new QLineEdit(this))
    , m_pLabel(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Save subset as..."));
    auto* pForm = new QFormLayout(this);
    pForm->addRow(QStringLiteral("Name:"), m_pName);
    pForm->addRow(QStringLiteral("Description:"), m_pLabel);
    auto* pCurrent = new QListWidget(this);
    // The list only shows the names already in use; it has no part in the result.
    for (const auto& [name, label] : subsets.Subsets())
        pCurrent->addItem(name);
    pForm->addRow(QStringLiteral("Current subsets:"), pCurrent);
    pForm->addRow(OkCancel(this));
}

QString CDlgExclSave::GetName() const
{
    return m_pName->text().trimmed();
}

QString CDlgExclSave::GetLabel() const
{
    return m_pLabel->text().trimmed();
}

// The name must pass CVarSubsets::CheckName; a name already in use needs a Yes before the dialog
// closes, and a No leaves it open with focus on the name.
void CDlgExclSave::accept()
{
    const QString strError = CVarSubsets::CheckName(m_pName->text());
    if (!strError.isEmpty()) {
        Warn(strError);
        m_pName->setFocus();
        return;
    }
    if (m_subsets.FindSubset(GetName()) >= 0
        && platform::prompt().Ask(
               QString::fromLatin1(MSG_NAME_IN_LIST), platform::Buttons::YesNo, platform::Icon::Question)
            != platform::Button::Yes) {
        m_pName->setFocus();
        return;
    }
    QDialog::accept();
}

// The subsets are held by non-const reference because Delete acts on them at once, whether the
// dialog later ends with OK or Cancel.
CDlgExclSelect::CDlgExclSelect(CVarSubsets& subsets, QWidget* pParent)
    : QDialog(pParent)
    , m_subsets(subsets)
    , m_pList(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("Reset variables to..."));
    m_pList->setHeaderLabels({ QStringLiteral("Subset"), QStringLiteral("Description") });
    m_pList->setRootIsDecorated(false);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    auto* pBox = OkCancel(this);
    QPushButton* pDelete = pBox->addButton(QStringLiteral("&Delete"), QDialogButtonBox::ActionRole);
    pDelete->setToolTip(QStringLiteral("Delete named subset"));
    connect(pDelete, &QPushButton::clicked, this, &CDlgExclSelect::OnDelete);
    pLayout->addWidget(pBox);
    Fill();
}

void CDlgExclSelect::Fill()
{
    m_pList->clear();
    // The designer row carries -1; each named subset carries its position in Subsets(), the index
    // Delete and Reset take.
    auto* pDesigner = new QTreeWidgetItem(m_pList, { QString::fromLatin1(TEXT_DESIGNER_SUBSET) });
    pDesigner->setData(0, Qt::UserRole, -1);
    int n = 0;
    for (const auto& [name, label] : m_subsets.Subsets())
        (new QTreeWidgetItem(m_pList, { name, label }))->setData(0, Qt::UserRole, n++);
}

void CDlgExclSelect::OnDelete()
{
    const QTreeWidgetItem* pItem = m_pList->currentItem();
    const int n = pItem ? pItem->data(0, Qt::UserRole).toInt() : -1;
    // No selection and the designer row are both refused, since only named subsets can be deleted.
    if (n < 0) {
        Warn(QString::fromLatin1(MSG_SELECT_SUBSET));
        return;
    }
    m_subsets.Delete(n);
    // Refilled so every row's stored index matches the shortened subset list.
    Fill();
}

void CDlgExclSelect::accept()
{
    const QTreeWidgetItem* pItem = m_pList->currentItem();
    if (!pItem) {
        Warn(QString::fromLatin1(MSG_SELECT_SUBSET));
        return;
    }
    // -1 when the designer row is chosen; CVarsPage::OnDelete ignores that choice.
    m_nChoice = pItem->data(0, Qt::UserRole).toInt();
    QDialog::accept();
}

// ---- one variable ----

CDlgVar::CDlgVar(const CVekVar& var, QWidget* pParent)
    : QDialog(pParent)
    , m_pLabel(new QLineEdit(var.VariableLabel(), this))
{
    setWindowTitle(var.m_strName);
    auto* pForm = new QFormLayout(this);
    pForm->addRow(QStringLiteral("Name:"), new QLabel(var.m_strName, this));
    pForm->addRow(QStringLiteral("Question:"), new QLabel(var.m_strText2, this));
    pForm->addRow(QStringLiteral("Label:"), m_pLabel);
    auto* pCodes = new QListWidget(this);
    // Codes and labels are paired by index; a code with no label at its index gets an empty label.
    for (size_t i = 0; i < var.m_Codes.size(); ++i) {
        pCodes->addItem(QStringLiteral("%1\t%2")
                            .arg(static_cast<int>(var.m_Codes[i]))
                            .arg(i < var.m_Labels.size() ? var.m_Labels[i] : QString()));
    }
    pForm->addRow(QStringLiteral("Codes:"), pCodes);
    pForm->addRow(OkCancel(this));
}

QString CDlgVar::GetLabel() const
{
    return m_pLabel->text().trimmed();
}

// ---- identifiers ----

CDlgIDs::CDlgIDs(CVekVersDict* pDict, QWidget* pParent)
    : QDialog(pParent)
    , m_pDict(pDict)
    , m_pVars(new QListWidget(this))
    , m_pCurrent(new QLabel(this))
    , m_iSite(pDict->m_iSiteID)
    , m_iSubject(pDict->m_iSubjectID)
    , m_others(pDict->m_QualIDs)
{
    setWindowTitle(QStringLiteral("Identifiers"));
    // Row i is variable index i, the number currentRow returns to the buttons below.
    for (UINT i = 0; i < pDict->GetVarCount(); ++i)
        m_pVars->addItem(VarName(pDict, static_cast<int>(i)));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pVars);
    pLayout->addWidget(m_pCurrent);
    auto* pButtons = new QHBoxLayout;
    const std::pair<const char*, void (CDlgIDs::*)()> buttons[]
        = { { "Set &Site", &CDlgIDs::OnSetSite }, { "Set S&ubject", &CDlgIDs::OnSetSubject },
              { "&Other ID", &CDlgIDs::OnAddOther }, { "&Clear", &CDlgIDs::OnClear } };
    for (const auto& [text, slot] : buttons) {
        auto* pButton = new QPushButton(QString::fromLatin1(text), this);
        connect(pButton, &QPushButton::clicked, this, slot);
        pButtons->addWidget(pButton);
    }
    pLayout->addLayout(pButtons);
    pLayout->addWidget(OkCancel(this));
    // The dialog edits copies of the site, subject and other identifiers; the dictionary changes
    // only when CIDsPage applies them after OK.
    Show();
}

void CDlgIDs::Show()
{
    QStringList others;
    for (UINT n : m_others)
        others.append(VarName(m_pDict, static_cast<int>(n)));
    m_pCurrent->setText(
        QStringLiteral("Site: %1\nSubject: %2\nOther IDs: %3")
            .arg(VarName(m_pDict, m_iSite), VarName(m_pDict, m_iSubject),
                others.isEmpty() ? QString::fromLatin1(kNoId) : others.join(QStringLiteral(", "))));
}

void CDlgIDs::OnSetSite()
{
    // With no row selected currentRow is -1, which unsets the site and shows "[None]".
    m_iSite = m_pVars->currentRow();
    Show();
}

void CDlgIDs::OnSetSubject()
{
    m_iSubject = m_pVars->currentRow();
    Show();
}

void CDlgIDs::OnAddOther()
{
    const int n = m_pVars->currentRow();
    // Adds the selected variable once: a variable already listed, or no selection, leaves the list
    // as it was.
    if (n >= 0 && std::find(m_others.begin(), m_others.end(), static_cast<UINT>(n)) == m_others.end())
        m_others.push_back(static_cast<UINT>(n));
    Show();
}

void CDlgIDs::OnClear()
{
    const int n = m_pVars->currentRow();
    // Removes the selected variable from whichever roles it holds: site, subject and other
    // identifiers.
    if (n == m_iSite)
        m_iSite = -1;
    if (n == m_iSubject)
        m_iSubject = -1;
    m_others.erase(std::remove(m_others.begin(), m_others.end(), static_cast<UINT>(n)), m_others.end());
    Show();
}

// ---- conversion ----

CDlgSelVar::CDlgSelVar(CConvMap& map, CVekVersDict* pStd, int nVar, const QString& strName, QWidget* pParent)
    : QDialog(pParent)
    , m_map(map)
    , m_pStd(pStd)
    , m_nVar(nVar)
    , m_pList(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Select Variable"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Map %1 to Variable:").arg(strName), this));
    pLayout->addWidget(m_pList);
    auto* pBox = OkCancel(this);
    QPushButton* pNew = pBox->addButton(QStringLiteral("&New Variable"), QDialogButtonBox::ActionRole);
    connect(pNew, &QPushButton::clicked, this, &CDlgSelVar::OnNew);
    pLayout->addWidget(pBox);
    // Starts with no row selected, so GetTarget returns -1 until one is chosen.
    Fill(-1);
}

void CDlgSelVar::Fill(int nSelect)
{
    m_pList->clear();
    for (UINT i = 0; i < m_pStd->GetVarCount(); ++i)
        m_pList->addItem(VarName(m_pStd, static_cast<int>(i)));
    if (nSelect >= 0)
        m_pList->setCurrentRow(nSelect);
}

void CDlgSelVar::OnNew()
{
    QString strError;
    // A failed NewTarget shows its message, or MSG_RECONCILE_FAILED when it gives none; a success
    // refills the list and selects the new variable's row.
    const int iNew = m_map.NewTarget(m_nVar, strError);
    if (iNew < 0) {
        platform::prompt().Show(
            strError.isEmpty() ? QString::fromLatin1(MSG_RECONCILE_FAILED) : strError, platform::Icon::Stop);
        return;
    }
    Fill(iNew);
}

int CDlgSelVar::GetTarget() const
{
    // The selected row, which is the variable's index in the standard, or -1 when none is
    // selected.
    return m_pList->currentRow();
}

CDlgConv::CDlgConv(CConvMap& map, CVekVersDict* pVer, CVekVersDict* pStd, int nVar, QWidget* pParent)
    : QDialog(pParent)
    , m_map(map)
    , m_pStd(pStd)
    , m_nVar(nVar)
    , m_strName(VarName(pVer, nVar))
    , m_iTarget(-1)
    , m_pTarget(new QLabel(this))
    , m_pKind(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Conversion"));
    const CVekVar* pVar = pVer->GetVarInfo(static_cast<UINT>(nVar));
    // A missing variable starts with no target and shows "[None]".
    m_iTarget = pVar ? ::GetTarget(*pVar) : -1;
    // The last conversion kind is the default, used when no kind's state matches the variable's.
    int nKind = static_cast<int>(std::size(kConvKinds)) - 1;
    for (size_t k = 0; k < std::size(kConvKinds); ++k) {
        // Each entry carries its state as item data, which GetState returns.
        m_pKind->addItem(QString::fromLatin1(kConvKinds[k].text), kConvKinds[k].iState);
        if (pVar && kConvKinds[k].iState == GetMatchState(*pVar))
            nKind = static_cast<int>(k);
    }
    m_pKind->setCurrentIndex(nKind);
    auto* pForm = new QFormLayout(this);
    pForm->addRow(QStringLiteral("Variable:"), new QLabel(m_strName, this));
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(m_pTarget, 1);
    auto* pChange = new QPushButton(QStringLiteral("&Change..."), this);
    connect(pChange, &QPushButton::clicked, this, &CDlgConv::OnChange);
    pRow->addWidget(pChange);
    pForm->addRow(QStringLiteral("Maps To:"), pRow);
    pForm->addRow(QStringLiteral("Conversion:"), m_pKind);
    pForm->addRow(OkCancel(this));
    ShowTarget();
}

void CDlgConv::ShowTarget()
{
    m_pTarget->setText(VarName(m_pStd, m_iTarget));
}

void CDlgConv::OnChange()
{
    const UINT nBefore = m_pStd->GetVarCount();
    CDlgSelVar dlg(m_map, m_pStd, m_nVar, m_strName, this);
    const bool bOk = dlg.exec() == QDialog::Accepted;
    // A change in the standard's variable count means a variable was made; this counts even when
    // the selection dialog ends with Cancel, and the flag stays set once true.
    m_bMade = m_bMade || m_pStd->GetVarCount() != nBefore;
    // The target changes only on OK with a row selected.
    if (bOk && dlg.GetTarget() >= 0) {
        m_iTarget = dlg.GetTarget();
        ShowTarget();
    }
}

int CDlgConv::GetState() const
{
    return m_pKind->currentData().toInt();
}

// ---- pages ----

CVersPage::CVersPage(CWhDoc* pDoc, UINT nVersion, QWidget* pParent)
    : QWidget(pParent)
{
    const CVekVersDict* pDict = pDoc->GetVersion(nVersion);
    const UINT nTotal = pDoc->GetCount(nVersion);
    const UINT nDeleted = pDoc->GetDelCount(static_cast<int>(nVersion));
    const int nState = pDoc->GetVersionState(nVersion);
    // State 3 shows "Standard", 2 "Conversion defined", any other value "Conversion undefined".
    const QString strStatus = nState == 3 ? QStringLiteral("Standard")
        : nState == 2                     ? QStringLiteral("Conversion defined")
                                          : QStringLiteral("Conversion undefined");
    // A version with no dictionary shows empty date, language and mode.
    const std::pair<const char*, QString> rows[] = {
        { "Name:", pDoc->GetVersionName(nVersion) },
        { "Dated:", pDict ? pDict->GetVersDate() : QString() },
        { "Language:", pDict ? pDict->GetVersLang() : QString() },
        { "Mode:", pDict ? pDict->GetVersMode() : QString() },
        { "Total Interviews", QString::number(nTotal) },
        { "Active Interviews", QString::number(nTotal - nDeleted) },
        { "Deleted Interviews", QString::number(nDeleted) },
        { "Status:", strStatus },
    };
    auto* pForm = new QFormLayout(this);
    for (const auto& [label, value] : rows) {
        pForm->addRow(QString::fromLatin1(label), new QLabel(value, this));
        // The same rows are kept as tab-separated lines for Text, so a printout matches the page.
        m_lines.append(QString::fromLatin1(label) + QLatin1Char('\t') + value);
    }
}

QString CVersPage::Text() const
{
    return m_lines.join(u'\n');
}

CIDsPage::CIDsPage(CVekVersDict* pDict, QWidget* pParent)
    : QWidget(pParent)
    , m_pDict(pDict)
    , m_pList(new QTreeWidget(this))
{
    m_pList->setHeaderLabels({ QStringLiteral("Identifier"), QStringLiteral("Variable") });
    m_pList->setRootIsDecorated(false);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    auto* pChange = new QPushButton(QStringLiteral("&Change..."), this);
    connect(pChange, &QPushButton::clicked, this, &CIDsPage::OnChange);
    pLayout->addWidget(pChange, 0, Qt::AlignRight);
    Fill();
}

void CIDsPage::Fill()
{
    m_pList->clear();
    // Site and Subject always get a row, "[None]" when unset, followed by one "Other" row per
    // extra identifier.
    new QTreeWidgetItem(m_pList, { QStringLiteral("Site"), VarName(m_pDict, m_pDict->m_iSiteID) });
    new QTreeWidgetItem(m_pList, { QStringLiteral("Subject"), VarName(m_pDict, m_pDict->m_iSubjectID) });
    for (UINT n : m_pDict->m_QualIDs)
        new QTreeWidgetItem(m_pList, { QStringLiteral("Other"), VarName(m_pDict, static_cast<int>(n)) });
}

void CIDsPage::OnChange()
{
    CDlgIDs dlg(m_pDict, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The dictionary is written and the page marked changed only when some identifier differs; an
    // OK with nothing changed leaves m_bChanged as it was.
    if (dlg.GetSite() != m_pDict->m_iSiteID || dlg.GetSubject() != m_pDict->m_iSubjectID
        || dlg.GetOthers() != m_pDict->m_QualIDs) {
        m_pDict->m_iSiteID = dlg.GetSite();
        m_pDict->m_iSubjectID = dlg.GetSubject();
        m_pDict->m_QualIDs = dlg.GetOthers();
        m_bChanged = true;
        Fill();
    }
}

QString CIDsPage::Text() const
{
    return ListText(m_pList);
}

CVarsPage::CVarsPage(CVekVersDict* pDict, bool bStandard, int* piChosen, QWidget* pParent)
    : QWidget(pParent)
    , m_pDict(pDict)
    , m_bStandard(bStandard)
    , m_subsets(pDict, bStandard ? piChosen : nullptr)
    , m_pList(new QTreeWidget(this))
{
    QStringList headers = { QStringLiteral("Name"), QStringLiteral("Question"), QStringLiteral("Label"),
        QStringLiteral("Type") };
    // The standard's list gets an extra first column for each variable's subset mark.
    if (bStandard)
        headers.prepend(QString());
    m_pList->setHeaderLabels(headers);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CVarsPage::OnEditVar);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    if (bStandard) {
        auto* pButtons = new QHBoxLayout;
        const std::pair<const char*, void (CVarsPage::*)()> buttons[]
            = { { "&Include", &CVarsPage::OnInclude }, { "E&xclude", &CVarsPage::OnExclude },
                  { "&Reset...", &CVarsPage::OnReset }, { "&Save...", &CVarsPage::OnSave },
                  { "&Delete...", &CVarsPage::OnDelete } };
        for (const auto& [text, slot] : buttons) {
            auto* pButton = new QPushButton(QString::fromLatin1(text), this);
            // The object name is the button text without "&" and "...": "&Reset..." becomes
            // "Reset".
            pButton->setObjectName(QString::fromLatin1(text).remove(u'&').remove(QStringLiteral("...")));
            connect(pButton, &QPushButton::clicked, this, slot);
            pButtons->addWidget(pButton);
        }
        pLayout->addLayout(pButtons);
        pLayout->addWidget(new QLabel(QString::fromLatin1(TEXT_EXCLUDED_FOOTNOTE), this));
    }
    Fill();
}

void CVarsPage::Fill()
{
    m_pList->clear();
    // Every column after the mark shifts right by one on the standard's page.
    const int nFirst = m_bStandard ? 1 : 0;
    for (UINT i = 0; i < m_pDict->GetVarCount(); ++i) {
        const CVekVar* pVar = m_pDict->GetVarInfo(i);
        if (!pVar)
            continue;
        auto* pItem = new QTreeWidgetItem(m_pList);
        // Each row keeps its dictionary index, since variables with no info are skipped and row
        // numbers can then differ from indexes.
        pItem->setData(0, Qt::UserRole, i);
        if (m_bStandard) {
            // State 1 marks "*", state 2 "ID", and any other state leaves the cell empty.
            const int nState = m_subsets.State(static_cast<int>(i));
            pItem->setText(0,
                nState == 1       ? QStringLiteral("*")
                    : nState == 2 ? QStringLiteral("ID")
                                  : QString());
        }
        pItem->setText(nFirst, pVar->m_strName);
        pItem->setText(nFirst + 1, pVar->m_strText2);
        pItem->setText(nFirst + 2,
            (pVar->m_iType & VARTYPE_AUTOMATIC) ? QStringLiteral("Automatic") : pVar->m_strText11);
        pItem->setText(nFirst + 3, GetValueType(*pVar));
    }
}

std::vector<int> CVarsPage::Selected() const
{
    std::vector<int> out;
    for (const QTreeWidgetItem* pItem : m_pList->selectedItems())
        out.push_back(pItem->data(0, Qt::UserRole).toInt());
    return out;
}

void CVarsPage::OnEditVar()
{
    const QTreeWidgetItem* pItem = m_pList->currentItem();
    const CVekVar* pVar = pItem ? m_pDict->GetVarInfo(pItem->data(0, Qt::UserRole).toUInt()) : nullptr;
    if (!pVar)
        return;
    CDlgVar dlg(*pVar, this);
    if (dlg.exec() != QDialog::Accepted || dlg.GetLabel() == pVar->VariableLabel())
        return;
    // The dictionary entry is replaced by an edited copy; release hands the copy to SetVar, so
    // this function no longer owns it.
    auto pCopy = std::make_unique<CVekVar>(*pVar);
    pCopy->SetVariableLabel(dlg.GetLabel());
    m_pDict->SetVar(pItem->data(0, Qt::UserRole).toUInt(), pCopy.release());
    m_bChanged = true;
    Fill();
}

void CVarsPage::OnInclude()
{
    m_subsets.SetExcluded(Selected(), false);
    Fill();
}

void CVarsPage::OnExclude()
{
    m_subsets.SetExcluded(Selected(), true);
    Fill();
}

void CVarsPage::OnReset()
{
    CDlgExclSelect dlg(m_subsets, this);
    // The list is refilled even on Cancel, since Delete in the selection dialog may already have
    // changed the subsets.
    if (dlg.exec() == QDialog::Accepted)
        m_subsets.Reset(dlg.GetChoice());
    Fill();
}

void CVarsPage::OnSave()
{
    CDlgExclSave dlg(m_subsets, this);
    if (dlg.exec() == QDialog::Accepted)
        m_subsets.Save(dlg.GetName(), dlg.GetLabel());
}

void CVarsPage::OnDelete()
{
    CDlgExclSelect dlg(m_subsets, this);
    // A choice of -1, the designer row, deletes nothing.
    if (dlg.exec() == QDialog::Accepted && dlg.GetChoice() >= 0)
        m_subsets.Delete(dlg.GetChoice());
}

QString CVarsPage::Text() const
{
    return ListText(m_pList);
}

CConvPage::CConvPage(CVekVersDict* pVer, CVekVersDict* pStd, QWidget* pParent)
    : QWidget(pParent)
    , m_pVer(pVer)
    , m_pStd(pStd)
    , m_map(pVer, pStd)
    , m_pList(new QTreeWidget(this))
{
    m_pList->setHeaderLabels(
        { QStringLiteral("Variable"), QStringLiteral("Maps To"), QStringLiteral("Conversion") });
    m_pList->setRootIsDecorated(false);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, &CConvPage::OnEdit);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pList);
    Fill();
}

void CConvPage::Fill()
{
    // The current row's position is kept across the refill, so the same row stays selected after
    // an edit.
    const int nCurrent = m_pList->currentItem() ? m_pList->indexOfTopLevelItem(m_pList->currentItem()) : -1;
    m_pList->clear();
    for (UINT i = 0; i < m_pVer->GetVarCount(); ++i) {
        const CVekVar* pVar = m_pVer->GetVarInfo(i);
        if (!pVar)
            continue;
        const int iTarget = GetTarget(*pVar);
        auto* pItem = new QTreeWidgetItem(m_pList,
            { pVar->m_strName, iTarget >= 0 ? VarName(m_pStd, iTarget) : QString(),
                GetConvType(GetMatchState(*pVar)) });
        pItem->setData(0, Qt::UserRole, i);
    }
    if (nCurrent >= 0)
        m_pList->setCurrentItem(m_pList->topLevelItem(nCurrent));
}

void CConvPage::OnEdit()
{
    const QTreeWidgetItem* pItem = m_pList->currentItem();
    if (!pItem)
        return;
    const int nVar = pItem->data(0, Qt::UserRole).toInt();
    CDlgConv dlg(m_map, m_pVer, m_pStd, nVar, this);
    const bool bOk = dlg.exec() == QDialog::Accepted;
    // A variable made for the standard counts even when the dialog ends with Cancel, and the flag
    // stays set once true.
    m_bStdChanged = m_bStdChanged || dlg.MadeVariable();
    if (bOk)
        m_map.SetMapping(nVar, dlg.GetTarget(), dlg.GetState());
    Fill();
}

QString CConvPage::Text() const
{
    return ListText(m_pList);
}

// ---- the sheet ----

CVersSheet::CVersSheet(CWhDoc* pDoc, UINT nVersion, QWidget* pParent)
    : QDialog(pParent)
    , m_pDoc(pDoc)
    , m_nVersion(nVersion)
    , m_pTabs(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("Version Details"));
    CVekVersDict* pDict = pDoc->GetVersion(nVersion);
    // The pages know whether this version is the standard, which turns on the subset column and
    // buttons and leaves out the conversion page.
    const bool bStandard = static_cast<int>(nVersion) == pDoc->GetStandard();
    m_pVers = new CVersPage(pDoc, nVersion, this);
    m_pIDs = new CIDsPage(pDict, this);
    m_pVars = new CVarsPage(pDict, bStandard, &pDoc->m_iExportSubset, this);
    m_pTabs->addTab(m_pVers, QStringLiteral("Version"));
    m_pTabs->addTab(m_pIDs, QStringLiteral("Identifiers"));
    m_pTabs->addTab(m_pVars, QStringLiteral("Variables"));
    // A source file has no standard of its own: asking for one would make version 0 it.
    CVekVersDict* pStd
        = pDoc->GetStandard() >= 0 ? pDoc->GetVersion(static_cast<UINT>(pDoc->GetStandard())) : nullptr;
    // The conversion page exists only for a version other than the standard, and only when a
    // standard exists.
    if (!bStandard && pStd) {
        m_pConv = new CConvPage(pDict, pStd, this);
        m_pTabs->addTab(m_pConv, QStringLiteral("Conversion"));
    }
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs);
    // Each page applies its changes as they are made: the sheet only closes.
    auto* pBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* pPrint = pBox->addButton(QStringLiteral("&Print"), QDialogButtonBox::ActionRole);
    connect(pPrint, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() == QDialog::Accepted)
            Print(printer);
    });
    // Close has the reject role; sending it to accept makes the sheet report Accepted however it
    // closes.
    connect(pBox, &QDialogButtonBox::rejected, this, &QDialog::accept);
    pLayout->addWidget(pBox);
    // Every page's tab and the columns of its lists in sight.
    HuxOpenWide(this);
}

bool CVersSheet::IsVersionChanged() const
{
    // Reports a change made on the Identifiers, Variables or Conversion page; the Version page
    // edits nothing.
    return m_pIDs->IsChanged() || m_pVars->IsChanged() || (m_pConv && m_pConv->GetMap().IsChanged());
}

bool CVersSheet::IsStandardChanged() const
{
    // True only when the conversion page exists and made a variable in the standard.
    return m_pConv && m_pConv->IsStdChanged();
}

QString CVersSheet::Text() const
{
    QStringList parts
        = { QString::fromLatin1(kPrintTitle), m_pVers->Text(), m_pIDs->Text(), m_pVars->Text() };
    if (m_pConv)
        parts.append(m_pConv->Text());
    // Sections are joined by a blank line: the heading, then each page's text, with the conversion
    // page last when it exists.
    return parts.join(QStringLiteral("\n\n"));
}

void CVersSheet::Print(QPrinter& printer) const
{
    QTextDocument doc;
    doc.setPlainText(Text());
    doc.print(&printer);
}
