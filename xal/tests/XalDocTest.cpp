// Tests of the text export: the lines it writes for a data file, protected versions, names, messages and
// failures, with Python's csv module reading the result back.
#include "xal/XalDoc.h"

#include "common/PasswordKeys.h"
#include "interview/engine/ArnDoc.h"
#include "platform/Prompt.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/TestSupport.h"
#include "xal/XalApp.h"
#include "xal/tests/XalTestData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <optional>

using namespace xaltest;

namespace {

// The read password the samples give version 2 when it is protected.
constexpr char kPassword[] = "open sesame";

// Answers the password requests from a script: a text, or nothing for Cancel.
class ScriptedPasswords : public IXalPasswordProvider
{
public:
    // Records each version index asked about. An empty script or an empty entry answers Cancel;
    // the empty entry is popped so the next answer lines up with the next request.
    bool GetReadPassword(UINT nVersion, const CVekVersDict&, QString& strPassword) override
    {
        asked.push_back(nVersion);
        if (answers.empty() || !answers.front()) {
            if (!answers.empty())
                answers.pop_front();
            return false;
        }
        strPassword = *answers.front();
        answers.pop_front();
        return true;
    }
    std::deque<std::optional<QString>> answers;
    std::vector<UINT> asked;
};

// Each UTF-16 unit as two little-endian bytes: how the expected file is spelled out.
QByteArray Utf16(const QString& text)
{
    QByteArray out;
    for (const QChar ch : text) {
        // Low byte first: 'I' (0x49) becomes 49 00, as the export writes it.
        out.append(static_cast<char>(ch.unicode() & 0xFF));
        out.append(static_cast<char>(ch.unicode() >> 8));
    }
    return out;
}

// Decodes byte pairs low byte first, ignoring an odd trailing byte, and splits on CR LF. The final
// CR LF leaves an empty last part, which is dropped, so a six-line file gives six entries. A lone
// CR or LF stays inside its line.
QStringList Lines(const QByteArray& bytes)
{
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(
            static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | static_cast<BYTE>(bytes[i + 1]) << 8));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// U+FEFF, the byte-order mark each header line starts with.
const QChar kBom(0xFEFF);

class XalDocTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A fixed umask of 022 makes a newly created text file 0644 in every environment; the
        // caller's mask is restored in TearDown.
        m_savedMask = ::umask(022);
    }
    void TearDown() override { ::umask(m_savedMask); }

    QString PathOf(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // Version 1: ID, NUM, TXT, DOB, a variable without a flag word (no column) and
    // one the designer marked for exclusion; version 2: X and Y. Interviews, in
    // file order: v1 #0, v1 #1 (deleted), v2 #0, v1 #2, v1 #3. With a password,
    // version 2 is read-protected, its password entry carrying dwV2Flags.
    void WriteSample(const QString& path, const QString& strV2Password = {}, DWORD dwV2Flags = 0)
    {
        SampleWriter w;
        ASSERT_TRUE(w.Create(path));
        const int v1 = w.AddVersion(1111,
            { Numeric("ID"), Numeric("NUM"), Text("TXT"), Date("DOB"), { "HIDDEN", 0, 0 },
                Text("EXCL", 0x40) });
        const int v2 = w.AddVersion(2222, { Numeric("X"), Text("Y") }, strV2Password, dwV2Flags);
        ASSERT_EQ(v1, 0);
        ASSERT_EQ(v2, 1);
        ASSERT_TRUE(w.AddInterview(v1, [](CVekIntData& d) {
            SetNumber(*d.GetVarData(0), 1);
            SetNumber(*d.GetVarData(1), 5, 2); // 2.5
            SetText(*d.GetVarData(2), QStringLiteral("a,b"));
            SetNumber(*d.GetVarData(3), 45000);
            d.GetVarData(3)->m_strDisp = QStringLiteral("3/15/2023");
            SetText(*d.GetVarData(4), QStringLiteral("never"));
            SetText(*d.GetVarData(5), QStringLiteral("x"));
        }));
        ASSERT_TRUE(w.AddInterview(
            v1, [](CVekIntData& d) { SetNumber(*d.GetVarData(0), 2); }, true));
        ASSERT_TRUE(w.AddInterview(v2, [](CVekIntData& d) {
            SetNumber(*d.GetVarData(0), 7);
            SetText(*d.GetVarData(1), QStringLiteral("zebra crossing"));
        }));
        ASSERT_TRUE(w.AddInterview(v1, [](CVekIntData& d) {
            SetNumber(*d.GetVarData(0), 3);
            SetNumber(*d.GetVarData(1), 6, 2); // 3.0
            SetText(*d.GetVarData(2), QStringLiteral("line1\r\nline2"));
            SetText(*d.GetVarData(5), QStringLiteral("say \"hi\""));
        }));
        ASSERT_TRUE(w.AddInterview(v1, [](CVekIntData& d) {
            SetNumber(*d.GetVarData(0), 4);
            SetSpecial(*d.GetVarData(1), VAL_DK, 98, 98, 99);
            SetText(*d.GetVarData(2), QStringLiteral("{\\rtf1 \\b bold\\b0  end}"));
        }));
        ASSERT_TRUE(w.Save());
    }

    // Exports the data file beside itself; the text file's bytes, empty when none was written.
    QByteArray Export(const QString& path, IXalPasswordProvider& passwords, bool* pOk = nullptr)
    {
        // m_nThreads and m_nChunk of 0 leave the export its own choice.
        CXalDoc doc;
        doc.SetExportThreads(m_nThreads, m_nChunk);
        bool ok = doc.OnOpenDocument(path);
        if (ok)
            ok = doc.ExportToText(CXalDoc::OutputPathFor(path), passwords);
        // The result is kept even when opening or exporting fails, so tests can check counts after
        // a failure.
        m_result = doc.GetResult();
        if (pOk)
            *pOk = ok;
        return ok ? vektest::ReadFile(CXalDoc::OutputPathFor(path)) : QByteArray();
    }

    QTemporaryDir m_dir;
    mode_t m_savedMask = 0;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    ScriptedPasswords m_passwords;
    XalExportResult m_result;
    // The export's threads and chunk size (0: its own choice).
    UINT m_nThreads = 0;
    UINT m_nChunk = 0;
};

// Threads and chunk sizes the export is run with besides its own choice: chunks
// of one interview, chunks that do not divide the file, one chunk for all.
struct ThreadCase
{
    UINT nThreads;
    UINT nChunk;
};
constexpr ThreadCase kThreadCases[] = { { 1, 0 }, { 4, 1 }, { 3, 7 }, { 2, 64 }, { 4, 100000 } };

// Headers name only variables with a flag word: HIDDEN is absent and EXCL is present.
const QString kHeader1 = QString(kBom) + QStringLiteral("ID,NUM,TXT,DOB,EXCL");
const QString kHeader2 = QString(kBom) + QStringLiteral("X,Y");
// 5/2 is written in the "%f" form as 2.500000; the comma stays inside the quoted text; the date is
// its display text.
const QString kLine10 = QStringLiteral("1,2.500000,\"a,b\",\"3/15/2023\",\"x\"");
// 6/2 is whole and written as "3"; CR LF is dropped from the text; the quotes around hi are
// doubled; the unset date is an empty field.
const QString kLine12 = QStringLiteral("3,3,\"line1line2\",,\"say \"\"hi\"\"\"");
// Don't know writes its stored 98; the RTF keeps only its words; the unset EXCL ends the line with
// an empty field.
const QString kLine13 = QStringLiteral("4,98,\"bold end\",,");
const QString kLine20 = QStringLiteral("7,\"zebra crossing\"");

TEST_F(XalDocTest, WritesEachVersionWithItsOwnInterviews)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    const QByteArray stored = vektest::ReadFile(path);
    // Unprotected values are stored readable, as narrow text or as UTF-16.
    EXPECT_TRUE(
        stored.contains("zebra crossing") || stored.contains(Utf16(QStringLiteral("zebra crossing"))));
    const QByteArray bytes = Export(path, m_passwords);
    const QString expected = kHeader1 + QStringLiteral("\r\n") + kLine10 + QStringLiteral("\r\n") + kLine12
        + QStringLiteral("\r\n") + kLine13 + QStringLiteral("\r\n") + kHeader2 + QStringLiteral("\r\n")
        + kLine20 + QStringLiteral("\r\n");
    // Both sides are dumped as bytes, so a mismatch shows where the bytes part.
    EXPECT_EQ(vektest::Dump(bytes), vektest::Dump(Utf16(expected)));
    // Raw units: the file opens with FF FE and no byte is inserted before a line end.
    EXPECT_EQ(vektest::Dump(bytes.left(6)), "ff fe 49 00 44 00");
    // Nothing is protected, so no password is asked.
    EXPECT_TRUE(m_passwords.asked.empty());
    // Five interviews minus the deleted one.
    EXPECT_EQ(m_result.nCopied, 4u);
}

struct LineCase
{
    const char* name;
    int line;
    QString expected;
};

class XalEdgeCaseTest : public XalDocTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(XalEdgeCaseTest, Line)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    const QStringList lines = Lines(Export(path, m_passwords));
    // Two headers and four interviews.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[GetParam().line], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, XalEdgeCaseTest,
    ::testing::Values(
        // Every header starts with a byte-order mark, names only variables with a
        // flag word, and includes those marked for exclusion.
        LineCase { "FirstHeaderLeadsWithBom", 0, kHeader1 },
        LineCase { "SecondVersionHeaderLeadsWithBomAgain", 4, kHeader2 },
        // 2.5 in the "%f" form; a quoted text keeps its comma; a date is its display text.
        LineCase { "FractionCommaTextAndDate", 1, kLine10 },
        // The deleted interview (ID 2) is gone; 3.0 is "3"; CR LF is removed; an
        // embedded quote is doubled; an unset date leaves an empty field.
        LineCase { "DeletedLeftOutWholeNumberBreaksQuotes", 2, kLine12 },
        // Don't know writes its stored integer; RTF is plain text; unset values are empty fields.
        LineCase { "DontKnowRtfAndEmptyFields", 3, kLine13 },
        // The second version's interview sits between the first's in the file.
        LineCase { "OtherVersionUnderItsOwnHeader", 5, kLine20 }),
    [](const auto& info) { return std::string(info.param.name); });

// A thousand interviews of 50 variables (30 numbers, some with decimals, 10 dates
// and 10 texts, with special answers, unset values, deleted interviews and a
// second version) written and exported: the data file and the text
// are pinned by their SHA-256, taken from files these writers produced before they
// were made faster. Any stored or exported byte that moves changes a hash.
TEST_F(XalDocTest, ThousandInterviewFileAndItsTextKeepTheirBytes)
{
    constexpr UINT kInterviews = 1000;
    constexpr UINT kVars = 50;
    const QString path = PathOf(QStringLiteral("PINNED.ARN"));
    {
        SampleWriter w;
        ASSERT_TRUE(w.Create(path));
        std::vector<VarDef> vars;
        for (UINT v = 0; v < kVars; ++v) {
            const QByteArray name = QByteArray("Q") + QByteArray::number(v);
            // Q0 to Q29 are numbers, Q30 to Q39 dates and Q40 to Q49 texts.
            vars.push_back(v < 30 ? Numeric(name.constData())
                    : v < 40      ? Date(name.constData())
                                  : Text(name.constData()));
        }
        const int v1 = w.AddVersion(1111, vars);
        // Plain only: an enciphered block is salted afresh on each write.
        const int v2 = w.AddVersion(2222, { Numeric("X"), Text("Y") });
        ASSERT_EQ(v1, 0);
        ASSERT_EQ(v2, 1);
        for (UINT k = 0; k < kInterviews; ++k) {
            // Ten interviews (k = 7, 107, ..., 907) go to version 2. For k = 7, X is 49/3, written
            // as 16.333333: the ".333333" looked for below.
            if (k % 100 == 7) {
                ASSERT_TRUE(w.AddInterview(v2, [k](CVekIntData& d) {
                    SetNumber(*d.GetVarData(0), static_cast<LONG>(k) * 7, 3);
                    SetText(*d.GetVarData(1), QStringLiteral("secret %1").arg(k));
                }));
                continue;
            }
            // Interviews with k % 250 == 3 (3, 253, 503, 753) are saved as deleted; none of them
            // belongs to version 2.
            ASSERT_TRUE(w.AddInterview(
                v1,
                [k](CVekIntData& d) {
                    // Divisor index (k + v) % 7 gives fractions of several lengths, and -4 flips
                    // the sign.
                    static constexpr LONG kDivisors[] = { 1, 2, 3, 8, 10, 7, -4 };
                    for (UINT v = 0; v < kVars; ++v) {
                        CVekValue& value = *d.GetVarData(v);
                        // The value runs from -1000000 to 1000000; for k = 0 and v = 1 it is
                        // 104729 - 1000000 = -895271.
                        const LONG l = static_cast<LONG>((k * 7919 + v * 104729) % 2000001) - 1000000;
                        // Unset is tested before special, so a sum divisible by both 23 and 17,
                        // such as 391, is unset.
                        if ((k + v) % 23 == 0)
                            continue; // unset
                        if ((k + v) % 17 == 0) {
                            // An odd sum is Don't know, an even one Refused.
                            SetSpecial(value, (k + v) % 2 ? VAL_DK : VAL_REF, 98, 98, 99);
                        } else if (v < 30) {
                            SetNumber(value, l, kDivisors[(k + v) % 7]);
                        } else if (v < 40) {
                            SetNumber(value, 40000 + static_cast<LONG>(k));
                            value.m_strDisp
                                = QStringLiteral("%1/%2/20%3").arg(k % 12 + 1).arg(v % 28 + 1).arg(k % 30);
                        } else {
                            // The text carries a comma, quotes, non-ASCII characters and CR LF,
                            // cut to 5 to 44 characters, so some cuts fall in the middle of these.
                            SetText(value,
                                QStringLiteral("answer %1, part %2 \"q\" \u00e9\u4e2d\r\nend")
                                    .arg(k)
                                    .arg(v)
                                    .left(static_cast<int>(5 + (k + v) % 40)));
                        }
                        // These fields are not exported, but they are stored, so the data file's
                        // hash covers them.
                        value.m_dwElapsed = k * 13 + v;
                        value.m_nHits = v % 3;
                        value.m_nPrev = static_cast<int>(v) - 1;
                        value.m_nNext = static_cast<int>(v) + 1;
                        if (v == 49 && k % 5 == 0)
                            value.m_strNotes = QStringLiteral("note %1").arg(k);
                    }
                },
                k % 250 == 3));
        }
        ASSERT_TRUE(w.Save());
    }
    const QByteArray stored = vektest::ReadFile(path);
    const QByteArray text = Export(path, m_passwords);
    // 996 includes the ten version 2 interviews.
    EXPECT_EQ(m_result.nCopied, kInterviews - 4);
    // The sizes are checked before the hashes, so a change of length is reported plainly.
    EXPECT_EQ(stored.size(), 5754348);
    EXPECT_EQ(text.size(), 1281270);
    EXPECT_EQ(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex().toStdString(),
        "63d5d5915704b24c5455ecf8446c6a972e972f4e97acf0cf58fa1458aef5750d");
    EXPECT_EQ(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().toStdString(),
        "af990f708521f140fd8d9251061cd115313a570951b184907a522fafda03515a");
    // The text holds the forms the pin is about: six-decimal fractions and negatives.
    const QString lines
        = QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2);
    EXPECT_TRUE(lines.contains(QStringLiteral(".333333")));
    EXPECT_TRUE(lines.contains(QStringLiteral(",-")));

    // Made by several threads, in chunks of any size, the text is the same.
    for (const ThreadCase& c : kThreadCases) {
        SCOPED_TRACE(testing::Message() << c.nThreads << " threads, chunks of " << c.nChunk);
        m_nThreads = c.nThreads;
        m_nChunk = c.nChunk;
        // Removing the previous text means each run creates the file instead of asking to replace
        // it.
        ASSERT_TRUE(QFile::remove(PathOf(QStringLiteral("PINNED.TXT"))));
        EXPECT_EQ(Export(path, m_passwords), text);
        EXPECT_EQ(m_result.nCopied, kInterviews - 4);
        EXPECT_EQ(m_result.nNotRead, 0u);
        // Readers are reported only with more than one thread and more than one chunk, so { 1, 0 }
        // and { 4, 100000 } expect 0.
        EXPECT_EQ(m_result.nReaders, c.nThreads > 1 && c.nChunk < kInterviews ? c.nThreads : 0u);
    }

    // A disk that fills while the threads are still reading fails the export, says
    // so, and leaves the text written before as it was, with nothing beside it.
    m_nThreads = 4;
    m_nChunk = 1;
    m_prompt.Reset();
    // Yes answers the question about replacing the existing PINNED.TXT.
    m_prompt.Answer(platform::Button::Yes);
    bool ok = true;
    {
        // A 300 KiB limit on file size, well below the 1281270-byte text, makes writing fail
        // partway; the limit ends with the block.
        vektest::FileSizeLimit limit(300 * 1024);
        ASSERT_TRUE(limit.IsSet());
        Export(path, m_passwords, &ok);
    }
    EXPECT_FALSE(ok);
    EXPECT_FALSE(m_result.bWritten);
    EXPECT_EQ(vektest::ReadFile(PathOf(QStringLiteral("PINNED.TXT"))), text);
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    EXPECT_TRUE(m_prompt.Log().last().text.startsWith(
        QStringLiteral("Cannot write the ASCII file %1: ").arg(PathOf(QStringLiteral("PINNED.TXT")))))
        << m_prompt.Log().last().text.toStdString();
    EXPECT_EQ(m_prompt.Log().last().icon, platform::Icon::Stop);
    // Only the data file and the older text remain: no partial file is left in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(XalDocTest, PythonCsvReadsTheSameRows)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    Export(path, m_passwords);
    // Python's csv reader decodes UTF-16 by its mark. newline='' lets csv handle CR LF itself; the
    // mark is stripped from cells because it leads each header, the second version's included.
    const char* script = "import csv, json, sys\n"
                         "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                         "    rows = [[c.lstrip('\\ufeff') for c in r] for r in csv.reader(f)]\n"
                         "print(json.dumps(rows))\n";
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), CXalDoc::OutputPathFor(path) });
    const QJsonArray rows = QJsonDocument::fromJson(out).array();
    const std::vector<std::vector<QString>> expected = {
        { "ID", "NUM", "TXT", "DOB", "EXCL" },
        { "1", "2.500000", "a,b", "3/15/2023", "x" },
        { "3", "3", "line1line2", "", "say \"hi\"" },
        { "4", "98", "bold end", "", "" },
        { "X", "Y" },
        { "7", "zebra crossing" },
    };
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(expected.size())) << out.toStdString();
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const QJsonArray row = rows[static_cast<qsizetype>(r)].toArray();
        ASSERT_EQ(row.size(), static_cast<qsizetype>(expected[r].size())) << "row " << r;
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(row[static_cast<qsizetype>(c)].toString(), expected[r][c])
                << "row " << r << " field " << c;
    }
}

TEST_F(XalDocTest, CountMessageNamesCopiedInterviewsAndFile)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    Export(path, m_passwords);
    // The count message is the only message.
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("4 interview(s) were copied to the ASCII file %1.").arg(PathOf("SURVEY.TXT")));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Information);
    // Nothing protected: the file gets the permissions of a newly created file.
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(PathOf("SURVEY.TXT")).constData(), &st), 0);
    // 0644 follows from the umask of 022 set in SetUp.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

struct PasswordCase
{
    const char* name;
    std::optional<QString> answer;
};

class XalPasswordTest : public XalDocTest, public ::testing::WithParamInterface<PasswordCase>
{
};

TEST_P(XalPasswordTest, WrongOrCancelledSkipsTheVersion)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path, QString::fromLatin1(kPassword));
    // One answer: Cancel, a wrong password, or one too short to pass the length check. Each leads
    // to the same skip.
    m_passwords.answers.push_back(GetParam().answer);
    const QStringList lines = Lines(Export(path, m_passwords));
    // Only index 1, the second version, is protected and asked about.
    EXPECT_EQ(m_passwords.asked, std::vector<UINT>({ 1u }));
    // Neither version 2's header nor its interview is written.
    EXPECT_EQ(lines, QStringList({ kHeader1, kLine10, kLine12, kLine13 }));
    ASSERT_EQ(m_prompt.Log().size(), 2);
    EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("Unable to decrypt data.  Skipping version #2..."));
    // The skip is a warning; the count message follows it.
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Warning);
    EXPECT_TRUE(m_prompt.Log()[1].text.startsWith(QStringLiteral("3 interview(s) were copied")));
    EXPECT_EQ(m_result.nVersionsSkipped, 1u);
}

INSTANTIATE_TEST_SUITE_P(Passwords, XalPasswordTest,
    ::testing::Values(PasswordCase { "Cancelled", std::nullopt },
        PasswordCase { "Wrong", QStringLiteral("not the one") },
        PasswordCase { "TooShort", QStringLiteral("open") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XalDocTest, RightPasswordExportsTheVersionOwnerOnly)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path, QString::fromLatin1(kPassword));
    // The protected version's values are not in the data file in the clear.
    const QByteArray stored = vektest::ReadFile(path);
    // The protected version's text is found in neither encoding.
    EXPECT_FALSE(stored.contains("zebra crossing"));
    EXPECT_FALSE(stored.contains(Utf16(QStringLiteral("zebra crossing"))));
    // The threads' own documents read the protected version with its key too.
    for (const ThreadCase& c : { ThreadCase { 0, 0 }, ThreadCase { 3, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.nThreads << " threads, chunks of " << c.nChunk);
        m_nThreads = c.nThreads;
        m_nChunk = c.nChunk;
        QFile::remove(PathOf("SURVEY.TXT"));
        // Each Export asks again, so one answer is queued per run.
        m_passwords.answers.push_back(QString::fromLatin1(kPassword));
        const QStringList lines = Lines(Export(path, m_passwords));
        EXPECT_EQ(lines, QStringList({ kHeader1, kLine10, kLine12, kLine13, kHeader2, kLine20 }));
        // Here the export reports 0 readers when left to its own choice, and 3 with three threads
        // and chunks of one.
        EXPECT_EQ(m_result.nReaders, c.nThreads);
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(PathOf("SURVEY.TXT")).constData(), &st), 0);
        // Owner-only because the file holds text of a read-protected version.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_TRUE(m_result.bOwnerOnly);
    }
}

// The utility's look-up, made as it opens the data file: the data file "SURVEY.ARN"
// belongs to the control file "SURVEY.MUR", whose key Add Passwords installed.
TEST_F(XalDocTest, AKeyInstalledByAddPasswordsIsFoundWhenTheFileOpens)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    // The version's password entry carries PWF_ENCRYPT_INSTALLED.
    WriteSample(path, QString::fromLatin1(kPassword), PWF_ENCRYPT_INSTALLED);
    QByteArray version;
    {
        CXalDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_NE(doc.GetVersion(1), nullptr);
        // Without an installed key the version cannot be read.
        EXPECT_NE(doc.GetCryptState(1), CRYPT_STATE_READY);
        // The version's bytes are what the key is installed for.
        version = doc.GetVersion(1)->m_Version.ToByteArray();
    }
    QString error;
    ASSERT_TRUE(PasswordKeys::Install(
        QStringLiteral("/media/usb/SURVEY.MUR"), version, QString::fromLatin1(kPassword), &error))
        << error.toStdString();
    CXalDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetCryptState(1), CRYPT_STATE_READY);
    // Index 2 is version 2's only interview in file order.
    CVekIntData* pData = doc.GetInterview(2);
    ASSERT_NE(pData, nullptr);
    ASSERT_NE(pData->GetVarData(1), nullptr);
    EXPECT_EQ(pData->GetVarData(1)->m_strDisp, QStringLiteral("zebra crossing"));
    // The document lets go of its data before the key it read with is removed, so later tests do
    // not find the key.
    doc.DeleteContents();
    ASSERT_TRUE(PasswordKeys::Remove(QStringLiteral("SURVEY")));
}

// Replacing an older text file keeps that file's mode, except that text of a
// read-protected version never becomes readable by others through it.
TEST_F(XalDocTest, AReplacedTextFileKeepsItsModeUnlessItNowHoldsProtectedText)
{
    struct Case
    {
        bool bProtected;
        mode_t before;
        mode_t after;
    };
    int n = 0;
    for (const Case& c :
        { Case { false, 0640, 0640 }, Case { false, 0664, 0664 }, Case { true, 0644, 0600 } }) {
        SCOPED_TRACE(testing::Message() << "protected " << c.bProtected << " mode " << c.before);
        // Each case gets its own data file and text file.
        const QString path = PathOf(QStringLiteral("SURVEY%1.ARN").arg(++n));
        const QString out = CXalDoc::OutputPathFor(path);
        WriteSample(path, c.bProtected ? QString::fromLatin1(kPassword) : QString());
        ASSERT_TRUE(vektest::WriteFile(out, "older text"));
        // The mode is set after writing, so it holds exactly whatever the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), c.before), 0);
        if (c.bProtected)
            m_passwords.answers.push_back(QString::fromLatin1(kPassword));
        // Yes answers the replace question the older text causes.
        m_prompt.Answer(platform::Button::Yes);
        bool ok = false;
        Export(path, m_passwords, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(m_result.bOwnerOnly, c.bProtected);
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
        m_prompt.Reset();
    }
}

TEST_F(XalDocTest, UnreadableInterviewsAreCountedInTheMessage)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    DWORD dwTrailer = 0;
    {
        SampleWriter w;
        ASSERT_TRUE(w.Create(path));
        const int v = w.AddVersion(1111, { Numeric("ID") });
        for (LONG k = 1; k <= 3; ++k)
            ASSERT_TRUE(w.AddInterview(v, [k](CVekIntData& d) { SetNumber(*d.GetVarData(0), k); }));
        // The file offset of the second interview's trailer.
        dwTrailer = w.TrailerOffset(1);
        ASSERT_TRUE(w.Save());
    }
    // Damage the second interview's trailer lead.
    QByteArray bytes = vektest::ReadFile(path);
    ASSERT_GT(bytes.size(), static_cast<qsizetype>(dwTrailer) + 4);
    // Only the first two bytes are zeroed.
    bytes[dwTrailer] = 0;
    bytes[dwTrailer + 1] = 0;
    ASSERT_TRUE(vektest::WriteFile(path, bytes));

    // Counted alike when the interviews are read by several threads.
    for (const ThreadCase& c : { ThreadCase { 0, 0 }, ThreadCase { 3, 1 } }) {
        SCOPED_TRACE(testing::Message() << c.nThreads << " threads, chunks of " << c.nChunk);
        m_nThreads = c.nThreads;
        m_nChunk = c.nChunk;
        QFile::remove(PathOf("SURVEY.TXT"));
        const QStringList lines = Lines(Export(path, m_passwords));
        // Interview 2 is left out; 1 and 3 are written.
        EXPECT_EQ(lines,
            QStringList({ QString(kBom) + QStringLiteral("ID"), QStringLiteral("1"), QStringLiteral("3") }));
        EXPECT_EQ(m_result.nNotRead, 1u);
        EXPECT_EQ(m_result.nReaders, c.nThreads);
        ASSERT_FALSE(m_prompt.Log().isEmpty());
        // A second line counts the unread interviews, and the icon becomes a warning instead of
        // information.
        EXPECT_EQ(m_prompt.Log().last().text,
            QStringLiteral("2 interview(s) were copied to the ASCII file %1.\n"
                           "1 interview(s) could not be read and were left out.")
                .arg(PathOf("SURVEY.TXT")));
        EXPECT_EQ(m_prompt.Log().last().icon, platform::Icon::Warning);
    }
    // The data file itself is left as it was.
    EXPECT_EQ(vektest::ReadFile(path), bytes);
}

TEST_F(XalDocTest, AValueThatDoesNotReadLeavesItsFieldEmpty)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    {
        SampleWriter w;
        ASSERT_TRUE(w.Create(path));
        const int v = w.AddVersion(1111, { Numeric("ID"), Numeric("NUM"), Text("TXT") });
        for (LONG k = 1; k <= 40; ++k)
            ASSERT_TRUE(w.AddInterview(v, [k](CVekIntData& d) {
                SetNumber(*d.GetVarData(0), k);
                SetNumber(*d.GetVarData(1), 10 * k);
                SetText(*d.GetVarData(2), QStringLiteral("t%1").arg(k));
            }));
        ASSERT_TRUE(w.Save());
    }
    // The lead of the second interview's NUM block and of the fifth one's TXT block
    // damaged: each interview still reads, without that value.
    std::vector<DWORD> damaged;
    {
        // An interview document finds where each value's block lies in the file.
        CIntDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // Interview index 1's NUM block and index 4's TXT block: interviews 2 and 5 in the
        // expected lines.
        for (const auto& [nInterview, nVar] : { std::pair(1u, 1u), std::pair(4u, 2u) }) {
            CVekIntData* pData = doc.GetInterview(nInterview);
            ASSERT_NE(pData, nullptr);
            damaged.push_back(pData->GetOffset(nVar));
            // An offset of 0 would mean the value has no block to damage.
            ASSERT_NE(damaged.back(), 0u);
        }
    }
    QByteArray bytes = vektest::ReadFile(path);
    for (const DWORD dwAt : damaged) {
        bytes[dwAt] = 0;
        bytes[dwAt + 1] = 0;
    }
    ASSERT_TRUE(vektest::WriteFile(path, bytes));

    QStringList expected { QString(kBom) + QStringLiteral("ID,NUM,TXT") };
    // Interview 2 loses its NUM field and interview 5 its TXT field; all other lines are complete.
    for (LONG k = 1; k <= 40; ++k)
        expected << (k == 2 ? QStringLiteral("2,,\"t2\"")
                : k == 5    ? QStringLiteral("5,50,")
                            : QStringLiteral("%1,%2,\"t%1\"").arg(k).arg(10 * k));
    for (const ThreadCase& c : { ThreadCase { 1, 0 }, ThreadCase { 3, 1 }, ThreadCase { 2, 7 } }) {
        SCOPED_TRACE(testing::Message() << c.nThreads << " threads, chunks of " << c.nChunk);
        m_nThreads = c.nThreads;
        m_nChunk = c.nChunk;
        QFile::remove(PathOf("SURVEY.TXT"));
        EXPECT_EQ(Lines(Export(path, m_passwords)), expected);
        EXPECT_EQ(m_result.nCopied, 40u);
        // A damaged value empties its field but does not count its interview as unread.
        EXPECT_EQ(m_result.nNotRead, 0u);
    }
}

TEST_F(XalDocTest, AVersionThatDoesNotReadIsCountedWithItsInterviews)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    {
        SampleWriter w;
        ASSERT_TRUE(w.Create(path));
        const int v = w.AddVersion(1111, { Numeric("ID") });
        for (LONG k = 1; k <= 3; ++k)
            ASSERT_TRUE(w.AddInterview(v, [k](CVekIntData& d) { SetNumber(*d.GetVarData(0), k); }));
        ASSERT_TRUE(w.Save());
    }
    // The version block's length (the lead's last four bytes) is made to run past the
    // end: the file is recovered, and the version has no dictionary.
    QByteArray bytes = vektest::ReadFile(path);
    const qsizetype dwVersion = bytes.indexOf(vektest::Hex("bd bd 0c b1"));
    // The lead must be found past the file's first byte.
    ASSERT_GT(dwVersion, 0);
    bytes[dwVersion + 7] = '\x7F';
    ASSERT_TRUE(vektest::WriteFile(path, bytes));

    const QStringList lines = Lines(Export(path, m_passwords));
    // A version with no dictionary gets no header.
    EXPECT_TRUE(lines.isEmpty()) << lines.join('|').toStdString();
    EXPECT_EQ(m_result.nCopied, 0u);
    EXPECT_EQ(m_result.nVersionsNotRead, 1u);
    // All three interviews of that version are counted as unread.
    EXPECT_EQ(m_result.nNotRead, 3u);
    ASSERT_FALSE(m_prompt.Log().isEmpty());
    // The count line comes first, then the unreadable versions, then the unreadable interviews.
    EXPECT_EQ(m_prompt.Log().last().text,
        QStringLiteral("0 interview(s) were copied to the ASCII file %1.\n"
                       "1 questionnaire version(s) could not be read.\n"
                       "3 interview(s) could not be read and were left out.")
            .arg(PathOf("SURVEY.TXT")));
    EXPECT_EQ(m_prompt.Log().last().icon, platform::Icon::Warning);
}

// The interview program's dialogs: the picker takes the first interview.
class PickFirst : public IArnDocDialogs
{
public:
    LastSession AskLastSession() override { return LastSession::Cancel; }
    int PickInterview(const std::vector<ArnPriorInterview>& rows, bool) override
    {
        // -1 when there is no row to pick.
        return rows.empty() ? -1 : static_cast<int>(rows.front().nInterview);
    }
    void PostResumeCommand() override { }
};

TEST_F(XalDocTest, AResumedInterviewIsExportedOnce)
{
    // A two-variable numeric dictionary built in memory, used by every run.
    CVekVersDict dict;
    dict.m_strTitle = QStringLiteral("Household Survey");
    dict.m_Version.dwModTime = 1111;
    dict.m_Version.dwSize = 4096;
    dict.m_Version.dwLCID = 0x0409;
    dict.m_Version.wMode = QMODE_CAPI;
    for (const char* name : { "ID", "AGE" }) {
        CVekVar* pVar = dict.AddVar();
        ASSERT_NE(pVar, nullptr);
        pVar->m_strName = QString::fromLatin1(name);
        pVar->m_iType = VARTYPE_NUMERIC;
        pVar->m_dwFlags = VARFLAG_NUMERIC;
        pVar->m_lMax = 1000;
    }
    const QString base = PathOf(QStringLiteral("SURVEY"));
    const QString control = PathOf(QStringLiteral("CONTROL"));
    // Interviews 1 and 2 as the interview program writes them, then the first one
    // resumed and its age changed.
    const auto run = [&](bool bResume, LONG lId, LONG lAge) {
        // Each run opens the data file, prepares one interview, saves its values, ends the
        // interview and saves the file.
        CArnDoc doc;
        PickFirst dialogs;
        doc.SetDialogs(&dialogs);
        CVekIntData data;
        ASSERT_TRUE(doc.OpenDataFile(base, false));
        ASSERT_TRUE(doc.PrepareInterview(control, bResume, false, &dict, &data));
        if (!bResume) {
            // Only a new interview gets an ID; a resumed one keeps its own.
            SetNumber(*data.GetVarData(0), lId);
            ASSERT_TRUE(data.PutValues(0) && doc.SaveInterview());
        }
        SetNumber(*data.GetVarData(1), lAge);
        ASSERT_TRUE(data.PutValues(1) && doc.SaveInterview());
        dict.EndInterview(1700000500, 1, 2);
        ASSERT_TRUE(doc.WriteInterview() && doc.OnSaveDocument(doc.GetPathName()));
        doc.CloseFile();
        // Detaches the dictionary from data, which belongs to this run alone.
        dict.SetValues(nullptr);
    };
    run(false, 1, 30);
    run(false, 2, 40);
    // PickFirst picks interview 1, whose age becomes 31.
    run(true, 0, 31);

    const QString path = base + QStringLiteral(".ARN");
    Export(path, m_passwords);
    const char* script = "import csv, json, sys\n"
                         "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                         "    rows = [[c.lstrip('\\ufeff') for c in r] for r in csv.reader(f)]\n"
                         "print(json.dumps(rows))\n";
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), CXalDoc::OutputPathFor(path) });
    // One line per interview: the resumed one with its new age, the other as it was.
    EXPECT_EQ(QJsonDocument::fromJson(out).toJson(QJsonDocument::Compact).toStdString(),
        R"([["ID","AGE"],["1","31"],["2","40"]])");
    // The resumed interview is counted once.
    EXPECT_EQ(m_result.nCopied, 2u);
}

struct NameCase
{
    const char* name;
    const char* input;
    const char* output;
};

class XalNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(XalNameTest, OutputPath)
{
    // The extension after the last dot of the file name becomes .TXT in capitals; a dot in a
    // folder name does not count as an extension.
    EXPECT_EQ(
        CXalDoc::OutputPathFor(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().output));
}

INSTANTIATE_TEST_SUITE_P(Names, XalNameTest,
    ::testing::Values(NameCase { "Automated", "/d/x.ARN", "/d/x.TXT" },
        NameCase { "PaperLowerCase", "/d/x.pel", "/d/x.TXT" }, NameCase { "NoExtension", "/d/x", "/d/x.TXT" },
        NameCase { "LongExtension", "/d/x.data", "/d/x.TXT" },
        NameCase { "DotsInName", "/d/a.b.ARN", "/d/a.b.TXT" },
        NameCase { "DotInFolder", "/d.e/x", "/d.e/x.TXT" },
        NameCase { "AlreadyText", "/d/x.TXT", "/d/x.TXT" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XalDocTest, RefusesToWriteOverTheDataFile)
{
    // A data file named .TXT has itself as its output path.
    const QString path = PathOf(QStringLiteral("SURVEY.TXT"));
    WriteSample(path);
    const QByteArray before = vektest::ReadFile(path);
    bool ok = true;
    Export(path, m_passwords, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(vektest::ReadFile(path), before);
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("The text file %1 would replace the interview source file.  Nothing was written.")
            .arg(path));
}

TEST_F(XalDocTest, RefusesALinkToTheDataFile)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    // A symbolic link gives a different path that names the same file.
    ASSERT_TRUE(QFile::link(path, PathOf("SURVEY.TXT")));
    const QByteArray before = vektest::ReadFile(path);
    CXalDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_FALSE(doc.ExportToText(PathOf("SURVEY.TXT"), m_passwords));
    EXPECT_EQ(vektest::ReadFile(path), before);
}

TEST_F(XalDocTest, ExistingOutputIsReplacedOnlyOnYes)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    ASSERT_TRUE(vektest::WriteFile(PathOf("SURVEY.TXT"), "earlier"));
    // No keeps the earlier text and fails the export.
    m_prompt.Answer(platform::Button::No);
    bool ok = true;
    Export(path, m_passwords, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(vektest::ReadFile(PathOf("SURVEY.TXT")), QByteArray("earlier"));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral("%1 already exists.  Do you want to replace it?").arg(PathOf("SURVEY.TXT")));
    // Shown as a question, with Yes and No.
    EXPECT_TRUE(m_prompt.Log()[0].question);

    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Yes);
    const QStringList lines = Lines(Export(path, m_passwords));
    ASSERT_FALSE(lines.isEmpty());
    // Replaced on Yes.
    EXPECT_EQ(lines[0], kHeader1);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(XalDocTest, OutputThatCannotBeCreated)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    CXalDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The output's folder does not exist, so the file cannot be created.
    const QString out = PathOf("missing/SURVEY.TXT");
    EXPECT_FALSE(doc.ExportToText(out, m_passwords));
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text, QStringLiteral("Cannot create file %1.").arg(out));
}

TEST_F(XalDocTest, MissingOrEmptyDataFileIsNotProcessedAndNotCreated)
{
    for (const QString& name : { QStringLiteral("MISSING.ARN"), QStringLiteral("EMPTY.PEL") }) {
        SCOPED_TRACE(name.toStdString());
        m_prompt.Reset();
        const QString path = PathOf(name);
        // EMPTY is created with zero bytes; MISSING is not created at all.
        if (name.startsWith(QLatin1String("EMPTY"))) {
            ASSERT_TRUE(vektest::WriteFile(path, QByteArray()));
        }
        CXalDoc doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(m_prompt.Log().size(), 1);
        EXPECT_EQ(m_prompt.Log()[0].text,
            QStringLiteral("Interview source file %1 could not be processed.").arg(path));
        EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Stop);
        // Opening neither creates a missing file nor writes to an empty one.
        EXPECT_EQ(QFileInfo(path).exists(), name.startsWith(QLatin1String("EMPTY")));
        EXPECT_EQ(QFileInfo(path).size(), 0);
    }
}

TEST_F(XalDocTest, PaperDataFileExports)
{
    const QString path = PathOf(QStringLiteral("forms.pel"));
    SampleWriter w;
    // A paper data file with a lowercase extension.
    ASSERT_TRUE(w.Create(path, DATAKIND_PAPER));
    const int v = w.AddVersion(1111, { Numeric("A"), Numeric("B") });
    ASSERT_TRUE(w.AddInterview(v, [](CVekIntData& d) {
        SetNumber(*d.GetVarData(0), -12);
        SetSpecial(*d.GetVarData(1), VAL_REF, 97, 97, 97);
    }));
    ASSERT_TRUE(w.Save());
    EXPECT_EQ(Lines(Export(path, m_passwords)),
        QStringList({ QString(kBom) + QStringLiteral("A,B"), QStringLiteral("-12,97") }));
    EXPECT_TRUE(QFileInfo::exists(PathOf("forms.TXT")));
}

struct CheckCase
{
    const char* name;
    QString password;
    int expected;
};

class XalPasswordCheckTest : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(XalPasswordCheckTest, Check)
{
    CVekVersDict dict;
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    CCnvtToSecret secret;
    // Makes a read word from kPassword.
    ASSERT_TRUE(secret.DefineHash(QString::fromLatin1(kPassword), word, &dwSize, sizeof word));
    dict.m_Version.wPlatform = QPLATFORM_PASSWORD;
    // The word becomes the version's read word, which Check compares typed passwords against.
    ASSERT_TRUE(dict.m_Password.Initialize(word, static_cast<WORD>(dwSize), nullptr, 0, 0));
    EXPECT_EQ(CXalPasswordCheck::Check(dict, GetParam().password), GetParam().expected);
}

// 6 and 128 characters fail on length; 7 and 127 pass it and fail on the hash. Only kPassword
// itself matches: changing the case of its last letter already fails.
INSTANTIATE_TEST_SUITE_P(Passwords, XalPasswordCheckTest,
    ::testing::Values(CheckCase { "Right", QString::fromLatin1(kPassword), 0 },
        CheckCase { "Wrong", QStringLiteral("open sesamE"), 19018 },
        CheckCase { "SixCharacters", QStringLiteral("sesame"), 19019 },
        CheckCase { "SevenCharacters", QStringLiteral("sesame!"), 19018 },
        CheckCase { "MaxLength", QString(127, QLatin1Char('p')), 19018 },
        CheckCase { "TooLong", QString(128, QLatin1Char('p')), 19019 }),
    [](const auto& info) { return std::string(info.param.name); });

// The program's flow with its windows answered from a script.
class ScriptedUi : public IXalUi
{
public:
    QString ChooseDataFile() override
    {
        // Counts how often the chooser is asked; the default empty choice stands for Cancel.
        ++nChooser;
        return strChoice;
    }
    IXalPasswordProvider& Passwords() override { return passwords; }
    QString strChoice;
    int nChooser = 0;
    ScriptedPasswords passwords;
};

TEST_F(XalDocTest, AppAsksForAFileWhenNoneIsNamed)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    ScriptedUi ui;
    ui.strChoice = path;
    CXALApp app(ui);
    // InitInstance returns false after the export is done.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(ui.nChooser, 1);
    EXPECT_EQ(Lines(vektest::ReadFile(PathOf("SURVEY.TXT"))).value(0), kHeader1);
}

TEST_F(XalDocTest, AppCancelledEndsWithNothing)
{
    ScriptedUi ui;
    CXALApp app(ui);
    // Nothing is chosen, so nothing is opened and no message is shown.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(ui.nChooser, 1);
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(XalDocTest, AppExportsTheNamedFileWithoutTheDialog)
{
    const QString path = PathOf(QStringLiteral("SURVEY.ARN"));
    WriteSample(path);
    ScriptedUi ui;
    CXALApp app(ui);
    // The named path is exported without asking.
    EXPECT_FALSE(app.InitInstance({ path }));
    EXPECT_EQ(ui.nChooser, 0);
    EXPECT_TRUE(QFileInfo::exists(PathOf("SURVEY.TXT")));
}

TEST(XalAppTest, FiltersFromTheStringTable)
{
    // The filter names come from the table's filter entry, without their patterns.
    EXPECT_EQ(CXALApp::FileFilters(),
        QStringList(
            { QStringLiteral("Paper Interview (*.PEL)"), QStringLiteral("Automated Interview (*.ARN)") }));
}

} // namespace
