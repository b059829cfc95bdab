// CListItem, the base of one entry of a code list: an integer value and the text a list shows for it.
#pragma once

#include <QString>

// One entry of a list of codes. The value is the code; what a list box shows
// beside it comes from GetDesc, which each kind of entry supplies.
class CListItem
{
public:
    CListItem() = default;
    explicit CListItem(int nValue)
        : m_nValue(nValue)
    {
    }
    virtual ~CListItem() = default;
    CListItem(const CListItem&) = default;
    CListItem& operator=(const CListItem&) = default;

    // The text shown for the entry; the base entry has none.
    virtual QString GetDesc() const;

    int GetValue() const { return m_nValue; }
    void SetValue(int nValue) { m_nValue = nValue; }

    bool operator==(const CListItem&) const = default;

    int m_nValue = 0;
};
