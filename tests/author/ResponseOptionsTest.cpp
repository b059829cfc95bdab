// The options of the number, currency, pattern, check-all and ranking Response Set pages, from the page to
// the stored and exported value: each question is made through vek's pages offscreen with its own range,
// decimals, special codes or pattern, validated into the variable its options call for, built into a .MUR, an
// .ELM and a .KET, answered on the interview programs' real question screen and keyed into the entry
// program's form with automatic tab, and read back from both data files and from the SPSS export through
// pspp.
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "dataentry/ui/KetFormModel.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildDE.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/RespItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/PageInstall.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "interview/engine/ArnDoc.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiRank.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "tests/author/AuthorPages.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace authortest;

constexpr DWORD kEnglish = 0x0409;

// One question: how its Response Set page is set, the variable validation makes of it, what the interviewer
// and the entry operator type, and what the data files and SPSS then hold.
struct OptionCase
{
    const char* name;
    int iType;
    std::function<void(QWidget* pView)> page;
    // A record as an earlier designer saved it: applied to the stored element after the page.
    std::function<void(CRespItems& resp)> saved;
    int iVarType;
    UINT nWidth;
    const char* typed; // as the entry operator types it ("\t" leaves a field); the interviewer types the
                       // slots of a pattern only
    const char* stored; // the value's text in both data files
    const char* spssValue; // as pspp writes it
    const char* spssFormat; // nullptr: not checked
    // Answers a question of buttons on the interview screen before Next; empty: typed into its entry.
    std::function<void(CZaiElemDialog& s)> press = {};
};

// The special codes a number page allows: 0 leaves the row unchecked.
using Specials = std::array<LONG, 3>;
constexpr Specials kNoSpecials { 0, 0, 0 };

const char* const kSpecialRows[] = { "Don't Know", "Refused", "Not Applicable" };

void Check(QCheckBox* p, bool bOn)
{
    ASSERT_NE(p, nullptr);
    if (p->isChecked() != bOn)
        Click(p);
    ASSERT_EQ(p->isChecked(), bOn);
}

// The number or currency page: decimal places (numbers only), range and special codes.
std::function<void(QWidget*)> NumberPage(bool bMoney, int nDecimals, LONG lMin, LONG lMax, Specials codes)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), bMoney ? "CPageRespMoney" : "CPageRespNumber");
        ASSERT_NE(pPage, nullptr);
        if (bMoney) {
            // Any decimal places stand for cents.
            auto* pUnits = Find<QRadioButton>(pPage, nDecimals != 0 ? "cents" : "Dollars");
            ASSERT_NE(pUnits, nullptr);
            QTest::mouseClick(pUnits, Qt::LeftButton, {}, QPoint(6, pUnits->height() / 2));
            ASSERT_TRUE(pUnits->isChecked());
        } else {
            auto* pDecimals = Find<QSpinBox>(pPage, "Decimal places:");
            ASSERT_NE(pDecimals, nullptr);
            pDecimals->setValue(nDecimals);
        }
        Type(Find<QLineEdit>(pPage, bMoney ? "Minimum amount:" : "Minimum value:"), QString::number(lMin));
        Type(Find<QLineEdit>(pPage, bMoney ? "Maximum amount:" : "Maximum value:"), QString::number(lMax));
        for (size_t i = 0; i < codes.size(); ++i) {
            const QString strRow = QString::fromLatin1(kSpecialRows[i]);
            ASSERT_NO_FATAL_FAILURE(
                Check(pPage->findChild<QCheckBox*>(QStringLiteral("Allow ") + strRow), codes[i] != 0));
            if (codes[i] != 0)
                Type(pPage->findChild<QLineEdit*>(strRow + QStringLiteral(" Value:")),
                    QString::number(codes[i]));
        }
    };
}

// The pattern page: the ZIP code, or a custom pattern with or without upper case.
std::function<void(QWidget*)> PatternPage(const char* pszCustom, bool bUpper = false)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespPattern");
        ASSERT_NE(pPage, nullptr);
        auto* pRadio = Find<QRadioButton>(pPage, pszCustom ? "Custom:" : "ZIP Code - 5 digits");
        ASSERT_NE(pRadio, nullptr);
        QTest::mouseClick(pRadio, Qt::LeftButton, {}, QPoint(6, pRadio->height() / 2));
        ASSERT_TRUE(pRadio->isChecked());
        if (pszCustom)
            Type(Find<QLineEdit>(pPage, "Custom pattern:"), QString::fromLatin1(pszCustom));
        ASSERT_NO_FATAL_FAILURE(Check(Find<QCheckBox>(pPage, "Convert all letters to upper case"), bUpper));
    };
}

// A list page's items, each added through its item dialog.
std::function<void(QWidget*)> ListPage(const char* pszPage, const QStringList& items)
{
    return [=](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), pszPage);
        ASSERT_NE(pPage, nullptr);
        for (const QString& strItem : items)
            ASSERT_NO_FATAL_FAILURE(AddListItem(pPage->findChild<CItemListBase*>(), strItem));
    };
}

// The ranking page: its items, "Other:" for the maximum number of rankings and for the minimum required.
std::function<void(QWidget*)> RankPage(const QStringList& items, int nMin, int nMax)
{
    return [=](QWidget* pView) {
        ASSERT_NO_FATAL_FAILURE(ListPage("CPageRespRank", items)(pView));
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespRank");
        // The maximum's "Other:" comes first on the page, the minimum's second.
        const QList<QRadioButton*> others = pPage->findChildren<QRadioButton*>(QStringLiteral("Other:"));
        ASSERT_EQ(others.size(), 2);
        for (QRadioButton* pRadio : others) {
            QTest::mouseClick(pRadio, Qt::LeftButton, {}, QPoint(6, pRadio->height() / 2));
            ASSERT_TRUE(pRadio->isChecked());
        }
        Type(Find<QLineEdit>(pPage, "Maximum other:"), QString::number(nMax));
        Type(Find<QLineEdit>(pPage, "Minimum other:"), QString::number(nMin));
    };
}

// The screen's check-style buttons of the answers given pressed.
void PressChecks(CZaiElemDialog& s, std::initializer_list<int> answers)
{
    std::vector<CZaiTextButton*> checks;
    for (CZaiTextButton* p : s.findChildren<CZaiTextButton*>())
        if (p->IsCheckStyle())
            checks.push_back(p);
    for (int n : answers) {
        ASSERT_LT(static_cast<size_t>(n), checks.size());
        Click(checks[static_cast<size_t>(n)]);
    }
}

// A ranking of at least two and at most three of four topics: one rank is not enough, two are, the fourth
// topic closes with the third rank, and taking the third back leaves Car first and Bus second.
void RankTwoOfFour(CZaiElemDialog& s)
{
    auto* pGroup = s.findChild<CZaiRankGroup*>();
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->Logic().MinRank(), 2);
    EXPECT_EQ(pGroup->Logic().MaxRank(), 3);
    Click(pGroup->TopicButton(1));
    EXPECT_FALSE(pGroup->Logic().IsEnough());
    Click(pGroup->TopicButton(0));
    EXPECT_TRUE(pGroup->Logic().IsEnough());
    ASSERT_TRUE(pGroup->TopicButton(2)->isEnabled());
    Click(pGroup->TopicButton(2));
    EXPECT_EQ(pGroup->Count(), 3);
    EXPECT_FALSE(pGroup->TopicButton(3)->isEnabled());
    Click(pGroup->TopicButton(2));
    EXPECT_EQ(pGroup->Count(), 2);
    EXPECT_TRUE(pGroup->TopicButton(3)->isEnabled());
}

const std::vector<OptionCase>& Cases()
{
    static const std::vector<OptionCase> cases = {
        // A household ID of three digits.
        { "HHID", RT_NUMBER, NumberPage(false, 0, 1, 999, kNoSpecials), {}, VT_NUMERIC, 3, "301", "301",
            "301", "F3.0" },
        // Two digits of range, three of special codes.
        { "AGE", RT_NUMBER, NumberPage(false, 0, 18, 99, { 997, 998, 999 }), {}, VT_NUMERIC, 3, "42", "42",
            "42", "F3.0" },
        { "WEIGHT", RT_NUMBER, NumberPage(false, 1, 0, 300, kNoSpecials), {}, VT_NUMERIC, 5, "72.5", "72.5",
            "72.5", "F5.1" },
        // A minus sign takes a place.
        { "TEMP", RT_NUMBER, NumberPage(false, 2, -50, 50, kNoSpecials), {}, VT_NUMERIC, 6, "-12.25",
            "-12.25", "-12.25", "F6.2" },
        // Saved with the digit count the page used to leave at its default.
        { "ROOMS", RT_NUMBER, NumberPage(false, 0, 1, 999, kNoSpecials),
            [](CRespItems& r) { static_cast<CRespNumberItems&>(r).m_nDigits = 2; }, VT_NUMERIC, 3, "301",
            "301", "301", "F3.0" },
        { "RENT", RT_MONEY, NumberPage(true, 0, 0, 5000, kNoSpecials), {}, VT_NUMERIC, 4, "1500", "1500",
            "1500", "F4.0" },
        { "INCOME", RT_MONEY, NumberPage(true, 2, 0, 5000, kNoSpecials), {}, VT_NUMERIC, 7, "1500.25",
            "1500.25", "1500.25", "F7.2" },
        { "ZIP", RT_PATTERN, PatternPage(nullptr), {}, VT_NUMERIC, 5, "02134", "02134", "2134", nullptr },
        { "CODE", RT_PATTERN, PatternPage("##-??", true), {}, VT_TEXT, 5, "12-ab", "12-AB", "12-AB",
            nullptr },
        { "PHONE", RT_PATTERN, PatternPage("(###) ###-####"), {}, VT_TEXT, 14, "(555) 123-4567",
            "(555) 123-4567", "(555) 123-4567", nullptr },
        { "POSTAL", RT_PATTERN, PatternPage("?#? #?#", true), {}, VT_TEXT, 7, "k1a 0b1", "K1A 0B1", "K1A 0B1",
            nullptr },
        // Saved as the custom kind the page used to store.
        { "BADGE", RT_PATTERN, PatternPage("?\?-###"),
            [](CRespItems& r) { static_cast<CRespPatternItems&>(r).m_iKind = 0; }, VT_TEXT, 6, "AB-123",
            "AB-123", "AB-123", nullptr },
        // One check code per item, whichever program takes the answer.
        { "CONDS", RT_CHECK, ListPage("CPageRespCheck", { "Asthma", "Diabetes", "Heart" }), {}, VT_CHECK, 3,
            "101", "101", "101", nullptr,
            [](CZaiElemDialog& s) {
                PressChecks(s, { 0, 2 });
            } },
        // The entry operator keys the ranked topics' ranks and leaves the others empty.
        { "TRAVEL", RT_RANK, RankPage({ "Bus", "Car", "Train", "Walk" }, 2, 3), {}, VT_RANKING | VT_NUMERIC,
            3, "2\t1\t\t\t", "2,1,0,0", "2", nullptr, RankTwoOfFour },
    };
    return cases;
}

// What the interviewer types for a pattern: its slots only, the field passing over the literals.
QString Slots(const QString& strTyped, int iType)
{
    if (iType != RT_PATTERN)
        return strTyped;
    QString s;
    for (QChar ch : strTyped)
        if (ch.isLetterOrNumber())
            s += ch;
    return s;
}

// A key of the screen's keypad or pattern keys pressed: the one labelled with the character ("+/-" for the
// sign), a letter key of either case. A pattern with letter slots shows letter keys only (the control file's
// key labels), so its digits are typed.
void PressKey(CZaiElemDialog& s, QChar ch)
{
    for (CZaiTextButton* p : s.findChildren<CZaiTextButton*>()) {
        const QString strLabel = p->GetLabel().remove(QLatin1Char('&'));
        if (p->isVisible() && p->isEnabled()
            && (strLabel.compare(QString(ch), Qt::CaseInsensitive) == 0
                || (ch == QLatin1Char('-') && strLabel == QLatin1String("+/-")))) {
            Click(p);
            // A key posts its character to the field.
            QCoreApplication::processEvents();
            return;
        }
    }
    ASSERT_TRUE(s.PatternGroup() && ch.isDigit()) << "no key " << QString(ch).toStdString();
    s.PatternGroup()->Field()->setFocus();
    QTest::keyClick(s.PatternGroup()->Field(), ch.toLatin1());
}

class ResponseOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        g_pPrompt = &m_prompt;
        InstallElementPages();
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
    }
    void TearDown() override
    {
        g_pPrompt = nullptr;
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }

    QString Path(const char* pszName) const { return m_dir.filePath(QString::fromLatin1(pszName)); }

    void MakeSpecification();
    void ExpectVariables(CVekDoc& doc);
    void Build(CVekDoc& doc);
    QString Interview(const QString& strControl);
    void KeyInEntryProgram();
    void ExpectData(const std::map<QString, QString>& stored, const char* pszWhere);

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    YesPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
    CNullWhFrame m_whFrame;
    ScopedWhFrame m_useWhFrame { &m_whFrame };
};

// The subject number, then one question per case, each through its pages; the records of earlier designers
// written over the stored element; saved.
void ResponseOptions::MakeSpecification()
{
    auto pApp = std::make_unique<CVekApp>();
    ASSERT_TRUE(pApp->InitInstance({}, false));
    CMainFrame* pMain = pApp->GetFrame();
    AnswerFileDialog(pMain, Path("Options.VEK"));
    vektest::FindAction(pMain->GetEmptyMenu(), ID_FILE_NEW)->trigger();
    VEK_WAIT_TRUE(pMain->GetDocFrames().size() == 1) << m_prompt.All().toStdString();
    CVekFrame* pFrame = pMain->GetActiveDocFrame();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();

    const auto question = [&](const char* pszVar, int iType, const std::function<void(QWidget*)>& page) {
        InsertElement(pFrame, "Data", [&](QWidget* pView) {
            FillQuestion(pView, QStringLiteral("Question %1?").arg(QLatin1String(pszVar)),
                QString::fromLatin1(pszVar), iType);
            if (page)
                page(pView);
        });
    };
    ASSERT_NO_FATAL_FAILURE(question("SUBJECT", RT_NUMBER, {}));
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(question(c.name, c.iType, c.page));
    }
    ASSERT_EQ(doc.GetElementCount(), Cases().size() + 1) << m_prompt.All().toStdString();

    for (UINT n = 0; n < Cases().size(); ++n) {
        const OptionCase& c = Cases()[n];
        if (!c.saved)
            continue;
        const UINT nRow = n + 1;
        ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
        std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        auto& data = static_cast<CDataItems&>(*pItems);
        ASSERT_EQ(data.m_strVarName, QLatin1String(c.name));
        c.saved(*data.GetResponseItems());
        doc.SetActiveRow(nRow);
        ASSERT_TRUE(doc.WriteElement(pItems.get()));
    }
    vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!doc.IsModified()) << m_prompt.All().toStdString();
    pApp.reset();
}

// Validation passes and gives each question the variable its options call for.
void ResponseOptions::ExpectVariables(CVekDoc& doc)
{
    CVekValidator validator(doc);
    validator.Validate(doc.GetLCID(), 0, false);
    QStringList messages;
    for (int i = 0; i < validator.GetErrorList().GetCount(); ++i)
        messages << validator.GetErrorList().Message(i);
    ASSERT_EQ(validator.GetErrorCount(), 0u) << messages.join(u'|').toStdString();
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const CVarItems* pVar = doc.GetDictionary()[QString::fromLatin1(c.name)];
        ASSERT_NE(pVar, nullptr);
        EXPECT_EQ(pVar->m_iType, c.iVarType);
        EXPECT_EQ(pVar->m_nWidth, c.nWidth);
    }
}

// The builds' save dialogs answered with the file; the self-interview build lets the respondent use the
// keyboard too, since a pattern of letters and digits shows keys for its letters only.
class KeyboardBuildHost : public buildtest::TestBuildHost
{
public:
    QString AskBuildFile(UINT nProduct, CBuildItems* pOpts, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override
    {
        if (auto* pAI = dynamic_cast<CBuildAIItems*>(pOpts))
            pAI->m_bKeyboard = 1;
        return TestBuildHost::AskBuildFile(nProduct, pOpts, dwLCID, strDir, strExt, strFileName, strFilter);
    }
};

void ResponseOptions::Build(CVekDoc& doc)
{
    KeyboardBuildHost host;
    for (const auto& [nMode, pszExt] :
        { std::pair { BUILD_MODE_CAPI, "MUR" }, std::pair { BUILD_MODE_ACASI, "ELM" } }) {
        host.strAnswerPath = Path("Options.") + QLatin1String(pszExt);
        CBuildAI build(doc, host);
        ASSERT_TRUE(build.BuildAI(nMode, nMode == BUILD_MODE_CAPI ? 5 : 6, QString::fromLatin1(pszExt)))
            << (host.errors.empty() ? std::string() : host.errors.front().second.toStdString());
    }
    host.strAnswerPath = Path("Options.KET");
    CBuildDE build(doc, host);
    ASSERT_TRUE(build.OnBuildDE()) << build.LastError().toStdString();
}

// One interview on the real question screen: each answer typed into its entry and Next clicked. The data
// file.
QString ResponseOptions::Interview(const QString& strControl)
{
    screentest::ScreenHost screens;
    zaitest::ManualClock clock;
    auto pZai = std::make_unique<CZaiInt>(&screens, clock.Make());
    const QFileInfo info(strControl);
    const QString strBase = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    if (!pZai->OpenInterview(
            strBase, QLatin1Char('.') + info.suffix(), strBase + QLatin1Char('_') + info.suffix(), false)
        || !pZai->CreateScreen()) {
        ADD_FAILURE() << m_prompt.All().toStdString();
        return {};
    }
    std::vector<std::pair<QString, std::function<void(CZaiElemDialog&)>>> answers
        = { { QStringLiteral("7"), {} } };
    for (const OptionCase& c : Cases())
        answers.emplace_back(Slots(QString::fromLatin1(c.typed), c.iType), c.press);
    // The interviewer types on the keyboard; the respondent presses the screen's keys.
    const bool bKeys = info.suffix() == QLatin1String("ELM");
    for (const auto& [strAnswer, press] : answers) {
        screens.pScript->actions.push_back([strAnswer, press, bKeys](CZaiElemDialog& s) {
            if (press) {
                ASSERT_NO_FATAL_FAILURE(press(s)) << strAnswer.toStdString();
                Click(s.FixedButton(ZAI_FIXED_NEXT));
                return;
            }
            QWidget* pField = s.NumberEntry();
            if (s.PatternGroup())
                pField = s.PatternGroup()->Field();
            ASSERT_NE(pField, nullptr) << strAnswer.toStdString();
            if (bKeys) {
                for (QChar ch : strAnswer)
                    ASSERT_NO_FATAL_FAILURE(PressKey(s, ch)) << strAnswer.toStdString();
            } else {
                pField->setFocus();
                QTest::keyClicks(pField, strAnswer);
            }
            // What the keys posted reaches the field before Next reads it.
            QCoreApplication::processEvents();
            Click(s.FixedButton(ZAI_FIXED_NEXT));
        });
    }
    pZai->ProcessItems();
    EXPECT_EQ(pZai->GetEndCode(), ZAI_END_COMPLETED) << m_prompt.All().toStdString();
    EXPECT_EQ(screens.pScript->nOverrun, 0) << m_prompt.All().toStdString();
    CArnDoc* pArn = pZai->GetArnDoc();
    if (!pArn) {
        ADD_FAILURE();
        return {};
    }
    const QString strArn = pArn->GetPathName();
    std::map<UINT, QString> names;
    for (UINT v = 0; v < pZai->GetDict().GetVarCount(); ++v)
        if (const CVekVar* pVar = pZai->GetDict().GetVarInfo(v))
            names[v] = pVar->m_strName;
    pZai->GetDict().EndInterview(1700000000, pZai->GetStatus(), static_cast<int>(pZai->GetItemCount()));
    EXPECT_TRUE(pArn->WriteInterview());
    EXPECT_TRUE(pArn->OnSaveDocument(strArn));
    pZai.reset();

    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    EXPECT_TRUE(reader.OnOpenDocument(strArn));
    EXPECT_EQ(reader.GetIntCount(), 1u);
    CVekIntData* pData = reader.GetIntCount() == 1 ? reader.GetInterview(0) : nullptr;
    if (!pData) {
        ADD_FAILURE() << "no interview in " << strArn.toStdString();
        return strArn;
    }
    std::map<QString, QString> stored;
    for (const auto& [v, strName] : names)
        if (const CVekValue* pValue = pData->GetVarData(v))
            stored[strName] = pValue->m_strDisp;
    ExpectData(stored, info.fileName().toUtf8().constData());
    return strArn;
}

// The entry program's form with automatic tab: each answer typed a character at a time into whichever field
// is current, Tab when the field has not gone on by itself.
void ResponseOptions::KeyInEntryProgram()
{
    const QString strPel = Path("Options.PEL");
    {
        CKetInt ket;
        ASSERT_TRUE(ket.OpenControlFile(Path("Options.KET"))) << m_prompt.All().toStdString();
        ket.SetMode(KETMODE_ENTER);
        CPelDoc pel;
        ASSERT_TRUE(pel.OpenDataFile(strPel, KETMODE_ENTER, &ket.GetDict()));
        ASSERT_TRUE(pel.SetUpEncryption(pel.GetDictInUse()));
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
        ket.SetDataDoc(&pel);
        CKetFormModel form(&ket);
        ASSERT_TRUE(ket.BuildForm(&form));
        form.SetOptions(true, false, false);
        bool bComplete = false;
        form.onComplete = [&bComplete] { bComplete = true; };
        ket.SetStatus();
        form.StartInterview(0);
        std::vector<QString> answers = { QStringLiteral("7") };
        for (const OptionCase& c : Cases())
            answers.push_back(QString::fromLatin1(c.typed));
        for (const QString& strAnswer : answers) {
            const int nField = form.GetCurrent();
            for (QChar ch : strAnswer) {
                const int n = form.GetCurrent();
                // A tab leaves the field as it is.
                if (ch == QLatin1Char('\t')) {
                    EXPECT_TRUE(form.LeaveField(true)) << m_prompt.All().toStdString();
                } else {
                    form.TextEdited(n, form.GetFields()[static_cast<size_t>(n)].strText + ch);
                }
            }
            if (!bComplete && form.GetCurrent() == nField) {
                EXPECT_TRUE(form.LeaveField(true))
                    << strAnswer.toStdString() << ": " << m_prompt.All().toStdString();
            }
        }
        EXPECT_TRUE(bComplete) << m_prompt.All().toStdString();
        ket.StoreStatus();
        ASSERT_TRUE(pel.SaveOnClose());
    }
    CPelDoc reader;
    ASSERT_TRUE(reader.OpenDataFile(strPel, PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(reader.GoToInterview(ID_INTERVIEW_START));
    CVekVersDict* pDict = reader.GetDictInUse();
    ASSERT_NE(pDict, nullptr);
    std::map<QString, QString> stored;
    for (UINT v = 0; v < pDict->GetVarCount(); ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        if (!pVar)
            continue;
        // A check-all or ranking group's entry text is its count; its answer is the text of its parts.
        const bool bGroup = pVar->IsCheckAll() || pVar->IsRanking();
        stored[pVar->m_strName]
            = bGroup && pVar->GetVarData() ? pVar->GetVarData()->m_strDisp : pVar->GetDeString();
    }
    ExpectData(stored, "Options.PEL");
}

void ResponseOptions::ExpectData(const std::map<QString, QString>& stored, const char* pszWhere)
{
    for (const OptionCase& c : Cases()) {
        const auto it = stored.find(QString::fromLatin1(c.name));
        ASSERT_NE(it, stored.end()) << c.name << " in " << pszWhere;
        EXPECT_EQ(it->second, QString::fromLatin1(c.stored)) << c.name << " in " << pszWhere;
    }
}

TEST_F(ResponseOptions, EachOptionOfTheNumberPatternCheckAndRankPagesReachesTheDataFilesAndTheExportAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(MakeSpecification());
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Options.VEK"), false)) << m_prompt.All().toStdString();
    ASSERT_NO_FATAL_FAILURE(ExpectVariables(doc));
    ASSERT_NO_FATAL_FAILURE(Build(doc));

    const QString strArn = Interview(Path("Options.MUR"));
    Interview(Path("Options.ELM"));
    ASSERT_NO_FATAL_FAILURE(KeyInEntryProgram());

    // The personal interview through a warehouse into SPSS, as pspp reads it.
    ASSERT_EQ(chain::ArnIntoNewWarehouse(strArn, Path("STUDY.HUX")), 1) << m_prompt.All().toStdString();
    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(Path("STUDY.HUX"))) << m_prompt.All().toStdString();
    const WhExportResult result
        = CWhExport(wh).Export(EXPORT_SPSS17, Path("options.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    QStringList names;
    for (const OptionCase& c : Cases())
        names << QString::fromLatin1(c.name);
    const QByteArray pspp = chain::PsppReadBack(
        Path("options.sav"), Path("values.csv"), Path("read.sps"), names.join(QLatin1Char(' ')));
    const QList<QByteArray> rows = vektest::ReadFile(Path("values.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << pspp.toStdString();
    const QList<QByteArray> header = rows[0].trimmed().split(',');
    const QList<QByteArray> values = rows[1].trimmed().split(',');
    ASSERT_EQ(header.size(), values.size()) << rows[1].toStdString();
    for (const OptionCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const qsizetype i = header.indexOf(QByteArray(c.name));
        ASSERT_GE(i, 0) << rows[0].toStdString();
        EXPECT_EQ(values[i].trimmed(), QByteArray(c.spssValue));
        if (!c.spssFormat)
            continue;
        // The Variables table's line of the variable names its print format.
        QByteArray line;
        for (const QByteArray& l : pspp.split('\n'))
            if (l.startsWith(QByteArray(c.name) + ','))
                line = l;
        EXPECT_TRUE(line.contains(QByteArray(",") + c.spssFormat + ',')) << line.toStdString();
    }
}

} // namespace
