// Tests of the row read of the passes over every row: the same blocks and the same document state as
// GetData, for records inside and beyond the read window, a reused block and a damaged record.
#include "designer/model/tests/BlockDocTestUtil.h"

#include <QTemporaryDir>

#include <cstring>
#include <string>

using namespace blockdoctest;

namespace {

class CStateDoc : public CTestDoc
{
public:
    using CBlockDoc::m_dwDataPos;
    using CBlockDoc::m_dwRowId;
    using CBlockDoc::m_nLastRow;
    using CBlockDoc::m_nLastType;
};

struct ReadState
{
    QByteArray bytes;
    DWORD dwPosition = 0;
    UINT nCurrent = 0;
    UINT nLastRow = 0;
    UINT nLastType = 0;
    DWORD dwDataPos = 0;
    DWORD dwId0 = 0;
    DWORD dwId1 = 0;
    std::int64_t filePos = 0;
    bool bOk = false;
    bool operator==(const ReadState&) const = default;
};

ReadState Capture(CStateDoc& doc, CBlock& block, bool bOk)
{
    ReadState s;
    s.bOk = bOk;
    s.bytes = QByteArray(reinterpret_cast<const char*>(block.GetBuffer()), block.GetDataLength());
    s.dwPosition = block.GetPosition();
    s.nCurrent = doc.GetCurrentRow();
    s.nLastRow = doc.m_nLastRow;
    s.nLastType = doc.m_nLastType;
    s.dwDataPos = doc.m_dwDataPos;
    s.dwId0 = doc.m_dwRowId[0];
    s.dwId1 = doc.m_dwRowId[1];
    s.filePos = doc.GetFile()->Position();
    return s;
}

class BlockDocReadRowTest : public ::testing::Test
{
protected:
    // Rows of texts from a few characters to well past the read window, some
    // of them near its edge.
    void Make()
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("rows.vek"));
        {
            QFile f(m_path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        ASSERT_TRUE(m_doc.OnOpenDocument(m_path, false));
        for (const int n : { 3, 500, 8150, 8170, 8180, 8190, 16350, 16370, 16400, 40000, 0 }) {
            m_doc.SetActiveRow(m_doc.GetRowCount());
            ASSERT_TRUE(AddRow(m_doc, static_cast<UINT>(1 + n % 7), QStringLiteral("R%1").arg(n),
                QString(n, QLatin1Char('x')) + QStringLiteral("\u00E9\u4E2D")));
        }
    }

    QTemporaryDir m_dir;
    QString m_path;
    CStateDoc m_doc;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(BlockDocReadRowTest, EveryRowReadsAsGetDataReadsIt)
{
    Make();
    for (UINT nRow = 0; nRow < m_doc.GetRowCount(); ++nRow) {
        // Fresh blocks, then blocks that already hold a longer record.
        for (const bool bReused : { false, true }) {
            CBlock a(GROW_RECORD);
            CBlock b(GROW_RECORD);
            if (bReused) {
                FillData(a, QString(30000, QLatin1Char('y')));
                FillData(b, QString(30000, QLatin1Char('y')));
            }
            m_doc.GetFile()->Seek(0);
            const ReadState viaGet = Capture(m_doc, a, m_doc.GetData(nRow, &a));
            m_doc.GetFile()->Seek(0);
            m_doc.SetCurrentRow(0);
            const ReadState viaRow = Capture(m_doc, b, m_doc.ReadRowData(nRow, &b));
            EXPECT_TRUE(viaGet.bOk) << nRow;
            EXPECT_TRUE(viaRow == viaGet) << "row " << nRow << " reused " << bReused << ": "
                                          << viaRow.bytes.size() << " bytes, position " << viaRow.filePos
                                          << " against " << viaGet.bytes.size() << ", " << viaGet.filePos;
        }
    }
    // The data block last read is the one a change is compared with.
    CBlock read(GROW_RECORD);
    ASSERT_TRUE(m_doc.ReadRowData(1, &read));
    CBlock same(GROW_RECORD);
    FillData(same, QString(500, QLatin1Char('x')) + QStringLiteral("\u00E9\u4E2D"));
    EXPECT_FALSE(m_doc.IsDataChanged(&same));
}

// A record whose data lead is damaged does not read, either way, and leaves
// the block as GetData leaves it.
TEST_F(BlockDocReadRowTest, DamagedRecordFailsAsWithGetData)
{
    Make();
    for (const UINT nRow : { 1u, 9u }) {
        CBlock probe(GROW_RECORD);
        ASSERT_TRUE(m_doc.GetData(nRow, &probe));
        const DWORD dwData = m_doc.m_dwDataPos;
        const char junk[2] = { 0x12, 0x34 };
        ASSERT_TRUE(m_doc.GetFile()->Seek(dwData));
        ASSERT_TRUE(m_doc.GetFile()->Write(junk, 2));
        CBlock a(GROW_RECORD);
        CBlock b(GROW_RECORD);
        const ReadState viaGet = Capture(m_doc, a, m_doc.GetData(nRow, &a));
        const ReadState viaRow = Capture(m_doc, b, m_doc.ReadRowData(nRow, &b));
        EXPECT_FALSE(viaRow.bOk) << nRow;
        EXPECT_TRUE(viaRow == viaGet) << nRow;
    }
}

} // namespace
