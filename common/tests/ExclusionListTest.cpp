// Tests of CExclusionList: the subset block's layout, its bounded reader, and status, copy and comparison.
#include "common/ExclusionList.h"
#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Packs the list into a block that grows as it is written (GROW_RECORD) and returns the bytes
// written. PackProps' result goes to pOk when one is given, and the bytes are returned even when
// packing failed.
QByteArray Packed(const CExclusionList& list, bool* pOk = nullptr)
{
    CBlock block(GROW_RECORD);
    const bool ok = list.PackProps(&block);
    if (pOk)
        *pOk = ok;
    return QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
}

// A block holding `bytes`, positioned at its start, as a reader finds it.
void Load(CBlock& block, const QByteArray& bytes)
{
    // The bytes are written in storing mode, then the block is rewound and switched to reading, so
    // ParseProps meets them as stored data.
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    block.SetStoring(false);
}

// Collects every index below GetCount for which Exclude returns nonzero.
std::set<int> Excluded(const CExclusionList& list)
{
    std::set<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.Exclude(i))
            out.insert(i);
    return out;
}

// Besides requiring ParseProps to succeed, checks that the reader stopped exactly at the end of
// the bytes. A reader that stops short or runs past the layout fails here, not just one whose
// values are wrong.
CExclusionList Parsed(const QByteArray& bytes, bool bSkipTexts = false)
{
    CBlock block;
    Load(block, bytes);
    CExclusionList list;
    EXPECT_TRUE(list.ParseProps(&block, bSkipTexts)) << vektest::Dump(bytes);
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(bytes.size()));
    return list;
}

// 17 variables, 0, 15 and 16 excluded, version 2, name "Core", label "Main".
const char* const kSeventeen = "04 B2 04 00 02 00 00 00"
                               "0E B2 04 00 43 6F 72 65"
                               "0E B2 04 00 4D 61 69 6E"
                               "04 B2 04 00 11 00 00 00"
                               "04 B2 04 00 02 00 00 00"
                               "04 B2 04 00 01 80 00 00"
                               "04 B2 04 00 00 80 00 00";

} // namespace

// The source declares 17 variables with two words, none excluded, and empty name and label. After
// setting name, label and three flags by hand, PackProps must produce kSeventeen byte for byte.
TEST(ExclusionListBlock, SeventeenVariablesPackIntoTwoWords)
{
    // Seventeen variables, none excluded, unnamed; the three are then set by hand.
    CBlock source;
    Load(source,
        vektest::Hex("04 B2 04 00 02 00 00 00 08 B2 00 00 08 B2 00 00"
                     "04 B2 04 00 11 00 00 00 04 B2 04 00 02 00 00 00"
                     "04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00"));
    CExclusionList list;
    ASSERT_TRUE(list.ParseProps(&source));
    ASSERT_EQ(list.GetCount(), 17);
    EXPECT_TRUE(Excluded(list).empty());
    list.SetName(QStringLiteral("Core"));
    list.SetLabel(QStringLiteral("Main"));
    // Indexes 0 and 15 lie in the first word and 16 in the second, since 17 variables take two
    // words of 16.
    list.SetStatus(true, 0);
    list.SetStatus(true, 15);
    list.SetStatus(true, 16);

    bool ok = false;
    const QByteArray bytes = Packed(list, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(vektest::Dump(bytes), vektest::Dump(vektest::Hex(kSeventeen)));
}

// Initialize builds the list from the dictionary: one entry per variable, excluded where
// VARFLAG_EXPORT_EXCLUDED is set, with the dictionary's version index 2. The result packs to the
// same bytes as the hand-made list.
TEST(ExclusionListBlock, ADictionarysExportFlagsGiveTheSameBlock)
{
    CVekVersDict dict;
    dict.SetVersIndex(2);
    for (int i = 0; i < 17; ++i) {
        CVekVar* pVar = dict.AddVar();
        ASSERT_NE(pVar, nullptr);
        pVar->m_dwFlags = 0x1;
        if (i == 0 || i == 15 || i == 16)
            pVar->m_dwFlags |= VARFLAG_EXPORT_EXCLUDED;
    }
    CExclusionList list;
    list.Initialize(&dict);
    list.SetName(QStringLiteral("Core"));
    list.SetLabel(QStringLiteral("Main"));
    EXPECT_EQ(vektest::Dump(Packed(list)), vektest::Dump(vektest::Hex(kSeventeen)));
}

// Parsing kSeventeen restores every field its comment lists. HasHiddenTexts stays false because
// name and label were read as plain text.
TEST(ExclusionListBlock, TheFixtureReadsBack)
{
    const CExclusionList list = Parsed(vektest::Hex(kSeventeen));
    EXPECT_EQ(list.GetVersion(), 2);
    EXPECT_EQ(list.GetName(), QStringLiteral("Core"));
    EXPECT_EQ(list.GetLabel(), QStringLiteral("Main"));
    EXPECT_EQ(list.GetCount(), 17);
    EXPECT_EQ(Excluded(list), (std::set<int> { 0, 15, 16 }));
    EXPECT_FALSE(list.HasHiddenTexts());
}

// The count is 17 but the second word has all 16 bits set. Only index 16 is in range, so the other
// 15 bits are dropped on reading, and packing writes that word with just the one bit.
TEST(ExclusionListBlock, BitsPastTheCountAreIgnoredOnReadingAndZeroOnWriting)
{
    const CExclusionList list = Parsed(vektest::Hex("04 B2 04 00 00 00 00 00 08 B2 00 00 08 B2 00 00"
                                                    "04 B2 04 00 11 00 00 00 04 B2 04 00 02 00 00 00"
                                                    "04 B2 04 00 00 00 00 00 04 B2 04 00 FF FF 00 00"));
    EXPECT_EQ(Excluded(list), (std::set<int> { 16 }));
    const QByteArray bytes = Packed(list);
    EXPECT_EQ(vektest::Dump(bytes.right(8)), "04 b2 04 00 00 80 00 00");
}

// A declared variable count and the word count the block gives for it.
struct CountCase
{
    const char* name;
    UINT count;
    UINT words;
};

class ExclusionListCounts : public ::testing::TestWithParam<CountCase>
{
};

// Every word is set to 1, which marks index 16k+15 of word k. That index is kept only when it lies
// below the count. With count 17, word 0 marks 15 and word 1 would mark 31, which is out of range,
// so 31 is dropped and repacking writes 0 for word 1.
TEST_P(ExclusionListCounts, WordCountIsTheCountInSixteens)
{
    const CountCase& c = GetParam();
    QByteArray bytes = vektest::Hex("04 B2 04 00 00 00 00 00 08 B2 00 00 08 B2 00 00");
    auto putUint = [&](UINT v) {
        bytes += vektest::Hex("04 B2 04 00");
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    putUint(c.count);
    putUint(c.words);
    // The header is kept so that the expected packed bytes can be rebuilt on it with the corrected
    // words.
    const QByteArray head = bytes;
    // Every word asks for its last variable; a short last word has none there.
    for (UINT k = 0; k < c.words; ++k)
        putUint(0x0001);
    CExclusionList list = Parsed(bytes);
    ASSERT_EQ(list.GetCount(), static_cast<int>(c.count));
    std::set<int> expected;
    bytes = head;
    for (UINT k = 0; k < c.words; ++k) {
        const bool bThere = 16 * k + 15 < c.count;
        if (bThere)
            expected.insert(static_cast<int>(16 * k + 15));
        putUint(bThere ? 0x0001 : 0);
    }
    EXPECT_EQ(Excluded(list), expected);
    EXPECT_EQ(vektest::Dump(Packed(list)), vektest::Dump(bytes));
}

INSTANTIATE_TEST_SUITE_P(Counts, ExclusionListCounts,
    ::testing::Values(CountCase { "none", 0, 0 }, CountCase { "one", 1, 1 }, CountCase { "sixteen", 16, 1 },
        CountCase { "seventeen", 17, 2 }, CountCase { "thirtytwo", 32, 2 },
        CountCase { "thirtythree", 33, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

// A byte layout that ParseProps must reject, read with or without skipping texts.
struct BadBlock
{
    const char* name;
    const char* hex;
    bool skipTexts;
};

class ExclusionListRefuses : public ::testing::TestWithParam<BadBlock>
{
};

// A rejected block leaves its position at 0, and the list keeps every field it had from
// kSeventeen, so a failed parse changes nothing.
TEST_P(ExclusionListRefuses, AndStaysAsItWas)
{
    CExclusionList list = Parsed(vektest::Hex(kSeventeen));
    CBlock block;
    Load(block, vektest::Hex(GetParam().hex));
    EXPECT_FALSE(list.ParseProps(&block, GetParam().skipTexts));
    EXPECT_EQ(block.GetPosition(), 0u);
    EXPECT_EQ(list.GetName(), QStringLiteral("Core"));
    EXPECT_EQ(list.GetLabel(), QStringLiteral("Main"));
    EXPECT_EQ(list.GetVersion(), 2);
    EXPECT_EQ(list.GetCount(), 17);
    EXPECT_EQ(Excluded(list), (std::set<int> { 0, 15, 16 }));
}

// In words_beyond_the_block, the declared words need far more bytes than the 40 present, so the
// parse must fail instead of reading past the block.
INSTANTIATE_TEST_SUITE_P(Blocks, ExclusionListRefuses,
    ::testing::Values(BadBlock { "empty", "", false },
        BadBlock { "no_label", "04 B2 04 00 00 00 00 00 08 B2 00 00", false },
        BadBlock { "too_few_words_for_the_count",
            "04 B2 04 00 00 00 00 00 08 B2 00 00 08 B2 00 00 04 B2 04 00 11 00 00 00"
            "04 B2 04 00 01 00 00 00 04 B2 04 00 00 80 00 00",
            false },
        BadBlock { "too_many_words_for_the_count",
            "04 B2 04 00 00 00 00 00 08 B2 00 00 08 B2 00 00 04 B2 04 00 01 00 00 00"
            "04 B2 04 00 02 00 00 00 04 B2 04 00 00 80 00 00 04 B2 04 00 00 80 00 00",
            false },
        // A count of 4 billion variables with the matching word count, in 40 bytes.
        BadBlock { "words_beyond_the_block",
            "04 B2 04 00 00 00 00 00 08 B2 00 00 08 B2 00 00 04 B2 04 00 F0 FF FF FF"
            "04 B2 04 00 FF FF FF 0F 04 B2 04 00 00 80 00 00",
            false },
        BadBlock { "last_word_cut",
            "04 B2 04 00 00 00 00 00 08 B2 00 00 08 B2 00 00 04 B2 04 00 11 00 00 00"
            "04 B2 04 00 02 00 00 00 04 B2 04 00 00 80 00 00 04 B2 04 00 00",
            false },
        // Enciphered texts need the key unless they are to be passed over.
        BadBlock { "enciphered_texts_without_key",
            "04 B2 04 00 00 00 00 00 0F B2 03 00 11 22 33 0F B2 01 00 44"
            "04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00",
            false },
        // Passing over takes only texts: a number where the name belongs is damage.
        BadBlock { "number_in_place_of_the_name",
            "04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00 08 B2 00 00"
            "04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00",
            true }),
    [](const auto& info) { return std::string(info.param.name); });

// With skipping on, enciphered name and label are passed over and HasHiddenTexts is set. PackProps
// then refuses, so the unknown texts are never written back as empty strings, and CopyFrom carries
// the flag to the copy.
TEST(ExclusionListBlock, EncipheredTextsArePassedOverAndNeverWrittenEmpty)
{
    const QByteArray bytes = vektest::Hex("04 B2 04 00 01 00 00 00 0F B2 03 00 11 22 33 0F B2 01 00 44"
                                          "04 B2 04 00 11 00 00 00 04 B2 04 00 02 00 00 00"
                                          "04 B2 04 00 01 80 00 00 04 B2 04 00 00 80 00 00");
    const CExclusionList list = Parsed(bytes, true);
    EXPECT_TRUE(list.HasHiddenTexts());
    EXPECT_TRUE(list.GetName().isEmpty());
    EXPECT_TRUE(list.GetLabel().isEmpty());
    // The version still comes from the block, even though both texts were skipped.
    EXPECT_EQ(list.GetVersion(), 1);
    EXPECT_EQ(Excluded(list), (std::set<int> { 0, 15, 16 }));

    bool ok = true;
    Packed(list, &ok);
    EXPECT_FALSE(ok);
    // A copy does not lose the fact that its texts are unknown.
    CExclusionList copy;
    copy.CopyFrom(list);
    EXPECT_TRUE(copy.HasHiddenTexts());
    Packed(copy, &ok);
    EXPECT_FALSE(ok);
}

// Indexes that are negative or not below the count leave count and flags untouched, and Exclude
// returns 0 for them. IncludeAll clears every flag but keeps the count.
TEST(ExclusionListMembers, SetStatusIgnoresIndexesOutsideTheList)
{
    CExclusionList list = Parsed(vektest::Hex(kSeventeen));
    list.SetStatus(true, 17);
    list.SetStatus(true, -1);
    list.SetStatus(true, 1000);
    EXPECT_EQ(list.GetCount(), 17);
    EXPECT_EQ(Excluded(list), (std::set<int> { 0, 15, 16 }));
    list.SetStatus(false, 15);
    list.SetStatus(true, 3);
    EXPECT_EQ(Excluded(list), (std::set<int> { 0, 3, 16 }));
    EXPECT_EQ(list.Exclude(17), 0);
    list.IncludeAll();
    EXPECT_TRUE(Excluded(list).empty());
    EXPECT_EQ(list.GetCount(), 17);
}

// CopyFrom takes count, flags, version and label but leaves the target's own name and offset. The
// copy is therefore still IsSameAs its source.
TEST(ExclusionListMembers, CopyFromTakesCountFlagsVersionAndLabelButNotTheNameOrOffset)
{
    const CExclusionList source = Parsed(vektest::Hex(kSeventeen));
    CExclusionList copy;
    copy.SetName(QStringLiteral("Other"));
    copy.SetOffset(1234);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.GetCount(), 17);
    EXPECT_EQ(copy.GetVersion(), 2);
    EXPECT_EQ(copy.GetLabel(), QStringLiteral("Main"));
    EXPECT_EQ(Excluded(copy), (std::set<int> { 0, 15, 16 }));
    EXPECT_EQ(copy.GetName(), QStringLiteral("Other"));
    EXPECT_EQ(copy.GetOffset(), 1234u);
    EXPECT_TRUE(copy.IsSameAs(source));
}

// IsSameAs ignores the name but compares the label case-sensitively, the flags in either
// direction, and the count: 18 variables with the same excluded indexes are not the same as 17.
TEST(ExclusionListMembers, IsSameAsComparesLabelCountAndFlagsButNotTheName)
{
    const CExclusionList base = Parsed(vektest::Hex(kSeventeen));
    CExclusionList renamed;
    renamed.CopyFrom(base);
    renamed.SetName(QStringLiteral("Elsewhere"));
    EXPECT_TRUE(renamed.IsSameAs(base));

    CExclusionList relabelled;
    relabelled.CopyFrom(base);
    relabelled.SetLabel(QStringLiteral("main"));
    EXPECT_FALSE(relabelled.IsSameAs(base));

    CExclusionList flagged;
    flagged.CopyFrom(base);
    flagged.SetStatus(false, 16);
    EXPECT_FALSE(flagged.IsSameAs(base));
    EXPECT_FALSE(base.IsSameAs(flagged));

    // Same flags set, one variable more.
    CExclusionList longer = Parsed(vektest::Hex("04 B2 04 00 02 00 00 00 0E B2 04 00 43 6F 72 65"
                                                "0E B2 04 00 4D 61 69 6E 04 B2 04 00 12 00 00 00"
                                                "04 B2 04 00 02 00 00 00 04 B2 04 00 01 80 00 00"
                                                "04 B2 04 00 00 80 00 00"));
    EXPECT_EQ(Excluded(longer), Excluded(base));
    EXPECT_FALSE(longer.IsSameAs(base));
}
