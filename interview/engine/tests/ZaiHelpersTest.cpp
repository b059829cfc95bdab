// Tests of the interview's helpers: help topics, probe, notes and their log, picture, linked documents and
// the data file's names.
#include "interview/engine/tests/ZaiHelpersTestSupport.h"

#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>

using namespace zaitest;

namespace {

// Builds the UTF-16 little-endian bytes of a string by hand, low byte then high byte of each code
// unit, with no byte order mark. Expected log contents can then be compared byte for byte; for
// example 'é' (U+00E9) gives E9 00.
QByteArray Utf16le(const QString& str)
{
    QByteArray bytes;
    for (QChar c : str) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

// Gives an empty array when the file cannot be opened, so a missing file fails the comparison with
// any non-empty expectation instead of stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns false on an open failure or a short write. A default, empty permissions value keeps the
// mode the file was created with; any other value is applied only after the file is closed, and a
// failed setPermissions also returns false.
bool WriteFile(const QString& path, const QByteArray& bytes, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return perms == QFile::Permissions() || QFile::setPermissions(path, perms);
}

// A control file "<dir>/ctl/SURVEY.MUR": Q1 (question), an information
// screen standing for Q2, Q2, a skip; data "<dir>/ctl/SURVEY.ARN".
class HelperFixture
{
public:
    // The ctl folder must exist before Write. The items land in this order: item 0 is the Q1
    // question, item 1 the information screen tied to Q2's variable, item 2 the Q2 question, and
    // item 3 the skip. The tests use these item numbers directly.
    HelperFixture()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("ctl"));
        ControlBuilder b;
        m_q1 = b.AddCoded(QStringLiteral("Q1"), { QStringLiteral("Yes"), QStringLiteral("No") });
        m_q2 = b.AddText(QStringLiteral("Q2"));
        b.AddQuestion(m_q1, QStringLiteral("First?"));
        b.AddInfo(QStringLiteral("About Q2"), m_q2);
        b.AddQuestion(m_q2, QStringLiteral("Second?"), 0, ZIC_RESP_TEXT);
        b.AddSkip(1);
        // The folders use backslash separators. The image test expects a forward slash in the path
        // given to the host but a backslash in the warning text.
        b.Global().m_Interview.strDocFolder = QStringLiteral("docs\\");
        b.Global().m_Interview.strImageFolder = QStringLiteral("pics\\");
        b.Global().m_Interview.strProbe = QStringLiteral("Hint");
        // The probe test expects its text colour from entry 3's first colour and its background
        // from entry 0's second colour.
        b.Global().m_Colors[0] = CColorRefItem(0, RGB(1, 2, 3), RGB(4, 5, 6));
        b.Global().m_Colors[3] = CColorRefItem(3, RGB(7, 8, 9), RGB(10, 11, 12));
        // m_base is the control path without an extension; Open uses it for the data file as well.
        m_base = b.Write(Ctl());
    }
    virtual ~HelperFixture() = default;

    // The same base is used for control and data, so the data file is SURVEY.ARN and the notes log
    // SURVEY.LOG, both beside SURVEY.MUR.
    bool Open(bool bNotesLog = true) { return zai.Open(m_base, m_base, bNotesLog); }
    QString Ctl() const { return m_dir.filePath(QStringLiteral("ctl")); }
    QString LogPath() const { return m_base + QStringLiteral(".LOG"); }

    // Declaration order matters. m_dir is built before the constructor body writes into it. host
    // is declared before zai, which keeps a pointer to it. On destruction the prompt routing goes
    // first, then the interview, and the temporary folder is removed last, after the interview has
    // let go of its files.
    QTemporaryDir m_dir;
    int m_q1 = -1;
    int m_q2 = -1;
    QString m_base;
    ScriptedHost host;
    HelperInterview zai { &host };
    // Messages the interview shows are captured here while scoped is alive, and read back through
    // prompt.Log().
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
};

// ---- help topics ----

struct HelpCase
{
    // Used as the generated test name, so each name in the table must be unique and fit a gtest
    // name.
    const char* name;
    // Passed to SetResponseItems on the current data item.
    UINT nResponseKind;
    // Written into Q1's variable info before the help topic is asked for.
    int iVarType;
    // Written into Q1's value flags. For a list, VAL_DK changes the topic from 3 to 4.
    WORD wValueFlags;
    int expected;
};

// Lets gtest print a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const HelpCase& c)
{
    return os << c.name;
}

class ZaiHelpContextTest : public ::testing::TestWithParam<HelpCase>
{
};

// The topic depends on three things set here: the response kind of the current item, the
// variable's type and the value's flags. Q1's value is passed as the current value, so the flags
// set here are the ones the lookup sees.
TEST_P(ZaiHelpContextTest, TopicByResponseKind)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    const HelpCase& c = GetParam();
    fx.zai.GetVarInfo(static_cast<UINT>(fx.m_q1))->m_iType = c.iVarType;
    CVekValue* pValue = fx.zai.GetIntData().GetVarData(static_cast<UINT>(fx.m_q1));
    ASSERT_NE(pValue, nullptr);
    pValue->m_wFlags = c.wValueFlags;
    auto pItem = std::make_unique<CZicDataItems>();
    pItem->m_nVarIndex = fx.m_q1;
    pItem->SetResponseItems(c.nResponseKind);
    fx.zai.SetCurrentData(std::move(pItem), pValue);
    EXPECT_EQ(fx.zai.GetHelpContext(), c.expected);
}

// For example, kind 1 gives 2 for variable type 1 and 1 for type 0. Kind 4 gives 8 for type 6 and
// 7 for type 2. Kind 7 with type 7 gives 9. Kind 9 has no topic and gives 0.
INSTANTIATE_TEST_SUITE_P(Table, ZaiHelpContextTest,
    ::testing::Values(HelpCase { "ButtonsNumeric", 1, 1, 0, 2 }, HelpCase { "ButtonsOther", 1, 0, 0, 1 },
        HelpCase { "ListDontKnow", 2, 1, VAL_SET | VAL_DK, 4 }, HelpCase { "List", 2, 1, VAL_SET, 3 },
        HelpCase { "Keypad", 3, 1, 0, 6 }, HelpCase { "SpinType6", 4, 6, 0, 8 },
        HelpCase { "SpinExtraType7", 7, 7, 0, 9 }, HelpCase { "SpinOther", 4, 2, 0, 7 },
        HelpCase { "Slide", 5, 1, 0, 5 }, HelpCase { "Text", 6, 0, 0, 10 },
        HelpCase { "PatternHasNoTopic", 9, 0, 0, 0 }),
    [](const ::testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

// Nothing is current right after Open, and an information screen as the current item has no topic
// either.
TEST(ZaiHelpers, NoCurrentQuestionHasNoHelpTopic)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    EXPECT_EQ(fx.zai.GetHelpContext(), 0);
    fx.zai.SetCurrentInfo(1);
    EXPECT_EQ(fx.zai.GetHelpContext(), 0);
}

// ---- identifiers, items ----

TEST(ZaiHelpers, IdTextJoinsIdentifiersWithoutPathCharacters)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    fx.zai.GetIntData().m_strSiteID = QStringLiteral("S/1\\<a>");
    fx.zai.GetIntData().m_strSubjectID = QStringLiteral("");
    fx.zai.GetIntData().m_strQualIDs = QStringLiteral("x*y?z");
    EXPECT_EQ(fx.zai.GetIdText(), QStringLiteral("S1a xyz"));
}

// Only the question at item 2 gives a record. The information screen, the skip, the item one past
// the end (4) and the largest UINT all give null.
TEST(ZaiHelpers, ReadItemCallbackGivesQuestionsOnly)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    auto p = fx.zai.ReadItemCallback(2);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_strQuestion, QStringLiteral("Second?"));
    EXPECT_EQ(fx.zai.ReadItemCallback(1), nullptr); // information screen
    EXPECT_EQ(fx.zai.ReadItemCallback(3), nullptr); // skip
    EXPECT_EQ(fx.zai.ReadItemCallback(4), nullptr); // past the end
    EXPECT_EQ(fx.zai.ReadItemCallback(0xFFFFFFFFu), nullptr);
}

// ---- probe ----

TEST(ZaiHelpers, ProbeShowsTitleFontColoursAndKeepsItsPosition)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    CRichFontInfo font;
    font.SetName(QStringLiteral("Probe Font"));
    // SetFont stores slot n at index n - 1, so font 4 is the one the probe uses.
    fx.zai.SetFont(4, font);
    auto pItem = std::make_unique<CZicDataItems>();
    pItem->m_nVarIndex = fx.m_q1;
    // Braces in the probe text reach the host escaped with a backslash.
    pItem->m_strProbe = QStringLiteral("Ask {again}");
    pItem->SetResponseItems(ZIC_RESP_BUTTONS);
    fx.zai.SetCurrentData(std::move(pItem), nullptr);
    // The scripted host reports that the probe window was moved here. The next ShowProbe must open
    // the probe at that spot.
    fx.host.probeMovedTo = { 40, 50 };

    fx.zai.ShowProbe();
    ASSERT_EQ(fx.host.probes.size(), 1u);
    const ZaiProbeRequest& probe = fx.host.probes[0];
    EXPECT_EQ(probe.strTitle, QStringLiteral("Hint"));
    EXPECT_EQ(probe.strText, QStringLiteral("Ask \\{again\\}"));
    EXPECT_EQ(probe.font.m_strName, QStringLiteral("Probe Font"));
    EXPECT_EQ(probe.crText, RGB(7, 8, 9));
    EXPECT_EQ(probe.crBack, RGB(4, 5, 6));
    // The first probe has no remembered position and opens at (-1, -1).
    EXPECT_EQ(fx.host.probePositions[0], std::make_pair(-1, -1));

    fx.zai.ShowProbe();
    ASSERT_EQ(fx.host.probePositions.size(), 2u);
    EXPECT_EQ(fx.host.probePositions[1], std::make_pair(40, 50));
    // The moved-to position is kept in the interview as well as being used for the next probe.
    EXPECT_EQ(fx.zai.ProbePosition(), std::make_pair(40, 50));
}

// A second control file, BARE, is written in the same folder with an empty probe title. It is
// opened on the fixture's interview in place of fx.Open, to show the fallback title.
TEST(ZaiHelpers, ProbeTitleFallsBackToTheStandardText)
{
    HelperFixture fx;
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("N")));
    b.Global().m_Interview.strProbe.clear();
    const QString base = b.Write(fx.Ctl(), QStringLiteral("BARE"));
    ASSERT_TRUE(fx.zai.Open(base, base, false));
    fx.zai.SetCurrentQuestion(0);
    auto pItem = std::make_unique<CZicDataItems>();
    pItem->m_strProbe = QStringLiteral("p");
    pItem->SetResponseItems(ZIC_RESP_BUTTONS);
    fx.zai.SetCurrentData(std::move(pItem), nullptr);
    fx.zai.ShowProbe();
    ASSERT_EQ(fx.host.probes.size(), 1u);
    EXPECT_EQ(fx.host.probes[0].strTitle, QStringLiteral("Probe"));
}

// ---- notes and their log ----

TEST(ZaiHelpers, NotesAreStoredAndLoggedInUtf16AcrossTwoOpens)
{
    // Notes go into the current item's value. Each stored note also adds a log line: the
    // identifier text (with the slash dropped), a tab, a description of the item, a tab, the note
    // and CRLF. The log is opened twice on the same data file.
    HelperFixture fx;
    ASSERT_TRUE(fx.Open());
    EXPECT_TRUE(fx.zai.IsNotesLogOpen());
    fx.zai.GetIntData().m_strSiteID = QStringLiteral("S/1");
    fx.zai.GetIntData().m_strSubjectID = QStringLiteral("7");

    fx.zai.SetCurrentQuestion(0);
    fx.host.strNoteAnswer = QStringLiteral("caf\u00e9 note");
    fx.zai.EditNotes();
    ASSERT_EQ(fx.host.notesShown.size(), 1u);
    // The dialog opens with the value's existing note, which is empty for a fresh value.
    EXPECT_EQ(fx.host.notesShown[0], QString());
    EXPECT_EQ(fx.zai.GetIntData().GetVarData(static_cast<UINT>(fx.m_q1))->m_strNotes,
        QStringLiteral("caf\u00e9 note"));
    EXPECT_TRUE(fx.zai.GetIntData().IsModified());

    // The information screen is tied to Q2's variable, so its note goes to Q2's value and its log
    // line names the screen as coming before Question Q2.
    fx.zai.SetCurrentInfo(1);
    fx.host.strNoteAnswer = QStringLiteral("info");
    fx.zai.EditNotes();
    EXPECT_EQ(fx.zai.GetIntData().GetVarData(static_cast<UINT>(fx.m_q2))->m_strNotes, QStringLiteral("info"));

    // Cancel stores nothing and logs nothing.
    fx.host.bNoteOk = false;
    // This cancelled edit runs while the information screen is still current. The expected log has
    // no line for it.
    fx.zai.EditNotes();
    fx.zai.CloseNotesLog();

    // A second interview on the same data file appends after the first's lines.
    ASSERT_TRUE(fx.zai.OpenNotesLog(fx.m_base));
    fx.host.bNoteOk = true;
    fx.host.strNoteAnswer = QStringLiteral("again");
    fx.zai.SetCurrentQuestion(0);
    fx.zai.EditNotes();
    fx.zai.CloseNotesLog();

    // Only one byte order mark, although the log was opened twice: reopening appends after the
    // existing lines.
    const QByteArray expected = vektest::Hex("FF FE")
        + Utf16le(QStringLiteral("S1 7\tQuestion Q1\tcaf\u00e9 note\r\n"))
        + Utf16le(QStringLiteral("S1 7\tInfo before Question Q2\tinfo\r\n"))
        + Utf16le(QStringLiteral("S1 7\tQuestion Q1\tagain\r\n"));
    EXPECT_EQ(ReadAll(fx.LogPath()), expected);
}

TEST(ZaiHelpers, ExistingLogIsAppendedToWithoutASecondMark)
{
    HelperFixture fx;
    // An existing log that already starts with the mark gets only the new line added.
    const QByteArray before = vektest::Hex("FF FE") + Utf16le(QStringLiteral("old\r\n"));
    ASSERT_TRUE(WriteFile(fx.LogPath(), before));
    ASSERT_TRUE(fx.Open());
    fx.zai.AppendNotesLog(QStringLiteral("new"));
    fx.zai.CloseNotesLog();
    EXPECT_EQ(ReadAll(fx.LogPath()), before + Utf16le(QStringLiteral("new\r\n")));
}

// The notes log quotes answers: one made now is this user's only whatever the
// umask, like the data file beside it; one that was there keeps its mode.
TEST(ZaiHelpers, ANewLogIsThisUsersOnlyAndAnOldOneKeepsItsMode)
{
    // Each umask is tried in turn. A new log and a new data file are both 0600 either way. The
    // first fixture lives in its own block so its temporary folder is gone before the second
    // fixture is made.
    for (const mode_t umask : { mode_t(022), mode_t(0) }) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << umask);
        vektest::ScopedUmask mask(umask);
        {
            HelperFixture fx;
            ASSERT_TRUE(fx.Open());
            ASSERT_TRUE(fx.zai.IsNotesLogOpen());
            fx.zai.AppendNotesLog(QStringLiteral("private"));
            fx.zai.CloseNotesLog();
            EXPECT_EQ(vektest::ModeOf(fx.LogPath()), 0600u);
            EXPECT_EQ(vektest::ModeOf(fx.m_base + QStringLiteral(".ARN")), 0600u);
        }
        HelperFixture fx;
        ASSERT_TRUE(WriteFile(fx.LogPath(), vektest::Hex("FF FE")));
        // A log that exists beforehand is given mode 0640 through its native file name; appending
        // must leave that mode unchanged.
        ASSERT_EQ(::chmod(QFile::encodeName(fx.LogPath()).constData(), 0640), 0);
        ASSERT_TRUE(fx.Open());
        fx.zai.AppendNotesLog(QStringLiteral("shared"));
        fx.zai.CloseNotesLog();
        EXPECT_EQ(vektest::ModeOf(fx.LogPath()), 0640u);
    }
}

// The folder does not exist, so OpenNotesLog returns false and the log stays closed. The note is
// still stored in the value, with no log line.
TEST(ZaiHelpers, LogThatCannotBeOpenedIsNoError)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    EXPECT_FALSE(fx.zai.OpenNotesLog(fx.m_dir.filePath(QStringLiteral("missing/folder/DATA"))));
    EXPECT_FALSE(fx.zai.IsNotesLogOpen());
    fx.zai.SetCurrentQuestion(0);
    fx.host.strNoteAnswer = QStringLiteral("kept");
    fx.zai.EditNotes();
    EXPECT_EQ(fx.zai.GetIntData().GetVarData(static_cast<UINT>(fx.m_q1))->m_strNotes, QStringLiteral("kept"));
}

// With no current question there is no value, so no notes dialog is shown at all.
TEST(ZaiHelpers, NotesWithoutAValueShowNothing)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open());
    fx.zai.EditNotes();
    EXPECT_TRUE(fx.host.notesShown.empty());
}

// ---- picture ----

TEST(ZaiHelpers, PictureFromTheImageFolderThenDone)
{
    // The host gets the image folder with forward slashes joined to the picture name. The done
    // callback runs after a success and after a failure alike, which is why nImageDone reaches 2.
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    auto pItem = std::make_unique<CZicDataItems>();
    pItem->m_strPicture = QStringLiteral("cat.bmp");
    pItem->SetResponseItems(ZIC_RESP_BUTTONS);
    fx.zai.SetCurrentData(std::move(pItem), nullptr);

    fx.zai.ShowImage();
    ASSERT_EQ(fx.host.images.size(), 1u);
    EXPECT_EQ(fx.host.images[0], QStringLiteral("pics/cat.bmp"));
    EXPECT_TRUE(fx.prompt.Log().isEmpty());
    EXPECT_EQ(fx.host.nImageDone, 1);

    fx.host.bImageOk = false;
    fx.zai.ShowImage();
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    // The warning keeps the folder's backslash as it was typed in the settings.
    EXPECT_EQ(fx.prompt.Log()[0].text, QStringLiteral("Unable to open picture file pics\\cat.bmp."));
    EXPECT_EQ(fx.prompt.Log()[0].icon, platform::Icon::Warning);
    EXPECT_EQ(fx.host.nImageDone, 2);
}

// ---- linked documents ----

struct LinkCase
{
    const char* name;
    // The text handed to OpenLinkedDocument, with backslash separators as the control file holds
    // them.
    const char* path;
    const char* opened; // relative to the linked-documents folder, or a URL; null: refused
};

std::ostream& operator<<(std::ostream& os, const LinkCase& c)
{
    return os << c.name;
}

class ZaiLinkedDocumentTest : public ::testing::TestWithParam<LinkCase>
{
};

// The folder gets a plain file, a file in a subfolder, an owner-executable script, a symbolic link
// to a file outside the folder and a link back to plain.pdf. The docs path is canonical, so it
// matches the resolved paths the host receives.
TEST_P(ZaiLinkedDocumentTest, OpensOnlyWebAddressesAndPlainFilesInsideTheFolder)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    QDir ctl(fx.Ctl());
    ASSERT_TRUE(ctl.mkpath(QStringLiteral("docs/sub")));
    const QString docs = QDir(ctl.filePath(QStringLiteral("docs"))).canonicalPath();
    // Owner read and write only, so plain.pdf carries no execute bit, unlike run.sh.
    ASSERT_TRUE(WriteFile(docs + QStringLiteral("/plain.pdf"), "%PDF", QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(WriteFile(docs + QStringLiteral("/sub/inner.txt"), "text"));
    ASSERT_TRUE(WriteFile(docs + QStringLiteral("/run.sh"), "#!/bin/sh\n",
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString outside = fx.m_dir.filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(WriteFile(outside, "secret"));
    ASSERT_TRUE(QFile::link(outside, docs + QStringLiteral("/link.pdf")));
    ASSERT_TRUE(QFile::link(docs + QStringLiteral("/plain.pdf"), docs + QStringLiteral("/inlink.pdf")));

    const LinkCase& c = GetParam();
    const bool bOk = fx.zai.OpenLinkedDocument(QString::fromUtf8(c.path));
    if (c.opened) {
        EXPECT_TRUE(bOk);
        ASSERT_EQ(fx.host.opened.size(), 1u);
        // Expected web addresses are compared as they are; any other expected value is resolved
        // against the canonical docs folder.
        const QString expected = QString::fromUtf8(c.opened).startsWith(QStringLiteral("http"))
            ? QString::fromUtf8(c.opened)
            : docs + QLatin1Char('/') + QString::fromUtf8(c.opened);
        EXPECT_EQ(fx.host.opened[0], expected);
        EXPECT_TRUE(fx.prompt.Log().isEmpty());
    } else {
        EXPECT_FALSE(bOk);
        EXPECT_TRUE(fx.host.opened.empty());
        ASSERT_EQ(fx.prompt.Log().size(), 1);
        EXPECT_TRUE(fx.prompt.Log()[0].text.startsWith(QStringLiteral("Unable to open ")));
        EXPECT_TRUE(fx.prompt.Log()[0].text.endsWith(QStringLiteral(".")));
        EXPECT_EQ(fx.prompt.Log()[0].icon, platform::Icon::Stop);
    }
}

// Only http and https addresses with a host are opened, matched in any case, and the scheme and
// host come back in lower case. A relative path may use ".." if it ends up inside the folder
// again. Links are judged by where they point. Folders, missing files, executables and empty text
// are refused.
INSTANTIATE_TEST_SUITE_P(Table, ZaiLinkedDocumentTest,
    ::testing::Values(LinkCase { "Http", "http://example.org/a.html", "http://example.org/a.html" },
        LinkCase { "HttpsAnyCase", "HTTPS://Example.org/x?y=1", "https://example.org/x?y=1" },
        LinkCase { "FileUrl", "file:///etc/passwd", nullptr },
        LinkCase { "JavaScript", "javascript:alert(1)", nullptr },
        LinkCase { "Ftp", "ftp://example.org/f", nullptr },
        LinkCase { "HttpWithoutHost", "http:/nohost", nullptr },
        LinkCase { "UpAndOut", "..\\..\\etc\\passwd", nullptr },
        LinkCase { "UpAndOutToAFile", "..\\..\\outside.txt", nullptr },
        LinkCase { "UpAndBackIn", "..\\docs\\plain.pdf", "plain.pdf" },
        LinkCase { "AbsolutePath", "/etc/passwd", nullptr }, LinkCase { "Executable", "run.sh", nullptr },
        LinkCase { "LinkOutside", "link.pdf", nullptr }, LinkCase { "LinkInside", "inlink.pdf", "plain.pdf" },
        LinkCase { "Folder", "sub", nullptr }, LinkCase { "Missing", "nothere.pdf", nullptr },
        LinkCase { "Empty", "", nullptr }, LinkCase { "Plain", "plain.pdf", "plain.pdf" },
        LinkCase { "LeadingBackslash", "\\plain.pdf", "plain.pdf" },
        LinkCase { "BackslashesInside", "sub\\inner.txt", "sub/inner.txt" }),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// The host refuses to open the address. The call returns false and the message names the address
// followed by a full stop.
TEST(ZaiHelpers, LinkedDocumentThatWillNotOpenIsReported)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    fx.host.bOpenOk = false;
    EXPECT_FALSE(fx.zai.OpenLinkedDocument(QStringLiteral("https://example.org/")));
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    EXPECT_EQ(fx.prompt.Log()[0].text, QStringLiteral("Unable to open https://example.org/."));
}

// An absolute document folder is not joined to the control folder. The host receives that folder's
// canonical path with the file name added.
TEST(ZaiHelpers, AbsoluteDocumentFolderIsUsedAsItIs)
{
    HelperFixture fx;
    QTemporaryDir other;
    ASSERT_TRUE(WriteFile(other.filePath(QStringLiteral("a.txt")), "a"));
    ControlBuilder b;
    b.AddQuestion(b.AddNumber(QStringLiteral("N")));
    b.Global().m_Interview.strDocFolder = other.path() + QLatin1Char('/');
    const QString base = b.Write(fx.Ctl(), QStringLiteral("ABS"));
    ASSERT_TRUE(fx.zai.Open(base, base, false));
    EXPECT_TRUE(fx.zai.OpenLinkedDocument(QStringLiteral("a.txt")));
    ASSERT_EQ(fx.host.opened.size(), 1u);
    EXPECT_EQ(fx.host.opened[0], QDir(other.path()).canonicalPath() + QStringLiteral("/a.txt"));
}

// ---- data file names ----

struct PathCase
{
    const char* name;
    // The control path without its extension, as SetControlPath takes it.
    const char* base;
    const char* ext;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << c.name;
}

class ZaiDefaultDataPathTest : public ::testing::TestWithParam<PathCase>
{
};

// No control file is needed: SetControlPath sets the base and extension directly, and the default
// data name is computed from those alone.
TEST_P(ZaiDefaultDataPathTest, ReplacesTheNamesOwnExtension)
{
    ScriptedHost host;
    HelperInterview zai(&host);
    const PathCase& c = GetParam();
    zai.SetControlPath(QString::fromUtf8(c.base), QString::fromUtf8(c.ext));
    EXPECT_EQ(zai.GetDefaultDataPath(), QString::fromUtf8(c.expected));
}

// In every row the result is the base followed by ".ARN", whatever case the extension has, whether
// it is empty, and whatever dots the folder or file name contain; for example "/x/a.b/s.v2" gives
// "/x/a.b/s.v2.ARN".
INSTANTIATE_TEST_SUITE_P(Table, ZaiDefaultDataPathTest,
    ::testing::Values(PathCase { "Upper", "s", ".MUR", "s.ARN" }, PathCase { "Lower", "s", ".mur", "s.ARN" },
        PathCase { "DotInFolder", "a.b/s", ".MUR", "a.b/s.ARN" },
        PathCase { "DotsInName", "/x/a.b/s.v2", ".ELM", "/x/a.b/s.v2.ARN" },
        PathCase { "NoExtension", "a.b/s", "", "a.b/s.ARN" }),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// A successful rename shows no message, and afterwards only the final name exists.
TEST(ZaiHelpers, RenameMovesTheDataFileToItsFinalName)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    const QString current = fx.m_base + QStringLiteral(".ARN");
    const QString final = fx.m_dir.filePath(QStringLiteral("ctl/SURVEY 7 03_05_2024 14_07.ARN"));
    fx.zai.SetFinalDataName(final);
    EXPECT_TRUE(fx.zai.RenameDataFile());
    EXPECT_FALSE(QFile::exists(current));
    EXPECT_TRUE(QFile::exists(final));
    EXPECT_TRUE(fx.prompt.Log().isEmpty());
}

// An existing file at the final name is left untouched and the data file stays where it is. A
// warning names both paths.
TEST(ZaiHelpers, RenameKeepsTheFileWhenTheNameIsTaken)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    const QString current = fx.m_base + QStringLiteral(".ARN");
    const QString final = fx.m_dir.filePath(QStringLiteral("taken.ARN"));
    ASSERT_TRUE(WriteFile(final, "other"));
    fx.zai.SetFinalDataName(final);
    EXPECT_FALSE(fx.zai.RenameDataFile());
    EXPECT_TRUE(QFile::exists(current));
    EXPECT_EQ(ReadAll(final), QByteArray("other"));
    ASSERT_EQ(fx.prompt.Log().size(), 1);
    EXPECT_EQ(fx.prompt.Log()[0].text,
        QStringLiteral("Generated file already exists:\n") + final
            + QStringLiteral(".\n\nInterview was saved in file:\n\n") + current);
    EXPECT_EQ(fx.prompt.Log()[0].icon, platform::Icon::Warning);
}

// With no final name set, the call returns false without touching the file or showing anything.
TEST(ZaiHelpers, RenameWithoutAFinalNameDoesNothing)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    EXPECT_FALSE(fx.zai.RenameDataFile());
    EXPECT_TRUE(QFile::exists(fx.m_base + QStringLiteral(".ARN")));
    EXPECT_TRUE(fx.prompt.Log().isEmpty());
}

// The data file made by Open counts as created now, so reverting deletes it.
TEST(ZaiHelpers, RevertRemovesADataFileMadeForThisInterview)
{
    HelperFixture fx;
    ASSERT_TRUE(fx.Open(false));
    ASSERT_TRUE(fx.zai.GetArnDoc()->IsCreatedNow());
    fx.zai.RevertDataFile();
    EXPECT_FALSE(QFile::exists(fx.m_base + QStringLiteral(".ARN")));
}

} // namespace
