// CError and CErrorList, the messages of a validation run as the message window lists them.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

// One message: its number (the help topic), the element it concerns (1-based;
// 0: none), the language it concerns (0: none) and its text.
class CError
{
public:
    CError() = default;
    CError(UINT nId, UINT nElement, DWORD dwLCID, QString strText)
        : m_nId(nId)
        , m_nElement(nElement)
        , m_dwLCID(dwLCID)
        , m_strText(std::move(strText))
    {
    }
    const QString& Message() const { return m_strText; }
    UINT GetId() const { return m_nId; }
    UINT GetElement() const { return m_nElement; }
    DWORD GetLCID() const { return m_dwLCID; }
    bool HasElement() const { return m_nElement != 0; }
    // The element's row in the specification.
    UINT GetRow() const { return m_nElement == 0 ? 0 : m_nElement - 1; }

private:
    UINT m_nId = 0;
    UINT m_nElement = 0;
    DWORD m_dwLCID = 0;
    QString m_strText;
};

using CErrorList = std::vector<CError>;
