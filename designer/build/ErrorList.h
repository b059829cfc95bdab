// CError and CErrorList: the numbered errors and warnings of a validation, as the error window lists them.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <vector>

// One entry: the element (1-based; 0 = not tied to an element), the language it
// concerns (0 = all), the message id and up to three substitution texts.
class CError
{
public:
    CError(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList& subs)
        : m_nElem(nElem)
        , m_dwLCID(dwLCID)
        , m_nMsgID(nMsgID)
        , m_arrSubs(subs)
    {
    }

    // The message with the element number as its first argument, followed by
    // the substitutions; an entry of element 0 takes the substitutions alone.
    QString Message() const;
    // The message number, which is also its help topic.
    UINT GetId() const { return m_nMsgID; }
    UINT GetElement() const { return m_nElem; }
    DWORD GetLCID() const { return m_dwLCID; }
    bool HasElement() const { return m_nElem != 0; }
    // The element's row in the specification.
    UINT GetRow() const { return m_nElem == 0 ? 0 : m_nElem - 1; }

    UINT m_nElem = 0;
    DWORD m_dwLCID = 0;
    UINT m_nMsgID = 0;
    QStringList m_arrSubs;
};

class CErrorList
{
public:
    void AddError(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList* pSubs = nullptr);
    void EmptyList();
    int GetCount() const { return static_cast<int>(m_arrErrors.size()); }
    // The entries in order, as the message window lists them.
    size_t size() const { return m_arrErrors.size(); }
    bool empty() const { return m_arrErrors.empty(); }
    const CError& operator[](size_t i) const { return m_arrErrors[i]; }
    // Null for a position outside the list.
    CError* GetAt(int i) const;
    int GetActive() const { return m_iActive; }
    void SetActive(int i) { m_iActive = i; }
    // The 1-based position of the first entry of that element; 0 when none.
    int FindElem(UINT nElem) const;
    QString Message(int i) const;
    // Orders the entries by element number; entries of one element keep the
    // order they were found in, so a reader sees them as they arose.
    void Sort();

private:
    std::vector<CError> m_arrErrors;
    int m_iActive = -1;
};
