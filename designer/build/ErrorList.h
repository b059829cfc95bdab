// CError and CErrorList: the numbered errors and warnings of a validation, as the error window lists them.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <memory>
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
    std::vector<std::unique_ptr<CError>> m_arrErrors;
    int m_iActive = -1;
};
