// Tests of the edit-check, section, format, table and report element records.
#include "common/Block.h"
#include "designer/model/EditItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

// These are the language IDs for the per-language arrays. A record lists its languages first, and
// the i-th entry of each per-language array belongs to the i-th listed language.
constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;
constexpr DWORD kGerman = 0x0407;

// Deriving from fx::FieldChain<Fixture> lets the helpers below return Fixture&. They can then be
// mixed in one chain with the base's field writers.
class Fixture : public fx::FieldChain<Fixture>
{
public:
    Fixture& Char(char c) { return Bytes(fx::Char(c)); }
    // Appends n empty strings. Expected output uses it where a conversion writes empty texts for
    // fields the old record lacked.
    Fixture& Empty(int n)
    {
        for (int i = 0; i < n; ++i)
            S("");
        return *this;
    }
    // The two-language list: English, French.
    Fixture& TwoLangs() { return U(2).D(kEnglish).D(kFrench); }
    // Applicability as a record of wVersion holds it: men only, every mode, the
    // given table-category mode and categories; v > 5 HAPI 1; v > 8 web.
    Fixture& Appl(int iCatMode, const QByteArray& cats, WORD wVersion = 9, int iWeb = 0)
    {
        I(1).I(0).I(1).I(1).I(1).I(1).I(1).I(1).I(iCatMode).S(cats);
        // The extra fields depend on wVersion. One helper therefore builds both an old stored
        // applicability and the version-9 form that Pack writes.
        if (wVersion > 5)
            I(1);
        if (wVersion > 8)
            I(iWeb);
        return *this;
    }
    // One font-table entry: style, number, character set, pitch, size in half
    // points, family, face.
    Fixture& Font(WORD wStyle, UINT nNumber, int nSize, const QByteArray& family, const QByteArray& face)
    {
        return W(wStyle).U(nNumber).U(0).U(0).L(nSize).S(family).S(face);
    }
};

// Prefixes the body with the lead word for kind and version, giving the bytes as a row stores
// them. Parse reads these bytes, and Pack's output is compared with them.
QByteArray Rec(WORD wKind, WORD wVersion, const Fixture& body)
{
    return fx::Lead(wKind, wVersion) + body.Data();
}

// Loads the bytes into a fresh block and returns ParseData's result, so a short or malformed
// record shows as false.
bool Parse(CBlockItems& items, const QByteArray& bytes)
{
    CBlock block;
    fx::Load(block, bytes);
    return items.ParseData(&block, false);
}

// The failed EXPECT is recorded, but whatever was stored is still returned, so a refused pack also
// shows as a byte mismatch in the caller's comparison.
QByteArray Pack(CBlockItems& items)
{
    CBlock block;
    block.SetPosition(0);
    EXPECT_TRUE(items.PackData(&block));
    return fx::Stored(block);
}

// The literals are decoded as UTF-8 so that accented texts such as "Ménage" and "En-tête" compare
// equal to what the records read.
std::vector<QString> Texts(std::initializer_list<const char*> texts)
{
    std::vector<QString> out;
    for (const char* p : texts)
        out.push_back(QString::fromUtf8(p));
    return out;
}

class ElementItems2Test : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// ---- edit check ----

// Version 5, two languages, every field.
Fixture EditBody()
{
    Fixture f;
    // The assertions below read these first fields back as branch mode BRANCH_MARKER, branch count
    // 1 and marker "END".
    f.I(2).U(1).S("END");
    f.S("beep.wav").U(3).I(0);
    f.I(1).Bytes(fx::ExprA1());
    f.TwoLangs();
    f.S("Too old").S("Trop vieux"); // messages
    f.U(4).U(5); // text versions
    f.I(1).S("AGE,SEX").I(1);
    // Three launch texts for English, then three for French.
    f.S("capi.zcf").S("acasi.zcf").S("third.zcf").S("capi-fr.zcf").S("acasi-fr.zcf").S("third-fr.zcf");
    f.S("http://x/en").S("http://x/fr");
    f.S("notes");
    f.I(0).S("EC-1");
    // A count of two followed by two names, read into m_arrShared.
    f.U(2).S("AGE").S("SEX");
    return f;
}

TEST_F(ElementItems2Test, EditRecordReadsAndWritesEveryField)
{
    const QByteArray stored = Rec(ItemKindEdit, 5, EditBody());
    CEditItems edit;
    ASSERT_TRUE(Parse(edit, stored));
    EXPECT_EQ(edit.m_iBranchMode, BRANCH_MARKER);
    EXPECT_EQ(edit.m_strMarker, QStringLiteral("END"));
    EXPECT_EQ(edit.m_strAudio, QStringLiteral("beep.wav"));
    EXPECT_EQ(edit.m_nAudioVersion, 3u);
    EXPECT_EQ(edit.m_iAudioInterrupt, 0);
    EXPECT_EQ(edit.m_iPerformOnMaybe, 1);
    EXPECT_EQ(edit.m_exprCondition.m_strText, QStringLiteral("A=1"));
    EXPECT_EQ(edit.m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish, kFrench }));
    EXPECT_EQ(edit.m_arrMessages, Texts({ "Too old", "Trop vieux" }));
    EXPECT_EQ(edit.m_arrTextVersions, (std::vector<UINT> { 4, 5 }));
    EXPECT_EQ(edit.m_iNoMessage, 1);
    EXPECT_EQ(edit.m_strOldShared, QStringLiteral("AGE,SEX"));
    EXPECT_EQ(edit.m_iSaveBeforeLaunch, 1);
    ASSERT_EQ(edit.m_arrLaunch.size(), 2u);
    // Launch texts are grouped three per language in language order. [0][2] is therefore the third
    // English text, and [1][0] is the first French one.
    EXPECT_EQ(edit.m_arrLaunch[0][2], QStringLiteral("third.zcf"));
    EXPECT_EQ(edit.m_arrLaunch[1][0], QStringLiteral("capi-fr.zcf"));
    EXPECT_EQ(edit.m_arrExternal, Texts({ "http://x/en", "http://x/fr" }));
    EXPECT_EQ(edit.m_memo.m_strNotes, QStringLiteral("notes"));
    EXPECT_EQ(edit.m_strItemID, QStringLiteral("EC-1"));
    EXPECT_EQ(edit.m_arrShared, Texts({ "AGE", "SEX" }));
    // The record packs back byte for byte, so writing keeps the reading order and the version-5
    // layout.
    EXPECT_EQ(Pack(edit), stored);
}

// stored is the body as kept at wVersion. written is what Pack is expected to give after the
// record is converted to version 5. shared and textVersions are the arrays the read must produce.
struct EditCase
{
    const char* what;
    WORD wVersion;
    Fixture stored;
    Fixture written; // version 5
    std::vector<QString> shared;
    std::vector<UINT> textVersions;
};

TEST_F(ElementItems2Test, OlderEditChecksConvertOnReading)
{
    // Fields 1-10 (without the audio fields when bAudio is false).
    const auto head = [](bool bAudio) {
        Fixture f;
        f.I(1).U(2).S("");
        if (bAudio)
            f.S("").U(0).I(1);
        return f.I(0).Bytes(fx::ExprEmpty()).TwoLangs().S("m1").S("m2");
    };
    // Fields 12-15 with the given old shared-variable list.
    const auto launch = [](Fixture f, const QByteArray& shared) {
        return f.I(0).S(shared).I(0).S("a").S("b").S("c").S("d").S("e").S("f");
    };
    // Fields 16-19.
    const auto rest = [](Fixture f) { return f.S("u1").S("u2").S("n").I(0).S("id"); };
    // In the first case, the old list "AGE" becomes m_arrShared {"AGE"}. The written version-5
    // record still carries the old list field and ends with a count of 1 and "AGE". With an empty
    // old list, the written record ends with a count of 0.
    const EditCase cases[] = {
        { "version 4 with an old shared-variable list", 4, rest(launch(head(true).U(1).U(2), "AGE")),
            rest(launch(head(true).U(1).U(2), "AGE")).U(1).S("AGE"), Texts({ "AGE" }), { 1, 2 } },
        { "version 4 without one", 4, rest(launch(head(true).U(1).U(2), "")),
            rest(launch(head(true).U(1).U(2), "")).U(0), {}, { 1, 2 } },
        // No audio fields: "" 0 1 whatever the options say.
        { "version 1 without audio", 1, head(false).U(1).U(2).S("n"),
            head(true).U(1).U(2).I(0).S("").I(0).Empty(6).Empty(2).S("n").I(0).S("").U(0), {}, { 1, 2 } },
        // A text version that is not there is 0, and the field after still reads.
        { "French text version missing", 5, rest(launch(head(true).U(7), "")).U(0),
            rest(launch(head(true).U(7).U(0), "")).U(0), {}, { 7, 0 } },
        { "no text versions", 2, launch(head(true), "").S("n"),
            launch(head(true).U(0).U(0), "").Empty(2).S("n").I(0).S("").U(0), {}, { 0, 0 } },
    };
    COptsItems opts; // audio interruptible 0 for new checks
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        CEditItems edit;
        // Initialize takes audio interrupt 0 from the options. The expectation just after Parse
        // shows that a read replaces that default.
        edit.SetDefaults(&opts);
        edit.Initialize();
        EXPECT_EQ(edit.m_iAudioInterrupt, 0);
        ASSERT_TRUE(Parse(edit, Rec(ItemKindEdit, c.wVersion, c.stored)));
        // Each case ends with interrupt 1. The cases with audio fields store 1, and version 1,
        // which has none, reads as 1 instead of keeping Initialize's 0.
        EXPECT_EQ(edit.m_iAudioInterrupt, 1);
        EXPECT_EQ(edit.m_arrMessages, Texts({ "m1", "m2" }));
        EXPECT_EQ(edit.m_memo.m_strNotes, QStringLiteral("n"));
        EXPECT_EQ(edit.m_arrShared, c.shared);
        EXPECT_EQ(edit.m_arrTextVersions, c.textVersions);
        // Whatever version was read, packing writes version 5.
        EXPECT_EQ(Pack(edit), Rec(ItemKindEdit, 5, c.written));
    }
}

// ---- section ----

Fixture SectBody(WORD wVersion)
{
    Fixture f;
    // The fields read back below as prefix reset on with "A", integer reset on with 10, and no
    // page break.
    f.I(1).S("A").I(1).U(10).I(0).TwoLangs();
    f.S("Household").S("Ménage"); // the heading array, English then French
    f.Appl(0, "XY", wVersion).S("sect notes");
    // Translated prefixes exist only above version 6, and the item ID fields only above version 9.
    // The same body builder therefore serves both the version-10 and the version-6 records.
    if (wVersion > 6)
        f.S("A-en").S("A-fr");
    if (wVersion > 9)
        f.I(0).S("S-1");
    return f;
}

TEST_F(ElementItems2Test, SectionRecordKeepsItsHeadingArrayInLanguageOrder)
{
    const QByteArray stored = Rec(ItemKindSection, 10, SectBody(10));
    CSectItems sect;
    sect.SetInTable(true);
    ASSERT_TRUE(Parse(sect, stored));
    EXPECT_EQ(sect.m_iResetPrefix, 1);
    EXPECT_EQ(sect.m_strPrefix, QStringLiteral("A"));
    EXPECT_EQ(sect.m_iResetInteger, 1);
    EXPECT_EQ(sect.m_nInteger, 10u);
    EXPECT_EQ(sect.m_iPageBreak, 0);
    EXPECT_EQ(sect.m_arrHeadings, Texts({ "Household", "Ménage" }));
    EXPECT_EQ(sect.m_appl.m_iCatMode, 0);
    EXPECT_EQ(sect.m_appl.m_strCategories, QStringLiteral("XY"));
    EXPECT_EQ(sect.m_memo.m_strNotes, QStringLiteral("sect notes"));
    EXPECT_EQ(sect.m_arrPrefixes, Texts({ "A-en", "A-fr" }));
    EXPECT_EQ(sect.m_strItemID, QStringLiteral("S-1"));
    EXPECT_EQ(Pack(sect), stored);

    // Version 6 has neither translated prefixes nor item ID; inside a table its
    // applicability has no web setting and reads 0 there.
    CSectItems old;
    old.SetInTable(true);
    ASSERT_TRUE(Parse(old, Rec(ItemKindSection, 6, SectBody(6))));
    EXPECT_EQ(old.m_arrPrefixes, Texts({ "", "" }));
    EXPECT_TRUE(old.m_strItemID.isEmpty());
    EXPECT_EQ(old.m_appl.m_iWeb, 0);
    Fixture written;
    written.I(1).S("A").I(1).U(10).I(0).TwoLangs().S("Household").S("Ménage");
    // The version-10 write fills what version 6 lacked: an applicability with web 0, two empty
    // prefixes and empty item ID fields.
    written.Appl(0, "XY").S("sect notes").S("").S("").I(0).S("");
    EXPECT_EQ(Pack(old), Rec(ItemKindSection, 10, written));
}

// ---- format ----

Fixture FormatColors(COLORREF crBase)
{
    // Writes one entry per screen colour: the index, foreground crBase+i and background
    // crBase+0x100+i. For crBase 0x10 and i 10, that gives 0x1A and 0x11A, as asserted below.
    Fixture f;
    for (UINT i = 0; i < COptsItems::SCREEN_COLOR_COUNT; ++i)
        f.U(i).D(crBase + i).D(crBase + 0x100 + i);
    return f;
}

TEST_F(ElementItems2Test, FormatRecordReadsAndWritesEveryField)
{
    Fixture f;
    // In version 2, this trailing string is written empty. Version 1 keeps the notes at this
    // position.
    f.I(1).I(0).U(1).I(1).U(5).S("");
    f.I(1).I(1).I(0).I(700).I(140).Bytes(FormatColors(0x10).Data()).I(1).U(2).S("fmt notes");
    const QByteArray stored = Rec(ItemKindFormat, 2, f);
    CFormatItems format;
    ASSERT_TRUE(Parse(format, stored));
    EXPECT_EQ(format.m_iPageBreak, 1);
    EXPECT_EQ(format.m_iResetInteger, 1);
    EXPECT_EQ(format.m_nInteger, 5u);
    EXPECT_EQ(format.m_iDisablePrevious, 1);
    EXPECT_EQ(format.m_iModifySize, 1);
    EXPECT_EQ(format.m_iModifyColor, 0);
    EXPECT_EQ(format.m_iQuestionSize, 700);
    EXPECT_EQ(format.m_iButtonSize, 140);
    ASSERT_EQ(format.m_arrColors.size(), COptsItems::SCREEN_COLOR_COUNT);
    EXPECT_EQ(format.m_arrColors[10].m_dwItem, 10u);
    EXPECT_EQ(format.m_arrColors[10].m_crForeground, 0x1Au);
    EXPECT_EQ(format.m_arrColors[10].m_crBackground, 0x11Au);
    EXPECT_EQ(format.m_iTextureOn, 1);
    EXPECT_EQ(format.m_nTexture, 2u);
    EXPECT_EQ(format.m_memo.m_strNotes, QStringLiteral("fmt notes"));
    EXPECT_EQ(Pack(format), stored);
}

TEST_F(ElementItems2Test, FirstVersionFormatTakesTheOptionsAndMovesItsNotes)
{
    COptsItems opts;
    opts.m_nQuestionSize = 800;
    opts.m_nButtonSize = 150;
    opts.m_nTextureChoice = 2;
    for (UINT i = 0; i < COptsItems::SCREEN_COLOR_COUNT; ++i)
        opts.m_arrColors[i] = CColorRefItem(i, 0x20 + i, 0x120 + i);

    CFormatItems format;
    format.SetDefaults(&opts);
    format.Initialize();
    // These stale values must not survive: a version-1 read replaces them from the options and the
    // record.
    format.m_iQuestionSize = 1; // stale values a read must replace
    format.m_memo.m_strNotes = QStringLiteral("stale");
    // The version-1 record stops after this string. The sizes, texture and colours then come from
    // the options, and the string is taken as the notes.
    ASSERT_TRUE(Parse(format, Rec(ItemKindFormat, 1, Fixture().I(1).I(0).U(1).I(0).U(1).S("old notes"))));
    EXPECT_EQ(format.m_iQuestionSize, 800);
    EXPECT_EQ(format.m_iButtonSize, 150);
    EXPECT_EQ(format.m_nTexture, 2u);
    // Texture is on because the options hold a nonzero texture choice. The plain record below
    // shows 0 when the choice is 0.
    EXPECT_EQ(format.m_iTextureOn, 1);
    EXPECT_EQ(format.m_memo.m_strNotes, QStringLiteral("old notes"));
    Fixture written;
    written.I(1).I(0).U(1).I(0).U(1).S("");
    // The written version-2 record empties the old string slot and moves "old notes" to the end.
    // Its colours are the options' colours, which match FormatColors(0x20).
    written.I(0).I(0).I(0).I(800).I(150).Bytes(FormatColors(0x20).Data()).I(1).U(2).S("old notes");
    EXPECT_EQ(Pack(format), Rec(ItemKindFormat, 2, written));

    // Without a texture choice, no texture is in use.
    opts.m_nTextureChoice = 0;
    CFormatItems plain;
    plain.SetDefaults(&opts);
    plain.Initialize();
    EXPECT_EQ(plain.m_iTextureOn, 0);
}

// ---- table ----

Fixture TableBody()
{
    Fixture f;
    // These fields read back as 3 elements, sequence SEQ_ELEMENT_PER_COLUMN and a category count
    // of 2, followed by the two languages.
    f.U(3).W(2).U(2).TwoLangs();
    // Each category: reserved, suffix, then TXT, ALT, LBL for English and for French.
    f.I(0).Char('A').S("red").S("Red!").S("R").S("rouge").S("Rouge!").S("r");
    f.I(0).Char('B').S("blue").S("Blue!").S("B").S("bleu").S("Bleu!").S("b");
    return f.Appl(-1, "").S("table notes");
}

TEST_F(ElementItems2Test, TableRecordHoldsOnlyItsStoredCategories)
{
    const QByteArray stored = Rec(ItemKindTable, 9, TableBody());
    CTableItems table;
    table.m_arrItems.resize(3); // left from an earlier read
    ASSERT_TRUE(Parse(table, stored));
    EXPECT_EQ(table.m_nElements, 3u);
    EXPECT_EQ(table.m_wSequence, CTableItems::SEQ_ELEMENT_PER_COLUMN);
    // Two categories, not five or three, so the read replaces the leftover entries instead of
    // appending to them.
    ASSERT_EQ(table.m_arrItems.size(), 2u);
    const CTableItem& blue = table.m_arrItems[1];
    EXPECT_EQ(blue.m_chSuffix, QLatin1Char('B'));
    ASSERT_EQ(blue.m_arrLang.size(), 2u);
    EXPECT_EQ(blue.m_arrLang[0].strText, QStringLiteral("blue"));
    EXPECT_EQ(blue.m_arrLang[0].strAlt, QStringLiteral("Blue!"));
    EXPECT_EQ(blue.m_arrLang[1].strText, QStringLiteral("bleu"));
    EXPECT_EQ(blue.m_arrLang[1].strLabel, QStringLiteral("b"));
    EXPECT_EQ(table.m_appl.m_iCatMode, -1);
    EXPECT_EQ(table.m_memo.m_strNotes, QStringLiteral("table notes"));
    EXPECT_EQ(Pack(table), stored);

    // A table without categories read over this one has none.
    ASSERT_TRUE(Parse(table, Rec(ItemKindTable, 9, Fixture().U(1).W(1).U(0).TwoLangs().Appl(-1, "").S(""))));
    EXPECT_TRUE(table.m_arrItems.empty());

    CTableItem item;
    item.Init(2);
    // Init(n) sizes a category's per-language entries to n.
    EXPECT_EQ(item.m_arrLang.size(), 2u);
}

// ---- report ----

TEST_F(ElementItems2Test, ReportRecordWritesItsSevenFieldsPerLanguageInOneLoop)
{
    Fixture f;
    f.I(1).I(1).TwoLangs();
    // Each language's seven fields are prefix, folder, header, footer, content, header alignment
    // and footer alignment, in that order.
    f.S("rep").S("out").S("Header").S("Footer").S("Body").U(1).U(2);
    f.S("rap").S("sortie").S("En-tête").S("Pied").S("Corps").U(0).U(1);
    f.Appl(-1, "").S("report notes");
    // After the notes, each language has a font count and that many entries: one for English, two
    // for French.
    f.I(1).Font(1, 0, 24, "fswiss", "Arial");
    f.I(2).Font(0, 0, 20, "froman", "Times").Font(2, 1, 18, "fnil", "Courier");
    const QByteArray stored = Rec(ItemKindReport, 9, f);
    CReportItems report;
    ASSERT_TRUE(Parse(report, stored));
    EXPECT_EQ(report.m_iPromptView, 1);
    EXPECT_EQ(report.m_iOrientation, 1);
    ASSERT_EQ(report.m_arrLang.size(), 2u);
    const CReportItems::Lang& fr = report.m_arrLang[1];
    EXPECT_EQ(fr.strPrefix, QStringLiteral("rap"));
    EXPECT_EQ(fr.strFolder, QStringLiteral("sortie"));
    EXPECT_EQ(fr.strHeader, QStringLiteral("En-tête"));
    EXPECT_EQ(fr.strFooter, QStringLiteral("Pied"));
    EXPECT_EQ(fr.strContent, QStringLiteral("Corps"));
    EXPECT_EQ(fr.nHeaderAlign, 0u);
    EXPECT_EQ(fr.nFooterAlign, 1u);
    EXPECT_EQ(report.m_arrLang[0].nFooterAlign, 2u);
    ASSERT_EQ(fr.fonts.GetSize(), 2);
    EXPECT_EQ(fr.fonts.GetAt(1)->m_strName, QStringLiteral("Courier"));
    EXPECT_EQ(report.m_arrLang[0].fonts.GetAt(0)->m_lSize, 24);
    EXPECT_EQ(report.m_memo.m_strNotes, QStringLiteral("report notes"));
    EXPECT_EQ(Pack(report), stored);
}

TEST_F(ElementItems2Test, OldReportConvertsItsFontBlockIntoATablePerLanguage)
{
    // The old block: faces A-G stored A, B, C, D, G, E (+WORD), F (+WORD); each
    // face, style byte, size in points.
    Fixture old;
    // Old faces A to G are stored in the order A, B, C, D, G, E, F. E and F each carry an extra
    // WORD after the size.
    old.S("FA").B(1).L(10).S("FB").B(0).L(11).S("FC").B(2).L(12).S("FD").B(3).L(13);
    old.S("FG").B(0).L(16).S("FE").B(1).L(14).W(0).S("FF").B(0).L(15).W(0);
    Fixture f;
    f.I(0).I(0).Bytes(old.Data()).TwoLangs();
    f.S("p").S("d").S("h").S("f").S("c").U(0).U(0);
    f.S("p2").S("d2").S("h2").S("f2").S("c2").U(1).U(1);
    f.Appl(-1, "", 6).S("");
    CReportItems report;
    ASSERT_TRUE(Parse(report, Rec(ItemKindReport, 6, f)));
    ASSERT_EQ(report.m_arrLang.size(), 2u);
    EXPECT_EQ(report.m_arrLang[1].strContent, QStringLiteral("c2"));

    // Entries 0-6 = A-G: size doubled, bold and italic kept, family "fnil".
    Fixture table;
    // The converted table is back in A to G order with numbers 0 to 6. Each size is doubled: FA
    // goes from 10 to 20 and FG from 16 to 32. Each style byte is carried over as the style word.
    table.I(7)
        .Font(1, 0, 20, "fnil", "FA")
        .Font(0, 1, 22, "fnil", "FB")
        .Font(2, 2, 24, "fnil", "FC")
        .Font(3, 3, 26, "fnil", "FD")
        .Font(1, 4, 28, "fnil", "FE")
        .Font(0, 5, 30, "fnil", "FF")
        .Font(0, 6, 32, "fnil", "FG");
    Fixture written;
    written.I(0).I(0).TwoLangs();
    written.S("p").S("d").S("h").S("f").S("c").U(0).U(0);
    written.S("p2").S("d2").S("h2").S("f2").S("c2").U(1).U(1);
    // The applicability of version 6 has no web setting: 1 outside a table.
    written.Appl(-1, "", 9, 1).S("");
    // The old block was not kept per language, so each of the two languages gets the same
    // converted table.
    written.Bytes(table.Data()).Bytes(table.Data());
    EXPECT_EQ(report.m_appl.m_iWeb, 1);
    const QByteArray expected = Rec(ItemKindReport, 9, written);
    EXPECT_EQ(Pack(report), expected);
}

// ---- shared behaviour ----

TEST_F(ElementItems2Test, NewElementsTakeTheOptionDefaults)
{
    COptsItems opts;
    opts.SetWord(44, 1); // audio interruptible
    opts.m_nWebApplicable = 0;
    opts.SetWord(13, 0); // women

    CEditItems edit;
    edit.SetDefaults(&opts);
    edit.Initialize();
    // The new edit check takes its interrupt setting from the options and starts with BRANCH_SKIP
    // and a count of 1.
    EXPECT_EQ(edit.m_iAudioInterrupt, 1);
    EXPECT_EQ(edit.m_iBranchMode, BRANCH_SKIP);
    EXPECT_EQ(edit.m_nBranchCount, 1u);

    CSectItems sect;
    sect.SetDefaults(&opts);
    // In-table is set before Initialize so that the section's defaults are the ones for a section
    // inside a table.
    sect.SetInTable(true);
    sect.Initialize();
    EXPECT_EQ(sect.m_appl.m_iWeb, 0);
    // The options changed above are expected to show in the applicability: web 0, the second mode
    // 0 and category mode 0.
    EXPECT_EQ(sect.m_appl.m_arrModes[1], 0);
    EXPECT_EQ(sect.m_appl.m_iCatMode, 0);
    EXPECT_EQ(sect.m_nInteger, 1u);
    EXPECT_EQ(sect.m_iPageBreak, 1);

    CTableItems table;
    table.SetDefaults(&opts);
    table.Initialize();
    EXPECT_EQ(table.m_appl.m_iWeb, 0);
    EXPECT_EQ(table.m_appl.m_iCatMode, -1);
    EXPECT_EQ(table.m_wSequence, 1);

    CReportItems report;
    report.SetDefaults(&opts);
    report.Initialize();
    EXPECT_EQ(report.m_appl.m_arrModes[1], 0);
}

TEST_F(ElementItems2Test, ProcessAddsTheLanguageToEveryPerLanguageArray)
{
    CEditItems edit;
    ASSERT_TRUE(Parse(edit, Rec(ItemKindEdit, 5, EditBody())));
    CSectItems sect;
    ASSERT_TRUE(Parse(sect, Rec(ItemKindSection, 10, SectBody(10))));
    CTableItems table;
    ASSERT_TRUE(Parse(table, Rec(ItemKindTable, 9, TableBody())));
    COptsItems opts;
    // The options gain the German language, and its first paper font is renamed Verdana. A report
    // language added later can then be traced to it.
    opts.Process(0x0407);
    ASSERT_NE(opts.m_arrLang.back().paperFonts.GetAt(0), nullptr);
    opts.m_arrLang.back().paperFonts.GetAt(0)->m_strName = QStringLiteral("Verdana");
    CReportItems report;
    report.SetDefaults(&opts);
    report.Initialize();
    // The report starts with English only. After the loop it has English and German, which the
    // size-2 check below relies on.
    report.Process(kEnglish);

    CBlockItems* records[] = { &edit, &sect, &table, &report };
    for (CBlockItems* pItems : records) {
        SCOPED_TRACE(pItems->GetKind());
        pItems->Process(0x0407);
        // Each record first gains German and then reselects English.
        pItems->Process(kEnglish); // known: only selected
        // The record writes with the new language and reads back the same.
        const QByteArray packed = Pack(*pItems);
        ASSERT_TRUE(Parse(*pItems, packed));
        // The round trip shows that a record with the new language writes and reads back the same
        // bytes.
        EXPECT_EQ(Pack(*pItems), packed);
    }
    EXPECT_EQ(edit.m_arrLCIDs.GetSize(), 3);
    // Three languages, with English, the first, still current.
    EXPECT_EQ(edit.m_arrLCIDs.GetCurrentIndex(), 0);
    EXPECT_EQ(edit.m_arrMessages, Texts({ "Too old", "Trop vieux", "" }));
    // The new language's entries are empty, and its text version is 0.
    EXPECT_EQ(edit.m_arrTextVersions, (std::vector<UINT> { 4, 5, 0 }));
    EXPECT_EQ(edit.m_arrLaunch.size(), 3u);
    EXPECT_EQ(edit.m_arrExternal.size(), 3u);
    EXPECT_EQ(sect.m_arrHeadings, Texts({ "Household", "Ménage", "" }));
    EXPECT_EQ(sect.m_arrPrefixes, Texts({ "A-en", "A-fr", "" }));
    for (const CTableItem& item : table.m_arrItems)
        EXPECT_EQ(item.m_arrLang.size(), 3u);
    // A new report language has every style in the language's paper font; a
    // language the options lack gets the built-in one.
    ASSERT_EQ(report.m_arrLang.size(), 2u);
    const CRichFontTable& german = report.m_arrLang[1].fonts;
    ASSERT_EQ(german.GetSize(), CReportItems::STYLE_COUNT);
    // Each style's entry takes the number of its style, so entry 6 is font 6 in the German paper
    // font.
    EXPECT_EQ(german.GetAt(6)->m_nFontNumber, 6u);
    EXPECT_EQ(german.GetAt(6)->m_strName, QStringLiteral("Verdana"));
    // The options never had English, so English keeps the built-in font.
    EXPECT_EQ(report.m_arrLang[0].fonts.GetAt(0)->m_strName, QStringLiteral("Tahoma"));
}

TEST_F(ElementItems2Test, ArraysOutOfStepWithTheLanguagesAreNotWritten)
{
    CEditItems edit;
    ASSERT_TRUE(Parse(edit, Rec(ItemKindEdit, 5, EditBody())));
    // The messages now number one fewer than the two languages, and PackData refuses.
    edit.m_arrMessages.pop_back();
    CBlock block;
    block.SetPosition(0);
    EXPECT_FALSE(edit.PackData(&block));

    CTableItems table;
    ASSERT_TRUE(Parse(table, Rec(ItemKindTable, 9, TableBody())));
    // One category now has three language entries for two languages.
    table.m_arrItems[0].m_arrLang.emplace_back();
    // The block is cleared and rewound before each attempt so that an earlier write does not carry
    // over.
    block.Clear();
    block.SetPosition(0);
    EXPECT_FALSE(table.PackData(&block));

    CFormatItems format;
    // The colour array is one short of SCREEN_COLOR_COUNT.
    format.m_arrColors.pop_back();
    block.Clear();
    block.SetPosition(0);
    EXPECT_FALSE(format.PackData(&block));
}

// ---- change history ----

Fixture ReportBody()
{
    // This body, like FormatBody below, is shared by the change-history cases and the truncation
    // test.
    Fixture f;
    f.I(1).I(1).TwoLangs();
    f.S("a").S("b").S("c").S("d").S("e").U(1).U(2).S("f").S("g").S("h").S("i").S("j").U(0).U(1);
    return f.Appl(-1, "").S("n").I(1).Font(1, 0, 24, "fswiss", "Arial").I(1).Font(0, 0, 20, "froman", "T");
}

Fixture FormatBody()
{
    Fixture f;
    f.I(1).I(0).U(1).I(1).U(5).S("");
    return f.I(1).I(1).I(0).I(700).I(140).Bytes(FormatColors(0x10).Data()).I(1).U(2).S("n");
}

std::unique_ptr<CElementItems> NewOfKind(WORD wKind)
{
    // Any kind not listed falls to the report record.
    switch (wKind) {
    case ItemKindEdit:
        return std::make_unique<CEditItems>();
    case ItemKindSection:
        return std::make_unique<CSectItems>();
    case ItemKindFormat:
        return std::make_unique<CFormatItems>();
    case ItemKindTable:
        return std::make_unique<CTableItems>();
    default:
        return std::make_unique<CReportItems>();
    }
}

template <class Items> Items& As(CElementItems& items)
{
    // A dynamic_cast to a reference throws std::bad_cast when the record is of another type, so a
    // case with the wrong kind fails loudly.
    return dynamic_cast<Items&>(items);
}

struct ChangesCase
{
    const char* what;
    WORD wKind;
    std::function<void(CElementItems&)> change;
    const char* expected;
};

TEST_F(ElementItems2Test, ChangesNameTheChangedItemsInTheOrderOfTheKind)
{
    const auto edit = [](CElementItems& r) -> CEditItems& { return As<CEditItems>(r); };
    const auto sect = [](CElementItems& r) -> CSectItems& { return As<CSectItems>(r); };
    const auto format = [](CElementItems& r) -> CFormatItems& { return As<CFormatItems>(r); };
    const auto table = [](CElementItems& r) -> CTableItems& { return As<CTableItems>(r); };
    const auto report = [](CElementItems& r) -> CReportItems& { return As<CReportItems>(r); };
    // Each case starts from the stored body of its kind, changes the copy and checks the list of
    // changed items. An empty string means no change is reported.
    const ChangesCase cases[] = {
        // Edit check: EditBody, a marker branch.
        { "edit: message markup only", ItemKindEdit,
            [&](CElementItems& r) { edit(r).m_arrMessages[0] = QStringLiteral("{\\b Too old}"); }, "" },
        { "edit: count of a marker branch", ItemKindEdit,
            [&](CElementItems& r) { edit(r).m_nBranchCount = 4; }, "" },
        { "edit: count of a reconciliation over a number of elements", ItemKindEdit,
            [&](CElementItems& r) {
                // A count change is reported as Branching only in this mode. Under the marker
                // branch above, it is ignored.
                edit(r).m_iBranchMode = 3;
                edit(r).m_nBranchCount = 4;
            },
            "Branching" },
        { "edit: audio", ItemKindEdit, [&](CElementItems& r) { edit(r).m_iAudioInterrupt = 1; },
            "Option(s)" },
        { "edit: language added stops the texts", ItemKindEdit,
            [&](CElementItems& r) {
                // Once a language is added, only Language(s) is reported. The text edits made
                // after it are not listed separately.
                edit(r).Process(kGerman);
                edit(r).m_arrMessages[1] = QStringLiteral("Trop jeune");
                edit(r).m_arrLaunch[0][1] = QStringLiteral("other.zcf");
                edit(r).m_arrExternal[1].clear();
            },
            "Language(s)" },
        { "edit: everything", ItemKindEdit,
            [&](CElementItems& r) {
                CEditItems& e = edit(r);
                // Names appear comma-separated in the kind's fixed order, whatever order the
                // fields were changed in.
                e.m_iPerformOnMaybe = 0;
                e.m_strMarker = QStringLiteral("M2");
                e.m_arrMessages[1] = QStringLiteral("Trop jeune");
                e.m_arrLaunch[1][2].clear();
                e.m_arrExternal[0] = QStringLiteral("http://y");
                e.m_arrShared.pop_back();
                e.m_iNoMessage = 0;
                e.m_memo.m_strNotes.clear();
                e.m_strItemID = QStringLiteral("EC-2");
            },
            "Condition, Branching, Message, Control File, External file, Shared variables, Option(s), Notes, "
            "Item ID" },
        // Section: SectBody(10).
        { "section: translated prefix", ItemKindSection,
            [&](CElementItems& r) { sect(r).m_arrPrefixes[1] = QStringLiteral("B-fr"); },
            "Question number resets" },
        { "section: language added stops the texts", ItemKindSection,
            [&](CElementItems& r) {
                sect(r).Process(kGerman);
                sect(r).m_arrHeadings[0] = QStringLiteral("Home");
                sect(r).m_arrPrefixes[0] = QStringLiteral("B-en");
            },
            "Language(s)" },
        { "section: everything", ItemKindSection,
            [&](CElementItems& r) {
                CSectItems& e = sect(r);
                e.m_nInteger = 11;
                e.m_iPageBreak = 1;
                e.m_arrHeadings[1] = QStringLiteral("Famille");
                e.m_appl.m_iWeb = 1;
                e.m_memo.m_strNotes.clear();
                e.m_strItemID.clear();
            },
            "Question number resets, Page break, Heading, Applicability, Notes, Item ID" },
        // Format: FormatBody.
        { "format: reserved words only", ItemKindFormat,
            [&](CElementItems& r) {
                // The reserved words are not compared.
                format(r).m_iReserved = 7;
                format(r).m_nReserved = 7;
            },
            "" },
        { "format: texture", ItemKindFormat, [&](CElementItems& r) { format(r).m_nTexture = 3; }, "Color" },
        { "format: everything", ItemKindFormat,
            [&](CElementItems& r) {
                CFormatItems& e = format(r);
                e.m_iResetInteger = 0;
                e.m_iPageBreak = 0;
                e.m_iDisablePrevious = 0;
                e.m_iButtonSize = 150;
                e.m_arrColors[3].m_crBackground = 0;
                e.m_memo.m_strNotes.clear();
            },
            "Question number resets, Page break, Disable Previous Question, Question/Button Size, Color, "
            "Notes" },
        // Table: TableBody, categories A and B.
        { "table: a French label", ItemKindTable,
            [&](CElementItems& r) { table(r).m_arrItems[1].m_arrLang[1].strLabel = QStringLiteral("x"); },
            "Table content" },
        { "table: a suffix", ItemKindTable,
            [&](CElementItems& r) { table(r).m_arrItems[0].m_chSuffix = QLatin1Char('Z'); },
            "Table content" },
        { "table: language added stops the texts", ItemKindTable,
            [&](CElementItems& r) {
                table(r).Process(kGerman);
                table(r).m_arrItems[0].m_arrLang[0].strText = QStringLiteral("crimson");
            },
            "Language(s)" },
        { "table: language added after a category more", ItemKindTable,
            [&](CElementItems& r) {
                // The added category is reported before the added language.
                table(r).Process(kGerman);
                table(r).m_arrItems.emplace_back().Init(3);
            },
            "Table content, Language(s)" },
        { "table: everything", ItemKindTable,
            [&](CElementItems& r) {
                CTableItems& e = table(r);
                e.m_wSequence = CTableItems::SEQ_COLUMN_FIRST;
                e.m_arrItems.pop_back();
                e.m_appl.m_iCatMode = 0;
                e.m_memo.m_strNotes.clear();
            },
            "Table size/sequence, Table content, Applicability, Notes" },
        // Report: ReportBody.
        { "report: content markup only", ItemKindReport,
            [&](CElementItems& r) { report(r).m_arrLang[1].strContent = QStringLiteral("{\\i j}"); }, "" },
        { "report: header alignment", ItemKindReport,
            [&](CElementItems& r) { report(r).m_arrLang[0].nHeaderAlign = 2; }, "Header" },
        { "report: language added stops the texts", ItemKindReport,
            [&](CElementItems& r) {
                report(r).Process(kGerman);
                report(r).m_arrLang[0].strFooter = QStringLiteral("x");
                report(r).m_arrLang[1].fonts.GetAt(0)->m_lSize = 30;
            },
            "Language(s)" },
        { "report: everything", ItemKindReport,
            [&](CElementItems& r) {
                CReportItems& e = report(r);
                e.m_iOrientation = 0;
                e.m_arrLang[1].strFolder = QStringLiteral("out");
                e.m_arrLang[0].strContent = QStringLiteral("body");
                e.m_arrLang[1].strHeader = QStringLiteral("head");
                e.m_arrLang[1].nFooterAlign = 2;
                e.m_arrLang[0].fonts.GetAt(0)->m_wStyle = 0;
                e.m_appl.m_strCategories = QStringLiteral("A");
                e.m_memo.m_strNotes.clear();
            },
            "Option(s), Filename, Content, Header, Footer, Style, Applicability, Notes" },
    };
    // Picks the same stored record used by the tests above for each kind.
    const auto stored = [](WORD wKind) {
        switch (wKind) {
        case ItemKindEdit:
            return Rec(ItemKindEdit, 5, EditBody());
        case ItemKindSection:
            return Rec(ItemKindSection, 10, SectBody(10));
        case ItemKindFormat:
            return Rec(ItemKindFormat, 2, FormatBody());
        case ItemKindTable:
            return Rec(ItemKindTable, 9, TableBody());
        default:
            return Rec(ItemKindReport, 9, ReportBody());
        }
    };
    for (const ChangesCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CElementItems> pBefore = NewOfKind(c.wKind);
        std::unique_ptr<CElementItems> pAfter = NewOfKind(c.wKind);
        // Both records are read from the same bytes, so Changes must be empty before the case's
        // edit is applied.
        ASSERT_TRUE(Parse(*pBefore, stored(c.wKind)));
        ASSERT_TRUE(Parse(*pAfter, stored(c.wKind)));
        EXPECT_EQ(pAfter->Changes(pBefore.get()), QString());
        c.change(*pAfter);
        EXPECT_EQ(pAfter->Changes(pBefore.get()), QString::fromLatin1(c.expected));
    }
    // A record of another kind has nothing to compare.
    CTableItems tableItems;
    CReportItems reportItems;
    // Records of different kinds give an empty result.
    EXPECT_EQ(tableItems.Changes(&reportItems), QString());
}

// Each record is first read whole. Every shorter cut tried after that must make ParseData return
// false on the same object.
TEST_F(ElementItems2Test, EveryCutOfAStoredRecordFailsCleanly)
{
    struct Record
    {
        const char* what;
        CBlockItems* pItems;
        QByteArray bytes;
    };
    CEditItems edit;
    CSectItems sect;
    CFormatItems format;
    CTableItems table;
    CReportItems report;
    const Fixture formatBody = FormatBody();
    const Fixture reportBody = ReportBody();
    const Record records[] = {
        { "edit", &edit, Rec(ItemKindEdit, 5, EditBody()) },
        { "section", &sect, Rec(ItemKindSection, 10, SectBody(10)) },
        { "format", &format, Rec(ItemKindFormat, 2, formatBody) },
        { "table", &table, Rec(ItemKindTable, 9, TableBody()) },
        { "report", &report, Rec(ItemKindReport, 9, reportBody) },
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(Parse(*r.pItems, r.bytes));
        // This covers cuts from empty up to two bytes short of the full record, each reported by
        // its length on failure.
        for (qsizetype n = 0; n < r.bytes.size() - 1; ++n)
            EXPECT_FALSE(Parse(*r.pItems, r.bytes.left(n))) << n;
    }
}

} // namespace
