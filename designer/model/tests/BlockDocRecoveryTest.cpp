// Tests of recovery: damaged and cut files reopen with the last save and every complete later transaction.
#include "designer/model/BlockDoc.h"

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

// The directory does not exist. The documents here run on in-memory files, and the path only
// appears in the prompt texts.
const QString kPath = QStringLiteral("/nonexistent/spec.vek");

// The file after each step that leaves a whole transaction (or a save), with the
// rows the document showed then.
struct Checkpoint
{
    // The file size right after the step.
    qsizetype end;
    // Rows(doc) as they were at that moment.
    Strings rows;
};

class BlockDocRecoveryTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

// Opens bytes as a document, answering OK to recovery and Yes to discarding.
bool OpenBytes(CTestDoc& doc, const QByteArray& bytes, platform::ScriptedPrompt& prompt)
{
    // Clears the log and queues two answers in order: OK to the recovery question, then Yes to the
    // discard question.
    prompt.Reset();
    prompt.Answer(platform::Button::Ok);
    prompt.Answer(platform::Button::Yes);
    return doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, kPath));
}

TEST_F(BlockDocRecoveryTest, AFileCutAnywhereReopensWithEveryCompleteTransaction)
{
    CTestDoc doc;
    ASSERT_TRUE(doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(QByteArray(), kPath)));
    auto* mem = static_cast<platform::MemFile*>(doc.GetFile());
    std::vector<Checkpoint> checkpoints;
    // Records a checkpoint: the current file end together with the rows the document shows.
    auto mark = [&] { checkpoints.push_back({ mem->Data().size(), Rows(doc) }); };
    // The empty document is the first checkpoint, so a cut before any complete transaction reopens
    // with no rows.
    mark();

    // First session, saved.
    for (const char* name : { "A", "B", "C" }) {
        doc.SetActiveRow(doc.GetRowCount());
        ASSERT_TRUE(AddRow(doc, 1, QString::fromLatin1(name), QStringLiteral("text ") + QLatin1String(name)));
        mark();
    }
    ASSERT_TRUE(doc.OnSaveDocument(kPath));
    mark();
    // The file end right after the save. A cut exactly here is the saved file itself.
    const qsizetype savedEnd = mem->Data().size();

    // Second session, never saved.
    doc.SetActiveRow(1);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B2"), QStringLiteral("text B2")));
    mark();
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, true));
    ASSERT_TRUE(doc.DoCopy());
    ASSERT_TRUE(doc.ChangeSelectionToRow(3, false, true));
    // A and B2 are copied and pasted before row 3, which is the end of the list, so they are
    // appended.
    ASSERT_TRUE(doc.DoPaste());
    mark();
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    // Only row 0 is selected, so the delete removes A.
    ASSERT_TRUE(doc.DeleteActiveSelection());
    mark();
    // An undo is not written; the edit made after it must replay on the undone state.
    ASSERT_TRUE(doc.DoUndo());
    doc.SetActiveRow(2);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("C2"), QStringLiteral("text C2")));
    mark();
    CBlock comment(GROW_RECORD);
    FillData(comment, QStringLiteral("a note"));
    // The history comment is written as a transaction of its own, and later it undoes as one step.
    ASSERT_TRUE(doc.PutHistoryComments(11, QStringLiteral("Note"), &comment));
    mark();
    doc.SetActiveRow(doc.GetRowCount());
    ASSERT_TRUE(AddRow(doc, 2, QStringLiteral("E"), QStringLiteral("text E")));
    mark();
    const Strings live = Rows(doc);
    EXPECT_EQ(
        live, (Strings { "A=text A", "B2=text B2", "C2=text C2", "A=text A", "B2=text B2", "E=text E" }));
    const QByteArray full = mem->Data();

    // Cuts start after the first block: its 8-byte lead plus the length stored at offset 4.
    const qsizetype headerEnd = 8 + Get32(full, 4);
    for (qsizetype cut = headerEnd; cut <= full.size(); ++cut) {
        Strings expected;
        // Checkpoints rise by end, so the last one that ends at or before the cut gives the
        // expected rows. For example, a cut inside the paste's blocks reopens with the rows after
        // the replace of B.
        for (const Checkpoint& c : checkpoints) {
            if (c.end <= cut)
                expected = c.rows;
        }
        CTestDoc reopened;
        ASSERT_TRUE(OpenBytes(reopened, full.left(cut), m_prompt)) << cut;
        EXPECT_EQ(Rows(reopened), expected) << "cut at " << cut;
        if (cut == savedEnd) {
            EXPECT_TRUE(m_prompt.Log().isEmpty());
            EXPECT_FALSE(reopened.IsModified());
        } else {
            // Any other cut, including those that fall before the save, reopens through recovery
            // as a modified document.
            EXPECT_TRUE(reopened.IsModified()) << cut;
        }
    }

    // The recovered document goes on: it saves and reopens cleanly, and its undo
    // chain is the one the edits built.
    CTestDoc recovered;
    // The full file still needs recovery, because its last session was never saved.
    ASSERT_TRUE(OpenBytes(recovered, full, m_prompt));
    ASSERT_TRUE(recovered.OnSaveDocument(kPath));
    CTestDoc clean;
    // Saving the recovered document and opening the result must raise no prompt at all.
    ASSERT_TRUE(OpenBytes(clean, static_cast<platform::MemFile*>(recovered.GetFile())->Data(), m_prompt));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    EXPECT_EQ(Rows(clean), live);
    ASSERT_TRUE(clean.DoUndo()); // the insert of E
    ASSERT_TRUE(clean.DoUndo()); // the comment
    ASSERT_TRUE(clean.DoUndo()); // the replace of C
    EXPECT_EQ(Rows(clean), (Strings { "A=text A", "B2=text B2", "C=text C", "A=text A", "B2=text B2" }));
    ASSERT_TRUE(clean.DoUndo()); // the paste (the delete was undone before the replace)
    EXPECT_EQ(Rows(clean), (Strings { "A=text A", "B2=text B2", "C=text C" }));
}

TEST_F(BlockDocRecoveryTest, NoBlockFoundOffersToDiscardAndYesOpensEmpty)
{
    // A whole first block with an 8-byte body, followed by 300 bytes in which no block can be
    // found.
    const QByteArray bytes
        = vektest::Hex("BD BD 02 B1 08 00 00 00 06 B2 04 00 34 41 CF 60") + QByteArray(300, '\x11');
    {
        CTestDoc doc;
        ASSERT_TRUE(OpenBytes(doc, bytes, m_prompt));
        EXPECT_EQ(doc.GetRowCount(), 0u);
        EXPECT_FALSE(doc.CanUndo());
        // Two prompts appear: the recovery question, then the question about discarding.
        ASSERT_EQ(m_prompt.Log().size(), 2);
        EXPECT_EQ(m_prompt.Log()[0].text.toStdString(),
            "File /nonexistent/spec.vek has been corrupted, but might be recoverable.  Is it OK to try "
            "recovering the "
            "file?");
        EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::OkCancel);
        EXPECT_EQ(m_prompt.Log()[1].text.toStdString(),
            "Vek was not able to recover any usable information.  Discard file /nonexistent/spec.vek?");
        EXPECT_EQ(m_prompt.Log()[1].buttons, platform::Buttons::YesNo);
        EXPECT_EQ(m_prompt.Log()[1].icon, platform::Icon::Stop);
    }
    // The same bytes with No to the discard question: the open fails and the document ends up
    // holding no file.
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Ok);
    m_prompt.Answer(platform::Button::No);
    CTestDoc doc;
    EXPECT_FALSE(doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, kPath)));
    EXPECT_EQ(doc.GetFile(), nullptr);

    m_prompt.Reset();
    // Cancel to the recovery question makes the open fail without a second prompt.
    m_prompt.Answer(platform::Button::Cancel);
    CTestDoc refused;
    EXPECT_FALSE(refused.OpenDocumentOnFile(std::make_unique<platform::MemFile>(bytes, kPath)));
    EXPECT_EQ(m_prompt.Log().size(), 1);
}

// A saved document with rows A, B, C.
QByteArray SavedBytes()
{
    // These are EXPECT checks rather than ASSERT, because gtest's fatal assertions can only be
    // used in functions that return void.
    CTestDoc doc;
    EXPECT_TRUE(doc.OpenDocumentOnFile(std::make_unique<platform::MemFile>(QByteArray(), kPath)));
    for (const char* name : { "A", "B", "C" }) {
        doc.SetActiveRow(doc.GetRowCount());
        EXPECT_TRUE(AddRow(doc, 1, QString::fromLatin1(name), QStringLiteral("text ") + QLatin1String(name)));
    }
    EXPECT_TRUE(doc.OnSaveDocument(kPath));
    return static_cast<platform::MemFile*>(doc.GetFile())->Data();
}

TEST_F(BlockDocRecoveryTest, LosingMoreThanAQuarterIsReported)
{
    const QByteArray saved = SavedBytes();
    CTestDoc doc;
    // If the saved file is n bytes, 2n bytes of junk follow it. Recovery keeps the saved third and
    // loses two thirds, which is more than a quarter.
    ASSERT_TRUE(OpenBytes(doc, saved + QByteArray(saved.size() * 2, '\x01'), m_prompt));
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" }));
    ASSERT_EQ(m_prompt.Log().size(), 2);
    EXPECT_EQ(m_prompt.Log()[1].text.toStdString(), "Vek was able to recover very little of the file.");
    // The second message is a notice, not a question.
    EXPECT_FALSE(m_prompt.Log()[1].question);

    // A few stray bytes are not "very little".
    CTestDoc small;
    // Sixteen stray bytes are a small share of the file, so only the recovery question appears.
    ASSERT_TRUE(OpenBytes(small, saved + QByteArray(16, '\x01'), m_prompt));
    EXPECT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(Rows(small), (Strings { "A=text A", "B=text B", "C=text C" }));
}

TEST_F(BlockDocRecoveryTest, ADamagedTailStillRecoversTheSavedDirectory)
{
    QByteArray bytes = SavedBytes();
    // The last four bytes of a saved file hold the trailer's offset. Changing the last byte forces
    // recovery with one prompt, and recovery still finds the saved rows and their undo chain.
    bytes[bytes.size() - 1] = '\x7F';
    CTestDoc doc;
    ASSERT_TRUE(OpenBytes(doc, bytes, m_prompt));
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" }));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(doc.CanUndo());
}

// Edits undone before a save and redone after it, then an edit built on them.
struct RedoAfterSaveCase
{
    const char* name;
    // The number of undos before the save.
    int nUndoBeforeSave;
    // The number of redos after the save (and after the reopen, when there is one).
    int nRedoAfterSave;
    // The number of undos after those redos.
    int nUndoAfterRedo;
    // Whether the saved file is reopened in a new document before the redos.
    bool bReopen;
    Strings live;
};

class RedoAfterSaveTest
    : public BlockDocRecoveryTest
    , public ::testing::WithParamInterface<RedoAfterSaveCase>
{
};

TEST_P(RedoAfterSaveTest, RecoveryKeepsTheRedoneEditsAndWhatWasBuiltOnThem)
{
    const RedoAfterSaveCase& c = GetParam();
    // Held by pointer so that the reopen can replace the document.
    auto doc = std::make_unique<CTestDoc>();
    ASSERT_TRUE(OpenBytes(*doc, SavedBytes(), m_prompt));
    doc->SetActiveRow(1);
    ASSERT_TRUE(ReplaceRow(*doc, QStringLiteral("B2"), QStringLiteral("text B2")));
    doc->SetActiveRow(doc->GetRowCount());
    ASSERT_TRUE(AddRow(*doc, 1, QStringLiteral("D"), QStringLiteral("text D")));
    for (int i = 0; i < c.nUndoBeforeSave; ++i)
        ASSERT_TRUE(doc->DoUndo());
    ASSERT_TRUE(doc->OnSaveDocument(kPath));
    if (c.bReopen) {
        const QByteArray saved = static_cast<platform::MemFile*>(doc->GetFile())->Data();
        // A new document over the saved bytes, so only what the save stored of the redo chain is
        // available to it.
        doc = std::make_unique<CTestDoc>();
        ASSERT_TRUE(OpenBytes(*doc, saved, m_prompt));
        ASSERT_TRUE(m_prompt.Log().isEmpty());
    }
    for (int i = 0; i < c.nRedoAfterSave; ++i)
        ASSERT_TRUE(doc->DoRedo());
    for (int i = 0; i < c.nUndoAfterRedo; ++i)
        ASSERT_TRUE(doc->DoUndo());
    ASSERT_TRUE(doc->ChangeSelectionToRow(0, false, true));
    // These edits build on whatever state the redos and undos left.
    ASSERT_TRUE(ReplaceRow(*doc, QStringLiteral("A2"), QStringLiteral("text A2")));
    doc->SetActiveRow(doc->GetRowCount());
    ASSERT_TRUE(AddRow(*doc, 1, QStringLiteral("E"), QStringLiteral("text E")));
    ASSERT_EQ(Rows(*doc), c.live);

    // The program dies before the next save.
    const QByteArray edited = static_cast<platform::MemFile*>(doc->GetFile())->Data();
    CTestDoc recovered;
    ASSERT_TRUE(OpenBytes(recovered, edited, m_prompt));
    // Exactly one prompt appears, the recovery question.
    EXPECT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(Rows(recovered), c.live);
}

// In OneOfTwoAfterReopen, both B2 and D are undone and only B2 is redone, so D is missing.
// TwoRedoneOneUndoneAgain drops D again after redoing it.
INSTANTIATE_TEST_SUITE_P(Cases, RedoAfterSaveTest,
    ::testing::Values(
        RedoAfterSaveCase { "OneOfOneAfterReopen", 1, 1, 0, true,
            { "A2=text A2", "B2=text B2", "C=text C", "D=text D", "E=text E" } },
        RedoAfterSaveCase { "OneOfTwoAfterReopen", 2, 1, 0, true,
            { "A2=text A2", "B2=text B2", "C=text C", "E=text E" } },
        RedoAfterSaveCase { "TwoOfTwoAfterReopen", 2, 2, 0, true,
            { "A2=text A2", "B2=text B2", "C=text C", "D=text D", "E=text E" } },
        RedoAfterSaveCase { "TwoOfTwoInTheSameSession", 2, 2, 0, false,
            { "A2=text A2", "B2=text B2", "C=text C", "D=text D", "E=text E" } },
        RedoAfterSaveCase { "TwoRedoneOneUndoneAgain", 2, 2, 1, true,
            { "A2=text A2", "B2=text B2", "C=text C", "E=text E" } }),
    [](const ::testing::TestParamInfo<RedoAfterSaveCase>& info) { return std::string(info.param.name); });

TEST_F(BlockDocRecoveryTest, AFileWithoutAHeaderIsNotValid)
{
    CTestDoc doc;
    // 64 bytes with no header: the open fails with a single notice.
    EXPECT_FALSE(OpenBytes(doc, QByteArray(64, '\x11'), m_prompt));
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("File /nonexistent/spec.vek is not a valid file.") });
    EXPECT_FALSE(m_prompt.Log()[0].question);
}

} // namespace
