// Tests of the shipment writer: markup removal, the dictionary and interview block layouts, reading a
// shipment back.
#include "warehouse/ShippingDoc.h"

#include "common/BlockArray.h"
#include "common/EncryptProcess.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/TagRemover.h"
#include "warehouse/WhDoc.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace intdoctest;
using platform::le::Get16;
using platform::le::Get32;
using vektest::Hex;

namespace {

// Tests CTagRemover::HTMLToPlain with a table of cases and CShippingDoc's output, which is checked
// by walking the 8-byte block leads from the file length captured just before a store. The fixture
// builds a three-variable dictionary and an in-memory source document holding two interviews;
// variable 2 holds marked-up text. The shipment tests copy those interviews into a file in a
// temporary directory and reopen it with CWhDoc. The global block cipher is cleared before and
// after each test so one test's cipher cannot reach the next. ShippingDocKeyTest sets the password
// flags before the base SetUp, because MakeVersion reads them.
struct TagCase
{
    // Becomes the test-name suffix through the generator lambda below, so each entry needs a
    // distinct name made only of letters, digits or underscores.
    const char* name;
    const char16_t* input;
    const char16_t* expected;
};

class HTMLToPlainTest : public ::testing::TestWithParam<TagCase>
{
};

TEST_P(HTMLToPlainTest, DropsOnlyTheKnownTags)
{
    EXPECT_EQ(CTagRemover::HTMLToPlain(QString::fromUtf16(GetParam().input)),
        QString::fromUtf16(GetParam().expected));
}

// The cases show that only exact lowercase tags are removed: "<br />" goes but "<br/>", "<br>" and
// "<BR />" stay. The "<b>" in "a<b>c" stays, while "</span>" is dropped even when its opening span
// is kept.
INSTANTIATE_TEST_SUITE_P(Table, HTMLToPlainTest,
    ::testing::Values(TagCase { "Empty", u"", u"" },
        TagCase { "PlainTextUntouched", u"no tags here", u"no tags here" },
        TagCase { "StrongAndStrayTag", u"<strong>a</strong><b>c<br />", u"a<b>c" },
        TagCase { "Emphasis", u"x<em>y</em>z", u"xyz" },
        TagCase { "Underline", u"<span class=\"uline\">under</span>line", u"underline" },
        TagCase { "CaseSensitive", u"<STRONG>a</Strong><BR />", u"<STRONG>a</Strong><BR />" },
        TagCase { "OtherSpanKept", u"<span class=\"bold\">a</span>", u"<span class=\"bold\">a" },
        TagCase { "LoneAngles", u"1 < 2 > 0 <", u"1 < 2 > 0 <" },
        TagCase { "BreakWithoutSpaceKept", u"a<br/>b<br>c", u"a<br/>b<br>c" },
        TagCase { "RepeatedTags", u"<em><em>x</em></em>", u"x" },
        TagCase { "TruncatedTagKept", u"a<stron", u"a<stron" },
        TagCase { "NonLatinKept", u"<em>\u00e9t\u00e9 \u65e5\u672c</em>", u"\u00e9t\u00e9 \u65e5\u672c" }),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

constexpr UINT kVars = 3;
// Only this variable gets the marked-up display text; variables 0 and 1 get numbers.
constexpr UINT kTextVar = 2; // the automatic character string
// HTMLToPlain turns this into "a<b>c", the text the shipment tests expect in the written value
// blocks.
const QString kMarkedUp = QStringLiteral("<strong>a</strong><b>c<br />");

// A block of the file: where it starts, its type and its data.
struct Block
{
    // Offset of the block's 8-byte lead, not of its data, so it can be compared with the offsets
    // the directories record.
    int at = 0;
    WORD type = 0;
    QByteArray data;
};

// The blocks from `from` to the end, read by their leads.
std::vector<Block> BlocksFrom(const QByteArray& file, int from)
{
    std::vector<Block> out;
    int at = from;
    while (at + 8 <= file.size()) {
        const auto* p = reinterpret_cast<const BYTE*>(file.constData()) + at;
        if (Get16(p, 0) != BLOCK_LEAD_MAGIC)
            break;
        const int len = static_cast<int>(Get32(p, 4));
        out.push_back({ at, Get16(p, 2), file.mid(at + 8, len) });
        // The next lead starts right after the data, with no padding.
        at += 8 + len;
    }
    return out;
}

// Four little-endian bytes, used to build the expected directory entries from block offsets.
QByteArray U32(DWORD v)
{
    QByteArray b(4, '\0');
    platform::le::Put32(b.data(), 0, v);
    return b;
}

class ShippingDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        // MakeVersion reads m_dwPasswordFlags, which is why the key fixture must set them before
        // calling this SetUp.
        m_pDict = MakeVersion(1111, kVars, m_dwPasswordFlags);
        CVekVar* pText = m_pDict->GetVarInfo(kTextVar);
        ASSERT_NE(pText, nullptr);
        pText->m_dwFlags = 0xA0000000;
        pText->m_nAutoKind = 6;
        m_pDict->SetVar(kTextVar, new CVekVar(*pText));
        m_source.SetDataKind(DATAKIND_AUTOMATED);
        m_source.SetIdentity(kIdentity);
        // The source is opened over an empty buffer, so both interviews written next exist only in
        // memory.
        ASSERT_TRUE(OpenMem(m_source, QByteArray()));
        ASSERT_TRUE(WriteSource(0));
        ASSERT_TRUE(WriteSource(1));
    }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    // Interview k of the source: numbers in variables 0 and 1, the marked-up text in 2.
    bool WriteSource(UINT k)
    {
        CVekIntData data;
        m_pDict->BeginInterview(1700000000 + k, &data, m_source.GetFile());
        m_source.SetCurrent(m_pDict.get(), &data);
        if (!m_source.WriteIntHeader())
            return false;
        for (UINT v = 0; v < kVars; ++v) {
            CVekValue* pValue = data.GetVarData(v);
            if (!pValue)
                return false;
            pValue->Initialize();
            pValue->m_wFlags = VAL_SET;
            if (v == kTextVar) {
                pValue->m_strDisp = kMarkedUp;
            } else {
                // The range is collapsed to the single value with divisor 1, so the stored number
                // is the only valid value.
                pValue->SetRange(ValueOf(k, v), ValueOf(k, v), 1);
                pValue->m_lData = ValueOf(k, v);
                pValue->m_strDisp = v == 0 ? SiteOf(k) : SubjectOf(k);
            }
        }
        m_pDict->EndInterview(1700000100 + k, 2, static_cast<int>(kVars));
        const bool ok = m_source.WriteInterview();
        // The source and the dictionary are detached before returning, because `data` is a local
        // that dies here and neither may keep pointing at it.
        m_source.SetCurrent(nullptr, nullptr);
        m_pDict->SetValues(nullptr);
        return ok;
    }

    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    DWORD m_dwPasswordFlags = 0;
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt so it is built after the prompt it installs. Prompts raised during a
    // test are captured in m_prompt.Texts().
    platform::ScopedPrompt m_scope { &m_prompt };
    // QTemporaryDir deletes the directory and every shipment written into it when the fixture is
    // destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<CVekVersDict> m_pDict;
    CIntDoc m_source;
};

// 0xB10B {UINT 0}; one 0xB109 per variable; 0xB10C {UINT 0; header starting with the
// title and the 16 identity bytes; directory: UINT count, one DWORD per variable block}.
TEST_F(ShippingDocTest, StoreDictionaryBlockLayout)
{
    // The expected start bytes, directory count and block count all follow from the fixture's
    // single version with kVars variables.
    CShippingDoc ship;
    ASSERT_TRUE(ship.CreateDocument(PathOf(QStringLiteral("OUT.TRU"))));
    // A new shipment is whole from the start: the dictionary follows its end blocks.
    const int from = static_cast<int>(ship.GetFile()->Length());
    // Everything CreateDocument wrote lies before `from`, so BlocksFrom sees only the dictionary's
    // five blocks: the opening block, three auxiliary blocks and the version block.
    ASSERT_TRUE(ship.StoreDictionary(m_pDict.get()));
    EXPECT_EQ(ship.GetVersCount(), 1u);
    EXPECT_EQ(ship.GetIdentity(), kIdentity);

    const QByteArray file = vektest::ReadFile(ship.GetPathName());
    const std::vector<Block> blocks = BlocksFrom(file, from);
    ASSERT_EQ(blocks.size(), 2 + kVars);
    EXPECT_EQ(file.mid(blocks[0].at, 16), Hex("BD BD 0B B1 08 00 00 00  04 B2 04 00 00 00 00 00"));
    for (UINT v = 0; v < kVars; ++v)
        EXPECT_EQ(blocks[1 + v].type, BT_AUX_BLOCK) << v;
    const Block& version = blocks.back();
    EXPECT_EQ(version.type, BT_VERSION);
    const QByteArray start
        = Hex("04 B2 04 00 00 00 00 00"
              "0E B2 10 00 48 6F 75 73 65 68 6F 6C 64 20 53 75 72 76 65 79"
              "57 04 00 00 00 10 00 00 09 04 00 00 03 00 00 00"); // 1111, 4096, 0x409, CAPI
    EXPECT_EQ(version.data.left(start.size()), start) << vektest::Dump(version.data);
    // The directory holds the count 3, then the absolute file offset of each auxiliary block's
    // lead, taken from the walked blocks.
    QByteArray directory = Hex("04 B2 04 00 03 00 00 00");
    for (UINT v = 0; v < kVars; ++v)
        directory += Hex("06 B2 04 00") + U32(static_cast<DWORD>(blocks[1 + v].at));
    EXPECT_EQ(version.data.right(directory.size()), directory) << vektest::Dump(version.data);
    // The version entry records where the version block's lead sits, not where its data starts.
    EXPECT_EQ(ship.GetVersEntry(0)->m_dwOffset, static_cast<DWORD>(version.at));
    EXPECT_TRUE(ship.GetVersEntry(0)->m_strName.isEmpty());

    // The same version again adds nothing.
    ASSERT_TRUE(ship.StoreDictionary(m_pDict.get()));
    EXPECT_EQ(ship.GetVersCount(), 1u);
    // An unchanged size shows that the second store appended no bytes.
    EXPECT_EQ(vektest::ReadFile(ship.GetPathName()).size(), file.size());
}

// 0xB106 {UINT index; DWORD start; identity}; a value block per variable (the text
// without its markup); 0xB108 {UINT index; properties; UINT version; directory}.
TEST_F(ShippingDocTest, StoreInterviewBlockLayout)
{
    CShippingDoc ship;
    ASSERT_TRUE(ship.CreateDocument(PathOf(QStringLiteral("OUT.TRU"))));
    ASSERT_TRUE(ship.StoreDictionary(m_pDict.get()));
    // The dictionary blocks come before this point, so the walk sees only the interview's blocks.
    const int from = static_cast<int>(ship.GetFile()->Length());
    // Interview 1 is used, so the opening block's index 0 below is the shipment's own numbering
    // and not the source's.
    CVekIntData* pData = m_source.GetInterview(1);
    ASSERT_NE(pData, nullptr);
    ASSERT_TRUE(ship.StoreInterview(pData));
    ASSERT_EQ(ship.GetIntCount(), 1u);

    const QByteArray file = vektest::ReadFile(ship.GetPathName());
    const std::vector<Block> blocks = BlocksFrom(file, from);
    ASSERT_EQ(blocks.size(), 2 + kVars);
    EXPECT_EQ(file.mid(blocks[0].at, 40),
        Hex("BD BD 06 B1 20 00 00 00  04 B2 04 00 00 00 00 00  06 B2 04 00 01 F1 53 65"
            "57 04 00 00 00 10 00 00 09 04 00 00 03 00 00 00"));
    for (UINT v = 0; v < kVars; ++v) {
        EXPECT_EQ(blocks[1 + v].type, BT_DATA_VALUES) << v;
        // Each value block's data opens with its variable index, in variable order.
        EXPECT_EQ(blocks[1 + v].data.left(8), Hex("04 B2 04 00") + U32(v)) << v;
    }
    // The length 0x5B plus the 8-byte lead is the whole text block. The display string is written
    // already stripped to "a<b>c".
    EXPECT_EQ(file.mid(blocks[1 + kTextVar].at, 8 + 0x5B),
        Hex("BD BD 07 B1 5B 00 00 00"
            "04 B2 04 00 02 00 00 00" // variable 2
            "09 B2 02 00 00 08" // flags: set
            "07 B2 04 00 00 00 00 00  07 B2 04 00 00 00 00 00" // min, max
            "07 B2 04 00 01 00 00 00  07 B2 04 00 00 00 00 00" // divisor, data
            "0E B2 05 00 61 3C 62 3E 63" // "a<b>c"
            "06 B2 04 00 00 00 00 00  04 B2 04 00 00 00 00 00" // elapsed, hits
            "05 B2 04 00 FF FF FF FF  05 B2 04 00 FF FF FF FF" // previous, next
            "08 B2 00 00")) // notes
        << vektest::Dump(blocks[1 + kTextVar].data);
    const Block& trailer = blocks.back();
    EXPECT_EQ(trailer.type, BT_INTERVIEW_TRAILER);
    // The trailer starts with the shipment index 0. It ends with the version number, the count 3
    // and each value block's offset.
    EXPECT_EQ(trailer.data.left(8), Hex("04 B2 04 00 00 00 00 00"));
    QByteArray tail = Hex("04 B2 04 00 00 00 00 00  04 B2 04 00 03 00 00 00");
    for (UINT v = 0; v < kVars; ++v)
        tail += Hex("06 B2 04 00") + U32(static_cast<DWORD>(blocks[1 + v].at));
    EXPECT_EQ(trailer.data.right(tail.size()), tail) << vektest::Dump(trailer.data);
    // Interview entries point at the trailer, the last block written for the interview.
    EXPECT_EQ(ship.GetIntEntry(0)->m_dwOffset, static_cast<DWORD>(trailer.at));

    // The source record keeps its text.
    EXPECT_EQ(m_source.GetInterview(1)->GetVarData(kTextVar)->m_strDisp, kMarkedUp);
}

TEST_F(ShippingDocTest, ShipmentOpenedAsSourceReadsBack)
{
    const QString path = PathOf(QStringLiteral("OUT.TRU"));
    {
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(path));
        for (UINT k = 0; k < 2; ++k) {
            CVekIntData* pData = m_source.GetInterview(k);
            ASSERT_NE(pData, nullptr);
            ASSERT_TRUE(ship.StoreInterview(pData)) << k; // the version comes along
        }
        ASSERT_TRUE(ship.OnSaveDocument(path));
    }
    // The receipt the recipient posts back is the shipment byte for byte.
    EXPECT_EQ(vektest::ReadFile(PathOf(QStringLiteral("OUT.RCP"))), vektest::ReadFile(path));
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_TRUE(doc.IsShipFile());
    EXPECT_EQ(doc.GetDataKind(), DATAKIND_SHIPMENT);
    ASSERT_EQ(doc.GetIntCount(), 2u);
    for (UINT k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        // The entry name read back is the site and subject joined by one space.
        EXPECT_EQ(doc.GetIntEntry(k)->m_strName, SiteOf(k) + QLatin1Char(' ') + SubjectOf(k));
        CVekIntData* pData = doc.GetInterview(k);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_dwStartTime, 1700000000u + k);
        EXPECT_EQ(pData->m_dwEndTime, 1700000100u + k);
        EXPECT_EQ(pData->m_strSiteID, SiteOf(k));
        // Only variables 0 and 1 carry numbers; variable 2 carries text only.
        for (UINT v = 0; v < 2; ++v)
            EXPECT_EQ(pData->GetVarData(v)->m_lData, ValueOf(k, v));
        EXPECT_EQ(pData->GetVarData(kTextVar)->m_strDisp, QStringLiteral("a<b>c"));
    }
}

class ShippingDocKeyTest : public ShippingDocTest
{
protected:
    void SetUp() override
    {
        m_dwPasswordFlags = PWF_ENCRYPT_DEFAULT;
        ShippingDocTest::SetUp();
    }
};

// A version that enciphers its values keeps them enciphered in the shipment.
TEST_F(ShippingDocKeyTest, EncipheredVersionStaysEnciphered)
{
    const QString path = PathOf(QStringLiteral("OUT.TRU"));
    {
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(path));
        const int from = static_cast<int>(ship.GetFile()->Length());
        CVekIntData* pData = m_source.GetInterview(0);
        ASSERT_NE(pData, nullptr);
        ASSERT_TRUE(ship.StoreInterview(pData));
        const QByteArray file = vektest::ReadFile(path);
        UINT nSecure = 0;
        // No value block is written in the clear; each of the three variables gets one secure
        // block instead.
        for (const Block& b : BlocksFrom(file, from)) {
            EXPECT_NE(b.type, BT_DATA_VALUES);
            nSecure += b.type == BT_SECURE_DATA;
        }
        EXPECT_EQ(nSecure, kVars);
        // Neither the subject nor the stripped text may appear as plain bytes anywhere in the
        // file.
        EXPECT_FALSE(file.contains(SubjectOf(0).toUtf8()));
        EXPECT_FALSE(file.contains("a<b>c"));
        ASSERT_TRUE(ship.OnSaveDocument(path));
    }
    // The reopen runs with no global cipher set, yet the values still read back.
    CBlock::SetEncryption(nullptr);
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetIntCount(), 1u);
    CVekIntData* pData = doc.GetInterview(0);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_strSubjectID, SubjectOf(0));
    EXPECT_EQ(pData->GetVarData(1)->m_lData, ValueOf(0, 1));
    EXPECT_EQ(pData->GetVarData(kTextVar)->m_strDisp, QStringLiteral("a<b>c"));
}

// A version read-protected by a password goes out only under its key: without one the
// interview is refused and nothing is appended; with the key handed over it is stored.
TEST_F(ShippingDocTest, PasswordVersionWithoutItsKeyIsRefused)
{
    const BYTE word[] = { 'o', 'p', 'e', 'n' };
    // The password bit in wPlatform marks the version as read-protected. m_Password is then given
    // the key material.
    m_pDict->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
    ASSERT_TRUE(m_pDict->m_Password.Initialize(word, sizeof word, nullptr, 0, 0));
    CShippingDoc ship;
    ASSERT_TRUE(ship.CreateDocument(PathOf(QStringLiteral("OUT.TRU"))));
    ASSERT_TRUE(ship.StoreDictionary(m_pDict.get()));
    // Taken after the dictionary is stored, so any later growth of the file can only come from an
    // interview.
    const std::int64_t length = ship.GetFile()->Length();
    CVekIntData data;
    // No file is passed here. Only variable 0 is filled before the store is tried.
    m_pDict->BeginInterview(1700000000, &data, nullptr);
    data.GetVarData(0)->m_strDisp = SiteOf(0);
    data.GetVarData(0)->m_wFlags = VAL_SET;
    EXPECT_FALSE(ship.StoreInterview(&data));
    EXPECT_EQ(ship.GetIntCount(), 0u);
    // A refused store leaves the file length unchanged and adds no entry.
    EXPECT_EQ(ship.GetFile()->Length(), length);
    EXPECT_TRUE(m_prompt.Texts().contains(
        QStringLiteral("Unable to read encrypted data in questionnaire version 1.")));

    auto pKey = std::make_unique<CEncryptProcess>();
    ASSERT_TRUE(pKey->DeriveKey(word, sizeof word));
    // The derived key is handed to the shipment, after which the same interview is accepted.
    ship.ResetCryptData(0, std::move(pKey));
    ASSERT_TRUE(ship.StoreInterview(&data));
    const QByteArray file = vektest::ReadFile(ship.GetPathName());
    // The site text must not appear in the clear among the appended bytes.
    EXPECT_FALSE(file.mid(static_cast<int>(length)).contains(SiteOf(0).toUtf8()));
    // Detaches the dictionary from `data`, which is a local that dies at the end of the test.
    m_pDict->SetValues(nullptr);
}

} // namespace
