// CListBoxEditModel, the numbering, closing item and key rules of the list-box edit control, without a
// window.
#pragma once

#include "common/ListItem.h"
#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

// The entries of an editable code list and the closing item after them (the
// empty line where a new entry is typed). A line shows an entry's value
// padded to the list's digit count, or as a letter, and its description.
class CListBoxEditModel
{
public:
    using ItemPtr = std::shared_ptr<CListItem>;

    // Style flags.
    static constexpr UINT LBE_NONUMBERS = 0x01; // lines show no values
    static constexpr UINT LBE_LETTERS = 0x08; // values are letters, the first "A"
    static constexpr UINT LBE_READONLY = 0x10;

    // What a key does to the list.
    enum class KeyAction { None, Delete, Add };

    CListBoxEditModel();

    void SetStyle(UINT nStyle);
    UINT GetStyle() const { return m_nStyle; }
    bool IsReadOnly() const { return (m_nStyle & LBE_READONLY) != 0; }
    bool IsLetters() const { return (m_nStyle & LBE_LETTERS) != 0; }
    bool IsNumbered() const { return (m_nStyle & LBE_NONUMBERS) == 0; }

    void SetMaxValue(int nMax) { m_nMaxValue = nMax; }
    int GetMaxValue() const { return m_nMaxValue; }
    void SetLimit(int nLimit) { m_nLimit = nLimit; }
    int GetLimit() const { return m_nLimit; }
    bool IsFull() const { return m_nLimit > 0 && GetCount() >= m_nLimit; }
    void SetAllowDuplicates(bool bAllow) { m_bAllowDuplicates = bAllow; }
    void SetDuplicateMessage(const QString& str) { m_strDuplicate = str; }
    const QString& GetDuplicateMessage() const { return m_strDuplicate; }

    // Fills the list (sharing the items) and sets the closing item after them.
    void SetArray(const std::vector<ItemPtr>& aItems);
    // The entries, without the closing item.
    void GetArray(std::vector<ItemPtr>& aItems) const { aItems = m_aItems; }

    int GetCount() const { return static_cast<int>(m_aItems.size()); }
    // Entries and the closing item.
    int GetLineCount() const { return GetCount() + 1; }
    bool IsEndItem(int nIndex) const { return nIndex == GetCount(); }
    const CListItem* GetItem(int nIndex) const;

    // The closing item's value: the last entry's value + 1, or "A" (letters)
    // or 0 for an empty list.
    int GetEndValue() const { return m_nEndValue; }
    void SetEndItem();

    // The digit count the values need: above 9999 or below -9999 5, above
    // 999 4, above 99 3, above 9 2, else 1; for letter lists from the count
    // of entries.
    int GetDigits() const;
    int GetNumDigits() const { return m_nDigits; }
    // Takes the digit count the values now need; true when it changed and
    // every line has to be rebuilt.
    bool UpdateDigits();

    // The text of a line: " %s" unnumbered, " %c\t%s" for letters, else the
    // value padded to the digit count (" %d\t%s" ... " %05d\t%s").
    QString LineText(int nIndex) const;

    // Whether another entry than `nExcept` has the value, for lists that check.
    bool IsDuplicate(int nValue, int nExcept) const;
    // Whether a line may be edited: never in a read-only or a full list.
    bool CanEdit(int nIndex) const;
    // Stores an edited entry; at the closing item it becomes a new last entry.
    // True when the digit count changed.
    bool ReplaceItem(int nIndex, ItemPtr pItem);
    // Removes an entry (never the closing item). True when the digit count changed.
    bool DeleteItem(int nIndex);
    // "." deletes the current entry, "-" adds one at the closing item; a
    // read-only list ignores both.
    KeyAction KeyToAction(QChar cKey, int nIndex) const;

private:
    QString FormatLine(int nValue, const QString& strDesc) const;

    std::vector<ItemPtr> m_aItems;
    UINT m_nStyle = 0;
    int m_nDigits = 1;
    int m_nMaxValue = 1;
    int m_nLimit = 0;
    int m_nEndValue = 0;
    bool m_bAllowDuplicates = false;
    QString m_strDuplicate;
};
