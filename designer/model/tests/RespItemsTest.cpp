// Tests of the response records, their list items and response cards: stored layouts, older versions, test
// settings, comparisons and the variables they fill.
#include "designer/model/RespItems.h"
#include "common/Block.h"
#include "common/VekVar.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TransItems.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <string>

namespace {

// Language IDs for the Langs list and for Process. The tests that add languages use the third one,
// kGerman, as a language that neither the options nor a stored record hold yet.
constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;
constexpr DWORD kGerman = 0x0407;

// Value fields as the layout gives them, with the groups the records share.
class Fixture : public fx::FieldChain<Fixture>
{
public:
    // Languages: the count, then each LCID.
    Fixture& Langs(std::initializer_list<DWORD> lcids)
    {
        // The count goes first as a 32-bit UINT, then each LCID as a DWORD. An empty list writes
        // only the zero count, which is how the older-version cases store a record without
        // languages.
        U(static_cast<std::uint32_t>(lcids.size()));
        for (const DWORD dw : lcids)
            D(dw);
        return *this;
    }
    // A branch: int mode, UINT count, string marker.
    Fixture& Branch(int iMode, UINT nCount, const QByteArray& marker) { return I(iMode).U(nCount).S(marker); }
    // A code item of two languages: code, keys; per language button, description,
    // button file, audio; audio version; per language text version.
    Fixture& Code(int iCode, const QByteArray& tag)
    {
        // The reader takes these fields in exactly this order. The tag makes each item's strings
        // unique, so a lookup can tell items and languages apart. For example, Code(2, "b") gives
        // its second language the button file "F" + "b" = "Fb" and the description "{\rtf1 Fb}".
        I(iCode).S("yo");
        S("b" + tag).S("{\\rtf1 " + tag + "}").S("f" + tag).S(tag + ".wav");
        S("B" + tag).S("{\\rtf1 F" + tag + "}").S("F" + tag).S(tag + ".wav");
        // Audio version 3, then text version 1 for the first language and 2 for the second. The
        // member tests and the NewAudio/NewText tests check against these numbers.
        return U(3).U(1).U(2);
    }
    // A check item of two languages: code; per language description, button,
    // audio; audio version; per language text version.
    Fixture& Check(int iCode, const QByteArray& tag)
    {
        // The tag works as in Code, but the per-language order here is description, button, audio,
        // with no key string after the code.
        I(iCode);
        S("d" + tag).S("b" + tag).S(tag + ".wav");
        S("D" + tag).S("B" + tag).S(tag + ".wav");
        // Audio version 4, then text versions 0 and 5 for the two languages.
        return U(4).U(0).U(5);
    }
};

void Load(CBlock& block, const QByteArray& bytes)
{
    // Every test loads its bytes through this one helper, so the blocks are all prepared the same
    // way before a Read or ParseData.
    fx::Load(block, bytes);
}

// Reads at the element version, checks every byte was taken, writes back.
QByteArray RoundTrip(CRespItems& items, const QByteArray& bytes, WORD wVersion = RESP_WRITE_VERSION)
{
    // RoundTrip: the caller compares the returned bytes with the input, so any field that is
    // dropped, reordered or rewritten shows as a mismatch. The EXPECTs are not fatal, so the
    // written bytes still come back when the read fails.
    CBlock block;
    Load(block, bytes);
    EXPECT_TRUE(items.Read(block, wVersion));
    // Reading must stop exactly at the end of the data. A record that reads too few or too many
    // fields fails here even if the write-back still matches.
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
    CBlock out;
    // The writer starts at position 0 of a fresh block, so fx::Stored holds only this record.
    out.SetPosition(0);
    EXPECT_TRUE(items.Write(out));
    return fx::Stored(out);
}

// ---- the thirteen records and the card kinds, each from its documented layout ----

struct LayoutCase
{
    // Used as the gtest parameter name, so it must stay alphanumeric and unique across the cases.
    const char* name;
    int iType;
    // Only matters when iType is RT_CARD. MakeResponseItems then picks the class from this kind.
    int iCardKind;
    QByteArray bytes;
};

QByteArray SpecialsUIU()
{
    // Three special-code groups, each stored as int allowed, UINT code, int. The groups come in
    // the order Don't Know, Refused, Not Applicable, so the second group (1, 8, 2) is what the
    // member test expects in m_arrSpecial[SPECIAL_RF].
    return Fixture().I(1).U(7).I(0).I(1).U(8).I(2).I(0).U(9).I(1).Data();
}
QByteArray SpecialsIU()
{
    // The shorter special-code form of the gender, scale and rank records: three groups of int
    // allowed and UINT code, with codes 97, 98 and 99 and no third field.
    return Fixture().I(1).U(97).I(0).U(98).I(1).U(99).Data();
}

// Built afresh on each call. Later tests pick cases by index (0 yes/no, 1 and 2 gender, 3
// pick-one, 5 check, 9 span, 17 card rank), so inserting or reordering entries shifts what those
// tests read.
std::vector<LayoutCase> LayoutCases()
{
    // The two-language list shared by most records. The gender test searches for these same bytes
    // to find the word that follows them.
    const QByteArray twoLangs = Fixture().Langs({ kEnglish, kFrench }).Data();
    std::vector<LayoutCase> cases;
    // The yes value, its branch, then the no value 2 with a branch whose marker is "M9". After
    // that come the specials, the languages, the keys "YO" and "NN", the texts per language, the
    // two audio names and test type 1.
    cases.push_back({ "YesNo", RT_YESNO, 0,
        Fixture()
            .U(1)
            .Branch(0, 1, "")
            .U(2)
            .Branch(2, 1, "M9")
            .Bytes(SpecialsUIU())
            .Bytes(twoLangs)
            .S("YO")
            .S("NN")
            .S("Yes")
            .S("No")
            .S("Oui")
            .S("Non")
            .S("yes.wav")
            .S("no.wav")
            .U(1)
            .Data() });
    // The I(1) after the languages is the optional applicability word that the member test reads
    // back as m_iDeterminesGender 1.
    cases.push_back({ "Gender", RT_GENDER, 0,
        Fixture()
            .U(1)
            .U(2)
            .Bytes(SpecialsIU())
            .Bytes(twoLangs)
            .I(1)
            .S("MH")
            .S("FF")
            .S("Male")
            .S("Female")
            .S("Homme")
            .S("Femme")
            .S("m.wav")
            .S("f.wav")
            .U(3)
            .Data() });
    // Without the optional word the record goes back without it.
    cases.push_back({ "GenderWithoutApplicability", RT_GENDER, 0,
        Fixture()
            .U(1)
            .U(2)
            .Bytes(SpecialsIU())
            .Bytes(twoLangs)
            .S("MH")
            .S("FF")
            .S("Male")
            .S("Female")
            .S("Homme")
            .S("Femme")
            .S("")
            .S("")
            .U(0)
            .Data() });
    // The same bytes serve the plain pick-one and the pick-one card, because a card of that kind
    // reads the pick-one record. The UINT 2 before the languages is the number of code items.
    // After the items come reverse order 1, test type 3, test value 2 and drop-down 1.
    const QByteArray pickOne = Fixture()
                                   .Bytes(SpecialsUIU())
                                   .Branch(1, 2, "")
                                   .U(2)
                                   .U(1)
                                   .Bytes(twoLangs)
                                   .Code(1, "a")
                                   .Code(2, "b")
                                   .I(1)
                                   .U(3)
                                   .L(2)
                                   .I(1)
                                   .Data();
    // Index 3. Both the member test and the NewText/NewAudio test load this case by that index.
    cases.push_back({ "PickOne", RT_PICKONE, 0, pickOne });
    cases.push_back({ "CardPickOne", RT_CARD, CARD_PICKONE, pickOne });
    // Check's second item code 0x10042 shows that only the low 16 bits make the suffix: 0x0042 is
    // 'B', next to 'A' for the first item.
    const QByteArray check = Fixture()
                                 .U(1)
                                 .U(0)
                                 .I(1)
                                 .Branch(0, 1, "")
                                 .Bytes(SpecialsUIU())
                                 .U(2)
                                 .Bytes(twoLangs)
                                 .Check('A', "a")
                                 .Check(0x10042, "b")
                                 .U(2)
                                 .D(2)
                                 .Data();
    // Index 5, which the member test loads to check the suffixes, the none/refused word and the
    // allowed special entries.
    cases.push_back({ "Check", RT_CHECK, 0, check });
    cases.push_back({ "CardCheck", RT_CARD, CARD_CHECK, check });
    // RESP_LIMIT_TODAY stands in a LONG limit slot. The round trip shows the named limit is stored
    // and given back unchanged, not replaced by a computed date.
    cases.push_back({ "Date", RT_DATE, 0,
        Fixture()
            .I(0)
            .I(4)
            .U(1999)
            .I(1)
            .U(2097)
            .I(0)
            .U(2098)
            .I(1)
            .U(2099)
            .I(1)
            .U(15)
            .I(0)
            .U(6)
            .L(36526)
            .L(RESP_LIMIT_TODAY)
            .I(0)
            .I(1)
            .U(3)
            .U(2001)
            .U(2)
            .U(3)
            .Data() });
    cases.push_back({ "Time", RT_TIME, 0,
        Fixture()
            .I(1)
            .I(2)
            .U(9)
            .I(1)
            .U(97)
            .I(0)
            .U(98)
            .I(0)
            .U(99)
            .I(1)
            .U(30)
            .I(0)
            .U(30)
            .L(0)
            .L(86399)
            .I(1)
            .I(0)
            .U(3)
            .I(12)
            .I(30)
            .I(5)
            .Data() });
    // Index 9. The member test expects unit 3 from the I(3) after L(90), weeks 1, the Not
    // Applicable code 99 and the test array {1, 2, 3} from the last three ints.
    cases.push_back({ "Span", RT_SPAN, 0,
        Fixture()
            .U(2)
            .I(1)
            .I(1)
            .I(0)
            .I(0)
            .I(0)
            .I(0)
            .I(1)
            .U(6)
            .I(0)
            .U(15)
            .I(0)
            .U(12)
            .I(0)
            .U(30)
            .I(0)
            .U(30)
            .I(1)
            .L(97)
            .I(0)
            .L(98)
            .I(1)
            .L(99)
            .L(0)
            .L(90)
            .I(3)
            .U(1)
            .I(1)
            .I(0)
            .U(2)
            .I(0)
            .I(1)
            .I(2)
            .U(2)
            .L(10)
            .I(1)
            .I(2)
            .I(3)
            .Data() });
    // Money shares the number record's shape. Within it, the three special groups carry codes
    // 99997 to 99999, the I(1) after them is the Enforce Range word, and U(3) L(500) end it as
    // test type and value.
    cases.push_back({ "Money", RT_MONEY, 0,
        Fixture()
            .U(5)
            .I(0)
            .L(0)
            .L(10000)
            .Branch(0, 1, "")
            .I(1)
            .I(99997)
            .I(0)
            .I(1)
            .I(99998)
            .I(1)
            .I(0)
            .I(99999)
            .I(2)
            .I(1)
            .I(0)
            .Bytes(twoLangs)
            .S("$")
            .S("EUR")
            .U(3)
            .L(500)
            .Data() });
    // Minimum -100 and maximum 999 as LONGs, and a branch with marker "END". The I(2) after the
    // three special triples is an Enforce Range word that reads as off, and U(3) L(50) are the
    // test type and the specified value.
    cases.push_back({ "Number", RT_NUMBER, 0,
        Fixture()
            .U(3)
            .U(2)
            .L(-100)
            .L(999)
            .Branch(2, 1, "END")
            .I(1)
            .I(997)
            .I(0)
            .I(0)
            .I(998)
            .I(0)
            .I(0)
            .I(999)
            .I(0)
            .I(2)
            .I(1)
            .Bytes(twoLangs)
            .S("kg")
            .S("")
            .U(3)
            .L(50)
            .Data() });
    // Shared with the scale card. The two points are value 1 with labels "Low"/"Bas" and value 7
    // with "High"/"Haut". The comparison test edits m_arrPoints[1] from here.
    const QByteArray scale = Fixture()
                                 .U(7)
                                 .I(1)
                                 .I(0)
                                 .I(2)
                                 .I(1)
                                 .I(1)
                                 .U(1)
                                 .U(2)
                                 .Bytes(SpecialsIU())
                                 .Bytes(twoLangs)
                                 .I(1)
                                 .S("Low")
                                 .S("Bas")
                                 .I(7)
                                 .S("High")
                                 .S("Haut")
                                 .U(3)
                                 .L(4)
                                 .Data();
    cases.push_back({ "Scale", RT_SCALE, 0, scale });
    cases.push_back({ "CardScale", RT_CARD, CARD_SCALE, scale });
    // U(0) is followed by one test text per language, "test" and "essai", which the comparison
    // test treats as test settings.
    cases.push_back({ "Text", RT_TEXT, 0,
        Fixture()
            .U(30)
            .U(40)
            .I(1)
            .I(0)
            .I(1)
            .Branch(1, 2, "")
            .I(1)
            .I(0)
            .I(0)
            .I(2)
            .I(1)
            .I(1)
            .Bytes(twoLangs)
            .U(0)
            .S("test")
            .S("essai")
            .I(1)
            .Data() });
    cases.push_back({ "Pattern", RT_PATTERN, 0,
        Fixture()
            .I(9)
            .S("##-??")
            .U(0)
            .L(12345)
            .Bytes(twoLangs)
            .S("12-AB")
            .S("34-CD")
            .I(1)
            .U(999997)
            .I(0)
            .U(999998)
            .I(1)
            .U(999999)
            .I(1)
            .Data() });
    // Shared with the rank card, whose bytes are case 17. The member test expects m_nDigits 2 and
    // the stored test ranking "2,1" from the final string.
    const QByteArray rank = Fixture()
                                .Bytes(SpecialsIU())
                                .U(2)
                                .I(1)
                                .I(1)
                                .I(0)
                                .I(0)
                                .U(2)
                                .U(1)
                                .Bytes(twoLangs)
                                .Check(11, "a")
                                .Check(12, "b")
                                .U(2)
                                .L(0)
                                .S("2,1")
                                .Data();
    cases.push_back({ "Rank", RT_RANK, 0, rank });
    cases.push_back({ "CardRank", RT_CARD, CARD_RANK, rank });
    return cases;
}

class RespLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// The options object is passed so that records taking defaults from options have them during the
// read. This is a byte-for-byte round trip for every case.
TEST_P(RespLayoutTest, ReadsEveryFieldAndWritesTheSameBytes)
{
    const LayoutCase& c = GetParam();
    COptsItems opts;
    auto pItems = MakeResponseItems(c.iType, c.iCardKind, &opts);
    EXPECT_EQ(RoundTrip(*pItems, c.bytes), c.bytes);
}

TEST_P(RespLayoutTest, EveryCutFailsWithoutReadingPastTheBlock)
{
    // Each record ends with a required field, so no cut reads as a whole
    // record (the sanitizers see any read past what the block holds).
    const LayoutCase& c = GetParam();
    // Null options are enough here, since only the failure of each truncated read is checked.
    auto pItems = MakeResponseItems(c.iType, c.iCardKind, nullptr);
    // n runs from the empty block up to one byte short of the whole record. Streaming n into the
    // failure names the exact cut.
    for (qsizetype n = 0; n < c.bytes.size(); ++n) {
        CBlock block;
        Load(block, c.bytes.left(n));
        EXPECT_FALSE(pItems->Read(block, RESP_WRITE_VERSION)) << n;
    }
}

// The lambda names each instance after its case, so a failure reads as
// Records/RespLayoutTest.…/CardRank instead of an index.
INSTANTIATE_TEST_SUITE_P(Records, RespLayoutTest, ::testing::ValuesIn(LayoutCases()),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(RespItemsTest, FieldsReadFromTheLayoutLandInTheirMembers)
{
    // Each record is read at element version 12, and one block is reloaded for each record in
    // turn.
    const auto cases = LayoutCases();
    CBlock block;

    Load(block, cases[0].bytes);
    CRespYesNoItems yesNo;
    ASSERT_TRUE(yesNo.Read(block, 12));
    EXPECT_EQ(yesNo.m_nNo, 2u);
    EXPECT_EQ(yesNo.m_branchNo.strMarker, QStringLiteral("M9"));
    // Matches the second group of SpecialsUIU, in its allowed, code, third-field order.
    EXPECT_EQ(yesNo.m_arrSpecial[SPECIAL_RF], (CSpecialCode { 1, 8, 2 }));
    EXPECT_EQ(yesNo.m_arrTexts[1][1], QStringLiteral("Non"));
    EXPECT_EQ(yesNo.m_strNoAudio, QStringLiteral("no.wav"));
    EXPECT_EQ(yesNo.m_nTestType, 1u);

    Load(block, cases[1].bytes);
    CRespGenderItems gender;
    ASSERT_TRUE(gender.Read(block, 12));
    // The record read had the optional word, so HasDeterminesGender reports it as present. Reading
    // case 2 into the same object then clears that flag again.
    EXPECT_TRUE(gender.HasDeterminesGender());
    EXPECT_EQ(gender.m_iDeterminesGender, 1);
    EXPECT_EQ(gender.m_strFemaleKey, QStringLiteral("FF"));
    Load(block, cases[2].bytes);
    ASSERT_TRUE(gender.Read(block, 12));
    EXPECT_FALSE(gender.HasDeterminesGender());
    EXPECT_EQ(gender.m_strMaleKey, QStringLiteral("MH"));
    // Once set, the word is written where the record holds it.
    gender.SetDeterminesGender(1);
    CBlock withWord;
    withWord.SetPosition(0);
    ASSERT_TRUE(gender.Write(withWord));
    const QByteArray stored = fx::Stored(withWord);
    const QByteArray langs = Fixture().Langs({ kEnglish, kFrench }).Data();
    // The word sits directly after the language list, so it is found by searching for those bytes
    // and comparing the next 8 bytes with the stored form of the int 1.
    EXPECT_EQ(stored.mid(stored.indexOf(langs) + langs.size(), 8), fx::Int(1));

    Load(block, cases[3].bytes);
    CRespPickOneItems pickOne;
    ASSERT_TRUE(pickOne.Read(block, 12));
    ASSERT_EQ(pickOne.m_arrCodes.size(), 2u);
    EXPECT_EQ(pickOne.m_arrCodes[1].m_iCode, 2);
    // The second code's second language: "F" + "b", written by Code(2, "b").
    EXPECT_EQ(pickOne.m_arrCodes[1].m_arrLang[1].strButtonFile, QStringLiteral("Fb"));
    // Text version 2 is the second language's, and audio version 3 is shared by the item, as Code
    // writes them.
    EXPECT_EQ(pickOne.m_arrCodes[1].m_arrLang[1].nTextVersion, 2u);
    EXPECT_EQ(pickOne.m_arrCodes[1].m_nAudioVersion, 3u);
    EXPECT_EQ(pickOne.m_iReverse, 1);
    EXPECT_EQ(pickOne.m_lTestValue, 2);
    EXPECT_EQ(pickOne.m_iDropDown, 1);

    // Index 5 is the plain check case. Its items are Check('A', "a") and Check(0x10042, "b").
    Load(block, cases[5].bytes);
    CRespCheckItems check;
    ASSERT_TRUE(check.Read(block, 12));
    // The suffix is the code's low 16 bits.
    EXPECT_EQ(check.m_arrSuffixes, (std::vector<QChar> { QChar('A'), QChar('B') }));
    EXPECT_EQ(check.m_iNoneRefused, 1);
    // Don't know and Refused are allowed.
    EXPECT_EQ(
        check.m_arrSpecialEntries, (std::vector<CRespCheckItems::SpecialEntry> { { 7, 17 }, { 8, 18 } }));

    Load(block, cases[9].bytes);
    CRespSpanItems span;
    ASSERT_TRUE(span.Read(block, 12));
    EXPECT_EQ(span.m_iUnit, 3);
    EXPECT_EQ(span.m_iWeeks, 1);
    EXPECT_EQ(span.m_arrSpecial[SPECIAL_NA].lCode, 99);
    EXPECT_EQ(span.m_arrTest, (std::array<int, 3> { 1, 2, 3 }));

    // Index 17 is CardRank, which holds the same bytes as the plain rank record.
    Load(block, cases[17].bytes);
    CRespRankItems rank;
    ASSERT_TRUE(rank.Read(block, 12));
    EXPECT_EQ(rank.m_nDigits, 2);
    EXPECT_EQ(rank.m_strTestRanking, QStringLiteral("2,1"));
}

// ---- the factory ----

TEST(RespItemsTest, TheTypeCodeChoosesTheClassAndACardFollowsItsKind)
{
    // iClass is the response type that the created object reports, and that ResponseCodeFor must
    // agree with.
    struct Row
    {
        int iType;
        int iKind;
        int iClass;
    };
    // Card kinds other than check, scale and rank (here 0 and 7) give the pick-one class. Type
    // codes outside the known set (14, -1, 99) give yes/no whatever the kind.
    const Row rows[] = {
        { RT_YESNO, 0, RT_YESNO },
        { RT_NUMBER, 3, RT_NUMBER },
        { RT_RANK, 0, RT_RANK },
        { RT_CARD, CARD_CHECK, RT_CHECK },
        { RT_CARD, CARD_SCALE, RT_SCALE },
        { RT_CARD, CARD_RANK, RT_RANK },
        { RT_CARD, 0, RT_PICKONE },
        { RT_CARD, 7, RT_PICKONE },
        { 14, 0, RT_YESNO },
        { -1, 0, RT_YESNO },
        { 99, 1, RT_YESNO },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.iType << "/" << r.iKind);
        EXPECT_EQ(MakeResponseItems(r.iType, r.iKind, nullptr)->GetResponseType(), r.iClass);
        // The variable's response code is the class's type.
        EXPECT_EQ(ResponseCodeFor(r.iType, r.iKind), r.iClass);
    }
}

// ---- older element versions ----

TEST(RespItemsTest, BeforeVersionTenThereAreNoTestFieldsAndTheOptionDefaultApplies)
{
    // Every record's option default is 1 except number's, which is 2. So a 2 read back can only
    // come from the number slot of the options.
    COptsItems opts;
    for (int i = 0; i < COptsItems::TEST_TYPE_COUNT; ++i)
        opts.m_arrTestTypes[static_cast<size_t>(i)] = 1;
    opts.m_arrTestTypes[RT_NUMBER] = 2;
    // A number at element version 9 ends with its tags; an int 55 follows,
    // the element's next field, which must stay unread.
    const QByteArray number = Fixture()
                                  .U(3)
                                  .U(0)
                                  .L(0)
                                  .L(100)
                                  .Branch(0, 1, "")
                                  .I(1)
                                  .I(997)
                                  .I(0)
                                  .I(1)
                                  .I(998)
                                  .I(0)
                                  .I(1)
                                  .I(999)
                                  .I(0)
                                  .I(0)
                                  .I(0)
                                  .Langs({ kEnglish })
                                  .S("kg")
                                  .Data();
    CBlock block;
    Load(block, number + fx::Int(55));
    CRespNumberItems items(&opts);
    // Cleared first, so a result of 2 proves that the version-9 read took the options' default.
    items.m_nTestType = 0;
    ASSERT_TRUE(items.Read(block, 9));
    EXPECT_EQ(items.m_nTestType, 2u);
    // The position stops at the end of the record, which leaves the 55 unread for the element.
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(number.size()));

    // Yes/no of version 4: no audio names and no test type.
    const QByteArray yesNo = Fixture()
                                 .U(1)
                                 .Branch(0, 1, "")
                                 .U(0)
                                 .Branch(0, 1, "")
                                 .Bytes(SpecialsUIU())
                                 .Langs({})
                                 .S("")
                                 .S("")
                                 .Data();
    Load(block, yesNo + fx::Int(55));
    CRespYesNoItems old(&opts);
    ASSERT_TRUE(old.Read(block, 4));
    // This 1 comes from the options, which set every record's default to 1.
    EXPECT_EQ(old.m_nTestType, 1u);
    EXPECT_TRUE(old.m_strYesAudio.isEmpty());
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(yesNo.size()));
}

TEST(RespItemsTest, SpanBeforeWeeksDropsTwoWordsAndMovesTheUnitPastWeeks)
{
    COptsItems opts;
    struct Row
    {
        WORD wVersion;
        int iStoredUnit;
        int iUnit;
    };
    // Each row is (version, stored unit, expected unit). Stored units 2 and 3 move up by one, so
    // stored 3 at version 3 reads as 4. Units 0 and 1 keep their value.
    const Row rows[] = { { 3, 3, 4 }, { 3, 1, 1 }, { 2, 2, 3 }, { 1, 0, 0 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "v" << r.wVersion << " unit " << r.iStoredUnit);
        Fixture f;
        // Count, then flags. Months stand here with no weeks fields, since the versions in this
        // table come before weeks.
        f.U(2).I(1).I(1).I(1).I(0).I(0).I(0);
        f.I(1).U(6).I(0).U(15).I(0).U(12).I(0).U(30).I(0).U(30); // Missing Months allowed
        // The unit under test is the I() just before U(1). The three special pairs carry codes 97
        // to 99, followed by the range 0 to 90.
        f.I(0).L(97).I(0).L(98).I(0).L(99).L(0).L(90).I(r.iStoredUnit).U(1);
        f.I(8).I(9); // the two old words
        // The stored keypad and enforce words. The test expects both read back as 1.
        f.I(1).I(0).I(1);
        CBlock block;
        Load(block, f.Data());
        CRespSpanItems span(&opts);
        ASSERT_TRUE(span.Read(block, r.wVersion));
        // Ending exactly at the data's end shows that the two old words were consumed, not taken
        // for later fields.
        EXPECT_EQ(block.GetPosition(), block.GetDataLength());
        EXPECT_EQ(span.m_iUnit, r.iUnit);
        // Weeks are not stored in these versions. The read sets weeks off, missing weeks 1 and
        // weeks code 2.
        EXPECT_EQ(span.m_iWeeks, 0);
        EXPECT_EQ(span.m_iMissingWeeks, 1);
        EXPECT_EQ(span.m_nWeeksCode, 2u);
        EXPECT_EQ(span.m_iKeypad, 1);
        EXPECT_EQ(span.m_iEnforce, 1);
    }
}

TEST(RespItemsTest, TextKeepsStoredSwitchesInVersionOneAndDerivesThemLater)
{
    struct Row
    {
        WORD wVersion;
        UINT nMax;
        int iStoredBypass; // -1: not stored
        int iStoredHide;
        int iBypass;
        int iKeyboard;
        int iHide;
    };
    // At version 1 the stored switches are kept. Later, bypass, keyboard and hide follow from the
    // maximum length: max 5 gives all off, max 6 gives bypass only, and max 10 adds keyboard. At
    // version 2 the stored hide 1 is still read.
    const Row rows[] = {
        { 1, 10, 0, 1, 0, 1, 1 }, // stored: bypass off, keyboard on, hide on
        { 2, 10, -1, 1, 1, 1, 1 },
        { 5, 6, -1, -1, 1, 0, 0 },
        { 5, 10, -1, -1, 1, 1, 0 },
        { 5, 5, -1, -1, 0, 0, 0 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "v" << r.wVersion << " max " << r.nMax);
        Fixture f;
        // Minimum 20, then the row's maximum, then three flag ints that every version holds.
        f.U(20).U(r.nMax).I(0).I(0).I(1);
        if (r.iStoredBypass >= 0)
            f.I(r.iStoredBypass).I(1);
        if (r.iStoredHide >= 0)
            f.I(r.iStoredHide);
        // The trailing 55 marks where the record must end. The position check below fails if the
        // reader takes one int too many or too few for the version.
        f.Branch(0, 1, "").I(1).I(0).I(1).I(0).I(1).I(0);
        CBlock block;
        Load(block, f.Data() + fx::Int(55));
        CRespTextItems text;
        ASSERT_TRUE(text.Read(block, r.wVersion));
        EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(f.Data().size()));
        EXPECT_EQ(text.m_iBypass, r.iBypass);
        EXPECT_EQ(text.m_iKeyboard, r.iKeyboard);
        EXPECT_EQ(text.m_iHide, r.iHide);
    }
}

// ---- audio names written once per language ----

TEST(RespItemsTest, PickOneWritesEachAudioNameOncePerLanguageAndReadsTheLastCopy)
{
    CRespPickOneItems items;
    // Three languages, so one audio name per item is written three times.
    for (const DWORD dw : { kEnglish, kFrench, kGerman })
        items.Process(dw);
    items.m_arrCodes.resize(1);
    CCodeItem& code = items.m_arrCodes[0];
    code.m_iCode = 5;
    code.m_strKeys = QStringLiteral("abc");
    // Gives the item one language entry per language. Only the German entry gets a button text.
    code.SetLanguageCount(3);
    code.m_strAudio = QStringLiteral("five.wav");
    code.m_arrLang[2].strButton = QStringLiteral("fuenf");
    // Clears the specials, so each of the three groups is written as I(0) U(0) I(0) in the
    // expected bytes.
    items.m_arrSpecial = {};
    CBlock out;
    out.SetPosition(0);
    ASSERT_TRUE(items.Write(out));

    Fixture item;
    item.I(5).S("abc");
    item.S("").S("").S("").S("five.wav");
    item.S("").S("").S("").S("five.wav");
    item.S("fuenf").S("").S("").S("five.wav");
    // Audio version 0, then one text version 0 per language.
    item.U(0).U(0).U(0).U(0);
    const QByteArray expected = Fixture()
                                    .I(0)
                                    .U(0)
                                    .I(0)
                                    .I(0)
                                    .U(0)
                                    .I(0)
                                    .I(0)
                                    .U(0)
                                    .I(0)
                                    .Branch(0, 1, "")
                                    .U(1)
                                    .U(1)
                                    .Langs({ kEnglish, kFrench, kGerman })
                                    .Bytes(item.Data())
                                    .I(0)
                                    .U(items.m_nTestType)
                                    .L(0)
                                    .I(0)
                                    .Data();
    EXPECT_EQ(fx::Stored(out), expected);

    // Three different copies: the last one is the item's audio name.
    QByteArray differing = expected;
    const QByteArray first = fx::Str("five.wav");
    qsizetype at = differing.indexOf(first);
    differing.replace(at, first.size(), fx::Str("one1.wav"));
    at = differing.indexOf(first);
    differing.replace(at, first.size(), fx::Str("two2.wav"));
    CBlock block;
    Load(block, differing);
    CRespPickOneItems read;
    ASSERT_TRUE(read.Read(block, 12));
    ASSERT_EQ(read.m_arrCodes.size(), 1u);
    EXPECT_EQ(read.m_arrCodes[0].m_strAudio, QStringLiteral("five.wav"));
    // Only the third copy is left as "five.wav". Replacing it changes what is read, which proves
    // the last copy wins.
    differing.replace(differing.indexOf(first), first.size(), fx::Str("six6.wav"));
    Load(block, differing);
    ASSERT_TRUE(read.Read(block, 12));
    EXPECT_EQ(read.m_arrCodes[0].m_strAudio, QStringLiteral("six6.wav"));
}

TEST(RespItemsTest, ItemsWithoutVersionsReadThemAsZero)
{
    // An item from before the versions: the next item's code follows the
    // texts directly, and the record's optional word after the list.
    Fixture f;
    f.Bytes(SpecialsUIU()).Branch(0, 1, "").U(2).U(1).Langs({ kEnglish, kFrench });
    for (const int iCode : { 1, 2 }) {
        f.I(iCode).S("");
        for (int i = 0; i < 2; ++i)
            f.S("b").S("d").S("f").S("a.wav");
    }
    // Reverse order 1, test type 0, test value 1 and drop-down 0, which follow the list directly.
    f.I(1).U(0).L(1).I(0);
    CBlock block;
    Load(block, f.Data());
    CRespPickOneItems items;
    ASSERT_TRUE(items.Read(block, 12));
    ASSERT_EQ(items.m_arrCodes.size(), 2u);
    EXPECT_EQ(items.m_arrCodes[1].m_iCode, 2);
    EXPECT_EQ(items.m_arrCodes[0].m_nAudioVersion, 0u);
    EXPECT_EQ(items.m_iReverse, 1);
    // With audio version 0, NewAudio(n) holds only for n 0. In general it holds when the version
    // is at least n: version 3 gives true for 3 and false for 4.
    EXPECT_FALSE(items.m_arrCodes[0].NewAudio(1));
    EXPECT_TRUE(items.m_arrCodes[0].NewAudio(0));

    // With versions: audio 3, texts 1 and 2.
    const auto cases = LayoutCases();
    Load(block, cases[3].bytes);
    ASSERT_TRUE(items.Read(block, 12));
    const CCodeItem& code = items.m_arrCodes[0];
    EXPECT_TRUE(code.NewAudio(3));
    EXPECT_FALSE(code.NewAudio(4));
    // The first argument is the threshold and the second the language index: language 1 has text
    // version 2, which reaches 2, while language 0's version 1 does not.
    EXPECT_TRUE(code.NewText(2, 1));
    EXPECT_FALSE(code.NewText(2, 0));
    // Language index 2 does not exist, so even threshold 0 gives false.
    EXPECT_FALSE(code.NewText(0, 2)); // no such language
}

TEST(RespItemsTest, AnAddedLanguageGivesEveryItemItsTexts)
{
    CRespCheckItems items;
    // Adding a language makes it the current LCID and gives every list item an empty text entry
    // for it.
    items.Process(kEnglish);
    items.m_arrItems.resize(1);
    items.m_arrItems[0].m_iCode = 'A';
    items.m_arrItems[0].SetLanguageCount(1);
    items.m_arrItems[0].m_arrLang[0].strDescription = QStringLiteral("Apples");
    items.Process(kFrench);
    EXPECT_EQ(items.m_arrLCIDs.GetLCID(), kFrench);
    ASSERT_EQ(items.m_arrItems[0].m_arrLang.size(), 2u);
    // Earlier texts stay in place, and the new language's entry starts empty.
    EXPECT_TRUE(items.m_arrItems[0].m_arrLang[1].strDescription.isEmpty());
    // Selecting a language already there adds nothing.
    items.Process(kEnglish);
    EXPECT_EQ(items.m_arrLCIDs.GetSize(), 2);
    EXPECT_EQ(items.m_arrItems[0].m_arrLang.size(), 2u);
}

// A yes/no or gender answer takes, for each language as it is added, the key its options give the standard
// answer in that language (the standard letter where the options do not have the language yet), whatever
// order its languages come in; keys a stored record holds for its languages stay as stored, blanks too.
TEST(RespItemsTest, EachLanguageAddedToAYesNoOrGenderAnswerTakesItsOptionsKey)
{
    COptsItems opts;
    opts.Process(kEnglish);
    opts.Process(kFrench);
    // m_arrKeys[0] holds the yes keys, one letter per options language (English "Y", French "O").
    // m_arrKeys[3] holds the female keys, with French left blank.
    opts.m_arrKeys[0] = QStringLiteral("YO");
    opts.m_arrKeys[3] = QStringLiteral("F"); // French's female key left blank

    // Made while French is current: French comes first.
    CRespYesNoItems yesNo(&opts);
    yesNo.Process(kFrench);
    yesNo.Process(kEnglish);
    // French was added first, so its "O" comes before English's "Y". The no keys come from the
    // standard letter "N" for each language.
    EXPECT_EQ(yesNo.m_strYesKey, QStringLiteral("OY"));
    EXPECT_EQ(yesNo.m_strNoKey, QStringLiteral("NN"));
    CRespGenderItems gender(&opts);
    gender.Process(kEnglish);
    gender.Process(kFrench);
    gender.Process(0x0407);
    // Male keys are unset in the options, and German is not an options language, so each of the
    // three gets "M".
    EXPECT_EQ(gender.m_strMaleKey, QStringLiteral("MMM"));
    // English takes "F" from the options. French's blank key becomes a space, and German takes the
    // standard "F".
    EXPECT_EQ(gender.m_strFemaleKey, QStringLiteral("F F"));
    CRespGenderItems withoutOptions;
    withoutOptions.Process(kFrench);
    // Without options, each added language gets the standard letter.
    EXPECT_EQ(withoutOptions.m_strMaleKey, QStringLiteral("M"));
    EXPECT_EQ(withoutOptions.m_strFemaleKey, QStringLiteral("F"));

    // Stored in English and French: English's yes key blanked, no keys at all for no.
    CBlock block;
    Load(block,
        Fixture()
            .U(1)
            .Branch(0, 1, "")
            .U(2)
            .Branch(0, 1, "")
            .Bytes(SpecialsUIU())
            .Langs({ kEnglish, kFrench })
            .S(" O")
            .S("")
            .S("Yes")
            .S("No")
            .S("Oui")
            .S("Non")
            .S("")
            .S("")
            .U(0)
            .Data());
    CRespYesNoItems stored(&opts);
    ASSERT_TRUE(stored.Read(block, RESP_WRITE_VERSION));
    // French is already stored, so nothing is added and the stored keys, including the blank ones,
    // stay as they were.
    stored.Process(kFrench);
    EXPECT_EQ(stored.m_strYesKey, QStringLiteral(" O"));
    EXPECT_EQ(stored.m_strNoKey, QString());
    stored.Process(0x0407);
    EXPECT_EQ(stored.m_strYesKey, QStringLiteral(" OY"));
    // German is new. The empty no key is first padded with a space for each stored language, then
    // "N" is appended, giving "  N". The yes key simply gains "Y".
    EXPECT_EQ(stored.m_strNoKey, QStringLiteral("  N"));
}

TEST(RespItemsTest, AMissingReverseOrderWordLeavesTheTestTypeToItsField)
{
    // An older pick-one without the optional int: the UINT test type that
    // follows must not be taken for it.
    const QByteArray bytes
        = Fixture().Bytes(SpecialsUIU()).Branch(0, 1, "").U(0).U(1).Langs({}).U(3).L(7).Data();
    CBlock block;
    Load(block, bytes);
    CRespPickOneItems items;
    ASSERT_TRUE(items.Read(block, 10));
    // The reverse word stays 0 when it is absent, instead of taking the test type's 3.
    EXPECT_EQ(items.m_iReverse, 0);
    EXPECT_EQ(items.m_nTestType, 3u);
    EXPECT_EQ(items.m_lTestValue, 7);
}

// ---- number and money: Enforce Range ----

TEST(RespItemsTest, EnforceRangeOffSurvivesSaveAndReopen)
{
    for (const int iType : { RT_NUMBER, RT_MONEY }) {
        SCOPED_TRACE(iType);
        // Money is created as a class that derives from the number items, so the same cast and the
        // same Enforce Range calls work for both types.
        auto pItems = MakeResponseItems(iType, 0, nullptr);
        auto* pNumber = dynamic_cast<CRespNumberItems*>(pItems.get());
        ASSERT_NE(pNumber, nullptr);
        // Records made by the factory start with Enforce Range on.
        EXPECT_TRUE(pNumber->IsEnforceRange());
        pNumber->SetEnforceRange(false);
        CBlock out;
        out.SetPosition(0);
        ASSERT_TRUE(pNumber->Write(out));
        // The writer leaves the position at the end, so it goes back to 0 before the same block is
        // read again.
        out.SetPosition(0);
        auto pAgain = MakeResponseItems(iType, 0, nullptr);
        ASSERT_TRUE(pAgain->Read(out, RESP_WRITE_VERSION));
        EXPECT_FALSE(dynamic_cast<CRespNumberItems*>(pAgain.get())->IsEnforceRange());
        // And switched on again, it reads on.
        pNumber->SetEnforceRange(true);
        CBlock on;
        on.SetPosition(0);
        ASSERT_TRUE(pNumber->Write(on));
        on.SetPosition(0);
        // The same object that was read with the flag off is read again. The flag turning on shows
        // that Read replaces the earlier value.
        ASSERT_TRUE(pAgain->Read(on, RESP_WRITE_VERSION));
        EXPECT_TRUE(dynamic_cast<CRespNumberItems*>(pAgain.get())->IsEnforceRange());
    }
}

TEST(RespItemsTest, EnforceRangeWordsOfOlderWritersReadAsOn)
{
    struct Row
    {
        WORD wVersion;
        int iWord;
        bool bOn;
    };
    // At version 12, words 0 and 1 read as on and only 2 as off. At version 9 the word is ignored
    // and the range is always enforced.
    const Row rows[] = { { 12, 0, true }, { 12, 1, true }, { 12, 2, false }, { 9, 0, true }, { 9, 2, true } };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "v" << r.wVersion << " word " << r.iWord);
        Fixture f;
        f.U(3).U(0).L(0).L(100).Branch(0, 1, "");
        for (int i = 0; i < 3; ++i)
            f.I(0).I(997 + i).I(0);
        f.I(r.iWord).I(0).Langs({});
        // Versions after 9 end with a test type and value, so only they carry this tail.
        const QByteArray tail = r.wVersion > 9 ? Fixture().U(0).L(0).Data() : QByteArray();
        CBlock block;
        Load(block, f.Data() + tail);
        CRespNumberItems items;
        ASSERT_TRUE(items.Read(block, r.wVersion));
        EXPECT_EQ(items.IsEnforceRange(), r.bOn);
        // Unchanged, a current record goes back with the word it had.
        if (r.wVersion == 12) {
            CBlock out;
            out.SetPosition(0);
            ASSERT_TRUE(items.Write(out));
            // Word 0 and word 1 both mean on, yet each is written back as it was stored. The
            // record therefore keeps the word itself, not just a flag.
            EXPECT_EQ(fx::Stored(out), f.Data() + tail);
        }
    }
}

// ---- test settings ----

TEST(RespItemsTest, ASpecialTestTypeIsValidOnlyWhileItsCodeIsAllowed)
{
    CRespYesNoItems items;
    items.m_arrSpecial[SPECIAL_DK].iAllowed = 0;
    items.m_arrSpecial[SPECIAL_RF].iAllowed = 1;
    // Yes/no has five test types. Types 2, 3 and 4 stand for the three special answers in the
    // order Don't Know, Refused, Not Applicable.
    EXPECT_EQ(items.GetMaxTestTypes(), 5u);
    EXPECT_TRUE(items.IsTypeValid(0, false));
    EXPECT_TRUE(items.IsTypeValid(1, false));
    EXPECT_FALSE(items.IsTypeValid(2, false)); // Don't Know
    // With the second argument true the check uses the options' defaults, so Don't Know counts as
    // valid even though this record disallows it.
    EXPECT_TRUE(items.IsTypeValid(2, true)); // the options' defaults
    EXPECT_TRUE(items.IsTypeValid(3, false));
    EXPECT_FALSE(items.IsTypeValid(5, true));
    QString strLabel;
    ASSERT_TRUE(items.GetTestLabel(2, strLabel));
    EXPECT_EQ(strLabel, QStringLiteral("Don't Know"));

    // A stored Don't-know test type is corrected to the first type.
    items.m_nTestType = 2;
    EXPECT_FALSE(items.ValidateTest());
    // CorrectTest reports true when it changed something. The second call finds nothing to correct
    // and returns false.
    EXPECT_TRUE(items.CorrectTest());
    EXPECT_EQ(items.m_nTestType, 0u);
    EXPECT_FALSE(items.CorrectTest());
}

TEST(RespItemsTest, TestLabelsFollowEachRecordsList)
{
    struct Row
    {
        int iType;
        UINT nMax;
        UINT nType;
        const char* label;
    };
    const Row rows[] = {
        { RT_GENDER, 5, 1, "Female" },
        { RT_PICKONE, 7, 1, "Midpoint value" },
        { RT_CHECK, 6, 1, "None checked" },
        { RT_DATE, 7, 2, "Latest date allowed" },
        { RT_TIME, 7, 0, "Earliest time allowed" },
        { RT_SPAN, 6, 1, "Longest time span" },
        { RT_RANK, 6, 0, "Maximum ranked" },
        { RT_TEXT, 4, 0, "Specify" },
        { RT_PATTERN, 4, 3, "Not Applicable" },
        { RT_SCALE, 7, 5, "Refuse to Answer" },
    };
    // For each record, nMax test types exist and asking for type nMax must fail. The label checked
    // is the one at nType.
    for (const Row& r : rows) {
        auto pItems = MakeResponseItems(r.iType, 0, nullptr);
        EXPECT_EQ(pItems->GetMaxTestTypes(), r.nMax) << r.label;
        QString strLabel;
        ASSERT_TRUE(pItems->GetTestLabel(r.nType, strLabel));
        EXPECT_EQ(strLabel, QString::fromLatin1(r.label));
        EXPECT_FALSE(pItems->GetTestLabel(r.nMax, strLabel));
    }
}

TEST(RespItemsTest, CalcTestValueGivesTheRangesMinimumMidpointAndMaximum)
{
    CRespNumberItems items;
    items.m_lMin = -10;
    items.m_lMax = 31;
    items.m_lTestValue = 12;
    items.m_arrSpecial[SPECIAL_NA].lCode = 999;
    // Type 0 gives the minimum, 1 the midpoint, 2 the maximum, 3 the specified value, and 6 the
    // Not Applicable code.
    EXPECT_EQ(items.CalcTestValue(0), -10);
    // (-10 + 31) / 2 = 10.5, which truncates to 10.
    EXPECT_EQ(items.CalcTestValue(1), 10);
    EXPECT_EQ(items.CalcTestValue(2), 31);
    EXPECT_EQ(items.CalcTestValue(3), 12);
    EXPECT_EQ(items.CalcTestValue(6), 999);
    // The midpoint of the widest range does not overflow.
    items.m_lMin = 2147483600;
    items.m_lMax = 2147483640;
    // Adding 2147483600 and 2147483640 directly would overflow a 32-bit LONG, yet the midpoint
    // comes out as 2147483620.
    EXPECT_EQ(items.CalcTestValue(1), 2147483620);

    // A specified value outside the range is corrected to the minimum.
    items.m_lMin = 0;
    items.m_lMax = 5;
    items.m_nTestType = 3;
    items.m_lTestValue = 9;
    EXPECT_FALSE(items.ValidateTest());
    // The specified type stays 3. Only the out-of-range value 9 is replaced by the minimum 0.
    EXPECT_TRUE(items.CorrectTest());
    EXPECT_EQ(items.m_nTestType, 3u);
    EXPECT_EQ(items.m_lTestValue, 0);

    // Saving another type keeps the specified value for a later "Specify".
    items.SaveTest(3, 4);
    EXPECT_EQ(items.m_lTestValue, 4);
    // Saving another type changes the type but keeps the specified 4, not 77.
    items.SaveTest(2, 77);
    EXPECT_EQ(items.m_nTestType, 2u);
    EXPECT_EQ(items.m_lTestValue, 4);
}

// A number's minimum and maximum are whole units at any decimal places, as the interview enforces them,
// while its test values hold their decimals: the range's test values are the bounds at those places, and a
// specified value is checked against them.
struct ScaledTestCase
{
    const char* name;
    UINT nDecimals;
    LONG lMin;
    LONG lMax;
    // The expected results of CalcTestValue for types 0, 1 and 2 at the row's decimal places.
    std::array<LONG, 3> values; // minimum, midpoint, maximum
    LONG lSpecified;
    bool bFits;
};

class ScaledTestValues : public ::testing::TestWithParam<ScaledTestCase>
{
};

TEST_P(ScaledTestValues, TheRangesTestValuesAreItsBoundsAtTheDecimalPlaces)
{
    const ScaledTestCase& c = GetParam();
    CRespNumberItems items;
    items.m_nDecimals = c.nDecimals;
    items.m_lMin = c.lMin;
    items.m_lMax = c.lMax;
    for (UINT n = 0; n < 3; ++n)
        EXPECT_EQ(items.CalcTestValue(n), c.values[n]) << "type " << n;
    // Goes through SaveTest with the record's own specify type, so the value is validated the same
    // way an edit would store it.
    items.SaveTest(items.GetSpecifyTestType(), c.lSpecified);
    EXPECT_EQ(items.ValidateTest(), c.bFits);
    // Validation keeps a value that fits; one that does not becomes the minimum at the decimal places.
    items.CorrectTest();
    EXPECT_EQ(items.m_lTestValue, c.bFits ? c.lSpecified : c.values[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaledTestValues,
    ::testing::Values(ScaledTestCase { "whole", 0, 30, 250, { 30, 140, 250 }, 45, true },
        ScaledTestCase { "two places", 2, 30, 250, { 3000, 14000, 25000 }, 4550, true },
        ScaledTestCase { "below the minimum's places", 2, 30, 250, { 3000, 14000, 25000 }, 2999, false },
        ScaledTestCase { "an odd range halves at the places", 1, 0, 5, { 0, 25, 50 }, 50, true },
        ScaledTestCase { "negative", 2, -50, 50, { -5000, 0, 5000 }, -1225, true },
        ScaledTestCase { "past what an answer holds", 2, -2147483647 - 1, 2147483640,
            { -2147483639, 0, 2147483639 }, 2147483639, true }),
    [](const ::testing::TestParamInfo<ScaledTestCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces and other
        // signs become '_'.
        std::string s = info.param.name;
        for (char& ch : s)
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return s;
    });

TEST(RespItemsTest, ASpecifiedCodeNoLongerInTheListIsCorrected)
{
    CRespPickOneItems items;
    items.m_arrCodes.resize(2);
    items.m_arrCodes[0].m_iCode = 4;
    items.m_arrCodes[1].m_iCode = 2;
    // Specifying 4 is valid while 4 is one of the codes.
    items.SaveTest(3, 4);
    EXPECT_TRUE(items.ValidateTest());
    items.m_arrCodes[0].m_iCode = 5;
    EXPECT_TRUE(items.CorrectTest());
    EXPECT_EQ(items.m_nTestType, 3u);
    // After 4 became 5, the correction takes the smallest code in the list, 2, not the first
    // item's 5.
    EXPECT_EQ(items.m_lTestValue, 2); // the smallest code
    // With no codes left nothing can be specified: the first type it is.
    items.ClearList();
    // ClearList empties the codes. The type then falls back to 0, which validates with nothing to
    // specify.
    EXPECT_TRUE(items.CorrectTest());
    EXPECT_EQ(items.m_nTestType, 0u);
    EXPECT_TRUE(items.ValidateTest());
}

// ---- comparisons ----

TEST(RespItemsTest, ChangesToTheSetAndToTheTestAreToldApart)
{
    CRespScaleItems before;
    CRespScaleItems after;
    // Two default scales: no change of either kind, and the same values.
    EXPECT_FALSE(after.AnyChange(&before));
    EXPECT_FALSE(after.AnyChangeToTest(&before));
    EXPECT_TRUE(after.SameValues(&before));

    // A new test type counts as a test change only. AnyChange and SameValues ignore it.
    after.m_nTestType = 3;
    EXPECT_FALSE(after.AnyChange(&before));
    EXPECT_TRUE(after.AnyChangeToTest(&before));
    EXPECT_TRUE(after.SameValues(&before));

    // Changing a point's value changes the response set itself.
    after.m_arrPoints[1].iValue = 6;
    EXPECT_TRUE(after.AnyChange(&before));
    EXPECT_FALSE(after.SameValues(&before));

    // Another class is never the same response set.
    CRespNumberItems number;
    // SameValues and AnyChange compare the class as well, so a number never matches a scale.
    EXPECT_FALSE(number.SameValues(&before));
    EXPECT_TRUE(number.AnyChange(&before));

    // Text and pattern keep test texts by language: those are test settings.
    CRespTextItems text;
    CRespTextItems text2;
    text2.Process(kEnglish);
    // A test text in a new language leaves AnyChange false but makes AnyChangeToTest true.
    text2.m_arrTestTexts[0] = QStringLiteral("x");
    EXPECT_FALSE(text2.AnyChange(&text));
    EXPECT_TRUE(text2.AnyChangeToTest(&text));
}

// ---- the variables they fill ----

TEST(RespItemsTest, YesNoGivesItsCodesByValueThenTheAllowedSpecials)
{
    COptsItems opts;
    CTransItems trans;
    trans.Process(kEnglish);
    // Gives English a translated text at index 1, which the labels below show used as the yes
    // label.
    trans.m_arrLang[0].arrTexts[1] = QStringLiteral("Oui");
    CRespYesNoItems items(&opts);
    items.m_nYes = 1;
    items.m_nNo = 0;
    // Don't Know (7) and Not Applicable (9) are allowed and Refused (8) is not. So the codes skip
    // 8 and the Refused index stays -1.
    items.m_arrSpecial = { CSpecialCode { 1, 7, 0 }, CSpecialCode { 0, 8, 0 }, CSpecialCode { 1, 9, 0 } };
    CVekVar var;
    items.SetVarMgmt(&var, &opts, &trans, 1);
    // The yes and no values are sorted by value, 0 then 1, and the allowed specials follow in
    // their order, 7 then 9.
    EXPECT_EQ(var.m_Codes, (std::vector<UINT> { 0, 1, 7, 9 }));
    EXPECT_EQ(var.m_Labels,
        (std::vector<QString> { QStringLiteral("No"), QStringLiteral("Oui"), QStringLiteral("Don't Know"),
            QStringLiteral("Not Applicable") }));
    EXPECT_EQ(var.m_indexDK, 2);
    EXPECT_EQ(var.m_indexRef, -1);
    EXPECT_EQ(var.m_indexNA, 3);
    // The range spans only the two answer values, 0 and 1, not the special codes.
    EXPECT_EQ(var.m_lMin, 0);
    EXPECT_EQ(var.m_lMax, 1);
    // The options' standard yes and no codes.
    EXPECT_EQ(var.m_iSetting23a, 1);
    EXPECT_EQ(var.m_iSetting23b, 0);
}

TEST(RespItemsTest, ListLabelsArePlainTextWithoutSpeechCommands)
{
    CRespPickOneItems items;
    items.Process(kEnglish);
    items.m_arrSpecial = {};
    items.m_arrCodes.resize(2);
    items.m_arrCodes[0].m_iCode = 3;
    items.m_arrCodes[0].SetLanguageCount(1);
    // RTF markup and the bracketed speech command are removed, leaving just "Often" as the label.
    items.m_arrCodes[0].m_arrLang[0].strDescription = QStringLiteral("{\\rtf1 \\b Often\\b0 [:rate 200]}");
    items.m_arrCodes[1].m_iCode = 0;
    items.m_arrCodes[1].SetLanguageCount(1);
    items.m_arrCodes[1].m_arrLang[0].strDescription = QStringLiteral("Never");
    CVekVar var;
    items.SetVarMgmt(&var, nullptr, nullptr, 0);
    EXPECT_EQ(var.m_Labels, (std::vector<QString> { QStringLiteral("Often"), QStringLiteral("Never") }));
    // Labels follow list order (code 3, then 0). The index of code 0 is 1, and the range runs from
    // the smallest code to the largest.
    EXPECT_EQ(var.m_indexZero, 1);
    EXPECT_EQ(var.m_lMin, 0);
    EXPECT_EQ(var.m_lMax, 3);
}

TEST(RespItemsTest, CalculationGroupsTakeTheVariablesRange)
{
    struct Row
    {
        int iMode;
        LONG lFrom;
        LONG lTo;
        LONG lLow;
        LONG lHigh;
    };
    // Mode 0 clears the group to 0..0. Mode 1 takes the variable's range 1..96. Mode 2 takes the
    // given bounds, where RESP_CALC_TO_TOP ends at the top, 96. A start of 200 lies above the top,
    // so its end stays at 200.
    const Row rows[] = {
        { 0, 5, 9, 0, 0 }, { 1, 5, 9, 1, 96 }, { 2, 5, 9, 5, 9 },
        { 2, 5, RESP_CALC_TO_TOP, 5, 96 }, // up to the top of the range
        { 2, 200, RESP_CALC_TO_TOP, 200, 200 }, // from outside the range
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.iMode << " " << r.lFrom << " " << r.lTo);
        CVekVar var;
        var.m_lMin = 1;
        var.m_lMax = 96;
        var.m_Codes = { 1, 96, 98 };
        var.m_Labels.resize(3);
        // Index 2 of the codes is 98, the refused code that group 1 must copy.
        var.m_indexRef = 2;
        // Group 1 is the refused group. The expectations read m_lMinRef and m_lMaxRef and check
        // that the Don't Know group keeps its defaults.
        ApplyCalcGroup(&var, 1, r.iMode, r.lFrom, r.lTo);
        // The code beside the range is the refused answer's own code, whatever the mode.
        EXPECT_EQ(var.m_iCodeRef, 98);
        EXPECT_EQ(var.m_lMinRef, r.lLow);
        EXPECT_EQ(var.m_lMaxRef, r.lHigh);
        EXPECT_EQ(var.m_lMinDK, CVekVar().m_lMinDK); // the other groups stay
    }
}

TEST(RespItemsTest, AutomaticVariablesCarryTheirKind)
{
    struct Row
    {
        int iKind;
        int iNoExport;
        int iType;
        DWORD dwFamily;
        LONG lMin;
        LONG lMax;
    };
    // Each row gives an automatic kind with the type and flag family it must produce. Kind 0 alone
    // gets a range, the others 0..0, and kind 7 with iNoExport 1 gives a type different from kind
    // 1's.
    const Row rows[] = {
        { 0, 0, 0x1002, VARFLAG_NUMERIC, static_cast<LONG>(0x80000000), 0x7FFFFFF8 },
        { 1, 0, 0x1004, VARFLAG_NUMERIC, 0, 0 },
        { 7, 1, 0x1041, VARFLAG_NUMERIC, 0, 0 },
        { 5, 0, 0x1010, VARFLAG_TEXT, 0, 0 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.iKind);
        CAutoItems items;
        items.m_iAutoKind = r.iKind;
        items.m_iNoExport = r.iNoExport;
        items.m_strLabel = QStringLiteral("Start");
        CVekVar var;
        // Both family flags are preset, so the equality below shows they are replaced by the row's
        // family, not combined with it.
        var.m_dwFlags = VARFLAG_TEXT | VARFLAG_NUMERIC;
        items.SetVarMgmt(&var, nullptr, nullptr, 1);
        EXPECT_EQ(var.m_strText11, QStringLiteral("Calculated Variable"));
        EXPECT_EQ(var.m_strText21, QStringLiteral("Start"));
        EXPECT_EQ(var.m_nAutoKind, static_cast<UINT>(r.iKind));
        EXPECT_EQ(var.m_iType, r.iType);
        // Every row adds the 0x80000000 bit on top of its family.
        EXPECT_EQ(var.m_dwFlags, r.dwFamily | 0x80000000);
        EXPECT_EQ(var.m_lMin, r.lMin);
        EXPECT_EQ(var.m_lMax, r.lMax);
    }
}

// ---- response cards ----

TEST(CardItemsTest, KindsOneAndThreeHoldCheckItemsTheOthersCodeItems)
{
    struct Row
    {
        int iKind;
        bool bChecks;
    };
    // Kinds 1 and 3 hold check items. Kinds 0, 2 and 5 hold code items.
    const Row rows[] = { { 0, false }, { 1, true }, { 2, false }, { 3, true }, { 5, false } };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.iKind);
        Fixture f;
        // Name, description and kind. The I(1) and U(2) lead into a two-item list in the two
        // languages.
        f.S("Agree").S("Agreement scale").I(r.iKind).I(1).U(2).Langs({ kEnglish, kFrench });
        if (r.bChecks)
            f.Check(1, "a").Check(2, "b");
        else
            f.Code(1, "a").Code(2, "b");
        // fx::Lead takes the card index 14 and a stored version of 2. GetKind returns the index,
        // not the m_iKind word.
        const QByteArray bytes = fx::Lead(14, 2) + f.Data();
        CBlock block;
        Load(block, bytes);
        CCardItems card;
        ASSERT_TRUE(card.ParseData(&block, false));
        EXPECT_EQ(card.GetKind(), 14);
        // The display text joins name and description with a tab.
        EXPECT_EQ(card.GetDisplayText(), QStringLiteral("Agree\tAgreement scale"));
        EXPECT_EQ(card.m_arrChecks.size(), r.bChecks ? 2u : 0u);
        EXPECT_EQ(card.m_arrCodes.size(), r.bChecks ? 0u : 2u);
        CBlock out;
        out.SetPosition(0);
        ASSERT_TRUE(card.PackData(&out));
        EXPECT_EQ(fx::Stored(out), bytes);

        std::vector<CCodeItem> codes;
        std::vector<CCheckItem> checks;
        // CopySetTo fills only the vector type that matches the card's items and returns the count
        // copied. The other overload returns 0.
        EXPECT_EQ(card.CopySetTo(&codes), r.bChecks ? 0 : 2);
        EXPECT_EQ(card.CopySetTo(&checks), r.bChecks ? 2 : 0);
        if (!r.bChecks) {
            EXPECT_EQ(codes, card.m_arrCodes);
            EXPECT_EQ(codes[1].m_arrLang[1].strDescription, QStringLiteral("{\\rtf1 Fb}"));
        } else {
            EXPECT_EQ(checks, card.m_arrChecks);
        }
    }
}

TEST(CardItemsTest, ARecordOfStoredVersionZeroStartsFromInitData)
{
    // Fills the card first, so that clearing can only come from the version-0 read.
    CCardItems card;
    card.m_strName = QStringLiteral("Old");
    card.m_iKind = CARD_RANK;
    card.m_arrChecks.resize(2);
    CBlock block;
    // A stored version 0 restarts the card from its initial data and ignores the string that
    // follows.
    Load(block, fx::Lead(12, 0) + fx::Str("ignored"));
    ASSERT_TRUE(card.ParseData(&block, false));
    EXPECT_TRUE(card.m_strName.isEmpty());
    EXPECT_EQ(card.m_iKind, 0);
    EXPECT_TRUE(card.m_arrChecks.empty());
    EXPECT_EQ(card.m_arrLCIDs.GetSize(), 0);

    // A later version is refused.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    Load(block, fx::Lead(12, 3));
    // Version 3 is refused. With reporting on, the refusal shows exactly one prompt with the
    // later-version message.
    EXPECT_FALSE(card.ParseData(&block, true));
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_LATER_VERSION) });
}

// ---- the response record inside its data element ----

// The image (right of the text, no stretch, a file) and the translated
// suffixes of the two languages, as an element of version 8 or later holds them.
QByteArray ImageAndSuffixes()
{
    // Placement 1, stretch 0, the file "pic.bmp", then one translated suffix per language, "b" and
    // "bis".
    return Fixture().I(1).I(0).S("pic.bmp").S("b").S("bis").Data();
}

// A data element of the given version around a response record: fields 1-37
// as the layout gives them (two languages; applicability v > 5 HAPI, v > 8
// web), the record, then `after` (the image and the translated suffixes).
QByteArray DataElement(WORD wVersion, int iType, int iCardKind, const QByteArray& card,
    const QByteArray& resp, const QByteArray& after)
{
    Fixture f;
    // The first DWORD packs the element kind into the high word and the version into the low word.
    // The layout test checks it against the stored DWORD for version 12.
    f.D(static_cast<DWORD>(ItemKindData) << 16 | wVersion);
    f.I(3).U(0).S("a").I(0).S("Q&Q").S("Label").I(iType).S(card).I(iCardKind);
    f.S("q.wav").U(2).I(0);
    f.I(BRANCH_NEXT).U(1).S("");
    // The audio version set in this element is 2, the count after "q.wav", which the NewAudio
    // expectations use.
    f.I(1).D(0x48D00);
    // Three calculation groups, each a mode and two LONGs. Don't Know has mode 1, Refused has mode
    // 2 from 3 up to RESP_CALC_TO_TOP, and Not Applicable has mode 0. The yes/no variable test
    // expects results from these.
    f.I(1).L(5).L(99999999).I(2).L(3).L(RESP_CALC_TO_TOP).I(0).L(0).L(99999999);
    f.W(0x1000);
    for (int i = 0; i < 6; ++i)
        f.S("").U(0).U(0).U(0).U(0).U(0);
    // Per language: text and text version. English's RTF text has version 2 and French's "Quel
    // age?" has version 1.
    f.Langs({ kEnglish, kFrench })
        .S("{\\rtf1 \\b How\\b0 [:rate 200] old?}")
        .U(2)
        .S("")
        .S("Quel age?")
        .U(1)
        .S("probe");
    f.I(1).I(1).I(1).I(1).I(1).I(1).I(1).I(1).I(-1).S("");
    // Applicability words that only elements after version 5, then after version 8, hold. Building
    // older elements without them shows that the reader follows the version.
    if (wVersion > 5)
        f.I(0);
    if (wVersion > 8)
        f.I(1);
    f.S("notes");
    return f.Bytes(resp).Bytes(after).Data();
}

// The document's cards as a test holds them.
class CTestCards : public CCardSource
{
public:
    bool AnyCards() const override { return !m_cards.empty(); }
    bool CardExists(const QString& strCard) const override { return m_cards.count(strCard) != 0; }
    std::unique_ptr<CCardItems> GetCard(const QString& strCard) override
    {
        const auto it = m_cards.find(strCard);
        // Each call returns a fresh copy of the stored card, or null for an unknown name.
        return it == m_cards.end() ? nullptr : std::make_unique<CCardItems>(it->second);
    }
    std::map<QString, CCardItems> m_cards;
};

// A card of two languages whose response set is the one of `resp` (the
// record of its kind's class): what the element read from the card equals
// what it stored.
CCardItems CardLike(const QString& strName, int iKind, const CRespItems& resp, WORD wIndex)
{
    CCardItems card;
    // SetKind stores the index that the element later reports as its card index.
    card.SetKind(wIndex);
    card.m_strName = strName;
    card.m_iKind = iKind;
    card.m_arrLCIDs.Add(kEnglish);
    card.m_arrLCIDs.Add(kFrench);
    if (const auto* pPick = dynamic_cast<const CRespPickOneItems*>(&resp)) {
        card.m_arrCodes = pPick->m_arrCodes;
    } else if (const auto* pCheck = dynamic_cast<const CRespCheckItems*>(&resp)) {
        card.m_arrChecks = pCheck->m_arrItems;
    } else if (const auto* pRank = dynamic_cast<const CRespRankItems*>(&resp)) {
        card.m_arrChecks = pRank->m_arrItems;
    } else if (const auto* pScale = dynamic_cast<const CRespScaleItems*>(&resp)) {
        // A scale card holds code items. Each point becomes a code with the point's value, and
        // each label goes into the second member of a language entry.
        for (const CRespScaleItems::Point& point : pScale->m_arrPoints) {
            CCodeItem code;
            code.m_iCode = point.iValue;
            for (const QString& strLabel : point.arrLabels)
                code.m_arrLang.push_back({ QString(), strLabel, QString(), 0 });
            card.m_arrCodes.push_back(code);
        }
    }
    return card;
}

bool ParseElement(CDataItems& data, const QByteArray& bytes, bool bReport)
{
    CBlock block;
    Load(block, bytes);
    // Reporting controls whether the parse may prompt the user.
    return data.ParseData(&block, bReport);
}

QByteArray PackElement(CDataItems& data)
{
    CBlock block;
    block.SetPosition(0);
    // Not fatal, so the stored bytes are still returned after a failed pack.
    EXPECT_TRUE(data.PackData(&block));
    return fx::Stored(block);
}

class DataLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(DataLayoutTest, TheRecordInsideAnElementReadsAndWritesTheSameBytes)
{
    const LayoutCase& c = GetParam();
    COptsItems opts;
    auto pAlone = MakeResponseItems(c.iType, c.iCardKind, &opts);
    CBlock block;
    Load(block, c.bytes);
    ASSERT_TRUE(pAlone->Read(block, RESP_WRITE_VERSION));
    CTestCards cards;
    // Card cases register a card built from the record just read. The element then finds a
    // response set equal to the one it stores.
    const bool bCard = c.iType == RT_CARD;
    if (bCard)
        cards.m_cards.emplace(
            QStringLiteral("Agree"), CardLike(QStringLiteral("Agree"), c.iCardKind, *pAlone, 14));
    const QByteArray stored
        = DataElement(12, c.iType, c.iCardKind, bCard ? "Agree" : "", c.bytes, ImageAndSuffixes());
    EXPECT_EQ(stored.left(8), fx::Dword(0x0001000C));

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CDataItems data(&opts);
    data.SetCardSource(&cards);
    ASSERT_TRUE(ParseElement(data, stored, true));
    // No prompt at all is allowed for a complete element, even with reporting on.
    EXPECT_TRUE(prompt.Log().isEmpty());
    EXPECT_EQ(data.m_iRespType, c.iType);
    EXPECT_EQ(data.GetResponseItems()->GetResponseType(), ResponseClassFor(c.iType, c.iCardKind));
    EXPECT_EQ(data.GetCardIndex(), bCard ? 14u : 0u);
    // Neither AnyChange nor AnyChangeToTest may see a difference from the record read alone, for
    // the card cases as well.
    EXPECT_FALSE(data.GetResponseItems()->AnyChange(pAlone.get()));
    EXPECT_FALSE(data.GetResponseItems()->AnyChangeToTest(pAlone.get()));
    EXPECT_EQ(data.m_image.m_strFile, QStringLiteral("pic.bmp"));
    // The whole element, image and suffixes included, must come back byte for byte.
    EXPECT_EQ(PackElement(data), stored);
}

INSTANTIATE_TEST_SUITE_P(Records, DataLayoutTest, ::testing::ValuesIn(LayoutCases()),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(DataItemsTest, AVersionSixElementGainsTheImageDefaultsAndEmptySuffixesAndIsWrittenAsVersionTwelve)
{
    // Yes/no as version 6 holds it: audio names (v > 4), no test type (v > 9).
    const QByteArray yesNo = Fixture()
                                 .U(1)
                                 .Branch(0, 1, "")
                                 .U(2)
                                 .Branch(1, 3, "")
                                 .Bytes(SpecialsUIU())
                                 .Langs({ kEnglish, kFrench })
                                 .S("Y")
                                 .S("N")
                                 .S("Yes")
                                 .S("No")
                                 .S("Oui")
                                 .S("Non")
                                 .S("y.wav")
                                 .S("n.wav")
                                 .Data();
    COptsItems opts;
    // The version-6 yes/no record has no test type, so the read takes 1 from the options. The
    // repacked record then carries it as the trailing U(1).
    opts.m_arrTestTypes[RT_YESNO] = 1;
    CDataItems data(&opts);
    ASSERT_TRUE(ParseElement(data, DataElement(6, RT_YESNO, 0, "", yesNo, QByteArray()), false));
    EXPECT_EQ(data.m_image.m_iPlacement, 0);
    // An element without the image fields gets placement 0, stretch 1 and no file.
    EXPECT_EQ(data.m_image.m_iStretch, 1);
    EXPECT_TRUE(data.m_image.m_strFile.isEmpty());
    EXPECT_EQ(data.m_arrTransSuffixes, (std::vector<QString> { QString(), QString() }));
    // Written at version 12: web applicability, the options' test type, the
    // default image and one empty suffix per language.
    const QByteArray expected = DataElement(12, RT_YESNO, 0, "", Fixture().Bytes(yesNo).U(1).Data(),
        Fixture().I(0).I(1).S("").S("").S("").Data());
    EXPECT_EQ(PackElement(data), expected);
}

struct MissingCardCase
{
    int iKind;
    int iFallback;
    const char* message;
};

// Each missing card kind falls back to its class's own type with the matching message. Kind 7
// falls back to pick-one, like kind 0.
const MissingCardCase kMissingCards[] = {
    { CARD_CHECK, RT_CHECK, MSG_CARD_TO_CHECK },
    { CARD_SCALE, RT_SCALE, MSG_CARD_TO_SCALE },
    { CARD_RANK, RT_RANK, MSG_CARD_TO_RANK },
    { CARD_PICKONE, RT_PICKONE, MSG_CARD_TO_PICKONE },
    { 7, RT_PICKONE, MSG_CARD_TO_PICKONE },
};

// The stored record of a card of that kind.
QByteArray CardRecord(int iKind)
{
    // Finds the first layout case whose type equals the kind's class, which is the plain record
    // and not the card entry. It returns empty bytes if none matches.
    const int iClass = ResponseClassFor(RT_CARD, iKind);
    for (const LayoutCase& c : LayoutCases()) {
        if (c.iType == iClass)
            return c.bytes;
    }
    return QByteArray();
}

// Picks a named card.
class CPickCard : public CCardChooser
{
public:
    QString ChooseCard(CCardSource* pCards, const QString& strCurrent) override
    {
        // Records a call only when a card source is given and the current card is "Gone", the name
        // the element stored.
        m_bAsked = pCards != nullptr && strCurrent == QStringLiteral("Gone");
        return m_strPick;
    }
    QString m_strPick;
    bool m_bAsked = false;
};

TEST(DataItemsTest, AMissingCardWithReportingOnSaysSoAndFallsBackByItsKind)
{
    const QString strGone = QStringLiteral("Gone");
    for (const MissingCardCase& c : kMissingCards) {
        SCOPED_TRACE(c.iKind);
        const QByteArray stored
            = DataElement(12, RT_CARD, c.iKind, "Gone", CardRecord(c.iKind), ImageAndSuffixes());
        const QString strFallback = QString::fromLatin1(c.message);
        struct Row
        {
            const char* what;
            bool bOtherCards;
            platform::Button answer;
            QStringList texts;
        };
        const Row rows[] = {
            { "no cards", false, platform::Button::None,
                { QStringLiteral("Cannot use Response Card \"Gone\" because all cards have been deleted."),
                    strFallback } },
            { "cancel", true, platform::Button::Cancel,
                { QStringLiteral(
                      "The Response Card \"Gone\" has been deleted.  Choose a new Response Card or "
                      "press Cancel."),
                    strFallback } },
            // The chooser in force until the card dialogs come picks none.
            { "OK, none picked", true, platform::Button::Ok,
                { QStringLiteral(
                      "The Response Card \"Gone\" has been deleted.  Choose a new Response Card or "
                      "press Cancel."),
                    strFallback } },
        };
        for (const Row& r : rows) {
            SCOPED_TRACE(r.what);
            CTestCards cards;
            // One other card must exist for the OK/Cancel question. Without it, the no-cards
            // message comes instead.
            if (r.bOtherCards)
                cards.m_cards.emplace(QStringLiteral("Other"), CCardItems());
            platform::ScriptedPrompt prompt;
            platform::ScopedPrompt scoped(&prompt);
            if (r.answer != platform::Button::None)
                prompt.Answer(r.answer);
            CDataItems data;
            data.SetCardSource(&cards);
            ASSERT_TRUE(ParseElement(data, stored, true));
            EXPECT_EQ(prompt.Texts(), r.texts);
            // Two prompts: first either the no-cards message or the OK/Cancel question, then an
            // information prompt naming the fallback.
            ASSERT_EQ(prompt.Log().size(), 2);
            EXPECT_EQ(prompt.Log()[0].question, r.bOtherCards);
            if (r.bOtherCards) {
                EXPECT_EQ(prompt.Log()[0].buttons, platform::Buttons::OkCancel);
            }
            EXPECT_EQ(prompt.Log()[1].icon, platform::Icon::Information);
            EXPECT_EQ(data.m_iRespType, c.iFallback);
            EXPECT_TRUE(data.m_strCard.isEmpty());
            EXPECT_FALSE(data.HasUnseenFallback());
            // A scale that falls back is marked with the from-card style.
            if (auto* pScale = dynamic_cast<CRespScaleItems*>(data.GetResponseItems())) {
                EXPECT_EQ(pScale->m_iStyle, CRespScaleItems::STYLE_FROM_CARD);
            }
            // The user saw the fallback: it is what the element stores now.
            CDataItems again;
            // The user saw the fallback, so packing stores the fallback type with no card name,
            // and a fresh parse reads it as such.
            ASSERT_TRUE(ParseElement(again, PackElement(data), false));
            EXPECT_EQ(again.m_iRespType, c.iFallback);
            EXPECT_TRUE(again.m_strCard.isEmpty());
        }
    }

    // OK and a card picked: the element takes it, and nothing falls back.
    CTestCards cards;
    CRespCheckItems checks;
    CBlock block;
    Load(block, CardRecord(CARD_CHECK));
    ASSERT_TRUE(checks.Read(block, RESP_WRITE_VERSION));
    cards.m_cards.emplace(QStringLiteral("Other"), CardLike(QStringLiteral("Other"), CARD_CHECK, checks, 15));
    CPickCard pick;
    pick.m_strPick = QStringLiteral("Other");
    // SetCardChooser returns the chooser it replaces, which is put back after the parse.
    CCardChooser* pPrevious = SetCardChooser(&pick);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    prompt.Answer(platform::Button::Ok);
    CDataItems data;
    data.SetCardSource(&cards);
    ASSERT_TRUE(ParseElement(
        data, DataElement(12, RT_CARD, CARD_RANK, "Gone", CardRecord(CARD_RANK), ImageAndSuffixes()), true));
    SetCardChooser(pPrevious);
    EXPECT_TRUE(pick.m_bAsked);
    // With a card picked only the question is shown, and no fallback message follows.
    EXPECT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(data.m_iRespType, RT_CARD);
    EXPECT_EQ(data.m_strCard, QStringLiteral("Other"));
    // The element takes the picked card's kind and index (check, 15), not the rank kind it stored.
    EXPECT_EQ(data.m_iCardKind, CARD_CHECK);
    EXPECT_EQ(data.GetCardIndex(), 15u);
    const auto* pChecks = dynamic_cast<const CRespCheckItems*>(data.GetResponseItems());
    ASSERT_NE(pChecks, nullptr);
    EXPECT_EQ(pChecks->m_arrItems, checks.m_arrItems);
    EXPECT_EQ(pChecks->m_arrSuffixes, checks.m_arrSuffixes);
}

TEST(DataItemsTest, AFallbackNobodySawKeepsTheStoredTypeAndCardWhenWrittenAgain)
{
    for (const MissingCardCase& c : kMissingCards) {
        SCOPED_TRACE(c.iKind);
        const QByteArray stored
            = DataElement(12, RT_CARD, c.iKind, "Gone", CardRecord(c.iKind), ImageAndSuffixes());
        platform::ScriptedPrompt prompt;
        platform::ScopedPrompt scoped(&prompt);
        CTestCards cards;
        cards.m_cards.emplace(QStringLiteral("Other"), CCardItems());
        CDataItems data;
        data.SetCardSource(&cards);
        ASSERT_TRUE(ParseElement(data, stored, false));
        // Without reporting, nothing is shown, and the fallback counts as not yet seen.
        EXPECT_TRUE(prompt.Log().isEmpty());
        // The element works as its fallback while it is open ...
        EXPECT_EQ(data.m_iRespType, c.iFallback);
        EXPECT_TRUE(data.m_strCard.isEmpty());
        EXPECT_TRUE(data.HasUnseenFallback());
        // ... and a pass that rewrites it, with or without other edits,
        // leaves the type and card name the file held.
        EXPECT_EQ(PackElement(data), stored);
        EXPECT_EQ(data.m_iRespType, c.iFallback);
        // An unrelated edit is still stored, and the reparsed element keeps the fallback unseen.
        data.m_strLabel = QStringLiteral("Renamed");
        CDataItems again;
        ASSERT_TRUE(ParseElement(again, PackElement(data), false));
        EXPECT_EQ(again.m_strLabel, QStringLiteral("Renamed"));
        EXPECT_TRUE(again.HasUnseenFallback());
        EXPECT_EQ(PackElement(again), PackElement(data));

        // A type the user chose is stored.
        data.m_iRespType = RT_NUMBER;
        EXPECT_FALSE(data.HasUnseenFallback());
        CDataItems retyped;
        ASSERT_TRUE(ParseElement(retyped, PackElement(data), false));
        EXPECT_EQ(retyped.m_iRespType, RT_NUMBER);
        EXPECT_TRUE(retyped.m_strCard.isEmpty());
    }
}

TEST(DataItemsTest, SwitchingTheTypeAndBackKeepsTheOtherTypesSettings)
{
    CDataItems data;
    data.Process(kEnglish);
    data.m_iRespType = RT_NUMBER;
    // SetResponseItems creates the record for the current type with the element's languages.
    auto* pNumber = dynamic_cast<CRespNumberItems*>(data.SetResponseItems());
    ASSERT_NE(pNumber, nullptr);
    EXPECT_EQ(pNumber->m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish }));
    pNumber->m_lMax = 42;
    data.m_iRespType = RT_TEXT;
    EXPECT_NE(dynamic_cast<CRespTextItems*>(data.GetResponseItems()), nullptr);
    data.m_iRespType = RT_NUMBER;
    // Returning to number gives back the same object, with its maximum of 42 kept.
    EXPECT_EQ(data.GetResponseItems(), pNumber);
    EXPECT_EQ(pNumber->m_lMax, 42);
    // Only the current one is written.
    CDataItems again;
    ASSERT_TRUE(ParseElement(again, PackElement(data), false));
    // std::as_const selects the const overload, which returns a reference instead of a pointer.
    EXPECT_EQ(dynamic_cast<const CRespNumberItems&>(std::as_const(again).GetResponseItems()).m_lMax, 42);
}

TEST(DataItemsTest, NewTextAndNewAudioCompareTheVersionsWithTheValidationCount)
{
    CDataItems data;
    ASSERT_TRUE(ParseElement(
        data, DataElement(12, RT_YESNO, 0, "", LayoutCases()[0].bytes, ImageAndSuffixes()), false));
    // Text versions: English 2, French 1; audio version 2.
    EXPECT_TRUE(data.NewText(2, 0));
    EXPECT_FALSE(data.NewText(3, 0));
    EXPECT_TRUE(data.NewText(2, kEnglish));
    EXPECT_FALSE(data.NewText(2, kFrench));
    EXPECT_FALSE(data.NewText(1, kGerman));
    // Audio version 2 from the element reaches 2 but not 3.
    EXPECT_TRUE(data.NewAudio(2));
    EXPECT_FALSE(data.NewAudio(3));
}

TEST(DataItemsTest, AYesNoElementFillsItsVariableWithLabelCodesAndCalculations)
{
    // Yes value 1 and no value 0. All three specials are allowed, with codes 7, 8 and 9.
    const QByteArray yesNo = Fixture()
                                 .U(1)
                                 .Branch(0, 1, "")
                                 .U(0)
                                 .Branch(0, 1, "")
                                 .I(1)
                                 .U(7)
                                 .I(0)
                                 .I(1)
                                 .U(8)
                                 .I(0)
                                 .I(1)
                                 .U(9)
                                 .I(0)
                                 .Langs({ kEnglish, kFrench })
                                 .S("Y")
                                 .S("N")
                                 .S("Yes")
                                 .S("No")
                                 .S("Oui")
                                 .S("Non")
                                 .S("")
                                 .S("")
                                 .U(0)
                                 .Data();
    COptsItems opts;
    CDataItems data(&opts);
    ASSERT_TRUE(ParseElement(data, DataElement(12, RT_YESNO, 0, "", yesNo, ImageAndSuffixes()), false));
    CVekVar var;
    data.SetVarMgmt(&var, &opts, nullptr, 1);
    // The element's first text with its RTF markup and speech command removed.
    EXPECT_EQ(var.m_strText11, QStringLiteral("How old?"));
    EXPECT_EQ(var.m_nAutoKind, static_cast<UINT>(RT_YESNO));
    // The two answer values come first, sorted, then every allowed special in order.
    EXPECT_EQ(var.m_Codes, (std::vector<UINT> { 0, 1, 7, 8, 9 }));
    EXPECT_EQ(var.m_Labels,
        (std::vector<QString> { QStringLiteral("No"), QStringLiteral("Yes"), CTransItems::DefaultText(17),
            CTransItems::DefaultText(18), CTransItems::DefaultText(19) }));
    // Calculations: mode 1 the variable's range; mode 2 from 3, outside the
    // variable's 0-1, so "up to the top" ends at 3; mode 0 nothing.
    // Beside each range, the special answer's own code.
    EXPECT_EQ(var.m_iCodeDK, 7);
    EXPECT_EQ(var.m_lMinDK, 0);
    EXPECT_EQ(var.m_lMaxDK, 1);
    EXPECT_EQ(var.m_iCodeRef, 8);
    EXPECT_EQ(var.m_lMinRef, 3);
    EXPECT_EQ(var.m_lMaxRef, 3);
    EXPECT_EQ(var.m_iCodeNA, 9);
    EXPECT_EQ(var.m_lMaxNA, 0);

    // A card element gives the response code of its kind's type.
    CTestCards cards;
    CRespRankItems rank;
    CBlock block;
    Load(block, CardRecord(CARD_RANK));
    ASSERT_TRUE(rank.Read(block, RESP_WRITE_VERSION));
    // The card holds the rank record's items at index 16, so the element parses without any
    // prompt.
    cards.m_cards.emplace(QStringLiteral("Rank"), CardLike(QStringLiteral("Rank"), CARD_RANK, rank, 16));
    CDataItems card(&opts);
    card.SetCardSource(&cards);
    ASSERT_TRUE(ParseElement(
        card, DataElement(12, RT_CARD, CARD_RANK, "Rank", CardRecord(CARD_RANK), ImageAndSuffixes()), false));
    CVekVar rankVar;
    card.SetVarMgmt(&rankVar, &opts, nullptr, 1);
    // A card element reports the type of its kind's class, here rank, as the variable's automatic
    // kind.
    EXPECT_EQ(rankVar.m_nAutoKind, static_cast<UINT>(RT_RANK));
}

} // namespace
