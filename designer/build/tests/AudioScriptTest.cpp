// Tests of the recording script: the bytes against a hand-written fixture, right-to-left wrapping, escaping,
// the file on disk and unrtf reading every line.
#include "designer/build/AudioScript.h"
#include "common/RichFontInfo.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "platform/File.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vekdoctest;

namespace {

// Language identifiers passed to OpenScriptOn and OpenScript: Hebrew must turn the script
// right-to-left and German must not, as the first two tests check.
constexpr DWORD kHebrew = 0x040D;
constexpr DWORD kGerman = 0x0407;

// Fixture uses EXPECT rather than ASSERT because gtest's ASSERT only compiles in functions
// returning void. A missing fixture gives empty bytes, and the later comparison then fails.
QByteArray Fixture(const char* pszName)
{
    QFile file(QStringLiteral(VEK_TEST_DATA_DIR "/") + QString::fromLatin1(pszName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << pszName;
    return file.readAll();
}

// Face, family and charset come from the caller. Pitch 2 and size 24 are fixed so that every font
// entry the script writes from these records matches the fixture.
CRichFontInfo Font(const char* pszFace, const char* pszFamily, UINT nCharSet)
{
    CRichFontInfo font;
    font.m_strName = QString::fromLatin1(pszFace);
    font.m_strFamily = QString::fromLatin1(pszFamily);
    font.m_nPitch = 2;
    font.m_nCharSet = nCharSet;
    font.m_lSize = 24;
    font.m_nFontNumber = 5; // the script numbers its fonts itself
    return font;
}

// A specification "Survey" with German and Hebrew, the Hebrew script last
// written at validation count 7.
std::unique_ptr<CVekDoc> ScriptDoc()
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    pDoc->SetPathName(QStringLiteral("/studies/Survey.VEK"));
    pDoc->GetDefaultFont() = Font("Times New Roman", "froman", 0);
    pDoc->AddLanguage(kGerman, Font("Arial", "fswiss", 0));
    pDoc->AddLanguage(kHebrew, Font("David", "fswiss", 177));
    pDoc->SetAudioScriptVersion(static_cast<int>(pDoc->GetLanguages().size()) - 1, 7);
    return pDoc;
}

// The five rows cover an empty second cell in the first row and an empty first cell in the last.
// The third question holds braces and a backslash, which the RTF writer has to escape.
void WriteLines(CAudioScript& script)
{
    script.WriteScriptItem(QStringLiteral("No name"), QString(), QStringLiteral("Q one"));
    script.WriteScriptItem(QStringLiteral("No file"), QStringLiteral("R1"), QStringLiteral("Q two"));
    script.WriteScriptItem(
        QStringLiteral("New name"), QStringLiteral("R2"), QStringLiteral("Q {x} \\ three"));
    script.WriteScriptItem(QStringLiteral("New text"), QStringLiteral("R3"), QStringLiteral("Q four"));
    script.WriteScriptItem(QString(), QStringLiteral("R4"), QStringLiteral("Q five"));
}

TEST(AudioScriptTest, HebrewScriptMatchesTheFixture)
{
    std::unique_ptr<CVekDoc> pDoc = ScriptDoc();
    platform::MemFile file;
    CAudioScript script;
    // The title "T{1}" and the name "A\B" also need escaping, so the fixture compare checks header
    // escaping as well as row escaping.
    ASSERT_TRUE(
        script.OpenScriptOn(file, QStringLiteral("T{1}"), QStringLiteral("A\\B"), kHebrew, pDoc.get()));
    EXPECT_TRUE(script.IsRightToLeft());
    WriteLines(script);
    ASSERT_TRUE(script.CloseScript());
    EXPECT_EQ(file.Data(), Fixture("audio_script_hebrew.rtf"));
}

TEST(AudioScriptTest, LeftToRightLanguageHasNoDirectionWords)
{
    std::unique_ptr<CVekDoc> pDoc = ScriptDoc();
    platform::MemFile file;
    CAudioScript script;
    ASSERT_TRUE(script.OpenScriptOn(file, QStringLiteral("T"), QStringLiteral("A"), kGerman, pDoc.get()));
    EXPECT_FALSE(script.IsRightToLeft());
    script.WriteScriptItem(QStringLiteral("New name"), QStringLiteral("R2"), QStringLiteral("Hello"));
    ASSERT_TRUE(script.CloseScript());
    const QByteArray bytes = file.Data();
    // The German font appears as f0 even though Font() gave it number 5, because the script
    // numbers its fonts itself.
    EXPECT_TRUE(bytes.contains("{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}\r\n"));
    EXPECT_TRUE(bytes.contains("{\\vern0}"));
    // Name and file cells are written in f1 and the question in f0, with cells separated by tabs.
    // The output ends with a paragraph mark and the closing brace, with no trailing bytes.
    EXPECT_TRUE(bytes.endsWith("\\f1 New name\\tab R2\\tab \\f0 Hello\r\n\\par }"));
    EXPECT_FALSE(bytes.contains("\\rtlch"));
}

TEST(AudioScriptTest, NoDocumentOpensNothing)
{
    platform::MemFile file;
    CAudioScript script;
    // With a null document, opening fails and a later CloseScript also reports failure. The memory
    // file stays empty.
    EXPECT_FALSE(script.OpenScriptOn(file, QString(), QString(), kGerman, nullptr));
    EXPECT_FALSE(script.CloseScript());
    EXPECT_TRUE(file.Data().isEmpty());
}

TEST(AudioScriptTest, ScriptOnDiskReplacesTheOldOneAndUnrtfReadsEveryLine)
{
    std::unique_ptr<CVekDoc> pDoc = ScriptDoc();
    QTemporaryDir dir;
    const QString strPath = dir.filePath(QStringLiteral("Survey.rtf"));
    {
        QFile old(strPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old script");
    }
    CAudioScript script;
    // The path is read back with its trailing slash exactly as it was given.
    script.SetAudioPath(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(script.GetAudioPath(), dir.path() + QLatin1Char('/'));
    ASSERT_TRUE(
        script.OpenScript(strPath, QStringLiteral("T{1}"), QStringLiteral("A\\B"), kHebrew, pDoc.get()));
    WriteLines(script);
    // Until the script is closed the old one stands.
    {
        // Before CloseScript the file at strPath still holds the earlier bytes. So the new script
        // goes elsewhere first and only replaces the old one on close.
        QFile old(strPath);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old script"));
    }
    ASSERT_TRUE(script.CloseScript());
    QFile written(strPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), Fixture("audio_script_hebrew.rtf"));
    // Exactly one entry, hidden files included, shows that nothing temporary is left beside the
    // finished script.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // An external reader proves the RTF parses and that every written cell survives as text, not
    // just that the bytes match the fixture.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is not installed (packages.txt lists it)";
    QProcess process;
    process.start(unrtf, { QStringLiteral("--text"), strPath });
    // Wait at most sixty seconds. A non-zero exit code fails with unrtf's error output attached.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QString strText = QString::fromLatin1(process.readAllStandardOutput());
    // The title text comes from the document's path name Survey.VEK. The third question must come
    // back with its braces and backslash as literal text.
    for (const char* psz : { "Audio Script for Survey", "Status", "No name", "Q one", "R1", "Q two",
             "Q {x} \\ three", "New text", "Q four", "R4", "Q five" })
        EXPECT_TRUE(strText.contains(QString::fromLatin1(psz))) << psz << "\n" << strText.toStdString();
}

TEST(AudioScriptTest, FolderThatDoesNotExistFailsToOpen)
{
    std::unique_ptr<CVekDoc> pDoc = ScriptDoc();
    QTemporaryDir dir;
    CAudioScript script;
    EXPECT_FALSE(script.OpenScript(
        dir.filePath(QStringLiteral("missing/Survey.rtf")), QString(), QString(), kHebrew, pDoc.get()));
    EXPECT_FALSE(script.ErrorString().isEmpty());
}

} // namespace
