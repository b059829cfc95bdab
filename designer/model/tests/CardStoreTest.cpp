// The document's card operations: names exact in case, copies under a free name, renaming the
// references of the data elements, the one-card clipboard block and the table around a row.
#include "VekDocTestUtil.h"

#include "designer/model/BlockDocClipboard.h"
#include "designer/model/CardClipboard.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementRecords.h"
#include "designer/model/HistoryItems.h"
#include "designer/model/TableItems.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <gtest/gtest.h>

#include <set>

using namespace vekdoctest;

namespace {

// Builds a caller-owned card with exactly one code entry holding iCode. After a read-back, the
// tests tell cards apart by that code, because names may differ only in case.
std::unique_ptr<CCardItems> Card(const char* pszName, int iCode)
{
    auto pCard = std::make_unique<CCardItems>();
    pCard->m_strName = QString::fromUtf8(pszName);
    pCard->m_strDescription = QStringLiteral("scale");
    pCard->m_arrCodes.emplace_back();
    pCard->m_arrCodes.back().m_iCode = iCode;
    return pCard;
}

// A question answering with card strCard, stored at nRow.
void AddCardQuestion(CVekDoc& doc, UINT nRow, const QString& strCard, int iType = RT_CARD)
{
    // InsertAtActive works from the active row, so nRow is selected first. SetTitle and PutData
    // then act on whichever row the insert leaves active.
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_DATA));
    // Initialize starts every field at its initial value. SetDataResponse then sets only the
    // response type, the card name and CARD_PICKONE.
    std::unique_ptr<CBlockItems> pItems = MakeElementRecord(ITEM_DATA);
    pItems->Initialize();
    ASSERT_TRUE(SetDataResponse(pItems.get(), { iType, strCard, CARD_PICKONE }));
    // The packed record goes into a storing block from position 0, so PutData receives the record
    // from its first byte.
    CBlock block;
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(pItems->PackData(&block));
    doc.SetTitle(QStringLiteral("Question"));
    ASSERT_TRUE(doc.PutData(&block));
}

// The stored type and card name of a row, read without looking the card up.
std::pair<int, QString> StoredCard(CVekDoc& doc, UINT nRow)
{
    CBlock block(GROW_RECORD);
    EXPECT_TRUE(doc.GetData(nRow, &block));
    block.SetPosition(0);
    CDataItems items;
    // With the card lookup switched off, ParseData keeps the stored name even when no card of that
    // name exists. The rename test needs this because its old card has already been deleted.
    items.SetFindCardOnRead(false);
    EXPECT_TRUE(items.ParseData(&block, false));
    return { items.m_iRespType, items.m_strCard };
}

class CardStoreTest : public ::testing::Test
{
protected:
    // m_prompt collects the message texts that the code under test shows, for comparison through
    // Texts(). m_scoped installs it for the test's lifetime. Members initialize in declaration
    // order, so m_prompt exists before m_scoped takes its address.
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

} // namespace

TEST_F(CardStoreTest, NamesAreExactInCaseAndADuplicateWritesNothing)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->PutCard(Card("Agree", 1).get(), false));
    // The file size before the duplicate is kept. An equal size afterwards shows that the refused
    // PutCard appended nothing.
    const qsizetype size = FileBytes(*pDoc).size();
    EXPECT_FALSE(pDoc->PutCard(Card("Agree", 2).get(), false));
    EXPECT_EQ(FileBytes(*pDoc).size(), size);
    // "agree" differs from "Agree" only in case, yet it is accepted as a separate card. The
    // "AGREE" lookup and the two codes below show that names are compared without folding case.
    ASSERT_TRUE(pDoc->PutCard(Card("agree", 3).get(), false));
    EXPECT_TRUE(pDoc->CardExists(QStringLiteral("agree")));
    EXPECT_FALSE(pDoc->CardExists(QStringLiteral("AGREE")));
    EXPECT_EQ(pDoc->GetCard(QStringLiteral("Agree"))->m_arrCodes.at(0).m_iCode, 1);
    EXPECT_EQ(pDoc->GetCard(QStringLiteral("agree"))->m_arrCodes.at(0).m_iCode, 3);
}

TEST_F(CardStoreTest, ACopyTakesCopySuffixesUntilItsNameIsFreeAndANewIndex)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->PutCard(Card("Agree", 1).get(), false));
    ASSERT_TRUE(pDoc->PutCard(Card("Agree Copy", 2).get(), false));
    // GetCard hands back a card object that PutCard may rename in place.
    std::unique_ptr<CCardItems> pCopy = pDoc->GetCard(QStringLiteral("Agree"));
    // With true, PutCard looks for a free name. "Agree" is taken, and so is "Agree Copy", so the
    // name grows to "Agree Copy Copy", which is written back into pCopy.
    ASSERT_TRUE(pDoc->PutCard(pCopy.get(), true));
    EXPECT_EQ(pCopy->m_strName, QStringLiteral("Agree Copy Copy"));
    // This is the third card in the document, and it is expected to carry index 14.
    EXPECT_EQ(pDoc->GetCardMap().at(QStringLiteral("Agree Copy Copy"))->GetIndex(), 14u);
    // The copy's write leaves the source card's stored code unchanged.
    EXPECT_EQ(pDoc->GetCard(QStringLiteral("Agree"))->m_arrCodes.at(0).m_iCode, 1);
}

TEST_F(CardStoreTest, DeletingTheHighestIndexThenAddingReusesIt)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->PutCard(Card("A", 1).get(), false));
    ASSERT_TRUE(pDoc->PutCard(Card("B", 2).get(), false));
    pDoc->DeleteCard(QStringLiteral("B"));
    ASSERT_TRUE(pDoc->PutCard(Card("C", 3).get(), false));
    // After B is deleted, C is expected at 13, one below the 14 a third card gets in the copy
    // test. C is the second card written here.
    EXPECT_EQ(pDoc->GetCardMap().at(QStringLiteral("C"))->GetIndex(), 13u);
}

// A card that keeps an index above the next free one (as one pasted from
// another specification does) is never overwritten by the new cards that
// count up to it.
TEST_F(CardStoreTest, NewCardsPassOverAnIndexAKeptCardHolds)
{
    auto pSource = NewDoc();
    for (const char* pszName : { "A", "B", "C" })
        ASSERT_TRUE(pSource->PutCard(Card(pszName, 9).get(), false));
    // C is the third card written to pSource, so its value is expected to be 14, the same as the
    // copy test's third card.
    std::unique_ptr<CCardItems> pKept = pSource->GetCard(QStringLiteral("C"));
    ASSERT_NE(pKept, nullptr);
    ASSERT_EQ(pKept->GetKind(), 14u);

    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("Kept"), QStringLiteral("label"), pKept.get()));
    const char* names[] = { "N1", "N2", "N3", "N4" };
    // Four new cards are written, so their indexes count up over the value the kept card already
    // holds.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(pDoc->PutCard(Card(names[i], i + 1).get(), false));
    std::set<UINT> indexes;
    for (const auto& [strName, pCard] : pDoc->GetCardMap())
        indexes.insert(pCard->GetIndex());
    // A set smaller than the map would mean two cards shared an index.
    EXPECT_EQ(indexes.size(), pDoc->GetCardMap().size());
    std::unique_ptr<CCardItems> pRead = pDoc->GetCard(QStringLiteral("Kept"));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_strName, QStringLiteral("C"));
    EXPECT_EQ(pRead->m_arrCodes.at(0).m_iCode, 9);
    // Each new card still reads back its own code, so none of them replaced another.
    for (int i = 0; i < 4; ++i) {
        pRead = pDoc->GetCard(QString::fromUtf8(names[i]));
        ASSERT_NE(pRead, nullptr) << names[i];
        EXPECT_EQ(pRead->m_arrCodes.at(0).m_iCode, i + 1) << names[i];
    }
}

TEST_F(CardStoreTest, RenameUpdatesOnlyCardQuestionsNamingTheOldCardExactly)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->PutCard(Card("Agree", 1).get(), false));
    ASSERT_TRUE(pDoc->PutCard(Card("agree", 2).get(), false));
    AddCardQuestion(*pDoc, 0, QStringLiteral("Agree"));
    AddCardQuestion(*pDoc, 1, QStringLiteral("agree"));
    AddCardQuestion(*pDoc, 2, QStringLiteral("Agree"));
    // The manager adds the card under its new name and deletes the old before renaming.
    std::unique_ptr<CCardItems> pCard = pDoc->GetCard(QStringLiteral("Agree"));
    pCard->m_strName = QStringLiteral("Consent");
    ASSERT_TRUE(pDoc->AddCard(pCard->m_strName, pCard->m_strDescription, pCard.get()));
    pDoc->DeleteCard(QStringLiteral("Agree"));
    // This clears the prompt texts from the setup steps, so only the rename's own message is
    // compared.
    m_prompt.Reset();

    // Rows 0 and 2 name "Agree" exactly, and row 1 names "agree". Only the exact matches change,
    // which gives the count of 2 in the message.
    ASSERT_TRUE(pDoc->ChangeCardName(QStringLiteral("Agree"), QStringLiteral("Consent")));
    EXPECT_EQ(StoredCard(*pDoc, 0), std::make_pair(int(RT_CARD), QStringLiteral("Consent")));
    EXPECT_EQ(StoredCard(*pDoc, 1), std::make_pair(int(RT_CARD), QStringLiteral("agree")));
    EXPECT_EQ(StoredCard(*pDoc, 2), std::make_pair(int(RT_CARD), QStringLiteral("Consent")));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("2 elements were updated") });
}

TEST_F(CardStoreTest, OneCardBlockIsTheRecordBehindItsLead)
{
    // Written from the layout: BD BD, 0xB107, DWORD length, lead word (index 0, version 2), name,
    // description, kind, physical flag, no items, no languages.
    const QByteArray record = fx::Lead(0, 2) + fx::Str("Agree") + fx::Str("Agreement") + fx::Int(CARD_CHECK)
        + fx::Int(1) + fx::Uint(0) + fx::Uint(0);
    const QByteArray expected = fx::Block(0xB107, record);
    // The header bytes are checked on their own first, so a layout mistake in the fx helpers shows
    // up separately from a CardBlock mismatch.
    ASSERT_EQ(expected.left(4), QByteArray::fromHex("BDBD07B1"));

    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    card.m_strDescription = QStringLiteral("Agreement");
    card.m_iKind = CARD_CHECK;
    card.m_iPhysical = 1;
    const QByteArray bytes = CCardClipboard::CardBlock(card);
    EXPECT_EQ(bytes, expected);
    // The block is the record plus the 8-byte header: the BD BD word, the type word and the length
    // DWORD.
    EXPECT_EQ(bytes.size(), record.size() + 8);

    std::unique_ptr<CCardItems> pRead = CCardClipboard::ReadCardBlock(expected);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->m_strName, QStringLiteral("Agree"));
    EXPECT_EQ(pRead->m_iKind, CARD_CHECK);
    // A length past the bytes there are, or another block type, reads nothing.
    QByteArray longer = expected;
    // Byte 4 is the low byte of the length DWORD. Adding one makes the stated length one byte
    // longer than the data present.
    longer[4] = static_cast<char>(longer[4] + 1);
    EXPECT_EQ(CCardClipboard::ReadCardBlock(longer), nullptr);
    QByteArray other = expected;
    // Byte 2 is the low byte of the type word, so this turns the block into another type.
    other[2] = 0x08;
    EXPECT_EQ(CCardClipboard::ReadCardBlock(other), nullptr);
}

TEST_F(CardStoreTest, CopiedCardTravelsUnderItsOwnFormat)
{
    CMemClipboard clip;
    // SetBlockClipboard returns the clipboard it replaces. The test routes copy and paste through
    // the in-memory clip and puts the previous clipboard back at the end.
    CBlockClipboard* pPrevious = SetBlockClipboard(&clip);
    CCardItems card;
    card.m_strName = QStringLiteral("Agree");
    ASSERT_TRUE(CCardClipboard::CopyCard(card));
    EXPECT_TRUE(CCardClipboard::HasCard());
    ASSERT_TRUE(clip.GetMimeData()->hasFormat(QString::fromLatin1(RESPONSE_CARD_MIME)));
    EXPECT_EQ(
        clip.GetMimeData()->data(QString::fromLatin1(RESPONSE_CARD_MIME)), CCardClipboard::CardBlock(card));
    std::unique_ptr<CCardItems> pPasted = CCardClipboard::PasteCard();
    ASSERT_NE(pPasted, nullptr);
    EXPECT_EQ(pPasted->m_strName, QStringLiteral("Agree"));
    SetBlockClipboard(pPrevious);
}

TEST_F(CardStoreTest, ActiveTableIsFoundOnlyForARowInsideATable)
{
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(pDoc->InsertAtActive(ITEM_DATA));
    // The single data row is not in any table, so no table record is returned.
    EXPECT_EQ(pDoc->ReadActiveTable(), nullptr);

    // A table over the row after it.
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(pDoc->InsertAtActive(ITEM_TABLE));
    std::unique_ptr<CElementItems> pTable = pDoc->NewElementItems(ITEM_TABLE, false);
    auto* p = static_cast<CTableItems*>(pTable.get());
    // This gives the table one language. Init(1) sizes the category's per-language entries to
    // match, as Init(2) does for two entries in the other test file.
    p->Process(0x0409);
    CTableItem cat;
    cat.Init(1);
    cat.m_chSuffix = QLatin1Char('M');
    p->m_arrItems.push_back(cat);
    p->m_nElements = 1;
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(pTable->PackData(&block));
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(0, false, false));
    pDoc->SetTitle(QStringLiteral("Table"));
    ASSERT_TRUE(pDoc->PutData(&block));
    // With ROW_IN_TABLE set through this call, row 1 is expected to count as inside the table
    // stored at row 0. ReadActiveTable on row 1 then returns that record with its 'M' category.
    pDoc->SetDataWord(0, 1, ROW_IN_TABLE);
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(1, false, false));
    ASSERT_TRUE(pDoc->IsInTable(1));
    std::unique_ptr<CTableItems> pFound = pDoc->ReadActiveTable();
    ASSERT_NE(pFound, nullptr);
    ASSERT_EQ(pFound->m_arrItems.size(), 1u);
    EXPECT_EQ(pFound->m_arrItems[0].m_chSuffix, QLatin1Char('M'));
}

TEST_F(CardStoreTest, AnnotationRecordHoldsTheUserAndTheTextButNotTheTitle)
{
    CHistoryItems items;
    items.m_strTitle = QStringLiteral("Review");
    items.m_strUser = QStringLiteral("Ann");
    items.m_strAnnotation = QStringLiteral("Checked");
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(items.PackData(&block));
    const QByteArray packed(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
    // The packed annotation holds the lead word, the user and the text. The title set above is not
    // written.
    EXPECT_EQ(packed, fx::Lead(12, 1) + fx::Str("Ann") + fx::Str("Checked"));

    // Appended as a change-history comment, which marks the document changed and says so.
    auto pDoc = NewDoc();
    // Clearing the flag first means IsModified afterwards shows that AddAnnotation set it.
    pDoc->SetModifiedFlag(false);
    EXPECT_TRUE(CanAnnotate(*pDoc, true));
    EXPECT_FALSE(CanAnnotate(*pDoc, false));
    ASSERT_TRUE(AddAnnotation(*pDoc, items));
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("Annotation was added to Change History.") });
    EXPECT_TRUE(FileBytes(*pDoc).contains(QByteArray("Checked")));
    // Once the document is set to always discard, CanAnnotate refuses even with true.
    pDoc->SetAlwaysDiscard(true);
    EXPECT_FALSE(CanAnnotate(*pDoc, true));
}
