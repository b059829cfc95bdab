// Tests of Export Interviews' windows: the save dialog's type, subset list and Options button, its overwrite
// questions, and the option dialogs' checks.
#include "warehouse/ui/SaveExportDlg.h"

#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QStringList kSubsets = { QStringLiteral("<all variables>"),
    QStringLiteral("<settings from Dividi Dudodi>"), QStringLiteral("Short") };

// Choosing a name filter must set four things together: the export type, the default suffix, and
// whether the subset list and the Options button are enabled.
TEST(SaveExportDlg, TypeFollowsTheFilterAndTwoTypesTakeNoOptions)
{
    QTemporaryDir dir;
    CExportItems items;
    // The dialog starts on subset 0 with the proposed name "wave1" and the text type. The checks
    // below show that the text type starts with Options enabled and the TXT suffix.
    CSaveExportDlg dlg(kSubsets, 0, dir.path(), QStringLiteral("wave1"), EXPORT_TEXT, items);
    EXPECT_EQ(dlg.GetType(), UINT(EXPORT_TEXT));
    EXPECT_EQ(dlg.SubsetList()->currentIndex(), 0);
    EXPECT_TRUE(dlg.OptionsButton()->isEnabled());
    EXPECT_EQ(dlg.defaultSuffix(), QStringLiteral("TXT"));
    const QStringList filters = dlg.nameFilters();
    // The cases below pick filters by index, so the count and the order of the dialog's ten
    // filters are part of what is tested.
    ASSERT_EQ(filters.size(), 10);
    // Each case gives a filter's index, the type it must select, whether the subset list and
    // Options are enabled, and the default suffix it must bring.
    const struct
    {
        int nFilter;
        UINT nType;
        bool bOptions;
        const char* suffix;
    } cases[] = {
        { 0, EXPORT_SPSS17, true, "SAV" },
        { 3, EXPORT_SAS_FORMATS, false, "XPT" },
        { 5, EXPORT_SAS_XML, true, "XML" },
        { 9, EXPORT_COMMENTS, false, "TXT" },
        { 2, EXPORT_STATA, true, "DTA" },
    };
    // All cases run on one dialog in turn, so each one must undo what the previous case set. For
    // example, filter 9 (comments) turns Options off, and filter 2 (Stata) must turn it back on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nFilter);
        dlg.selectNameFilter(filters[c.nFilter]);
        // The signal is emitted here as a user's choice would emit it, so the dialog's own handler
        // runs and updates the type and the suffix.
        emit dlg.filterSelected(filters[c.nFilter]);
        EXPECT_EQ(dlg.GetType(), c.nType);
        EXPECT_EQ(dlg.SubsetList()->isEnabled(), c.bOptions);
        EXPECT_EQ(dlg.OptionsButton()->isEnabled(), c.bOptions);
        EXPECT_EQ(dlg.defaultSuffix(), QString::fromLatin1(c.suffix));
    }
    // This dialog starts on the comments type with subset 1 and no proposed name. It keeps the
    // chosen subset index, and Options is off from the start, not only after a filter change.
    CSaveExportDlg designer(kSubsets, 1, dir.path(), QString(), EXPORT_COMMENTS, items);
    EXPECT_EQ(designer.SubsetList()->currentIndex(), 1);
    EXPECT_FALSE(designer.OptionsButton()->isEnabled());
}

TEST(SaveExportDlg, OverwriteQuestions)
{
    QTemporaryDir dir;
    // wave1.XML itself is absent. Exporting SAS XML to it must still find wave1_Map.XML and
    // wave1.SAS, which already exist beside it.
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("wave1_Map.XML")), "x"));
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("wave1.SAS")), "x"));
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("old.TXT")), "x"));
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);

    // With No as the answer the name is refused. The single question lists every existing file,
    // each after a CR LF, and leaves out the absent main file.
    prompt.Answer(platform::Button::No);
    EXPECT_FALSE(CSaveExportDlg::OnFileNameOK(EXPORT_SAS_XML, dir.filePath(QStringLiteral("wave1.XML"))));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("The following files already exist.  Do you want to replace "
                       "them?\r\nwave1_Map.XML\r\nwave1.SAS"));
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Warning);

    prompt.Reset();
    // Here only the main file exists, with a lowercase suffix. The list names just that file, and
    // the call still returns false with no answer queued after Reset.
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("wave2.xml")), "x"));
    EXPECT_FALSE(CSaveExportDlg::OnFileNameOK(EXPORT_SAS_XML, dir.filePath(QStringLiteral("wave2.xml"))));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("The following files already exist.  Do you want to replace them?\r\nwave2.xml"));

    prompt.Reset();
    // A text export asks about its one file with the singular wording. A Yes lets the name
    // through.
    prompt.Answer(platform::Button::Yes);
    EXPECT_TRUE(CSaveExportDlg::OnFileNameOK(EXPORT_TEXT, dir.filePath(QStringLiteral("old.TXT"))));
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("old.TXT already exists.  Do you want to replace it?"));

    prompt.Reset();
    // Names with no existing files pass for both types without any question, which the empty log
    // shows.
    EXPECT_TRUE(CSaveExportDlg::OnFileNameOK(EXPORT_TEXT, dir.filePath(QStringLiteral("new.TXT"))));
    EXPECT_TRUE(CSaveExportDlg::OnFileNameOK(EXPORT_SAS_XML, dir.filePath(QStringLiteral("new.XML"))));
    EXPECT_TRUE(prompt.Log().isEmpty());
}

// The overwrite question is a box of its own title, whatever the program's boxes are called.
TEST(SaveExportDlg, TheOverwriteQuestionIsTitledConfirmSaveAs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("old.TXT")), "x"));
    // A real message-box prompt with the program title "HUX" is installed. This shows that the
    // overwrite box sets a title of its own.
    platform::MessageBoxPrompt boxes(QStringLiteral("HUX"));
    platform::ScopedPrompt scope(&boxes);
    QString strTitle;
    // The box is modal and blocks inside OnFileNameOK, so the answer comes from the event loop. It
    // retries every 10 ms until the box is the active modal widget, records the box's title, then
    // clicks No.
    std::function<void()> answer = [&] {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox) {
            QTimer::singleShot(10, answer);
            return;
        }
        strTitle = pBox->windowTitle();
        pBox->button(QMessageBox::No)->click();
    };
    // This is scheduled before the call, so it first runs once the box's event loop is turning.
    QTimer::singleShot(0, answer);
    EXPECT_FALSE(CSaveExportDlg::OnFileNameOK(EXPORT_TEXT, dir.filePath(QStringLiteral("old.TXT"))));
    EXPECT_EQ(strTitle, QStringLiteral("Confirm Save As"));
}

TEST(ExportOptionDialogs, SasXmlRefusesABadNameAndKeepsTheSettings)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CExportItems items;
    // InitData sets the starting values. The data set name "Interview" checked below is the value
    // kept while the dialog refuses its input.
    items.InitData();
    CDlgSasXmlOpts dlg(items);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("SAS XML Options"));
    auto* pName = dlg.findChild<QLineEdit*>(QStringLiteral("dataSet"));
    ASSERT_NE(pName, nullptr);
    // "xmlData" is refused with a message that begins "SAS Data set names must begin". accept then
    // leaves the result Rejected and writes nothing into items.
    pName->setText(QStringLiteral("xmlData"));
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_TRUE(prompt.Log()[0].text.startsWith(QStringLiteral("SAS Data set names must begin")));
    EXPECT_EQ(items.m_strDataSetName, QStringLiteral("Interview"));

    prompt.Reset();
    // The text1 edit feeds m_strCodes[EXPORT_REF]. ".r" is not among the listed values (period,
    // dot-underscore, .A to .Z), so it is refused even with a valid data set name.
    dlg.findChild<QLineEdit*>(QStringLiteral("text1"))->setText(QStringLiteral(".r"));
    pName->setText(QStringLiteral("Wave_2"));
    dlg.accept();
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].text,
        QStringLiteral("Valid values are:  period ( . ), dot-underscore ( ._ ), and .A to .Z"));

    prompt.Reset();
    // The spaces around " .Q " are dropped before storing, giving ".Q". The checked option1 box is
    // stored as 1 in m_iOptions[0].
    dlg.findChild<QLineEdit*>(QStringLiteral("text1"))->setText(QStringLiteral(" .Q "));
    dlg.findChild<QCheckBox*>(QStringLiteral("option1"))->setChecked(true);
    dlg.accept();
    EXPECT_TRUE(prompt.Log().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(items.m_strDataSetName, QStringLiteral("Wave_2"));
    EXPECT_EQ(items.m_strCodes[EXPORT_REF], QStringLiteral(".Q"));
    EXPECT_EQ(items.m_iOptions[0], 1);
}

TEST(ExportOptionDialogs, AsciiTakesTheFirstSeparatorCharacterAndSasSetsLetters)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scope(&prompt);
    CExportItems items;
    items.InitData();
    {
        CDlgASCIIOpts dlg(items);
        // Only the first character of ";|" becomes the separator.
        dlg.findChild<QLineEdit*>(QStringLiteral("separator"))->setText(QStringLiteral(";|"));
        dlg.findChild<QLineEdit*>(QStringLiteral("number0"))->setText(QStringLiteral("-99"));
        // The combo index is stored as m_iSpecialMode, so the combo's order must follow the
        // EXPORT_ special-mode constants.
        dlg.findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(EXPORT_SPECIAL_CODES);
        dlg.accept();
        EXPECT_EQ(items.m_chSeparator, QChar(u';'));
        EXPECT_EQ(items.m_lCodes[EXPORT_DK], -99);
        EXPECT_EQ(items.m_iSpecialMode, EXPORT_SPECIAL_CODES);
    }
    {
        // The same items object is reused, so the ASCII values above are still in it. ".k" yields
        // the letter 'k' for EXPORT_DK. "abc" brings no message and leaves the REF code at "-2"
        // with no letter.
        CDlgSasOpts dlg(items);
        dlg.findChild<QLineEdit*>(QStringLiteral("text0"))->setText(QStringLiteral(".k"));
        dlg.findChild<QLineEdit*>(QStringLiteral("text1"))->setText(QStringLiteral("abc"));
        dlg.accept();
        EXPECT_TRUE(prompt.Log().isEmpty());
        EXPECT_EQ(items.m_chLetters[EXPORT_DK], QChar(u'k'));
        EXPECT_EQ(items.m_strCodes[EXPORT_REF], QStringLiteral("-2"));
        EXPECT_EQ(items.m_chLetters[EXPORT_REF], QChar(0));
    }
    {
        // This Stata dialog refuses an uppercase ".A". The log still holds nothing from the SAS
        // dialog above, so this refusal is its only entry.
        CDlgStataOpts dlg(items);
        dlg.findChild<QLineEdit*>(QStringLiteral("stata0"))->setText(QStringLiteral(".A"));
        dlg.accept();
        ASSERT_EQ(prompt.Log().size(), 1);
        EXPECT_EQ(prompt.Log()[0].text, QStringLiteral("Valid codes are: ., .a, .b, ..., or .z"));
    }
}

} // namespace
