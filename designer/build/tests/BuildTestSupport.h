// Shared by the build tests: a specification on disk built element by element, a build host that answers
// by itself and records what the build asked, and an interview run over a built control file.
#pragma once

#include "common/RichFontInfo.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildHost.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/Parser.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace buildtest {

inline constexpr DWORD kEnglish = 0x0409;
inline constexpr DWORD kFrench = 0x040C;

// Replaces a pick-one list with codes 1, 2, ... whose description and button
// read texts[code - 1] in every language.
inline void SetPickOneCodes(CDataItems& data, const QStringList& texts)
{
    auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
    pPick->m_arrCodes.clear();
    for (int i = 1; i <= texts.size(); ++i) {
        CCodeItem code;
        code.m_iCode = i;
        code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
        for (CCodeItem::Lang& lang : code.m_arrLang)
            lang.strDescription = lang.strButton = texts[i - 1];
        pPick->m_arrCodes.push_back(code);
    }
    pPick->ListReplaced();
}

// Replaces a check list with one item per letter, coded by the letter, whose
// description and button read "<prefix><letter>" in every language.
inline void SetCheckItems(CDataItems& data, const QString& strPrefix, const QString& strLetters)
{
    auto* pCheck = static_cast<CRespCheckItems*>(data.GetResponseItems());
    pCheck->m_arrItems.clear();
    for (const QChar ch : strLetters) {
        CCheckItem item;
        item.m_iCode = ch.unicode();
        item.SetLanguageCount(pCheck->m_arrLCIDs.GetSize());
        for (CCheckItem::Lang& lang : item.m_arrLang)
            lang.strDescription = lang.strButton = strPrefix + ch;
        pCheck->m_arrItems.push_back(item);
    }
    pCheck->ListReplaced();
}

inline CRichFontInfo Arial()
{
    CRichFontInfo font;
    font.m_strName = QStringLiteral("Arial");
    font.m_strFamily = QStringLiteral("fswiss");
    font.m_nPitch = 2;
    font.m_lSize = 24;
    return font;
}

// A specification file in a folder of its own, made through the document
// classes the designer uses.
class SpecFile
{
public:
    explicit SpecFile(
        const QString& strName = QStringLiteral("X.VEK"), std::vector<DWORD> langs = { kEnglish })
    {
        EXPECT_TRUE(m_dir.isValid());
        m_strPath = m_dir.filePath(strName);
        {
            QFile file(m_strPath);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        m_pDoc = std::make_unique<CVekDoc>();
        EXPECT_TRUE(m_pDoc->OnOpenDocument(m_strPath, false));
        for (const DWORD dwLCID : langs)
            if (std::find(m_pDoc->GetLanguages().begin(), m_pDoc->GetLanguages().end(), dwLCID)
                == m_pDoc->GetLanguages().end())
                m_pDoc->AddLanguage(dwLCID, Arial());
        // Only the languages asked for, the first of them current.
        for (int i = static_cast<int>(m_pDoc->GetLanguages().size()) - 1; i >= 0; --i)
            if (std::find(langs.begin(), langs.end(), m_pDoc->GetLanguages()[static_cast<size_t>(i)])
                == langs.end())
                m_pDoc->RemoveLanguage(i);
        m_pDoc->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }

    CVekDoc& Doc() { return *m_pDoc; }
    QString Folder() const { return m_dir.path(); }
    QString Path() const { return m_strPath; }
    QString FilePath(const QString& strName) const { return m_dir.filePath(strName); }

    UINT Add(UINT nKind, const std::function<void(CElementItems&)>& edit = {})
    {
        const UINT nRow = m_pDoc->GetElementCount();
        EXPECT_TRUE(m_pDoc->ChangeSelectionToRow(nRow, false, false));
        EXPECT_TRUE(m_pDoc->InsertAtActive(nKind));
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        EXPECT_NE(pItems, nullptr);
        if (edit && pItems)
            edit(*pItems);
        m_pDoc->SetActiveRow(nRow);
        EXPECT_TRUE(m_pDoc->WriteElement(pItems.get()));
        return nRow;
    }

    // A question collecting strName with response type iType, its text in every
    // language "<name>?" unless the edit says otherwise.
    UINT Data(const QString& strName, int iType, const std::function<void(CDataItems&)>& edit = {})
    {
        return Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = strName;
            data.m_iRespType = iType;
            for (QString& strText : data.m_arrTexts)
                strText = strName + QStringLiteral("?");
            CRespItems* pResp = data.GetResponseItems();
            if (auto* pYn = dynamic_cast<CRespYesNoItems*>(pResp))
                for (auto& texts : pYn->m_arrTexts)
                    texts = { QStringLiteral("Yes"), QStringLiteral("No") };
            if (auto* pG = dynamic_cast<CRespGenderItems*>(pResp))
                for (auto& texts : pG->m_arrTexts)
                    texts = { QStringLiteral("Male"), QStringLiteral("Female") };
            if (edit)
                edit(data);
        });
    }

    UINT Subject() { return Data(QStringLiteral("SUBJECT"), RT_NUMBER); }

    // A table of the given categories and arrangement over the next nRows rows
    // (added afterwards, then SetTableRange).
    UINT Table(const QString& strCategories, WORD wSequence)
    {
        return Add(ITEM_TABLE, [&](CElementItems& items) {
            auto& table = static_cast<CTableItems&>(items);
            table.m_wSequence = wSequence;
            table.m_arrItems.resize(static_cast<size_t>(strCategories.size()));
            for (qsizetype i = 0; i < strCategories.size(); ++i) {
                CTableItem& item = table.m_arrItems[static_cast<size_t>(i)];
                item.Init(table.m_arrLCIDs.GetSize());
                item.m_chSuffix = strCategories.at(i);
                for (CTableItem::Lang& lang : item.m_arrLang) {
                    lang.strLabel = QStringLiteral("Label ") + strCategories.at(i);
                    lang.strText = QStringLiteral("item ") + strCategories.at(i);
                }
            }
        });
    }
    void SetTableRange(UINT nTable, UINT nRows) { m_pDoc->SetDataWord(nTable, nRows, ROW_IN_TABLE); }

    bool Save() { return m_pDoc->OnSaveDocument(m_strPath); }

private:
    QTemporaryDir m_dir;
    QString m_strPath;
    std::unique_ptr<CVekDoc> m_pDoc;
};

// Applicability: men, women and the listed mode words.
inline void SetModes(
    CApplItems& appl, std::initializer_list<size_t> modes, bool bMen = true, bool bWomen = true)
{
    appl.m_arrModes = { bMen ? 1 : 0, bWomen ? 1 : 0, 0, 0, 0, 0, 0, 0 };
    for (const size_t i : modes)
        appl.m_arrModes[i] = 1;
}
inline constexpr size_t kModeCapi = 4;
inline constexpr size_t kModeAcasi = 5;

// A host that answers every question as told and records what was asked.
class TestBuildHost : public CBuildHost
{
public:
    QString AskBuildFile(UINT nProduct, CBuildItems*, DWORD, const QString& strDir, const QString& strExt,
        const QString& strFileName, const QString& strFilter) override
    {
        saveDialogs.push_back({ nProduct, strDir, strExt, strFileName, strFilter });
        return strAnswerPath;
    }
    bool AskYesNo(UINT nMsgId, const QString& strText) override
    {
        questions.push_back({ nMsgId, strText });
        return yesTo.contains(nMsgId);
    }
    void ErrorBox(UINT nMsgId, const QString& strText) override { errors.push_back({ nMsgId, strText }); }
    bool SaveNeeded(CVekDoc& doc) override
    {
        ++nSaveAsked;
        return bSave && doc.OnSaveDocument(doc.GetPathName());
    }
    void OpenFile(const QString& strPath) override { opened.push_back(strPath); }
    void StartProgram(const QString& strProgram, const QString& strControlFile) override
    {
        started.push_back({ strProgram, strControlFile });
    }
    bool CheckLink(const QUrl& url) override
    {
        links.push_back(url);
        return liveLinks.contains(url.toString());
    }
    void StartProgress(const QString&, const QString&, UINT nRange) override { nProgressRange = nRange; }
    bool StepProgress() override { return ++nSteps != nCancelAt; }

    struct SaveDialog
    {
        UINT nProduct;
        QString strDir, strExt, strFileName, strFilter;
    };
    QString strAnswerPath;
    QSet<UINT> yesTo;
    bool bSave = true;
    std::vector<SaveDialog> saveDialogs;
    std::vector<std::pair<UINT, QString>> questions;
    std::vector<std::pair<UINT, QString>> errors;
    std::vector<QString> opened;
    std::vector<std::pair<QString, QString>> started;
    std::vector<QUrl> links;
    QSet<QString> liveLinks;
    int nSaveAsked = 0;
    UINT nProgressRange = 0;
    UINT nSteps = 0;
    UINT nCancelAt = 0;
};

} // namespace buildtest

namespace zaitest {

// One interview over a control file the build wrote, with the engine's
// scripted screen and host.
class InterviewRunOnFile
{
    QTemporaryDir m_dir;

public:
    InterviewRunOnFile()
        : m_scoped(&prompt)
    {
    }
    ~InterviewRunOnFile() { pZai.reset(); }

    // pScreen, when given, stands in for the plain scripted screen.
    bool Open(const QString& strControlPath, std::unique_ptr<ScriptedScreen> pScreen = nullptr)
    {
        m_strData = m_dir.filePath(QStringLiteral("DATA"));
        host.pNextScreen = pScreen ? std::move(pScreen) : std::make_unique<ScriptedScreen>();
        host.pScreen = host.pNextScreen.get();
        pZai = std::make_unique<CZaiInt>(&host, clock.Make());
        const QFileInfo info(strControlPath);
        if (!pZai->OpenInterview(info.absolutePath() + QLatin1Char('/') + info.completeBaseName(),
                QLatin1Char('.') + info.suffix(), m_strData, false))
            return false;
        return pZai->CreateScreen();
    }
    void Run() { pZai->ProcessItems(); }
    // Writes the finished interview and closes its data file.
    bool Finish()
    {
        CArnDoc* pDoc = pZai->GetArnDoc();
        if (!pDoc)
            return false;
        pZai->GetDict().EndInterview(1700000500, 1, static_cast<int>(pZai->GetItemCount()));
        const bool bOk = pDoc->WriteInterview() && pDoc->OnSaveDocument(pDoc->GetPathName());
        pZai.reset();
        return bOk;
    }
    ScriptedScreen& Screen() { return *host.pScreen; }
    CZaiInt& Zai() { return *pZai; }
    QString DataBase() const { return m_strData; }

    platform::ScriptedPrompt prompt;

private:
    platform::ScopedPrompt m_scoped;
    QString m_strData;

public:
    ScriptedHost host;
    ManualClock clock;
    std::unique_ptr<CZaiInt> pZai;
};

} // namespace zaitest

namespace buildtest {

// The index of the dictionary's variable of that name.
inline int VarIndex(CVekVersDict& dict, const char* name)
{
    for (UINT i = 0; i < dict.GetVarCount(); ++i)
        if (CVekVar* pVar = dict.GetVarInfo(i); pVar && pVar->m_strName == QLatin1String(name))
            return static_cast<int>(i);
    ADD_FAILURE() << "no variable " << name;
    return -1;
}

// A step that stores a value with its shown text, as the screen does, and moves on.
inline zaitest::Step Answer(LONG lValue, const QString& strDisp, int nResult = ZAI_NEXT)
{
    return [=](const zaitest::Shown& shown, CVekValue* pValue) {
        (void)shown;
        if (pValue) {
            pValue->m_lData = lValue;
            pValue->SetRange(lValue, lValue, 1);
            pValue->m_strDisp = strDisp;
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        }
        return nResult;
    };
}

// As the question's pages store a condition: compiled, its names with no
// dictionary position yet.
inline CExpr StoredCondition(const QString& strText)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    EXPECT_TRUE(parser.ParseLogical(strText)) << strText.toStdString();
    expr.m_ElemNums = QList<DWORD>(expr.m_VarNames.size(), 0);
    return expr;
}

// Gives the question of row nRow its if-skipped choice (and the conditions for
// the minimum and maximum, empty for none) as the If Skipped page stores them,
// on a specification already validated: the element as written back.
inline std::unique_ptr<CElementItems> SetIfSkipped(
    CVekDoc& doc, UINT nRow, WORD wSkipped, const char* pszMinIf, const char* pszMaxIf)
{
    std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
    auto& data = dynamic_cast<CDataItems&>(*pItems);
    data.m_wSkipped = wSkipped;
    if (*pszMinIf)
        data.m_arrSkipExprs[0] = StoredCondition(QString::fromLatin1(pszMinIf));
    if (*pszMaxIf)
        data.m_arrSkipExprs[1] = StoredCondition(QString::fromLatin1(pszMaxIf));
    doc.SetActiveRow(nRow);
    EXPECT_TRUE(doc.WriteElement(pItems.get()));
    return pItems;
}

} // namespace buildtest

