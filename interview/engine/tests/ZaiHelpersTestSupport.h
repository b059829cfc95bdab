// An interview opened on a built control file and a fresh data file, without the loop, for the tests of the
// value, fill and helper members.
#pragma once

#include "interview/engine/ArnDoc.h"
#include "interview/engine/tests/ZaiTestSupport.h"

#include <QString>

#include <memory>

namespace zaitest {

// Opens the pieces OpenInterview would open (control file, settings record,
// data file, a new interview, the notes log), so that each helper can be
// called on its own and the current item set by hand.
class HelperInterview : public CZaiInt
{
public:
    explicit HelperInterview(IZaiHost* pHost)
        : CZaiInt(pHost)
    {
    }

    // strControlBase and strDataBase without extension.
    bool Open(const QString& strControlBase, const QString& strDataBase, bool bNotesLog = true)
    {
        if (!OnOpenDocument(strControlBase + QStringLiteral(".MUR"), true))
            return false;
        if (!ReadGlobalItems(&m_Global, false))
            return false;
        m_strControlBase = strControlBase;
        m_strControlExt = QStringLiteral(".MUR");
        m_strDataBase = strDataBase;
        m_nItemCount = static_cast<UINT>(GetRowDirectory().GetSize());
        m_pArnDoc = std::make_unique<CArnDoc>();
        if (!m_pArnDoc->OpenDataFile(strDataBase, false))
            return false;
        if (!m_pArnDoc->PrepareInterview(strControlBase, false, false, &GetDict(), &m_IntData))
            return false;
        if (bNotesLog)
            OpenNotesLog(strDataBase);
        return true;
    }

    // Makes item n (a question) the current question with its value.
    void SetCurrentQuestion(UINT n)
    {
        m_pCurInfo.reset();
        m_pInfoValue = nullptr;
        m_pCurData = ReadItemCallback(n);
        m_pCurValue = m_pCurData && m_pCurData->m_nVarIndex >= 0
            ? m_IntData.GetVarData(static_cast<UINT>(m_pCurData->m_nVarIndex))
            : nullptr;
    }
    void SetCurrentInfo(UINT n)
    {
        m_pCurData.reset();
        m_pCurValue = nullptr;
        std::unique_ptr<CBlockItems> p = ReadItem(n, false);
        m_pCurInfo.reset(dynamic_cast<CZicInfoItems*>(p.release()));
        m_pInfoValue = m_pCurInfo && m_pCurInfo->m_nVarIndex >= 0
            ? m_IntData.GetVarData(static_cast<UINT>(m_pCurInfo->m_nVarIndex))
            : nullptr;
    }
    void SetCurrentData(std::unique_ptr<CZicDataItems> p, CVekValue* pValue)
    {
        m_pCurData = std::move(p);
        m_pCurValue = pValue;
    }
    void SetControlPath(const QString& strBase, const QString& strExt)
    {
        m_strControlBase = strBase;
        m_strControlExt = strExt;
    }
    void SetFont(int n, const CRichFontInfo& font) { m_Fonts[static_cast<std::size_t>(n - 1)] = font; }
    CZicGlobalItems& Global() { return m_Global; }
    CVekValue* FileNameValue() const { return m_pFileNameValue; }
    std::pair<int, int> ProbePosition() const { return { m_nProbeX, m_nProbeY }; }
    bool IsNotesLogOpen() const { return m_bNotesLogOpen; }
    void CloseNotesLog()
    {
        m_NotesLog.close();
        m_bNotesLogOpen = false;
    }
    using CZaiInt::OpenNotesLog;
};

} // namespace zaitest
