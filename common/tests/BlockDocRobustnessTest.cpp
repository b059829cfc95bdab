// Robustness of opening a block document: truncated, bit-flipped and lead-damaged
// copies of a valid file either open or fail the documented way, and never crash.
#include "common/Block.h"
#include "common/BlockDocBase.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

const QString kPath = QStringLiteral("/data/survey.blk");
const QString kNotValid = QStringLiteral("File /data/survey.blk is not a valid file.");
constexpr qsizetype kHeaderSize = 16; // lead and the type id

// A document that appends rows and auxiliary records the way the documents built
// on this base do: header and data block at the end, an entry in the directory.
class CTestDoc : public CBlockDocBase
{
public:
    bool AddRow(UINT nType, const QString& name, int nValue)
    {
        auto entry = std::make_unique<CBlockEntry>(nType);
        entry->m_strName = name;
        entry->m_dwOffset = FileSeekSpace();
        CBlock data;
        data.SetStoring(true);
        data.PutInt(nValue);
        if (entry->m_dwOffset == 0 || !data.Put(name) || !PutDataHeader(entry.get()) || !PutDataValues(&data))
            return false;
        m_rowDirectory.SetAtGrow(static_cast<int>(m_nRowCount++), entry.release());
        return true;
    }

    bool AddAux(UINT nType, const QString& text)
    {
        auto entry = std::make_unique<CBlockEntry>(nType);
        entry->m_dwOffset = FileSeekSpace();
        CBlock block;
        block.SetStoring(true);
        block.PutDword(nType << 16 | 1);
        if (entry->m_dwOffset == 0 || !block.Put(text) || !block.WriteBlock(m_pFile.get(), BT_AUX_BLOCK))
            return false;
        m_auxDirectory.SetAtGrow(static_cast<int>(m_nAuxCount++), entry.release());
        return true;
    }

    // Reads every row and auxiliary record the directories name; damaged ones may
    // fail, none may do harm.
    int ReadAll()
    {
        int nRead = 0;
        for (UINT n = 0; n < GetRowCount(); ++n) {
            CBlock data;
            if (GetData(n, &data))
                ++nRead;
            GetCurrentType();
        }
        for (UINT n = 0; n < GetAuxCount(); ++n) {
            const CBlockEntry* pEntry = m_auxDirectory.GetAt(static_cast<int>(n));
            CBlock block;
            if (pEntry && m_pFile->Seek(pEntry->m_dwOffset) && block.ReadBlock(m_pFile.get(), BT_AUX_BLOCK))
                ++nRead;
        }
        return nRead;
    }
};

QByteArray BuildDocument()
{
    CTestDoc doc;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    EXPECT_TRUE(doc.OpenOnFile(std::make_unique<platform::MemFile>(QByteArray(), kPath)));
    EXPECT_TRUE(doc.AddRow(1, QStringLiteral("Q1"), 11));
    EXPECT_TRUE(doc.AddRow(2, QStringLiteral("Größe"), 22));
    EXPECT_TRUE(doc.AddRow(1, QStringLiteral("Q3"), 33));
    EXPECT_TRUE(doc.AddAux(5, QStringLiteral("global settings")));
    EXPECT_TRUE(doc.AddAux(6, QString()));
    EXPECT_TRUE(doc.OnSaveDocument(kPath));
    EXPECT_TRUE(prompt.Log().isEmpty());
    return static_cast<const platform::MemFile*>(doc.GetFile())->Data();
}

// Where the block leads of the file lie: a scan for a BD BD pair followed by a block
// type, which in this file only leads produce.
std::vector<qsizetype> LeadOffsets(const QByteArray& file)
{
    std::vector<qsizetype> offsets;
    for (qsizetype i = 0; i + 4 <= file.size(); ++i) {
        const auto* p = reinterpret_cast<const BYTE*>(file.constData()) + i;
        const WORD wType = platform::le::Get16(p, 2);
        if (platform::le::Get16(p, 0) == BLOCK_LEAD_MAGIC && wType >= BT_FIRST && wType <= BT_LAST)
            offsets.push_back(i);
    }
    return offsets;
}

enum class Outcome { Opened, FailedSilently, NotValid };

// Opens a copy and checks that only the documented outcomes occur.
Outcome OpenCopy(const QByteArray& bytes, const char* what)
{
    SCOPED_TRACE(what);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CTestDoc doc;
    const bool bOpened = doc.OpenOnFile(std::make_unique<platform::MemFile>(bytes, kPath));
    if (bOpened) {
        EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(QLatin1Char('|')).toStdString();
        doc.ReadAll();
        return Outcome::Opened;
    }
    if (prompt.Log().isEmpty())
        return Outcome::FailedSilently;
    EXPECT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log().first().text, kNotValid);
    EXPECT_EQ(prompt.Log().first().icon, platform::Icon::Stop);
    EXPECT_FALSE(prompt.Log().first().question);
    return Outcome::NotValid;
}

class BlockDocRobustness : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_file = BuildDocument(); }
    static QByteArray s_file;
};

QByteArray BlockDocRobustness::s_file;

TEST_F(BlockDocRobustness, TheIntactFileOpensAndReadsWhole)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CTestDoc doc;
    ASSERT_TRUE(doc.OpenOnFile(std::make_unique<platform::MemFile>(s_file, kPath)));
    EXPECT_EQ(doc.GetRowCount(), 3u);
    EXPECT_EQ(doc.GetAuxCount(), 2u);
    EXPECT_EQ(doc.ReadAll(), 5);
    CBlock data;
    ASSERT_TRUE(doc.GetData(1, &data));
    int nValue = 0;
    QString name;
    ASSERT_TRUE(data.GetInt(nValue));
    ASSERT_TRUE(data.Get(name));
    EXPECT_EQ(nValue, 22);
    EXPECT_EQ(name, QStringLiteral("Größe"));
    EXPECT_TRUE(prompt.Log().isEmpty());
}

// Every cut of the file: nothing left is a new document; a cut header is not a
// valid file; anything longer has lost its tail and fails without a word.
TEST_F(BlockDocRobustness, EveryTruncationFailsTheDocumentedWay)
{
    ASSERT_GT(s_file.size(), kHeaderSize);
    for (qsizetype len = 0; len < s_file.size(); ++len) {
        const std::string what = "cut to " + std::to_string(len) + " bytes";
        const Outcome outcome = OpenCopy(s_file.left(len), what.c_str());
        const Outcome expected = len == 0 ? Outcome::Opened
            : len < kHeaderSize           ? Outcome::NotValid
                                          : Outcome::FailedSilently;
        EXPECT_EQ(outcome, expected) << what;
    }
}

TEST_F(BlockDocRobustness, RandomByteFlipsNeverCrash)
{
    std::mt19937 rng(20261213);
    int nOpened = 0;
    for (int n = 0; n < 300; ++n) {
        QByteArray copy = s_file;
        bool bHeaderHit = false;
        const unsigned nFlips = 1 + rng() % 4;
        for (unsigned i = 0; i < nFlips; ++i) {
            const qsizetype at = static_cast<qsizetype>(rng() % static_cast<unsigned>(copy.size()));
            copy[at] = static_cast<char>(copy[at] ^ static_cast<char>(1 + rng() % 255));
            bHeaderHit = bHeaderHit || at < kHeaderSize;
        }
        const std::string what = "flip copy " + std::to_string(n);
        const Outcome outcome = OpenCopy(copy, what.c_str());
        if (!bHeaderHit) {
            EXPECT_NE(outcome, Outcome::NotValid) << what;
        }
        nOpened += outcome == Outcome::Opened;
    }
    // Flips inside row data leave the file openable; a run where nothing opens
    // would mean the damage never reached past the structure.
    EXPECT_GT(nOpened, 0);
}

TEST_F(BlockDocRobustness, DamagedBlockLeadsNeverCrash)
{
    const std::vector<qsizetype> leads = LeadOffsets(s_file);
    ASSERT_GE(leads.size(), 10u); // header, 3 x (row header + data), 2 aux, 2 directories, trailer
    ASSERT_EQ(leads.front(), 0);
    std::mt19937 rng(1101);
    for (int n = 0; n < 200; ++n) {
        QByteArray copy = s_file;
        const qsizetype lead = leads[rng() % leads.size()];
        const qsizetype field = static_cast<qsizetype>(rng() % 8); // magic, type or length byte
        // Lengths are most dangerous when huge, so length bytes often get 0xFF.
        const char value = field >= 4 && rng() % 2 ? '\xFF' : static_cast<char>(rng() % 256);
        copy[lead + field] = value;
        const std::string what = "lead at " + std::to_string(lead) + " byte " + std::to_string(field);
        const Outcome outcome = OpenCopy(copy, what.c_str());
        if (lead != 0) {
            EXPECT_NE(outcome, Outcome::NotValid) << what;
        }
    }
}

} // namespace
