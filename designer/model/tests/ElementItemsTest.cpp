// Tests of the element records and the branching choices they share.
#include "designer/model/ElementItems.h"
#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Value fields as the layout gives them: WORD tag, WORD length, little-endian value.
class Fixture : public fx::FieldChain<Fixture>
{
public:
    // A compiled expression: text, tokens, variable names, string constants,
    // number constants, element numbers (each list a UINT count first).
    Fixture& Expr(const QByteArray& text, DWORD dwToken, const QByteArray& var)
    {
        // The text comes first even when empty, so an empty expression is its string followed by
        // five zero counts (tokens, variables, string constants, number constants, elements),
        // while a non-empty one carries one token DWORD and one variable name and leaves the last
        // three lists empty.
        S(text);
        if (text.isEmpty())
            return U(0).U(0).U(0).U(0).U(0);
        return U(1).D(dwToken).U(1).S(var).U(0).U(0).U(0);
    }
};

// A record: its lead word (kind << 16 | version), then its fields.
QByteArray WithLead(WORD wKind, WORD wVersion, const Fixture& body)
{
    // The lead is one DWORD with the kind in its high word and the version in its low word; kind 1
    // at version 12 would give 0x0001000C. The body's bytes are appended after it unchanged.
    return Fixture().D(static_cast<DWORD>(wKind) << 16 | wVersion).Data() + body.Data();
}

// Loads the bytes into a fresh block in storing mode, rewinds to 0 and lets the record read itself
// from the start. The test's verdict is whatever ParseData returns, so a refused record shows up
// as false rather than as a failed expectation here.
bool Parse(CBlockItems& items, const QByteArray& bytes)
{
    CBlock block;
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    return items.ParseData(&block, false);
}

// Writes into an empty block from position 0 and returns exactly GetDataLength bytes of its
// buffer. The EXPECT_TRUE inside the helper marks the calling test failed if packing is refused,
// while the caller still gets whatever bytes were written.
QByteArray Pack(CBlockItems& items)
{
    CBlock block;
    block.SetPosition(0);
    EXPECT_TRUE(items.PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// Windows language identifiers (English, French, German) used as the element languages; each
// record stores them as DWORDs after a UINT count.
constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;
constexpr DWORD kGerman = 0x0407;

// Applicability as a record of the given version holds it: eight modes,
// category mode and list; v > 5 HAPI; v > 8 web.
Fixture& Appl(Fixture& f, WORD wVersion)
{
    // The eight mode ints are 1,0,1,1,1,0,1,1, followed by category mode -1 and an empty category
    // list. The data test expects exactly these eight modes back from DataRecord.
    f.I(1).I(0).I(1).I(1).I(1).I(0).I(1).I(1).I(-1).S("");
    // HAPI exists only after version 5 and web only after version 8, so version 5 writes neither,
    // versions 6 to 8 write HAPI only and version 9 onward writes both.
    if (wVersion > 5)
        f.I(0);
    if (wVersion > 8)
        f.I(0);
    return f;
}

// A number response record of two languages as an element of the given
// version holds it: digits, decimals, minimum, maximum, zero branch, specials
// (allowed, value, branch) x3, enforce word, range flag, languages, tags;
// v > 9 test type and specified value.
QByteArray NumberRecord(WORD wVersion)
{
    Fixture f;
    // Three digits, no decimals, range 0 to 120, zero branch 0; the data test later reads the
    // maximum back as 120.
    f.U(3).U(0).L(0).L(120).I(0).U(1).S("");
    // Three special-value triples: 997 allowed with branch 0, 998 not allowed, 999 allowed with
    // branch 2.
    f.I(1).I(997).I(0).I(0).I(998).I(0).I(1).I(999).I(2);
    f.I(1).I(0).U(2).D(kEnglish).D(kFrench).S("years").S("ans");
    // From version 10 a test type of 1 and a specified value of 40 follow; the data test reads
    // m_lTestValue back as 40.
    if (wVersion > 9)
        f.U(1).L(40);
    return f.Data();
}

// A data element of two languages with every field up to the notes, its
// number record; v > 6 the image; v > 7 the translated suffixes.
QByteArray DataRecord(WORD wVersion)
{
    Fixture f;
    // Variable index 7, suffix "a", increment 1, name "AGE&C", label "Age of &TXT" and response
    // type RT_NUMBER; the response type picks the number response record that follows later in the
    // element.
    f.I(7).U(0).S("a").I(1).S("AGE&C").S("Age of &TXT").I(RT_NUMBER).S("").I(0);
    f.S("age&C.wav").U(3).I(1);
    // Branch to a marker with count 2 and marker "END". The change tests rely on this being marker
    // mode, since a changed count is then not reported.
    f.I(BRANCH_MARKER).U(2).S("END");
    // Probes printed 0 and style word 0x48D01, which the data test reads back unchanged.
    f.I(0).D(0x48D01);
    // Three calculations as (mode int, from long, to long): {1,5,120}, {0,0,9999} and {2,-1,1};
    // the test checks the first and third.
    f.I(1).L(5).L(120).I(0).L(0).L(9999).I(2).L(-1).L(1);
    // The three flags together make 0x8C00, the value the data test expects in m_wSkipped.
    f.W(SKIPPED_DONT_KNOW | SKIPPED_REFUSED | SKIPPED_BY_CONDITION);
    // Six skip expressions: the first is "A=1" with one token and variable A, and the remaining
    // five are empty, so index 5 exists and is blank.
    f.Expr("A=1", 0x2020, "A");
    for (int i = 0; i < 5; ++i)
        f.Expr("", 0, "");
    // One loop over the languages: question text, its version, probe text.
    f.U(2).D(kEnglish).D(kFrench);
    // English text with markup at text version 4 and probe "In years"; French text in UTF-8 at
    // version 5 with an empty probe. The test compares the French text with QString::fromUtf8, so
    // the bytes must stay UTF-8.
    f.S("{\\b How old?}").U(4).S("In years").S("Quel \xC3\xA2ge?").U(5).S("");
    // Applicability is written at the same version as the element, so its optional HAPI and web
    // fields follow the element's version.
    Appl(f, wVersion).S("ask gently");
    // The number record is spliced in as raw bytes; it uses the same two languages, and its tags
    // are "years" and "ans".
    f.Bytes(NumberRecord(wVersion));
    // The image is placement 1, stretch 0, file "age.bmp", present only from version 7.
    if (wVersion > 6)
        f.I(1).I(0).S("age.bmp");
    // One translated suffix per language, present only from version 8. Older records are read with
    // two entries anyway, as the older-record test shows.
    if (wVersion > 7)
        f.S("b").S("bis");
    // The element's own lead comes before all of its fields, the number record included.
    return WithLead(ItemKindData, wVersion, f);
}

// An information element of two languages; v > 6 image; v > 9 reserved and item ID.
QByteArray InfoRecord(WORD wVersion)
{
    Fixture f;
    // To whom 1, audio "intro.wav" at audio version 2, audio interrupt 1.
    f.I(1).S("intro.wav").U(2).I(1);
    // Each language contributes its text and that text's version: English "Welcome" at 3, French
    // "Bienvenue" at 4.
    f.U(2).D(kEnglish).D(kFrench).S("Welcome").U(3).S("Bienvenue").U(4);
    Appl(f, wVersion).S("first screen");
    if (wVersion > 6)
        f.I(1).I(0).S("logo.bmp");
    // A reserved int 0 and item ID "Intro" arrive together from version 10.
    if (wVersion > 9)
        f.I(0).S("Intro");
    return WithLead(ItemKindInfo, wVersion, f);
}

class ElementItemsTest : public ::testing::Test
{
protected:
    // Declared before m_scoped so it is constructed first and destroyed last, outliving the scope
    // object that holds its address.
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
    // Each of these objects is reused for its record's full parse and for every cut of it, so a
    // cut must fail even on an object that already holds a complete record.
    CSkipItems skip;
    CMarkerItems marker;
    CCommItems comment;
    CAutoItems autoVar;
    CDataItems data;
    CInfoItems info;
    // Each entry pairs a record at a version that carries all of its optional fields with the
    // object that reads it: data at 12, information at 10, skip and automatic at 2.
    const Record records[] = {
        { "data", &data, DataRecord(12) },
        { "information", &info, InfoRecord(10) },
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
        // The whole record must parse first, so any later refusal is caused by the missing bytes
        // and not by a malformed fixture.
        ASSERT_TRUE(Parse(*r.pItems, r.bytes));
        // Cut inside the last field: each shorter block is refused (the
        // sanitizers see any read past what the block holds).
        for (qsizetype n = 0; n < r.bytes.size() - 1; ++n)
            EXPECT_FALSE(Parse(*r.pItems, r.bytes.left(n))) << n;
    }
}

// One applicability read: the stored version, whether the element sits in a table, and the HAPI
// and web values expected afterwards.
struct ApplCase
{
    WORD wVersion;
    bool bInTable;
    int iHapi;
    int iWeb;
};

TEST(ApplItemsTest, OlderRecordsTakeTheModesTheyLack)
{
    // The web value depends on the table only when the web field is absent: 1 outside a table and
    // 0 inside. A missing HAPI is 1 either way.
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
        // These modes, category mode 2 and list "AB" differ from the defaults, so the expectations
        // prove the values were read rather than left as they were.
        f.I(1).I(0).I(1).I(0).I(1).I(1).I(0).I(1).I(2).S("AB");
        if (c.wVersion > 5)
            f.I(0);
        if (c.wVersion > 8)
            f.I(0);
        // A trailing string lets the test check that Move stopped exactly after the applicability
        // fields for each version.
        f.S("next");
        const QByteArray bytes = f.Data();
        CBlock block;
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        block.SetPosition(0);
        // Switched to reading only after the bytes were put in, so Move reads instead of writing.
        block.SetStoring(false);
        CApplItems appl;
        ASSERT_TRUE(appl.Move(&block, c.wVersion, c.bInTable));
        EXPECT_EQ(appl.m_arrModes, (std::array<int, 8> { 1, 0, 1, 0, 1, 1, 0, 1 }));
        EXPECT_EQ(appl.m_iCatMode, 2);
        EXPECT_EQ(appl.m_strCategories, QStringLiteral("AB"));
        EXPECT_EQ(appl.m_iHapi, c.iHapi);
        EXPECT_EQ(appl.m_iWeb, c.iWeb);
        // Reading "next" proves that Move consumed no more and no fewer fields than the version
        // holds. At version 5, for example, it must not take "next" as the HAPI field.
        QString strNext;
        ASSERT_TRUE(block.Get(strNext));
        EXPECT_EQ(strNext, QStringLiteral("next"));
    }
}

TEST(ApplItemsTest, NewApplicabilityTakesTheOptionDefaults)
{
    COptsItems opts;
    // With this option at 0 the second mode comes out 0, while the other seven modes are 1.
    opts.SetWord(13, 0); // women
    opts.m_arrHandheld[6] = 1;
    opts.m_nWebApplicable = 0;
    CApplItems appl;
    // Initialize with true gives category mode 0 and with false gives -1; HAPI 1 follows from the
    // handheld entry and web 0 from m_nWebApplicable.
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
    // Writing ignores the version's gaps. Even at version 5 the HAPI 1 and web 0 ints follow the
    // empty category list, so output is always the full layout.
    ASSERT_TRUE(appl.Move(&block, 5, false));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()),
                  static_cast<qsizetype>(block.GetDataLength())),
        Fixture().I(1).I(0).I(1).I(1).I(1).I(1).I(1).I(1).I(-1).S("").I(1).I(0).Data());
}

// One image read: the parent element's version, the image bytes, whether the parent's next field
// follows, and the expected placement, stretch and file.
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
        // Appends int 99 only where the case says the parent's next field follows, so reading it
        // back checks where Move stopped.
        const QByteArray bytes = c.bNext ? c.bytes + Fixture().I(99).Data() : c.bytes;
        CBlock block;
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        block.SetPosition(0);
        block.SetStoring(false);
        CImageItems image;
        // Stale values that Move must overwrite: the expected 0 or 1 and the empty file show that
        // absent fields are reset, not kept.
        image.m_iPlacement = 5;
        image.m_strFile = QStringLiteral("stale");
        ASSERT_TRUE(image.Move(&block, c.wParentVersion));
        EXPECT_EQ(image.m_iPlacement, c.iPlacement);
        EXPECT_EQ(image.m_iStretch, c.iStretch);
        EXPECT_EQ(image.m_strFile, QString::fromLatin1(c.file));
        int iNext = 0;
        // GetInt fails when the block is exhausted, and iNext then keeps its initial 0.
        EXPECT_EQ(block.GetInt(iNext), c.bNext);
        EXPECT_EQ(iNext, c.bNext ? 99 : 0);
    }

    // Written, all three are always there.
    CImageItems image;
    image.m_iPlacement = 1;
    CBlock block;
    block.SetPosition(0);
    block.SetStoring(true);
    // A fresh image has stretch 1 and an empty file, and writing at version 12 emits placement,
    // stretch and file in that order.
    ASSERT_TRUE(image.Move(&block, 12));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.GetBuffer()),
                  static_cast<qsizetype>(block.GetDataLength())),
        Fixture().I(1).I(1).S("").Data());
}

TEST_F(ElementItemsTest, SkipRecordReadsAndWritesEveryField)
{
    // Every field is set away from its default: count 0, marker "END", fill with 7, branch on
    // maybe 1, replace 0, per-row name 1 and item ID "Skip-&R". Matching after the read then
    // proves each field was really parsed.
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
    // Packing reproduces the stored bytes exactly, which covers field order and the version-2
    // lead.
    EXPECT_EQ(Pack(skip), stored);
}

TEST_F(ElementItemsTest, SkipWithoutReplaceSettingReadsOneAndGainsTheVersionTwoFields)
{
    // Options that would give 0 to a new skip: an old record's absent field is 1.
    COptsItems opts;
    opts.m_nReplaceWithSkip = 0;
    CSkipItems fresh;
    // SetDefaults must come before Initialize for the options to apply; a new skip then takes
    // replace 0 from the options, skip mode and count 1.
    fresh.SetDefaults(&opts);
    fresh.Initialize();
    EXPECT_EQ(fresh.m_iReplaceWithSkip, 0);
    EXPECT_EQ(fresh.m_iBranchMode, BRANCH_SKIP);
    EXPECT_EQ(fresh.m_nBranchCount, 1u);

    // Mode, count 3, empty marker, fill with 0 and branch on maybe 0: the fields common to
    // versions 1 and 2. In version 2 the replace setting follows them.
    const Fixture head = Fixture().I(1).U(3).S("").I(0).I(0);
    CSkipItems skip;
    skip.SetDefaults(&opts);
    skip.Initialize();
    // A version-1 record ends with its condition and notes. It has no replace setting, per-row
    // name or item ID, so the replace setting reads as 1 despite the option of 0.
    ASSERT_TRUE(Parse(skip, WithLead(ItemKindSkip, 1, Fixture(head).Expr("", 0, "").S("n"))));
    EXPECT_EQ(skip.m_iReplaceWithSkip, 1);
    EXPECT_EQ(skip.m_nBranchCount, 3u);
    EXPECT_EQ(skip.m_memo.m_strNotes, QStringLiteral("n"));
    // Written back at version 2, replace 1 is inserted after the head, and per-row name 0 and an
    // empty item ID follow the notes.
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
    // A marker with its ID but no description is refused.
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
        // Name, index 4, kind 6, label, missing value -9, an empty calculation and an empty
        // expression, followed by the languages and one string per language.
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
    // Without the version-2 field the export setting is 0 and the notes still line up; reading
    // must not shift by one int.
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
    // Two languages but only one string before the block ends, so the record is refused rather
    // than given a default second string.
    f.S("X").I(0).I(0).S("").L(-1).S("").Expr("", 0, "").U(2).D(0x0409).D(0x040C).S("only one");
    EXPECT_FALSE(Parse(bad, WithLead(ItemKindAuto, 2, f)));
}

TEST_F(ElementItemsTest, DataRecordReadsAndWritesEveryFieldWithItsResponseRecord)
{
    const QByteArray stored = DataRecord(12);
    CDataItems data;
    ASSERT_TRUE(Parse(data, stored));
    EXPECT_EQ(data.m_iVarIndex, 7);
    EXPECT_EQ(data.m_strSuffix, QStringLiteral("a"));
    EXPECT_EQ(data.m_iIncrement, 1);
    EXPECT_EQ(data.m_strVarName, QStringLiteral("AGE&C"));
    EXPECT_EQ(data.m_strLabel, QStringLiteral("Age of &TXT"));
    EXPECT_EQ(data.m_iRespType, RT_NUMBER);
    EXPECT_EQ(data.m_strAudio, QStringLiteral("age&C.wav"));
    EXPECT_EQ(data.m_nAudioVersion, 3u);
    EXPECT_EQ(data.m_iAudioInterrupt, 1);
    EXPECT_EQ(data.m_iBranchMode, BRANCH_MARKER);
    EXPECT_EQ(data.m_nBranchCount, 2u);
    EXPECT_EQ(data.m_strMarker, QStringLiteral("END"));
    EXPECT_EQ(data.m_iProbesPrinted, 0);
    EXPECT_EQ(data.m_dwStyle, 0x48D01u);
    EXPECT_EQ(data.m_arrCalcs[0], (CDataItems::Calc { 1, 5, 120 }));
    EXPECT_EQ(data.m_arrCalcs[2], (CDataItems::Calc { 2, -1, 1 }));
    // 0x8C00 is the three skipped flags of DataRecord combined.
    EXPECT_EQ(data.m_wSkipped, 0x8C00);
    EXPECT_EQ(data.m_arrSkipExprs[0].m_strText, QStringLiteral("A=1"));
    EXPECT_TRUE(data.m_arrSkipExprs[5].m_strText.isEmpty());
    EXPECT_EQ(data.m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish, kFrench }));
    EXPECT_EQ(data.m_arrTexts,
        (std::vector<QString> { QStringLiteral("{\\b How old?}"), QString::fromUtf8("Quel \xC3\xA2ge?") }));
    EXPECT_EQ(data.m_arrTextVersions, (std::vector<UINT> { 4, 5 }));
    // The French probe was stored empty and comes back as a null QString, which compares equal to
    // an empty one.
    EXPECT_EQ(data.m_arrProbes, (std::vector<QString> { QStringLiteral("In years"), QString() }));
    EXPECT_EQ(data.m_appl.m_arrModes, (std::array<int, 8> { 1, 0, 1, 1, 1, 0, 1, 1 }));
    EXPECT_EQ(data.m_memo.m_strNotes, QStringLiteral("ask gently"));
    // Because the response type is RT_NUMBER, the element owns a number response record, reached
    // through GetResponseItems.
    const auto* pNumber = dynamic_cast<const CRespNumberItems*>(data.GetResponseItems());
    ASSERT_NE(pNumber, nullptr);
    EXPECT_EQ(pNumber->m_lMax, 120);
    EXPECT_EQ(pNumber->m_arrTags, (std::vector<QString> { QStringLiteral("years"), QStringLiteral("ans") }));
    EXPECT_EQ(pNumber->m_lTestValue, 40);
    EXPECT_EQ(data.m_image.m_iPlacement, 1);
    EXPECT_EQ(data.m_image.m_iStretch, 0);
    EXPECT_EQ(data.m_image.m_strFile, QStringLiteral("age.bmp"));
    EXPECT_EQ(data.m_arrTransSuffixes, (std::vector<QString> { QStringLiteral("b"), QStringLiteral("bis") }));
    // Version 12 with every field present is written back byte for byte.
    EXPECT_EQ(Pack(data), stored);
}

TEST_F(ElementItemsTest, OlderDataRecordIsWrittenAtTheCurrentVersionWithTheFieldsItLacked)
{
    // Version 5 has neither HAPI nor web applicability: outside a table both
    // read 1; before version 7 no image, before 8 no translated suffixes,
    // before 10 no test fields.
    for (WORD wVersion : { 5, 8 }) {
        SCOPED_TRACE(wVersion);
        CDataItems data;
        ASSERT_TRUE(Parse(data, DataRecord(wVersion)));
        // Version 5 has no HAPI field, so HAPI is 1. Version 8 stores HAPI as 0, and neither
        // version stores web, so web is 1 outside a table.
        EXPECT_EQ(data.m_appl.m_iHapi, wVersion > 5 ? 0 : 1);
        EXPECT_EQ(data.m_appl.m_iWeb, 1);
        EXPECT_EQ(data.m_image.m_strFile, wVersion > 6 ? QStringLiteral("age.bmp") : QString());
        // Neither version stores translated suffixes, yet each language still gets one, so two
        // entries exist.
        EXPECT_EQ(data.m_arrTransSuffixes.size(), 2u);
        const QByteArray packed = Pack(data);
        // The lead is a tagged DWORD: a WORD tag, a WORD length and four value bytes, 8 bytes in
        // all. It must carry the current version whatever version was read.
        EXPECT_EQ(packed.left(8), fx::Lead(ItemKindData, CDataItems::CURRENT_VERSION));
        CDataItems again;
        ASSERT_TRUE(Parse(again, packed));
        EXPECT_EQ(again.m_appl.m_iHapi, data.m_appl.m_iHapi);
        EXPECT_EQ(again.m_image.m_strFile, data.m_image.m_strFile);
        EXPECT_EQ(again.m_arrTransSuffixes, data.m_arrTransSuffixes);
        // The response record must compare unchanged after the rewrite; AnyChange returning false
        // means no attribute shifted.
        EXPECT_FALSE(again.GetResponseItems()->AnyChange(data.GetResponseItems()));
        EXPECT_EQ(Pack(again), packed);
    }
    // Inside a table an old record's web mode is 0.
    CDataItems inTable;
    // The table flag must be set before parsing, because it decides the default of the absent web
    // field.
    inTable.SetInTable(true);
    ASSERT_TRUE(Parse(inTable, DataRecord(8)));
    EXPECT_EQ(inTable.m_appl.m_iWeb, 0);
}

TEST_F(ElementItemsTest, NewDataAndInfoElementsTakeTheOptionDefaults)
{
    COptsItems opts;
    opts.SetString(42, QStringLiteral("Q&Q"));
    opts.SetWord(43, RT_DATE);
    opts.SetWord(44, 1);
    opts.SetWord(OPT_STYLE, 0x1234);
    // Offset 3 from the first calculation's options reaches the second calculation: mode 0 and
    // from 77 appear in m_arrCalcs[1], while m_arrCalcs[0] keeps {1,5,99999999}.
    opts.SetWord(OPT_CALC1_MODE + 3, 0);
    opts.SetWord(OPT_CALC1_FROM + 3, 77);
    CDataItems data;
    data.SetDefaults(&opts);
    data.SetInTable(true);
    data.Initialize();
    // A new element has index -1 and label "New Variable". The name, response type and style come
    // from the options set above.
    EXPECT_EQ(data.m_iVarIndex, -1);
    EXPECT_EQ(data.m_strVarName, QStringLiteral("Q&Q"));
    EXPECT_EQ(data.m_strLabel, QStringLiteral("New Variable"));
    EXPECT_EQ(data.m_iRespType, RT_DATE);
    EXPECT_EQ(data.m_iAudioInterrupt, 1);
    EXPECT_EQ(data.m_iBranchMode, BRANCH_NEXT);
    EXPECT_EQ(data.m_nBranchCount, 1u);
    EXPECT_EQ(data.m_iProbesPrinted, 1);
    EXPECT_EQ(data.m_dwStyle, 0x1234u);
    EXPECT_EQ(data.m_arrCalcs[0], (CDataItems::Calc { 1, 5, 99999999 }));
    EXPECT_EQ(data.m_arrCalcs[1], (CDataItems::Calc { 0, 77, 9999999 }));
    EXPECT_EQ(data.m_wSkipped, SKIPPED_NOT_APPLICABLE);
    EXPECT_EQ(data.m_appl.m_iCatMode, 0);

    // A new record is written at the current version.
    data.Process(kEnglish);
    CDataItems again;
    ASSERT_TRUE(Parse(again, Pack(data)));
    EXPECT_EQ(again.GetStoredVersion(), CDataItems::CURRENT_VERSION);
    EXPECT_EQ(again.m_arrTexts.size(), 1u);
    EXPECT_EQ(again.m_strVarName, QStringLiteral("Q&Q"));

    // The same option as in the applicability test: the information element's second mode and its
    // to-whom setting both come out 0.
    opts.SetWord(13, 0); // women
    CInfoItems info;
    info.SetDefaults(&opts);
    info.Initialize();
    EXPECT_EQ(info.m_iToWhom, 0);
    EXPECT_EQ(info.m_iAudioInterrupt, 1);
    EXPECT_EQ(info.m_appl.m_arrModes[1], 0);
    EXPECT_EQ(info.m_appl.m_iCatMode, -1);
    EXPECT_EQ(info.m_image.m_iStretch, 1);
    EXPECT_TRUE(info.m_strItemID.isEmpty());
}

TEST_F(ElementItemsTest, AddedLanguageIsNotedAndWrittenWithTheResponseRecord)
{
    CDataItems data;
    ASSERT_TRUE(Parse(data, DataRecord(12)));
    // French is already present, so it is only selected and LanguageAdded stays false. German is
    // new, and every per-language list grows to three.
    data.Process(kFrench);
    EXPECT_FALSE(data.LanguageAdded());
    EXPECT_EQ(data.m_arrLCIDs.GetLCID(), kFrench);
    data.Process(kGerman);
    EXPECT_TRUE(data.LanguageAdded());
    EXPECT_EQ(data.m_arrTexts.size(), 3u);
    EXPECT_EQ(data.m_arrTextVersions.size(), 3u);
    EXPECT_EQ(data.m_arrProbes.size(), 3u);
    EXPECT_EQ(data.m_arrTransSuffixes.size(), 3u);
    // The response record speaks the new language too, so the element is
    // written whole.
    CDataItems again;
    ASSERT_TRUE(Parse(again, Pack(data)));
    // Packing clears the added-language note; the copy read back carries German with an empty
    // suffix.
    EXPECT_FALSE(data.LanguageAdded());
    EXPECT_EQ(again.m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish, kFrench, kGerman }));
    EXPECT_EQ(again.m_arrTransSuffixes,
        (std::vector<QString> { QStringLiteral("b"), QStringLiteral("bis"), QString() }));
    const auto* pNumber = dynamic_cast<const CRespNumberItems*>(again.GetResponseItems());
    ASSERT_NE(pNumber, nullptr);
    // The number response record gained German too, with an empty tag, so the added language
    // reaches every part of the element.
    EXPECT_EQ(pNumber->m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish, kFrench, kGerman }));
    EXPECT_EQ(pNumber->m_arrTags,
        (std::vector<QString> { QStringLiteral("years"), QStringLiteral("ans"), QString() }));

    CInfoItems info;
    ASSERT_TRUE(Parse(info, InfoRecord(10)));
    info.Process(kGerman);
    EXPECT_TRUE(info.LanguageAdded());
    CInfoItems infoAgain;
    ASSERT_TRUE(Parse(infoAgain, Pack(info)));
    EXPECT_FALSE(info.LanguageAdded());
    EXPECT_EQ(infoAgain.m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish, kFrench, kGerman }));
    EXPECT_EQ(infoAgain.m_arrTexts.back(), QString());
    // A language added to an information element gets an empty text at version 0.
    EXPECT_EQ(infoAgain.m_arrTextVersions.back(), 0u);
}

TEST_F(ElementItemsTest, InfoRecordReadsEveryFieldAndOlderOnesGainTheLaterFields)
{
    const QByteArray stored = InfoRecord(10);
    CInfoItems info;
    ASSERT_TRUE(Parse(info, stored));
    EXPECT_EQ(info.m_iToWhom, 1);
    EXPECT_EQ(info.m_strAudio, QStringLiteral("intro.wav"));
    EXPECT_EQ(info.m_nAudioVersion, 2u);
    EXPECT_EQ(info.m_iAudioInterrupt, 1);
    EXPECT_EQ(
        info.m_arrTexts, (std::vector<QString> { QStringLiteral("Welcome"), QStringLiteral("Bienvenue") }));
    EXPECT_EQ(info.m_arrTextVersions, (std::vector<UINT> { 3, 4 }));
    EXPECT_EQ(info.m_memo.m_strNotes, QStringLiteral("first screen"));
    EXPECT_EQ(info.m_image.m_iPlacement, 1);
    EXPECT_EQ(info.m_image.m_iStretch, 0);
    EXPECT_EQ(info.m_image.m_strFile, QStringLiteral("logo.bmp"));
    EXPECT_EQ(info.m_strItemID, QStringLiteral("Intro"));
    EXPECT_EQ(Pack(info), stored);

    // Version 6: no image, HAPI but no web; version 9: no item ID. Written,
    // both are version 10 with the defaults of what they lacked.
    struct OldCase
    {
        WORD wVersion;
        // Version 6 stores HAPI but not web, so web is 1 outside a table; version 9 stores web as
        // 0.
        int iWeb; // stored from version 9, else 1 outside a table
        // For version 6 this is the default image (placement 0, stretch 1, no file) followed by
        // reserved 0 and an empty item ID. For version 9 it is the stored image and then the same
        // two fields.
        Fixture tail; // what version 10 writes after the notes
    };
    const OldCase cases[] = {
        { 6, 1, Fixture().I(0).I(1).S("").I(0).S("") },
        { 9, 0, Fixture().I(1).I(0).S("logo.bmp").I(0).S("") },
    };
    for (const OldCase& c : cases) {
        SCOPED_TRACE(c.wVersion);
        CInfoItems old;
        // The stale ID must be cleared by reading a record that lacks one, not kept.
        old.m_strItemID = QStringLiteral("stale");
        ASSERT_TRUE(Parse(old, InfoRecord(c.wVersion)));
        EXPECT_TRUE(old.m_strItemID.isEmpty());
        EXPECT_EQ(old.m_appl.m_iWeb, c.iWeb);
        Fixture f;
        f.I(1).S("intro.wav").U(2).I(1);
        f.U(2).D(kEnglish).D(kFrench).S("Welcome").U(3).S("Bienvenue").U(4);
        // Applicability is written with HAPI 0 and the web value of the case, and then the notes.
        f.I(1).I(0).I(1).I(1).I(1).I(0).I(1).I(1).I(-1).S("").I(0).I(c.iWeb).S("first screen");
        EXPECT_EQ(Pack(old), WithLead(ItemKindInfo, 10, f).append(c.tail.Data()));
    }
}

struct ChangeCase
{
    const char* what;
    std::function<void(CElementItems&)> change;
    const char* expected;
};

// Each case changes a copy of the record read from `stored` and compares it
// with the record as read.
template <class Items> void CheckChanges(const QByteArray& stored, const std::vector<ChangeCase>& cases)
{
    // A record compared with itself reports nothing, so any report in a case comes from that
    // case's change alone.
    Items before;
    ASSERT_TRUE(Parse(before, stored));
    EXPECT_EQ(before.Changes(&before), QString());
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reads a fresh copy, so changes from earlier cases do not carry over.
        Items after;
        ASSERT_TRUE(Parse(after, stored));
        c.change(after);
        EXPECT_EQ(after.Changes(&before), QString::fromUtf8(c.expected));
    }
}

// A dynamic_cast to a reference throws std::bad_cast if the record is of another type, so a wrong
// type argument fails loudly.
template <class Items> Items& As(CElementItems& items)
{
    return dynamic_cast<Items&>(items);
}

TEST_F(ElementItemsTest, InfoChangesNameTheChangedItemsAndAnAddedLanguageStopsTheTextComparison)
{
    // A text change is reported unless only its markup differs. Once a language is added, only
    // "Language(s)" is reported, even though the first text changed too.
    CheckChanges<CInfoItems>(InfoRecord(10),
        {
            { "text", [](CElementItems& r) { As<CInfoItems>(r).m_arrTexts[1] = QStringLiteral("Salut"); },
                "Information text" },
            { "markup only",
                [](CElementItems& r) { As<CInfoItems>(r).m_arrTexts[0] = QStringLiteral("{\\b Welcome}"); },
                "" },
            { "language added",
                [](CElementItems& r) {
                    auto& info = As<CInfoItems>(r);
                    info.Process(kGerman);
                    info.m_arrTexts[0] = QStringLiteral("Hello");
                },
                "Language(s)" },
            { "all",
                [](CElementItems& r) {
                    auto& info = As<CInfoItems>(r);
                    info.m_iToWhom = 0;
                    info.m_iAudioInterrupt = 0;
                    info.m_arrTexts[0] = QStringLiteral("Hello");
                    info.m_appl.m_iWeb = 1;
                    info.m_memo.m_strNotes.clear();
                    info.m_image.m_strFile.clear();
                    info.m_strItemID = QStringLiteral("Start");
                },
                "To whom, Audio, Information text, Applicability, Notes, Image, Item ID" },
        });
}

TEST_F(ElementItemsTest, DataChangesFollowTheDataElementOrder)
{
    // The "language added" case also reports the response set, because adding a language changes
    // the response record as well. A count change under marker branching is not reported.
    CheckChanges<CDataItems>(DataRecord(12),
        {
            { "question text",
                [](CElementItems& r) {
                    As<CDataItems>(r).m_arrTexts[0] = QStringLiteral("{\\b How old now?}");
                },
                "Question text" },
            { "language added",
                [](CElementItems& r) {
                    auto& data = As<CDataItems>(r);
                    data.Process(kGerman);
                    data.m_arrTexts[0] = QStringLiteral("Age?");
                    data.m_arrProbes[0].clear();
                },
                // The response record gained the language as well.
                "Language(s), Response set attributes" },
            { "unused branch count", [](CElementItems& r) { As<CDataItems>(r).m_nBranchCount = 4; }, "" },
            { "all",
                [](CElementItems& r) {
                    auto& data = As<CDataItems>(r);
                    data.m_arrTexts[1] = QStringLiteral("Votre \xC3\xA2ge?");
                    data.m_iIncrement = 0;
                    data.m_strVarName = QStringLiteral("AGE2&C");
                    data.m_strLabel = QStringLiteral("Age");
                    data.m_strAudio.clear();
                    data.m_strMarker = QStringLiteral("NEXT");
                    data.m_iRespType = RT_TEXT;
                    data.m_arrProbes[1] = QStringLiteral("En ann\xC3\xA9es");
                    data.m_appl.m_arrModes[0] = 0;
                    data.m_dwStyle = 0;
                    data.m_arrCalcs[1].lTo = 1;
                    data.m_arrSkipExprs[3].m_strText = QStringLiteral("B=2");
                    data.m_memo.m_strNotes.clear();
                    data.m_image.m_strFile.clear();
                },
                "Question text, Question number, Variable name, Variable label, Audio, Branching, Response "
                "type, "
                "Probes, Applicability, Styles, Calculations, If skipped, Notes, Image, Response set "
                "attributes" },
            { "translated suffix", [](CElementItems& r) { As<CDataItems>(r).m_arrTransSuffixes[1] = "ter"; },
                "Question number" },
            { "image", [](CElementItems& r) { As<CDataItems>(r).m_image.m_iStretch = 1; }, "Image" },
            { "response set",
                [](CElementItems& r) {
                    dynamic_cast<CRespNumberItems*>(As<CDataItems>(r).GetResponseItems())->m_lMax = 99;
                },
                "Response set attributes" },
            { "test",
                [](CElementItems& r) {
                    // Only the test value changes, and it is reported as test attributes apart
                    // from the response set.
                    dynamic_cast<CRespNumberItems*>(As<CDataItems>(r).GetResponseItems())->m_lTestValue = 41;
                },
                "Test attributes" },
        });
}

TEST_F(ElementItemsTest, SkipMarkerCommentAndAutoChangesNameTheirItems)
{
    // Mode 1 here is not marker mode, so a changed marker is not reported, and a changed per-row
    // name is reported as "Item ID".
    CheckChanges<CSkipItems>(
        WithLead(ItemKindSkip, 2,
            Fixture().I(1).U(2).S("").I(0).I(0).I(1).Expr("A=1", 0x2020, "A").S("n").I(0).S("Skip-1")),
        {
            { "condition", [](CElementItems& r) { As<CSkipItems>(r).m_iBranchOnMaybe = 1; }, "Condition" },
            { "unused marker", [](CElementItems& r) { As<CSkipItems>(r).m_strMarker = QStringLiteral("M"); },
                "" },
            { "all",
                [](CElementItems& r) {
                    auto& skip = As<CSkipItems>(r);
                    skip.m_exprCondition.m_strText = QStringLiteral("A=2");
                    skip.m_nBranchCount = 3;
                    skip.m_iFillWith = 5;
                    skip.m_memo.m_strNotes.clear();
                    skip.m_iReplaceWithSkip = 0;
                    skip.m_iPerRowName = 1;
                },
                "Condition, Branching, Fill with, Notes, Replace entered values, Item ID" },
        });
    CheckChanges<CMarkerItems>(WithLead(ItemKindMarker, 1, Fixture().S("M1").S("d")),
        {
            { "both",
                [](CElementItems& r) {
                    As<CMarkerItems>(r).m_strMarkerID = QStringLiteral("M2");
                    As<CMarkerItems>(r).m_strDescription.clear();
                },
                "Marker ID, Description" },
        });
    CheckChanges<CCommItems>(WithLead(ItemKindComment, 1, Fixture().S("c")),
        {
            { "description", [](CElementItems& r) { As<CCommItems>(r).m_strDescription.clear(); },
                "Description" },
        });
    const Fixture autoBody = Fixture()
                                 .S("GREET")
                                 .I(4)
                                 .I(6)
                                 .S("Greeting")
                                 .L(-9)
                                 .S("")
                                 .Expr("", 0, "")
                                 .U(2)
                                 .D(kEnglish)
                                 .D(kFrench)
                                 .S("Hello")
                                 .S("Bonjour")
                                 .I(0)
                                 .S("memo");
    CheckChanges<CAutoItems>(WithLead(ItemKindAuto, 2, autoBody),
        {
            { "string", [](CElementItems& r) { As<CAutoItems>(r).m_arrStrings[1] = QStringLiteral("Salut"); },
                "String" },
            { "language added",
                [](CElementItems& r) {
                    As<CAutoItems>(r).Process(kGerman);
                    As<CAutoItems>(r).m_arrStrings[1] = QStringLiteral("Salut");
                },
                "Language(s)" },
            { "all",
                [](CElementItems& r) {
                    auto& a = As<CAutoItems>(r);
                    a.m_strVarName = QStringLiteral("HELLO");
                    a.m_iAutoKind = 7;
                    a.m_strLabel.clear();
                    a.m_lMissing = -1;
                    a.m_strCalc = QStringLiteral("1+1");
                    a.m_iNoExport = 1;
                    a.m_arrStrings[0].clear();
                    a.m_memo.m_strNotes.clear();
                },
                "Variable name, Calculation type, Variable label, Coding, Numeric calculation, Option(s), "
                "String, "
                "Notes" },
        });
    // A record of another kind has nothing to compare.
    CSkipItems skip;
    CCommItems comment;
    // Comparing a comment with a skip yields an empty string rather than a list of differences.
    EXPECT_EQ(comment.Changes(&skip), QString());
}

struct TitleCase
{
    const char* label;
    int iRespType;
    const char* card;
    const char* title;
};

TEST(DataTitleTest, LabelWithTablePlaceholdersOrTheResponseTypeName)
{
    // &TXT, &ALT and &LBL become "[category]", while "&&", "&C" and "&T" are left alone. An empty
    // label falls back to the response type's name, a card type includes the card name, and an
    // unknown type (99) reads as Yes/No.
    const TitleCase cases[] = {
        { "Age of &TXT", RT_NUMBER, "", "Data collected for Age of [category]" },
        { "&ALT and &LBL", RT_NUMBER, "", "Data collected for [category] and [category]" },
        { "Fish && &TXT", RT_NUMBER, "", "Data collected for Fish && [category]" },
        { "Cost &C", RT_NUMBER, "", "Data collected for Cost &C" },
        { "Ends &T", RT_NUMBER, "", "Data collected for Ends &T" },
        { "", RT_YESNO, "", "Data collected for Yes/No Response" },
        { "", RT_GENDER, "", "Data collected for Gender Response" },
        { "", RT_CARD, "Agree", "Data collected for Card Agree Response" },
        { "", RT_CHECK, "", "Data collected for Nominal Check-All-That-Apply Response" },
        { "", 99, "", "Data collected for Yes/No Response" },
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.label);
        CDataItems data;
        data.m_strLabel = QString::fromUtf8(c.label);
        data.m_iRespType = c.iRespType;
        data.m_strCard = QString::fromUtf8(c.card);
        EXPECT_EQ(data.GetTitle(), QString::fromUtf8(c.title));
    }
}

struct BranchCase
{
    int iMode;
    UINT nCount;
    int iIndex;
};

TEST(BranchComboTest, ListIndexesMapToBranchModesBothWays)
{
    // Next is index 0, a skip of n elements is index n for counts 1 to 5, and marker is index 6.
    // Converting back restores both the mode and the count.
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
        // Sentinels show that BranchFromCombo overwrites the mode, and the count when the entry
        // has one.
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
    // Choosing the marker entry changes the mode but keeps the count 3 from the skip.
    BranchFromCombo(6, iMode, nCount);
    EXPECT_EQ(iMode, BRANCH_MARKER);
    EXPECT_EQ(nCount, 3u);

    // No selection (-1) or an index past the list leaves the triple as it was.
    for (int iIndex : { -1, 7 }) {
        iMode = BRANCH_SKIP;
        nCount = 2;
        // Both -1 and 7 fall outside the seven entries, 0 to 6, so the mode and count stay as they
        // were.
        BranchFromCombo(iIndex, iMode, nCount);
        EXPECT_EQ(iMode, BRANCH_SKIP);
        EXPECT_EQ(nCount, 2u);
    }
}

} // namespace
