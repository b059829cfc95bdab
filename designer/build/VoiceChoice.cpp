// CVoiceChoice and CAudioFolder: the load and save rules of the Audio build page.
#include "designer/build/VoiceChoice.h"

// Keeps one fixed table of the voice list's rows, built on first use, in list order. The last row
// pairs no vendor with an empty name and stands for "no voice"; Load never matches it, because its
// search stops before ROW_NOT_SPECIFIED.
const std::array<CVoiceChoice::Row, CVoiceChoice::ROW_COUNT>& CVoiceChoice::Rows()
{
    static const std::array<Row, ROW_COUNT> rows = { {
        { "AT&T Labs", "crystal16" }, // 194, 197
        { "AT&T Labs", "mel16" }, // 198
        { "AT&T Labs", "mike16" }, // 202
        { "AT&T Labs", "rosa16" }, // 199
        { "<Not specified>", "" }, // 195
    } };
    return rows;
}

// Clears the remembered custom voice first, so a row match or an empty name leaves none behind. An
// empty name always means "Not specified", whatever the vendor. A row matches only when both
// vendor and name are exactly equal. An empty vendor skips the search, so ("", "mel16") loads as a
// custom voice named "mel16".
void CVoiceChoice::Load(const QString& strVendor, const QString& strName)
{
    m_strCustomVendor.clear();
    m_strCustomName.clear();
    if (strName.isEmpty()) {
        m_nRow = ROW_NOT_SPECIFIED;
        return;
    }
    if (!strVendor.isEmpty()) {
        for (int i = 0; i < ROW_NOT_SPECIFIED; ++i) {
            const Row& row = Rows()[static_cast<size_t>(i)];
            if (strVendor == QString::fromLatin1(row.pszVendor)
                && strName == QString::fromLatin1(row.pszName)) {
                m_nRow = i;
                return;
            }
        }
    }
    m_nRow = ROW_NONE;
    m_strCustomVendor = strVendor;
    m_strCustomName = strName;
}

// Indexes outside 0 to ROW_COUNT-1 are ignored, ROW_NONE among them, so the earlier choice stays.
void CVoiceChoice::SelectRow(int nRow)
{
    if (nRow >= 0 && nRow < ROW_COUNT)
        m_nRow = nRow;
}

void CVoiceChoice::EnterCustom(const QString& strName)
{
    m_nRow = ROW_NONE;
    m_strCustomName = strName.trimmed();
}

QString CVoiceChoice::GetLabel() const
{
    if (m_nRow == ROW_NONE)
        return m_strCustomName;
    if (m_nRow == ROW_NOT_SPECIFIED)
        return QString::fromLatin1(VOICE_NOT_SPECIFIED);
    return QString::fromLatin1(Rows()[static_cast<size_t>(m_nRow)].pszName);
}

// "Not specified" saves both fields empty, and Load reads an empty name back as that row. A custom
// voice whose name is empty would likewise load back as "Not specified".
void CVoiceChoice::Save(QString& strVendor, QString& strName) const
{
    if (m_nRow == ROW_NONE) {
        strVendor = m_strCustomVendor;
        strName = m_strCustomName;
    } else if (m_nRow == ROW_NOT_SPECIFIED) {
        strVendor.clear();
        strName.clear();
    } else {
        const Row& row = Rows()[static_cast<size_t>(m_nRow)];
        strVendor = QString::fromLatin1(row.pszVendor);
        strName = QString::fromLatin1(row.pszName);
    }
}

// Trims the field. A folder already ending in either separator is kept as it is. Otherwise one is
// added: "C:\Audio" becomes "C:\Audio\", while "C:/a\b" gets "/" because it mixes both.
QString CAudioFolder::ToStored(const QString& strField)
{
    const QString strFolder = strField.trimmed();
    if (strFolder.isEmpty())
        return QString();
    if (strFolder.endsWith(QLatin1Char('/')) || strFolder.endsWith(QLatin1Char('\\')))
        return strFolder;
    // The folder's own separator: a folder typed on Windows keeps its style.
    const bool bBackslash = strFolder.contains(QLatin1Char('\\')) && !strFolder.contains(QLatin1Char('/'));
    return strFolder + (bBackslash ? QLatin1Char('\\') : QLatin1Char('/'));
}

QString CAudioFolder::FromStored(const QString& strStored)
{
    // Only a stored value of exactly one backslash reads as empty; any other value is returned
    // unchanged.
    return strStored == QLatin1String("\\") ? QString() : strStored;
}
