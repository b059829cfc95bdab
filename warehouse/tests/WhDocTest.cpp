// Tests of CWhDoc: the extra trailer read from hand-written fields, its round trip, the kind check and the
// counts.
#include "warehouse/WhDoc.h"

#include "common/Block.h"
#include "common/BlockArray.h"
#include "common/IntDoc.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Typed fields written by hand from the layout: value lead {WORD tag, WORD length}, then the bytes.
class Fields
{
public:
    // Each field is 8 bytes: the 2-byte tag, the 2-byte length 4, then the value low byte first.
    // The signed value is cast so its two's-complement bytes go out as they are, so -2 becomes FE
    // FF FF FF.
    Fields& Int(std::int32_t v) { return Lead(0xB205, 4).Le32(static_cast<std::uint32_t>(v)); }
    Fields& Uint(std::uint32_t v) { return Lead(0xB204, 4).Le32(v); }
    Fields& Long(std::int32_t v) { return Lead(0xB207, 4).Le32(static_cast<std::uint32_t>(v)); }
    // A word field is 6 bytes: the 4-byte lead and then the two value bytes.
    Fields& Word(std::uint16_t v) { return Lead(0xB209, 2).Le16(v); }
    Fields& Text(const QString& s)
    {
        // An empty text is only a lead, with its own tag and length 0 and no bytes after it. The
        // readers below take such a field as an empty string, as the Text({}) calls in the cases
        // show.
        if (s.isEmpty())
            return Lead(0xB208, 0);
        // The length in the lead counts UTF-8 bytes, not characters. For example, "kept" gives a
        // lead of length 4 followed by 4 bytes.
        const QByteArray utf8 = s.toUtf8();
        Lead(0xB20E, static_cast<std::uint16_t>(utf8.size()));
        m_bytes += utf8;
        return *this;
    }
    // The export settings record: mode, 5 codes, 5 texts, 5 letters, 5 switches, a switch, separator.
    Fields& ExportRecord(int iMode)
    {
        // Produces the mode, Long values -10 to -50, texts X1 to X5, letters a to e, five switches
        // of 1, one more switch of 1 and ';'. The cases check only the mode, through
        // m_iSpecialMode, and the separator.
        Int(iMode);
        for (int i = 1; i <= 5; ++i)
            Long(-10 * i);
        for (int i = 1; i <= 5; ++i)
            Text(QStringLiteral("X%1").arg(i));
        for (int i = 0; i < 5; ++i)
            Word(static_cast<std::uint16_t>(u'a' + i));
        for (int i = 0; i < 5; ++i)
            Int(1);
        Int(1);
        return Word(u';');
    }
    Fields& Font(const QString& strName)
    {
        // The last text is the font name, which the cases read back as m_FontInfo.m_strName. The
        // earlier values are fixed, and the Long 24 comes before the two texts.
        return Word(1).Uint(2).Uint(0).Uint(0).Long(24).Text(QStringLiteral("swiss")).Text(strName);
    }
    // ReadTrailer uses this to tell a trailer with no extra part apart from one that has fields.
    bool Empty() const { return m_bytes.isEmpty(); }
    // The fields as the content of a trailer block (lead {0xBDBD, 0xB103, length}).
    QByteArray Block() const
    {
        QByteArray out;
        Fields lead;
        // The block lead is 8 bytes: two words, then a 32-bit count of the field bytes only. For
        // example, Head() alone is 3 x 8 = 24 bytes, so the count is 24 and the block is 32 bytes.
        lead.Le16(0xBDBD).Le16(0xB103).Le32(static_cast<std::uint32_t>(m_bytes.size()));
        return lead.m_bytes + m_bytes;
    }

private:
    // Tag first, then length, both little-endian, so each field starts with 4 lead bytes.
    Fields& Lead(std::uint16_t tag, std::uint16_t len) { return Le16(tag).Le16(len); }
    // Low byte first, so 0xB205 is stored as 05 B2.
    Fields& Le16(std::uint16_t v)
    {
        m_bytes.append(static_cast<char>(v & 0xFF));
        m_bytes.append(static_cast<char>(v >> 8));
        return *this;
    }
    Fields& Le32(std::uint32_t v)
    {
        // Bytes go from lowest to highest. For example, 0x01000001 is stored as 01 00 00 01.
        for (int i = 0; i < 4; ++i)
            m_bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // The fields in the order they were added; Block copies them after the lead.
    QByteArray m_bytes;
};

// Reads the fields as doc's extra trailer, with doc's file at dwFormat.
bool ReadTrailer(CWhDoc& doc, const Fields& fields, DWORD dwFormat)
{
    // Sets the format before either path, so the reader sees the file format the case names.
    const QByteArray bytes = fields.Block();
    CBlock block;
    doc.SetFormat(dwFormat);
    // With no fields the block stays empty, and the read must still succeed and leave the
    // defaults, as the Empty case checks.
    if (fields.Empty())
        return doc.ReadExtraTrailer(&block); // a trailer that ends before the extra part
    // A paste that reports 0 ends the helper with false before any read, so the case fails rather
    // than reading nothing.
    if (block.PasteBlock(
            reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<DWORD>(bytes.size()), 0)
        == 0)
        return false;
    // After the paste, the block is turned to reading and moved back to offset 0, so
    // ReadExtraTrailer meets the 8-byte block lead first.
    block.SetStoring(false);
    block.SetPosition(0);
    doc.SetFormat(dwFormat);
    return doc.ReadExtraTrailer(&block);
}

// The values a fresh CWhDoc holds. They are expected both when nothing is read and after a failed
// read, which shows that a failure also undoes fields read before it.
void ExpectDefaults(const CWhDoc& doc)
{
    EXPECT_EQ(doc.m_iStdVersion, -1);
    EXPECT_EQ(doc.m_nThreshold, 50u);
    EXPECT_FALSE(doc.m_bRemoveUnused);
    EXPECT_EQ(doc.m_nDupOption, 2u);
    EXPECT_EQ(doc.m_nExportType, 8u);
    EXPECT_EQ(doc.m_iExportSubset, -1);
    EXPECT_TRUE(doc.m_bUserNameReq);
    EXPECT_TRUE(doc.m_bReasonModReq);
    EXPECT_TRUE(doc.m_bReasonDelReq);
    EXPECT_FALSE(doc.m_bAllowDiscard);
    EXPECT_FALSE(doc.m_bAddCorrections);
    EXPECT_EQ(doc.m_nTrailerVersion, 2u);
    EXPECT_TRUE(doc.m_strReserved.isEmpty());
    EXPECT_TRUE(doc.m_strExportPath.isEmpty());
    EXPECT_EQ(doc.m_ExportItems.m_strDataSetName, QStringLiteral("Interview"));
    EXPECT_EQ(doc.m_ExportItems.m_strStataCodes[0], QStringLiteral(".a"));
}

// The first three fields of a warehouse trailer: standard 3, threshold 17, remove unused, version 2.
Fields Head()
{
    Fields f;
    // The third value packs two things: bit 0 is remove-unused, and the byte from bit 24 is the
    // trailer version minus one. So 0x01000001 gives remove-unused true and version 2, matching
    // what WrittenField3 expects.
    f.Int(3).Uint(17).Uint(0x01000001);
    return f;
}

// One parameter row: name becomes the test name, dwFormat is the file format set before reading,
// build makes the fields, and check inspects the document after a successful read.
struct StopCase
{
    const char* name;
    DWORD dwFormat;
    std::function<Fields()> build;
    std::function<void(const CWhDoc&)> check;
};

class TrailerStop : public testing::TestWithParam<StopCase>
{
};

TEST_P(TrailerStop, ReadsWhatIsThereAndSucceeds)
{
    // A fresh document each time, so fields a case does not supply must show the constructor's
    // values.
    CWhDoc doc;
    // Every row must read successfully, including the ones that end early. Failing reads are
    // covered separately in MissingRequiredFieldFailsWithDefaults.
    ASSERT_TRUE(ReadTrailer(doc, GetParam().build(), GetParam().dwFormat));
    GetParam().check(doc);
}

const StopCase kStops[] = {
    { "NoTrailerMark", 5,
        [] {
            Fields f;
            // Everything after -2 is another program's and is not read.
            f.Int(-2).Uint(99).Uint(0);
            return f;
        },
        [](const CWhDoc& d) { ExpectDefaults(d); } },
    { "Empty", 5, [] { return Fields(); }, [](const CWhDoc& d) { ExpectDefaults(d); } },
    { "AfterField3", 5, [] { return Head(); },
        [](const CWhDoc& d) {
            // Only the three fields of Head are present; duplicate option and export type keep
            // their defaults of 2 and 8.
            EXPECT_EQ(d.m_iStdVersion, 3);
            EXPECT_EQ(d.m_nThreshold, 17u);
            EXPECT_TRUE(d.m_bRemoveUnused);
            EXPECT_EQ(d.m_nTrailerVersion, 2u);
            EXPECT_EQ(d.m_nDupOption, 2u);
            EXPECT_EQ(d.m_nExportType, 8u);
        } },
    { "AfterField4", 5,
        [] {
            Fields f = Head();
            f.Uint(1);
            return f;
        },
        [](const CWhDoc& d) {
            // Field 4 is taken, and field 5 and later keep their defaults.
            EXPECT_EQ(d.m_nDupOption, 1u);
            EXPECT_TRUE(d.m_strReserved.isEmpty());
            EXPECT_EQ(d.m_nExportType, 8u);
        } },
    { "AfterField5", 5,
        [] {
            Fields f = Head();
            f.Uint(0).Text(QStringLiteral("kept"));
            return f;
        },
        [](const CWhDoc& d) {
            // Field 5 is a non-empty text, stored in m_strReserved.
            EXPECT_EQ(d.m_nDupOption, 0u);
            EXPECT_EQ(d.m_strReserved, QStringLiteral("kept"));
            EXPECT_EQ(d.m_nExportType, 8u);
        } },
    { "NoDuplicateHandling", 2,
        [] {
            // Field 4 missing, 5 and 6 present: 4 takes its default and the rest still reads.
            Fields f = Head();
            // A text follows field 3 where field 4's Uint would be. Its tag differs, and the read
            // still gives the default 2 for field 4 and the text for field 5, and continues
            // through the font.
            f.Text(QStringLiteral("kept")).Uint(3).Text(QStringLiteral("/out/a.txt")).ExportRecord(2);
            f.Font(QStringLiteral("Arial"));
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_nDupOption, 2u);
            EXPECT_EQ(d.m_strReserved, QStringLiteral("kept"));
            EXPECT_EQ(d.m_nExportType, 3u);
            EXPECT_EQ(d.m_strExportPath, QStringLiteral("/out/a.txt"));
            EXPECT_EQ(d.m_FontInfo.m_strName, QStringLiteral("Arial"));
        } },
    { "NoReservedText", 2,
        [] {
            // Field 5 missing between 4 and 6.
            Fields f = Head();
            // The Uint 3 after field 4 has the same tag as field 4 but is read as the export type,
            // with field 5 left empty.
            f.Uint(1).Uint(3).Text(QStringLiteral("/out/b.txt")).ExportRecord(2);
            f.Font(QStringLiteral("Arial"));
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_nDupOption, 1u);
            EXPECT_TRUE(d.m_strReserved.isEmpty());
            EXPECT_EQ(d.m_nExportType, 3u);
            EXPECT_EQ(d.m_strExportPath, QStringLiteral("/out/b.txt"));
            EXPECT_EQ(d.m_FontInfo.m_strName, QStringLiteral("Arial"));
        } },
    { "NoField4Or5", 2,
        [] {
            // Neither 4 nor 5, the export record next: defaults, and the reading ends well.
            Fields f = Head();
            // The export record starts with an Int. The read succeeds, yet the export type stays
            // at 8, so no value of the record is taken as field 6.
            f.ExportRecord(2);
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_iStdVersion, 3);
            EXPECT_EQ(d.m_nDupOption, 2u);
            EXPECT_TRUE(d.m_strReserved.isEmpty());
            EXPECT_EQ(d.m_nExportType, 8u);
        } },
    { "TypeWithoutPath", 5,
        [] {
            Fields f = Head();
            // An export type of 3 with no path field after it is not kept; the type stays 8 and
            // the path stays empty.
            f.Uint(0).Text({}).Uint(3);
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_nExportType, 8u);
            EXPECT_TRUE(d.m_strExportPath.isEmpty());
        } },
    { "Format2StopsAfterFont", 2,
        [] {
            Fields f = Head();
            // At format 2 the fields end with the font, and the subset keeps its default of -1
            // while everything before it is read.
            f.Uint(0).Text({}).Uint(3).Text(QStringLiteral("/out/a.txt")).ExportRecord(2);
            f.Font(QStringLiteral("Arial"));
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_nExportType, 3u);
            EXPECT_EQ(d.m_strExportPath, QStringLiteral("/out/a.txt"));
            EXPECT_EQ(d.m_ExportItems.m_iSpecialMode, 2);
            EXPECT_EQ(d.m_ExportItems.m_chSeparator, QChar(u';'));
            EXPECT_EQ(d.m_iExportSubset, -1);
            EXPECT_EQ(d.m_FontInfo.m_strName, QStringLiteral("Arial"));
        } },
    { "Format3Version1HasNoFont", 3,
        [] {
            Fields f;
            // A third field of 0 means version 1 with remove-unused off. At format 3 the export
            // record is followed by the subset -2 and five switches, with no font.
            f.Int(0).Uint(50).Uint(0).Uint(2).Text({}).Uint(8).Text({}).ExportRecord(0);
            f.Int(-2).Uint(0).Uint(1).Uint(0).Uint(1).Uint(1);
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_nTrailerVersion, 1u);
            EXPECT_FALSE(d.m_bRemoveUnused);
            EXPECT_EQ(d.m_iExportSubset, -2);
            // The five switches map in order: user name, reason for modifying, reason for
            // deleting, allow discard, add corrections. Here the values 0,1,0,1,1 map to
            // false,true,false,true,true.
            EXPECT_FALSE(d.m_bUserNameReq);
            EXPECT_TRUE(d.m_bReasonModReq);
            EXPECT_FALSE(d.m_bReasonDelReq);
            EXPECT_TRUE(d.m_bAllowDiscard);
            EXPECT_TRUE(d.m_bAddCorrections);
            EXPECT_EQ(d.m_ExportItems.m_strDataSetName, QStringLiteral("Interview"));
        } },
    { "Format4WithoutDataSetName", 4,
        [] {
            Fields f = Head();
            // Format 4 adds the font, a letter case and five codes after the switches. There is no
            // data set name, so it stays "Interview".
            f.Uint(2).Text({}).Uint(8).Text({}).ExportRecord(0);
            f.Int(0).Uint(1).Uint(1).Uint(1).Uint(0).Uint(0).Font(QStringLiteral("Tahoma"));
            f.Uint(1).Text(QStringLiteral(".A")).Text(QStringLiteral(".B")).Text(QStringLiteral(".C"));
            f.Text(QStringLiteral(".D")).Text(QStringLiteral(".E"));
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_iExportSubset, 0);
            EXPECT_EQ(d.m_FontInfo.m_strName, QStringLiteral("Tahoma"));
            EXPECT_EQ(d.m_ExportItems.m_iLetterCase, 1);
            EXPECT_EQ(d.m_ExportItems.m_strStataCodes[4], QStringLiteral(".E"));
            EXPECT_EQ(d.m_ExportItems.m_strDataSetName, QStringLiteral("Interview"));
        } },
    { "Format5Whole", 5,
        [] {
            Fields f = Head();
            // Format 5 adds the data set name after the five codes.
            f.Uint(2).Text({}).Uint(8).Text({}).ExportRecord(0);
            f.Int(1).Uint(1).Uint(1).Uint(1).Uint(0).Uint(0).Font(QStringLiteral("Tahoma"));
            f.Uint(0).Text(QStringLiteral(".a")).Text(QStringLiteral(".b")).Text(QStringLiteral(".c"));
            f.Text(QStringLiteral(".d")).Text(QStringLiteral(".")).Text(QStringLiteral("Survey"));
            return f;
        },
        [](const CWhDoc& d) {
            EXPECT_EQ(d.m_iExportSubset, 1);
            EXPECT_EQ(d.m_ExportItems.m_strDataSetName, QStringLiteral("Survey"));
        } },
};

// The row name becomes the parameter name, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(WhDoc, TrailerStop, testing::ValuesIn(kStops),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

TEST(WhDocTrailer, MissingRequiredFieldFailsWithDefaults)
{
    Fields f;
    // Unlike AfterField3, only two fields are present. The read fails and even the two values
    // given (4 and 10) are not kept.
    f.Int(4).Uint(10); // field 3 missing
    CWhDoc doc;
    EXPECT_FALSE(ReadTrailer(doc, f, 5));
    ExpectDefaults(doc);

    Fields g = Head();
    // Field 6 has both type and path, but the export record does not follow. This also fails and
    // leaves every default.
    g.Uint(2).Text({}).Uint(8).Text({}); // the export record missing after a complete field 6
    CWhDoc doc2;
    EXPECT_FALSE(ReadTrailer(doc2, g, 5));
    ExpectDefaults(doc2);
}

// The third field as written: remove-unused in the low bits, the version above bit 24.
UINT WrittenField3(CWhDoc& doc)
{
    // Writes the real trailer into a block in storing mode, then takes the third field's value
    // little-endian from the buffer.
    CBlock block;
    block.SetStoring(true);
    EXPECT_TRUE(doc.WriteExtraTrailer(&block));
    const BYTE* p = block.GetBuffer();
    // int (8 bytes with its lead), UINT (8), then the third field's lead and value.
    EXPECT_EQ(p[16] | (p[17] << 8), 0xB204);
    // The top byte is widened to UINT before the 24-bit shift, so a value of 0x80 or more does not
    // go through a signed int.
    return static_cast<UINT>(p[20] | (p[21] << 8) | (p[22] << 16) | (static_cast<UINT>(p[23]) << 24));
}

TEST(WhDocTrailer, Field3CarriesRemoveUnusedAndVersion)
{
    CWhDoc doc;
    doc.m_bRemoveUnused = true;
    // Version 2 with remove-unused on: 0x01000000 | 1.
    EXPECT_EQ(WrittenField3(doc), 0x01000001u);

    doc.m_bRemoveUnused = false;
    doc.m_nTrailerVersion = 1;
    // A document that is not modified keeps version 1, which is written as a top byte of 0.
    doc.SetModifiedFlag(false);
    EXPECT_EQ(WrittenField3(doc), 0u);
    EXPECT_EQ(doc.m_nTrailerVersion, 1u);

    // A modified document of version 1 is raised to 2 when written.
    doc.SetModifiedFlag(true);
    EXPECT_EQ(WrittenField3(doc), 0x01000000u);
    EXPECT_EQ(doc.m_nTrailerVersion, 2u);
}

TEST(WhDocTrailer, NonDefaultOptionsRoundTripThroughAFile)
{
    // The scripted prompt collects every message, so the final check can require that saving and
    // reopening showed none.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    QByteArray bytes;
    {
        CWhDoc doc;
        // An empty byte array opens a new in-memory document, which the next line shows starts at
        // format 5.
        ASSERT_TRUE(intdoctest::OpenMem(doc, QByteArray()));
        EXPECT_EQ(doc.GetFormat(), 5u);
        auto pDict = intdoctest::MakeVersion(1111, 3);
        // One interview is written, so the file holds data besides the trailer; GetIntCount checks
        // it after reopening.
        ASSERT_TRUE(intdoctest::WriteOne(doc, *pDict, 0));
        // Every option is set away from its default, so a field that is written but not read back,
        // or read into the wrong member, fails one of the checks.
        doc.m_iStdVersion = 0;
        doc.m_nThreshold = 0;
        doc.m_bRemoveUnused = true;
        doc.m_nDupOption = 1;
        doc.m_bUserNameReq = false;
        doc.m_bReasonModReq = false;
        doc.m_bReasonDelReq = false;
        doc.m_bAllowDiscard = true;
        doc.m_bAddCorrections = true;
        doc.m_nExportType = 3;
        doc.m_strExportPath = QStringLiteral("/exports/wave 2.csv");
        doc.m_iExportSubset = -2;
        doc.m_ExportItems.m_iSpecialMode = 4;
        doc.m_ExportItems.m_iLetterCase = 1;
        doc.m_ExportItems.m_strStataCodes[2] = QStringLiteral(".z");
        doc.m_ExportItems.m_strDataSetName = QStringLiteral("Wave2");
        doc.m_FontInfo.m_strName = QStringLiteral("Courier New");
        doc.m_FontInfo.m_lSize = 20;
        doc.SetModifiedFlag(true);
        // Calls the CIntDoc implementation directly, saving to memory under an empty path.
        ASSERT_TRUE(doc.CIntDoc::OnSaveDocument(QString()));
        bytes = intdoctest::FileBytes(doc);
    }
    CWhDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, bytes));
    EXPECT_EQ(back.m_iStdVersion, 0);
    EXPECT_EQ(back.m_nThreshold, 0u);
    EXPECT_TRUE(back.m_bRemoveUnused);
    EXPECT_EQ(back.m_nDupOption, 1u);
    EXPECT_FALSE(back.m_bUserNameReq);
    EXPECT_FALSE(back.m_bReasonModReq);
    EXPECT_FALSE(back.m_bReasonDelReq);
    EXPECT_TRUE(back.m_bAllowDiscard);
    EXPECT_TRUE(back.m_bAddCorrections);
    EXPECT_EQ(back.m_nExportType, 3u);
    EXPECT_EQ(back.m_strExportPath, QStringLiteral("/exports/wave 2.csv"));
    EXPECT_EQ(back.m_iExportSubset, -2);
    EXPECT_EQ(back.m_ExportItems.m_iSpecialMode, 4);
    EXPECT_EQ(back.m_ExportItems.m_iLetterCase, 1);
    EXPECT_EQ(back.m_ExportItems.m_strStataCodes[2], QStringLiteral(".z"));
    EXPECT_EQ(back.m_ExportItems.m_strDataSetName, QStringLiteral("Wave2"));
    EXPECT_EQ(back.m_FontInfo.m_strName, QStringLiteral("Courier New"));
    EXPECT_EQ(back.m_FontInfo.m_lSize, 20);
    // The version is 2 after the round trip because the document was modified before saving.
    EXPECT_EQ(back.m_nTrailerVersion, 2u);
    EXPECT_EQ(back.GetIntCount(), 1u);
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(QLatin1Char('|')).toStdString();
}

TEST(WhDocTrailer, DataFileOfAnotherProgramOpensWithDefaults)
{
    // An automated-interview file: its extra trailer is the single int -2.
    const QByteArray bytes = intdoctest::MakeFile(2, 3);
    ASSERT_FALSE(bytes.isEmpty());
    CWhDoc doc;
    // The threshold is set away from its default before opening. ExpectDefaults then shows that
    // the open puts all trailer fields back to defaults even though the file carries no warehouse
    // trailer.
    doc.m_nThreshold = 7;
    ASSERT_TRUE(intdoctest::OpenMem(doc, bytes));
    ExpectDefaults(doc);
    EXPECT_EQ(doc.GetIntCount(), 2u);
}

// ---- header check ----

class LocalKindDoc : public CWhDoc
{
public:
    LocalKindDoc()
    {
        // Sets the expected kind so that opening compares it with the kind in the file header.
        m_bIsWarehouse = true;
        m_dwExpectedKind = DATAKIND_LOCAL_WAREHOUSE;
        SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
    }
};

class ShipKindDoc : public CWhDoc
{
public:
    ShipKindDoc()
    {
        // Unlike LocalKindDoc, this leaves m_bIsWarehouse as constructed.
        m_dwExpectedKind = DATAKIND_SHIPMENT;
        SetDataKind(DATAKIND_SHIPMENT);
    }
};

// A saved data file of the kind, one interview, written to path.
bool WriteKindFile(const QString& path, DWORD dwKind, DWORD dwFormat = INTDOC_FORMAT_CURRENT)
{
    CIntDoc doc;
    // Kind, format and identity are set before the in-memory open, so the saved header carries
    // them.
    doc.SetDataKind(dwKind);
    doc.SetFormat(dwFormat);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!intdoctest::OpenMem(doc, QByteArray()))
        return false;
    auto pDict = intdoctest::MakeVersion(1111, 3);
    // Returns false if the interview write or the save fails, and also if the file cannot be
    // opened or nothing is written.
    if (!intdoctest::WriteOne(doc, *pDict, 0) || !doc.OnSaveDocument(QString()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(intdoctest::FileBytes(doc)) > 0;
}

TEST(WhDocHeader, ShipmentOpenedAsWarehouseGives163)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OUT.TRU"));
    ASSERT_TRUE(WriteKindFile(path, DATAKIND_SHIPMENT));
    // Keeps the file bytes from before the open, so a refused open can be shown to leave the file
    // unchanged.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    LocalKindDoc doc;
    // The open fails with exactly one message, the text of the kind mismatch.
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(prompt.Log().size(), 1) << prompt.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("This file was not created as a Data Warehouse and cannot be opened as such."));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(WhDocHeader, WarehouseOpenedAsShipmentGives164)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("STUDY.HOB"));
    ASSERT_TRUE(WriteKindFile(path, DATAKIND_LOCAL_WAREHOUSE));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    ShipKindDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(prompt.Texts(),
        QStringList {
            QStringLiteral("This file was not created as a Shipment File and cannot be opened as such.") });
}

TEST(WhDocHeader, AnyKindTakesEveryKindAndMarksTheRoles)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* file;
        DWORD dwKind;
        bool bShip, bReceipt;
    };
    const Case cases[] = {
        { "a.arn", DATAKIND_AUTOMATED, false, false },
        { "b.hob", DATAKIND_LOCAL_WAREHOUSE, false, false },
        { "c.tru", DATAKIND_SHIPMENT, true, false },
        { "c.rcp", DATAKIND_SHIPMENT, true, true },
    };
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        ASSERT_TRUE(WriteKindFile(path, c.dwKind));
        // A plain CWhDoc sets no expected kind, so every kind opens without a message.
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.IsShipFile(), c.bShip);
        EXPECT_EQ(doc.IsReceipt(), c.bReceipt);
        EXPECT_FALSE(doc.IsRecon());
        EXPECT_EQ(doc.GetIntCount(), 1u);
    }
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(QLatin1Char('|')).toStdString();
}

// ---- the format-upgrade choice ----

class UpgradeFrame : public CNullWhFrame
{
public:
    // Records whether the update was offered and returns the scripted answer. PostCommand only
    // records the command and does not run it.
    Upgrade AskFormatUpgrade(const QString&, bool bUpdateOffered) override
    {
        offered.push_back(bUpdateOffered);
        return answer;
    }
    void PostCommand(int nCommand) override { posted.push_back(nCommand); }
    Upgrade answer = Upgrade::Continue;
    std::vector<bool> offered;
    std::vector<int> posted;
};

TEST(WhDocOpen, PriorFormatWarehouseOffersTheUpdate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("OLD.HOB"));
    // The file is written at format 4, below the current 5, which makes the open ask about an
    // upgrade.
    ASSERT_TRUE(WriteKindFile(path, DATAKIND_LOCAL_WAREHOUSE, 4));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    {
        UpgradeFrame frame;
        // With Cancel the open still succeeds, but a close command is posted and the format stays
        // 4.
        frame.answer = IWhFrame::Upgrade::Cancel;
        ScopedWhFrame use(&frame);
        LocalKindDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(frame.offered, std::vector<bool> { true });
        EXPECT_EQ(frame.posted, std::vector<int> { WH_CMD_CLOSE_WAREHOUSE });
        EXPECT_EQ(doc.GetFormat(), 4u);
    }
    {
        UpgradeFrame frame;
        // With Update, a save command is posted and the document is raised to format 5 and marked
        // modified in memory.
        frame.answer = IWhFrame::Upgrade::Update;
        ScopedWhFrame use(&frame);
        LocalKindDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(frame.posted, std::vector<int> { WH_CMD_FILE_SAVE });
        EXPECT_EQ(doc.GetFormat(), 5u);
        EXPECT_TRUE(doc.IsModified());
        // The save the posted command runs writes the new format.
        ASSERT_TRUE(doc.CIntDoc::OnSaveDocument(path));
    }
    {
        // The file is now at format 5, so no upgrade is offered and the interview is still there.
        UpgradeFrame frame;
        ScopedWhFrame use(&frame);
        LocalKindDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_TRUE(frame.offered.empty());
        EXPECT_EQ(doc.GetFormat(), 5u);
        EXPECT_EQ(doc.GetIntCount(), 1u);
    }
}

// ---- counts and version names ----

TEST(WhDocCounts, CountsFollowTheStatusWords)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CWhDoc doc;
    ASSERT_TRUE(intdoctest::OpenMem(doc, QByteArray()));
    auto pOne = intdoctest::MakeVersion(1111, 3);
    auto pTwo = intdoctest::MakeVersion(2222, 3);
    // Three interviews of the first version go in slots 0 to 2, and one of the second version goes
    // in slot 3, giving two versions.
    for (UINT k = 0; k < 3; ++k)
        ASSERT_TRUE(intdoctest::WriteOne(doc, *pOne, k));
    ASSERT_TRUE(intdoctest::WriteOne(doc, *pTwo, 3));
    ASSERT_EQ(doc.GetVersCount(), 2u);
    // Bit 0x8000 is set in entries 1 and 3. That gives 2 deleted overall and 1 in version 0, while
    // GetCount(0) still counts all three entries of version 0.
    doc.GetIntEntry(0)->m_dwAttributeB = 0x0002;
    doc.GetIntEntry(1)->m_dwAttributeB = 0x8010;
    doc.GetIntEntry(2)->m_dwAttributeB = 0x0001;
    doc.GetIntEntry(3)->m_dwAttributeB = 0x8000;
    EXPECT_EQ(doc.GetCount(0), 3u);
    EXPECT_EQ(doc.GetCount(1), 1u);
    EXPECT_EQ(doc.GetDelCount(-1), 2u);
    EXPECT_EQ(doc.GetDelCount(0), 1u);
    EXPECT_EQ(doc.GetCompCount(), 1u);
}

TEST(WhDocVersions, StandardStateAndNames)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    LocalKindDoc doc;
    ASSERT_TRUE(intdoctest::OpenMem(doc, QByteArray()));
    auto pOne = intdoctest::MakeVersion(1111, 3);
    auto pTwo = intdoctest::MakeVersion(2222, 3);
    ASSERT_TRUE(intdoctest::WriteOne(doc, *pOne, 0));
    ASSERT_TRUE(intdoctest::WriteOne(doc, *pTwo, 1));

    // No standard yet: version 0 becomes it.
    ASSERT_EQ(doc.GetStdVersion(), doc.GetVersion(0));
    // With no standard set, version 0 becomes the standard when asked, and its state differs from
    // the other version's.
    EXPECT_EQ(doc.GetVersionState(0), 3);
    EXPECT_EQ(doc.GetVersionState(1), 1);

    // With no name set, a version is named '#' and its index plus one, both by index and by
    // version object.
    EXPECT_EQ(doc.GetVersionName(1u), QStringLiteral("#2"));
    EXPECT_EQ(doc.GetVersionName(pTwo->m_Version), QStringLiteral("#2"));
    ASSERT_TRUE(doc.SetVersionName(1, QStringLiteral("Wave B")));
    EXPECT_EQ(doc.GetVersionName(1u), QStringLiteral("Wave B"));
    // A name already held by another version is refused. The same version may keep it, and a name
    // differing only in case is accepted.
    EXPECT_FALSE(doc.CheckVersionName(0, QStringLiteral("Wave B")));
    EXPECT_TRUE(doc.CheckVersionName(1, QStringLiteral("Wave B")));
    EXPECT_TRUE(doc.CheckVersionName(0, QStringLiteral("wave b"))); // compared case-sensitively

    // The name is in the file.
    ASSERT_TRUE(doc.CIntDoc::OnSaveDocument(QString()));
    LocalKindDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, intdoctest::FileBytes(doc)));
    EXPECT_EQ(back.GetVersionName(1u), QStringLiteral("Wave B"));
    intdoctest::ExpectInterview(back, 1, 1, 3);
}

TEST(WhDocVersions, DeleteVersionDropsOnlyAVersionWithoutInterviews)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    LocalKindDoc doc;
    ASSERT_TRUE(intdoctest::OpenMem(doc, QByteArray()));
    auto pOne = intdoctest::MakeVersion(1111, 3);
    auto pTwo = intdoctest::MakeVersion(2222, 3);
    ASSERT_TRUE(intdoctest::WriteOne(doc, *pOne, 0));
    // The added version gets index 1, and making it the standard lets the test see the standard
    // cleared when it is deleted.
    ASSERT_EQ(doc.AddVersion(pTwo.get(), -1), 1);
    doc.SetStandard(1);

    // Only a version without interviews is dropped. Its slot remains with offset 0, so the version
    // count stays 2 after reopening, and the standard goes back to -1.
    EXPECT_FALSE(doc.DeleteVersion(0)); // it still has an interview
    ASSERT_NE(doc.GetVersion(0), nullptr);
    ASSERT_TRUE(doc.DeleteVersion(1));
    EXPECT_EQ(doc.GetVersion(1), nullptr);
    EXPECT_EQ(doc.GetVersEntry(1)->m_dwOffset, 0u);
    EXPECT_EQ(doc.GetStandard(), -1);
    intdoctest::ExpectInterview(doc, 0, 0, 3);

    ASSERT_TRUE(doc.CIntDoc::OnSaveDocument(QString()));
    LocalKindDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, intdoctest::FileBytes(doc)));
    EXPECT_EQ(back.GetVersCount(), 2u);
    EXPECT_EQ(back.GetVersion(1), nullptr);
    intdoctest::ExpectInterview(back, 0, 0, 3);
}

TEST(WhDocBusy, CommandsAreRefusedWhileAWorkerWrites)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    LocalKindDoc doc;
    ASSERT_TRUE(intdoctest::OpenMem(doc, QByteArray()));
    auto pOne = intdoctest::MakeVersion(1111, 3);
    ASSERT_TRUE(intdoctest::WriteOne(doc, *pOne, 0));
    // While the worker flag is set, each of the three calls is refused with its own message, so
    // three messages are shown.
    doc.SetWorkerWriting(true);
    EXPECT_FALSE(doc.SetVersionName(0, QStringLiteral("X")));
    EXPECT_FALSE(doc.DeleteInterview(0, true));
    EXPECT_FALSE(doc.DeleteVersion(0));
    EXPECT_EQ(prompt.Log().size(), 3);
    EXPECT_TRUE(prompt.Log()[0].text.contains(QStringLiteral("being saved")));
    // With the flag cleared, the same delete succeeds and the interview counts as deleted.
    doc.SetWorkerWriting(false);
    EXPECT_TRUE(doc.DeleteInterview(0, true));
    EXPECT_EQ(doc.GetDelCount(-1), 1u);
}

// Opening a data file on a transfer's worker filters that open's own messages only: a
// box another thread puts up meanwhile goes to the prompt in force, and the one in force
// afterwards is the one before.
TEST(WhDocOpen, AnOpenOnAWorkerFiltersOnlyItsOwnMessages)
{
    // Show records each text and, from a new thread, the prompt that platform::prompt() gives
    // there. Ask always answers No.
    class Watching : public platform::Prompt
    {
    public:
        void Show(const QString& text, platform::Icon) override
        {
            texts << text;
            std::thread([this] { seenElsewhere << &platform::prompt(); }).join();
        }
        platform::Button Ask(const QString&, platform::Buttons, platform::Icon) override
        {
            return platform::Button::No;
        }
        QStringList texts;
        QList<const platform::Prompt*> seenElsewhere;
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("BROKEN.ARN"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A file of one repeated byte, which the open below must refuse with at least one message.
    f.write(QByteArray(4096, '\x5A'));
    f.close();
    Watching watching;
    platform::ScopedPrompt scope(&watching);
    // The open runs on a separate thread and is joined, so every check below sees all of its
    // messages.
    std::thread([&] {
        CWhDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
    }).join();
    ASSERT_FALSE(watching.texts.isEmpty());
    // One entry per message, each made while the open was showing it. Every entry must be the
    // watching prompt, and it is still in force afterwards.
    ASSERT_EQ(watching.seenElsewhere.size(), watching.texts.size());
    for (const platform::Prompt* p : watching.seenElsewhere)
        EXPECT_EQ(p, &watching);
    EXPECT_EQ(&platform::prompt(), &watching);
}

} // namespace
