// Tests of the specification document: new files, the header and designer trailer, settings records, cards,
// build options, skip names, progress and validation.
#include "VekDocTestUtil.h"

#include "common/BlockArray.h"
#include "common/IntDoc.h"
#include "common/RichFontInfo.h"
#include "common/ZecDoc.h"
#include "common/tests/IntDocTestSupport.h"
#include "designer/model/PropItems.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"
#include "testsupport/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace vekdoctest;
using vektest::Hex;

namespace {

constexpr DWORD kEnglishUS = 0x0409;
constexpr DWORD kFrench = 0x040C;

// A pick-one card of one code, told apart by that code; the lead word's kind
// (the auxiliary index it asks for) as given.
std::unique_ptr<CCardItems> Card(WORD wKind, int iCode)
{
    // Each card carries exactly one code, so CardCode can tell cards apart after a save, a reload
    // or a clash over indexes. The kind passed in is the auxiliary index the card's record asks
    // for. The document may hand out a different index, as the cards test shows.
    auto pCard = std::make_unique<CCardItems>();
    pCard->SetKind(wKind);
    pCard->m_arrCodes.emplace_back();
    pCard->m_arrCodes.back().m_iCode = iCode;
    return pCard;
}

// Returns -1 for a null card or one whose code count is not exactly one. A card that is lost or
// read wrongly then fails the comparison instead of crashing the test.
int CardCode(const CCardItems* pCard)
{
    return pCard != nullptr && pCard->m_arrCodes.size() == 1 ? pCard->m_arrCodes[0].m_iCode : -1;
}

// ---- a specification file written by hand from the documented layout ----

struct FixtureSpec
{
    // Zero leaves out the version field, so the header block is shorter than the one the document
    // writes itself.
    UINT nHeaderVersion = 2; // 0: a header without the version field
    // Writes the designer part of the trailer, after the base fields and the block document's
    // four. Every fixture must set it, because WriteSpecFile calls it unconditionally and an empty
    // std::function throws there.
    std::function<void(CBlock&)> designerTrailer;
    // Goes into the trailer's auxiliary-record count while the auxiliary directory written holds
    // no entries. This lets a test make the trailer claim more records than the directory has.
    UINT nTrailerAuxCount = 0;
};

// Builds a whole specification in memory, in this order: the header, one element row (its header
// block, then its data block), a row directory with two entries, an empty auxiliary directory, and
// the trailer. The file ends with an 8-byte tail that DesignerTrailer and the document use to find
// the trailer. The first directory entry points at the row, and the second is the end row that
// every specification finishes with.
QByteArray WriteSpecFile(const FixtureSpec& spec)
{
    platform::MemFile file;
    CBlock header(GROW_HEADER);
    header.SetStoring(true);
    header.PutDword(0x51CFCFD0);
    if (spec.nHeaderVersion != 0)
        header.PutUint(spec.nHeaderVersion);
    EXPECT_TRUE(header.WriteBlock(&file, BT_FILE_HEADER));

    // One element row: header block then data block.
    const DWORD dwRow = static_cast<DWORD>(file.Position());
    CBlock rowHeader(GROW_RECORD);
    rowHeader.SetStoring(true);
    rowHeader.PutDword(1);
    rowHeader.PutDword(2);
    rowHeader.PutUint(ITEM_DATA);
    rowHeader.Put(QStringLiteral("Age"));
    rowHeader.PutDword(0);
    rowHeader.PutDword(0);
    rowHeader.PutDword(0);
    rowHeader.PutDword(0);
    EXPECT_TRUE(rowHeader.WriteBlock(&file, BT_DATA_HEADER));
    CBlock rowData(GROW_RECORD);
    rowData.SetStoring(true);
    rowData.PutUint(42);
    EXPECT_TRUE(rowData.WriteBlock(&file, BT_DATA_VALUES));

    CBlockArray rows;
    auto* pRow = new CBlockEntry(ITEM_DATA);
    pRow->m_strName = QStringLiteral("Age");
    pRow->m_dwOffset = dwRow;
    rows.SetAtGrow(0, pRow);
    // Type 0 with this title is the same end row that a new document holds as its last row.
    auto* pEnd = new CBlockEntry(0);
    pEnd->m_strName = QStringLiteral("End of Elements");
    rows.SetAtGrow(1, pEnd);
    // WriteArray returns the directory's file offset, which the trailer records so the reader can
    // find the rows.
    const DWORD dwRowDir = rows.WriteArray(&file, BT_ROW_DIRECTORY, 2);
    CBlockArray aux;
    // An empty auxiliary directory: the reader must take its true size from here even when
    // nTrailerAuxCount claims more.
    const DWORD dwAuxDir = aux.WriteArray(&file, BT_AUX_DIRECTORY, 0);

    CBlock trailer(GROW_HEADER);
    trailer.SetStoring(true);
    trailer.PutDword(0x51CFCFD0);
    trailer.PutUint(1); // designer counter
    trailer.PutUint(2); // rows
    trailer.PutUint(spec.nTrailerAuxCount); // auxiliary records
    trailer.PutDword(dwRowDir);
    trailer.PutDword(dwAuxDir);
    for (int i = 0; i < 4; ++i) // undo, redo, discard-after-copy, always-discard
        trailer.PutDword(0);
    spec.designerTrailer(trailer);
    // Seeking to the end first makes the trailer follow both directories, and its offset is taken
    // only after the seek.
    EXPECT_TRUE(file.SeekToEnd());
    const DWORD dwTrailer = static_cast<DWORD>(file.Position());
    EXPECT_TRUE(trailer.WriteBlock(&file, BT_FILE_TRAILER));
    // The tail repeats the header's leading dword, then the trailer's offset. Both are
    // little-endian, and the trailer's offset fills the file's last four bytes.
    BYTE tail[8];
    platform::le::Put32(tail, 0, 0x51CFCFD0);
    platform::le::Put32(tail, 4, dwTrailer);
    EXPECT_TRUE(file.Write(tail, 8));
    return file.Data();
}

// A font record whose face and size can be told apart after a save. The family is fixed because no
// test compares it.
CRichFontInfo Font(const char* face, LONG size)
{
    CRichFontInfo font;
    font.m_strName = QString::fromLatin1(face);
    font.SetFamily(QStringLiteral("fswiss"));
    font.m_lSize = size;
    return font;
}

// The designer trailer of the last save: the trailer block's bytes after the
// base fields (six) and the block document's four.
QByteArray DesignerTrailer(const QByteArray& file)
{
    // Reads the trailer's offset from the file's last four bytes, then the block length stored
    // four bytes into the block's 8-byte lead. For example, a trailer at 1000 with length 200
    // gives the 120 bytes that start at 1000 + 8 + 80 = 1088. The eighty skipped bytes are ten
    // fields of 8 bytes each: a 4-byte field lead and a 4-byte value.
    const DWORD dwTrailer
        = platform::le::Get32(reinterpret_cast<const BYTE*>(file.constData()), file.size() - 4);
    const DWORD dwLen = platform::le::Get32(reinterpret_cast<const BYTE*>(file.constData()), dwTrailer + 4);
    EXPECT_EQ(
        platform::le::Get16(reinterpret_cast<const BYTE*>(file.constData()), dwTrailer + 2), BT_FILE_TRAILER);
    return file.mid(dwTrailer + 8 + 10 * 8, dwLen - 10 * 8);
}

// Each test gets a scripted prompt that records every message and answers it from a queue. Per the
// tests' own notes, an empty queue answers Cancel. The scoped LCID makes English (US) the user
// default, which a new document or a file without languages takes.
class VekDocTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    // The ScopedPrompt is declared after m_prompt because it takes m_prompt's address when it is
    // built, and members are initialised in declaration order.
    platform::ScopedPrompt m_scoped { &m_prompt };
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglishUS };
};

// ---- new documents ----

TEST_F(VekDocTest, NewSpecificationHasOneLanguageTheEndRowVersionTwoLevelSix)
{
    // A new document holds only the end row. It has one language, the user default, and its font
    // for that language matches the default font. It starts unvalidated and modified, with card
    // indexes starting at 12.
    auto pDoc = NewDoc();
    EXPECT_EQ(pDoc->GetRowCount(), 1u);
    EXPECT_EQ(pDoc->GetElementCount(), 0u);
    EXPECT_EQ(pDoc->GetType(0), 0u);
    EXPECT_EQ(pDoc->GetTitle(0), QStringLiteral("End of Elements"));
    ASSERT_EQ(pDoc->GetLanguages().size(), 1u);
    EXPECT_EQ(pDoc->GetLanguages()[0], kEnglishUS);
    EXPECT_EQ(pDoc->GetFileVersion(), 2u);
    EXPECT_EQ(pDoc->GetFormatLevel(), 6u);
    EXPECT_EQ(pDoc->GetNextCardIndex(), 12u);
    EXPECT_EQ(pDoc->GetDefaultFont().m_lSize, 20);
    ASSERT_NE(pDoc->GetFontForLng(kEnglishUS), nullptr);
    EXPECT_TRUE(pDoc->GetFontForLng(kEnglishUS)->Match(pDoc->GetDefaultFont()));
    EXPECT_FALSE(pDoc->IsValidated());
    EXPECT_TRUE(pDoc->IsModified());

    // Header: the document type id, then the file version.
    EXPECT_EQ(vektest::Dump(FileBytes(*pDoc).left(24)),
        vektest::Dump(Hex("BDBD 02B1 10000000  06B2 0400 D0CFCF51  04B2 0400 02000000")));
}

TEST_F(VekDocTest, NewSpecificationTrailerWritesNoMarkersOrIdentifierVariables)
{
    // The new document is saved to its own path so that the designer trailer can be read back out
    // of the bytes written.
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    const QByteArray trailer = DesignerTrailer(FileBytes(*pDoc));
    // Format level 6; version 2 - 1 in bits 24-31 and not validated; validated
    // language 0; validation count 0; an empty dictionary; one language.
    EXPECT_EQ(vektest::Dump(trailer.left(48)),
        vektest::Dump(Hex("06B2 0400 06000000  05B2 0400 00000001  06B2 0400 00000000  04B2 0400 00000000"
                          "04B2 0400 00000000  04B2 0400 01000000")));
    // It ends with the card count 0: nothing of the validation's results follows.
    EXPECT_EQ(vektest::Dump(trailer.right(8)), vektest::Dump(Hex("04B2 0400 00000000")));
}

// ---- reading the designer trailer ----

TEST_F(VekDocTest, VersionOneFileOpensUnvalidatedWithDefaultFontsAndSavesAsVersionTwo)
{
    // The trailer's version field sets bit 0 (validated) and leaves the top byte 0 (file version
    // 1). The document still opens unvalidated, so it does not take the validated flag from a
    // version-1 trailer.
    FixtureSpec spec;
    spec.nHeaderVersion = 1;
    spec.designerTrailer = [](CBlock& b) {
        b.PutDword(5); // format level
        b.PutInt(1); // validated, file version 1
        b.PutDword(kFrench);
        b.PutUint(7);
        b.PutUint(0); // dictionary
        // In version 1 each language is followed by one UINT, read back as that language's audio
        // script version. No font fields follow, so every language takes the default font.
        b.PutUint(2);
        b.PutDword(kEnglishUS);
        b.PutUint(3);
        b.PutDword(kFrench);
        b.PutUint(0);
        // A single card: its name, its description, then the auxiliary index it occupies. The next
        // free index becomes 14 + 1 = 15.
        b.PutUint(1); // cards
        b.Put(QStringLiteral("YesNo"));
        b.Put(QStringLiteral("YesNo\tYes or no"));
        b.PutUint(14);
        // Marker M1 points at element 4. The ints that follow are read back as the site variable
        // 2, two unset variables, one identifier variable (9) and four unset date-time variables.
        b.PutUint(1); // markers: present because validated
        b.Put(QStringLiteral("M1"));
        b.PutUint(4);
        b.PutInt(2);
        b.PutInt(-1);
        b.PutInt(-1);
        b.PutUint(1);
        b.PutUint(9);
        for (int i = 0; i < 4; ++i)
            b.PutInt(-1);
        // no interviewer variable
    };
    const QByteArray bytes = WriteSpecFile(spec);
    auto pDoc = OpenBytes(bytes);
    EXPECT_EQ(pDoc->GetFileVersion(), 1u);
    EXPECT_EQ(pDoc->GetFormatLevel(), 5u);
    EXPECT_FALSE(pDoc->IsValidated());
    EXPECT_EQ(pDoc->GetValidatedLanguage(), 0u);
    EXPECT_EQ(pDoc->GetValidationCount(), 7u);
    ASSERT_EQ(pDoc->GetLanguages(), (std::vector<DWORD> { kEnglishUS, kFrench }));
    EXPECT_EQ(pDoc->GetAudioScriptVersion(0), 3u);
    EXPECT_TRUE(pDoc->GetFontForLng(kFrench)->Match(pDoc->GetDefaultFont()));
    EXPECT_EQ(pDoc->GetNextCardIndex(), 15u);
    ASSERT_TRUE(pDoc->CardExists(QStringLiteral("YesNo")));
    EXPECT_EQ(pDoc->GetMarkerMap().value(QStringLiteral("M1")), 4u);
    // Loading adds a NEXTCAT entry beside the markers the file holds, which is why the marker maps
    // in these tests have one entry more than was stored.
    EXPECT_EQ(pDoc->GetMarkerMap().value(QStringLiteral("NEXTCAT")), 0x7FFFFFFFu);
    EXPECT_EQ(pDoc->m_nSiteVar, 2);
    EXPECT_EQ(pDoc->m_arrIdVars, std::vector<UINT> { 9 });
    EXPECT_EQ(pDoc->m_nInterviewerVar, -1);
    EXPECT_EQ(pDoc->GetRowCount(), 2u);
    EXPECT_EQ(pDoc->GetTitle(1), QStringLiteral("End of Elements"));

    // A change, saved with Yes to the old-format warning: the header and the
    // trailer both say version 2.
    pDoc->SetModifiedFlag(true);
    // Queued for the old-format warning. The log must show exactly that one message.
    m_prompt.Answer(platform::Button::Yes);
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, QString::fromLatin1(VEK_MSG_OLD_FORMAT_SAVE));
    const QByteArray saved = FileBytes(*pDoc);
    EXPECT_EQ(vektest::Dump(saved.left(24)),
        vektest::Dump(Hex("BDBD 02B1 10000000  06B2 0400 D0CFCF51  04B2 0400 02000000")));
    // The version-1 header here is the same 24 bytes as a version-2 header, so the save rewrites
    // it in place. The first 100 bytes of the row region stay at the same offsets with the same
    // content.
    EXPECT_EQ(saved.mid(24, bytes.size() - 24 - 8).left(100), bytes.mid(24).left(100)); // rows untouched
    auto pAgain = OpenBytes(saved);
    EXPECT_EQ(pAgain->GetFileVersion(), 2u);
    EXPECT_EQ(pAgain->GetFormatLevel(), 6u);
    EXPECT_TRUE(pAgain->GetFontForLng(kFrench)->Match(pAgain->GetDefaultFont()));
}

TEST_F(VekDocTest, FileVersionComesFromTheTrailerNotTheHeader)
{
    FixtureSpec spec;
    // The trailer's version field decides the version, which is bit 0 plus 1 in bits 24-31. So
    // 0x01000001 gives file version 1 + 1 = 2 and validated, while 0x01000000 gives version 2, not
    // validated.
    spec.nHeaderVersion = 0; // a header without the version field reads as version 1
    spec.designerTrailer = [](CBlock& b) {
        b.PutDword(6);
        b.PutInt(0x01000001); // validated, file version 2
        b.PutDword(0);
        b.PutUint(1);
        b.PutUint(0);
        b.PutUint(1);
        b.PutDword(kFrench);
        b.PutUint(0);
        // In version 2 each language's audio version is followed by its font, and one default font
        // follows all the languages.
        Font("Verdana", 24).PackProps(&b);
        Font("Tahoma", 20).PackProps(&b); // default font
        b.PutUint(0);
        b.PutUint(0); // markers
        // Because the file is validated, the markers, the site, subject and gender variables, the
        // identifier list, the date-time variables and, from version 2, the interviewer variable
        // are all read.
        b.PutInt(-1);
        b.PutInt(-1);
        b.PutInt(-1);
        b.PutUint(0);
        for (int i = 0; i < 4; ++i)
            b.PutInt(-1);
        b.PutInt(5);
    };
    const QByteArray bytes = WriteSpecFile(spec);
    auto pDoc = OpenBytes(bytes);
    EXPECT_EQ(pDoc->GetFileVersion(), 2u);
    EXPECT_TRUE(pDoc->IsValidated());
    EXPECT_EQ(pDoc->GetFontForLng(kFrench)->m_strName, QStringLiteral("Verdana"));
    EXPECT_EQ(pDoc->m_nInterviewerVar, 5);

    // The shorter header is never rewritten in place: it would run into the row.
    pDoc->SetModifiedFlag(true, false);
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    EXPECT_EQ(FileBytes(*pDoc).left(bytes.size() - 8), bytes.left(bytes.size() - 8));
}

TEST_F(VekDocTest, FileWithoutLanguagesGetsTheUserDefault)
{
    FixtureSpec spec;
    spec.designerTrailer = [](CBlock& b) {
        // An unvalidated version-2 trailer with no languages: only the default font and a card
        // count of 0 follow. No marker or variable fields are written.
        b.PutDword(6);
        b.PutInt(0x01000000);
        b.PutDword(0);
        b.PutUint(0);
        b.PutUint(0);
        b.PutUint(0); // no languages
        Font("Tahoma", 20).PackProps(&b);
        b.PutUint(0);
    };
    auto pDoc = OpenBytes(WriteSpecFile(spec));
    EXPECT_EQ(pDoc->GetLanguages(), std::vector<DWORD> { kEnglishUS });
    ASSERT_NE(pDoc->GetFontForLng(kEnglishUS), nullptr);
}

// A named way of writing a damaged designer trailer. The name becomes the test's suffix.
struct BadTrailerCase
{
    const char* name;
    std::function<void(CBlock&)> write;
};

class BadTrailerTest : public VekDocTest, public ::testing::WithParamInterface<BadTrailerCase>
{
};

// The fields a good version-2 trailer starts with, up to the language count.
void GoodStart(CBlock& b)
{
    // Format level 6, version 2 not validated, validated language 0, validation count 0. The next
    // field the cases write is the dictionary count.
    b.PutDword(6);
    b.PutInt(0x01000000);
    b.PutDword(0);
    b.PutUint(0);
}

// Each case only checks that the open reports failure. Recovery is declined because no answer is
// queued.
TEST_P(BadTrailerTest, DamagedTrailerFailsTheOpenWithoutHarm)
{
    FixtureSpec spec;
    spec.designerTrailer = GetParam().write;
    bool bOpened = true;
    // The block document then offers recovery; the scripted answer is Cancel.
    OpenBytes(WriteSpecFile(spec), &bOpened);
    EXPECT_FALSE(bOpened);
}

INSTANTIATE_TEST_SUITE_P(Trailers, BadTrailerTest,
    ::testing::Values(BadTrailerCase { "MissingValidatedField",
                          [](CBlock& b) {
                              // The validated field is written as a DWORD where an int is read.
                              // The field leads carry distinct type tags, so this mismatch fails
                              // the read.
                              b.PutDword(6);
                              b.PutDword(0);
                          } },
        BadTrailerCase { "LanguageCountBeyondTheBlock",
            [](CBlock& b) {
                GoodStart(b);
                // An empty dictionary, then a language count far larger than the bytes left in the
                // block.
                b.PutUint(0);
                b.PutUint(0x40000000);
            } },
        BadTrailerCase { "DictionaryIndexNotBelowItsCount",
            [](CBlock& b) {
                GoodStart(b);
                // A dictionary count of 2 followed by an entry index of 2. Indexes must be below
                // the count, so the entry is refused.
                b.PutUint(2);
                b.PutUint(2);
            } },
        BadTrailerCase { "CardAmongTheSettingsRecords",
            [](CBlock& b) {
                GoodStart(b);
                b.PutUint(0);
                b.PutUint(0);
                Font("Tahoma", 20).PackProps(&b);
                // One card whose index is AUX_OPTIONS, a settings-record slot below the card
                // range. The open fails instead of letting a card take that slot.
                b.PutUint(1);
                b.Put(QStringLiteral("C"));
                b.Put(QStringLiteral("C\t"));
                b.PutUint(AUX_OPTIONS);
            } },
        BadTrailerCase { "CardIndexBeyondAnyFile",
            [](CBlock& b) {
                GoodStart(b);
                b.PutUint(0);
                b.PutUint(0);
                Font("Tahoma", 20).PackProps(&b);
                b.PutUint(1);
                b.Put(QStringLiteral("C"));
                b.Put(QStringLiteral("C\t"));
                // The largest possible index, which no directory could hold.
                b.PutUint(0xFFFFFFFF);
            } },
        BadTrailerCase { "IdentifierCountBeyondTheBlock",
            [](CBlock& b) {
                b.PutDword(6);
                // Validated, so after the card count the marker count and variables are read. The
                // identifier count that ends the list is far beyond the block's size.
                b.PutInt(0x01000001);
                b.PutDword(0);
                b.PutUint(0);
                b.PutUint(0);
                b.PutUint(0);
                Font("Tahoma", 20).PackProps(&b);
                b.PutUint(0);
                b.PutUint(0);
                b.PutInt(-1);
                b.PutInt(-1);
                b.PutInt(-1);
                b.PutUint(0x7FFFFFFF);
            } }),
    [](const auto& info) { return std::string(info.param.name); });

// The trailer claims many auxiliary records, but its designer part is damaged, so the open goes
// through recovery. Ok accepts the recovery. The aux count must not exceed the directory actually
// read, and the row must survive both the recovery and a further save.
TEST_F(VekDocTest, RecoveryPastADamagedTrailerKeepsItsCountsInsideTheDirectories)
{
    // The trailer's own fields claim a huge directory, and its designer part
    // does not read: the file goes through recovery, which must not take that count.
    FixtureSpec spec;
    spec.nTrailerAuxCount = 0x32000000;
    spec.designerTrailer = [](CBlock& b) {
        b.PutDword(6);
        b.PutDword(0);
    };
    m_prompt.Answer(platform::Button::Ok);
    auto pDoc = OpenBytes(WriteSpecFile(spec));
    EXPECT_LE(pDoc->GetAuxCount(), static_cast<UINT>(pDoc->GetAuxDirectory().GetSize()));
    ASSERT_EQ(pDoc->GetRowCount(), 2u);
    EXPECT_EQ(pDoc->GetType(0), static_cast<UINT>(ITEM_DATA));
    auto pAgain = SaveAndReopen(*pDoc);
    EXPECT_EQ(pAgain->GetRowCount(), 2u);
}

// ---- files of other kinds ----

struct OtherKindCase
{
    const char* name;
    // The kind word is written at byte 20 of the file that intdoctest::MakeFile builds.
    DWORD dwKind; // the data file's kind word; 0: a data-entry control file
    const char* phrase;
};

class OtherKindTest : public VekDocTest, public ::testing::WithParamInterface<OtherKindCase>
{
};

// Another kind of block file under a specification's name is said to be what it
// is: no recovery is offered, and the file is left as it was.
TEST_P(OtherKindTest, IsNamedForWhatItIsAndNotOfferedForRecovery)
{
    const OtherKindCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("STUDY.VEK"));
    // A control file is made with CZecDoc itself. The other kinds start from a data file with its
    // kind word replaced.
    if (c.dwKind == 0) {
        CZecDoc doc;
        ASSERT_TRUE(doc.CreateNewDocument(path,
            { QStringLiteral("Paper.VEK"), QDateTime::fromSecsSinceEpoch(1700000000), 4096 }, 0x0409, 0));
        ASSERT_TRUE(doc.SaveDocument());
    } else {
        QByteArray bytes = intdoctest::MakeFile(2, 3);
        ASSERT_FALSE(bytes.isEmpty());
        platform::le::Put32(reinterpret_cast<BYTE*>(bytes.data()), 20, c.dwKind);
        ASSERT_TRUE(vektest::WriteFile(path, bytes));
    }
    const QByteArray before = vektest::ReadFile(path);
    // If recovery were offered, this Ok would accept it and a second message or changed bytes
    // would appear. The single Stop message and the unchanged file show that none was offered.
    m_prompt.Answer(platform::Button::Ok); // were recovery offered, it would be taken
    CVekDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path, false));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("File %1 is %2, not a specification.").arg(path, QString::fromLatin1(c.phrase)));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
    EXPECT_EQ(vektest::ReadFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(Table, OtherKindTest,
    ::testing::Values(OtherKindCase { "Warehouse", DATAKIND_LOCAL_WAREHOUSE, "a data warehouse" },
        OtherKindCase { "Shipment", DATAKIND_SHIPMENT, "a shipment file" },
        OtherKindCase { "InterviewData", DATAKIND_AUTOMATED, "an automated interview data file" },
        OtherKindCase { "PaperData", DATAKIND_PAPER, "a paper interview data file" },
        OtherKindCase { "ControlFile", 0, "a control file" }),
    [](const ::testing::TestParamInfo<OtherKindCase>& info) { return std::string(info.param.name); });

// ---- save and reopen ----

QByteArray DictEntry(const char* name, UINT nVersion)
{
    // One dictionary entry's fields. When nVersion is above 1 a trailing UINT is added, the field
    // the dictionary test calls the question number integer.
    CBlock b(GROW_RECORD);
    b.SetStoring(true);
    b.Put(QString::fromLatin1(name));
    b.Put(QStringLiteral("Q1"));
    b.PutUint(0);
    b.PutUint(0);
    b.PutUint(4);
    b.PutUint(0);
    b.PutInt(0x1001);
    b.PutInt(-1);
    b.PutUint(1);
    b.PutUint(3);
    if (nVersion > 1)
        b.PutUint(1);
    return QByteArray(
        reinterpret_cast<const char*>(b.GetBuffer()), static_cast<qsizetype>(b.GetDataLength()));
}

// The packed dictionary: the count (highest index + 1), then each index and its fields.
QByteArray PackedDictOf(const std::vector<std::pair<UINT, QByteArray>>& entries)
{
    CBlock b(GROW_RECORD);
    b.SetStoring(true);
    // The entries must be in ascending index order, because the count comes from the last one.
    // Indexes 0 and 3 give a count of 3 + 1 = 4, which is the GetSize of 4 the tests expect, with
    // 1 and 2 left empty.
    b.PutUint(entries.empty() ? 0 : entries.back().first + 1);
    for (const auto& [nIndex, fields] : entries) {
        b.PutUint(nIndex);
        b.PutBytes(fields.constData(), static_cast<DWORD>(fields.size()));
    }
    return QByteArray(
        reinterpret_cast<const char*>(b.GetBuffer()), static_cast<qsizetype>(b.GetDataLength()));
}

// Packs a dictionary the way the document saves it, so its bytes can be compared with PackedDictOf
// output.
QByteArray PackedDict(const CVarDict& dict)
{
    CBlock b(GROW_RECORD);
    b.SetPosition(0);
    dict.PackDict(&b);
    return QByteArray(
        reinterpret_cast<const char*>(b.GetBuffer()), static_cast<qsizetype>(b.GetDataLength()));
}

// Sets rows, languages, fonts, cards, a sparse dictionary, the validation state, markers and every
// variable field. It then checks that each one comes back after a save and reopen.
TEST_F(VekDocTest, EverythingComesBackAfterSaveAndReopen)
{
    auto pDoc = NewDoc();
    for (UINT n = 0; n < 4; ++n)
        AddRow(*pDoc, n, ITEM_DATA, n);
    AddRow(*pDoc, 1, ITEM_TABLE, 10, 2);
    AddRow(*pDoc, 0, ITEM_EDIT, 11, 4);
    AddRow(*pDoc, 6, ITEM_MARKER, 12);
    const std::string nesting = Nesting(*pDoc);
    pDoc->AddLanguage(kFrench, Font("Verdana", 24));
    pDoc->SetAudioScriptVersion(1, 4);
    pDoc->GetDefaultFont() = Font("Arial", 18);

    // Names that differ only in case are two separate cards (the map holds two). The first takes
    // index 12, the second 13.
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("Agree"), QStringLiteral("Agree scale"), Card(0, 5).get()));
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("agree"), QStringLiteral("Lower"), Card(0, 6).get()));

    const QByteArray dict = PackedDictOf({ { 0, DictEntry("AGE", 2) }, { 3, DictEntry("SEX", 2) } });
    {
        CBlock stored(GROW_RECORD);
        stored.SetStoring(true);
        stored.PutBytes(dict.constData(), static_cast<DWORD>(dict.size()));
        // The block is rewound so ParseDict reads what was just written. The version is set first,
        // so the entries with the version-2 trailing UINT parse.
        stored.SetPosition(0);
        pDoc->GetDictionary().SetVersion(2);
        ASSERT_TRUE(pDoc->GetDictionary().ParseDict(&stored));
    }
    // The new document's validation count is 0, and after reopening it is 1.
    pDoc->SetValidated(true, 0);
    pDoc->GetMarkerMap().insert(QStringLiteral("M1"), 6);
    pDoc->m_nSiteVar = 1;
    pDoc->m_nSubjectVar = 2;
    pDoc->m_nGenderVar = 3;
    pDoc->m_arrIdVars = { 0, 3 };
    pDoc->m_arrDateTimeVars = { 4, 5, 6, 7 };
    pDoc->m_nInterviewerVar = 8;

    auto pAgain = SaveAndReopen(*pDoc);
    EXPECT_EQ(pAgain->GetRowCount(), pDoc->GetRowCount());
    EXPECT_EQ(Nesting(*pAgain), nesting);
    EXPECT_EQ(pAgain->GetRowFlags(0) & ROW_RANGE_MASK, 4u);
    EXPECT_EQ(pAgain->GetRowFlags(2) & ROW_RANGE_MASK, 2u);
    for (UINT n = 0; n < pDoc->GetRowCount(); ++n) {
        EXPECT_EQ(pAgain->GetType(n), pDoc->GetType(n)) << n;
        EXPECT_EQ(pAgain->GetTitle(n), pDoc->GetTitle(n)) << n;
    }
    CBlock data;
    ASSERT_TRUE(pAgain->GetData(2, &data));
    UINT nPayload = 0;
    EXPECT_TRUE(data.GetUint(nPayload));
    EXPECT_EQ(nPayload, 10u);

    EXPECT_EQ(pAgain->GetLanguages(), (std::vector<DWORD> { kEnglishUS, kFrench }));
    EXPECT_EQ(pAgain->GetFontForLng(kFrench)->m_strName, QStringLiteral("Verdana"));
    EXPECT_EQ(pAgain->GetFontForLng(kFrench)->m_lSize, 24);
    EXPECT_EQ(pAgain->GetAudioScriptVersion(1), 4u);
    EXPECT_EQ(pAgain->GetDefaultFont().m_strName, QStringLiteral("Arial"));

    ASSERT_EQ(pAgain->GetCardMap().size(), 2u);
    EXPECT_EQ(pAgain->GetCardMap().at(QStringLiteral("Agree"))->GetIndex(), 12u);
    EXPECT_EQ(pAgain->GetCardMap().at(QStringLiteral("Agree"))->GetDescription(),
        QStringLiteral("Agree\tAgree scale"));
    EXPECT_EQ(pAgain->GetNextCardIndex(), 14u);
    auto pCard = pAgain->GetCard(QStringLiteral("agree"));
    ASSERT_NE(pCard, nullptr);
    EXPECT_EQ(CardCode(pCard.get()), 6);
    // The card was built with kind 0 but reads back with kind 13, its auxiliary index. Adding a
    // card sets its record's kind to the index it gets.
    EXPECT_EQ(pCard->GetKind(), 13);

    EXPECT_EQ(pAgain->GetDictionary().GetSize(), 4u);
    ASSERT_NE(pAgain->GetDictionary().GetVar(3), nullptr);
    EXPECT_EQ(pAgain->GetDictionary().GetVar(3)->m_strName, QStringLiteral("SEX"));
    EXPECT_EQ(pAgain->GetDictionary().GetVar(1), nullptr);
    // The packed bytes after the reopen equal the bytes that were parsed, including the gap at
    // indexes 1 and 2.
    EXPECT_EQ(PackedDict(pAgain->GetDictionary()), dict);

    EXPECT_TRUE(pAgain->IsValidated());
    EXPECT_EQ(pAgain->GetValidationCount(), 1u);
    EXPECT_EQ(pAgain->GetMarkerMap().value(QStringLiteral("M1")), 6u);
    // Two entries: M1 and the NEXTCAT entry that loading adds.
    EXPECT_EQ(pAgain->GetMarkerMap().size(), 2);
    EXPECT_EQ(pAgain->m_nSiteVar, 1);
    EXPECT_EQ(pAgain->m_nSubjectVar, 2);
    EXPECT_EQ(pAgain->m_nGenderVar, 3);
    EXPECT_EQ(pAgain->m_arrIdVars, (std::vector<UINT> { 0, 3 }));
    EXPECT_EQ(pAgain->m_arrDateTimeVars, (std::array<int, 4> { 4, 5, 6, 7 }));
    EXPECT_EQ(pAgain->m_nInterviewerVar, 8);
}

TEST_F(VekDocTest, DictionaryOfAnEarlierSaveReopensAsEntriesAndSavesAsItWas)
{
    // Written by hand: an entry whose name is a 1252 string (0xC4 = "Ä") and
    // which lacks the optional translated number, a gap at 1 and 2, and an
    // entry with sub-variables.
    fx::Fields age;
    // The name is written in the old string form, and the entry ends without the version-2
    // trailing UINT. The SEX entry has a sub-variable name followed by sub-variable indexes 4 and
    // 5 and question number 7.
    age.Old("\xC4GE").S("Q1").U(0).U(0).U(4).U(0).I(0x1001).I(-1).U(0).U(2);
    fx::Fields sex;
    sex.S("SEX").S("Q2").U(1).U(3).U(4).U(0).I(0x1001).I(-1).S("Q2a").U(2).U(4).U(5).U(7);
    const QByteArray dict = PackedDictOf({ { 0, age.Data() }, { 3, sex.Data() } });
    FixtureSpec spec;
    spec.designerTrailer = [&dict](CBlock& b) {
        b.PutDword(6);
        b.PutInt(0x01000000);
        b.PutDword(0);
        // Validation count 2, then the dictionary bytes as PackedDictOf made them. One language
        // with audio version 0 follows, then its font, the default font and no cards.
        b.PutUint(2);
        b.PutBytes(dict.constData(), static_cast<DWORD>(dict.size()));
        b.PutUint(1);
        b.PutDword(kEnglishUS);
        b.PutUint(0);
        Font("Tahoma", 20).PackProps(&b);
        Font("Tahoma", 20).PackProps(&b);
        b.PutUint(0);
    };
    const QByteArray bytes = WriteSpecFile(spec);
    auto pDoc = OpenBytes(bytes);
    CVarDict& rDict = pDoc->GetDictionary();
    ASSERT_EQ(rDict.GetSize(), 4u);
    EXPECT_EQ(rDict.GetVar(1), nullptr);
    ASSERT_NE(rDict.GetVar(0), nullptr);
    EXPECT_EQ(rDict.GetVar(0)->m_strName, QString::fromUtf8("\xC3\x84GE"));
    EXPECT_EQ(rDict[QStringLiteral("SEX")], rDict.GetVar(3));
    EXPECT_EQ(rDict.GetVar(3)->m_arrSubs, (std::vector<UINT> { 4, 5 }));
    EXPECT_EQ(rDict.GetVar(3)->m_nQNum, 7u);

    // Saved unchanged: the dictionary goes back as the file held it.
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    const QByteArray trailer = DesignerTrailer(FileBytes(*pDoc));
    const QByteArray original = DesignerTrailer(bytes);
    // An unchanged dictionary is written back as the exact bytes read, old string form included.
    EXPECT_EQ(vektest::Dump(trailer), vektest::Dump(original));

    // A changed entry is written as this build writes it; the other keeps its bytes.
    rDict.GetVar(3)->m_nWidth = 1;
    fx::Fields changed;
    // Only the fifth field, the width, changes from 4 to 1. The unchanged AGE entry keeps its old
    // bytes.
    changed.S("SEX").S("Q2").U(1).U(3).U(1).U(0).I(0x1001).I(-1).S("Q2a").U(2).U(4).U(5).U(7);
    EXPECT_EQ(vektest::Dump(PackedDict(rDict)),
        vektest::Dump(PackedDictOf({ { 0, age.Data() }, { 3, changed.Data() } })));
}

// The validated language is kept even when the document is not validated.
TEST_F(VekDocTest, ValidationForOneLanguageIsKeptThroughSave)
{
    auto pDoc = NewDoc();
    pDoc->SetValidated(false, kFrench);
    auto pAgain = SaveAndReopen(*pDoc);
    EXPECT_FALSE(pAgain->IsValidated());
    EXPECT_EQ(pAgain->GetValidatedLanguage(), kFrench);
}

// ---- validation flag ----

TEST_F(VekDocTest, EveryChangeOfTheSpecificationClearsTheValidation)
{
    auto pDoc = NewDoc();
    AddRow(*pDoc, 0, ITEM_DATA, 1);
    pDoc->SetValidated(true, 0);
    ASSERT_TRUE(pDoc->IsValidated());

    // Settings records keep it.
    auto* pBuild = dynamic_cast<CBuildAIItems*>(pDoc->ReadBuildOptions(BUILD_CAPI));
    ASSERT_NE(pBuild, nullptr);
    pBuild->m_bShowNumbers = 1;
    ASSERT_TRUE(pDoc->WriteBuildOptions(pBuild));
    pDoc->FreeBuildOptions(pBuild);
    EXPECT_NE(pDoc->GetAuxDirectory().GetAt(AUX_BUILD_CAPI)->m_dwOffset, 0u);
    // The second argument false marks the document modified without clearing the validation.
    pDoc->SetModifiedFlag(true, false);
    EXPECT_TRUE(pDoc->IsValidated());

    // An element edit does not.
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    CBlock data;
    data.SetStoring(true);
    data.PutUint(2);
    ASSERT_TRUE(pDoc->PutData(&data));
    EXPECT_FALSE(pDoc->IsValidated());

    // The edit cleared the validation. The undo then puts the validated language back to 0, so a
    // value set after the edit does not survive the undo.
    pDoc->SetValidated(false, kFrench);
    ASSERT_TRUE(pDoc->DoUndo());
    EXPECT_EQ(pDoc->GetValidatedLanguage(), 0u);

    pDoc->SetValidated(true, 0);
    // With the default second argument, marking the document modified also clears the validation.
    pDoc->SetModifiedFlag(true);
    EXPECT_FALSE(pDoc->IsValidated());
}

// ---- settings records ----

TEST_F(VekDocTest, UnchangedRecordWritesNothingAndAChangedOneAppendsOneBlock)
{
    // The handheld build record has no class here and is carried as stored.
    auto pDoc = NewDoc();
    // An opaque record has no class of its own, so its body is written and read back as the bytes
    // given.
    COpaqueItems record;
    record.SetRecord(AUX_BUILD_HANDHELD, 3, Hex("04B2 0400 07000000"));
    const qsizetype before = FileBytes(*pDoc).size();
    ASSERT_TRUE(pDoc->WriteAuxRecord(AUX_BUILD_HANDHELD, &record, false));
    const QByteArray first = FileBytes(*pDoc);
    // Lead 0xB109 and the record: its lead word (kind 10, version 3), then its fields.
    EXPECT_EQ(vektest::Dump(first.mid(before)),
        vektest::Dump(Hex("BDBD 09B1 10000000  06B2 0400 03000A00  04B2 0400 07000000")));
    // A new record is appended at the file's old end, so its offset equals the size before the
    // write.
    EXPECT_EQ(pDoc->GetAuxDirectory().GetAt(AUX_BUILD_HANDHELD)->m_dwOffset, static_cast<DWORD>(before));

    ASSERT_TRUE(pDoc->WriteAuxRecord(AUX_BUILD_HANDHELD, &record, false));
    // Writing the same record again finds the stored bytes equal and writes nothing.
    EXPECT_EQ(FileBytes(*pDoc).size(), first.size());

    record.SetRecord(AUX_BUILD_HANDHELD, 3, Hex("04B2 0400 08000000"));
    ASSERT_TRUE(pDoc->WriteAuxRecord(AUX_BUILD_HANDHELD, &record, false));
    const QByteArray second = FileBytes(*pDoc);
    // A changed body is appended as a new block. Its 8-byte lead plus the lead-word field and the
    // one body field of 8 bytes each come to 24 bytes, and the entry moves to the new block.
    ASSERT_EQ(second.size(), first.size() + 24);
    EXPECT_EQ(vektest::Dump(second.mid(first.size(), 4)), vektest::Dump(Hex("BDBD 09B1")));
    EXPECT_EQ(
        pDoc->GetAuxDirectory().GetAt(AUX_BUILD_HANDHELD)->m_dwOffset, static_cast<DWORD>(first.size()));

    auto pAgain = SaveAndReopen(*pDoc);
    COpaqueItems again;
    ASSERT_EQ(pAgain->ReadAuxRecord(AUX_BUILD_HANDHELD, &again), 1);
    EXPECT_EQ(again.GetBody(), Hex("04B2 0400 08000000"));
    EXPECT_EQ(again.GetRecordVersion(), 3);
    // Neither the writes nor the reopen showed any message.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(VekDocTest, FailedRecordWriteLeavesTheEntryWhereItWas)
{
    auto pDoc = NewDoc();
    pDoc->GetOptions().SetWord(OPT_PAUSE, 7);
    ASSERT_TRUE(pDoc->WriteOptions(false));
    const DWORD dwOffset = pDoc->GetAuxDirectory().GetAt(AUX_OPTIONS)->m_dwOffset;
    ASSERT_NE(dwOffset, 0u);
    pDoc->SetModifiedFlag(false, false);
    // From this point the memory file fails writes. The document asks Retry/Cancel, and the empty
    // queue answers Cancel.
    static_cast<platform::MemFile*>(pDoc->GetFile())->FailWritesAfter(10);
    pDoc->GetOptions().SetWord(OPT_PAUSE, 9);
    EXPECT_FALSE(pDoc->WriteOptions(false)); // the scripted answer to Retry/Cancel is Cancel
    // A failed write leaves the directory entry and the modified flag as they were before the
    // write.
    EXPECT_EQ(pDoc->GetAuxDirectory().GetAt(AUX_OPTIONS)->m_dwOffset, dwOffset);
    EXPECT_FALSE(pDoc->IsModified());
}

TEST_F(VekDocTest, DamagedOptionsAreReportedAtOpen)
{
    auto pDoc = NewDoc();
    // A record block too short to hold a lead word.
    CBlock empty;
    // The call runs only so the options entry exists in the directory, and its result is ignored.
    // The entry is then pointed at an empty block.
    ASSERT_TRUE(pDoc->PrepAuxEntry(AUX_OPTIONS) || true);
    const DWORD dwAt = pDoc->FileSeekSpace();
    ASSERT_TRUE(empty.WriteBlock(pDoc->GetFile(), BT_AUX_BLOCK));
    pDoc->GetAuxDirectory().GetAt(AUX_OPTIONS)->m_dwOffset = dwAt;
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    auto pAgain = OpenBytes(FileBytes(*pDoc));
    // The open reports the damage, then reports that the options were restored, in that order.
    EXPECT_EQ(m_prompt.Texts(),
        (QStringList {
            QString::fromLatin1(VEK_MSG_OPTIONS_CORRUPT), QString::fromLatin1(VEK_MSG_OPTIONS_RESTORED) }));
}

TEST_F(VekDocTest, OptionsThatFailHalfWayLeaveTheOptionsAsTheyWere)
{
    auto pDoc = NewDoc();
    pDoc->GetOptions().SetWord(OPT_PAUSE, 300);
    ASSERT_TRUE(pDoc->WriteOptions(false));
    // A record that ends after field 4: the first fields read, the rest do not.
    CBlock damaged;
    damaged.SetStoring(true);
    // The lead word puts the kind in the high 16 bits and the version in the low 16. For example,
    // kind 10 version 3 is 0x000A0003, which is stored little-endian as the bytes 03 00 0A 00.
    damaged.PutDword(static_cast<DWORD>(AUX_OPTIONS) << 16 | 8);
    damaged.PutInt(1);
    damaged.Put(QStringLiteral("SITE"));
    damaged.Put(QString());
    damaged.Put(QStringLiteral("OTHER"));
    const DWORD dwAt = pDoc->FileSeekSpace();
    ASSERT_TRUE(damaged.WriteBlock(pDoc->GetFile(), BT_AUX_BLOCK));
    pDoc->GetAuxDirectory().GetAt(AUX_OPTIONS)->m_dwOffset = dwAt;

    // The read fails after some fields were read. The options keep their earlier values (the
    // default subject name, two sites, pause 300), so a partial read is not applied.
    EXPECT_FALSE(pDoc->ReadOptions());
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(VEK_MSG_OPTIONS_CORRUPT) });
    EXPECT_EQ(pDoc->GetOptions().GetString(OPT_SUBJECT_VAR), QStringLiteral("SUBJECT"));
    EXPECT_EQ(pDoc->GetOptions().GetInt(OPT_SITES), 2);
    EXPECT_EQ(pDoc->GetOptions().GetUint(OPT_PAUSE), 300u);
}

TEST_F(VekDocTest, AuxiliaryIndexFarBeyondAnyFileIsRefused)
{
    auto pDoc = NewDoc();
    COpaqueItems record;
    record.SetRecord(1, 1, {});
    // Both calls refuse an index this large, and the directory does not grow toward it.
    EXPECT_FALSE(pDoc->PrepAuxEntry(0x7FFFFFFF));
    EXPECT_FALSE(pDoc->WriteAuxRecord(0x7FFFFFFF, &record, false));
    EXPECT_LT(pDoc->GetAuxCount(), 100u);
}

// ---- build options ----

struct BuildModeCase
{
    const char* name;
    UINT nMode;
    UINT nAux;
    const char* product;
    int nSlot;
};

class BuildModeTest : public ::testing::TestWithParam<BuildModeCase>
{
};

TEST_P(BuildModeTest, ModePicksRecordNameAndSlot)
{
    const BuildModeCase& c = GetParam();
    UINT nAux = 0;
    QString strName;
    int nSlot = -1;
    // Maps a build mode to its auxiliary index, product name and slot. Codebook and the skip-edit
    // report share record 2 and slot 6.
    ASSERT_TRUE(CVekDoc::BuildModeInfo(c.nMode, nAux, strName, nSlot));
    EXPECT_EQ(nAux, c.nAux);
    EXPECT_EQ(strName, QString::fromLatin1(c.product));
    EXPECT_EQ(nSlot, c.nSlot);
}

INSTANTIATE_TEST_SUITE_P(Modes, BuildModeTest,
    ::testing::Values(BuildModeCase { "PaperInterviewer", 1, 3, "Paper Questionnaire (Interviewer)", 0 },
        BuildModeCase { "PaperSelf", 2, 4, "Paper Questionnaire (Self-Admin)", 1 },
        BuildModeCase { "Capi", 3, 5, "CAPI Application", 3 },
        BuildModeCase { "Acasi", 4, 6, "ACASI Application", 4 },
        BuildModeCase { "Web", 13, 7, "Web Application", 5 },
        BuildModeCase { "Codebook", 14, 2, "Codebook", 6 },
        BuildModeCase { "SkipReport", 15, 2, "Skip-Edit Check Report", 6 },
        BuildModeCase { "DataEntry", 21, 9, "Data Entry Application", 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekDocTest, BuildOptionsAreStoredUnderTheirAuxiliaryIndexAndCached)
{
    auto pDoc = NewDoc();
    // Mode 5 has no entry in the mode table, so no record is returned.
    EXPECT_EQ(pDoc->ReadBuildOptions(5), nullptr);
    auto* pWeb = dynamic_cast<CBuildWebItems*>(pDoc->ReadBuildOptions(BUILD_WEB));
    ASSERT_NE(pWeb, nullptr);
    // Never stored: initialised from the options for its mode.
    EXPECT_EQ(pWeb->m_nMode, static_cast<int>(BUILD_WEB));
    pWeb->m_bShowNumbers = 1;
    ASSERT_TRUE(pDoc->WriteBuildOptions(pWeb));
    pDoc->FreeBuildOptions(pWeb);
    // The record's kind is its auxiliary index.
    const DWORD dwAt = pDoc->GetAuxDirectory().GetAt(AUX_BUILD_WEB)->m_dwOffset;
    // The bytes read are 12 past the block's start: after the 8-byte block lead and the 4-byte
    // lead of the lead-word field. They give version 3 and kind 7, which is AUX_BUILD_WEB in the
    // mode table.
    EXPECT_EQ(vektest::Dump(FileBytes(*pDoc).mid(dwAt + 12, 4)), vektest::Dump(Hex("03000700")));

    // Once the cache is loaded, repeated reads return the same object. Codebook and skip report
    // give one object because they share a record. Freeing a cached record keeps it, and
    // UnloadBuildOptions empties the cache.
    pDoc->LoadBuildOptions();
    CBuildItems* pCached = pDoc->ReadBuildOptions(BUILD_WEB);
    EXPECT_EQ(pDoc->ReadBuildOptions(BUILD_WEB), pCached);
    EXPECT_EQ(dynamic_cast<CBuildWebItems*>(pCached)->m_bShowNumbers, 1);
    EXPECT_EQ(pDoc->ReadBuildOptions(BUILD_CODEBOOK), pDoc->ReadBuildOptions(BUILD_SKIP_REPORT));
    pDoc->FreeBuildOptions(pCached); // the cached record stays
    EXPECT_EQ(dynamic_cast<CBuildWebItems*>(pDoc->ReadBuildOptions(BUILD_WEB))->m_bShowNumbers, 1);
    pDoc->UnloadBuildOptions();
    EXPECT_FALSE(pDoc->IsBuildCacheLoaded());
}

TEST_F(VekDocTest, DamagedBuildOptionsNameTheProduct)
{
    auto pDoc = NewDoc();
    pDoc->GetOptions().SetWord(OPT_PAUSE, 650);
    // Its result is ignored, as when the options were damaged. The CAPI entry then points at an
    // empty block.
    pDoc->PrepAuxEntry(AUX_BUILD_CAPI);
    const DWORD dwAt = pDoc->FileSeekSpace();
    CBlock empty;
    ASSERT_TRUE(empty.WriteBlock(pDoc->GetFile(), BT_AUX_BLOCK));
    pDoc->GetAuxDirectory().GetAt(AUX_BUILD_CAPI)->m_dwOffset = dwAt;
    auto* pCapi = dynamic_cast<CBuildAIItems*>(pDoc->ReadBuildOptions(BUILD_CAPI));
    ASSERT_NE(pCapi, nullptr);
    // The record comes from the options.
    EXPECT_EQ(pCapi->m_nMode, static_cast<int>(BUILD_CAPI));
    // The replacement record is built from the document's options (pause 650), and its kind is set
    // to its auxiliary index.
    EXPECT_EQ(pCapi->m_nPause, 650u);
    EXPECT_EQ(pCapi->GetKind(), AUX_BUILD_CAPI);
    pDoc->FreeBuildOptions(pCapi);
    // The message names the product that BuildModeInfo gives for the mode.
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Build options (CAPI Application) have been corrupted and are being "
                                     "restored to system defaults.") });
}

// A record as the byte-carrying code stored it: its lead word's kind and
// version and the bytes after the lead word.
void WriteAsStored(CVekDoc& doc, UINT nIndex, CBlockItems& items)
{
    // Packs the typed record, then drops the lead-word field (its field lead and 4-byte value).
    // The rest is stored as an opaque record with this index as its kind and the item's version.
    CBlock block;
    block.SetPosition(0);
    ASSERT_TRUE(items.PackData(&block));
    const QByteArray packed(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
    COpaqueItems opaque;
    opaque.SetRecord(static_cast<WORD>(nIndex), items.GetVersion(), packed.mid(VALUE_LEAD_SIZE + 4));
    ASSERT_TRUE(doc.WriteAuxRecord(nIndex, &opaque, false));
}

std::vector<DWORD> AuxOffsets(CVekDoc& doc)
{
    std::vector<DWORD> offsets;
    // Only the settings records below the first card index are covered. A missing entry counts as
    // offset 0, so two lists compare position for position.
    for (int i = 0; i < std::min(doc.GetAuxDirectory().GetSize(), static_cast<int>(AUX_FIRST_CARD)); ++i) {
        const CBlockEntry* pEntry = doc.GetAuxDirectory().GetAt(i);
        offsets.push_back(pEntry ? pEntry->m_dwOffset : 0);
    }
    return offsets;
}

TEST_F(VekDocTest, SettingsStoredAsBytesReopenEveryRecordReadsAndASaveAppendsNoSettingsBlock)
{
    auto pDoc = NewDoc();
    COptsItems opts;
    opts.Process(kEnglishUS);
    opts.SetString(OPT_QNUM_PREFIX, QStringLiteral("P"));
    opts.m_nTextureChoice = 1;
    WriteAsStored(*pDoc, AUX_OPTIONS, opts);
    CTransItems trans;
    trans.Process(kEnglishUS);
    trans.m_arrLang[0].arrTexts[1] = QStringLiteral("Yep");
    WriteAsStored(*pDoc, AUX_TRANSLATIONS, trans);
    CTextureItems textures;
    textures.m_textureA = "tex";
    WriteAsStored(*pDoc, AUX_TEXTURES, textures);
    CPropItems props;
    props.m_strTitle = QStringLiteral("Title");
    WriteAsStored(*pDoc, AUX_PROPERTIES, props);
    // Mode 15 is left out because it shares record 2 with mode 14. Each record is first filled
    // from the options with InitUsingDefaults.
    for (const UINT nMode : { 1u, 2u, 3u, 4u, 13u, 14u, 21u }) {
        std::unique_ptr<CBuildItems> pBuild(pDoc->ReadBuildOptions(nMode));
        ASSERT_NE(pBuild, nullptr);
        pBuild->InitUsingDefaults(&opts, nMode);
        WriteAsStored(*pDoc, pBuild->GetKind(), *pBuild);
    }

    auto pAgain = SaveAndReopen(*pDoc);
    EXPECT_EQ(pAgain->GetOptions().GetString(OPT_QNUM_PREFIX), QStringLiteral("P"));
    // The texture choice brings the texture into the options.
    EXPECT_EQ(pAgain->GetOptions().m_texturePattern, QByteArray("tex"));
    EXPECT_EQ(pAgain->ReadTrans(kEnglishUS), 1u);
    EXPECT_EQ(pAgain->GetTranslations()->Text(1), QStringLiteral("Yep"));
    CPropItems propsRead;
    EXPECT_EQ(pAgain->ReadAuxRecord(AUX_PROPERTIES, &propsRead), 1);
    EXPECT_EQ(propsRead.m_strTitle, QStringLiteral("Title"));
    pAgain->LoadBuildOptions();
    // Mode 15 reads the record stored for mode 14.
    for (const UINT nMode : { 1u, 2u, 3u, 4u, 13u, 14u, 15u, 21u })
        EXPECT_NE(pAgain->ReadBuildOptions(nMode), nullptr);
    EXPECT_TRUE(m_prompt.Log().isEmpty());

    const std::vector<DWORD> before = AuxOffsets(*pAgain);
    // Counts auxiliary block leads, the same prefix the handheld record test shows for a record
    // block.
    const int nBlocks = static_cast<int>(FileBytes(*pAgain).count(Hex("BDBD 09B1")));
    pAgain->SetModifiedFlag(true, false);
    ASSERT_TRUE(pAgain->OnSaveDocument(pAgain->GetPathName()));
    // Records read as stored are not rewritten by a save: no offsets move and no new block
    // appears.
    EXPECT_EQ(AuxOffsets(*pAgain), before);
    EXPECT_EQ(FileBytes(*pAgain).count(Hex("BDBD 09B1")), nBlocks);
    // Writing the records as they were read writes nothing either.
    const qsizetype nSize = FileBytes(*pAgain).size();
    // Each record is written back exactly as read, and the typed writers find the bytes equal, so
    // the file does not grow.
    for (const UINT nMode : { 1u, 2u, 3u, 4u, 13u, 14u, 21u })
        ASSERT_TRUE(pAgain->WriteBuildOptions(pAgain->ReadBuildOptions(nMode)));
    ASSERT_TRUE(pAgain->WriteOptions(false));
    ASSERT_TRUE(pAgain->WriteTrans());
    ASSERT_TRUE(pAgain->WriteTextures());
    EXPECT_EQ(FileBytes(*pAgain).size(), nSize);
}

TEST_F(VekDocTest, TranslationStatusSaysWhetherTheLanguageNeedsTranslating)
{
    auto pDoc = NewDoc();
    // French has no translations in a new document and reads as 0. The document's own language
    // reads as 1, and its defaults hold "No" as text 2.
    EXPECT_EQ(pDoc->ReadTrans(kFrench), 0u);
    EXPECT_EQ(pDoc->ReadTrans(kEnglishUS), 1u);
    ASSERT_NE(pDoc->GetTranslations(), nullptr);
    EXPECT_EQ(pDoc->GetTranslations()->Text(2), QStringLiteral("No"));
}

TEST_F(VekDocTest, WritingAnUnchangedBuildRecordLeavesFileAndOptionsAndAChangedOneUpdatesTheOptions)
{
    auto pDoc = NewDoc();
    auto* pCapi = dynamic_cast<CBuildAIItems*>(pDoc->ReadBuildOptions(BUILD_CAPI));
    ASSERT_NE(pCapi, nullptr);
    // The defaults a new document gives the CAPI record.
    EXPECT_EQ(pCapi->m_nPause, 500u);
    EXPECT_EQ(pCapi->m_bKeyboard, 1);
    ASSERT_TRUE(pDoc->WriteBuildOptions(pCapi));
    pDoc->FreeBuildOptions(pCapi);

    auto pAgain = SaveAndReopen(*pDoc);
    CBlock optsBefore;
    optsBefore.SetPosition(0);
    ASSERT_TRUE(pAgain->GetOptions().PackData(&optsBefore));
    const QByteArray optsBytes(reinterpret_cast<const char*>(optsBefore.GetBuffer()),
        static_cast<qsizetype>(optsBefore.GetDataLength()));
    pCapi = dynamic_cast<CBuildAIItems*>(pAgain->ReadBuildOptions(BUILD_CAPI));
    ASSERT_NE(pCapi, nullptr);
    const qsizetype nSize = FileBytes(*pAgain).size();
    // An unchanged record leaves the file size, the packed options and the modified flag all as
    // they were.
    ASSERT_TRUE(pAgain->WriteBuildOptions(pCapi));
    EXPECT_EQ(FileBytes(*pAgain).size(), nSize);
    CBlock optsAfter;
    optsAfter.SetPosition(0);
    ASSERT_TRUE(pAgain->GetOptions().PackData(&optsAfter));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(optsAfter.GetBuffer()),
                  static_cast<qsizetype>(optsAfter.GetDataLength())),
        optsBytes);
    EXPECT_FALSE(pAgain->IsModified());

    pCapi->m_nSize3 = 8;
    pCapi->m_nButtonSize = 160;
    pCapi->m_arrColors[9].m_crBackground = 0x00ABCDEF;
    pCapi->m_bTextureOn = 1;
    pCapi->SetFillPattern("dots");
    // A changed record is appended, and its sizes, colours and texture choice are copied into the
    // options. The fill pattern goes into the textures record at slot 1.
    ASSERT_TRUE(pAgain->WriteBuildOptions(pCapi));
    pAgain->FreeBuildOptions(pCapi);
    EXPECT_GT(FileBytes(*pAgain).size(), nSize);
    COptsItems& opts = pAgain->GetOptions();
    EXPECT_EQ(opts.GetInt(OPT_SIZE_3), 8);
    EXPECT_EQ(opts.GetInt(OPT_BUTTON_SIZE), 160);
    EXPECT_EQ(opts.m_arrColors[9].m_crBackground, 0x00ABCDEFu);
    EXPECT_EQ(opts.m_nTextureChoice, 1);
    ASSERT_NE(pAgain->GetTextures(), nullptr);
    EXPECT_EQ(pAgain->GetTextures()->GetFillPattern(1), QByteArray("dots"));
}

// ---- response cards ----

TEST_F(VekDocTest, CardsTakeIndexesFromTwelveAndGiveBackTheHighest)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("A"), QStringLiteral("first"), Card(0, 1).get()));
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("B"), QStringLiteral("second"), Card(0, 2).get()));
    EXPECT_EQ(pDoc->GetCardMap().at(QStringLiteral("A"))->GetIndex(), 12u);
    EXPECT_EQ(pDoc->GetCardMap().at(QStringLiteral("B"))->GetIndex(), 13u);
    EXPECT_EQ(pDoc->GetNextCardIndex(), 14u);

    const qsizetype size = FileBytes(*pDoc).size();
    // A duplicate name is refused before anything is written, so the file size does not change.
    EXPECT_FALSE(pDoc->AddCard(QStringLiteral("A"), QStringLiteral("dup"), Card(0, 3).get()));
    EXPECT_EQ(FileBytes(*pDoc).size(), size);

    // Deleting the highest card and adding it back keeps its index and, the
    // record being unchanged, writes nothing.
    auto pB = pDoc->GetCard(QStringLiteral("B"));
    ASSERT_NE(pB, nullptr);
    // Only deleting the highest card gives its index back: the next index drops from 14 to 13.
    pDoc->DeleteCard(QStringLiteral("B"));
    EXPECT_EQ(pDoc->GetNextCardIndex(), 13u);
    // Re-adding the card gets 13 again. Its record bytes match the stored ones, so nothing is
    // appended.
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("B"), QStringLiteral("second"), pB.get()));
    EXPECT_EQ(pDoc->GetCardMap().at(QStringLiteral("B"))->GetIndex(), 13u);
    EXPECT_EQ(pDoc->GetNextCardIndex(), 14u);
    EXPECT_EQ(FileBytes(*pDoc).size(), size);

    // A record that names an index another card holds gets a new one, and the
    // other card's record stays as it was.
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("C"), QStringLiteral("third"), Card(12, 9).get()));
    EXPECT_EQ(pDoc->GetCardMap().at(QStringLiteral("C"))->GetIndex(), 14u);
    EXPECT_EQ(CardCode(pDoc->GetCard(QStringLiteral("A")).get()), 1);

    // Deleting another card leaves a gap.
    pDoc->DeleteCard(QStringLiteral("A"));
    EXPECT_EQ(pDoc->GetNextCardIndex(), 15u);
    EXPECT_FALSE(pDoc->CardExists(QStringLiteral("A")));
}

TEST_F(VekDocTest, UnreadableCardLeavesTheMapWithoutAMessage)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("A"), QStringLiteral("first"), Card(0, 1).get()));
    pDoc->SetModifiedFlag(false);
    m_prompt.Reset();
    // Pointing the first card's entry at offset 0 makes its record unreadable.
    pDoc->GetAuxDirectory().GetAt(AUX_FIRST_CARD)->m_dwOffset = 0;
    // The unreadable card is dropped from the map and no message is shown. The document is marked
    // modified.
    EXPECT_EQ(pDoc->GetCard(QStringLiteral("A")), nullptr);
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
    EXPECT_FALSE(pDoc->CardExists(QStringLiteral("A")));
    EXPECT_TRUE(pDoc->IsModified());
}

// ---- the old-format save ----

QByteArray LevelFiveFile()
{
    FixtureSpec spec;
    spec.designerTrailer = [](CBlock& b) {
        // Format level 5 with file version 2, unvalidated, with one language, two fonts and no
        // cards.
        b.PutDword(5);
        b.PutInt(0x01000000);
        b.PutDword(0);
        b.PutUint(0);
        b.PutUint(0);
        b.PutUint(1);
        b.PutDword(kEnglishUS);
        b.PutUint(0);
        Font("Tahoma", 20).PackProps(&b);
        Font("Tahoma", 20).PackProps(&b);
        b.PutUint(0);
    };
    return WriteSpecFile(spec);
}

TEST_F(VekDocTest, NoToTheOldFormatWarningKeepsEveryEdit)
{
    auto pDoc = OpenBytes(LevelFiveFile());
    AddRow(*pDoc, 1, ITEM_INFO, 7);
    const QByteArray edited = FileBytes(*pDoc);
    // No answers the old-format warning. Cancel then declines the offered copy, so the save fails.
    m_prompt.Answer(platform::Button::No);
    m_prompt.Answer(platform::Button::Cancel); // no copy either: go on editing
    EXPECT_FALSE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    EXPECT_EQ(m_prompt.Log().size(), 2);
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(pDoc->GetRowCount(), 3u);
    // A refused save leaves the edit, the file bytes and the format level untouched.
    EXPECT_EQ(FileBytes(*pDoc), edited);
    EXPECT_EQ(pDoc->GetFormatLevel(), 5u);
}

class FakeFrame : public CVekDocFrame
{
public:
    // Reports French as the window's language and records what the document sends. AskFileFormat
    // counts its calls and returns m_choice.
    DWORD GetLCID() override { return kFrench; }
    void SetLanguageSelection(DWORD dwLCID) override { m_dwSelected = dwLCID; }
    bool GetLineColorState() override { return m_bLineColor; }
    void SetStatusCounts(UINT nActiveRow, UINT nElements) override
    {
        m_nActive = nActiveRow;
        m_nElements = nElements;
    }
    FileFormatChoice AskFileFormat() override
    {
        ++m_nAsked;
        return m_choice;
    }
    void PostCommand(UINT nId) override { m_posted.push_back(nId); }

    FileFormatChoice m_choice = FileFormatChoice::Continue;
    DWORD m_dwSelected = 0;
    bool m_bLineColor = true;
    UINT m_nActive = 0;
    UINT m_nElements = 0;
    int m_nAsked = 0;
    std::vector<UINT> m_posted;
};

struct FormatChoiceCase
{
    const char* name;
    CVekDocFrame::FileFormatChoice choice;
    DWORD dwLevelAfter;
    bool bModified;
    std::vector<UINT> posted;
};

class FormatChoiceTest : public VekDocTest, public ::testing::WithParamInterface<FormatChoiceCase>
{
};

TEST_P(FormatChoiceTest, OldFormatFileAsksTheMainWindow)
{
    const FormatChoiceCase& c = GetParam();
    FakeFrame frame;
    frame.m_choice = c.choice;
    CVekDoc doc;
    // The frame must be attached before the open, because the format question is asked during it.
    doc.SetMainFrame(&frame);
    ASSERT_TRUE(doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(LevelFiveFile())));
    EXPECT_EQ(frame.m_nAsked, 1);
    // Update raises the level to 6, marks the document modified and posts a save. Cancel posts a
    // close. Continue leaves the file as it is.
    EXPECT_EQ(doc.GetFormatLevel(), c.dwLevelAfter);
    EXPECT_EQ(doc.IsModified(), c.bModified);
    EXPECT_EQ(frame.m_posted, c.posted);
}

INSTANTIATE_TEST_SUITE_P(Choices, FormatChoiceTest,
    ::testing::Values(FormatChoiceCase { "Update", CVekDocFrame::FileFormatChoice::Update, 6, true,
                          { CVekDocFrame::ID_FILE_SAVE } },
        FormatChoiceCase { "Continue", CVekDocFrame::FileFormatChoice::Continue, 5, false, {} },
        FormatChoiceCase {
            "Cancel", CVekDocFrame::FileFormatChoice::Cancel, 5, false, { CVekDocFrame::ID_FILE_CLOSE } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VekDocTest, MainWindowGetsLanguageCountsAndColours)
{
    FakeFrame frame;
    frame.m_bLineColor = false;
    auto pDoc = NewDoc();
    AddRow(*pDoc, 0, ITEM_SKIP, 1);
    AddRow(*pDoc, 1, ITEM_INFO, 2);
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    CVekDoc doc;
    doc.SetMainFrame(&frame);
    ASSERT_TRUE(doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(FileBytes(*pDoc))));
    // At open the document selects its first language in the frame, while GetLCID reports the
    // frame's language.
    EXPECT_EQ(frame.m_dwSelected, kEnglishUS);
    EXPECT_EQ(doc.GetLCID(), kFrench);
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, false, false));
    EXPECT_EQ(doc.GetActiveRowIndex(), 1u);
    // The active row is reported one-based (row 1 shows as 2), along with the element count.
    EXPECT_EQ(frame.m_nActive, 2u);
    EXPECT_EQ(frame.m_nElements, 2u);
    // Line colours off: every row in the window text colour.
    EXPECT_EQ(doc.GetNormalColor(0), SYSCOLOR_WINDOWTEXT);
    EXPECT_EQ(pDoc->GetNormalColor(0), 0x1D66CDu);
    EXPECT_EQ(pDoc->GetNormalColor(1), 0xEE6E43u);
    EXPECT_EQ(pDoc->GetNormalColor(2), SYSCOLOR_WINDOWTEXT);
    EXPECT_EQ(pDoc->GetHighlightColor(0), SYSCOLOR_HIGHLIGHTTEXT);
}

TEST_F(VekDocTest, RevertGoesBackToTheLastSave)
{
    auto pDoc = NewDoc();
    AddRow(*pDoc, 0, ITEM_DATA, 1);
    pDoc->AddLanguage(kFrench, Font("Verdana", 24));
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    const QByteArray saved = FileBytes(*pDoc);
    AddRow(*pDoc, 1, ITEM_DATA, 2);
    pDoc->RemoveLanguage(1);
    // Reverting goes back to the saved bytes and the saved row and language counts, and clears the
    // modified flag.
    ASSERT_TRUE(pDoc->RevertFile());
    EXPECT_EQ(FileBytes(*pDoc), saved);
    EXPECT_EQ(pDoc->GetRowCount(), 2u);
    EXPECT_EQ(pDoc->GetLanguages().size(), 2u);
    EXPECT_FALSE(pDoc->IsModified());
}

// ---- skip names ----

// Element records in a form of the test's own: a table holds UINT table rows
// and a label string, a skip its ID and UINT per-row flag, an edit check its ID.
class FakeSkipSource : public CSkipNameSource
{
public:
    bool ReadTable(CBlock* pData, UINT& nTableRows, QString& strLabels) override
    {
        // Reads the row count, then the labels. Either read failing fails the table.
        return pData->GetUint(nTableRows) && pData->Get(strLabels);
    }
    bool ReadSkip(CBlock* pData, CBlockItems* pDefaults, QString& strId, bool& bPerRowName) override
    {
        // Fails when the ID or the per-row flag does not read, which is how the test makes an
        // unparsable skip.
        EXPECT_NE(pDefaults, nullptr);
        UINT nFlag = 0;
        if (!pData->Get(strId) || !pData->GetUint(nFlag))
            return false;
        bPerRowName = nFlag != 0;
        return true;
    }
    bool ReadEdit(CBlock* pData, QString& strId) override { return pData->Get(strId); }
};

void AddElement(CVekDoc& doc, UINT nRow, UINT nType, const std::function<void(CBlock&)>& fill)
{
    // Selects the row, inserts an element of the given type there and stores the record that fill
    // writes. Any failing step stops the calling test.
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(nType));
    CBlock data;
    data.SetStoring(true);
    fill(data);
    ASSERT_TRUE(doc.PutData(&data));
}

void Skip(CVekDoc& doc, UINT nRow, const char* id, bool bPerRow)
{
    AddElement(doc, nRow, ITEM_SKIP, [&](CBlock& b) {
        b.Put(QString::fromLatin1(id));
        b.PutUint(bPerRow ? 1 : 0);
    });
}

TEST_F(VekDocTest, SkipNamesWalkTableRowsOncePerTableRow)
{
    auto pDoc = NewDoc();
    FakeSkipSource source;
    pDoc->SetSkipNameSource(&source);
    Skip(*pDoc, 0, "Before", false);
    AddElement(*pDoc, 1, ITEM_TABLE, [](CBlock& b) {
        b.PutUint(3);
        b.Put(QStringLiteral("abc"));
    });
    // The skip at row 2 with the per-row skip at row 3 and the table at row 1 give table-row names
    // in the expected map.
    Skip(*pDoc, 2, "Skip-7", false);
    Skip(*pDoc, 3, "Go&xTo", true);
    AddElement(*pDoc, 4, ITEM_EDIT, [](CBlock& b) { b.Put(QStringLiteral("EC1")); });
    Skip(*pDoc, 5, "BEFORE", false); // the same ID, another case: the later one wins
    // Rows 2 and 3 are counted as table rows in the expected map.
    pDoc->SetDataWord(1, 2, ROW_IN_TABLE);

    pDoc->GetSkipNames();
    // Keys are lower-cased, and the later skip with the same ID takes the key. In a three-row
    // table, the trailing number goes up by one per table row (7, 8, 9). A per-row name replaces
    // &x with each label letter in turn.
    const std::map<QString, CSkipElementRow> expected = {
        { QStringLiteral("before"), { 5, 0 } },
        { QStringLiteral("skip-7"), { 2, 1 } },
        { QStringLiteral("skip-8"), { 2, 2 } },
        { QStringLiteral("skip-9"), { 2, 3 } },
        { QStringLiteral("goato"), { 3, 1 } },
        { QStringLiteral("gobto"), { 3, 2 } },
        { QStringLiteral("gocto"), { 3, 3 } },
        { QStringLiteral("ec1"), { 4, 0 } },
    };
    EXPECT_EQ(pDoc->GetSkipNameMap(), expected);
}

TEST_F(VekDocTest, UnparsableSkipEmptiesTheMapAndThePassGoesOn)
{
    auto pDoc = NewDoc();
    FakeSkipSource source;
    pDoc->SetSkipNameSource(&source);
    Skip(*pDoc, 0, "First", false);
    // This skip's record has no ID string, so ReadSkip fails. The names collected so far are
    // dropped, and later elements are still read.
    AddElement(*pDoc, 1, ITEM_SKIP, [](CBlock& b) { b.PutUint(1); });
    Skip(*pDoc, 2, "Third", false);
    pDoc->GetSkipNames();
    EXPECT_EQ(pDoc->GetSkipNameMap(),
        (std::map<QString, CSkipElementRow> { { QStringLiteral("third"), { 2, 0 } } }));
}

TEST_F(VekDocTest, ValidatedFileBuildsItsSkipNamesAtOpen)
{
    auto pDoc = NewDoc();
    Skip(*pDoc, 0, "S1", false);
    pDoc->SetValidated(true, 0);
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    auto pAgain = std::make_unique<CVekDoc>();
    FakeSkipSource source;
    // The source is set before the open, so the validated file can build its skip names while it
    // loads.
    pAgain->SetSkipNameSource(&source);
    ASSERT_TRUE(pAgain->OpenDocumentOnFile(std::make_unique<platform::MemFile>(FileBytes(*pDoc))));
    EXPECT_EQ(pAgain->GetSkipNameMap().count(QStringLiteral("s1")), 1u);
}

// ---- progress ----

class FakeProgress : public CVekProgressDisplay
{
public:
    // Hands back the ticks in turn and starts again from the first, so successive calls alternate
    // between the start time and the start plus the first step's time.
    std::int64_t TickCount() override { return m_ticks.empty() ? 0 : m_ticks[m_nTick++ % m_ticks.size()]; }
    void OpenDialog(const QString& strTitle, const QString& strMessage, UINT nRange, UINT nPos) override
    {
        m_log.push_back(QStringLiteral("dialog %1|%2|%3|%4").arg(strTitle, strMessage).arg(nRange).arg(nPos));
    }
    bool StepDialog() override
    {
        m_log.push_back(QStringLiteral("step dialog"));
        return !m_bCancel;
    }
    void CloseDialog() override { m_log.push_back(QStringLiteral("close dialog")); }
    void StartStatus(const QString& strMessage, UINT nRange) override
    {
        m_log.push_back(QStringLiteral("status %1|%2").arg(strMessage).arg(nRange));
    }
    void StepStatus() override { m_log.push_back(QStringLiteral("step status")); }
    void EndStatus() override { m_log.push_back(QStringLiteral("end status")); }

    std::vector<std::int64_t> m_ticks;
    size_t m_nTick = 0;
    bool m_bCancel = false;
    QStringList m_log;
};

struct ProgressCase
{
    const char* name;
    UINT nCount;
    std::int64_t nFirstStepMs;
    QStringList expected;
};

class ProgressTest : public ::testing::TestWithParam<ProgressCase>
{
};

TEST_P(ProgressTest, EstimatePicksTheDisplay)
{
    const ProgressCase& c = GetParam();
    CVekDoc doc;
    FakeProgress display;
    // For count 100, a first step of 30 ms opens the dialog, 10 ms uses the status bar and 5 ms
    // shows nothing. A zero gap is taken as 1 ms, which with 3000 steps still opens the dialog.
    display.m_ticks = { 1000, 1000 + c.nFirstStepMs };
    doc.SetProgressDisplay(&display);
    doc.InitProgress(QStringLiteral("Title"), QStringLiteral("Working"), c.nCount);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(doc.StepProgress());
    doc.DoneProgress();
    EXPECT_EQ(display.m_log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Estimates, ProgressTest,
    ::testing::Values(ProgressCase { "LongJobOpensTheDialog", 100, 30,
                          { QStringLiteral("dialog Title|Working|100|1"), QStringLiteral("step dialog"),
                              QStringLiteral("close dialog") } },
        ProgressCase { "MiddleJobUsesTheStatusBar", 100, 10,
            { QStringLiteral("status Working|100"), QStringLiteral("step status"),
                QStringLiteral("end status") } },
        ProgressCase { "ShortJobShowsNothing", 100, 5, {} },
        ProgressCase { "ZeroElapsedCountsAsOneMillisecond", 3000, 0,
            { QStringLiteral("dialog Title|Working|3000|1"), QStringLiteral("step dialog"),
                QStringLiteral("close dialog") } },
        // count - 2 must not wrap below zero into a huge estimate.
        ProgressCase { "TwoStepsShowNothing", 2, 100000, {} },
        ProgressCase { "OneStepShowsNothing", 1, 100000, {} },
        ProgressCase { "NoStepsShowNothing", 0, 100000, {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VekDocProgressTest, CancelInTheDialogStopsTheJob)
{
    CVekDoc doc;
    FakeProgress display;
    display.m_ticks = { 0, 100 };
    doc.SetProgressDisplay(&display);
    doc.InitProgress(QStringLiteral("T"), QStringLiteral("M"), 50);
    EXPECT_TRUE(doc.StepProgress());
    EXPECT_TRUE(doc.StepProgress());
    display.m_bCancel = true;
    EXPECT_FALSE(doc.StepProgress());
    doc.DoneProgress();
    EXPECT_EQ(display.m_log.back(), QStringLiteral("close dialog"));
}

// ---- the dictionary of the trailer ----

TEST(VekDocDictionaryTest, VersionOneEntriesGainTheQuestionNumberIntegerAtVersionTwo)
{
    const QByteArray v1 = DictEntry("A", 1);
    const QByteArray packed1 = PackedDictOf({ { 0, v1 }, { 3, v1 } });
    CBlock stored(GROW_RECORD);
    stored.SetStoring(true);
    stored.PutBytes(packed1.constData(), static_cast<DWORD>(packed1.size()));
    // ParseDict must read only the dictionary's fields and leave the field after it for the
    // caller.
    stored.PutUint(77); // the next trailer field must stay unread
    stored.SetPosition(0);

    CVarDict dict;
    dict.SetVersion(1);
    ASSERT_TRUE(dict.ParseDict(&stored));
    EXPECT_NE(dict.GetVar(0), nullptr);
    EXPECT_NE(dict.GetVar(3), nullptr);
    UINT nNext = 0;
    EXPECT_TRUE(stored.GetUint(nNext));
    EXPECT_EQ(nNext, 77u);

    dict.SetVersion(2);
    // Written at the later version, each entry gains the empty translated
    // number and the question number integer 0.
    const QByteArray v2
        = v1.left(v1.size() - 16) + Hex("08B2 0000") + v1.right(16) + Hex("04B2 0400 00000000");
    EXPECT_EQ(PackedDict(dict), PackedDictOf({ { 0, v2 }, { 3, v2 } }));
    EXPECT_EQ(dict.GetSize(), 4u);
    // Read back at that version, it is written as it was read.
    CBlock again(GROW_RECORD);
    const QByteArray packed2 = PackedDict(dict);
    again.SetStoring(true);
    again.PutBytes(packed2.constData(), static_cast<DWORD>(packed2.size()));
    again.SetPosition(0);
    CVarDict dict2;
    dict2.SetVersion(2);
    ASSERT_TRUE(dict2.ParseDict(&again));
    // A dictionary read at version 2 packs back to the very bytes it was read from.
    EXPECT_EQ(PackedDict(dict2), packed2);
}

} // namespace
