// Tests of the information, skip, edit, format, automatic and report records and of the item factory.
#include "interview/engine/ZicItems.h"
#include "ZicFixtures.h"
#include "common/ReportOldFonts.h"
#include "interview/engine/ZicAutoItems.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicReportItems.h"
#include "interview/engine/ZicSkipItems.h"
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

// ---- sample records and their bytes ----

std::unique_ptr<CBlockItems> MakeInfo()
{
    // Every field gets its own value, so a field read from the wrong place in kInfo cannot pass as
    // correct.
    auto p = std::make_unique<CZicInfoItems>();
    p->m_strText = QStringLiteral("Welcome");
    p->m_strText2 = QStringLiteral("second");
    p->m_nRespondent = 1;
    p->m_strAudio = QStringLiteral("i.wav");
    p->m_dwFlags = ZIC_FLAG_NOT_MEN | ZIC_FLAG_AUDIO;
    p->m_nVarIndex = 12;
    p->m_strPicture = QStringLiteral("i.bmp");
    p->m_dwPictureFlags = 4;
    p->m_nItemNumber = 9;
    return p;
}
// The stored form is the eight-byte lead for an information record at its current version, then
// each field in the order MakeInfo sets them. The two flags go out as one DWORD holding their
// combined value.
const QByteArray kInfo = Hex("06 B2 04 00 03 00 02 00") + Str("Welcome") + Str("second") + Int(1)
    + Str("i.wav") + Dword(0x20000001) + Int(12) + Str("i.bmp") + Dword(4) + Uint(9);

std::unique_ptr<CBlockItems> MakeSkip()
{
    auto p = std::make_unique<CZicSkipItems>();
    p->m_nTarget = 5;
    p->m_nSkipCode = 1;
    p->m_nJumpUnknown = 1;
    p->m_Expr = MakeExprA1();
    // A replacement of -1 checks that a negative number survives the signed Int field.
    p->m_nReplace = -1;
    return p;
}
// After the lead come the target, the skip code, the jump flag, the condition in the form ExprA1
// writes, and last the replacement.
const QByteArray kSkip = Hex("06 B2 04 00 01 00 03 00") + Int(5) + Int(1) + Int(1) + ExprA1() + Int(-1);

std::unique_ptr<CBlockItems> MakeEdit()
{
    auto p = std::make_unique<CZicEditItems>();
    // A negative target of -3 shows the signed field is kept through both writing and reading.
    p->m_nTarget = -3;
    p->m_nMaybe = 1;
    p->m_strMessage = QStringLiteral("Too old");
    p->m_strPath = QStringLiteral("next.MUR");
    p->m_Expr = MakeExprA1();
    p->m_strTitle = QStringLiteral("Check");
    p->m_dwFlags = ZIC_EDIT_LAUNCH;
    p->m_nOption = 1;
    p->m_nTransferVar = -1;
    p->m_TransferVars = { 4, 9 };
    return p;
}
// After the fixed fields the transfer list is stored as a Uint count of 2 and then one Uint per
// entry, 4 and 9. ZIC_EDIT_LAUNCH appears as its DWORD value.
const QByteArray kEdit = Hex("06 B2 04 00 03 00 04 00") + Int(-3) + Int(1) + Str("Too old") + Str("next.MUR")
    + ExprA1() + Str("Check") + Dword(0x40000000) + Int(1) + Int(-1) + Uint(2) + Uint(4) + Uint(9);

std::unique_ptr<CBlockItems> MakeFormat()
{
    auto p = std::make_unique<CZicFormatItems>();
    // kFormat stores these three formats and two layouts with no count in front of them, unlike
    // the colour list that follows.
    p->m_nFormats = { 1, -2, 3 };
    p->m_nLayouts = { 10, 20 };
    p->m_dwFlags = ZIC_FORMAT_IGNORED;
    p->m_Colors = { CColorRefItem(0, 0x000000FF, 0x00FFFFFF), CColorRefItem(8, 0x00102030, 0) };
    p->m_nLast = -7;
    return p;
}
// The colours are a Uint count of 2 and then, for each colour, its Uint index and two DWORD colour
// values in the order CColorRefItem takes them. The signed m_nLast closes the record.
const QByteArray kFormat = Hex("06 B2 04 00 01 00 07 00") + Int(1) + Int(-2) + Int(3) + Uint(10) + Uint(20)
    + Dword(0x400) + Uint(2) + Uint(0) + Dword(0xFF) + Dword(0xFFFFFF) + Uint(8) + Dword(0x102030) + Dword(0)
    + Int(-7);

std::unique_ptr<CBlockItems> MakeAuto(int nType)
{
    // Only the fields the type carries are set, so each auto case stores the variable index and
    // the type, then the text, the expression, or nothing.
    auto p = std::make_unique<CZicAutoItems>();
    p->m_nVarIndex = 6;
    p->m_nType = nType;
    if (CZicAutoItems::HasText(nType))
        p->m_strText = QStringLiteral("fixed");
    if (CZicAutoItems::HasExpr(nType))
        p->m_Expr = MakeExprA1();
    return p;
}
// Every auto record starts with this lead, and each auto case in kItemCases appends its own fields
// to it.
const QByteArray kAutoLead = Hex("06 B2 04 00 01 00 09 00");

CRichFontInfo Font(UINT nNumber, WORD wStyle, LONG lSize, const char* family, const char* face)
{
    // Character set and pitch keep their defaults. ExpectSameFonts compares them too, so a read
    // table must give the same defaults.
    CRichFontInfo f;
    f.m_nFontNumber = nNumber;
    f.m_wStyle = wStyle;
    f.m_lSize = lSize;
    f.SetFamily(QString::fromLatin1(family));
    f.SetName(QString::fromLatin1(face));
    return f;
}

std::unique_ptr<CBlockItems> MakeReport()
{
    // The record holds one font. A report with none is refused by PackData, as
    // WithoutFontsIsNotWritten shows.
    auto p = std::make_unique<CZicReportItems>();
    p->m_nPromptView = 1;
    p->m_nLandscape = 1;
    p->m_dwFlags = ZIC_FLAG_NOT_WOMEN;
    p->m_strPrefix = QStringLiteral("Rep");
    p->m_strSubfolder = QStringLiteral("sub");
    p->m_strHeader = QStringLiteral("head");
    p->m_strFooter = QStringLiteral("foot");
    p->m_strBody = QStringLiteral("body &[3]");
    CRichFontInfo font = Font(0, 1, 24, "fswiss", "Arial");
    // A pitch other than the default checks that the pitch field is written and read back.
    font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    p->m_Fonts.Add(font);
    return p;
}
// Texts in the order prefix, subfolder, header, footer, body; then the font table.
const QByteArray kReport = Hex("06 B2 04 00 02 00 0B 00") + Int(1) + Int(1) + Dword(0x10000000) + Str("Rep")
    + Str("sub") + Str("head") + Str("foot") + Str("body &[3]") + Int(1) + Word(1) + Uint(0) + Uint(0)
    + Uint(2) + Long(24) + Str("fswiss") + Str("Arial");

// ---- comparing records ----

void ExpectSameFonts(const CRichFontTable& a, const CRichFontTable& b)
{
    // The sizes are asserted first, so the loop never indexes past the shorter table.
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int i = 0; i < a.GetSize(); ++i) {
        const CRichFontInfo& x = *a.GetAt(i);
        const CRichFontInfo& y = *b.GetAt(i);
        EXPECT_EQ(x.m_wStyle, y.m_wStyle) << i;
        EXPECT_EQ(x.m_nFontNumber, y.m_nFontNumber) << i;
        EXPECT_EQ(x.m_nCharSet, y.m_nCharSet) << i;
        EXPECT_EQ(x.m_nPitch, y.m_nPitch) << i;
        EXPECT_EQ(x.m_lSize, y.m_lSize) << i;
        EXPECT_EQ(x.m_strFamily, y.m_strFamily) << i;
        EXPECT_EQ(x.m_strName, y.m_strName) << i;
    }
}

// The comparison is chosen by the dynamic type of expected, and actual must have the same type or
// the test stops. Information records use their operator==. The other kinds compare field by
// field, and conditions go through ExpectSameExpr.
void ExpectSame(const CBlockItems& actual, const CBlockItems& expected)
{
    if (auto* e = dynamic_cast<const CZicInfoItems*>(&expected)) {
        auto* a = dynamic_cast<const CZicInfoItems*>(&actual);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(*a == *e);
    } else if (auto* e = dynamic_cast<const CZicSkipItems*>(&expected)) {
        auto* a = dynamic_cast<const CZicSkipItems*>(&actual);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nTarget, e->m_nTarget);
        EXPECT_EQ(a->m_nSkipCode, e->m_nSkipCode);
        EXPECT_EQ(a->m_nJumpUnknown, e->m_nJumpUnknown);
        ExpectSameExpr(a->m_Expr, e->m_Expr);
        EXPECT_EQ(a->m_nReplace, e->m_nReplace);
    } else if (auto* e = dynamic_cast<const CZicEditItems*>(&expected)) {
        auto* a = dynamic_cast<const CZicEditItems*>(&actual);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nTarget, e->m_nTarget);
        EXPECT_EQ(a->m_nMaybe, e->m_nMaybe);
        EXPECT_EQ(a->m_strMessage, e->m_strMessage);
        EXPECT_EQ(a->m_strPath, e->m_strPath);
        ExpectSameExpr(a->m_Expr, e->m_Expr);
        EXPECT_EQ(a->m_strTitle, e->m_strTitle);
        EXPECT_EQ(a->m_dwFlags, e->m_dwFlags);
        EXPECT_EQ(a->m_nOption, e->m_nOption);
        EXPECT_EQ(a->m_nTransferVar, e->m_nTransferVar);
        EXPECT_EQ(a->m_TransferVars, e->m_TransferVars);
    } else if (auto* e = dynamic_cast<const CZicFormatItems*>(&expected)) {
        auto* a = dynamic_cast<const CZicFormatItems*>(&actual);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nFormats, e->m_nFormats);
        EXPECT_EQ(a->m_nLayouts, e->m_nLayouts);
        EXPECT_EQ(a->m_dwFlags, e->m_dwFlags);
        // The counts are asserted before the indexed loop so that it stays in range.
        ASSERT_EQ(a->m_Colors.size(), e->m_Colors.size());
        for (std::size_t i = 0; i < a->m_Colors.size(); ++i)
            EXPECT_TRUE(a->m_Colors[i].Equals(e->m_Colors[i])) << i;
        EXPECT_EQ(a->m_nLast, e->m_nLast);
    } else if (auto* e = dynamic_cast<const CZicAutoItems*>(&expected)) {
        auto* a = dynamic_cast<const CZicAutoItems*>(&actual);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nVarIndex, e->m_nVarIndex);
        EXPECT_EQ(a->m_nType, e->m_nType);
        EXPECT_EQ(a->m_strText, e->m_strText);
        ExpectSameExpr(a->m_Expr, e->m_Expr);
    } else if (auto* e = dynamic_cast<const CZicReportItems*>(&expected)) {
        auto* a = dynamic_cast<const CZicReportItems*>(&actual);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_nPromptView, e->m_nPromptView);
        EXPECT_EQ(a->m_nLandscape, e->m_nLandscape);
        EXPECT_EQ(a->m_dwFlags, e->m_dwFlags);
        EXPECT_EQ(a->m_strPrefix, e->m_strPrefix);
        EXPECT_EQ(a->m_strSubfolder, e->m_strSubfolder);
        EXPECT_EQ(a->m_strHeader, e->m_strHeader);
        EXPECT_EQ(a->m_strFooter, e->m_strFooter);
        EXPECT_EQ(a->m_strBody, e->m_strBody);
        ExpectSameFonts(a->m_Fonts, e->m_Fonts);
    } else {
        // This is reached only for a record kind that kItemCases holds but that has no branch
        // above.
        FAIL() << "no comparison for this record";
    }
}

// ---- the stored form of each kind ----

struct ItemCase
{
    // The name also becomes the suffix of each generated test name.
    const char* name;
    // The kind is passed to CreateZicItems when a test reads a record.
    UINT nKind;
    // This builds the expected record afresh on each call.
    std::function<std::unique_ptr<CBlockItems>()> make;
    QByteArray bytes;
    // A shorter length that is a complete older form (the expression's element
    // numbers may be missing), or -1. Cuts inside the element count that follows
    // leave bytes that form no field, which the record does not read.
    int nCompleteCut = -1;
};

// These are the element numbers at the end of ExprA1, a Uint count of one and its DWORD. Their
// size is taken off the full form to get nCompleteCut.
const QByteArray kElemNums = Uint(1) + Dword(3);

// Only AutoExpr and AutoExprType11 set nCompleteCut. Their bytes end with the expression, so a cut
// before its element numbers still reads as an older form.
const ItemCase kItemCases[] = {
    { "Info", ZIC_KIND_INFO, MakeInfo, kInfo },
    { "Skip", ZIC_KIND_SKIP, MakeSkip, kSkip },
    { "Edit", ZIC_KIND_EDIT, MakeEdit, kEdit },
    { "Format", ZIC_KIND_FORMAT, MakeFormat, kFormat },
    { "AutoText", ZIC_KIND_AUTO, [] { return MakeAuto(6); }, kAutoLead + Int(6) + Int(6) + Str("fixed") },
    { "AutoExpr", ZIC_KIND_AUTO, [] { return MakeAuto(7); }, kAutoLead + Int(6) + Int(7) + ExprA1(),
        static_cast<int>((kAutoLead + Int(6) + Int(7) + ExprA1()).size() - kElemNums.size()) },
    { "AutoExprType11", ZIC_KIND_AUTO, [] { return MakeAuto(11); }, kAutoLead + Int(6) + Int(11) + ExprA1(),
        static_cast<int>((kAutoLead + Int(6) + Int(11) + ExprA1()).size() - kElemNums.size()) },
    { "AutoNeither", ZIC_KIND_AUTO, [] { return MakeAuto(3); }, kAutoLead + Int(6) + Int(3) },
    { "Report", ZIC_KIND_REPORT, MakeReport, kReport },
};

class ItemRecord : public ::testing::TestWithParam<ItemCase>
{
};

TEST_P(ItemRecord, WritesTheDocumentedBytes)
{
    // The record is packed into an empty block, and the bytes are compared through Dump so a
    // mismatch shows readable hex.
    auto p = GetParam().make();
    CBlock block;
    ASSERT_TRUE(p->PackData(&block));
    EXPECT_EQ(Dump(Stored(block)), Dump(GetParam().bytes));
}

TEST_P(ItemRecord, ReadsTheDocumentedBytes)
{
    CBlock block;
    Load(block, GetParam().bytes);
    // A fresh record from the factory reads the bytes, and it must stop exactly at the end. A
    // field left unread or read twice would move the position.
    auto p = CreateZicItems(GetParam().nKind);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->ParseData(&block, false));
    ExpectSame(*p, *GetParam().make());
    EXPECT_EQ(block.GetPosition(), static_cast<DWORD>(GetParam().bytes.size()));
}

TEST_P(ItemRecord, RoundTripKeepsEveryField)
{
    auto written = GetParam().make();
    CBlock block;
    ASSERT_TRUE(written->PackData(&block));
    // PackData leaves the position at the end, so it is rewound before reading.
    block.SetPosition(0);
    auto read = CreateZicItems(GetParam().nKind);
    ASSERT_TRUE(read->ParseData(&block, false));
    ExpectSame(*read, *written);
    // The read record must also report that it was stored at the current version.
    EXPECT_EQ(read->GetStoredVersion(), read->GetVersion());
}

TEST_P(ItemRecord, EveryTruncationFails)
{
    const QByteArray& bytes = GetParam().bytes;
    for (int n = 0; n < bytes.size(); ++n) {
        CBlock block;
        Load(block, bytes.left(n));
        auto p = CreateZicItems(GetParam().nKind);
        const int nComplete = GetParam().nCompleteCut;
        // A cut of length n must succeed only when nCompleteCut <= n < nCompleteCut + 8. For cases
        // with -1 every prefix must fail, including n = 0, which is an empty block.
        const bool bComplete = nComplete >= 0 && n >= nComplete && n < nComplete + 8;
        EXPECT_EQ(p->ParseData(&block, false), bComplete) << "cut at " << n;
    }
}

TEST_P(ItemRecord, LaterVersionIsRefusedWithItsMessage)
{
    // The scripted prompt collects message texts instead of showing them, and the scope installs
    // it only for this test.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    auto p = CreateZicItems(GetParam().nKind);
    QByteArray bytes = GetParam().bytes;
    // The lead now names the same kind at one version past what the record supports. With true as
    // the second argument, the read must fail and show exactly MSG_ITEM_LATER_VERSION.
    bytes.replace(0, 8, Lead(static_cast<WORD>(GetParam().nKind), static_cast<WORD>(p->GetVersion() + 1)));
    CBlock block;
    Load(block, bytes);
    EXPECT_FALSE(p->ParseData(&block, true));
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_LATER_VERSION) });
}

// Damage at any byte either fails the read or gives a record that stores again.
TEST_P(ItemRecord, DamagedBytesNeverGiveAnUnwritableRecord)
{
    const QByteArray& bytes = GetParam().bytes;
    for (int i = 0; i < bytes.size(); ++i) {
        // For each byte the test tries 0, 0xFF, 0x80 and the byte with its low bit flipped. A read
        // may accept odd values, but it must never produce a record that PackData then refuses.
        for (int v : { 0x00, 0xFF, 0x80, (bytes[i] ^ 0x01) & 0xFF }) {
            QByteArray damaged = bytes;
            damaged[i] = static_cast<char>(v);
            CBlock block;
            Load(block, damaged);
            auto p = CreateZicItems(GetParam().nKind);
            if (p->ParseData(&block, false)) {
                CBlock out;
                EXPECT_TRUE(p->PackData(&out)) << "byte " << i << " = " << v;
            }
        }
    }
}

// Each instance is named after its case, for example
// ItemRecord/RoundTripKeepsEveryField/Kinds/Report.
INSTANTIATE_TEST_SUITE_P(Kinds, ItemRecord, ::testing::ValuesIn(kItemCases),
    [](const ::testing::TestParamInfo<ItemCase>& info) { return std::string(info.param.name); });

// ---- the factory ----

TEST(ZicItemsFactory, MakesTheRecordOfEachItemKind)
{
    // Kinds 1, 2, 3, 4, 7, 9 and 11 give their record types. Every other number tried, including 0
    // and the largest UINT, gives null.
    EXPECT_NE(dynamic_cast<CZicDataItems*>(CreateZicItems(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZicInfoItems*>(CreateZicItems(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZicSkipItems*>(CreateZicItems(3).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZicEditItems*>(CreateZicItems(4).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZicFormatItems*>(CreateZicItems(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZicAutoItems*>(CreateZicItems(9).get()), nullptr);
    EXPECT_NE(dynamic_cast<CZicReportItems*>(CreateZicItems(11).get()), nullptr);
    for (UINT nKind : { 0u, 5u, 6u, 8u, 10u, 12u, 0xFFFFFFFFu })
        EXPECT_EQ(CreateZicItems(nKind), nullptr) << nKind;
}

// ---- edit records of older versions ----

struct EditVersionCase
{
    const char* name;
    WORD wVersion;
    QByteArray tail; // what follows the condition
    const char* title;
    DWORD dwFlags;
    int nTransferVar;
    std::vector<UINT> transfer;
};

class EditOldVersion : public ::testing::TestWithParam<EditVersionCase>
{
};

TEST_P(EditOldVersion, ReadsItsTransferList)
{
    const EditVersionCase& c = GetParam();
    CBlock block;
    // Every old edit record here has the same head: target 1, maybe 0, a message, an empty path
    // and the condition. Only the tail after the condition differs.
    Load(block, Lead(4, c.wVersion) + Int(1) + Int(0) + Str("msg") + Str("") + ExprA1() + c.tail);
    CZicEditItems edit;
    ASSERT_TRUE(edit.ParseData(&block, false));
    EXPECT_EQ(edit.m_strTitle, QString::fromLatin1(c.title));
    EXPECT_EQ(edit.m_dwFlags, c.dwFlags);
    EXPECT_EQ(edit.m_nTransferVar, c.nTransferVar);
    EXPECT_EQ(edit.m_TransferVars, c.transfer);
    // The whole block must be used, so no version reads more or fewer fields than it stores.
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());
}

// Version 2 stores one transfer variable, which becomes a one-entry list. A value of 0 is kept as
// the entry 0, while -1 gives an empty list. Version 1, and version 2 cut after its title, read
// the defaults: empty title, flags 0, transfer variable -1. Version 3 reads its own counted list.
INSTANTIATE_TEST_SUITE_P(Versions, EditOldVersion,
    ::testing::Values(EditVersionCase { "V2Transfer5", 2, Str("T") + Dword(0x40000000) + Int(1) + Int(5), "T",
                          0x40000000, 5, { 5 } },
        EditVersionCase {
            "V2TransferNone", 2, Str("T") + Dword(0x40000000) + Int(1) + Int(-1), "T", 0x40000000, -1, {} },
        EditVersionCase { "V2TransferZero", 2, Str("") + Dword(0) + Int(0) + Int(0), "", 0, 0, { 0 } },
        EditVersionCase { "V1WithoutOptionalFields", 1, {}, "", 0, -1, {} },
        EditVersionCase { "V2TitleOnly", 2, Str("T"), "T", 0, -1, {} },
        EditVersionCase { "V3EmptyList", 3, Str("") + Dword(0) + Int(0) + Int(7) + Uint(0), "", 0, 7, {} }),
    [](const ::testing::TestParamInfo<EditVersionCase>& info) { return std::string(info.param.name); });

// ---- information records of older versions ----

TEST(InfoOldVersion, VersionOneWithoutVariableReadsDefaults)
{
    CBlock block;
    // A version 1 information record ends after its flags. The variable index defaults to -1, the
    // picture to empty and the item number to 0.
    Load(block, Lead(2, 1) + Str("Hello") + Str("") + Int(0) + Str("") + Dword(1));
    CZicInfoItems info;
    ASSERT_TRUE(info.ParseData(&block, false));
    EXPECT_EQ(info.m_strText, QStringLiteral("Hello"));
    EXPECT_EQ(info.m_dwFlags, 1u);
    EXPECT_EQ(info.m_nVarIndex, -1);
    EXPECT_TRUE(info.m_strPicture.isEmpty());
    EXPECT_EQ(info.m_nItemNumber, 0u);
}

TEST(InfoOldVersion, VersionTwoHasThePictureButNoNumber)
{
    CBlock block;
    // Version 2 adds the picture and its flags but still has no variable index and no item number.
    Load(block, Lead(2, 2) + Str("Hello") + Str("") + Int(0) + Str("") + Dword(1) + Str("x.bmp") + Dword(2));
    CZicInfoItems info;
    ASSERT_TRUE(info.ParseData(&block, false));
    EXPECT_EQ(info.m_nVarIndex, -1);
    EXPECT_EQ(info.m_strPicture, QStringLiteral("x.bmp"));
    EXPECT_EQ(info.m_dwPictureFlags, 2u);
    EXPECT_EQ(info.m_nItemNumber, 0u);
}

// ---- report records with the old font list ----

// Fonts A-G stored in the order A, B, C, D, G, E (+WORD), F (+WORD).
QByteArray OldFontBytes()
{
    // Each font is a face string, a style byte and a Long size. Only E and F carry an extra WORD
    // after the size.
    return Str("FaceA") + Byte(1) + Long(14) + Str("FaceB") + Byte(2) + Long(10) + Str("FaceC") + Byte(0)
        + Long(12) + Str("FaceD") + Byte(3) + Long(11) + Str("FaceG") + Byte(0xFF) + Long(9) + Str("FaceE")
        + Byte(0) + Long(13) + Word(0x1111) + Str("FaceF") + Byte(2) + Long(8) + Word(0x2222);
}

TEST(ReportOldFonts, VersionOneRecordGetsTheFontTable)
{
    CBlock block;
    // A version 1 report stores this old font list where version 2 stores the font table.
    Load(block,
        Lead(11, 1) + Int(0) + Int(0) + Dword(0) + Str("R") + Str("") + Str("h") + Str("f") + Str("b")
            + OldFontBytes());
    CZicReportItems report;
    ASSERT_TRUE(report.ParseData(&block, false));
    // The expected table lists A to G numbered 0 to 6, whatever the stored order. Each size is
    // doubled, so 14 becomes 28. The family is "fnil" for every font here, and FaceG's style byte
    // 0xFF comes out as style 3.
    CRichFontTable expected;
    expected.Add(Font(0, 1, 28, "fnil", "FaceA"));
    expected.Add(Font(1, 2, 20, "fnil", "FaceB"));
    expected.Add(Font(2, 0, 24, "fnil", "FaceC"));
    expected.Add(Font(3, 3, 22, "fnil", "FaceD"));
    expected.Add(Font(4, 0, 26, "fnil", "FaceE"));
    expected.Add(Font(5, 2, 16, "fnil", "FaceF"));
    expected.Add(Font(6, 3, 18, "fnil", "FaceG"));
    ExpectSameFonts(report.m_Fonts, expected);
    EXPECT_EQ(block.GetPosition(), block.GetDataLength());

    // Written again it is a version 2 record with the table.
    CBlock again;
    ASSERT_TRUE(report.PackData(&again));
    // Only the lead is compared. It must name version 2, so reading an old record and writing it
    // again upgrades it.
    EXPECT_EQ(Dump(Stored(again).left(8)), Dump(Hex("06 B2 04 00 02 00 0B 00")));
}

TEST(ReportOldFonts, StoredFormKeepsTheOrderAndTheWords)
{
    CBlock block;
    Load(block, OldFontBytes());
    CReportOldFonts fonts;
    // ParseProps keeps m_Fonts in A to G order, so index 4 is E and index 6 is G, along with E's
    // and F's extra words.
    ASSERT_TRUE(fonts.ParseProps(&block));
    EXPECT_EQ(fonts.m_Fonts[4].wExtra, 0x1111);
    EXPECT_EQ(fonts.m_Fonts[5].wExtra, 0x2222);
    EXPECT_EQ(fonts.m_Fonts[6].strFace, QStringLiteral("FaceG"));
    CBlock out;
    out.SetStoring(true);
    ASSERT_TRUE(fonts.PackProps(&out));
    // PackProps must restore the stored order A, B, C, D, G, E, F byte for byte.
    EXPECT_EQ(Dump(Stored(out)), Dump(OldFontBytes()));
}

TEST(ReportOldFonts, HugeSizeDoesNotOverflow)
{
    CReportOldFonts fonts;
    // Doubling the largest or the most negative LONG would overflow. The expectations show that
    // both extremes come through the conversion unchanged.
    fonts.m_Fonts[0].lSize = 0x7FFFFFFF;
    fonts.m_Fonts[1].lSize = -0x7FFFFFFF - 1;
    CRichFontTable table;
    fonts.ConvertToTable(table);
    // The table has seven entries even though only two sizes were set.
    ASSERT_EQ(table.GetSize(), 7);
    EXPECT_EQ(table.GetAt(0)->m_lSize, 0x7FFFFFFF);
    EXPECT_EQ(table.GetAt(1)->m_lSize, -0x7FFFFFFF - 1);
}

TEST(ReportRecord, WithoutFontsIsNotWritten)
{
    CZicReportItems report;
    CBlock block;
    // A default report record has no fonts, and PackData must refuse it.
    EXPECT_FALSE(report.PackData(&block));
}

// ---- counts from the file and damaged records ----

std::atomic<bool> g_bWatching { false };
// This holds the largest single allocation requested while g_bWatching is set.
std::atomic<std::size_t> g_nLargest { 0 };

void OnMalloc(const volatile void*, std::size_t n)
{
    // The size is checked and stored only while watching, so allocations made during setup do not
    // count.
    if (g_bWatching.load() && n > g_nLargest.load())
        g_nLargest.store(n);
}
// The installer takes both hooks, but frees are not measured.
void OnFree(const volatile void*)
{
}

struct DamageCase
{
    const char* name;
    UINT nKind;
    QByteArray bytes;
};

class ItemDamage : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(ItemDamage, FailsWithoutSizingAnythingByTheFile)
{
    // The weak symbol is null unless the sanitizer allocator is linked, and then the test is
    // skipped.
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "needs the sanitizer allocator";
    // Because the variable is static, the hooks are installed once per process, and later
    // instances reuse the result.
    static const bool bInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    ASSERT_TRUE(bInstalled);

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CBlock block;
    Load(block, GetParam().bytes);
    auto p = CreateZicItems(GetParam().nKind);
    // Watching covers only ParseData. The read must fail and show MSG_ITEM_PROCESS_ERROR once. It
    // must also keep each allocation under 64 KiB, even when the bytes claim counts such as
    // 0xFFFFFFFF.
    g_nLargest = 0;
    g_bWatching = true;
    const bool bRead = p->ParseData(&block, true);
    g_bWatching = false;
    EXPECT_FALSE(bRead);
    EXPECT_LT(g_nLargest.load(), std::size_t { 64 * 1024 });
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_PROCESS_ERROR) });
}

// These are valid heads cut just before the part each damage case spoils: the format record up to
// its flags, the edit record up to its transfer variable, and the report record up to its body
// text.
const QByteArray kFormatHead = Lead(7, 1) + Int(1) + Int(2) + Int(3) + Uint(4) + Uint(5) + Dword(0);
const QByteArray kEditHead
    = Lead(4, 3) + Int(1) + Int(0) + Str("m") + Str("") + ExprA1() + Str("") + Dword(0) + Int(0) + Int(-1);
const QByteArray kReportHead
    = Lead(11, 2) + Int(0) + Int(0) + Dword(0) + Str("") + Str("") + Str("") + Str("") + Str("");

// The cases cover huge counts for colours, transfer entries and fonts, and a colour count larger
// than its data. They also cover a missing transfer list or expression, an empty font table, an
// old font list cut to 60 bytes, a value of the wrong type where the skip condition belongs, and a
// string that runs past the end.
INSTANTIATE_TEST_SUITE_P(Cases, ItemDamage,
    ::testing::Values(DamageCase { "FormatColourCount", 7, kFormatHead + Uint(0xFFFFFFFF) + Int(0) },
        DamageCase {
            "FormatColourMissing", 7, kFormatHead + Uint(2) + Uint(0) + Dword(1) + Dword(2) + Int(0) },
        DamageCase { "EditTransferCount", 4, kEditHead + Uint(0x40000000) + Uint(1) },
        DamageCase { "EditWithoutItsList", 4, kEditHead },
        DamageCase { "ReportFontCount", 11, kReportHead + Int(0x7FFFFFFF) },
        DamageCase { "ReportEmptyFontTable", 11, kReportHead + Int(0) },
        DamageCase { "ReportOldFontsCut", 11,
            Lead(11, 1) + Int(0) + Int(0) + Dword(0) + Str("") + Str("") + Str("") + Str("") + Str("")
                + OldFontBytes().left(60) },
        DamageCase { "AutoExpressionMissing", 9, kAutoLead + Int(1) + Int(8) },
        DamageCase { "AutoTokenCount", 9, kAutoLead + Int(1) + Int(10) + Str("x") + Uint(0xFFFFFFFF) },
        DamageCase {
            "SkipExpressionOfWrongType", 3, Lead(3, 1) + Int(1) + Int(0) + Int(0) + Int(5) + Int(0) },
        DamageCase { "InfoStringPastTheEnd", 2, Lead(2, 3) + Hex("0E B2 10 00 41") }),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

} // namespace
