// CVekVersDict text export: the header line and the value line of one version's interviews.
#include "common/ExportItems.h"
#include "common/TextLine.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"

#include <QByteArray>

#include <bit>

namespace {

const CExportItems& Defaults()
{
    static const CExportItems items;
    return items;
}

// The variables a line carries: they exist, have a flag word and are not left out.
template <typename Fn> void ForEachExported(CVekVersDict& dict, const CExclusionList* pList, Fn fn)
{
    const UINT nCount = dict.GetVarCount();
    bool bFirst = true;
    for (UINT i = 0; i < nCount; ++i) {
        const CVekVar* pVar = dict.GetVarInfo(i);
        if (!pVar || pVar->m_dwFlags == 0)
            continue;
        if (pList && pList->Exclude(static_cast<int>(i)) != 0)
            continue;
        fn(*pVar, bFirst);
        bFirst = false;
    }
}

} // namespace

QString CVekVersDict::ASCIIHeaderLine(const CExportItems* pItems, const CExclusionList* pList)
{
    const CExportItems& items = pItems ? *pItems : Defaults();
    QString strLine(QChar(0xFEFF));
    ForEachExported(*this, pList, [&](const CVekVar& var, bool bFirst) {
        if (!bFirst)
            strLine += items.m_chSeparator;
        var.ASCIIHeader(strLine);
    });
    strLine += QStringLiteral("\r\n");
    return strLine;
}

QString CVekVersDict::ASCIIValuesLine(const CExportItems* pItems, const CExclusionList* pList)
{
    QString strLine;
    AppendValuesLine(strLine, pItems, pList);
    return strLine;
}

void CVekVersDict::AppendValuesLine(QString& strLine, const CExportItems* pItems, const CExclusionList* pList)
{
    CTextLine line;
    AppendValuesLine(line, pItems, pList);
    strLine.append(reinterpret_cast<const QChar*>(line.Data()), line.Size());
}

void CVekVersDict::AppendValuesLine(CTextLine& line, const CExportItems* pItems, const CExclusionList* pList)
{
    const CExportItems& items = pItems ? *pItems : Defaults();
    const int nCharSet = GetVersCharSet();
    const char16_t chSeparator = items.m_chSeparator.unicode();
    ForEachExported(*this, pList, [&](const CVekVar& var, bool bFirst) {
        if (!bFirst)
            line.Append(chSeparator);
        var.ASCIIValue(line, &items, nCharSet);
    });
    char16_t* d = line.Extend(2);
    d[0] = u'\r';
    d[1] = u'\n';
}

bool CVekVersDict::ASCIIHeader(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList)
{
    return WriteUtf16(pFile, ASCIIHeaderLine(pItems, pList));
}

bool CVekVersDict::ASCIIValues(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList)
{
    // An export writes one line per interview: the line's storage serves them all.
    static thread_local CTextLine line;
    line.Clear();
    AppendValuesLine(line, pItems, pList);
    return WriteUtf16(pFile, line.Data(), line.Size());
}

bool CVekVersDict::WriteUtf16(platform::File* pFile, const QString& strText)
{
    return WriteUtf16(pFile, reinterpret_cast<const char16_t*>(strText.utf16()), strText.size());
}

bool CVekVersDict::WriteUtf16(platform::File* pFile, const char16_t* pText, qsizetype nUnits)
{
    if (!pFile)
        return false;
    // Each unit as it is, lone surrogates included: the file holds the values'
    // own UTF-16, not a re-encoding of them. On a little-endian machine that is
    // the text's own storage.
    if constexpr (std::endian::native == std::endian::little)
        return pFile->Write(pText, nUnits * 2);
    QByteArray bytes(nUnits * 2, Qt::Uninitialized);
    char* p = bytes.data();
    for (qsizetype i = 0; i < nUnits; ++i) {
        const char16_t u = pText[i];
        *p++ = static_cast<char>(u & 0xFF);
        *p++ = static_cast<char>(u >> 8);
    }
    return pFile->Write(bytes.constData(), bytes.size());
}
