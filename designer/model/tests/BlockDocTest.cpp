// Tests of the block document's transactions, undo and redo, selection and saving.
#include "designer/model/BlockDoc.h"

#include "BlockDocTestUtil.h"
#include "common/Block.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace blockdoctest;
using Strings = std::vector<std::string>;

namespace {

class BlockDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("spec.vek"));
    }

    // Opens a new (empty) document file.
    void OpenNew(CTestDoc& doc, const QString& path)
    {
        // An empty file on disk, which the open then treats as a new document.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.close();
        // The second argument is false, so the document is opened for editing; true opens it
        // read-only, as the save-copy test shows.
        ASSERT_TRUE(doc.OnOpenDocument(path, false));
    }

    // A saved document with rows A, B, C.
    void MakeSaved(const QString& path)
    {
        CTestDoc doc;
        OpenNew(doc, path);
        for (const char* name : { "A", "B", "C" }) {
            doc.SetActiveRow(doc.GetRowCount());
            ASSERT_TRUE(
                AddRow(doc, 1, QString::fromLatin1(name), QStringLiteral("text ") + QLatin1String(name)));
        }
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(BlockDocTest, InsertThenPutDataWritesPlaceholderThenInsertAndOneUndoRemovesTheRow)
{
    CTestDoc doc;
    OpenNew(doc, m_path);
    // InsertAtActive on its own writes the placeholder transaction 0xB304 and shows the row under
    // the title "Insertion".
    ASSERT_TRUE(doc.InsertAtActive(3));
    EXPECT_EQ(doc.GetRowCount(), 1u);
    EXPECT_EQ(doc.GetTitle(0).toStdString(), "Insertion");
    EXPECT_EQ(TransactionTypes(ReadAll(m_path)), (std::vector<unsigned> { 0xB304 }));

    doc.SetTitle(QStringLiteral("Q1"));
    CBlock block(GROW_RECORD);
    FillData(block, QStringLiteral("first"));
    // PutData stores the record as a second transaction, 0xB301, after the placeholder.
    ASSERT_TRUE(doc.PutData(&block));
    EXPECT_EQ(TransactionTypes(ReadAll(m_path)), (std::vector<unsigned> { 0xB304, 0xB301 }));
    EXPECT_EQ(Rows(doc), (Strings { "Q1=first" }));

    // One undo takes both transactions back: no row remains and nothing is left to undo.
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(doc.GetRowCount(), 0u);
    EXPECT_FALSE(doc.CanUndo());
    ASSERT_TRUE(doc.CanRedo());
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), (Strings { "Q1=first" }));
}

TEST_F(BlockDocTest, UndoOfAPendingInsertionTakesOnlyTheChainStepAndRedoGoesOnWorking)
{
    CTestDoc doc;
    OpenNew(doc, m_path);
    for (const char* name : { "A", "B" }) {
        doc.SetActiveRow(doc.GetRowCount());
        ASSERT_TRUE(AddRow(doc, 1, QString::fromLatin1(name), QStringLiteral("text ") + QLatin1String(name)));
    }
    doc.SetActiveRow(2);
    // The insertion at the end, after A and B, is never filled, so its row reads as unreadable.
    ASSERT_TRUE(doc.InsertAtActive(1));
    const Strings three { "A=text A", "B=text B", "Insertion=<unreadable>" };
    ASSERT_EQ(Rows(doc), three);
    const QByteArray bytes = ReadAll(m_path);

    // The first undo only moves along the chain: the rows and the file bytes stay the same, and
    // both undo and redo remain possible.
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(Rows(doc), three);
    EXPECT_EQ(ReadAll(m_path), bytes);
    EXPECT_TRUE(doc.CanUndo());
    EXPECT_TRUE(doc.CanRedo());

    // The step before it still undoes the row it names, and Redo brings it back.
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "Insertion=<unreadable>" }));
    ASSERT_TRUE(doc.CanRedo());
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), three);
}

TEST_F(BlockDocTest, TransactionFieldsFollowTheDocumentedLayout)
{
    CTestDoc doc;
    OpenNew(doc, m_path);
    // Entry type 7 is checked later in the replace transaction's fields.
    ASSERT_TRUE(AddRow(doc, 7, QStringLiteral("A"), QStringLiteral("a")));
    // The undo position after the add is the transaction that the replace must link back to.
    const DWORD insertPos = doc.GetUndoPos();
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2")));

    const QByteArray bytes = ReadAll(m_path);
    const auto blocks = WalkBlocks(bytes);
    std::vector<FoundBlock> trans;
    for (const auto& b : blocks) {
        // 0xB10A blocks are transactions. The add wrote two of them (placeholder and store) and
        // the replace wrote the third.
        if (b.type == 0xB10A)
            trans.push_back(b);
    }
    ASSERT_EQ(trans.size(), 3u);
    const FoundBlock& replace = trans[2];
    // The undo position is the offset of the newest transaction block.
    EXPECT_EQ(static_cast<DWORD>(replace.offset), doc.GetUndoPos());
    // type, row, count, entry type (UINT); record offset, previous undo, FILETIME (DWORD)
    const unsigned tags[] = { 0xB204, 0xB204, 0xB204, 0xB204, 0xB206, 0xB206, 0xB206, 0xB206 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Field4(bytes, replace, i).first, tags[i]) << "field " << i;
    // The values are: type 0xB302 (replace), row 0, one row affected, and entry type 7 from
    // AddRow.
    EXPECT_EQ(Field4(bytes, replace, 0).second, 0xB302u);
    EXPECT_EQ(Field4(bytes, replace, 1).second, 0u);
    EXPECT_EQ(Field4(bytes, replace, 2).second, 1u);
    EXPECT_EQ(Field4(bytes, replace, 3).second, 7u);
    EXPECT_EQ(Field4(bytes, replace, 5).second, insertPos);
    // The record before the change is the one the insert brought: right after it.
    EXPECT_EQ(Field4(bytes, replace, 4).second, static_cast<unsigned>(trans[1].offset + 8 + trans[1].length));
    // The records follow their transaction: header then data.
    const auto after = std::find_if(
        blocks.begin(), blocks.end(), [&](const FoundBlock& b) { return b.offset == replace.offset; });
    ASSERT_TRUE(after + 2 < blocks.end());
    EXPECT_EQ((after + 1)->type, 0xB106u);
    EXPECT_EQ((after + 2)->type, 0xB107u);
}

TEST_F(BlockDocTest, ReplaceUndoRedoSwapsVersions)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    doc.SetActiveRow(1);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B2"), QStringLiteral("new b")));
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B2=new b", "C=text C" }));
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" }));
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B2=new b", "C=text C" }));
}

TEST_F(BlockDocTest, DeleteSelectionUndoesOneRowAtATime)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, true, true));
    ASSERT_TRUE(doc.DeleteActiveSelection());
    EXPECT_EQ(Rows(doc), (Strings { "C=text C" }));
    EXPECT_EQ(doc.GetActiveRowIndex(), 0u);
    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" }));
    ASSERT_TRUE(doc.DoRedo());
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), (Strings { "C=text C" }));
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(BlockDocTest, NewEditAfterUndoClearsRedoAndRedoFollowsTheNewerLine)
{
    CTestDoc doc;
    OpenNew(doc, m_path);
    ASSERT_TRUE(AddRow(doc, 1, QStringLiteral("A"), QStringLiteral("a")));
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B"), QStringLiteral("b")));
    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.CanRedo());
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("C"), QStringLiteral("c")));
    EXPECT_FALSE(doc.CanRedo());
    EXPECT_FALSE(doc.DoRedo());

    // Back to the start and forward again: the given-up version B must not return.
    ASSERT_TRUE(doc.DoUndo());
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(doc.GetRowCount(), 0u);
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), (Strings { "A=a" }));
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), (Strings { "C=c" }));
    EXPECT_FALSE(doc.CanRedo());
}

TEST_F(BlockDocTest, UndoChainSurvivesSaveAndReopen)
{
    MakeSaved(m_path);
    {
        CTestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(doc.CanUndo());
        ASSERT_TRUE(doc.DoUndo());
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B" }));
    ASSERT_TRUE(doc.CanRedo());
    ASSERT_TRUE(doc.DoRedo());
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" }));
}

TEST_F(BlockDocTest, TrailerExtensionHoldsUndoRedoAndBothFlags)
{
    CTestDoc doc;
    OpenNew(doc, m_path);
    ASSERT_TRUE(AddRow(doc, 1, QStringLiteral("A"), QStringLiteral("a")));
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B"), QStringLiteral("b")));
    ASSERT_TRUE(doc.DoUndo());
    doc.SetDiscardAfterCopy(true);
    ASSERT_TRUE(doc.OnSaveDocument(m_path));

    const QByteArray bytes = ReadAll(m_path);
    const DWORD trailerPos = Get32(bytes, bytes.size() - 4);
    // The file ends with two 4-byte words: the document type, then the trailer's offset.
    EXPECT_EQ(Get32(bytes, bytes.size() - 8), DOCTYPE_BLOCK_DOC);
    const auto blocks = WalkBlocks(bytes);
    const auto trailer = std::find_if(
        blocks.begin(), blocks.end(), [&](const FoundBlock& b) { return b.offset == trailerPos; });
    ASSERT_NE(trailer, blocks.end());
    EXPECT_EQ(trailer->type, 0xB103u);
    // Six fields of the base, then undo, redo, discard-after-copy, always-discard.
    EXPECT_EQ(Field4(bytes, *trailer, 6), std::make_pair(0xB206u, static_cast<unsigned>(doc.GetUndoPos())));
    EXPECT_EQ(Field4(bytes, *trailer, 7), std::make_pair(0xB206u, static_cast<unsigned>(doc.GetRedoPos())));
    // Discard-after-copy was set at the save; always-discard was not.
    EXPECT_EQ(Field4(bytes, *trailer, 8), std::make_pair(0xB206u, 1u));
    EXPECT_EQ(Field4(bytes, *trailer, 9), std::make_pair(0xB206u, 0u));
    // Redo is non-zero because the undone replace can still be redone.
    EXPECT_NE(doc.GetRedoPos(), 0u);
}

TEST_F(BlockDocTest, AlwaysDiscardSaveLeavesOnlyLiveRecords)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    doc.SetActiveRow(1);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B2"), QStringLiteral("b2")));
    doc.SetActiveRow(2);
    // An always-discard save compacts the file, so no transaction survives it.
    doc.SetAlwaysDiscard(true);
    ASSERT_TRUE(doc.OnSaveDocument(m_path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoPos(), 0u);
    EXPECT_EQ(doc.GetRedoPos(), 0u);
    // Three live records remain, one for each row.
    EXPECT_EQ(doc.GetRecordCounter(), 3u);

    const QByteArray bytes = ReadAll(m_path);
    std::vector<unsigned> types;
    for (const auto& b : WalkBlocks(bytes))
        types.push_back(b.type);
    // The sequence is: the first block, three header/data pairs, two further blocks, and the
    // trailer last. It contains no 0xB10A transaction.
    EXPECT_EQ(types,
        (std::vector<unsigned> {
            0xB102, 0xB106, 0xB107, 0xB106, 0xB107, 0xB106, 0xB107, 0xB104, 0xB105, 0xB103 }));
    // The saved length tracked by the document equals the size of the compacted file.
    EXPECT_EQ(doc.GetSavedLength(), bytes.size());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B2=b2", "C=text C" }));
    // Releases the file before a second document opens it.
    doc.DeleteContents();
    CTestDoc again;
    ASSERT_TRUE(again.OnOpenDocument(m_path, false));
    EXPECT_EQ(Rows(again), (Strings { "A=text A", "B2=b2", "C=text C" }));
    EXPECT_FALSE(again.CanUndo());
    // The always-discard setting is stored in the file and comes back on reopen.
    EXPECT_TRUE(again.GetAlwaysDiscard());
}

// The other users of a study folder keep their access to a specification that is
// compacted or copied.
TEST_F(BlockDocTest, CompactionAndCopiesKeepTheFileModes)
{
    const mode_t old = ::umask(022);
    MakeSaved(m_path);
    // The original is given 0644. Compaction rewrites it and the copy is a new file, and both must
    // end with that mode.
    ASSERT_EQ(::chmod(QFile::encodeName(m_path).constData(), 0644), 0);
    const QString target = m_dir.filePath(QStringLiteral("copy.vek"));
    {
        CTestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
        doc.SetActiveRow(1);
        ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B2"), QStringLiteral("b2")));
        doc.SetAlwaysDiscard(true);
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
        FixedHost host;
        host.name = target;
        doc.SetHost(&host);
        ASSERT_TRUE(doc.OnFileSaveAs());
    }
    ::umask(old);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_path).constData(), &st), 0);
    // Only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(BlockDocTest, SaveACopyKeepsTheModifiedFlagAndReplacesTheTargetWhole)
{
    MakeSaved(m_path);
    const QString target = m_dir.filePath(QStringLiteral("other.vek"));
    ASSERT_TRUE(vektest::WriteFile(target, QByteArray("an older file")));
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2")));
    FixedHost host;
    host.name = target;
    doc.SetHost(&host);
    ASSERT_TRUE(doc.OnFileSaveAs());
    // The proposed name is the original name with "Copy of " in front, in the same folder, and the
    // dialog carries the copy title.
    EXPECT_EQ(host.proposed, m_dir.path() + QStringLiteral("/Copy of spec.vek"));
    EXPECT_EQ(host.lastTitle.toStdString(), "Save Copy As");
    // After the copy, the document stays on its own path and keeps its unsaved state.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), m_path);

    CTestDoc copy;
    ASSERT_TRUE(copy.OnOpenDocument(target, true));
    // The copy holds the edit, and its older contents are gone.
    EXPECT_EQ(Rows(copy), (Strings { "A2=a2", "B=text B", "C=text C" }));

    // Still modified, so closing asks; No reverts the document's file to its last save.
    m_prompt.Answer(platform::Button::No);
    // No to the save question makes SaveModified succeed and returns the document's file to its
    // last save.
    ASSERT_TRUE(doc.SaveModified());
    CTestDoc reverted;
    ASSERT_TRUE(reverted.OnOpenDocument(m_path, false));
    EXPECT_EQ(Rows(reverted), (Strings { "A=text A", "B=text B", "C=text C" }));
}

TEST_F(BlockDocTest, SaveACopyOverAFileOpenElsewhereIsRefusedAndThatFileKeepsItsWork)
{
    // The target is open for editing (exclusive) or for reading (deny-write) in
    // another window; its edits must keep going to the file of that name.
    for (const bool bOtherReadOnly : { false, true }) {
        SCOPED_TRACE(bOtherReadOnly ? "other open read-only" : "other open for editing");
        const QString target = m_dir.filePath(QStringLiteral("other.vek"));
        // Removed so that MakeSaved creates a fresh target in each round.
        QFile::remove(target);
        MakeSaved(m_path);
        MakeSaved(target);
        CTestDoc other;
        ASSERT_TRUE(other.OnOpenDocument(target, bOtherReadOnly));
        const QByteArray targetBefore = ReadAll(target);

        CTestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
        doc.SetActiveRow(0);
        ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2")));
        FixedHost host;
        host.name = target;
        doc.SetHost(&host);
        m_prompt.Reset();
        // The copy is refused with one warning. The document stays modified and the target's bytes
        // are untouched.
        EXPECT_FALSE(doc.OnFileSaveAs());
        ASSERT_EQ(m_prompt.Log().size(), 1);
        EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Warning);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(ReadAll(target), targetBefore);

        // Only a document opened for editing can go on writing, so only that case is followed
        // further.
        if (!bOtherReadOnly) {
            // The other window's next edit and save land in the file of its name.
            other.SetActiveRow(1);
            ASSERT_TRUE(ReplaceRow(other, QStringLiteral("B2"), QStringLiteral("b2")));
            ASSERT_TRUE(other.OnSaveDocument(target));
            other.DeleteContents();
            CTestDoc reread;
            ASSERT_TRUE(reread.OnOpenDocument(target, true));
            EXPECT_EQ(Rows(reread), (Strings { "A=text A", "B2=b2", "C=text C" }));
        }
    }
}

TEST_F(BlockDocTest, SaveACopyWithDiscardAfterCopyCompactsTheOwnFile)
{
    MakeSaved(m_path);
    const QString target = m_dir.filePath(QStringLiteral("copy.vek"));
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2")));
    FixedHost host;
    host.name = target;
    // The host asks for the document's own file to be compacted after the copy.
    host.discardAfterCopy = true;
    doc.SetHost(&host);
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_TRUE(doc.IsModified());
    // The own file is compacted (no transactions, nothing to undo) yet still counts as modified.
    // The target keeps the transactions.
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_TRUE(TransactionTypes(ReadAll(m_path)).empty());
    EXPECT_FALSE(TransactionTypes(ReadAll(target)).empty());
    EXPECT_EQ(Rows(doc), (Strings { "A2=a2", "B=text B", "C=text C" }));
}

TEST_F(BlockDocTest, RevertFileGivesBackTheFileAsOpenedAndNeverDeletesASavedOne)
{
    MakeSaved(m_path);
    const QByteArray before = ReadAll(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    // The saved length is the file size when it was opened.
    EXPECT_EQ(doc.GetSavedLength(), before.size());
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2")));
    // Revert gives back the bytes exactly as they were when the file was opened.
    ASSERT_TRUE(doc.RevertFile());
    EXPECT_EQ(ReadAll(m_path), before);
}

TEST_F(BlockDocTest, RevertingANewDocumentRemovesItsFile)
{
    CTestDoc doc;
    OpenNew(doc, m_path);
    ASSERT_TRUE(AddRow(doc, 1, QStringLiteral("A"), QStringLiteral("a")));
    // A new document's file that was never saved is deleted on revert.
    ASSERT_TRUE(doc.RevertFile());
    EXPECT_FALSE(QFileInfo::exists(m_path));
}

TEST_F(BlockDocTest, RefusedSaveOffersACopyOrGoingOnEditing)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    doc.SetActiveRow(0);
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2")));
    const std::int64_t length = QFileInfo(m_path).size();

    // Cancel to the offer writes nothing: the file length stays the same and the edit stays in
    // memory.
    m_prompt.Answer(platform::Button::Cancel);
    EXPECT_FALSE(doc.OfferSaveCopy());
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log()[0].question);
    EXPECT_EQ(m_prompt.Log()[0].buttons, platform::Buttons::OkCancel);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(QFileInfo(m_path).size(), length);
    EXPECT_EQ(Rows(doc), (Strings { "A2=a2", "B=text B", "C=text C" }));

    FixedHost host;
    host.name = m_dir.filePath(QStringLiteral("kept.vek"));
    doc.SetHost(&host);
    // OK writes the copy under the host's name, and the document stays modified.
    m_prompt.Answer(platform::Button::Ok);
    EXPECT_TRUE(doc.OfferSaveCopy());
    CTestDoc copy;
    ASSERT_TRUE(copy.OnOpenDocument(host.name, true));
    EXPECT_EQ(Rows(copy), (Strings { "A2=a2", "B=text B", "C=text C" }));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(BlockDocTest, UpdateInPlaceRewritesOnlyARecordOfTheSameLength)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    const std::int64_t length = QFileInfo(m_path).size();
    CBlock read(GROW_RECORD);
    // GetData(1) makes row B the record that UpdateInPlace replaces.
    ASSERT_TRUE(doc.GetData(1, &read));
    CBlock same(GROW_RECORD);
    // "text X" is as long as "text B", so it is rewritten where it lies: the length is unchanged
    // and row C is intact.
    FillData(same, QStringLiteral("text X"));
    ASSERT_TRUE(doc.UpdateInPlace(&same));
    EXPECT_EQ(QFileInfo(m_path).size(), length);
    EXPECT_EQ(RowText(doc, 1), "text X");
    EXPECT_EQ(RowText(doc, 2), "text C");

    CBlock longer(GROW_RECORD);
    FillData(longer, QStringLiteral("a much longer text than before"));
    ASSERT_TRUE(doc.GetData(1, &read));
    // A longer record cannot fit, so a replace transaction 0xB302 is appended, and undo goes back
    // to the in-place version.
    ASSERT_TRUE(doc.UpdateInPlace(&longer));
    EXPECT_GT(QFileInfo(m_path).size(), length);
    EXPECT_EQ(TransactionTypes(ReadAll(m_path)).back(), 0xB302u);
    EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=a much longer text than before", "C=text C" }));
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(RowText(doc, 1), "text X");
}

// ---- closing without a save ----

namespace {

// Kill: the process dies, leaving the file as it was before the close.
enum class Close { Destroy, DeleteContents, Kill };

// What happens after the save of rows A, B, C, one letter a step: w a write-back
// of row B that fits its record (rewritten where it lies), W one that does not
// (a new version appended), T the end of the write-back run (SealWriteBack),
// E an edit of row A, S a save.
struct CloseCase
{
    const char* name;
    const char* steps;
    Close close;
    bool recoveryAsked;
    Strings rowsAfter; // as reopened (through recovery when it was asked)
};

class CloseAfterWriteBackTest : public BlockDocTest, public ::testing::WithParamInterface<CloseCase>
{
};

const QString kLonger = QStringLiteral("a much longer text than before");

} // namespace

// Validation stores what it fills in through UpdateInPlace. A document closed
// without a save after nothing but that write-back is its saved self again;
// edits of the user stay in the file for the recovery to offer.
TEST_P(CloseAfterWriteBackTest, ReopensAsExpected)
{
    const CloseCase& c = GetParam();
    MakeSaved(m_path);
    {
        auto pDoc = std::make_unique<CTestDoc>();
        ASSERT_TRUE(pDoc->OnOpenDocument(m_path, false));
        // Each character of steps is one step, applied in order.
        for (const char* p = c.steps; *p; ++p) {
            CBlock block(GROW_RECORD);
            switch (*p) {
            case 'w':
            case 'W':
                FillData(block, *p == 'w' ? QStringLiteral("text X") : kLonger);
                // Row 1 is the record that UpdateInPlace replaces.
                pDoc->SetCurrentRow(1);
                ASSERT_TRUE(pDoc->UpdateInPlace(&block));
                break;
            case 'E':
                pDoc->SetActiveRow(0);
                ASSERT_TRUE(ReplaceRow(*pDoc, QStringLiteral("A"), QStringLiteral("edited")));
                break;
            case 'S':
                ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
                break;
            case 'T':
                ASSERT_TRUE(pDoc->SealWriteBack());
                break;
            }
        }
        // None of the steps may prompt.
        ASSERT_TRUE(m_prompt.Log().isEmpty());
        // The file before the close. For Kill, it is written back after the close, undoing
        // whatever the close wrote.
        const QByteArray atKill = ReadAll(m_path);
        if (c.close == Close::DeleteContents)
            pDoc->DeleteContents();
        pDoc.reset();
        if (c.close == Close::Kill) {
            ASSERT_TRUE(vektest::WriteFile(m_path, atKill));
        }
    }
    // OK is queued for a possible recovery question. The log count shows whether the question was
    // asked.
    m_prompt.Answer(platform::Button::Ok);
    CTestDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(m_path, false));
    EXPECT_EQ(m_prompt.Log().size(), c.recoveryAsked ? 1 : 0) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(Rows(reopened), c.rowsAfter);
}

// In AppendedWriteBackDestroyed, the appended write-back is dropped on close and B returns to its
// saved text. In SealedWriteBackKilledOpensWhole, the sealed version opens without recovery.
INSTANTIATE_TEST_SUITE_P(Cases, CloseAfterWriteBackTest,
    ::testing::Values(CloseCase { "AppendedWriteBackDestroyed", "W", Close::Destroy, false,
                          { "A=text A", "B=text B", "C=text C" } },
        CloseCase { "AppendedWriteBackDeleteContents", "W", Close::DeleteContents, false,
            { "A=text A", "B=text B", "C=text C" } },
        CloseCase {
            "InPlaceWriteBackStays", "w", Close::Destroy, false, { "A=text A", "B=text X", "C=text C" } },
        CloseCase {
            "InPlaceThenTwoAppended", "wWW", Close::Destroy, false, { "A=text A", "B=text X", "C=text C" } },
        CloseCase { "WriteBackSaved", "WS", Close::Destroy, false,
            { "A=text A", "B=a much longer text than before", "C=text C" } },
        CloseCase { "EditSavedThenWriteBack", "ESW", Close::DeleteContents, false,
            { "A=edited", "B=text B", "C=text C" } },
        CloseCase { "WriteBackThenEditIsRecovered", "WE", Close::Destroy, true,
            { "A=edited", "B=a much longer text than before", "C=text C" } },
        CloseCase { "EditThenWriteBackIsRecovered", "EW", Close::Destroy, true,
            { "A=edited", "B=a much longer text than before", "C=text C" } },
        CloseCase { "EditAloneIsRecovered", "E", Close::DeleteContents, true,
            { "A=edited", "B=text B", "C=text C" } },
        CloseCase {
            "SealedWriteBackClosed", "WTWT", Close::Destroy, false, { "A=text A", "B=text B", "C=text C" } },
        CloseCase { "SealedWriteBackKilledOpensWhole", "WT", Close::Kill, false,
            { "A=text A", "B=a much longer text than before", "C=text C" } },
        CloseCase { "UnsealedWriteBackKilledIsRecovered", "W", Close::Kill, true,
            { "A=text A", "B=a much longer text than before", "C=text C" } },
        CloseCase { "SealedWriteBackThenEditIsRecovered", "WTE", Close::Destroy, true,
            { "A=edited", "B=a much longer text than before", "C=text C" } },
        CloseCase { "EditIsNotSealed", "EWT", Close::Kill, true,
            { "A=edited", "B=a much longer text than before", "C=text C" } }),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(BlockDocTest, IsDataChangedComparesFromTheNinthByte)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    CBlock read(GROW_RECORD);
    ASSERT_TRUE(doc.GetData(1, &read));
    CBlock same(GROW_RECORD);
    FillData(same, QStringLiteral("text B"));
    // The same text as the stored record counts as unchanged.
    EXPECT_FALSE(doc.IsDataChanged(&same));
    CBlock otherLead(GROW_RECORD); // the lead word field lies in the first eight bytes
    otherLead.SetStoring(true);
    otherLead.PutUint(0x00070003);
    otherLead.Put(QStringLiteral("text B"));
    EXPECT_FALSE(doc.IsDataChanged(&otherLead));
    CBlock changed(GROW_RECORD);
    FillData(changed, QStringLiteral("text b"));
    // A single different letter counts as a change, and so does a record one byte longer.
    EXPECT_TRUE(doc.IsDataChanged(&changed));
    CBlock longer(GROW_RECORD);
    FillData(longer, QStringLiteral("text BB"));
    EXPECT_TRUE(doc.IsDataChanged(&longer));
}

TEST_F(BlockDocTest, PutDataKeepsTheIdentityPairOfItsRow)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    CBlock read(GROW_RECORD);
    ASSERT_TRUE(doc.GetData(1, &read));
    DWORD id1[2];
    doc.GetRowId(id1[0], id1[1]);
    ASSERT_TRUE(doc.GetData(2, &read));
    DWORD id2[2];
    doc.GetRowId(id2[0], id2[1]);
    // The two rows carry different identity pairs.
    EXPECT_FALSE(id1[0] == id2[0] && id1[1] == id2[1]);

    doc.SetActiveRow(1); // the last row read is row 2
    ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("B2"), QStringLiteral("b2")));
    ASSERT_TRUE(doc.GetData(1, &read));
    DWORD now[2];
    doc.GetRowId(now[0], now[1]);
    // The replace keeps row 1's own pair, even though row 2 was the row read last.
    EXPECT_EQ(now[0], id1[0]);
    EXPECT_EQ(now[1], id1[1]);
}

TEST_F(BlockDocTest, FailedWritesLeaveFileAndRowsAsTheyWere)
{
    // Every write of an edit fails at each possible byte: the file keeps only whole
    // blocks and the document its rows and undo chain.
    MakeSaved(m_path);
    const QByteArray saved = ReadAll(m_path);
    qsizetype placeholderEnd = 0;
    {
        CTestDoc doc;
        auto file = std::make_unique<platform::MemFile>(saved, m_path);
        platform::MemFile* mem = file.get();
        ASSERT_TRUE(doc.OpenDocumentOnFile(std::move(file)));
        doc.SetActiveRow(1);
        ASSERT_TRUE(doc.InsertAtActive(2));
        // The file size after the placeholder insert alone, the first part of an add.
        placeholderEnd = mem->Data().size();
    }
    // The budget is the number of bytes allowed before writes start failing. It rises until the
    // add succeeds, and the cap stops a loop that would never end.
    for (int budget = 0;; ++budget) {
        ASSERT_LT(budget, 10000);
        auto file = std::make_unique<platform::MemFile>(saved, m_path);
        platform::MemFile* mem = file.get();
        CTestDoc doc;
        ASSERT_TRUE(doc.OpenDocumentOnFile(std::move(file)));
        const DWORD undo = doc.GetUndoPos();
        mem->FailWritesAfter(budget);
        doc.SetActiveRow(1);
        if (AddRow(doc, 2, QStringLiteral("N"), QStringLiteral("new"))) {
            // The add can only succeed once the budget exceeds the placeholder's bytes.
            EXPECT_GT(budget, placeholderEnd - saved.size());
            break;
        }
        // In every failure, the saved bytes stay intact as the start of the file.
        EXPECT_EQ(mem->Data().left(saved.size()), saved) << budget;
        // With four rows, the placeholder was written whole and only the store failed, so the file
        // ends exactly at the placeholder's end.
        if (doc.GetRowCount() == 4) {
            // The placeholder was whole; only the store failed. The page gives the row up.
            EXPECT_EQ(mem->Data().size(), placeholderEnd) << budget;
            doc.UndoInsert();
        } else {
            // Otherwise nothing at all was appended.
            EXPECT_EQ(mem->Data().size(), saved.size()) << budget;
        }
        EXPECT_EQ(Rows(doc), (Strings { "A=text A", "B=text B", "C=text C" })) << budget;
        EXPECT_EQ(doc.GetUndoPos(), undo) << budget;
        // -1 lifts the limit. The edit, save, reopen and undo that follow prove the file and the
        // undo chain intact.
        mem->FailWritesAfter(-1);
        doc.SetActiveRow(0);
        ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("A2"), QStringLiteral("a2"))) << budget;
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
        CTestDoc reopened;
        ASSERT_TRUE(reopened.OpenDocumentOnFile(std::make_unique<platform::MemFile>(mem->Data(), m_path)));
        EXPECT_EQ(Rows(reopened), (Strings { "A2=a2", "B=text B", "C=text C" })) << budget;
        ASSERT_TRUE(reopened.DoUndo());
        EXPECT_EQ(Rows(reopened), (Strings { "A=text A", "B=text B", "C=text C" })) << budget;
    }
}

TEST_F(BlockDocTest, AFailedSaveLeavesNoPartOfItsEndBlocks)
{
    MakeSaved(m_path);
    const QByteArray saved = ReadAll(m_path);
    for (int budget = 0;; ++budget) {
        ASSERT_LT(budget, 10000);
        auto file = std::make_unique<platform::MemFile>(saved, m_path);
        platform::MemFile* mem = file.get();
        CTestDoc doc;
        ASSERT_TRUE(doc.OpenDocumentOnFile(std::move(file)));
        doc.SetActiveRow(2);
        ASSERT_TRUE(ReplaceRow(doc, QStringLiteral("C2"), QStringLiteral("c2")));
        const QByteArray edited = mem->Data();
        mem->FailWritesAfter(budget);
        if (doc.OnSaveDocument(m_path))
            break;
        // A failed save leaves the file exactly as edited and the document modified. The retry
        // then succeeds and reopens without a prompt.
        EXPECT_EQ(mem->Data(), edited) << budget;
        EXPECT_TRUE(doc.IsModified());
        mem->FailWritesAfter(-1);
        ASSERT_TRUE(doc.OnSaveDocument(m_path)) << budget;
        CTestDoc reopened;
        m_prompt.Reset();
        ASSERT_TRUE(reopened.OpenDocumentOnFile(std::make_unique<platform::MemFile>(mem->Data(), m_path)));
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << budget;
        EXPECT_EQ(Rows(reopened), (Strings { "A=text A", "B=text B", "C2=c2" })) << budget;
    }
}

TEST_F(BlockDocTest, SelectionRangeNeverEndsOnTheEndRow)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    EXPECT_TRUE(doc.IsSingleSel());
    // After two extending steps from row 0, the active row is 2 but the range ends at row 1.
    ASSERT_TRUE(doc.ChangeSelectionNextRow(true, true));
    ASSERT_TRUE(doc.ChangeSelectionNextRow(true, true));
    EXPECT_EQ(doc.GetActiveRowIndex(), 2u);
    EXPECT_EQ(doc.GetFirstSelectedRow(), 0u);
    EXPECT_EQ(doc.GetLastSelectedRow(), 1u);
    // A further extension is refused.
    EXPECT_FALSE(doc.ChangeSelectionNextRow(true, false));
    ASSERT_TRUE(doc.ChangeSelectionToRow(1, false, true));
    // A plain move selects its row alone.
    EXPECT_EQ(doc.GetFirstSelectedRow(), 1u);
    EXPECT_EQ(doc.GetLastSelectedRow(), 1u);
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, true));
    EXPECT_FALSE(doc.ChangeSelectionNextRow(false, false));
}

// A view with unsaved edits that refuses to store them.
class StubbornView : public CBlockView
{
public:
    UINT GetViewType() const override { return VIEW_TYPE_ELEMENT; }
    void OnUpdate(CBlockView*, const CBlockHint* pHint) override
    {
        // Records the hinted row, or -1 when no hint is given.
        hints.push_back(pHint ? int(pHint->m_nRow) : -1);
    }
    bool HasUncommittedChanges() override { return true; }
    // CommitChanges reports the flag the test sets, while HasUncommittedChanges always says there
    // are edits.
    bool CommitChanges(bool) override { return commit; }
    bool commit = false;
    std::vector<int> hints;
};

TEST_F(BlockDocTest, AFailedCommitKeepsTheSelection)
{
    MakeSaved(m_path);
    CTestDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
    StubbornView view;
    doc.AddView(&view);
    doc.SetActiveView(&view);
    // While the commit fails, moves are refused and the active row stays at 0.
    EXPECT_FALSE(doc.ChangeSelectionToRow(1, false, true));
    EXPECT_FALSE(doc.ChangeSelectionNextRow(true, false));
    EXPECT_EQ(doc.GetActiveRowIndex(), 0u);
    view.commit = true;
    // Once the commit succeeds, the move goes through and the last hint names row 2.
    ASSERT_TRUE(doc.ChangeSelectionToRow(2, false, true));
    EXPECT_EQ(doc.GetActiveRowIndex(), 2u);
    ASSERT_FALSE(view.hints.empty());
    EXPECT_EQ(view.hints.back(), 2);
    // The view is detached first, because it was declared after the document and is destroyed
    // before it.
    doc.RemoveView(&view);
}

// A view with unsaved edits that stores them when asked.
class EditedView : public CBlockView
{
public:
    UINT GetViewType() const override { return VIEW_TYPE_ELEMENT; }
    void OnUpdate(CBlockView*, const CBlockHint*) override { }
    bool HasUncommittedChanges() override { return !stored; }
    bool CommitChanges(bool bYesNoOnly) override
    {
        // Records each argument it is called with.
        asked.push_back(bYesNoOnly);
        stored = true;
        return true;
    }
    bool stored = false;
    std::vector<bool> asked;
};

TEST_F(BlockDocTest, LeavingANewElementStoresItsEditsWhateverRowWasReadLast)
{
    // The row read last was deleted since: no row is "current", but the new
    // element's page has edits that a save or a close must not pass by.
    for (const bool bLeaveView : { true, false }) {
        SCOPED_TRACE(bLeaveView ? "LeaveView" : "LeaveSelection");
        MakeSaved(m_path);
        CTestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path, false));
        ASSERT_EQ(RowText(doc, 2), "text C");
        // Deleting C and then B leaves only A, and C, the row read last, is gone.
        for (const UINT nRow : { 2u, 1u }) {
            ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
            ASSERT_TRUE(doc.DeleteActiveSelection());
        }
        doc.SetActiveRow(doc.GetRowCount());
        // A new element at the end, giving two rows.
        ASSERT_TRUE(doc.InsertAtActive(1));
        ASSERT_EQ(doc.GetRowCount(), 2u);
        EditedView view;
        doc.AddView(&view);
        doc.SetActiveView(&view);
        EXPECT_TRUE(bLeaveView ? doc.LeaveView() : doc.LeaveSelection());
        // Exactly one commit request is made. LeaveView passes true and LeaveSelection passes
        // false.
        EXPECT_EQ(view.asked, std::vector<bool> { bLeaveView });
        doc.SetActiveView(nullptr);
        doc.RemoveView(&view);
    }
}

struct EstimateCase
{
    const char* name;
    // The number of steps.
    UINT count;
    // The time the first step took.
    std::int64_t firstStepMs;
    CProgressEstimate::Display expected;
};

class ProgressEstimateTest : public ::testing::TestWithParam<EstimateCase>
{
};

TEST_P(ProgressEstimateTest, Chooses)
{
    EXPECT_EQ(CProgressEstimate::Choose(GetParam().count, GetParam().firstStepMs), GetParam().expected);
}

// Counts up to 2 show nothing whatever the time. The other cases match an estimate of (count − 2)
// × first step, with 0 ms taken as 1: for example 10 × 51 = 510 goes past 500, while 10 × 50 = 500
// does not.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressEstimateTest,
    ::testing::Values(EstimateCase { "none_for_0", 0, 100000, CProgressEstimate::Display::None },
        EstimateCase { "none_for_1", 1, 100000, CProgressEstimate::Display::None },
        EstimateCase { "none_for_2", 2, 100000, CProgressEstimate::Display::None },
        EstimateCase { "dialog_above_2000", 3, 2001, CProgressEstimate::Display::Dialog },
        EstimateCase { "bar_at_2000", 3, 2000, CProgressEstimate::Display::StatusBar },
        EstimateCase { "bar_above_500", 12, 51, CProgressEstimate::Display::StatusBar },
        EstimateCase { "none_at_500", 12, 50, CProgressEstimate::Display::None },
        EstimateCase { "zero_time_counts_as_1ms", 1002, 0, CProgressEstimate::Display::StatusBar }),
    [](const ::testing::TestParamInfo<EstimateCase>& info) { return std::string(info.param.name); });

// A child process saves over and over (with compaction, and a copy beside it)
// and is killed at a random moment: the document's file always opens with one
// of the states it saved, and the copy is either absent or whole.
TEST_F(BlockDocTest, KillDuringSaveLeavesOldOrNewFile)
{
    MakeSaved(m_path);
    const QString copyPath = m_dir.filePath(QStringLiteral("copy.vek"));
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random(12345);
    for (int round = 0; round < 25; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // In the child, prompts are only logged, so nothing waits for an answer.
            platform::LogPrompt quiet;
            platform::SetPrompt(&quiet);
            CTestDoc doc;
            // The exit codes 2, 3 and 4 mark failures. _exit skips the exit handlers the child
            // inherited from the test process.
            if (!doc.OnOpenDocument(m_path, false))
                ::_exit(2);
            FixedHost host;
            host.name = copyPath;
            doc.SetHost(&host);
            // An endless loop of edits and saves: compaction on even rounds, and a copy every
            // fifth round.
            for (int i = 0;; ++i) {
                doc.SetActiveRow(static_cast<UINT>(i % 3));
                // Titles are kept, so the rows keep their A=, B= and C= prefixes.
                ReplaceRow(doc, doc.GetTitle(static_cast<UINT>(i % 3)), QStringLiteral("v%1").arg(i));
                doc.SetAlwaysDiscard(i % 2 == 0);
                if (!doc.OnSaveDocument(m_path))
                    ::_exit(3);
                if (i % 5 == 0 && !doc.OnFileSaveAs())
                    ::_exit(4);
            }
        }
        ::usleep(std::uniform_int_distribution<int>(2000, 60000)(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child must have died from the kill, not exited with one of its failure codes.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);

        m_prompt.Reset();
        m_prompt.Answer(platform::Button::Ok); // recovery, when the kill cut an append
        CTestDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path, false)) << round;
        const Strings rows = Rows(doc);
        ASSERT_EQ(rows.size(), 3u) << round;
        for (const std::string& row : rows)
            EXPECT_EQ(row.find("<unreadable>"), std::string::npos) << round;
        EXPECT_EQ(rows[0].substr(0, 2), "A=");
        EXPECT_EQ(rows[2].substr(0, 2), "C=");
        // No prompt means the file opened whole, so no .spec.vek.* file from a killed save may
        // remain.
        if (m_prompt.Log().isEmpty()) {
            // Opened whole: nothing a killed save of this file left is still beside it.
            const QStringList strays
                = QDir(m_dir.path())
                      .entryList(QStringList { QStringLiteral(".spec.vek.*") }, QDir::Files | QDir::Hidden);
            EXPECT_TRUE(strays.isEmpty()) << round << ": " << strays.join(u',').toStdString();
        }
        if (QFileInfo::exists(copyPath)) {
            CTestDoc copy;
            m_prompt.Reset();
            ASSERT_TRUE(copy.OnOpenDocument(copyPath, true)) << round;
            EXPECT_EQ(copy.GetRowCount(), 3u);
        }
        if (!m_prompt.Log().isEmpty()) {
            EXPECT_TRUE(m_prompt.Log()[0].question);
        }
        // Saving gives the next round a whole file to start from.
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
}

} // namespace
