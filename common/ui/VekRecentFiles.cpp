// The recent-file list's profile entries.
#include "common/ui/VekRecentFiles.h"

#include "platform/Profile.h"

#include <QFileInfo>

void CVekRecentFiles::Load()
{
    m_entries.clear();
    for (int i = 1; i <= m_nSize; ++i) {
        const QString str = platform::Profile::GetString(m_strSection, m_strEntry + QString::number(i));
        // Empty and repeated keys are skipped, so the list can come out shorter than m_nSize, in
        // key order.
        if (!str.isEmpty() && !m_entries.contains(str))
            m_entries.append(str);
    }
}

bool CVekRecentFiles::Save() const
{
    bool ok = true;
    for (int i = 1; i <= m_nSize; ++i) {
        const QString strKey = m_strEntry + QString::number(i);
        if (i <= m_entries.size())
            ok = platform::Profile::WriteString(m_strSection, strKey, m_entries[i - 1]) && ok;
        else if (platform::Profile::Contains(m_strSection, strKey))
            ok = platform::Profile::RemoveKey(m_strSection, strKey) && ok;
    }
    return ok;
}

void CVekRecentFiles::Add(const QString& strPath)
{
    // The absolute path is used, so relative and absolute forms of one file match as duplicates.
    const QString strAbs = QFileInfo(strPath).absoluteFilePath();
    m_entries.removeAll(strAbs);
    m_entries.prepend(strAbs);
    // The oldest entries are dropped until the list holds m_nSize.
    while (m_entries.size() > m_nSize)
        m_entries.removeLast();
}

void CVekRecentFiles::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_entries.size())
        m_entries.removeAt(nIndex);
}

bool CVekRecentFiles::DropMissing()
{
    const qsizetype nBefore = m_entries.size();
    // QFileInfo::isFile is false for a directory too, so such an entry is dropped as well.
    m_entries.removeIf([](const QString& s) { return !QFileInfo(s).isFile(); });
    return m_entries.size() != nBefore;
}
