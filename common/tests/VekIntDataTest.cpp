// Tests of the interview record: stored properties, start block and trailer, end of interview, identifiers,
// writing and lazy reading, keys.
#include "common/VekIntData.h"
#include "common/Block.h"
#include "common/EncryptProcess.h"
#include "common/IntDocFile.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using vektest::Hex;

const QByteArray kPrefix = Hex("AA AA AA AA");

tagQVERSION Version1()
{
    tagQVERSION v;
    v.dwModTime = 0x01020304;
    v.dwSize = 0x0A0B0C0D;
    v.dwLCID = 0x409;
    v.wMode = 3;
    v.wPlatform = 0x8000;
    return v;
}

tagQVERSION Version2()
{
    tagQVERSION v;
    v.dwModTime = 1;
    v.dwSize = 2;
    v.dwLCID = 0x407;
    v.wMode = 5;
    return v;
}

// Stored properties of the record FillProps makes, from the layout.
const char kProps[] = "06 B2 04 00 10 00 00 00" // DWORD start 16
                      "06 B2 04 00 20 00 00 00" // DWORD end 32
                      "04 B2 04 00 05 00 00 00" // UINT last element 5
                      "0E B2 02 00 53 31" // site "S1"
                      "08 B2 00 00" // subject ""
                      "0E B2 04 00 41 2C 20 42" // qualifiers "A, B"
                      "04 03 02 01 0D 0C 0B 0A 09 04 00 00 03 00 00 80" // start version
                      "04 B2 04 00 08 80 00 00" // UINT status 0x8008
                      "06 B2 04 00 01 00 00 00" // three DWORDs
                      "06 B2 04 00 02 00 00 00"
                      "06 B2 04 00 03 00 00 00"
                      "01 00 00 00 02 00 00 00 07 04 00 00 05 00 00 00"; // version

void FillProps(CVekIntData& data)
{
    data.m_dwStartTime = 16;
    data.m_dwEndTime = 32;
    data.m_nLastElem = 5;
    data.m_strSiteID = QStringLiteral("S1");
    data.m_strSubjectID.clear();
    data.m_strQualIDs = QStringLiteral("A, B");
    data.m_StartVersion = Version1();
    data.m_nStatus = 0x8008;
    data.m_dwExtra[0] = 1;
    data.m_dwExtra[1] = 2;
    data.m_dwExtra[2] = 3;
    data.m_Version = Version2();
}

QByteArray BlockBytes(CBlock& block)
{
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

class ScopedKey
{
public:
    explicit ScopedKey(CEncryptProcess* p) { CBlock::SetEncryption(p); }
    ~ScopedKey() { CBlock::SetEncryption(nullptr); }
};

std::unique_ptr<CEncryptProcess> MakeKey(const char* secret)
{
    auto p = std::make_unique<CEncryptProcess>();
    EXPECT_TRUE(p->DeriveKey(reinterpret_cast<const BYTE*>(secret), static_cast<DWORD>(qstrlen(secret))));
    return p;
}

TEST(VekIntDataPropsTest, WritesThePropertiesInTheirOrder)
{
    CVekIntData data;
    FillProps(data);
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    ASSERT_TRUE(data.PackProps(&block));
    EXPECT_EQ(vektest::Dump(BlockBytes(block)), vektest::Dump(Hex(kProps)));
}

TEST(VekIntDataPropsTest, ReadsThePropertiesInTheirOrder)
{
    const QByteArray bytes = Hex(kProps);
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    block.SetPosition(0);
    CVekIntData data;
    ASSERT_TRUE(data.ParseProps(&block));
    EXPECT_EQ(data.m_dwStartTime, 16u);
    EXPECT_EQ(data.m_dwEndTime, 32u);
    EXPECT_EQ(data.m_nLastElem, 5u);
    EXPECT_EQ(data.m_strSiteID, QStringLiteral("S1"));
    EXPECT_TRUE(data.m_strSubjectID.isEmpty());
    EXPECT_EQ(data.m_strQualIDs, QStringLiteral("A, B"));
    EXPECT_TRUE(data.m_StartVersion == Version1());
    EXPECT_EQ(data.m_nStatus, 0x8008u);
    EXPECT_EQ(data.m_dwExtra[0], 1u);
    EXPECT_EQ(data.m_dwExtra[2], 3u);
    EXPECT_TRUE(data.m_Version == Version2());
}

TEST(VekIntDataPropsTest, PropertiesCutShortDoNotRead)
{
    const QByteArray bytes = Hex(kProps);
    // Every cut inside the last field, and one inside the first.
    for (int nKeep : { 2, static_cast<int>(bytes.size()) - 1, static_cast<int>(bytes.size()) - 16 }) {
        CBlock block(GROW_RECORD);
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(nKeep));
        block.SetPosition(0);
        CVekIntData data;
        data.m_strSiteID = QStringLiteral("kept");
        EXPECT_FALSE(data.ParseProps(&block)) << nKeep;
        EXPECT_EQ(data.m_strSiteID, QStringLiteral("kept")) << nKeep;
    }
}

// Every trailer is read at a warehouse's open and again by an export. Whatever its
// form, it reads exactly as its fields read one by one (index, properties, version
// index, directory), or fails where they fail.
// A trailer's content as written, from the layout.
QByteArray WrittenTrailer()
{
    return Hex("04 B2 04 00 07 00 00 00") + Hex(kProps)
        + Hex("04 B2 04 00 03 00 00 00" // UINT version index 3
              "04 B2 04 00 02 00 00 00" // directory: UINT count 2,
              "06 B2 04 00 34 12 00 00 06 B2 04 00 00 00 00 00"); // offsets 0x1234 and 0
}

struct TrailerRow
{
    std::string name;
    QByteArray bytes;
    bool bMasked;
};

// The written trailer and every other form of its fields a reader meets.
std::vector<TrailerRow> TrailerRows()
{
    const QByteArray written = WrittenTrailer();
    const auto with = [&](const char* from, const char* to) {
        QByteArray bytes = written;
        const qsizetype at = bytes.indexOf(Hex(from));
        EXPECT_GE(at, 0) << from;
        EXPECT_EQ(bytes.indexOf(Hex(from), at + 1), -1) << from;
        return bytes.replace(at, Hex(from).size(), Hex(to));
    };
    std::vector<TrailerRow> rows = {
        { "as written", written, false },
        { "as written, masked", written, true },
        { "site in code page 1252", with("0E B2 02 00 53 31", "08 B2 02 00 53 E9"), false },
        { "site past ASCII", with("0E B2 02 00 53 31", "0E B2 0B 00 53 31 32 33 34 35 36 37 38 C3 A9"),
            false },
        { "site cut at a NUL", with("0E B2 02 00 53 31", "0E B2 03 00 53 00 31"), false },
        { "two-byte index", with("04 B2 04 00 07 00 00 00", "04 B2 02 00 07 00"), false },
        { "two-byte status", with("04 B2 04 00 08 80 00 00", "04 B2 02 00 08 80"), false },
        { "two-byte version index", with("04 B2 04 00 03 00 00 00", "04 B2 02 00 03 00"), false },
        { "two-byte count", with("04 B2 04 00 02 00 00 00", "04 B2 02 00 02 00"), false },
        { "enciphered subject, masked", with("08 B2 00 00", "0F B2 03 00 01 02 03"), true },
        { "enciphered subject without a key", with("08 B2 00 00", "0F B2 03 00 01 02 03"), false },
        { "start time of another type", with("06 B2 04 00 10 00 00 00", "04 B2 04 00 10 00 00 00"), false },
        { "an offset of another type", with("06 B2 04 00 34 12 00 00", "04 B2 04 00 34 12 00 00"), false },
        { "a count past the block", with("04 B2 04 00 02 00 00 00", "04 B2 04 00 03 00 00 00"), false },
    };
    for (int nKeep = 0; nKeep < written.size(); ++nKeep)
        rows.push_back({ "cut short", written.left(nKeep), false });
    return rows;
}

// Both records read the same trailer: the same properties and directory.
void ExpectSameTrailer(CVekIntData& a, CVekIntData& b)
{
    EXPECT_TRUE(a.SameInt(&b));
    EXPECT_EQ(a.m_nLastElem, b.m_nLastElem);
    EXPECT_TRUE(a.m_StartVersion == b.m_StartVersion);
    EXPECT_EQ(a.m_nStatus, b.m_nStatus);
    EXPECT_TRUE(std::equal(std::begin(a.m_dwExtra), std::end(a.m_dwExtra), std::begin(b.m_dwExtra)));
    EXPECT_TRUE(a.m_Version == b.m_Version);
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (UINT i = 0; i < a.GetSize(); ++i)
        EXPECT_EQ(a.GetOffset(i), b.GetOffset(i));
}

TEST(VekIntDataTrailerTest, ReadsAsItsFieldsReadOneByOne)
{
    const QByteArray written = WrittenTrailer();
    const auto blockOf = [](const QByteArray& bytes) {
        auto pBlock = std::make_unique<CBlock>(GROW_RECORD);
        pBlock->SetStoring(true);
        pBlock->PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        pBlock->SetPosition(0);
        pBlock->SetStoring(false);
        return pBlock;
    };
    for (const TrailerRow& row : TrailerRows()) {
        SCOPED_TRACE(row.name + ", " + std::to_string(row.bytes.size()) + " bytes");
        CVekIntData whole;
        whole.SetMasked(row.bMasked);
        UINT nIndex = 0, nVersion = 0;
        const bool ok = whole.ParseTrailer(blockOf(row.bytes).get(), nIndex, nVersion);

        CVekIntData fields;
        fields.SetMasked(row.bMasked);
        auto pBlock = blockOf(row.bytes);
        UINT nFieldIndex = 0, nFieldVersion = 0;
        const bool okFields = pBlock->GetUint(nFieldIndex) && fields.ParseProps(pBlock.get())
            && pBlock->GetUint(nFieldVersion) && fields.ParseAddrs(pBlock.get(), false);
        ASSERT_EQ(ok, okFields);
        if (!ok)
            continue;
        EXPECT_EQ(nIndex, nFieldIndex);
        EXPECT_EQ(nVersion, nFieldVersion);
        ExpectSameTrailer(whole, fields);
    }
    // What the written form holds, so that both readings are not merely alike.
    CVekIntData data;
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(data.ParseTrailer(blockOf(written).get(), nIndex, nVersion));
    EXPECT_EQ(nIndex, 7u);
    EXPECT_EQ(nVersion, 3u);
    EXPECT_EQ(data.m_dwStartTime, 16u);
    EXPECT_EQ(data.m_strSiteID, QStringLiteral("S1"));
    EXPECT_TRUE(data.m_strSubjectID.isEmpty());
    EXPECT_EQ(data.m_strQualIDs, QStringLiteral("A, B"));
    EXPECT_EQ(data.m_nStatus, 0x8008u);
    EXPECT_TRUE(data.m_Version == Version2());
    ASSERT_EQ(data.GetSize(), 2u);
    EXPECT_EQ(data.GetOffset(0), 0x1234u);
    EXPECT_EQ(data.GetOffset(1), 0u);
}

// A trailer read through the data document's view of its file, taken from its
// read window where it can be, gives what reading its block from a plain file
// gives, for every form of its fields, leads that run past the file or name
// another block, and a directory larger than the window; the file is left at
// the end of the block either way.
TEST(VekIntDataTrailerTest, ReadThroughTheDocumentsViewAsThroughItsBlock)
{
    CBlock::SetEncryption(nullptr);
    std::vector<TrailerRow> rows = TrailerRows();
    QByteArray large = WrittenTrailer();
    const qsizetype nDir = large.indexOf(Hex("04 B2 04 00 02 00 00 00 06 B2 04 00 34 12"));
    ASSERT_GT(nDir, 0);
    large.truncate(nDir);
    const quint32 nSlots = 40000; // past the largest window
    large += Hex("04 B2 04 00") + vektest::Bytes({ int(nSlots & 0xFF), int(nSlots >> 8 & 0xFF), 0, 0 });
    for (quint32 i = 0; i < nSlots; ++i)
        large += Hex("06 B2 04 00") + vektest::Bytes({ int(i & 0xFF), int(i >> 8 & 0xFF), 1, 0 });
    rows.push_back({ "a directory past the read window", large, false });
    // Three slots: the last field of an odd count is taken alone.
    const QByteArray two = Hex("04 B2 04 00 02 00 00 00 06 B2 04 00 34 12 00 00 06 B2 04 00 00 00 00 00");
    QByteArray three = WrittenTrailer();
    three.replace(three.indexOf(two), two.size(),
        Hex("04 B2 04 00 03 00 00 00 06 B2 04 00 34 12 00 00 06 B2 04 00 00 00 00 00 06 B2 04 00 78 56 00 "
            "00"));
    rows.push_back({ "three slots", three, false });
    QByteArray thirdOther = three;
    thirdOther.replace(thirdOther.indexOf(Hex("06 B2 04 00 78 56")), 6, Hex("04 B2 04 00 78 56"));
    rows.push_back({ "three slots, the third of another type", thirdOther, false });
    for (TrailerRow& row : rows) {
        const auto n = static_cast<quint32>(row.bytes.size());
        const QByteArray lead = vektest::Bytes({ int(n & 0xFF), int(n >> 8 & 0xFF), int(n >> 16 & 0xFF), 0 });
        struct Form
        {
            const char* name;
            QByteArray file;
        };
        const Form forms[] = {
            { "", kPrefix + Hex("BD BD 08 B1") + lead + row.bytes + Hex("BD BD 06 B1 00 00 00 00") },
            { ", its lead past the file's end", kPrefix + Hex("BD BD 08 B1") + lead + row.bytes.left(n - 1) },
            { ", under another block type", kPrefix + Hex("BD BD 07 B1") + lead + row.bytes },
        };
        for (const Form& form : forms) {
            SCOPED_TRACE(row.name + form.name + ", " + std::to_string(row.bytes.size()) + " bytes");
            platform::MemFile plain(form.file);
            CVekIntData byBlock;
            byBlock.Create(&plain, 0, BT_DATA_VALUES, true);
            byBlock.SetMasked(row.bMasked);
            UINT nIndex = 0, nVersion = 0;
            const bool ok = byBlock.ReadTrailer(4, nIndex, nVersion);

            CIntDocFile view(std::make_unique<platform::MemFile>(form.file));
            CVekIntData inPlace;
            inPlace.Create(&view, 0, BT_DATA_VALUES, true);
            inPlace.SetMasked(row.bMasked);
            UINT nViewIndex = 0, nViewVersion = 0;
            ASSERT_EQ(inPlace.ReadTrailer(4, nViewIndex, nViewVersion), ok);
            EXPECT_EQ(view.Position(), plain.Position());
            if (!ok)
                continue;
            EXPECT_EQ(nViewIndex, nIndex);
            EXPECT_EQ(nViewVersion, nVersion);
            ExpectSameTrailer(inPlace, byBlock);
        }
    }
}

// A record of two slots whose second holds the single value 5.
void MakeRecord(CVekIntData& data, platform::File* pFile)
{
    data.Create(pFile, 2, BT_DATA_VALUES, false);
    data.m_dwStartTime = 0x64;
    data.m_Version = Version2();
    data.m_StartVersion = Version2();
    data.m_nStatus = 1;
    CVekValue* pValue = data.NewVarData(1);
    pValue->SetRange(5, 5, 1);
    pValue->m_lData = 5;
    pValue->m_strDisp = QStringLiteral("5");
    pValue->m_wFlags = VAL_SET;
}

const char kStartBlock[] = "BD BD 06 B1 20 00 00 00"
                           "04 B2 04 00 07 00 00 00" // interview index 7
                           "06 B2 04 00 64 00 00 00" // start time 100
                           "01 00 00 00 02 00 00 00 07 04 00 00 05 00 00 00"; // version

const char kValueBlock[] = "BD BD 07 B1 57 00 00 00"
                           "04 B2 04 00 01 00 00 00" // variable 1
                           "09 B2 02 00 00 08" // flags 0x0800
                           "07 B2 04 00 05 00 00 00 07 B2 04 00 05 00 00 00"
                           "07 B2 04 00 01 00 00 00 07 B2 04 00 05 00 00 00"
                           "0E B2 01 00 35" // "5"
                           "06 B2 04 00 00 00 00 00" // elapsed
                           "04 B2 04 00 00 00 00 00" // hits
                           "05 B2 04 00 FF FF FF FF 05 B2 04 00 FF FF FF FF"
                           "08 B2 00 00"; // notes

const char kTrailer[] = "BD BD 08 B1 8C 00 00 00"
                        "04 B2 04 00 07 00 00 00" // interview index 7
                        "06 B2 04 00 64 00 00 00 06 B2 04 00 00 00 00 00"
                        "04 B2 04 00 00 00 00 00"
                        "08 B2 00 00 08 B2 00 00 08 B2 00 00"
                        "01 00 00 00 02 00 00 00 07 04 00 00 05 00 00 00"
                        "04 B2 04 00 01 00 00 00" // status 1
                        "06 B2 04 00 00 00 00 00 06 B2 04 00 00 00 00 00 06 B2 04 00 00 00 00 00"
                        "01 00 00 00 02 00 00 00 07 04 00 00 05 00 00 00"
                        "04 B2 04 00 02 00 00 00" // version index 2
                        "04 B2 04 00 02 00 00 00" // two slots
                        "06 B2 04 00 00 00 00 00" // slot 0: no value block
                        "06 B2 04 00 2C 00 00 00"; // slot 1: at 44

class VekIntDataWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        m_src.Data() = kPrefix;
        m_dst.Data() = kPrefix;
    }

    platform::MemFile m_src;
    platform::MemFile m_dst;
    CVekIntData m_data;
};

TEST_F(VekIntDataWriteTest, IntoAnotherFileWritesStartValuesAndTrailer)
{
    MakeRecord(m_data, &m_src);
    CVekIntData target;
    target.Create(&m_dst, 0, BT_DATA_VALUES, false);
    EXPECT_EQ(m_data.WriteInterview(&target, 7, 2), 139u);
    EXPECT_EQ(vektest::Dump(m_dst.Data()),
        vektest::Dump(kPrefix + Hex(kStartBlock) + Hex(kValueBlock) + Hex(kTrailer)));
    // The record now lives in the file it was written to.
    EXPECT_EQ(m_data.GetFile(), &m_dst);
    EXPECT_EQ(m_data.GetOffset(1), 44u);
    EXPECT_EQ(m_src.Data(), kPrefix);
}

TEST_F(VekIntDataWriteTest, ReadsBackFromTheTrailerAndLoadsValuesWhenAsked)
{
    m_dst.Data() = kPrefix + Hex(kStartBlock) + Hex(kValueBlock) + Hex(kTrailer);
    CVekIntData data;
    data.Create(&m_dst, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(data.ReadTrailer(139, nIndex, nVersion));
    EXPECT_EQ(nIndex, 7u);
    EXPECT_EQ(nVersion, 2u);
    EXPECT_EQ(data.m_dwStartTime, 100u);
    EXPECT_EQ(data.m_nStatus, 1u);
    ASSERT_EQ(data.GetSize(), 2u);
    EXPECT_EQ(data.GetLoaded(1), nullptr);
    EXPECT_EQ(data.GetVarData(0), nullptr);
    const CVekValue* pValue = data.GetVarData(1);
    ASSERT_NE(pValue, nullptr);
    EXPECT_EQ(pValue->m_strDisp, QStringLiteral("5"));
    EXPECT_EQ(pValue->m_lData, 5);

    UINT nStart = 0;
    DWORD dwStart = 0;
    tagQVERSION version;
    CBlock start(GROW_HEADER);
    ASSERT_TRUE(m_dst.Seek(4));
    ASSERT_TRUE(start.ReadBlock(&m_dst, BT_DATA_HEADER));
    ASSERT_TRUE(CVekIntData::ParseStart(&start, nStart, dwStart, version));
    EXPECT_EQ(nStart, 7u);
    EXPECT_EQ(dwStart, 100u);
    EXPECT_TRUE(version == Version2());
}

TEST_F(VekIntDataWriteTest, IntoItsOwnFileWritesOnlyWhatChanged)
{
    MakeRecord(m_data, &m_src);
    const DWORD dwFirst = m_data.WriteInterview(&m_data, 3, 0);
    EXPECT_EQ(dwFirst, 4u + 95u);
    EXPECT_EQ(m_data.GetOffset(1), 4u);
    const qsizetype nAfterFirst = m_src.Data().size();

    // Unchanged: only a new trailer.
    const DWORD dwSecond = m_data.WriteInterview(&m_src, 3, 0);
    EXPECT_EQ(dwSecond, static_cast<DWORD>(nAfterFirst));
    EXPECT_EQ(m_data.GetOffset(1), 4u);

    // A changed value is put back and written anew before the trailer.
    CVekValue* pValue = m_data.GetVarData(1);
    pValue->m_strNotes = QStringLiteral("n");
    m_data.ReplaceAt(1, pValue, false);
    const qsizetype nBefore = m_src.Data().size();
    const DWORD dwThird = m_data.WriteInterview(&m_src, 3, 0);
    EXPECT_EQ(m_data.GetOffset(1), static_cast<DWORD>(nBefore));
    EXPECT_GT(dwThird, static_cast<DWORD>(nBefore));

    CVekIntData reread;
    reread.Create(&m_src, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(reread.ReadTrailer(dwThird, nIndex, nVersion));
    ASSERT_NE(reread.GetVarData(1), nullptr);
    EXPECT_EQ(reread.GetVarData(1)->m_strNotes, QStringLiteral("n"));
}

TEST_F(VekIntDataWriteTest, FailedCopyLeavesTheRecordBoundToItsFile)
{
    platform::ScriptedPrompt prompt; // answers the retry question with Cancel
    platform::ScopedPrompt scoped(&prompt);
    MakeRecord(m_data, &m_src);
    m_dst.FailWritesAfter(60);
    EXPECT_EQ(m_data.WriteInterview(&m_dst, 7, 2), 0u);
    EXPECT_EQ(m_data.GetFile(), &m_src);
    EXPECT_EQ(m_data.GetOffset(1), 0u);
    ASSERT_NE(m_data.GetVarData(1), nullptr);
    EXPECT_EQ(m_data.GetVarData(1)->m_strDisp, QStringLiteral("5"));
}

TEST_F(VekIntDataWriteTest, TrailerWithAnImpossibleCountDoesNotRead)
{
    // The directory claims 0x10000000 slots in a block of a few bytes.
    QByteArray trailer = Hex(kTrailer);
    const qsizetype nCount = trailer.size() - 24 + 4; // the count's value bytes
    trailer[nCount + 3] = 0x10;
    m_dst.Data() = kPrefix + trailer;
    CVekIntData data;
    data.Create(&m_dst, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    EXPECT_FALSE(data.ReadTrailer(4, nIndex, nVersion));
    EXPECT_EQ(data.GetSize(), 0u);
}

TEST_F(VekIntDataWriteTest, EncipheredValueReadsOnlyWithItsKey)
{
    auto key = MakeKey("version identity");
    DWORD dwTrailer = 0;
    {
        ScopedKey scoped(key.get());
        MakeRecord(m_data, &m_src);
        m_data.m_strSiteID = QStringLiteral("Site");
        dwTrailer = m_data.WriteInterview(&m_data, 1, 0);
        ASSERT_NE(dwTrailer, 0u);
    }
    // The value block went out as a secure block and holds no plain text.
    EXPECT_EQ(vektest::Dump(m_src.Data().mid(4, 4)), "bd bd 11 b1");
    EXPECT_FALSE(m_src.Data().contains("Site"));

    {
        ScopedKey scoped(key.get());
        CVekIntData data;
        data.Create(&m_src, 0, BT_DATA_VALUES, false);
        UINT nIndex = 0, nVersion = 0;
        ASSERT_TRUE(data.ReadTrailer(dwTrailer, nIndex, nVersion));
        EXPECT_EQ(data.m_strSiteID, QStringLiteral("Site"));
        ASSERT_NE(data.GetVarData(1), nullptr);
        EXPECT_EQ(data.GetVarData(1)->m_strDisp, QStringLiteral("5"));
    }
    {
        auto other = MakeKey("another identity");
        ScopedKey scoped(other.get());
        CVekIntData data;
        data.Create(&m_src, 0, BT_DATA_VALUES, false);
        data.SetMasked(true);
        UINT nIndex = 0, nVersion = 0;
        ASSERT_TRUE(data.ReadTrailer(dwTrailer, nIndex, nVersion));
        EXPECT_EQ(data.GetVarData(1), nullptr);
    }
    {
        // Without a key: the identifiers read as one dot per stored byte.
        CVekIntData data;
        data.Create(&m_src, 0, BT_DATA_VALUES, false);
        data.SetMasked(true);
        UINT nIndex = 0, nVersion = 0;
        ASSERT_TRUE(data.ReadTrailer(dwTrailer, nIndex, nVersion));
        EXPECT_EQ(data.m_strSiteID, QStringLiteral("...."));
        EXPECT_EQ(data.GetVarData(1), nullptr);
    }
}

TEST_F(VekIntDataWriteTest, EncipheredValueBlockIsRc4OfTheLayout)
{
    // Checked with openssl: the secure block's bytes are RC4, keyed with the MD5
    // of the key bytes, of exactly the plain value block's content.
    const QByteArray secret("version identity");
    const QByteArray md5Line = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("dgst"), QStringLiteral("-md5"), QStringLiteral("-r") }, secret);
    const QString md5Hex = QString::fromLatin1(md5Line).section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(md5Hex.size(), 32);

    auto key = MakeKey(secret.constData());
    {
        ScopedKey scoped(key.get());
        MakeRecord(m_data, &m_src);
        ASSERT_TRUE(m_data.WriteBlock(1));
    }
    const QByteArray written = m_src.Data().mid(4);
    ASSERT_EQ(vektest::Dump(written.left(8)), "bd bd 11 b1 57 00 00 00");
    const QByteArray plain = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-rc4"), QStringLiteral("-provider"),
            QStringLiteral("legacy"), QStringLiteral("-provider"), QStringLiteral("default"),
            QStringLiteral("-K"), md5Hex, QStringLiteral("-nosalt") },
        written.mid(8));
    EXPECT_EQ(vektest::Dump(plain), vektest::Dump(Hex(kValueBlock).mid(8)));
}

// A reader (always-release) takes an interview's value blocks in one read and loads
// each from it; whatever that read cannot give is read from the file as before. Each
// row damages or spreads a written interview of three values one way, and the reader
// must load exactly what a record reading block by block loads.
struct SpanCase
{
    const char* name;
    bool bKey; // values enciphered
    qsizetype nApart; // bytes put between the first writing and slot 1 written anew
    bool bLonger; // slot 0's block claims to reach past the last value block
    bool bWrongIndex; // slot 2's block names slot 0
};

class VekIntDataSpanTest : public ::testing::TestWithParam<SpanCase>
{
};

std::unique_ptr<CVekValue> SpanValue(int n)
{
    auto p = std::make_unique<CVekValue>();
    p->SetRange(n, n, 1);
    p->m_lData = n;
    p->m_strDisp = n == 0 ? QStringLiteral("say \"hi\"") : QString::number(n);
    p->m_strNotes = n == 2 ? QStringLiteral("note") : QString();
    p->m_wFlags = VAL_SET;
    p->m_nHits = static_cast<UINT>(n + 1);
    return p;
}

TEST_P(VekIntDataSpanTest, ReaderLoadsWhatABlockByBlockReadLoads)
{
    const SpanCase& c = GetParam();
    auto key = MakeKey("span identity");
    ScopedKey scoped(c.bKey ? key.get() : nullptr);
    // The interview's file as the row makes it; with nHits, every value shown that
    // many more times, which changes no block's length.
    const auto make = [&](CVekIntData& writer, platform::MemFile& file, UINT nHits) {
        file.Data() = kPrefix;
        writer.Create(&file, 3, BT_DATA_VALUES, false);
        for (int i = 0; i < 3; ++i) {
            *writer.NewVarData(static_cast<UINT>(i)) = *SpanValue(i);
            writer.GetVarData(static_cast<UINT>(i))->m_nHits += nHits;
        }
        DWORD dwTrailer = writer.WriteInterview(&writer, 0, 0);
        EXPECT_NE(dwTrailer, 0u);
        if (c.nApart > 0) {
            file.Data().append(QByteArray(c.nApart, '\0'));
            CVekValue* pValue = writer.GetVarData(1);
            EXPECT_NE(pValue, nullptr);
            pValue->m_strNotes = QStringLiteral("later");
            writer.ReplaceAt(1, pValue, false);
            dwTrailer = writer.WriteInterview(&writer, 0, 0);
            EXPECT_NE(dwTrailer, 0u);
        }
        const auto patch32 = [&](DWORD dwAt, DWORD dwValue) {
            for (int k = 0; k < 4; ++k)
                file.Data()[static_cast<qsizetype>(dwAt) + k] = static_cast<char>(dwValue >> (8 * k));
        };
        const auto blockEnd = [&](UINT i) {
            return writer.GetOffset(i) + BLOCK_LEAD_SIZE
                + platform::le::Get32(file.Data().constData() + writer.GetOffset(i), 4);
        };
        if (c.bLonger) {
            const DWORD dwLast = std::max({ blockEnd(0), blockEnd(1), blockEnd(2) });
            EXPECT_LT(dwLast + 8, dwTrailer + 16u); // still inside the file
            patch32(writer.GetOffset(0) + 4, dwLast + 8 - writer.GetOffset(0) - BLOCK_LEAD_SIZE);
        }
        if (c.bWrongIndex)
            patch32(writer.GetOffset(2) + BLOCK_LEAD_SIZE + VALUE_LEAD_SIZE, 0);
        return dwTrailer;
    };
    platform::MemFile file;
    CVekIntData writer;
    const DWORD dwTrailer = make(writer, file, 0);
    ASSERT_NE(dwTrailer, 0u);

    // Block by block from the file; a reader through its span; a record held as a
    // document holds it, through the document's view of the file (its read window);
    // a reader through the view, whose span is the window's own bytes; and one
    // whose window is moved elsewhere in the file after every value it reads, so
    // that those bytes are others by the next.
    constexpr int kWays = 5;
    std::vector<std::unique_ptr<CVekValue>> loaded[kWays];
    CIntDocFile view(std::make_unique<platform::MemFile>(file.Data()));
    // The moved window holds, where the span lay in it, the blocks of another
    // interview at the same places, which read as blocks of the same slots.
    platform::MemFile other;
    CVekIntData otherWriter;
    ASSERT_EQ(make(otherWriter, other, 1000), dwTrailer);
    constexpr qsizetype kOtherAt = 200000;
    QByteArray padded = file.Data();
    padded.append(QByteArray(kOtherAt - padded.size(), '\xAB'));
    padded += other.Data();
    padded.append(QByteArray(kOtherAt + 600000 - padded.size(), '\xAB'));
    CIntDocFile paddedView(std::make_unique<platform::MemFile>(padded));
    const auto open = [&](CVekIntData& data, int iWay) {
        platform::File* pFile = iWay == 0 || iWay == 1 ? static_cast<platform::File*>(&file)
            : iWay == 4                                ? &paddedView
                                                       : &view;
        data.Create(pFile, 0, BT_DATA_VALUES, iWay != 0 && iWay != 2);
    };
    const auto moveWindow = [&](int iWay) {
        // The window starts a little before what is asked for.
        if (iWay == 4) {
            ASSERT_NE(paddedView.Peek(kOtherAt + (1 << 14), 16), nullptr);
        }
    };
    for (int iWay = 0; iWay < kWays; ++iWay) {
        CVekIntData data;
        open(data, iWay);
        UINT nIndex = 0, nVersion = 0;
        ASSERT_TRUE(data.ReadTrailer(dwTrailer, nIndex, nVersion)) << c.name;
        for (UINT i = 0; i < 3; ++i) {
            const CVekValue* p = data.GetVarData(i);
            loaded[iWay].push_back(p ? std::make_unique<CVekValue>(*p) : nullptr);
            moveWindow(iWay);
        }
    }
    for (int iWay = 1; iWay < kWays; ++iWay) {
        for (UINT i = 0; i < 3; ++i) {
            ASSERT_EQ(loaded[0][i] == nullptr, loaded[iWay][i] == nullptr) << c.name << " slot " << i;
            if (loaded[0][i]) {
                EXPECT_TRUE(*loaded[0][i] == *loaded[iWay][i]) << c.name << " way " << iWay << " slot " << i;
            }
        }
    }
    // Each value read straight into a value of the caller's (an export's copy of the
    // interview), each way: what loading gives, or false where loading gives nothing.
    // The value read into holds texts of its own before, one of them shared, which
    // must not change.
    for (int iWay = 0; iWay < kWays; ++iWay) {
        CVekIntData data;
        open(data, iWay);
        UINT nIndex = 0, nVersion = 0;
        ASSERT_TRUE(data.ReadTrailer(dwTrailer, nIndex, nVersion)) << c.name;
        CVekValue into;
        for (UINT i = 0; i < 3; ++i) {
            into.m_strDisp = QStringLiteral("a text held before, longer than any read");
            const QString strShared = into.m_strDisp;
            into.m_strNotes = QStringLiteral("notes held before");
            into.m_nHits = 99;
            const bool ok = data.ReadValue(i, into);
            moveWindow(iWay);
            EXPECT_EQ(strShared, QStringLiteral("a text held before, longer than any read")) << c.name;
            ASSERT_EQ(ok, loaded[0][i] != nullptr) << c.name << " way " << iWay << " slot " << i;
            if (ok) {
                EXPECT_TRUE(into == *loaded[0][i]) << c.name << " way " << iWay << " slot " << i;
            }
            // Nothing is held for the value read.
            EXPECT_EQ(data.GetLoaded(i), nullptr) << c.name;
        }
        EXPECT_FALSE(data.ReadValue(3, into)) << c.name;
        // A value the record holds is the one read, as loading would give it.
        if (CVekValue* pHeld = data.IsAlwaysRelease() ? nullptr : data.GetVarData(0)) {
            pHeld->m_nHits = 1234;
            ASSERT_TRUE(data.ReadValue(0, into)) << c.name;
            EXPECT_EQ(into.m_nHits, 1234u) << c.name;
        }
    }
    // What the rows expect of the file path, so that both readers are not merely alike.
    ASSERT_NE(loaded[1][0], nullptr) << c.name;
    EXPECT_TRUE(*loaded[1][0] == *SpanValue(0)) << c.name;
    ASSERT_NE(loaded[1][1], nullptr) << c.name;
    EXPECT_EQ(loaded[1][1]->m_strNotes, c.nApart > 0 ? QStringLiteral("later") : QString()) << c.name;
    EXPECT_EQ(loaded[1][2] == nullptr, c.bWrongIndex) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, VekIntDataSpanTest,
    ::testing::Values(SpanCase { "together", false, 0, false, false },
        SpanCase { "enciphered", true, 0, false, false }, SpanCase { "one far apart", false, 70000, false, false },
        SpanCase { "one near", false, 100, false, false },
        SpanCase { "a length past the span", false, 0, true, false },
        SpanCase { "enciphered length past the span", true, 100, true, false },
        SpanCase { "a block under another slot", false, 0, false, true },
        SpanCase { "enciphered, far apart and damaged", true, 70000, true, true }),
    [](const ::testing::TestParamInfo<SpanCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

// The document's view of a file that counts the reads asked of it.
class CountingView : public CIntDocFile
{
public:
    using CIntDocFile::CIntDocFile;
    std::int64_t Read(void* buf, std::int64_t count) override
    {
        ++nReads;
        return CIntDocFile::Read(buf, count);
    }
    int nReads = 0;
};

// A record a document holds (not one at a time) takes its values from the view's
// read window, which its trailer's read filled: looking every value up reads nothing
// more from the file, and each value is what was written. Values lying beyond the
// window, or a value block cut short by the end of the file, still read (or fail) as
// they would from the file.
TEST(VekIntDataViewTest, LookingValuesUpReadsNoBlockAgain)
{
    constexpr UINT kVars = 40;
    platform::MemFile file;
    file.Data() = kPrefix;
    CVekIntData writer;
    writer.Create(&file, kVars, BT_DATA_VALUES, false);
    for (UINT i = 0; i < kVars; ++i)
        *writer.NewVarData(i) = *SpanValue(static_cast<int>(i % 3));
    // Slot 5 written again 300 KiB on: beyond any window that holds the trailer's neighbours.
    ASSERT_NE(writer.WriteInterview(&writer, 0, 0), 0u);
    file.Data().append(QByteArray(300 * 1024, '\0'));
    CVekValue* pFive = writer.GetVarData(5);
    ASSERT_NE(pFive, nullptr);
    pFive->m_lData = 555;
    writer.ReplaceAt(5, pFive, false);
    const DWORD dwTrailer = writer.WriteInterview(&writer, 0, 0);
    ASSERT_NE(dwTrailer, 0u);

    CountingView view(std::make_unique<platform::MemFile>(file.Data()));
    CVekIntData data;
    data.Create(&view, 0, BT_DATA_VALUES, false);
    UINT nIndex = 0, nVersion = 0;
    ASSERT_TRUE(data.ReadTrailer(dwTrailer, nIndex, nVersion));
    ASSERT_EQ(data.GetSize(), kVars);
    view.nReads = 0;
    for (UINT i = 0; i < kVars; ++i) {
        if (i == 5)
            continue;
        const CVekValue* p = data.GetVarData(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_TRUE(*p == *SpanValue(static_cast<int>(i % 3))) << i;
    }
    EXPECT_EQ(view.nReads, 0);
    const CVekValue* p = data.GetVarData(5);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_lData, 555);

    // The file cut inside slot 0's block: it does not read, by either way.
    const DWORD dwZero = data.GetOffset(0);
    for (const bool bView : { false, true }) {
        platform::MemFile cut(file.Data().left(static_cast<qsizetype>(dwZero) + 20));
        CIntDocFile cutView(std::make_unique<platform::MemFile>(cut.Data()));
        CVekIntData other;
        other.Create(bView ? static_cast<platform::File*>(&cutView) : &cut, 0, BT_DATA_VALUES, false);
        CBlock dir(GROW_RECORD);
        dir.SetStoring(true);
        dir.PutUint(kVars);
        for (UINT i = 0; i < kVars; ++i)
            dir.PutDword(i == 0 ? dwZero : 0);
        dir.SetPosition(0);
        ASSERT_TRUE(other.ParseAddrs(&dir, false));
        EXPECT_EQ(other.GetVarData(0), nullptr) << bView;
    }
}

struct EndCase
{
    const char* name;
    UINT nOldStatus;
    UINT nOldLast;
    int nCode;
    int nLast;
    UINT nStatus;
    UINT nLastElem;
};

class VekIntDataEndTest : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(VekIntDataEndTest, MapsTheCompletionCode)
{
    const EndCase& c = GetParam();
    CVekVersDict dict;
    dict.m_Version = Version1();
    CVekIntData data;
    platform::MemFile file(kPrefix);
    dict.BeginInterview(10, &data, &file);
    data.m_nStatus = c.nOldStatus;
    data.m_nLastElem = c.nOldLast;
    data.m_dwExtra[1] = 9;
    data.m_StartVersion = Version2();
    data.EndInterview(20, c.nCode, c.nLast);
    EXPECT_EQ(data.m_nStatus, c.nStatus);
    EXPECT_EQ(data.m_nLastElem, c.nLastElem);
    EXPECT_EQ(data.m_dwEndTime, 20u);
    EXPECT_EQ(data.m_dwExtra[1], 0u);
    EXPECT_TRUE(data.m_StartVersion == Version1());
    EXPECT_TRUE(data.m_Version == Version1());
}

INSTANTIATE_TEST_SUITE_P(Codes, VekIntDataEndTest,
    ::testing::Values(
        // Code 1 stays status 0: the identifiers are filled without SetIDs' 0 -> 1.
        EndCase { "Code1", 1, 3, 1, 3, 0, 3 }, EndCase { "Code2", 0, 3, 2, 3, 1, 3 },
        EndCase { "Code3", 0, 3, 3, 3, 2, 3 }, EndCase { "Code4", 0, 3, 4, 3, 4, 3 },
        EndCase { "Code5", 0, 3, 5, 3, 8, 3 }, EndCase { "DeletedCode5", 0, 3, 0x8005, 3, 0x8008, 3 },
        EndCase { "DeletedCode1", 0x8001, 3, 0x8001, 3, 0x8000, 3 },
        // The last element: taken when the status changes, else only when higher.
        EndCase { "StatusChangedLowerLast", 1, 9, 5, 4, 8, 4 },
        EndCase { "SameStatusLowerLast", 8, 9, 5, 4, 8, 9 },
        EndCase { "SameStatusHigherLast", 8, 9, 5, 12, 8, 12 },
        // No completion code: the status stays.
        EndCase { "CodeOutsideTheRange", 4, 3, 7, 3, 4, 3 }),
    [](const auto& info) { return std::string(info.param.name); });

class VekIntDataIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        for (int i = 0; i < 4; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        m_dict.m_iSiteID = 0;
        m_dict.m_iSubjectID = 1;
        m_dict.m_QualIDs = { 2, 3 };
        m_dict.BeginInterview(1, &m_data, &m_file);
    }

    void SetText(UINT nVar, const char* text) { m_dict.GetVarInfo(nVar)->SetString(QString::fromUtf8(text)); }

    platform::MemFile m_file { kPrefix };
    CVekVersDict m_dict;
    CVekIntData m_data;
};

TEST_F(VekIntDataIdTest, FinalIdentifiersSayUnknownForVariablesWithoutValue)
{
    SetText(0, "North");
    SetText(3, "Q2");
    m_data.m_strSubjectID = QStringLiteral("old");
    m_data.SetIDs(true);
    EXPECT_EQ(m_data.m_strSiteID, QStringLiteral("North"));
    EXPECT_EQ(m_data.m_strSubjectID, QStringLiteral("Unknown"));
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("Unknown, Q2"));
    EXPECT_EQ(m_data.m_nStatus, 1u);
}

TEST_F(VekIntDataIdTest, InterimIdentifiersLeaveOutVariablesWithoutValue)
{
    SetText(1, "42");
    SetText(2, "Q1");
    m_data.m_nStatus = 4;
    m_data.SetIDs(false);
    EXPECT_TRUE(m_data.m_strSiteID.isEmpty());
    EXPECT_EQ(m_data.m_strSubjectID, QStringLiteral("42"));
    EXPECT_EQ(m_data.m_strQualIDs, QStringLiteral("Q1"));
    EXPECT_EQ(m_data.m_nStatus, 4u);
    EXPECT_EQ(m_data.IdString(), QStringLiteral("42/Q1"));
}

TEST_F(VekIntDataIdTest, EndInterviewFillsTheIdentifiers)
{
    SetText(0, "North");
    SetText(1, "42");
    m_dict.EndInterview(5, 1, 0);
    EXPECT_EQ(m_data.IdString(), QStringLiteral("North/42/Unknown, Unknown"));
    EXPECT_EQ(m_data.m_nStatus, 0u);
}

struct IdCase
{
    const char* name;
    const char* site;
    const char* subject;
    const char* quals;
    const char* expected;
};

class VekIntDataIdStringTest : public ::testing::TestWithParam<IdCase>
{
};

TEST_P(VekIntDataIdStringTest, MakesAFileNameSafeText)
{
    CVekIntData data;
    data.m_strSiteID = QString::fromUtf8(GetParam().site);
    data.m_strSubjectID = QString::fromUtf8(GetParam().subject);
    data.m_strQualIDs = QString::fromUtf8(GetParam().quals);
    EXPECT_EQ(data.IdString(QStringLiteral(" ")), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Texts, VekIntDataIdStringTest,
    ::testing::Values(IdCase { "Plain", "North", "42", "a, b", "North 42 a, b" },
        IdCase { "EmptyPartsLeftOut", "", "42", "", "42" },
        IdCase { "EveryUnsafeCharacter", "a/b\\c>d<e", "*?|", ":;\"", "a-b-c-d-e --- ---" },
        IdCase { "OtherPunctuationStays", "a.b,c-d", "(1)", "é", "a.b,c-d (1) é" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VekIntDataHooksTest, IdStringGoesThroughTextPreparation)
{
    VekValueHooks& hooks = VekValueHooks::Instance();
    int nSeenCharSet = -2;
    hooks.plainText = [&](const QString& str, int nCharSet) {
        nSeenCharSet = nCharSet;
        return QString(str).remove(QStringLiteral("<b>"));
    };
    CVekIntData data;
    data.m_strSiteID = QStringLiteral("<b>N/S");
    const QString str = data.IdString(QStringLiteral(" "));
    hooks.plainText = nullptr;
    EXPECT_EQ(str, QStringLiteral("N-S"));
    EXPECT_EQ(nSeenCharSet, 1); // no dictionary: the default character set
}

} // namespace
