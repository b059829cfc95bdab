// Tests of the element records and the branching choices they share.
#include "designer/model/ElementItems.h"
#include "common/Block.h"
#include "designer/model/OptsItems.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Value fields as the layout gives them: WORD tag, WORD length, little-endian value.
class Fixture : public fx::FieldChain<Fixture>
{
public:
    // A compiled expression: text, tokens, variable names, string constants,
    // number constants, element numbers (each list a UINT count first).
    Fixture& Expr(const QByteArray& text, DWORD dwToken, const QByteArray& var)
    {
        S(text);
        if (text.isEmpty())
            return U(0).U(0).U(0).U(0).U(0);
        return U(1).D(dwToken).U(1).S(var).U(0).U(0).U(0);
    }
};

// A record: its lead word (kind << 16 | version), then its fields.
QByteArray WithLead(WORD wKind, WORD wVersion, const Fixture& body)
{
    return Fixture().D(static_cast<DWORD>(wKind) << 16 | wVersion).Data() + body.Data();
}

bool Parse(CBlockItems& items, const QByteArray& bytes)
{
    CBlock block;
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    return items.ParseData(&block, false);
}

QByteArray Pack(CBlockItems& items)
{
    CBlock block;
    block.SetPosition(0);
    EXPECT_TRUE(items.PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

class ElementItemsTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(ElementItemsTest, EveryCutOfAStoredRecordFailsCleanly)
{
    struct Record
    {
        const char* what;
        CBlockItems* pItems;
        QByteArray bytes;
    };
    CSkipItems skip;
    CMarkerItems marker;
    CCommItems comment;
    CAutoItems autoVar;
    const Record records[] = {
        { "skip", &skip,
            WithLead(ItemKindSkip, 2,
                Fixture().I(1).U(1).S("").I(0).I(0).I(1).Expr("A=1", 0x2020, "A").S("n").I(0).S("id")) },
        { "marker", &marker, WithLead(ItemKindMarker, 1, Fixture().S("M").S("d")) },
        { "comment", &comment, WithLead(ItemKindComment, 1, Fixture().S("c")) },
        { "automatic", &autoVar,
            WithLead(ItemKindAuto, 2,
                Fixture()
                    .S("V")
                    .I(0)
                    .I(6)
                    .S("L")
                    .L(-1)
                    .S("")
                    .Expr("", 0, "")
                    .U(2)
                    .D(0x0409)
                    .D(0x040C)
                    .S("a")
                    .S("b")
                    .I(0)
                    .S("m")) },
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(Parse(*r.pItems, r.bytes));
        // Cut inside the last field: each shorter block is refused (the
        // sanitizers see any read past what the block holds).
        for (qsizetype n = 0; n < r.bytes.size() - 1; ++n)
            EXPECT_FALSE(Parse(*r.pItems, r.bytes.left(n))) << n;
    }
}

struct ApplCase
{
    WORD wVersion;
    bool bInTable;
    int iHapi;
    int iWeb;
};

TEST(ApplItemsTest, OlderRecordsTakeTheModesTheyLack)
{
    const ApplCase cases[] = {
        { 9, false, 0, 0 }, // both stored
        { 9, true, 0, 0 },
        { 8, false, 0, 1 }, // web absent: 1 outside a table
        { 8, true, 0, 0 }, // ... 0 inside one
        { 6, false, 0, 1 },
        { 5, false, 1, 1 }, // HAPI absent too
        { 5, true, 1, 0 },
    };
    for (const ApplCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wVersion << (c.bInTable ? " in table" : ""));
        Fixture f;
        f.I(1).I(0).I(1).I(0).I(1).I(1).I(0).I(1).I(2).S("AB");
        if (c.wVersion > 5)
            f.I(0);
        if (c.wVersion > 8)
            f.I(0);
        f.S("next");
        const QByteArray bytes = f.Data();
        CBlock block;
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        block.SetPosition(0);
        block.SetStoring(false);
        CApplItems appl;
        ASSERT_TRUE(appl.Move(&block, c.wVersion, c.bInTable));
        EXPECT_EQ(appl.m_arrModes, (std::array<int, 8> { 1, 0, 1, 0, 1, 1, 0, 1 }));
        EXPECT_EQ(appl.m_iCatMode, 2);
        EXPECT_EQ(appl.m_strCategories, QStringLiteral("AB"));
        EXPECT_EQ(appl.m_iHapi, c.iHapi);
        EXPECT_EQ(appl.m_iWeb, c.iWeb);
        QString strNext;
        ASSERT_TRUE(block.Get(strNext));
        EXPECT_EQ(strNext, QStringLiteral("next"));
    }
}

TEST(ApplItemsTest, NewApplicabilityTakesTheOptionDefaults)
{
    COptsItems opts;
    opts.SetWord(13, 0); // women
    opts.m_arrHandheld[6] = 1;
    opts.m_nWebApplicable = 0;
    CApplItems appl;
    appl.Initialize(&opts, true);
    EXPECT_EQ(appl.m_arrModes, (std::array<int, 8> { 1, 0, 1, 1, 1, 1, 1, 1 }));
    EXPECT_EQ(appl.m_iCatMode, 0);
    EXPECT_EQ(appl.m_iHapi, 1);
    EXPECT_EQ(appl.m_iWeb, 0);
    appl.Initialize(&opts, false);
    EXPECT_EQ(appl.m_iCatMode, -1);

    // Written, every field is there.
    CBlock block;
    block.SetPosition(0);
    block.SetStoring(true);
    ASSERT_TRUE(appl.Move(&block, 5, false));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()),
                  static_cast<qsizetype>(block.GetDataLength())),
        Fixture().I(1).I(0).I(1).I(1).I(1).I(1).I(1).I(1).I(-1).S("").I(1).I(0).Data());
}

struct ImageCase
{
    const char* what;
    WORD wParentVersion;
    QByteArray bytes; // the image fields
    bool bNext; // an int 99 of the parent's next field follows
    int iPlacement;
    int iStretch;
    const char* file;
};

TEST(ImageItemsTest, AbsentFieldsTakeTheirDefaultsAndLeaveThePositionForTheNextField)
{
    const ImageCase cases[] = {
        { "all three", 7, Fixture().I(1).I(0).S("pic.bmp").Data(), true, 1, 0, "pic.bmp" },
        { "no file", 12, Fixture().I(1).I(0).Data(), false, 1, 0, "" },
        { "file only", 7, Fixture().S("pic.bmp").Data(), true, 0, 1, "pic.bmp" },
        { "none", 8, QByteArray(), false, 0, 1, "" },
        // A version-6 record has no image: the int that follows is the parent's.
        { "older parent", 6, QByteArray(), true, 0, 1, "" },
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = c.bNext ? c.bytes + Fixture().I(99).Data() : c.bytes;
        CBlock block;
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        block.SetPosition(0);
        block.SetStoring(false);
        CImageItems image;
        image.m_iPlacement = 5;
        image.m_strFile = QStringLiteral("stale");
        ASSERT_TRUE(image.Move(&block, c.wParentVersion));
        EXPECT_EQ(image.m_iPlacement, c.iPlacement);
        EXPECT_EQ(image.m_iStretch, c.iStretch);
        EXPECT_EQ(image.m_strFile, QString::fromLatin1(c.file));
        int iNext = 0;
        EXPECT_EQ(block.GetInt(iNext), c.bNext);
        EXPECT_EQ(iNext, c.bNext ? 99 : 0);
    }

    // Written, all three are always there.
    CImageItems image;
    image.m_iPlacement = 1;
    CBlock block;
    block.SetPosition(0);
    block.SetStoring(true);
    ASSERT_TRUE(image.Move(&block, 12));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()),
                  static_cast<qsizetype>(block.GetDataLength())),
        Fixture().I(1).I(1).S("").Data());
}

TEST_F(ElementItemsTest, SkipRecordReadsAndWritesEveryField)
{
    const QByteArray stored = WithLead(ItemKindSkip, 2,
        Fixture()
            .I(2)
            .U(0)
            .S("END")
            .I(7)
            .I(1)
            .I(0)
            .Expr("AGE>5", 0x20A0, "AGE")
            .S("see notes")
            .I(1)
            .S("Skip-&R"));
    CSkipItems skip;
    ASSERT_TRUE(Parse(skip, stored));
    EXPECT_EQ(skip.m_iBranchMode, BRANCH_MARKER);
    EXPECT_EQ(skip.m_strMarker, QStringLiteral("END"));
    EXPECT_EQ(skip.m_iFillWith, 7);
    EXPECT_EQ(skip.m_iBranchOnMaybe, 1);
    EXPECT_EQ(skip.m_iReplaceWithSkip, 0);
    EXPECT_EQ(skip.m_exprCondition.m_strText, QStringLiteral("AGE>5"));
    EXPECT_EQ(skip.m_exprCondition.m_VarNames, QStringList { QStringLiteral("AGE") });
    EXPECT_EQ(skip.m_memo.m_strNotes, QStringLiteral("see notes"));
    EXPECT_EQ(skip.m_iPerRowName, 1);
    EXPECT_EQ(skip.m_strItemID, QStringLiteral("Skip-&R"));
    EXPECT_EQ(Pack(skip), stored);
}

TEST_F(ElementItemsTest, SkipWithoutReplaceSettingReadsOneAndGainsTheVersionTwoFields)
{
    // Options that would give 0 to a new skip: an old record's absent field is 1.
    COptsItems opts;
    opts.m_nReplaceWithSkip = 0;
    CSkipItems fresh;
    fresh.SetDefaults(&opts);
    fresh.Initialize();
    EXPECT_EQ(fresh.m_iReplaceWithSkip, 0);
    EXPECT_EQ(fresh.m_iBranchMode, BRANCH_SKIP);
    EXPECT_EQ(fresh.m_nBranchCount, 1u);

    const Fixture head = Fixture().I(1).U(3).S("").I(0).I(0);
    CSkipItems skip;
    skip.SetDefaults(&opts);
    skip.Initialize();
    ASSERT_TRUE(Parse(skip, WithLead(ItemKindSkip, 1, Fixture(head).Expr("", 0, "").S("n"))));
    EXPECT_EQ(skip.m_iReplaceWithSkip, 1);
    EXPECT_EQ(skip.m_nBranchCount, 3u);
    EXPECT_EQ(skip.m_memo.m_strNotes, QStringLiteral("n"));
    EXPECT_EQ(Pack(skip), WithLead(ItemKindSkip, 2, Fixture(head).I(1).Expr("", 0, "").S("n").I(0).S("")));
}

TEST_F(ElementItemsTest, MarkerAndCommentRecordsRoundTrip)
{
    const QByteArray marker = WithLead(ItemKindMarker, 1, Fixture().S("M1").S("Before the diary"));
    CMarkerItems m;
    ASSERT_TRUE(Parse(m, marker));
    EXPECT_EQ(m.m_strMarkerID, QStringLiteral("M1"));
    EXPECT_EQ(m.m_strDescription, QStringLiteral("Before the diary"));
    EXPECT_EQ(Pack(m), marker);
    // Both fields are required.
    CMarkerItems cut;
    EXPECT_FALSE(Parse(cut, WithLead(ItemKindMarker, 1, Fixture().S("M1"))));

    const QByteArray comment = WithLead(ItemKindComment, 1, Fixture().S("Ask the supervisor"));
    CCommItems c;
    ASSERT_TRUE(Parse(c, comment));
    EXPECT_EQ(c.m_strDescription, QStringLiteral("Ask the supervisor"));
    EXPECT_EQ(Pack(c), comment);
}

TEST_F(ElementItemsTest, AutoRecordHoldsOneStringPerLanguage)
{
    const auto body = [](bool bVersion2) {
        Fixture f;
        f.S("GREET").I(4).I(6).S("Greeting").L(-9).S("").Expr("", 0, "");
        f.U(2).D(0x0409).D(0x040C).S("Hello").S("Bonjour");
        if (bVersion2)
            f.I(1);
        return f.S("memo");
    };
    const QByteArray stored = WithLead(ItemKindAuto, 2, body(true));
    CAutoItems autoVar;
    ASSERT_TRUE(Parse(autoVar, stored));
    EXPECT_EQ(autoVar.m_strVarName, QStringLiteral("GREET"));
    EXPECT_EQ(autoVar.m_iVarIndex, 4);
    EXPECT_EQ(autoVar.m_iAutoKind, 6);
    EXPECT_EQ(autoVar.m_strLabel, QStringLiteral("Greeting"));
    EXPECT_EQ(autoVar.m_lMissing, -9);
    EXPECT_EQ(
        autoVar.m_arrStrings, (std::vector<QString> { QStringLiteral("Hello"), QStringLiteral("Bonjour") }));
    EXPECT_EQ(autoVar.m_iNoExport, 1);
    EXPECT_EQ(autoVar.m_memo.m_strNotes, QStringLiteral("memo"));
    EXPECT_EQ(Pack(autoVar), stored);

    // A version-1 record lacks the export setting and is written with it as 0.
    CAutoItems old;
    ASSERT_TRUE(Parse(old, WithLead(ItemKindAuto, 1, body(false))));
    EXPECT_EQ(old.m_iNoExport, 0);
    EXPECT_EQ(old.m_memo.m_strNotes, QStringLiteral("memo"));

    // A new language gets an empty string; a known one is only selected.
    autoVar.Process(0x0407);
    autoVar.Process(0x0409);
    EXPECT_EQ(autoVar.m_arrLCIDs.GetSize(), 3);
    EXPECT_EQ(autoVar.m_arrLCIDs.GetLCID(), 0x0409u);
    ASSERT_EQ(autoVar.m_arrStrings.size(), 3u);
    EXPECT_TRUE(autoVar.m_arrStrings[2].isEmpty());

    // More languages than the block holds strings for fails.
    CAutoItems bad;
    Fixture f;
    f.S("X").I(0).I(0).S("").L(-1).S("").Expr("", 0, "").U(2).D(0x0409).D(0x040C).S("only one");
    EXPECT_FALSE(Parse(bad, WithLead(ItemKindAuto, 2, f)));
}

struct BranchCase
{
    int iMode;
    UINT nCount;
    int iIndex;
};

TEST(BranchComboTest, ListIndexesMapToBranchModesBothWays)
{
    const BranchCase cases[] = {
        { BRANCH_NEXT, 0, 0 },
        { BRANCH_SKIP, 1, 1 },
        { BRANCH_SKIP, 3, 3 },
        { BRANCH_SKIP, 5, 5 },
        { BRANCH_MARKER, 0, 6 },
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.iIndex);
        EXPECT_EQ(ComboFromBranch(c.iMode, c.nCount), c.iIndex);
        int iMode = -7;
        UINT nCount = 0;
        BranchFromCombo(c.iIndex, iMode, nCount);
        EXPECT_EQ(iMode, c.iMode);
        EXPECT_EQ(nCount, c.nCount);
    }
}

TEST(BranchComboTest, CountIsKeptOutsideSkipsAndIgnoredForModesThatLackIt)
{
    // A marker or next-element branch shows its list entry whatever count it holds.
    EXPECT_EQ(ComboFromBranch(BRANCH_NEXT, 4), 0);
    EXPECT_EQ(ComboFromBranch(BRANCH_MARKER, 2), 6);

    int iMode = BRANCH_SKIP;
    UINT nCount = 3;
    BranchFromCombo(6, iMode, nCount);
    EXPECT_EQ(iMode, BRANCH_MARKER);
    EXPECT_EQ(nCount, 3u);

    // No selection (-1) or an index past the list leaves the triple as it was.
    for (int iIndex : { -1, 7 }) {
        iMode = BRANCH_SKIP;
        nCount = 2;
        BranchFromCombo(iIndex, iMode, nCount);
        EXPECT_EQ(iMode, BRANCH_SKIP);
        EXPECT_EQ(nCount, 2u);
    }
}

} // namespace
