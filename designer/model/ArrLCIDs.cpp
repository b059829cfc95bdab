// CArrLCIDs: the stored language list of a settings record and its current language.
#include "designer/model/ArrLCIDs.h"

#include "common/Block.h"
#include "common/BlockItems.h"
#include "platform/Locale.h"

#include <QLocale>

#include <algorithm>

// Keeps a record's languages as an ordered list of LCIDs and an index to the current one, which
// Add, Find and Select set and Remove pulls back into range. GetLCID and GetLanguage read an entry
// by that index. Move writes the list to a block or replaces it from one.
void CArrLCIDs::Empty()
{
    m_arrLCIDs.clear();
    m_nCurrent = 0;
}

void CArrLCIDs::Add(DWORD dwLCID)
{
    m_arrLCIDs.push_back(dwLCID);
    m_nCurrent = GetSize() - 1;
}

void CArrLCIDs::Remove(DWORD dwLCID)
{
    const auto it = std::find(m_arrLCIDs.begin(), m_arrLCIDs.end(), dwLCID);
    if (it == m_arrLCIDs.end())
        return;
    m_arrLCIDs.erase(it);
    // The index only shrinks when it now lies past the end: for example, size 3 with current 2,
    // removing any entry leaves current 1, and an emptied list leaves 0.
    if (m_nCurrent >= GetSize())
        m_nCurrent = std::max(0, GetSize() - 1);
}

bool CArrLCIDs::Find(DWORD dwLCID)
{
    const auto it = std::find(m_arrLCIDs.begin(), m_arrLCIDs.end(), dwLCID);
    if (it == m_arrLCIDs.end())
        return false;
    m_nCurrent = static_cast<int>(it - m_arrLCIDs.begin());
    return true;
}

bool CArrLCIDs::Select(DWORD dwLCID)
{
    // On a hit Find has already set the index; on a miss Add appends the entry and makes it
    // current.
    if (Find(dwLCID))
        return true;
    Add(dwLCID);
    return false;
}

DWORD CArrLCIDs::GetLCID() const
{
    if (m_nCurrent < 0 || m_nCurrent >= GetSize())
        return 0;
    return m_arrLCIDs[static_cast<size_t>(m_nCurrent)];
}

QString CArrLCIDs::GetLanguage(int nIndex) const
{
    const int n = nIndex < 0 ? m_nCurrent : nIndex;
    if (n < 0 || n >= GetSize())
        return QString();
    // A locale with a territory yields "Language (Territory)"; otherwise just the language.
    const QLocale locale = platform::locale::ToQLocale(m_arrLCIDs[static_cast<size_t>(n)]);
    QString strName = QLocale::languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        strName += QStringLiteral(" (%1)").arg(QLocale::territoryToString(locale.territory()));
    return strName.left(MAX_LANGUAGE_NAME);
}

bool CArrLCIDs::Move(CBlock* pBlock)
{
    if (pBlock->IsStoring()) {
        pBlock->PutUint(static_cast<UINT>(m_arrLCIDs.size()));
        for (const DWORD dwLCID : m_arrLCIDs)
            pBlock->PutDword(dwLCID);
        return true;
    }
    // Any failed read moves the block back to this start. Entries fill a separate vector first, so
    // the list is replaced only once every read has succeeded.
    const DWORD dwStart = pBlock->GetPosition();
    UINT nCount = 0;
    // Each LCID is a value lead and four bytes.
    if (!pBlock->GetUint(nCount) || !CBlockItems::CountFits(pBlock, nCount, VALUE_LEAD_SIZE + 4)) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    std::vector<DWORD> arrLCIDs(nCount);
    for (DWORD& dwLCID : arrLCIDs) {
        if (!pBlock->GetDword(dwLCID)) {
            pBlock->SetPosition(dwStart);
            return false;
        }
    }
    m_arrLCIDs = std::move(arrLCIDs);
    m_nCurrent = 0;
    return true;
}
