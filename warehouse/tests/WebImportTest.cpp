// Tests of the web import: the data-contract XML, the conversion of versions, expressions and interviews, and
// whole imports against a local HTTPS server into a shipment that the warehouse then opens.
#include "warehouse/TransferProcess.h"

#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/model/Parser.h"
#include "designer/products/SqlScript.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/HttpsTestServer.h"
#include "warehouse/WhDoc.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// kSurvey is the survey name used in requests and in the shipment file name. kSurveyPath is the
// same name as it appears in request targets, with the space percent-encoded as %20.
const QString kSurvey = QStringLiteral("Health Study");
const QString kSurveyPath = QStringLiteral("Health%20Study");
// This is the profile section the settings are read from and written to. SetUp removes it, so each
// test starts from a profile holding only what it writes itself.
const QString kSection = QStringLiteral("Warehouse Settings");

// ---- XML of the service's messages, written from the contract ----

QString E(const QString& name, const QString& inner)
{
    // The inner text is inserted as given, with no escaping, so callers must escape text that
    // could hold markup, as Expression does for token text. For example, E("size", "4") gives
    // <size>4</size>.
    return QStringLiteral("<%1>%2</%1>").arg(name, inner);
}
QString E(const QString& name, long long v)
{
    // The numeric overload formats with QString::number, so E("pos", 12) gives <pos>12</pos>.
    return E(name, QString::number(v));
}
QString Doc(const QString& root, const QString& inner)
{
    // Every reply gets an XML declaration and a root element in kWebNamespace, so the test
    // server's answers carry the namespace the import's parser is given.
    return QStringLiteral("<?xml version=\"1.0\"?><%1 xmlns=\"%2\">%3</%1>")
        .arg(root, QString::fromLatin1(kWebNamespace), inner);
}

// Tok is one token as the service sends it: a numeric token type and its text.
struct Tok
{
    int type;
    QString text;
};

// Builds an expression element holding infix, numTokens and, when there are tokens, a tokens list.
// A negative numTokens means "the real count". Passing any other count makes the declared count
// disagree with the list, which is what the TokenCountDiffers case relies on.
QString Expression(const QString& infix, const std::vector<Tok>& tokens, int numTokens = -1)
{
    QString list;
    for (const Tok& t : tokens)
        list += E(QStringLiteral("token"),
            E(QStringLiteral("tokType"), t.type) + E(QStringLiteral("tokText"), t.text.toHtmlEscaped()));
    return E(QStringLiteral("expression"),
        E(QStringLiteral("infix"), infix)
            + E(QStringLiteral("numTokens"),
                numTokens < 0 ? static_cast<long long>(tokens.size()) : numTokens)
            + (tokens.empty() ? QString() : E(QStringLiteral("tokens"), list)));
}

// VarSpec holds the fields a test may change in one variable. The defaults yield a well-formed
// variable with no parts, two codes and one empty expression.
struct VarSpec
{
    int comboIndex = 0;
    std::vector<int> parts;
    int numCodes = 2;
    QString firstExpression; // XML of the first expression, empty: one empty expression
};

// Builds one variable element for the 1-based number n. It is named Vn, with question Qn, element
// n + 100, size 4 at position n * 4, range 1 to 2 and the code labels Yes = 1 and No = 2. numParts
// is always written as the size of parts, so only the part values themselves can be made wrong.
QString Variable(int n, const VarSpec& spec = {})
{
    QString x;
    x += E(QStringLiteral("indexVar"), n) + E(QStringLiteral("varName"), QStringLiteral("V%1").arg(n))
        + E(QStringLiteral("questNum"), QStringLiteral("Q%1").arg(n)) + E(QStringLiteral("elemNum"), n + 100)
        + E(QStringLiteral("size"), 4) + E(QStringLiteral("pos"), n * 4) + E(QStringLiteral("valueType"), 1)
        + E(QStringLiteral("comboIndex"), spec.comboIndex)
        + E(QStringLiteral("numParts"), static_cast<long long>(spec.parts.size()));
    // The parts element is written only when there are parts, matching a numParts of 0 otherwise.
    if (!spec.parts.empty()) {
        QString parts;
        for (int p : spec.parts)
            parts += E(QStringLiteral("part"), p);
        x += E(QStringLiteral("parts"), parts);
    }
    // numCodes comes from the spec, while exactly two vlabel entries are always written below.
    // Setting numCodes to 3 therefore makes the declared count disagree with the labels.
    x += E(QStringLiteral("respCard"), QString()) + E(QStringLiteral("flags"), 0x40000000)
        + E(QStringLiteral("label"), QStringLiteral("Label %1").arg(n)) + E(QStringLiteral("decimals"), 0)
        + E(QStringLiteral("minimum"), 1) + E(QStringLiteral("maximum"), 2)
        + E(QStringLiteral("numCodes"), spec.numCodes) + E(QStringLiteral("format"), 0);
    // Each of these five index fields is written as -1 for every variable.
    for (const char* name : { "indexZero", "indexMale", "indexDK", "indexRef", "indexNA" })
        x += E(QString::fromLatin1(name), -1);
    x += E(QStringLiteral("labels"),
        E(QStringLiteral("vlabel"),
            E(QStringLiteral("codeValue"), 1) + E(QStringLiteral("codeLabel"), QStringLiteral("Yes")))
            + E(QStringLiteral("vlabel"),
                E(QStringLiteral("codeValue"), 2) + E(QStringLiteral("codeLabel"), QStringLiteral("No"))));
    x += E(QStringLiteral("CreateTime1"), 7) + E(QStringLiteral("CreateTime2"), 8)
        + E(QStringLiteral("text"), QStringLiteral("Question %1?").arg(n)) + E(QStringLiteral("respType"), 0);
    // These thirteen fields are likewise all -1 for every variable.
    for (const char* name : { "treatDK", "lowerDK", "upperDK", "treatRef", "lowerRef", "upperRef", "treatNA",
             "lowerNA", "upperNA", "skipCode", "altSkip", "missMonth", "missDay" })
        x += E(QString::fromLatin1(name), -1);
    // An empty firstExpression yields one expression with no infix and no tokens list.
    QString expressions = spec.firstExpression.isEmpty() ? Expression(QString(), {}) : spec.firstExpression;
    x += E(QStringLiteral("expressions"), expressions);
    return E(QStringLiteral("variable"), x);
}

// DictSpec shapes the survey reply. The defaults give 250 variables and 45 interviews; at a batch
// size of 20 these are fetched as 1–20, 21–40 and 41–45.
struct DictSpec
{
    int nVars = 250;
    int numInterviews = 45;
    // Variables missing from this map get a default VarSpec.
    std::map<int, VarSpec> special; // 1-based variable number -> its spec
    // By default variable 3 is the only qualifier. numQual must match the number of qual entries,
    // and the QualifierCountDiffers case breaks exactly that.
    QString qualvars = E(QStringLiteral("qualvars"), E(QStringLiteral("qual"), 3));
    int numQual = 1;
    QString padding; // added to the title to make the reply large
};

// Assembles the Veksurvey document. It holds the survey name, one version dictionary and the
// interview count. The dictionary contains the file specs, site index 1, subject index 2, the
// qualifiers, the four date and time indices at 0, the unit words, and the variables in order
// 1..nVars.
QString Survey(const DictSpec& d)
{
    QString vars;
    for (int n = 1; n <= d.nVars; ++n) {
        const auto it = d.special.find(n);
        vars += Variable(n, it == d.special.end() ? VarSpec {} : it->second);
    }
    QString dict = E(QStringLiteral("versionIndex"), 1)
        + E(QStringLiteral("qxName"), QStringLiteral("HEALTH") + d.padding)
        + E(QStringLiteral("specs"),
            E(QStringLiteral("specFileDateTime"), 1700000000) + E(QStringLiteral("specFileSize"), 5000)
                + E(QStringLiteral("specLangCode"), 0x409) + E(QStringLiteral("specMode"), 7)
                + E(QStringLiteral("specPlatform"), 0))
        + E(QStringLiteral("indexSite"), 1) + E(QStringLiteral("indexSubject"), 2)
        + E(QStringLiteral("indexGender"), 0) + E(QStringLiteral("numQual"), d.numQual) + d.qualvars;
    for (const char* name : { "indexStartDate", "indexStartTime", "indexEndDate", "indexEndTime" })
        dict += E(QString::fromLatin1(name), 0);
    dict += E(QStringLiteral("studyConfig"), 0) + E(QStringLiteral("indexInterviewer"), 0)
        + E(QStringLiteral("subWithinSite"), QStringLiteral("false"))
        + E(QStringLiteral("multipleInts"), QStringLiteral("true"));
    for (const char* word : { "Years", "Months", "Days", "Hours", "Minutes", "Seconds", "Weeks" })
        dict += E(QStringLiteral("trans") + QString::fromLatin1(word), QString::fromLatin1(word));
    dict += E(QStringLiteral("vars"), vars);
    return Doc(QStringLiteral("Veksurvey"),
        E(QStringLiteral("questName"), kSurvey) + E(QStringLiteral("version"), dict)
            + E(QStringLiteral("numInterviews"), d.numInterviews));
}

// The value interview i gives variable number n (1-based) when it answers it.
long long ValueOf(int i, int n)
{
    // Values are unique per interview and variable, so a value stored in the wrong place is
    // caught. Interview 7, variable 23 gives 7023.
    return i * 1000LL + n;
}
bool Answers(int n)
{
    // Only variables 3, 13, 23 and so on are answered. With 250 variables that is 25 responses per
    // interview, and every other variable must stay empty after the import.
    return n % 10 == 3;
}

// Builds one interview with its responses. Interview 1 has status 0 and the others status 2, and
// start and end times are offset by i. A badIndex of 0 or more replaces the indexResp of every
// response with that value.
QString InterviewXml(int i, int nVars, int badIndex = -1)
{
    QString responses;
    for (int n = 1; n <= nVars; ++n) {
        if (!Answers(n))
            continue;
        const long long v = ValueOf(i, n);
        responses += E(QStringLiteral("response"),
            E(QStringLiteral("indexResp"), badIndex >= 0 ? badIndex : n)
                + E(QStringLiteral("valFlags"), 0x0800) + E(QStringLiteral("valMin"), v)
                + E(QStringLiteral("valMax"), v) + E(QStringLiteral("valDiv"), 1)
                + E(QStringLiteral("value"), v) + E(QStringLiteral("valDisp"), QString::number(v))
                + E(QStringLiteral("hits"), 1)
                + (n == 3 ? E(QStringLiteral("comments"), QStringLiteral("note")) : QString()));
    }
    return E(QStringLiteral("interview"),
        E(QStringLiteral("indexInt"), i) + E(QStringLiteral("status"), i == 1 ? 0 : 2)
            + E(QStringLiteral("startTime"), 1700000000 + i) + E(QStringLiteral("endTime"), 1700000600 + i)
            + E(QStringLiteral("site"), QStringLiteral("S%1").arg(i))
            + E(QStringLiteral("subject"), QStringLiteral("P%1").arg(i)) + E(QStringLiteral("shipDate"), 0)
            + E(QStringLiteral("responses"), responses));
}

// Wraps interviews nMin..nMax, inclusive, in a Vekinterviews document, which is the reply to one
// batch request.
QString Interviews(int nMin, int nMax, int nVars, int badIndex = -1)
{
    QString list;
    for (int i = nMin; i <= nMax; ++i)
        list += InterviewXml(i, nVars, badIndex);
    return Doc(QStringLiteral("Vekinterviews"),
        E(QStringLiteral("questName"), kSurvey) + E(QStringLiteral("interviews"), list));
}

// This is the Basic authorization header the test server requires by default. The process must
// send it unless the settings name another service account.
const QByteArray kServiceAuth = "Basic " + QByteArray("QmiSibc:Rw4!tGz8m").toBase64();

class WebImportTest : public ::testing::Test
{
protected:
    // The temporary directory and two PKIs, "good" and "other", are made once for the whole suite.
    // Configure trusts only the good one's CA, so a server built on the other one must be refused.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_pki = new vektest::TestPki(vektest::MakeTestPki(s_dir->path(), QStringLiteral("good")));
        s_other = new vektest::TestPki(vektest::MakeTestPki(s_dir->path(), QStringLiteral("other")));
    }
    static void TearDownTestSuite()
    {
        // Deletion runs in reverse order of creation, with the directory last, since both PKIs
        // were made under its path.
        delete s_other;
        delete s_pki;
        delete s_dir;
    }
    void SetUp() override
    {
        // Removes the settings an earlier test left behind, so LoadSettings sees only what this
        // test writes.
        platform::Profile::RemoveSection(kSection);
        // The data folder lives under the per-test directory. DataFiles lists it to prove that a
        // failed import leaves nothing behind.
        m_data = m_dir.filePath(QStringLiteral("data"));
        ASSERT_TRUE(QDir().mkpath(m_data));
    }

    // The profile as a user leaves it: address, user and the test server's authority.
    void Configure(const vektest::HttpsTestServer& server, int nMesgSize = 0,
        const QString& host = QStringLiteral("127.0.0.1"))
    {
        // Everything is written to the profile before LoadSettings reads it. The password, clock
        // and locale are set on the process afterwards. With the fixed clock of 4 March 2026
        // 05:06:07 and US order, shipment names end in _03042026_050607.TRU.
        platform::Profile::WriteString(
            kSection, QStringLiteral("WebUrl"), server.Base(host) + QStringLiteral("/svc"));
        platform::Profile::WriteString(kSection, QStringLiteral("WebUser"), QStringLiteral("dbuser"));
        platform::Profile::WriteString(kSection, QStringLiteral("WebCaFile"), s_pki->caCert);
        // An nMesgSize of 0 leaves WebMesgSize unwritten, so the process keeps its own default
        // cap.
        if (nMesgSize)
            platform::Profile::WriteInt(kSection, QStringLiteral("WebMesgSize"), nMesgSize);
        m_process.LoadSettings();
        m_process.SetDbPassword(QStringLiteral("db pass 1"));
        m_process.SetClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
        m_process.SetLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void Serve(vektest::HttpsTestServer& server, const DictSpec& d)
    {
        // Registers the survey reply and then one interview reply per batch. The batch size comes
        // from the same BatchSize the process uses, so the targets match its requests. For
        // example, 250 variables give a batch size of 20 and the ranges 1–20, 21–40 and 41–45.
        server.SetReply(QStringLiteral("/svc/survey/") + kSurveyPath, Survey(d).toUtf8());
        const int nSize = CTransferProcess::BatchSize(static_cast<UINT>(d.nVars));
        for (int nMin = 1; nMin <= d.numInterviews; nMin += nSize) {
            // The last batch is cut at numInterviews; with 45 interviews the final range is 41–45,
            // not 41–60.
            const int nMax = std::min(nMin + nSize - 1, d.numInterviews);
            server.SetReply(QStringLiteral("/svc/interviews/%1?min=%2&max=%3")
                                .arg(kSurveyPath, QString::number(nMin), QString::number(nMax)),
                Interviews(nMin, nMax, d.nVars).toUtf8());
        }
    }
    // Hidden files are listed too, so a leftover dot-file in the data folder also fails the
    // emptiness checks.
    QStringList DataFiles() const { return QDir(m_data).entryList(QDir::Files | QDir::Hidden); }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline vektest::TestPki* s_pki = nullptr;
    static inline vektest::TestPki* s_other = nullptr;
    QTemporaryDir m_dir;
    QString m_data;
    CTransferProcess m_process;
};

TEST_F(WebImportTest, WholeSurveyArrivesInBatchesAndOpensInTheWarehouse)
{
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    Serve(server, DictSpec {});
    Configure(server);
    QString shipment;
    // With no day given (nullopt), all interviews are fetched starting from index 1.
    ASSERT_EQ(m_process.Import(kSurvey, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Done)
        << m_process.GetErrorText().toStdString();
    EXPECT_EQ(QFileInfo(shipment).fileName(), QStringLiteral("Health Study_03042026_050607.TRU"));
    EXPECT_EQ(QFileInfo(shipment).absolutePath(), QFileInfo(m_data).absoluteFilePath());

    // Every request must carry the service header and the database user and password from the
    // settings in its body.
    const auto requests = server.Requests();
    QStringList targets;
    for (const auto& r : requests) {
        targets << r.target;
        EXPECT_EQ(r.authorization, kServiceAuth) << "the service account of the settings";
        EXPECT_TRUE(r.body.contains("<user>dbuser</user>")) << r.body.toStdString();
        EXPECT_TRUE(r.body.contains("<password>db pass 1</password>"));
    }
    // The expected order is the survey first, then the interview batches in ascending ranges.
    EXPECT_EQ(targets,
        (QStringList { QStringLiteral("/svc/survey/Health%20Study"),
            QStringLiteral("/svc/interviews/Health%20Study?min=1&max=20"),
            QStringLiteral("/svc/interviews/Health%20Study?min=21&max=40"),
            QStringLiteral("/svc/interviews/Health%20Study?min=41&max=45") }));

    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(shipment));
    ASSERT_EQ(doc.GetVersCount(), 1u);
    CVekVersDict* pDict = doc.GetVersion(0);
    ASSERT_NE(pDict, nullptr);
    EXPECT_EQ(pDict->GetVarCount(), 250u);
    EXPECT_EQ(pDict->m_strTitle, QStringLiteral("HEALTH"));
    EXPECT_EQ(pDict->m_Version.dwModTime, 1700000000u);
    // The service's 1-based indices arrive 0-based: site 1 becomes 0, subject 2 becomes 1, and
    // qualifier 3 becomes 2.
    EXPECT_EQ(pDict->m_iSiteID, 0);
    EXPECT_EQ(pDict->m_iSubjectID, 1);
    EXPECT_EQ(pDict->m_QualIDs, std::vector<UINT> { 2 });
    EXPECT_EQ(pDict->GetVarInfo(249)->m_strName, QStringLiteral("V250"));
    ASSERT_EQ(doc.GetIntCount(), 45u);
    for (UINT k = 0; k < 45; ++k) {
        SCOPED_TRACE(k);
        const int i = static_cast<int>(k) + 1;
        CVekIntData* pData = doc.GetInterview(k);
        ASSERT_NE(pData, nullptr);
        EXPECT_EQ(pData->m_nStatus, i == 1 ? 1u : 2u) << "status 0 becomes 1";
        EXPECT_EQ(pData->m_dwStartTime, static_cast<DWORD>(1700000000 + i));
        EXPECT_EQ(pData->m_dwEndTime, static_cast<DWORD>(1700000600 + i));
        EXPECT_EQ(pData->m_strSubjectID, QStringLiteral("P%1").arg(i));
        for (int n = 1; n <= 250; ++n) {
            // Variable n sits at the 0-based index n - 1.
            const CVekValue* pValue = pData->GetVarData(static_cast<UINT>(n - 1));
            ASSERT_NE(pValue, nullptr) << n;
            if (Answers(n)) {
                EXPECT_EQ(pValue->m_lData, ValueOf(i, n)) << n;
                EXPECT_EQ(pValue->m_strDisp, QString::number(ValueOf(i, n))) << n;
                EXPECT_EQ(pValue->m_wFlags, 0x0800) << n;
            } else {
                EXPECT_TRUE(pValue->IsEmpty()) << n;
            }
        }
        // Response index 3 is the third variable, index 2.
        EXPECT_EQ(pData->GetVarData(2)->m_strNotes, QStringLiteral("note"));
    }
}

// The import runs on a worker and keeps its document's boxes to itself: a box another
// thread puts up meanwhile (the end of a Save and Compact, say) still reaches the user.
TEST_F(WebImportTest, TheUsersOtherBoxesStillShowWhileAnImportRuns)
{
    // Each progress report shows a box from a separate thread and joins it while the import runs
    // on a worker. Every such box must reach the scripted user, giving one "compacted" text per
    // report.
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    Serve(server, DictSpec {});
    Configure(server);
    // ScriptedPrompt records the texts it is shown, and ScopedPrompt installs it as the prompt for
    // the length of this test.
    platform::ScriptedPrompt user;
    platform::ScopedPrompt scope(&user);
    int nReports = 0;
    m_process.SetProgress([&](int, bool) {
        ++nReports;
        std::thread([] { platform::prompt().Show(QStringLiteral("compacted"), platform::Icon::Stop); }).join();
    });
    QString shipment;
    std::thread worker([&] {
        EXPECT_EQ(m_process.Import(kSurvey, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Done)
            << m_process.GetErrorText().toStdString();
    });
    worker.join();
    ASSERT_GT(nReports, 0);
    EXPECT_EQ(user.Texts(), QStringList(nReports, QStringLiteral("compacted")));
}

TEST_F(WebImportTest, NoInterviewSinceTheDayLeavesNoShipment)
{
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    Serve(server, DictSpec {});
    // The service is asked with the last second of the given day, in milliseconds since the epoch,
    // as the time parameter.
    const QDate day(2026, 2, 1);
    const QDateTime end(day, QTime(23, 59, 59));
    server.SetReply(
        QStringLiteral("/svc/recent/%1?time=%2").arg(kSurveyPath, QString::number(end.toMSecsSinceEpoch())),
        Doc(QStringLiteral("Vekstartrow"),
            E(QStringLiteral("questName"), kSurvey) + E(QStringLiteral("startIndex"), 0))
            .toUtf8());
    Configure(server);
    QString shipment;
    EXPECT_EQ(m_process.Import(kSurvey, day, m_data, shipment), CTransferProcess::Outcome::NoneSince);
    // The date in the message follows the US locale set by Configure, month first.
    EXPECT_EQ(m_process.GetErrorText(),
        QStringLiteral("No interviews for survey Health Study were conducted after 02/01/2026"));
    EXPECT_TRUE(shipment.isEmpty());
    EXPECT_TRUE(DataFiles().isEmpty()) << DataFiles().join(u' ').toStdString();
}

TEST_F(WebImportTest, SinceFetchesFromTheStartIndex)
{
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    DictSpec d;
    d.nVars = 20;
    // 20 variables give a batch size of 100, so Serve registers only 1–45. Starting at index 41,
    // the import asks for 41–45 in one batch, which is the reply added below.
    Serve(server, d);
    const QDate day(2026, 2, 1);
    const QDateTime end(day, QTime(23, 59, 59));
    server.SetReply(
        QStringLiteral("/svc/recent/%1?time=%2").arg(kSurveyPath, QString::number(end.toMSecsSinceEpoch())),
        Doc(QStringLiteral("Vekstartrow"),
            E(QStringLiteral("questName"), kSurvey) + E(QStringLiteral("startIndex"), 41))
            .toUtf8());
    server.SetReply(
        QStringLiteral("/svc/interviews/%1?min=41&max=45").arg(kSurveyPath), Interviews(41, 45, 20).toUtf8());
    Configure(server);
    QString shipment;
    ASSERT_EQ(m_process.Import(kSurvey, day, m_data, shipment), CTransferProcess::Outcome::Done)
        << m_process.GetErrorText().toStdString();
    CWhDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(shipment));
    ASSERT_EQ(doc.GetIntCount(), 5u);
    EXPECT_EQ(doc.GetInterview(0)->m_strSubjectID, QStringLiteral("P41"));
}

TEST_F(WebImportTest, ReplyPastTheCapRaisesItForTheNextAttempt)
{
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    DictSpec d;
    d.nVars = 5;
    d.numInterviews = 2;
    // The padding of 1100 KiB of ASCII characters makes the survey reply larger than 1 MiB.
    // Together with a 1 MiB cap from Configure, the first attempt must fail.
    d.padding = QString(1100 * 1024, u'x');
    Serve(server, d);
    Configure(server, 1);
    QString shipment;
    EXPECT_EQ(m_process.Import(kSurvey, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Failed);
    EXPECT_EQ(m_process.GetErrorText(),
        QStringLiteral("A communication error has occurred.\n\nResponse from server exceeds local buffer "
                       "size.  Try again."));
    // The cap rises to 2 MiB on the process only. The profile still holds 1 until SaveSettings is
    // called after the success.
    EXPECT_EQ(m_process.GetMaxMiB(), 2);
    EXPECT_EQ(platform::Profile::GetInt(kSection, QStringLiteral("WebMesgSize"), 0), 1)
        << "saved only after success";
    EXPECT_TRUE(DataFiles().isEmpty());

    // The same process, now capped at 2 MiB, fetches the large reply. Only then does SaveSettings
    // write the raised value.
    ASSERT_EQ(m_process.Import(kSurvey, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Done)
        << m_process.GetErrorText().toStdString();
    m_process.SaveSettings();
    EXPECT_EQ(platform::Profile::GetInt(kSection, QStringLiteral("WebMesgSize"), 0), 2);
}

TEST_F(WebImportTest, UntrustedServersAreRefusedWhateverTheAddressSays)
{
    // The server presents a certificate from the other PKI, which the CA file in the settings does
    // not vouch for.
    vektest::HttpsTestServer server(*s_other, kServiceAuth);
    Serve(server, DictSpec {});
    // Neither a host name in place of the address nor a host-like text inside the path may change
    // the trust decision.
    for (const QString& url : { server.Base(QStringLiteral("localhost")) + QStringLiteral("/svc"),
             server.Base() + QStringLiteral("/svc//localhost:1") }) {
        Configure(server);
        // SetUrl replaces the WebUrl that Configure just loaded, for this attempt only.
        m_process.SetUrl(url);
        QString shipment;
        EXPECT_EQ(
            m_process.Import(kSurvey, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Failed);
        EXPECT_TRUE(m_process.GetErrorText().startsWith(QStringLiteral(
            "A communication error has occurred.\n\nThe server's certificate is not trusted: ")))
            << m_process.GetErrorText().toStdString();
    }
    // Refusal happens before any request reaches the server, so none is recorded.
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(DataFiles().isEmpty());
}

TEST_F(WebImportTest, WrongServiceAccountIsRefused)
{
    // The server expects a different password, so the default service account is answered with
    // Unauthorized.
    vektest::HttpsTestServer server(*s_pki, "Basic " + QByteArray("QmiSibc:other").toBase64());
    Serve(server, DictSpec {});
    Configure(server);
    QStringList surveys;
    EXPECT_FALSE(m_process.GetList(surveys));
    // The message ends with the HTTP status text the server gave.
    EXPECT_EQ(m_process.GetErrorText(), QStringLiteral("Unable to download survey: Unauthorized"));
}

TEST_F(WebImportTest, ServiceAccountComesFromTheSettings)
{
    vektest::HttpsTestServer server(*s_pki, "Basic " + QByteArray("acct:pw of site").toBase64());
    // The list reply carries the database user and the survey names, in order.
    server.SetReply(QStringLiteral("/svc/list/"),
        Doc(QStringLiteral("Qmisibc"),
            E(QStringLiteral("user"), QStringLiteral("dbuser"))
                + E(QStringLiteral("surveys"),
                    E(QStringLiteral("survey"), kSurvey) + E(QStringLiteral("survey"), QStringLiteral("B"))))
            .toUtf8());
    // These two entries are written before Configure so that LoadSettings picks them up and sends
    // them instead of the default account.
    platform::Profile::WriteString(kSection, QStringLiteral("WebServiceUser"), QStringLiteral("acct"));
    platform::Profile::WriteString(
        kSection, QStringLiteral("WebServicePassword"), QStringLiteral("pw of site"));
    Configure(server);
    QStringList surveys;
    ASSERT_TRUE(m_process.GetList(surveys)) << m_process.GetErrorText().toStdString();
    EXPECT_EQ(surveys, (QStringList { kSurvey, QStringLiteral("B") }));
}

// Hostile or broken replies: each fails with its message and leaves no file.
struct HostileCase
{
    // The name becomes the suffix of the generated test name.
    const char* name;
    std::function<void(DictSpec&)> edit; // of the survey
    int badResponseIndex; // in every response of the interviews, -1: none
    bool truncate; // the survey reply cut short
    // This is the start of the expected error text; the message may go on with details.
    QString expected;
};

class HostileReplyTest : public WebImportTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(HostileReplyTest, FailsCleanly)
{
    const HostileCase& c = GetParam();
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    DictSpec d;
    // Ten variables and three interviews keep the reply small. At a batch size of 100, the
    // interviews come in the one range 1–3, which the bad-index cases replace.
    d.nVars = 10;
    d.numInterviews = 3;
    if (c.edit)
        c.edit(d);
    Serve(server, d);
    if (c.truncate)
        server.SetReply(QStringLiteral("/svc/survey/") + kSurveyPath, Survey(d).toUtf8().left(500));
    if (c.badResponseIndex >= 0)
        server.SetReply(QStringLiteral("/svc/interviews/%1?min=1&max=3").arg(kSurveyPath),
            Interviews(1, 3, d.nVars, c.badResponseIndex).toUtf8());
    Configure(server);
    QString shipment;
    EXPECT_EQ(m_process.Import(kSurvey, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Failed);
    EXPECT_TRUE(m_process.GetErrorText().startsWith(c.expected)) << m_process.GetErrorText().toStdString();
    EXPECT_TRUE(DataFiles().isEmpty()) << DataFiles().join(u' ').toStdString();
}

// These are the message starts for faults found in the version data and in the interview data.
const QString k331 = QStringLiteral("Unable to process download due to error in version information.");
const QString k332 = QStringLiteral("Unable to process download due to error in interview information.");

// Gives variable spec a first expression with infix "x" and the given tokens. numTokens defaults
// to their real count.
VarSpec WithExpression(const std::vector<Tok>& tokens, int numTokens = -1)
{
    VarSpec v;
    v.firstExpression = Expression(QStringLiteral("x"), tokens, numTokens);
    return v;
}

// A response index of 0 or 11 lies outside the ten variables, and so do a combo index or qualifier
// of 11. Each variable case edits variable 2 or 4, or the qualifier list, and must fail with the
// version message.
INSTANTIATE_TEST_SUITE_P(WebImport, HostileReplyTest,
    ::testing::Values(HostileCase { "ResponseIndexZero", nullptr, 0, false, k332 },
        HostileCase { "ResponseIndexPastTheVariables", nullptr, 11, false, k332 },
        HostileCase { "ComboIndexPastTheVariables", [](DictSpec& d) { d.special[2].comboIndex = 11; }, -1,
            false, k331 },
        HostileCase { "PartZero", [](DictSpec& d) { d.special[2].parts = { 0 }; }, -1, false, k331 },
        HostileCase {
            "ComboIndexNegative", [](DictSpec& d) { d.special[2].comboIndex = -1; }, -1, false, k331 },
        HostileCase { "QualifierPastTheVariables",
            [](DictSpec& d) { d.qualvars = E(QStringLiteral("qualvars"), E(QStringLiteral("qual"), 11)); },
            -1, false, k331 },
        HostileCase { "QualifierCountDiffers", [](DictSpec& d) { d.numQual = 2; }, -1, false, k331 },
        HostileCase { "CodeCountDiffers", [](DictSpec& d) { d.special[4].numCodes = 3; }, -1, false, k331 },
        HostileCase { "TokenVariableZero",
            [](DictSpec& d) {
                // Type 3 text counts variables from 1, as the conversion tests below show, so
                // variable 0 is out of range.
                d.special[1] = WithExpression({ { 2, "=" }, { 3, "0" }, { 4, "1" } });
            },
            -1, false, k331 },
        HostileCase { "TokenVariablePastTheVariables",
            [](DictSpec& d) {
                // Variable 11 is past the ten variables of this survey.
                d.special[1] = WithExpression({ { 2, "=" }, { 3, "11" }, { 4, "1" } });
            },
            -1, false, k331 },
        HostileCase { "UnknownOperator",
            [](DictSpec& d) {
                // "<>" is not a relation the conversion accepts.
                d.special[1] = WithExpression({ { 2, "<>" }, { 3, "1" }, { 4, "1" } });
            },
            -1, false, k331 },
        HostileCase { "MissingOperand",
            [](DictSpec& d) {
                // "=" is given one operand instead of two.
                d.special[1] = WithExpression({ { 2, "=" }, { 3, "1" } });
            },
            -1, false, k331 },
        HostileCase { "TrailingOperand",
            [](DictSpec& d) {
                // Two operands with no operator leave one token over.
                d.special[1] = WithExpression({ { 3, "1" }, { 4, "1" } });
            },
            -1, false, k331 },
        HostileCase { "FunctionArityShort",
            [](DictSpec& d) {
                // Type 20 takes four arguments, as IfHasFourArguments shows, but here only one
                // follows.
                d.special[1] = WithExpression({ { 20, "" }, { 3, "1" } });
            },
            -1, false, k331 },
        HostileCase { "TokenCountDiffers",
            [](DictSpec& d) {
                // The expression declares two tokens but sends only one.
                d.special[1] = WithExpression({ { 3, "1" } }, 2);
            },
            -1, false, k331 },
        HostileCase {
            "TruncatedXml", nullptr, -1, true, QStringLiteral("Unexpected format received from server: ") }),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(WebImportTest, SurveyNameCannotLeaveTheDataFolder)
{
    // The name holds dot segments, forward and back slashes, and a control character. The import
    // must still finish, with its file inside the data folder.
    const QString hostile = QStringLiteral("../../evil/..\\x\x01");
    vektest::HttpsTestServer server(*s_pki, kServiceAuth);
    DictSpec d;
    d.nVars = 3;
    d.numInterviews = 1;
    // The target as it goes on the wire: Qt writes unreserved characters such as "." plainly.
    const QString path
        = QUrl(QStringLiteral("https://h/") + QString::fromLatin1(QUrl::toPercentEncoding(hostile)))
              .toString(QUrl::FullyEncoded)
              .mid(10);
    server.SetReply(QStringLiteral("/svc/survey/") + path, Survey(d).toUtf8());
    server.SetReply(QStringLiteral("/svc/interviews/%1?min=1&max=1").arg(path), Interviews(1, 1, 3).toUtf8());
    Configure(server);
    QString shipment;
    ASSERT_EQ(m_process.Import(hostile, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Done)
        << m_process.GetErrorText().toStdString();
    EXPECT_EQ(QFileInfo(shipment).absolutePath(), QFileInfo(m_data).absoluteFilePath());
    // The expected name shows the dots, slashes and control character replaced by underscores, so
    // no path part of the name survives.
    EXPECT_EQ(QFileInfo(shipment).fileName(), QStringLiteral("____evil___x__03042026_050607.TRU"));
    // In the target, the slashes, the backslash and the control character are percent-encoded,
    // while the dots stay plain.
    EXPECT_EQ(server.Requests().value(0).target, QStringLiteral("/svc/survey/..%2F..%2Fevil%2F..%5Cx%01"));
    // Nothing is created beside the data folder in the test directory.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("data") });
}

TEST_F(WebImportTest, DotSegmentNamesAreNotAsked)
{
    // This is a fresh process with no settings loaded. The names are refused before any address is
    // needed, so no request is ever made.
    CTransferProcess process;
    for (const QString& name : { QStringLiteral("."), QStringLiteral("..") }) {
        QString shipment;
        EXPECT_EQ(process.Import(name, std::nullopt, m_data, shipment), CTransferProcess::Outcome::Failed);
        EXPECT_EQ(process.GetErrorText(), QStringLiteral("URL is invalid."));
    }
    EXPECT_TRUE(DataFiles().isEmpty());
}

// ---- conversion without a server ----

WebDictionary TwoVariables()
{
    // AGE is dictionary index 0 and DOB index 1. The service refers to them by the texts "1" and
    // "2".
    WebDictionary d;
    d.versionIndex = 1;
    d.vars.resize(2);
    d.vars[0].varName = QStringLiteral("AGE");
    d.vars[1].varName = QStringLiteral("DOB");
    return d;
}

// expected holds the encoded tokens and numbers holds the numeric constant table after conversion.
struct ExprCase
{
    const char* name;
    std::vector<WebToken> tokens;
    QList<DWORD> expected;
    QList<DWORD> numbers;
};

class ExpressionTokenTest : public ::testing::TestWithParam<ExprCase>
{
};

TEST_P(ExpressionTokenTest, BecomesTheEncodedTokens)
{
    const ExprCase& c = GetParam();
    WebExpression web;
    web.infix = QStringLiteral("text");
    web.tokens = c.tokens;
    // numTokens equals the list size, so only the token contents are under test.
    web.numTokens = static_cast<UINT>(c.tokens.size());
    CTransferProcess process;
    CExpr expr;
    ASSERT_TRUE(process.CreateExpression(web, TwoVariables(), expr)) << process.GetErrorText().toStdString();
    EXPECT_EQ(expr.m_strText, QStringLiteral("text"));
    EXPECT_EQ(expr.m_Tokens, c.expected);
    EXPECT_EQ(expr.m_NumConsts, c.numbers);
}

// The argument count is ORed into the function type, next to the function id.
constexpr DWORD Func(WORD args, WORD id)
{
    return MakeToken(static_cast<WORD>(TT_FUNC | args), id);
}
// Var0 refers to entry 0 of the expression's own variable table, not of the dictionary.
constexpr DWORD Var0 = MakeToken(TT_VAR, 0);
constexpr DWORD Neg = MakeToken(TT_NUMOP, NOP_NEGATE);

// A long integer such as -12345 becomes a negate token plus a table constant: table entry 0 holds
// 12345. A short one like 1234 fits in the token itself. The decimal -1.25 keeps its two decimals
// in the token flags and stores 125. Collapse takes its argument count from its text, so "3"
// yields two arguments.
INSTANTIATE_TEST_SUITE_P(WebImport, ExpressionTokenTest,
    ::testing::Values(ExprCase { "Type33IsDay", { { 33, "" }, { 3, "2" } }, { Func(1, 33), Var0 }, {} },
        ExprCase { "Type34IsMonth", { { 34, "" }, { 3, "2" } }, { Func(1, 32), Var0 }, {} },
        ExprCase { "NegativeLongIntegerGoesToTheTable", { { 4, "-12345" } },
            { Neg, MakeToken(TT_CONST | TF_CONST_TABLE, 0) }, { 12345 } },
        ExprCase { "ShortIntegerInTheToken", { { 4, "1234" } }, { MakeToken(TT_CONST, 1234) }, {} },
        ExprCase { "DecimalKeepsItsDecimals", { { 5, "-1.25" } },
            { Neg, MakeToken(TT_CONST | TF_CONST_TABLE | 2, 0) }, { 125 } },
        ExprCase { "RelationAgainstSpecial", { { 2, "=" }, { 3, "1" }, { 7, ".REF" } },
            { MakeToken(TT_RELOP | TF_REL_SPECIAL, REL_EQ), Var0, MakeToken(TT_SPECIAL, SC_REF) }, {} },
        ExprCase { "NotAndOr",
            { { 1, "!" }, { 2, "||" }, { 2, "<=" }, { 3, "1" }, { 4, "3" }, { 2, "&&" }, { 7, ".DK" },
                { 7, ".NA" } },
            { MakeToken(TT_LOGOP, LOP_NOT), MakeToken(TT_LOGOP, LOP_OR), MakeToken(TT_RELOP, REL_LE), Var0,
                MakeToken(TT_CONST, 3), MakeToken(TT_LOGOP, LOP_AND), MakeToken(TT_SPECIAL, SC_DK),
                MakeToken(TT_SPECIAL, SC_NA) },
            {} },
        ExprCase { "CollapseTakesItsCountFromTheText", { { 21, "3" }, { 3, "1" }, { 3, "2" } },
            { Func(2, 20), Var0, MakeToken(TT_VAR, 1) }, {} },
        ExprCase { "IfHasFourArguments", { { 20, "" }, { 3, "1" }, { 4, "1" }, { 4, "2" }, { 4, "3" } },
            { Func(4, 19), Var0, MakeToken(TT_CONST, 1), MakeToken(TT_CONST, 2), MakeToken(TT_CONST, 3) },
            {} }),
    [](const ::testing::TestParamInfo<ExprCase>& info) { return std::string(info.param.name); });

// The service hands back the token rows the designer's web build wrote into its
// database: read back, they are the tokens the designer compiled.
class WebBuildTokensTest : public ::testing::TestWithParam<const char*>
{
};

// Parses the text with the designer's parser, writes the tokens as the SQL rows the web build
// stores, and unquotes those rows back into service tokens. The test then requires
// CreateExpression to rebuild the same tokens, names, element numbers and constants.
TEST_P(WebBuildTokensTest, ComeBackAsCompiled)
{
    const QString strText = QString::fromUtf8(GetParam());
    WebDictionary dict = TwoVariables();
    dict.vars[0].varName = QStringLiteral("A");
    dict.vars[1].varName = QStringLiteral("B");
    CExpr compiled;
    CParser parser(&compiled.m_Tokens, &compiled.m_VarNames, &compiled.m_StrConsts, &compiled.m_NumConsts);
    ASSERT_TRUE(parser.ParseLogical(strText)) << parser.GetErrorString().toStdString();
    // Validation gives each variable its dictionary index, as the web build writes it.
    for (const QString& strName : compiled.m_VarNames)
        compiled.m_ElemNums << (strName.compare(QStringLiteral("A"), Qt::CaseInsensitive) == 0 ? 0u : 1u);

    CSqlExpression rows(1, strText);
    ASSERT_TRUE(rows.StoreTokens(compiled));
    WebExpression web;
    web.infix = strText;
    for (const auto& pRow : rows.Tokens()) {
        // {expression, type, N'text'}, the text quoted as SQL quotes it.
        const QStringList& values = pRow->Values();
        ASSERT_EQ(values.size(), 3);
        QString strQuoted = values[2];
        ASSERT_TRUE(strQuoted.startsWith(QStringLiteral("N'")) && strQuoted.endsWith(u'\''));
        // Strips the leading N' and the trailing quote, then undoes doubled quotes, so N'it''s'
        // becomes it's.
        const QString strTokText
            = strQuoted.mid(2, strQuoted.size() - 3).replace(QStringLiteral("''"), QStringLiteral("'"));
        // The second value is the token type and the third is its text.
        web.tokens.push_back({ values[1].toUInt(), strTokText });
    }
    web.numTokens = static_cast<UINT>(web.tokens.size());

    CTransferProcess process;
    CExpr expr;
    ASSERT_TRUE(process.CreateExpression(web, dict, expr)) << process.GetErrorText().toStdString();
    EXPECT_EQ(expr.m_Tokens, compiled.m_Tokens);
    EXPECT_EQ(expr.m_VarNames, compiled.m_VarNames);
    EXPECT_EQ(expr.m_ElemNums, compiled.m_ElemNums);
    EXPECT_EQ(expr.m_NumConsts, compiled.m_NumConsts);
}

// The cases cover logic and relations, NOT against a special value, a function, collapse with two
// and with four arguments, and if.
INSTANTIATE_TEST_SUITE_P(WebImport, WebBuildTokensTest,
    ::testing::Values("A > 17 AND B = 1", "NOT A = .DK", "bottom(A) = 1", "collapse(A, B) = 1",
        "collapse(A, 10, 20, 30) > B", "if(A = 1, B, 2, 3) = 2"));

TEST(WebImportConversion, VariableTokensFillTheNameAndIndexTables)
{
    WebExpression web;
    // The text "2" is DOB and "1" is AGE. The order of first use fills the tables: DOB takes table
    // slot 0 with element 1, and AGE takes slot 1 with element 0.
    web.tokens = { { 2, ">" }, { 3, "2" }, { 3, "1" } };
    web.numTokens = 3;
    CTransferProcess process;
    CExpr expr;
    ASSERT_TRUE(process.CreateExpression(web, TwoVariables(), expr));
    EXPECT_EQ(expr.m_VarNames, (QStringList { QStringLiteral("DOB"), QStringLiteral("AGE") }));
    EXPECT_EQ(expr.m_ElemNums, (QList<DWORD> { 1, 0 }));
    EXPECT_EQ(expr.m_Tokens,
        (QList<DWORD> { MakeToken(TT_RELOP, REL_GT), MakeToken(TT_VAR, 0), MakeToken(TT_VAR, 1) }));
}

TEST(WebImportConversion, BatchSizeFollowsTheVariableCount)
{
    // Fewer than 100 variables gives batches of 100; 100–499 gives 20; 500–999 gives 10; 1000–1999
    // gives 5; and 2000 or more gives 1.
    const std::pair<UINT, int> rows[] = { { 0, 100 }, { 99, 100 }, { 100, 20 }, { 250, 20 }, { 499, 20 },
        { 500, 10 }, { 999, 10 }, { 1000, 5 }, { 1999, 5 }, { 2000, 1 } };
    for (const auto& [nVars, nSize] : rows)
        EXPECT_EQ(CTransferProcess::BatchSize(nVars), nSize) << nVars;
}

TEST(WebImportConversion, ShipmentNameFollowsTheLocalesDateOrder)
{
    // Only the order of the date parts changes with the locale: month-day-year for the US,
    // day-month-year for Germany, and year-month-day for Sweden. The time is always hhmmss.
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(CTransferProcess::ShipmentName(
                  QStringLiteral("S"), now, QLocale(QLocale::English, QLocale::UnitedStates)),
        QStringLiteral("S_03042026_050607.TRU"));
    EXPECT_EQ(
        CTransferProcess::ShipmentName(QStringLiteral("S"), now, QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral("S_04032026_050607.TRU"));
    EXPECT_EQ(
        CTransferProcess::ShipmentName(QStringLiteral("S"), now, QLocale(QLocale::Swedish, QLocale::Sweden)),
        QStringLiteral("S_20260304_050607.TRU"));
}

} // namespace
