// Tests of a version's saved export subsets, its display font and the version extra block 0xB10F.
#include "common/Block.h"
#include "common/ExclusionList.h"
#include "common/VekVersDict.h"
#include "common/tests/BlockTestCiphers.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// ---- hand-written pieces of the documented layout ----

QByteArray Le32(DWORD v)
{
    QByteArray out;
    // Emits the value least significant byte first, so 0x11223344 becomes 44 33 22 11, the order
    // the identity bytes in kIdentity follow.
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

QByteArray Uint(DWORD v)
{
    // An unsigned field is the lead 04 B2 04 00, a field tag followed by a data length of 4, and
    // then the value. Uint(17) is 04 B2 04 00 11 00 00 00, so every Uint in these tests takes 8
    // bytes.
    return vektest::Hex("04 B2 04 00") + Le32(v);
}

QByteArray Dword(DWORD v)
{
    // Differs from Uint only in its tag; the subset offsets inside the extra block are written as
    // these fields, 8 bytes each.
    return vektest::Hex("06 B2 04 00") + Le32(v);
}

QByteArray Lead(const char* type, const QByteArray& data)
{
    // A file block lead is BD BD, the block type as two hex bytes in file order, and the data
    // length in four bytes. A block is therefore 8 bytes longer than its data: the 56 bytes of
    // CoreSubset make a 64-byte block.
    return vektest::Hex("BD BD") + vektest::Hex(type) + Le32(static_cast<DWORD>(data.size())) + data;
}

// What the file holds before the blocks the tests append: offsets start at 8.
const char kFileHead[] = "HEAD1234";

// Identity {time 0x11223344, size 0x1000, locale 0x409, mode 3, platform 1}.
const char kIdentity[] = "44 33 22 11 00 10 00 00 09 04 00 00 03 00 01 00";

tagQVERSION Identity()
{
    // Holds the same five values that kIdentity spells out byte by byte, so a parsed identity can
    // be compared with this one.
    tagQVERSION v;
    v.dwModTime = 0x11223344;
    v.dwSize = 0x1000;
    v.dwLCID = 0x409;
    v.wMode = 3;
    v.wPlatform = 1;
    return v;
}

// Bold, font 0, character set 0, variable pitch, 12 points, fswiss, Arial.
const char kFont[] = "09 B2 02 00 01 00"
                     "04 B2 04 00 00 00 00 00"
                     "04 B2 04 00 00 00 00 00"
                     "04 B2 04 00 02 00 00 00"
                     "07 B2 04 00 18 00 00 00"
                     "0E B2 06 00 66 73 77 69 73 73"
                     "0E B2 05 00 41 72 69 61 6C";

CRichFontInfo Arial()
{
    // Mirrors kFont. The font number and character set keep their defaults, which the stored font
    // gives as 0, and the size 24 is how the 12 points are stored.
    CRichFontInfo font;
    font.m_wStyle = CRichFontInfo::STYLE_BOLD;
    font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
    font.m_lSize = 24;
    font.m_strFamily = QStringLiteral("fswiss");
    font.m_strName = QStringLiteral("Arial");
    return font;
}

// Subset block data: version index, "Core", "Main", 17 variables with 0, 15 and 16 out.
QByteArray CoreSubset(DWORD nVersion)
{
    // Sizes: the index 8, the two texts 8 each (a 4-byte lead and 4 characters), and four Uints
    // 32, so 56 bytes in all. Two words cover 17 variables. 0x8001 excludes 0 and 15 and 0x8000
    // excludes 16, so the top bit of each word stands for that word's first variable.
    return Uint(nVersion) + vektest::Hex("0E B2 04 00 43 6F 72 65 0E B2 04 00 4D 61 69 6E") + Uint(17)
        + Uint(2) + Uint(0x8001) + Uint(0x8000);
}

// Version extra block data.
QByteArray Extra(DWORD nBlockVersion, DWORD nIndex, const QByteArray& identity,
    const std::vector<DWORD>& offsets, const QByteArray& font)
{
    // Fields in order: block version, version index, the 16 identity bytes, the subset count, one
    // Dword per subset offset, then the font fields. With one offset and kFont this is
    // 8+8+16+8+8+57 = 105 bytes.
    QByteArray data
        = Uint(nBlockVersion) + Uint(nIndex) + identity + Uint(static_cast<DWORD>(offsets.size()));
    // The count above is taken from offsets, so a count that disagrees with the offsets has to be
    // built by hand, as the count_beyond_the_block and offset_cut cases do.
    for (DWORD dw : offsets)
        data += Dword(dw);
    // An empty font leaves the block ending right after the offsets, the form the block-version-0
    // and missing-font tests use.
    return data + font;
}

std::set<int> Excluded(const CExclusionList& list)
{
    // Asks the list about each of its GetCount() variables and collects the ones it excludes.
    std::set<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.Exclude(i))
            out.insert(i);
    return out;
}

void ExpectSameFont(const CRichFontInfo& a, const CRichFontInfo& b)
{
    // Compares field by field, so a failure names the field that differs.
    EXPECT_EQ(a.m_wStyle, b.m_wStyle);
    EXPECT_EQ(a.m_nFontNumber, b.m_nFontNumber);
    EXPECT_EQ(a.m_nCharSet, b.m_nCharSet);
    EXPECT_EQ(a.m_nPitch, b.m_nPitch);
    EXPECT_EQ(a.m_lSize, b.m_lSize);
    EXPECT_EQ(a.m_strFamily, b.m_strFamily);
    EXPECT_EQ(a.m_strName, b.m_strName);
}

// A list with the given name, label, count and excluded variables.
CExclusionList List(const QString& strName, const QString& strLabel, int nCount, std::set<int> excluded)
{
    // Builds a stored list with version 0, empty name and label, nCount variables and zero
    // exclusion words, and parses it. Name, label and exclusions are then applied through the
    // setters, so each list starts from the parsed form.
    CBlock block;
    block.SetStoring(true);
    block.PutUint(0);
    block.Put(QString());
    block.Put(QString());
    block.PutUint(static_cast<UINT>(nCount));
    // One 16-bit word per 16 variables, rounded up: 17 gives 2, while 4 and 3 give 1.
    const UINT nWords = static_cast<UINT>((nCount + 15) / 16);
    block.PutUint(nWords);
    for (UINT k = 0; k < nWords; ++k)
        block.PutUint(0);
    // Writing leaves the position at the end; without rewinding, ParseProps would start past the
    // data.
    block.SetPosition(0);
    CExclusionList list;
    // An EXPECT rather than an ASSERT, since gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(list.ParseProps(&block));
    list.SetName(strName);
    list.SetLabel(strLabel);
    for (int n : excluded)
        list.SetStatus(true, n);
    return list;
}

// Collects the names in list order, so tests can check both which subsets remain and their order.
std::vector<QString> Names(const CVekVersDict& dict)
{
    std::vector<QString> out;
    for (int i = 0; i < dict.GetNumExLists(); ++i)
        out.push_back(dict.GetExList(i)->GetName());
    return out;
}

class VersionExtra : public ::testing::Test
{
protected:
    void Bind(CVekVersDict& dict, platform::MemFile& file, int nIndex = 2)
    {
        // Binds the dictionary to the memory file with the arguments every test here uses. It then
        // gives the dictionary the version index (2 unless given) and the identity kIdentity
        // holds, which a read extra block must match.
        dict.Create(&file, 0, BT_AUX_BLOCK, false);
        dict.SetVersIndex(nIndex);
        dict.m_Version = Identity();
    }

    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so it is built after the prompt it refers to; tests read m_prompt's
    // log to see what was reported.
    platform::ScopedPrompt m_scope { &m_prompt };
};

} // namespace

// ---- the 0xB10F block ----

TEST_F(VersionExtra, WriteExtraAppendsTheSubsetsThenTheExtraBlock)
{
    platform::MemFile file { QByteArray(kFileHead) };
    CVekVersDict dict;
    Bind(dict, file);
    CExclusionList core = List(QStringLiteral("Core"), QStringLiteral("Main"), 17, { 0, 15, 16 });
    // The list's own version is 5, but the expected subset block below carries 2, the index passed
    // to WriteExtra.
    core.SetVersion(5); // the stored block carries the index written to
    dict.AddExList(&core);
    const CRichFontInfo font = Arial();
    dict.SetVersFont(&font);

    // Appends the subset block at 8, the end of the file, then the extra block, and returns the
    // extra block's offset.
    const DWORD dwOffset = dict.WriteExtra(&dict, 2);

    const QByteArray subset = Lead("10 B1", CoreSubset(2));
    const QByteArray expected = QByteArray(kFileHead) + subset
        + Lead("0F B1", Extra(1, 2, vektest::Hex(kIdentity), { 8 }, vektest::Hex(kFont)));
    EXPECT_EQ(vektest::Dump(file.Data()), vektest::Dump(expected));
    // The 8 head bytes plus the 64-byte subset block put the extra block at 72.
    EXPECT_EQ(dwOffset, static_cast<DWORD>(8 + subset.size()));
    ASSERT_EQ(dict.GetNumExLists(), 1);
    // Writing records where the subset block went, so the list now points at 8.
    EXPECT_EQ(dict.GetExList(0)->GetOffset(), 8u);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VersionExtra, ReadExtraRebuildsSubsetsAndFontFromTheFixture)
{
    const QByteArray subset = Lead("10 B1", CoreSubset(2));
    const DWORD dwExtra = static_cast<DWORD>(8 + subset.size());
    platform::MemFile file(QByteArray(kFileHead) + subset
        + Lead("0F B1", Extra(1, 2, vektest::Hex(kIdentity), { 8 }, vektest::Hex(kFont))));
    CVekVersDict dict;
    Bind(dict, file);
    // Moves the file off its start so the next check can show that ReadExtra puts the position
    // back to 3 after reading elsewhere.
    file.Seek(3);

    ASSERT_TRUE(dict.ReadExtra(dwExtra));
    EXPECT_EQ(file.Position(), 3);
    ASSERT_EQ(dict.GetNumExLists(), 1);
    const CExclusionList* pList = dict.GetExList(0);
    EXPECT_EQ(pList->GetName(), QStringLiteral("Core"));
    EXPECT_EQ(pList->GetLabel(), QStringLiteral("Main"));
    EXPECT_EQ(pList->GetCount(), 17);
    EXPECT_EQ(Excluded(*pList), (std::set<int> { 0, 15, 16 }));
    // The read list remembers the offset it came from, the 8 named in the extra block.
    EXPECT_EQ(pList->GetOffset(), 8u);
    ExpectSameFont(dict.GetVersFont(), Arial());
}

TEST_F(VersionExtra, BlockVersionZeroHasNoFontAndReadsTheDefault)
{
    const QByteArray subset = Lead("10 B1", CoreSubset(2));
    // Block version 0 carries no font fields at all.
    platform::MemFile file(
        QByteArray(kFileHead) + subset + Lead("0F B1", Extra(0, 2, vektest::Hex(kIdentity), { 8 }, {})));
    CVekVersDict dict;
    Bind(dict, file);
    const CRichFontInfo font = Arial();
    dict.SetVersFont(&font);
    // The Arial font set before the read is replaced by the default, not kept.
    ASSERT_TRUE(dict.ReadExtra(static_cast<DWORD>(8 + subset.size())));
    ExpectSameFont(dict.GetVersFont(), CRichFontInfo());
    EXPECT_EQ(dict.GetNumExLists(), 1);
}

TEST_F(VersionExtra, NoSubsetsAndAFontMissingAtTheEndRead)
{
    platform::MemFile file(
        QByteArray(kFileHead) + Lead("0F B1", Extra(1, 2, vektest::Hex(kIdentity), {}, {})));
    CVekVersDict dict;
    Bind(dict, file);
    // Offset 8 is right after the head, where this file's only block starts.
    ASSERT_TRUE(dict.ReadExtra(8));
    EXPECT_EQ(dict.GetNumExLists(), 0);
    ExpectSameFont(dict.GetVersFont(), CRichFontInfo());
}

// One case of a refused extra block; the name also becomes the test name through the lambda that
// ends the instantiation.
struct RefusedExtra
{
    const char* name;
    QByteArray extra; // the 0xB10F block data, placed after the subset block at 8
    int offsetShift; // added to the extra block's offset
};

class VersionExtraRefuses : public VersionExtra, public ::testing::WithParamInterface<RefusedExtra>
{
};

TEST_P(VersionExtraRefuses, AndKeepsSubsetsAndFont)
{
    const QByteArray subset = Lead("10 B1", CoreSubset(2));
    platform::MemFile file(QByteArray(kFileHead) + subset + Lead("0F B1", GetParam().extra));
    CVekVersDict dict;
    Bind(dict, file);
    // The present state, a list unlike the file's Core subset and a non-default font, lets the
    // checks below show that a refused read changes nothing.
    const CExclusionList keep = List(QStringLiteral("Keep"), QString(), 3, { 1 });
    dict.AddExList(&keep);
    const CRichFontInfo font = Arial();
    dict.SetVersFont(&font);

    // With a shift of 0 the offset is 72, where the extra block starts.
    EXPECT_FALSE(dict.ReadExtra(static_cast<DWORD>(8 + subset.size() + GetParam().offsetShift)));
    EXPECT_EQ(Names(dict), std::vector<QString> { QStringLiteral("Keep") });
    EXPECT_EQ(Excluded(*dict.GetExList(0)), (std::set<int> { 1 }));
    ExpectSameFont(dict.GetVersFont(), Arial());
}

namespace {

QByteArray OtherIdentity()
{
    QByteArray id = vektest::Hex(kIdentity);
    // Byte 15 is the high byte of the platform word, 0x0001 in kIdentity. Setting it to 0x81 gives
    // platform 0x8101, so the identity no longer matches the dictionary's.
    id[15] = static_cast<char>(0x81); // password bit of the platform word
    return id;
}

QByteArray Good(const std::vector<DWORD>& offsets = { 8 })
{
    // A well-formed extra block with the given subset offsets; by default it names the subset
    // block at 8.
    return Extra(1, 2, vektest::Hex(kIdentity), offsets, vektest::Hex(kFont));
}

} // namespace

// The subset block spans 8 to 72. offset_at_the_subset_block shifts the extra offset 72 down by 64
// to 8, subset_offset_at_the_extra_block names 72, and offset_past_the_file adds 4096. font_cut
// keeps the first 30 of kFont's 57 bytes, ending right after the pitch field, and is refused,
// though a font missing entirely reads. Forty namings of the 64-byte subset block need 2560 bytes
// in a 497-byte file.
INSTANTIATE_TEST_SUITE_P(Blocks, VersionExtraRefuses,
    ::testing::Values(RefusedExtra { "later_block_version",
                          Extra(2, 2, vektest::Hex(kIdentity), { 8 }, vektest::Hex(kFont)), 0 },
        RefusedExtra { "other_index", Extra(1, 3, vektest::Hex(kIdentity), { 8 }, vektest::Hex(kFont)), 0 },
        RefusedExtra { "other_identity", Extra(1, 2, OtherIdentity(), { 8 }, vektest::Hex(kFont)), 0 },
        RefusedExtra { "identity_cut", Uint(1) + Uint(2) + vektest::Hex("44 33 22 11"), 0 },
        RefusedExtra { "offset_at_the_subset_block", Good(), -56 - 8 },
        RefusedExtra { "offset_past_the_file", Good(), 4096 },
        RefusedExtra { "subset_offset_zero", Good({ 0 }), 0 },
        RefusedExtra { "subset_offset_at_the_extra_block", Good({ 8 + 64 }), 0 },
        RefusedExtra { "subset_offset_past_the_file", Good({ 0x7FFFFFF0 }), 0 },
        // A count the block cannot hold: two billion offsets in a few bytes.
        RefusedExtra { "count_beyond_the_block",
            Uint(1) + Uint(2) + vektest::Hex(kIdentity) + Uint(0x80000000) + Dword(8), 0 },
        RefusedExtra { "offset_cut", Uint(1) + Uint(2) + vektest::Hex(kIdentity) + Uint(2) + Dword(8), 0 },
        RefusedExtra {
            "font_cut", Extra(1, 2, vektest::Hex(kIdentity), { 8 }, vektest::Hex(kFont).left(30)), 0 },
        // One small subset block named over and over would be held many times.
        RefusedExtra { "same_subset_named_too_often", Good(std::vector<DWORD>(40, 8)), 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VersionExtra, ASubsetNamedTwiceWithinTheFileSizeStillReads)
{
    // The bound is the file's length, not distinct offsets: this file is long
    // enough for the one subset block twice.
    const QByteArray subset = Lead("10 B1", CoreSubset(2));
    // With two offsets the extra data is 113 bytes, so the file is 8+64+121 = 193 bytes; the
    // subset block counted twice is 128 bytes and fits.
    const QByteArray extra = Lead("0F B1", Good({ 8, 8 }));
    platform::MemFile file(QByteArray(kFileHead) + subset + extra);
    CVekVersDict dict;
    Bind(dict, file);
    EXPECT_TRUE(dict.ReadExtra(static_cast<DWORD>(8 + subset.size())));
    // Each naming yields its own list, even when both name the same offset.
    EXPECT_EQ(dict.GetNumExLists(), 2);
}

TEST_F(VersionExtra, RecoveryReadsTheHeadOfAnExtraBlock)
{
    CBlock block;
    const QByteArray data = Good();
    block.SetStoring(true);
    block.PutBytes(data.constData(), static_cast<DWORD>(data.size()));
    UINT nBlockVersion = 9;
    UINT nIndex = 9;
    tagQVERSION version;
    // ParseExtraHead is static and works on a block rather than the file; the 9s show that both
    // numbers are overwritten.
    ASSERT_TRUE(CVekVersDict::ParseExtraHead(&block, nBlockVersion, nIndex, version));
    EXPECT_EQ(nBlockVersion, 1u);
    EXPECT_EQ(nIndex, 2u);
    EXPECT_TRUE(version == Identity());
}

// ---- enciphered versions ----

TEST_F(VersionExtra, SubsetTextsOfAnEncipheredVersionArePassedOver)
{
    // Name and label stored enciphered; the subset and extra blocks otherwise plain.
    const QByteArray subset = Lead("10 B1",
        Uint(2) + vektest::Hex("0F B2 04 00 A1 A2 A3 A4 0F B2 02 00 B1 B2") + Uint(17) + Uint(2)
            + Uint(0x8001) + Uint(0x8000));
    // The enciphered name is 4 bytes and the label 2, so this subset block is 62 bytes and the
    // extra block starts at 70.
    const DWORD dwExtra = static_cast<DWORD>(8 + subset.size());
    platform::MemFile file(QByteArray(kFileHead) + subset + Lead("0F B1", Good()));

    CVekVersDict plain;
    Bind(plain, file);
    // Without SetEncrypted, the 0F B2 text fields make the read fail.
    EXPECT_FALSE(plain.ReadExtra(dwExtra)); // no key, and not marked enciphered

    CVekVersDict dict;
    Bind(dict, file);
    dict.SetEncrypted(true);
    // Marked enciphered but with no key, the reader passes over the texts. The name stays empty
    // and HasHiddenTexts is set, while the exclusions still read.
    ASSERT_TRUE(dict.ReadExtra(dwExtra));
    ASSERT_EQ(dict.GetNumExLists(), 1);
    EXPECT_TRUE(dict.GetExList(0)->HasHiddenTexts());
    EXPECT_TRUE(dict.GetExList(0)->GetName().isEmpty());
    EXPECT_EQ(Excluded(*dict.GetExList(0)), (std::set<int> { 0, 15, 16 }));
    ExpectSameFont(dict.GetVersFont(), Arial());

    // Rewritten in its own file, the stored subset is pointed at again.
    const qsizetype before = file.Data().size();
    // The subset is still stored at 8 in this file, so only a new extra block naming 8 is appended
    // at the old end of the file.
    const DWORD dwAgain = dict.WriteExtra(&dict, 2);
    EXPECT_EQ(dwAgain, static_cast<DWORD>(before));
    EXPECT_EQ(file.Data().mid(before), Lead("0F B1", Good({ 8 })));

    // Into another file it would have to be written without its texts: refused.
    platform::MemFile other { QByteArray(kFileHead) };
    CVekVersDict copy;
    Bind(copy, other, 0);
    // Returns 0 and writes nothing to the other file, and the target gains no lists.
    EXPECT_EQ(dict.WriteExtra(&copy, 0), 0u);
    EXPECT_EQ(other.Data(), QByteArray(kFileHead));
    EXPECT_EQ(copy.GetNumExLists(), 0);
}

TEST_F(VersionExtra, SubsetTextsGoUnderTheSelectedKeyAndTheExtraBlockStaysPlain)
{
    platform::MemFile file { QByteArray(kFileHead) };
    CVekVersDict dict;
    Bind(dict, file);
    const CExclusionList core = List(QStringLiteral("Core"), QStringLiteral("Main"), 17, { 0, 15, 16 });
    dict.AddExList(&core);
    const CRichFontInfo font = Arial();
    dict.SetVersFont(&font);

    XorCipher key;
    // The key is set on CBlock for every block, so it is reset to nullptr afterwards or it would
    // reach later tests. The check below shows WriteExtra leaves the selection as it found it.
    CBlock::SetEncryption(&key);
    const DWORD dwExtra = dict.WriteExtra(&dict, 2);
    EXPECT_EQ(CBlock::GetEncryption(), &key);
    CBlock::SetEncryption(nullptr);
    ASSERT_NE(dwExtra, 0u);

    const QByteArray bytes = file.Data();
    // Subset block at 8: lead, version index, then the name's field tag.
    EXPECT_EQ(vektest::Dump(bytes.mid(8 + 8 + 8, 2)), "0f b2");
    // Name and label are written under the key, so "Core" never appears in plain form before the
    // extra block, while the font at the end of the extra block stays plain.
    EXPECT_FALSE(bytes.left(static_cast<qsizetype>(dwExtra)).contains("Core"));
    EXPECT_TRUE(bytes.mid(static_cast<qsizetype>(dwExtra)).endsWith(vektest::Hex(kFont)));

    CVekVersDict masked;
    Bind(masked, file);
    // Without the key but marked enciphered, the texts are passed over, as in the test above.
    masked.SetEncrypted(true);
    ASSERT_TRUE(masked.ReadExtra(dwExtra));
    EXPECT_TRUE(masked.GetExList(0)->HasHiddenTexts());

    CVekVersDict clear;
    Bind(clear, file);
    // With the key selected, the texts read back as written. The result is kept in bRead so the
    // key is cleared before any ASSERT can end the test.
    CBlock::SetEncryption(&key);
    const bool bRead = clear.ReadExtra(dwExtra);
    CBlock::SetEncryption(nullptr);
    ASSERT_TRUE(bRead);
    EXPECT_EQ(clear.GetExList(0)->GetName(), QStringLiteral("Core"));
    EXPECT_EQ(clear.GetExList(0)->GetLabel(), QStringLiteral("Main"));
    ExpectSameFont(clear.GetVersFont(), Arial());
}

// ---- writing into another file ----

TEST_F(VersionExtra, WritingIntoAnotherFileWritesEverySubsetThereAndLeavesTheSourceAlone)
{
    platform::MemFile source { QByteArray(kFileHead) };
    CVekVersDict dict;
    Bind(dict, source);
    const CExclusionList core = List(QStringLiteral("Core"), QStringLiteral("Main"), 17, { 0, 15, 16 });
    const CExclusionList tiny = List(QStringLiteral("Tiny"), QStringLiteral("T"), 2, { 1 });
    dict.AddExList(&core);
    dict.AddExList(&tiny);
    const CRichFontInfo font = Arial();
    dict.SetVersFont(&font);
    // First writes both subsets and the extra block into the source itself, so the source lists
    // have offsets to compare against later.
    ASSERT_NE(dict.WriteExtra(&dict, 2), 0u);
    const DWORD dwCoreHere = dict.GetExList(0)->GetOffset();
    const DWORD dwTinyHere = dict.GetExList(1)->GetOffset();
    const QByteArray sourceBytes = source.Data();

    // A 12-byte head, so offsets in the target differ from those in the source.
    platform::MemFile target { QByteArray("TARGETHEADER") };
    CVekVersDict copy;
    Bind(copy, target, 0);
    const DWORD dwExtra = dict.WriteExtra(&copy, 0);
    ASSERT_NE(dwExtra, 0u);

    // The copy into the target must touch neither the source's bytes nor the offsets its lists
    // hold.
    EXPECT_EQ(source.Data(), sourceBytes);
    EXPECT_EQ(dict.GetExList(0)->GetOffset(), dwCoreHere);
    EXPECT_EQ(dict.GetExList(1)->GetOffset(), dwTinyHere);
    // The first subset lands right after the target's own bytes, under index 0.
    EXPECT_EQ(target.Data().mid(12, 8 + 56), Lead("10 B1", CoreSubset(0)));
    ASSERT_EQ(Names(copy), (std::vector<QString> { QStringLiteral("Core"), QStringLiteral("Tiny") }));
    // Core lands at 12, right after the target's head, and the copy's lists hold the target
    // offsets.
    EXPECT_EQ(copy.GetExList(0)->GetOffset(), 12u);
    ExpectSameFont(copy.GetVersFont(), Arial());

    CVekVersDict reread;
    Bind(reread, target, 0);
    // Reading the target back gives lists equal to the source's, at the offsets the copy recorded,
    // with version 0 from the index written to.
    ASSERT_TRUE(reread.ReadExtra(dwExtra));
    ASSERT_EQ(Names(reread), Names(copy));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(reread.GetExList(i)->IsSameAs(*dict.GetExList(i)));
        EXPECT_EQ(reread.GetExList(i)->GetOffset(), copy.GetExList(i)->GetOffset());
        EXPECT_EQ(reread.GetExList(i)->GetVersion(), 0);
    }

    // Written again into its own file, only a new extra block is appended.
    const qsizetype before = target.Data().size();
    // The copy's subsets are now stored in its own file, so only an extra block is appended; its
    // first four bytes are the lead of a 0xB10F block.
    const DWORD dwAgain = copy.WriteExtra(&copy, 0);
    EXPECT_EQ(dwAgain, static_cast<DWORD>(before));
    EXPECT_EQ(target.Data().mid(before).left(4), vektest::Hex("BD BD 0F B1"));
}

TEST_F(VersionExtra, AFailedWriteReturnsZero)
{
    platform::MemFile file { QByteArray(kFileHead) };
    CVekVersDict dict;
    Bind(dict, file);
    const CExclusionList core = List(QStringLiteral("Core"), QStringLiteral("Main"), 17, { 0 });
    dict.AddExList(&core);

    // The write budget ends inside the subset block. WriteExtra returns 0 and the list's offset
    // stays 0 rather than pointing at a part-written block.
    file.FailWritesAfter(30); // inside the subset block
    EXPECT_EQ(dict.WriteExtra(&dict, 2), 0u);
    EXPECT_EQ(dict.GetExList(0)->GetOffset(), 0u);

    // Resets the file to the head so the second attempt starts from the same place; the budget now
    // reaches past the 64-byte subset block into the extra block.
    file.Data() = QByteArray(kFileHead);
    file.FailWritesAfter(8 + 56 + 20); // inside the extra block
    EXPECT_EQ(dict.WriteExtra(&dict, 2), 0u);
    EXPECT_FALSE(m_prompt.Log().isEmpty()); // each failure was reported
}

// ---- saved subsets ----

TEST(VersionSubsets, GetAddDeleteStayInsideTheList)
{
    CVekVersDict dict;
    EXPECT_EQ(dict.GetNumExLists(), 0);
    // A new dictionary has no lists, and an out-of-range index gives nullptr.
    EXPECT_EQ(dict.GetExList(0), nullptr);
    CExclusionList a = List(QStringLiteral("A"), QStringLiteral("first"), 4, { 0 });
    a.SetOffset(99);
    // AddExList stores its own copy: equal in content, at another address, with the offset reset
    // to 0, and later changes to a do not reach it.
    dict.AddExList(&a);
    // A null list is ignored.
    dict.AddExList(nullptr);
    ASSERT_EQ(dict.GetNumExLists(), 1);
    // A copy under the same name, not stored anywhere yet.
    CExclusionList* pA = dict.GetExList(0);
    EXPECT_NE(pA, &a);
    EXPECT_EQ(pA->GetName(), QStringLiteral("A"));
    EXPECT_TRUE(pA->IsSameAs(a));
    EXPECT_EQ(pA->GetOffset(), 0u);
    a.SetStatus(true, 3);
    EXPECT_FALSE(pA->IsSameAs(a));

    EXPECT_EQ(dict.GetExList(1), nullptr);
    EXPECT_EQ(dict.GetExList(-1), nullptr);
    // Deleting at an out-of-range index is ignored.
    dict.DeleteExList(1);
    dict.DeleteExList(-1);
    EXPECT_EQ(dict.GetNumExLists(), 1);
    dict.DeleteExList(0);
    EXPECT_EQ(dict.GetNumExLists(), 0);
}

class CopySubsets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The target starts with A excluding 0 and B excluding 1, each at a recorded offset. The
        // tests can then tell a kept list (offset kept) from a replaced or added one (offset 0).
        const CExclusionList a = List(QStringLiteral("A"), QStringLiteral("a"), 4, { 0 });
        const CExclusionList b = List(QStringLiteral("B"), QStringLiteral("b"), 4, { 1 });
        m_target.AddExList(&a);
        m_target.AddExList(&b);
        m_target.GetExList(0)->SetOffset(100);
        m_target.GetExList(1)->SetOffset(200);
    }

    CVekVersDict m_source;
    CVekVersDict m_target;
};

TEST_F(CopySubsets, AMissingSubsetIsAppended)
{
    const CExclusionList c = List(QStringLiteral("C"), QStringLiteral("c"), 4, { 2 });
    m_source.AddExList(&c);
    // A name the target lacks is appended at the end, unstored, and true reports the change.
    EXPECT_TRUE(m_target.CopyExLists(&m_source, false));
    EXPECT_EQ(Names(m_target), (std::vector<QString> { "A", "B", "C" }));
    EXPECT_EQ(m_target.GetExList(2)->GetOffset(), 0u);
}

TEST_F(CopySubsets, ADifferentSubsetReplacesThePresentOneAtTheEnd)
{
    const CExclusionList a2 = List(QStringLiteral("A"), QStringLiteral("a"), 4, { 0, 3 });
    m_source.AddExList(&a2);
    // Same name, different exclusions: the old A is removed and the new one appended after B.
    EXPECT_TRUE(m_target.CopyExLists(&m_source, false));
    EXPECT_EQ(Names(m_target), (std::vector<QString> { "B", "A" }));
    EXPECT_EQ(Excluded(*m_target.GetExList(1)), (std::set<int> { 0, 3 }));
    EXPECT_EQ(m_target.GetExList(1)->GetOffset(), 0u);
}

TEST_F(CopySubsets, AnEqualSubsetChangesNothing)
{
    const CExclusionList a = List(QStringLiteral("A"), QStringLiteral("a"), 4, { 0 });
    m_source.AddExList(&a);
    // Same name and content: false, and A keeps its offset of 100.
    EXPECT_FALSE(m_target.CopyExLists(&m_source, false));
    EXPECT_EQ(Names(m_target), (std::vector<QString> { "A", "B" }));
    EXPECT_EQ(m_target.GetExList(0)->GetOffset(), 100u);
}

TEST_F(CopySubsets, NamesAreComparedCaseSensitively)
{
    const CExclusionList lower = List(QStringLiteral("a"), QStringLiteral("a"), 4, { 0 });
    m_source.AddExList(&lower);
    // "a" differs from "A", so it is appended as a new subset.
    EXPECT_TRUE(m_target.CopyExLists(&m_source, false));
    EXPECT_EQ(Names(m_target), (std::vector<QString> { "A", "B", "a" }));
}

TEST_F(CopySubsets, ClearDropsEverySubsetFirst)
{
    const CExclusionList a = List(QStringLiteral("A"), QStringLiteral("a"), 4, { 0 });
    m_source.AddExList(&a);
    // With clearing, the target is emptied first, so even an equal A comes back as new with offset
    // 0.
    EXPECT_TRUE(m_target.CopyExLists(&m_source, true));
    EXPECT_EQ(Names(m_target), (std::vector<QString> { "A" }));
    EXPECT_EQ(m_target.GetExList(0)->GetOffset(), 0u);

    CVekVersDict empty;
    // Clearing against an empty source leaves no lists yet returns false.
    EXPECT_FALSE(m_target.CopyExLists(&empty, true));
    EXPECT_EQ(m_target.GetNumExLists(), 0);
}

TEST_F(CopySubsets, ANullSourceOrItselfChangesNothing)
{
    // A null source, or the target itself: false and no change, even with clearing asked for.
    EXPECT_FALSE(m_target.CopyExLists(nullptr, true));
    EXPECT_FALSE(m_target.CopyExLists(&m_target, true));
    EXPECT_EQ(Names(m_target), (std::vector<QString> { "A", "B" }));
}

TEST_F(CopySubsets, ASubsetWithoutItsTextsMatchesNothingAndKeepsThemHidden)
{
    // Read with its texts passed over, from a hand-written block.
    CBlock block;
    // Texts under tag 0F B2, one byte each, then 4 variables in one word, with 0x8000 excluding
    // variable 0.
    const QByteArray bytes
        = Uint(0) + vektest::Hex("0F B2 01 00 41 0F B2 01 00 61") + Uint(4) + Uint(1) + Uint(0x8000);
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    CExclusionList hidden;
    ASSERT_TRUE(hidden.ParseProps(&block, true));
    m_source.AddExList(&hidden);
    // Added twice; both copies are appended, since a list without its texts matches no present
    // list, not even the other copy, and both stay hidden.
    m_source.AddExList(&hidden);

    EXPECT_TRUE(m_target.CopyExLists(&m_source, false));
    ASSERT_EQ(m_target.GetNumExLists(), 4);
    EXPECT_TRUE(m_target.GetExList(2)->HasHiddenTexts());
    EXPECT_TRUE(m_target.GetExList(3)->HasHiddenTexts());
}
