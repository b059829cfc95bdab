// Tests of the image and linked-documents lists and the audio script of an interview build: the heads byte
// for byte, wrapping, statuses, unrtf reading what was written, and linked addresses checked on a local
// HTTP server the test starts and stops.
#include "designer/build/BuildList.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildMessages.h"
#include "designer/build/LinkCheck.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace buildtest;

namespace {

QByteArray Fixture(const char* pszName)
{
    // Fixture reads a file from the folder that VEK_TEST_DATA_DIR names at build time. A failed
    // open is recorded as a test failure naming the file, and the bytes then returned are empty,
    // so the comparison that follows fails too.
    QFile file(QStringLiteral(VEK_TEST_DATA_DIR "/") + QString::fromLatin1(pszName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << pszName;
    return file.readAll();
}

// Every field is fixed so the head bytes can match the stored fixtures. The folder is the only
// part the callers change: Windows-style paths for the byte test and POSIX-style paths where unrtf
// reads a written file. The date is fixed so the output does not follow the day the test runs.
CBuildList::Head SampleHead(const char* folder)
{
    CBuildList::Head head;
    head.dwLCID = kEnglish;
    head.font = Arial();
    head.strTitle = QStringLiteral("Health Survey");
    head.strAuthor = QStringLiteral("Ann");
    head.nBuildCounter = 7;
    head.strModeName = QStringLiteral("CAPI");
    head.strLanguageName = QStringLiteral("English (United States)");
    head.strFolder = QString::fromLatin1(folder);
    head.today = QDate(2026, 12, 13);
    return head;
}

// The text unrtf reads from a file.
QString UnrtfText(const QString& strPath)
{
    // findExecutable searches PATH. An empty result is reported as a failure, but the function
    // goes on, so the start below then fails and the text returned is empty.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    EXPECT_FALSE(unrtf.isEmpty()) << "unrtf is not installed (packages.txt lists it)";
    QProcess process;
    process.start(unrtf, { QStringLiteral("--text"), strPath });
    // The wait is up to 30 seconds. On a nonzero exit code, unrtf's standard error is attached to
    // the failure message.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // Runs of blanks read as one.
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

TEST(BuildListTest, HeadsAreTheDocumentedBytes)
{
    // The user-default locale is held at English for the whole test, so both fixtures are compared
    // under the same locale.
    platform::locale::ScopedUserDefaultLcid lcid(kEnglish);
    EXPECT_EQ(CBuildList::HeadBytes(CBuildList::Kind::Images, SampleHead("C:\\Images\\")),
        Fixture("image_list_head.rtf"));
    EXPECT_EQ(CBuildList::HeadBytes(CBuildList::Kind::Links, SampleHead("C:\\Docs\\")),
        Fixture("link_list_head.rtf"));
}

TEST(BuildListTest, NamesWrapAfterFortyFiveCharacters)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> lines;
    };
    // Each case pairs a name with the lines Wrap must give. The URL's first line ends with the
    // slash that is its 45th character. The sentence breaks at the blank that follows its 45th
    // character, and that blank is dropped. The run with no blank or slash is cut at exactly 45
    // characters, and the remaining 7 go on the next line.
    const Case cases[] = {
        { "short.pdf", { "short.pdf" } },
        { "https://example.org/a/very/long/path/to/some/document.pdf",
            { "https://example.org/a/very/long/path/to/some/", "document.pdf" } },
        { "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
            { "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs", "tuvwxyz" } },
        { "The annual report of the health survey of two thousand",
            { "The annual report of the health survey of two", "thousand" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList expected;
        for (const char* line : c.lines)
            expected << QString::fromLatin1(line);
        EXPECT_EQ(CBuildList::Wrap(QString::fromLatin1(c.name)), expected);
        // Every line Wrap returns is also held to the 45-character limit, not only through the
        // expected lists.
        for (const QString& line : CBuildList::Wrap(QString::fromLatin1(c.name)))
            EXPECT_LE(line.size(), 45);
    }
    // WiderThan compares a string with the width 2100. A six-character ID is expected to fit, and
    // a 23-character one is not.
    EXPECT_FALSE(CBuildList::WiderThan(QStringLiteral("EDIT12"), 2100));
    EXPECT_TRUE(CBuildList::WiderThan(QStringLiteral("AVERYLONGITEMIDENTIFIER"), 2100));
}

// Both list kinds are written to a temporary folder and read back through unrtf. After
// simplified(), each row's cells read as words separated by one space, which is the form the
// expected strings take.
TEST(BuildListTest, UnrtfReadsTheListsRows)
{
    platform::locale::ScopedUserDefaultLcid lcid(kEnglish);
    // QTemporaryDir deletes the folder and everything in it when the test ends.
    QTemporaryDir dir;
    const QString strImages = dir.filePath(QStringLiteral("Images.RTF"));
    const QString strLinks = dir.filePath(QStringLiteral("Links.RTF"));
    {
        // The inner braces end both list objects before their files are read back.
        CBuildList images(CBuildList::Kind::Images);
        ASSERT_TRUE(images.Open(strImages, SampleHead("/images/")));
        // The braces in "map{1}.bmp" are RTF group characters. The expected row still shows them,
        // so the name has to reach the file escaped rather than as groups.
        images.WriteImage(QStringLiteral("Q1"), QStringLiteral("map{1}.bmp"), buildmsg::Get(151));
        images.WriteImage(QStringLiteral("Q2"), QStringLiteral("photo.png"), buildmsg::Get(159));
        EXPECT_FALSE(QFileInfo::exists(strImages)); // only once closed
        ASSERT_TRUE(images.Close());
        CBuildList links(CBuildList::Kind::Links);
        ASSERT_TRUE(links.Open(strLinks, SampleHead("/docs/")));
        links.WriteLink(QStringLiteral("EDIT1"), QStringLiteral("manual.pdf"), buildmsg::Get(150));
        // An ID too wide for the WiderThan width is paired with an address. It must still read on
        // one row with its link text and status.
        links.WriteLink(QStringLiteral("AVERYLONGITEMIDENTIFIER"), QStringLiteral("https://example.org/x"),
            buildmsg::Get(151));
        ASSERT_TRUE(links.Close());
    }
    const QString strImageText = UnrtfText(strImages);
    for (const char* text : { "TITLE: Health Survey", "Interview Mode: CAPI", "Q1 map{1}.bmp Found",
             "Q2 photo.png Not supported", "Directory for files: /images/" })
        EXPECT_TRUE(strImageText.contains(QLatin1String(text))) << text << "\n" << strImageText.toStdString();
    const QString strLinkText = UnrtfText(strLinks);
    for (const char* text : { "Interview Language: English (United States)", "EDIT1 manual.pdf Not found",
             "AVERYLONGITEMIDENTIFIER https://example.org/x Found" })
        EXPECT_TRUE(strLinkText.contains(QLatin1String(text))) << text << "\n" << strLinkText.toStdString();
    // Exactly two files are left, hidden ones included: writing the lists leaves nothing else
    // beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A plain HTTP server on the loopback address, serving one folder and logging
// every request; stopped when the object goes.
class LocalHttpServer
{
public:
    // Python's http.server serves the given folder. Port 0 lets the system choose a free port, and
    // the bind keeps it on loopback. "-u" unbuffers the output, so the "port N" announcement
    // arrives while the server runs.
    explicit LocalHttpServer(const QString& strFolder)
    {
        m_process.setWorkingDirectory(strFolder);
        m_process.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                QStringLiteral("--bind"), QStringLiteral("127.0.0.1") });
        // If Python does not start within 10 seconds, the port stays 0, which the test checks
        // before using the server.
        if (!m_process.waitForStarted(10000))
            return;
        static const QRegularExpression port(QStringLiteral("port (\\d+)"));
        QByteArray out;
        // Standard output is polled up to 100 times, 100 ms each, about ten seconds in all. Output
        // is accumulated because the announcement may come in pieces, and the first "port N" match
        // ends the loop.
        for (int i = 0; i < 100 && m_nPort == 0; ++i) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput();
            const QRegularExpressionMatch m = port.match(QString::fromUtf8(out));
            if (m.hasMatch())
                m_nPort = m.captured(1).toInt();
        }
    }
    ~LocalHttpServer()
    {
        // The kill and the wait of up to 5 seconds keep the server from outliving the test.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int Port() const { return m_nPort; }
    QString Url(const QString& strPath) const
    {
        // The path is appended after a slash as given, with no encoding.
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_nPort).arg(strPath);
    }
    // The request lines logged so far.
    QString Log()
    {
        // http.server logs each request on standard error. The method waits up to 200 ms for
        // pending lines and appends them to m_log, because each read drains the pipe.
        m_process.waitForReadyRead(200);
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }

private:
    QProcess m_process;
    int m_nPort = 0;
    // Everything read from standard error so far. It is kept because reading removes the data from
    // the process.
    QString m_log;
};

// The test host with CheckLink replaced: each address asked about is recorded in links, where the
// test counts the requests. The answer comes from a real reachability check, with 3000 passed to
// Reachable.
class RealLinksHost : public TestBuildHost
{
public:
    bool CheckLink(const QUrl& url) override
    {
        links.push_back(url);
        return buildlink::Reachable(url, 3000);
    }
};

// There are six links: a served file, a missing file on the same server, a file: address, an ftp:
// address, and two bare names resolved against the docs folder, only one of which exists. The test
// expects only the two http addresses to reach CheckLink, each by a HEAD request, while the others
// still get a status in the list.
TEST(BuildListTest, LinkedAddressesAreCheckedByHeadRequestsAndFilesNever)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    SpecFile spec;
    QTemporaryDir served;
    {
        QFile doc(served.filePath(QStringLiteral("guide.pdf")));
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        // Any existing file is answered 200 by http.server. The content only makes it non-empty.
        doc.write("%PDF-1.4\n");
    }
    LocalHttpServer server(served.path());
    ASSERT_NE(server.Port(), 0);
    const QString strDocs = spec.FilePath(QStringLiteral("docs"));
    ASSERT_TRUE(QDir().mkpath(strDocs));
    {
        // The local file is left empty: existing is enough for the expected Found.
        QFile local(QDir(strDocs).filePath(QStringLiteral("manual.pdf")));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    }
    const std::vector<std::pair<QString, const char*>> links = {
        { server.Url(QStringLiteral("guide.pdf")), "Found" },
        { server.Url(QStringLiteral("missing.pdf")), "Not found" },
        { QStringLiteral("file:///etc/hostname"), "Not found" },
        { QStringLiteral("ftp://127.0.0.1/x"), "Not found" },
        { QStringLiteral("manual.pdf"), "Found" },
        { QStringLiteral("absent.pdf"), "Not found" },
    };
    spec.Subject();
    for (size_t i = 0; i < links.size(); ++i)
        spec.Add(ITEM_EDIT, [&](CElementItems& items) {
            auto& edit = static_cast<CEditItems&>(items);
            edit.m_iBranchMode = 6;
            edit.m_strItemID = QStringLiteral("LINK%1").arg(i + 1);
            for (QString& strLink : edit.m_arrExternal)
                strLink = links[i].first;
            for (QString& strText : edit.m_arrMessages)
                strText = QStringLiteral("See the document.");
        });
    ASSERT_TRUE(spec.Save());

    RealLinksHost host;
    CVekValidator validator(spec.Doc());
    validator.Validate(spec.Doc().GetLCID(), BUILD_MODE_CAPI, false);
    // The options object is handed back with FreeBuildOptions once the build is done.
    auto* pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(BUILD_MODE_CAPI));
    ASSERT_NE(pOpts, nullptr);
    pOpts->m_arrLCIDs.Select(spec.Doc().GetLCID());
    for (CBuildAIItems::Lang& lang : pOpts->m_arrLang)
        lang.arrTexts[3] = strDocs + QLatin1Char('/');
    pOpts->m_bPromptDocs = 1;
    QString strList;
    {
        // The braces end the build object before the list file is checked and read.
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildFile(spec.FilePath(QStringLiteral("L.MUR")), BUILD_MODE_CAPI, *pOpts));
        strList = build.LinkListPath();
    }
    spec.Doc().FreeBuildOptions(pOpts);
    EXPECT_EQ(QFileInfo(strList).fileName(), QStringLiteral("X En CAPI Linked Docs.RTF"));
    ASSERT_TRUE(QFileInfo::exists(strList));

    // Only the two http addresses were requested, each once, by HEAD.
    ASSERT_EQ(host.links.size(), 2u);
    // http.server logs the quoted request line followed by the status code. So 200 and 404 show
    // which file existed, and the absence of any GET shows that no document body was downloaded.
    const QString strLog = server.Log();
    EXPECT_TRUE(strLog.contains(QStringLiteral("\"HEAD /guide.pdf HTTP/1.1\" 200"))) << strLog.toStdString();
    EXPECT_TRUE(strLog.contains(QStringLiteral("\"HEAD /missing.pdf HTTP/1.1\" 404")))
        << strLog.toStdString();
    EXPECT_FALSE(strLog.contains(QStringLiteral("GET"))) << strLog.toStdString();
    // The list's offer was made.
    ASSERT_FALSE(host.questions.empty());
    EXPECT_EQ(host.questions.back().first, 166u);

    // Each row is expected as ID, link text and status after simplification, e.g. "LINK5
    // manual.pdf Found".
    const QString strText = UnrtfText(strList);
    for (size_t i = 0; i < links.size(); ++i) {
        const QString strRow = QStringLiteral("LINK%1 ").arg(i + 1) + links[i].first + QLatin1Char(' ')
            + QLatin1String(links[i].second);
        EXPECT_TRUE(strText.contains(strRow)) << strRow.toStdString() << "\n" << strText.toStdString();
    }
}

TEST(BuildListTest, TheAudioScriptListsEveryRecordingWithItsStatus)
{
    // Q1 has a WAV file. Q2 and its Yes answer name recordings with no file. Q3's "No Audio" is
    // expected to be left out of the script, and the subject has no name. The second half marks
    // Q1's text as changed after the build and expects the next script to say so.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    SpecFile spec;
    const QString strAudio = spec.FilePath(QStringLiteral("audio"));
    ASSERT_TRUE(QDir().mkpath(strAudio));
    {
        // An empty upper-case Q1.WAV is enough for Q1 to count as found.
        QFile wav(QDir(strAudio).filePath(QStringLiteral("Q1.WAV")));
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    }
    spec.Subject();
    spec.Data(
        QStringLiteral("Q1"), RT_NUMBER, [](CDataItems& data) { data.m_strAudio = QStringLiteral("Q1"); });
    spec.Data(QStringLiteral("Q2"), RT_YESNO, [](CDataItems& data) {
        data.m_strAudio = QStringLiteral("Q2");
        auto* pYn = static_cast<CRespYesNoItems*>(data.GetResponseItems());
        pYn->m_strYesAudio = QStringLiteral("Q2YES");
    });
    spec.Data(QStringLiteral("Q3"), RT_NUMBER,
        [](CDataItems& data) { data.m_strAudio = QStringLiteral("No Audio"); });
    ASSERT_TRUE(spec.Save());

    TestBuildHost host;
    // yesTo lists the question numbers the host answers yes to. Exactly one question is expected
    // below, and yes leads to the script being opened.
    host.yesTo = { 346 };
    CVekValidator validator(spec.Doc());
    validator.Validate(spec.Doc().GetLCID(), BUILD_MODE_ACASI, false);
    auto* pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(BUILD_MODE_ACASI));
    ASSERT_NE(pOpts, nullptr);
    pOpts->m_arrLCIDs.Select(spec.Doc().GetLCID());
    for (CBuildAIItems::Lang& lang : pOpts->m_arrLang)
        lang.arrTexts[0] = strAudio + QLatin1Char('/');
    pOpts->m_bPromptAudio = 1;
    // With response audio on, answer recordings such as Q2YES are expected in the script too.
    pOpts->m_bAudioResponses = 1;
    QString strScript;
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildFile(spec.FilePath(QStringLiteral("S.ELM")), BUILD_MODE_ACASI, *pOpts));
        strScript = build.ScriptPath();
        // SUBJECT has no name, Q2 and Q2YES have no file; Q1 was found.
        EXPECT_EQ(build.MissingAudio(), 3u);
    }
    spec.Doc().FreeBuildOptions(pOpts);
    EXPECT_EQ(QFileInfo(strScript).fileName(), QStringLiteral("X En Script.RTF"));
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].first, 346u);
    // The question's text carries the missing count worked out above: three.
    EXPECT_TRUE(host.questions[0].second.contains(QStringLiteral("identifies 3 audio files")));
    // opened records the files the build hands to the host to open; only the script is expected.
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], strScript);
    const QString strText = UnrtfText(strScript);
    for (const char* text : { "Q1", "Q2", "Q2YES", "No File", "No Name", "Yes" })
        EXPECT_TRUE(strText.contains(QLatin1String(text))) << text << "\n" << strText.toStdString();
    // Neither the "No Audio" marker nor a New Text status may appear after the first build.
    EXPECT_FALSE(strText.contains(QStringLiteral("No Audio")));
    EXPECT_FALSE(strText.contains(QStringLiteral("New Text")));

    // Q1's text changes after that build: the next script marks it.
    const UINT nBuilt = spec.Doc().GetValidationCount();
    ASSERT_GT(nBuilt, 0u);
    {
        // Row 1 is Q1, added right after the subject. Each of its text versions is set one above
        // the validation count read after the build, and the next script is expected to treat that
        // as changed.
        std::unique_ptr<CElementItems> pItems = spec.Doc().ReadElement(1);
        auto& data = dynamic_cast<CDataItems&>(*pItems);
        for (UINT& nVersion : data.m_arrTextVersions)
            nVersion = nBuilt + 1;
        // WriteElement is preceded by SetActiveRow on the same row, as in the other writes of
        // these tests.
        spec.Doc().SetActiveRow(1);
        ASSERT_TRUE(spec.Doc().WriteElement(pItems.get()));
    }
    CVekValidator again(spec.Doc());
    again.Validate(spec.Doc().GetLCID(), BUILD_MODE_ACASI, false);
    // The options are read and given the audio folder again, because the earlier object was freed.
    pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(BUILD_MODE_ACASI));
    ASSERT_NE(pOpts, nullptr);
    pOpts->m_arrLCIDs.Select(spec.Doc().GetLCID());
    for (CBuildAIItems::Lang& lang : pOpts->m_arrLang)
        lang.arrTexts[0] = strAudio + QLatin1Char('/');
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildFile(spec.FilePath(QStringLiteral("S.ELM")), BUILD_MODE_ACASI, *pOpts));
    }
    spec.Doc().FreeBuildOptions(pOpts);
    // The second build writes the same script path, where the status is expected before Q1's name.
    EXPECT_TRUE(UnrtfText(strScript).contains(QStringLiteral("New Text Q1")))
        << UnrtfText(strScript).toStdString();
}

// A status line keeps its colour group, and with response items asked for, every card's items are read once,
// cards in name order whatever their case, after the questions that use them.
TEST(BuildListTest, TheScriptColoursStatusesAndReadsEachCardOnceByName)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    SpecFile spec;
    const QString strAudio = spec.FilePath(QStringLiteral("audio"));
    ASSERT_TRUE(QDir().mkpath(strAudio));
    // The document's first language is used both for the cards and for validation.
    const DWORD dwLCID = spec.Doc().GetLanguages()[0];
    // Each card is pick-one, with one code (1), described as "Item of" plus the card's name and
    // carrying the given response audio. An ASSERT inside the lambda returns only from the lambda.
    const auto addCard = [&](const char* name, const char* audio) {
        CCardItems card;
        card.m_iKind = CARD_PICKONE;
        card.m_strName = QString::fromLatin1(name);
        card.Process(dwLCID);
        card.m_arrCodes.resize(1);
        card.m_arrCodes[0].m_iCode = 1;
        card.m_arrCodes[0].SetLanguageCount(1);
        card.m_arrCodes[0].m_arrLang[0].strDescription = QStringLiteral("Item of ") + card.m_strName;
        card.m_arrCodes[0].m_strAudio = QString::fromLatin1(audio);
        ASSERT_TRUE(spec.Doc().AddCard(card.m_strName, QStringLiteral("label"), &card));
    };
    // "beta" is added before "Alpha", so adding order and name order differ. Name order ignoring
    // case is Alpha, beta, and that order is expected below.
    addCard("beta", "CARDB");
    addCard("Alpha", "CARDA");
    spec.Subject();
    for (const char* name : { "Q1", "Q2" }) {
        spec.Data(QString::fromLatin1(name), RT_PICKONE, [&](CDataItems& data) {
            data.m_strAudio = QString::fromLatin1(name);
            data.SetCardSource(&spec.Doc());
            // Both questions use beta, and Alpha is used by none. beta's items must still appear
            // once, and both cards must come after Q2.
            data.AttachCard(spec.Doc().GetCard(QStringLiteral("beta")).get());
        });
    }
    ASSERT_TRUE(spec.Save());
    TestBuildHost host;
    CVekValidator validator(spec.Doc());
    validator.Validate(dwLCID, BUILD_MODE_ACASI, false);
    auto* pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(BUILD_MODE_ACASI));
    ASSERT_NE(pOpts, nullptr);
    pOpts->m_arrLCIDs.Select(dwLCID);
    for (CBuildAIItems::Lang& lang : pOpts->m_arrLang)
        lang.arrTexts[0] = strAudio + QLatin1Char('/');
    pOpts->m_bPromptAudio = 0;
    // Only response audio is on here, with no prompt about missing recordings.
    pOpts->m_bAudioResponses = 1;
    QString strScript;
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildFile(spec.FilePath(QStringLiteral("S.ELM")), BUILD_MODE_ACASI, *pOpts));
        strScript = build.ScriptPath();
    }
    spec.Doc().FreeBuildOptions(pOpts);
    QFile file(strScript);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The colour table's entry 1 is red: the status words are written in it.
    EXPECT_TRUE(bytes.contains("{\\colortbl\\red0\\green0\\blue0;\\red255\\green0\\blue0;}"));
    // Q1 has no file, so "No File" is expected in a colour-1 group, followed by a tab and the
    // name. The subject has no name, so its name cell is empty.
    EXPECT_TRUE(bytes.contains("\\f1 {\\cf1 No File}\\tab Q1\\tab ")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\\f1 {\\cf1 No Name}\\tab \\tab ")) << bytes.toStdString();
    // As C++ text this is a backslash escaped before cf1. It would show the colour control word
    // written as literal text instead of as a control.
    EXPECT_FALSE(bytes.contains("\\\\cf1"));
    const QString strText = UnrtfText(strScript);
    EXPECT_EQ(strText.count(QStringLiteral("CARDB")), 1) << strText.toStdString();
    EXPECT_EQ(strText.count(QStringLiteral("CARDA")), 1) << strText.toStdString();
    const qsizetype iAlpha = strText.indexOf(QStringLiteral("CARDA"));
    EXPECT_LT(strText.indexOf(QStringLiteral("Q2")), iAlpha);
    EXPECT_LT(iAlpha, strText.indexOf(QStringLiteral("CARDB")));
    EXPECT_TRUE(strText.contains(QStringLiteral("Item of Alpha")));
}

TEST(BuildListTest, TheImageListGivesEachPicturesStatus)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    SpecFile spec;
    const QString strImages = spec.FilePath(QStringLiteral("images"));
    ASSERT_TRUE(QDir().mkpath(strImages));
    {
        QFile map(QDir(strImages).filePath(QStringLiteral("map.bmp")));
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    }
    spec.Subject();
    const char* files[] = { "map.bmp", "photo.png", "absent.jpg" };
    for (const char* file : files)
        spec.Data(QStringLiteral("P") + QLatin1Char(file[0]), RT_NUMBER,
            [file](CDataItems& data) { data.m_image.m_strFile = QString::fromLatin1(file); });
    ASSERT_TRUE(spec.Save());
    TestBuildHost host;
    // The host answers yes to question 158, and the image list is then expected to be the one file
    // opened.
    host.yesTo = { 158 };
    CVekValidator validator(spec.Doc());
    validator.Validate(spec.Doc().GetLCID(), BUILD_MODE_CAPI, false);
    auto* pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(BUILD_MODE_CAPI));
    ASSERT_NE(pOpts, nullptr);
    pOpts->m_arrLCIDs.Select(spec.Doc().GetLCID());
    for (CBuildAIItems::Lang& lang : pOpts->m_arrLang)
        lang.arrTexts[2] = strImages + QLatin1Char('/');
    pOpts->m_bPromptImages = 1;
    QString strList;
    {
        CBuildAI build(spec.Doc(), host);
        ASSERT_TRUE(build.BuildFile(spec.FilePath(QStringLiteral("I.MUR")), BUILD_MODE_CAPI, *pOpts));
        strList = build.ImageListPath();
    }
    spec.Doc().FreeBuildOptions(pOpts);
    EXPECT_EQ(QFileInfo(strList).fileName(), QStringLiteral("X En CAPI Image.RTF"));
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], strList);
    const QString strText = UnrtfText(strList);
    for (const char* row : { "map.bmp Found", "photo.png Not supported", "absent.jpg Not found" })
        EXPECT_TRUE(strText.contains(QLatin1String(row))) << row << "\n" << strText.toStdString();
}

} // namespace
