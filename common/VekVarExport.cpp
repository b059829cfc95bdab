// Pieces of the warehouse's data exports that belong to the dictionary: export widths and the comments log.
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"

#include <algorithm>

UINT CVekVar::GetExportLength() const
{
    // Variables without the text flag export at their parse width. Text variables export at least
    // 9 characters, widened to the longest DK, Ref or NA label whose index falls inside the label
    // list; an index out of range, such as a negative one, adds nothing. Example: a parse width of
    // 4 and a DK label of 10 characters give 10.
    UINT nLength = m_nParseSetting;
    if ((m_dwFlags & VARFLAG_TEXT) == 0)
        return nLength;
    nLength = std::max<UINT>(nLength, 9);
    for (const int nIndex : { m_indexDK, m_indexRef, m_indexNA }) {
        if (nIndex >= 0 && static_cast<std::size_t>(nIndex) < m_Labels.size())
            nLength = std::max<UINT>(
                nLength, static_cast<UINT>(m_Labels[static_cast<std::size_t>(nIndex)].size()));
    }
    return nLength;
}

namespace {

// Tabs and line breaks to blanks; a CR LF pair is one blank.
QString OneLine(const QString& strText)
{
    QString str;
    str.reserve(strText.size());
    for (qsizetype i = 0; i < strText.size(); ++i) {
        const QChar ch = strText[i];
        // The CR of a CR LF pair is dropped, so the LF that follows becomes the only blank for the
        // pair.
        if (ch == u'\r' && i + 1 < strText.size() && strText[i + 1] == u'\n')
            continue;
        str += (ch == u'\t' || ch == u'\r' || ch == u'\n') ? QChar(u' ') : ch;
    }
    return str;
}

} // namespace

int CVekVersDict::IntComments(platform::File* pFile, int nCharSet)
{
    CVekIntData* pData = GetValues();
    if (!pFile || !pData)
        return 0;
    const QString strId = OneLine(VekValueHooks::Instance().PlainText(pData->IdString(), nCharSet));
    // One line is written for each variable whose value record has non-empty notes. The result is
    // the count of lines, 0 when there is no file or no value set, and -1 on the first failed
    // write, with earlier lines already in the file.
    int nLines = 0;
    for (UINT i = 0; i < GetVarCount(); ++i) {
        const CVekVar* pVar = GetVarInfo(i);
        const CVekValue* pValue = pVar ? pVar->GetVarData() : nullptr;
        if (!pValue || pValue->m_strNotes.isEmpty())
            continue;
        const QString strLine = strId + QStringLiteral("\tQuestion ") + OneLine(pVar->m_strText2) + u'\t'
            + OneLine(pValue->m_strNotes) + QStringLiteral("\r\n");
        if (!WriteUtf16(pFile, strLine))
            return -1;
        ++nLines;
    }
    return nLines;
}
