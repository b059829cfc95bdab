// Tests of the local warehouse: its kind word, finding the same interview, its title and the reconciliation
// calls.
#include "warehouse/LocalWhDoc.h"

#include "common/BlockArray.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ShippingDoc.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace intdoctest;
using vektest::Hex;

namespace {

// Variable count used for every version and interview file made here.
constexpr UINT kVars = 3;

class LocalWhDocTest : public ::testing::Test
{
protected:
    // Cleared before and after, so no CBlock encryption from another test reaches these.
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }
    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so it is built after the prompt and destroyed before it, and the
    // installed prompt outlives its installation.
    platform::ScopedPrompt m_scope { &m_prompt };
    QTemporaryDir m_dir;
};

// The header a new warehouse begins with: type id, kind word 0x80000000, empty identity, format 5.
TEST_F(LocalWhDocTest, NewWarehouseHeaderCarriesItsKind)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    EXPECT_TRUE(wh.IsLocalWarehouse());
    // Only the first 36 bytes are compared: the header and the four fields listed.
    EXPECT_EQ(vektest::ReadFile(wh.GetPathName()).left(36),
        Hex("BD BD 02 B1 1C 00 00 00"
            "06 B2 04 00 D0 CF CF 51" // type id
            "06 B2 04 00 00 00 00 80" // kind: local warehouse
            "08 B2 00 00" // identity: none yet
            "06 B2 04 00 05 00 00 00")); // format 5
}

TEST_F(LocalWhDocTest, ShipmentIsNotAWarehouse)
{
    const QString path = PathOf(QStringLiteral("OUT.TRU"));
    {
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(path));
        ASSERT_TRUE(ship.OnSaveDocument(path));
    }
    const QByteArray bytes = vektest::ReadFile(path);
    CLocalWhDoc wh;
    // Opening a shipment as a warehouse fails with this message and leaves the file's bytes
    // unchanged.
    EXPECT_FALSE(wh.OnOpenDocument(path));
    EXPECT_TRUE(m_prompt.Texts().contains(
        QStringLiteral("This file was not created as a Data Warehouse and cannot be opened as such.")))
        << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(vektest::ReadFile(path), bytes);
}

// A new shipment is written whole before it knows its questionnaire; the first
// version it stores names it, and the shipment and its receipt keep that name
// when they are opened again as sources.
TEST_F(LocalWhDocTest, ANewShipmentKeepsTheQuestionnaireItsFirstVersionNames)
{
    const QString path = PathOf(QStringLiteral("OUT.TRU"));
    {
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(path));
        auto pDict = MakeVersion(1111, kVars);
        ASSERT_TRUE(ship.StoreDictionary(pDict.get()));
        ASSERT_TRUE(ship.OnSaveDocument(path));
    }
    // The receipt opens too, so saving the shipment must have written it next to the shipment.
    for (const QString& name : { QStringLiteral("OUT.TRU"), QStringLiteral("OUT.RCP") }) {
        CWhDoc source;
        ASSERT_TRUE(source.OnOpenDocument(PathOf(name))) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(source.GetIdentity(), kIdentity) << name.toStdString();
    }
}

TEST_F(LocalWhDocTest, FindInterviewMatchesOnlyLiveSameInterviews)
{
    CIntDoc source;
    ASSERT_TRUE(OpenMem(source, MakeFile(4, kVars)));

    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    auto pDict = MakeVersion(1111, kVars);
    // Written in the order 2, 0, 1, so warehouse positions 0, 1 and 2 hold interviews 2, 0 and 1;
    // deleting position 2 removes interview 1.
    for (UINT k : { 2u, 0u, 1u })
        ASSERT_TRUE(WriteOne(wh, *pDict, k));
    ASSERT_TRUE(wh.DeleteInterview(2, true)); // interview 1

    // The result is the warehouse position, not the source index, and -1 for deleted, absent or
    // null input.
    EXPECT_EQ(wh.FindInterview(source.GetInterview(0)), 1);
    EXPECT_EQ(wh.FindInterview(source.GetInterview(2)), 0);
    EXPECT_EQ(wh.FindInterview(source.GetInterview(1)), -1) << "deleted";
    EXPECT_EQ(wh.FindInterview(source.GetInterview(3)), -1) << "not there";
    EXPECT_EQ(wh.FindInterview(nullptr), -1);

    // Same identifiers but another end time is another interview.
    CVekIntData* pOther = source.GetInterview(0);
    ASSERT_NE(pOther, nullptr);
    // A change of one in the end time alone is enough to stop the match.
    pOther->m_dwEndTime += 1;
    EXPECT_EQ(wh.FindInterview(pOther), -1);
}

struct TitleCase
{
    const char* name;
    const char* file;
    const char* title;
};

class FileTitleTest : public LocalWhDocTest, public ::testing::WithParamInterface<TitleCase>
{
};

TEST_P(FileTitleTest, DropsAnExtensionOfUpToThreeCharacters)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QString::fromUtf8(GetParam().file))));
    EXPECT_EQ(wh.GetFileTitle(), QString::fromUtf8(GetParam().title));
}

// Only the text after the last dot is dropped, and only when it has one to three characters.
INSTANTIATE_TEST_SUITE_P(Table, FileTitleTest,
    ::testing::Values(TitleCase { "ThreeLetters", "Main Study.HOB", "Main Study" },
        TitleCase { "OneLetter", "survey.h", "survey" },
        TitleCase { "FourLettersKept", "survey.data", "survey.data" },
        TitleCase { "OnlyTheLastDot", "site.2024.hob", "site.2024" },
        TitleCase { "NoExtension", "warehouse", "warehouse" }),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// Records the calls and answers with its switch.
class Recon : public IWhReconciliation
{
public:
    bool Reconciled(CWhDoc* pDoc, UINT n) override { return Note(pDoc, "Reconciled", n); }
    bool Standardize(CWhDoc* pDoc, UINT n) override { return Note(pDoc, "Standardize", n); }
    bool Convert(CWhDoc* pDoc, UINT n) override { return Note(pDoc, "Convert", n); }
    bool DeReconcile(CWhDoc* pDoc, UINT n) override { return Note(pDoc, "DeReconcile", n); }
    bool Note(CWhDoc* pDoc, const char* what, UINT n)
    {
        // Each override records its name and argument, keeps the document it was called for and
        // returns bAnswer.
        calls.push_back(std::string(what) + " " + std::to_string(n));
        pLast = pDoc;
        return bAnswer;
    }
    std::vector<std::string> calls;
    CWhDoc* pLast = nullptr;
    bool bAnswer = true;
};

TEST_F(LocalWhDocTest, ReconciliationCallsGoToTheInstalledPart)
{
    CLocalWhDoc wh;
    // With no part installed, every call returns false.
    EXPECT_FALSE(wh.Reconciled(0)) << "nothing installed: nothing done";
    EXPECT_FALSE(wh.Standardize(0));

    Recon recon;
    // SetReconciliation returns the part it replaces, which is put back at the end so other tests
    // see the original.
    IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&recon);
    EXPECT_TRUE(wh.Reconciled(3));
    EXPECT_TRUE(wh.Standardize(1));
    EXPECT_TRUE(wh.Convert(7));
    recon.bAnswer = false;
    EXPECT_FALSE(wh.DeReconcile(2));
    EXPECT_EQ(recon.calls,
        (std::vector<std::string> { "Reconciled 3", "Standardize 1", "Convert 7", "DeReconcile 2" }));
    // Each call passes the document itself to the part.
    EXPECT_EQ(recon.pLast, &wh);
    CLocalWhDoc::SetReconciliation(pPrevious);
}

TEST_F(LocalWhDocTest, ExportNeedsAStandardVersion)
{
    CLocalWhDoc wh;
    ASSERT_TRUE(wh.CreateDocument(PathOf(QStringLiteral("MAIN.HOB"))));
    EXPECT_FALSE(wh.CanExport());
    auto pDict = MakeVersion(1111, kVars);
    // The first version added gets index 0; CanExport holds only once that version is made
    // standard.
    ASSERT_EQ(wh.AddVersion(pDict.get(), -1), 0);
    wh.SetStandard(0);
    EXPECT_TRUE(wh.CanExport());
}

} // namespace
