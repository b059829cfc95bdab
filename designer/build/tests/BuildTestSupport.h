// Shared by the build tests: a specification on disk built element by element, and a build host that answers
// by itself and records what the build asked.
#pragma once

#include "common/RichFontInfo.h"
#include "designer/build/BuildHost.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace buildtest {

inline constexpr DWORD kEnglish = 0x0409;
inline constexpr DWORD kFrench = 0x040C;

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
