// CBuildPage and the pages of every product's build options.
#include "designer/settings/BuildPage.h"

#include "designer/model/BuildItems.h"
#include "designer/settings/BuildAudio.h"
#include "designer/shell/VekDialogs.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

CBuildPage::CBuildPage(const QString& strTitle, QWidget* pParent)
    : CBindingPage(strTitle, pParent)
{
}

// Any nonzero value shows as checked, and saving always writes exactly 1 or 0, so a stored 2 is
// shown checked and saved as 1.
void CBuildPage::AddCheck(const QString& strCaption, int& nField)
{
    auto* p = new QCheckBox(strCaption, this);
    Form()->addRow(p);
    // A binding lists the control, a loader, an optional check (empty here, so nothing can fail)
    // and a saver; the lambdas hold a reference to nField, so the field must outlive the page.
    m_bindings.push_back({ p, [p, &nField] { p->setChecked(nField != 0); }, {},
        [p, &nField] { nField = p->isChecked() ? 1 : 0; } });
}

// Both AddNumber overloads come here; the field is reached only through get and set, so the line
// edit works in UINT whatever the field's own type.
void CBuildPage::AddNumberBinding(
    const QString& strCaption, std::function<UINT()> get, std::function<void(UINT)> set)
{
    auto* p = new QLineEdit(this);
    Form()->addRow(strCaption, p);
    // The saver parses the text again instead of keeping the checked value, so it expects the
    // check to have passed first; toUInt yields 0 for text it cannot read.
    m_bindings.push_back({ p, [p, get] { p->setText(QString::number(get())); },
        [p] {
            bool bOk = false;
            // Blanks at the ends are ignored; a blank entry, a negative number, non-digits or a
            // value past UINT's range all fail toUInt and show the integer message.
            p->text().trimmed().toUInt(&bOk);
            if (!bOk)
                platform::prompt().Show(QString::fromLatin1(BUILD_MSG_INTEGER), platform::Icon::Warning);
            return bOk;
        },
        [p, set] { set(p->text().trimmed().toUInt()); } });
}

// The unsigned field is read and written as it stands.
void CBuildPage::AddNumber(const QString& strCaption, UINT& nField)
{
    AddNumberBinding(
        strCaption, [&nField] { return nField; }, [&nField](UINT n) { nField = n; });
}

// A signed field is clamped both ways: a stored -5 shows as 0, and a typed 3000000000 is saved as
// 2147483647 instead of wrapping to a negative number.
void CBuildPage::AddNumber(const QString& strCaption, int& nField)
{
    AddNumberBinding(
        strCaption, [&nField] { return static_cast<UINT>(std::max(nField, 0)); },
        [&nField](UINT n) {
            nField = static_cast<int>(std::min<UINT>(n, static_cast<UINT>(std::numeric_limits<int>::max())));
        });
}

// bTrim only affects saving; the loader shows the stored text exactly as it is.
void CBuildPage::AddText(const QString& strCaption, QString& strField, bool bTrim)
{
    auto* p = new QLineEdit(this);
    Form()->addRow(strCaption, p);
    m_bindings.push_back({ p, [p, &strField] { p->setText(strField); }, {},
        [p, &strField, bTrim] { strField = bTrim ? p->text().trimmed() : p->text(); } });
}

void CBuildPage::AddPassword(const QString& strCaption, QString& strField)
{
    auto* p = new QLineEdit(this);
    p->setEchoMode(QLineEdit::Password);
    p->setObjectName(QStringLiteral("password"));
    Form()->addRow(strCaption, p);
    // Unlike AddText, the password always loses the blanks at its ends when saved.
    m_bindings.push_back({ p, [p, &strField] { p->setText(strField); }, {},
        [p, &strField] { strField = p->text().trimmed(); } });
}

void CBuildPage::AddChoice(const QString& strCaption, int& nField, const QStringList& choices, bool bNearest)
{
    auto* p = new QComboBox(this);
    p->addItems(choices);
    Form()->addRow(strCaption, p);
    // With the seven margin choices and bNearest, a stored 9 shows the last choice (index 6) and
    // -1 shows the first; without bNearest both show the first. The saver writes the shown index,
    // so such a value is replaced on save.
    m_bindings.push_back({ p,
        [p, &nField, bNearest] {
            if (nField >= 0 && nField < p->count())
                p->setCurrentIndex(nField);
            else
                p->setCurrentIndex(bNearest && nField > 0 ? p->count() - 1 : 0);
        },
        {}, [p, &nField] { nField = p->currentIndex(); } });
}

// Same as the int overload but over an unsigned field, and it returns the check box so the caller
// can name it.
QWidget* CBuildPage::AddCheck(const QString& strCaption, UINT& nField)
{
    auto* p = new QCheckBox(strCaption, this);
    Form()->addRow(p);
    m_bindings.push_back({ p, [p, &nField] { p->setChecked(nField != 0); }, {},
        [p, &nField] { nField = p->isChecked() ? 1 : 0; } });
    return p;
}

QWidget* CBuildPage::AddRadios(const QString& strCaption, UINT& nField, const QStringList& choices)
{
    // The group's parent is taken to be the row's box widget; that box is the binding's control
    // and what the caller gets back.
    QButtonGroup* pGroup = AddRadioRow(strCaption, choices);
    auto* pBox = static_cast<QWidget*>(pGroup->parent());
    m_bindings.push_back({ pBox,
        [pGroup, &nField] {
            // A value no choice stands for shows none chosen and is kept
            // unless the user picks one.
            pGroup->setExclusive(false);
            // Exclusivity is off while the states are set because an exclusive group will not let
            // its checked button be unchecked; this way every button can be cleared when nField
            // matches no button's id.
            for (QAbstractButton* pButton : pGroup->buttons())
                pButton->setChecked(pGroup->id(pButton) == static_cast<int>(nField));
            pGroup->setExclusive(true);
        },
        {},
        [pGroup, &nField] {
            // checkedId is -1 when no button is checked, so a value no choice stands for is
            // written back only if the user picks one.
            if (pGroup->checkedId() >= 0)
                nField = static_cast<UINT>(pGroup->checkedId());
        } });
    return pBox;
}

QWidget* CBuildPage::AddFont(const QString& strCaption, CRichFontTable& table, int nIndex)
{
    auto* p = new CBuildFontBox(this);
    Form()->addRow(strCaption, p);
    // A table shorter than the page's fonts (a record that never had them)
    // shows its first entry for the missing ones, as the build completes it;
    // only a font the user chose lengthens it, so an untouched page leaves the
    // record as it was.
    auto shown = std::make_shared<CRichFontInfo>();
    // The loader falls back to entry 0 when nIndex is missing, and to a default CRichFontInfo when
    // the table is empty; what it showed is kept in the shared shown so the saver can tell whether
    // the user changed it.
    m_bindings.push_back({ p,
        [p, &table, nIndex, shown] {
            const CRichFontInfo* pFont = table.GetAt(nIndex);
            if (!pFont)
                pFont = table.GetAt(0);
            *shown = pFont ? *pFont : CRichFontInfo();
            p->SetFontInfo(*shown);
        },
        {},
        [p, &table, nIndex, shown] {
            // An existing entry is overwritten with whatever the box holds, changed or not.
            if (CRichFontInfo* pFont = table.GetAt(nIndex)) {
                *pFont = p->FontInfo();
                return;
            }
            // A missing entry is created only when the box differs from what was shown.
            if (CBuildFontBox::Same(p->FontInfo(), *shown))
                return;
            // With two entries and nIndex 3, copies of entry 0 numbered 2 and 3 are appended, then
            // entry 3 takes the chosen font; an empty table starts its copies from the box's font
            // instead.
            while (table.GetSize() <= nIndex) {
                CRichFontInfo added = table.GetSize() > 0 ? *table.GetAt(0) : p->FontInfo();
                // Each appended entry's number is its position in the table.
                added.m_nFontNumber = static_cast<UINT>(table.GetSize());
                table.Add(added);
            }
            CRichFontInfo chosen = p->FontInfo();
            // The chosen font keeps the number of the slot it fills, whatever number the box's
            // entry carried.
            chosen.m_nFontNumber = static_cast<UINT>(nIndex);
            *table.GetAt(nIndex) = chosen;
        } });
    return p;
}

QWidget* CBuildPage::AddColor(const QString& strCaption, COLORREF& cr)
{
    auto* p = new CBuildColorBox(this);
    Form()->addRow(strCaption, p);
    m_bindings.push_back({ p, [p, &cr] { p->SetColor(cr); }, {}, [p, &cr] { cr = p->GetColor(); } });
    return p;
}

// get and set stand between the control's raw bytes and the record, so the control only ever holds
// what get returned or what a loaded file contained.
QWidget* CBuildPage::AddTexture(
    const QString& strCaption, std::function<QByteArray()> get, std::function<void(const QByteArray&)> set)
{
    auto* p = new CBuildTextureFile(this);
    Form()->addRow(strCaption, p);
    m_bindings.push_back({ p, [p, get] { p->SetPattern(get()); }, {}, [p, set] { set(p->GetPattern()); } });
    return p;
}

// ---- font, colour and texture boxes ----

CBuildFontBox::CBuildFontBox(QWidget* pParent)
    : QPushButton(pParent)
{
    connect(this, &QPushButton::clicked, this, &CBuildFontBox::OnClicked);
}

// Sizes are stored in half points, so m_lSize 25 with bold set shows as "Arial, 12.5 pt, Bold";
// the style words follow in the order bold, italic, underline.
QString CBuildFontBox::Describe(const CRichFontInfo& font)
{
    QString str
        = QStringLiteral("%1, %2 pt").arg(font.m_strName).arg(static_cast<double>(font.m_lSize) / 2.0);
    if (font.m_wStyle & CRichFontInfo::STYLE_BOLD)
        str += QStringLiteral(", Bold");
    if (font.m_wStyle & CRichFontInfo::STYLE_ITALIC)
        str += QStringLiteral(", Italic");
    if (font.m_wStyle & CRichFontInfo::STYLE_UNDERLINE)
        str += QStringLiteral(", Underline");
    return str;
}

// Seven properties are compared, the entry's number among them, so the same face in another slot
// is not the same.
bool CBuildFontBox::Same(const CRichFontInfo& a, const CRichFontInfo& b)
{
    return a.m_wStyle == b.m_wStyle && a.m_nFontNumber == b.m_nFontNumber && a.m_nCharSet == b.m_nCharSet
        && a.m_nPitch == b.m_nPitch && a.m_lSize == b.m_lSize && a.m_strFamily == b.m_strFamily
        && a.m_strName == b.m_strName;
}

// The caption is rebuilt from every entry set here, so the button text always matches FontInfo.
void CBuildFontBox::SetFontInfo(const CRichFontInfo& font)
{
    m_font = font;
    setText(Describe(m_font));
}

void CBuildFontBox::ChooseFont(const QFont& font)
{
    // Starting from the current entry keeps its number, character set, pitch and family; a size of
    // 10.3 pt becomes 21 half points (20.6 + 0.5, cut to 21), and the face name is cut to
    // MAX_FACE_NAME - 1 characters.
    CRichFontInfo chosen = m_font;
    chosen.m_strName = font.family().left(CRichFontInfo::MAX_FACE_NAME - 1);
    // Half points, as the font table keeps sizes; a pixel-sized font keeps the old size.
    if (font.pointSizeF() > 0)
        chosen.m_lSize = static_cast<LONG>(font.pointSizeF() * 2.0 + 0.5);
    // The style is rebuilt from the dialog's three flags alone, so any other bit the entry's style
    // had is cleared.
    chosen.m_wStyle = static_cast<WORD>((font.bold() ? CRichFontInfo::STYLE_BOLD : 0)
        | (font.italic() ? CRichFontInfo::STYLE_ITALIC : 0)
        | (font.underline() ? CRichFontInfo::STYLE_UNDERLINE : 0));
    SetFontInfo(chosen);
}

void CBuildFontBox::OnClicked()
{
    // The dialog opens on the entry's face, size and style; a size of zero or less leaves the
    // font's default point size.
    QFont current(m_font.m_strName);
    if (m_font.m_lSize > 0)
        current.setPointSizeF(static_cast<double>(m_font.m_lSize) / 2.0);
    current.setBold((m_font.m_wStyle & CRichFontInfo::STYLE_BOLD) != 0);
    current.setItalic((m_font.m_wStyle & CRichFontInfo::STYLE_ITALIC) != 0);
    current.setUnderline((m_font.m_wStyle & CRichFontInfo::STYLE_UNDERLINE) != 0);
    bool bOk = false;
    const QFont chosen
        = QFontDialog::getFont(&bOk, current, this, QString(), QFontDialog::DontUseNativeDialog);
    // A cancelled dialog leaves the entry and caption untouched.
    if (bOk)
        ChooseFont(chosen);
}

CBuildColorBox::CBuildColorBox(QWidget* pParent)
    : QPushButton(pParent)
{
    // A minimum width keeps the colour swatch visible although the button has no text.
    setMinimumWidth(48);
    connect(this, &QPushButton::clicked, this, &CBuildColorBox::OnClicked);
}

void CBuildColorBox::SetColor(COLORREF cr)
{
    m_cr = cr;
    // The COLORREF channels are unpacked with GetRValue, GetGValue and GetBValue; the swatch is
    // drawn by a style sheet and the tooltip shows the "#rrggbb" name.
    const QColor color(GetRValue(cr), GetGValue(cr), GetBValue(cr));
    setStyleSheet(QStringLiteral("background-color: %1;").arg(color.name()));
    setToolTip(color.name());
}

void CBuildColorBox::OnClicked()
{
    // The dialog starts at the current colour; an invalid result means it was cancelled, and the
    // colour stays as it was.
    const QColor color = QColorDialog::getColor(QColor(GetRValue(m_cr), GetGValue(m_cr), GetBValue(m_cr)),
        this, QString(), QColorDialog::DontUseNativeDialog);
    if (color.isValid())
        SetColor(RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
            static_cast<BYTE>(color.blue())));
}

CBuildTextureFile::CBuildTextureFile(QWidget* pParent)
    : QPushButton(pParent)
{
    connect(this, &QPushButton::clicked, this, &CBuildTextureFile::OnClicked);
}

void CBuildTextureFile::SetPattern(const QByteArray& pattern)
{
    m_pattern = pattern;
    // The caption reports the pattern's size, as in "&File... (1024 bytes)"; the ampersand marks
    // the button's mnemonic.
    setText(m_pattern.isEmpty() ? QStringLiteral("&File...")
                                : QStringLiteral("&File... (%1 bytes)").arg(m_pattern.size()));
}

bool CBuildTextureFile::LoadFile(const QString& strPath)
{
    QFile file(strPath);
    QByteArray bytes;
    // A file that cannot be opened and an empty file both leave no bytes and get the same message.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (bytes.isEmpty()) {
        platform::prompt().Show(
            QStringLiteral("The texture file %1 cannot be read.").arg(strPath), platform::Icon::Warning);
        return false;
    }
    SetPattern(bytes);
    return true;
}

void CBuildTextureFile::OnClicked()
{
    // The texture dialog refuses other picture types and files over 10 MB itself.
    CFillOpenDialog dlg(this);
    // Only the first selected file is loaded.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        LoadFile(dlg.selectedFiles().constFirst());
}

namespace {

// The record's current language is used when it names an existing entry; a negative or too large
// index falls back to language 0, so current 3 with two languages gives 0. Callers pass a
// non-empty count, so the result always indexes an entry.
size_t LangIndex(const CBuildItems& items, size_t nLangs)
{
    const int n = items.m_arrLCIDs.GetCurrentIndex();
    return n >= 0 && static_cast<size_t>(n) < nLangs ? static_cast<size_t>(n) : 0;
}

// Captions are written as UTF-8 literals.
QString S(const char* psz)
{
    return QString::fromUtf8(psz);
}

// The stored value is the choice's index: 0 for spin controls, 1 for the keypad.
const QStringList kSpinOrKeypad = { QStringLiteral("Spin controls"), QStringLiteral("Keypad") };
// The stored date orders are the index of each choice.
const QStringList kDateOrders = { QStringLiteral("Year-Month-Day"), QStringLiteral("Month-Day-Year"),
    QStringLiteral("Day-Month-Year") };

// A null widget is skipped, so the result of an Add call can be passed straight in.
void Name(QWidget* p, const QString& strName)
{
    if (p)
        p->setObjectName(strName);
}

// Paper spacing in whole points, as the questionnaire spaces its paragraphs. A
// stored spacing past the list is offered as an entry of its own, so a page
// left alone keeps it.
constexpr int kMaxPoints = 24;

void AddPoints(CBuildPage* p, const QString& strCaption, int& nField)
{
    // Each item's data is its point count, which is what the saver reads back.
    auto* pBox = new QComboBox(p);
    for (int n = 0; n <= kMaxPoints; ++n)
        pBox->addItem(QStringLiteral("%1 pt").arg(n), n);
    p->Form()->addRow(strCaption, pBox);
    // The saver writes the selected entry's data, so a negative stored spacing is saved as 0.
    p->AddBinding(
        pBox,
        [pBox, &nField] {
            // An extra entry left by an earlier load is removed first, so at most one out-of-list
            // entry exists at a time.
            while (pBox->count() > kMaxPoints + 1)
                pBox->removeItem(pBox->count() - 1);
            const int n = std::max(nField, 0);
            // A stored 30 appends a "30 pt" entry after 24 and selects it; a negative value
            // selects 0 pt.
            if (n > kMaxPoints)
                pBox->addItem(QStringLiteral("%1 pt").arg(n), n);
            // findData always finds a match here, since n is either one of 0 to 24 or was just
            // appended.
            pBox->setCurrentIndex(pBox->findData(n));
        },
        {}, [pBox, &nField] { nField = pBox->currentData().toInt(); });
}

// The fonts of a language's table the page offers, each caption with its
// entry, the box named after the entry.
void AddFonts(CBuildPage* p, CRichFontTable& fonts, const std::vector<std::pair<QString, int>>& captions)
{
    // Each box is named by its entry number rather than its place in the list, so an entry
    // numbered 2 gives font2.
    for (const auto& [strCaption, nEntry] : captions)
        Name(p->AddFont(strCaption, fonts, nEntry), QStringLiteral("font%1").arg(nEntry));
}

// Per-language controls bind to the current language's entry and are left out when the record has
// no languages; a kind with no case here leaves the page empty.
void AiPage(CBuildPage* p, CBuildSheetPages::PageKind kind, UINT nMode, CBuildAIItems& ai)
{
    // pLang stays null when the record has no languages, and each per-language control below
    // checks it.
    CBuildAIItems::Lang* pLang
        = ai.m_arrLang.empty() ? nullptr : &ai.m_arrLang[LangIndex(ai, ai.m_arrLang.size())];
    switch (kind) {
    case CBuildSheetPages::PAGE_AI_OPERATIONS:
        p->AddCheck(S("Restrict the use of \"Refuse to Answer\""), ai.m_bRestrictRefuse);
        p->AddCheck(S("&Hide disallowed special response buttons"), ai.m_bHideDisallowed);
        p->AddCheck(S("&Replace entered values with skip code"), ai.m_bReplaceWithSkip);
        p->AddCheck(S("&Disallow resumption of completed interviews"), ai.m_bDisallowResume);
        p->AddCheck(S("Disallow interviewer &comments"), ai.m_bDisallowComments);
        p->AddCheck(S("Display each pro&be at first visit to question"), ai.m_bProbeFirst);
        p->AddCheck(S("&Save interviews without prompting"), ai.m_bSaveWithoutPrompt);
        // The handheld build keeps its own pause.
        if (nMode == 8)
            p->AddNumber(S("&Pause between screens:"), ai.m_arrHandheld[4]);
        else
            p->AddNumber(S("&Pause between screens:"), ai.m_nPause);
        p->AddPassword(S("E&xit password:"), ai.m_strExitPassword);
        p->AddCheck(
            S("&Format dates, times, and numbers according to associated language"), ai.m_bTranslatedFormat);
        p->AddCheck(S("&Generate unique data file for each interview"), ai.m_arrUniqueAndPhrases[0]);
        p->AddCheck(S("Calculate automatic &variables when skipped"), ai.m_bCalcWhenSkipped);
        p->AddCheck(S("Displa&y progress bar"), ai.m_bProgressBar);
        p->AddCheck(S("Bottom lef&t"), ai.m_bProgressBottomLeft);
        break;
    case CBuildSheetPages::PAGE_AI_KEYBOARD:
        p->AddCheck(S("Support &keyboard input"), ai.m_bKeyboard);
        // Of this page, only the layout box and the text-keyboard radios depend on the language.
        if (pLang)
            Name(p->AddCheck(S("Automatically &load default keyboard layout for associated language"),
                     pLang->arrFontWords[1]),
                S("loadLayout"));
        p->AddNumber(S("Don't Know"), ai.m_arrSpecialKeys[0]);
        p->AddNumber(S("Refused"), ai.m_arrSpecialKeys[1]);
        p->AddNumber(S("Not Applicable"), ai.m_arrSpecialKeys[2]);
        if (pLang)
            Name(p->AddRadios(S("Text responses"), pLang->nTextKeyboard,
                     { S("Use keyboard &buttons defined on Language Translations Keyboard tabs"),
                         S("Use the &physical keyboard"), S("Use the system &touch keyboard") }),
                S("textKeyboard"));
        break;
    case CBuildSheetPages::PAGE_AI_APPEARANCE:
        p->AddCheck(S("Show question &numbers"), ai.m_bShowNumbers);
        // The two aspect ratios of the screen: question area and button shape.
        p->AddNumber(S("Question space"), ai.m_nQuestionSize);
        // LastControl returns the control just added, so each Name follows its Add call directly.
        Name(p->LastControl(), S("questionSpace"));
        p->AddNumber(S("Button shape"), ai.m_nButtonSize);
        Name(p->LastControl(), S("buttonShape"));
        p->AddNumber(S("Focus displacement"), ai.m_nFocus);
        // Trimming is off, so blanks in the separator are kept.
        p->AddText(S("&Key letter separator"), ai.m_strKeySeparator, false);
        p->AddCheck(S("Insert &letter codes"), ai.m_bLetterCodes);
        p->AddCheck(S("Append \"Choose one\""), ai.m_arrUniqueAndPhrases[1]);
        p->AddCheck(S("Append \"Check all that apply\""), ai.m_arrUniqueAndPhrases[2]);
        p->AddCheck(S("Append \"Rank from first to last\""), ai.m_arrUniqueAndPhrases[3]);
        if (pLang)
            AddFonts(p, pLang->fonts,
                { { S("Question text"), CBuildAIItems::FONT_QUESTION },
                    { S("Information text"), CBuildAIItems::FONT_INFORMATION },
                    { S("Response text"), CBuildAIItems::FONT_RESPONSE },
                    { S("Probe text"), CBuildAIItems::FONT_PROBE } });
        break;
    case CBuildSheetPages::PAGE_AI_COLORS:
        p->AddCheck(S("Background texture"), ai.m_bTextureOn);
        Name(p->AddTexture(
                 S("Texture file"), [&ai] { return ai.GetFillPattern(); },
                 [&ai](const QByteArray& pattern) { ai.SetFillPattern(pattern); }),
            S("textureFile"));
        // Each screen item gets two colour buttons named by position (color0fore, color0back and
        // so on), while their captions use the item's own number m_dwItem.
        for (size_t i = 0; i < ai.m_arrColors.size(); ++i) {
            CColorRefItem& item = ai.m_arrColors[i];
            Name(p->AddColor(QStringLiteral("Screen item %1 text").arg(item.m_dwItem), item.m_crForeground),
                QStringLiteral("color%1fore").arg(i));
            Name(p->AddColor(
                     QStringLiteral("Screen item %1 background").arg(item.m_dwItem), item.m_crBackground),
                QStringLiteral("color%1back").arg(i));
        }
        break;
    case CBuildSheetPages::PAGE_AI_DATETIME:
        p->AddChoice(S("Dates"), ai.m_arrSpin[0], kSpinOrKeypad);
        p->AddChoice(S("Times (of day)"), ai.m_arrSpin[1], kSpinOrKeypad);
        p->AddChoice(S("Time Spans"), ai.m_arrSpin[2], kSpinOrKeypad);
        if (pLang)
            Name(p->AddRadios(S("Date order"), pLang->nDateOrder, kDateOrders), S("dateOrder"));
        break;
    case CBuildSheetPages::PAGE_AI_REPORTS:
        p->AddCheck(S("Produce summary &reports"), ai.m_bSummaryReports);
        p->AddCheck(S("Prompt to &view report"), ai.m_bPromptReport);
        p->AddText(S("&File name prefix"), ai.m_strReportSetting);
        Name(p->LastControl(), S("reportPrefix"));
        p->AddCheck(S("Include interviewer &comments"), ai.m_bIncludeComments);
        break;
    case CBuildSheetPages::PAGE_AI_FILES:
        if (pLang) {
            p->AddText(S("Directory for &button bitmap files:"), pLang->arrTexts[1]);
            p->AddText(S("Directory for &image files:"), pLang->arrTexts[2]);
            p->AddText(S("Directory for &linked documents:"), pLang->arrTexts[3]);
        }
        p->AddCheck(S("Prompt to &view image list file"), ai.m_bPromptImages);
        p->AddCheck(S("Prompt to view linked &documents list file"), ai.m_bPromptDocs);
        break;
    default:
        break;
    }
}

} // namespace

// The record's dynamic type chooses the products, then kind chooses the page; a record of no known
// type, or an AI kind with no case, yields an empty page rather than null.
CBuildPage* MakeBuildPage(CBuildSheetPages::PageKind kind, const QString& strTitle, UINT nMode,
    CBuildItems* pItems, CVekDoc* pDoc, QWidget* pParent)
{
    (void)pDoc;
    using K = CBuildSheetPages;
    // This is the only branch that can return null: an audio page over a record that is not an AI
    // record.
    if (kind == K::PAGE_AI_AUDIO) {
        auto* pAi = dynamic_cast<CBuildAIItems*>(pItems);
        return pAi ? new CBuildAudio(strTitle, *pAi, pParent) : nullptr;
    }
    auto* p = new CBuildPage(strTitle, pParent);
    if (auto* pAi = dynamic_cast<CBuildAIItems*>(pItems)) {
        AiPage(p, kind, nMode, *pAi);
    } else if (auto* pQx = dynamic_cast<CBuildQxItems*>(pItems)) {
        if (kind == K::PAGE_QX_LAYOUT) {
            // Stored as the index of the choice: 0 portrait, 1 landscape.
            p->AddChoice(S("Orientation"), pQx->m_nOrientation, { S("Portrait"), S("Landscape") });
            // Margins in quarter inches: the list's index is the stored value.
            const QStringList inches
                = { S("0\""), S("1/4\""), S("1/2\""), S("3/4\""), S("1\""), S("1 1/4\""), S("1 1/2\"") };
            const char* margins[] = { "Left", "Right", "Top", "Bottom" };
            for (size_t i = 0; i < pQx->m_arrMargins.size(); ++i) {
                // With bNearest, a stored margin past the last choice shows as 1 1/2", so 9
                // selects index 6 and is saved as 6.
                p->AddChoice(S(margins[i]), pQx->m_arrMargins[i], inches, true);
                // The names read marginLeft, marginRight, marginTop and marginBottom, after the
                // captions.
                Name(p->LastControl(), QStringLiteral("margin%1").arg(S(margins[i])));
            }
            // Spacing uses its own box so a value past 24 points survives a page left alone.
            AddPoints(p, S("Questions"), pQx->m_arrSpacing[0]);
            Name(p->LastControl(), S("spaceQuestions"));
            AddPoints(p, S("Responses"), pQx->m_arrSpacing[1]);
            Name(p->LastControl(), S("spaceResponses"));
            p->AddCheck(S("Hide numeric code values"), pQx->m_bHideCodes);
        } else if (!pQx->m_arrLang.empty()) {
            // Any Qx kind other than layout is the fonts page, over the current language's table.
            AddFonts(p, pQx->m_arrLang[LangIndex(*pQx, pQx->m_arrLang.size())].fonts,
                { { S("Question text"), CBuildQxItems::FONT_QUESTION },
                    { S("Information text"), CBuildQxItems::FONT_INFORMATION },
                    { S("Response text"), CBuildQxItems::FONT_RESPONSE },
                    { S("Instruction text"), CBuildQxItems::FONT_INSTRUCTION } });
        }
    } else if (auto* pDe = dynamic_cast<CBuildDEItems*>(pItems)) {
        // Every data-entry kind gets these same controls; kind is not consulted for this record
        // type.
        p->AddCheck(S("Display all code values"), pDe->m_bAllCodes);
        p->AddCheck(S("Tab automatically when a field is filled"), pDe->m_bAutoTab);
        p->AddCheck(S("Prompt before saving changes"), pDe->m_bPromptSave);
        p->AddCheck(S("Show message upon verification check"), pDe->m_bVerifyMessage);
        p->AddCheck(S("Allow a missing value for all non-ID fields"), pDe->m_bAllowMissing);
        p->AddCheck(S("Replace entered values with skip code"), pDe->m_bReplaceWithSkip);
        const char* keys[] = { "Don't Know", "Refused", "Not Applicable", "Code List", "Check mark" };
        for (size_t i = 0; i < pDe->m_arrKeys.size(); ++i)
            p->AddNumber(S(keys[i]), pDe->m_arrKeys[i]);
    } else if (auto* pWeb = dynamic_cast<CBuildWebItems*>(pItems)) {
        // The operations kind gets these boxes; any other web kind gets only the date order, and
        // only when the record has languages.
        if (kind == K::PAGE_WEB_OPERATIONS) {
            p->AddCheck(S("&Replace entered values with skip code"), pWeb->m_bReplaceWithSkip);
            p->AddCheck(S("Show question &numbers"), pWeb->m_bShowNumbers);
            p->AddCheck(S("using &translated format"), pWeb->m_bTranslatedFormat);
            p->AddCheck(S("Display &progress bar"), pWeb->m_bProgressBar);
            p->AddCheck(
                S("Auto-sub&mit Yes/No, Gender, Pick-one, and Numeric scale responses"), pWeb->m_bAutoSubmit);
            // The survey name is per language, so it is shown only when the record has languages.
            if (!pWeb->m_arrLang.empty())
                p->AddText(S("Sur&vey Name:"),
                    pWeb->m_arrLang[LangIndex(*pWeb, pWeb->m_arrLang.size())].strSurveyName);
            p->AddCheck(S("Append \"Choose one\""), pWeb->m_arrPhrases[0]);
            p->AddCheck(S("Append \"Check all that apply\""), pWeb->m_arrPhrases[1]);
            p->AddCheck(S("Append \"Rank from first to last\""), pWeb->m_arrPhrases[2]);
        } else if (!pWeb->m_arrLang.empty()) {
            Name(p->AddRadios(S("Date order"),
                     pWeb->m_arrLang[LangIndex(*pWeb, pWeb->m_arrLang.size())].nDateOrder, kDateOrders),
                S("dateOrder"));
        }
    } else if (auto* pCb = dynamic_cast<CBuildCodebookItems*>(pItems)) {
        if (kind == K::PAGE_CODEBOOK) {
            const char* includes[] = { "Data Element and Automatic Variable Element n&otes",
                "Date, time of day, and time span &component variables",
                "S&kip Element instructions and notes", "&Edit Element instructions and notes",
                "&Information Element instructions and notes", "&Section Header text and notes",
                "&Use colors to distinguish element types", "Use SAS compliant names for &value labels" };
            for (size_t i = 0; i < pCb->m_arrIncludes.size(); ++i) {
                p->AddCheck(S(includes[i]), pCb->m_arrIncludes[i]);
                // The Response Cards box goes in after index 5, so it sits between the section
                // header box and the colour box.
                if (i == 5)
                    p->AddCheck(S("&Response Cards"), pCb->m_bResponseCards);
            }
        } else {
            // Any codebook kind other than PAGE_CODEBOOK gets the item and report controls.
            p->AddText(S("&Item ID:"), pCb->m_strItemId);
            p->AddCheck(S("Specify Test Interview &Date:"), pCb->m_nTestDateChoice);
            p->AddCheck(S("Automatically include Item ID in &report file name"), pCb->m_bItemIdInReport);
            p->AddCheck(
                S("Ig&nore Skip and Edit instructions that precede included content"), pCb->m_bIgnoreLeading);
        }
    }
    return p;
}
