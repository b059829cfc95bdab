// Shared by the preview tests: a specification on disk with test values, a host that records and answers,
// and a runner that records every call the driver makes.
#pragma once

#include "common/tests/VekEvalTestSupport.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/EditItems.h"
#include "designer/model/FormatItems.h"
#include "designer/preview/PreviewDriver.h"
#include "designer/preview/PreviewSettings.h"
#include "preview/VekPrevRunner.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace previewtest {

using buildtest::SpecFile;

// A number question whose test value is the given number.
inline UINT Number(SpecFile& spec, const QString& strName, LONG lTest = 5)
{
    // A test value is saved only when the response has a specify test type other than
    // NO_TEST_TYPE; otherwise lTest is not used. The element number spec.Data returns is passed
    // on.
    return spec.Data(strName, RT_NUMBER, [&](CDataItems& data) {
        CRespItems* pResp = data.GetResponseItems();
        const UINT nSpecify = pResp->GetSpecifyTestType();
        if (nSpecify != CRespItems::NO_TEST_TYPE)
            pResp->SaveTest(nSpecify, lTest);
    });
}

// A yes/no question answered "Yes" (code 1) by its test value.
inline UINT YesNo(SpecFile& spec, const QString& strName)
{
    return spec.Data(strName, RT_YESNO, [](CDataItems& data) { data.GetResponseItems()->SaveTest(0, 0); });
}

// strVar = 1, as the expression checker compiles it.
inline CExpr IsOne(const char* pszVar)
{
    // The operator comes first in the list and its two operands after it.
    return evaltest::Build({ evaltest::Eq(), evaltest::V(pszVar), evaltest::Small(1) }, false);
}

// A skip over nCount elements taken when strVar is 1.
inline UINT SkipWhenOne(SpecFile& spec, const char* pszVar, UINT nCount)
{
    return spec.Add(ITEM_SKIP, [&](CElementItems& items) {
        auto& skip = static_cast<CSkipItems&>(items);
        // The ID is numbered from the document's element count plus one at the time the lambda
        // runs.
        skip.m_strItemID = QStringLiteral("Skip-%1").arg(spec.Doc().GetElementCount() + 1);
        skip.m_iBranchMode = BRANCH_SKIP;
        skip.m_nBranchCount = nCount;
        skip.m_exprCondition = IsOne(pszVar);
    });
}

inline void SetSettings(CVekDoc& doc, const std::function<void(CPreviewSettings&)>& edit)
{
    // Read, edit, write: any setting the edit leaves alone keeps the value the document already
    // stored.
    CPreviewSettings s = CPreviewSettings::Read(doc.GetOptions(), doc.GetLCID());
    edit(s);
    s.Write(doc.GetOptions(), doc.GetLCID());
}

class RecordingHost : public CPreviewHost
{
public:
    // Error texts and question texts go to the same texts list, in the order they arrived, which
    // the tests join when an assertion fails.
    void ErrorBox(UINT nMsgId, const QString& strText) override
    {
        errors.push_back(nMsgId);
        texts << strText;
    }
    bool AskYesNo(UINT nMsgId, const QString& strText) override
    {
        questions.push_back(nMsgId);
        texts << strText;
        // The answer is "Yes" only for a message id put in yesTo, so every other question gets
        // "No".
        return yesTo.contains(nMsgId);
    }
    void RememberScroll() override { events << QStringLiteral("RememberScroll"); }
    // Each call appends to events, so a test can check its order against RememberScroll, and keeps
    // the row range in restored.
    void RestoreAfterWarnings(UINT nFirst, UINT nLast) override
    {
        events << QStringLiteral("RestoreAfterWarnings");
        restored.emplace_back(nFirst, nLast);
    }
    // The scroll and restore calls in order.
    QStringList events;
    std::vector<UINT> errors;
    std::vector<UINT> questions;
    QStringList texts;
    QSet<UINT> yesTo;
    std::vector<std::pair<UINT, UINT>> restored;
};

// Records the calls as "Name(arguments)"; Run calls onRun while it "runs".
class RecordingRunner : public IVekPrevRunner
{
public:
    void SetControlFile(const char16_t* psz) override { Log("SetControlFile", QString::fromUtf16(psz)); }
    void SetDataFile(const char16_t* psz) override { Log("SetDataFile", QString::fromUtf16(psz)); }
    void SetPreviewDate(const char16_t* psz) override { Log("SetPreviewDate", QString::fromUtf16(psz)); }
    bool PrepareFiles(const char16_t* pszTitle, std::uint32_t nStart) override
    {
        Log("PrepareFiles", QString::fromUtf16(pszTitle) + QStringLiteral(", ") + QString::number(nStart));
        return bPrepareFiles;
    }
    void PrepareValues(void* pDict, std::uint32_t nLast) override
    {
        // The pointer is kept for later checks, and onValues, when set, may change the values
        // before the driver goes on.
        pValues = static_cast<CVekVersDict*>(pDict);
        Log("PrepareValues", QString::number(nLast));
        if (onValues)
            onValues(*pValues, nLast);
    }
    bool PrepareLogFile(
        const char16_t* pszFolder, const char16_t* pszName, const void* pIndices, char16_t* pszError) override
    {
        // pIndices is read as a vector of 32-bit indices and a copy is kept in logged.
        logged = *static_cast<const std::vector<std::uint32_t>*>(pIndices);
        Log("PrepareLogFile",
            QString::fromUtf16(pszFolder) + QStringLiteral(", ") + QString::fromUtf16(pszName));
        if (!bPrepareLog) {
            // Only on failure is the message copied, with its terminating null, so pszError must
            // hold 30 char16_t values: 29 characters and the null.
            const char16_t text[] = u"Cannot open preview log file.";
            std::copy(std::begin(text), std::end(text), pszError);
        }
        return bPrepareLog;
    }
    void Run() override
    {
        Log("Run", QString());
        // onRun is called from inside Run, so a test can act while the driver thinks the preview
        // is running.
        if (onRun)
            onRun();
    }
    void Quit() override { Log("Quit", QString()); }

    // calls and args stay the same length: the entry at each index in args holds the arguments of
    // the call named at the same index in calls.
    void Log(const char* pszName, const QString& strArgs)
    {
        calls << QString::fromLatin1(pszName);
        args << strArgs;
    }
    QStringList calls;
    QStringList args;
    // Both default to true, so preparing succeeds unless a test clears one.
    bool bPrepareFiles = true;
    bool bPrepareLog = true;
    std::vector<std::uint32_t> logged;
    CVekVersDict* pValues = nullptr;
    std::function<void(CVekVersDict&, UINT)> onValues;
    std::function<void()> onRun;
};

class RecordingRunners : public IPreviewRunners
{
public:
    IVekPrevRunner* GetRunner(UINT nMode, QString& strError) override
    {
        modes.push_back(nMode);
        // With bMissing set, the mode is still recorded, but no runner is returned, and the
        // message is written to strError for the driver to show.
        if (bMissing) {
            strError = QStringLiteral("libVekPrevAI.so: cannot open shared object file");
            return nullptr;
        }
        // Mode 4 goes to si and any other mode to ai, and the GetRunner call itself is logged on
        // the runner chosen.
        RecordingRunner& r = nMode == 4 ? si : ai;
        r.Log("GetRunner", QString::number(nMode));
        return &r;
    }
    RecordingRunner ai;
    RecordingRunner si;
    std::vector<UINT> modes;
    bool bMissing = false;
};

} // namespace previewtest
