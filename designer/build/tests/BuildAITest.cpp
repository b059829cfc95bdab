// Tests of the interview build over specifications made with the document classes: the gate, names, the
// global record, items and branches of every kind, tables, ACASI keypad parts, pictures and a safe rebuild.
#include "designer/build/BuildAI.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReportItems.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicGlobalItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QCryptographicHash>
#include <QDir>

#include <gtest/gtest.h>

using namespace buildtest;

namespace {

// One item of a built control file.
struct Item
{
    UINT nKind = 0;
    std::unique_ptr<CBlockItems> pRecord;
    template <class T> T* As() const { return dynamic_cast<T*>(pRecord.get()); }
};

std::vector<Item> ReadItems(
    const QString& strPath, CZicGlobalItems* pGlobal = nullptr, CZicDoc* pInto = nullptr)
{
    CZicDoc own;
    CZicDoc& doc = pInto ? *pInto : own;
    std::vector<Item> items;
    EXPECT_TRUE(doc.OnOpenDocument(strPath, true)) << strPath.toStdString();
    if (pGlobal) {
        EXPECT_TRUE(doc.ReadGlobalItems(pGlobal, false));
    }
    for (UINT i = 0; i < doc.GetRowCount(); ++i) {
        Item item;
        item.nKind = doc.GetDataType(i);
        item.pRecord = doc.ReadItem(i, false);
        EXPECT_NE(item.pRecord, nullptr) << "item " << i;
        items.push_back(std::move(item));
    }
    return items;
}

std::string Kinds(const std::vector<Item>& items)
{
    std::string out;
    for (const Item& item : items)
        out += std::to_string(item.nKind);
    return out;
}

class BuildAITest : public ::testing::Test
{
protected:
    // Validates, then builds into strName in the specification's folder.
    bool Build(UINT nMode, const QString& strName = QString())
    {
        {
            CVekValidator validator(spec.Doc());
            if (!validator.Validate(spec.Doc().GetLCID(), nMode, false)) {
                const CErrorList& list = validator.GetErrorList();
                for (int i = 0; i < list.GetCount(); ++i)
                    ADD_FAILURE() << list.Message(i).toStdString();
            }
        }
        const QString strExt = nMode == BUILD_MODE_ACASI ? QStringLiteral("ELM") : QStringLiteral("MUR");
        host.strAnswerPath = spec.FilePath(strName.isEmpty() ? QStringLiteral("X.") + strExt : strName);
        CBuildAI build(spec.Doc(), host);
        const bool bOk = build.BuildAI(nMode, nMode == BUILD_MODE_ACASI ? 6 : 5, strExt);
        m_nItems = build.ItemCount();
        m_strScript = build.ScriptPath();
        m_pictures = build.Pictures();
        return bOk;
    }

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    SpecFile spec;
    TestBuildHost host;
    UINT m_nItems = 0;
    QString m_strScript;
    QStringList m_pictures;
};

TEST_F(BuildAITest, BuildsAQuestionnaireTheEngineReads)
{
    spec.Subject();
    spec.Data(QStringLiteral("EMPLOYED"), RT_YESNO, [](CDataItems& data) {
        auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        pYn->m_branchNo.iMode = BRANCH_SKIP;
        pYn->m_branchNo.nCount = 1;
    });
    spec.Data(QStringLiteral("JOB"), RT_NUMBER);
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    ASSERT_TRUE(spec.Save());

    ASSERT_TRUE(Build(BUILD_MODE_CAPI))
        << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
    CZicGlobalItems global;
    const std::vector<Item> items = ReadItems(spec.FilePath(QStringLiteral("X.MUR")), &global);
    EXPECT_EQ(Kinds(items), "1111");
    EXPECT_EQ(global.m_Interview.iMode, 3);
    EXPECT_TRUE(global.m_Interview.strExitPassword.isEmpty());
    const auto* pYesNo = items[1].As<CZicDataItems>();
    ASSERT_NE(pYesNo, nullptr);
    const auto* pButtons = dynamic_cast<const CZicButtonItems*>(pYesNo->GetResponseItems());
    ASSERT_NE(pButtons, nullptr);
    EXPECT_EQ(pButtons->m_Specials[3].nValue, 1u); // Yes: the next item
    EXPECT_EQ(pButtons->m_Specials[4].nValue, 2u); // No: over JOB
    EXPECT_EQ(host.started.size(), 0u);
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].first, buildmsg::MSG_TRY_IT_OUT);
    // Keyboard input is on for CAPI: the underlined standard pictures.
    EXPECT_EQ(m_pictures, QStringList({ QStringLiteral("#4010"), QStringLiteral("#4020") }));
}

} // namespace
