// Tests of colour-table entries: defaults by item number, stored form, RTF colour table, comparison.
#include "common/ColorRefItem.h"
#include "common/Block.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Copies the bytes in and rewinds to position 0, so ParseProps starts at the first field.
void LoadBlock(CBlock& block, const QByteArray& bytes)
{
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
}

// Copies only the bytes written so far (GetDataLength), not the whole buffer.
QByteArray Written(const CBlock& block)
{
    return QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
}

// Item 9, foreground 0x00030201 (red 1, green 2, blue 3), background 0x00060504.
const QByteArray kItem9 = vektest::Hex("04 B2 04 00 09 00 00 00"
                                       "06 B2 04 00 01 02 03 00"
                                       "06 B2 04 00 04 05 06 00");

// Colours the defaults are expected to give; each is a COLORREF with red in the low byte.
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kButtonFace = 0xF0F0F0;
constexpr COLORREF kButtonShadow = 0xA0A0A0;
constexpr COLORREF kScrollBar = 0xC8C8C8;
constexpr COLORREF kHighlight = 0xD77800; // red 0, green 120, blue 215

TEST(ColorRefItem, RgbPacksRedInTheLowByte)
{
    // RGB(1, 2, 3) packs to 0x00030201: red in bits 0 to 7, green in 8 to 15, blue in 16 to 23,
    // and the top byte zero.
    EXPECT_EQ(RGB(1, 2, 3), 0x00030201u);
    EXPECT_EQ(GetRValue(0x00030201u), 1);
    EXPECT_EQ(GetGValue(0x00030201u), 2);
    EXPECT_EQ(GetBValue(0x00030201u), 3);
}

struct DefaultCase
{
    const char* name;
    DWORD item;
    COLORREF foreground;
    COLORREF background;
};

// Makes gtest print only the case name, not the raw bytes of the struct, when a case fails.
void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColorRefDefaults : public ::testing::TestWithParam<DefaultCase>
{
};

TEST_P(ColorRefDefaults, ItemNumberGivesSystemColours)
{
    const DefaultCase& c = GetParam();
    const CColorRefItem item(c.item);
    EXPECT_EQ(item.m_dwItem, c.item);
    EXPECT_EQ(item.m_crForeground, c.foreground);
    EXPECT_EQ(item.m_crBackground, c.background);

    // Starts from colours that no default uses, so RestoreToSystemDefault has to produce exactly
    // what the one-argument constructor gives.
    CColorRefItem changed(c.item, 0x123456, 0x654321);
    changed.RestoreToSystemDefault();
    EXPECT_TRUE(changed.Equals(item));
}

// Items 1 and 4 get a white background, and items 9 and 10 get pairs of their own; every other
// listed item, 0xFFFFFFFF included, is black on button face.
INSTANTIATE_TEST_SUITE_P(Table, ColorRefDefaults,
    ::testing::Values(DefaultCase { "Item0", 0, kBlack, kButtonFace },
        DefaultCase { "Item1", 1, kBlack, kWhite }, DefaultCase { "Item4", 4, kBlack, kWhite },
        DefaultCase { "Item5", 5, kBlack, kButtonFace }, DefaultCase { "Item7", 7, kBlack, kButtonFace },
        DefaultCase { "Item8", 8, kBlack, kButtonFace }, DefaultCase { "Item9", 9, kScrollBar, kHighlight },
        DefaultCase { "Item10", 10, kButtonShadow, kButtonFace },
        DefaultCase { "Item11", 11, kBlack, kButtonFace },
        DefaultCase { "Huge", 0xFFFFFFFF, kBlack, kButtonFace }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRefItem, DefaultConstructorIsItemZero)
{
    const CColorRefItem item;
    EXPECT_EQ(item.m_dwItem, 0u);
    EXPECT_EQ(item.m_crForeground, kBlack);
    EXPECT_EQ(item.m_crBackground, kButtonFace);
}

TEST(ColorRefItem, PackWritesTheDocumentedFields)
{
    CBlock block;
    block.SetStoring(true);
    // Item 9 with foreground RGB(1, 2, 3) and background RGB(4, 5, 6) has to match the fixture
    // byte for byte; on a mismatch Dump shows what was written.
    CColorRefItem(9, RGB(1, 2, 3), RGB(4, 5, 6)).PackProps(&block);
    EXPECT_EQ(Written(block), kItem9) << vektest::Dump(Written(block));
}

TEST(ColorRefItem, ParseReadsTheFixture)
{
    CBlock block;
    // A further field follows the fixture, and ParseProps must stop right after the three fields
    // it owns, so the position ends at the fixture's length.
    LoadBlock(block, kItem9 + vektest::Hex("04 B2 04 00 07 00 00 00"));
    CColorRefItem item;
    ASSERT_TRUE(item.ParseProps(&block));
    EXPECT_TRUE(item.Equals(CColorRefItem(9, RGB(1, 2, 3), RGB(4, 5, 6))));
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(kItem9.size()));
}

TEST(ColorRefItem, ParseAcceptsTheShortItemNumber)
{
    CBlock block;
    // The item number here is held in a shorter field than in kItem9, and it still parses as item
    // 4.
    LoadBlock(block,
        vektest::Hex("04 B2 02 00 04 00"
                     "06 B2 04 00 FF 00 00 00"
                     "06 B2 04 00 00 FF 00 00"));
    CColorRefItem item;
    ASSERT_TRUE(item.ParseProps(&block));
    EXPECT_TRUE(item.Equals(CColorRefItem(4, RGB(255, 0, 0), RGB(0, 255, 0))));
}

struct BadBlockCase
{
    const char* name;
    const char* hex;
};

void PrintTo(const BadBlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ColorRefBadBlock : public ::testing::TestWithParam<BadBlockCase>
{
};

TEST_P(ColorRefBadBlock, FailsAndRestoresThePosition)
{
    CBlock block;
    // A leading field the reader has already consumed, so "restored" is not just 0.
    const QByteArray lead = vektest::Hex("09 B2 02 00 01 00");
    LoadBlock(block, lead + vektest::Hex(GetParam().hex));
    WORD w = 0;
    // Consumes the lead field so the parse starts partway into the block; before is the position
    // after that field, not 0.
    ASSERT_TRUE(block.GetWord(w));
    const DWORD before = block.GetPosition();

    const CColorRefItem original(3, RGB(7, 8, 9), RGB(10, 11, 12));
    CColorRefItem item = original;
    // A failed parse has to put the position back and leave the item number and both colours
    // untouched.
    EXPECT_FALSE(item.ParseProps(&block));
    EXPECT_EQ(block.GetPosition(), before);
    EXPECT_TRUE(item.Equals(original));
}

// Each case is empty or lacks, cuts short or mislabels one of the fields a full item needs.
INSTANTIATE_TEST_SUITE_P(Table, ColorRefBadBlock,
    ::testing::Values(BadBlockCase { "OnlyTheItemNumber", "04 B2 04 00 09 00 00 00" },
        BadBlockCase { "NoBackground", "04 B2 04 00 09 00 00 00 06 B2 04 00 01 02 03 00" },
        BadBlockCase {
            "BackgroundCutShort", "04 B2 04 00 09 00 00 00 06 B2 04 00 01 02 03 00 06 B2 04 00 04" },
        BadBlockCase { "ForegroundWrongTag",
            "04 B2 04 00 09 00 00 00 04 B2 04 00 01 02 03 00"
            "06 B2 04 00 04 05 06 00" },
        BadBlockCase { "ForegroundTwoBytes",
            "04 B2 04 00 09 00 00 00 06 B2 02 00 01 02"
            "06 B2 04 00 04 05 06 00" },
        BadBlockCase { "NoItemNumber", "06 B2 04 00 01 02 03 00 06 B2 04 00 04 05 06 00" },
        BadBlockCase { "Empty", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ColorRefItem, RtfPutsTheBackgroundFirst)
{
    const CColorRefItem item(0, RGB(1, 2, 3), RGB(4, 5, 6));
    // The first colour after the leading empty entry is the background and the second is the
    // foreground, so item 9's defaults list the highlight colour before the scroll-bar grey.
    EXPECT_EQ(
        item.FormatAsRTF(), QStringLiteral("{\\colortbl;\\red4\\green5\\blue6;\\red1\\green2\\blue3;}"));
    EXPECT_EQ(CColorRefItem(9).FormatAsRTF(),
        QStringLiteral("{\\colortbl;\\red0\\green120\\blue215;\\red200\\green200\\blue200;}"));
}

TEST(ColorRefItem, EqualsComparesNumberAndBothColours)
{
    const CColorRefItem a(4, RGB(1, 2, 3), RGB(4, 5, 6));
    // Changing the item number or a single byte of either colour is enough to make Equals false.
    EXPECT_TRUE(a.Equals(CColorRefItem(a)));
    EXPECT_FALSE(a.Equals(CColorRefItem(5, RGB(1, 2, 3), RGB(4, 5, 6))));
    EXPECT_FALSE(a.Equals(CColorRefItem(4, RGB(1, 2, 4), RGB(4, 5, 6))));
    EXPECT_FALSE(a.Equals(CColorRefItem(4, RGB(1, 2, 3), RGB(4, 5, 7))));
}

} // namespace
