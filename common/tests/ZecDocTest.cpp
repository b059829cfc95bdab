// Tests of CZecDoc: the data-entry control file's layout, the build's writer calls, reading back, sharing,
// damage.
#include "common/ZecDoc.h"

#include "ZecFixtures.h"
#include "common/Block.h"
#include "common/BlockItems.h"
#include "common/VekVar.h"
#include "common/ZecItems.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace zfx;
using platform::MemFile;
using vektest::Dump;
using vektest::Hex;

// The document type word. HeaderBlock and WithEndBlocks write it in three places: inside the
// header block, at the start of the trailer, and first in the eight raw tail bytes.
constexpr std::uint32_t kDocType = 0x51CFCFC0;
const QDateTime kSpecTime = QDateTime::fromSecsSinceEpoch(0x65A1B2C3, Qt::UTC);

ZecSourceFile Source()
{
    return { QStringLiteral("C:\\Studies\\Health.VEK"), kSpecTime, 0x123456789LL };
}

// Used only on documents made over a MemFile. It returns the whole byte buffer written so far,
// with no check of the file's real type.
QByteArray FileBytes(CZecDoc& doc)
{
    return static_cast<MemFile*>(doc.GetFile())->Data();
}

// The document takes ownership of a fresh MemFile holding a copy of bytes. The file is named
// t.KET, which is the name the empty-file test expects in its error text.
bool Open(CZecDoc& doc, const QByteArray& bytes)
{
    return doc.OpenOnFile(std::make_unique<MemFile>(bytes, QStringLiteral("t.KET")), true);
}

// The dictionary's version header of a new build, written from its layout:
// title, the 16 version bytes {time, size low 32 bits, LCID, mode 21, platform},
// identifier settings, and the unit names with "Weeks" last.
QByteArray DictHeader(std::uint16_t platform)
{
    QByteArray out = Str("Health") + Hex("C3 B2 A1 65  89 67 45 23  09 04 00 00  15 00") + Le(platform, 2);
    // These -1 and 0 values follow the order in which the dictionary packs its identifier
    // settings. Any change to that packing must be mirrored here, or the byte comparison in the
    // empty-build test fails.
    out += Int(-1) + Int(-1) + Int(-1) + Uint(0) + Int(0);
    out += Int(0) + Int(0) + Int(0) + Int(0);
    out += Int(-1) + Int(-1) + Int(0) + Int(0);
    // Six empty unit names come before "Weeks", seven names in all.
    for (int i = 0; i < 6; ++i)
        out += Str("");
    return out + Str("Weeks");
}

// A directory entry in its stored form.
QByteArray Slot(std::uint32_t index, std::uint32_t type, std::uint32_t offset)
{
    // A row is found through the index, the kind and the offset. The offset must be the first byte
    // of the record's block, since the round-trip test expects a block lead-in there.
    return Uint(index) + Uint(type) + Str("") + Dword(offset) + Dword(0) + Dword(0);
}

QByteArray HeaderBlock()
{
    // The doc type is followed by format word 1. ZecDocExtra shows that format 0 or 2, or no word
    // at all, is refused, so hand-built files must keep 1.
    return Block(0xB102, Dword(kDocType) + Dword(1));
}

// Appends directories, trailer and tail to `file` the way the layout puts them.
QByteArray WithEndBlocks(QByteArray file, const QByteArray& rowSlots, std::uint32_t nRows,
    const QByteArray& auxSlots, std::uint32_t nAux, std::uint32_t nVars)
{
    // Each directory's offset is taken before its block is appended, so it points at that block's
    // first byte. The trailer then stores both offsets.
    const std::uint32_t dwRowDir = static_cast<std::uint32_t>(file.size());
    file += Block(0xB104, Uint(nRows) + rowSlots);
    const std::uint32_t dwAuxDir = static_cast<std::uint32_t>(file.size());
    file += Block(0xB105, Uint(nAux) + auxSlots);
    const std::uint32_t dwTrailer = static_cast<std::uint32_t>(file.size());
    // nRows and nAux must match the slots passed in. A count the directories cannot hold makes
    // Open fail, as CountsTheDirectoriesDoNotHoldAreRefused checks.
    QByteArray trailer = Dword(kDocType) + Uint(0) + Uint(nRows) + Uint(nAux) + Dword(dwRowDir)
        + Dword(dwAuxDir) + DictHeader(2) + Uint(nVars);
    file += Block(0xB103, trailer);
    // The tail is written with Le, unlike the Dword fields inside blocks. The trailer's own offset
    // comes last, so the file's final eight bytes lead back to the trailer.
    return file + Le(kDocType, 4) + Le(dwTrailer, 4);
}

// ---- the layout ----

TEST(ZecDoc, EmptyBuildIsHeaderDirectoriesTrailerAndTail)
{
    // This is the smallest complete build: create, InitMgmtDict, WriteDict, SaveDocument, with no
    // rows, no aux records and no variables.
    CZecDoc doc;
    ASSERT_TRUE(doc.CreateOnFile(std::make_unique<MemFile>(), Source(), 0x0409, 2));
    doc.InitMgmtDict(0);
    ASSERT_TRUE(doc.WriteDict());
    ASSERT_TRUE(doc.SaveDocument());

    // Zero counts and empty slot lists on both sides. The build must match this hand layout byte
    // for byte.
    const QByteArray expected = WithEndBlocks(HeaderBlock(), {}, 0, {}, 0, 0);
    EXPECT_EQ(Dump(FileBytes(doc)), Dump(expected));
    // The pieces a reader looks for first, spelled out.
    EXPECT_EQ(Dump(expected.left(24)),
        Dump(Hex("BD BD 02 B1 10 00 00 00  06 B2 04 00 C0 CF CF 51  06 B2 04 00 01 00 00 00")));
    // The tail is the doc type and then the trailer's offset, as WithEndBlocks appends them.
    EXPECT_EQ(Dump(expected.right(8)), Dump(Hex("C0 CF CF 51 38 00 00 00")));
}

// An old global record. Int(21) reads back as m_iMode and the last Uint, 6, as m_nCheckMarkKey.
// Fields it lacks come back at their reset values: m_bShowVerifyMessage 0 and an empty font table.
QByteArray GlobalV1()
{
    return Lead(0, 1) + Int(21) + Int(2) + Str("DK") + Str("RF") + Str("NA") + Str("Big") + Str("Small")
        + Str("READ:") + Int(1) + Int(1) + Int(0) + Uint(2) + Uint(3) + Uint(4) + Uint(5) + Uint(6);
}

QByteArray SkipRow()
{
    return Lead(3, 1) + Int(2) + Int(0) + Int(1) + ExprA1() + Int(0);
}

// A file written by hand: an old global record in aux 0 and one skip row.
QByteArray HandFile()
{
    QByteArray file = HeaderBlock();
    // Each offset is captured before its block is appended, so the slots below point at the start
    // of each block.
    const std::uint32_t dwGlobal = static_cast<std::uint32_t>(file.size());
    file += Block(0xB109, GlobalV1());
    const std::uint32_t dwSkip = static_cast<std::uint32_t>(file.size());
    file += Block(0xB107, SkipRow());
    // Slot kind 3 is what GetDataType reports for row 0 as ZEC_KIND_SKIP. Aux entry 0 holds the
    // global record that ReadGlobalItems reads.
    return WithEndBlocks(file, Slot(0, 3, dwSkip), 1, Slot(0, 0, dwGlobal), 1, 0);
}

TEST(ZecDoc, ReadsAHandWrittenFile)
{
    CZecDoc doc;
    ASSERT_TRUE(Open(doc, HandFile()));
    EXPECT_EQ(doc.GetRowCount(), 1u);
    EXPECT_EQ(doc.GetDataType(0), ZEC_KIND_SKIP);
    // Asking for a row past the last one gives kind 0 rather than an error.
    EXPECT_EQ(doc.GetDataType(1), 0u);

    std::unique_ptr<CBlockItems> pItems = doc.ReadItem(0, false);
    auto* pSkip = dynamic_cast<CZecSkipItems*>(pItems.get());
    ASSERT_NE(pSkip, nullptr);
    EXPECT_EQ(pSkip->m_nTarget, 2);
    EXPECT_EQ(pSkip->m_nJumpUnknown, 1);
    EXPECT_EQ(pSkip->m_Expr.m_strText, QStringLiteral("A=1"));

    CZecGlobalItems global;
    global.m_bShowVerifyMessage = 1;
    ASSERT_TRUE(doc.ReadGlobalItems(&global, false));
    EXPECT_EQ(global.m_iMode, 21);
    EXPECT_EQ(global.m_strRead, QStringLiteral("READ:"));
    EXPECT_EQ(global.m_nCheckMarkKey, 6u);
    EXPECT_EQ(global.m_bShowVerifyMessage, 0);
    EXPECT_EQ(global.m_FontTable.GetSize(), 0);

    // All these version fields come straight from the DictHeader bytes of the hand file.
    const tagQVERSION& v = doc.GetDict().GetVersion();
    EXPECT_EQ(doc.GetDict().m_strTitle, QStringLiteral("Health"));
    EXPECT_EQ(v.dwModTime, 0x65A1B2C3u);
    EXPECT_EQ(v.dwSize, 0x23456789u);
    EXPECT_EQ(v.dwLCID, 0x0409u);
    EXPECT_EQ(v.wMode, 21);
    EXPECT_EQ(v.wPlatform, 2);
    EXPECT_EQ(doc.GetDict().GetVarCount(), 0u);
    // With no variables, even index 0 gives a null pointer.
    EXPECT_EQ(doc.GetVarInfo(0), nullptr);
}

// ---- the build and reading back ----

CZecGlobalItems GlobalRecord()
{
    CZecGlobalItems g;
    g.m_iPlatform = 2;
    g.m_strDontKnow = QStringLiteral("Don't Know");
    g.m_strRead = QStringLiteral("LIRE :");
    g.m_nCheckMarkKey = 11;
    g.m_bReplaceWithSkipCode = 1;
    CRichFontInfo font;
    font.SetName(QStringLiteral("Arial"));
    font.m_lSize = 20;
    g.m_FontTable.Add(font);
    return g;
}

CZecDataItems DataRecord()
{
    CZecDataItems d;
    d.m_strQuestion = QStringLiteral("Sex");
    d.m_nVarIndex = 1;
    d.m_nFieldKind = 1;
    // Two flags combined, so both must survive the round trip together.
    d.m_wFlags = ZEC_FLAG_CODE_LIST | ZEC_FLAG_CHECKS_AFTER;
    d.m_nMaxChars = 1;
    // Five next-row entries, compared in full after reading back.
    d.m_nNext = { 3, 3, 3, 2, 1 };
    // Two codes with labels; the third argument is 0 for both.
    d.AddCode(1, QStringLiteral("Man"), 0);
    d.AddCode(2, QStringLiteral("Woman"), 0);
    return d;
}

CZecSkipItems SkipRecord()
{
    CZecSkipItems s;
    s.m_nTarget = 3;
    s.m_Expr = MakeExprA1();
    return s;
}

CZecEditItems EditRecord()
{
    CZecEditItems e;
    // -1 as the target value checks that a negative number survives packing.
    e.m_nTarget = -1;
    e.m_strMessage = QStringLiteral("Too young");
    e.m_Expr = MakeExprA1();
    e.m_bCorrectToCurrent = 1;
    return e;
}

CZecAutoItems AutoRecord()
{
    CZecAutoItems a;
    a.m_nVarIndex = 0;
    a.m_nKind = 6;
    a.m_strText = QStringLiteral("site 4");
    return a;
}

// PackData must fill the block before PutNextRecord appends it as the next row. The && skips the
// append when packing fails.
bool Put(CZecDoc& doc, UINT nType, CBlockItems& record)
{
    CBlock block;
    return record.PackData(&block) && doc.PutNextRecord(nType, &block);
}

// The designer's order: create, global record, dictionary slots, rows, variables, save.
QByteArray BuildFile()
{
    CZecDoc doc;
    EXPECT_TRUE(doc.CreateOnFile(
        std::make_unique<MemFile>(QByteArray(), QStringLiteral("b.KET")), Source(), 0x0409, 2));
    CZecGlobalItems global = GlobalRecord();
    CBlock gb;
    EXPECT_TRUE(global.PackData(&gb));
    // The global record goes into the aux directory at ZEC_AUX_GLOBAL before any row is written.
    EXPECT_TRUE(doc.PutAuxValues(ZEC_AUX_GLOBAL, &gb));
    // Variables are added only after InitMgmtDict, so the dictionary exists to receive them.
    doc.InitMgmtDict(0);
    for (const char* name : { "SITE", "SEX" })
        doc.GetDict().AddVar()->m_strName = QString::fromLatin1(name);

    CZecAutoItems a = AutoRecord();
    CZecDataItems d = DataRecord();
    CZecSkipItems s = SkipRecord();
    CZecEditItems e = EditRecord();
    EXPECT_TRUE(Put(doc, ZEC_KIND_AUTO, a));
    EXPECT_TRUE(Put(doc, ZEC_KIND_DATA, d));
    EXPECT_TRUE(Put(doc, ZEC_KIND_SKIP, s));
    EXPECT_TRUE(Put(doc, ZEC_KIND_EDIT, e));
    // WriteDict comes before SaveDocument, which writes the directories and trailer after it.
    EXPECT_TRUE(doc.WriteDict());
    EXPECT_TRUE(doc.SaveDocument());
    return FileBytes(doc);
}

template <class T> void ExpectRow(CZecDoc& doc, UINT nRow, const T& expected)
{
    // ReadItem builds the record class that matches the row's kind. The dynamic_cast fails if the
    // kind and the class disagree, and == then compares every field.
    std::unique_ptr<CBlockItems> pItems = doc.ReadItem(nRow, false);
    const T* pRead = dynamic_cast<const T*>(pItems.get());
    ASSERT_NE(pRead, nullptr) << nRow;
    EXPECT_TRUE(*pRead == expected) << nRow;
}

TEST(ZecDoc, EveryRecordKindRoundTripsThroughTheFile)
{
    const QByteArray file = BuildFile();
    CZecDoc doc;
    ASSERT_TRUE(Open(doc, file));
    ASSERT_EQ(doc.GetRowCount(), 4u);
    const UINT kinds[] = { ZEC_KIND_AUTO, ZEC_KIND_DATA, ZEC_KIND_SKIP, ZEC_KIND_EDIT };
    for (UINT i = 0; i < 4; ++i) {
        // Each row's stored kind must be the one it was put with.
        EXPECT_EQ(doc.GetDataType(i), kinds[i]);
        // The directory points straight at the record's data block: no row header.
        const DWORD dwOffset = doc.GetRowDirectory().GetAt(static_cast<int>(i))->m_dwOffset;
        // The same lead-in that Block(0xB107, …) gives rows in HandFile.
        EXPECT_EQ(Dump(file.mid(dwOffset, 4)), Dump(Hex("BD BD 07 B1"))) << i;
    }
    ExpectRow(doc, 0, AutoRecord());
    ExpectRow(doc, 1, DataRecord());
    ExpectRow(doc, 2, SkipRecord());
    ExpectRow(doc, 3, EditRecord());

    CZecGlobalItems global;
    ASSERT_TRUE(doc.ReadGlobalItems(&global, false));
    EXPECT_TRUE(global == GlobalRecord());
    // A freshly built global record reads back with stored version 5.
    EXPECT_EQ(global.GetStoredVersion(), 5);

    EXPECT_EQ(doc.GetDict().m_strTitle, QStringLiteral("Health"));
    EXPECT_EQ(doc.GetDict().GetVersion().wMode, 21);
    ASSERT_EQ(doc.GetDict().GetVarCount(), 2u);
    ASSERT_NE(doc.GetVarInfo(1), nullptr);
    EXPECT_EQ(doc.GetVarInfo(1)->m_strName, QStringLiteral("SEX"));
    // ReleaseVar follows the GetVarInfo use. Index 2 is past both variables, so it gives null.
    doc.ReleaseVar(1);
    EXPECT_EQ(doc.GetVarInfo(2), nullptr);
}

TEST(ZecDoc, GetRecordMakesTheRowCurrent)
{
    CZecDoc doc;
    ASSERT_TRUE(Open(doc, BuildFile()));
    CBlock block;
    // Besides filling the block, GetRecord records row 2 as the current row and its kind as the
    // current type.
    ASSERT_TRUE(doc.GetRecord(2, &block));
    EXPECT_EQ(doc.GetCurrentRow(), 2u);
    EXPECT_EQ(doc.GetCurrentType(), ZEC_KIND_SKIP);
    CZecSkipItems skip;
    // Parsing must start at position 0 of the returned block.
    block.SetPosition(0);
    ASSERT_TRUE(skip.ParseData(&block, false));
    EXPECT_TRUE(skip == SkipRecord());

    // Row 4 is one past the end. The failure resets the current type to 0.
    EXPECT_FALSE(doc.GetRecord(4, &block));
    EXPECT_EQ(doc.GetCurrentType(), 0u);
    // The largest index must not wrap around into a valid row.
    EXPECT_FALSE(doc.GetRecord(0xFFFFFFFFu, &block));
}

TEST(ZecDoc, ReadItemOutsideTheRowsIsReported)
{
    CZecDoc doc;
    ASSERT_TRUE(Open(doc, BuildFile()));
    // The scripted prompt collects messages instead of showing them. With true as ReadItem's
    // second argument, the refusal is reported once.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    EXPECT_EQ(doc.ReadItem(9, true), nullptr);
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_PROCESS_ERROR) });
}

TEST(ZecDoc, LaterRecordFormatInTheFileIsRefused)
{
    QByteArray file = HeaderBlock();
    const std::uint32_t dwRow = static_cast<std::uint32_t>(file.size());
    // The row record declares a later format than this reader takes. Open still succeeds; only
    // ReadItem refuses, with MSG_ITEM_LATER_VERSION.
    file += Block(0xB107, Lead(4, 4) + Int(1));
    file = WithEndBlocks(file, Slot(0, 4, dwRow), 1, {}, 0, 0);

    CZecDoc doc;
    ASSERT_TRUE(Open(doc, file));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    EXPECT_EQ(doc.ReadItem(0, true), nullptr);
    EXPECT_EQ(prompt.Texts(), QStringList { QString::fromLatin1(MSG_ITEM_LATER_VERSION) });
}

TEST(ZecDoc, DataWordIsKeptInMemoryOnly)
{
    const QByteArray file = BuildFile();
    CZecDoc doc;
    ASSERT_TRUE(Open(doc, file));
    // Data words live only in memory, one per row. Setting row 4 is past the four rows and is
    // ignored, so it still reads 0.
    doc.SetDataWord(1, 0xCAFE);
    doc.SetDataWord(4, 7); // past the rows: ignored
    EXPECT_EQ(doc.GetDataWord(1), 0xCAFEu);
    EXPECT_EQ(doc.GetDataWord(0), 0u);
    EXPECT_EQ(doc.GetDataWord(4), 0u);
    EXPECT_EQ(FileBytes(doc), file);

    CZecDoc again;
    ASSERT_TRUE(Open(again, file));
    EXPECT_EQ(again.GetDataWord(1), 0u);
}

// ---- the extra header and trailer ----

class CCraftedDoc : public CZecDoc
{
public:
    // When empty, no format word is written after the header's doc type.
    std::optional<DWORD> m_format = ZEC_FORMAT;
    // When false, the extra trailer writes nothing, not even the dictionary header.
    bool m_bDictionary = true;
    // When set, a bare variable count replaces the variable offsets PackAddrs would write.
    std::optional<UINT> m_nVarCount;

    // The base class writes the real format here; this override writes any chosen word, or none.
    bool WriteExtraFileHeader(CBlock* pBlock) override
    {
        if (m_format)
            pBlock->PutDword(*m_format);
        return true;
    }
    // Writes the dictionary properties, then either the real variable offsets or a bare count with
    // no offsets behind it.
    bool WriteExtraTrailer(CBlock* pBlock) override
    {
        if (!m_bDictionary)
            return true;
        if (!GetDict().PackProps(pBlock))
            return false;
        if (m_nVarCount)
            pBlock->PutUint(*m_nVarCount);
        else
            GetDict().PackAddrs(pBlock);
        return true;
    }
};

// One crafted trailer: its format word, whether the dictionary is present, an optional false
// variable count, and whether Open must succeed.
struct ExtraCase
{
    const char* name;
    std::optional<DWORD> format;
    bool bDictionary;
    std::optional<UINT> nVarCount;
    bool bOpens;
};

class ZecDocExtra : public ::testing::TestWithParam<ExtraCase>
{
};

TEST_P(ZecDocExtra, OpensOnlyAsTheLayoutSays)
{
    const ExtraCase& c = GetParam();
    CCraftedDoc crafted;
    crafted.m_format = c.format;
    crafted.m_bDictionary = c.bDictionary;
    crafted.m_nVarCount = c.nVarCount;
    // Saved without WriteDict, so only the extra header and trailer vary between cases.
    ASSERT_TRUE(crafted.CreateOnFile(std::make_unique<MemFile>(), Source(), 0x0409, 2));
    crafted.InitMgmtDict(0);
    ASSERT_TRUE(crafted.SaveDocument());

    // Refused opens may report errors; the prompt absorbs them.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZecDoc doc;
    // The reader is a plain CZecDoc, so only the stored layout decides the outcome.
    EXPECT_EQ(Open(doc, FileBytes(crafted)), c.bOpens);
}

// Only format 1 with the dictionary and real offsets opens. 0x40000000 variables cannot fit before
// the trailer's end, and a count of 3 has no offsets behind it.
INSTANTIATE_TEST_SUITE_P(Cases, ZecDocExtra,
    ::testing::Values(ExtraCase { "format1_opens", 1, true, std::nullopt, true },
        ExtraCase { "format2_refused", 2, true, std::nullopt, false },
        ExtraCase { "format0_refused", 0, true, std::nullopt, false },
        ExtraCase { "format_word_missing", std::nullopt, true, std::nullopt, false },
        ExtraCase { "trailer_without_dictionary", 1, false, std::nullopt, false },
        ExtraCase { "variable_count_beyond_trailer", 1, true, 0x40000000u, false },
        ExtraCase { "variable_count_without_offsets", 1, true, 3u, false }),
    [](const ::testing::TestParamInfo<ExtraCase>& info) { return std::string(info.param.name); });

// ---- damage ----

TEST(ZecDoc, EveryTruncationOfASmallFileIsRefused)
{
    const QByteArray file = HandFile();
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    // Every strict prefix is tried, including the empty one; the whole file is never part of this
    // loop.
    for (qsizetype n = 0; n < file.size(); ++n) {
        CZecDoc doc;
        EXPECT_FALSE(Open(doc, file.left(n))) << "cut at " << n;
    }
}

// Opens and reads everything a damaged file offers; the test is that nothing crashes.
void ReadAll(const QByteArray& bytes)
{
    CZecDoc doc;
    if (!Open(doc, bytes))
        return;
    CZecGlobalItems global;
    doc.ReadGlobalItems(&global, true);
    // The loops run one past each count (<=) to try out-of-range reads too, and stop at 64 so a
    // damaged large count keeps the loop short.
    for (UINT i = 0; i <= doc.GetRowCount() && i < 64; ++i)
        doc.ReadItem(i, true);
    for (UINT i = 0; i <= doc.GetDict().GetVarCount() && i < 64; ++i)
        doc.GetVarInfo(i);
}

TEST(ZecDoc, AnyDamagedByteIsSurvived)
{
    const QByteArray file = BuildFile();
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    for (qsizetype i = 0; i < file.size(); ++i) {
        // Each byte is flipped three ways: all bits, the lowest bit, and the highest bit.
        for (char mask : { '\xFF', '\x01', '\x80' }) {
            QByteArray damaged = file;
            damaged[i] = static_cast<char>(damaged[i] ^ mask);
            ReadAll(damaged);
        }
    }
}

TEST(ZecDoc, CountsTheDirectoriesDoNotHoldAreRefused)
{
    const QByteArray file = HandFile();
    // The trailer block's lead-in, searched from the end because the trailer is the last block
    // before the tail.
    const qsizetype trailer = file.lastIndexOf(Hex("BD BD 03 B1"));
    ASSERT_GT(trailer, 0);
    // The values of the trailer's row count and aux count fields.
    for (qsizetype value : { 8 + 16 + 4, 8 + 24 + 4 }) {
        // 2 is one more than the single entry each directory holds, and 0xFFFFFFF0 is far beyond
        // anything the file holds.
        for (std::uint32_t count : { 2u, 0xFFFFFFF0u }) {
            QByteArray damaged = file;
            damaged.replace(trailer + value, 4, Le(count, 4));
            platform::ScriptedPrompt prompt;
            platform::ScopedPrompt scoped(&prompt);
            CZecDoc doc;
            EXPECT_FALSE(Open(doc, damaged)) << value << " " << count;
        }
    }
}

TEST(ZecDoc, EmptyFileIsNoControlFile)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZecDoc doc;
    EXPECT_FALSE(Open(doc, QByteArray()));
    // After the refusal the document keeps no file.
    EXPECT_EQ(doc.GetFile(), nullptr);
    EXPECT_EQ(prompt.Texts(), QStringList { QStringLiteral("File t.KET is not a valid file.") });
}

// ---- writing ----

TEST(ZecDoc, WriteFailuresFailTheBuild)
{
    // Every budget stops writing short of a full file, so some step must fail; a budget of 0
    // already fails at create.
    for (std::int64_t budget : { 0, 30, 200, 400 }) {
        auto file = std::make_unique<MemFile>();
        file->FailWritesAfter(budget);
        platform::ScriptedPrompt prompt;
        platform::ScopedPrompt scoped(&prompt);
        CZecDoc doc;
        bool ok = doc.CreateOnFile(std::move(file), Source(), 0x0409, 2);
        // Each step runs only if every earlier one succeeded, so ok records the first failure.
        if (ok) {
            CZecGlobalItems global = GlobalRecord();
            CBlock gb;
            ok = global.PackData(&gb) && doc.PutAuxValues(0, &gb);
        }
        if (ok) {
            CZecDataItems d = DataRecord();
            ok = Put(doc, ZEC_KIND_DATA, d);
        }
        if (ok) {
            doc.InitMgmtDict(0);
            ok = doc.WriteDict() && doc.SaveDocument();
        }
        EXPECT_FALSE(ok) << budget;
    }
}

TEST(ZecDoc, WritersNeedAnOpenFile)
{
    // Without a file, every writer and GetRecord return false instead of acting.
    CZecDoc doc;
    CBlock block;
    block.SetStoring(true);
    block.PutInt(1);
    EXPECT_FALSE(doc.PutAuxValues(0, &block));
    EXPECT_FALSE(doc.PutNextRecord(ZEC_KIND_SKIP, &block));
    EXPECT_FALSE(doc.WriteDict());
    EXPECT_FALSE(doc.SaveDocument());
    EXPECT_FALSE(doc.GetRecord(0, &block));
}

TEST(ZecDoc, CreateRefusesAFileThatIsNotEmpty)
{
    CZecDoc doc;
    // Even a single existing byte is refused, and the file is not kept.
    EXPECT_FALSE(doc.CreateOnFile(std::make_unique<MemFile>(Hex("00")), Source(), 0x0409, 2));
    EXPECT_EQ(doc.GetFile(), nullptr);
}

TEST(ZecDoc, AuxEntryBeyondTheCountGrowsTheDirectory)
{
    CZecDoc doc;
    ASSERT_TRUE(doc.CreateOnFile(std::make_unique<MemFile>(), Source(), 0x0409, 2));
    CBlock block;
    block.SetStoring(true);
    block.PutInt(5);
    // Writing aux entry 2 grows the count to 3; entries 0 and 1 stay empty.
    ASSERT_TRUE(doc.PutAuxValues(2, &block));
    EXPECT_EQ(doc.GetAuxCount(), 3u);
    doc.InitMgmtDict(0);
    ASSERT_TRUE(doc.SaveDocument());

    CZecDoc read;
    ASSERT_TRUE(Open(read, FileBytes(doc)));
    EXPECT_EQ(read.GetAuxCount(), 3u);
    CBlock aux;
    ASSERT_TRUE(read.ReadAuxBlock(2, &aux));
    // Stored(aux) must give back exactly the bytes that were put in.
    EXPECT_EQ(Dump(Stored(aux)), Dump(Int(5)));
    // Entry 0 is counted but holds nothing, so reading it fails.
    EXPECT_FALSE(read.ReadAuxBlock(0, &aux)); // never written
    EXPECT_FALSE(read.ReadAuxBlock(3, &aux));
}

// ---- files on disk ----

TEST(ZecDoc, DiskFileIsSharedBetweenReaders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Health.KET"));
    {
        CZecDoc doc;
        // The document takes the path it was created on as its path name.
        ASSERT_TRUE(doc.CreateNewDocument(path, Source(), 0x0409, 2));
        EXPECT_EQ(doc.GetPathName(), path);
        doc.InitMgmtDict(0);
        ASSERT_TRUE(doc.SaveDocument());
    }
    // Two keying stations at once, and a copy on read-only media.
    CZecDoc first;
    CZecDoc second;
    // Two documents open the same file at once and both succeed.
    ASSERT_TRUE(first.OnOpenDocument(path));
    ASSERT_TRUE(second.OnOpenDocument(path));
    EXPECT_EQ(second.GetDict().GetVersion().wMode, 21);

    const QString readOnly = dir.filePath(QStringLiteral("ReadOnly.KET"));
    ASSERT_TRUE(QFile::copy(path, readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));
    CZecDoc third;
    // The read-only copy must open too.
    EXPECT_TRUE(third.OnOpenDocument(readOnly));

    // A build while a station reads the file is refused and leaves the file whole.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    CZecDoc build;
    EXPECT_FALSE(build.CreateNewDocument(path, Source(), 0x0409, 2));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

// ---- rebuilding over an earlier control file ----

enum class RebuildEnd { Saved, FailsMidRows, FailsAtSave, GivenUp };

struct RebuildCase
{
    const char* name;
    RebuildEnd end;
};

class ZecDocRebuild : public ::testing::TestWithParam<RebuildCase>
{
};

// Starts a build of nRows rows and its dictionary, not saved yet.
bool BuildRows(CZecDoc& doc, const QString& path, UINT nRows)
{
    // Starts a build over path and keeps it unsaved so each case can end it differently. Each row
    // holds only its index, stored with kind 1.
    if (!doc.CreateNewDocument(path, Source(), 0x0409, 2))
        return false;
    doc.InitMgmtDict(0);
    for (UINT i = 0; i < nRows; ++i) {
        CBlock row;
        row.SetStoring(true);
        row.PutUint(i);
        if (!doc.PutNextRecord(1, &row))
            return false;
    }
    return doc.WriteDict();
}

TEST_P(ZecDocRebuild, OnlyASavedBuildReplacesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Health.KET"));
    {
        CZecDoc old;
        ASSERT_TRUE(BuildRows(old, path, 1));
        ASSERT_TRUE(old.SaveDocument());
    }
    // The old one-row file's bytes, for comparing after a build that was not saved.
    const QByteArray before = vektest::ReadFile(path);
    // Hidden and system entries are listed too, so any leftover file from a build shows up.
    auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);

    auto doc = std::make_unique<CZecDoc>();
    ASSERT_TRUE(BuildRows(*doc, path, 3));
    switch (GetParam().end) {
    case RebuildEnd::Saved:
        ASSERT_TRUE(doc->SaveDocument());
        // Releasing the document after the save must leave the new file in place.
        doc.reset();
        break;
    case RebuildEnd::FailsMidRows: {
        CBlock big;
        big.SetStoring(true);
        big.PutBytes(QByteArray(4096, 'r').constData(), 4096);
        {
            // The limit sits only 100 bytes above the current length, so the 4096-byte record
            // cannot fit.
            vektest::FileSizeLimit limit(doc->GetFile()->Length() + 100);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(doc->PutNextRecord(1, &big));
        }
        doc.reset();
        break;
    }
    case RebuildEnd::FailsAtSave: {
        // A limit just 10 bytes past the current length lets the save start and then fail partway.
        vektest::FileSizeLimit limit(doc->GetFile()->Length() + 10);
        ASSERT_TRUE(limit.IsSet());
        EXPECT_FALSE(doc->SaveDocument());
        // The failed save has already removed the new file.
        EXPECT_EQ(entries(), QStringList { QStringLiteral("Health.KET") });
        break;
    }
    case RebuildEnd::GivenUp:
        doc.reset();
        break;
    }
    // However the build ends, only the target file remains in the folder.
    EXPECT_EQ(entries(), QStringList { QStringLiteral("Health.KET") });
    CZecDoc read;
    ASSERT_TRUE(read.OnOpenDocument(path));
    // Only a saved build gives three rows. Every other ending leaves the old file byte for byte,
    // with its one row.
    if (GetParam().end == RebuildEnd::Saved) {
        EXPECT_EQ(read.GetRowCount(), 3u);
    } else {
        EXPECT_EQ(vektest::ReadFile(path), before);
        EXPECT_EQ(read.GetRowCount(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZecDocRebuild,
    ::testing::Values(RebuildCase { "saved", RebuildEnd::Saved },
        RebuildCase { "fails_mid_rows", RebuildEnd::FailsMidRows },
        RebuildCase { "fails_at_save", RebuildEnd::FailsAtSave },
        RebuildCase { "given_up_before_save", RebuildEnd::GivenUp }),
    [](const ::testing::TestParamInfo<RebuildCase>& info) { return std::string(info.param.name); });

TEST(ZecDoc, CreateInAMissingFolderFails)
{
    QTemporaryDir dir;
    CZecDoc doc;
    // A folder that does not exist makes create fail rather than create the folders.
    EXPECT_FALSE(doc.CreateNewDocument(dir.filePath(QStringLiteral("no/such/x.KET")), Source(), 0x0409, 2));
}

} // namespace
