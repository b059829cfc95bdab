// Shared by the interview engine's tests: a control-file builder, a scripted question screen and host, and
// a clock that moves only when told.
#pragma once

#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/SavedResponse.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZaiScreen.h"
#include "interview/engine/ZicAutoItems.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicReportItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "platform/Prompt.h"

#include <QDateTime>
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zaitest {

// Builds a control file "<folder>/<name>.MUR" through the control document,
// as the designer's build writes one: the settings record, a dictionary, then
// the items in order.
class ControlBuilder
{
public:
    ControlBuilder()
    {
        m_Global.m_Interview.iMode = 3;
        m_Global.m_Interview.strKeySeparator = QStringLiteral(") ");
        m_Global.m_Colors.clear();
        for (UINT i = 0; i < CZicGlobalItems::kDefaultColorCount; ++i)
            m_Global.m_Colors.emplace_back(i);
        for (int i = 0; i < 4; ++i) {
            CRichFontInfo font;
            font.SetName(QStringLiteral("Arial"));
            font.m_lSize = 24 + 2 * i;
            m_Global.m_FontTable.Add(font);
        }
        m_Dict.m_strTitle = QStringLiteral("Survey");
        m_Dict.m_Version.dwModTime = 0x12345678;
        m_Dict.m_Version.dwSize = 4096;
        m_Dict.m_Version.dwLCID = 0x0409;
        m_Dict.m_Version.wMode = 3;
    }

    CZicGlobalItems& Global() { return m_Global; }
    CVekVersDict& Dict() { return m_Dict; }
    // The recipients of the study's encrypted copies, carried in the control file.
    std::vector<CPublicKey>& Keys() { return m_Keys; }
    // Writers of auxiliary entries run on the control document: button pictures
    // before the settings record, a background pattern after it.
    void SetPictures(std::function<void(CZicDoc&)> pictures) { m_Pictures = std::move(pictures); }
    void SetAfterGlobal(std::function<void(CZicDoc&)> after) { m_AfterGlobal = std::move(after); }

    // A numeric variable with the given range; returns its index.
    int AddNumber(const QString& strName, LONG lMin = 0, LONG lMax = 99)
    {
        CVekVar* pVar = m_Dict.AddVar();
        pVar->m_strName = strName;
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_lMin = lMin;
        pVar->m_lMax = lMax;
        return static_cast<int>(pVar->GetIndex());
    }
    // A coded variable (codes 1..n with the labels); returns its index.
    int AddCoded(const QString& strName, const std::vector<QString>& labels)
    {
        CVekVar* pVar = m_Dict.AddVar();
        pVar->m_strName = strName;
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_lMin = 1;
        pVar->m_lMax = static_cast<LONG>(labels.size());
        for (size_t i = 0; i < labels.size(); ++i) {
            pVar->m_Codes.push_back(static_cast<UINT>(i + 1));
            pVar->m_Labels.push_back(labels[i]);
        }
        return static_cast<int>(pVar->GetIndex());
    }
    // A text variable; returns its index.
    int AddText(const QString& strName)
    {
        CVekVar* pVar = m_Dict.AddVar();
        pVar->m_strName = strName;
        pVar->m_dwFlags = VARFLAG_TEXT;
        return static_cast<int>(pVar->GetIndex());
    }
    CVekVar* Var(int n) { return m_Dict.GetVarInfo(static_cast<UINT>(n)); }

    // Items, in order; each returns the item's index.
    int AddQuestion(int nVar, const QString& strText = QStringLiteral("Question"), DWORD dwFlags = 0,
        UINT nResponseKind = ZIC_RESP_BUTTONS)
    {
        auto p = std::make_unique<CZicDataItems>();
        p->m_strQuestion = strText;
        p->m_nVarIndex = nVar;
        p->SetResponseItems(nResponseKind);
        p->m_nNext = 1;
        p->m_dwFlags = dwFlags;
        return Add(ZIC_KIND_QUESTION, std::move(p));
    }
    int AddInfo(const QString& strText, int nVar = -1, DWORD dwFlags = 0)
    {
        auto p = std::make_unique<CZicInfoItems>();
        p->m_strText = strText;
        p->m_nVarIndex = nVar;
        p->m_dwFlags = dwFlags;
        return Add(ZIC_KIND_INFO, std::move(p));
    }
    // A skip of distance nTarget; an empty expression always jumps.
    int AddSkip(
        int nTarget, const CExpr& expr = CExpr(), int nReplace = 0, int nSkipCode = 0, int nJumpUnknown = 0)
    {
        auto p = std::make_unique<CZicSkipItems>();
        p->m_nTarget = nTarget;
        p->m_Expr = expr;
        p->m_nReplace = nReplace;
        p->m_nSkipCode = nSkipCode;
        p->m_nJumpUnknown = nJumpUnknown;
        return Add(ZIC_KIND_SKIP, std::move(p));
    }
    int AddEdit(std::unique_ptr<CZicEditItems> p) { return Add(ZIC_KIND_EDIT, std::move(p)); }
    int AddFormat(std::unique_ptr<CZicFormatItems> p) { return Add(ZIC_KIND_FORMAT, std::move(p)); }
    int AddAuto(int nVar, int nType, const CExpr& expr = CExpr(), const QString& strText = QString())
    {
        auto p = std::make_unique<CZicAutoItems>();
        p->m_nVarIndex = nVar;
        p->m_nType = nType;
        p->m_Expr = expr;
        p->m_strText = strText;
        return Add(ZIC_KIND_AUTO, std::move(p));
    }
    int AddReport(std::unique_ptr<CZicReportItems> p) { return Add(ZIC_KIND_REPORT, std::move(p)); }
    // Any block as an item of any kind (damaged or unknown items).
    int AddRaw(UINT nKind, const QByteArray& bytes)
    {
        m_Items.push_back({ nKind, nullptr, bytes });
        return static_cast<int>(m_Items.size()) - 1;
    }

    // Writes "<folder>/<name>.MUR" and returns its path without extension.
    QString Write(const QString& strFolder, const QString& strName = QStringLiteral("SURVEY"))
    {
        const QString strBase = QDir(strFolder).filePath(strName);
        CZicDoc doc;
        ZicSourceFile source { strBase + QStringLiteral(".VEK"), QDateTime::fromSecsSinceEpoch(0x12345678),
            4096 };
        EXPECT_TRUE(doc.CreateNewDocument(strBase + QStringLiteral(".MUR"), source,
            static_cast<UINT>(m_Global.m_Interview.iMode), 0x0409, 0));
        doc.InitMgmtDict(0);
        CVekVersDict& dict = doc.GetDict();
        dict.CopyAttributes(&m_Dict);
        dict.m_Version = m_Dict.m_Version;
        for (UINT i = 0; i < m_Dict.GetSize(); ++i) {
            CVekVar* pTo = dict.AddVar();
            const CVekVar* pFrom = m_Dict.GetVarInfo(i);
            const UINT nIndex = pTo->GetIndex();
            pTo->CopyDefinition(*pFrom);
            pTo->SetIndex(nIndex);
        }
        // Pictures are stored as the build meets them, before the settings record.
        if (m_Pictures)
            m_Pictures(doc);
        CBlock global;
        EXPECT_TRUE(m_Global.PackData(&global));
        EXPECT_TRUE(doc.PutAuxValues(ZIC_AUX_GLOBAL, &global));
        if (m_AfterGlobal)
            m_AfterGlobal(doc);
        for (Item& item : m_Items) {
            CBlock block;
            block.SetStoring(true);
            if (item.pRecord) {
                EXPECT_TRUE(item.pRecord->PackData(&block));
            } else {
                block.PutBytes(item.raw.constData(), static_cast<DWORD>(item.raw.size()));
            }
            EXPECT_TRUE(doc.PutNextRecord(item.nKind, &block));
        }
        for (const CPublicKey& key : m_Keys)
            doc.AddKey(std::make_unique<CPublicKey>(key));
        EXPECT_TRUE(doc.WriteDict());
        EXPECT_TRUE(doc.SaveDocument());
        doc.DeleteContents();
        return strBase;
    }

private:
    struct Item
    {
        UINT nKind;
        std::unique_ptr<CBlockItems> pRecord;
        QByteArray raw;
    };
    int Add(UINT nKind, std::unique_ptr<CBlockItems> p)
    {
        m_Items.push_back({ nKind, std::move(p), {} });
        return static_cast<int>(m_Items.size()) - 1;
    }

    CZicGlobalItems m_Global;
    CVekVersDict m_Dict;
    std::vector<Item> m_Items;
    std::vector<CPublicKey> m_Keys;
    std::function<void(CZicDoc&)> m_Pictures;
    std::function<void(CZicDoc&)> m_AfterGlobal;
};

// What the screen was shown.
struct Shown
{
    UINT nKind = 0; // ZIC_KIND_QUESTION or ZIC_KIND_INFO
    UINT nIndex = 0;
    QString strText;
    DWORD dwFlags = 0;
    int nVar = -1;
    WORD wValueFlags = 0; // of the value it was shown with
    std::uint64_t tick = 0; // when it was shown
    QString strSpoken; // the text with its fills escaped for the voice, when it differs
};

// Answers for the scripted screen. Each step sees what is shown and the value
// record, may change the value, and returns the navigation result.
using Step = std::function<int(const Shown& shown, CVekValue* pValue)>;

// A step that stores a number (as the screen does) and moves on.
inline Step AnswerNumber(LONG lValue, int nResult = ZAI_NEXT)
{
    return [lValue, nResult](const Shown&, CVekValue* pValue) {
        if (pValue) {
            pValue->m_lData = lValue;
            pValue->SetRange(lValue, lValue, 1);
            pValue->m_strDisp = QString::number(lValue);
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        }
        return nResult;
    };
}
inline Step AnswerText(const QString& strText, int nResult = ZAI_NEXT)
{
    return [strText, nResult](const Shown&, CVekValue* pValue) {
        if (pValue) {
            pValue->m_strDisp = strText;
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        }
        return nResult;
    };
}
inline Step Result(int nResult)
{
    return [nResult](const Shown&, CVekValue*) { return nResult; };
}

class ScriptedScreen : public IZaiScreen
{
public:
    bool Create(const ZaiScreenSetup& setup, CVekIntData*) override
    {
        m_Setup = setup;
        ++nCreated;
        return bCreateOk;
    }
    void SetItemCount(UINT nCount) override { nItemCount = nCount; }
    void SetLayoutSizes(UINT nQuestionArea, UINT nButtonWidth) override
    {
        sizes.push_back({ nQuestionArea, nButtonWidth });
    }
    void SetColors(const std::vector<CColorRefItem>& c, bool bTexture) override
    {
        colors.push_back(c);
        textures.push_back(bTexture);
    }
    void ShowQuestion(CZicDataItems* pItem, CVekValue* pValue, UINT nIndex) override
    {
        m_Current = { ZIC_KIND_QUESTION, nIndex, pItem->m_strQuestion, pItem->m_dwFlags, pItem->m_nVarIndex,
            pValue ? pValue->m_wFlags : WORD(0), clock ? clock() : 0, pItem->m_strSpokenText };
        m_pValue = pValue;
        shown.push_back(m_Current);
    }
    void ShowInfo(CZicInfoItems* pItem, CVekValue* pValue, UINT nIndex) override
    {
        m_Current = { ZIC_KIND_INFO, nIndex, pItem->m_strText, pItem->m_dwFlags, pItem->m_nVarIndex,
            pValue ? pValue->m_wFlags : WORD(0), clock ? clock() : 0, pItem->m_strSpokenText };
        m_pValue = pValue;
        shown.push_back(m_Current);
    }
    void FlushInput() override { ++nFlushed; }
    // Takes the next step; with none left the screen asks to stop, so that a
    // test whose script runs short ends instead of looping.
    int RunModalLoop() override
    {
        if (steps.empty()) {
            ++nOverrun;
            return ZAI_STOP;
        }
        Step step = std::move(steps.front());
        steps.pop_front();
        return step(m_Current, m_pValue);
    }
    void CloseTouchKeyboard() override { ++nKeyboardClosed; }
    void ClearKeyboardReopen() override { ++nReopenCleared; }
    void EnterDocumentWait() override { ++nDocumentWaits; }

    const ZaiScreenSetup& Setup() const { return m_Setup; }
    std::vector<UINT> ShownIndices() const
    {
        std::vector<UINT> out;
        for (const Shown& s : shown)
            out.push_back(s.nIndex);
        return out;
    }

    std::deque<Step> steps;
    std::vector<Shown> shown;
    std::vector<std::pair<UINT, UINT>> sizes;
    std::vector<std::vector<CColorRefItem>> colors;
    std::vector<bool> textures;
    std::function<std::uint64_t()> clock;
    bool bCreateOk = true;
    UINT nItemCount = 0;
    int nCreated = 0;
    int nFlushed = 0;
    int nOverrun = 0;
    int nKeyboardClosed = 0;
    int nReopenCleared = 0;
    int nDocumentWaits = 0;

private:
    ZaiScreenSetup m_Setup;
    Shown m_Current;
    CVekValue* m_pValue = nullptr;
};

// The frame and dialogs, scripted. MakeScreen hands out `screen` (kept alive
// by the interview, reachable here through pScreen).
class ScriptedHost : public IZaiHost
{
public:
    ScriptedHost()
    {
        pNextScreen = std::make_unique<ScriptedScreen>();
        pScreen = pNextScreen.get();
    }

    std::unique_ptr<IZaiScreen> MakeScreen(int nMode) override
    {
        screenModes.push_back(nMode);
        return std::move(pNextScreen);
    }
    bool ConfirmEndInterview() override
    {
        ++nConfirmAsked;
        if (confirmAnswers.empty())
            return true;
        const bool b = confirmAnswers.front();
        confirmAnswers.pop_front();
        return b;
    }
    void ShowMessage(const QString& strText, const QString& strTitle, DWORD dwFlags, COLORREF crBack) override
    {
        messages.push_back({ strText, strTitle, dwFlags, crBack });
    }
    void MessageBeep() override { ++nBeeps; }
    void ShowProbe(const ZaiProbeRequest& probe, int& x, int& y) override
    {
        probes.push_back(probe);
        probePositions.push_back({ x, y });
        x = probeMovedTo.first;
        y = probeMovedTo.second;
    }
    bool EditNote(QString& strNote) override
    {
        notesShown.push_back(strNote);
        if (!bNoteOk)
            return false;
        strNote = strNoteAnswer;
        return true;
    }
    bool ShowImage(const QString& strPath, COLORREF) override
    {
        images.push_back(strPath);
        return bImageOk;
    }
    bool ChooseReportFile(QString& strPath) override
    {
        reportDialogs.push_back(strPath);
        if (strReportChoice.isEmpty())
            return false;
        strPath = strReportChoice;
        return true;
    }
    bool OpenDocument(const QString& strPathOrUrl) override
    {
        opened.push_back(strPathOrUrl);
        return bOpenOk;
    }
    void PostTransfer(std::unique_ptr<TransferRecord> pRecord) override
    {
        transfers.push_back(std::move(pRecord));
    }
    void PostImageDone() override { ++nImageDone; }
    int PickEncryptedCopy(const std::vector<CPriorEncCopy>&) override { return -1; }
    void BeginWaitCursor() override { ++nWaitBegun; }
    void EndWaitCursor() override { ++nWaitEnded; }

    struct Message
    {
        QString strText;
        QString strTitle;
        DWORD dwFlags;
        COLORREF crBack;
    };

    std::unique_ptr<ScriptedScreen> pNextScreen;
    ScriptedScreen* pScreen = nullptr;
    std::vector<int> screenModes;
    std::deque<bool> confirmAnswers;
    int nConfirmAsked = 0;
    std::vector<Message> messages;
    int nBeeps = 0;
    std::vector<ZaiProbeRequest> probes;
    std::vector<std::pair<int, int>> probePositions;
    std::pair<int, int> probeMovedTo { -1, -1 };
    std::vector<QString> notesShown;
    bool bNoteOk = true;
    QString strNoteAnswer;
    std::vector<QString> images;
    bool bImageOk = true;
    std::vector<QString> reportDialogs;
    QString strReportChoice;
    std::vector<QString> opened;
    bool bOpenOk = true;
    std::vector<std::unique_ptr<TransferRecord>> transfers;
    int nImageDone = 0;
    int nWaitBegun = 0;
    int nWaitEnded = 0;
};

// A clock that moves only when told, or when the engine waits on it.
struct ManualClock
{
    std::uint64_t now = 1000;
    std::vector<std::uint64_t> waits; // every waitUntil asked for

    ZaiClock Make()
    {
        ZaiClock c;
        c.tick = [this] { return now; };
        c.waitUntil = [this](std::uint64_t until) {
            waits.push_back(until);
            if (until > now)
                now = until;
        };
        return c;
    }
};

// The font table of a control file's global record, read from the file as the
// interview reads it.
inline CRichFontTable ControlFileFonts(const QString& strPath)
{
    CZicDoc doc;
    CZicGlobalItems global;
    EXPECT_TRUE(doc.OnOpenDocument(strPath, true)) << strPath.toStdString();
    EXPECT_TRUE(doc.ReadGlobalItems(&global, false)) << strPath.toStdString();
    return global.m_FontTable;
}

// A control file carries the four interview fonts (question, response,
// information, probe), each named and numbered by its place.
inline void ExpectFourInterviewFonts(const QString& strPath)
{
    const CRichFontTable fonts = ControlFileFonts(strPath);
    ASSERT_EQ(fonts.GetSize(), 4) << strPath.toStdString();
    for (int i = 0; i < fonts.GetSize(); ++i) {
        EXPECT_EQ(fonts.GetAt(i)->m_nFontNumber, static_cast<UINT>(i)) << strPath.toStdString();
        EXPECT_FALSE(fonts.GetAt(i)->m_strName.isEmpty()) << strPath.toStdString() << " entry " << i;
    }
}

} // namespace zaitest
