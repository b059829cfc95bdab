// Tests of CBlockDocBase: new documents, the header/directories/trailer/tail layout, damaged files, saving.
#include "common/BlockDocBase.h"

#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::Icon;
using platform::MemFile;
using vektest::Dump;
using vektest::Hex;

// A designer-style document: rows are a row header followed by a data block.
class CRowDoc : public CBlockDocBase
{
public:
    // The document type is stored in the base member here, so the same class can open files whose
    // header and tail carry either type id.
    explicit CRowDoc(DWORD dwDocType = DOCTYPE_BLOCK_DOC) { m_dwDocType = dwDocType; }

    MemFile* Mem() { return static_cast<MemFile*>(GetFile()); }

    bool AppendRow(UINT nType, const QString& name, DWORD dwValue, DWORD dwFlags)
    {
        // FileSeekSpace returns the offset where the next record goes, and 0 on failure. Offset 0
        // can never hold a record because the 16-byte header sits there.
        const DWORD dwOffset = FileSeekSpace();
        if (dwOffset == 0)
            return false;
        auto* pEntry = new CBlockEntry(nType);
        pEntry->m_strName = name;
        pEntry->m_dwOffset = dwOffset;
        pEntry->m_dwAttributeC = dwFlags;
        // The row is indexed by the current count. A fresh document's directory already has 20
        // slots and grows by 20, so SetAtGrow only allocates past that.
        m_rowDirectory.SetAtGrow(static_cast<int>(m_nRowCount), pEntry);
        // The identity pair is set before PutDataHeader because the header stores it. Row n gets
        // 0x1000+n and 0x2000+n, so row 0 writes 0x1000 and 0x2000.
        m_dwRowId[0] = 0x1000 + m_nRowCount;
        m_dwRowId[1] = 0x2000 + m_nRowCount;
        CBlock data;
        data.SetStoring(true);
        data.PutDword(dwValue);
        // The header goes first and the values block follows directly after it. RowHeaderLayout
        // depends on this order.
        if (!PutDataHeader(pEntry) || !PutDataValues(&data))
            return false;
        // Attribute B becomes the byte span of header plus data, and it is set only after the
        // header was written, so the header itself holds 0. Example: a header of 8+0x3D=69 bytes
        // plus a 16-byte data block gives 85.
        pEntry->m_dwAttributeB = static_cast<DWORD>(GetFile()->Position()) - dwOffset;
        ++m_nRowCount;
        // The design counter is saved in the trailer and comes back after reopening. Three
        // appended rows reopen as 3.
        ++m_nDesignCounter;
        // The modified flag is set so that OnSaveDocument writes new end blocks for this row.
        SetModifiedFlag();
        return true;
    }

    bool AppendAux(const QString& name, DWORD dwValue)
    {
        const DWORD dwOffset = FileSeekSpace();
        CBlock block;
        block.SetStoring(true);
        block.PutDword(dwValue);
        // The offset is checked first, so when FileSeekSpace failed, || short-circuits and
        // WriteBlock never runs.
        if (dwOffset == 0 || !block.WriteBlock(GetFile(), BT_AUX_BLOCK))
            return false;
        // Auxiliary entries are created with type 0 here. Only the name and offset are used.
        auto* pEntry = new CBlockEntry(0);
        pEntry->m_strName = name;
        pEntry->m_dwOffset = dwOffset;
        // The post-increment stores at the old count and raises m_nAuxCount by one.
        m_auxDirectory.SetAtGrow(static_cast<int>(m_nAuxCount++), pEntry);
        return true;
    }

    UINT DesignCounter() const { return m_nDesignCounter; }
    DWORD RowId(int i) const { return m_dwRowId[i]; }
    void SetRowCount(UINT n) { m_nRowCount = n; }
};

class BlockDocBaseTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

// The 16 bytes are an 8-byte lead whose length field is 8, followed by one 8-byte field holding
// the document type id.
const char* const kEmptyHeader = "BD BD 02 B1 08 00 00 00 06 B2 04 00 34 41 CF 60";

TEST_F(BlockDocBaseTest, ZeroLengthFileBecomesANewDocumentWithAHeader)
{
    CRowDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>()));
    EXPECT_EQ(Dump(doc.Mem()->Data()), Dump(Hex(kEmptyHeader)));
    EXPECT_EQ(doc.GetRowCount(), 0u);
    // A new document has 20 empty directory slots even though its row count is 0.
    EXPECT_EQ(doc.GetRowDirectory().GetSize(), 20);
    EXPECT_EQ(doc.GetRowDirectory().GetGrowBy(), 20);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(BlockDocBaseTest, SavingAnEmptyDocumentAppendsDirectoriesTrailerAndTail)
{
    CRowDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>()));
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    // A successful save clears the modified flag.
    EXPECT_FALSE(doc.IsModified());
    // The save appends after the header: row directory (16 bytes), aux directory (16), trailer
    // (8+0x30=56) and tail (8), 112 bytes in all. The tail's second dword is 0x30=48, the
    // trailer's offset. The trailer points to the directories at 16 and 32.
    EXPECT_EQ(Dump(doc.Mem()->Data()),
        Dump(Hex(kEmptyHeader)
            + Hex("BD BD 04 B1 08 00 00 00 04 B2 04 00 00 00 00 00"
                  "BD BD 05 B1 08 00 00 00 04 B2 04 00 00 00 00 00"
                  "BD BD 03 B1 30 00 00 00"
                  "06 B2 04 00 34 41 CF 60" // type id
                  "04 B2 04 00 00 00 00 00" // designer counter
                  "04 B2 04 00 00 00 00 00" // rows
                  "04 B2 04 00 00 00 00 00" // auxiliary records
                  "06 B2 04 00 10 00 00 00" // row directory
                  "06 B2 04 00 20 00 00 00" // aux directory
                  "34 41 CF 60 30 00 00 00"))); // tail
}

// A control file with one row (a bare data block) and one auxiliary record.
QByteArray ControlFile()
{
    // Each lead's length plus 8 gives the next block's offset: 48+8+0x36=110, 110+8+0x34=170,
    // 170+8+0x30=226, then 8 tail bytes for 234. The tail's last dword 0xAA is 170, the trailer.
    return Hex("BD BD 02 B1 08 00 00 00 06 B2 04 00 C0 CF CF 51" //   0 header
               "BD BD 07 B1 08 00 00 00 04 B2 04 00 07 00 00 00" //  16 row 0
               "BD BD 09 B1 08 00 00 00 04 B2 04 00 08 00 00 00" //  32 auxiliary record
               "BD BD 04 B1 36 00 00 00 04 B2 04 00 01 00 00 00" //  48 row directory
               "04 B2 04 00 00 00 00 00 04 B2 04 00 02 00 00 00 0E B2 02 00 51 31"
               "06 B2 04 00 10 00 00 00 06 B2 04 00 00 00 00 00 06 B2 04 00 00 00 00 00"
               "BD BD 05 B1 34 00 00 00 04 B2 04 00 01 00 00 00" // 110 aux directory
               "04 B2 04 00 00 00 00 00 04 B2 04 00 00 00 00 00 08 B2 00 00"
               "06 B2 04 00 20 00 00 00 06 B2 04 00 00 00 00 00 06 B2 04 00 00 00 00 00"
               "BD BD 03 B1 30 00 00 00 06 B2 04 00 C0 CF CF 51" // 170 trailer
               "04 B2 04 00 00 00 00 00 04 B2 04 00 01 00 00 00 04 B2 04 00 01 00 00 00"
               "06 B2 04 00 30 00 00 00 06 B2 04 00 6E 00 00 00"
               "C0 CF CF 51 AA 00 00 00"); // 226 tail
}

// This path must appear verbatim in the invalid-file message. Its title is "Pilot" because the
// folder and the three-letter extension are cut.
const QString kControlPath = QStringLiteral("C:\\Studies\\Pilot.MUR");

TEST_F(BlockDocBaseTest, OpensAControlFileAndReadsItsDirectories)
{
    const QByteArray bytes = ControlFile();
    ASSERT_EQ(bytes.size(), 234);
    // This is opened as a control file so that the header and tail type id in this fixture match.
    CRowDoc doc(DOCTYPE_CONTROL_FILE);
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>(bytes, kControlPath)));
    EXPECT_EQ(doc.GetRowCount(), 1u);
    EXPECT_EQ(doc.GetAuxCount(), 1u);
    const CBlockEntry* pRow = doc.GetRowDirectory().GetAt(0);
    EXPECT_EQ(pRow->m_nType, 2u);
    EXPECT_EQ(pRow->m_strName, QStringLiteral("Q1"));
    // The directory offset is the block's position in the file, which the fixture comments give as
    // 16.
    EXPECT_EQ(pRow->m_dwOffset, 16u);
    EXPECT_EQ(doc.GetAuxDirectory().GetAt(0)->m_dwOffset, 32u);

    // FileSeekRecord moves to the row's offset. The data block is read straight from there because
    // row 0 has no row header.
    ASSERT_TRUE(doc.FileSeekRecord(0));
    CBlock block;
    ASSERT_TRUE(block.ReadBlock(doc.GetFile(), BT_DATA_VALUES));
    UINT v = 0;
    ASSERT_TRUE(block.GetUint(v));
    EXPECT_EQ(v, 7u);
    // Only row 0 exists, so index 1 equals the row count and the seek is refused.
    EXPECT_FALSE(doc.FileSeekRecord(1)); // no such row
    EXPECT_EQ(doc.GetFileTitle(), QStringLiteral("Pilot"));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

struct DamageCase
{
    const char* name;
    // Trailer value fields start 12 bytes past their block (lead 8, field prefix 4). Example: the
    // trailer at 170 puts its type id at 182.
    int at; // where the patch goes (-1: none)
    const char* patch; // bytes written over the fixture there
    int cutTo; // file length after cutting (-1: keep)
    // This is true only for the four cases that damage the 16-byte header. Every later failure
    // must fail without any prompt.
    bool invalidMessage;
};

class BlockDocBaseDamaged : public BlockDocBaseTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(BlockDocBaseDamaged, OpenFails)
{
    const DamageCase& c = GetParam();
    QByteArray bytes = ControlFile();
    if (c.at >= 0) {
        const QByteArray patch = Hex(c.patch);
        // The patch overwrites bytes in place with replacement of the same length, so offsets
        // after it do not move.
        bytes.replace(c.at, patch.size(), patch);
    }
    if (c.cutTo >= 0)
        bytes.truncate(c.cutTo);
    CRowDoc doc(DOCTYPE_CONTROL_FILE);
    EXPECT_FALSE(doc.OpenOnFile(std::make_unique<MemFile>(bytes, kControlPath)));
    if (c.invalidMessage) {
        ASSERT_EQ(m_prompt.Log().size(), 1);
        EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("File C:\\Studies\\Pilot.MUR is not a valid file."));
        EXPECT_EQ(m_prompt.Log()[0].icon, Icon::Stop);
        // After the stop message, the document has also closed its file.
        EXPECT_EQ(doc.GetFile(), nullptr); // closed
    } else {
        EXPECT_TRUE(m_prompt.Log().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockDocBaseDamaged,
    ::testing::Values(
        // A data file's tail opened as a control file.
        DamageCase { "DataFileTail", 226, "D0 CF CF 51", -1, false },
        DamageCase { "DataFileHeader", 12, "D0 CF CF 51", -1, true },
        DamageCase { "HeaderMagic", 0, "BD BC", -1, true },
        DamageCase { "HeaderWithoutTypeId", 0, "BD BD 02 B1 00 00 00 00", -1, true },
        DamageCase { "HeaderCut", -1, "", 10, true },
        DamageCase { "TailOffsetOutsideFile", 230, "00 00 01 00", -1, false },
        DamageCase { "TailOffsetIntoTail", 230, "E4 00 00 00", -1, false },
        DamageCase { "TailOffsetAtARow", 230, "10 00 00 00", -1, false },
        DamageCase { "TailCut", -1, "", 230, false }, DamageCase { "HeaderOnly", -1, "", 16, false },
        DamageCase { "TrailerTypeId", 182, "D0", -1, false },
        DamageCase { "TrailerFieldMissing", 174, "28", -1, false },
        // Four billion rows announced in a directory of one: refused before allocation.
        DamageCase { "RowDirectoryHugeCount", 60, "FF FF FF FF", -1, false },
        DamageCase { "RowDirectoryOffsetWrong", 214, "6E", -1, false },
        DamageCase { "RowCountBeyondDirectory", 198, "05", -1, false },
        DamageCase { "AuxCountBeyondDirectory", 206, "02", -1, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockDocBaseTest, FailedEndBlocksLeaveTheFileOpenAtItsPosition)
{
    QByteArray bytes = ControlFile();
    bytes.replace(226, 4, Hex("D0 CF CF 51"));
    CRowDoc doc(DOCTYPE_CONTROL_FILE);
    // The tail's type id at 226 no longer matches, so the open fails while reading the end blocks.
    EXPECT_FALSE(doc.OpenOnFile(std::make_unique<MemFile>(bytes)));
    ASSERT_NE(doc.GetFile(), nullptr); // a subclass may still recover it
    // The file is left just past the 16-byte header, where the open stopped.
    EXPECT_EQ(doc.GetFile()->Position(), 16);
}

QDateTime FromFileTime(DWORD lo, DWORD hi)
{
    // The two dwords join into one 64-bit count, with hi in the upper 32 bits.
    const ULONGLONG ft = (static_cast<ULONGLONG>(hi) << 32) | lo;
    // Dividing by 10000 turns 100-nanosecond ticks into milliseconds. The subtraction moves the
    // FILETIME epoch (1601) to the Unix epoch.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ft / 10000 - 11644473600000ULL), Qt::UTC);
}

TEST_F(BlockDocBaseTest, RowHeaderLayout)
{
    CRowDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>()));
    // The bounds are widened by 1 ms on each side because FromFileTime truncates to whole
    // milliseconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    ASSERT_TRUE(doc.AppendRow(1, QStringLiteral("A"), 9, 5));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    // The row header starts at 16, right after the file header. It spans its lead plus 0x3D bytes,
    // 69 in all.
    const QByteArray header = doc.Mem()->Data().mid(16, 8 + 0x3D);
    // The first 57 bytes run from the lead (8) through five fields (8 each), the name field (5)
    // and the prefix of the low time field (4): 8+8+8+8+5+8+8+4=57. The low value itself is at
    // 57..60.
    EXPECT_EQ(Dump(header.left(57)),
        Dump(Hex("BD BD 06 B1 3D 00 00 00"
                 "06 B2 04 00 00 10 00 00" // identity pair
                 "06 B2 04 00 00 20 00 00"
                 "04 B2 04 00 01 00 00 00" // type
                 "0E B2 01 00 41" // name
                 "06 B2 04 00 00 00 00 00" // attribute B
                 "06 B2 04 00 05 00 00 00" // attribute C
                 "06 B2 04 00"))); // FILETIME low
    // Bytes 61..64 are the prefix of the high field, and its value is at 65..68, which ends the
    // 69-byte header.
    EXPECT_EQ(Dump(header.mid(61, 4)), Dump(Hex("06 B2 04 00"))); // FILETIME high
    const QDateTime written = FromFileTime(
        platform::le::Get32(header.constData(), 57), platform::le::Get32(header.constData(), 65));
    EXPECT_LE(before, written);
    EXPECT_GE(after, written);
    // The data block follows the row header directly at 16+69=85 and holds the appended value 9.
    EXPECT_EQ(Dump(doc.Mem()->Data().mid(16 + 8 + 0x3D)),
        Dump(Hex("BD BD 07 B1 08 00 00 00 06 B2 04 00 09 00 00 00")));
}

TEST_F(BlockDocBaseTest, RowsAndAuxiliaryRecordsSaveReopenAndSaveAgain)
{
    QByteArray first;
    {
        CRowDoc doc;
        ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>()));
        ASSERT_TRUE(doc.AppendRow(1, QStringLiteral("Age"), 100, 0x11));
        ASSERT_TRUE(doc.AppendRow(6, QStringLiteral("Section \u00e9"), 200, 0x22));
        // A row with an empty name must survive save and reopen as an empty QString.
        ASSERT_TRUE(doc.AppendRow(2, QString(), 300, 0x33));
        ASSERT_TRUE(doc.AppendAux(QStringLiteral("settings"), 400));
        ASSERT_TRUE(doc.AppendAux(QString(), 500));
        ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
        first = doc.Mem()->Data();
    }

    const struct
    {
        UINT type;
        QString name;
        DWORD value;
        DWORD flags;
    } rows[] = { { 1, QStringLiteral("Age"), 100, 0x11 }, { 6, QStringLiteral("Section \u00e9"), 200, 0x22 },
        { 2, QString(), 300, 0x33 }, { 9, QStringLiteral("Added"), 600, 0x44 } };

    QByteArray second;
    {
        CRowDoc doc;
        ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>(first)));
        ASSERT_EQ(doc.GetRowCount(), 3u);
        ASSERT_EQ(doc.GetAuxCount(), 2u);
        EXPECT_EQ(doc.DesignCounter(), 3u);
        for (UINT i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const CBlockEntry* pEntry = doc.GetRowDirectory().GetAt(static_cast<int>(i));
            EXPECT_EQ(pEntry->m_nType, rows[i].type);
            EXPECT_EQ(pEntry->m_strName, rows[i].name);
            // The directory loses attribute C on save, while the row header (checked below) keeps
            // it.
            EXPECT_EQ(pEntry->m_dwAttributeC, 0u); // not kept in the directory
            CBlock block;
            ASSERT_TRUE(doc.GetData(i, &block));
            DWORD v = 0;
            ASSERT_TRUE(block.GetDword(v));
            EXPECT_EQ(v, rows[i].value);
            // GetData loads the row's identity pair from its header, so RowId(0) follows the row
            // just read.
            EXPECT_EQ(doc.RowId(0), 0x1000 + i);
            // GetCurrentType reports the type of the row last read by GetData.
            EXPECT_EQ(doc.GetCurrentType(), rows[i].type);

            CBlock header;
            ASSERT_TRUE(doc.GetDataHeader(i, &header));
            CBlockEntry fromHeader;
            ASSERT_TRUE(doc.GetEntryFromHeader(&fromHeader, &header));
            EXPECT_EQ(fromHeader.m_nType, rows[i].type);
            EXPECT_EQ(fromHeader.m_strName, rows[i].name);
            EXPECT_EQ(fromHeader.m_dwAttributeC, rows[i].flags); // the header keeps the flags
        }
        EXPECT_EQ(doc.GetAuxDirectory().GetAt(0)->m_strName, QStringLiteral("settings"));

        ASSERT_TRUE(doc.AppendRow(9, QStringLiteral("Added"), 600, 0x44));
        // This save appends new end blocks and a new tail after the old ones. Reopening reads only
        // the latest tail.
        ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
        second = doc.Mem()->Data();
    }
    // Append-only: the first save, its dead end blocks and old tail included, is a prefix.
    ASSERT_GT(second.size(), first.size());
    // Nothing from the first save is rewritten, which proves that saving is append-only.
    EXPECT_EQ(second.left(first.size()), first);

    CRowDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>(second)));
    ASSERT_EQ(doc.GetRowCount(), 4u);
    EXPECT_EQ(doc.GetAuxCount(), 2u);
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.GetRowDirectory().GetAt(static_cast<int>(i))->m_strName, rows[i].name);
        CBlock block;
        ASSERT_TRUE(doc.GetData(i, &block));
        DWORD v = 0;
        ASSERT_TRUE(block.GetDword(v));
        EXPECT_EQ(v, rows[i].value);
    }
}

TEST_F(BlockDocBaseTest, EveryWriteFailureDuringSaveIsReportedAsFailure)
{
    QByteArray saved;
    qsizetype endBlocks = 0;
    {
        CRowDoc seed;
        ASSERT_TRUE(seed.OpenOnFile(std::make_unique<MemFile>()));
        ASSERT_TRUE(seed.AppendRow(1, QStringLiteral("Age"), 100, 0));
        ASSERT_TRUE(seed.AppendAux(QStringLiteral("settings"), 400));
        ASSERT_TRUE(seed.OnSaveDocument(seed.GetPathName()));
        saved = seed.Mem()->Data();
        // A dry run of the save under test, to learn how many bytes its end blocks take.
        CRowDoc dry;
        ASSERT_TRUE(dry.OpenOnFile(std::make_unique<MemFile>(saved)));
        ASSERT_TRUE(dry.AppendRow(2, QStringLiteral("Q"), 1, 0));
        // The size is taken after AppendRow, so endBlocks counts only the bytes that
        // OnSaveDocument adds.
        const qsizetype beforeSave = dry.Mem()->Data().size();
        ASSERT_TRUE(dry.OnSaveDocument(dry.GetPathName()));
        endBlocks = dry.Mem()->Data().size() - beforeSave;
    }
    // Two directories, a trailer and a tail take at least 16+16+56+8=96 bytes even when empty.
    // With entries, the count must be larger.
    ASSERT_GT(endBlocks, 100);

    // Each budget lets exactly that many save bytes through, so the failure hits every byte
    // position of the end blocks in turn.
    for (qsizetype budget = 0; budget < endBlocks; ++budget) {
        SCOPED_TRACE(budget);
        // The shared prompt is reset because each iteration must produce its own single warning.
        m_prompt.Reset();
        CRowDoc doc;
        ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>(saved)));
        ASSERT_TRUE(doc.AppendRow(2, QStringLiteral("Q"), 1, 0)); // fresh rows to save
        // The limit is set after AppendRow, so the row's own writes are not counted against the
        // budget.
        doc.Mem()->FailWritesAfter(budget);
        EXPECT_FALSE(doc.OnSaveDocument(doc.GetPathName()));
        // A failed save leaves the document modified, so the rows are still pending.
        EXPECT_TRUE(doc.IsModified());
        ASSERT_EQ(m_prompt.Log().size(), 1); // one Retry/Cancel warning, answered Cancel
        EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("Cannot write to file - disk is full."));
        EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::RetryCancel);
    }
}

// Answers Retry after letting the file take writes again.
class RetryPrompt : public platform::Prompt
{
public:
    std::function<void()> onAsk;
    int asked = 0;
    void Show(const QString&, Icon) override { }
    platform::Button Ask(const QString&, platform::Buttons, Icon) override
    {
        ++asked;
        // onAsk runs before Retry is returned, so the file accepts writes again when the save
        // retries.
        onAsk();
        return platform::Button::Retry;
    }
};

TEST_F(BlockDocBaseTest, RetryRewritesATailThatFailedHalfway)
{
    CRowDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>()));
    // Header 16 + row directory 16 + aux directory 16 + trailer 56: the tail's
    // first two bytes go through, then the disk fills.
    doc.Mem()->FailWritesAfter(16 + 16 + 56 + 2, platform::WriteError::Hardware);
    // The memory file is reduced to a bare header, so the save writes its end blocks from offset
    // 16, as for an empty document.
    doc.Mem()->Data().clear();
    doc.Mem()->Seek(0);
    ASSERT_TRUE(doc.WriteFileHeader(doc.GetFile()));
    RetryPrompt retry;
    // The lambda captures the document by reference, and -1 lifts the write limit.
    retry.onAsk = [&] { doc.Mem()->FailWritesAfter(-1); };
    platform::ScopedPrompt scope(&retry);
    ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    EXPECT_EQ(retry.asked, 1);
    const QByteArray& data = doc.Mem()->Data();
    // 112 bytes is the same as an undisturbed empty save. The half-written tail was therefore
    // rewritten in place, not repeated after the 2 bytes that got through.
    ASSERT_EQ(data.size(), 112);
    EXPECT_EQ(Dump(data.right(8)), Dump(Hex("34 41 CF 60 30 00 00 00")));
    CRowDoc reopened;
    EXPECT_TRUE(reopened.OpenOnFile(std::make_unique<MemFile>(data)));
}

TEST_F(BlockDocBaseTest, GetCurrentTypeIsZeroAtTheRowCount)
{
    CRowDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<MemFile>()));
    // A fresh document has 20 directory slots, so SetAt can fill indexes 0..2 without growing.
    doc.GetRowDirectory().SetAt(0, new CBlockEntry(4));
    doc.GetRowDirectory().SetAt(1, new CBlockEntry(5));
    doc.GetRowDirectory().SetAt(2, new CBlockEntry(6)); // in the directory, past the rows
    doc.SetRowCount(2);
    doc.SetCurrentRow(1);
    EXPECT_EQ(doc.GetCurrentType(), 5u);
    doc.SetCurrentRow(2);
    // Index 2 holds an entry, but it equals the row count, so the type is 0.
    EXPECT_EQ(doc.GetCurrentType(), 0u);
    // 40 rows with a 20-slot directory leaves row 30 without any entry. GetCurrentType still
    // returns 0.
    doc.SetRowCount(40); // more rows than the directory holds
    doc.SetCurrentRow(30);
    EXPECT_EQ(doc.GetCurrentType(), 0u);
}

struct PathCase
{
    const char* name;
    const char* path;
    const char* title;
    const char* dir;
};

class BlockDocBasePath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(BlockDocBasePath, TitleAndFolder)
{
    const PathCase& c = GetParam();
    // A bare base document is enough here because SetPathName needs no file.
    CBlockDocBase doc;
    doc.SetPathName(QString::fromUtf8(c.path));
    EXPECT_EQ(doc.GetFileTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(doc.GetFileDir(), QString::fromUtf8(c.dir));
}

// Extensions of one to three characters are cut from the title, and four or five are kept. The
// folder keeps its trailing separator of either kind. A path with no separator is its own folder,
// and a dot inside a folder name is not an extension.
INSTANTIATE_TEST_SUITE_P(Cases, BlockDocBasePath,
    ::testing::Values(PathCase { "ThreeCharExtensionCut", "/home/ann/Pilot.VEK", "Pilot", "/home/ann/" },
        PathCase { "FiveCharExtensionKept", "/home/ann/Pilot.ABCDE", "Pilot.ABCDE", "/home/ann/" },
        PathCase { "FourCharExtensionKept", "/home/ann/Pilot.ABCD", "Pilot.ABCD", "/home/ann/" },
        PathCase { "OneCharExtensionCut", "Pilot.c", "Pilot", "Pilot.c" },
        PathCase { "WindowsFolders", "C:\\Studies\\Wave 2\\Pilot.mur", "Pilot", "C:\\Studies\\Wave 2\\" },
        PathCase { "MixedSeparators", "/mnt/share\\old/x.y\\Study", "Study", "/mnt/share\\old/x.y\\" },
        PathCase { "DotOnlyInFolder", "/data/v1.0/Study", "Study", "/data/v1.0/" },
        PathCase { "NoExtension", "Study", "Study", "Study" }),
    [](const auto& info) { return std::string(info.param.name); });

class BlockDocBaseDisk : public BlockDocBaseTest
{
protected:
    QString MakeFile(const QByteArray& bytes)
    {
        // Each test gets its own QTemporaryDir through the fixture, so the fixed name cannot
        // collide between tests.
        const QString path = m_dir.filePath(QStringLiteral("Study.MUR"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(BlockDocBaseDisk, EmptyFileOnDiskGetsItsHeader)
{
    const QString path = MakeFile({});
    CRowDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, false));
    EXPECT_EQ(doc.GetPathName(), path);
    // DeleteContents runs before the file is read back, so the header written at open is checked
    // on disk.
    doc.DeleteContents();
    EXPECT_EQ(Dump(ReadAll(path)), Dump(Hex(kEmptyHeader)));
}

TEST_F(BlockDocBaseDisk, ReadOnlyEmptyFileOpensWithoutWriting)
{
    const QString path = MakeFile({});
    CRowDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, true));
    EXPECT_EQ(doc.GetRowCount(), 0u);
    doc.DeleteContents();
    // A read-only open of an empty file still succeeds as a new document but writes no header.
    EXPECT_TRUE(ReadAll(path).isEmpty());
}

TEST_F(BlockDocBaseDisk, MissingFileIsReportedByName)
{
    const QString path = m_dir.filePath(QStringLiteral("Nowhere.MUR"));
    CRowDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path, true));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log()[0].text.contains(path));
    EXPECT_EQ(doc.GetFile(), nullptr);
}

TEST_F(BlockDocBaseDisk, ShareModes)
{
    using platform::DiskFile;
    const QString path = MakeFile(ControlFile());
    {
        CRowDoc doc(DOCTYPE_CONTROL_FILE);
        ASSERT_TRUE(doc.OnOpenDocument(path, true));
        // Read-only deny-write: other readers may open, a writer may not.
        EXPECT_NE(DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::DenyWrite), nullptr);
        EXPECT_EQ(DiskFile::Open(path, DiskFile::Mode::ReadWrite, DiskFile::Share::Exclusive), nullptr);
        CRowDoc second(DOCTYPE_CONTROL_FILE);
        EXPECT_TRUE(second.OnOpenDocument(path, true));
    }
    {
        CRowDoc doc(DOCTYPE_CONTROL_FILE);
        ASSERT_TRUE(doc.OnOpenDocument(path, false));
        // A read-write document shares the file with no one, so even a second reader fails, and
        // that failure names the path.
        EXPECT_EQ(DiskFile::Open(path, DiskFile::Mode::Read, DiskFile::Share::DenyWrite), nullptr);
        m_prompt.Reset();
        CRowDoc second(DOCTYPE_CONTROL_FILE);
        EXPECT_FALSE(second.OnOpenDocument(path, true));
        ASSERT_EQ(m_prompt.Log().size(), 1);
        EXPECT_TRUE(m_prompt.Log()[0].text.contains(path));
    }
}

TEST_F(BlockDocBaseDisk, SaveToDiskAndReopen)
{
    const QString path = MakeFile({});
    {
        CRowDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path, false));
        ASSERT_TRUE(doc.AppendRow(3, QStringLiteral("Q"), 5, 0));
        // Saving to the path that is already open writes through the open file. The reopen below
        // reads the appended row.
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CRowDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path, true));
    ASSERT_EQ(doc.GetRowCount(), 1u);
    EXPECT_EQ(doc.GetRowDirectory().GetAt(0)->m_strName, QStringLiteral("Q"));
}

} // namespace
