// Tests of the interview data file: header and end-block layout, saving and reopening, keys, tail repair,
// error modes, the format question, failed writes and lazy loading.
#include "common/IntDoc.h"

#include "common/AuditTrail.h"
#include "common/IntDocFile.h"
#include "common/PasswordKeys.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace intdoctest;
using vektest::Hex;

namespace {

// Header of a new automated-interview file of "Household Survey", format 1.
const char kNewHeader[] = "BD BD 02 B1 2C 00 00 00"
                          "06 B2 04 00 D0 CF CF 51" // type id 0x51CFCFD0
                          "06 B2 04 00 00 00 00 11" // data kind 0x11000000
                          "0E B2 10 00 48 6F 75 73 65 68 6F 6C 64 20 53 75 72 76 65 79" // identity
                          "06 B2 04 00 01 00 00 00"; // format 1

// What the first save of that empty file appends: both directories, the trailer
// and the tail; the header's format becomes 5.
const char kEmptyEndBlocks[] = "BD BD 04 B1 08 00 00 00 04 B2 04 00 00 00 00 00" // interviews at 52: none
                               "BD BD 05 B1 08 00 00 00 04 B2 04 00 00 00 00 00" // versions at 68: none
                               "BD BD 03 B1 54 00 00 00" // trailer at 84
                               "06 B2 04 00 D0 CF CF 51"
                               "0E B2 10 00 48 6F 75 73 65 68 6F 6C 64 20 53 75 72 76 65 79"
                               "04 B2 04 00 00 00 00 00" // interview count
                               "04 B2 04 00 00 00 00 00" // carried value
                               "04 B2 04 00 00 00 00 00" // version count
                               "06 B2 04 00 34 00 00 00" // interview directory at 52
                               "06 B2 04 00 44 00 00 00" // version directory at 68
                               "04 B2 04 00 00 00 00 00" // audit count
                               "06 B2 04 00 00 00 00 00" // no audit index
                               "D0 CF CF 51 54 00 00 00"; // tail

class IntDocTest : public ::testing::Test
{
protected:
    void SetUp() override { CBlock::SetEncryption(nullptr); }
    void TearDown() override { CBlock::SetEncryption(nullptr); }

    static void Prepare(CIntDoc& doc)
    {
        doc.SetDataKind(DATAKIND_AUTOMATED);
        doc.SetIdentity(kIdentity);
    }

    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    QTemporaryDir m_dir { platform::PrivateTempDir() + QStringLiteral("/intdoc-XXXXXX") };
};

TEST_F(IntDocTest, NewFileGetsTheHeaderAndNothingElse)
{
    CIntDoc doc;
    Prepare(doc);
    ASSERT_TRUE(OpenMem(doc, QByteArray()));
    EXPECT_EQ(vektest::Dump(FileBytes(doc)), vektest::Dump(Hex(kNewHeader)));
    EXPECT_TRUE(doc.IsNewFile());
    EXPECT_EQ(doc.GetFormat(), 1u);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

// A data file made by opening a name that is free holds interviews: it is this
// user's only whatever the umask; an existing file opened the same way keeps its mode.
TEST_F(IntDocTest, AFileMadeByTheOpenIsThisUsersOnly)
{
    for (const mode_t umask : { mode_t(022), mode_t(0) }) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << umask);
        vektest::ScopedUmask mask(umask);
        const QString path = PathOf(QStringLiteral("NEW%1.ARN").arg(umask));
        {
            CIntDoc doc;
            Prepare(doc);
            ASSERT_TRUE(doc.OnOpenDocument(path)) << m_prompt.Texts().join('|').toStdString();
            EXPECT_TRUE(doc.IsNewFile());
            doc.SetModifiedFlag();
            ASSERT_TRUE(doc.OnSaveDocument(path));
        }
        EXPECT_EQ(vektest::ModeOf(path), 0600u);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        {
            CIntDoc doc;
            Prepare(doc);
            ASSERT_TRUE(doc.OnOpenDocument(path)) << m_prompt.Texts().join('|').toStdString();
        }
        EXPECT_EQ(vektest::ModeOf(path), 0644u);
    }
}

TEST_F(IntDocTest, FirstSaveOfANewFileAppendsTheEndBlocksWithoutAsking)
{
    CIntDoc doc;
    Prepare(doc);
    ASSERT_TRUE(OpenMem(doc, QByteArray()));
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    QByteArray expected = Hex(kNewHeader) + Hex(kEmptyEndBlocks);
    expected[48] = 5; // the format field, rewritten in place
    EXPECT_EQ(vektest::Dump(FileBytes(doc)), vektest::Dump(expected));
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
}

TEST_F(IntDocTest, HeaderOfAnotherSurveyOrFormatIsRefused)
{
    QByteArray later = Hex(kNewHeader) + Hex(kEmptyEndBlocks);
    later[48] = 6;
    CIntDoc doc;
    EXPECT_FALSE(OpenMem(doc, later));
    EXPECT_TRUE(m_prompt.Texts().contains(QStringLiteral("Unable to read interview file /data/SURVEY.ARN")));

    CIntDoc other;
    other.SetIdentity(QStringLiteral("Another Survey"));
    EXPECT_FALSE(OpenMem(other, Hex(kNewHeader) + Hex(kEmptyEndBlocks)));
    CIntDoc sameIgnoringCase;
    sameIgnoringCase.SetIdentity(QStringLiteral("HOUSEHOLD survey"));
    EXPECT_TRUE(OpenMem(sameIgnoringCase, Hex(kNewHeader) + Hex(kEmptyEndBlocks)));
    EXPECT_EQ(sameIgnoringCase.GetDataKind(), DATAKIND_AUTOMATED);
}

TEST_F(IntDocTest, AFileOpenElsewhereOrInAMissingFolderIsReported)
{
    const QString path = PathOf(QStringLiteral("HELD.ARN"));
    CIntDoc first;
    ASSERT_TRUE(first.OnOpenDocument(path));
    EXPECT_TRUE(first.IsNewFile());
    CIntDoc second;
    EXPECT_FALSE(second.OnOpenDocument(path));
    const QString missing = PathOf(QStringLiteral("no such folder/SURVEY.ARN"));
    EXPECT_FALSE(second.OnOpenDocument(missing));
    const QStringList texts = m_prompt.Texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Unable to open interview file ") + path))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Unable to open interview file ") + missing));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(IntDocTest, SavesAndReopensVersionsInterviewsAndAuditRecords)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    constexpr UINT kVars = 12;
    constexpr UINT kInterviews = 90;
    std::vector<std::unique_ptr<CVekVersDict>> versions;
    for (DWORD t : { 1001u, 1002u, 1003u })
        versions.push_back(MakeVersion(t, kVars));
    {
        CIntDoc doc;
        Prepare(doc);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        for (UINT k = 0; k < kInterviews; ++k)
            ASSERT_TRUE(WriteOne(doc, *versions[k % 3], k));
        for (UINT r = 0; r < 3; ++r) {
            CAuditRecord record;
            record.SetBasicProps(AUDIT_MODIFIED, r, r % 3, 1700001000 + r, QStringLiteral("Operator"),
                SiteOf(r) + QLatin1Char('/') + SubjectOf(r));
            record.SetVariableProps(QStringLiteral("Q5"), QStringLiteral("Q5"), QStringLiteral("1"),
                QStringLiteral("2"), QStringLiteral("typo"));
            ASSERT_TRUE(doc.GetAuditTrail().AddRecord(&record));
        }
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    {
        CIntDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        EXPECT_EQ(doc.GetFormat(), 5u);
        EXPECT_EQ(doc.GetIdentity(), kIdentity);
        ASSERT_EQ(doc.GetVersCount(), 3u);
        ASSERT_EQ(doc.GetIntCount(), kInterviews);
        EXPECT_EQ(doc.GetAuditCount(), 3u);
        for (UINT v = 0; v < 3; ++v) {
            ASSERT_NE(doc.GetVersion(v), nullptr);
            EXPECT_TRUE(doc.GetVersion(v)->m_Version == versions[v]->m_Version);
            EXPECT_EQ(doc.FindVersion(versions[v]->m_Version), static_cast<int>(v));
            ASSERT_NE(doc.GetVersion(v)->GetVarInfo(kVars - 1), nullptr);
            EXPECT_EQ(doc.GetVersion(v)->GetVarInfo(kVars - 1)->m_strName, QStringLiteral("Q11"));
        }
        for (UINT k = 0; k < kInterviews; ++k) {
            const CBlockEntry* pEntry = doc.GetIntEntry(k);
            ASSERT_NE(pEntry, nullptr);
            EXPECT_EQ(pEntry->m_nType, k % 3);
            EXPECT_EQ(pEntry->m_strName, SiteOf(k) + QLatin1Char('/') + SubjectOf(k));
            EXPECT_EQ(pEntry->m_dwAttributeB, INTSTATUS_CODE2);
            ExpectInterview(doc, k, k, kVars);
        }
        const CAuditTrail& trail = doc.GetAuditTrail();
        ASSERT_EQ(trail.GetCount(), 3);
        std::unique_ptr<CAuditRecord> pRecord = trail.CopyRecord(2);
        ASSERT_NE(pRecord, nullptr);
        EXPECT_EQ(pRecord->m_nRecord, 3u);
        EXPECT_EQ(pRecord->m_strIdentifiers, SiteOf(2) + QLatin1Char('/') + SubjectOf(2));
        EXPECT_EQ(pRecord->m_strReason, QStringLiteral("typo"));

        // A second session appends, and the last tail counts.
        ASSERT_TRUE(WriteOne(doc, *versions[1], kInterviews));
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    CIntDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetIntCount(), kInterviews + 1);
    EXPECT_EQ(doc.GetVersionID(static_cast<int>(kInterviews)), 1);
    ExpectInterview(doc, kInterviews, kInterviews, kVars);
    ExpectInterview(doc, 0, 0, kVars);
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
}

TEST_F(IntDocTest, VersionKeyedFromItsIdentityReadsWithoutAPassword)
{
    const QByteArray bytes = MakeFile(3, 4, PWF_ENCRYPT_DEFAULT);
    ASSERT_FALSE(bytes.isEmpty());
    // Neither identifiers nor the directory names are in the clear.
    EXPECT_FALSE(bytes.contains("Alice"));
    EXPECT_FALSE(bytes.contains("Site1"));

    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    ASSERT_EQ(doc.GetIntCount(), 3u);
    EXPECT_EQ(doc.GetCryptState(0), CRYPT_STATE_READY);
    ASSERT_NE(doc.GetCryptData(0), nullptr);
    EXPECT_EQ(doc.GetIntEntry(1)->m_strName, SiteOf(1) + QLatin1Char('/') + SubjectOf(1));
    for (UINT k = 0; k < 3; ++k)
        ExpectInterview(doc, k, k, 4);
}

TEST_F(IntDocTest, InstalledKeyNamesReadMaskedWithoutTheKeyAndInClearWithIt)
{
    // Installed by Add Passwords with the control file's whole path; the documents
    // name the control file in other ways and still meet the key.
    const QString kControl = QStringLiteral("/studies/HOUSEHOLD.MUR");
    CIntDoc writer;
    Prepare(writer);
    writer.SetKeyControlFile(QStringLiteral("HOUSEHOLD"));
    auto pDict = MakeVersion(2222, 4, PWF_ENCRYPT_INSTALLED);
    QString error;
    ASSERT_TRUE(PasswordKeys::Install(
        kControl, pDict->m_Version.ToByteArray(), QStringLiteral("secret pw 1"), &error))
        << error.toStdString();
    ASSERT_TRUE(OpenMem(writer, QByteArray()));
    for (UINT k = 0; k < 2; ++k)
        ASSERT_TRUE(WriteOne(writer, *pDict, k));
    ASSERT_TRUE(writer.OnSaveDocument(QString()));
    const QByteArray bytes = FileBytes(writer);
    EXPECT_FALSE(bytes.contains("Alice"));
    // A later key for the same version (another password) does not displace the first.
    ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("HOUSEHOLD.MUR"), pDict->m_Version.ToByteArray(),
        QStringLiteral("secret pw 2"), &error))
        << error.toStdString();

    {
        CIntDoc doc;
        doc.SetAllowRegistryKeys(false);
        doc.SetKeyControlFile(kControl);
        ASSERT_TRUE(OpenMem(doc, bytes));
        EXPECT_EQ(doc.GetCryptState(0), CRYPT_STATE_UNREADABLE);
        const QString name = doc.GetIntEntry(0)->m_strName;
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(name, QString(name.size(), QLatin1Char('.')));
        CVekIntData* pData = doc.GetInterview(0);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_strSubjectID, QString(pData->m_strSubjectID.size(), QLatin1Char('.')));
        EXPECT_EQ(pData->GetVarData(2), nullptr); // an enciphered value does not read

        // Saving without the key keeps the stored names.
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnSaveDocument(QString()));
        CIntDoc withKey;
        withKey.SetKeyControlFile(kControl);
        ASSERT_TRUE(OpenMem(withKey, FileBytes(doc)));
        EXPECT_EQ(withKey.GetIntEntry(0)->m_strName, SiteOf(0) + QLatin1Char('/') + SubjectOf(0));
    }
    {
        // Without a control file named, the data file's name stands in for it: the
        // in-memory file is "/data/SURVEY.ARN", the data file of "SURVEY.MUR".
        CIntDoc doc;
        ASSERT_TRUE(OpenMem(doc, bytes));
        EXPECT_EQ(doc.GetCryptState(0), CRYPT_STATE_UNREADABLE);
        ASSERT_TRUE(PasswordKeys::Install(QStringLiteral("/studies/SURVEY.MUR"),
            pDict->m_Version.ToByteArray(), QStringLiteral("secret pw 1"), &error))
            << error.toStdString();
        CIntDoc again;
        ASSERT_TRUE(OpenMem(again, bytes));
        EXPECT_EQ(again.GetCryptState(0), CRYPT_STATE_READY);
        ExpectInterview(again, 0, 0, 4);
        ASSERT_TRUE(PasswordKeys::Remove(QStringLiteral("SURVEY")));
    }
    CIntDoc doc;
    doc.SetKeyControlFile(QStringLiteral("C:\\Field\\HOUSEHOLD.MUR"));
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(doc.GetCryptState(0), CRYPT_STATE_READY);
    EXPECT_EQ(doc.GetIntEntry(1)->m_strName, SiteOf(1) + QLatin1Char('/') + SubjectOf(1));
    ExpectInterview(doc, 1, 1, 4);
    ASSERT_TRUE(PasswordKeys::Remove(kControl));
}

// The user's key container is opened only for a version that needs an installed
// key: with a key store that cannot be opened, a plain file opens without a word,
// and the warning comes with the first version that needs the store.
TEST_F(IntDocTest, TheKeyContainerIsOpenedOnlyForAnInstalledKey)
{
    QByteArray keyed;
    {
        CIntDoc writer;
        Prepare(writer);
        ASSERT_TRUE(OpenMem(writer, QByteArray()));
        auto pDict = MakeVersion(2323, 3, PWF_ENCRYPT_INSTALLED);
        ASSERT_EQ(writer.AddVersion(pDict.get(), -1), 0);
        ASSERT_TRUE(writer.OnSaveDocument(QString()));
        keyed = FileBytes(writer);
    }
    const QByteArray plain = MakeFile(2, 3);
    // The tests' data folder is under HOME; a file where it should be closes the store.
    const QByteArray savedHome = qgetenv("HOME");
    const QString home = PathOf(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    {
        QFile file(home + QStringLiteral("/.qttest"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("HOME", home.toLocal8Bit());
    m_prompt.Reset();
    {
        CIntDoc doc;
        Prepare(doc);
        ASSERT_TRUE(OpenMem(doc, plain));
        EXPECT_EQ(doc.GetIntCount(), 2u);
        EXPECT_TRUE(doc.GetCSPError().isEmpty());
    }
    EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join('|').toStdString();
    {
        CIntDoc doc;
        Prepare(doc);
        ASSERT_TRUE(OpenMem(doc, keyed));
        EXPECT_EQ(doc.GetCryptState(0), CRYPT_STATE_UNREADABLE);
        EXPECT_FALSE(doc.GetCSPError().isEmpty());
    }
    qputenv("HOME", savedHome);
    ASSERT_EQ(m_prompt.Texts().size(), 1);
    EXPECT_TRUE(m_prompt.Texts().front().startsWith(QStringLiteral("Warning:  ")));
}

TEST_F(IntDocTest, AVersionWithoutItsKeyTakesNoInterviews)
{
    CIntDoc doc;
    Prepare(doc);
    doc.SetAllowRegistryKeys(false);
    ASSERT_TRUE(OpenMem(doc, QByteArray()));
    auto pDict = MakeVersion(3333, 3, PWF_ENCRYPT_INSTALLED);
    EXPECT_FALSE(WriteOne(doc, *pDict, 0));
    EXPECT_EQ(doc.GetIntCount(), 0u);
    EXPECT_FALSE(FileBytes(doc).contains("Alice"));
}

TEST_F(IntDocTest, GarbageAfterTheTailIsDiscarded)
{
    QByteArray bytes = MakeFile(6, 10);
    ASSERT_GE(bytes.size(), 2048);
    bytes += QByteArray(100, '\x5A');
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("Discarding 100 bytes from end of interview file.") });
    ASSERT_EQ(doc.GetIntCount(), 6u);
    ExpectInterview(doc, 5, 5, 10);
}

TEST_F(IntDocTest, BackSearchSkipsAnIdThatDoesNotPointAtATrailer)
{
    QByteArray bytes = MakeFile(6, 10);
    // The document id followed by the offset of a block that is not a trailer (the header).
    const QByteArray fake = Hex("D0 CF CF 51 00 00 00 00") + QByteArray(12, '\x11');
    bytes += fake;
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("Discarding 20 bytes from end of interview file.") });
    EXPECT_EQ(doc.GetIntCount(), 6u);
}

TEST_F(IntDocTest, SmallFileWithABrokenTailGoesToRecovery)
{
    QByteArray bytes = MakeFile(2, 1);
    ASSERT_LT(bytes.size() + 100, 2048);
    bytes += QByteArray(100, '\x5A');
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    EXPECT_EQ(m_prompt.Texts(),
        (QStringList { QStringLiteral("Attempting to recover damaged interview file"),
            QStringLiteral("Successful recovery") }));
    ASSERT_EQ(doc.GetIntCount(), 2u);
    CVekIntData* pData = doc.GetInterview(1);
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->m_strSiteID, SiteOf(1));
    ASSERT_NE(pData->GetVarData(0), nullptr);
    EXPECT_EQ(pData->GetVarData(0)->m_lData, ValueOf(1, 0));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(IntDocTest, ErrorModeOneWritesPathAndTextToTheLog)
{
    const QString log = PathOf(QStringLiteral("errors.log"));
    CIntDoc doc;
    doc.SetErrorMode(INTDOC_ERRORS_LOG, log);
    EXPECT_FALSE(OpenMem(doc, QByteArray("not a data file at all")));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString expected
        = QStringLiteral("/data/SURVEY.ARN:  Unable to read interview file /data/SURVEY.ARN\r\n");
    QByteArray utf16 = QByteArray("\xFF\xFE", 2);
    for (QChar c : expected) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
        utf16.append(static_cast<char>(c.unicode() >> 8));
    }
    EXPECT_EQ(vektest::Dump(f.readAll()), vektest::Dump(utf16));
}

TEST_F(IntDocTest, ErrorModeOneAnswersTheDiscardQuestionNo)
{
    const QString log = PathOf(QStringLiteral("recovery.log"));
    CIntDoc doc;
    doc.SetErrorMode(INTDOC_ERRORS_LOG, log);
    // A header and nothing recoverable.
    EXPECT_FALSE(OpenMem(doc, Hex(kNewHeader) + QByteArray(40, '\x01')));
    EXPECT_TRUE(m_prompt.Log().isEmpty());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(f.readAll().constData() + 2));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Vek was not able to recover any usable information.  Discard file "
                                     "/data/SURVEY.ARN?")));
    EXPECT_TRUE(text.contains(QStringLiteral("Recovery failed")));
}

// An automated-interview document over a format-1 file that already has end
// blocks: made by a shipment document, which keeps its format.
QByteArray FormatOneFile()
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_SHIPMENT);
    doc.SetIdentity(kIdentity);
    auto pDict = MakeVersion(4444, 3);
    if (!OpenMem(doc, QByteArray()) || !WriteOne(doc, *pDict, 0) || !doc.OnSaveDocument(QString()))
        return {};
    return FileBytes(doc);
}

struct FormatCase
{
    const char* name;
    platform::Button answer;
    DWORD dwExpectedFormat;
};

class IntDocFormatTest : public IntDocTest, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P(IntDocFormatTest, AnOlderFileIsRaisedOnlyWhenTheUserAgrees)
{
    const QByteArray original = FormatOneFile();
    ASSERT_FALSE(original.isEmpty());
    ASSERT_EQ(original[48], 1);
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(OpenMem(doc, original));
    ASSERT_EQ(doc.GetFormat(), 1u);
    auto pDict = MakeVersion(4444, 3);
    ASSERT_TRUE(WriteOne(doc, *pDict, 1));
    m_prompt.Answer(GetParam().answer);
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_TRUE(m_prompt.Log()[0].question);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("Warning:  Saving this file will make it incompatible with older "
                       "versions of Vek.  Do you want to proceed?"));
    const QByteArray saved = FileBytes(doc);
    EXPECT_EQ(static_cast<DWORD>(saved[48]), GetParam().dwExpectedFormat);

    // Either way the interview appended since the open is in the file's directory.
    CIntDoc reopened;
    reopened.SetDataKind(DATAKIND_AUTOMATED);
    m_prompt.Reset();
    ASSERT_TRUE(OpenMem(reopened, saved));
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
    EXPECT_EQ(reopened.GetFormat(), GetParam().dwExpectedFormat);
    ASSERT_EQ(reopened.GetIntCount(), 2u);
    ExpectInterview(reopened, 1, 1, 3);
}

INSTANTIATE_TEST_SUITE_P(Answers, IntDocFormatTest,
    ::testing::Values(
        FormatCase { "Yes", platform::Button::Yes, 5 }, FormatCase { "No", platform::Button::No, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntDocTest, AFileKeptInAnOlderFormatHasAnEmptyTrail)
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(OpenMem(doc, FormatOneFile()));
    CAuditRecord record;
    record.SetBasicProps(AUDIT_DELETED, 0, 0, 1700003000, QStringLiteral("Operator"), QString());
    ASSERT_TRUE(doc.GetAuditTrail().AddRecord(&record));
    m_prompt.Answer(platform::Button::No);
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    EXPECT_EQ(doc.GetFormat(), 1u);
    EXPECT_EQ(doc.GetAuditCount(), 0u);
    EXPECT_EQ(doc.GetAuditTrail().GetCount(), 1); // still in memory

    CIntDoc reopened;
    reopened.SetDataKind(DATAKIND_AUTOMATED);
    ASSERT_TRUE(OpenMem(reopened, FileBytes(doc)));
    EXPECT_EQ(reopened.GetAuditCount(), 0u);
    EXPECT_EQ(reopened.GetAuditTrail().GetCount(), 0);
    EXPECT_EQ(reopened.GetIntCount(), 1u);
}

TEST_F(IntDocTest, FailedInterviewWriteIsReportedAndCanBeRetried)
{
    CIntDoc doc;
    Prepare(doc);
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, QByteArray(), &pFile));
    auto pDict = MakeVersion(5555, 6);
    ASSERT_TRUE(WriteOne(doc, *pDict, 0));

    CVekIntData data;
    pDict->BeginInterview(1700000001, &data, doc.GetFile());
    doc.SetCurrent(pDict.get(), &data);
    ASSERT_TRUE(doc.WriteIntHeader());
    for (UINT v = 0; v < 6; ++v) {
        CVekValue* pValue = data.GetVarData(v);
        pValue->m_lData = ValueOf(1, v);
        pValue->m_strDisp = v == 0 ? SiteOf(1) : v == 1 ? SubjectOf(1) : QString::number(ValueOf(1, v));
        pValue->m_wFlags = VAL_SET;
    }
    pDict->EndInterview(1700000101, 2, 6);
    m_prompt.Reset();
    pFile->FailWritesAfter(100);
    EXPECT_FALSE(doc.WriteInterview());
    EXPECT_EQ(doc.GetIntCount(), 1u);
    EXPECT_TRUE(m_prompt.Texts().contains(
        QStringLiteral("An error occured while trying to write to the interview file /data/SURVEY.ARN")));
    // The record is untouched in memory and goes out whole on the next try.
    pFile->FailWritesAfter(-1);
    ASSERT_TRUE(doc.WriteInterview());
    ASSERT_EQ(doc.GetIntCount(), 2u);
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    doc.SetCurrent(nullptr, nullptr);

    CIntDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, FileBytes(doc)));
    ASSERT_EQ(reopened.GetIntCount(), 2u);
    ExpectInterview(reopened, 1, 1, 6);
}

TEST_F(IntDocTest, FailedSaveIsReportedAndKeepsEverythingForTheNextTry)
{
    CIntDoc doc;
    Prepare(doc);
    platform::MemFile* pFile = nullptr;
    ASSERT_TRUE(OpenMem(doc, QByteArray(), &pFile));
    auto pDict = MakeVersion(6666, 4);
    for (UINT k = 0; k < 3; ++k)
        ASSERT_TRUE(WriteOne(doc, *pDict, k));
    m_prompt.Reset();
    pFile->FailWritesAfter(40);
    EXPECT_FALSE(doc.OnSaveDocument(QString()));
    EXPECT_TRUE(m_prompt.Texts().contains(
        QStringLiteral("An error occurred trying to close the updated interview file.")));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetIntCount(), 3u);

    pFile->FailWritesAfter(-1);
    m_prompt.Reset();
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    CIntDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, FileBytes(doc)));
    EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
    EXPECT_EQ(reopened.GetFormat(), 5u);
    ASSERT_EQ(reopened.GetIntCount(), 3u);
    ExpectInterview(reopened, 2, 2, 4);
}

TEST_F(IntDocTest, OpeningReadsNoInterviewAndAlwaysReleaseHoldsOneAtATime)
{
    constexpr UINT kInterviews = 20;
    constexpr UINT kVars = 8;
    const QByteArray bytes = MakeFile(kInterviews, kVars);
    std::vector<DWORD> trailers;
    {
        CIntDoc probe;
        ASSERT_TRUE(OpenMem(probe, bytes));
        for (UINT k = 0; k < kInterviews; ++k)
            trailers.push_back(probe.GetIntEntry(k)->m_dwOffset);
    }
    // With every interview trailer broken the file still opens as it is: the
    // open does not read interviews.
    QByteArray broken = bytes;
    for (DWORD dwTrailer : trailers)
        broken[dwTrailer + 2] = '\x07';
    {
        CIntDoc doc;
        m_prompt.Reset();
        ASSERT_TRUE(OpenMem(doc, broken));
        EXPECT_TRUE(m_prompt.Log().isEmpty()) << m_prompt.Texts().join('|').toStdString();
        EXPECT_EQ(doc.GetIntCount(), kInterviews);
        EXPECT_EQ(doc.GetLoadedInterviewCount(), 0u);
        EXPECT_EQ(doc.GetInterview(0), nullptr);
    }

    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    doc.SetAlwaysRelease(true);
    for (UINT k = 0; k < kInterviews; ++k) {
        CVekIntData* pData = doc.GetInterview(k);
        ASSERT_NE(pData, nullptr);
        for (UINT v = 0; v < kVars; ++v) {
            ASSERT_NE(pData->GetVarData(v), nullptr);
            UINT nHeld = 0;
            for (UINT i = 0; i < kVars; ++i)
                nHeld += pData->GetLoaded(i) != nullptr;
            EXPECT_EQ(nHeld, 1u);
        }
        EXPECT_EQ(doc.GetLoadedInterviewCount(), 1u);
    }
}

// A one-at-a-time reader hands each released record's buffers to the next: in any
// order, and past an interview that does not read, each record holds its own values.
TEST_F(IntDocTest, OneAtATimeEachRecordReadsItsOwnValuesInAnyOrder)
{
    QByteArray bytes = MakeFile(6, 5);
    CIntDoc probe;
    ASSERT_TRUE(OpenMem(probe, bytes));
    const DWORD dwTrailer = probe.GetIntEntry(3)->m_dwOffset;
    probe.DeleteContents();
    bytes[dwTrailer + 2] = '\x07'; // interview 4 no longer reads
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    doc.SetAlwaysRelease(true);
    for (const UINT n : { 0u, 1u, 5u, 2u, 3u, 0u, 4u, 3u, 1u }) {
        if (n == 3) {
            EXPECT_EQ(doc.GetInterview(n), nullptr);
            continue;
        }
        ExpectInterview(doc, n, n, 5);
        EXPECT_EQ(doc.GetLoadedInterviewCount(), 1u);
    }
}

// A reader opened beside a document reads every interview by that document's
// directory, and is refused when its file is not the one the document read (an
// empty one is not made a new file).
TEST_F(IntDocTest, AReaderBesideADocumentReadsByItsDirectory)
{
    constexpr UINT kInterviews = 12;
    constexpr UINT kVars = 6;
    const QByteArray bytes = MakeFile(kInterviews, kVars);
    CIntDoc source;
    ASSERT_TRUE(OpenMem(source, bytes));
    const auto memFile = [](const QByteArray& b) {
        return std::make_unique<platform::MemFile>(b, QStringLiteral("/data/SURVEY.ARN"));
    };
    {
        CIntDoc reader;
        reader.SetAlwaysRelease(true);
        ASSERT_TRUE(reader.OpenReaderOf(source, memFile(bytes)));
        EXPECT_EQ(reader.GetIntCount(), kInterviews);
        for (const UINT n : { 0u, 11u, 5u, 6u })
            ExpectInterview(reader, n, n, kVars);
        EXPECT_EQ(reader.GetIntEntry(3), source.GetIntEntry(3));
        EXPECT_EQ(reader.GetIntEntry(kInterviews), nullptr);
        // A reader's reader would read by a directory it does not hold.
        CIntDoc second;
        EXPECT_FALSE(second.OpenReaderOf(reader, memFile(bytes)));
    }

    struct Refused
    {
        const char* name;
        QByteArray bytes;
    };
    QByteArray longer = bytes;
    longer.append(QByteArray(64, '\0'));
    const Refused refused[] = {
        { "AnotherFile", MakeFile(kInterviews + 1, kVars) },
        { "SameSizeOtherBytes", QByteArray(bytes).replace(0, 4, QByteArray(4, 'x')) },
        { "GrownSinceTheSourceRead", longer },
        { "Empty", QByteArray() },
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        CIntDoc reader;
        EXPECT_FALSE(reader.OpenReaderOf(source, memFile(r.bytes)));
        EXPECT_EQ(reader.GetIntCount(), 0u);
        EXPECT_EQ(reader.GetFile(), nullptr);
    }
}

TEST_F(IntDocTest, AnInterviewWhoseTrailerDoesNotReadIsReported)
{
    QByteArray bytes = MakeFile(3, 4);
    CIntDoc probe;
    ASSERT_TRUE(OpenMem(probe, bytes));
    const DWORD dwTrailer = probe.GetIntEntry(1)->m_dwOffset;
    probe.DeleteContents();
    bytes[dwTrailer + 2] = '\x07'; // no longer a trailer block
    CIntDoc doc;
    ASSERT_TRUE(OpenMem(doc, bytes));
    m_prompt.Reset();
    EXPECT_EQ(doc.GetInterview(1), nullptr);
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Interview no. 2 is corrupted and will not be read.") });
    ExpectInterview(doc, 2, 2, 4);
}

} // namespace

namespace {

// The document's file view must always read what the file holds.
TEST(IntDocFileTest, ReadsWhatWasWrittenAndTakesAFailedWriteFromTheFile)
{
    auto inner = std::make_unique<platform::MemFile>(QByteArray(100000, 'a'));
    platform::MemFile* pInner = inner.get();
    CIntDocFile view(std::move(inner));
    char buf[16] = {};
    ASSERT_TRUE(view.Seek(10));
    ASSERT_EQ(view.Read(buf, 4), 4); // fills the window
    ASSERT_TRUE(view.Seek(12));
    ASSERT_TRUE(view.Write("XYZ", 3)); // inside the window
    ASSERT_TRUE(view.Seek(10));
    ASSERT_EQ(view.Read(buf, 6), 6);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("aaXYZa"));
    ASSERT_TRUE(view.Seek(view.Length()));
    ASSERT_TRUE(view.Write("tail", 4));
    EXPECT_EQ(view.Length(), 100004);
    ASSERT_TRUE(view.Seek(99998));
    ASSERT_EQ(view.Read(buf, 16), 6);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("aatail"));

    QByteArray big(70000, '\0');
    ASSERT_TRUE(view.Seek(0));
    ASSERT_EQ(view.Read(big.data(), big.size()), big.size()); // past the window, straight from the file
    EXPECT_EQ(big.mid(10, 6), QByteArray("aaXYZa"));

    pInner->FailWritesAfter(2);
    ASSERT_TRUE(view.Seek(view.Length()));
    EXPECT_FALSE(view.Write("more", 4));
    EXPECT_EQ(view.LastWriteError(), platform::WriteError::DiskFull);
    EXPECT_EQ(view.Length(), pInner->Length());
    EXPECT_EQ(view.Length(), 100006);
    ASSERT_TRUE(view.SetLength(50));
    EXPECT_EQ(view.Length(), 50);
    ASSERT_TRUE(view.Seek(40));
    EXPECT_EQ(view.Read(buf, 16), 10);
}

// A memory file that counts the writes handed to it.
class CountingFile : public platform::MemFile
{
public:
    using platform::MemFile::MemFile;
    bool Write(const void* buf, std::int64_t count) override
    {
        ++nWrites;
        return platform::MemFile::Write(buf, count);
    }
    int nWrites = 0;
};

// Gathered writes reach the file in one write when the batch ends; a read meanwhile
// sees them; a gathered write that fails keeps its bytes at their offsets and they
// go out, in place, before the next write.
TEST(IntDocFileTest, ABatchIsOneWriteAndAFailedOneIsWrittenLaterInPlace)
{
    platform::ScriptedPrompt prompt; // answers Cancel
    platform::ScopedPrompt scoped(&prompt);
    auto inner = std::make_unique<CountingFile>(QByteArray("head"));
    CountingFile* pInner = inner.get();
    CIntDocFile view(std::move(inner));
    {
        CIntDocFile::Batch batch(&view);
        for (char c = 'a'; c <= 'e'; ++c) {
            ASSERT_TRUE(view.SeekToEnd());
            ASSERT_TRUE(view.Write(&c, 1));
        }
        EXPECT_EQ(pInner->nWrites, 0);
        EXPECT_EQ(view.Length(), 9);
        char buf[9] = {};
        ASSERT_TRUE(view.Seek(0));
        ASSERT_EQ(view.Read(buf, 9), 9);
        EXPECT_EQ(QByteArray(buf, 9), QByteArray("headabcde"));
        EXPECT_EQ(pInner->nWrites, 1);
        ASSERT_TRUE(view.Write("f", 1));
        EXPECT_TRUE(batch.End());
    }
    EXPECT_EQ(pInner->nWrites, 2);
    EXPECT_EQ(pInner->Data(), QByteArray("headabcdef"));

    pInner->FailWritesAfter(0);
    {
        CIntDocFile::Batch batch(&view);
        ASSERT_TRUE(view.SeekToEnd());
        ASSERT_TRUE(view.Write("gh", 2));
        EXPECT_FALSE(batch.End());
    }
    EXPECT_EQ(prompt.Log().size(), 1); // Retry or Cancel, answered Cancel
    EXPECT_EQ(view.Length(), 12);
    EXPECT_FALSE(view.Flush());
    pInner->FailWritesAfter(-1);
    ASSERT_TRUE(view.SeekToEnd());
    ASSERT_TRUE(view.Write("i", 1));
    EXPECT_EQ(pInner->Data(), QByteArray("headabcdefghi"));
}

// A memory file that counts the reads handed to it.
class ReadCountingFile : public platform::MemFile
{
public:
    using platform::MemFile::MemFile;
    std::int64_t Read(void* buf, std::int64_t count) override
    {
        ++nReads;
        const std::int64_t got = platform::MemFile::Read(buf, count);
        nBytes += std::max<std::int64_t>(got, 0);
        return got;
    }
    void ReadPieces(platform::ReadPiece* pieces, std::size_t n) override
    {
        ++nPieceCalls;
        platform::MemFile::ReadPieces(pieces, n);
    }
    int nReads = 0;
    std::int64_t nBytes = 0;
    int nPieceCalls = 0;
};

// A file's bytes that differ from their neighbours, so that a byte read from the wrong place shows.
QByteArray PatternBytes(qsizetype n)
{
    QByteArray bytes(n, '\0');
    for (qsizetype i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 131) >> 7);
    return bytes;
}

constexpr std::int64_t kStep = 5700; // an interview of 50 values

// Reads the file as an export reads interviews, each one's trailer first (its last
// 100 bytes), then its values just before it, up to end, and compares the bytes.
void ReadInterviewsForward(CIntDocFile& view, const QByteArray& bytes, std::int64_t end)
{
    char buf[kStep];
    for (std::int64_t at = 0; at + kStep <= end; at += kStep) {
        ASSERT_TRUE(view.Seek(at + kStep - 100));
        ASSERT_EQ(view.Read(buf, 100), 100);
        ASSERT_EQ(QByteArray(buf, 100), bytes.mid(at + kStep - 100, 100)) << at;
        ASSERT_TRUE(view.Seek(at));
        ASSERT_EQ(view.Read(buf, kStep - 100), kStep - 100);
        ASSERT_EQ(QByteArray(buf, kStep - 100), bytes.mid(at, kStep - 100)) << at;
    }
}

// A pass going forward through the file, an interview's trailer first and then its
// values just before it, reads the file in few large pieces; a jump back, or far
// ahead, still reads what the file holds there.
TEST(IntDocFileTest, APassForwardTakesFewReadsAndJumpsStillReadTheFile)
{
    const QByteArray bytes = PatternBytes(3 * 1024 * 1024);
    auto inner = std::make_unique<ReadCountingFile>(bytes);
    ReadCountingFile* pInner = inner.get();
    CIntDocFile view(std::move(inner));
    ReadInterviewsForward(view, bytes, bytes.size() / kStep * kStep);
    char buf[30];
    // 64 KiB windows would take 49 reads; the grown window takes far fewer.
    EXPECT_LT(pInner->nReads, 25);

    for (const std::int64_t at : { std::int64_t { 10 }, std::int64_t { 2000000 }, std::int64_t { 700000 },
             static_cast<std::int64_t>(bytes.size()) - 30 }) {
        ASSERT_TRUE(view.Seek(at));
        ASSERT_EQ(view.Read(buf, 30), 30);
        EXPECT_EQ(QByteArray(buf, 30), bytes.mid(at, 30)) << at;
    }
}

// A sparse pass (the open's check of every trailer) reads the blocks it peeks or
// reads, of whatever size, and not the file between them; once it ends, a pass
// forward takes the file in large pieces again. Told where its blocks lie, it
// reads them ahead a batch at a time, one call of the file for many blocks, and
// takes the same bytes: blocks longer than it guessed, blocks it never takes, and
// a block it was not told of.
TEST(IntDocFileTest, ASparsePassReadsTheBlocksItTakesAndNotTheFileBetween)
{
    for (const bool bPlanned : { false, true }) {
        SCOPED_TRACE(bPlanned ? "told where the blocks lie" : "not told");
        const QByteArray bytes = PatternBytes(3 * 1024 * 1024);
        const std::int64_t size = bytes.size();
        auto inner = std::make_unique<ReadCountingFile>(bytes);
        ReadCountingFile* pInner = inner.get();
        CIntDocFile view(std::move(inner));
        // Blocks the size of the last, a little longer, much longer, shorter, and
        // larger than a first guess.
        const std::int64_t lengths[] = { 560, 560, 590, 3000, 40, 560, 1500, 9 };
        // Each block costs its own bytes and at most twice what the last one's size
        // made the view read ahead of it.
        std::int64_t nBound = 0;
        std::int64_t nGuess = 1024;
        int nBlocks = 0;
        std::vector<std::int64_t> plan;
        for (std::int64_t at = kStep - 600; at + 3000 <= size; at += kStep)
            plan.push_back(at);
        {
            std::optional<CIntDocFile::Sparse> sparse;
            if (bPlanned)
                sparse.emplace(&view, plan);
            else
                sparse.emplace(&view);
            for (const std::int64_t at : plan) {
                const std::int64_t len = lengths[nBlocks++ % std::size(lengths)];
                if (nBlocks % 7 == 3)
                    continue; // a block the pass does not take after all
                SCOPED_TRACE(testing::Message() << at << " " << len);
                const BYTE* pLead = view.Peek(at, 8);
                ASSERT_NE(pLead, nullptr);
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pLead), 8), bytes.mid(at, 8));
                if (nBlocks % 5 == 4) {
                    // A block read, not peeked, as the fallback for other forms reads it.
                    QByteArray got(len, '\0');
                    ASSERT_TRUE(view.Seek(at));
                    ASSERT_EQ(view.Read(got.data(), len), len);
                    EXPECT_EQ(got, bytes.mid(at, len));
                } else {
                    const BYTE* p = view.Peek(at, len);
                    ASSERT_NE(p, nullptr);
                    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p), len), bytes.mid(at, len));
                }
                nBound += len + 2 * nGuess;
                nGuess = len + 64;
            }
            const BYTE* pEnd = view.Peek(size - 8, 8);
            ASSERT_NE(pEnd, nullptr);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(pEnd), 8), bytes.right(8));
            EXPECT_EQ(view.Peek(size - 8, 9), nullptr);
        }
        if (bPlanned) {
            // Every block read ahead as big as the last one taken, the longer ones' rest after.
            EXPECT_LE(pInner->nPieceCalls, static_cast<int>(plan.size() / 64 + 2));
            EXPECT_LT(pInner->nBytes, size / 2);
        } else {
            EXPECT_EQ(pInner->nPieceCalls, 0);
            EXPECT_LE(pInner->nBytes, nBound + 1024);
            EXPECT_LT(pInner->nBytes, size / 3);
        }

        const int nSparseReads = pInner->nReads;
        QByteArray whole(size, '\0');
        ASSERT_TRUE(view.Seek(0));
        for (std::int64_t at = 0; at < size; at += 1000) {
            const std::int64_t n = std::min<std::int64_t>(1000, size - at);
            ASSERT_EQ(view.Read(whole.data() + at, n), n);
        }
        EXPECT_EQ(whole, bytes);
        EXPECT_LT(pInner->nReads - nSparseReads, 25);
    }
}

// A pass that knows where it ends (a run of interviews one of several threads
// reads) reads the file up to there and not a window beyond, each byte once
// although its windows reach back; what is asked for beyond its end is read all
// the same.
TEST(IntDocFileTest, APassReadsUpToItsEndOnceAndBeyondOnlyWhatIsAsked)
{
    const QByteArray bytes = PatternBytes(3 * 1024 * 1024);
    auto inner = std::make_unique<ReadCountingFile>(bytes);
    ReadCountingFile* pInner = inner.get();
    CIntDocFile view(std::move(inner));
    constexpr std::int64_t kEnd = 200 * kStep;
    view.SetPassEnd(kEnd);
    ReadInterviewsForward(view, bytes, kEnd);
    EXPECT_EQ(pInner->nBytes, kEnd);
    char buf[200];
    ASSERT_TRUE(view.Seek(kEnd + 3000));
    ASSERT_EQ(view.Read(buf, 200), 200);
    EXPECT_EQ(QByteArray(buf, 200), bytes.mid(kEnd + 3000, 200));
    view.SetPassEnd(-1);
}

// Inside a batch the window stops before the gathered bytes: reading what the file
// already holds leaves them gathered (the operation still reaches the file in one
// write), and reading them hands them to the file first.
TEST(IntDocFileTest, ReadingBeforeGatheredBytesLeavesThemGathered)
{
    auto inner = std::make_unique<CountingFile>(QByteArray(200000, 'a'));
    CountingFile* pInner = inner.get();
    CIntDocFile view(std::move(inner));
    CIntDocFile::Batch batch(&view);
    ASSERT_TRUE(view.SeekToEnd());
    ASSERT_TRUE(view.Write("gathered", 8));
    char buf[16] = {};
    ASSERT_TRUE(view.Seek(199990));
    ASSERT_EQ(view.Read(buf, 10), 10);
    EXPECT_EQ(QByteArray(buf, 10), QByteArray(10, 'a'));
    EXPECT_EQ(pInner->nWrites, 0);
    ASSERT_TRUE(view.Seek(199996));
    ASSERT_EQ(view.Read(buf, 12), 12);
    EXPECT_EQ(QByteArray(buf, 12), QByteArray("aaaagathered"));
    EXPECT_EQ(pInner->nWrites, 1);
    EXPECT_TRUE(batch.End());
    EXPECT_EQ(pInner->nWrites, 1);
    EXPECT_EQ(pInner->Data().right(10), QByteArray("aagathered"));
}

// Peeking gives the file's bytes where the window holds them, filling it there when
// it does not, and never moves the position; bytes past the end, more than a window
// holds, or bytes gathered for a write and not in the file yet, are not given.
TEST(IntDocFileTest, PeekGivesTheFilesBytesInPlaceAndNothingElse)
{
    const QByteArray bytes = PatternBytes(600000);
    const std::int64_t size = bytes.size();
    auto inner = std::make_unique<CountingFile>(bytes);
    CountingFile* pInner = inner.get();
    CIntDocFile view(std::move(inner));
    struct Row
    {
        std::int64_t pos;
        std::int64_t count;
        bool bGiven;
    };
    const Row rows[] = {
        { 0, 8, true },
        { 100000, 5000, true },
        { 65530, 20, true }, // across where a first window ends
        { 20, 100, true }, // back again
        { size - 8, 8, true },
        { size - 8, 9, false },
        { size, 1, false },
        { -1, 4, false },
        { 0, 0, false },
        { 10, 300 * 1024, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pos << " " << row.count);
        ASSERT_TRUE(view.Seek(123));
        const BYTE* p = view.Peek(row.pos, row.count);
        ASSERT_EQ(p != nullptr, row.bGiven);
        if (p) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p), static_cast<qsizetype>(row.count)),
                bytes.mid(row.pos, row.count));
        }
        EXPECT_EQ(view.Position(), 123);
        char buf[4];
        ASSERT_EQ(view.Read(buf, 4), 4);
        EXPECT_EQ(QByteArray(buf, 4), bytes.mid(123, 4));
    }

    CIntDocFile::Batch batch(&view);
    ASSERT_TRUE(view.SeekToEnd());
    ASSERT_TRUE(view.Write("gathered", 8));
    const BYTE* p = view.Peek(size - 4, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p), 4), bytes.right(4));
    EXPECT_EQ(view.Peek(size - 4, 8), nullptr);
    EXPECT_EQ(view.Peek(size, 8), nullptr);
    EXPECT_EQ(pInner->nWrites, 0);
    EXPECT_TRUE(batch.End());
    p = view.Peek(size - 4, 12);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p), 12), bytes.right(4) + QByteArray("gathered"));
}

// A start block, an interview (with its version, written first) and the end blocks
// each reach the file in one write, and the file reads back whole.
TEST(IntDocFileTest, EachDocumentWriteIsOneWriteOfTheSameBytes)
{
    CBlock::SetEncryption(nullptr);
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(kIdentity);
    auto file = std::make_unique<CountingFile>(QByteArray(), QStringLiteral("/data/SURVEY.ARN"));
    CountingFile* pInner = file.get();
    ASSERT_TRUE(doc.OpenOnFile(std::move(file)));
    auto pDict = MakeVersion(5555, 12);
    const int nBefore = pInner->nWrites;
    ASSERT_TRUE(WriteOne(doc, *pDict, 0)); // start block; version (read back); interview
    EXPECT_EQ(pInner->nWrites - nBefore, 3);
    ASSERT_TRUE(WriteOne(doc, *pDict, 1));
    EXPECT_EQ(pInner->nWrites - nBefore, 5);
    ASSERT_TRUE(doc.OnSaveDocument(QString()));
    EXPECT_EQ(pInner->nWrites - nBefore, 7); // the end blocks, then the header's format
    CIntDoc reopened;
    ASSERT_TRUE(OpenMem(reopened, pInner->Data()));
    ASSERT_EQ(reopened.GetIntCount(), 2u);
    ExpectInterview(reopened, 1, 1, 12);
}

} // namespace
