// Tests of the question record and its eight response records: hand-written bytes, old versions, damaged
// records.
#include "interview/engine/ZicDataItems.h"
#include "ZicFixtures.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicSpinItems.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>

// The sanitizer allocator's hook installer; absent (null) in a build without it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*)(const volatile void*, std::size_t), void (*)(const volatile void*)) __attribute__((weak));

using namespace fx;
using vektest::Dump;
using vektest::Hex;

namespace {

// ---- the question around each response record ----

// Lead word: kind 1 << 16 | version 5.
const char* const kQuestionLead = "06 B2 04 00 05 00 01 00";

// Builds the question's stored fields that come before the response record, in stored order: text,
// probe, variable index, response kind, audio, next distance and flags. The values must match
// FillQuestion field for field, because WritesTheDocumentedBytes compares the packed record with
// these bytes.
QByteArray QuestionHead(UINT nKind)
{
    return Str("Age?") + Str("probe") + Int(4) + Uint(nKind) + Str("a.wav") + Uint(2) + Dword(0x10000001);
}
// Builds the fields after the response record: picture, picture flags and question number. V3 and
// V4 records stop after the picture flags, and only V5 adds the number.
QByteArray QuestionTail()
{
    return Str("p.bmp") + Dword(0x12) + Uint(7);
}

// Sets the same values that QuestionHead and QuestionTail store, but no response record; callers
// attach one with SetResponseItems.
void FillQuestion(CZicDataItems& q)
{
    q.m_strQuestion = QStringLiteral("Age?");
    q.m_strProbe = QStringLiteral("probe");
    q.m_nVarIndex = 4;
    q.m_strAudio = QStringLiteral("a.wav");
    q.m_nNext = 2;
    q.m_dwFlags = ZIC_FLAG_NOT_WOMEN | ZIC_FLAG_AUDIO;
    q.m_strPicture = QStringLiteral("p.bmp");
    q.m_dwPictureFlags = 0x12;
    q.m_nQuestionNumber = 7;
}

// Builds a choice in the order a list stores it: code, label, second text, picture number and key
// letter.
CListButton Choice(int nCode, const char* label, const char* text2, int nPicture, char16_t key)
{
    CListButton b(nCode, QString::fromUtf8(label));
    b.m_strText2 = QString::fromUtf8(text2);
    b.m_nPicture = nPicture;
    b.m_chKey = QChar(key);
    return b;
}

// One response kind. It holds the kind code written into the question head, a filler for the
// response object that SetResponseItems makes, and the exact bytes those filled values pack to.
struct ResponseCase
{
    const char* name;
    UINT nKind;
    std::function<void(CZicResponseItems*)> fill;
    QByteArray bytes; // the response record's fields
};

void FillButtons(CZicResponseItems* p)
{
    // A reference dynamic_cast throws std::bad_cast when SetResponseItems gave another class, so a
    // wrong kind in the table fails the test instead of filling the wrong fields.
    auto& r = dynamic_cast<CZicButtonItems&>(*p);
    r.m_Specials = { { { 8, 0x10 }, { 9, 0x20 }, { 10, 0x40 }, { 0, 0 }, { 0, 0 } } };
    r.m_Buttons[0] = { 0, QChar(u'Y'), QStringLiteral("Yes") };
    r.m_Buttons[1] = { 1, QChar(u'N'), QStringLiteral("No") };
    r.m_strTexts = { QStringLiteral("y.wav"), QStringLiteral("n.wav") };
}
// The five special pairs take ten Uints. Each button then follows as its code (Uint), key letter
// and label, and the two texts come last. kButtonsFixed below is the same bytes without the texts.
const QByteArray kButtons = Uint(8) + Uint(0x10) + Uint(9) + Uint(0x20) + Uint(10) + Uint(0x40) + Uint(0)
    + Uint(0) + Uint(0) + Uint(0) + Uint(0) + Char('Y') + Str("Yes") + Uint(1) + Char('N') + Str("No")
    + Str("y.wav") + Str("n.wav");

void FillList(CZicResponseItems* p)
{
    // List type 1 is the check-all form, as CheckAllListLongerThanTheAnswerMaskIsRefused shows;
    // the check word is 3.
    auto& r = dynamic_cast<CZicListItems&>(*p);
    r.m_nListType = 1;
    r.m_nTextOnly = 0;
    r.m_nCheckWord = 3;
    // The second choice has an empty second text, so kList must still store a zero-length string
    // for it.
    r.m_Choices = { Choice(1, "One", "1.wav", -1, 'A'), Choice(2, "Two", "", 5, 'B') };
    r.m_Specials = { { { 8, 1 }, { 9, 1 }, { 0, 1 }, { 0, 4 }, { 1, 1 } } };
}
// Each choice: code, label, second text, INT, key letter.
const QByteArray kList = Int(1) + Int(0) + Int(3) + Uint(2) + Int(1) + Str("One") + Str("1.wav") + Int(-1)
    + Char('A') + Int(2) + Str("Two") + Str("") + Int(5) + Char('B') + Uint(8) + Uint(1) + Uint(9) + Uint(1)
    + Uint(0) + Uint(1) + Uint(0) + Uint(4) + Uint(1) + Uint(1);

void FillKeypad(CZicResponseItems* p)
{
    // Special codes are signed here: kKeypad writes them with Int and their values with Uint.
    auto& r = dynamic_cast<CZicKeypadItems&>(*p);
    r.m_Specials = { { { -1, 0x10 }, { -2, 0x20 }, { -3, 0 }, { 0, 0 }, { 0, 0 } } };
    r.m_strMask = QStringLiteral("###");
}
const QByteArray kKeypad = Int(-1) + Uint(0x10) + Int(-2) + Uint(0x20) + Int(-3) + Uint(0) + Int(0) + Uint(0)
    + Int(0) + Uint(0) + Str("###");

// A pattern response is filled through CZicKeypadItems, so its record is the keypad layout with a
// different mask.
void FillPattern(CZicResponseItems* p)
{
    FillKeypad(p);
    dynamic_cast<CZicKeypadItems&>(*p).m_strMask = QStringLiteral("AA-99");
}
// Matches kKeypad byte for byte except the mask string.
const QByteArray kPattern = Int(-1) + Uint(0x10) + Int(-2) + Uint(0x20) + Int(-3) + Uint(0) + Int(0) + Uint(0)
    + Int(0) + Uint(0) + Str("AA-99");

void FillSpin(CZicResponseItems* p)
{
    // Each part is stored as label, DWORD flags, text and Uint. The fifth member, nExtra, is not
    // in the spin bytes and stays 0 here.
    auto& r = dynamic_cast<CZicSpinItems&>(*p);
    r.m_Specials = { { { 98, 1 }, { 99, 2 }, { 0, 0 }, { 0, 0 }, { 0, 0 } } };
    r.m_Parts = { { QStringLiteral("Year"), 0x400, QStringLiteral("2000"), 9, 0 },
        { QStringLiteral("Month"), 0, QString(), 3, 0 } };
}
// The five special pairs, the part count 2, then the two parts. SpinExtra reuses these bytes and
// appends one Uint per part after all the parts, 1900 then 12.
const QByteArray kSpinFields = Int(98) + Uint(1) + Int(99) + Uint(2) + Int(0) + Uint(0) + Int(0) + Uint(0)
    + Int(0) + Uint(0) + Uint(2) + Str("Year") + Dword(0x400) + Str("2000") + Uint(9) + Str("Month")
    + Dword(0) + Str("") + Uint(3);

void FillSpinExtra(CZicResponseItems* p)
{
    // FillSpin casts to CZicSpinItems and then this casts to CZicSpinExtraItems, so both casts
    // must succeed on the one object.
    FillSpin(p);
    auto& r = dynamic_cast<CZicSpinExtraItems&>(*p);
    r.m_Parts[0].nExtra = 1900;
    r.m_Parts[1].nExtra = 12;
}

void FillSlide(CZicResponseItems* p)
{
    // The first two points are the scale's ends (1 and 7) and Mid is the only inner point. The
    // stored inner count is therefore 3 − 2 = 1. The cell width is (7 − 1) / (7 − 1) = 1.
    auto& r = dynamic_cast<CZicSlideItems&>(*p);
    r.m_nCells = 7;
    r.m_dwFlags = 0x4001;
    // A scale holds only three special pairs, where other kinds hold five.
    r.m_Points = { CListButton(1, QStringLiteral("Low")), CListButton(7, QStringLiteral("High")),
        CListButton(4, QStringLiteral("Mid")) };
    r.m_Specials = { { { -1, 1 }, { -2, 1 }, { -3, 1 } } };
}
// Cells, inner point count (3 points - the two ends), flags, points (code, label), 3 pairs.
const QByteArray kSlide = Uint(7) + Uint(1) + Dword(0x4001) + Int(1) + Str("Low") + Int(7) + Str("High")
    + Int(4) + Str("Mid") + Int(-1) + Uint(1) + Int(-2) + Uint(1) + Int(-3) + Uint(1);

void FillText(CZicResponseItems* p)
{
    // Text specials are keyed by strings. The fifth key é is stored as the two UTF-8 bytes C3 A9
    // in kText.
    auto& r = dynamic_cast<CZicTextItems&>(*p);
    r.m_Specials = { { { QStringLiteral("DK"), 1 }, { QStringLiteral("RF"), 2 }, { QString(), 0 },
        { QString(), 0 }, { QStringLiteral("\u00e9"), 5 } } };
    // The display width is the last field of the record.
    r.m_nDisplayChars = 40;
}
const QByteArray kText = Str("DK") + Uint(1) + Str("RF") + Uint(2) + Str("") + Uint(0) + Str("") + Uint(0)
    + Str("\xC3\xA9") + Uint(5) + Uint(40);

void FillOrder(CZicResponseItems* p)
{
    // Ranks 1 to 2 over two topics, which are stored in the same layout as list choices.
    auto& r = dynamic_cast<CZicOrderItems&>(*p);
    r.m_nMinRank = 1;
    r.m_nMaxRank = 2;
    r.m_Topics = { Choice(1, "Red", "r.wav", -1, 'A'), Choice(2, "Blue", "", 3, 'B') };
    r.m_Specials = { { { 8, 1 }, { 9, 1 }, { 0, 1 } } };
}
// The topic count Uint(2) comes before the minimum and maximum ranks.
const QByteArray kOrder = Uint(2) + Uint(1) + Uint(2) + Int(1) + Str("Red") + Str("r.wav") + Int(-1)
    + Char('A') + Int(2) + Str("Blue") + Str("") + Int(3) + Char('B') + Uint(8) + Uint(1) + Uint(9) + Uint(1)
    + Uint(0) + Uint(1);

// Nine cases across the eight response records: Pattern reuses the keypad layout under its own
// kind code, and SpinExtra is the spin bytes plus one Uint per part.
const ResponseCase kResponseCases[] = {
    { "Buttons", ZIC_RESP_BUTTONS, FillButtons, kButtons },
    { "List", ZIC_RESP_LIST, FillList, kList },
    { "Keypad", ZIC_RESP_KEYPAD, FillKeypad, kKeypad },
    { "Spin", ZIC_RESP_SPIN, FillSpin, kSpinFields },
    { "Slide", ZIC_RESP_SLIDE, FillSlide, kSlide },
    { "Text", ZIC_RESP_TEXT, FillText, kText },
    { "SpinExtra", ZIC_RESP_SPIN_EXTRA, FillSpinExtra, kSpinFields + Uint(1900) + Uint(12) },
    { "Order", ZIC_RESP_ORDER, FillOrder, kOrder },
    { "Pattern", ZIC_RESP_PATTERN, FillPattern, kPattern },
};

void MakeQuestion(const ResponseCase& c, CZicDataItems& q)
{
    FillQuestion(q);
    CZicResponseItems* p = q.SetResponseItems(c.nKind);
    // ASSERT in a void helper returns from this helper only. The test is still marked failed, but
    // it goes on with an incomplete question.
    ASSERT_NE(p, nullptr);
    c.fill(p);
    // ParseData copies the question's next distance into the response record, so the expected
    // object must hold the same value for operator== to match.
    p->m_nNext = q.m_nNext;
}

QByteArray QuestionBytes(const ResponseCase& c)
{
    // The complete stored form of a version-5 question: lead word, head, response fields and tail.
    return Hex(kQuestionLead) + QuestionHead(c.nKind) + c.bytes + QuestionTail();
}

class QuestionRecord : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(QuestionRecord, WritesTheDocumentedBytes)
{
    CZicDataItems q;
    MakeQuestion(GetParam(), q);
    CBlock block;
    // Dump turns both sides into readable hex, so a mismatch shows where the bytes differ.
    ASSERT_TRUE(q.PackData(&block));
    EXPECT_EQ(Dump(Stored(block)), Dump(QuestionBytes(GetParam())));
}

TEST_P(QuestionRecord, ReadsTheDocumentedBytes)
{
    CZicDataItems expected;
    MakeQuestion(GetParam(), expected);
    const QByteArray bytes = QuestionBytes(GetParam());
    CBlock block;
    Load(block, bytes);
    CZicDataItems q;
    ASSERT_TRUE(q.ParseData(&block, false));
    EXPECT_TRUE(q == expected);
    EXPECT_EQ(q.GetResponseItems()->GetResponseKind(), GetParam().nKind);
    // The question's next distance travels into the response record.
    EXPECT_EQ(q.GetResponseItems()->m_nNext, 2u);
    // The reader must consume exactly the record: no byte left over and none read past the end.
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(bytes.size()));
}

// Overrides fields with values the documented bytes don't cover: RTF text with non-Latin-1
// characters, a negative variable index and every flag bit set.
TEST_P(QuestionRecord, RoundTripKeepsEveryField)
{
    CZicDataItems written;
    MakeQuestion(GetParam(), written);
    written.m_strQuestion = QStringLiteral("{\\rtf1 \u20ac \u00e9}");
    written.m_nVarIndex = -5;
    written.m_dwFlags = 0xFFFFFFFF;
    CBlock block;
    ASSERT_TRUE(written.PackData(&block));
    // PackData leaves the position at the end, so it is rewound before reading.
    block.SetPosition(0);
    CZicDataItems read;
    ASSERT_TRUE(read.ParseData(&block, false));
    EXPECT_TRUE(read == written);
    EXPECT_EQ(read.GetStoredVersion(), CZicDataItems::VERSION);
}

// Every shorter prefix of the record is missing a required field.
TEST_P(QuestionRecord, EveryTruncationFails)
{
    // n runs from 0 (an empty block) to one byte short of the full record, so every proper prefix
    // is tried.
    const QByteArray bytes = QuestionBytes(GetParam());
    for (int n = 0; n < bytes.size(); ++n) {
        CBlock block;
        Load(block, bytes.left(n));
        CZicDataItems q;
        EXPECT_FALSE(q.ParseData(&block, false)) << "cut at " << n;
    }
}

// Damage at any byte either fails the read or gives a record that stores again.
TEST_P(QuestionRecord, DamagedBytesNeverGiveAnUnwritableRecord)
{
    // Each byte is set in turn to 0x00, 0xFF, 0x80 and its own value with the low bit flipped. A
    // failed read is acceptable, but a successful one must pack again, so the reader never accepts
    // a record the writer would refuse.
    const QByteArray bytes = QuestionBytes(GetParam());
    for (int i = 0; i < bytes.size(); ++i) {
        for (int v : { 0x00, 0xFF, 0x80, (bytes[i] ^ 0x01) & 0xFF }) {
            QByteArray damaged = bytes;
            damaged[i] = static_cast<char>(v);
            CBlock block;
            Load(block, damaged);
            CZicDataItems q;
            if (q.ParseData(&block, false)) {
                CBlock out;
                EXPECT_TRUE(q.PackData(&out)) << "byte " << i << " = " << v;
            }
        }
    }
}

// The name lambda turns each case's name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Kinds, QuestionRecord, ::testing::ValuesIn(kResponseCases),
    [](const ::testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

// ---- older and later versions ----

struct OldVersionCase
{
    const char* name;
    WORD wVersion;
    QByteArray tail; // what follows the button record's fixed fields
    // False only for V1, whose button record ends without the two texts.
    bool bTexts; // the two further texts are read
    // The picture and its flags are present from V3 on.
    bool bPicture;
    // The question number is present only in V5.
    bool bNumber;
};

// The button record without its two further texts.
const QByteArray kButtonsFixed = Uint(8) + Uint(0x10) + Uint(9) + Uint(0x20) + Uint(10) + Uint(0x40) + Uint(0)
    + Uint(0) + Uint(0) + Uint(0) + Uint(0) + Char('Y') + Str("Yes") + Uint(1) + Char('N') + Str("No");
// The two button texts that every version except V1 stores.
const QByteArray kTexts = Str("y.wav") + Str("n.wav");

class QuestionOldVersion : public ::testing::TestWithParam<OldVersionCase>
{
};

TEST_P(QuestionOldVersion, ReadsTheFieldsOfItsVersion)
{
    const OldVersionCase& c = GetParam();
    CBlock block;
    // Lead(1, version) gives the lead word for kind 1 at that version, so one head and button
    // record serve all six cases.
    Load(block, Lead(1, c.wVersion) + QuestionHead(ZIC_RESP_BUTTONS) + kButtonsFixed + c.tail);
    CZicDataItems q;
    ASSERT_TRUE(q.ParseData(&block, false));
    EXPECT_EQ(q.GetStoredVersion(), c.wVersion);
    auto* p = dynamic_cast<CZicButtonItems*>(q.GetResponseItems());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_Buttons[1].strLabel, QStringLiteral("No"));
    // Fields a version doesn't store must keep their empty or zero defaults.
    EXPECT_EQ(p->m_strTexts[0], c.bTexts ? QStringLiteral("y.wav") : QString());
    EXPECT_EQ(q.m_strPicture, c.bPicture ? QStringLiteral("p.bmp") : QString());
    EXPECT_EQ(q.m_dwPictureFlags, c.bPicture ? 0x12u : 0u);
    EXPECT_EQ(q.m_nQuestionNumber, c.bNumber ? 7u : 0u);
    // Reaching exactly the end shows that each version reads only the fields it stores.
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
}

INSTANTIATE_TEST_SUITE_P(Versions, QuestionOldVersion,
    ::testing::Values(OldVersionCase { "V0", 0, kTexts, true, false, false },
        OldVersionCase { "V1", 1, {}, false, false, false },
        OldVersionCase { "V2", 2, kTexts, true, false, false },
        OldVersionCase { "V3", 3, kTexts + Str("p.bmp") + Dword(0x12), true, true, false },
        OldVersionCase { "V4", 4, kTexts + Str("p.bmp") + Dword(0x12), true, true, false },
        OldVersionCase { "V5", 5, kTexts + QuestionTail(), true, true, true }),
    [](const ::testing::TestParamInfo<OldVersionCase>& info) { return std::string(info.param.name); });

TEST(QuestionRecordRules, LaterVersionIsRefusedWithItsMessage)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CBlock block;
    // This lead differs from kQuestionLead only in the version half, 6 instead of 5. The record
    // that follows is otherwise valid.
    Load(block, Hex("06 B2 04 00 06 00 01 00") + QuestionHead(ZIC_RESP_KEYPAD) + kKeypad + QuestionTail());
    CZicDataItems q;
    // With true as the second argument, ParseData reports the refusal through the prompt, and the
    // scope routes that message into prompt.Texts().
    EXPECT_FALSE(q.ParseData(&block, true));
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_EQ(prompt.Texts().at(0), QString::fromLatin1(MSG_ITEM_LATER_VERSION));
}

// The kind half of the lead word carries no meaning for control-file items.
TEST(QuestionRecordRules, KindHalfOfTheLeadIsNotTested)
{
    CBlock block;
    // The kind half is 34 12, which is 0x1234 little-endian. GetKind returns it unchanged while
    // GetItemKind stays 1.
    Load(block, Hex("06 B2 04 00 05 00 34 12") + QuestionHead(ZIC_RESP_KEYPAD) + kKeypad + QuestionTail());
    CZicDataItems q;
    ASSERT_TRUE(q.ParseData(&block, false));
    EXPECT_EQ(q.GetKind(), 0x1234);
    EXPECT_EQ(q.GetItemKind(), 1u);
}

TEST(QuestionRecordRules, UnknownResponseKindFails)
{
    // These three codes have no response record, so the read fails even though valid keypad bytes
    // follow.
    for (UINT nKind : { 0u, 10u, 0xFFFFFFFFu }) {
        CBlock block;
        Load(block, Hex(kQuestionLead) + QuestionHead(nKind) + kKeypad + QuestionTail());
        CZicDataItems q;
        EXPECT_FALSE(q.ParseData(&block, false)) << nKind;
    }
}

TEST(QuestionRecordRules, WritingNeedsAResponseRecordOfItsKind)
{
    CZicDataItems q;
    FillQuestion(q);
    CBlock none;
    // A question with no response record can't be written.
    EXPECT_FALSE(q.PackData(&none));
    q.SetResponseItems(ZIC_RESP_LIST);
    // The record is a list but the kind field says text. The writer refuses the mismatch instead
    // of storing a list under a text kind.
    q.m_nResponseKind = ZIC_RESP_TEXT;
    CBlock other;
    EXPECT_FALSE(q.PackData(&other));
}

TEST(QuestionRecordRules, ScaleWithoutItsTwoEndsIsNotWritten)
{
    CZicDataItems q;
    FillQuestion(q);
    auto* p = dynamic_cast<CZicSlideItems*>(q.SetResponseItems(ZIC_RESP_SLIDE));
    // One point gives no second end, so the scale has no valid range.
    p->m_Points = { CListButton(1, QStringLiteral("Low")) };
    CBlock block;
    EXPECT_FALSE(q.PackData(&block));
}

// ---- list choices with fields missing ----

struct ChoiceCase
{
    const char* name;
    QByteArray choices; // two choices as stored
    CListButton first;
    CListButton second;
};

class ListChoiceForms : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ListChoiceForms, MissingFieldsTakeTheirDefaults)
{
    const QByteArray specials
        = Uint(8) + Uint(1) + Uint(9) + Uint(1) + Uint(0) + Uint(1) + Uint(0) + Uint(4) + Uint(1) + Uint(1);
    // The list head is type 0 (pick-one), text-only 1, check word 0 and two choices. The specials
    // equal kList's.
    CBlock block;
    Load(block,
        Hex(kQuestionLead) + QuestionHead(ZIC_RESP_LIST) + Int(0) + Int(1) + Int(0) + Uint(2)
            + GetParam().choices + specials + QuestionTail());
    CZicDataItems q;
    ASSERT_TRUE(q.ParseData(&block, false));
    auto* p = dynamic_cast<CZicListItems*>(q.GetResponseItems());
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->m_Choices.size(), 2u);
    // On failure, the streamed key code shows which key the reader produced.
    EXPECT_TRUE(p->m_Choices[0] == GetParam().first) << int { p->m_Choices[0].m_chKey.unicode() };
    EXPECT_TRUE(p->m_Choices[1] == GetParam().second);
    // The fourth special's value and the question number are read only after both choices. A
    // reader that lost its place over a missing field would fail here.
    EXPECT_EQ(p->m_Specials[3].nValue, 4u);
    EXPECT_EQ(q.m_nQuestionNumber, 7u);
}

// In KeyLetterMissing, the first choice's picture is followed straight by the next choice's code,
// and the missing key becomes a space. In KeyLetterWithoutACharacter, an empty key field and a
// four-byte one both give a space. In LastKeyLetterMissing, the specials follow the last picture
// directly. In OldCharTag, the one byte 0xE9 under the other tag reads as U+00E9.
INSTANTIATE_TEST_SUITE_P(Cases, ListChoiceForms,
    ::testing::Values(
        ChoiceCase { "KeyLetterMissing",
            Int(1) + Str("One") + Str("x") + Int(2) + Int(2) + Str("Two") + Str("") + Int(-1) + Char('B'),
            Choice(1, "One", "x", 2, ' '), Choice(2, "Two", "", -1, 'B') },
        ChoiceCase { "KeyLetterWithoutACharacter",
            Int(1) + Str("One") + Str("x") + Int(2) + Hex("0D B2 00 00") + Int(2) + Str("Two") + Str("")
                + Int(-1) + Hex("0D B2 04 00 F0 9F 98 80"),
            Choice(1, "One", "x", 2, ' '), Choice(2, "Two", "", -1, ' ') },
        ChoiceCase { "LastKeyLetterMissing",
            Int(1) + Str("One") + Str("") + Int(-1) + Char('A') + Int(2) + Str("Two") + Str("t") + Int(4),
            Choice(1, "One", "", -1, 'A'), Choice(2, "Two", "t", 4, ' ') },
        ChoiceCase { "OldCharTag",
            Int(1) + Str("One") + Str("") + Int(-1) + Hex("03 B2 01 00 E9") + Int(2) + Str("Two") + Str("")
                + Int(-1) + Char('Z'),
            Choice(1, "One", "", -1, u'\u00e9'), Choice(2, "Two", "", -1, 'Z') }),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// ---- counts from the file ----

std::atomic<bool> g_bWatching { false };
// The largest single allocation size seen while g_bWatching is set.
std::atomic<std::size_t> g_nLargest { 0 };

void OnMalloc(const volatile void*, std::size_t n)
{
    // The pointer is ignored; only the size is compared.
    if (g_bWatching.load() && n > g_nLargest.load())
        g_nLargest.store(n);
}
// The installer takes a free hook as well, but frees don't matter to this check.
void OnFree(const volatile void*)
{
}

struct CountCase
{
    const char* name;
    UINT nKind;
    // A count in the response record that claims more items than the bytes left could hold.
    QByteArray bytes; // the response record, its count too large for the bytes left
};

class QuestionCounts : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(QuestionCounts, AreCheckedBeforeAnythingIsSized)
{
    // The weak declaration leaves the installer null when the sanitizer allocator isn't linked in.
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "needs the sanitizer allocator";
    // The static local means the hooks are installed once for all cases in the process. A nonzero
    // result counts as success here.
    static const bool bInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(bInstalled);

    CBlock block;
    Load(block, Hex(kQuestionLead) + QuestionHead(GetParam().nKind) + GetParam().bytes + QuestionTail());
    CZicDataItems q;
    // Watching covers only ParseData, so allocations made while loading the block or building the
    // question don't count.
    g_nLargest = 0;
    g_bWatching = true;
    const bool bRead = q.ParseData(&block, false);
    g_bWatching = false;
    EXPECT_FALSE(bRead);
    // No allocation may reach 64 KiB. A count of 0xFFFFFFFF choices must be refused before any
    // container is sized for it.
    EXPECT_LT(g_nLargest.load(), std::size_t { 64 * 1024 });
}

// Five zero special pairs, so the spin cases reach the part count.
const QByteArray kFiveInts
    = Int(0) + Uint(0) + Int(0) + Uint(0) + Int(0) + Uint(0) + Int(0) + Uint(0) + Int(0) + Uint(0);

// ListOneTooMany claims 3 choices but holds two and part of a third. In SlideWrapsPastZero, the
// inner count 0xFFFFFFFE plus the two ends is 2^32, which wraps a 32-bit count to 0. Order claims
// 0x10000000 topics, and both spin kinds claim 0x7FFFFFFF parts.
INSTANTIATE_TEST_SUITE_P(Cases, QuestionCounts,
    ::testing::Values(CountCase { "List", ZIC_RESP_LIST, Int(0) + Int(1) + Int(0) + Uint(0xFFFFFFFF) },
        CountCase { "ListOneTooMany", ZIC_RESP_LIST,
            Int(0) + Int(1) + Int(0) + Uint(3) + Int(1) + Str("a") + Int(2) + Str("b") + Int(3) },
        CountCase { "Slide", ZIC_RESP_SLIDE, Uint(5) + Uint(0xFFFFFFFF) + Dword(0) },
        CountCase { "SlideWrapsPastZero", ZIC_RESP_SLIDE, Uint(5) + Uint(0xFFFFFFFE) + Dword(0) },
        CountCase { "Order", ZIC_RESP_ORDER, Uint(0x10000000) + Uint(1) + Uint(1) },
        CountCase { "Spin", ZIC_RESP_SPIN, kFiveInts + Uint(0x7FFFFFFF) },
        CountCase { "SpinExtra", ZIC_RESP_SPIN_EXTRA, kFiveInts + Uint(0x7FFFFFFF) }),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// ---- damaged records ----

struct DamageCase
{
    const char* name;
    // Whole stored bytes, lead word included where present.
    QByteArray bytes;
};

class QuestionDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(QuestionDamage, FailsWithTheProcessingMessage)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CBlock block;
    Load(block, GetParam().bytes);
    CZicDataItems q;
    // Each damaged record must fail with exactly one message, the processing error, and never the
    // later-version one.
    EXPECT_FALSE(q.ParseData(&block, true));
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_EQ(prompt.Texts().at(0), QString::fromLatin1(MSG_ITEM_PROCESS_ERROR));
}

// LeadOfWrongTag differs from kQuestionLead only in its first byte. StringRunsPastTheEnd's
// question text claims more bytes than the block holds. FieldOfWrongType stores the variable index
// as a string. ResponseOfAnotherKind puts keypad bytes under a list kind.
// KeyLetterRunsPastTheEnd's last key field claims more than the one byte left.
INSTANTIATE_TEST_SUITE_P(Cases, QuestionDamage,
    ::testing::Values(DamageCase { "NoLeadWord", QuestionHead(ZIC_RESP_KEYPAD) + kKeypad + QuestionTail() },
        DamageCase {
            "LeadOfWrongTag", Hex("04 B2 04 00 05 00 01 00") + QuestionHead(ZIC_RESP_KEYPAD) + kKeypad },
        DamageCase { "StringRunsPastTheEnd", Hex(kQuestionLead) + Hex("0E B2 FF 7F 41 42") },
        DamageCase { "FieldOfWrongType",
            Hex(kQuestionLead) + Str("Q") + Str("p") + Str("4") + Uint(3) + Str("") + Uint(1) + Dword(0) },
        DamageCase { "ResponseOfAnotherKind",
            Hex(kQuestionLead) + QuestionHead(ZIC_RESP_LIST) + kKeypad + QuestionTail() },
        DamageCase { "KeyLetterRunsPastTheEnd",
            Hex(kQuestionLead) + QuestionHead(ZIC_RESP_LIST) + Int(0) + Int(1) + Int(0) + Uint(1) + Int(1)
                + Str("a") + Str("") + Int(-1) + Hex("0D B2 06 00 41") }),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace

// A check-all answer is kept as a 32-bit mask, one bit per choice: a longer
// check-all list is refused when written and when read, a pick-one list is not.
TEST(QuestionRecordRules, CheckAllListLongerThanTheAnswerMaskIsRefused)
{
    // Builds a list of nChoices choices with codes 1 to n and labels C1 to Cn.
    const auto make = [](int nListType, int nChoices) {
        auto q = std::make_unique<CZicDataItems>();
        auto* p = dynamic_cast<CZicListItems*>(q->SetResponseItems(ZIC_RESP_LIST));
        p->m_nListType = nListType;
        for (int i = 0; i < nChoices; ++i)
            p->m_Choices.emplace_back(i + 1, QStringLiteral("C%1").arg(i + 1));
        return q;
    };
    // Check-all at 32 choices fits the mask and at 33 is refused. Pick-one at 33 is accepted.
    for (const auto& [nType, nChoices, bOk] :
        std::vector<std::tuple<int, int, bool>> { { 1, 32, true }, { 1, 33, false }, { 0, 33, true } }) {
        auto q = make(nType, nChoices);
        CBlock block;
        EXPECT_EQ(q->PackData(&block), bOk) << nType << " " << nChoices;
    }

    // The same bytes as a pick-one list of 33 with the list type turned to check-all.
    auto pick = make(0, 33);
    CBlock block;
    ASSERT_TRUE(pick->PackData(&block));
    QByteArray bytes = Stored(block);
    // The list head of type 0, text-only 1, check word 0 and count 33.
    const QByteArray head = fx::Int(0) + fx::Int(1) + fx::Int(0) + fx::Uint(33);
    const qsizetype at = bytes.indexOf(head);
    ASSERT_GE(at, 0);
    // The head must occur exactly once, so the replacement below changes the list type and nothing
    // else.
    ASSERT_EQ(bytes.indexOf(head, at + 1), -1);
    // Int(1) has the same size as Int(0), so no later field moves and only the list type changes.
    bytes.replace(at, fx::Int(0).size(), fx::Int(1));
    CBlock damaged;
    Load(damaged, bytes);
    CZicDataItems read;
    EXPECT_FALSE(read.ParseData(&damaged, false));
}

// A scale's cell width is (last end - first end) / (cells - 1); the screen
// divides by it, so a record that makes it 0 is refused when read.
struct SlideStepCase
{
    const char* name;
    UINT nCells;
    int nFirst;
    int nLast;
    // Whether ParseData should accept the scale.
    bool bRead;
};

class SlideStep : public ::testing::TestWithParam<SlideStepCase>
{
};

TEST_P(SlideStep, ZeroCellWidthIsRefused)
{
    const SlideStepCase& c = GetParam();
    // Zero inner points, so the two ends alone set the width.
    const QByteArray slide = fx::Uint(c.nCells) + fx::Uint(0) + fx::Dword(0) + fx::Int(c.nFirst)
        + fx::Str("Low") + fx::Int(c.nLast) + fx::Str("High") + fx::Int(-1) + fx::Uint(1) + fx::Int(-2)
        + fx::Uint(1) + fx::Int(-3) + fx::Uint(1);
    const QByteArray bytes = Hex(kQuestionLead) + QuestionHead(ZIC_RESP_SLIDE) + slide + QuestionTail();
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CBlock block;
    Load(block, bytes);
    CZicDataItems q;
    EXPECT_EQ(q.ParseData(&block, false), c.bRead);
}

// For 7 cells from 1 to 7, the width is 6 / 6 = 1. For 4 cells from 0 to 5, it is 5 / 3 = 1 after
// rounding down. For the whole int range with 3 cells, 4294967295 / 2 = 2147483647, which needs a
// range wider than int. For 8 cells from 1 to 7, it is 6 / 7 = 0. Equal ends give 0 / 4 = 0. With
// 0xFFFFFFFF cells, it is 100 / 0xFFFFFFFE = 0. Zero or one cell leaves nothing to divide by.
INSTANTIATE_TEST_SUITE_P(Cases, SlideStep,
    ::testing::Values(SlideStepCase { "SevenCellsOneToSeven", 7, 1, 7, true },
        SlideStepCase { "TwoCells", 2, 0, 1, true }, SlideStepCase { "WidthRoundsDownToOne", 4, 0, 5, true },
        SlideStepCase { "WholeIntRange", 3, -2147483647 - 1, 2147483647, true },
        SlideStepCase { "NoCells", 0, 1, 7, false }, SlideStepCase { "OneCell", 1, 1, 7, false },
        SlideStepCase { "MoreCellsThanValues", 8, 1, 7, false },
        SlideStepCase { "EqualEnds", 5, 3, 3, false },
        SlideStepCase { "ManyCellsWrapNothing", 0xFFFFFFFF, 0, 100, false }),
    [](const ::testing::TestParamInfo<SlideStepCase>& info) { return std::string(info.param.name); });
