// Offscreen tests of the audio, build-option and translation dialogs: their checks, the pages' round trips,
// what OK and Cancel write, the clipboard, and one pass through the vek window's menus.
#include "common/Block.h"
#include "designer/build/BuildAI.h"
#include "designer/build/VoiceChoice.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/BuildItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TransClipboard.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "designer/settings/BuildAudio.h"
#include "designer/settings/BuildPage.h"
#include "designer/settings/BuildSheet.h"
#include "designer/settings/DlgAudRen.h"
#include "designer/settings/DlgBldCategories.h"
#include "designer/settings/DlgLangs.h"
#include "designer/settings/DlgTransCategories.h"
#include "designer/settings/DlgVoice.h"
#include "designer/settings/SaveBuildDlg.h"
#include "designer/settings/SettingsCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/Wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vekdoctest;

namespace {

// Every expected text and object name in these tests goes through this, so a literal is always
// read as UTF-8.
QString S(const char* psz)
{
    return QString::fromUtf8(psz);
}

// Saves a picture of the widget as a PNG in a screenshots folder beside the test program; mkpath
// makes the folder if needed, and processEvents lets the shown widget lay out and paint before
// grab() copies it.
void Shot(QWidget* p, const QString& strName)
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    p->show();
    QApplication::processEvents();
    // A failed save is a non-fatal failure, so the test still goes on to check its real behaviour.
    EXPECT_TRUE(p->grab().toImage().save(strFolder + QLatin1Char('/') + strName + QStringLiteral(".png")));
}

// Fixture for the settings tests: ScopedPrompt installs the scripted prompt for each test's
// lifetime, so each message box a dialog raises is logged (and answered from the script) instead
// of shown.
class SettingsTest : public ::testing::Test
{
protected:
    // Texts of every prompt raised so far, in order; tests compare the whole list, so an extra or
    // missing message fails as well as a wrong one.
    std::vector<QString> Shown() const
    {
        std::vector<QString> out;
        for (const auto& asked : m_prompt.Log())
            out.push_back(asked.text);
        return out;
    }
    platform::ScriptedPrompt m_prompt;
    // Members are built in the order they are declared, so m_prompt already exists when its
    // address is taken here.
    platform::ScopedPrompt m_scoped { &m_prompt };
};

// ---- audio ----

TEST_F(SettingsTest, RenamingDialogChecksThePrefixAndTheAllRadioDisablesTheRules)
{
    // The defaults a fresh renaming dialog shows: prefix "R", the Some radio, and blank, duplicate
    // and special checked but text unchecked.
    CDlgAudRen dlg;
    EXPECT_EQ(dlg.PrefixEdit()->text(), S("R"));
    EXPECT_TRUE(dlg.SomeRadio()->isChecked());
    EXPECT_TRUE(dlg.BlankCheck()->isChecked() && dlg.DuplicateCheck()->isChecked());
    EXPECT_FALSE(dlg.TextCheck()->isChecked());
    EXPECT_TRUE(dlg.SpecialCheck()->isChecked());
    EXPECT_EQ(dlg.PrefixEdit()->maxLength(), 1);
    Shot(&dlg, S("audio_renaming"));

    // A digit and an empty prefix both break the single-letter rule; each refused OK leaves the
    // result not Accepted and raises one message, hence the two identical entries below.
    for (const char* psz : { "1", "" }) {
        dlg.PrefixEdit()->setText(S(psz));
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << psz;
    }
    EXPECT_EQ(Shown(),
        (std::vector<QString> { S("The file name prefix must be a single letter."),
            S("The file name prefix must be a single letter.") }));

    // The All radio turns off the three rule checks but leaves the special-character check usable;
    // the Some radio turns them back on.
    dlg.AllRadio()->click();
    for (QCheckBox* p : { dlg.BlankCheck(), dlg.DuplicateCheck(), dlg.TextCheck() })
        EXPECT_FALSE(p->isEnabled());
    EXPECT_TRUE(dlg.SpecialCheck()->isEnabled());
    dlg.SomeRadio()->click();
    for (QCheckBox* p : { dlg.BlankCheck(), dlg.DuplicateCheck(), dlg.TextCheck() })
        EXPECT_TRUE(p->isEnabled());

    // After the refused attempts, a one-letter prefix with All lets OK succeed, and GetOptions
    // reports both choices.
    dlg.AllRadio()->click();
    dlg.PrefixEdit()->setText(S("q"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.GetOptions().All());
    EXPECT_EQ(dlg.GetOptions().strPrefix, S("q"));
}

TEST_F(SettingsTest, VoiceDialogRequiresAName)
{
    // A name of spaces only counts as blank and is refused; an accepted name is trimmed, so " Max
    // " comes back as "Max".
    CDlgVoice dlg;
    dlg.NameEdit()->setText(S("   "));
    dlg.accept();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Shown(), (std::vector<QString> { S("This field is required.  It may not be left blank.") }));
    dlg.NameEdit()->setText(S(" Max "));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetName(), S("Max"));
}

// Page whose "another voice" request returns m_strAnswer instead of asking, so the button can be
// driven without a dialog.
class FakeVoicePage : public CBuildAudio
{
public:
    using CBuildAudio::CBuildAudio;
    QString m_strAnswer;
    // Empty until a test sets it.
    QString AskVoiceName() override { return m_strAnswer; }
};

// Builds a one-language ACASI record; Process runs before m_arrLang[0] is written, and arrTexts[0]
// holds the audio folder the page shows.
CBuildAIItems AcasiRecord(const char* pszVendor, const char* pszName, const char* pszFolder)
{
    CBuildAIItems items;
    items.m_nMode = BUILD_ACASI;
    items.Process(0x0409);
    items.m_arrLang[0].strVoiceVendor = S(pszVendor);
    items.m_arrLang[0].strVoiceName = S(pszName);
    items.m_arrLang[0].arrTexts[0] = S(pszFolder);
    return items;
}

TEST_F(SettingsTest, AudioPageLoadsAndSavesTheVoiceAndFolder)
{
    {
        // Each case builds its own record and page, so nothing carries over between them.
        CBuildAIItems items = AcasiRecord("", "", "\\");
        FakeVoicePage page(S("Audio"), items);
        page.Load();
        EXPECT_EQ(page.VoiceLabel()->text(), S("Not specified"));
        ASSERT_EQ(page.VoiceList()->selectedItems().size(), 1);
        // With no vendor and no name, exactly one row is selected, the fifth (index 4), and the
        // label shows the not-specified text.
        EXPECT_EQ(page.VoiceList()->indexOfTopLevelItem(page.VoiceList()->selectedItems().first()), 4);
        // The folder "\" loads as an empty edit, and Save keeps it empty rather than writing the
        // backslash back.
        EXPECT_EQ(page.FolderEdit()->text(), QString()); // a lone backslash reads as no folder
        Shot(&page, S("build_audio_page"));
        page.Save();
        EXPECT_EQ(items.m_arrLang[0].arrTexts[0], QString()); // and stays empty
    }
    {
        CBuildAIItems items = AcasiRecord("AT&T Labs", "mel16", "/audio");
        FakeVoicePage page(S("Audio"), items);
        page.Load();
        // A known vendor and name select their row, here index 1, and the label shows the name.
        EXPECT_EQ(page.VoiceList()->indexOfTopLevelItem(page.VoiceList()->selectedItems().first()), 1);
        EXPECT_EQ(page.VoiceLabel()->text(), S("mel16"));
        // Row 3 is both selected and made current; the label follows it, and Save stores that
        // row's name while the vendor stays the one row 1 had.
        page.VoiceList()->topLevelItem(3)->setSelected(true);
        page.VoiceList()->setCurrentItem(page.VoiceList()->topLevelItem(3));
        EXPECT_EQ(page.VoiceLabel()->text(), S("rosa16"));
        page.Save();
        EXPECT_EQ(items.m_arrLang[0].strVoiceName, S("rosa16"));
        EXPECT_EQ(items.m_arrLang[0].strVoiceVendor, S("AT&T Labs"));
        // Save adds a trailing slash to a folder that lacks one: "/audio" becomes "/audio/".
        EXPECT_EQ(items.m_arrLang[0].arrTexts[0], S("/audio/"));
    }
    {
        // A name that matches no row selects none, yet the label still shows the stored name.
        CBuildAIItems items = AcasiRecord("", "Zoe", "");
        FakeVoicePage page(S("Audio"), items);
        page.Load();
        EXPECT_TRUE(page.VoiceList()->selectedItems().isEmpty());
        EXPECT_EQ(page.VoiceLabel()->text(), S("Zoe"));
        page.m_strAnswer = S("Max");
        // The button takes its name from AskVoiceName, here the overridden m_strAnswer "Max".
        page.AnotherVoiceButton()->click();
        EXPECT_EQ(page.VoiceLabel()->text(), S("Max"));
        // Unchecking speech turns off read-choices, the voice list and the button; Save then
        // writes m_bSpeech 0 while keeping the name "Max" and an empty vendor.
        page.SpeechCheck()->setChecked(false);
        EXPECT_FALSE(page.ReadChoicesCheck()->isEnabled());
        EXPECT_FALSE(page.VoiceList()->isEnabled());
        EXPECT_FALSE(page.AnotherVoiceButton()->isEnabled());
        page.Save();
        EXPECT_EQ(items.m_arrLang[0].strVoiceName, S("Max"));
        EXPECT_TRUE(items.m_arrLang[0].strVoiceVendor.isEmpty());
        EXPECT_EQ(items.m_bSpeech, 0);
    }
}

// ---- build sheets ----

QStringList TabTitles(CBuildSheet& sheet)
{
    // Caption of each tab of the sheet's tab widget, in tab order.
    QStringList out;
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        out << sheet.Tabs()->tabText(i);
    return out;
}

TEST_F(SettingsTest, EachSheetOpensAndRoundTripsOneFieldPerPage)
{
    // One document serves all seven modes; each pass reads its own record and returns it with
    // FreeBuildOptions at the end.
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    for (UINT nMode : { BUILD_PAPER_INTERVIEWER, BUILD_DATAENTRY, BUILD_CAPI, BUILD_ACASI, BUILD_WEB,
             BUILD_CODEBOOK, BUILD_SKIP_REPORT }) {
        SCOPED_TRACE(nMode);
        CBuildItems* pItems = pDoc->ReadBuildOptions(nMode);
        ASSERT_NE(pItems, nullptr);
        std::vector<QString> changed;
        {
            // The first sheet lives in its own scope, so it is gone before the second sheet reads
            // the same record back.
            CBuildSheet sheet(nMode, pItems, pDoc.get());
            // ACASI must offer Audio and Date and Time pages; CAPI must not offer Audio.
            if (nMode == BUILD_ACASI) {
                EXPECT_TRUE(TabTitles(sheet).contains(S("Audio")));
                EXPECT_TRUE(TabTitles(sheet).contains(S("Date and Time")));
            }
            if (nMode == BUILD_CAPI) {
                EXPECT_FALSE(TabTitles(sheet).contains(S("Audio")));
            }
            Shot(&sheet, QStringLiteral("build_sheet_%1").arg(nMode));
            // One field per page: the first check box flipped, else the first text changed.
            for (int i = 0; i < sheet.PageCount(); ++i) {
                CBuildPage* pPage = sheet.Page(i);
                // findChild returns the first matching descendant, so the second sheet finds the
                // same control. The record holds caption plus new state, e.g. a box captioned "X"
                // that was unchecked becomes "X=1".
                if (auto* pCheck = pPage->findChild<QCheckBox*>()) {
                    pCheck->setChecked(!pCheck->isChecked());
                    changed.push_back(pCheck->text() + (pCheck->isChecked() ? S("=1") : S("=0")));
                } else if (auto* pEdit = pPage->findChild<QLineEdit*>()) {
                    pEdit->setText(S("7"));
                    changed.push_back(S("7"));
                } else {
                    // An empty entry keeps `changed` indexed by page, so entry i still matches
                    // page i in the second pass.
                    changed.push_back(QString());
                }
            }
            sheet.accept();
            EXPECT_EQ(sheet.result(), QDialog::Accepted);
        }
        // A fresh sheet over the same record shows what the first one's OK saved; each page's
        // first check box or line edit must read as it was left.
        CBuildSheet again(nMode, pItems, pDoc.get());
        for (int i = 0; i < again.PageCount(); ++i) {
            CBuildPage* pPage = again.Page(i);
            if (auto* pCheck = pPage->findChild<QCheckBox*>()) {
                EXPECT_EQ(pCheck->text() + (pCheck->isChecked() ? S("=1") : S("=0")),
                    changed[static_cast<size_t>(i)]);
            } else if (auto* pEdit = pPage->findChild<QLineEdit*>()) {
                EXPECT_EQ(pEdit->text(), changed[static_cast<size_t>(i)]);
            }
        }
        pDoc->FreeBuildOptions(pItems);
    }
}

TEST_F(SettingsTest, ExitPasswordIsMasked)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    CBuildItems* pItems = pDoc->ReadBuildOptions(BUILD_CAPI);
    CBuildSheet sheet(BUILD_CAPI, pItems, pDoc.get());
    // The exit password field on the CAPI sheet's first page must echo as dots.
    auto* pPassword = sheet.Page(0)->findChild<QLineEdit*>(S("password"));
    ASSERT_NE(pPassword, nullptr);
    EXPECT_EQ(pPassword->echoMode(), QLineEdit::Password);
    pDoc->FreeBuildOptions(pItems);
}

// ---- the round trip of each bound control ----

std::unique_ptr<CBuildItems> Clone(CBuildItems& items)
{
    // Copies the record through its concrete type, so the copy keeps that type's own fields; a
    // record of none of these types yields null.
    if (auto* p = dynamic_cast<CBuildAIItems*>(&items))
        return std::make_unique<CBuildAIItems>(*p);
    if (auto* p = dynamic_cast<CBuildQxItems*>(&items))
        return std::make_unique<CBuildQxItems>(*p);
    if (auto* p = dynamic_cast<CBuildWebItems*>(&items))
        return std::make_unique<CBuildWebItems>(*p);
    if (auto* p = dynamic_cast<CBuildDEItems*>(&items))
        return std::make_unique<CBuildDEItems>(*p);
    if (auto* p = dynamic_cast<CBuildCodebookItems*>(&items))
        return std::make_unique<CBuildCodebookItems>(*p);
    return nullptr;
}

// The record as it is stored, plus the texture bytes that travel with it.
QByteArray Stored(CBuildItems& items)
{
    // Packing a clone means whatever PackData does to its object lands on the copy, not on the
    // record the test goes on checking.
    std::unique_ptr<CBuildItems> pCopy = Clone(items);
    CBlock block(GROW_RECORD);
    // Writing from position 0 makes the packed record start at the buffer's first byte, and
    // GetDataLength bytes are taken from there.
    block.SetPosition(0);
    EXPECT_TRUE(pCopy->PackData(&block));
    QByteArray bytes(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
    // The fill pattern is appended after a "|texture:" tag, so a texture change shows up as a byte
    // difference past the record.
    if (auto* pAi = dynamic_cast<CBuildAIItems*>(&items))
        bytes += "|texture:" + pAi->GetFillPattern();
    return bytes;
}

// Where two stored forms part, with a little of each, so a failure names the field.
QString Difference(const QByteArray& a, const QByteArray& b)
{
    // n ends as the length of the common prefix; if both arrays end there they are equal, and the
    // empty string is what the tests compare against.
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n])
        ++n;
    if (n == a.size() && n == b.size())
        return QString();
    // Shows 24 bytes of each side in hex from 8 bytes before the split, clamped at 0: a split at
    // 100 shows bytes 92 to 115, a split at 3 shows from byte 0.
    return QStringLiteral("at %1: %2 / %3")
        .arg(n)
        .arg(QString::fromLatin1(a.mid(std::max<qsizetype>(n - 8, 0), 24).toHex(' ')))
        .arg(QString::fromLatin1(b.mid(std::max<qsizetype>(n - 8, 0), 24).toHex(' ')));
}

CBuildAIItems& Ai(CBuildItems& items)
{
    // A reference dynamic_cast throws std::bad_cast if the record is not an AI record.
    return dynamic_cast<CBuildAIItems&>(items);
}

CBuildAIItems::Lang& AiLang(CBuildItems& items)
{
    CBuildAIItems& ai = Ai(items);
    // The current language's entry; a negative current index is clamped to 0 so the first language
    // is used, and at() throws if there are no languages.
    return ai.m_arrLang.at(static_cast<size_t>(std::max(ai.m_arrLCIDs.GetCurrentIndex(), 0)));
}

CBuildWebItems::Lang& WebLang(CBuildItems& items)
{
    auto& web = dynamic_cast<CBuildWebItems&>(items);
    // Same lookup as AiLang, for the web record's languages.
    return web.m_arrLang.at(static_cast<size_t>(std::max(web.m_arrLCIDs.GetCurrentIndex(), 0)));
}

CRichFontTable& PaperFonts(CBuildItems& items)
{
    auto& qx = dynamic_cast<CBuildQxItems&>(items);
    // Same lookup, giving the current language's paper font table.
    return qx.m_arrLang.at(static_cast<size_t>(std::max(qx.m_arrLCIDs.GetCurrentIndex(), 0))).fonts;
}

template <class T> T* Named(CBuildPage* pPage, const char* pszName)
{
    // Looks the control up by object name; a miss is a non-fatal failure that names it, and null
    // is still returned, so callers check before use.
    T* p = pPage->findChild<T*>(S(pszName));
    EXPECT_NE(p, nullptr) << pszName;
    return p;
}

QRadioButton* Radio(CBuildPage* pPage, const char* pszGroup, int n)
{
    // Radios are counted in findChildren order among the group widget's descendants; null comes
    // back if the group is missing or n is past the last radio.
    QWidget* pGroup = Named<QWidget>(pPage, pszGroup);
    if (!pGroup)
        return nullptr;
    const QList<QRadioButton*> radios = pGroup->findChildren<QRadioButton*>();
    return n < radios.size() ? radios[n] : nullptr;
}

// Radio n of the group shows as chosen, then radio nTo is chosen.
std::function<void(CBuildPage*)> PickRadio(const char* pszGroup, int nShown, int nTo)
{
    // The name is captured by value as a pointer to a string literal, which outlives the returned
    // function.
    return [=](CBuildPage* pPage) {
        QRadioButton* pShown = Radio(pPage, pszGroup, nShown);
        QRadioButton* pTo = Radio(pPage, pszGroup, nTo);
        // ASSERT inside a void lambda ends only this edit step, not the whole test; the EXPECTs
        // that follow then do not run.
        ASSERT_TRUE(pShown && pTo);
        EXPECT_TRUE(pShown->isChecked());
        pTo->setChecked(true);
    };
}

std::function<void(CBuildPage*)> TypeText(const char* pszName, const char* pszShown, const char* pszTo)
{
    // Checks the edit shows the seeded text, then types the new one; the sheet's OK must carry it
    // into the record.
    return [=](CBuildPage* pPage) {
        auto* pEdit = Named<QLineEdit>(pPage, pszName);
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(pEdit->text(), S(pszShown));
        pEdit->setText(S(pszTo));
    };
}

// Sizes are in half points, as the record stores them: 24 is a 12 pt font.
CRichFontInfo FontOf(const char* pszFace, LONG lHalfPoints, WORD wStyle)
{
    CRichFontInfo font;
    font.m_strName = S(pszFace);
    font.m_lSize = lHalfPoints;
    font.m_wStyle = wStyle;
    return font;
}

// Font box n shows `shown` (face and size), then Courier New 14 pt bold italic is chosen.
std::function<void(CBuildPage*)> PickFont(int n, CRichFontInfo shown)
{
    // Finds the box named "font<n>" and checks its face, its size and the caption Describe makes
    // for the expected font, before choosing the new one.
    return [=](CBuildPage* pPage) {
        auto* pBox = Named<CBuildFontBox>(pPage, QStringLiteral("font%1").arg(n).toUtf8().constData());
        ASSERT_NE(pBox, nullptr);
        EXPECT_EQ(pBox->FontInfo().m_strName, shown.m_strName);
        EXPECT_EQ(pBox->FontInfo().m_lSize, shown.m_lSize);
        EXPECT_EQ(pBox->text(), CBuildFontBox::Describe(shown));
        QFont chosen(S("Courier New"));
        chosen.setPointSize(14);
        chosen.setBold(true);
        chosen.setItalic(true);
        // 14 pt bold italic, which the record keeps as size 28 with the bold and italic style bits
        // (see ChosenFontAt).
        pBox->ChooseFont(chosen);
    };
}

// What PickFont's choice makes of entry n in the record: the table grows with
// copies of its first entry when it was shorter.
void ChosenFontAt(CRichFontTable& fonts, int n)
{
    // Pads a short table up to entry n: with one entry and n = 3, copies of entry 0 are added as
    // entries 1, 2 and 3, each numbered by the table size before it was added.
    while (fonts.GetSize() <= n) {
        CRichFontInfo added = *fonts.GetAt(0);
        added.m_nFontNumber = static_cast<UINT>(fonts.GetSize());
        fonts.Add(added);
    }
    CRichFontInfo* pFont = fonts.GetAt(n);
    pFont->m_strName = S("Courier New");
    // 28 half points is the 14 pt PickFont chooses.
    pFont->m_lSize = 28;
    pFont->m_wStyle = CRichFontInfo::STYLE_BOLD | CRichFontInfo::STYLE_ITALIC;
}

// One control's round trip: seed sets the record, edit checks and changes the page, expect applies
// the same change to a clone, and the packed forms must then match.
struct BindingRow
{
    // Used as the SCOPED_TRACE text, so a failure names the row.
    QString strName;
    UINT nMode;
    // Title of the page the control sits on, matched exactly by PageTitled.
    QString strPage;
    std::function<void(CBuildItems&)> seed; // the value the page must show
    std::function<void(CBuildPage*)> edit; // checks the page shows it, then changes the control
    std::function<void(CBuildItems&)> expect; // the only change the record may see
};

// nPaperFonts is how many paper fonts the default record holds, so one row is made for each;
// strTexture is the file the texture row loads.
std::vector<BindingRow> BindingRows(int nPaperFonts, const QString& strTexture)
{
    std::vector<BindingRow> rows {
        { S("date order"), BUILD_ACASI, S("Date and Time"), [](CBuildItems& r) { AiLang(r).nDateOrder = 2; },
            PickRadio("dateOrder", 2, 1), [](CBuildItems& r) { AiLang(r).nDateOrder = 1; } },
        { S("web date order"), BUILD_WEB, S("Dates"), [](CBuildItems& r) { WebLang(r).nDateOrder = 1; },
            PickRadio("dateOrder", 1, 2), [](CBuildItems& r) { WebLang(r).nDateOrder = 2; } },
        { S("load default keyboard layout"), BUILD_CAPI, S("Keyboard"),
            [](CBuildItems& r) { AiLang(r).arrFontWords[1] = 1; },
            [](CBuildPage* pPage) {
                // The load-layout box must show the seeded 1 as checked before it is cleared.
                auto* pCheck = Named<QCheckBox>(pPage, "loadLayout");
                ASSERT_NE(pCheck, nullptr);
                EXPECT_TRUE(pCheck->isChecked());
                pCheck->setChecked(false);
            },
            [](CBuildItems& r) { AiLang(r).arrFontWords[1] = 0; } },
        { S("text keyboard"), BUILD_CAPI, S("Keyboard"), [](CBuildItems& r) { AiLang(r).nTextKeyboard = 2; },
            PickRadio("textKeyboard", 2, 0), [](CBuildItems& r) { AiLang(r).nTextKeyboard = 0; } },
        { S("report prefix"), BUILD_ACASI, S("Summary Reports"),
            [](CBuildItems& r) { Ai(r).m_strReportSetting = S("Old"); },
            TypeText("reportPrefix", "Old", "Sum"),
            [](CBuildItems& r) { Ai(r).m_strReportSetting = S("Sum"); } },
        { S("question space"), BUILD_CAPI, S("Appearance"),
            [](CBuildItems& r) { Ai(r).m_nQuestionSize = 650; }, TypeText("questionSpace", "650", "700"),
            [](CBuildItems& r) { Ai(r).m_nQuestionSize = 700; } },
        { S("button shape"), BUILD_CAPI, S("Appearance"), [](CBuildItems& r) { Ai(r).m_nButtonSize = 130; },
            TypeText("buttonShape", "130", "150"), [](CBuildItems& r) { Ai(r).m_nButtonSize = 150; } },
        { S("texture file"), BUILD_CAPI, S("Colors"),
            [](CBuildItems& r) { Ai(r).SetFillPattern(QByteArray("old")); },
            [strTexture](CBuildPage* pPage) {
                // The texture control must show the seeded pattern before any load.
                auto* pFile = Named<CBuildTextureFile>(pPage, "textureFile");
                ASSERT_NE(pFile, nullptr);
                EXPECT_EQ(pFile->GetPattern(), QByteArray("old"));
                // An unreadable file says so and keeps the texture.
                EXPECT_FALSE(pFile->LoadFile(strTexture + S(".missing")));
                EXPECT_EQ(pFile->GetPattern(), QByteArray("old"));
                // The readable file replaces the pattern with its bytes, which the row's expect
                // writes into the clone.
                EXPECT_TRUE(pFile->LoadFile(strTexture));
            },
            [](CBuildItems& r) { Ai(r).SetFillPattern(QByteArray("BM texture bytes")); } },
    };
    // Appearance fonts: the record holds all four interview fonts, each box
    // edits its own entry.
    for (int n = 0; n < 4; ++n) {
        // The seed asserts the record already holds four interview fonts, so each box maps to an
        // entry that exists.
        rows.push_back({ QStringLiteral("interview font %1").arg(n), BUILD_ACASI, S("Appearance"),
            [n](CBuildItems& r) {
                ASSERT_EQ(AiLang(r).fonts.GetSize(), 4);
                CRichFontInfo* pFont = AiLang(r).fonts.GetAt(n);
                pFont->m_strName = S("Arial");
                pFont->m_lSize = 24;
            },
            PickFont(n, FontOf("Arial", 24, 0)), [n](CBuildItems& r) { ChosenFontAt(AiLang(r).fonts, n); } });
    }
    // Paper seeds use a different face, size and underline style, so PickFont's checks cannot pass
    // on the interview values by chance.
    for (int n = 0; n < nPaperFonts; ++n) {
        rows.push_back({ QStringLiteral("paper font %1").arg(n), BUILD_PAPER_INTERVIEWER, S("Fonts"),
            [n](CBuildItems& r) {
                CRichFontInfo* pFont = PaperFonts(r).GetAt(n);
                pFont->m_strName = S("Times New Roman");
                pFont->m_lSize = 22;
                pFont->m_wStyle = CRichFontInfo::STYLE_UNDERLINE;
            },
            PickFont(n, FontOf("Times New Roman", 22, CRichFontInfo::STYLE_UNDERLINE)),
            [n](CBuildItems& r) { ChosenFontAt(PaperFonts(r), n); } });
    }
    // Every colour box of the Colors page.
    for (size_t i = 0; i < COptsItems::SCREEN_COLOR_COUNT; ++i) {
        // Each screen colour gives two rows, one for its foreground box and one for its background
        // box, named like "color0fore" or "color3back".
        for (bool bFore : { true, false }) {
            const QString strBox = QStringLiteral("color%1%2").arg(i).arg(bFore ? S("fore") : S("back"));
            // Returns a reference into the record chosen by i and bFore, so seed and expect write
            // the same member; captured by value, each row keeps its own i and bFore.
            auto field = [i, bFore](CBuildItems& r) -> COLORREF& {
                CColorRefItem& item = Ai(r).m_arrColors.at(i);
                return bFore ? item.m_crForeground : item.m_crBackground;
            };
            rows.push_back({ S("colour ") + strBox, BUILD_ACASI, S("Colors"),
                [field](CBuildItems& r) { field(r) = RGB(1, 2, 3); },
                [strBox](CBuildPage* pPage) {
                    auto* pBox = Named<CBuildColorBox>(pPage, strBox.toUtf8().constData());
                    ASSERT_NE(pBox, nullptr);
                    EXPECT_EQ(pBox->GetColor(), RGB(1, 2, 3));
                    pBox->SetColor(RGB(200, 100, 50));
                },
                [field](CBuildItems& r) { field(r) = RGB(200, 100, 50); } });
        }
    }
    return rows;
}

CBuildPage* PageTitled(CBuildSheet& sheet, const QString& strTitle)
{
    // First page whose title matches exactly, or null when none does.
    for (int i = 0; i < sheet.PageCount(); ++i)
        if (sheet.Page(i)->GetTitle() == strTitle)
            return sheet.Page(i);
    return nullptr;
}

TEST_F(SettingsTest, EachBoundControlRoundTripsExactlyItsField)
{
    // The texture file lives in a temporary folder removed when the test ends.
    QTemporaryDir dir;
    const QString strTexture = dir.filePath(S("texture.bmp"));
    {
        // Closing the file at the end of this scope flushes its bytes before the texture row loads
        // them.
        QFile file(strTexture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BM texture bytes");
    }
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    // A throwaway read of the paper record, only to learn how many fonts it holds.
    CBuildItems* pPaper = pDoc->ReadBuildOptions(BUILD_PAPER_INTERVIEWER);
    const int nPaperFonts = PaperFonts(*pPaper).GetSize();
    pDoc->FreeBuildOptions(pPaper);
    ASSERT_GE(nPaperFonts, 1);

    // Each row reads a fresh record from the document, so one row's edits never seed the next.
    for (const BindingRow& row : BindingRows(nPaperFonts, strTexture)) {
        SCOPED_TRACE(row.strName.toStdString());
        CBuildItems* pItems = pDoc->ReadBuildOptions(row.nMode);
        ASSERT_NE(pItems, nullptr);
        row.seed(*pItems);
        // Cloned after seeding, so the clone differs from the record only by what row.expect
        // changes.
        std::unique_ptr<CBuildItems> pExpected = Clone(*pItems);
        // The fill pattern is set on the clone from the record, so both begin with the same
        // texture before expect runs.
        if (auto* pAi = dynamic_cast<CBuildAIItems*>(pItems))
            static_cast<CBuildAIItems*>(pExpected.get())->SetFillPattern(pAi->GetFillPattern());
        const QByteArray seeded = Stored(*pItems);
        row.expect(*pExpected);
        {
            // The sheet's scope ends before the record is packed again, so everything its OK wrote
            // is included.
            CBuildSheet sheet(row.nMode, pItems, pDoc.get());
            CBuildPage* pPage = PageTitled(sheet, row.strPage);
            ASSERT_NE(pPage, nullptr);
            row.edit(pPage);
            sheet.accept();
            ASSERT_EQ(sheet.result(), QDialog::Accepted);
        }
        const QByteArray after = Stored(*pItems);
        // The edit must change something, and the whole packed form must then equal the expected
        // one, so any other field touched shows as a difference with its byte position.
        EXPECT_NE(after, seeded);
        EXPECT_EQ(Difference(after, Stored(*pExpected)).toStdString(), "");
        pDoc->FreeBuildOptions(pItems);
    }
}

// A stored date order no radio stands for shows no choice and survives OK;
// picking a radio then stores it.
TEST_F(SettingsTest, AnUnknownDateOrderIsKeptUntilOneIsPicked)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    CBuildItems* pItems = pDoc->ReadBuildOptions(BUILD_CAPI);
    ASSERT_NE(pItems, nullptr);
    // 7 is a date order none of the three radios stands for; radio index matches the stored value,
    // as the date-order rows show with 1 and 2.
    AiLang(*pItems).nDateOrder = 7;
    {
        CBuildSheet sheet(BUILD_CAPI, pItems, pDoc.get());
        CBuildPage* pPage = PageTitled(sheet, S("Date and Time"));
        ASSERT_NE(pPage, nullptr);
        for (int n = 0; n < 3; ++n) {
            QRadioButton* pRadio = Radio(pPage, "dateOrder", n);
            ASSERT_NE(pRadio, nullptr);
            EXPECT_FALSE(pRadio->isChecked()) << n;
        }
        sheet.accept();
    }
    // OK with no radio checked leaves the stored 7 alone.
    EXPECT_EQ(AiLang(*pItems).nDateOrder, 7u);
    {
        CBuildSheet sheet(BUILD_CAPI, pItems, pDoc.get());
        // Checking radio 2 stores 2.
        Radio(PageTitled(sheet, S("Date and Time")), "dateOrder", 2)->setChecked(true);
        sheet.accept();
    }
    EXPECT_EQ(AiLang(*pItems).nDateOrder, 2u);
    pDoc->FreeBuildOptions(pItems);
}

// The Appearance page's four fonts reach the control file where the interview reads them. A record that kept
// one font (as an older designer stored it) builds with all four; the font chosen as "Response text" is entry
// 1, the interview's response font (its font 3) and the one the preview's Response Values take, and the
// information font is the language's, not the interview's fallback.
TEST_F(SettingsTest, TheAppearanceFontsReachTheControlFileAsTheFourInterviewFonts)
{
    for (const UINT nMode : { BUILD_CAPI, BUILD_ACASI }) {
        SCOPED_TRACE(nMode);
        // A saved specification file gives the build a real subject to write a control file for.
        buildtest::SpecFile spec;
        spec.Subject();
        ASSERT_TRUE(spec.Save());
        CVekDoc& doc = spec.Doc();
        CRichFontInfo first; // the language's font
        {
            CBuildItems* pItems = doc.ReadBuildOptions(nMode);
            ASSERT_NE(pItems, nullptr);
            CRichFontTable& fonts = AiLang(*pItems).fonts;
            // Cuts the font table down to its first entry and writes that back, so the sheet opens
            // on a one-font record.
            first = *fonts.GetAt(0);
            fonts.RemoveEntries();
            fonts.Add(first);
            ASSERT_TRUE(doc.WriteBuildOptions(pItems));
            doc.FreeBuildOptions(pItems);
        }
        auto* pOpts = dynamic_cast<CBuildAIItems*>(doc.ReadBuildOptions(nMode));
        ASSERT_NE(pOpts, nullptr);
        {
            CBuildSheet sheet(nMode, pOpts, &doc);
            CBuildPage* pPage = PageTitled(sheet, S("Appearance"));
            ASSERT_NE(pPage, nullptr);
            // Searches every form layout on the page, since the box may sit in a nested one, and
            // returns the label of the first form that holds it.
            const auto caption = [pPage](int nEntry) {
                QWidget* pBox
                    = Named<CBuildFontBox>(pPage, QStringLiteral("font%1").arg(nEntry).toUtf8().constData());
                for (QFormLayout* pForm : pPage->findChildren<QFormLayout*>())
                    if (auto* pLabel = qobject_cast<QLabel*>(pForm->labelForField(pBox)))
                        return pLabel->text();
                return QString();
            };
            // Entry order is not caption order: entry 1 is captioned Response text and entry 2
            // Information text.
            EXPECT_EQ(caption(0), S("Question text"));
            EXPECT_EQ(caption(1), S("Response text"));
            EXPECT_EQ(caption(2), S("Information text"));
            EXPECT_EQ(caption(3), S("Probe text"));
            // Box 1 must show the language's font even though the record now has only entry 0,
            // then takes the 14 pt bold italic choice.
            PickFont(1, first)(pPage);
            sheet.accept();
            ASSERT_EQ(sheet.result(), QDialog::Accepted);
        }
        buildtest::TestBuildHost host;
        // The control file name depends on the mode: F.MUR for CAPI, F.ELM otherwise.
        const QString strPath = spec.FilePath(nMode == BUILD_CAPI ? S("F.MUR") : S("F.ELM"));
        {
            // The build runs in its own scope; on failure the message shows the host's first error
            // text, if any.
            CBuildAI build(doc, host);
            ASSERT_TRUE(build.BuildFile(strPath, nMode, *pOpts))
                << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
        }
        doc.FreeBuildOptions(pOpts);
        zaitest::ExpectFourInterviewFonts(strPath);
        const CRichFontTable fonts = zaitest::ControlFileFonts(strPath);
        ASSERT_EQ(fonts.GetSize(), 4);
        // In the control file only entry 1 carries the chosen face; the other three all use the
        // language's face.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fonts.GetAt(i)->m_strName, i == 1 ? S("Courier New") : first.m_strName) << i;

        zaitest::InterviewRunOnFile run;
        ASSERT_TRUE(run.Open(strPath));
        // The interview's fonts are numbered from 1 in a different order: its font 3 is entry 1,
        // and fonts 1, 2 and 4 keep the language's face.
        EXPECT_EQ(run.Zai().GetFont(3).m_strName, S("Courier New"));
        for (const int n : { 1, 2, 4 })
            EXPECT_EQ(run.Zai().GetFont(n).m_strName, first.m_strName) << n;
    }
}

// An untouched sheet leaves every record as it was, even where the page shows
// fonts the record's table does not hold yet.
TEST_F(SettingsTest, AnUntouchedSheetChangesNoRecord)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    for (UINT nMode : { BUILD_PAPER_INTERVIEWER, BUILD_DATAENTRY, BUILD_CAPI, BUILD_ACASI, BUILD_WEB,
             BUILD_CODEBOOK, BUILD_SKIP_REPORT }) {
        SCOPED_TRACE(nMode);
        CBuildItems* pItems = pDoc->ReadBuildOptions(nMode);
        ASSERT_NE(pItems, nullptr);
        // Packed before the sheet opens, so any field an untouched OK writes shows up in
        // Difference.
        const QByteArray before = Stored(*pItems);
        {
            CBuildSheet sheet(nMode, pItems, pDoc.get());
            sheet.accept();
        }
        EXPECT_EQ(Difference(Stored(*pItems), before).toStdString(), "");
        pDoc->FreeBuildOptions(pItems);
    }
}

// The auxiliary kinds of the record blocks appended after byte nFrom.
std::vector<int> AppendedKinds(const QByteArray& bytes, qsizetype nFrom)
{
    // Kinds of the blocks found after byte nFrom, in file order.
    std::vector<int> kinds;
    // Each search starts 4 bytes past the last match and the loop ends when indexOf returns -1.
    for (qsizetype at = bytes.indexOf("\xBD\xBD\x09\xB1", nFrom); at >= 0;
         at = bytes.indexOf("\xBD\xBD\x09\xB1", at + 4)) {
        // The record's lead word: a DWORD field (06 B2 04 00) whose high word is the kind.
        if (at + 16 <= bytes.size() && bytes.mid(at + 8, 4) == QByteArray("\x06\xB2\x04\x00", 4))
            kinds.push_back(
                static_cast<unsigned char>(bytes[at + 14]) | static_cast<unsigned char>(bytes[at + 15]) << 8);
    }
    return kinds;
}

TEST_F(SettingsTest, BuildOptionsDialogWritesRecordsThenTexturesThenOptions)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    // The file length before the dialog, so only blocks the dialog appends are examined.
    const qsizetype nBefore = FileBytes(*pDoc).size();
    CDlgBldCategories dlg;
    dlg.SetItems(pDoc.get(), pDoc->GetLCID());
    ASSERT_TRUE(dlg.SelectPage(S("ACASI"), S("Operations")));
    EXPECT_EQ(dlg.CaptionLabel()->text(), S("ACASI:  Operations"));
    Shot(&dlg, S("build_options"));

    // A pause that is not a number keeps the page.
    QLineEdit* pPause = nullptr;
    // The pause edit is taken as the first line edit on the Operations page not named "password".
    for (QLineEdit* p : dlg.CurrentPage()->findChildren<QLineEdit*>())
        if (p->objectName() != S("password") && !pPause)
            pPause = p;
    ASSERT_NE(pPause, nullptr);
    pPause->setText(S("abc"));
    QTreeWidgetItem* pOperations = dlg.Tree()->currentItem();
    // Text that is not a number stops the move to another page: SelectPage fails, the tree keeps
    // its current item, and one message is shown.
    EXPECT_FALSE(dlg.SelectPage(S("CAPI"), S("Keyboard")));
    EXPECT_EQ(dlg.Tree()->currentItem(), pOperations);
    EXPECT_EQ(Shown(), (std::vector<QString> { S("Please enter an integer.") }));
    // A valid number lets the move go ahead.
    pPause->setText(S("750"));
    ASSERT_TRUE(dlg.SelectPage(S("CAPI"), S("Keyboard")));
    dlg.CurrentPage()->findChild<QCheckBox*>()->setChecked(true);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);

    const std::vector<int> kinds = AppendedKinds(FileBytes(*pDoc), nBefore);
    ASSERT_FALSE(kinds.empty());
    // Build records (auxiliary 2-7, 9, 10) first, then textures (8), then the options (1).
    int nStage = 0;
    for (int nKind : kinds) {
        // Each kind is mapped to a stage: options 2, textures 1, all others 0. The stage may never
        // fall, so kinds 3, 8, 1 pass while 8 then 3 fails.
        const int nThis = nKind == AUX_OPTIONS ? 2 : nKind == AUX_TEXTURES ? 1 : 0;
        EXPECT_GE(nThis, nStage) << nKind;
        nStage = std::max(nStage, nThis);
    }
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), static_cast<int>(AUX_BUILD_CAPI)), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), static_cast<int>(AUX_BUILD_ACASI)), kinds.end());
    // The pause typed on the ACASI page reads back from the document as 750.
    EXPECT_EQ(static_cast<CBuildAIItems*>(pDoc->ReadBuildOptions(BUILD_ACASI))->m_nPause, 750u);
}

TEST_F(SettingsTest, CancelWritesNothingAndDropsTheEdits)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    const QByteArray before = FileBytes(*pDoc);
    {
        CDlgBldCategories dlg;
        dlg.SetItems(pDoc.get(), pDoc->GetLCID());
        ASSERT_TRUE(dlg.SelectPage(S("Web"), S("Operations")));
        QCheckBox* pCheck = dlg.CurrentPage()->findChild<QCheckBox*>();
        pCheck->setChecked(!pCheck->isChecked());
        // Leaving the web page exchanges its data, yet the reject that follows must still drop it.
        ASSERT_TRUE(dlg.SelectPage(S("Data Entry"), S("Operations"))); // the web page is exchanged
        dlg.reject();
    }
    // Cancel leaves the file byte for byte as it was and leaves no build cache loaded.
    EXPECT_EQ(FileBytes(*pDoc), before);
    EXPECT_FALSE(pDoc->IsBuildCacheLoaded());
    CBuildItems* pWeb = pDoc->ReadBuildOptions(BUILD_WEB);
    // A fresh read of the web record is checked against the value 1 for m_bReplaceWithSkip.
    EXPECT_EQ(static_cast<CBuildWebItems*>(pWeb)->m_bReplaceWithSkip, 1);
    pDoc->FreeBuildOptions(pWeb);
}

TEST_F(SettingsTest, SaveDialogOptionsButtonAndSkipReportName)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    QTemporaryDir dir;
    auto* pItems = static_cast<CBuildCodebookItems*>(pDoc->ReadBuildOptions(BUILD_SKIP_REPORT));
    ASSERT_FALSE(pItems->m_arrLang.empty());
    // strText2 is the name part the proposed file name is built from, as the check at the end
    // shows.
    pItems->m_arrLang[0].strText = S("Report");
    pItems->m_arrLang[0].strText2 = S("Skip Report");
    CSaveBuildDlg dlg(BUILD_SKIP_REPORT, pItems, pDoc->GetLCID(), &pDoc->GetOptions(), pDoc.get(), dir.path(),
        S("rtf"), S("Report"), S("Rich Text Files (*.rtf)"));
    ASSERT_NE(dlg.OptionsButton(), nullptr);
    EXPECT_EQ(dlg.OptionsButton()->text(), S("Options"));
    Shot(&dlg, S("save_build"));
    // The sheet opens from the button; the test fills it in and closes it.
    bool bSeen = false;
    // The single-shot is queued before the click and fires inside the modal loop the click starts,
    // so the sheet is then the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* pSheet = qobject_cast<CBuildSheet*>(QApplication::activeModalWidget());
        ASSERT_NE(pSheet, nullptr);
        bSeen = true;
        CBuildPage* pPage = pSheet->Page(0);
        // The page's first line edit takes the item ID.
        pPage->findChild<QLineEdit*>()->setText(S("Q12"));
        for (QCheckBox* p : pPage->findChildren<QCheckBox*>())
            if (p->text().startsWith(S("Automatically include Item ID")))
                p->setChecked(true);
        // Accepting ends the sheet's modal loop and returns control to click().
        pSheet->accept();
    });
    dlg.OptionsButton()->click();
    EXPECT_TRUE(bSeen);
    EXPECT_EQ(pItems->m_strItemId, S("Q12"));
    // The proposed name joins strText2 and the item ID: "Skip Report" and "Q12" give "Skip Report
    // Q12".
    EXPECT_EQ(dlg.ProposedName(), S("Skip Report Q12"));
    pDoc->FreeBuildOptions(pItems);

    // Products without options have no button.
    CSaveBuildDlg plain(99, nullptr, 0, nullptr, pDoc.get(), dir.path(), S("txt"), QString(), QString());
    // Mode 99 with no record gets no options button at all.
    EXPECT_EQ(plain.OptionsButton(), nullptr);
}

// ---- translations ----

class ScriptedLangs : public CDlgLangs
{
public:
    using CDlgLangs::CDlgLangs;
    // Stands in for the categories dialog; RunCategories returns false without running anything
    // when this is unset.
    std::function<bool(CDlgTransCategories&)> m_fill;

protected:
    bool RunCategories(CDlgTransCategories& dlg) override { return m_fill ? m_fill(dlg) : false; }
};

TEST_F(SettingsTest, TranslationPagesCheckText78AndJoinTheKeyboardBoxes)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    pDoc->ReadTrans(pDoc->GetLCID());
    CTransItems* pTrans = pDoc->GetTranslations();
    ASSERT_NE(pTrans, nullptr);
    // Status 0 marks the language as not translated, so the copy below is refused.
    pTrans->m_arrLang[0].nStatus = 0;
    pTrans->m_arrLang[0].arrTexts[51] = S("ABCDEFGHIJ KLMNOPQRS"); // 20 characters
    ScriptedLangs langs(pDoc.get());
    Shot(&langs, S("translations"));

    // Copying an untranslated language raises the first message and puts nothing on the clipboard.
    langs.OnCopy(); // nothing translated yet
    EXPECT_EQ(Shown(),
        (std::vector<QString> { S("No translations for this language are available to be copied.") }));

    langs.m_fill = [&](CDlgTransCategories& dlg) {
        Shot(&dlg, S("translation_pages"));
        int nEmpty = 0;
        // Each of the 28 key boxes shows one character: the 20-character text fills 20 boxes, its
        // space shows as an empty box, and 8 more are empty, 9 in all.
        for (int i = 0; i < 28; ++i)
            nEmpty += dlg.KeyBox(51, i)->text().isEmpty() ? 1 : 0;
        EXPECT_EQ(nEmpty, 9);
        dlg.KeyBox(51, 27)->setText(S("Z"));
        // The built-in text shows its placeholders as typed.
        EXPECT_EQ(dlg.TextBox(78)->text(), S("You must enter a value from {0} to {1}"));
        // This text lacks {1}: SelectPage stays on the page and raises the placeholder message,
        // and the refused OK raises it a second time.
        dlg.TextBox(78)->setText(S("Enter {0} only"));
        EXPECT_TRUE(dlg.SelectPage(S("Error Messages")));
        EXPECT_FALSE(dlg.SelectPage(S("Dates"))); // the page stays
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        dlg.TextBox(78)->setText(S("From {0} to {1}"));
        dlg.accept();
        return dlg.result() == QDialog::Accepted;
    };
    langs.OnEdit();
    // Three messages in all: the refused copy, then the placeholder message twice.
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(Shown()[1], S("Both placeholders, {0} and {1}, are required."));
    EXPECT_TRUE(langs.IsChanged());
    // A saved edit marks the language as translated, status 1.
    EXPECT_EQ(pTrans->m_arrLang[0].nStatus, 1u);
    // Braces are stored escaped with a backslash, and the empty key boxes join as spaces: 20
    // characters, 7 spaces, then "Z", 28 in all.
    EXPECT_EQ(pTrans->m_arrLang[0].arrTexts[78], S("From \\{0\\} to \\{1\\}"));
    EXPECT_EQ(pTrans->m_arrLang[0].arrTexts[51], S("ABCDEFGHIJ KLMNOPQRS       Z"));
    pDoc->FreeTrans();
}

TEST_F(SettingsTest, CopyAndPasteBetweenSpecifications)
{
    // French, translated, in a specification of its own.
    std::unique_ptr<CVekDoc> pSource = NewDoc();
    pSource->AddLanguage(0x040C, pSource->GetDefaultFont());
    pSource->ReadTrans(0x040C);
    CTransItems* pFrench = pSource->GetTranslations();
    // Index of the language added just above, whose entry receives the translated text.
    const size_t nFrench = static_cast<size_t>(pFrench->m_arrLCIDs.GetCurrentIndex());
    pFrench->m_arrLang[nFrench].nStatus = 1;
    pFrench->m_arrLang[nFrench].arrTexts[1] = S("Oui");
    {
        CDlgLangs langs(pSource.get());
        // The last row is the language added above, which is the one copied.
        langs.LanguageList()->setCurrentRow(langs.LanguageList()->count() - 1);
        langs.OnCopy();
        EXPECT_TRUE(langs.PasteButton()->isEnabled());
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(S(TRANSLATIONS_MIME)));
    const QByteArray payload = QGuiApplication::clipboard()->mimeData()->data(S(TRANSLATIONS_MIME));

    // A specification whose translations hold German only.
    std::unique_ptr<CVekDoc> pTarget = NewDoc();
    // Clearing both arrays before Process leaves the target's translations holding one language
    // only.
    pTarget->ReadTrans(0x0407);
    CTransItems* pTrans = pTarget->GetTranslations();
    pTrans->m_arrLCIDs.Empty();
    pTrans->m_arrLang.clear();
    pTrans->Process(0x0407);
    // Kept to prove below that a paste changes the translations record but not the document's
    // language list.
    const std::vector<DWORD> docLanguages = pTarget->GetLanguages();

    // A payload cut short changes nothing.
    auto* pShort = new QMimeData;
    // A payload 10 bytes short must be refused with one message, leaving the one language and no
    // change.
    QByteArray cut = payload.left(payload.size() - 10);
    pShort->setData(S(TRANSLATIONS_MIME), cut);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(pShort);
    CDlgLangs langs(pTarget.get());
    langs.OnPaste();
    EXPECT_EQ(
        Shown(), (std::vector<QString> { S("An error occurred copying data to the Windows clipboard.") }));
    EXPECT_EQ(pTrans->m_arrLCIDs.GetSize(), 1);
    EXPECT_FALSE(langs.IsChanged());

    auto* pWhole = new QMimeData;
    pWhole->setData(S(TRANSLATIONS_MIME), payload);
    QGuiApplication::clipboard()->setMimeData(pWhole);
    langs.OnPaste();
    EXPECT_TRUE(langs.IsChanged());
    // The whole payload adds the copied language as a second entry, index 1, holding "Oui".
    ASSERT_EQ(pTrans->m_arrLCIDs.GetSize(), 2);
    EXPECT_EQ(pTrans->m_arrLang[1].arrTexts[1], S("Oui"));
    EXPECT_EQ(pTarget->GetLanguages(), docLanguages); // the record gains it, the document does not
    // The language list shows one row more than the document's own languages.
    EXPECT_EQ(langs.LanguageList()->count(), static_cast<int>(docLanguages.size()) + 1);

    // Pasting again over a translated language asks first; Cancel keeps it.
    pTrans->m_arrLang[1].arrTexts[1] = S("Ja");
    // The scripted Cancel answers the replace question, so the existing "Ja" survives.
    m_prompt.Answer(platform::Button::Cancel);
    langs.OnPaste();
    EXPECT_EQ(Shown().back(), S("Replace current translations?"));
    EXPECT_EQ(pTrans->m_arrLang[1].arrTexts[1], S("Ja"));
    pTarget->FreeTrans();
    pSource->FreeTrans();
}

// Runs `act` on the modal dialog of class D once it shows.
template <typename D> void WhenModal(const std::function<void(D*)>& act, bool* pbDone)
{
    // Polls every 20 ms, since the dialog only exists once the triggering call enters its modal
    // loop; the first tick that finds a D stops the timer, runs act and sets the flag.
    auto* pTimer = new QTimer;
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, act, pbDone] {
        if (auto* pDlg = qobject_cast<D*>(QApplication::activeModalWidget())) {
            pTimer->stop();
            // deleteLater waits until control returns to the event loop, so the timer is not
            // destroyed while its own timeout is still running.
            pTimer->deleteLater();
            act(pDlg);
            *pbDone = true;
        }
    });
    pTimer->start(20);
}

TEST_F(SettingsTest, TranslationsCommandWritesOnlyAChangedRecord)
{
    std::unique_ptr<CVekDoc> pDoc = NewDoc();
    // Clearing the flag first means the IsModified check at the end shows what the command itself
    // did.
    pDoc->SetModifiedFlag(false);
    const QByteArray before = FileBytes(*pDoc);
    bool bDone = false;
    // Accepting with no change must write nothing and free the translations again.
    WhenModal<CDlgLangs>([](CDlgLangs* p) { p->accept(); }, &bDone);
    CDlgLangs::OnLangTrans(pDoc.get(), nullptr);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(FileBytes(*pDoc), before);
    EXPECT_EQ(pDoc->GetTranslations(), nullptr);

    // A paste, then Cancel and Yes to "Save changes?": auxiliary 11 is appended.
    std::unique_ptr<CVekDoc> pSource = NewDoc();
    pSource->ReadTrans(pSource->GetLCID());
    pSource->GetTranslations()->m_arrLang[0].nStatus = 1;
    pSource->GetTranslations()->m_arrLang[0].arrTexts[2] = S("Non");
    auto* pData = new QMimeData;
    pData->setData(
        S(TRANSLATIONS_MIME), CTransClipboard::Build(*pSource->GetTranslations(), 0, S("English")));
    QGuiApplication::clipboard()->setMimeData(pData);
    // Scripted answers are taken in order: Ok to the replace question, then Yes to save changes.
    m_prompt.Answer(platform::Button::Ok); // replace
    m_prompt.Answer(platform::Button::Yes); // save changes
    bDone = false;
    WhenModal<CDlgLangs>(
        [](CDlgLangs* p) {
            p->OnPaste();
            // Rejecting after a paste asks "Save changes?"; the Yes writes exactly one appended
            // block, of the translations kind, and marks the document modified.
            p->reject();
        },
        &bDone);
    CDlgLangs::OnLangTrans(pDoc.get(), nullptr);
    EXPECT_TRUE(bDone);
    EXPECT_EQ(Shown().back(), S("Save changes?"));
    EXPECT_EQ(AppendedKinds(FileBytes(*pDoc), before.size()), (std::vector<int> { AUX_TRANSLATIONS }));
    EXPECT_TRUE(pDoc->IsModified());
    pSource->FreeTrans();
}

// ---- through the vek window ----

class TestVekApp : public CVekApp
{
public:
    QString m_strNewFile;

protected:
    // Hands back the preset path instead of asking for a new file.
    QString ChooseNewFile() override { return m_strNewFile; }
};

using vektest::FindAction;

TEST_F(SettingsTest, MenusOfTheVekWindowReachTheDialogs)
{
    QTemporaryDir dir;
    // The profile and machine settings go into the temporary folder, and are reset to empty at the
    // end so later code does not use a deleted folder.
    platform::Profile::SetRoot(dir.filePath(S("profile")));
    platform::Profile::SetMachineFile(dir.filePath(S("machine.ini")));
    {
        TestVekApp app;
        ASSERT_TRUE(app.InitInstance({}, false));
        ASSERT_TRUE(app.NewFile(dir.filePath(S("Survey.VEK"))));
        CMainFrame* pFrame = app.GetFrame();
        QMenuBar* pMenu = pFrame->GetDocumentMenu();

        bool bDone = false;
        WhenModal<CDlgAudRen>([](CDlgAudRen* p) { p->accept(); }, &bDone);
        QAction* pAudio = FindAction(pMenu, CSettingsCommands::ID_TOOLS_AUDIO_FILES);
        ASSERT_NE(pAudio, nullptr);
        // The idle update refreshes each action's enabled state before the audio command is
        // checked.
        pFrame->OnIdleUpdateCmdUI();
        EXPECT_TRUE(pAudio->isEnabled());
        pAudio->trigger();
        VEK_WAIT_TRUE(bDone);
        auto* pPane = pFrame->findChild<QLabel*>(S("messagePane"));
        ASSERT_NE(pPane, nullptr);
        // A new specification has no audio files, so the pane reports that 0 names were changed.
        VEK_WAIT_EQ(pPane->text(), S("0 audio file names were changed"));

        bDone = false;
        WhenModal<CDlgBldCategories>(
            [](CDlgBldCategories* p) {
                EXPECT_TRUE(p->SelectPage(S("ACASI"), S("Audio")));
                Shot(p, S("vek_build_options"));
                p->reject();
            },
            &bDone);
        FindAction(pMenu, CSettingsCommands::ID_OPTIONS_BUILD)->trigger();
        // The wait lets the modal dialog open and run its act before the next command is
        // triggered.
        VEK_WAIT_TRUE(bDone);

        bDone = false;
        WhenModal<CDlgLangs>(
            [](CDlgLangs* p) {
                EXPECT_GE(p->LanguageList()->count(), 1);
                Shot(p, S("vek_translations"));
                p->reject();
            },
            &bDone);
        FindAction(pMenu, CSettingsCommands::ID_LANGUAGE_TRANSLATIONS)->trigger();
        VEK_WAIT_TRUE(bDone);
    }
    // Runs after the app's scope ends, so the app no longer uses these settings when they are
    // reset.
    platform::Profile::SetRoot({});
    platform::Profile::SetMachineFile({});
}

} // namespace
