// The sample's specification and a specification saved, validated and closed without a save open in the
// designer as they were saved: no recovery question, through the document and through vek's File > Open.
#include "testsupport/CommandWalk.h"
#include "tools/make_sample/SampleQuestionnaire.h"

#include "common/Expr.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/BuildHost.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/GlobalChanges.h"
#include "designer/model/InfoItems.h"
#include "designer/model/Parser.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/PaperQxBuild.h"
#include "designer/products/TwipsMeasurer.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

constexpr DWORD kSpecDocType = 0x51CFCFD0;
constexpr UINT kSampleElements = 15;

DWORD Get32(const QByteArray& b, qsizetype at)
{
    DWORD v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Read from the stored layout, not through the document: the last 8 bytes are
// the specification's type id and the offset of a trailer block (lead WORD
// 0xBDBD, WORD 0xB103, DWORD length) that ends where those 8 bytes begin.
std::string TailProblem(const QByteArray& bytes)
{
    if (bytes.size() < 16)
        return "shorter than a tail";
    const qsizetype tail = bytes.size() - 8;
    if (Get32(bytes, tail) != kSpecDocType)
        return "the last 8 bytes are no tail";
    const qsizetype trailer = Get32(bytes, tail + 4);
    if (trailer + 8 > tail || (Get32(bytes, trailer) & 0xFFFF) != 0xBDBD
        || (Get32(bytes, trailer) >> 16) != 0xB103)
        return "the tail names no trailer";
    if (trailer + 8 + static_cast<qsizetype>(Get32(bytes, trailer + 4)) != tail)
        return "blocks follow the trailer";
    return {};
}

CExpr Compile(const QString& strText)
{
    CExpr expr;
    expr.m_strText = strText;
    CParser parser(&expr.m_Tokens, &expr.m_VarNames, &expr.m_StrConsts, &expr.m_NumConsts);
    EXPECT_TRUE(parser.ParseLogical(strText));
    return expr;
}

void AddElement(CVekDoc& doc, UINT nKind, const std::function<void(CElementItems&)>& edit)
{
    const UINT nRow = doc.GetElementCount();
    ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
    ASSERT_TRUE(doc.InsertAtActive(nKind));
    std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
    ASSERT_NE(pItems, nullptr);
    edit(*pItems);
    doc.SetActiveRow(nRow);
    ASSERT_TRUE(doc.WriteElement(pItems.get()));
}

void AddData(CVekDoc& doc, const char* name, int iType)
{
    AddElement(doc, ITEM_DATA, [&](CElementItems& items) {
        auto& data = static_cast<CDataItems&>(items);
        data.m_strVarName = QString::fromLatin1(name);
        data.m_iRespType = iType;
        for (QString& str : data.m_arrTexts)
            str = QStringLiteral("Question ") + QString::fromLatin1(name);
        data.GetResponseItems();
    });
}

// The question number validation gave each data element, in the order of the elements.
QStringList QuestionNumbers(CVekDoc& doc)
{
    QStringList numbers;
    std::set<UINT> elements;
    for (UINT i = 0; i < doc.GetDictionary().GetSize(); ++i) {
        const CVarItems* pVar = doc.GetDictionary().GetVar(static_cast<int>(i));
        // A check-all question's items are variables of their own with its number.
        if (pVar && pVar->m_nElem < doc.GetElementCount() && doc.GetType(pVar->m_nElem) == ITEM_DATA
            && elements.insert(pVar->m_nElem).second)
            numbers << pVar->m_strQNum;
    }
    return numbers;
}

// Opens path as vek opens a document, with every question recorded.
struct Opened
{
    bool ok = false;
    QStringList asked;
    UINT elements = 0;
    bool rowsRead = true;
};

Opened OpenAsVek(const QString& path)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    Opened out;
    CVekDoc doc;
    out.ok = doc.OnOpenDocument(QFileInfo(path).absoluteFilePath(), false);
    out.asked = prompt.Texts();
    if (out.ok) {
        out.elements = doc.GetElementCount();
        for (UINT n = 0; n < out.elements; ++n)
            out.rowsRead = out.rowsRead && doc.ReadElement(n) != nullptr;
    }
    return out;
}

// The build's window services answered without windows: the file is the one chosen, nothing is asked.
class SampleBuildHost : public CBuildHost
{
public:
    QString AskBuildFile(
        UINT, CBuildItems*, DWORD, const QString&, const QString&, const QString&, const QString&) override
    {
        return chosen;
    }
    // Going on despite warnings, as the author does; trying the file out starts nothing here.
    bool AskYesNo(UINT, const QString&) override { return true; }
    void ErrorBox(UINT, const QString& strText) override { errors << strText; }
    bool SaveNeeded(CVekDoc& doc) override { return doc.OnSaveDocument(doc.GetPathName()); }
    void OpenFile(const QString&) override { }
    void StartProgram(const QString&, const QString&) override { }
    bool CheckLink(const QUrl&) override { return false; }

    QString chosen;
    QStringList errors;
};

class SampleSpecTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
    }
    void TearDown() override
    {
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

// ---- the sample ----

struct SampleSource
{
    const char* name;
    const char* control; // the control file the sample maker writes; null: the build's own sample
};

class SampleOpensTest : public SampleSpecTest, public ::testing::WithParamInterface<SampleSource>
{
};

} // namespace

TEST_P(SampleOpensTest, WithoutAQuestion)
{
    const QString strSpec = Path("SAMPLE.VEK");
    if (GetParam().control) {
        ASSERT_TRUE(sample::WriteSampleControlFile(Path(GetParam().control)));
    } else {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_VEK_FILE), strSpec))
            << "the sample is written by the build: " << VEK_SAMPLE_VEK_FILE;
    }
    const QByteArray bytes = vektest::ReadFile(strSpec);
    EXPECT_EQ(TailProblem(bytes), "");

    const Opened opened = OpenAsVek(strSpec);
    ASSERT_TRUE(opened.ok) << opened.asked.join(u'|').toStdString();
    EXPECT_TRUE(opened.asked.isEmpty()) << opened.asked.join(u'|').toStdString();
    EXPECT_EQ(opened.elements, kSampleElements);
    EXPECT_TRUE(opened.rowsRead);
    // Opening changed nothing.
    EXPECT_EQ(vektest::ReadFile(strSpec), bytes);
}

// The sample a new user opens first validates without an error, shows each element's own title, and builds
// into every control file.
TEST_P(SampleOpensTest, ValidatesShowsItsTitlesAndBuildsEveryControlFile)
{
    const QString strSpec = Path("SAMPLE.VEK");
    if (GetParam().control) {
        ASSERT_TRUE(sample::WriteSampleControlFile(Path(GetParam().control)));
    } else {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_VEK_FILE), strSpec));
        QFile::setPermissions(strSpec, QFile::permissions(strSpec) | QFileDevice::WriteOwner);
    }
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(QFileInfo(strSpec).absoluteFilePath(), false));
    ASSERT_EQ(doc.GetElementCount(), kSampleElements);
    for (UINT n = 0; n < doc.GetElementCount(); ++n)
        EXPECT_NE(doc.GetTitle(n), QStringLiteral("Insertion")) << "element " << n + 1;
    EXPECT_EQ(doc.GetTitle(0), QStringLiteral("Information Element"));

    // The sample names no Subject ID (its identifier is an automatic value): that is a warning only.
    CVekValidator validator(doc);
    validator.Validate(doc.GetLCID(), 0, false);
    QStringList messages;
    for (int i = 0; i < validator.GetErrorList().GetCount(); ++i)
        messages << validator.GetErrorList().Message(i);
    EXPECT_EQ(validator.GetErrorCount(), 0u) << messages.join(u'|').toStdString();
    // Its questions are numbered in order, as a user's new questions are.
    EXPECT_EQ(QuestionNumbers(doc),
        (QStringList { QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4"),
            QStringLiteral("Q5"), QStringLiteral("Q6"), QStringLiteral("Q7") }));

    SampleBuildHost host;
    for (const UINT nMode : { BUILD_MODE_CAPI, BUILD_MODE_ACASI }) {
        SCOPED_TRACE(nMode);
        auto* pOpts = dynamic_cast<CBuildAIItems*>(doc.ReadBuildOptions(nMode));
        ASSERT_NE(pOpts, nullptr);
        pOpts->m_arrLCIDs.Select(doc.GetLCID());
        const QString strOut = Path(nMode == BUILD_MODE_CAPI ? "OUT.MUR" : "OUT.ELM");
        CBuildAI build(doc, host);
        EXPECT_TRUE(build.BuildFile(strOut, nMode, *pOpts)) << host.errors.join(u'|').toStdString();
        doc.FreeBuildOptions(pOpts);
        doc.FreeTrans();
        EXPECT_TRUE(QFileInfo::exists(strOut));
        zaitest::ExpectFourInterviewFonts(strOut);
    }
    if (GetParam().control)
        zaitest::ExpectFourInterviewFonts(Path(GetParam().control));
    host.chosen = Path("OUT.KET");
    CBuildDE buildDE(doc, host);
    EXPECT_TRUE(buildDE.OnBuildDE()) << host.errors.join(u'|').toStdString()
                                     << prompt.Texts().join(u'|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(host.chosen));
}

// Global Changes > Variable Names gives the sample's questions the options' pattern: one name per question
// number, none of them defined twice.
TEST_F(SampleSpecTest, VariableNamesFromThePatternAreDistinct)
{
    const QString strSpec = Path("SAMPLE.VEK");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_VEK_FILE), strSpec));
    QFile::setPermissions(strSpec, QFile::permissions(strSpec) | QFileDevice::WriteOwner);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(QFileInfo(strSpec).absoluteFilePath(), false));
    CGlobalChanger changer(doc);
    ASSERT_EQ(changer.Run(GLOBAL_VARNAME), CGlobalChanger::Result::Done);
    EXPECT_EQ(changer.GetUpdated(), 7u);
    CVekValidator validator(doc);
    validator.Validate(doc.GetLCID(), 0, false);
    QStringList names;
    std::set<UINT> elements;
    for (UINT i = 0; i < doc.GetDictionary().GetSize(); ++i) {
        const CVarItems* pVar = doc.GetDictionary().GetVar(static_cast<int>(i));
        if (pVar && pVar->m_nElem < doc.GetElementCount() && doc.GetType(pVar->m_nElem) == ITEM_DATA
            && elements.insert(pVar->m_nElem).second)
            names << pVar->m_strName;
    }
    EXPECT_EQ(names,
        (QStringList { QStringLiteral("VQ1"), QStringLiteral("VQ2"), QStringLiteral("VQ3"),
            QStringLiteral("VQ4"), QStringLiteral("VQ5"), QStringLiteral("VQ6"), QStringLiteral("VQ7") }));
    // The skip and the edit check still name the old variables; no name is refused as defined twice.
    for (int i = 0; i < validator.GetErrorList().GetCount(); ++i)
        EXPECT_FALSE(validator.GetErrorList().Message(i).contains(QStringLiteral("duplicated")))
            << validator.GetErrorList().Message(i).toStdString();
}

// The sample's paper questionnaire names each question by its own number: its skip reads from the question
// it tests to the question after the one it passes over.
TEST_F(SampleSpecTest, PaperQuestionnaireRoutesByQuestionNumber)
{
    const QString strSpec = Path("SAMPLE.VEK");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_VEK_FILE), strSpec));
    QFile::setPermissions(strSpec, QFile::permissions(strSpec) | QFileDevice::WriteOwner);
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(QFileInfo(strSpec).absoluteFilePath(), false));
    CVekValidator validator(doc);
    validator.Validate(doc.GetLCID(), BUILD_MODE_CAPI, false);
    ASSERT_EQ(validator.GetErrorCount(), 0u);
    const QString strRtf = Path("SAMPLE Qx.rtf");
    const CFixedTwipsMeasurer fixed(100);
    CPaperQxBuilder builder(doc, doc.GetLCID(), CPaperQxBuilder::MODE_INTERVIEWER, {}, fixed);
    ASSERT_TRUE(builder.BuildQx(strRtf)) << builder.ErrorString().toStdString();
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf is not installed (packages.txt lists it)";
    const QString text
        = QString::fromUtf8(vektest::RunTool(unrtf, { QStringLiteral("--text"), strRtf })).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("If Q2 is equal to 2, then skip to Q4."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Q3. How many cigarettes"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("If Q7 is equal to 5 then READ:"))) << text.toStdString();
}

// The bundled control files carry the four interview fonts.
TEST(BundledSample, ControlFilesCarryTheFourInterviewFonts)
{
    for (const char* pszPath : { VEK_SAMPLE_MUR_FILE, VEK_SAMPLE_ELM_FILE }) {
        SCOPED_TRACE(pszPath);
        zaitest::ExpectFourInterviewFonts(QString::fromUtf8(pszPath));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SampleOpensTest,
    ::testing::Values(SampleSource { "Bundled", nullptr }, SampleSource { "MadeWithItsMur", "SAMPLE.MUR" },
        SampleSource { "MadeWithItsElm", "SAMPLE.ELM" }),
    [](const ::testing::TestParamInfo<SampleSource>& info) { return std::string(info.param.name); });

// ---- a specification made, saved, validated and closed ----

namespace {

enum class Close { Destroyed, DeleteContents };

class ValidatedAndClosedTest : public SampleSpecTest, public ::testing::WithParamInterface<Close>
{
};

} // namespace

TEST_P(ValidatedAndClosedTest, ReopensWithoutAQuestion)
{
    const QString strSpec = Path("made.VEK");
    ASSERT_TRUE(vektest::WriteFile(strSpec, {}));
    QByteArray saved;
    {
        platform::ScriptedPrompt prompt;
        platform::ScopedPrompt scoped(&prompt);
        auto pDoc = std::make_unique<CVekDoc>();
        ASSERT_TRUE(pDoc->OnOpenDocument(strSpec, false));
        // Neither the information nor the skip element has an item ID: validation gives them one.
        AddElement(*pDoc, ITEM_INFO, [](CElementItems& items) {
            for (QString& str : static_cast<CInfoItems&>(items).m_arrTexts)
                str = QStringLiteral("Welcome.");
        });
        AddData(*pDoc, "SMOKE", RT_YESNO);
        AddElement(*pDoc, ITEM_SKIP, [](CElementItems& items) {
            auto& skip = static_cast<CSkipItems&>(items);
            skip.m_exprCondition = Compile(QStringLiteral("SMOKE = 2"));
            skip.m_iBranchMode = BRANCH_SKIP;
            skip.m_nBranchCount = 1;
        });
        AddData(*pDoc, "BRAND", RT_TEXT);
        ASSERT_TRUE(pDoc->OnSaveDocument(strSpec));
        saved = vektest::ReadFile(strSpec);
        ASSERT_EQ(TailProblem(saved), "");

        CVekValidator validator(*pDoc);
        validator.Validate(pDoc->GetLCID(), BUILD_MODE_CAPI, false);
        ASSERT_GT(QFileInfo(strSpec).size(), saved.size()) << "validation wrote its item IDs back";
        ASSERT_TRUE(pDoc->IsModified());

        if (GetParam() == Close::DeleteContents)
            pDoc->DeleteContents();
        pDoc.reset();
        EXPECT_TRUE(prompt.Texts().isEmpty()) << prompt.Texts().join(u'|').toStdString();
    }
    EXPECT_EQ(TailProblem(vektest::ReadFile(strSpec)), "");

    const Opened opened = OpenAsVek(strSpec);
    ASSERT_TRUE(opened.ok) << opened.asked.join(u'|').toStdString();
    EXPECT_TRUE(opened.asked.isEmpty()) << opened.asked.join(u'|').toStdString();
    EXPECT_EQ(opened.elements, 4u);
    EXPECT_TRUE(opened.rowsRead);
}

INSTANTIATE_TEST_SUITE_P(Closes, ValidatedAndClosedTest,
    ::testing::Values(Close::Destroyed, Close::DeleteContents),
    [](const ::testing::TestParamInfo<Close>& info) {
        return std::string(info.param == Close::Destroyed ? "Destroyed" : "DeleteContents");
    });

// ---- vek's File > Open ----

namespace {

class TestVekApp : public CVekApp
{
public:
    QString m_strOpenFile;

protected:
    QString ChooseOpenFile() override { return m_strOpenFile; }
};

using vektest::FindAction;

} // namespace

// The bundled sample opened with File > Open shows its elements at once; validated
// in vek and closed without saving, it opens the same way again.
TEST_F(SampleSpecTest, VekOpensTheBundledSampleWithoutAQuestion)
{
    const QString strSpec = Path("SAMPLE.VEK");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEK_SAMPLE_VEK_FILE), strSpec));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    TestVekApp app;
    ASSERT_TRUE(app.InitInstance({}, false));
    CMainFrame* pFrame = app.GetFrame();
    app.m_strOpenFile = strSpec;

    QAction* pOpen = FindAction(pFrame->GetEmptyMenu(), ID_FILE_OPEN);
    ASSERT_NE(pOpen, nullptr);
    pOpen->trigger();
    VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 1);
    EXPECT_TRUE(prompt.Texts().isEmpty()) << prompt.Texts().join(u'|').toStdString();
    CVekFrame* pDocFrame = pFrame->GetActiveDocFrame();
    ASSERT_NE(pDocFrame, nullptr);
    EXPECT_EQ(pDocFrame->GetListView()->GetRowCount(), kSampleElements + 1);
    EXPECT_FALSE(pDocFrame->GetDocument()->IsModified());

    {
        CVekValidator validator(*pDocFrame->GetDocument());
        validator.Validate(pDocFrame->GetDocument()->GetLCID(), BUILD_MODE_CAPI, false);
        EXPECT_EQ(validator.GetErrorCount(), 0u);
    }
    ASSERT_TRUE(pDocFrame->GetDocument()->IsModified());
    prompt.Answer(platform::Button::No); // "Save changes to ...?"
    FindAction(pFrame->GetDocumentMenu(), ID_FILE_CLOSE)->trigger();
    VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 0);
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].buttons, platform::Buttons::YesNoCancel);
    EXPECT_EQ(TailProblem(vektest::ReadFile(strSpec)), "");

    prompt.Reset();
    pOpen->trigger();
    VEK_WAIT_EQ(pFrame->GetDocFrames().size(), 1);
    EXPECT_TRUE(prompt.Texts().isEmpty()) << prompt.Texts().join(u'|').toStdString();
    EXPECT_EQ(pFrame->GetActiveDocFrame()->GetListView()->GetRowCount(), kSampleElements + 1);
}
