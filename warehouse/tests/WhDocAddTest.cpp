// Tests of adding interviews to a warehouse: AddInt, duplicates, deletion and the multi-file transfer.
#include "warehouse/WhDoc.h"

#include "warehouse/LocalWhDoc.h"

#include "common/BlockArray.h"
#include "common/ExclusionList.h"
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "xal/tests/XalTestData.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every made file and version has this many variables; ExpectInterview checks against it.
constexpr UINT kVars = 3;

// A source document over an in-memory data file of nInterviews interviews.
std::unique_ptr<CWhDoc> Source(UINT nInterviews)
{
    auto pDoc = std::make_unique<CWhDoc>();
    const QByteArray bytes = intdoctest::MakeFile(nInterviews, kVars);
    // Returns nullptr if building the bytes or opening them fails, so callers assert on the
    // pointer before using it.
    if (bytes.isEmpty() || !intdoctest::OpenMem(*pDoc, bytes))
        return nullptr;
    return pDoc;
}

std::unique_ptr<CWhDoc> EmptyWarehouse()
{
    // The warehouse lives on an empty in-memory file, so these tests never touch the disk. Returns
    // nullptr if the open fails.
    auto pDoc = std::make_unique<CWhDoc>();
    auto file = std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("/wh/STUDY.HOB"));
    if (!pDoc->OpenOnFile(std::move(file)))
        return nullptr;
    return pDoc;
}

class ReplaceFrame : public CNullWhFrame
{
public:
    // Records the identifiers and both sides of each question, then answers from the queue in the
    // order given. Once the queue is empty, every answer is No.
    Replace AskReplace(const QString& strIds, const Duplicate& held, const Duplicate& incoming) override
    {
        asked.push_back(strIds);
        sides.push_back({ held, incoming });
        if (answers.empty())
            return Replace::No;
        const Replace r = answers.front();
        answers.erase(answers.begin());
        return r;
    }
    std::vector<Replace> answers;
    std::vector<QString> asked;
    std::vector<std::pair<Duplicate, Duplicate>> sides; // held, being added
};

// Installs the scripted prompt and the ReplaceFrame for each test. Members are built in order, so
// each scoped installer follows what it points to.
class WhDocAdd : public testing::Test
{
protected:
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope { &prompt };
    ReplaceFrame frame;
    ScopedWhFrame useFrame { &frame };

    // Reads the entry's m_dwAttributeB, where the duplicate, deleted, transferred and shipped bits
    // are tested. The entry is not checked for null.
    DWORD Status(CWhDoc& doc, UINT n) { return doc.GetIntEntry(n)->m_dwAttributeB; }
};

TEST_F(WhDocAdd, CopiesTheInterviewWithItsValuesAndTimes)
{
    auto pSource = Source(2);
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pSource && pWh);
    // Taken before AddInt, so the added time stamped during the add must be at least this value in
    // seconds since the epoch.
    const DWORD dwBefore = static_cast<DWORD>(QDateTime::currentSecsSinceEpoch());
    // AddInt returns the new entry's index: 0 for the first interview. The other tests show -1 for
    // a refused add.
    ASSERT_EQ(pWh->AddInt(pSource.get(), 1), 0);
    // An empty warehouse takes on the source's identity and its version as version 0, the
    // standard.
    EXPECT_EQ(pWh->GetIdentity(), intdoctest::kIdentity);
    EXPECT_EQ(pWh->GetVersCount(), 1u);
    EXPECT_EQ(pWh->GetStandard(), 0);
    // Named by its identifier text, not by the data file's "/" form of its identifiers.
    EXPECT_EQ(pSource->GetIntEntry(1)->m_strName, intdoctest::SiteOf(1) + u'/' + intdoctest::SubjectOf(1));
    EXPECT_EQ(pWh->GetIntEntry(0)->m_strName, intdoctest::SiteOf(1) + u' ' + intdoctest::SubjectOf(1));
    intdoctest::ExpectInterview(*pWh, 0, 1, kVars);
    CVekIntData* pData = pWh->GetInterview(0);
    ASSERT_NE(pData, nullptr);
    EXPECT_GE(pData->m_dwExtra[WHEXTRA_ADDED], dwBefore);
    EXPECT_EQ(pData->m_dwExtra[WHEXTRA_SHIPPED], 0u);

    // The source still reads its own interview.
    intdoctest::ExpectInterview(*pSource, 1, 1, kVars);

    // And the warehouse keeps it through a save.
    ASSERT_TRUE(pWh->CIntDoc::OnSaveDocument(QString()));
    CWhDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, intdoctest::FileBytes(*pWh)));
    ASSERT_EQ(back.GetIntCount(), 1u);
    intdoctest::ExpectInterview(back, 0, 1, kVars);
    // The whole add and save must pass without any prompt.
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(WhDocAdd, SameIdentifiersUnderKeepBothAreBothDuplicates)
{
    auto pOne = Source(1);
    auto pTwo = Source(1);
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pOne && pTwo && pWh);
    pWh->m_nDupOption = WH_DUPS_KEEP;
    ASSERT_EQ(pWh->AddInt(pOne.get(), 0), 0);
    EXPECT_EQ(Status(*pWh, 0) & WHSTATUS_DUPLICATE, 0u);
    // The second add gets index 1. Under WH_DUPS_KEEP both entries are flagged duplicate, none is
    // deleted, and the frame is never asked.
    ASSERT_EQ(pWh->AddInt(pTwo.get(), 0), 1);
    EXPECT_EQ(Status(*pWh, 0) & (WHSTATUS_DUPLICATE | INTSTATUS_DELETED), WHSTATUS_DUPLICATE);
    EXPECT_EQ(Status(*pWh, 1) & (WHSTATUS_DUPLICATE | INTSTATUS_DELETED), WHSTATUS_DUPLICATE);
    EXPECT_TRUE(frame.asked.empty());

    // Deleting one leaves the other without a twin.
    ASSERT_TRUE(pWh->DeleteInterview(0, true));
    EXPECT_EQ(Status(*pWh, 0) & WHSTATUS_DUPLICATE, 0u);
    EXPECT_EQ(Status(*pWh, 1) & WHSTATUS_DUPLICATE, 0u);
    // Undeleting makes them twins again.
    ASSERT_TRUE(pWh->DeleteInterview(0, false));
    EXPECT_NE(Status(*pWh, 0) & WHSTATUS_DUPLICATE, 0u);
    EXPECT_NE(Status(*pWh, 1) & WHSTATUS_DUPLICATE, 0u);
}

TEST_F(WhDocAdd, AlwaysReplaceDeletesTheOlderOne)
{
    auto pOne = Source(1);
    auto pTwo = Source(1);
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pOne && pTwo && pWh);
    pWh->m_nDupOption = WH_DUPS_REPLACE;
    ASSERT_EQ(pWh->AddInt(pOne.get(), 0), 0);
    // Under WH_DUPS_REPLACE the older entry 0 is deleted and the new entry 1 is neither deleted
    // nor flagged duplicate.
    ASSERT_EQ(pWh->AddInt(pTwo.get(), 0), 1);
    EXPECT_NE(Status(*pWh, 0) & INTSTATUS_DELETED, 0u);
    EXPECT_EQ(Status(*pWh, 1) & (WHSTATUS_DUPLICATE | INTSTATUS_DELETED), 0u);
    EXPECT_EQ(pWh->GetDelCount(-1), 1u);
    // The deletion is in the interview's own record too.
    CVekIntData* pData = pWh->GetInterview(0);
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(pData->IsDeleted());
}

TEST_F(WhDocAdd, PromptAnswersDecide)
{
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pWh);
    pWh->m_nDupOption = WH_DUPS_PROMPT;
    std::vector<std::unique_ptr<CWhDoc>> sources;
    for (int i = 0; i < 4; ++i) {
        sources.push_back(Source(1));
        ASSERT_TRUE(sources.back());
    }
    // Walk-through: the first add has no twin. The second is asked once and answered No, so both
    // are kept as duplicates. The third is asked and answered Yes to All, which deletes 0 and 1.
    // The fourth replaces 2 without asking.
    frame.answers = { IWhFrame::Replace::No, IWhFrame::Replace::YesToAll };
    ASSERT_EQ(pWh->AddInt(sources[0].get(), 0), 0);
    ASSERT_EQ(pWh->AddInt(sources[1].get(), 0), 1); // No: both kept, both duplicates
    EXPECT_EQ(frame.asked.size(), 1u);
    EXPECT_NE(Status(*pWh, 0) & WHSTATUS_DUPLICATE, 0u);
    EXPECT_NE(Status(*pWh, 1) & WHSTATUS_DUPLICATE, 0u);
    ASSERT_EQ(pWh->AddInt(sources[2].get(), 0), 2); // Yes to All for the first twin, the rest follow
    EXPECT_EQ(frame.asked.size(), 2u);
    EXPECT_NE(Status(*pWh, 0) & INTSTATUS_DELETED, 0u);
    EXPECT_NE(Status(*pWh, 1) & INTSTATUS_DELETED, 0u);
    EXPECT_EQ(Status(*pWh, 2) & (WHSTATUS_DUPLICATE | INTSTATUS_DELETED), 0u);
    ASSERT_EQ(pWh->AddInt(sources[3].get(), 0), 3);
    EXPECT_EQ(frame.asked.size(), 2u);
    EXPECT_NE(Status(*pWh, 2) & INTSTATUS_DELETED, 0u);
    // The stored option is not changed by Yes to All.
    EXPECT_EQ(pWh->m_nDupOption, WH_DUPS_PROMPT);
}

TEST_F(WhDocAdd, AnotherQuestionnaireIsAskedAbout)
{
    auto pSource = Source(1);
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pSource && pWh);
    pWh->SetIdentity(QStringLiteral("Labour Force"));
    // prompt.Answer scripts the reply to the questionnaire question. No refuses the add, and the
    // count stays 0.
    prompt.Answer(platform::Button::No);
    EXPECT_EQ(pWh->AddInt(pSource.get(), 0), -1);
    EXPECT_EQ(pWh->GetIntCount(), 0u);
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("Is \"Household Survey\" the same questionnaire as \"Labour Force\"?"));
    // The same source is added again with Yes, and lands at index 0 because the refused add stored
    // nothing.
    prompt.Answer(platform::Button::Yes);
    EXPECT_EQ(pWh->AddInt(pSource.get(), 0), 0);
}

TEST_F(WhDocAdd, RefusedWhileAWorkerWrites)
{
    auto pSource = Source(1);
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pSource && pWh);
    // Marks a background writer as active. Both AddInt and AutoCopy must then refuse, and two
    // messages are logged in all.
    pWh->SetWorkerWriting(true);
    EXPECT_EQ(pWh->AddInt(pSource.get(), 0), -1);
    EXPECT_EQ(pWh->GetIntCount(), 0u);
    UINT nCount = 0;
    EXPECT_FALSE(pSource->AutoCopy(QStringLiteral("/nowhere/x.arn"), pWh.get(), nCount));
    EXPECT_EQ(prompt.Log().size(), 2);
}

// ---- multi-file transfer ----

class SaveControlledWarehouse : public CWhDoc
{
public:
    // Counts every save attempt. With bFail set, it fails without writing; otherwise it calls
    // CIntDoc's save, bypassing CWhDoc's own.
    bool OnSaveDocument(const QString& path) override
    {
        ++nSaves;
        return bFail ? false : CIntDoc::OnSaveDocument(path);
    }
    bool bFail = false;
    int nSaves = 0;
};

class CountingSource : public CWhDoc
{
public:
    // Counts commits, so the tests can tell whether the source was told that its transfer stood.
    void OnTransferCommitted() override { ++nCommitted; }
    int nCommitted = 0;
};

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // Gives an empty array when the file cannot be opened, so a missing file and an empty file
    // look the same.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WhDocTransfer : public WhDocAdd
{
protected:
    void SetUp() override
    {
        // Writes a real three-interview SITE1.ARN to the temporary folder and opens the warehouse
        // on an in-memory file. The prompt and frame come from WhDocAdd.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("SITE1.ARN"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_GT(f.write(intdoctest::MakeFile(3, kVars)), 0);
        f.close();
        auto file = std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("/wh/STUDY.HOB"));
        ASSERT_TRUE(warehouse.OpenOnFile(std::move(file)));
    }

    // The source file's entries as a fresh document reads them.
    std::vector<DWORD> SourceStatus()
    {
        // Reopens the file from disk, so the result shows what was saved rather than what a live
        // document holds. If the open fails, the vector is empty.
        CWhDoc doc;
        std::vector<DWORD> out;
        if (!doc.OnOpenDocument(path))
            return out;
        for (UINT i = 0; i < doc.GetIntCount(); ++i)
            out.push_back(doc.GetIntEntry(i)->m_dwAttributeB);
        return out;
    }

    QTemporaryDir dir;
    QString path;
    SaveControlledWarehouse warehouse;
};

TEST_F(WhDocTransfer, NothingIsMarkedWhenTheWarehouseSaveFails)
{
    const QByteArray before = ReadAll(path);
    warehouse.bFail = true;
    UINT nCount = 0;
    {
        CountingSource source;
        EXPECT_FALSE(source.AutoCopy(path, &warehouse, nCount));
        EXPECT_EQ(source.nCommitted, 0);
    }
    // nCount is 3 even though the save failed: all three interviews were added before the single
    // save attempt.
    EXPECT_EQ(nCount, 3u);
    EXPECT_EQ(warehouse.nSaves, 1);
    // With the save failed, the source file is unchanged and none of its entries carries the
    // transferred bit.
    EXPECT_EQ(ReadAll(path), before);
    for (DWORD dw : SourceStatus())
        EXPECT_EQ(dw & WHSTATUS_TRANSFERRED, 0u);
}

TEST_F(WhDocTransfer, SourcesAreMarkedAfterTheWarehouseIsSaved)
{
    UINT nCount = 0;
    {
        CountingSource source;
        EXPECT_TRUE(source.AutoCopy(path, &warehouse, nCount));
        // The source is committed exactly once, after the one warehouse save.
        EXPECT_EQ(source.nCommitted, 1);
    }
    EXPECT_EQ(nCount, 3u);
    EXPECT_EQ(warehouse.nSaves, 1);
    const std::vector<DWORD> status = SourceStatus();
    ASSERT_EQ(status.size(), 3u);
    for (DWORD dw : status)
        EXPECT_NE(dw & WHSTATUS_TRANSFERRED, 0u);
    // The transferred and shipped bits belong to the source's entries only; the warehouse's copies
    // carry neither.
    for (UINT i = 0; i < warehouse.GetIntCount(); ++i)
        EXPECT_EQ(warehouse.GetIntEntry(i)->m_dwAttributeB & (WHSTATUS_TRANSFERRED | WHSTATUS_SHIPPED), 0u);

    // The saved warehouse holds all three.
    CWhDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, intdoctest::FileBytes(warehouse)));
    ASSERT_EQ(back.GetIntCount(), 3u);
    for (UINT k = 0; k < 3; ++k)
        intdoctest::ExpectInterview(back, k, k, kVars);

    // The marks are in the source's records too, with the time they left.
    CWhDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    CVekIntData* pData = again.GetInterview(2);
    ASSERT_NE(pData, nullptr);
    EXPECT_NE(pData->m_nStatus & WHSTATUS_TRANSFERRED, 0u);
    // A nonzero shipped time in the reopened source's record shows the mark was written into the
    // interview data too.
    EXPECT_NE(pData->m_dwExtra[WHEXTRA_SHIPPED], 0u);
    intdoctest::ExpectInterview(again, 2, 2, kVars);
}

// A paper-interview data file as the data-entry program writes it: kind 0x12000000,
// format 2, and after the trailer its own extra part {int -2, CString control-file path}.
class PaperFile : public CIntDoc
{
public:
    PaperFile()
    {
        // Kind and format are set before OnOpenDocument, so the file it creates has the paper kind
        // and format 2.
        SetDataKind(DATAKIND_PAPER);
        SetFormat(2);
    }
    bool ReadExtraTrailer(CBlock* pBlock) override
    {
        int iMark = 0;
        // Accepts only the -2 marker followed by the string with nothing after it. Any extra or
        // missing byte fails the read, so a trailer the warehouse had rewritten would be caught.
        return pBlock->GetInt(iMark) && iMark == -2 && pBlock->Get(strControl)
            && pBlock->GetPosition() == pBlock->GetDataLength();
    }
    bool WriteExtraTrailer(CBlock* pBlock) override
    {
        // Writes the same two fields in the order ReadExtraTrailer expects them.
        pBlock->PutInt(-2);
        return pBlock->Put(strControl);
    }
    // The data-entry program writes its end blocks itself, in the file's own format.
    bool Close() { return WriteEndBlocks(GetFile()) && GetFile()->Flush(); }

    QString strControl;
};

TEST_F(WhDocTransfer, APaperSourceKeepsItsOwnTrailerAndFormat)
{
    const QString pel = dir.filePath(QStringLiteral("FIELD.PEL"));
    const QString kControl = QStringLiteral("/surveys/Round2.KET");
    {
        PaperFile paper;
        paper.strControl = kControl;
        ASSERT_TRUE(paper.OnOpenDocument(pel));
        auto pDict = intdoctest::MakeVersion(3030, kVars);
        for (UINT k = 0; k < 2; ++k)
            ASSERT_TRUE(intdoctest::WriteOne(paper, *pDict, k));
        ASSERT_TRUE(paper.Close());
    }
    const QByteArray before = ReadAll(pel);
    // Reads little-endian 32-bit words at byte offsets 20 and 32, which must hold the paper kind
    // and the format 2 both before and after the transfer.
    ASSERT_EQ(platform::le::Get32(before.constData(), 20), DATAKIND_PAPER);
    ASSERT_EQ(platform::le::Get32(before.constData(), 32), 2u);

    UINT nCount = 0;
    {
        CountingSource source;
        ASSERT_TRUE(source.AutoCopy(pel, &warehouse, nCount)) << prompt.Texts().join(u'|').toStdString();
    }
    EXPECT_EQ(nCount, 2u);
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();

    const QByteArray after = ReadAll(pel);
    EXPECT_EQ(platform::le::Get32(after.constData(), 20), DATAKIND_PAPER);
    EXPECT_EQ(platform::le::Get32(after.constData(), 32), 2u);
    // The data-entry program still reads its control file's path, and the moved interviews.
    PaperFile back;
    // Reading back through PaperFile runs ReadExtraTrailer, so a successful open proves the
    // trailer came through byte for byte.
    ASSERT_TRUE(back.OnOpenDocument(pel));
    EXPECT_EQ(back.GetFormat(), 2u);
    EXPECT_EQ(back.strControl, kControl);
    ASSERT_EQ(back.GetIntCount(), 2u);
    for (UINT k = 0; k < 2; ++k) {
        EXPECT_NE(back.GetIntEntry(k)->m_dwAttributeB & WHSTATUS_TRANSFERRED, 0u);
        intdoctest::ExpectInterview(back, k, k, kVars);
    }
}

// ---- a source whose dictionary does not read ----

// How the interviews are asked for: the multi-file transfer, or one by one.
enum class AddRoad { Transfer, OneByOne };

struct UnreadableSourceCase
{
    const char* name;
    bool bFilled; // the warehouse already holds the three interviews of SITE1.ARN
    AddRoad road;
};

class WhDocUnreadableSource : public WhDocTransfer, public testing::WithParamInterface<UnreadableSourceCase>
{
protected:
    // Two interviews of a version the warehouse does not hold, with the block of
    // variable 1 spoilt and the end blocks whole.
    QString WriteDamagedSource()
    {
        // The file is saved cleanly first, then reopened to find where variable 1's block starts.
        const QString strPath = dir.filePath(QStringLiteral("SITE2.ARN"));
        {
            CIntDoc doc;
            doc.SetDataKind(DATAKIND_AUTOMATED);
            doc.SetIdentity(intdoctest::kIdentity);
            EXPECT_TRUE(doc.OnOpenDocument(strPath));
            auto pDict = intdoctest::MakeVersion(2222, kVars);
            for (UINT k = 0; k < 2; ++k)
                EXPECT_TRUE(intdoctest::WriteOne(doc, *pDict, k));
            EXPECT_TRUE(doc.OnSaveDocument(QString()));
        }
        DWORD dwAt = 0;
        {
            CWhDoc doc;
            EXPECT_TRUE(doc.OnOpenDocument(strPath));
            EXPECT_NE(doc.GetVersion(0), nullptr);
            // If no version is found, dwAt stays 0 and the EXPECT_GT below reports it.
            dwAt = doc.GetVersion(0) ? doc.GetVersion(0)->GetOffset(1) : 0;
        }
        QByteArray bytes = ReadAll(strPath);
        EXPECT_GT(dwAt, 0u);
        // Inverts the four bytes at offsets 8 to 11 past the block's start with XOR 0xFF. For a
        // block at offset 400, bytes 408 to 411 are flipped.
        for (DWORD i = dwAt + 8; i < dwAt + 12; ++i)
            bytes[static_cast<qsizetype>(i)] = static_cast<char>(bytes[static_cast<qsizetype>(i)] ^ 0xFF);
        EXPECT_TRUE(vektest::WriteFile(strPath, bytes));
        return strPath;
    }
};

// Nothing reaches the warehouse: its file is byte for byte what it was and opens
// without recovery; the one message names the source, not the warehouse.
TEST_P(WhDocUnreadableSource, FailsBeforeTheWarehouseIsWritten)
{
    const UnreadableSourceCase& c = GetParam();
    UINT nCount = 0;
    // The filled case adds SITE1.ARN's three interviews through a good transfer. Otherwise the
    // empty warehouse is saved first so its file is complete.
    if (c.bFilled) {
        CountingSource good;
        ASSERT_TRUE(good.AutoCopy(path, &warehouse, nCount));
    } else {
        // A new warehouse is made whole: its end blocks are there before anything is added.
        warehouse.SetModifiedFlag(true);
        ASSERT_TRUE(warehouse.CIntDoc::OnSaveDocument(QString()));
    }
    const QString strDamaged = WriteDamagedSource();
    // Captured after filling and after writing the damaged source, so the comparisons cover only
    // the failed add.
    const QByteArray before = intdoctest::FileBytes(warehouse);
    const QByteArray sourceBefore = ReadAll(strDamaged);
    const UINT nInterviews = warehouse.GetIntCount();
    const UINT nVersions = warehouse.GetVersCount();
    prompt.Reset();
    {
        CountingSource source;
        if (c.road == AddRoad::Transfer) {
            nCount = 0;
            EXPECT_FALSE(source.AutoCopy(strDamaged, &warehouse, nCount));
            EXPECT_EQ(nCount, 0u);
        } else {
            ASSERT_TRUE(source.OnOpenDocument(strDamaged));
            EXPECT_EQ(warehouse.AddInt(&source, 0), -1);
        }
        EXPECT_EQ(source.nCommitted, 0);
    }
    // Exactly one message, and it names the damaged source file.
    EXPECT_EQ(
        prompt.Texts(), QStringList { QStringLiteral("Unable to read interview file %1").arg(strDamaged) });
    EXPECT_EQ(warehouse.GetIntCount(), nInterviews);
    EXPECT_EQ(warehouse.GetVersCount(), nVersions);
    EXPECT_EQ(intdoctest::FileBytes(warehouse), before);
    EXPECT_EQ(ReadAll(strDamaged), sourceBefore);

    prompt.Reset();
    CWhDoc back;
    // Reopening the pre-attempt bytes with an empty log shows they need no recovery. Because the
    // current bytes equal them, the same holds for the warehouse as it now stands.
    ASSERT_TRUE(intdoctest::OpenMem(back, before));
    EXPECT_EQ(back.GetIntCount(), nInterviews);
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();
}

// All four combinations of empty or filled warehouse and transfer or one-by-one add.
INSTANTIATE_TEST_SUITE_P(Table, WhDocUnreadableSource,
    testing::Values(UnreadableSourceCase { "EmptyWarehouseTransfer", false, AddRoad::Transfer },
        UnreadableSourceCase { "FilledWarehouseTransfer", true, AddRoad::Transfer },
        UnreadableSourceCase { "EmptyWarehouseOneByOne", false, AddRoad::OneByOne },
        UnreadableSourceCase { "FilledWarehouseOneByOne", true, AddRoad::OneByOne }),
    [](const testing::TestParamInfo<UnreadableSourceCase>& info) { return std::string(info.param.name); });

// ---- a version under a study read password ----

class PasswordFrame : public CNullWhFrame
{
public:
    bool AskReadPassword(const QString&, const QString&, const CIntPassword&, QString& strPassword) override
    {
        // Answers every password question with strAnswer and always reports that an answer was
        // given. nAsked counts the questions.
        ++nAsked;
        strPassword = strAnswer;
        return true;
    }
    QString strAnswer;
    int nAsked = 0;
};

struct PasswordCase
{
    const char* name;
    bool bSourceDecodedFirst; // the user gave the source its password before (its details, say)
    bool bWarehouseHasVersion; // the warehouse holds the version already, still locked
};

class WhDocAddPassword : public testing::TestWithParam<PasswordCase>
{
protected:
    // The encryption is cleared around each case so a key set by one case does not reach the next.
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope { &prompt };
    PasswordFrame frame;
    ScopedWhFrame useFrame { &frame };
    QTemporaryDir dir;
};

// The warehouse stores the interview under the key the password gives, so that its
// values read back with that password, whichever side knew the password first.
TEST_P(WhDocAddPassword, ValuesReadBackWithThePassword)
{
    const PasswordCase& param = GetParam();
    const QString strPassword = QStringLiteral("secret-77");
    frame.strAnswer = strPassword;
    const QString path = dir.filePath(QStringLiteral("SITE.ARN"));
    {
        xaltest::SampleWriter writer;
        ASSERT_TRUE(writer.Create(path));
        // The version is written under strPassword and gets index 0.
        const int n = writer.AddVersion(1111,
            { xaltest::Numeric("SITE"), xaltest::Numeric("SUBJ"), xaltest::Numeric("AGE") }, strPassword);
        ASSERT_EQ(n, 0);
        for (LONG k = 0; k < 2; ++k) {
            // Values are 100 × (k + 1) + v: interview 0 holds 100, 101, 102 and interview 1 holds
            // 200, 201, 202. The final check reads source interview 1, hence 200 + v.
            ASSERT_TRUE(writer.AddInterview(n, [k](CVekIntData& data) {
                for (UINT v = 0; v < 3; ++v)
                    xaltest::SetNumber(*data.GetVarData(v), 100 * (k + 1) + static_cast<LONG>(v));
            }));
        }
        ASSERT_TRUE(writer.Save());
    }
    CWhDoc source;
    ASSERT_TRUE(source.OnOpenDocument(path));
    std::unique_ptr<CWhDoc> pWarehouse = EmptyWarehouse();
    ASSERT_NE(pWarehouse, nullptr);
    if (param.bSourceDecodedFirst) {
        bool bChanged = false;
        // Gives the source its password before any add, the case where the user decoded it
        // earlier.
        ASSERT_TRUE(source.DecodeVersion(0, bChanged));
    }
    if (param.bWarehouseHasVersion) {
        // The first interview goes in, and the warehouse is saved and opened again: its
        // version is there and waits for the password.
        ASSERT_EQ(pWarehouse->AddInt(&source, 0), 0) << prompt.Texts().join(u'|').toStdString();
        ASSERT_TRUE(pWarehouse->OnSaveDocument(QString()));
        const QByteArray bytes = intdoctest::FileBytes(*pWarehouse);
        // Replaces the warehouse with one reopened from its saved bytes, so its copy of the
        // version is locked again.
        pWarehouse = std::make_unique<CWhDoc>();
        ASSERT_TRUE(intdoctest::OpenMem(*pWarehouse, bytes));
    }
    // Counts from here, so only questions asked during the second add are counted. That must be
    // exactly one in all four cases.
    const int nAsked = frame.nAsked;
    ASSERT_GE(pWarehouse->AddInt(&source, 1), 0) << prompt.Texts().join(u'|').toStdString();
    // Asked once: the one password gives the key of both sides.
    EXPECT_EQ(frame.nAsked - nAsked, 1);
    ASSERT_TRUE(pWarehouse->OnSaveDocument(QString()));

    CWhDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, intdoctest::FileBytes(*pWarehouse)));
    ASSERT_EQ(back.GetVersCount(), 1u);
    bool bChanged = false;
    ASSERT_TRUE(back.DecodeVersion(0, bChanged)) << prompt.Texts().join(u'|').toStdString();
    const UINT nInts = back.GetIntCount();
    // Two interviews when the first was added earlier, otherwise one. The last index is always the
    // interview taken from source entry 1.
    ASSERT_EQ(nInts, param.bWarehouseHasVersion ? 2u : 1u);
    CVekIntData* pData = back.GetInterview(nInts - 1);
    ASSERT_NE(pData, nullptr);
    for (UINT v = 0; v < 3; ++v) {
        const CVekValue* pValue = pData->GetVarData(v);
        ASSERT_NE(pValue, nullptr) << v;
        EXPECT_EQ(pValue->m_lData, static_cast<LONG>(200 + v)) << v;
    }
}

// A transfer of several files of one password version asks the password once: a later
// file's version takes the key the warehouse already holds.
TEST_F(WhDocAddPassword, ATransferAsksThePasswordOnceForFilesOfOneVersion)
{
    const QString strPassword = QStringLiteral("secret-77");
    frame.strAnswer = strPassword;
    QStringList paths;
    // File f holds one interview valued 100 × (f + 1) + v, so warehouse entry i reads back as 100
    // × (i + 1) + v.
    for (LONG f = 0; f < 2; ++f) {
        const QString path = dir.filePath(QStringLiteral("SITE%1.ARN").arg(f));
        xaltest::SampleWriter writer;
        ASSERT_TRUE(writer.Create(path));
        const int n = writer.AddVersion(1111,
            { xaltest::Numeric("SITE"), xaltest::Numeric("SUBJ"), xaltest::Numeric("AGE") }, strPassword);
        ASSERT_EQ(n, 0);
        ASSERT_TRUE(writer.AddInterview(n, [f](CVekIntData& data) {
            for (UINT v = 0; v < 3; ++v)
                xaltest::SetNumber(*data.GetVarData(v), 100 * (f + 1) + static_cast<LONG>(v));
        }));
        ASSERT_TRUE(writer.Save());
        paths << path;
    }
    std::unique_ptr<CWhDoc> pWarehouse = EmptyWarehouse();
    ASSERT_NE(pWarehouse, nullptr);
    for (const QString& path : paths) {
        CWhDoc source;
        UINT nCount = 0;
        ASSERT_TRUE(source.AutoCopy(path, pWarehouse.get(), nCount))
            << prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(nCount, 1u);
    }
    // Ends the add run after both transfers. Across the two files the password was asked only
    // once.
    pWarehouse->EndAddRun();
    EXPECT_EQ(frame.nAsked, 1);

    CWhDoc back;
    ASSERT_TRUE(intdoctest::OpenMem(back, intdoctest::FileBytes(*pWarehouse)));
    bool bChanged = false;
    ASSERT_TRUE(back.DecodeVersion(0, bChanged));
    ASSERT_EQ(back.GetIntCount(), 2u);
    for (UINT i = 0; i < 2; ++i) {
        CVekIntData* pData = back.GetInterview(i);
        ASSERT_NE(pData, nullptr);
        for (UINT v = 0; v < 3; ++v) {
            const CVekValue* pValue = pData->GetVarData(v);
            ASSERT_NE(pValue, nullptr) << i << ' ' << v;
            EXPECT_EQ(pValue->m_lData, static_cast<LONG>(100 * (i + 1) + v)) << i << ' ' << v;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WhDocAddPassword,
    testing::Values(PasswordCase { "NewVersion", false, false },
        PasswordCase { "NewVersionSourceDecoded", true, false },
        PasswordCase { "StoredVersion", false, true },
        PasswordCase { "StoredVersionSourceDecoded", true, true }),
    [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A warehouse whose writer of version extras the test can call.
class SubsetWarehouse : public CWhDoc
{
public:
    using CWhDoc::WriteVersionExtra;
};

// A version under a study read password keeps its export subsets, whose names are stored
// under the password's key: opened without the password they are there unread, a save
// keeps them, and once the password is given they read and survive a compaction.
TEST(WhDocPasswordSubsets, SurviveAnOpenWithoutThePasswordASaveAndACompaction)
{
    // The test builds its own prompt, frame and folder, since it uses no fixture.
    CBlock::SetEncryption(nullptr);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope { &prompt };
    PasswordFrame frame;
    ScopedWhFrame useFrame { &frame };
    QTemporaryDir dir;
    const QString strPassword = QStringLiteral("secret-77");
    frame.strAnswer = strPassword;
    const QString path = dir.filePath(QStringLiteral("STUDY.HOB"));
    {
        SubsetWarehouse doc;
        doc.SetIdentity(QStringLiteral("Household Survey"));
        ASSERT_TRUE(doc.CreateDocument(path));
        auto pDict = std::make_unique<CVekVersDict>();
        pDict->m_strTitle = QStringLiteral("Household Survey");
        pDict->m_Version.dwModTime = 1111;
        pDict->m_Version.dwSize = 4096;
        pDict->m_Version.dwLCID = 0x0409;
        pDict->m_Version.wMode = QMODE_CAPI;
        BYTE word[CIntPassword::kMaxWord] = {};
        DWORD dwSize = 0;
        CCnvtToSecret secret;
        // Derives the hash word from the password, bounded by sizeof word. Initialize then sets it
        // as the version's password, and wPlatform carries QPLATFORM_PASSWORD.
        ASSERT_TRUE(secret.DefineHash(strPassword, word, &dwSize, sizeof word));
        pDict->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
        ASSERT_TRUE(pDict->m_Password.Initialize(word, static_cast<WORD>(dwSize), nullptr, 0, 0));
        for (int v = 0; v < 3; ++v)
            pDict->AddVar()->m_strName = QStringLiteral("Q%1").arg(v);
        ASSERT_EQ(doc.AddVersion(pDict.get(), -1), 0);
        // Turns the password into key bytes and installs that encryption for version 0, so the
        // subset written next is stored under this key.
        const CPasswordToBytes password(strPassword);
        platform::crypto::SecretBytes bytes;
        ASSERT_TRUE(password.GetBytes(bytes));
        doc.ResetCryptData(0, doc.DefineEncryption(bytes.data(), static_cast<DWORD>(bytes.size())));
        CVekVersDict* pVers = doc.GetVersion(0);
        CExclusionList list;
        list.Initialize(pVers);
        list.SetName(QStringLiteral("Short"));
        list.SetLabel(QStringLiteral("Without Q1"));
        // Sets variable 1's status in the list, which expectSubset reads back as Exclude(1) == 1.
        list.SetStatus(true, 1);
        pVers->AddExList(&list);
        // The value returned must be nonzero. It is stored in the version entry's m_dwAttributeA
        // before the save.
        const DWORD dwExtra = doc.WriteVersionExtra(pVers, pVers, 0);
        ASSERT_NE(dwExtra, 0u);
        doc.GetVersEntry(0)->m_dwAttributeA = dwExtra;
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    // Decodes version 0 with the frame's password, then checks that the one subset's name, label
    // and exclusion of variable 1 all read.
    const auto expectSubset = [&](CWhDoc& doc) {
        bool bChanged = false;
        ASSERT_TRUE(doc.DecodeVersion(0, bChanged)) << prompt.Texts().join(u'|').toStdString();
        const CVekVersDict* pVers = doc.GetVersion(0);
        ASSERT_NE(pVers, nullptr);
        ASSERT_EQ(pVers->GetNumExLists(), 1);
        EXPECT_EQ(pVers->GetExList(0)->GetName(), QStringLiteral("Short"));
        EXPECT_EQ(pVers->GetExList(0)->GetLabel(), QStringLiteral("Without Q1"));
        EXPECT_EQ(pVers->GetExList(0)->Exclude(1), 1);
    };
    {
        // Opened and saved by someone who never gives the password.
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_NE(doc.GetVersion(0), nullptr);
        // Without the password, the subset is still counted as present although its names are
        // unread.
        EXPECT_EQ(doc.GetVersion(0)->GetNumExLists(), 1);
        doc.SetModifiedFlag(true);
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    // Neither the open nor the save without the password produced any prompt.
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();
    {
        CWhDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        expectSubset(doc);
        // The compaction runs after decoding, in place. The final open shows the subset survived
        // it.
        EXPECT_EQ(doc.CopyCleanFile(path, path), 1) << prompt.Texts().join(u'|').toStdString();
    }
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    expectSubset(doc);
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();
}

} // namespace

namespace {

// ---- a source's own kind through a save that compacts it ----

struct KindCase
{
    // The data kind the source file is written with, and the name of each instance.
    const char* name;
    DWORD dwKind;
};

class WhSourceKind : public testing::TestWithParam<KindCase>
{
protected:
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope { &prompt };
    CNullWhFrame frame;
    ScopedWhFrame useFrame { &frame };
    QTemporaryDir dir;
};

// A data file opened as a source, most of whose interviews are deleted there, is
// compacted when it is saved: it stays a file of its own kind, which the program that
// made it still opens, and a warehouse opened as a source still opens as a warehouse.
TEST_P(WhSourceKind, ACompactingSaveKeepsTheFilesKind)
{
    const KindCase& param = GetParam();
    const QString path = dir.filePath(QStringLiteral("SOURCE.DAT"));
    {
        CIntDoc doc;
        doc.SetDataKind(param.dwKind);
        doc.SetIdentity(intdoctest::kIdentity);
        // The current format is set before creation, and the format read back is kept to compare
        // against after the compacting save.
        doc.SetFormat(INTDOC_FORMAT_CURRENT);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        auto pDict = intdoctest::MakeVersion(1111, kVars);
        for (UINT k = 0; k < 3; ++k)
            ASSERT_TRUE(intdoctest::WriteOne(doc, *pDict, k));
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
    }
    DWORD dwFormat = 0;
    {
        CIntDoc before;
        ASSERT_TRUE(before.OnOpenDocument(path));
        ASSERT_EQ(before.GetDataKind(), param.dwKind);
        dwFormat = before.GetFormat();
    }
    {
        CWhDoc source;
        ASSERT_TRUE(source.OnOpenDocument(path));
        // Deleting interviews 0 and 1 leaves one live interview, and the save then compacts the
        // file down to it.
        ASSERT_TRUE(source.DeleteInterview(0, true));
        ASSERT_TRUE(source.DeleteInterview(1, true));
        ASSERT_TRUE(source.OnSaveDocument(path)) << prompt.Texts().join(u'|').toStdString();
        ASSERT_EQ(source.GetIntCount(), 1u) << "compacted";
    }
    {
        CIntDoc after;
        ASSERT_TRUE(after.OnOpenDocument(path));
        EXPECT_EQ(after.GetDataKind(), param.dwKind);
        EXPECT_EQ(after.GetFormat(), dwFormat);
        ASSERT_EQ(after.GetIntCount(), 1u);
        // The surviving interview was source entry 2 and now sits at index 0.
        intdoctest::ExpectInterview(after, 0, 2, kVars);
    }
    // Only a local-warehouse file is also opened with CLocalWhDoc, to show it still opens as a
    // warehouse.
    if (param.dwKind == DATAKIND_LOCAL_WAREHOUSE) {
        CLocalWhDoc warehouse;
        EXPECT_TRUE(warehouse.OnOpenDocument(path)) << prompt.Texts().join(u'|').toStdString();
    }
    EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, WhSourceKind,
    testing::Values(KindCase { "Automated", DATAKIND_AUTOMATED }, KindCase { "Paper", DATAKIND_PAPER },
        KindCase { "LocalWarehouse", DATAKIND_LOCAL_WAREHOUSE }),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// A copy of an interview taken before it was finished has the finished one's identifiers and start time: the
// question tells them apart by their status, the warehouse's own first.
TEST_F(WhDocAdd, TheDuplicateQuestionCarriesEachInterviewsStatusTheHeldOneFirst)
{
    auto pComplete = Source(1);
    auto pPartial = Source(1);
    auto pWh = EmptyWarehouse();
    ASSERT_TRUE(pComplete && pPartial && pWh);
    pWh->m_nDupOption = WH_DUPS_PROMPT;
    // Each side has both completion bits cleared and then exactly one set, so the two interviews
    // differ only in completion.
    constexpr DWORD kIncomplete = 0x1;
    constexpr DWORD kComplete = 0x2;
    constexpr DWORD kCompletion = kIncomplete | kComplete;
    DWORD& dwComplete = pComplete->GetIntEntry(0)->m_dwAttributeB;
    dwComplete = (dwComplete & ~kCompletion) | kComplete;
    DWORD& dwPartial = pPartial->GetIntEntry(0)->m_dwAttributeB;
    dwPartial = (dwPartial & ~kCompletion) | kIncomplete;
    ASSERT_EQ(pWh->AddInt(pComplete.get(), 0), 0);
    ASSERT_EQ(pWh->AddInt(pPartial.get(), 0), 1);
    // Asked exactly once. The first element of each recorded pair is the held interview, the
    // second the one being added.
    ASSERT_EQ(frame.sides.size(), 1u);
    const auto& [held, incoming] = frame.sides[0];
    EXPECT_EQ(held.nStatus & kCompletion, kComplete);
    EXPECT_EQ(incoming.nStatus & kCompletion, kIncomplete);
    EXPECT_FALSE(held.strStart.isEmpty());
    EXPECT_EQ(held.strStart, incoming.strStart);
    // No, the answer a refusal gives, keeps both.
    EXPECT_EQ(Status(*pWh, 0) & INTSTATUS_DELETED, 0u);
    EXPECT_EQ(Status(*pWh, 1) & INTSTATUS_DELETED, 0u);
}

} // namespace
