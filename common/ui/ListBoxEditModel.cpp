// The list-box edit rules: line texts, digit counts, the closing item and what keys do.
#include "common/ui/ListBoxEditModel.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The digit count of one value by size, at most 5: 9 gives 1, 100 gives 3, -10000 gives 5.
int DigitsFor(int nValue)
{
    if (nValue > 9999 || nValue < -9999)
        return 5;
    if (nValue > 999)
        return 4;
    if (nValue > 99)
        return 3;
    if (nValue > 9)
        return 2;
    return 1;
}

} // namespace

CListBoxEditModel::CListBoxEditModel()
    : m_strDuplicate(QStringLiteral("This item is already in the list.  Please enter a unique value."))
{
}

// The closing value depends on LBE_LETTERS (0 or "A" for an empty list), and the digit count for
// letters on the count of entries, so both are worked out again after the style is stored.
void CListBoxEditModel::SetStyle(UINT nStyle)
{
    m_nStyle = nStyle;
    SetEndItem();
    UpdateDigits();
}

void CListBoxEditModel::SetArray(const std::vector<ItemPtr>& aItems)
{
    m_aItems.clear();
    for (const ItemPtr& pItem : aItems) {
        // Null items are dropped, so the code that reads entries elsewhere never meets a null.
        if (pItem)
            m_aItems.push_back(pItem);
    }
    SetEndItem();
    UpdateDigits();
}

const CListItem* CListBoxEditModel::GetItem(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return nullptr;
    return m_aItems[static_cast<size_t>(nIndex)].get();
}

void CListBoxEditModel::SetEndItem()
{
    // Only the last entry counts, not the largest: entries {5, 2} close at 3.
    if (m_aItems.empty())
        m_nEndValue = IsLetters() ? int('A') : 0;
    else
        m_nEndValue = m_aItems.back()->GetValue() + 1;
}

int CListBoxEditModel::GetDigits() const
{
    if (IsLetters())
        return DigitsFor(GetCount());
    int nDigits = 1;
    // Starting at 1 keeps an empty list at one digit. The closing value is not counted, so 9
    // entries valued 1..9 close at " 10" with one digit.
    for (const ItemPtr& pItem : m_aItems)
        nDigits = std::max(nDigits, DigitsFor(pItem->GetValue()));
    return nDigits;
}

bool CListBoxEditModel::UpdateDigits()
{
    const int nDigits = GetDigits();
    // False lets the control update a single line instead of rebuilding them all.
    if (nDigits == m_nDigits)
        return false;
    m_nDigits = nDigits;
    return true;
}

QString CListBoxEditModel::FormatLine(int nValue, const QString& strDesc) const
{
    if (!IsNumbered())
        return QLatin1Char(' ') + strDesc;
    if (IsLetters())
        return QLatin1Char(' ') + QChar(char16_t(nValue)) + QLatin1Char('\t') + strDesc;
    // printf's zero padding: the sign first, then zeros to the width.
    QString strNumber = QString::number(std::abs(static_cast<qint64>(nValue)));
    // The sign takes one of the digit places: with 5 digits, -10000 gets width 4, so it is not
    // padded and shows as "-10000", while 3 becomes "00003".
    const int nWidth = nValue < 0 ? m_nDigits - 1 : m_nDigits;
    if (strNumber.size() < nWidth)
        strNumber.prepend(QString(nWidth - strNumber.size(), QLatin1Char('0')));
    if (nValue < 0)
        strNumber.prepend(QLatin1Char('-'));
    return QLatin1Char(' ') + strNumber + QLatin1Char('\t') + strDesc;
}

QString CListBoxEditModel::LineText(int nIndex) const
{
    if (IsEndItem(nIndex))
        return FormatLine(m_nEndValue, QString());
    const CListItem* pItem = GetItem(nIndex);
    return pItem ? FormatLine(pItem->GetValue(), pItem->GetDesc()) : QString();
}

bool CListBoxEditModel::IsDuplicate(int nValue, int nExcept) const
{
    if (!IsNumbered() || m_bAllowDuplicates)
        return false;
    for (int i = 0; i < GetCount(); ++i) {
        // `nExcept` skips the entry being edited, so keeping its own value is not a clash; an
        // index outside the entries checks them all.
        if (i != nExcept && m_aItems[static_cast<size_t>(i)]->GetValue() == nValue)
            return true;
    }
    return false;
}

bool CListBoxEditModel::CanEdit(int nIndex) const
{
    // A full list is closed to edits of its entries too, not only to new ones.
    return !IsReadOnly() && !IsFull() && nIndex >= 0 && nIndex <= GetCount();
}

bool CListBoxEditModel::ReplaceItem(int nIndex, ItemPtr pItem)
{
    if (!pItem || nIndex < 0 || nIndex > GetCount())
        return false;
    // A value given at the closing line becomes a new last entry, so the closing value moves one
    // past it.
    if (IsEndItem(nIndex)) {
        m_aItems.push_back(std::move(pItem));
        SetEndItem();
    } else {
        m_aItems[static_cast<size_t>(nIndex)] = std::move(pItem);
        // Only a new value on the last entry moves the closing value; changing an inner entry
        // leaves it as it was.
        if (nIndex == GetCount() - 1)
            SetEndItem();
    }
    return UpdateDigits();
}

bool CListBoxEditModel::DeleteItem(int nIndex)
{
    // The closing line and any out-of-range index return false with nothing removed, the same
    // result as an unchanged digit count.
    if (nIndex < 0 || nIndex >= GetCount())
        return false;
    m_aItems.erase(m_aItems.begin() + nIndex);
    SetEndItem();
    return UpdateDigits();
}

CListBoxEditModel::KeyAction CListBoxEditModel::KeyToAction(QChar cKey, int nIndex) const
{
    if (IsReadOnly())
        return KeyAction::None;
    // "." acts only on an entry, never on the closing line; "-" adds from any line.
    if (cKey == QLatin1Char('.') && nIndex >= 0 && nIndex < GetCount())
        return KeyAction::Delete;
    if (cKey == QLatin1Char('-'))
        return KeyAction::Add;
    return KeyAction::None;
}
