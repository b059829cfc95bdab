// The item lists: lines from the items, editing through the item dialogs, scale points kept in order.
#include "designer/pages/CodeLists.h"

#include "platform/ui/Rtf.h"

#include "designer/pages/ItemDialogs.h"
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// The text of the end row that starts a new item; the leading space matches the one ItemLine puts
// before each description.
const QString& AddLine()
{
    static const QString s = QStringLiteral(" <Add...>");
    return s;
}

// Null when i is negative or past the last language, so an item lacking the list's language shows
// an empty description instead of reading out of range.
template <class Lang> const Lang* LangOf(const std::vector<Lang>& v, int i)
{
    return i >= 0 && static_cast<size_t>(i) < v.size() ? &v[static_cast<size_t>(i)] : nullptr;
}

// Text with no backslash or brace is returned unchanged; anything else is wrapped in an RTF header
// unless it already starts with one, read through platform::rtf::Read into a scratch
// QTextDocument, and its plain text is returned trimmed.
QString Plain(const QString& strRich)
{
    // A stored body is read inside a document of its own, as the editor reads it.
    const bool bMarkup = strRich.contains(u'\\') || strRich.contains(u'{') || strRich.contains(u'}');
    if (!bMarkup)
        return strRich;
    const QString strDoc = strRich.startsWith(QLatin1String("{\\rtf"))
        ? strRich
        : QStringLiteral("{\\rtf1\\ansi\\deff0 ") + strRich + QStringLiteral("}");
    QTextDocument doc;
    platform::rtf::Read(QStringView(strDoc), &doc);
    return doc.toPlainText().trimmed();
}

// Keeps only entries whose dynamic type is CItemEntry<Item>, in list order; entries of any other
// type are skipped.
template <class Item> std::vector<Item> ItemsOf(const CListBoxEditModel& model)
{
    std::vector<CListBoxEdit::ItemPtr> entries;
    model.GetArray(entries);
    std::vector<Item> out;
    for (const auto& p : entries) {
        if (auto* e = dynamic_cast<const CItemEntry<Item>*>(p.get()))
            out.push_back(e->m_item);
    }
    return out;
}

} // namespace

// Code and check descriptions are stored as rich text and shown reduced to plain text; table
// categories show their text as stored.
template <> QString CItemEntry<CCodeItem>::GetDesc() const
{
    const CCodeItem::Lang* p = LangOf(m_item.m_arrLang, m_iLang);
    return p ? Plain(p->strDescription) : QString();
}

template <> QString CItemEntry<CCheckItem>::GetDesc() const
{
    const CCheckItem::Lang* p = LangOf(m_item.m_arrLang, m_iLang);
    return p ? Plain(p->strDescription) : QString();
}

template <> QString CItemEntry<CTableItem>::GetDesc() const
{
    const CTableItem::Lang* p = LangOf(m_item.m_arrLang, m_iLang);
    return p ? p->strText : QString();
}

// ---- CItemListBase ----

CItemListBase::CItemListBase(QWidget* pParent)
    : CListBoxEdit(pParent)
{
    // Duplicates are allowed because descriptions need not be unique; Relabel then gives the empty
    // list its add row.
    SetStyle(CListBoxEditModel::LBE_NONUMBERS);
    SetAllowDuplicates(true);
    Relabel();
}

QString CItemListBase::ItemLine(int nIndex) const
{
    const CListItem* p = Model().GetItem(nIndex);
    return p ? QLatin1Char(' ') + p->GetDesc() : QString();
}

// The base class adds the row, and its text is then replaced, so the end row reads AddLine and
// every other row reads ItemLine.
void CItemListBase::AddItem(int nIndex)
{
    CListBoxEdit::AddItem(nIndex);
    if (QListWidgetItem* pLine = item(nIndex))
        pLine->setText(Model().IsEndItem(nIndex) ? AddLine() : ItemLine(nIndex));
}

void CItemListBase::Relabel()
{
    // Bounded by both the widget rows and GetCount, inclusive, so the end row at index GetCount is
    // labelled too, and a model longer than the widget cannot index a missing row.
    for (int i = 0; i < count() && i <= Model().GetCount(); ++i)
        item(i)->setText(Model().IsEndItem(i) ? AddLine() : ItemLine(i));
}

void CItemListBase::ReplaceItem(int nIndex, ItemPtr pItem)
{
    // The count before the replacement tells an edit of an existing item from an addition through
    // the end row; only an addition emits countChanged. Either way the list is marked edited.
    const int nBefore = Model().GetCount();
    CListBoxEdit::ReplaceItem(nIndex, std::move(pItem));
    Relabel();
    m_bEdited = true;
    emit edited();
    if (Model().GetCount() != nBefore)
        emit countChanged(Model().GetCount());
}

bool CItemListBase::VKeyToItem(QChar cKey, int nIndex)
{
    // A key only marks the list edited when the item count changed.
    const int nBefore = Model().GetCount();
    const bool bUsed = CListBoxEdit::VKeyToItem(cKey, nIndex);
    Relabel();
    if (Model().GetCount() != nBefore) {
        m_bEdited = true;
        emit edited();
    }
    if (Model().GetCount() != nBefore)
        emit countChanged(Model().GetCount());
    return bUsed;
}

void CItemListBase::ShowMatch(int nIndex, bool bButton, int iFirst, int iLast)
{
    // Focus and selection happen now; the edit is deferred to the event loop so this call returns
    // before a modal item dialog opens, and the guard drops the edit if the list is gone by then.
    setFocus();
    setCurrentRow(nIndex);
    QPointer<CItemListBase> pGuard(this);
    QTimer::singleShot(0, this, [pGuard, nIndex, bButton, iFirst, iLast] {
        if (pGuard)
            pGuard->EditMatch(nIndex, bButton, iFirst, iLast);
    });
}

void CItemListBase::ShowMatchIn(int nIndex, const QString& strCtrl, int iFirst, int iLast)
{
    setFocus();
    setCurrentRow(nIndex);
    QPointer<CItemListBase> pGuard(this);
    QTimer::singleShot(0, this, [pGuard, nIndex, strCtrl, iFirst, iLast] {
        // The index is checked when the timer fires, not when it is queued, because the list may
        // have changed in between.
        if (!pGuard || nIndex < 0 || nIndex >= pGuard->ItemCount())
            return;
        pGuard->setCurrentRow(nIndex);
        pGuard->m_match = Match { strCtrl, false, iFirst, iLast };
        pGuard->UpdateItem(nIndex);
        // UpdateItem runs a modal dialog, during which the list can be destroyed, so the guard is
        // tested again before clearing the match.
        if (pGuard)
            pGuard->m_match.reset();
    });
}

bool CItemListBase::EditMatch(int nIndex, bool bButton, int iFirst, int iLast)
{
    if (nIndex < 0 || nIndex >= ItemCount())
        return false;
    setCurrentRow(nIndex);
    // The match lives only while UpdateItem runs: the item dialog reads it through Prepare or
    // ShowPendingMatch, and it is cleared afterwards even when no dialog used it.
    m_match = Match { QString(), bButton, iFirst, iLast };
    const bool bOK = UpdateItem(nIndex);
    m_match.reset();
    return bOK;
}

void CItemListBase::ShowPendingMatch(CDlgItem& dlg, const QString& strDescription, const QString& strButton)
{
    if (!m_match)
        return;
    // Selected once the dialog shows: the selection follows the focus it gets then.
    const QString strCtrl = !m_match->strCtrl.isEmpty() ? m_match->strCtrl
        : m_match->bButton                              ? strButton
                                                        : strDescription;
    const int iFirst = m_match->iFirst;
    const int iLast = m_match->iLast;
    // The timer has the dialog as its context, so it fires once exec has started the dialog's
    // event loop and is dropped if the dialog is gone.
    QTimer::singleShot(
        0, &dlg, [pDlg = &dlg, strCtrl, iFirst, iLast] { pDlg->SetSelection(strCtrl, iFirst, iLast); });
    // Cleared so the match is applied to one dialog only.
    m_match.reset();
}

void CItemListBase::Prepare(CDlgItem& dlg, const QString& strDescription, const QString& strButton)
{
    // Without a clock the item dialog is dated 0.
    dlg.SetVersion(m_clock ? m_clock() : 0);
    ShowPendingMatch(dlg, strDescription, strButton);
}

bool CItemListBase::DDV(CPageDX& dx, UINT nId)
{
    // The check only bites on save with an empty list; loading, or any list holding at least one
    // item, passes.
    if (!dx.m_bSave || ItemCount() > 0)
        return true;
    return dx.Check(this, DdvFail(nId));
}

// ---- CCodeList ----

CCodeList::CCodeList(QWidget* pParent)
    : CItemListBase(pParent)
{
    setObjectName(QStringLiteral("CCodeList"));
    // Every change in item count re-announces the largest code, which may have changed with it.
    connect(this, &CItemListBase::countChanged, this, [this] { emit sizeChanged(Largest()); });
}

void CCodeList::SetScaleMode(bool bScale, int nDigits)
{
    m_bScale = bScale;
    // At least one digit, so a zero or negative width still shows the number.
    m_nScaleDigits = std::max(1, nDigits);
    Relabel();
}

void CCodeList::SetScaleDigits(int nDigits)
{
    m_nScaleDigits = std::max(1, nDigits);
    Relabel();
}

void CCodeList::SetCodes(const std::vector<CCodeItem>& codes)
{
    std::vector<ItemPtr> entries;
    for (const CCodeItem& code : codes) {
        entries.push_back(std::make_shared<CItemEntry<CCodeItem>>(code, m_iLang));
        entries.back()->SetValue(code.m_iCode);
    }
    if (m_bScale) {
        // Scale points are shown by value; the stable sort keeps equal values in the order given.
        std::stable_sort(entries.begin(), entries.end(),
            [](const ItemPtr& a, const ItemPtr& b) { return a->GetValue() < b->GetValue(); });
    }
    SetArray(entries);
    Relabel();
    // A freshly loaded list counts as unedited.
    m_bEdited = false;
}

std::vector<CCodeItem> CCodeList::GetCodes() const
{
    return ItemsOf<CCodeItem>(Model());
}

int CCodeList::Largest() const
{
    // -1 for an empty list.
    int nLargest = -1;
    for (const CCodeItem& code : GetCodes())
        nLargest = std::max(nLargest, code.m_iCode);
    return nLargest;
}

QString CCodeList::ItemLine(int nIndex) const
{
    const auto* p = dynamic_cast<const CItemEntry<CCodeItem>*>(Model().GetItem(nIndex));
    if (!p)
        return QString();
    if (!m_bScale)
        return QLatin1Char(' ') + p->GetDesc();
    const int nValue = p->m_item.m_iCode;
    QString strNumber = QString::number(std::abs(nValue));
    // The minus sign takes one place of the width. With 3 digits, 7 shows as "007" and -5 as
    // "-05".
    const int nWidth = nValue < 0 ? m_nScaleDigits - 1 : m_nScaleDigits;
    if (strNumber.size() < nWidth)
        strNumber.prepend(QString(nWidth - strNumber.size(), QLatin1Char('0')));
    if (nValue < 0)
        strNumber.prepend(QLatin1Char('-'));
    return QLatin1Char(' ') + strNumber + QLatin1Char('\t') + p->GetDesc();
}

CListBoxEdit::ItemPtr CCodeList::GetNewItem(int)
{
    CCodeItem code;
    // The first item gets 1 in both modes; later ones get one more than the largest code, so codes
    // 1, 4, 2 give 5.
    code.m_iCode = ItemCount() == 0 ? (m_bScale ? 1 : 1) : Largest() + 1;
    return std::make_shared<CItemEntry<CCodeItem>>(code, m_iLang);
}

CListBoxEdit::ItemPtr CCodeList::DoItemDialog(const CListItem* pCurrent, int)
{
    const auto* p = dynamic_cast<const CItemEntry<CCodeItem>*>(pCurrent);
    CCodeItem item = p ? p->m_item : CCodeItem();
    bool bOK = false;
    // The dialog edits a local copy; a rejected dialog returns null and the list's entry is left
    // as it was. The two labels are the dialog's own field labels, used to aim a pending match.
    if (m_bScale) {
        CDlgScale dlg(item, m_iLang, this);
        Prepare(
            dlg, QStringLiteral("Description (and Value Label):"), QStringLiteral("ScaleText (optional):"));
        bOK = dlg.exec() == QDialog::Accepted;
    } else {
        CDlgCode dlg(item, m_iLang, this);
        Prepare(
            dlg, QStringLiteral("Description (and Value Label):"), QStringLiteral("Button Text (optional):"));
        bOK = dlg.exec() == QDialog::Accepted;
    }
    if (!bOK)
        return nullptr;
    auto pEntry = std::make_shared<CItemEntry<CCodeItem>>(item, m_iLang);
    pEntry->SetValue(item.m_iCode);
    return pEntry;
}

void CCodeList::ReplaceItem(int nIndex, ItemPtr pItem)
{
    // The largest code before the change lets sizeChanged fire only when it actually moves.
    const int nLargest = Largest();
    CItemListBase::ReplaceItem(nIndex, std::move(pItem));
    if (m_bScale) {
        // The points stay in ascending order: a new or changed one moves before the first larger value.
        const int nRow = currentRow();
        const std::vector<CCodeItem> codes = GetCodes();
        // SetCodes re-sorts the points but also clears m_bEdited, which is why the flag is set
        // again right after.
        SetCodes(codes);
        m_bEdited = true;
        // The row number is kept, not the item, so after a move the selection can land on a
        // different point; the clamp keeps it within the rows present.
        setCurrentRow(std::min(nRow, count() - 1));
    }
    if (Largest() != nLargest)
        emit sizeChanged(Largest());
}

// ---- CCheckList ----

CCheckList::CCheckList(QWidget* pParent)
    : CItemListBase(pParent)
{
    setObjectName(QStringLiteral("CCheckList"));
}

void CCheckList::SetChecks(const std::vector<CCheckItem>& checks)
{
    std::vector<ItemPtr> entries;
    for (const CCheckItem& check : checks)
        entries.push_back(std::make_shared<CItemEntry<CCheckItem>>(check, m_iLang));
    SetArray(entries);
    Relabel();
    // A freshly loaded list counts as unedited.
    m_bEdited = false;
}

std::vector<CCheckItem> CCheckList::GetChecks() const
{
    return ItemsOf<CCheckItem>(Model());
}

CListBoxEdit::ItemPtr CCheckList::GetNewItem(int)
{
    // The next letter after the last item's suffix, A for the first.
    CCheckItem check;
    const std::vector<CCheckItem> checks = GetChecks();
    // Uses the low 16 bits of the last item's code, not the largest, and clamps to A..Z: after C
    // comes D, an empty list starts at A, and after Z every new item gets Z again.
    const int iLast = checks.empty() ? 'A' - 1 : (checks.back().m_iCode & 0xFFFF);
    check.m_iCode = std::clamp(iLast + 1, int('A'), int('Z'));
    return std::make_shared<CItemEntry<CCheckItem>>(check, m_iLang);
}

CListBoxEdit::ItemPtr CCheckList::DoItemDialog(const CListItem* pCurrent, int)
{
    const auto* p = dynamic_cast<const CItemEntry<CCheckItem>*>(pCurrent);
    CCheckItem item = p ? p->m_item : CCheckItem();
    // m_bRank is handed to the check dialog, which receives it at construction.
    CDlgCheck dlg(item, m_iLang, this, m_bRank);
    Prepare(
        dlg, QStringLiteral("Description (and Variable Label):"), QStringLiteral("Button Text (optional):"));
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    return std::make_shared<CItemEntry<CCheckItem>>(item, m_iLang);
}

// ---- CTableList ----

CTableList::CTableList(QWidget* pParent)
    : CItemListBase(pParent)
{
    setObjectName(QStringLiteral("CTableList"));
    // A table's categories are the variable-name suffixes: at most 27.
    SetLimit(27);
}

void CTableList::SetCategories(const std::vector<CTableItem>& items)
{
    std::vector<ItemPtr> entries;
    for (const CTableItem& cat : items)
        entries.push_back(std::make_shared<CItemEntry<CTableItem>>(cat, m_iLang));
    SetArray(entries);
    Relabel();
    m_bEdited = false;
}

std::vector<CTableItem> CTableList::GetCategories() const
{
    return ItemsOf<CTableItem>(Model());
}

QString CTableList::ItemLine(int nIndex) const
{
    const auto* p = dynamic_cast<const CItemEntry<CTableItem>*>(Model().GetItem(nIndex));
    if (!p)
        return QString();
    // A category line is " A<tab>text", with the suffix in the tab-stop column.
    return QLatin1Char(' ') + QString(p->m_item.m_chSuffix) + QLatin1Char('\t') + p->GetDesc();
}

CListBoxEdit::ItemPtr CTableList::GetNewItem(int)
{
    CTableItem cat;
    const std::vector<CTableItem> cats = GetCategories();
    // A new category gets as many languages as the first existing one, or one when the list is
    // empty.
    cat.Init(cats.empty() ? 1 : static_cast<int>(cats.front().m_arrLang.size()));
    const int iLast = cats.empty() ? 'A' - 1 : cats.back().m_chSuffix.unicode();
    // The next letter after the last category's suffix, clamped to A..Z as for checks.
    cat.m_chSuffix = QChar(static_cast<char16_t>(std::clamp(iLast + 1, int('A'), int('Z'))));
    return std::make_shared<CItemEntry<CTableItem>>(cat, m_iLang);
}

CListBoxEdit::ItemPtr CTableList::DoItemDialog(const CListItem* pCurrent, int)
{
    const auto* p = dynamic_cast<const CItemEntry<CTableItem>*>(pCurrent);
    CTableItem item = p ? p->m_item : CTableItem();
    CDlgTableCat dlg(item, m_iLang, this);
    // No clock version is set for categories; only a match naming its control explicitly finds a
    // field here, since both labels are empty.
    ShowPendingMatch(dlg, QString(), QString());
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    return std::make_shared<CItemEntry<CTableItem>>(item, m_iLang);
}
