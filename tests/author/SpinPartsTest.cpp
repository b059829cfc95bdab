// Dates, times and time spans made on their Response Set pages as an author makes them: every allowed-missing
// part of a date and a time, and a span of every combination of units the page takes, each with its own
// choice of units that may be missing. The specification validates, the Build menu makes the three control
// files, and each program answers every question through its own controls: the interview programs' spin rows
// and keypad on the real question screen, the entry program's fields. Every part is answered once with its
// own value, once left empty wherever it may be (and where it may not, the program says so), and every answer
// is read back from the data files, from the data-to-text utility's text and, through a warehouse, from the
// SPSS export; both codebooks describe each question and its parts as its page set them.
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "designer/build/BuildDE.h"
#include "designer/build/Validator.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/PageInstall.h"
#include "designer/products/ProductCommands.h"
#include "designer/products/ProductStrings.h"
#include "designer/products/tests/CsvRows.h"
#include "designer/products/ui/ProductInstall.h"
#include "designer/settings/BuildSheet.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekViews.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicItems.h"
#include "interview/engine/ZicSpinItems.h"
#include "interview/ui/ZaiAudioMsg.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiSpinRow.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/tests/ScreenRunSupport.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/Shell.h"
#include "platform/ui/Speech.h"
#include "tests/author/AuthorDriver.h"
#include "tests/author/EntryForm.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/TestSupport.h"
#include "testsupport/Wait.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"
#include "xal/XalDoc.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTime>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace authortest;

// A part of an answer in the order of its value (year, month, day; hours, minutes, seconds; the span's
// units).
struct Part
{
    LONG lValue; // what is typed
    LONG lMissing = -1; // what an empty part stores; -1: it must be answered
};

// One question of the table.
struct Case
{
    QString strVar;
    int iType = RT_SPAN;
    std::vector<int> units; // spans: the units in use
    std::vector<Part> parts;
    std::function<void(QWidget*)> fill; // what the author does on the Response Set page
    bool bKeypad = false; // the self-interview asks the parts one by one on keypads
};

// The label an author gives a question's variable.
QString VarLabel(const QString& strVar)
{
    return QStringLiteral("Label of %1").arg(strVar);
}

// How an interview answers: every part typed, every part that may be left empty left empty, or only the
// first of them left empty.
enum class Empty { None, All, First };

// Which parts an interview leaves empty.
std::vector<bool> EmptyParts(const Case& c, Empty e)
{
    std::vector<bool> out(c.parts.size(), false);
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
        if (c.parts[i].lMissing < 0 || e == Empty::None)
            continue;
        out[i] = true;
        if (e == Empty::First)
            break;
    }
    return out;
}

// The values the parts take in an interview.
std::vector<LONG> PartValues(const Case& c, Empty e)
{
    const std::vector<bool> empty = EmptyParts(c, e);
    std::vector<LONG> out;
    for (std::size_t i = 0; i < c.parts.size(); ++i)
        out.push_back(empty[i] ? c.parts[i].lMissing : c.parts[i].lValue);
    return out;
}

// Seconds in a unit, by the factors between neighbouring units: 12 months a year, 4.3482 weeks a month,
// 7 days a week, 24 hours, 60 minutes, 60 seconds.
double SecondsIn(int iUnit)
{
    static const double kSeconds[]
        = { 12 * 4.3482 * 7 * 86400.0, 4.3482 * 7 * 86400.0, 7 * 86400.0, 86400.0, 3600.0, 60.0, 1.0 };
    return kSeconds[iUnit];
}

// The whole answer the parts make: a day number, seconds of the day, or the span counted in its shortest
// unit, rounded.
LONG WholeValue(const Case& c, const std::vector<LONG>& v)
{
    if (c.iType == RT_DATE) {
        const QDate date = v.size() == 3 ? QDate(int(v[0]), int(v[1]), int(v[2]))
                                         : QDate(int(v[0]), int(v[1]), 1).addMonths(1).addDays(-1);
        return static_cast<LONG>(QDate(1899, 12, 30).daysTo(date));
    }
    if (c.iType == RT_TIME)
        return v[0] * 3600 + v[1] * 60 + (v.size() == 3 ? v[2] : 0);
    double dSeconds = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        dSeconds += v[i] * SecondsIn(c.units[i]);
    return static_cast<LONG>(std::floor(dSeconds / SecondsIn(c.units.back()) + 0.5));
}

// A span's own total in its value unit before the count is rounded, as the data-to-text utility and the
// exports give it.
double SpanTotal(const Case& c, const std::vector<LONG>& v)
{
    double dSeconds = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        dSeconds += v[i] * SecondsIn(c.units[i]);
    return dSeconds / SecondsIn(c.units.back());
}

QWidget* ShowPage(QWidget* pView, const char* pszClass)
{
    auto* pSheet = qobject_cast<CBlockSheetView*>(pView);
    for (int i = 0; pSheet && i < pSheet->GetPageCount(); ++i) {
        if (pSheet->GetPage(i)->objectName() == QLatin1String(pszClass)) {
            pSheet->SetActivePage(i);
            QCoreApplication::processEvents();
            return pSheet->GetPage(i);
        }
    }
    ADD_FAILURE() << pszClass;
    return nullptr;
}

// A check box or radio button set as the author clicks it, on its indicator.
void SetChecked(QAbstractButton* p, bool bChecked)
{
    ASSERT_NE(p, nullptr);
    if (p->isChecked() == bChecked)
        return;
    ASSERT_TRUE(p->isEnabled()) << p->objectName().toStdString();
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(6, p->height() / 2));
    ASSERT_EQ(p->isChecked(), bChecked) << p->objectName().toStdString();
}

QRadioButton* Radio(QWidget* pPage, const char* pszGroup, int n)
{
    auto* pGroup = Find<QGroupBox>(pPage, pszGroup);
    const QList<QRadioButton*> radios
        = pGroup ? pGroup->findChildren<QRadioButton*>() : QList<QRadioButton*>();
    return n < radios.size() ? radios[n] : nullptr;
}

// The page's own special answers are left off: a span's range here runs past their codes.
void NoSpecials(QWidget* pPage)
{
    for (const char* psz : { "Allow Don't Know", "Allow Refused", "Allow Not Applicable" })
        SetChecked(Find<QCheckBox>(pPage, psz), false);
}

const char* const kUnitNames[] = { "Years", "Months", "Weeks", "Days", "Hours", "Minutes", "Seconds" };
const LONG kUnitValues[] = { 2, 5, 2, 4, 6, 7, 8 };
const LONG kUnitCodes[] = { -1, 11, 3, 30, 23, 45, 50 };

// A span of the given units; unit k after the first may be missing when bit k - 1 of nMissing is set.
Case SpanCase(int nIndex, const std::vector<int>& units, unsigned nMissing)
{
    Case c;
    c.strVar = QStringLiteral("P%1").arg(nIndex);
    c.units = units;
    for (std::size_t k = 0; k < units.size(); ++k) {
        const bool bMissing = k > 0 && (nMissing & (1u << (k - 1))) != 0;
        c.parts.push_back(
            { units.size() == 1 ? 42 : kUnitValues[units[k]], bMissing ? kUnitCodes[units[k]] : -1 });
    }
    c.fill = [c](QWidget* pView) {
        QWidget* pPage = ShowPage(pView, "CPageRespSpan");
        ASSERT_NE(pPage, nullptr);
        std::vector<bool> used(7, false);
        for (int u : c.units)
            used[static_cast<std::size_t>(u)] = true;
        // Units come on before others go off: the page never holds none.
        for (int u = 0; u < 7; ++u)
            if (used[static_cast<std::size_t>(u)])
                SetChecked(Find<QCheckBox>(pPage, kUnitNames[u]), true);
        for (int u = 0; u < 7; ++u)
            if (!used[static_cast<std::size_t>(u)])
                SetChecked(Find<QCheckBox>(pPage, kUnitNames[u]), false);
        for (std::size_t k = 1; k < c.units.size(); ++k) {
            const QString strUnit = QString::fromLatin1(kUnitNames[c.units[k]]);
            const bool bMissing = c.parts[k].lMissing >= 0;
            auto* pBox = pPage->findChild<QCheckBox*>(QStringLiteral("Missing ") + strUnit);
            SetChecked(pBox, bMissing);
            if (bMissing)
                Type(pPage->findChild<QLineEdit*>(strUnit + QStringLiteral(" code:")),
                    QString::number(c.parts[k].lMissing));
        }
        SetChecked(pPage->findChild<QRadioButton*>(QString::fromLatin1(kUnitNames[c.units.back()])), true);
        Type(Find<QLineEdit>(pPage, "Minimum:"), QStringLiteral("0"));
        Type(Find<QLineEdit>(pPage, "Maximum:"), QStringLiteral("99999999"));
        NoSpecials(pPage);
    };
    return c;
}

// Dates and times: a date or time entered in full, with each part the page lets be missing; with "Use keypad
// for ACASI" the self-interview asks for the parts one by one on keypads (their names end in K).
std::vector<Case> DateAndTimeCases(bool bKeypad)
{
    std::vector<Case> out;
    const QString strSuffix = bKeypad ? QStringLiteral("K") : QString();
    const auto date = [&](const char* pszVar, int iComponents, LONG lMonth, LONG lDay) {
        Case c;
        c.strVar = QString::fromLatin1(pszVar) + strSuffix;
        c.bKeypad = bKeypad;
        c.iType = RT_DATE;
        c.parts = { { 2001 }, { 5, lMonth } };
        if (iComponents == 0)
            c.parts.push_back({ 17, lDay });
        c.fill = [=](QWidget* pView) {
            QWidget* pPage = ShowPage(pView, "CPageRespDate");
            ASSERT_NE(pPage, nullptr);
            SetChecked(Radio(pPage, "Components", iComponents), true);
            NoSpecials(pPage);
            SetChecked(Find<QCheckBox>(pPage, "Use keypad for ACASI"), bKeypad);
            SetChecked(Find<QCheckBox>(pPage, "Allow Missing Month"), lMonth >= 0);
            if (lMonth >= 0)
                Type(Find<QLineEdit>(pPage, "Month:"), QString::number(lMonth));
            if (iComponents == 0 && lMonth < 0)
                SetChecked(Find<QCheckBox>(pPage, "Allow Missing Day"), lDay >= 0);
            if (lDay >= 0)
                Type(Find<QLineEdit>(pPage, "Day:"), QString::number(lDay));
        };
        out.push_back(c);
    };
    date("DATE", 0, -1, -1);
    date("DAYGONE", 0, -1, 15);
    date("MONGONE", 0, 6, 20);
    date("YMGONE", 1, 7, -1);
    const auto time = [&](const char* pszVar, int iComponents, LONG lMinutes, LONG lSeconds) {
        Case c;
        c.strVar = QString::fromLatin1(pszVar) + strSuffix;
        c.bKeypad = bKeypad;
        c.iType = RT_TIME;
        c.parts = { { 10 }, { 25, lMinutes } };
        if (iComponents == 0)
            c.parts.push_back({ 41, lSeconds });
        c.fill = [=](QWidget* pView) {
            QWidget* pPage = ShowPage(pView, "CPageRespTime");
            ASSERT_NE(pPage, nullptr);
            SetChecked(Radio(pPage, "Components", iComponents), true);
            NoSpecials(pPage);
            SetChecked(Find<QCheckBox>(pPage, "Use keypad for ACASI"), bKeypad);
            SetChecked(Find<QCheckBox>(pPage, "Allow Missing Minutes"), lMinutes >= 0);
            if (lMinutes >= 0)
                Type(Find<QLineEdit>(pPage, "Minutes:"), QString::number(lMinutes));
            if (iComponents == 0 && lMinutes < 0)
                SetChecked(Find<QCheckBox>(pPage, "Allow Missing Seconds"), lSeconds >= 0);
            if (lSeconds >= 0)
                Type(Find<QLineEdit>(pPage, "Seconds:"), QString::number(lSeconds));
        };
        out.push_back(c);
    };
    time("TIME", 0, -1, -1);
    time("SECGONE", 0, -1, 20);
    time("MINGONE", 0, 30, 40);
    time("HMGONE", 1, 30, -1);
    return out;
}

// Every combination of one to three of the seven units, the most the page takes; the units after the first
// that may be missing run through every pattern from one combination to the next.
std::vector<Case> SpanCases()
{
    std::vector<Case> out;
    int nIndex = 0;
    for (unsigned mask = 1; mask < (1u << 7); ++mask) {
        std::vector<int> units;
        for (int u = 0; u < 7; ++u)
            if (mask & (1u << u))
                units.push_back(u);
        if (units.size() > 3)
            continue;
        const unsigned nPatterns = 1u << (units.size() - 1);
        out.push_back(SpanCase(nIndex, units, static_cast<unsigned>(nIndex) % nPatterns));
        ++nIndex;
    }
    return out;
}

constexpr DWORD kEnglish = 0x0409;

// A number typed into an entry: on the keyboard, or on the screen's own keys where the self-interview locks
// the keyboard.
void KeyIn(CZaiElemDialog& s, QWidget* pEntry, const QString& strDigits)
{
    if (!s.IsKeyboardLocked()) {
        QTest::keyClicks(pEntry, strDigits);
        return;
    }
    for (const QChar ch : strDigits) {
        CZaiTextButton* pKey = nullptr;
        for (std::size_t i = ZAI_FIXED_COUNT; i < s.Elements().size() && !pKey; ++i) {
            auto* p = qobject_cast<CZaiTextButton*>(s.Elements()[i].pControl.data());
            if (p && p->GetLabel() == QString(ch))
                pKey = p;
        }
        ASSERT_NE(pKey, nullptr) << QString(ch).toStdString();
        Click(pKey);
    }
}

// A spin part set to a value: typed, or stepped to with its buttons where the keyboard is locked.
void SpinTo(CZaiElemDialog& s, const CZaiSpinRow& row, LONG lValue)
{
    if (!s.IsKeyboardLocked()) {
        QTest::keyClicks(row.pField, QString::number(lValue));
        return;
    }
    for (int n = 0; n < 500; ++n) {
        bool ok = false;
        const LONG lNow = row.pField->text().trimmed().toInt(&ok);
        if (ok && lNow == lValue)
            return;
        const QString strBefore = row.pField->text();
        Click(ok && lNow > lValue ? row.pDown : row.pUp);
        VEK_WAIT_TRUE(row.pField->text() != strBefore);
    }
    ADD_FAILURE() << "never stepped to " << lValue;
}

struct Stored;

// An author who says yes to everything but opening a built codebook in the desktop's viewer.
class AuthorPrompt : public YesPrompt
{
public:
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon icon) override
    {
        if (text == prodstr::Get(343)) {
            texts.append(text);
            return platform::Button::No;
        }
        return YesPrompt::Ask(text, buttons, icon);
    }
};

class SpinParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        InstallElementPages();
        InstallProductCommands();
        platform::Profile::SetRoot(m_dir.filePath(QStringLiteral("profile")));
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
        m_cases = DateAndTimeCases(false);
        for (Case& c : DateAndTimeCases(true))
            m_cases.push_back(std::move(c));
        for (Case& c : SpanCases())
            m_cases.push_back(std::move(c));
    }
    void TearDown() override
    {
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
        CZaiElemDialog::SetSoundServices({});
        CVekFrame::SetProductCommandHooks({});
    }

    QString Path(const QString& strName) const { return m_dir.filePath(strName); }
    void MakeAndBuild();
    void AnswerInterviews(const QString& strControl);
    void KeyInterview();
    void CheckText();
    void CheckSpss();
    void CheckCodebooks();
    void BuildCodebooks(CMainFrame* pMain);
    void CheckStored(const std::map<QString, Stored>& stored, Empty e, const std::string& strWhere);

    QTemporaryDir m_dir;
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
    AuthorPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    platform::FakeShell m_shell;
    platform::ScopedShell m_scopedShell { &m_shell };
    std::vector<Case> m_cases;
    std::vector<std::pair<QString, Empty>> m_arnFiles;
    std::map<QString, std::vector<QString>> m_partNames; // each question's parts' variables
    CNullWhFrame m_whFrame;
    ScopedWhFrame m_useWhFrame { &m_whFrame };
    const std::vector<Empty> m_interviews = { Empty::None, Empty::All, Empty::First };
};

void SpinParts::MakeAndBuild()
{
    auto pApp = std::make_unique<CVekApp>();
    ASSERT_TRUE(pApp->InitInstance({}, false));
    CMainFrame* pMain = pApp->GetFrame();
    AnswerFileDialog(pMain, Path(QStringLiteral("Spin.VEK")));
    vektest::FindAction(pMain->GetEmptyMenu(), ID_FILE_NEW)->trigger();
    VEK_WAIT_TRUE(pMain->GetDocFrames().size() == 1) << m_prompt.All().toStdString();
    CVekFrame* pFrame = pMain->GetActiveDocFrame();
    ASSERT_NE(pFrame, nullptr);
    CVekDoc& doc = *pFrame->GetDocument();

    const auto question = [&](const QString& strVar, int iType, const std::function<void(QWidget*)>& fill) {
        ASSERT_TRUE(doc.ChangeSelectionToRow(doc.GetRowCount() - 1, false, false));
        AnswerNewType(pFrame, "Data");
        pFrame->OnCommand(ID_INSERT_ROW);
        VEK_WAIT_TRUE(pFrame->IsShowingElementView()) << strVar.toStdString();
        QWidget* pView = pFrame->GetElementView();
        QWidget* pData = ShowPage(pView, "CPageData");
        ASSERT_NE(pData, nullptr);
        Type(Find<QTextEdit>(pData, "Text of Question:"), QStringLiteral("Question %1?").arg(strVar));
        Type(Find<QLineEdit>(pData, "Variable Name:"), strVar);
        Type(Find<QLineEdit>(pData, "Variable Label:"), VarLabel(strVar));
        auto* pType = Find<QComboBox>(pData, "Response Type:");
        ASSERT_NE(pType, nullptr);
        pType->setCurrentIndex(iType);
        emit pType->activated(iType);
        if (fill)
            fill(pView);
        Click(pView->findChild<QPushButton*>(QStringLiteral("1")));
        VEK_WAIT_TRUE(!pFrame->IsShowingElementView())
            << strVar.toStdString() << ": " << m_prompt.All().toStdString();
    };
    question(QStringLiteral("SUBJECT"), RT_NUMBER, {});
    bool bFourTried = false;
    for (const Case& c : m_cases) {
        std::function<void(QWidget*)> fill = c.fill;
        if (c.units.size() == 3 && !bFourTried) {
            // A fourth unit is more than the page takes: OK says so and keeps the page.
            bFourTried = true;
            fill = [&, c](QWidget* pView) {
                QWidget* pPage = ShowPage(pView, "CPageRespSpan");
                ASSERT_NE(pPage, nullptr);
                for (int u = 0; u < 4; ++u)
                    SetChecked(Find<QCheckBox>(pPage, kUnitNames[u]), true);
                const qsizetype nSaid = m_prompt.texts.size();
                Click(pView->findChild<QPushButton*>(QStringLiteral("1")));
                VEK_WAIT_TRUE(m_prompt.texts.size() > nSaid);
                EXPECT_TRUE(pFrame->IsShowingElementView());
                c.fill(pView);
            };
        }
        ASSERT_NO_FATAL_FAILURE(question(c.strVar, c.iType, fill));
    }
    EXPECT_TRUE(bFourTried);

    ASSERT_EQ(doc.GetElementCount(), m_cases.size() + 1) << m_prompt.All().toStdString();

    ASSERT_EQ(ValidationErrors(doc), QStringList());
    vektest::FindAction(pMain->GetDocumentMenu(), ID_FILE_SAVE)->trigger();
    VEK_WAIT_TRUE(!doc.IsModified()) << m_prompt.All().toStdString();
    ASSERT_NO_FATAL_FAILURE(BuildControlFiles(pMain, Path(QStringLiteral("Spin.MUR")),
        Path(QStringLiteral("Spin.ELM")), Path(QStringLiteral("Spin.KET")), m_prompt));
    ASSERT_NO_FATAL_FAILURE(BuildCodebooks(pMain));
    doc.SetModifiedFlag(false);
}

// Build > Codebook, once as rich text with the component variables asked for in the save dialog's options,
// and once as a comma-separated code table, chosen by the name's extension.
void SpinParts::BuildCodebooks(CMainFrame* pMain)
{
    for (const QString& strPath :
        { Path(QStringLiteral("Spin Codebook.RTF")), Path(QStringLiteral("Spin Codebook.CSV")) }) {
        SCOPED_TRACE(strPath.toStdString());
        pMain->OnIdleUpdateCmdUI();
        QAction* pBuild = vektest::FindAction(pMain->GetDocumentMenu(), CProductCommands::ID_BUILD_CODEBOOK);
        ASSERT_NE(pBuild, nullptr);
        ASSERT_TRUE(pBuild->isEnabled());
        const bool bFirst = strPath.endsWith(QStringLiteral(".RTF"));
        WhenModal<QFileDialog>(pMain, [strPath, bFirst](QFileDialog* pDlg) {
            if (bFirst) {
                WhenModal<CBuildSheet>(pDlg, [](CBuildSheet* pSheet) {
                    QCheckBox* pParts = nullptr;
                    for (QCheckBox* p : pSheet->findChildren<QCheckBox*>())
                        if (p->text().contains(QStringLiteral("component variables")))
                            pParts = p;
                    ASSERT_NE(pParts, nullptr);
                    SetChecked(pParts, true);
                    Click(pSheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
                });
                Click(pDlg->findChild<QPushButton*>(QStringLiteral("1333")));
            }
            vektest::ChooseFile(pDlg, strPath);
        });
        pBuild->trigger();
        VEK_WAIT_TRUE(QFileInfo::exists(strPath)) << m_prompt.All().toStdString();
    }
}

// The spin parts of a control file's questions, with their flags and the values they store when empty.
std::vector<std::vector<std::pair<DWORD, UINT>>> SpinRecords(const QString& strControl)
{
    std::vector<std::vector<std::pair<DWORD, UINT>>> out;
    CZicDoc zic;
    EXPECT_TRUE(zic.OnOpenDocument(strControl, true)) << strControl.toStdString();
    for (UINT i = 0; i < zic.GetRowCount(); ++i) {
        const std::unique_ptr<CBlockItems> pItem = zic.ReadItem(i, false);
        const auto* pData = dynamic_cast<const CZicDataItems*>(pItem.get());
        const auto* pSpin = pData ? dynamic_cast<const CZicSpinItems*>(pData->GetResponseItems()) : nullptr;
        if (!pSpin)
            continue;
        out.emplace_back();
        for (const ZicSpinPart& part : pSpin->m_Parts)
            out.back().emplace_back(part.dwFlags, part.nValue);
    }
    return out;
}

// What a data file holds for a question: the whole answer and each part's value.
struct Stored
{
    bool bSet = false;
    LONG lWhole = 0;
    std::vector<LONG> parts;
    std::vector<QString> partNames;
};

// The answers of one interview by question, read through the dictionary it was taken with.
std::map<QString, Stored> StoredAnswers(
    CVekVersDict& dict, const std::function<const CVekValue*(UINT)>& value)
{
    std::map<QString, Stored> out;
    for (UINT v = 0; v < dict.GetVarCount(); ++v) {
        const CVekVar* pVar = dict.GetVarInfo(v);
        const CVekValue* pValue = pVar ? value(v) : nullptr;
        if (!pValue)
            continue;
        Stored& s = out[pVar->m_strName];
        s.bSet = pValue->IsValueSet();
        s.lWhole = pValue->m_lData;
        for (UINT nPart : pVar->m_Parts) {
            const CVekValue* pPart = value(nPart);
            s.parts.push_back(pPart && pPart->IsValueSet() ? pPart->m_lData : -999);
            const CVekVar* pPartVar = dict.GetVarInfo(nPart);
            s.partNames.push_back(pPartVar ? pPartVar->m_strName : QString());
        }
    }
    return out;
}

// Each stored answer against the table: the whole answer and each of its parts.
void SpinParts::CheckStored(const std::map<QString, Stored>& stored, Empty e, const std::string& strWhere)
{
    for (const Case& c : m_cases) {
        SCOPED_TRACE(strWhere + " " + c.strVar.toStdString());
        const auto it = stored.find(c.strVar);
        ASSERT_TRUE(it != stored.end());
        const std::vector<LONG> parts = PartValues(c, e);
        EXPECT_TRUE(it->second.bSet);
        EXPECT_EQ(it->second.lWhole, WholeValue(c, parts));
        if (parts.size() > 1) {
            EXPECT_EQ(it->second.parts, parts);
        }
    }
}

void SpinParts::AnswerInterviews(const QString& strControl)
{
    const QString strExt = QLatin1Char('.') + QFileInfo(strControl).suffix();
    const QString strBase
        = QFileInfo(strControl).absolutePath() + QLatin1Char('/') + QFileInfo(strControl).completeBaseName();
    const bool bSelf = strExt.compare(QStringLiteral(".ELM"), Qt::CaseInsensitive) == 0;
    // The self-interview reads each item through a voice that ends when the test says so.
    platform::speech::FakeVoice* pVoice = nullptr;
    if (bSelf) {
        CZaiElemDialog::SetSoundServices({
            [&pVoice] {
                auto p = std::make_unique<platform::speech::FakeVoice>();
                pVoice = p.get();
                return std::unique_ptr<platform::speech::Voice>(std::move(p));
            },
            [] { return std::make_unique<platform::audio::FakeAudioPlayer>(); },
        });
    }
    for (std::size_t nInterview = 0; nInterview < m_interviews.size(); ++nInterview) {
        const Empty e = m_interviews[nInterview];
        SCOPED_TRACE(QStringLiteral("%1 interview %2").arg(strControl).arg(nInterview).toStdString());
        const QString strData
            = strBase + QStringLiteral("_%1_%2").arg(QFileInfo(strControl).suffix()).arg(nInterview);
        screentest::ScreenHost host;
        zaitest::ManualClock clock;
        auto pZai = std::make_unique<CZaiInt>(&host, clock.Make());
        ASSERT_TRUE(pZai->OpenInterview(strBase, strExt, strData, false)) << m_prompt.All().toStdString();
        ASSERT_TRUE(pZai->CreateScreen());
        screentest::Script& script = *host.pScript;
        // A self-interview item shows its answers while it is read and takes them once the reading is over.
        const auto ready = [bSelf, &pVoice](CZaiElemDialog& s) {
            if (!bSelf)
                return;
            VEK_WAIT_TRUE([&] {
                if (pVoice && pVoice->IsSpeaking())
                    pVoice->EndSpeech();
                return !s.IsReadingItem();
            }());
        };
        // Next as the person sees it: shown and enabled.
        const auto next = [](CZaiElemDialog& s) {
            CZaiTextButton* pNext = s.FixedButton(ZAI_FIXED_NEXT);
            ASSERT_NE(pNext, nullptr);
            ASSERT_FALSE(pNext->isHidden());
            ASSERT_TRUE(pNext->isEnabled());
            Click(pNext);
        };
        script.actions.push_back([next, ready](CZaiElemDialog& s) {
            ASSERT_NE(s.NumberEntry(), nullptr);
            ready(s);
            KeyIn(s, s.NumberEntry(), QStringLiteral("7"));
            next(s);
        });
        qsizetype nRefusals = 0;
        // The self-interview says why in its own box, which reads the message and is closed with its button.
        auto pBoxes = std::make_shared<qsizetype>(0);
        auto pLastBox = std::make_shared<QPointer<CZaiAudioMsg>>();
        QTimer boxWatch;
        if (bSelf) {
            boxWatch.setInterval(20);
            QObject::connect(&boxWatch, &QTimer::timeout, [pBoxes, pLastBox, &pVoice] {
                auto* pBox = qobject_cast<CZaiAudioMsg*>(QApplication::activeModalWidget());
                if (!pBox || !pBox->isVisible())
                    return;
                if (pVoice && pVoice->IsSpeaking())
                    pVoice->EndSpeech();
                const QList<QAbstractButton*> buttons = pBox->findChildren<QAbstractButton*>();
                if (buttons.isEmpty() || !buttons.front()->isEnabled())
                    return;
                if (pBox != pLastBox->data())
                    ++*pBoxes;
                *pLastBox = pBox;
                Click(buttons.front());
            });
            boxWatch.start();
        }
        for (const Case& c : m_cases) {
            const std::vector<bool> empty = EmptyParts(c, e);
            if (bSelf && c.bKeypad) {
                // One keypad per part, in the order of the value; the first required part is tried empty
                // first, and the screen refuses it with its message.
                for (std::size_t i = 0; i < c.parts.size(); ++i) {
                    const auto keypad = [c, i, ready](CZaiElemDialog& s) {
                        ASSERT_NE(s.NumberEntry(), nullptr) << c.strVar.toStdString() << " part " << i;
                        EXPECT_TRUE(s.SpinControls().rows.empty());
                        ready(s);
                        s.NumberEntry()->clear();
                    };
                    // A required part is not let go empty: Next is not offered while it is.
                    script.actions.push_back([keypad, next, c, i, bEmpty = empty[i]](CZaiElemDialog& s) {
                        keypad(s);
                        CZaiTextButton* pNext = s.FixedButton(ZAI_FIXED_NEXT);
                        EXPECT_EQ(!pNext->isHidden() && pNext->isEnabled(), c.parts[i].lMissing >= 0)
                            << c.strVar.toStdString() << " part " << i;
                        if (!bEmpty)
                            KeyIn(s, s.NumberEntry(), QString::number(c.parts[i].lValue));
                        next(s);
                    });
                }
                continue;
            }
            const auto answer = [c, empty, next, ready](CZaiElemDialog& s, int nLeaveEmpty) {
                if (c.parts.size() == 1) {
                    ASSERT_NE(s.NumberEntry(), nullptr) << c.strVar.toStdString();
                    ready(s);
                    KeyIn(s, s.NumberEntry(), QString::number(c.parts[0].lValue));
                    next(s);
                    return;
                }
                const ZaiSpinControls& spin = s.SpinControls();
                // Every part's row is on the screen from the start, inside the response area.
                ASSERT_EQ(spin.rows.size(), c.parts.size()) << c.strVar.toStdString();
                for (const CZaiSpinRow& row : spin.rows) {
                    ASSERT_NE(row.pField, nullptr);
                    EXPECT_FALSE(row.pField->isHidden());
                    EXPECT_TRUE(s.Rects().response.contains(row.pField->geometry())) << c.strVar.toStdString();
                }
                ready(s);
                for (std::size_t i = 0; i < c.parts.size(); ++i) {
                    CZaiSpinField* pField = spin.rows[i].pField;
                    if (!s.IsKeyboardLocked())
                        pField->clear();
                    // A part left empty shows nothing: each interview is new, and a refused try left it so.
                    if (empty[i] || static_cast<int>(i) == nLeaveEmpty)
                        EXPECT_TRUE(pField->text().isEmpty()) << c.strVar.toStdString() << " part " << i;
                    else
                        SpinTo(s, spin.rows[i], c.parts[i].lValue);
                }
                // With a required part empty Next may not be offered (nothing typed at all); Enter asks.
                CZaiTextButton* pNext = s.FixedButton(ZAI_FIXED_NEXT);
                if (nLeaveEmpty >= 0 && (pNext->isHidden() || !pNext->isEnabled()))
                    QTest::keyClick(spin.rows.back().pField, Qt::Key_Return);
                else
                    next(s);
            };
            // A part that must be answered is refused while it is empty, and the screen says why. Where the
            // keyboard is locked and nothing else is entered, Next is not offered at all.
            if (e == Empty::First && c.parts.size() > 1) {
                int nRequired = -1;
                bool bOthers = false;
                for (std::size_t i = 0; i < c.parts.size(); ++i)
                    if (c.parts[i].lMissing < 0)
                        nRequired = static_cast<int>(i);
                for (std::size_t i = 0; i < c.parts.size(); ++i)
                    bOthers = bOthers || (!empty[i] && static_cast<int>(i) != nRequired);
                if (!bSelf || bOthers) {
                    script.actions.push_back([answer, nRequired](CZaiElemDialog& s) { answer(s, nRequired); });
                    ++nRefusals;
                }
            }
            script.actions.push_back([answer](CZaiElemDialog& s) { answer(s, -1); });
        }
        const qsizetype nSaid = m_prompt.texts.size();
        pZai->ProcessItems();
        // Every question was shown once, as the script expects, and the interview ended after the last.
        EXPECT_TRUE(script.actions.empty())
            << script.actions.size() << " left: " << m_prompt.All().toStdString();
        EXPECT_EQ(script.nOverrun, 0);
        boxWatch.stop();
        EXPECT_EQ(m_prompt.texts.size() - nSaid + *pBoxes, nRefusals) << m_prompt.All().toStdString();
        const QString strArn = SaveInterview(*pZai);
        ASSERT_FALSE(strArn.isEmpty());
        pZai.reset();

        CIntDoc reader;
        reader.SetDataKind(DATAKIND_AUTOMATED);
        ASSERT_TRUE(reader.OnOpenDocument(strArn));
        ASSERT_EQ(reader.GetIntCount(), 1u);
        CVekIntData* pData = reader.GetInterview(0);
        ASSERT_NE(pData, nullptr);
        ASSERT_NE(pData->GetDict(), nullptr);
        const std::map<QString, Stored> stored
            = StoredAnswers(*pData->GetDict(), [pData](UINT v) { return pData->GetVarData(v); });
        CheckStored(stored, e, strArn.toStdString());
        for (const auto& [strVar, s] : stored)
            m_partNames[strVar] = s.partNames;
        m_arnFiles.push_back({ strArn, e });
    }
    CZaiElemDialog::SetSoundServices({});
}

// The entry program's engine over its form's fields (one per part, in the entry's order): every part keyed
// with its own value. What an empty part of the form keys is the form's to say, and its own tests show it.
void SpinParts::KeyInterview()
{
    const QString strPel = Path(QStringLiteral("Spin.PEL"));
    {
        CKetInt ket;
        ASSERT_TRUE(ket.OpenControlFile(Path(QStringLiteral("Spin.KET"))));
        ket.SetMode(KETMODE_ENTER);
        CPelDoc pel;
        ASSERT_TRUE(pel.OpenDataFile(strPel, KETMODE_ENTER, &ket.GetDict()));
        ASSERT_TRUE(pel.SetUpEncryption(pel.GetDictInUse()));
        ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
        ket.SetDataDoc(&pel);
        EntryForm form(ket);
        ASSERT_TRUE(ket.BuildForm(&form));
        ket.SetStatus();
        std::map<QString, const Case*> byName;
        for (const Case& c : m_cases)
            byName[c.strVar] = &c;
        int nField = ket.RunChecksFrom(0);
        for (int n = 0; n < 1000 && nField >= 0 && nField < form.GetFieldCount(); ++n) {
            const EntryForm::Field f = form.fields[static_cast<std::size_t>(nField)];
            CVekVar* pVar = f.nVar >= 0 ? ket.GetVarInfo(static_cast<UINT>(f.nVar)) : nullptr;
            ASSERT_NE(pVar, nullptr) << nField;
            // The field's part of its question, matched by its variable.
            const CVekVar* pWhole = pVar->GetCombo() ? pVar->GetCombo() : pVar;
            LONG lValue = 7;
            if (const auto it = byName.find(pWhole->m_strName); it != byName.end()) {
                std::size_t i = 0;
                while (i < pWhole->m_Parts.size() && pWhole->m_Parts[i] != pVar->GetIndex())
                    ++i;
                ASSERT_LT(i, it->second->parts.size()) << pVar->m_strName.toStdString();
                lValue = it->second->parts[i].lValue;
            }
            ASSERT_EQ(ket.SetValue(pVar, QString::number(lValue), false, f.bLast), KETSET_STORED)
                << pVar->m_strName.toStdString() << " = " << lValue << ": " << m_prompt.All().toStdString();
            nField = f.bLast ? ket.RunChecks() : nField + 1;
        }
        EXPECT_EQ(nField, form.GetFieldCount());
        ket.StoreStatus();
        ASSERT_TRUE(pel.SaveOnClose());
    }
    CPelDoc pel;
    ASSERT_TRUE(pel.OpenDataFile(strPel, PELMODE_BROWSE, nullptr));
    ASSERT_TRUE(pel.GoToInterview(ID_INTERVIEW_START));
    CVekVersDict* pDict = pel.GetDictInUse();
    ASSERT_NE(pDict, nullptr);
    CheckStored(StoredAnswers(*pDict, [pDict](UINT v) { return pDict->GetVarInfo(v)->GetVarData(); }),
        Empty::None, "Spin.PEL");
}

// The interview programs' data files through the data-to-text utility: each question's column holds its
// whole answer as the table gives it.
void SpinParts::CheckText()
{
    class NoPasswords : public IXalPasswordProvider
    {
    public:
        bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
    } passwords;
    for (const auto& [strArn, e] : m_arnFiles) {
        SCOPED_TRACE(strArn.toStdString());
        CXalDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strArn));
        const QString strText = CXalDoc::OutputPathFor(strArn);
        ASSERT_TRUE(doc.ExportToText(strText, passwords)) << m_prompt.All().toStdString();
        const QByteArray bytes = vektest::ReadFile(strText);
        QString text
            = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 2);
        const QStringList names = lines[0].split(QLatin1Char(','));
        const QStringList fields = lines[1].split(QLatin1Char(','));
        ASSERT_EQ(names.size(), fields.size());
        for (const Case& c : m_cases) {
            SCOPED_TRACE(c.strVar.toStdString());
            const qsizetype nColumn = names.indexOf(c.strVar);
            ASSERT_GE(nColumn, 0);
            QString strField = fields[nColumn];
            strField.remove(QLatin1Char('"'));
            const std::vector<LONG> v = PartValues(c, e);
            const auto two = [](LONG l) { return QStringLiteral("%1").arg(l, 2, 10, QLatin1Char('0')); };
            if (c.iType == RT_DATE) {
                EXPECT_EQ(strField,
                    QStringLiteral("%1/%2/%3")
                        .arg(two(v[1]), v.size() == 3 ? two(v[2]) : QStringLiteral("??"))
                        .arg(v[0]));
            } else if (c.iType == RT_TIME) {
                EXPECT_EQ(strField,
                    QStringLiteral("%1:%2:%3 AM").arg(v[0]).arg(two(v[1]), two(v.size() == 3 ? v[2] : 0)));
            } else {
                // The span's own total before its count is rounded, to the digits 32 bits keep of it.
                bool ok = false;
                EXPECT_NEAR(strField.toDouble(&ok), SpanTotal(c, v), 0.1) << strField.toStdString();
                EXPECT_TRUE(ok) << strField.toStdString();
            }
        }
    }
}

// The personal interviews' data files through one warehouse into an SPSS file, as pspp reads it: each
// question's whole answer in its calendar or clock format or as the span's count, each part as the number it
// holds, and the label the author gave the question.
void SpinParts::CheckSpss()
{
    const QString strWh = Path(QStringLiteral("STUDY.HUX"));
    std::vector<Empty> rows;
    {
        CWhDoc warehouse;
        warehouse.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
        ASSERT_TRUE(warehouse.CreateDocument(strWh)) << m_prompt.All().toStdString();
        for (const auto& [strArn, e] : m_arnFiles) {
            if (!strArn.contains(QStringLiteral("_MUR_")))
                continue;
            CWhDoc source;
            UINT nCount = 0;
            ASSERT_TRUE(source.AutoCopy(strArn, &warehouse, nCount)) << m_prompt.All().toStdString();
            ASSERT_EQ(nCount, 1u) << strArn.toStdString();
            rows.push_back(e);
        }
    }
    ASSERT_EQ(rows.size(), m_interviews.size());
    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(strWh)) << m_prompt.All().toStdString();
    const WhExportResult result
        = CWhExport(wh).Export(EXPORT_SPSS17, Path(QStringLiteral("spin.sav")), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    const QByteArray pspp = chain::PsppReadBack(Path(QStringLiteral("spin.sav")),
        Path(QStringLiteral("values.csv")), Path(QStringLiteral("read.sps")), QStringLiteral("ALL"));
    const QList<QByteArray> lines
        = vektest::ReadFile(Path(QStringLiteral("values.csv"))).trimmed().split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(rows.size() + 1)) << pspp.toStdString();
    const QList<QByteArray> header = lines[0].trimmed().split(',');
    // The Variables table's line of a variable: its label and its print format.
    const auto described = [&pspp](const QString& strName) {
        for (const QByteArray& l : pspp.split('\n'))
            if (l.startsWith(strName.toLatin1() + ','))
                return l;
        return QByteArray();
    };
    for (const Case& c : m_cases) {
        SCOPED_TRACE(c.strVar.toStdString());
        const QByteArray line = described(c.strVar);
        EXPECT_TRUE(line.contains(',' + VarLabel(c.strVar).toLatin1() + ',')) << line.toStdString();
        const bool bTwoParts = c.parts.size() == 2;
        const char* pszFormat = c.iType == RT_DATE ? (bTwoParts ? ",MOYR8," : ",DATE11,")
            : c.iType == RT_TIME                   ? ",TIME10.1,"
                                                   : ",F";
        EXPECT_TRUE(line.contains(pszFormat)) << line.toStdString();
        // A span's parts are numbers of their own; a date's or time's are in its calendar or clock value.
        if (c.iType == RT_SPAN) {
            for (const QString& strPart : m_partNames[c.strVar])
                EXPECT_TRUE(header.contains(strPart.toLatin1())) << strPart.toStdString();
        }
    }
    for (std::size_t nRow = 0; nRow < rows.size(); ++nRow) {
        const QList<QByteArray> fields = lines[static_cast<qsizetype>(nRow + 1)].trimmed().split(',');
        ASSERT_EQ(fields.size(), header.size());
        for (const Case& c : m_cases) {
            SCOPED_TRACE(QStringLiteral("interview %1 %2").arg(nRow).arg(c.strVar).toStdString());
            const std::vector<LONG> v = PartValues(c, rows[nRow]);
            const qsizetype nColumn = header.indexOf(c.strVar.toLatin1());
            ASSERT_GE(nColumn, 0);
            const QString strField = QString::fromLatin1(fields[nColumn].trimmed());
            if (c.iType == RT_DATE) {
                // pspp writes a date as month/day/year; a month and year is the day the data file holds.
                EXPECT_EQ(strField.toStdString(),
                    QDate(1899, 12, 30)
                        .addDays(WholeValue(c, v))
                        .toString(QStringLiteral("MM/dd/yyyy"))
                        .toStdString());
            } else if (c.iType == RT_TIME) {
                EXPECT_EQ(strField.toStdString(),
                    QTime(0, 0).addSecs(WholeValue(c, v)).toString(QStringLiteral("hh:mm:ss")).toStdString());
            } else {
                bool ok = false;
                EXPECT_NEAR(strField.toDouble(&ok), SpanTotal(c, v), 0.1) << strField.toStdString();
                EXPECT_TRUE(ok) << strField.toStdString();
            }
            const std::vector<QString>& partNames = m_partNames[c.strVar];
            ASSERT_EQ(partNames.size(), c.parts.size() > 1 ? c.parts.size() : 0u);
            for (std::size_t i = 0; i < partNames.size(); ++i) {
                const qsizetype nPart = header.indexOf(partNames[i].toLatin1());
                if (nPart >= 0) {
                    EXPECT_EQ(fields[nPart].trimmed().toStdString(), QByteArray::number(v[i]).toStdString())
                        << partNames[i].toStdString();
                }
            }
        }
    }
}

// What both codebooks say of a date or a time: its data type and response words, its length and entry pattern
// with three parts and with two, and each part's word, bounds and length.
struct ClockWords
{
    const char* pszType;
    const char* pszWord;
    std::array<int, 2> lengths; // by whether it has two parts
    std::array<const char*, 2> patterns;
    std::array<const char*, 3> partWords;
    std::array<const char*, 3> partBounds;
    std::array<int, 3> partLengths;
};
const ClockWords kDateWords { "Date", "Date", { 8, 6 }, { "mm/dd/yyyy", "mm/yyyy" },
    { "Year", "Month", "Day" }, { "Unlimited - Unlimited", "1 - 12", "1 - 31" }, { 4, 2, 2 } };
const ClockWords kTimeWords { "Time", "Time of Day", { 6, 4 }, { "hh:mm:ss", "hh:mm" },
    { "Hour", "Minutes", "Seconds" }, { "0 - 23", "0 - 59", "0 - 59" }, { 2, 2, 2 } };

// Both codebooks against what each question's page set: the rich-text codebook's variable and value lines of
// the question and, asked for in the options, of each of its parts; the code table's rows of the question and
// its parts.
void SpinParts::CheckCodebooks()
{
    const QString text = QString::fromLatin1(vektest::ReadFile(Path(QStringLiteral("Spin Codebook.RTF"))));
    static const QRegularExpression kLine(
        QStringLiteral("\\{\\\\b\\\\i ([^}]*)\\}\\\\tab (.*?)\\\\tab (\\d+)\\\\par |\\\\tab\\\\b "
                       "(.*?)\\\\tab\\\\b0 =\\\\tab (.*?)\n\\\\par "));
    std::map<QString, std::vector<QStringList>> table;
    for (const QStringList& row : ReadCsv(Path(QStringLiteral("Spin Codebook.CSV")))) {
        if (row.size() == 18)
            table[row[5].isEmpty() ? row[3] : row[5]].push_back(row);
    }
    for (const Case& c : m_cases) {
        SCOPED_TRACE(c.strVar.toStdString());
        const std::vector<QString>& partNames = m_partNames[c.strVar];
        const bool bTwoParts = c.parts.size() == 2;
        // The question's own lines, then each part's.
        QStringList want;
        QString strType;
        QString strWord;
        QString strMin = QStringLiteral("Unlimited");
        QString strMax = QStringLiteral("Unlimited");
        QStringList partWords;
        QStringList partBounds;
        std::vector<int> partLengths;
        if (c.iType == RT_DATE || c.iType == RT_TIME) {
            const ClockWords& w = c.iType == RT_DATE ? kDateWords : kTimeWords;
            strType = QString::fromLatin1(w.pszType);
            strWord = QString::fromLatin1(w.pszWord);
            want << QStringLiteral("%1|%2|%3").arg(c.strVar, VarLabel(c.strVar)).arg(w.lengths[bTwoParts])
                 << QStringLiteral("Unlimited - Unlimited = ") + QString::fromLatin1(w.patterns[bTwoParts]);
            for (std::size_t i = 0; i < 3; ++i) {
                partWords << QString::fromLatin1(w.partWords[i]);
                partBounds << QString::fromLatin1(w.partBounds[i]);
                partLengths.push_back(w.partLengths[i]);
            }
        } else {
            const QString strUnit = QString::fromLatin1(kUnitNames[c.units.back()]);
            strType = QStringLiteral("Numeric");
            strWord = QStringLiteral("Time Span (%1)").arg(strUnit);
            strMin = QStringLiteral("0");
            strMax = QStringLiteral("99999999");
            want << c.strVar << QStringLiteral("0 - 99999999 = ") + strUnit;
            // A span part runs from none up; how far is not the question here.
            for (int u : c.units) {
                partWords << QString::fromLatin1(kUnitNames[u]);
                partBounds << QStringLiteral("0 - *");
                partLengths.push_back(3);
            }
        }
        ASSERT_EQ(partNames.size(), c.parts.size() > 1 ? c.parts.size() : 0u);
        for (std::size_t i = 0; i < partNames.size(); ++i) {
            const auto n = static_cast<qsizetype>(i);
            want << QStringLiteral("%1|%2|%3").arg(partNames[i], partWords[n]).arg(partLengths[i]);
            const QString strRange = c.parts[i].lMissing >= 0 ? QStringLiteral("range (missing allowed)")
                                                              : QStringLiteral("range");
            want << partBounds[n] + QStringLiteral(" = ") + strRange;
        }
        const qsizetype nAt = text.indexOf(QStringLiteral("{\\b\\i ") + c.strVar + QLatin1Char('}'));
        ASSERT_GE(nAt, 0);
        const qsizetype nEnd = text.indexOf(QStringLiteral("\n\\par\\keepn0\\par "), nAt);
        QStringList got;
        auto it = kLine.globalMatch(text.mid(nAt, nEnd - nAt));
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(1).isEmpty())
                got << QStringLiteral("%1|%2|%3").arg(m.captured(1), m.captured(2), m.captured(3));
            else if (c.iType == RT_SPAN && got.size() > 1 && m.captured(4).startsWith(QStringLiteral("0 - ")))
                got << QStringLiteral("0 - * = ") + m.captured(5);
            else
                got << m.captured(4) + QStringLiteral(" = ") + m.captured(5);
        }
        // A span's own length follows its page's digits; its name and label are what the author typed.
        if (c.iType == RT_SPAN && !got.isEmpty()) {
            EXPECT_TRUE(
                got[0].startsWith(c.strVar + QLatin1Char('|') + VarLabel(c.strVar) + QLatin1Char('|')))
                << got[0].toStdString();
            got[0] = c.strVar;
        }
        EXPECT_EQ(
            got.join(QStringLiteral(" | ")).toStdString(), want.join(QStringLiteral(" | ")).toStdString());

        // The code table: the question's row, then one row per part naming the question as its composite.
        const std::vector<QStringList>& rows = table[c.strVar];
        ASSERT_EQ(rows.size(), partNames.size() + 1);
        const QStringList& row = rows[0];
        EXPECT_EQ(row[2].toStdString(), strType.toStdString());
        EXPECT_EQ(row[3], c.strVar);
        EXPECT_EQ(row[4], VarLabel(c.strVar));
        EXPECT_EQ(row[7].toStdString(), strWord.toStdString());
        EXPECT_EQ(row[14].toStdString(), strMin.toStdString());
        EXPECT_EQ(row[15].toStdString(), strMax.toStdString());
        if (c.iType != RT_SPAN) {
            EXPECT_EQ(row[13], want[0].section(QLatin1Char('|'), 2));
        }
        for (std::size_t i = 0; i < partNames.size(); ++i) {
            const QStringList& part = rows[i + 1];
            SCOPED_TRACE(partNames[i].toStdString());
            EXPECT_EQ(part[3], partNames[i]);
            EXPECT_EQ(part[4].toStdString(),
                (partWords[static_cast<qsizetype>(i)] + QLatin1Char(' ') + VarLabel(c.strVar)).toStdString());
            EXPECT_EQ(part[7].toStdString(), (strWord + QStringLiteral(" component")).toStdString());
            EXPECT_EQ(part[12].toStdString(),
                i > 0 && c.parts[i].lMissing >= 0 ? std::string("missing allowed") : std::string());
            EXPECT_EQ(part[13], want[static_cast<qsizetype>(2 + 2 * i)].section(QLatin1Char('|'), 2));
        }
    }
}

TEST_F(SpinParts, EveryPartIsStoredAsAnsweredOrAsItsMissingCodeInEveryProgram)
{
    ASSERT_NO_FATAL_FAILURE(MakeAndBuild());
    AnswerInterviews(Path(QStringLiteral("Spin.MUR")));
    CheckCodebooks();
    CheckSpss();
    AnswerInterviews(Path(QStringLiteral("Spin.ELM")));
    // The self-interview file asks the same parts with the same flags and codes, but for the dates and
    // times it asks on keypads.
    const auto spins = SpinRecords(Path(QStringLiteral("Spin.MUR")));
    EXPECT_EQ(spins.size(), m_cases.size() - 7); // a single unit is a keypad
    std::vector<std::vector<std::pair<DWORD, UINT>>> spinsWithoutKeypads;
    std::size_t nSpin = 0;
    for (const Case& c : m_cases) {
        if (c.parts.size() < 2 || nSpin >= spins.size())
            continue;
        if (!c.bKeypad)
            spinsWithoutKeypads.push_back(spins[nSpin]);
        ++nSpin;
    }
    EXPECT_EQ(SpinRecords(Path(QStringLiteral("Spin.ELM"))), spinsWithoutKeypads);
    CheckText();
    KeyInterview();
}

} // namespace
