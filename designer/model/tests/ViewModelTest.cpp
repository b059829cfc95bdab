// The plain classes behind the specification's views: row arithmetic, the commit decision with a fake
// element view, and the response cards on the clipboard (format 515).
#include "common/Block.h"
#include "designer/model/BlockCommit.h"
#include "designer/model/BlockDocClipboard.h"
#include "designer/model/BlockRowMetrics.h"
#include "designer/model/CardClipboard.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QMimeData>

#include <gtest/gtest.h>

using namespace vekdoctest;

namespace {

// ---- row arithmetic ----

TEST(BlockRowMetricsTest, LastViewableRowFollowsTheRowHeight)
{
    // The expected values match floor(2147483647 / height) - 1: 2147483647 / 30 rounds down to
    // 71582788, and one less is 71582787. A height of 2^29 gives 3 - 1 = 2, and a zero height
    // yields 0.
    EXPECT_EQ(CBlockRowMetrics::LastViewableRow(30), 71582787u);
    EXPECT_EQ(CBlockRowMetrics::LastViewableRow(1 << 29), 2u);
    EXPECT_EQ(CBlockRowMetrics::LastViewableRow(0), 0u);
    // Row 2 is the last viewable row for a height of 2^29, so row 2 is within the limit and row 3
    // is past it.
    EXPECT_FALSE(CBlockRowMetrics::IsPastLimit(2, 1 << 29));
    EXPECT_TRUE(CBlockRowMetrics::IsPastLimit(3, 1 << 29));
    // Without the flag the row is twice the given height, so 13 gives 26. With the flag it stays
    // 13.
    EXPECT_EQ(CBlockRowMetrics::RowHeight(13, false), 26);
    EXPECT_EQ(CBlockRowMetrics::RowHeight(13, true), 13);
    // PageCount rounds up and never returns zero: 0 rows still make one page, and 21 rows at 10
    // per page make 3.
    EXPECT_EQ(CBlockRowMetrics::PageCount(0, 10), 1u);
    EXPECT_EQ(CBlockRowMetrics::PageCount(21, 10), 3u);
}

TEST(BlockRowMetricsTest, KeysMoveInsideTheRows)
{
    using Key = CBlockRowMetrics::Key;
    // One key press: the key, the active row before it, the row count, and the row it must land
    // on.
    struct Row
    {
        Key key;
        UINT nActive;
        UINT nCount;
        UINT nExpected;
    };
    const Row rows[] = {
        { Key::Home, 5, 10, 0 },
        { Key::End, 0, 10, 9 },
        { Key::Up, 0, 10, 0 },
        { Key::Up, 4, 10, 3 },
        { Key::Down, 9, 10, 9 },
        { Key::Down, 3, 10, 4 },
        { Key::PageDown, 3, 10, 7 },
        { Key::PageDown, 8, 10, 9 },
        { Key::PageUp, 3, 10, 0 },
        { Key::PageUp, 9, 10, 5 },
        { Key::End, 0, 0, 0 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.key));
        // The page size is 4. PageDown from 3 gives 7, and from 8 it stops at the last row, 9.
        // PageUp from 9 gives 5, and from 3 it stops at 0. With no rows, End gives 0.
        EXPECT_EQ(CBlockRowMetrics::TargetRow(r.key, r.nActive, r.nCount, 4), r.nExpected);
    }
}

// ---- the commit decision ----

// An element view whose pages hold one UINT, stored after a lead word.
class FakeCommitView : public CBlockCommitView
{
public:
    // Clearing m_bValid makes the page refuse its data at the validation step.
    bool UpdateData() override { return m_bValid; }
    // Writes a lead word and then m_nValue, the layout that StoredValue reads back.
    bool PackData(CBlock* pBlock) override
    {
        pBlock->PutDword(0x00030001);
        pBlock->PutUint(m_nValue);
        return true;
    }
    QString GetRowTitle() override { return QStringLiteral("Edited"); }
    bool IsNewInsertion() const override { return m_bNew; }
    // These only count calls, so the tests can check how often the commit code invoked them.
    void OnInsertDropped() override { ++m_nDropped; }
    void OnRefused() override { ++m_nRefused; }

    // 7 is the value the first commit of each test stores, so a view left at 7 packs the same
    // bytes as the stored record.
    UINT m_nValue = 7;
    bool m_bValid = true;
    bool m_bNew = false;
    int m_nDropped = 0;
    int m_nRefused = 0;
};

// Reads the record of row nRow from its start, skips the lead word, and returns the UINT after it.
// Each read is also checked as an expectation.
UINT StoredValue(CVekDoc& doc, UINT nRow)
{
    CBlock block;
    EXPECT_TRUE(doc.GetData(nRow, &block));
    block.SetStoring(false);
    block.SetPosition(0);
    DWORD dwLead = 0;
    UINT n = 0;
    EXPECT_TRUE(block.GetDword(dwLead));
    EXPECT_TRUE(block.GetUint(n));
    return n;
}

TEST(BlockCommitTest, TheThreeFormsStoreAskAndRefuseAsTheyShould)
{
    // Columns: whether to ask, whether Cancel is offered, the scripted answer (None means no
    // answer is queued), whether the view's value differs, the expected result, whether a prompt
    // appears, its button set, and the value stored afterwards.
    struct Row
    {
        const char* name;
        bool bAsk;
        bool bAllowCancel;
        platform::Button answer;
        bool bChanged;
        bool bResult;
        bool bAsked;
        platform::Buttons buttons;
        UINT nStored;
    };
    // Asking with cancel shows Yes/No/Cancel, and without cancel Yes/No. When bAsk is false the
    // value is stored silently. An unchanged view stores nothing and asks nothing, even when told
    // to ask.
    const Row rows[] = {
        { "unchanged", true, true, platform::Button::Yes, false, true, false, platform::Buttons::Ok, 7 },
        { "ok silently", false, false, platform::Button::None, true, true, false, platform::Buttons::Ok, 9 },
        { "leave yes", true, false, platform::Button::Yes, true, true, true, platform::Buttons::YesNo, 9 },
        { "leave no", true, false, platform::Button::No, true, true, true, platform::Buttons::YesNo, 7 },
        { "move yes", true, true, platform::Button::Yes, true, true, true, platform::Buttons::YesNoCancel,
            9 },
        { "move no", true, true, platform::Button::No, true, true, true, platform::Buttons::YesNoCancel, 7 },
        { "move cancel", true, true, platform::Button::Cancel, true, false, true,
            platform::Buttons::YesNoCancel, 7 },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        platform::ScriptedPrompt prompt;
        platform::ScopedPrompt scoped(&prompt);
        auto pDoc = NewDoc();
        // The inserted skip element is row 0. The silent commit below stores 7 into it, so every
        // case starts from the same record.
        ASSERT_TRUE(pDoc->InsertAtActive(ITEM_SKIP));
        FakeCommitView stored;
        ASSERT_TRUE(CBlockCommit::MaybeCommitDirtyBlock(*pDoc, stored, false, false));
        ASSERT_EQ(StoredValue(*pDoc, 0), 7u);
        FakeCommitView view;
        view.m_nValue = r.bChanged ? 9 : 7;
        if (r.answer != platform::Button::None)
            prompt.Answer(r.answer);
        // The record counter moves only when a record is stored, which the check after the call
        // ties to a stored 9.
        const UINT nCounter = pDoc->GetRecordCounter();
        EXPECT_EQ(CBlockCommit::MaybeCommitDirtyBlock(*pDoc, view, r.bAsk, r.bAllowCancel), r.bResult);
        ASSERT_EQ(prompt.Log().size(), r.bAsked ? 1 : 0);
        if (r.bAsked) {
            EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Save changes?"));
            EXPECT_EQ(prompt.Log()[0].buttons, r.buttons);
        }
        EXPECT_EQ(StoredValue(*pDoc, 0), r.nStored);
        EXPECT_EQ(pDoc->GetRecordCounter() != nCounter, r.nStored == 9);
        // Only a Cancel answer makes the commit refuse, and the refusal reaches the view through
        // OnRefused.
        EXPECT_EQ(view.m_nRefused, r.answer == platform::Button::Cancel ? 1 : 0);
        if (r.nStored == 9) {
            // A stored commit also takes the row title from the view.
            EXPECT_EQ(pDoc->GetTitle(0), QStringLiteral("Edited"));
        }
    }
}

TEST(BlockCommitTest, NoOnANewElementRemovesItsRowAndLeavesNothingToUndo)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->InsertAtActive(ITEM_SKIP));
    // The new document has one row, and the insertion makes two.
    ASSERT_EQ(pDoc->GetRowCount(), 2u);
    FakeCommitView view;
    view.m_bNew = true;
    prompt.Answer(platform::Button::No);
    // Answering No for a new insertion still returns true. It drops the inserted row, calls
    // OnInsertDropped once and leaves no undo step.
    EXPECT_TRUE(CBlockCommit::MaybeCommitDirtyBlock(*pDoc, view, true, false));
    EXPECT_EQ(pDoc->GetRowCount(), 1u);
    EXPECT_EQ(view.m_nDropped, 1);
    EXPECT_FALSE(pDoc->CanUndo());
}

TEST(BlockCommitTest, ARefusedPageKeepsTheUserThereWithoutAsking)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->InsertAtActive(ITEM_SKIP));
    FakeCommitView stored;
    ASSERT_TRUE(CBlockCommit::MaybeCommitDirtyBlock(*pDoc, stored, false, false));
    FakeCommitView view;
    view.m_nValue = 9;
    view.m_bValid = false;
    // An invalid page returns false before any prompt, so the stored 7 stays and nothing is asked,
    // even though the view holds 9.
    EXPECT_FALSE(CBlockCommit::MaybeCommitDirtyBlock(*pDoc, view, true, true));
    EXPECT_TRUE(prompt.Log().isEmpty());
    EXPECT_EQ(StoredValue(*pDoc, 0), 7u);
}

// ---- response cards on the clipboard ----

// The card record "Agree" as its layout gives it: name, description, kind,
// physical card, no items, no languages.
QByteArray CardRecord(const char* pszDescription, std::uint16_t nIndex = 12)
{
    // Lead(nIndex, 2) starts the record. Then come the name and description strings, two Ints for
    // kind and physical card, and two zero Uints for the empty item and language lists.
    return fx::Lead(nIndex, 2) + fx::Str("Agree") + fx::Str(pszDescription) + fx::Int(0) + fx::Int(0)
        + fx::Uint(0) + fx::Uint(0);
}

void AddCard(CVekDoc& doc, const char* pszDescription)
{
    CBlock block;
    // The record is parsed through CCardItems, so the card added is the one that this byte layout
    // describes.
    fx::Load(block, CardRecord(pszDescription));
    CCardItems card;
    ASSERT_TRUE(card.ParseData(&block, false));
    ASSERT_TRUE(doc.AddCard(card.m_strName, card.m_strDescription, &card));
}

// A data element that answers with the card.
void AddCardQuestion(CVekDoc& doc, UINT nRow)
{
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_DATA));
    // The response record is built with the element's own record class and packed. It is then
    // stored under the row just inserted at nRow, with the title "Question".
    std::unique_ptr<CBlockItems> pItems = MakeElementRecord(ITEM_DATA);
    pItems->Initialize();
    ASSERT_TRUE(SetDataResponse(pItems.get(), { RT_CARD, QStringLiteral("Agree"), CARD_PICKONE }));
    CBlock block;
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(pItems->PackData(&block));
    doc.SetTitle(QStringLiteral("Question"));
    ASSERT_TRUE(doc.PutData(&block));
}

class CardClipboardTest : public ::testing::Test
{
protected:
    // Each test runs against an in-memory clipboard, and the one installed before is put back
    // afterwards.
    void SetUp() override { m_pPrevious = SetBlockClipboard(&m_clip); }
    void TearDown() override { SetBlockClipboard(m_pPrevious); }

    static QByteArray Payload(const QByteArray& card, std::uint32_t nCount = 1)
    {
        // A paste payload: the card count as four little-endian bytes, followed by each card
        // record wrapped as a 0xB107 block.
        return fx::Le(nCount, 4) + fx::Block(0xB107, card);
    }
    static std::unique_ptr<QMimeData> Mime(const QByteArray& payload)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(QString::fromLatin1(RESPONSE_CARDS_MIME), payload);
        return data;
    }

    CMemClipboard m_clip;
    CBlockClipboard* m_pPrevious = nullptr;
    platform::ScriptedPrompt m_prompt;
    // m_prompt is declared before m_scoped, so it is built first and outlives the scope that
    // installs it.
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(CardClipboardTest, CopiedRowsCarryTheirCardInTheDocumentedBytes)
{
    auto pDoc = NewDoc();
    AddCard(*pDoc, "Agreement");
    AddCardQuestion(*pDoc, 0);
    AddCardQuestion(*pDoc, 1);
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(1, true, false));
    ASSERT_TRUE(pDoc->DoCopy());
    std::vector<QByteArray> cards;
    // Collect gathers the cards used by rows 0 to 1. Both rows name "Agree", so the card appears
    // once.
    ASSERT_TRUE(CCardClipboard::Collect(*pDoc, 0, 1, cards));
    ASSERT_EQ(cards.size(), 1u) << "a card two rows use goes once";
    // The cards are added beside what DoCopy placed, as the row format check below confirms.
    ASSERT_TRUE(CCardClipboard::AddToClipboard(cards));

    const QMimeData* pData = m_clip.GetMimeData();
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->data(QString::fromLatin1(RESPONSE_CARDS_MIME)), Payload(CardRecord("Agreement")));
    // The rows stay beside the cards.
    EXPECT_TRUE(pData->hasFormat(QString::fromLatin1(BLOCK_ROWS_MIME)));
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
}

TEST_F(CardClipboardTest, PasteAddsAMissingCardAndKeepsAnExistingOneWith3076)
{
    auto pWithout = NewDoc();
    QStringList added;
    // Paste reports the names it added through the list argument. The card arrives with the
    // description from the payload.
    EXPECT_TRUE(CCardClipboard::Paste(*pWithout, Mime(Payload(CardRecord("Agreement"))).get(), &added));
    EXPECT_EQ(added, QStringList { QStringLiteral("Agree") });
    ASSERT_TRUE(pWithout->CardExists(QStringLiteral("Agree")));
    EXPECT_EQ(pWithout->GetCard(QStringLiteral("Agree"))->m_strDescription, QStringLiteral("Agreement"));
    EXPECT_TRUE(m_prompt.Texts().isEmpty());

    auto pWith = NewDoc();
    AddCard(*pWith, "Own scale");
    added.clear();
    // An existing card of the same name wins: its description stays, nothing is reported as added,
    // and one message names the card.
    EXPECT_TRUE(CCardClipboard::Paste(*pWith, Mime(Payload(CardRecord("Agreement"))).get(), &added));
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(pWith->GetCard(QStringLiteral("Agree"))->m_strDescription, QStringLiteral("Own scale"));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList {
            QStringLiteral("Unable to copy response card \"Agree\" from source questionnaire because "
                           "response card already exists.") });
}

TEST_F(CardClipboardTest, ATruncatedOrLyingPayloadAddsNothing)
{
    const QByteArray good = Payload(CardRecord("Agreement"));
    QByteArray wrongType = good;
    wrongType[6] = 0x06; // 0xB106, a row header
    QByteArray longer = good;
    longer[8] = static_cast<char>(longer[8] + 1); // a length past the end
    QByteArray zeroLength = fx::Le(1, 4) + fx::Block(0xB107, {});
    struct Row
    {
        const char* name;
        QByteArray payload;
    };
    // Each row damages the good payload in one way: shortened data, a count that does not match
    // the blocks, another block type, a length past the end or zero, trailing data, or a second
    // block that does not parse.
    const Row rows[] = {
        { "truncated", good.left(good.size() - 1) },
        { "count short", good.left(3) },
        { "count too high", fx::Le(2, 4) + good.mid(4) },
        { "count huge", fx::Le(0xFFFFFFFF, 4) + good.mid(4) },
        { "wrong block type", wrongType },
        { "length too long", longer },
        { "zero length", zeroLength },
        { "bytes after the cards", good + QByteArray("X") },
        { "a second card that does not read",
            fx::Le(2, 4) + good.mid(4) + fx::Block(0xB107, QByteArray(6, 'z')) },
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto pDoc = NewDoc();
        // A failed paste must add no card at all, not even the first good card of the last case,
        // and must show no message.
        EXPECT_FALSE(CCardClipboard::Paste(*pDoc, Mime(r.payload).get()));
        EXPECT_TRUE(pDoc->GetCardMap().empty());
        EXPECT_TRUE(m_prompt.Texts().isEmpty());
    }
    // Slack zero bytes of a Windows copy are accepted.
    auto pDoc = NewDoc();
    // Trailing zero bytes are tolerated, while the trailing "X" above is rejected.
    EXPECT_TRUE(CCardClipboard::Paste(*pDoc, Mime(good + QByteArray(3, '\0')).get()));
    EXPECT_TRUE(pDoc->CardExists(QStringLiteral("Agree")));
}

TEST_F(CardClipboardTest, ARecordThatDoesNotParseStopsTheCollectionWith18967)
{
    auto pDoc = NewDoc();
    // Row 0 is a data element whose record holds only one UINT, so it does not parse as a data
    // element. Collect fails and shows the dictionary message.
    AddRow(*pDoc, 0, ITEM_DATA, 5);
    std::vector<QByteArray> cards;
    EXPECT_FALSE(CCardClipboard::Collect(*pDoc, 0, 0, cards));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("An error occurred while reading the variable dictionary.") });
}

} // namespace
