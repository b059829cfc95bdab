// CExportItems: export settings with their defaults and stored form.
#include "common/ExportItems.h"

#include "common/Block.h"
#include "common/VekValue.h"

CExportItems::CExportItems()
{
    SetVersion(VERSION);
    InitData();
}

void CExportItems::InitData()
{
    m_iSpecialMode = EXPORT_SPECIAL_INTEGER;
    m_lCodes = { -1, -2, -3, -4, -5 };
    m_strCodes = { QStringLiteral(".D"), QStringLiteral(".R"), QStringLiteral(".N"), QStringLiteral("._"),
        QStringLiteral(".") };
    m_chLetters = { QChar(u'D'), QChar(u'R'), QChar(u'O'), QChar(u'_'), QChar(u'.') };
    m_iOptions = { 0, 0, 1, 1, 1 };
    m_iOption6 = 0;
    m_chSeparator = QChar(u',');
    m_iLetterCase = 0;
    m_strStataCodes = { QStringLiteral(".a"), QStringLiteral(".b"), QStringLiteral(".c"),
        QStringLiteral(".d"), QStringLiteral(".") };
    m_strDataSetName = QString::fromLatin1(TEXT_EXPORT_DATASET);
}

bool CExportItems::MoveData(CBlock* pBlock)
{
    if (pBlock->IsStoring())
        return MoveFields(pBlock);

    if (GetStoredVersion() == 0) {
        InitData();
        return true;
    }
    // Read into a fresh record so that a record failing half way leaves this
    // one as it was; the warehouse's own fields are not part of this record.
    CExportItems fresh;
    const DWORD dwStart = pBlock->GetPosition();
    if (!fresh.MoveFields(pBlock)) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    m_iSpecialMode = fresh.m_iSpecialMode;
    m_lCodes = fresh.m_lCodes;
    m_strCodes = fresh.m_strCodes;
    m_chLetters = fresh.m_chLetters;
    m_iOptions = fresh.m_iOptions;
    m_iOption6 = fresh.m_iOption6;
    m_chSeparator = fresh.m_chSeparator;
    return true;
}

bool CExportItems::MoveFields(CBlock* pBlock)
{
    // Rows 1-4: required.
    if (!pBlock->MoveInt(m_iSpecialMode))
        return false;
    for (LONG& lCode : m_lCodes)
        if (!pBlock->MoveLong(lCode))
            return false;
    for (QString& strCode : m_strCodes)
        if (!pBlock->MoveString(strCode))
            return false;
    for (QChar& ch : m_chLetters) {
        WORD w = ch.unicode();
        if (!pBlock->MoveWord(w))
            return false;
        ch = QChar(w);
    }

    // Rows 5-7: optional, each read as its defaults when absent. The five
    // switches come all together or not at all.
    std::array<int, 5> options = m_iOptions;
    bool bOptions = true;
    for (int& iOption : options)
        if (!pBlock->MoveInt(iOption)) {
            bOptions = false;
            break;
        }
    m_iOptions = bOptions ? options : std::array<int, 5> { 0, 0, 1, 1, 1 };
    if (!pBlock->MoveInt(m_iOption6))
        m_iOption6 = 0;
    WORD wSeparator = m_chSeparator.unicode();
    m_chSeparator = pBlock->MoveWord(wSeparator) ? QChar(wSeparator) : QChar(u',');
    return true;
}

int ExportKindOf(WORD wFlags)
{
    if (wFlags & VAL_DK)
        return EXPORT_DK;
    if (wFlags & VAL_REF)
        return EXPORT_REF;
    if (wFlags & VAL_NA)
        return EXPORT_NA;
    if (wFlags & VAL_SKIPPED)
        return EXPORT_SKIP;
    return EXPORT_MISSING;
}
