// CVekRecentFiles, a recent-file list kept in a profile section as numbered entries, newest first.
#pragma once

#include <QString>
#include <QStringList>

// The framework's recent-file list: the designer keeps four entries "File1".."File4"
// in "Recent File List"; the warehouse manager keeps two lists of its own.
class CVekRecentFiles
{
public:
    static constexpr int kSize = 4;

    CVekRecentFiles(QString strSection = QStringLiteral("Recent File List"),
        QString strEntry = QStringLiteral("File"), int nSize = kSize)
        : m_strSection(std::move(strSection))
        , m_strEntry(std::move(strEntry))
        , m_nSize(nSize)
    {
    }

    void Load();
    bool Save() const;
    // Puts the path first, dropping an older entry of the same file.
    void Add(const QString& strPath);
    void Remove(int nIndex);
    // Drops entries whose file has gone; true when the list changed.
    bool DropMissing();
    const QStringList& Entries() const { return m_entries; }
    int GetSize() const { return m_nSize; }

private:
    QString m_strSection;
    QString m_strEntry; // entry n is m_strEntry + n, from 1
    int m_nSize;
    QStringList m_entries;
};
