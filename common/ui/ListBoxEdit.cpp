// CListBoxEdit: lines from the model, editing through the derived list's dialog, keys and beeps.
#include "common/ui/ListBoxEdit.h"

#include "platform/Prompt.h"

#include <QApplication>
#include <QKeyEvent>

CListBoxEdit::CListBoxEdit(QWidget* pParent)
    : QListWidget(pParent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lines come from the model at once, so even a fresh list shows whatever lines the model
    // already gives.
    RebuildLines();
}

void CListBoxEdit::SetStyle(UINT nStyle)
{
    m_model.SetStyle(nStyle);
    RebuildLines();
}

void CListBoxEdit::SetArray(const std::vector<ItemPtr>& aItems)
{
    m_model.SetArray(aItems);
    RebuildLines();
}

void CListBoxEdit::SetEndItem()
{
    m_model.SetEndItem();
    // The end line sits at index GetCount, one past the last entry, which AddItem accepts.
    AddItem(m_model.GetCount());
}

int CListBoxEdit::GetDigits()
{
    // When UpdateDigits reports a change, every line is rebuilt from the model before the width is
    // returned.
    if (m_model.UpdateDigits())
        RebuildLines();
    return m_model.GetNumDigits();
}

void CListBoxEdit::AddItem(int nIndex)
{
    // Valid indexes run from 0 to GetCount inclusive, the last one being the end line. An existing
    // line gets new text, and a missing one is inserted.
    if (nIndex < 0 || nIndex > m_model.GetCount())
        return;
    const QString strLine = m_model.LineText(nIndex);
    if (QListWidgetItem* pLine = item(nIndex))
        pLine->setText(strLine);
    else
        insertItem(nIndex, strLine);
}

void CListBoxEdit::RebuildLines()
{
    // The current row is kept, clamped to the new last line. For example, row 7 becomes row 4
    // after a rebuild to 5 lines.
    const int nCurrent = currentRow();
    clear();
    for (int i = 0; i < m_model.GetLineCount(); ++i)
        addItem(m_model.LineText(i));
    if (nCurrent >= 0)
        setCurrentRow(std::min(nCurrent, count() - 1));
}

bool CListBoxEdit::UpdateItem(int nIndex)
{
    if (!m_model.CanEdit(nIndex)) {
        Beep();
        return false;
    }
    const bool bNew = m_model.IsEndItem(nIndex);
    // On the end line, an item from GetNewItem holding the end value starts the dialog. pStart
    // keeps it alive while pCurrent points to it.
    ItemPtr pStart = bNew ? GetNewItem(m_model.GetEndValue()) : nullptr;
    const CListItem* pCurrent = bNew ? pStart.get() : m_model.GetItem(nIndex);
    const int nProposed = pCurrent ? pCurrent->GetValue() : m_model.GetEndValue();
    ItemPtr pEdited = DoItemDialog(pCurrent, nProposed);
    // A duplicate value warns and reopens the dialog on the rejected item until the value is
    // unique or the dialog returns null. Passing the entry's own index lets it keep its value; a
    // new item passes -1 so that every entry is compared.
    while (pEdited && m_model.IsDuplicate(pEdited->GetValue(), bNew ? -1 : nIndex)) {
        platform::prompt().Show(m_model.GetDuplicateMessage(), platform::Icon::Warning);
        const ItemPtr pAgain = pEdited;
        pEdited = DoItemDialog(pAgain.get(), pAgain->GetValue());
    }
    if (!pEdited)
        return false;
    ReplaceItem(nIndex, std::move(pEdited));
    // For a new item this shows index GetCount, which after the addition is the end line.
    ShowItem(bNew ? m_model.GetCount() : nIndex);
    return true;
}

void CListBoxEdit::ReplaceItem(int nIndex, ItemPtr pItem)
{
    const bool bNew = m_model.IsEndItem(nIndex);
    // When the model asks for it, every line is rebuilt. Otherwise only the changed line is
    // redrawn, plus the end line when the list grew or the last entry changed.
    if (m_model.ReplaceItem(nIndex, std::move(pItem))) {
        RebuildLines();
        return;
    }
    AddItem(nIndex);
    if (bNew || nIndex == m_model.GetCount() - 1)
        AddItem(m_model.GetCount());
}

void CListBoxEdit::ShowItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= count())
        return;
    setCurrentRow(nIndex);
    scrollToItem(item(nIndex));
}

bool CListBoxEdit::VKeyToItem(QChar cKey, int nIndex)
{
    switch (m_model.KeyToAction(cKey, nIndex)) {
    case CListBoxEditModel::KeyAction::Delete:
        if (m_model.DeleteItem(nIndex)) {
            RebuildLines();
        } else {
            // Only that line is removed, and the end line is redrawn.
            delete takeItem(nIndex);
            AddItem(m_model.GetCount());
        }
        // Clamped so that deleting the last entry lands on the end line.
        ShowItem(std::min(nIndex, m_model.GetCount()));
        return true;
    case CListBoxEditModel::KeyAction::Add:
        UpdateItem(m_model.GetCount());
        return true;
    case CListBoxEditModel::KeyAction::None:
        break;
    }
    return false;
}

CListBoxEdit::ItemPtr CListBoxEdit::DoItemDialog(const CListItem*, int)
{
    return nullptr;
}

CListBoxEdit::ItemPtr CListBoxEdit::GetNewItem(int nValue)
{
    return std::make_shared<CListItem>(nValue);
}

void CListBoxEdit::Beep()
{
    QApplication::beep();
}

void CListBoxEdit::keyPressEvent(QKeyEvent* pEvent)
{
    // Enter edits the entry instead of closing the dialog the list sits in.
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        UpdateItem(currentRow());
        pEvent->accept();
        return;
    }
    const QString strText = pEvent->text();
    if (strText.size() == 1 && (strText[0] == QLatin1Char('.') || strText[0] == QLatin1Char('-'))) {
        // A read-only list swallows them too: they are commands here, not type-ahead.
        VKeyToItem(strText[0], currentRow());
        pEvent->accept();
        return;
    }
    QListWidget::keyPressEvent(pEvent);
}

void CListBoxEdit::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
    // The base handler runs first so the clicked row becomes current before editing.
    QListWidget::mouseDoubleClickEvent(pEvent);
    if (currentRow() >= 0)
        UpdateItem(currentRow());
}
