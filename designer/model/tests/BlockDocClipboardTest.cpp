// Tests of the row clipboard: the payload layout, copy and paste, and refusal of bad payloads.
#include "designer/model/BlockDocClipboard.h"

#include "BlockDocTestUtil.h"
#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace blockdoctest;
using Strings = std::vector<std::string>;

namespace {

// One row written from the documented layout: the header holds the identity pair
// 0x11111111 / 0x22000022, type 3, title "Q1", attributes B and C, a FILETIME; the
// data block a lead word 0x00010001 and the text "hello".
const char kHeader[] = "BD BD 06 B1 3E 00 00 00"
                       "06 B2 04 00 11 11 11 11"
                       "06 B2 04 00 22 00 00 22"
                       "04 B2 04 00 03 00 00 00"
                       "0E B2 02 00 51 31"
                       "06 B2 04 00 00 00 00 00"
                       "06 B2 04 00 00 00 00 00"
                       "06 B2 04 00 00 00 00 00"
                       "06 B2 04 00 00 00 00 00";
// The data block: its 8-byte lead, then 0x11 = 17 bytes of fields, namely the 8-byte lead word
// field and the 9-byte text field (4 bytes of tag and length, then the 5 bytes of text).
const char kData[] = "BD BD 07 B1 11 00 00 00"
                     "04 B2 04 00 01 00 01 00"
                     "0E B2 05 00 68 65 6C 6C 6F";

// A complete one-row payload: the row count, the header block, the data block and the single
// end-mark byte, 4 + (8 + 62) + (8 + 17) + 1 = 100 bytes in all.
QByteArray OneRowPayload()
{
    return vektest::Hex("01 00 00 00") + vektest::Hex(kHeader) + vektest::Hex(kData) + vektest::Hex("45");
}

class BlockDocClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("spec.vek"));
        // A saved document with rows A, B, C, held in memory.
        CTestDoc doc;
        // The document runs on an in-memory file that starts empty; the path only names it, so no
        // disk file is read.
        ASSERT_TRUE(doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(QByteArray(), m_path)));
        for (const char* name : { "A", "B", "C" }) {
            doc.SetActiveRow(doc.GetRowCount());
            ASSERT_TRUE(
                AddRow(doc, 1, QString::fromLatin1(name), QStringLiteral("text ") + QLatin1String(name)));
        }
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
        // The saved bytes become the baseline. Each test opens its own document over them and
        // compares the file with them to show that a refused action wrote nothing.
        m_saved = static_cast<platform::MemFile*>(doc.GetFile())->Data();
    }

    void Open(CTestDoc& doc)
    {
        // Every test gets a new in-memory file over the saved bytes. m_file does not own it and
        // stays valid while the document holds the file, so tests can read or damage its bytes
        // directly.
        auto file = std::make_unique<platform::MemFile>(m_saved, m_path);
        m_file = file.get();
        ASSERT_TRUE(doc.OpenDocumentOnFile(std::move(file)));
    }

    void PutOnClipboard(const QByteArray& payload)
    {
        ASSERT_TRUE(m_clip.SetMimeData(CBlockRowsPayload::ToMimeData(payload)));
    }

    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_saved;
    platform::MemFile* m_file = nullptr;
    CMemClipboard m_clip;
    // This runs at construction, before SetUp, so every document in the test reaches the in-memory
    // clipboard. m_clip is declared above it and therefore exists first. TearDown puts the
    // previous clipboard back.
    CBlockClipboard* m_previousClip = SetBlockClipboard(&m_clip);
    platform::ScriptedPrompt m_prompt;
    // While the fixture lives, prompts go to m_prompt, which logs them and answers from its script
    // instead of showing them.
    platform::ScopedPrompt m_scope { &m_prompt };

    void TearDown() override { SetBlockClipboard(m_previousClip); }
};

TEST_F(BlockDocClipboardTest, PastesAHandWrittenRowKeepingItsIdentityMarked)
{
    CTestDoc doc;
    Open(doc);
    PutOnClipboard(OneRowPayload());
    ASSERT_TRUE(doc.CanPaste());
    // With row 1 active, the pasted row goes in before B and takes index 1.
    doc.SetActiveRow(1);
    ASSERT_TRUE(doc.DoPaste());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "Q1=hello", "B=text B", "C=text C" }));
    // The type 3 comes from the type field of the hand-written header.
    EXPECT_EQ(doc.GetType(1), 3u);
    EXPECT_EQ(doc.GetActiveRowIndex(), 1u);
    EXPECT_TRUE(m_prompt.Log().isEmpty());

    CBlock block(GROW_RECORD);
    // Reading row 1 makes it the row whose identity pair GetRowId reports.
    ASSERT_TRUE(doc.GetData(1, &block));
    DWORD low = 0;
    DWORD high = 0;
    doc.GetRowId(low, high);
    EXPECT_EQ(low, 0x11111111u);
    // The low 24 bits stay; the top byte keeps its bits and gains those of the tick count.
    EXPECT_EQ(high & 0x00FFFFFFu, 0x00000022u);
    // Only the bits 0x22 of the top byte are tested, because any tick-count bits added to them
    // vary from run to run.
    EXPECT_EQ((high >> 24) & 0x22u, 0x22u);
}

TEST_F(BlockDocClipboardTest, CopyWritesCountBlocksWithLeadsAndEndMark)
{
    CTestDoc doc;
    Open(doc);
    // The first call selects row 0 alone and the second extends the selection to row 1, so two
    // rows are copied.
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, true));
    ASSERT_TRUE(doc.DoCopy());
    QByteArray payload;
    ASSERT_TRUE(CBlockRowsPayload::FromMimeData(m_clip.GetMimeData(), payload));
    ASSERT_TRUE(m_clip.GetMimeData()->hasFormat(QStringLiteral("application/x-vekora-block-rows")));

    ASSERT_GE(payload.size(), 5);
    // The payload starts with the row count, 2.
    EXPECT_EQ(Get32(payload, 0), 2u);
    qsizetype at = 4;
    const char* texts[] = { "text A", "text B" };
    // Each row is a header block, skipped by its stored length, then a data block that is compared
    // byte for byte.
    for (const char* text : texts) {
        ASSERT_LE(at + 8, payload.size());
        EXPECT_EQ(Get16(payload, at), 0xBDBDu);
        EXPECT_EQ(Get16(payload, at + 2), 0xB106u);
        // Skips the 8-byte lead (magic, type, length) plus the header's length.
        at += 8 + Get32(payload, at + 4);
        ASSERT_LE(at + 8, payload.size());
        EXPECT_EQ(Get16(payload, at), 0xBDBDu);
        EXPECT_EQ(Get16(payload, at + 2), 0xB107u);
        // "text A" is 6 bytes, hence the 06 in the text field's length.
        const QByteArray expected = vektest::Hex("04 B2 04 00 01 00 01 00 0E B2 06 00") + QByteArray(text);
        ASSERT_EQ(Get32(payload, at + 4), static_cast<unsigned>(expected.size()));
        EXPECT_EQ(payload.mid(at + 8, expected.size()), expected)
            << vektest::Dump(payload.mid(at + 8, expected.size()));
        at += 8 + expected.size();
    }
    // After the last data block exactly one byte remains, and it is the end mark.
    ASSERT_EQ(at + 1, payload.size());
    EXPECT_EQ(static_cast<unsigned char>(payload[at]), 0x45);
}

TEST_F(BlockDocClipboardTest, PasteOfThreeRowsUndoesAndRedoesAsOne)
{
    CTestDoc doc;
    Open(doc);
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, true));
    // With row 2 active, D goes in before C, giving A, B, D, C.
    doc.SetActiveRow(2);
    ASSERT_TRUE(AddRow(doc, 1, QStringLiteral("D"), QStringLiteral("text D")));
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(2, true, true));
    ASSERT_TRUE(doc.DoCopy());
    // Row 3 is C, so the three copied rows are pasted before it.
    ASSERT_TRUE(doc.ChangeSelectionToRow(3, false, true));
    ASSERT_TRUE(doc.DoPaste());
    const Strings pasted { "A=text A", "B=text B", "D=text D", "A=text A", "B=text B", "D=text D",
        "C=text C" };
    EXPECT_EQ(Rows(doc), pasted);
    // The pasted rows 3 to 5 stay selected.
    EXPECT_EQ(doc.GetFirstSelectedRow(), 3u);
    EXPECT_EQ(doc.GetLastSelectedRow(), 5u);
    // A single undo takes out all three pasted rows, and a single redo puts them back.
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "D=text D", "C=text C" }));
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), pasted);
}

TEST_F(BlockDocClipboardTest, ZeroBytesAfterTheEndMarkAreAccepted)
{
    CTestDoc doc;
    Open(doc);
    // Zero padding after the end mark is tolerated. The garbage_after_end_mark case shows that
    // nonzero bytes there are refused.
    PutOnClipboard(OneRowPayload() + QByteArray(16, '\0'));
    ASSERT_TRUE(doc.DoPaste());
    EXPECT_EQ(doc.GetRowCount(), 4u);
}

// One way of damaging a payload. The name becomes the name of the test case.
struct BadPayload
{
    const char* name;
    QByteArray (*make)();
};

// Overwrites bytes starting at the given offset with the decoded hex bytes; the length of the
// payload stays the same.
QByteArray Replace(QByteArray bytes, qsizetype at, const char* hex)
{
    const QByteArray with = vektest::Hex(hex);
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Offsets into OneRowPayload. The header lead follows the 4-byte count, the data lead is at 4 + 8
// + 0x3E = 74, and the end mark is at 74 + 8 + 0x11 = 99, the last byte.
constexpr qsizetype kHeaderAt = 4;
constexpr qsizetype kDataAt = 4 + 8 + 0x3E;
constexpr qsizetype kEndAt = kDataAt + 8 + 0x11;

// The length cases work as follows. 0x3C = 60 ends the header two bytes short of its fields. 0x12
// = 18 pulls the end mark into the data block, leaving none after it. 0x100 = 256 runs past the
// 100-byte payload.
const BadPayload kBadPayloads[] = {
    { "count_too_high", [] { return Replace(OneRowPayload(), 0, "02 00 00 00"); } },
    { "count_huge", [] { return Replace(OneRowPayload(), 0, "FF FF FF FF"); } },
    { "count_zero", [] { return Replace(OneRowPayload(), 0, "00 00 00 00"); } },
    { "no_end_mark", [] { return OneRowPayload().left(kEndAt); } },
    { "wrong_end_mark", [] { return Replace(OneRowPayload(), kEndAt, "46"); } },
    { "garbage_after_end_mark", [] { return OneRowPayload() + vektest::Hex("00 01"); } },
    { "header_bad_magic", [] { return Replace(OneRowPayload(), kHeaderAt, "BD BC"); } },
    { "header_wrong_type", [] { return Replace(OneRowPayload(), kHeaderAt + 2, "07 B1"); } },
    { "header_length_past_payload", [] { return Replace(OneRowPayload(), kHeaderAt + 4, "00 01 00 00"); } },
    { "header_length_short", [] { return Replace(OneRowPayload(), kHeaderAt + 4, "3C 00 00 00"); } },
    { "data_wrong_type", [] { return Replace(OneRowPayload(), kDataAt + 2, "06 B1"); } },
    { "data_length_zero", [] { return Replace(OneRowPayload(), kDataAt + 4, "00 00 00 00"); } },
    { "data_length_one_too_many", [] { return Replace(OneRowPayload(), kDataAt + 4, "12 00 00 00"); } },
    { "header_without_identity_pair",
        [] {
            // A header of length 8 holds only its first 8-byte field, so the second identity word
            // is missing.
            return vektest::Hex("01 00 00 00 BD BD 06 B1 08 00 00 00 06 B2 04 00 11 11 11 11")
                + vektest::Hex(kData) + vektest::Hex("45");
        } },
    { "header_without_title",
        [] {
            // A length of 0x18 = 24 covers three 8-byte fields: the two identity words and the
            // type. The title is left out.
            return vektest::Hex("01 00 00 00 BD BD 06 B1 18 00 00 00"
                                "06 B2 04 00 11 11 11 11 06 B2 04 00 22 00 00 22 04 B2 04 00 03 00 00 00")
                + vektest::Hex(kData) + vektest::Hex("45");
        } },
    { "empty", [] { return QByteArray(); } },
};

class BadPayloadTest : public BlockDocClipboardTest, public ::testing::WithParamInterface<BadPayload>
{
};

// For every bad payload, the paste must fail with exactly the one message and write nothing to the
// file. It must also leave the rows, the undo position and the modified flag as they were.
TEST_P(BadPayloadTest, IsRefusedAndChangesNothing)
{
    CTestDoc doc;
    Open(doc);
    doc.SetActiveRow(1);
    const DWORD undo = doc.GetUndoPos();
    PutOnClipboard(GetParam().make());
    EXPECT_FALSE(doc.DoPaste());
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("An error occurred copying data from the Windows clipboard.") });
    EXPECT_EQ(m_file->Data(), m_saved);
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" }));
    EXPECT_EQ(doc.GetUndoPos(), undo);
    EXPECT_FALSE(doc.IsModified());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPayloadTest, ::testing::ValuesIn(kBadPayloads),
    [](const ::testing::TestParamInfo<BadPayload>& info) { return std::string(info.param.name); });

TEST_F(BlockDocClipboardTest, EveryTruncationOfAPayloadIsRefused)
{
    CTestDoc doc;
    Open(doc);
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, true));
    ASSERT_TRUE(doc.DoCopy());
    QByteArray full;
    ASSERT_TRUE(CBlockRowsPayload::FromMimeData(m_clip.GetMimeData(), full));
    // Tries every proper prefix of a real two-row payload, from 0 bytes up to one byte short; each
    // must be refused.
    for (qsizetype n = 0; n < full.size(); ++n) {
        PutOnClipboard(full.left(n));
        // Clearing the log before each attempt makes the count cover this paste alone.
        m_prompt.Reset();
        EXPECT_FALSE(doc.DoPaste()) << n;
        EXPECT_EQ(m_prompt.Texts().size(), 1) << n;
        EXPECT_EQ(m_file->Data(), m_saved) << n;
        EXPECT_EQ(doc.GetRowCount(), 3u) << n;
    }
}

TEST_F(BlockDocClipboardTest, UnreachableClipboardIsReported)
{
    CTestDoc doc;
    Open(doc);
    // With the clipboard unreachable, copy and paste each fail and each logs its own message, and
    // the file is untouched.
    m_clip.SetReachable(false);
    EXPECT_FALSE(doc.DoCopy());
    EXPECT_FALSE(doc.DoPaste());
    EXPECT_EQ(m_prompt.Texts(),
        (QStringList { QStringLiteral("Cannot  gain access to the Windows clipboard."),
            QStringLiteral("Cannot  gain access to the Windows clipboard.") }));
    EXPECT_EQ(m_file->Data(), m_saved);
}

TEST_F(BlockDocClipboardTest, CopyOfAnUnreadableRowPutsNothingOnTheClipboard)
{
    CTestDoc doc;
    Open(doc);
    // A known payload goes onto the clipboard first, so the test can show that the failed copy
    // left it there.
    PutOnClipboard(OneRowPayload());
    // Damage the lead of row 1's header.
    const DWORD offset = doc.GetRowDirectory().GetAt(1)->m_dwOffset;
    // Zeroing the first byte of row 1's header in the in-memory file makes that row unreadable the
    // next time it is read.
    m_file->Data()[offset] = 0;
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, true));
    EXPECT_FALSE(doc.DoCopy());
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("An error occurred copying data to the Windows clipboard.") });
    QByteArray payload;
    ASSERT_TRUE(CBlockRowsPayload::FromMimeData(m_clip.GetMimeData(), payload));
    // The earlier payload is still there: the failed copy put nothing on the clipboard, not even
    // the readable row 0.
    EXPECT_EQ(payload, OneRowPayload());
}

} // namespace
