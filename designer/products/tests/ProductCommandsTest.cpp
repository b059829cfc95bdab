// Tests of the Build > Codebook and Build > Skip Report flows through a scripted host: validation as the
// gate, the save-build dialog's proposal and what it stores, the product in place, and the offer to open it.
#include "designer/products/ProductCommands.h"

#include "designer/build/ErrorList.h"
#include "designer/model/BuildItems.h"
#include "designer/products/tests/ProductTestSpec.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Locale id passed to every command here; the RTF checks below expect the matching \deflang1033 in
// each file's header.
constexpr DWORD kEnglish = 1033;

// Stands in for the designer's host. It records each save-dialog proposal, error box, yes/no
// question and opened file, and it answers from strAnswer and bYes, so tests can check what a
// command asked for without any UI.
class ScriptedHost : public CProductHost
{
public:
    CValidateDisplay* ValidateDisplay() override { return nullptr; }
    // Each call is kept with its proposed folder, extension, file name and filter. The returned
    // path acts as the user's choice, and an empty strAnswer behaves as Cancel (see
    // CancelWritesNothing).
    QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override
    {
        (void)pBuildItems;
        (void)dwLCID;
        asked.push_back({ nProduct, strDir, strExt, strFileName, strFilter });
        return strAnswer;
    }
    void ErrorBox(const QString& strText) override { boxes << strText; }
    // Each question is logged. bYes is the answer: a test sets it false so a repeated build leaves
    // the opened list unchanged.
    bool AskYesNo(const QString& strText) override
    {
        questions << strText;
        return bYes;
    }
    void OpenFile(const QString& strPath) override { opened << strPath; }
    const ITwipsMeasurer& Measurer() override { return measurer; }
    // Always reports a selection of row 0 to row 0.
    void SelectedRows(UINT& nFirst, UINT& nLast) override
    {
        nFirst = 0;
        nLast = 0;
    }
    // nShownErrors starts at -1 so a test can tell that ShowErrors never ran apart from it running
    // with an empty list.
    void ShowErrors(const CErrorList& errors) override { nShownErrors = errors.GetCount(); }

    struct Asked
    {
        UINT nProduct;
        QString strDir, strExt, strName, strFilter;
    };
    std::vector<Asked> asked;
    QString strAnswer;
    bool bYes = true;
    QStringList boxes;
    QStringList questions;
    QStringList opened;
    int nShownErrors = -1;
    CFixedTwipsMeasurer measurer { 100 };
};

class ProductCommandsTest : public ::testing::Test
{
protected:
    // The specification gets two numeric data items, SUBJECT and AGE, which is enough to pass
    // validation. The default answer is Book.rtf inside the temporary folder, so every product is
    // written there and removed along with the fixture.
    void SetUp() override
    {
        spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
        spec.Data(QStringLiteral("AGE"), RT_NUMBER);
        host.strAnswer = dir.filePath(QStringLiteral("Book.rtf"));
    }
    ProductSpec spec;
    ScriptedHost host;
    QTemporaryDir dir;
};

TEST_F(ProductCommandsTest, CodebookIsWrittenStoredAndOffered)
{
    // Goes through OnCommand dispatch rather than OnBuildCB, so the command id mapping is covered
    // as well.
    ASSERT_TRUE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_CODEBOOK, spec.Doc(), kEnglish, host));
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].nProduct, static_cast<UINT>(BUILD_CODEBOOK));
    EXPECT_EQ(host.asked[0].strExt, QStringLiteral("RTF"));
    EXPECT_TRUE(host.asked[0].strName.endsWith(QStringLiteral(" Codebook")));
    EXPECT_EQ(host.asked[0].strFilter,
        QStringLiteral(
            "Codebook Rich Text Format (*.RTF)|*.RTF|Codebook CSV (Comma delimited) (*.CSV)|*.CSV||"));
    QFile file(host.strAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("{\\rtf1\\ansi\\deff0\\deflang1033"));
    EXPECT_EQ(host.questions,
        QStringList { QStringLiteral("The file has been created.  Do you want to open it now?") });
    EXPECT_EQ(host.opened, QStringList { host.strAnswer });
    EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(QLatin1Char('\n')).toStdString();

    // The folder and the file name are proposed the next time.
    CBuildItems* pItems = spec.Doc().ReadBuildOptions(BUILD_CODEBOOK);
    // The codebook options store the chosen folder in m_strWord1 with a trailing slash, and the
    // next proposal is built from them.
    auto* pOptions = dynamic_cast<CBuildCodebookItems*>(pItems);
    ASSERT_NE(pOptions, nullptr);
    EXPECT_EQ(pOptions->m_strWord1, dir.path() + QLatin1Char('/'));
    spec.Doc().FreeBuildOptions(pItems);
    // The second run answers No, so it must propose the stored name "Book" (no extension) and must
    // not open the file again; opened stays at one entry.
    host.bYes = false;
    ASSERT_TRUE(CProductCommands::OnBuildCB(spec.Doc(), kEnglish, host));
    ASSERT_EQ(host.asked.size(), 2u);
    EXPECT_EQ(host.asked[1].strName, QStringLiteral("Book"));
    EXPECT_EQ(host.opened.size(), 1);
}

// An empty answer cancels: OnBuildCB returns false, the folder stays empty even of hidden files,
// and the open question is never asked.
TEST_F(ProductCommandsTest, CancelWritesNothing)
{
    host.strAnswer.clear();
    EXPECT_FALSE(CProductCommands::OnBuildCB(spec.Doc(), kEnglish, host));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(host.questions.isEmpty());
}

TEST_F(ProductCommandsTest, ValidationErrorsStopBeforeTheDialog)
{
    // A duplicated AGE and a name starting with a digit make validation fail. The command then
    // stops before AskBuildFile, shows one error box and hands the errors to ShowErrors, whose
    // count rises above its -1 start.
    spec.Data(QStringLiteral("AGE"), RT_NUMBER); // a second AGE asked in the same modes
    spec.Data(QStringLiteral("9BAD"), RT_NUMBER);
    EXPECT_FALSE(CProductCommands::OnBuildCB(spec.Doc(), kEnglish, host));
    EXPECT_TRUE(host.asked.empty());
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_TRUE(host.boxes[0].startsWith(QStringLiteral("The specifications contain errors.")));
    EXPECT_GT(host.nShownErrors, 0);
}

TEST_F(ProductCommandsTest, CommaSeparatedChoiceWritesTheTableAndItsValueLabels)
{
    host.strAnswer = dir.filePath(QStringLiteral("Book.csv"));
    ASSERT_TRUE(CProductCommands::OnBuildCB(spec.Doc(), kEnglish, host));
    const QString strValues = dir.filePath(QStringLiteral("Book_Values.CSV"));
    EXPECT_TRUE(QFileInfo::exists(host.strAnswer));
    EXPECT_TRUE(QFileInfo::exists(strValues));
    EXPECT_EQ(host.boxes,
        QStringList {
            QStringLiteral("Codebook file has been saved to %1\n\nValue Labels file has been saved to %2")
                .arg(host.strAnswer, strValues) });
    EXPECT_TRUE(host.questions.isEmpty());
    // The CSV choice is remembered.
    CBuildItems* pItems = spec.Doc().ReadBuildOptions(BUILD_CODEBOOK);
    auto* pOptions = dynamic_cast<CBuildCodebookItems*>(pItems);
    ASSERT_NE(pOptions, nullptr);
    EXPECT_EQ(pOptions->m_nWord1, 1u);
    spec.Doc().FreeBuildOptions(pItems);
}

TEST_F(ProductCommandsTest, PaperQuestionnairesAreWrittenStoredAndOffered)
{
    // Runs both paper questionnaires. The interviewer one is product 1 and the self-administered
    // one is product 2, each with its own name suffix and a shared RTF filter.
    for (const UINT nID : { CProductCommands::ID_BUILD_QX, CProductCommands::ID_BUILD_SELF }) {
        ASSERT_TRUE(CProductCommands::Handles(nID));
        // asked is cleared on each pass, so index 0 is this pass's first proposal and index 1 is
        // the repeat run's.
        host.asked.clear();
        host.strAnswer = dir.filePath(QStringLiteral("Paper%1.rtf").arg(nID));
        ASSERT_TRUE(CProductCommands::OnCommand(nID, spec.Doc(), kEnglish, host));
        ASSERT_EQ(host.asked.size(), 1u);
        const bool bInterviewer = nID == CProductCommands::ID_BUILD_QX;
        EXPECT_EQ(host.asked[0].nProduct, bInterviewer ? 1u : 2u);
        EXPECT_EQ(host.asked[0].strExt, QStringLiteral("RTF"));
        EXPECT_TRUE(host.asked[0].strName.endsWith(
            bInterviewer ? QStringLiteral(" En Qx") : QStringLiteral(" En Self")))
            << host.asked[0].strName.toStdString();
        EXPECT_EQ(host.asked[0].strFilter, QStringLiteral("Questionnaire Rich Text File|*.RTF||"));
        QFile file(host.strAnswer);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().startsWith("{\\rtf1\\ansi\\deff0\\deflang1033"));
        EXPECT_EQ(host.opened.last(), host.strAnswer);
        EXPECT_TRUE(host.boxes.isEmpty()) << host.boxes.join(QLatin1Char('\n')).toStdString();
        // The name is proposed the next time.
        host.bYes = false;
        ASSERT_TRUE(CProductCommands::OnCommand(nID, spec.Doc(), kEnglish, host));
        EXPECT_EQ(host.asked[1].strName, QStringLiteral("Paper%1").arg(nID));
        // Restored so the next pass's first run opens its file and opened.last() matches.
        host.bYes = true;
    }
}

TEST_F(ProductCommandsTest, SkipReportIsWrittenAndOffered)
{
    host.strAnswer = dir.filePath(QStringLiteral("Report.rtf"));
    // On failure the collected error boxes are printed, since the build's own messages explain why
    // it failed.
    ASSERT_TRUE(
        CProductCommands::OnCommand(CProductCommands::ID_BUILD_SKIP_REPORT, spec.Doc(), kEnglish, host))
        << host.boxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0].nProduct, static_cast<UINT>(BUILD_SKIP_REPORT));
    EXPECT_TRUE(host.asked[0].strName.endsWith(QStringLiteral(" Skip-Edit Check Report")));
    EXPECT_EQ(host.asked[0].strFilter, QStringLiteral("Skip-Edit Check Report|*.RTF||"));
    EXPECT_TRUE(QFileInfo::exists(host.strAnswer));
    EXPECT_EQ(host.opened, QStringList { host.strAnswer });
}

} // namespace
