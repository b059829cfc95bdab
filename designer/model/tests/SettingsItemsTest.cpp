// Tests of the settings records: language lists, code patterns, options, properties, textures, standard texts
// and build options, read from fixtures written from their stored layouts.
#include "common/Block.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/BuildItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/TextureItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Writes value fields byte by byte as the layout gives them: WORD tag, WORD
// length, little-endian value.
class Fixture : public fx::FieldChain<Fixture>
{
public:
    // The settings records of these fixtures hold their strings as older files
    // do: tag 0xB208, Latin-1 bytes.
    Fixture& S(const QByteArray& v) { return Old(v); }
    // A font-table entry: style, number, charset, pitch, size, family, face.
    Fixture& Font(UINT nNumber, LONG lHalfPoints, const QByteArray& face)
    {
        return W(0).U(nNumber).U(0).U(2).L(lHalfPoints).S("fswiss").S(face);
    }
};

// A record: its lead word (a DWORD field, kind << 16 | version), then its fields.
QByteArray WithLead(WORD wKind, WORD wVersion, const QByteArray& body)
{
    // The kind is cast to DWORD before the shift so the shift is done on an unsigned 32-bit value;
    // kind K with version 2 gives the lead K << 16 | 2, which LeadOf reads back.
    return Fixture().D(static_cast<DWORD>(wKind) << 16 | wVersion).Data() + body;
}

// Fills a fresh block with the bytes and rewinds it to the start, so ParseData reads the record
// from its lead word; the test gets ParseData's own result.
bool Parse(CBlockItems& items, const QByteArray& bytes)
{
    CBlock block;
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    return items.ParseData(&block, false);
}

// Packs from position 0 of an empty block and returns exactly GetDataLength bytes of its buffer.
// EXPECT_TRUE is used because gtest's ASSERT macros need a void function, so a failed pack is
// reported and its bytes are still returned.
QByteArray Pack(CBlockItems& items)
{
    CBlock block;
    block.SetPosition(0);
    EXPECT_TRUE(items.PackData(&block));
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

// Skips the VALUE_LEAD_SIZE header of the first field and assembles its four value bytes
// little-endian. Each byte goes through BYTE first so one at 0x80 or above does not sign-extend
// over the higher bytes. The low word is the version and the high word the kind, as WithLead
// builds them.
DWORD LeadOf(const QByteArray& bytes)
{
    DWORD dw = 0;
    for (int i = 0; i < 4; ++i)
        dw |= static_cast<DWORD>(static_cast<BYTE>(bytes[VALUE_LEAD_SIZE + i])) << (8 * i);
    return dw;
}

class SettingsItemsTest : public ::testing::Test
{
protected:
    // m_prompt is declared before m_scoped so it already exists when m_scoped takes its address;
    // the user default locale ID 0x0409 is set for as long as the fixture lives.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    platform::locale::ScopedUserDefaultLcid m_user { 0x0409 };
};

// ---- code patterns ----

struct CodeCase
{
    const char* pattern;
    int nDigits;
    const char* expected;
};

// A pattern's last digit is kept and the digit before ".." fills leftward to the asked width:
// "9..7" at 3 digits gives "997". A plain number is padded with zeros ("12" at 4 gives "0012"),
// and 0 digits gives an empty code.
TEST(NumericCodeTest, PatternsBuildFromTheRight)
{
    const CodeCase cases[] = {
        { "9..7", 1, "7" },
        { "9..7", 2, "97" },
        { "9..7", 3, "997" },
        { "9..8", 4, "9998" },
        { "12", 4, "0012" },
        { "12", 2, "12" },
        { "9..9", 0, "" },
    };
    for (const CodeCase& c : cases)
        EXPECT_EQ(NumericCode(QString::fromLatin1(c.pattern), c.nDigits), QString::fromLatin1(c.expected))
            << c.pattern << " " << c.nDigits;
}

TEST(NumericCodeTest, ValueOfEachSpecialCodeForm)
{
    // Only form 5 follows the alternate pattern set here: "8..5" at 3 digits gives 885.
    COptsItems opts;
    opts.SetString(OPT_ALTSKIP_PATTERN, QStringLiteral("8..5"));
    const std::int64_t expected[] = { 0, 997, 998, 999, 999, 885, 0 };
    for (UINT nForm = 0; nForm <= 6; ++nForm)
        EXPECT_EQ(opts.NumericCodeValue(nForm, 3), expected[nForm]) << nForm;
    // Asked for 40 digits, form 1 gives 999999999999999997, which has 18 digits, so the width used
    // is not the width asked for.
    EXPECT_EQ(opts.NumericCodeValue(1, 40), 999999999999999997LL);
}

// ---- languages ----

TEST_F(SettingsItemsTest, LanguageListSelectsAddsAndNamesLanguages)
{
    CArrLCIDs lcids;
    // Select returns false when it has to add the language, and the added language becomes
    // current: after 0x040C is added the current index is 1. Selecting a listed language returns
    // true.
    EXPECT_FALSE(lcids.Select(0x0409));
    EXPECT_FALSE(lcids.Select(0x040C));
    EXPECT_EQ(lcids.GetCurrentIndex(), 1);
    EXPECT_TRUE(lcids.Select(0x0409));
    EXPECT_EQ(lcids.GetLCID(), 0x0409u);
    EXPECT_TRUE(lcids.GetLanguage().startsWith(QStringLiteral("English")));
    EXPECT_TRUE(lcids.GetLanguage(1).startsWith(QStringLiteral("French")));
    EXPECT_LE(lcids.GetLanguage().size(), CArrLCIDs::MAX_LANGUAGE_NAME);
    lcids.Remove(0x040C);
    EXPECT_EQ(lcids.GetSize(), 1);

    // A count far beyond the block is refused before anything is sized.
    const QByteArray bytes = Fixture().U(0x40000000).D(0x0409).Data();
    CBlock block;
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    // The block was filled in storing mode; it is switched to reading before Move, and the failed
    // read leaves the list's one language in place.
    block.SetStoring(false);
    EXPECT_FALSE(lcids.Move(&block));
    EXPECT_EQ(lcids.GetSize(), 1);
}

// ---- options ----

TEST_F(SettingsItemsTest, OptionsInitDataGivesTheBuiltInDefaults)
{
    COptsItems opts;
    // Values set before InitData, including m_nWebApplicable at 0, are replaced by the defaults
    // below.
    opts.SetString(OPT_SUBJECT_VAR, QStringLiteral("X"));
    opts.m_nWebApplicable = 0;
    opts.InitData();
    EXPECT_EQ(opts.GetString(OPT_SUBJECT_VAR), QStringLiteral("SUBJECT"));
    EXPECT_EQ(opts.GetString(OPT_VARNAME_PATTERN), QStringLiteral("V&Q"));
    EXPECT_EQ(opts.GetString(OPT_QNUM_PREFIX), QStringLiteral("Q"));
    EXPECT_EQ(opts.GetDword(OPT_STYLE), 0x48D00u);
    EXPECT_EQ(opts.GetUint(OPT_DK_YEAR), 2097u);
    EXPECT_EQ(opts.GetInt(OPT_CALC1_MODE), 1);
    EXPECT_EQ(opts.GetLong(OPT_CALC1_FROM), 5);
    EXPECT_EQ(opts.GetLong(OPT_CALC1_TO), 99999999);
    EXPECT_EQ(opts.m_lTestValue, 20910);
    EXPECT_EQ(opts.m_arrColors.size(), 11u);
    EXPECT_EQ(opts.m_nQuestionSize, 600);
    EXPECT_EQ(opts.m_nButtonSize, 120);
    EXPECT_EQ(opts.m_nWebApplicable, 1);
}

// Fields 1-27, then 28-135, at their defaults except a few marked values.
Fixture& Fields(Fixture& f, UINT nFirst, UINT nLast)
{
    // Types of fields 1-135: i int, u UINT, d DWORD, l long, s string.
    static const char kTypes[] = "_"
                                 "isssiisssssiiiiiiiiiiiiiiii" // 1-27
                                 "iiiuiuuiuiidsisiisuuuuuuiiiuiuiullii" // 28-63
                                 "iiuiuiulliiiiiiiiiuiuiuiuiullii" // 64-94
                                 "ulliiuuiii" // 95-104
                                 "isuuiisuuiisuuisuuisuu" // 105-126
                                 "illillill"; // 127-135
    // kTypes starts with a placeholder so that kTypes[n] is the type of field n. Each field is
    // written as its own number: field 4, a string, is "F4" and field 135, a long, is 135. Only
    // field 26 and field 106 differ.
    for (UINT n = nFirst; n <= nLast; ++n) {
        switch (kTypes[n]) {
        case 'i':
            // Field 26 is written as 7 instead of 26; the parse test reads it back as
            // OPT_SPACE_QUESTIONS.
            f.I(n == 26 ? 7 : static_cast<int>(n));
            break;
        case 'u':
            f.U(n);
            break;
        case 'd':
            f.D(n);
            break;
        case 'l':
            f.L(static_cast<std::int32_t>(n));
            break;
        default:
            // Field 106 carries a real code pattern, "9..6", which the parse test reads back as
            // OPT_DK_PATTERN.
            f.S(n == 106 ? QByteArray("9..6") : QByteArray("F") + QByteArray::number(n));
        }
    }
    return f;
}

// An options record of stored version 2: the old paper-font block after field
// 27; no span-weeks group; the password words with a 0x80 byte.
QByteArray OptionsVersion2(const std::array<QByteArray, 4>& keys = { "Y", "N", "M", "F" })
{
    // Fields are written in stored order. The old paper-font block sits between fields 27 and 28,
    // and fields 138-140 are left out, so the parser has to know the layout of version 2 to find
    // every later field.
    Fixture f;
    Fields(f, 1, 27);
    // Old paper fonts: face, pitch-and-family, points; fonts 3 and 4 a style word.
    f.S("Arial").B(0x22).L(10);
    f.S("Times").B(0x11).L(12);
    f.S("Courier").B(0x31).L(9).W(1);
    f.S("Symbol").B(0x52).L(14).W(2);
    Fields(f, 28, 135);
    // Field 136: a count of one language, then its ID 0x0409. This gives the record one entry in
    // each per-language array.
    f.U(1).D(0x0409); // 136
    f.U(3); // 137
    f.I(0); // 141 (138-140 absent)
    f.S(keys[0]).S(keys[1]).S(keys[2]).S(keys[3]); // 142-145
    f.S("yes").S("no").S("male").S("female"); // 146
    f.I(2).I(1).U(10).U(50).U(100).U(240).I(0); // 147
    // Read password, then an empty update password, then the encryption flags; the 0x80 byte keeps
    // the read password from being plain ASCII.
    f.S(QByteArray("\x80\x01\x02", 3)).S(QByteArray()).D(0x1018); // 148
    return WithLead(AUX_OPTIONS, 2, f.Data());
}

TEST_F(SettingsItemsTest, OptionsOfVersionTwoReadWithDefaultsForLaterFieldsAndConvertTheOldFonts)
{
    COptsItems opts;
    // Parsed with its own lead version 2, so the fields after 148 are missing and take defaults.
    ASSERT_TRUE(Parse(opts, OptionsVersion2()));
    EXPECT_EQ(opts.GetStoredVersion(), 2);
    EXPECT_EQ(opts.GetString(OPT_SUBJECT_VAR), QStringLiteral("F4"));
    EXPECT_EQ(opts.GetInt(OPT_SPACE_QUESTIONS), 7);
    EXPECT_EQ(opts.GetString(OPT_DK_PATTERN), QStringLiteral("9..6"));
    EXPECT_EQ(opts.GetLong(135), 135);
    EXPECT_EQ(opts.m_nPickOneMin, 3u);
    EXPECT_EQ(opts.m_nSpanWeeks, 0);
    EXPECT_EQ(opts.m_nSpanMissingWeeks, 81); // the missing-months setting
    EXPECT_EQ(opts.m_nSpanMissingWeeksCode, 2u);
    EXPECT_EQ(opts.m_nReplaceWithSkip, 0);
    EXPECT_EQ(opts.m_arrKeys[3], QStringLiteral("F"));
    ASSERT_EQ(opts.m_arrLang.size(), 1u);
    EXPECT_EQ(opts.m_arrLang[0].arrButtonFiles[2], QStringLiteral("male"));
    EXPECT_EQ(opts.m_readPassword, QByteArray("\x80\x01\x02", 3));
    EXPECT_TRUE(opts.m_updatePassword.isEmpty());
    EXPECT_EQ(opts.m_dwEncryption, 0x1018u);
    // Items 150 on take their defaults.
    EXPECT_EQ(opts.m_nWebApplicable, 1);
    ASSERT_EQ(opts.m_arrColors.size(), 11u);
    EXPECT_TRUE(opts.m_arrColors[4].Equals(CColorRefItem(4)));
    EXPECT_EQ(opts.m_nQuestionSize, 600);
    EXPECT_EQ(opts.m_nButtonSize2, 120);
    EXPECT_EQ(opts.m_nTextureChoice, 0);
    EXPECT_EQ(opts.m_arrTestTypes, (std::array<UINT, 13> {}));
    EXPECT_EQ(opts.m_lTestValue, 20910);
    EXPECT_EQ(opts.m_arrLang[0].strTestText, QStringLiteral("testing"));
    // The paper font table comes from the old block.
    const CRichFontTable& fonts = opts.m_arrLang[0].paperFonts;
    // The four old fonts become font-table entries. Arial's byte 0x22 gives pitch 2 and family
    // "fswiss", and its 10 points give size 20. Courier's 0x31 gives pitch 1, and Symbol's 14
    // points give size 28 as font number 3.
    ASSERT_EQ(fonts.GetSize(), 4);
    EXPECT_EQ(fonts.GetAt(0)->m_strName, QStringLiteral("Arial"));
    EXPECT_EQ(fonts.GetAt(0)->m_nPitch, 2u);
    EXPECT_EQ(fonts.GetAt(0)->m_strFamily, QStringLiteral("fswiss"));
    EXPECT_EQ(fonts.GetAt(0)->m_lSize, 20);
    EXPECT_EQ(fonts.GetAt(2)->m_nPitch, 1u);
    EXPECT_EQ(fonts.GetAt(3)->m_lSize, 28);
    EXPECT_EQ(fonts.GetAt(3)->m_nFontNumber, 3u);

    // Written back it is version 8, and reads back the same.
    const QByteArray written = Pack(opts);
    EXPECT_EQ(LeadOf(written), static_cast<DWORD>(AUX_OPTIONS) << 16 | 8);
    COptsItems again;
    ASSERT_TRUE(Parse(again, written));
    EXPECT_EQ(again.GetStoredVersion(), 8);
    EXPECT_EQ(Pack(again), written);
    EXPECT_EQ(again.m_readPassword, QByteArray("\x80\x01\x02", 3));
    EXPECT_EQ(again.m_arrLang[0].paperFonts.GetAt(3)->m_lSize, 28);
    EXPECT_EQ(again.m_nSpanMissingWeeks, 81);
}

TEST_F(SettingsItemsTest, PasswordWordsAreRawBytesOfAtMost32)
{
    COptsItems opts;
    // Process gives the options a language before packing.
    opts.Process(0x0409);
    struct Case
    {
        QByteArray word;
        DWORD dwFlags;
        bool bWrites;
    };
    // A word keeps each byte it has, 0x00, 0x80 and 0xFF included, up to 32 bytes; at 33 bytes
    // PackData returns false.
    const Case cases[] = {
        { QByteArray("\x80\xFF\x00\x41", 4), 0x0018, true },
        { QByteArray(32, '\x80'), 0x1018, true },
        { QByteArray(33, 'a'), 0x0001, false },
    };
    for (const Case& c : cases) {
        opts.m_updatePassword = c.word;
        opts.m_dwEncryption = c.dwFlags;
        CBlock block;
        block.SetPosition(0);
        EXPECT_EQ(opts.PackData(&block), c.bWrites) << c.word.size();
        if (!c.bWrites)
            continue;
        const QByteArray bytes(
            reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
        // The word is stored as it is: its bytes follow a string lead with their count.
        const QByteArray field = QByteArray("\x08\xB2", 2) + static_cast<char>(c.word.size()) + '\0' + c.word;
        EXPECT_TRUE(bytes.contains(field));
        COptsItems again;
        ASSERT_TRUE(Parse(again, bytes));
        EXPECT_EQ(again.m_updatePassword, c.word);
        EXPECT_EQ(again.m_dwEncryption, c.dwFlags);
    }

    // A stored word of 33 bytes fails the record.
    QByteArray bytes = OptionsVersion2();
    // This is the read password written by OptionsVersion2. Its length word is replaced with 0x21
    // (33), and 33 bytes follow it, so every later field still lines up and only the length is at
    // fault.
    const QByteArray shortWord = QByteArray("\x08\xB2\x03\x00\x80\x01\x02", 7);
    const int at = static_cast<int>(bytes.indexOf(shortWord));
    ASSERT_GE(at, 0);
    bytes.replace(at, shortWord.size(), QByteArray("\x08\xB2\x21\x00", 4) + QByteArray(33, 'x'));
    COptsItems bad;
    EXPECT_FALSE(Parse(bad, bytes));
}

TEST_F(SettingsItemsTest, ProcessAddsALanguageToEveryPerLanguageArray)
{
    COptsItems opts;
    // Each Process adds a language when it is new and makes it current, so 0x040C is current after
    // the second call.
    opts.Process(0x0409);
    opts.Process(0x040C);
    ASSERT_EQ(opts.m_arrLang.size(), 2u);
    EXPECT_EQ(opts.m_arrLCIDs.GetLCID(), 0x040Cu);
    EXPECT_EQ(opts.m_arrLang[1].paperFonts.GetSize(), 1);
    // A language put straight into the list still gets its entries when written.
    opts.m_arrLCIDs.Add(0x0407);
    const QByteArray bytes = Pack(opts);
    COptsItems again;
    ASSERT_TRUE(Parse(again, bytes));
    EXPECT_EQ(again.m_arrLang.size(), 3u);
    EXPECT_EQ(again.m_arrLang[2].strTestText, QStringLiteral("testing"));
    EXPECT_EQ(Pack(again), bytes);

    CBuildAIItems ai;
    // The AI record copies the three languages from the options; the fourth is added directly and
    // is still written with its own font table.
    ai.InitUsingDefaults(&opts, BUILD_ACASI);
    ai.m_arrLCIDs.Add(0x0410);
    CBuildAIItems aiAgain;
    ASSERT_TRUE(Parse(aiAgain, Pack(ai)));
    ASSERT_EQ(aiAgain.m_arrLang.size(), 4u);
    EXPECT_EQ(aiAgain.m_arrLang[3].fonts.GetSize(), 1);
}

// A new specification's options give the standard answers the letters their pictures underline, and so
// does each language added to them; a language selected again keeps the keys its user set.
TEST_F(SettingsItemsTest, NewOptionsAndEachAddedLanguageKeyTheStandardAnswersYNMF)
{
    COptsItems opts;
    // The first language gets one key per standard answer: Y, N, M and F.
    opts.Process(0x0409);
    EXPECT_EQ(opts.m_arrKeys, (std::array<QString, 4> { "Y", "N", "M", "F" }));
    opts.m_arrKeys[0] = QStringLiteral("J");
    // Each key string holds one letter per language in list order. Adding 0x040C appends the
    // standard letter, and selecting 0x0409 again adds nothing, so the changed "J" stays.
    opts.Process(0x040C);
    opts.Process(0x0409);
    EXPECT_EQ(opts.m_arrKeys, (std::array<QString, 4> { "JY", "NN", "MM", "FF" }));
    // ButtonKey takes the letter at the language's position: "JY" gives J for 0x0409, and "FF"
    // gives F for 0x040C.
    EXPECT_EQ(opts.ButtonKey(0, 0x0409), QChar(u'J'));
    EXPECT_EQ(opts.ButtonKey(3, 0x040C), QChar(u'F'));
    // A language the options do not have yet starts from the standard letter.
    EXPECT_EQ(opts.ButtonKey(1, 0x0407), QChar(u'N'));
}

// Keys read from a file stay as stored, blank ones too: only a language added afterwards gets a letter, at
// its own place.
TEST_F(SettingsItemsTest, StoredButtonKeysStayAsStoredWhenALanguageIsAdded)
{
    COptsItems opts;
    // The file already lists 0x0409, so Process selects it and leaves the stored keys, blank ones
    // included, as they are.
    ASSERT_TRUE(Parse(opts, OptionsVersion2({ "", " ", "K", "" })));
    opts.Process(0x0409);
    EXPECT_EQ(opts.m_arrKeys, (std::array<QString, 4> { "", " ", "K", "" }));
    // An empty key string reads as a space for that language.
    EXPECT_EQ(opts.ButtonKey(0, 0x0409), QChar(u' '));
    EXPECT_EQ(opts.ButtonKey(2, 0x0409), QChar(u'K'));
    // The new language's letter must land at index 1, so each key shorter than that is padded with
    // a space first: "" becomes " Y", while "K" becomes "KM".
    opts.Process(0x040C);
    EXPECT_EQ(opts.m_arrKeys, (std::array<QString, 4> { " Y", " N", "KM", " F" }));
    COptsItems again;
    ASSERT_TRUE(Parse(again, Pack(opts)));
    EXPECT_EQ(again.m_arrKeys, opts.m_arrKeys);
}

// ---- properties and textures ----

TEST_F(SettingsItemsTest, PropertiesAreFourStrings)
{
    CPropItems props;
    ASSERT_TRUE(
        Parse(props, WithLead(AUX_PROPERTIES, 1, Fixture().S("Title").S("1.0").S("Ann").S("(c)").Data())));
    EXPECT_EQ(props.m_strTitle, QStringLiteral("Title"));
    EXPECT_EQ(props.m_strCopyright, QStringLiteral("(c)"));
    props.InitData();
    EXPECT_TRUE(props.m_strAuthor.isEmpty());
}

TEST_F(SettingsItemsTest, TexturesAreTwoSizesAndTheirRawBytes)
{
    CTextureItems textures;
    // Two DWORD sizes come first, then that many raw bytes of each texture in turn: 2 for A and 3
    // for B.
    ASSERT_TRUE(
        Parse(textures, WithLead(AUX_TEXTURES, 1, Fixture().D(2).D(3).Bytes("ab").Bytes("cde").Data())));
    EXPECT_EQ(textures.m_textureA, QByteArray("ab"));
    EXPECT_EQ(textures.m_textureB, QByteArray("cde"));
    // Fill pattern 2 is texture B, and choice 0 gives no pattern.
    EXPECT_EQ(textures.GetFillPattern(2), QByteArray("cde"));
    EXPECT_TRUE(textures.GetFillPattern(0).isEmpty());
    CTextureItems again;
    ASSERT_TRUE(Parse(again, Pack(textures)));
    EXPECT_EQ(again.m_textureB, QByteArray("cde"));

    COptsItems opts;
    opts.m_nTextureChoice = 2;
    // The options' texture choice, 2 here, picks which texture becomes their pattern.
    textures.ToDefaultOptions(&opts);
    EXPECT_EQ(opts.m_texturePattern, QByteArray("cde"));
}

TEST_F(SettingsItemsTest, TextureSizeBeyondTheBlockFailsWithoutAllocating)
{
    struct Case
    {
        DWORD a;
        DWORD b;
        QByteArray tail;
        qsizetype nA;
    };
    // A size past the remaining bytes fails the record and leaves that texture empty: a huge A
    // gives A and B both empty; a valid A with a huge B keeps A's 2 bytes, and B's old value is
    // cleared.
    const Case cases[] = {
        { 0xFFFFFFF0, 0, QByteArray("abcd"), 0 }, // 20 bytes after the lead word
        { 2, 0xFFFFFFF0, QByteArray("ab"), 2 },
        { 4, 0, QByteArray("abc"), 0 },
    };
    for (const Case& c : cases) {
        CTextureItems textures;
        textures.m_textureB = "old";
        const QByteArray bytes = WithLead(AUX_TEXTURES, 1, Fixture().D(c.a).D(c.b).Bytes(c.tail).Data());
        EXPECT_FALSE(Parse(textures, bytes)) << c.a;
        EXPECT_EQ(textures.m_textureA.size(), c.nA);
        EXPECT_EQ(textures.m_textureB.size(), 0);
    }
}

// ---- standard texts ----

TEST_F(SettingsItemsTest, TranslationsOfVersionSevenGainTheLaterTextsInTheStoredOrder)
{
    // Stored order of a version-7 record: 1-22, 24, 23, 26-47, 50, 25, 48, 49, 51-64.
    std::vector<UINT> order;
    // Texts 23 and 24 are stored swapped, and text 25 after 50; the parser must put each at its
    // own ID, so Text(24) still gives "T24".
    for (UINT n = 1; n <= 22; ++n)
        order.push_back(n);
    order.insert(order.end(), { 24, 23 });
    for (UINT n = 26; n <= 47; ++n)
        order.push_back(n);
    order.insert(order.end(), { 50, 25, 48, 49 });
    for (UINT n = 51; n <= 64; ++n)
        order.push_back(n);
    Fixture f;
    // Two languages; each is stored as its status word and then its texts, the first with status 1
    // and texts "T<n>", the second with status 0 and texts "T<n>f".
    f.U(2).D(0x0409).D(0x040C);
    for (UINT nStatus : { 1u, 0u }) {
        f.U(nStatus);
        for (UINT nId : order)
            f.S(QByteArray("T") + QByteArray::number(nId) + (nStatus ? "" : "f"));
    }
    CTransItems trans;
    // After parsing, Text and GetStatus answer for the first language until Process selects
    // 0x040C.
    ASSERT_TRUE(Parse(trans, WithLead(AUX_TRANSLATIONS, 7, f.Data())));
    ASSERT_EQ(trans.m_arrLang.size(), 2u);
    for (UINT nId : { 1u, 23u, 24u, 25u, 48u, 49u, 50u, 64u })
        EXPECT_EQ(trans.Text(nId), QStringLiteral("T%1").arg(nId)) << nId;
    EXPECT_EQ(trans.GetStatus(), 1u);
    trans.Process(0x040C);
    EXPECT_EQ(trans.GetStatus(), 0u);
    EXPECT_EQ(trans.Text(24), QStringLiteral("T24f"));
    for (int nLang = 0; nLang < 2; ++nLang) {
        // Version 7 stores texts up to 64, so texts 65 to 78 get the built-in defaults in both
        // languages.
        for (UINT nId = 65; nId <= 78; ++nId)
            EXPECT_EQ(
                trans.m_arrLang[static_cast<size_t>(nLang)].arrTexts[nId], CTransItems::DefaultText(nId));
    }
    // Text 78 keeps its braces escaped as in a rich text.
    const QString strRange = QStringLiteral("You must enter a value from \\{0\\} to \\{1\\}");
    EXPECT_EQ(trans.Text(78), strRange);
    EXPECT_EQ(CTransItems::DefaultText(51), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ  "));

    const QByteArray written = Pack(trans);
    // Written back as version 10. Text 25 of the second language stays "T25f", and a second pack
    // gives the same bytes.
    EXPECT_EQ(LeadOf(written), static_cast<DWORD>(AUX_TRANSLATIONS) << 16 | 10);
    // Both languages store those bytes.
    EXPECT_EQ(written.count(strRange.toUtf8()), 2);
    CTransItems again;
    ASSERT_TRUE(Parse(again, written));
    EXPECT_EQ(again.m_arrLang[1].arrTexts[25], QStringLiteral("T25f"));
    EXPECT_EQ(Pack(again), written);
}

TEST_F(SettingsItemsTest, NewLanguageGetsTheBuiltInTextsAndItsStatus)
{
    CTransItems trans;
    // The first language added has status 1 and any later one 0, and a new language takes the
    // built-in texts, such as text 17.
    trans.Process(0x0409);
    EXPECT_EQ(trans.GetStatus(), 1u);
    trans.Process(0x0407);
    EXPECT_EQ(trans.GetStatus(), 0u);
    EXPECT_EQ(trans.Text(17), QStringLiteral("Don't Know"));
    EXPECT_TRUE(trans.Text(79).isEmpty());
}

// ---- build options ----

template <class T> void ExpectRoundTrip(T& items)
{
    // The lead's low word must be the class's CURRENT_VERSION. After reading, a repack gives the
    // same bytes, and a snapshot taken just after parsing shows no changes.
    const QByteArray bytes = Pack(items);
    EXPECT_EQ(LeadOf(bytes) & 0xFFFF, T::CURRENT_VERSION);
    T again;
    ASSERT_TRUE(Parse(again, bytes));
    EXPECT_EQ(again.m_nMode, items.m_nMode);
    EXPECT_EQ(Pack(again), bytes);
    again.TakeSnapshot();
    EXPECT_FALSE(again.AnyChanges());
}

TEST_F(SettingsItemsTest, EveryBuildRecordRoundTripsAtItsVersion)
{
    COptsItems opts;
    opts.Process(0x0409);
    opts.Process(0x040C);

    // InitUsingDefaults takes both languages from the options, so per-language fields such as the
    // voice name of language 1 exist to set.
    CBuildAIItems ai;
    ai.InitUsingDefaults(&opts, BUILD_CAPI);
    ai.m_strExitPassword = QStringLiteral("exit");
    ai.m_arrLang[1].strVoiceName = QStringLiteral("voice");
    ai.m_bProgressBar = 1;
    ExpectRoundTrip(ai);
    EXPECT_EQ(ai.GetKind(), AUX_BUILD_CAPI);

    CBuildQxItems qx;
    qx.InitUsingDefaults(&opts, BUILD_PAPER_SELF);
    qx.m_arrLang[0].strText = QStringLiteral("x");
    ExpectRoundTrip(qx);
    EXPECT_EQ(qx.GetKind(), AUX_BUILD_PAPER_SELF);

    CBuildDEItems de;
    de.InitUsingDefaults(&opts, BUILD_DATAENTRY);
    de.m_arrStrings[2] = QStringLiteral("s");
    de.m_langTexts = Fixture().S("a").S("b").Data();
    ExpectRoundTrip(de);

    CBuildWebItems web;
    web.InitUsingDefaults(&opts, BUILD_WEB);
    web.m_arrLang[1].strSurveyName = QStringLiteral("Survey");
    ExpectRoundTrip(web);

    CBuildCodebookItems codebook;
    // The skip-report mode is kept in a codebook record, whose kind is AUX_BUILD_CODEBOOK.
    codebook.InitUsingDefaults(&opts, BUILD_SKIP_REPORT);
    codebook.m_strItemId = QStringLiteral("ID");
    codebook.m_bResponseCards = 1;
    ExpectRoundTrip(codebook);
    EXPECT_EQ(codebook.GetKind(), AUX_BUILD_CODEBOOK);
}

TEST_F(SettingsItemsTest, CapiAndAcasiRecordsStartFromTheOptions)
{
    COptsItems opts;
    opts.Process(0x0409);
    // Size 2 and the button size come from the options, while the pause of 500 and the question
    // size of 600 are values the defaults give. Only ACASI turns the keyboard off and disallows
    // comments.
    opts.SetWord(OPT_SIZE_2, 17);
    opts.SetWord(OPT_BUTTON_SIZE, 150);
    CBuildAIItems capi;
    capi.InitUsingDefaults(&opts, BUILD_CAPI);
    EXPECT_EQ(capi.m_nPause, 500u);
    EXPECT_EQ(capi.m_nSize2, 17u);
    EXPECT_EQ(capi.m_nButtonSize, 150u);
    EXPECT_EQ(capi.m_nQuestionSize, 600u);
    EXPECT_EQ(capi.m_bKeyboard, 1);
    EXPECT_EQ(capi.m_bLetterCodes, 1);
    EXPECT_EQ(capi.m_bDisallowComments, 0);
    EXPECT_EQ(capi.m_arrLCIDs.GetSize(), 1);
    CBuildAIItems acasi;
    acasi.InitUsingDefaults(&opts, BUILD_ACASI);
    EXPECT_EQ(acasi.m_bDisallowComments, 1);
    EXPECT_EQ(acasi.m_bKeyboard, 0);
    EXPECT_EQ(acasi.GetKind(), AUX_BUILD_ACASI);
}

// A record written by a build whose current version was 9.
class CBuildAIItemsV9 : public CBuildAIItems
{
public:
    // Makes Pack write version 9 in the lead word, so the test gets a record of that version.
    WORD GetVersion() const override { return 9; }
};

TEST_F(SettingsItemsTest, AiRecordOfVersionNineKeepsItsDefaultColours)
{
    COptsItems opts;
    opts.Process(0x0409);
    CBuildAIItemsV9 old;
    old.InitUsingDefaults(&opts, BUILD_CAPI);
    old.m_arrLang[0].strVoiceVendor = QStringLiteral("vendor");
    // The two colours written here do not survive: reading version 9 gives the 11 default colours,
    // with entry 1 equal to CColorRefItem(1).
    old.m_arrColors.assign(2, CColorRefItem(1, 0x123456, 0x654321));
    const QByteArray bytes = Pack(old);
    ASSERT_EQ(LeadOf(bytes) & 0xFFFF, 9u);
    CBuildAIItems read;
    ASSERT_TRUE(Parse(read, bytes));
    EXPECT_EQ(read.m_arrLang[0].strVoiceVendor, QStringLiteral("vendor"));
    ASSERT_EQ(read.m_arrColors.size(), 11u);
    EXPECT_TRUE(read.m_arrColors[1].Equals(CColorRefItem(1)));
}

TEST_F(SettingsItemsTest, ChangedCapiRecordCopiesSizesColoursAndTextureIntoTheOptions)
{
    COptsItems opts;
    opts.Process(0x0409);
    CBuildAIItems capi;
    capi.InitUsingDefaults(&opts, BUILD_CAPI);
    // The snapshot marks the state just built, so only the changes below count for AnyChanges.
    capi.TakeSnapshot();
    EXPECT_FALSE(capi.AnyChanges());
    capi.m_nSize1 = 9;
    capi.m_nQuestionSize = 700;
    capi.m_arrColors[0].m_crForeground = 0x112233;
    capi.m_bTextureOn = 1;
    capi.SetFillPattern("pat");
    EXPECT_TRUE(capi.AnyChanges());
    // A texture switched on becomes texture choice 1, with its pattern.
    opts.SetBuildOptions(&capi);
    EXPECT_EQ(opts.GetInt(OPT_SIZE_1), 9);
    EXPECT_EQ(opts.GetInt(OPT_QUESTION_SIZE), 700);
    EXPECT_EQ(opts.m_arrColors[0].m_crForeground, 0x112233u);
    EXPECT_EQ(opts.m_nTextureChoice, 1);
    EXPECT_EQ(opts.m_texturePattern, QByteArray("pat"));

    CBuildQxItems qx;
    qx.InitUsingDefaults(&opts, BUILD_PAPER_INTERVIEWER);
    // Spacing values are doubled on the way into the options: 4 becomes 8 and 3 becomes 6. Margin
    // index 2 becomes the top margin.
    qx.m_arrSpacing = { 4, 3 };
    qx.m_arrMargins[2] = 6;
    opts.SetBuildOptions(&qx);
    EXPECT_EQ(opts.GetInt(OPT_SPACE_QUESTIONS), 8);
    EXPECT_EQ(opts.GetInt(OPT_SPACE_RESPONSES), 6);
    EXPECT_EQ(opts.GetInt(OPT_MARGIN_TOP), 6);
}

TEST_F(SettingsItemsTest, OldPaperRecordConvertsItsFontBlock)
{
    Fixture f;
    f.I(BUILD_PAPER_INTERVIEWER).I(0).I(1).I(0).I(3).I(3).I(2).I(2).I(5).I(2).I(0);
    // The same old font block as in the options record: Times at 12 points becomes font 1 of size
    // 24.
    f.S("Arial").B(0x22).L(10);
    f.S("Times").B(0x11).L(12);
    f.S("Courier").B(0x31).L(9).W(1);
    f.S("Symbol").B(0x52).L(14).W(2);
    f.S("").U(1).D(0x0409).S("text");
    CBuildQxItems qx;
    ASSERT_TRUE(Parse(qx, WithLead(AUX_BUILD_PAPER_INTERVIEWER, 1, f.Data())));
    EXPECT_EQ(qx.m_nOrientation, 1);
    EXPECT_EQ(qx.m_arrPair, (std::array<int, 2> { 1, 1 }));
    ASSERT_EQ(qx.m_arrLang.size(), 1u);
    EXPECT_EQ(qx.m_arrLang[0].strText, QStringLiteral("text"));
    ASSERT_EQ(qx.m_arrLang[0].fonts.GetSize(), 4);
    EXPECT_EQ(qx.m_arrLang[0].fonts.GetAt(1)->m_lSize, 24);
}

// A margin index out of the page's list (0 to 1 1/2 inches) reads as the
// nearest one in it; a font table shorter than the four paper fonts reads
// with its first font in the missing places.
TEST_F(SettingsItemsTest, PaperRecordReadsItsMarginsInTheListAndFourFonts)
{
    Fixture f;
    // The margin values 40, -3, 7 and 2 read as 6, 0, 6 and 2: each is moved to the nearest end of
    // the list.
    f.I(BUILD_PAPER_INTERVIEWER).I(0).I(0).I(0).I(40).I(-3).I(7).I(2).I(5).I(2).I(0);
    // The font table holds one font, so it is copied into the other three places, each with its
    // own font number 0 to 3.
    f.S("").U(1).D(0x0C01).I(1).I(1).S("text").I(1).Font(0, 24, "Arial");
    CBuildQxItems qx;
    ASSERT_TRUE(Parse(qx, WithLead(AUX_BUILD_PAPER_INTERVIEWER, 2, f.Data())));
    EXPECT_EQ(qx.m_arrMargins, (std::array<int, 4> { 6, 0, 6, 2 }));
    ASSERT_EQ(qx.m_arrLang.size(), 1u);
    const CRichFontTable& fonts = qx.m_arrLang[0].fonts;
    ASSERT_EQ(fonts.GetSize(), CBuildQxItems::PAPER_FONTS);
    for (int i = 0; i < fonts.GetSize(); ++i) {
        EXPECT_EQ(fonts.GetAt(i)->m_strName, QStringLiteral("Arial")) << i;
        EXPECT_EQ(fonts.GetAt(i)->m_lSize, 24) << i;
        EXPECT_EQ(fonts.GetAt(i)->m_nFontNumber, static_cast<UINT>(i));
    }
}

// A new paper record offers every language the four paper fonts, and takes
// the options' margins into the list's range.
TEST_F(SettingsItemsTest, NewPaperRecordHasFourFontsPerLanguage)
{
    COptsItems opts;
    opts.Process(0x0409);
    opts.Process(0x0C01);
    // The left margin of 12 is past the list's end, so the paper record takes MAX_MARGIN.
    opts.SetWord(OPT_MARGIN_LEFT, 12);
    CBuildQxItems qx;
    qx.InitUsingDefaults(&opts, BUILD_PAPER_INTERVIEWER);
    EXPECT_EQ(qx.m_arrMargins[0], CBuildQxItems::MAX_MARGIN);
    ASSERT_EQ(qx.m_arrLang.size(), 2u);
    for (const CBuildQxItems::Lang& lang : qx.m_arrLang)
        EXPECT_EQ(lang.fonts.GetSize(), CBuildQxItems::PAPER_FONTS);
    // A language added later gets them too.
    qx.Process(0x0407);
    qx.InitFonts();
    ASSERT_EQ(qx.m_arrLang.size(), 3u);
    EXPECT_EQ(qx.m_arrLang[2].fonts.GetSize(), CBuildQxItems::PAPER_FONTS);
}

} // namespace
