// A response card whose record cannot be read: it leaves the card map without a message, the data elements
// that answer with it fall back to a type of their own, and nothing is written to the file.
#include "VekDocTestUtil.h"

#include "common/Block.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementRecords.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vekdoctest;

namespace {

// How the card's record is made unreadable.
enum class Damage {
    NoRecord, // the card's entry points at no block
    NotABlock, // the bytes at the entry are no block lead
    DoesNotParse, // a block of the right type whose record is cut short
};

struct Case
{
    const char* pszName;
    Damage damage;
};

class UnreadableCardTest : public ::testing::TestWithParam<Case>
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

std::unique_ptr<CCardItems> Card(const char* pszName)
{
    auto pCard = std::make_unique<CCardItems>();
    pCard->m_strName = QString::fromUtf8(pszName);
    pCard->m_iKind = CARD_PICKONE;
    pCard->m_arrCodes.emplace_back();
    pCard->m_arrCodes.back().m_iCode = 1;
    return pCard;
}

// A question at nRow answering with the pick-one card strCard.
void AddCardQuestion(CVekDoc& doc, UINT nRow, const QString& strCard)
{
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(ITEM_DATA));
    std::unique_ptr<CBlockItems> pItems = MakeElementRecord(ITEM_DATA);
    pItems->Initialize();
    ASSERT_TRUE(SetDataResponse(pItems.get(), { RT_CARD, strCard, CARD_PICKONE }));
    CBlock block;
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(pItems->PackData(&block));
    doc.SetTitle(QStringLiteral("Question"));
    ASSERT_TRUE(doc.PutData(&block));
}

void Overwrite(CVekDoc& doc, DWORD dwOffset, const QByteArray& bytes)
{
    ASSERT_TRUE(doc.GetFile()->Seek(dwOffset));
    ASSERT_TRUE(doc.GetFile()->Write(bytes.constData(), bytes.size()));
}

// A block lead: magic, type, data length.
QByteArray Lead(WORD wMagic, WORD wType, DWORD dwLength)
{
    QByteArray out(static_cast<qsizetype>(BLOCK_LEAD_SIZE), '\0');
    auto put = [&](int nAt, DWORD dw, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            out[nAt + i] = static_cast<char>((dw >> (8 * i)) & 0xFF);
    };
    put(0, wMagic, 2);
    put(2, wType, 2);
    put(4, dwLength, 4);
    return out;
}

} // namespace

TEST_P(UnreadableCardTest, LeavesTheMapQuietlyAndItsElementsFallBack)
{
    const Case& c = GetParam();
    auto pDoc = NewDoc();
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("A"), QStringLiteral("kept"), Card("A").get()));
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("B"), QStringLiteral("lost"), Card("B").get()));
    AddCardQuestion(*pDoc, 0, QStringLiteral("B"));
    AddCardQuestion(*pDoc, 1, QStringLiteral("B"));
    const UINT nIndex = pDoc->GetCardMap().at(QStringLiteral("B"))->GetIndex();
    ASSERT_EQ(nIndex, AUX_FIRST_CARD + 1);
    ASSERT_EQ(pDoc->GetNextCardIndex(), nIndex + 1);
    const DWORD dwOffset = pDoc->GetAuxDirectory().GetAt(static_cast<int>(nIndex))->m_dwOffset;
    ASSERT_NE(dwOffset, 0u);
    switch (c.damage) {
    case Damage::NoRecord:
        pDoc->GetAuxDirectory().GetAt(static_cast<int>(nIndex))->m_dwOffset = 0;
        break;
    case Damage::NotABlock:
        Overwrite(*pDoc, dwOffset, Lead(0, BT_AUX_BLOCK, 0));
        break;
    case Damage::DoesNotParse:
        Overwrite(*pDoc, dwOffset, Lead(BLOCK_LEAD_MAGIC, BT_AUX_BLOCK, 0));
        break;
    }
    pDoc->SetModifiedFlag(false);
    const QByteArray before = FileBytes(*pDoc);

    // The first element that asks for the card drops it from the map and
    // falls back to a pick-one list; the second finds no card at all.
    for (UINT nRow : { 0u, 1u }) {
        SCOPED_TRACE(nRow);
        std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(nRow);
        auto* pData = dynamic_cast<CDataItems*>(pItems.get());
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_iRespType, RT_PICKONE);
        EXPECT_TRUE(pData->m_strCard.isEmpty());
        EXPECT_FALSE(pDoc->CardExists(QStringLiteral("B")));
    }
    EXPECT_EQ(pDoc->GetCard(QStringLiteral("B")), nullptr);
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(QLatin1Char('|')).toStdString();

    // A deletion of the card with the highest index: the index is free again.
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(pDoc->GetNextCardIndex(), nIndex);
    EXPECT_TRUE(pDoc->CardExists(QStringLiteral("A")));
    ASSERT_NE(pDoc->GetCard(QStringLiteral("A")), nullptr);
    // Reading wrote nothing: the lost card's block stays in the file, unreferenced.
    EXPECT_EQ(FileBytes(*pDoc), before);
}

INSTANTIATE_TEST_SUITE_P(Damages, UnreadableCardTest,
    ::testing::Values(Case { "NoRecord", Damage::NoRecord }, Case { "NotABlock", Damage::NotABlock },
        Case { "DoesNotParse", Damage::DoesNotParse }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.pszName); });
