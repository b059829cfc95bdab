// CVekVersDict text export: the header line and the value line of one version's interviews.
#include "common/ExportItems.h"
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
    const CExportItems& items = pItems ? *pItems : Defaults();
    const int nCharSet = GetVersCharSet();
    ForEachExported(*this, pList, [&](const CVekVar& var, bool bFirst) {
        if (!bFirst)
            strLine += items.m_chSeparator;
        var.ASCIIValue(strLine, &items, nCharSet);
    });
    strLine += QStringLiteral("\r\n");
}

bool CVekVersDict::ASCIIHeader(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList)
{
    return WriteUtf16(pFile, ASCIIHeaderLine(pItems, pList));
}

bool CVekVersDict::ASCIIValues(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList)
{
    // An export writes one line per interview: the line's storage serves them all.
    static thread_local QString strLine;
    strLine.resize(0);
    AppendValuesLine(strLine, pItems, pList);
    return WriteUtf16(pFile, strLine);
}

bool CVekVersDict::WriteUtf16(platform::File* pFile, const QString& strText)
{
    if (!pFile)
        return false;
    // Each unit as it is, lone surrogates included: the file holds the values'
    // own UTF-16, not a re-encoding of them. On a little-endian machine that is
    // the string's own storage.
    if constexpr (std::endian::native == std::endian::little)
        return pFile->Write(strText.constData(), strText.size() * 2);
    QByteArray bytes(strText.size() * 2, Qt::Uninitialized);
    char* p = bytes.data();
    for (const QChar ch : strText) {
        const char16_t u = ch.unicode();
        *p++ = static_cast<char>(u & 0xFF);
        *p++ = static_cast<char>(u >> 8);
    }
    return pFile->Write(bytes.constData(), bytes.size());
}
