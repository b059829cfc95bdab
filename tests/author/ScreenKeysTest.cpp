// An interviewer's keys on the personal-interview screen of a questionnaire made through the designer's pages
// as a new user makes it: numbers, yes/no questions left as their page offers them, a time of day on a
// 12-hour clock, a pattern and two scales. Every key goes to the screen's window, which hands it to the
// control it has focused, as the keyboard's keys do; the values are read back from the data file. The
// screen is laid out as a 1024x768 screen lets it, and what it shows is held to that window. The keys a new
// specification and a language added to it give the standard answers are followed from the Standard Codes
// page into each language's control file.
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildAI.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/ItemKind.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/PageInstall.h"
#include "designer/settings/DlgLanguage.h"
#include "designer/settings/OptionCommands.h"
#include "designer/settings/OptsSheets.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiSpinRow.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "tests/author/AuthorPages.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FitScreen.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

using namespace authortest;

constexpr DWORD kEnglish = 0x0409;

// A key as a person presses it: into the window the screen stands in, which hands it to the control it
// has focused, whether or not the window system has made that window active.
void Press(CZaiElemDialog& s, Qt::Key key, Qt::KeyboardModifiers mods = {})
{
    QWindow* pWindow = s.window()->windowHandle();
    ASSERT_NE(pWindow, nullptr);
    QTest::keyClick(pWindow, key, mods);
}

void Keys(CZaiElemDialog& s, const char* pszKeys)
{
    QWindow* pWindow = s.window()->windowHandle();
    ASSERT_NE(pWindow, nullptr);
    for (const char* p = pszKeys; *p; ++p)
        QTest::keyClick(pWindow, *p);
}

// What the data file holds for a variable: its value's text, or "(none)".
std::string StoredOf(const std::map<QString, QString>& stored, const char* pszName)
{
    const auto it = stored.find(QString::fromLatin1(pszName));
    return it == stored.end() ? std::string("(none)") : it->second.toStdString();
}

// The screen's yes/no buttons: the first answer's, then the second's.
QList<CZaiPictButton*> YesNoButtons(CZaiElemDialog& s)
{
    return s.findChildren<CZaiPictButton*>();
}

// The data page's question, with the page of its response type set as the test says.
struct Question
{
    const char* name;
    int iType;
    std::function<void(QWidget* pView)> page = {};
};

// The time page: hours and minutes on a 12-hour clock.
void TwelveHourTime(QWidget* pView)
{
    QWidget* pPage = PageOf(Sheet(pView), "CPageRespTime");
    ASSERT_NE(pPage, nullptr);
    // The second choice of each group: hour and minutes, and a 12-hour clock.
    for (const char* pszGroup : { "Components", "Format for hour" }) {
        auto* pGroup = Find<QGroupBox>(pPage, pszGroup);
        ASSERT_NE(pGroup, nullptr);
        const QList<QRadioButton*> radios = pGroup->findChildren<QRadioButton*>();
        ASSERT_GE(radios.size(), 2) << pszGroup;
        ASSERT_NO_FATAL_FAILURE(Choose(radios[1]));
    }
}

// A pattern of its own: three digits, a dash and two more.
void PhonePattern(QWidget* pView)
{
    QWidget* pPage = PageOf(Sheet(pView), "CPageRespPattern");
    ASSERT_NE(pPage, nullptr);
    ASSERT_NO_FATAL_FAILURE(Choose(Find<QRadioButton>(pPage, "Custom:")));
    Type(Find<QLineEdit>(pPage, "Custom pattern:"), QStringLiteral("###-##"));
}

// A scale of seven points with long anchors and no numbers shown, its anchors above the track or beyond
// its ends.
std::function<void(QWidget*)> Scale(bool bOutside, bool bVertical = false)
{
    return [bOutside, bVertical](QWidget* pView) {
        QWidget* pPage = PageOf(Sheet(pView), "CPageRespScale");
        ASSERT_NE(pPage, nullptr);
        Find<QSpinBox>(pPage, "Number of scale points:")->setValue(7);
        Find<QSpinBox>(pPage, "Low Value")->setValue(1);
        Type(Find<QLineEdit>(pPage, "Low Anchor"), QStringLiteral("Strongly disagree with it"));
        Type(Find<QLineEdit>(pPage, "High Anchor"), QStringLiteral("Strongly agree with it"));
        // Its points would take the page's first special codes.
        for (const char* pszRow : { "Allow Don't Know", "Allow Refused", "Allow Not Applicable" }) {
            auto* pBox = Find<QCheckBox>(pPage, pszRow);
            ASSERT_NE(pBox, nullptr);
            if (pBox->isChecked())
                Click(pBox);
            ASSERT_FALSE(pBox->isChecked()) << pszRow;
        }
        ASSERT_NO_FATAL_FAILURE(
            Choose(Find<QRadioButton>(pPage, bOutside ? "Outside scale" : "Above/right of scale")));
        auto* pVertical = Find<QCheckBox>(pPage, "Vertical scale");
        ASSERT_NE(pVertical, nullptr);
        if (pVertical->isChecked() != bVertical)
            Click(pVertical);
        ASSERT_EQ(pVertical->isChecked(), bVertical);
        auto* pList = Find<QComboBox>(pPage, "Show numeric values");
        ASSERT_NE(pList, nullptr);
        const int i = pList->findText(QStringLiteral("None"));
        ASSERT_GE(i, 0);
        pList->setCurrentIndex(i);
        emit pList->activated(i);
    };
}

class ScreenKeys : public AuthorTest
{
protected:
    void MakeAndBuild(const std::vector<Question>& questions);
    // One interview on the real screen, each item answered by its action; the values stored by variable.
    std::map<QString, QString> Interview(const std::vector<screentest::Action>& actions);
};

void ScreenKeys::MakeAndBuild(const std::vector<Question>& questions)
{
    {
        std::unique_ptr<CVekApp> pApp;
        CVekFrame* pFrame = nullptr;
        ASSERT_NO_FATAL_FAILURE(NewSpecification(pApp, Path("Keys.VEK"), pFrame));
        CMainFrame* pMain = pApp->GetFrame();
        for (const Question& q : questions) {
            SCOPED_TRACE(q.name);
            ASSERT_NO_FATAL_FAILURE(InsertElement(pFrame, "Data", [&](QWidget* pView) {
                FillQuestion(pView, QStringLiteral("Question %1?").arg(QLatin1String(q.name)),
                    QString::fromLatin1(q.name), q.iType);
                if (q.page)
                    q.page(pView);
            }));
        }
        vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
        VEK_WAIT_TRUE(!pFrame->GetDocument()->IsModified()) << m_prompt.All().toStdString();
    }
    CVekDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("Keys.VEK"), false)) << m_prompt.All().toStdString();
    buildtest::TestBuildHost host;
    host.strAnswerPath = Path("Keys.MUR");
    CBuildAI build(doc, host);
    ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
        << (host.errors.empty() ? std::string() : host.errors.front().second.toStdString());
}

std::map<QString, QString> ScreenKeys::Interview(const std::vector<screentest::Action>& actions)
{
    std::map<QString, QString> stored;
    screentest::ScreenHost screens;
    zaitest::ManualClock clock;
    auto pZai = std::make_unique<CZaiInt>(&screens, clock.Make());
    const QString strBase = Path("Keys");
    if (!pZai->OpenInterview(strBase, QStringLiteral(".MUR"), strBase + QStringLiteral("_MUR"), false)
        || !pZai->CreateScreen()) {
        ADD_FAILURE() << m_prompt.All().toStdString();
        return stored;
    }
    for (const screentest::Action& a : actions)
        screens.pScript->actions.push_back(a);
    pZai->ProcessItems();
    EXPECT_EQ(pZai->GetEndCode(), ZAI_END_COMPLETED) << m_prompt.All().toStdString();
    EXPECT_EQ(screens.pScript->nOverrun, 0) << m_prompt.All().toStdString();
    EXPECT_TRUE(screens.pScript->actions.empty()) << screens.pScript->actions.size() << " left";
    std::map<UINT, QString> names;
    for (UINT v = 0; v < pZai->GetDict().GetVarCount(); ++v)
        if (const CVekVar* pVar = pZai->GetDict().GetVarInfo(v))
            names[v] = pVar->m_strName;
    const QString strArn = SaveInterview(*pZai);
    pZai.reset();
    if (strArn.isEmpty()) {
        ADD_FAILURE() << "no data file written";
        return stored;
    }
    CIntDoc reader;
    reader.SetDataKind(DATAKIND_AUTOMATED);
    EXPECT_TRUE(reader.OnOpenDocument(strArn));
    CVekIntData* pData = reader.GetIntCount() == 1 ? reader.GetInterview(0) : nullptr;
    if (!pData) {
        ADD_FAILURE() << "no interview in " << strArn.toStdString();
        return stored;
    }
    for (const auto& [v, strName] : names)
        if (const CVekValue* pValue = pData->GetVarData(v))
            stored[strName] = pValue->IsValueSet() ? pValue->m_strDisp : QString();
    return stored;
}

// Yes/no questions left as their page offers them take the letters their buttons show, typed or with Alt,
// straight after a number typed on the screen before; a number typed after them reaches its entry whole.
TEST_F(ScreenKeys, YesNoButtonsTakeTheKeysTheyShowAfterANumberScreen)
{
    ASSERT_NO_FATAL_FAILURE(MakeAndBuild({ { "SUBJECT", RT_NUMBER }, { "AGREE", RT_YESNO },
        { "COUNT", RT_NUMBER }, { "LIKES", RT_YESNO }, { "HOURS", RT_NUMBER }, { "OWNS", RT_YESNO } }));
    const auto number = [](const char* pszKeys) {
        return [pszKeys](CZaiElemDialog& s) {
            ASSERT_NE(s.NumberEntry(), nullptr);
            ASSERT_NO_FATAL_FAILURE(Keys(s, pszKeys));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        };
    };
    const auto yesNo = [](Qt::Key key, Qt::KeyboardModifiers mods) {
        return [key, mods](CZaiElemDialog& s) {
            ASSERT_EQ(YesNoButtons(s).size(), 2);
            ASSERT_NO_FATAL_FAILURE(Press(s, key, mods));
            // A mnemonic presses its button the way a click does, a moment later.
            VEK_WAIT_TRUE(s.IsStopped()) << "the key did not answer";
        };
    };
    const std::map<QString, QString> stored = Interview({ number("7"), yesNo(Qt::Key_Y, {}), number("42"),
        yesNo(Qt::Key_N, {}), number("15"), yesNo(Qt::Key_N, Qt::AltModifier) });
    const std::map<QString, QString> expected { { "SUBJECT", "7" }, { "AGREE", "Yes" }, { "COUNT", "42" },
        { "LIKES", "No" }, { "HOURS", "15" }, { "OWNS", "No" } };
    for (const auto& [strName, strValue] : expected)
        EXPECT_EQ(StoredOf(stored, strName.toLatin1().constData()), strValue.toStdString())
            << strName.toStdString();
}

// The key letters of a control file's two-button answers, in item order: first answer's then second's.
std::vector<QString> ButtonKeys(const QString& strMur)
{
    std::vector<QString> keys;
    CZicDoc zic;
    EXPECT_TRUE(zic.OnOpenDocument(strMur, true)) << strMur.toStdString();
    for (UINT i = 0; i < zic.GetRowCount(); ++i) {
        const std::unique_ptr<CBlockItems> pItem = zic.ReadItem(i, false);
        const auto* pData = dynamic_cast<const CZicDataItems*>(pItem.get());
        const auto* pButtons
            = pData ? dynamic_cast<const CZicButtonItems*>(pData->GetResponseItems()) : nullptr;
        if (pButtons)
            keys.push_back(QString(pButtons->m_Buttons[0].chKey) + pButtons->m_Buttons[1].chKey);
    }
    return keys;
}

// The keys the Standard Codes page shows for the sheet's language: yes, no, male, female.
QString StandardKeysShown(COptsDataSheet* pSheet)
{
    QString strKeys;
    COptsPage* pPage = pSheet->PageByTitle(QStringLiteral("Standard Codes"));
    EXPECT_NE(pPage, nullptr);
    for (int k = 0; pPage && k < 4; ++k) {
        auto* pKey = pPage->findChild<QLineEdit*>(QStringLiteral("buttonKey%1").arg(k));
        EXPECT_NE(pKey, nullptr) << k;
        strKeys += pKey ? pKey->text() : QStringLiteral("?");
    }
    return strKeys;
}

// A new specification keys its standard answers Y, N, M and F, as their pictures show, and so does a language
// added to it, until its author sets other keys on the Standard Codes page; the control file of each language
// carries the keys of its yes/no and gender questions, those made before the language came and after.
TEST_F(ScreenKeys, NewSpecificationAndAnAddedLanguageKeyTheStandardAnswersAsTheirPicturesShow)
{
    constexpr DWORD kFrench = 0x040C;
    std::unique_ptr<CVekApp> pApp;
    CVekFrame* pFrame = nullptr;
    ASSERT_NO_FATAL_FAILURE(NewSpecification(pApp, Path("Keys.VEK"), pFrame));
    CMainFrame* pMain = pApp->GetFrame();
    CVekDoc& doc = *pFrame->GetDocument();
    // A menu command whose dialog `act` answers; the command runs from the event loop.
    const auto command = [&]<class D>(UINT nID, std::function<void(D*)> act) {
        bool bDone = false;
        WhenModal<D>(pMain, [&bDone, act](D* p) {
            act(p);
            bDone = true;
        });
        pMain->OnIdleUpdateCmdUI();
        QAction* pAction = vektest::FindAction(pMain->GetDocumentMenu(), nID);
        ASSERT_NE(pAction, nullptr) << nID;
        ASSERT_TRUE(pAction->isEnabled()) << nID;
        pAction->trigger();
        VEK_WAIT_TRUE(bDone) << nID;
    };
    const auto question = [&](const char* pszName, int iType) {
        SCOPED_TRACE(pszName);
        InsertElement(pFrame, "Data", [&](QWidget* pView) {
            FillQuestion(pView, QStringLiteral("Question %1?").arg(QLatin1String(pszName)),
                QString::fromLatin1(pszName), iType);
        });
    };
    // The language chosen in the main window's language box.
    const auto language = [&](DWORD dwLCID) {
        pMain->SetLCID(dwLCID);
        pMain->SetLanguage(pMain->GetLanguageBox()->currentIndex());
        ASSERT_EQ(doc.GetLCID(), dwLCID);
    };
    // The question of the row in the current language, typed on its data page.
    const auto translate = [&](UINT nRow) {
        SCOPED_TRACE(nRow);
        ASSERT_TRUE(doc.ChangeSelectionToRow(nRow, false, false));
        pFrame->SwitchToElementView();
        VEK_WAIT_TRUE(pFrame->IsShowingElementView());
        QWidget* pPage = PageOf(Sheet(pFrame->GetElementView()), "CPageData");
        ASSERT_NE(pPage, nullptr);
        Type(Find<QTextEdit>(pPage, "Text of Question:"), QStringLiteral("Question %1 ?").arg(nRow));
        Click(pFrame->GetElementView()->findChild<QPushButton*>(QStringLiteral("1")));
        VEK_WAIT_TRUE(!pFrame->IsShowingElementView()) << m_prompt.All().toStdString();
    };

    QString strShown;
    ASSERT_NO_FATAL_FAILURE(
        command.operator()<COptsDataSheet>(COptionCommands::ID_OPTIONS_DATA, [&strShown](COptsDataSheet* p) {
            strShown = StandardKeysShown(p);
            p->reject();
        }));
    EXPECT_EQ(strShown, QStringLiteral("YNMF"));
    ASSERT_NO_FATAL_FAILURE(question("SUBJECT", RT_NUMBER));
    ASSERT_NO_FATAL_FAILURE(question("AGREE", RT_YESNO));
    ASSERT_NO_FATAL_FAILURE(question("SEX", RT_GENDER));

    ASSERT_NO_FATAL_FAILURE(
        command.operator()<CDlgNewLang>(COptionCommands::ID_LANGUAGE_ADD, [](CDlgNewLang* p) {
            for (int i = 0; i < p->List()->count(); ++i)
                if (p->List()->item(i)->data(Qt::UserRole).toUInt() == kFrench)
                    p->List()->setCurrentRow(i);
            if (!p->List()->currentItem()) {
                ADD_FAILURE() << "French is not offered";
                p->reject();
                return;
            }
            p->accept();
        }));
    VEK_WAIT_TRUE(doc.GetLanguages().size() == 2u);
    ASSERT_EQ(doc.GetLCID(), kFrench);
    // In French the author keys yes by the letter of "Oui".
    strShown.clear();
    ASSERT_NO_FATAL_FAILURE(
        command.operator()<COptsDataSheet>(COptionCommands::ID_OPTIONS_DATA, [&strShown](COptsDataSheet* p) {
            strShown = StandardKeysShown(p);
            Type(p->PageByTitle(QStringLiteral("Standard Codes"))
                     ->findChild<QLineEdit*>(QStringLiteral("buttonKey0")),
                QStringLiteral("O"));
            p->accept();
        }));
    VEK_WAIT_TRUE(doc.GetOptions().m_arrKeys[0] == QStringLiteral("YO"));
    EXPECT_EQ(strShown, QStringLiteral("YNMF"));
    // The questions made before French came get their French texts on their pages.
    for (UINT nRow = 0; nRow < 3; ++nRow)
        ASSERT_NO_FATAL_FAILURE(translate(nRow));
    ASSERT_NO_FATAL_FAILURE(question("LIKES", RT_YESNO));
    ASSERT_NO_FATAL_FAILURE(language(kEnglish));
    ASSERT_NO_FATAL_FAILURE(translate(3));
    vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!doc.IsModified()) << m_prompt.All().toStdString();

    for (const auto& [dwLCID, keys] : std::vector<std::pair<DWORD, std::vector<QString>>> {
             { kFrench, { "ON", "MF", "ON" } }, { kEnglish, { "YN", "MF", "YN" } } }) {
        SCOPED_TRACE(dwLCID);
        ASSERT_NO_FATAL_FAILURE(language(dwLCID));
        buildtest::TestBuildHost host;
        host.strAnswerPath = Path(dwLCID == kFrench ? "KeysFr.MUR" : "KeysEn.MUR");
        CBuildAI build(doc, host);
        ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
            << (host.errors.empty() ? std::string() : host.errors.front().second.toStdString());
        EXPECT_EQ(ButtonKeys(host.strAnswerPath), keys);
    }
}

} // namespace

// Return in a pattern's field goes on to the next question once the pattern is filled, as it does in every
// other entry; with slots still empty it keeps the question and says why.
TEST_F(ScreenKeys, ReturnInAPatternGoesOnToTheNextQuestion)
{
    ASSERT_NO_FATAL_FAILURE(MakeAndBuild(
        { { "SUBJECT", RT_NUMBER }, { "CODE", RT_PATTERN, PhonePattern }, { "COUNT", RT_NUMBER } }));
    const qsizetype nSaid = m_prompt.texts.size();
    const std::map<QString, QString> stored = Interview({
        [](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(Keys(s, "7"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        },
        [](CZaiElemDialog& s) {
            ASSERT_NE(s.PatternGroup(), nullptr);
            EXPECT_EQ(s.window()->focusWidget(), s.PatternGroup()->Field());
            ASSERT_NO_FATAL_FAILURE(Keys(s, "1234"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
            EXPECT_FALSE(s.IsStopped()) << "a pattern with an empty slot was taken";
        },
        [](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(Keys(s, "5"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
            EXPECT_TRUE(s.IsStopped()) << "Return kept the pattern";
        },
        [](CZaiElemDialog& s) {
            ASSERT_NE(s.NumberEntry(), nullptr);
            ASSERT_NO_FATAL_FAILURE(Keys(s, "3"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        },
    });
    EXPECT_EQ(StoredOf(stored, "CODE"), "123-45");
    EXPECT_EQ(StoredOf(stored, "COUNT"), "3");
    // The refused Return said why.
    EXPECT_EQ(m_prompt.texts.size() - nSaid, 1) << m_prompt.All().toStdString();
}

// Scales with long anchors on a 1024x768 screen: every anchor is drawn whole inside its scale, beyond the
// track's ends or above them, and the scale inside the window. A scale that shows no numbers shows none in
// the point chosen either, when it is shown again after Back.
TEST_F(ScreenKeys, ScaleAnchorsFitTheWindowAndNoNumberShowsWhereNoneAreShown)
{
    ASSERT_NO_FATAL_FAILURE(MakeAndBuild({ { "SUBJECT", RT_NUMBER }, { "SAT", RT_SCALE, Scale(false) },
        { "TRUST", RT_SCALE, Scale(true) }, { "CALM", RT_SCALE, Scale(false, true) },
        { "EASE", RT_SCALE, Scale(true, true) }, { "COUNT", RT_NUMBER } }));
    const auto anchorsInside = [](CZaiElemDialog& s, const char* pszShot) {
        auto* pGroup = s.findChild<CZaiScaleGroup*>();
        ASSERT_NE(pGroup, nullptr);
        fitscreen::Shot(&s, QString::fromLatin1(pszShot));
        EXPECT_TRUE(s.rect().contains(QRect(pGroup->mapTo(&s, QPoint(0, 0)), pGroup->size())));
        for (std::size_t i = 0; i < 2; ++i) {
            const QRect rc = pGroup->PointLabelRect(i);
            ASSERT_FALSE(rc.isNull()) << "anchor " << i;
            EXPECT_TRUE(pGroup->rect().contains(rc))
                << pszShot << " anchor " << i << " at " << rc.x() << "," << rc.y() << " " << rc.width() << "x"
                << rc.height() << " in " << pGroup->width() << "x" << pGroup->height();
        }
        EXPECT_FALSE(pGroup->PointLabelRect(0).intersects(pGroup->PointLabelRect(1)));
        EXPECT_FALSE(pGroup->Channel()->geometry().intersects(pGroup->PointLabelRect(0)));
        EXPECT_FALSE(pGroup->Channel()->geometry().intersects(pGroup->PointLabelRect(1)));
    };
    const auto click = [](CZaiElemDialog& s, int nCell) {
        auto* pGroup = s.findChild<CZaiScaleGroup*>();
        ASSERT_NE(pGroup, nullptr);
        QTest::mouseClick(pGroup->Channel(), Qt::LeftButton, {}, pGroup->Channel()->CellRect(nCell).center());
    };
    const std::map<QString, QString> stored = Interview({
        [](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(Keys(s, "7"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        },
        [&](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(anchorsInside(s, "scale-above"));
            ASSERT_NO_FATAL_FAILURE(click(s, 1));
        },
        [&](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(anchorsInside(s, "scale-outside"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_PageUp));
        },
        // Back on the first scale: its point is marked, without a number.
        [&](CZaiElemDialog& s) {
            auto* pGroup = s.findChild<CZaiScaleGroup*>();
            ASSERT_NE(pGroup, nullptr);
            EXPECT_EQ(pGroup->Position(), 1);
            EXPECT_EQ(pGroup->Channel()->MarkerText().toStdString(), "");
            fitscreen::Shot(&s, QStringLiteral("scale-back"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_PageDown));
        },
        [&](CZaiElemDialog& s) { ASSERT_NO_FATAL_FAILURE(click(s, 5)); },
        [&](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(anchorsInside(s, "scale-vertical-right"));
            ASSERT_NO_FATAL_FAILURE(click(s, 0));
        },
        [&](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(anchorsInside(s, "scale-vertical-outside"));
            ASSERT_NO_FATAL_FAILURE(click(s, 6));
        },
        [](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(Keys(s, "3"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        },
    });
    EXPECT_EQ(StoredOf(stored, "SAT"), "2");
    EXPECT_EQ(StoredOf(stored, "TRUST"), "6");
    EXPECT_EQ(StoredOf(stored, "CALM"), "1");
    EXPECT_EQ(StoredOf(stored, "EASE"), "7");
}

// An hour on a 12-hour clock typed as a person types it: its digits, the designator the field shows beside
// them changed with a letter. An hour past the clock's is refused with a message naming its hours.
TEST_F(ScreenKeys, TwelveHourTimeTakesTheHourWithTheDesignatorItShows)
{
    ASSERT_NO_FATAL_FAILURE(MakeAndBuild(
        { { "SUBJECT", RT_NUMBER }, { "WAKE", RT_TIME, TwelveHourTime }, { "COUNT", RT_NUMBER } }));
    const qsizetype nSaid = m_prompt.texts.size();
    const std::map<QString, QString> stored = Interview({
        [](CZaiElemDialog& s) {
            ASSERT_NO_FATAL_FAILURE(Keys(s, "7"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        },
        [&](CZaiElemDialog& s) {
            const ZaiSpinControls& spin = s.SpinControls();
            ASSERT_EQ(spin.rows.size(), 2u);
            ASSERT_EQ(s.window()->focusWidget(), spin.rows[0].pField);
            ASSERT_NO_FATAL_FAILURE(Keys(s, "13"));
            EXPECT_EQ(spin.rows[0].pField->text().toStdString(), "13 AM");
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
            EXPECT_FALSE(s.IsStopped());
            ASSERT_EQ(m_prompt.texts.size() - nSaid, 1);
            EXPECT_TRUE(m_prompt.texts.back().contains(QStringLiteral("1 to 12")))
                << m_prompt.All().toStdString();
            // The refused hour is selected: what is typed now takes its place.
            ASSERT_NO_FATAL_FAILURE(Keys(s, "7"));
            EXPECT_EQ(spin.rows[0].pField->text().toStdString(), "7 AM");
            ASSERT_NO_FATAL_FAILURE(Keys(s, "p"));
            EXPECT_EQ(spin.rows[0].pField->text().toStdString(), "7 PM");
            fitscreen::Shot(&s, QStringLiteral("twelve-hour"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Tab));
            ASSERT_EQ(s.window()->focusWidget(), spin.rows[1].pField);
            ASSERT_NO_FATAL_FAILURE(Keys(s, "30"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
            EXPECT_TRUE(s.IsStopped()) << m_prompt.All().toStdString();
        },
        [](CZaiElemDialog& s) {
            ASSERT_NE(s.NumberEntry(), nullptr);
            ASSERT_NO_FATAL_FAILURE(Keys(s, "3"));
            ASSERT_NO_FATAL_FAILURE(Press(s, Qt::Key_Return));
        },
    });
    EXPECT_EQ(StoredOf(stored, "WAKE"), "7:30:00 PM");
}
