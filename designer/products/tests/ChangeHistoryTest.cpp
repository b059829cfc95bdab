// Tests of Build > Change History: the undo log newest first as rows of a landscape RTF table, annotations,
// a transaction of several rows, the document left as it was, and outside readers opening the report.
#include "designer/products/ChangeHistory.h"

#include "common/Block.h"
#include "designer/model/HistoryItems.h"
#include "designer/products/ProductCommands.h"
#include "designer/products/tests/ProductTestSpec.h"
#include "platform/Locale.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every locale-dependent string the tests compare, such as the footer's time, is the English form;
// the fixture also pins the user default language to this value.
constexpr DWORD kEnglish = 1033;
// Only body rows open with this exact control run. The heading row writes "\\trowd " with a space
// and adds \\trrh240 and \\trhdr, so splitting on it never yields the heading.
constexpr char kRowStart[] = "\\trowd\\trgaph108\\trleft-108\\trkeep\r\n";

// The host does nothing on the screen. AskSaveFile records its path, filter and extension in that
// order and returns strAnswer. ErrorBox and AskYesNo collect their texts, and AskYesNo always
// answers no, so the command never goes on to open the report.
class HistoryHost : public CProductHost
{
public:
    CValidateDisplay* ValidateDisplay() override { return nullptr; }
    QString AskBuildFile(
        UINT, CBuildItems*, DWORD, const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    QString AskSaveFile(const QString& strPath, const QString& strFilter, const QString& strDefExt) override
    {
        asked << strPath << strFilter << strDefExt;
        return strAnswer;
    }
    void ErrorBox(const QString& strText) override { boxes << strText; }
    bool AskYesNo(const QString& strText) override
    {
        questions << strText;
        return false;
    }
    void OpenFile(const QString& strPath) override { (void)strPath; }
    const ITwipsMeasurer& Measurer() override { return measurer; }
    // No rows are selected, so a command that asks for a selection sees none.
    void SelectedRows(UINT& nFirst, UINT& nLast) override { nFirst = nLast = 0; }

    QString strAnswer;
    QStringList asked, boxes, questions;
    // Every character is 100 twips wide, so the column and tab layout does not depend on the
    // machine's fonts.
    CFixedTwipsMeasurer measurer { 100 };
};

// Stores an annotation in the history the way the document keeps one: the items are packed into a
// growable block and then handed over as a history annotation entry.
void Annotate(CVekDoc& doc, const QString& strTitle, const QString& strUser, const QString& strText)
{
    CHistoryItems items;
    items.m_strTitle = strTitle;
    items.m_strUser = strUser;
    items.m_strAnnotation = strText;
    // The block must be set to storing and rewound to 0 before PackData, so the packed data starts
    // at the block's beginning.
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    ASSERT_TRUE(items.PackData(&block));
    ASSERT_TRUE(doc.PutHistoryComments(HISTORY_ANNOTATION_ENTRY, strTitle, &block));
}

// The cells of each body row, as the report writes them (RTF).
std::vector<QStringList> BodyRows(const QString& strRtf)
{
    // parts[0] is everything before the first body row, so the loop starts at 1.
    std::vector<QStringList> rows;
    const QStringList parts = strRtf.split(QLatin1String(kRowStart));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Each cell opens with this paragraph and style run and ends at the first "\\cell }".
        // section(..., 0, 0) keeps only the cell's own text, which drops the row's closing
        // controls.
        QStringList cells;
        const QStringList pieces = parts[i].split(QStringLiteral("\\pard\\plain\\intbl {\\s2\\f1\\fs18 "));
        for (qsizetype k = 1; k < pieces.size(); ++k)
            cells << pieces[k].section(QStringLiteral("\\cell }"), 0, 0);
        rows.push_back(cells);
    }
    return rows;
}

QString ReadText(const QString& strPath)
{
    // RTF is 8-bit text with escapes for anything else, so Latin-1 decodes every byte as a single
    // character.
    return QString::fromLatin1(vektest::ReadFile(strPath));
}

} // namespace

TEST(ChangeHistoryTest, EveryKindHasTheStringIdOfItsName)
{
    // Kinds 1 to 12 each have a string id. Kind 0 and kind 13, one past the last, both give 0.
    const std::pair<UINT, UINT> ids[] = { { 1, 22 }, { 2, 23 }, { 3, 24 }, { 4, 25 }, { 5, 51 }, { 6, 27 },
        { 7, 29 }, { 8, 28 }, { 9, 26 }, { 10, 45 }, { 11, 3079 }, { 12, 515 }, { 0, 0 }, { 13, 0 } };
    for (const auto& [nKind, nId] : ids)
        EXPECT_EQ(GetElementTitleID(nKind), nId) << nKind;
    EXPECT_EQ(ElementTitle(1), QStringLiteral("Data Element"));
    EXPECT_EQ(ElementTitle(11), QStringLiteral("Report Element"));
    EXPECT_EQ(ElementTitle(12), QStringLiteral("Annotation"));
}

class ChangeHistoryBuildTest : public ::testing::Test
{
protected:
    // The document's path gives the footer its title ("Survey") and the command its proposed file
    // name, "Survey History.RTF" in the same folder.
    void SetUp() override { spec.Doc().SetPathName(dir.filePath(QStringLiteral("Survey.vek"))); }
    QString Build(int* pRows = nullptr)
    {
        CChangeHistoryBuilder builder(spec.Doc(), kEnglish);
        // A fixed footer time makes the output repeatable. Its 14:05 appears as "02:05PM" in the
        // footer check below.
        builder.SetFooterTime(QDateTime(QDate(2026, 12, 1), QTime(14, 5)));
        EXPECT_TRUE(builder.Build(strPath)) << builder.ErrorString().toStdString();
        // RowCount is read only after Build has run.
        if (pRows)
            *pRows = builder.RowCount();
        return ReadText(strPath);
    }

    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    QTemporaryDir dir;
    QString strPath = dir.filePath(QStringLiteral("Survey History.RTF"));
    ProductSpec spec;
};

TEST_F(ChangeHistoryBuildTest, TheLayoutIsALandscapeTableWithARepeatingHeading)
{
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    const QString strRtf = Build();
    EXPECT_TRUE(strRtf.startsWith(QStringLiteral("{\\rtf1\\ansi\\deff0\\deflang1033")));
    // 15840 x 12240 twips with \\landscape is a sideways page. Less the two 1440 margins, 12960
    // twips of text width remain, which is where the footer's right tab sits; its centre tab is
    // half of that, 6480.
    EXPECT_TRUE(strRtf.contains(QStringLiteral(
        "\\paperw15840\\paperh12240\\margl1440\\margr1440\\margt1350\\margb1260\\landscape ")));
    EXPECT_TRUE(strRtf.contains(QStringLiteral("{\\colortbl\\red0\\green0\\blue0;}")));
    EXPECT_TRUE(strRtf.contains(QStringLiteral(
        "{\\header\\pard\\plain\\s1\\sa240\\sb0\\f1\\fs20\\qc\\i Change History Report \\par }")));
    EXPECT_TRUE(strRtf.contains(QStringLiteral("\\tqc\\tx6480\\tqr\\tx12960 As of ")));
    EXPECT_TRUE(strRtf.contains(QStringLiteral("02:05PM\\i\\tab Survey\\i0\\tab Page \\chpgn\\par }")));
    // These are the right edges in twips of the seven columns.
    QString strEdges;
    for (const int n : { 1350, 1890, 2720, 6466, 9849, 12222, 13410 })
        strEdges
            += QStringLiteral("\\clbrdrt\\brdrdb\\brdrw15 \\clbrdrb\\brdrdb\\brdrw15 \\cellx%1\r\n").arg(n);
    // The heading row repeats on each page (\\trhdr) and has double borders (brdrdb).
    EXPECT_TRUE(strRtf.contains(
        QStringLiteral("\\trowd \\trgaph108\\trrh240\\trleft-108\\trkeep\\trhdr\r\n") + strEdges));
    EXPECT_TRUE(
        strRtf.contains(QStringLiteral("\\pard\\plain\\intbl {\\s2\\f1\\fs18 {\\b Element Type}\\cell }")));
    EXPECT_TRUE(strRtf.contains(QStringLiteral("\\pard \\widctlpar\\intbl {\\b\\s2\\f1\\fs18 \\row }")));
    // Body rows use the same edges with single borders (brdrs) in place of double ones.
    EXPECT_TRUE(
        strRtf.contains(QString(strEdges).replace(QStringLiteral("brdrdb"), QStringLiteral("brdrs"))));
    EXPECT_TRUE(strRtf.endsWith(QStringLiteral("{\\f0\\fs18 \\row }\r\n\\pard\\par }\r\n")));
}

// This builds a history of five rows: insert AGE, insert SEX, update AGE's question, delete SEX,
// and the annotation. The report lists them newest first, so the annotation comes first and AGE's
// insert comes last.
TEST_F(ChangeHistoryBuildTest, RowsRunNewestFirstWithActionsQuestionsAndChanges)
{
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    spec.Data(QStringLiteral("SEX"), RT_GENDER);
    // An update of the first element's question.
    {
        std::unique_ptr<CElementItems> pItems = spec.Doc().ReadElement(0);
        auto& data = static_cast<CDataItems&>(*pItems);
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("How {old} are you?");
        spec.Doc().SetActiveRow(0);
        ASSERT_TRUE(spec.Doc().WriteElement(pItems.get()));
    }
    ASSERT_TRUE(spec.Doc().ChangeSelectionToRow(1, false, false));
    ASSERT_TRUE(spec.Doc().DeleteActiveSelection());
    Annotate(
        spec.Doc(), QStringLiteral("Review"), QStringLiteral("Ann"), QStringLiteral("Checked {all} \\ ages"));

    int nRows = 0;
    const QString strRtf = Build(&nRows);
    const std::vector<QStringList> rows = BodyRows(strRtf);
    ASSERT_EQ(rows.size(), 5u) << strRtf.toStdString();
    EXPECT_EQ(nRows, 5);
    for (const QStringList& cells : rows)
        ASSERT_EQ(cells.size(), 7);
    // The annotation: its user in the Action column, a blank number, its text as the question.
    EXPECT_EQ(rows[0].mid(0, 5),
        (QStringList { QStringLiteral("Annotation"), QStringLiteral(" "), QStringLiteral("Ann"),
            QStringLiteral("Review"), QStringLiteral("\\f0 Checked \\{all\\} \\\\ ages") }));
    // The delete row still names SEX's question, so a deleted element's text comes from the undo
    // log.
    EXPECT_EQ(rows[1].mid(0, 3),
        (QStringList { QStringLiteral("Data Element"), QStringLiteral("2"), QStringLiteral("Delete") }));
    EXPECT_EQ(rows[1][4], QStringLiteral("\\f0 Question about SEX"));
    EXPECT_EQ(rows[2].mid(0, 3),
        (QStringList { QStringLiteral("Data Element"), QStringLiteral("1"), QStringLiteral("Update") }));
    // The braces in the question text are dropped here, while the annotation's braces and
    // backslash are escaped and kept (\\{all\\} and \\\\).
    EXPECT_EQ(rows[2][4], QStringLiteral("\\f0 How old are you?"));
    // Column 5 lists the items that changed; an insert (row 4) lists none.
    EXPECT_TRUE(rows[2][5].contains(QStringLiteral("Question text"))) << rows[2][5].toStdString();
    EXPECT_EQ(rows[3][2], QStringLiteral("Insert"));
    EXPECT_EQ(rows[3][1], QStringLiteral("2"));
    EXPECT_EQ(rows[4][1], QStringLiteral("1"));
    EXPECT_TRUE(rows[4][5].isEmpty());
    // The change time is shown.
    EXPECT_TRUE(rows[4][6].contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d[AP]M$"))))
        << rows[4][6].toStdString();
}

// Rows 0 to 2 are copied and pasted at row 3, which gives one transaction of three inserts at
// positions 4, 5 and 6.
TEST_F(ChangeHistoryBuildTest, ATransactionOfThreeRowsGivesThreeRows)
{
    spec.Data(QStringLiteral("A"), RT_NUMBER);
    spec.Data(QStringLiteral("B"), RT_NUMBER);
    spec.Data(QStringLiteral("C"), RT_NUMBER);
    CVekDoc& doc = spec.Doc();
    ASSERT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    ASSERT_TRUE(doc.ChangeSelectionToRow(2, true, false));
    ASSERT_TRUE(doc.DoCopy());
    ASSERT_TRUE(doc.ChangeSelectionToRow(3, false, false));
    ASSERT_TRUE(doc.DoPaste());
    const std::vector<QStringList> rows = BodyRows(Build());
    ASSERT_EQ(rows.size(), 6u);
    // The transaction is newest, so its rows come first. Inside it they keep element order, A at 4
    // up to C at 6, and are not reversed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)][2], QStringLiteral("Insert"));
        EXPECT_EQ(rows[static_cast<size_t>(i)][1], QString::number(4 + i));
    }
    EXPECT_EQ(rows[0][4], QStringLiteral("\\f0 Question about A"));
    EXPECT_EQ(rows[2][4], QStringLiteral("\\f0 Question about C"));
}

// Building the report must leave everything as it was: the saved bytes, both undo positions, the
// language and the modified flag.
TEST_F(ChangeHistoryBuildTest, TheDocumentItsFileAndUndoPositionStayAsTheyWere)
{
    spec.Data(QStringLiteral("A"), RT_NUMBER);
    spec.Data(QStringLiteral("B"), RT_NUMBER);
    CVekDoc& doc = spec.Doc();
    const QByteArray before = vekdoctest::FileBytes(doc);
    const DWORD dwUndo = doc.GetUndoPos();
    const DWORD dwRedo = doc.GetRedoPos();
    const DWORD dwLCID = doc.GetLCID();
    const bool bModified = doc.IsModified();
    Build();
    EXPECT_EQ(vekdoctest::FileBytes(doc), before);
    EXPECT_EQ(doc.GetUndoPos(), dwUndo);
    EXPECT_EQ(doc.GetRedoPos(), dwRedo);
    EXPECT_EQ(doc.GetLCID(), dwLCID);
    EXPECT_EQ(doc.IsModified(), bModified);
    // Undo still undoes the newest change.
    ASSERT_TRUE(doc.DoUndo());
    EXPECT_EQ(doc.GetElementCount(), 1u);
}

TEST_F(ChangeHistoryBuildTest, TheCommandIsDisabledWithoutUndoInformation)
{
    // With no elements there is no undo information, so the command is disabled.
    EXPECT_FALSE(CProductCommands::OnUpdateBuildHist(spec.Doc()));
    spec.Data(QStringLiteral("A"), RT_NUMBER);
    EXPECT_TRUE(CProductCommands::OnUpdateBuildHist(spec.Doc()));
    EXPECT_TRUE(CProductCommands::IsEnabled(CProductCommands::ID_BUILD_HISTORY, spec.Doc()));
    // Once the document always discards undo information, the command is disabled again. OnCommand
    // then fails before it asks for a file name, so asked stays empty.
    spec.Doc().SetAlwaysDiscard(true);
    EXPECT_FALSE(CProductCommands::OnUpdateBuildHist(spec.Doc()));
    HistoryHost host;
    EXPECT_FALSE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_HISTORY, spec.Doc(), kEnglish, host));
    EXPECT_TRUE(host.asked.isEmpty());
}

TEST_F(ChangeHistoryBuildTest, TheCommandProposesTheFileAndOffersToOpenIt)
{
    spec.Data(QStringLiteral("A"), RT_NUMBER);
    HistoryHost host;
    host.strAnswer = strPath;
    // strAnswer is the proposed path, so the file is written there; the host answers no to the
    // offer to open it.
    ASSERT_TRUE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_HISTORY, spec.Doc(), kEnglish, host));
    EXPECT_EQ(host.asked,
        (QStringList { dir.filePath(QStringLiteral("Survey History.RTF")), QStringLiteral("History|*.RTF||"),
            QStringLiteral(".RTF") }));
    EXPECT_EQ(host.questions,
        QStringList { QStringLiteral("The file has been created.  Do you want to open it now?") });
    EXPECT_TRUE(QFileInfo::exists(strPath));
    // A path inside a folder that does not exist cannot be written. The command returns false and
    // shows exactly one error box naming that path.
    host.strAnswer = dir.filePath(QStringLiteral("missing/x.RTF"));
    EXPECT_FALSE(CProductCommands::OnCommand(CProductCommands::ID_BUILD_HISTORY, spec.Doc(), kEnglish, host));
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_EQ(host.boxes[0], QStringLiteral("Cannot write to the file %1.").arg(host.strAnswer));
}

// This test needs unrtf and soffice on the PATH. A missing tool fails the test rather than
// skipping it.
TEST_F(ChangeHistoryBuildTest, UnrtfAndLibreOfficeReadTheReport)
{
    spec.Data(QStringLiteral("AGE"), RT_NUMBER);
    Annotate(
        spec.Doc(), QStringLiteral("Review"), QStringLiteral("Ann"), QStringLiteral("Checked {all} ages"));
    Build();
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is not installed (packages.txt lists it)";
    const QString strText = QString::fromUtf8(vektest::RunTool(unrtf, { QStringLiteral("--text"), strPath }));
    for (const char* psz : { "Element Type", "Changed Items", "Annotation", "Ann", "Checked {all} ages",
             "Data Element", "Insert", "Question about AGE" })
        EXPECT_TRUE(strText.contains(QString::fromUtf8(psz))) << psz << "\n" << strText.toStdString();

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice is not installed (packages.txt lists it)";
    // The user installation points inside the temporary directory, so the converter keeps a
    // profile of its own for this run. Its text output takes the report's base name with a .txt
    // extension in the same directory.
    vektest::RunTool(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/lo"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(), strPath });
    const QString strOffice
        = QString::fromUtf8(vektest::ReadFile(dir.filePath(QStringLiteral("Survey History.txt"))));
    for (const char* psz :
        { "Element Type", "Date/Time", "Annotation", "Checked {all} ages", "Question about AGE" })
        EXPECT_TRUE(strOffice.contains(QString::fromUtf8(psz))) << psz << "\n" << strOffice.toStdString();
}
