// The error list of a validation.
#include "designer/build/ErrorList.h"

#include "designer/build/BuildStrings.h"
#include "platform/Strings.h"

#include <algorithm>

QString CError::Message() const
{
    // The element number always leads the arguments. An entry of element 0 with no substitutions
    // skips formatting and returns its text as stored.
    const QString strFormat = buildstr::Get(m_nMsgID);
    QList<platform::FormatArg> args;
    if (m_nElem != 0)
        args.append(platform::FormatArg(m_nElem));
    else if (m_arrSubs.isEmpty())
        return strFormat;
    for (const QString& s : m_arrSubs)
        args.append(platform::FormatArg(s));
    return platform::FormatMessage(strFormat, args);
}

void CErrorList::AddError(UINT nElem, DWORD dwLCID, UINT nMsgID, const QStringList* pSubs)
{
    // A null pSubs stores an empty list, so Message never needs to test the pointer.
    m_arrErrors.emplace_back(nElem, dwLCID, nMsgID, pSubs ? *pSubs : QStringList());
}

void CErrorList::EmptyList()
{
    m_arrErrors.clear();
    // -1 means no entry is active, the same state a new list starts in.
    m_iActive = -1;
}

CError* CErrorList::GetAt(int i) const
{
    if (i < 0 || i >= GetCount())
        return nullptr;
    return const_cast<CError*>(&m_arrErrors[static_cast<size_t>(i)]);
}

int CErrorList::FindElem(UINT nElem) const
{
    for (int i = 0; i < GetCount(); ++i) {
        // The position returned is 1-based so that 0 can mean "none": a first match at index 2
        // returns 3.
        if (m_arrErrors[static_cast<size_t>(i)].m_nElem == nElem)
            return i + 1;
    }
    return 0;
}

QString CErrorList::Message(int i) const
{
    const CError* pError = GetAt(i);
    return pError ? pError->Message() : QString();
}

void CErrorList::Sort()
{
    // A stable sort keeps entries of one element in discovery order. Entries of element 0, which
    // are not tied to an element, sort ahead of all others.
    std::stable_sort(m_arrErrors.begin(), m_arrErrors.end(),
        [](const CError& a, const CError& b) { return a.m_nElem < b.m_nElem; });
}
