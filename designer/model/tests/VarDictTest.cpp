// Tests of the variable dictionary: the packed form with gaps, the file-version field, namesakes, new names
// and a damaged dictionary.
#include "designer/model/VarDict.h"
#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace {

// Value fields as the layout gives them: WORD tag, WORD length, little-endian value.
class Fixture : public fx::FieldChain<Fixture>
{
};

// One entry's fields after its index: name, question number, element, index,
// width, second size, type, special, translated number, sub-variables.
Fixture Entry(const QByteArray& name, UINT nIndex, UINT nSubs = 0)
{
    // Name, "Q" + name, element 7, the index, width 4, second size 0, type 0x1001, special -1, "T"
    // + name and the sub count, then sub indexes from 10: nSubs 2 gives 10 and 11.
    Fixture f;
    f.S(name).S("Q" + name).U(7).U(nIndex).U(4).U(0).I(0x1001).I(-1).S("T" + name).U(nSubs);
    for (UINT i = 0; i < nSubs; ++i)
        f.U(10 + i);
    return f;
}

struct BlockOf
{
    // The bytes are written in storing mode and the block rewound to 0, so ParseDict reads from
    // the start.
    explicit BlockOf(const QByteArray& bytes)
    {
        block.SetStoring(true);
        block.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
        block.SetPosition(0);
    }
    CBlock block;
};

// The dictionary packed into a fresh block, taken up to its data length for a byte-for-byte
// comparison.
QByteArray Packed(const CVarDict& dict)
{
    CBlock block;
    block.SetPosition(0);
    dict.PackDict(&block);
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

class VarDictTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(VarDictTest, StoredIndexesReadBackWithNullsInTheGaps)
{
    // Count 4, then only entries 0 and 3, each as index, fields and a trailing question-number
    // integer of 1, so slots 1 and 2 are gaps.
    const QByteArray stored = Fixture()
                                  .U(4)
                                  .U(0)
                                  .Bytes(Entry("AGE", 0, 2).Data())
                                  .U(1)
                                  .U(3)
                                  .Bytes(Entry("SEX", 3).Data())
                                  .U(1)
                                  .Data();
    // A value after the dictionary shows ParseDict stops exactly at its end: 77 is what is read
    // next.
    BlockOf b(stored + Fixture().U(77).Data());
    CVarDict dict;
    // At version 2 each entry ends with the question-number integer, read into m_nQNum.
    dict.SetVersion(2);
    ASSERT_TRUE(dict.ParseDict(&b.block));
    UINT nNext = 0;
    ASSERT_TRUE(b.block.GetUint(nNext));
    EXPECT_EQ(nNext, 77u);

    ASSERT_EQ(dict.GetSize(), 4u);
    EXPECT_EQ(dict.GetVar(1), nullptr);
    EXPECT_EQ(dict.GetVar(2), nullptr);
    CVarItems* pAge = dict.GetVar(0);
    ASSERT_NE(pAge, nullptr);
    EXPECT_EQ(pAge->m_strQNum, QStringLiteral("QAGE"));
    EXPECT_EQ(pAge->m_strQNumTrans, QStringLiteral("TAGE"));
    EXPECT_EQ(pAge->m_nElem, 7u);
    EXPECT_EQ(pAge->m_nWidth, 4u);
    EXPECT_EQ(pAge->m_iType, 0x1001);
    EXPECT_EQ(pAge->m_iSpecial, -1);
    EXPECT_EQ(pAge->m_arrSubs, (std::vector<UINT> { 10, 11 }));
    EXPECT_EQ(pAge->m_nQNum, 1u);
    EXPECT_EQ(dict[QStringLiteral("SEX")], dict.GetVar(3));
    // Packing writes the stored bytes back exactly, gaps included.
    EXPECT_EQ(Packed(dict), stored);
    EXPECT_TRUE(m_prompt.Log().isEmpty());

    // Every cut of the packed form is refused and leaves nothing behind.
    for (qsizetype n = 0; n < stored.size(); ++n) {
        // Every shorter prefix, from empty up, must be refused with nothing left in the
        // dictionary.
        BlockOf cut(stored.left(n));
        CVarDict partial;
        EXPECT_FALSE(partial.ParseDict(&cut.block)) << n;
        EXPECT_EQ(partial.GetSize(), 0u) << n;
        EXPECT_FALSE(partial.Lookup(QStringLiteral("AGE"))) << n;
    }
}

TEST_F(VarDictTest, VersionOneEntryGainsTheQuestionNumberIntegerAtVersionTwo)
{
    // Without the translated question number, which older entries may lack.
    const QByteArray v1 = Fixture().Old("A").Old("Q1").U(0).U(0).U(8).U(0).I(0x1002).I(-1).U(0).Data();
    BlockOf b(Fixture().U(1).U(0).Bytes(v1).Data());
    CVarDict dict;
    dict.SetVersion(1);
    ASSERT_TRUE(dict.ParseDict(&b.block));
    ASSERT_NE(dict.GetVar(0), nullptr);
    EXPECT_TRUE(dict.GetVar(0)->m_strQNumTrans.isEmpty());

    // Packed at version 2, the entry gains an empty translated number and a trailing 0
    // question-number integer.
    dict.SetVersion(2);
    const QByteArray expected
        = Fixture().U(1).U(0).S("A").S("Q1").U(0).U(0).U(8).U(0).I(0x1002).I(-1).S("").U(0).U(0).Data();
    EXPECT_EQ(Packed(dict), expected);
}

TEST_F(VarDictTest, EntriesOfOneNameFormTheNamesakeChain)
{
    CVarDict dict;
    auto* pFirst = new CVarItems;
    pFirst->m_strName = QStringLiteral("Q1");
    auto* pOther = new CVarItems;
    pOther->m_strName = QStringLiteral("Q2");
    auto* pSecond = new CVarItems;
    pSecond->m_strName = QStringLiteral("Q1");
    auto* pUnnamed = new CVarItems;
    // Add returns indexes in call order. The latest entry of a name takes that name in the hash,
    // and m_iNamesake points to the earlier one (-1 if none). The unnamed entry gets an index but
    // no hash entry, so the table holds 2 names.
    EXPECT_EQ(dict.Add(pFirst), 0u);
    EXPECT_EQ(dict.Add(pOther), 1u);
    EXPECT_EQ(dict.Add(pSecond), 2u);
    EXPECT_EQ(dict.Add(pUnnamed), 3u);

    EXPECT_EQ(pSecond->m_nIndex, 2u);
    EXPECT_EQ(pFirst->m_iNamesake, -1);
    EXPECT_EQ(pSecond->m_iNamesake, 0);
    EXPECT_EQ(dict[QStringLiteral("Q1")], pSecond);
    EXPECT_FALSE(dict.Lookup(QString()));
    EXPECT_EQ(dict.GetHashTable().size(), 2);

    pFirst->m_strLabel = QStringLiteral("Age");
    // AddSub appends the suffix to the parent's name and label, takes the next index (4), sets the
    // given width and records 4 in the parent's m_arrSubs.
    CVarItems* pSub = dict.AddSub(pFirst, QStringLiteral("_Y"), 4);
    EXPECT_EQ(pSub->m_strName, QStringLiteral("Q1_Y"));
    EXPECT_EQ(pSub->m_strLabel, QStringLiteral("Age_Y"));
    EXPECT_EQ(pSub->m_nWidth, 4u);
    EXPECT_EQ(pSub->m_nIndex, 4u);
    EXPECT_EQ(pFirst->m_arrSubs, std::vector<UINT> { 4 });
    EXPECT_EQ(dict[QStringLiteral("Q1_Y")], pSub);
}

TEST_F(VarDictTest, MakeNameMovesToTheNextFreeSuffix)
{
    CVarDict dict;
    for (const char* name : { "LONGNAM1", "LONGNAM2", "LONGNAM" }) {
        auto* p = new CVarItems;
        p->m_strName = QString::fromLatin1(name);
        dict.Add(p);
    }
    // The name is cut to seven characters, "LONGNAM", and the lowest free suffix is added: 1 and 2
    // are taken, so 3; "FREE" gets suffix 1 though the plain name is free.
    EXPECT_EQ(dict.MakeName(QStringLiteral("LONGNAMEXYZ")), QStringLiteral("LONGNAM3"));
    EXPECT_EQ(dict.MakeName(QStringLiteral("FREE")), QStringLiteral("FREE1"));

    // Every one-character suffix taken: two characters follow.
    CVarDict full;
    // Digits and letters, 36 one-character suffixes, all taken, so the next name has two suffix
    // characters: "V11".
    for (char c : QByteArray("1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        auto* p = new CVarItems;
        p->m_strName = QStringLiteral("V") + QLatin1Char(c);
        full.Add(p);
    }
    EXPECT_EQ(full.MakeName(QStringLiteral("V")), QStringLiteral("V11"));
}

struct DamagedCase
{
    const char* what;
    QByteArray bytes;
};

TEST_F(VarDictTest, DamagedDictionaryIsReportedAndEmpty)
{
    // Each case breaks the form differently: an entry cut short, an index at or past the count, a
    // repeated index, a sub count past the data, a count too large, and two bytes too few for a
    // count.
    const DamagedCase cases[] = {
        { "entry cut short", Fixture().U(1).U(0).S("A").S("Q").U(1).Data() },
        { "index past the count", Fixture().U(1).U(5).Bytes(Entry("A", 5).Data()).Data() },
        { "indexes not rising",
            Fixture()
                .U(3)
                .U(1)
                .Bytes(Entry("A", 1).Data())
                .U(1)
                .U(1)
                .Bytes(Entry("B", 1).Data())
                .U(1)
                .Data() },
        { "sub-variable count past the block",
            Fixture().U(1).U(0).S("A").S("Q").U(0).U(0).U(0).U(0).I(0).I(-1).S("").U(0x0FFFFFFF).Data() },
        { "count beyond any dictionary",
            Fixture().U(0xFFFFFFFF).U(0xFFFFFFFE).Bytes(Entry("A", 0).Data()).Data() },
        { "no count", QByteArray("\x01\x02", 2) },
    };
    // The dictionary holds OLD before each case. A refused parse must empty it, leave the block at
    // position 0 and show exactly one read-error message.
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_prompt.Reset();
        CVarDict dict;
        auto* pOld = new CVarItems;
        pOld->m_strName = QStringLiteral("OLD");
        dict.Add(pOld);
        BlockOf b(c.bytes);
        EXPECT_FALSE(dict.ParseDict(&b.block));
        EXPECT_EQ(dict.GetSize(), 0u);
        EXPECT_FALSE(dict.Lookup(QStringLiteral("OLD")));
        EXPECT_EQ(b.block.GetPosition(), 0u);
        EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_DICT_READ_ERROR) });
    }
}

TEST_F(VarDictTest, CopyToFillsTheBuiltVariable)
{
    CVarItems items;
    items.m_strName = QStringLiteral("AGE");
    items.m_strQNum = QStringLiteral("3a");
    items.m_nElem = 12;
    items.m_nIndex = 5;
    items.m_nWidth = 4;
    items.m_nSize2 = 9;
    items.m_iType = 0x1001;
    items.m_iSpecial = 2;
    items.m_arrSubs = { 6, 7 };
    CVekVar var;
    // CopyTo carries fields under other names: question number to m_strText2, width to
    // m_nParseSetting, second size to m_nCombineSetting, special to m_iCombo and subs to m_Parts.
    items.CopyTo(&var);
    EXPECT_EQ(var.GetIndex(), 5u);
    EXPECT_EQ(var.m_strName, QStringLiteral("AGE"));
    EXPECT_EQ(var.m_strText2, QStringLiteral("3a"));
    EXPECT_EQ(var.m_nElem, 12u);
    EXPECT_EQ(var.m_nParseSetting, 4u);
    EXPECT_EQ(var.m_nCombineSetting, 9u);
    EXPECT_EQ(var.m_iType, 0x1001);
    EXPECT_EQ(var.m_iCombo, 2);
    EXPECT_EQ(var.m_Parts, (std::vector<UINT> { 6, 7 }));
}

} // namespace
