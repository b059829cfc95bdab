// Tests of torn blocks in the data file: a block whose lead claims more bytes than were written never hides
// the interviews behind it, and nothing is appended after one.
#include "common/IntDoc.h"

#include "common/VekValue.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <functional>

using namespace intdoctest;

namespace {

constexpr UINT kVars = 8;
constexpr DWORD kModTime = 4242;
const QString kNote = QStringLiteral("call back after six");

// Interview k as WriteOne writes it, with a note on its last value, so that the
// value's block ends in a text field.
bool WriteNoted(CIntDoc& doc, CVekVersDict& dict, UINT k)
{
    return WriteOne(doc, dict, k, kNote);
}

// Where field n of the block at dwBlock keeps its value: a block is a lead
// {WORD 0xBDBD, WORD type, DWORD length} and fields {WORD tag, WORD length, bytes}.
qsizetype FieldValue(const QByteArray& bytes, DWORD dwBlock, int n)
{
    qsizetype pos = static_cast<qsizetype>(dwBlock) + BLOCK_LEAD_SIZE;
    for (int i = 0; i < n; ++i)
        pos += VALUE_LEAD_SIZE + platform::le::Get16(bytes.constData(), pos + 2);
    return pos + VALUE_LEAD_SIZE;
}

DWORD LengthOf(const QByteArray& bytes, DWORD dwBlock)
{
    return platform::le::Get32(bytes.constData(), dwBlock + 4);
}

// Four runs of a data-entry program over one file: interviews 0-1 and a save;
// 2-3 and a save; a save with nothing new (the program saves again on closing);
// 4-5 and a save.
struct Sessions
{
    QByteArray bytes;
    std::vector<DWORD> trailers; // interview k's trailer block
    std::vector<DWORD> lastValues; // interview k's last value block
    std::vector<DWORD> directories; // the interview directory of each save
};

Sessions WriteSessions(DWORD dwPasswordFlags)
{
    Sessions s;
    auto pDict = MakeVersion(kModTime, kVars, dwPasswordFlags);
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_PAPER);
    doc.SetIdentity(kIdentity);
    if (!OpenMem(doc, QByteArray()))
        return {};
    auto save = [&] {
        doc.SetModifiedFlag();
        if (!doc.OnSaveDocument(QString()))
            return false;
        const QByteArray bytes = FileBytes(doc);
        const DWORD dwTrailer = platform::le::Get32(bytes.constData(), bytes.size() - 4);
        // Trailer fields: type id, identity, interview count, carried value, version
        // count, interview-directory offset, ...
        s.directories.push_back(platform::le::Get32(bytes.constData(), FieldValue(bytes, dwTrailer, 5)));
        return true;
    };
    for (UINT k = 0; k < 6; ++k) {
        if (!WriteNoted(doc, *pDict, k))
            return {};
        if (k % 2 == 1 && !save())
            return {};
        if (k == 3 && !save())
            return {};
    }
    s.bytes = FileBytes(doc);
    for (UINT k = 0; k < 6; ++k) {
        s.trailers.push_back(doc.GetIntEntry(k)->m_dwOffset);
        CVekIntData* pData = doc.GetInterview(k);
        if (!pData)
            return {};
        s.lastValues.push_back(pData->GetOffset(kVars - 1));
    }
    return s;
}

// Whether the file is what a reader that trusts every lead expects: block after
// block, each {0xBDBD, type 0xB101..0xB111, length, data} lying whole in the
// file, or an 8-byte tail {0x51CFCFD0, offset of the trailer block that ends
// right there}, up to the end, which is a tail.
testing::AssertionResult IsChainOfBlocks(const QByteArray& bytes)
{
    const auto* p = bytes.constData();
    const qsizetype length = bytes.size();
    qsizetype pos = 0;
    bool bTail = false;
    while (pos < length) {
        if (pos + 8 > length)
            return testing::AssertionFailure() << length - pos << " stray bytes at " << pos;
        if (platform::le::Get16(p, pos) == 0xBDBD) {
            const WORD wType = platform::le::Get16(p, pos + 2);
            const qsizetype end = pos + 8 + static_cast<qsizetype>(platform::le::Get32(p, pos + 4));
            if (wType < 0xB101 || wType > 0xB111)
                return testing::AssertionFailure() << "a lead of type " << wType << " at " << pos;
            if (end > length)
                return testing::AssertionFailure()
                    << "the block at " << pos << " claims " << end - length << " bytes past the end";
            pos = end;
            bTail = false;
            continue;
        }
        const DWORD dwTrailer = platform::le::Get32(p, pos + 4);
        if (platform::le::Get32(p, pos) != 0x51CFCFD0 || dwTrailer + 8 > static_cast<DWORD>(pos)
            || platform::le::Get16(p, dwTrailer) != 0xBDBD || platform::le::Get16(p, dwTrailer + 2) != 0xB103
            || dwTrailer + 8 + LengthOf(bytes, dwTrailer) != static_cast<DWORD>(pos))
            return testing::AssertionFailure() << "neither a block nor a tail at " << pos;
        pos += 8;
        bTail = true;
    }
    if (!bTail)
        return testing::AssertionFailure() << "the file does not end in a tail";
    return testing::AssertionSuccess();
}

struct TearCase
{
    const char* name;
    DWORD dwPasswordFlags;
    // The block that was being written when the program was killed.
    std::function<DWORD(const Sessions&)> block;
    // Its lead claims this many bytes (0: a run past the block's own bytes).
    DWORD dwClaim;
    // The tear fell in the block's last field, a text, whose lead claims the same run.
    bool bTextRunsOn;
    // Only this many bytes of the lead were written (0: the whole block).
    qsizetype nLeadBytes;
    // The interviews whose trailers lie before the torn block.
    UINT nWhole;
    // In a file written on after the tear, the lead of the block that follows the
    // first trailer the torn block hides is damaged as well, so that nothing but
    // the directories show what the torn block hides.
    bool bNextLeadDamaged = false;
};

void PrintTo(const TearCase& c, std::ostream* os)
{
    *os << c.name;
}

// Makes the block at dwBlock claim dwLength bytes of data; with bTextRunsOn its
// last field grows by as many bytes, as a text cut in the middle would.
void Tear(QByteArray& bytes, DWORD dwBlock, DWORD dwLength, bool bTextRunsOn)
{
    const DWORD dwOld = LengthOf(bytes, dwBlock);
    if (bTextRunsOn) {
        qsizetype field = dwBlock + BLOCK_LEAD_SIZE;
        qsizetype last = field;
        while (field < static_cast<qsizetype>(dwBlock + BLOCK_LEAD_SIZE + dwOld)) {
            last = field;
            field += VALUE_LEAD_SIZE + platform::le::Get16(bytes.constData(), field + 2);
        }
        const WORD wText = platform::le::Get16(bytes.constData(), last + 2);
        platform::le::Put16(
            reinterpret_cast<BYTE*>(bytes.data()), last + 2, static_cast<WORD>(wText + dwLength - dwOld));
    }
    platform::le::Put32(reinterpret_cast<BYTE*>(bytes.data()), dwBlock + 4, dwLength);
}

class IntDocTornBlockTest : public ::testing::TestWithParam<TearCase>
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        m_s = WriteSessions(GetParam().dwPasswordFlags);
        ASSERT_FALSE(m_s.bytes.isEmpty());
        ASSERT_GE(m_s.bytes.size(), 2048); // large enough for the search back for a tail
        m_pDict = MakeVersion(kModTime, kVars, GetParam().dwPasswordFlags);
    }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    // Opens the bytes and checks interviews 0..nWhole-1 and then the later ones,
    // each at its index.
    void ExpectAll(const QByteArray& bytes, UINT nWhole, const std::vector<std::pair<UINT, UINT>>& later)
    {
        m_prompt.Reset();
        CIntDoc doc;
        ASSERT_TRUE(OpenMem(doc, bytes)) << m_prompt.Texts().join('|').toStdString();
        for (UINT k = 0; k < nWhole; ++k)
            ExpectInterview(doc, k, k, kVars);
        for (const auto& [n, k] : later)
            ExpectInterview(doc, n, k, kVars);
        for (const QString& text : m_prompt.Texts())
            EXPECT_FALSE(text.contains(QStringLiteral("corrupted"))) << text.toStdString();
    }

    Sessions m_s;
    std::unique_ptr<CVekVersDict> m_pDict;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// The program is killed while it writes the block; the next run opens the file
// and enters more interviews; later still a run is killed in its save.
class IntDocTornEndTest : public IntDocTornBlockTest
{
};

TEST_P(IntDocTornEndTest, ALaterRunWritesNothingAfterTheTornBlock)
{
    const TearCase& c = GetParam();
    const DWORD dwBlock = c.block(m_s);
    const DWORD dwOwn = LengthOf(m_s.bytes, dwBlock);
    QByteArray torn;
    if (c.nLeadBytes > 0) {
        torn = m_s.bytes.left(dwBlock + c.nLeadBytes);
    } else {
        torn = m_s.bytes.left(dwBlock + BLOCK_LEAD_SIZE + dwOwn);
        const DWORD dwSpan = m_s.trailers[1] - m_s.trailers[0]; // one interview's blocks
        Tear(torn, dwBlock, c.dwClaim ? c.dwClaim : dwOwn + dwSpan * 3 / 2, c.bTextRunsOn);
    }

    // The run after the kill: every whole interview reads, and three more are entered.
    m_prompt.Reset();
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, torn)) << m_prompt.Texts().join('|').toStdString();
    for (UINT k = 0; k < c.nWhole; ++k)
        ExpectInterview(doc, k, k, kVars);
    const UINT nFirst = doc.GetIntCount();
    std::vector<std::pair<UINT, UINT>> later;
    for (UINT j = 0; j < 3; ++j) {
        ASSERT_TRUE(WriteNoted(doc, *m_pDict, 10 + j));
        later.emplace_back(nFirst + j, 10 + j);
    }
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    const QByteArray saved = FileBytes(doc);
    doc.DeleteContents();

    EXPECT_TRUE(IsChainOfBlocks(saved));
    {
        SCOPED_TRACE("reopened");
        ExpectAll(saved, c.nWhole, later);
    }
    {
        SCOPED_TRACE("a later save cut short");
        ExpectAll(saved.left(saved.size() - 2), c.nWhole, later);
    }
}

// Files an earlier program wrote, which went on appending right after the torn
// bytes: the claimed run covers blocks a later run wrote whole.
class IntDocTornMiddleTest : public IntDocTornBlockTest
{
};

TEST_P(IntDocTornMiddleTest, BlocksAppendedAfterTheTornBlockAreFound)
{
    const TearCase& c = GetParam();
    const DWORD dwBlock = c.block(m_s);
    QByteArray bytes = m_s.bytes;
    DWORD dwNext = 0; // the first interview trailer after the block
    for (DWORD dwTrailer : m_s.trailers) {
        if (dwTrailer > dwBlock && dwNext == 0)
            dwNext = dwTrailer;
    }
    ASSERT_NE(dwNext, 0u);
    Tear(bytes, dwBlock, c.dwClaim ? c.dwClaim : dwNext + 10 - dwBlock - BLOCK_LEAD_SIZE, c.bTextRunsOn);
    if (c.bNextLeadDamaged) {
        const DWORD dwAfter = dwNext + BLOCK_LEAD_SIZE + LengthOf(bytes, dwNext);
        bytes[dwAfter] = '\0';
        bytes[dwAfter + 1] = '\0';
    }
    // The last run was killed before its save, so the blocks are found by the walk,
    // and no directory names that run's interviews. Every interview is whole.
    const DWORD dwLast = m_s.trailers.back();
    bytes.truncate(dwLast + BLOCK_LEAD_SIZE + LengthOf(bytes, dwLast));
    {
        SCOPED_TRACE("recovered");
        ExpectAll(bytes, 6, {});
    }

    // A further run writes one more interview into the recovered file.
    m_prompt.Reset();
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    ASSERT_TRUE(WriteNoted(doc, *m_pDict, 20));
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    const QByteArray saved = FileBytes(doc);
    doc.DeleteContents();
    const std::vector<std::pair<UINT, UINT>> after { { 6, 20 } };
    {
        SCOPED_TRACE("reopened");
        ExpectAll(saved, 6, after);
    }
    {
        SCOPED_TRACE("cut again");
        ExpectAll(saved.left(saved.size() - 2), 6, after);
    }
}

const TearCase kTears[] = {
    // Right after a tail: the search back for a tail finds it.
    { "DirectoryOfASaveWithNothingNew", 0, [](const Sessions& s) { return s.directories[2]; }, 0, false, 0,
        4 },
    // After new interviews: the file goes to recovery.
    { "DirectoryAfterNewInterviews", 0, [](const Sessions& s) { return s.directories[1]; }, 0, false, 0, 4 },
    { "DirectoryClaimingPastTheEnd", 0, [](const Sessions& s) { return s.directories[1]; }, 0x7FFFFF00, false,
        0, 4 },
    // The tear fell in the note of the last value: the block's fields still add up.
    { "ValueBlockCutInItsNote", 0, [](const Sessions& s) { return s.lastValues[3]; }, 0, true, 0, 3 },
    { "EncipheredValueBlock", PWF_ENCRYPT_DEFAULT, [](const Sessions& s) { return s.lastValues[3]; }, 0,
        false, 0, 3 },
    // Only at the end: a lead cut short claims no length.
    { "LeadCutShort", 0, [](const Sessions& s) { return s.directories[2]; }, 0, false, 5, 4 },
    // Only in the middle: no block follows a tear at the end.
    { "ValueBlockCutInItsNoteWithTheNextLeadDamaged", 0, [](const Sessions& s) { return s.lastValues[3]; }, 0,
        true, 0, 3, true },
};

std::vector<TearCase> TearsWhere(const std::function<bool(const TearCase&)>& keep)
{
    std::vector<TearCase> cases;
    for (const TearCase& c : kTears) {
        if (keep(c))
            cases.push_back(c);
    }
    return cases;
}

const auto kTearName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(Tears, IntDocTornEndTest,
    ::testing::ValuesIn(TearsWhere([](const TearCase& c) { return !c.bNextLeadDamaged; })), kTearName);
INSTANTIATE_TEST_SUITE_P(Tears, IntDocTornMiddleTest,
    ::testing::ValuesIn(TearsWhere([](const TearCase& c) { return c.nLeadBytes == 0; })), kTearName);

} // namespace

namespace {

// An interview's own numbers may read like a block lead: a start time of
// 0xB108BDBD puts BD BD 08 B1 into its trailer. The walk still takes the
// trailer whole, since its fields add up and nothing names a block inside it.
TEST(IntDocLeadLikeBytesTest, AnInterviewWhoseNumbersLookLikeLeadsIsRecovered)
{
    CBlock::SetEncryption(nullptr);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    constexpr DWORD kStart = 0xB108BDBD;
    constexpr LONG kValue = static_cast<LONG>(0xB10CBDBD);
    auto pDict = MakeVersion(kModTime, kVars);
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_PAPER);
    doc.SetIdentity(kIdentity);
    ASSERT_TRUE(OpenMem(doc, QByteArray()));
    ASSERT_TRUE(WriteNoted(doc, *pDict, 0));
    {
        CVekIntData data;
        pDict->BeginInterview(kStart, &data, doc.GetFile());
        doc.SetCurrent(pDict.get(), &data);
        ASSERT_TRUE(doc.WriteIntHeader());
        for (UINT v = 0; v < kVars; ++v) {
            CVekValue* pValue = data.GetVarData(v);
            ASSERT_NE(pValue, nullptr);
            pValue->SetRange(kValue, kValue, 1);
            pValue->m_lData = kValue;
            pValue->m_strDisp = v == 0 ? SiteOf(1) : v == 1 ? SubjectOf(1) : QStringLiteral("x");
            pValue->m_wFlags = VAL_SET;
        }
        pDict->EndInterview(kStart + 100, 2, static_cast<int>(kVars));
        ASSERT_TRUE(doc.WriteInterview());
        doc.SetCurrent(nullptr, nullptr);
        pDict->SetValues(nullptr);
    }
    ASSERT_TRUE(WriteNoted(doc, *pDict, 2));
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    QByteArray bytes = FileBytes(doc);
    doc.DeleteContents();
    ASSERT_TRUE(bytes.contains(QByteArray("\xBD\xBD\x08\xB1", 4)));
    bytes.chop(2);

    CIntDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, bytes));
    EXPECT_EQ(prompt.Texts(),
        (QStringList { QStringLiteral("Attempting to recover damaged interview file"),
            QStringLiteral("Successful recovery") }));
    ASSERT_EQ(reopened.GetIntCount(), 3u);
    ExpectInterview(reopened, 0, 0, kVars);
    ExpectInterview(reopened, 2, 2, kVars);
    CVekIntData* pData = reopened.GetInterview(1);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_dwStartTime, kStart);
    EXPECT_EQ(pData->m_strSubjectID, SubjectOf(1));
    for (UINT v = 0; v < kVars; ++v) {
        ASSERT_NE(pData->GetVarData(v), nullptr) << v;
        EXPECT_EQ(pData->GetVarData(v)->m_lData, kValue) << v;
    }
}

} // namespace

namespace {

// A document that keeps bytes of its own after its last tail, as the interview
// program keeps an interview under way: it reads its state from a tail that is
// not the end of the file.
class CPendingDoc : public CIntDoc
{
public:
    explicit CPendingDoc(std::int64_t stateEnd)
        : m_stateEnd(stateEnd)
    {
    }
    bool ReadEndBlocks(platform::File* pFile) override
    {
        platform::PrefixFile view(pFile, m_stateEnd);
        return CIntDoc::ReadEndBlocks(&view);
    }

private:
    std::int64_t m_stateEnd;
};

struct OwnBytesCase
{
    const char* name;
    // What follows the start block of an interview begun after the last save.
    std::function<QByteArray(const Sessions&)> after;
    // Whether the bytes are a torn block, which the next write fences.
    bool bTorn;
};

void PrintTo(const OwnBytesCase& c, std::ostream* os)
{
    *os << c.name;
}

class IntDocOwnBytesTest : public ::testing::TestWithParam<OwnBytesCase>
{
protected:
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

QByteArray BlockAt(const QByteArray& bytes, DWORD dwBlock)
{
    return bytes.mid(dwBlock, BLOCK_LEAD_SIZE + LengthOf(bytes, dwBlock));
}

TEST_P(IntDocOwnBytesTest, OnlyATornBlockAfterTheStateIsFenced)
{
    const Sessions s = WriteSessions(0);
    ASSERT_FALSE(s.bytes.isEmpty());
    const qsizetype start = s.bytes.indexOf(QByteArray("\xBD\xBD\x06\xB1", 4));
    ASSERT_GT(start, 0);
    const QByteArray original = s.bytes + BlockAt(s.bytes, static_cast<DWORD>(start)) + GetParam().after(s);

    CPendingDoc doc(s.bytes.size());
    ASSERT_TRUE(OpenMem(doc, original)) << m_prompt.Texts().join('|').toStdString();
    auto pDict = MakeVersion(kModTime, kVars);
    ASSERT_TRUE(WriteNoted(doc, *pDict, 30));
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    const UINT nLast = doc.GetIntCount() - 1;
    const QByteArray saved = FileBytes(doc);
    doc.DeleteContents();

    if (GetParam().bTorn) {
        EXPECT_TRUE(IsChainOfBlocks(saved));
    } else {
        // The document's own bytes stay as they were, and the blocks follow them.
        EXPECT_EQ(saved.left(original.size()), original);
        EXPECT_EQ(saved.mid(original.size(), 2), QByteArray("\xBD\xBD", 2));
    }
    CIntDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, saved));
    ExpectInterview(reopened, nLast, 30, kVars);
    ExpectInterview(reopened, 5, 5, kVars);
}

INSTANTIATE_TEST_SUITE_P(After, IntDocOwnBytesTest,
    ::testing::Values(OwnBytesCase { "ValueBlockCutShort",
                          [](const Sessions& s) {
                              QByteArray value = BlockAt(s.bytes, s.lastValues[0]).left(20);
                              platform::le::Put32(reinterpret_cast<BYTE*>(value.data()), 4, 500);
                              return value;
                          },
                          true },
        OwnBytesCase { "LeadCutShort",
            [](const Sessions& s) { return BlockAt(s.bytes, s.lastValues[0]).left(5); }, true },
        // A whole value and 8 bytes of the document's own that name the start block.
        OwnBytesCase { "AWholeValueAndARecordOfItsOwn",
            [](const Sessions& s) {
                QByteArray own(8, '\0');
                platform::le::Put32(reinterpret_cast<BYTE*>(own.data()), 0, 0xFAFAFAFA);
                platform::le::Put32(
                    reinterpret_cast<BYTE*>(own.data()), 4, static_cast<quint32>(s.bytes.size()));
                return BlockAt(s.bytes, s.lastValues[0]) + own;
            },
            false }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
