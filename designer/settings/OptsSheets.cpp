// The "Interview Options", "Data Defaults" and "Product Defaults" sheets over the options record.
#include "designer/settings/OptsSheets.h"

#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/TextTools.h"
#include "designer/settings/AspectControls.h"
#include "designer/settings/BuildPage.h"
#include "designer/settings/DlgPass.h"
#include "designer/settings/OptsChecks.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include "designer/settings/PageScroll.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

// Every refusal on these pages goes through this one warning prompt, so each check only returns
// false after the user has been told why.
void Refuse(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Warning);
}

// The sheet's check of a text field as the text fields take it (the error text, empty when it passes).
std::function<QString(QString&)> Check(std::function<COptsRefusal(QString&)> COptsChecks::*pCheck)
{
    // OptsChecks() is called inside the lambda, at check time and not when the sheet is built, so
    // checks installed later through SetOptsChecks still apply to pages made before. Only the
    // refusal text is passed on, but the check's trimming or normalising of str reaches the caller
    // through the reference.
    return [pCheck](QString& str) { return (OptsChecks().*pCheck)(str).strText; };
}

// The audio prefix starts file names: letters, digits and underscores.
QString CheckFilePrefix(QString& str)
{
    // An empty prefix passes, because the loop never runs. QChar::isLetterOrNumber follows
    // Unicode, so accented letters pass as well. For example, "ab_1" passes and "a-b" is refused
    // at the '-'.
    for (const QChar c : str) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return QStringLiteral("The prefix may hold only letters, digits and underscores.");
    }
    return QString();
}

// Shows a refusal with the focus on its control; true when there is none.
bool Passes(const COptsRefusal& r, QWidget* pFocus)
{
    // The refusal's own iFocus is not read here; the caller picks the widget. A null pFocus still
    // shows the message and returns false.
    if (!r.Failed())
        return true;
    Refuse(r.strText);
    if (pFocus)
        pFocus->setFocus();
    return false;
}

// The response types by number, as the lists name them.
const char* const kTypeNames[COptsItems::TEST_TYPE_COUNT] = { "Yes/No", "Gender", "Card", "Nominal Pick One",
    "Nominal Check Each", "Date", "Time of Day", "Time Span", "Money", "Number", "Scale", "Text", "Pattern" };

// The "Response Type" list, by type code.
const char* const kRespTypeList[RT_COUNT] = { "Yes/No", "Gender", "Response Card", "Nominal - Pick One",
    "Nominal - Check Each", "Date", "Time of Day", "Time Span", "Local Currency", "Number",
    "Numeric Rating Scale", "Text", "Pattern", "Ranking" };

// The stored "To" value of a calculation range that the Calculations page shows as an empty field.
constexpr LONG kCalcToTop = 2147483640;

// The number typed in a page's field of item nItem (0 when there is none).
long long Typed(QWidget* pPage, UINT nItem)
{
    // The lookup relies on every field factory here naming its widget "item<n>". A missing field
    // and text that does not parse as an integer both give 0, so cross-field checks compare 0 in
    // those cases.
    auto* p = pPage->findChild<QLineEdit*>(QStringLiteral("item%1").arg(nItem));
    return p ? p->text().trimmed().toLongLong() : 0;
}

QLineEdit* Field(QWidget* pPage, UINT nItem)
{
    // Returns null when no field has that name; Passes accepts a null focus.
    return pPage->findChild<QLineEdit*>(QStringLiteral("item%1").arg(nItem));
}

// The earliest and latest date (or time) fields of a page: a text the user left as shown keeps the
// stored limit; a changed one is read by the date (time) check, and the two must be in order.
void AddLimits(COptsPage* pPage, COptsItems* pItems, UINT nFirst, UINT nLast, const QString& strFirst,
    const QString& strLast, bool bDate, std::function<std::pair<int, int>()> yearForm)
{
    // The "item<n>" names let Typed and Field reach these two fields from other bindings on the
    // same page.
    QLineEdit* fields[2] = { new QLineEdit(pPage), new QLineEdit(pPage) };
    const UINT items[2] = { nFirst, nLast };
    fields[0]->setObjectName(QStringLiteral("item%1").arg(nFirst));
    fields[1]->setObjectName(QStringLiteral("item%1").arg(nLast));
    pPage->Form()->addRow(strFirst, fields[0]);
    pPage->Form()->addRow(strLast, fields[1]);
    // Shared by the load, check and save lambdas of the page-wide binding below. The load lambda
    // fills it with the stored limits, the check replaces changed ones with parsed values, and the
    // save lambda writes what differs.
    auto pValues = std::make_shared<std::array<LONG, 2>>();
    // Each field binding only shows the stored limit through limitText. It has no check and saves
    // nothing; reading and storing are left to the page-wide binding.
    for (int i = 0; i < 2; ++i) {
        pPage->AddBinding(
            fields[i],
            [p = fields[i], pItems, n = items[i], bDate] {
                p->setText(OptsChecks().limitText(pItems->GetLong(n), bDate));
            },
            {}, [] {});
    }
    pPage->AddBinding(
        pPage,
        [pValues, pItems, nFirst, nLast] {
            *pValues = { pItems->GetLong(nFirst), pItems->GetLong(nLast) };
        },
        [f0 = fields[0], f1 = fields[1], pValues, pItems, nFirst, nLast, bDate, yearForm] {
            QLineEdit* f[2] = { f0, f1 };
            const UINT n[2] = { nFirst, nLast };
            for (size_t i = 0; i < 2; ++i) {
                const LONG lStored = pItems->GetLong(n[i]);
                QString str = f[i]->text();
                // Comparing with the text the stored value would produce means that opening and
                // confirming the sheet leaves a limit exactly as stored, even if its text would
                // not parse back to the same number.
                if (str == OptsChecks().limitText(lStored, bDate)) {
                    (*pValues)[i] = lStored;
                    continue;
                }
                LONG l = 0;
                COptsRefusal r;
                if (bDate) {
                    // The Times page passes an empty yearForm, so (0, 0) is used. For dates, the
                    // year-form radio and fixed year as currently shown are used, so a year form
                    // changed on the same page governs the parse before it is saved.
                    const std::pair<int, int> form = yearForm ? yearForm() : std::make_pair(0, 0);
                    r = OptsChecks().date(str, l, form.first, form.second);
                } else {
                    r = OptsChecks().time(str, l);
                }
                // The first refused field stops the check with the focus on it. The latest limit
                // is then not read, and the range is not checked.
                if (!Passes(r, f[i]))
                    return false;
                (*pValues)[i] = l;
            }
            // The range check gets both values, whether kept or parsed, and a refusal puts the
            // focus on the latest field.
            const COptsRefusal r = bDate ? OptsChecks().dateRange((*pValues)[0], (*pValues)[1])
                                         : OptsChecks().timeRange((*pValues)[0], (*pValues)[1]);
            return Passes(r, f1);
        },
        [pValues, pItems, nFirst, nLast] {
            // Only a limit that differs from the stored one is written back.
            if ((*pValues)[0] != pItems->GetLong(nFirst))
                pItems->SetWord(nFirst, static_cast<DWORD>((*pValues)[0]));
            if ((*pValues)[1] != pItems->GetLong(nLast))
                pItems->SetWord(nLast, static_cast<DWORD>((*pValues)[1]));
        });
}

} // namespace

// ---- COptsPage ----

COptsPage::COptsPage(const QString& strTitle, QWidget* pParent)
    : CBindingPage(strTitle, pParent)
{
}

// The form row spans the whole width. The load shows any nonzero stored value as checked: a stored
// 2 shows checked and stays 2 when left checked, but becomes 0 when unchecked.
QCheckBox* COptsPage::AddCheck(const QString& strCaption, UINT nItem)
{
    auto* p = new QCheckBox(strCaption, this);
    p->setObjectName(QStringLiteral("item%1").arg(nItem));
    Form()->addRow(p);
    AddBinding(
        p, [this, p, nItem] { p->setChecked(m_pItems->GetInt(nItem) != 0); }, {},
        [this, p, nItem] {
            // A value other than 0 and 1 that the box did not change stays.
            if (p->isChecked() != (m_pItems->GetInt(nItem) != 0))
                m_pItems->SetWord(nItem, p->isChecked() ? 1 : 0);
        });
    return p;
}

// The row widget made by AddRadioRow is taken as the parent of the group. It gets the "item<n>"
// name, so the radios as a whole are found like the other fields. The button ids, starting at
// nFirstId, are matched directly against the stored value.
QButtonGroup* COptsPage::AddRadios(
    const QString& strCaption, UINT nItem, const QStringList& choices, int nFirstId)
{
    QButtonGroup* pGroup = AddRadioRow(strCaption, choices, nFirstId);
    auto* pBox = static_cast<QWidget*>(pGroup->parent());
    pBox->setObjectName(QStringLiteral("item%1").arg(nItem));
    AddBinding(
        pBox,
        [this, pGroup, nItem] {
            // A stored value with no button of that id leaves every radio unchecked, and then
            // checkedId() is -1 at save.
            if (QAbstractButton* p = pGroup->button(m_pItems->GetInt(nItem)))
                p->setChecked(true);
        },
        {},
        [this, pGroup, nItem] {
            // A stored value that no radio stands for stays until one is picked.
            if (pGroup->checkedId() >= 0 && pGroup->checkedId() != m_pItems->GetInt(nItem))
                m_pItems->SetWord(nItem, static_cast<DWORD>(pGroup->checkedId()));
        });
    return pGroup;
}

// A field whose range allows negatives shows the stored word through GetLong; the others show it
// through GetUint.
QWidget* COptsPage::AddNumber(const QString& strCaption, UINT nItem, LONG lMin, LONG lMax)
{
    auto* p = new QLineEdit(this);
    p->setObjectName(QStringLiteral("item%1").arg(nItem));
    Form()->addRow(strCaption, p);
    const bool bSigned = lMin < 0;
    AddBinding(
        p,
        [this, p, nItem, bSigned] {
            p->setText(bSigned ? QString::number(m_pItems->GetLong(nItem))
                               : QString::number(m_pItems->GetUint(nItem)));
        },
        [p, lMin, lMax] {
            // The whole trimmed text must parse as an integer within [lMin, lMax]. With 0 to 9, "
            // 7 " passes, while "12" and "7a" are refused.
            bool bOk = false;
            const qlonglong n = p->text().trimmed().toLongLong(&bOk);
            if (!bOk || n < lMin || n > lMax) {
                Refuse(QStringLiteral("Please enter an integer between %1 and %2.").arg(lMin).arg(lMax));
                return false;
            }
            return true;
        },
        [this, p, nItem] {
            // The save parses the text again rather than keeping the checked value. It compares
            // against GetDword so that an unchanged number is not rewritten.
            const DWORD dw = static_cast<DWORD>(p->text().trimmed().toLongLong());
            if (dw != m_pItems->GetDword(nItem))
                m_pItems->SetWord(nItem, dw);
        });
    return p;
}

// nMaxLength of 0 or less sets no length limit. Without a check the text always passes, empty
// included.
QWidget* COptsPage::AddText(
    const QString& strCaption, UINT nItem, int nMaxLength, std::function<QString(QString&)> check)
{
    auto* p = new QLineEdit(this);
    p->setObjectName(QStringLiteral("item%1").arg(nItem));
    if (nMaxLength > 0)
        p->setMaxLength(nMaxLength);
    Form()->addRow(strCaption, p);
    AddBinding(
        p, [this, p, nItem] { p->setText(m_pItems->GetString(nItem)); },
        [p, check] {
            if (!check)
                return true;
            // The trimmed text is handed to the check, which may rewrite it in place. Putting the
            // rewritten text back into the field makes the save, which reads the field, store the
            // normalised form.
            QString str = p->text().trimmed();
            const QString strError = check(str);
            if (!strError.isEmpty()) {
                Refuse(strError);
                return false;
            }
            p->setText(str);
            return true;
        },
        [this, p, nItem] {
            // The text is trimmed again at save, so a field that passed with no check still stores
            // no outer spaces, and only a changed text is written.
            const QString str = p->text().trimmed();
            if (str != m_pItems->GetString(nItem))
                m_pItems->SetString(nItem, str);
        });
    return p;
}

// ---- CSecurityPage ----

CSecurityPage::CSecurityPage(QWidget* pParent)
    : COptsPage(QStringLiteral("Security"), pParent)
{
    // The radio ids 0 to 3 are cast directly to EncryptChoice by CurrentChoice, and Load indexes
    // m_arrChoices by ChoiceOf. The caption order must therefore follow that enum's values.
    auto* pBox = new QGroupBox(QStringLiteral("Data encryption"), this);
    auto* pLayout = new QVBoxLayout(pBox);
    m_pChoiceGroup = new QButtonGroup(pBox);
    const QString captions[4]
        = { QStringLiteral("No encryption"), QString::fromLatin1(SECURITY_DEFAULT_LABEL),
              QStringLiteral("Read password"), QStringLiteral("Key exchange") };
    for (int i = 0; i < 4; ++i) {
        m_arrChoices[i] = new QRadioButton(captions[i], pBox);
        m_pChoiceGroup->addButton(m_arrChoices[i], i);
        pLayout->addWidget(m_arrChoices[i]);
    }
    auto* pNote = new QLabel(QString::fromLatin1(SECURITY_DEFAULT_NOTE), pBox);
    pNote->setWordWrap(true);
    pLayout->addWidget(pNote);
    m_pResume = new QCheckBox(
        QStringLiteral("If using key exchange, allow resumption of incomplete interviews"), pBox);
    pLayout->addWidget(m_pResume);
    Form()->addRow(pBox);

    // The set buttons get their Add/Change caption later from UpdateButtons. The delete buttons
    // keep the fixed text passed in, with different mnemonics so the two rows do not clash.
    const auto row
        = [this](const QString& strLabel, QPushButton*& pSet, QPushButton*& pDel, const QString& strDel) {
              auto* pRow = new QWidget(this);
              auto* pH = new QHBoxLayout(pRow);
              pH->setContentsMargins(0, 0, 0, 0);
              pSet = new QPushButton(pRow);
              pDel = new QPushButton(strDel, pRow);
              pH->addWidget(pSet);
              pH->addWidget(pDel);
              Form()->addRow(strLabel, pRow);
          };
    row(QStringLiteral("Read password:"), m_pReadButton, m_pReadDelete, QStringLiteral("D&elete..."));
    row(QStringLiteral("Modify password:"), m_pModifyButton, m_pModifyDelete, QStringLiteral("De&lete..."));

    // Which buttons are enabled depends on the chosen encryption, so every click on a choice
    // recomputes them.
    connect(m_pChoiceGroup, &QButtonGroup::idClicked, this, [this] { UpdateButtons(); });
    connect(m_pReadButton, &QPushButton::clicked, this, [this] { OnPassword(true, false); });
    connect(m_pReadDelete, &QPushButton::clicked, this, [this] { OnPassword(true, true); });
    connect(m_pModifyButton, &QPushButton::clicked, this, [this] { OnPassword(false, false); });
    connect(m_pModifyDelete, &QPushButton::clicked, this, [this] { OnPassword(false, true); });
}

// With no radio checked, the page counts as None.
EncryptChoice CSecurityPage::CurrentChoice() const
{
    const int n = m_pChoiceGroup->checkedId();
    return n < 0 ? EncryptChoice::None : static_cast<EncryptChoice>(n);
}

// The base load runs first. The encryption choice and resume flag are not bound fields; both are
// read here from m_dwEncryption. When CryptoAvailable fails, UpdateButtons disables every control
// on the page and its error text is shown.
void CSecurityPage::Load()
{
    COptsPage::Load();
    QString strError;
    m_bCryptoOk = CSecurityRules::CryptoAvailable(&strError);
    m_arrChoices[static_cast<int>(CSecurityRules::ChoiceOf(m_pItems->m_dwEncryption))]->setChecked(true);
    m_pResume->setChecked(CSecurityRules::ResumeOf(m_pItems->m_dwEncryption));
    UpdateButtons();
    if (!m_bCryptoOk)
        platform::prompt().Show(strError, platform::Icon::Warning);
}

// The captions show whether each password is already set: Add before it is set, Change after.
// Every control is disabled without crypto support. The None and Default choices additionally need
// ButtonsFor's bNoneDefaultEnabled, while the modify password can always be added or changed.
void CSecurityPage::UpdateButtons()
{
    const CSecurityRules::Buttons b = CSecurityRules::ButtonsFor(*m_pItems, CurrentChoice());
    m_pReadButton->setText(b.bReadSet ? QStringLiteral("&Change...") : QStringLiteral("&Add..."));
    m_pModifyButton->setText(b.bModifySet ? QStringLiteral("C&hange...") : QStringLiteral("A&dd..."));
    for (int i = 0; i < 4; ++i) {
        const bool bWeak
            = i == static_cast<int>(EncryptChoice::None) || i == static_cast<int>(EncryptChoice::Default);
        m_arrChoices[i]->setEnabled(m_bCryptoOk && (!bWeak || b.bNoneDefaultEnabled));
    }
    m_pReadButton->setEnabled(m_bCryptoOk && b.bReadButtonEnabled);
    m_pReadDelete->setEnabled(m_bCryptoOk && b.bReadSet);
    m_pModifyButton->setEnabled(m_bCryptoOk);
    m_pModifyDelete->setEnabled(m_bCryptoOk && b.bModifySet);
    m_pResume->setEnabled(m_bCryptoOk && b.bResumeEnabled);
}

// The dialog is chosen by what is asked and stored: delete, change an existing password, or add a
// new one. UpdateButtons runs after the dialog closes either way, reading the password state from
// the items again.
void CSecurityPage::OnPassword(bool bRead, bool bDelete)
{
    const bool bSet = !(bRead ? m_pItems->m_readPassword : m_pItems->m_updatePassword).isEmpty();
    std::unique_ptr<CDlgPassBase> pDlg;
    if (bDelete)
        pDlg = std::make_unique<CDlgPassDel>(this);
    else if (bSet)
        pDlg = std::make_unique<CDlgPassModify>(this);
    else
        pDlg = std::make_unique<CDlgPassAdd>(this);
    pDlg->SetItems(m_pItems, bRead);
    pDlg->exec();
    UpdateButtons();
}

// The encryption rule, which depends on whether a read password exists, is checked before the
// page's bound fields.
bool CSecurityPage::Validate()
{
    const QString strError = CSecurityRules::CheckOk(CurrentChoice(), !m_pItems->m_readPassword.isEmpty());
    if (!strError.isEmpty()) {
        platform::prompt().Show(strError, platform::Icon::Warning);
        return false;
    }
    return COptsPage::Validate();
}

// The encryption word is rebuilt from the choice and resume box after the bound fields are saved,
// replacing whatever m_dwEncryption held.
void CSecurityPage::Save()
{
    COptsPage::Save();
    m_pItems->m_dwEncryption = CSecurityRules::FlagsOf(CurrentChoice(), m_pResume->isChecked());
}

// ---- COptsStylePage ----

COptsStylePage::COptsStylePage(QWidget* pParent)
    : COptsPage(QStringLiteral("Styles"), pParent)
{
    // Every style radio group reruns UpdateStates when toggled, because what is enabled depends on
    // the record-by, list and direction choices.
    const auto radios = [this](const QString& strCaption, const QStringList& choices) {
        QButtonGroup* pGroup = AddRadioRow(strCaption, choices);
        connect(pGroup, &QButtonGroup::idToggled, this, [this] { UpdateStates(); });
        return pGroup;
    };
    m_pPosition = radios(QStringLiteral("Position response set"),
        { QStringLiteral("below question."), QStringLiteral("to right of question.") });
    m_pRecordBy = radios(QStringLiteral("Record a response by"),
        { QStringLiteral("circling a value."), QStringLiteral("writing the value."),
            QStringLiteral("circling a label.") });
    m_pDisplayList = new QCheckBox(QStringLiteral("Display list of values."), this);
    Form()->addRow(m_pDisplayList);
    connect(m_pDisplayList, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    m_pDirection = radios(QStringLiteral("Display value list"),
        { QStringLiteral("vertically."), QStringLiteral("horizontally.") });
    m_pSpecial = new QCheckBox(QStringLiteral("Include special codes in list."), this);
    Form()->addRow(m_pSpecial);
    m_pLabels = radios(QStringLiteral("Position value labels"),
        { QStringLiteral("to left of values."), QStringLiteral("to right of values."),
            QStringLiteral("above values.") });
    m_pBranch = radios(QStringLiteral("Position branch instruction"),
        { QStringLiteral("to left of response set."), QStringLiteral("to right of response set."),
            QStringLiteral("below response set (footnoted).") });
    m_pWritten = radios(QStringLiteral("For written values use"),
        { QStringLiteral("underscores."), QStringLiteral("3-sided box."), QStringLiteral("4-sided box.") });
    AddBinding(
        this,
        [this] {
            // The stored word is unpacked into m_loaded, which Choices and the save later start
            // from. An index with no matching button leaves that group unchecked. UpdateStates
            // runs last and may alter the shown choices, for example forcing the list on when
            // circling is loaded.
            m_loaded = UnpackStyle(m_pItems->GetDword(OPT_STYLE), StyleContext {});
            const auto check = [](QButtonGroup* p, int n) {
                if (QAbstractButton* b = p->button(n))
                    b->setChecked(true);
            };
            check(m_pPosition, m_loaded.iPosition);
            check(m_pRecordBy, m_loaded.iRecordBy);
            m_pDisplayList->setChecked(m_loaded.bDisplayList);
            check(m_pDirection, m_loaded.iListDirection);
            m_pSpecial->setChecked(m_loaded.bSpecialCodes);
            check(m_pLabels, m_loaded.iLabels);
            check(m_pBranch, m_loaded.iBranch);
            check(m_pWritten, m_loaded.iWritten);
            UpdateStates();
        },
        {},
        [this] {
            // Choices left as they were shown keep the stored word, bits the page does not show included.
            const StyleChoices c = Choices();
            if (!(c == m_loaded))
                m_pItems->SetWord(OPT_STYLE, PackStyle(c, StyleContext {}));
        });
}

// Starting from m_loaded keeps the loaded value for any group with no checked radio, and for any
// choice the page does not show.
StyleChoices COptsStylePage::Choices() const
{
    StyleChoices c = m_loaded;
    const auto id = [](QButtonGroup* p, int nOld) { return p->checkedId() >= 0 ? p->checkedId() : nOld; };
    c.iPosition = id(m_pPosition, c.iPosition);
    c.iRecordBy = id(m_pRecordBy, c.iRecordBy);
    c.bDisplayList = m_pDisplayList->isChecked();
    c.iListDirection = id(m_pDirection, c.iListDirection);
    c.bSpecialCodes = m_pSpecial->isChecked();
    c.iLabels = id(m_pLabels, c.iLabels);
    c.iBranch = id(m_pBranch, c.iBranch);
    c.iWritten = id(m_pWritten, c.iWritten);
    return c;
}

void COptsStylePage::UpdateStates()
{
    // Id 1 is "writing the value.".
    const bool bWriting = m_pRecordBy->checkedId() == 1;
    // Circling needs the list on paper: only a written response may leave it out.
    if (!bWriting && m_pRecordBy->checkedId() >= 0)
        m_pDisplayList->setChecked(true);
    m_pDisplayList->setEnabled(bWriting);
    const bool bList = m_pDisplayList->isChecked();
    // Id 1 is "horizontally.". The label and special-code controls follow the list box, so all of
    // them go grey when no list is displayed.
    const bool bHorizontal = m_pDirection->checkedId() == 1;
    for (QAbstractButton* p : m_pDirection->buttons())
        p->setEnabled(bList);
    m_pSpecial->setEnabled(bList);
    for (QAbstractButton* p : m_pLabels->buttons())
        p->setEnabled(bList);
    // "above values." is offered only for a horizontal list; a vertical one falls back to the left.
    QAbstractButton* pAbove = m_pLabels->button(2);
    // For example, a vertical list loaded with "above values." checked shows only two label
    // radios, with "to left of values." selected.
    pAbove->setVisible(bHorizontal);
    if (!bHorizontal && pAbove->isChecked())
        m_pLabels->button(0)->setChecked(true);
    // The written-value styles are enabled only when responses are recorded by writing the value.
    for (QAbstractButton* p : m_pWritten->buttons())
        p->setEnabled(bWriting);
}

// ---- the sheets ----

COptsSheet::COptsSheet(const QString& strCaption, COptsItems* pItems, QWidget* pParent)
    : QDialog(pParent)
    , m_pItems(pItems)
    , m_pTabs(new QTabWidget(this))
{
    setWindowTitle(strCaption);
    // The tabs are laid out before the width is set from the title bar, and the OK button is
    // connected to the overridden accept, so OK runs the page checks below.
    ShowAllTabs(m_pTabs);
    setMinimumWidth(TitleBarWidth(this));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pTabs, 1);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

void COptsSheet::AddPage(COptsPage* pPage)
{
    // The items must be set before Load, because every binding reads m_pItems. Each page is loaded
    // as soon as it is added.
    pPage->SetItems(m_pItems);
    AddScrolledTab(m_pTabs, pPage, pPage->GetTitle());
    pPage->Load();
}

int COptsSheet::PageCount() const
{
    return m_pTabs->count();
}

COptsPage* COptsSheet::Page(int n) const
{
    // qobject_cast gives null for a tab that is not a COptsPage.
    return qobject_cast<COptsPage*>(ScrolledTabPage(m_pTabs, n));
}

COptsPage* COptsSheet::CurrentPage() const
{
    return Page(m_pTabs->currentIndex());
}

COptsPage* COptsSheet::PageByTitle(const QString& strTitle) const
{
    // Returns the first page with that title, or null when none has it.
    for (int i = 0; i < PageCount(); ++i) {
        if (Page(i)->GetTitle() == strTitle)
            return Page(i);
    }
    return nullptr;
}

void COptsSheet::accept()
{
    // Each page is made current before its check, so a refusal appears over the tab it concerns.
    // The first refusal returns with the dialog open and nothing saved.
    for (int i = 0; i < PageCount(); ++i) {
        m_pTabs->setCurrentIndex(i);
        if (!Page(i)->Validate())
            return;
    }
    // Pages are saved only after every page has passed, so OK never writes part of the sheet.
    for (int i = 0; i < PageCount(); ++i)
        Page(i)->Save();
    QDialog::accept();
}

COptsIntvSheet::COptsIntvSheet(COptsItems* pItems, QWidget* pParent)
    : COptsSheet(QStringLiteral("Interview Options"), pItems, pParent)
{
    // The numbers passed to the page factories are the record's item indexes, and each field is
    // named after its index.
    auto* pStudy = new COptsPage(QStringLiteral("Study Configuration"));
    // The stored choice is 1 for multiple sites and 2 for a single site.
    pStudy->AddRadios(QStringLiteral("The study is conducted"), 1,
        { QStringLiteral("at multiple sites"), QStringLiteral("at a single site") }, 1);
    // Items 5 and 6 follow the site choice stored in item 1.
    pStudy->AddCheck(QStringLiteral("Subject ID Variable may be duplicated at different sites"), 5);
    pStudy->AddCheck(QStringLiteral("Multiple interviews with the same subject are planned"), 6);
    AddPage(pStudy);

    auto* pIds = new COptsPage(QStringLiteral("Identifier Variables"));
    pIds->AddText(QStringLiteral("Site ID"), 2);
    pIds->AddText(QStringLiteral("Interviewer ID"), 3);
    pIds->AddText(QStringLiteral("Subject ID"), 4);
    pIds->AddText(QStringLiteral("Additional ID variables"), 7);
    AddPage(pIds);

    auto* pDates = new COptsPage(QStringLiteral("Date/Time Variables"));
    pDates->AddText(QStringLiteral("Start Date Variable"), 8);
    pDates->AddText(QStringLiteral("Start Time Variable"), 9);
    pDates->AddText(QStringLiteral("End Date Variable"), 10);
    pDates->AddText(QStringLiteral("End Time Variable"), 11);
    AddPage(pDates);

    auto* pAppl = new COptsPage(QStringLiteral("Applicability"));
    pAppl->AddCheck(QStringLiteral("Men"), 12);
    pAppl->AddCheck(QStringLiteral("Women"), 13);
    pAppl->AddCheck(QStringLiteral("Interviewer Administered Questionnaire"), 14);
    pAppl->AddCheck(QStringLiteral("Self-Administered Questionnaire"), 15);
    pAppl->AddCheck(QStringLiteral("Computer-Assisted Personal Interview (CAPI)"), 16);
    pAppl->AddCheck(QStringLiteral("Computer-Assisted Self-Interview (ACASI)"), 17);
    // The HAPI flag lives in m_arrHandheld[0], outside the numbered items, so it is bound by hand.
    // Only a changed state is written, as with AddCheck.
    auto* pHapi = new QCheckBox(QStringLiteral("Handheld-Assisted Personal Interview (HAPI)"), pAppl);
    pAppl->Form()->addRow(pHapi);
    pAppl->AddBinding(
        pHapi, [pHapi, pItems] { pHapi->setChecked(pItems->m_arrHandheld[0] != 0); }, {},
        [pHapi, pItems] {
            if (pHapi->isChecked() != (pItems->m_arrHandheld[0] != 0))
                pItems->m_arrHandheld[0] = pHapi->isChecked() ? 1 : 0;
        });
    // The web flag is likewise a plain member, bound by hand in the same way.
    auto* pWeb = new QCheckBox(QStringLiteral("Web Administered Self-Interview"), pAppl);
    pAppl->Form()->addRow(pWeb);
    pAppl->AddBinding(
        pWeb, [pWeb, pItems] { pWeb->setChecked(pItems->m_nWebApplicable != 0); }, {},
        [pWeb, pItems] {
            if (pWeb->isChecked() != (pItems->m_nWebApplicable != 0))
                pItems->m_nWebApplicable = pWeb->isChecked() ? 1 : 0;
        });
    AddPage(pAppl);

    // The security page comes last, so its encryption rule is checked after every other interview
    // page.
    AddPage(new CSecurityPage);
}

COptsDataSheet::COptsDataSheet(COptsItems* pItems, DWORD dwLCID, QWidget* pParent)
    : COptsSheet(QStringLiteral("Data Defaults"), pItems, pParent)
{
    // Process(dwLCID) runs before any page is added, so every Load below reads the record as it
    // leaves that call.
    pItems->Process(dwLCID);

    auto* pElems = new COptsPage(QStringLiteral("Data Elements"));
    // Question number prefixes are at most 8 characters, and the installed prefix check may
    // rewrite the text before it is stored.
    pElems->AddText(QStringLiteral("Question Number Prefix:"), 40, 8, Check(&COptsChecks::prefix));
    pElems->AddCheck(QStringLiteral("Lock Question Number Integers"), 41);
    pElems->AddText(QStringLiteral("Variable Name:"), 42, 0, Check(&COptsChecks::varForm));
    // Each entry's data is its type code, so findData maps the stored code to a row. A stored code
    // outside the list selects no row and is then kept, because the save skips index -1.
    auto* pType = new QComboBox(pElems);
    pType->setObjectName(QStringLiteral("item43"));
    for (int t = 0; t < RT_COUNT; ++t)
        pType->addItem(QString::fromLatin1(kRespTypeList[t]), t);
    pElems->Form()->addRow(QStringLiteral("Response Type"), pType);
    pElems->AddBinding(
        pType, [pType, pItems] { pType->setCurrentIndex(pType->findData(pItems->GetInt(43))); }, {},
        [pType, pItems] {
            if (pType->currentIndex() >= 0 && pType->currentData().toInt() != pItems->GetInt(43))
                pItems->SetWord(43, static_cast<DWORD>(pType->currentData().toInt()));
        });
    pElems->AddCheck(QStringLiteral("Audio Interruptible"), 44);
    // The audio prefix uses this file's own check, not an installed one.
    pElems->AddText(QStringLiteral("Audio File Name Prefix:"), 45, 8, CheckFilePrefix);
    AddPage(pElems);

    AddPage(new COptsStylePage);

    auto* pStds = new COptsPage(QStringLiteral("Standard Codes"));
    // The six standard codes are single digits, from 0 to 9.
    pStds->AddNumber(QStringLiteral("Yes Code:"), 46, 0, 9);
    pStds->AddNumber(QStringLiteral("No Code:"), 47, 0, 9);
    pStds->AddNumber(QStringLiteral("Male Code:"), 48, 0, 9);
    pStds->AddNumber(QStringLiteral("Female Code:"), 49, 0, 9);
    pStds->AddNumber(QStringLiteral("Checked:"), 50, 0, 9);
    pStds->AddNumber(QStringLiteral("Not Checked:"), 51, 0, 9);
    // Kept apart from the fixed fields: a bound item number would read and store nothing.
    auto* pMin = new QLineEdit(pStds);
    // Named "item137" although it is bound to m_nPickOneMin rather than to item 137, so this field
    // can be found by name like the others. Its save writes the parsed value every time, changed
    // or not.
    pMin->setObjectName(QStringLiteral("item137"));
    pStds->Form()->addRow(
        QStringLiteral("Minimum code value to begin Nominal - Pick One response types:"), pMin);
    pStds->AddBinding(
        pMin, [pMin, pItems] { pMin->setText(QString::number(pItems->m_nPickOneMin)); },
        [pMin] {
            bool bOk = false;
            const int n = pMin->text().trimmed().toInt(&bOk);
            if (!bOk || n < 0 || n > 9) {
                Refuse(QStringLiteral("Please enter an integer between 0 and 9."));
                return false;
            }
            return true;
        },
        [pMin, pItems] { pItems->m_nPickOneMin = pMin->text().trimmed().toUInt(); });
    // The pairs must differ; the fields are read as typed, after their own checks.
    pStds->AddBinding(
        pStds, [] {},
        [pStds] {
            // The pairs are Yes/No (46, 47), Male/Female (48, 49) and Checked/Not Checked (50,
            // 51). For example, Yes 1 and No 2 are passed as (1, 2), and a refusal focuses the
            // second field of the pair.
            for (const UINT n : { 46u, 48u, 50u }) {
                const COptsRefusal r = OptsChecks().exclusive(
                    static_cast<LONG>(Typed(pStds, n)), static_cast<LONG>(Typed(pStds, n + 1)));
                if (!Passes(r, Field(pStds, n + 1)))
                    return false;
            }
            return true;
        },
        [] {});
    // The button file and key of each standard code, in the sheet's language.
    const char* codeNames[] = { "Yes", "No", "Male", "Female" };
    // These fields are named "buttonFile<k>" and "buttonKey<k>" rather than "item<n>", so Typed
    // and Field do not reach them.
    for (int k = 0; k < 4; ++k) {
        auto* pFile = new QLineEdit(pStds);
        pFile->setObjectName(QStringLiteral("buttonFile%1").arg(k));
        pFile->setMaxLength(7);
        auto* pKey = new QLineEdit(pStds);
        pKey->setObjectName(QStringLiteral("buttonKey%1").arg(k));
        pKey->setMaxLength(1);
        pStds->Form()->addRow(
            QStringLiteral("%1 Button File:").arg(QString::fromLatin1(codeNames[k])), pFile);
        pStds->Form()->addRow(QStringLiteral("%1 Button Key:").arg(QString::fromLatin1(codeNames[k])), pKey);
        const auto lang = [pItems]() -> COptsItems::Lang* {
            // The language is the current index into m_arrLang. An index out of range gives null:
            // the file field then shows empty and its save writes nothing.
            const int n = pItems->m_arrLCIDs.GetCurrentIndex();
            return n >= 0 && static_cast<size_t>(n) < pItems->m_arrLang.size()
                ? &pItems->m_arrLang[static_cast<size_t>(n)]
                : nullptr;
        };
        pStds->AddBinding(
            pFile,
            [pFile, lang, k] {
                // Button file names are limited to 7 characters and are stored trimmed, only when
                // they change.
                pFile->setText(lang() ? lang()->arrButtonFiles[static_cast<size_t>(k)] : QString());
            },
            {},
            [pFile, lang, k] {
                COptsItems::Lang* p = lang();
                if (p && p->arrButtonFiles[static_cast<size_t>(k)] != pFile->text().trimmed())
                    p->arrButtonFiles[static_cast<size_t>(k)] = pFile->text().trimmed();
            });
        // The keys hold one character per language, at the language's index.
        pStds->AddBinding(
            pKey,
            [pKey, pItems, k] {
                const int n = pItems->m_arrLCIDs.GetCurrentIndex();
                const QString& strKeys = pItems->m_arrKeys[static_cast<size_t>(k)];
                // A language past the end of the key string shows an empty key.
                pKey->setText(n >= 0 && n < strKeys.size() ? QString(strKeys[n]) : QString());
            },
            {},
            [pKey, pItems, k] {
                const int n = pItems->m_arrLCIDs.GetCurrentIndex();
                if (n < 0)
                    return;
                QString& strKeys = pItems->m_arrKeys[static_cast<size_t>(k)];
                // An empty key is stored as a space. An equal character, or a space past the end,
                // changes nothing, so the string only grows for a real key. For example, keys "YO"
                // with language 3 and key 'S' are padded to "YO  " and become "YO S".
                const QChar c = pKey->text().isEmpty() ? QLatin1Char(' ') : pKey->text()[0];
                if (n < strKeys.size() && strKeys[n] == c)
                    return;
                if (n >= strKeys.size() && c == QLatin1Char(' '))
                    return;
                while (strKeys.size() <= n)
                    strKeys.append(QLatin1Char(' '));
                strKeys[n] = c;
            });
    }
    AddPage(pStds);

    auto* pNumbers = new COptsPage(QStringLiteral("Numbers"));
    // The range fields take the full 32-bit span, less a few values at the top.
    pNumbers->AddNumber(QStringLiteral("Decimal places:"), 95, 0, 9);
    pNumbers->AddNumber(QStringLiteral("Allowable range:"), 96, -2147483647 - 1, 2147483639);
    pNumbers->AddNumber(QStringLiteral("To"), 97, -2147483647, 2147483640);
    pNumbers->AddCheck(QStringLiteral("Enforce range"), 99);
    pNumbers->AddCheck(QStringLiteral("Use keypad for ACASI"), 98);
    pNumbers->AddBinding(
        Field(pNumbers, 97), [] {},
        [pNumbers] {
            // Both limits are read as typed, and equal limits are refused too: 5 to 5 fails just
            // as 6 to 5 does.
            if (Typed(pNumbers, 97) <= Typed(pNumbers, 96)) {
                Refuse(QStringLiteral("The upper limit must be greater than the lower limit."));
                return false;
            }
            return true;
        },
        [] {});
    AddPage(pNumbers);

    auto* pText = new COptsPage(QStringLiteral("Text"));
    pText->AddNumber(QStringLiteral("Maximum number of characters to allow"), 101, 1, 9999);
    pText->AddNumber(QStringLiteral("Maximum number of characters to display (approx.)"), 100, 1, 9999);
    pText->AddCheck(QStringLiteral("Allow blank response"), 104);
    pText->AddCheck(QStringLiteral("Convert all letters to upper case"), 102);
    pText->AddCheck(QStringLiteral("Remove leading spaces"), 103);
    pText->AddBinding(
        Field(pText, 100), [] {},
        [pText] {
            // For example, 30 characters to display with 20 allowed is refused; equal counts pass.
            if (Typed(pText, 100) > Typed(pText, 101)) {
                Refuse(QStringLiteral("The characters to display may not exceed the characters to allow."));
                return false;
            }
            return true;
        },
        [] {});
    AddPage(pText);

    auto* pDate = new COptsPage(QStringLiteral("Dates"));
    pDate->AddRadios(QStringLiteral("Components"), 53,
        { QStringLiteral("Full Date"), QStringLiteral("Year && Month Only"), QStringLiteral("Year Only") });
    // The same forms, in the same order, as a date element's page: new elements take the number as it is.
    QButtonGroup* pYearForm = pDate->AddRadios(QStringLiteral("Format for year"), 54,
        { QStringLiteral("4 digits"), QStringLiteral("2 digits (19--)"), QStringLiteral("2 digits (20--)"),
            QStringLiteral("Current Year"), QStringLiteral("Fixed  at:") });
    // The fixed year is only meaningful with "Fixed  at:", which is id 4.
    QWidget* pFixedYear = pDate->AddNumber(QStringLiteral("Fixed year:"), 55, 0, 9999);
    const auto fixedState = [pYearForm, pFixedYear] { pFixedYear->setEnabled(pYearForm->checkedId() == 4); };
    // Each toggle of the year form updates the fixed-year field's state.
    connect(pYearForm, &QButtonGroup::idToggled, pDate, fixedState);
    // The date limits are parsed with the year form and fixed year as now shown. A fixed year that
    // does not parse is passed as 0.
    AddLimits(pDate, pItems, 60, 61, QStringLiteral("Earliest date allowed:"),
        QStringLiteral("Latest date allowed:"), true, [pYearForm, pDate] {
            return std::make_pair(pYearForm->checkedId(), static_cast<int>(Typed(pDate, 55)));
        });
    pDate->AddCheck(QStringLiteral("Enforce range"), 62);
    pDate->AddCheck(QStringLiteral("Missing Day"), 56);
    pDate->AddNumber(QStringLiteral("Day:"), 57, 1, 31);
    pDate->AddCheck(QStringLiteral("Missing Month"), 58);
    pDate->AddNumber(QStringLiteral("Month:"), 59, 1, 12);
    pDate->AddCheck(QStringLiteral("Use keypad for ACASI"), 63);
    AddPage(pDate);
    // AddPage has loaded the radios by now. This call also covers a stored year form that matches
    // no radio, where no toggle fires during the load.
    fixedState();

    auto* pTime = new COptsPage(QStringLiteral("Times"));
    // No year form is passed, so the time limits are parsed with (0, 0).
    AddLimits(pTime, pItems, 71, 72, QStringLiteral("Earliest time allowed:"),
        QStringLiteral("Latest time allowed:"), false, {});
    pTime->AddCheck(QStringLiteral("Enforce range"), 73);
    pTime->AddRadios(QStringLiteral("Components"), 64,
        { QStringLiteral("Full Time"), QStringLiteral("Hours and Minutes"), QStringLiteral("Hours Only") });
    pTime->AddRadios(QStringLiteral("Hour format"), 65,
        { QStringLiteral("24 Hour"), QStringLiteral("12 Hour"), QStringLiteral("Fixed hour") });
    pTime->AddNumber(QStringLiteral("Fixed hour:"), 66, 0, 23);
    pTime->AddCheck(QStringLiteral("Missing Seconds"), 69);
    pTime->AddNumber(QStringLiteral("Seconds:"), 70, 0, 59);
    pTime->AddCheck(QStringLiteral("Missing Minutes"), 67);
    pTime->AddNumber(QStringLiteral("Minutes:"), 68, 0, 59);
    pTime->AddCheck(QStringLiteral("Use keypad for ACASI"), 74);
    AddPage(pTime);

    auto* pSpans = new COptsPage(QStringLiteral("Time Spans"));
    // The six component checks are items 75 to 80; weeks have no box on this page.
    const char* units[] = { "Years", "Months", "Days", "Hours", "Minutes", "Seconds" };
    for (UINT i = 0; i < 6; ++i)
        pSpans->AddCheck(QString::fromLatin1(units[i]), 75 + i);
    const LONG limits[] = { 12, 31, 24, 60, 60 };
    // Each missing unit, from months to seconds, takes a check at 81+2i and a value at 82+2i,
    // bounded by limits[i]. For example, "Missing Months" is 81, with a value of 0 to 12 at 82,
    // and "Missing Seconds" is 89, with 0 to 60 at 90.
    for (UINT i = 0; i < 5; ++i) {
        pSpans->AddCheck(QStringLiteral("Missing %1").arg(QString::fromLatin1(units[i + 1])), 81 + 2 * i);
        pSpans->AddNumber(QStringLiteral("Value:"), 82 + 2 * i, 0, limits[i]);
    }
    pSpans->AddNumber(QStringLiteral("Minimum:"), 91, 0, 2147483639);
    pSpans->AddNumber(QStringLiteral("Maximum:"), 92, 0, 2147483640);
    QButtonGroup* pUnit = pSpans->AddRadios(QStringLiteral("Result unit"), 94,
        { QStringLiteral("Years"), QStringLiteral("Months"), QStringLiteral("Weeks"), QStringLiteral("Days"),
            QStringLiteral("Hours"), QStringLiteral("Minutes"), QStringLiteral("Seconds") });
    pSpans->AddCheck(QStringLiteral("Enforce Range"), 93);
    // The components in the unit order (weeks, kept apart and not on this page, as stored).
    pSpans->AddBinding(
        pSpans, [] {},
        [pSpans, pItems, pUnit] {
            // The 0 marks the weeks slot, which is read from m_nSpanWeeks instead of a box.
            const UINT boxes[7] = { 75, 76, 0, 77, 78, 79, 80 };
            std::array<bool, 7> checked {};
            for (size_t i = 0; i < 7; ++i) {
                auto* pBox = pSpans->findChild<QCheckBox*>(QStringLiteral("item%1").arg(boxes[i]));
                // A box that cannot be found counts as unchecked.
                checked[i] = boxes[i] == 0 ? pItems->m_nSpanWeeks != 0 : pBox && pBox->isChecked();
            }
            const COptsRefusal r = OptsChecks().spanComponents(checked);
            if (r.Failed()) {
                // A focus on the weeks slot, or beyond the range, falls back to the Years box,
                // item 75, since weeks have no box.
                const size_t n = static_cast<size_t>(std::clamp(r.iFocus, 0, 6));
                return Passes(
                    r, pSpans->findChild<QCheckBox*>(QStringLiteral("item%1").arg(boxes[n] ? boxes[n] : 75)));
            }
            // iLongest is the first checked component and iShortest the last. For example, months,
            // days and hours (1, 3, 4) give iLongest 1 and iShortest 4. With nothing checked,
            // iLongest would be 7 and iShortest 0.
            int iLongest = 0, iShortest = 6;
            while (iLongest < 7 && !checked[static_cast<size_t>(iLongest)])
                ++iLongest;
            while (iShortest > 0 && !checked[static_cast<size_t>(iShortest)])
                --iShortest;
            // With no unit picked, the first unit, years, is checked against.
            const int iUnit = std::max(0, pUnit->checkedId());
            const COptsRefusal u = OptsChecks().spanUnits(iUnit, static_cast<LONG>(Typed(pSpans, 91)),
                static_cast<LONG>(Typed(pSpans, 92)), iShortest, iLongest);
            // The unit check's focus is 0 for the unit radio, 1 for the minimum and 2 for the
            // maximum. Any other value is clamped into that range.
            QWidget* focus[3] = { pUnit->button(iUnit), Field(pSpans, 91), Field(pSpans, 92) };
            return Passes(u, focus[std::clamp(u.iFocus, 0, 2)]);
        },
        [] {});
    AddPage(pSpans);

    auto* pSpecs = new COptsPage(QStringLiteral("Special Codes"));
    const char* specials[] = { "Don't Know", "Refused", "Not Applicable" };
    for (UINT i = 0; i < 3; ++i) {
        // Each special code takes five items from 105: the flag, code pattern, year and hour here.
        // The fifth (109, 114, 119) is its branch choice on the Branching page.
        const UINT n = 105 + 5 * i;
        pSpecs->AddCheck(QString::fromLatin1(specials[i]), n);
        // Code patterns are at most 8 characters, and the installed code-form check may rewrite
        // them before saving.
        pSpecs->AddText(QStringLiteral("(Code Pattern)"), n + 1, 8, Check(&COptsChecks::codeForm));
        pSpecs->AddNumber(QStringLiteral("(Year)"), n + 2, 0, 9999);
        pSpecs->AddNumber(QStringLiteral("(Hour)"), n + 3, 0, 99);
    }
    // The skip code uses items 120 to 122, and the alternate skip uses 123 to 126.
    pSpecs->AddText(QStringLiteral("Skip (Code Pattern)"), 120, 8, Check(&COptsChecks::codeForm));
    pSpecs->AddNumber(QStringLiteral("Skip (Year)"), 121, 0, 9999);
    pSpecs->AddNumber(QStringLiteral("Skip (Hour)"), 122, 0, 99);
    pSpecs->AddCheck(QStringLiteral("Alternate Skip"), 123);
    pSpecs->AddText(QStringLiteral("Alternate (Code Pattern)"), 124, 8, Check(&COptsChecks::codeForm));
    pSpecs->AddNumber(QStringLiteral("Alternate (Year)"), 125, 0, 9999);
    pSpecs->AddNumber(QStringLiteral("Alternate (Hour)"), 126, 0, 99);
    AddPage(pSpecs);
    auto* pBranch = new COptsPage(QStringLiteral("Branching"));
    const QStringList branchChoices = { QStringLiteral("Default branch for data element"),
        QStringLiteral("Branch for No or Zero response"), QStringLiteral("Branch for other response") };
    for (UINT i = 0; i < 3; ++i) {
        // These radios are the fifth item of each special code's block, 109, 114 and 119.
        pBranch->AddRadios(
            QStringLiteral("For response of %1, branch like").arg(QString::fromLatin1(specials[i])),
            109 + 5 * i, branchChoices);
    }
    auto* pReplace
        = new QCheckBox(QStringLiteral("Replace entered values with skip code when branching"), pBranch);
    pBranch->Form()->addRow(pReplace);
    // The skip replacement flag is a plain member, so it is bound by hand and written only when it
    // changes.
    pBranch->AddBinding(
        pReplace, [pReplace, pItems] { pReplace->setChecked(pItems->m_nReplaceWithSkip != 0); }, {},
        [pReplace, pItems] {
            if (pReplace->isChecked() != (pItems->m_nReplaceWithSkip != 0))
                pItems->m_nReplaceWithSkip = pReplace->isChecked() ? 1 : 0;
        });
    AddPage(pBranch);

    auto* pCalcs = new COptsPage(QStringLiteral("Calculations"));
    for (UINT g = 0; g < 3; ++g) {
        // Each group takes a mode radio at 127, 130 or 133, a From field after it and a hand-built
        // To field after that.
        const UINT n = 127 + 3 * g;
        QButtonGroup* pMode = pCalcs->AddRadios(QString::fromLatin1(specials[g]), n,
            { QStringLiteral("&Zero"), QStringLiteral("&Allowable range"),
                QStringLiteral("&Limited range:") });
        pCalcs->AddNumber(QStringLiteral("From:"), n + 1, -2147483647 - 1, 2147483639);
        auto* pTo = new QLineEdit(pCalcs);
        pTo->setObjectName(QStringLiteral("item%1").arg(n + 2));
        pCalcs->Form()->addRow(QStringLiteral("To:"), pTo);
        // pTyped is shared by the To field's load, check and save, and holds the value the save
        // will compare and store.
        auto pTyped = std::make_shared<LONG>(0);
        pCalcs->AddBinding(
            pTo,
            [pTo, pItems, pTyped, n] {
                *pTyped = pItems->GetLong(n + 2);
                // The stored kCalcToTop is shown as an empty field.
                pTo->setText(*pTyped == kCalcToTop ? QString() : QString::number(*pTyped));
            },
            [pTo, pMode, pCalcs, pTyped, pItems, n] {
                // Only a limited range is checked; the others keep what is stored.
                *pTyped = pItems->GetLong(n + 2);
                if (pMode->checkedId() != 2)
                    return true;
                QString s = pTo->text();
                LONG l = 0;
                // The To text is checked against the From value as typed on this page; a From that
                // does not parse counts as 0.
                const COptsRefusal r = OptsChecks().calcMax(s, l, static_cast<LONG>(Typed(pCalcs, n + 1)));
                if (!Passes(r, pTo))
                    return false;
                *pTyped = l;
                return true;
            },
            [pItems, pTyped, n] {
                // Only a To value that differs from the stored one is written.
                if (*pTyped != pItems->GetLong(n + 2))
                    pItems->SetWord(n + 2, static_cast<DWORD>(*pTyped));
            });
    }
    AddPage(pCalcs);
    auto* pTest = new COptsPage(QStringLiteral("Test"));
    // Each response type gets its own list of test choices, built from response items made for
    // that type.
    for (int t = 0; t < COptsItems::TEST_TYPE_COUNT; ++t) {
        auto* pCombo = new QComboBox(pTest);
        pCombo->setObjectName(QStringLiteral("test%1").arg(t));
        // When no response items are made for a type, its list stays empty, and the save then
        // keeps the stored choice.
        const std::unique_ptr<CRespItems> pResp = MakeResponseItems(t, CARD_PICKONE, pItems);
        if (pResp) {
            pResp->Initialize();
            for (UINT n = 0; n < pResp->GetMaxTestTypes(); ++n) {
                QString strLabel;
                // Only test types that are valid and have a label are listed. The entry's data is
                // the test type number, not the row.
                if (pResp->IsTypeValid(n, true) && pResp->GetTestLabel(n, strLabel))
                    pCombo->addItem(strLabel, n);
            }
        }
        pTest->Form()->addRow(QString::fromLatin1(kTypeNames[t]), pCombo);
        pTest->AddBinding(
            pCombo,
            [pCombo, pItems, t] {
                // A stored test type that is not listed selects no row, and the save then keeps
                // it.
                const int n = pCombo->findData(pItems->m_arrTestTypes[static_cast<size_t>(t)]);
                pCombo->setCurrentIndex(n);
            },
            {},
            [pCombo, pItems, t] {
                if (pCombo->currentIndex() >= 0)
                    pItems->m_arrTestTypes[static_cast<size_t>(t)] = pCombo->currentData().toUInt();
            });
    }
    auto* pValue = new QLineEdit(pTest);
    pValue->setObjectName(QStringLiteral("testValue"));
    pTest->Form()->addRow(QStringLiteral("Specified number:"), pValue);
    // The value must parse as an int, and it is stored on every save.
    pTest->AddBinding(
        pValue, [pValue, pItems] { pValue->setText(QString::number(pItems->m_lTestValue)); },
        [pValue] {
            bool bOk = false;
            pValue->text().trimmed().toInt(&bOk);
            if (!bOk)
                Refuse(QStringLiteral("Please enter an integer."));
            return bOk;
        },
        [pValue, pItems] { pItems->m_lTestValue = pValue->text().trimmed().toInt(); });
    auto* pPhrase = new QLineEdit(pTest);
    pPhrase->setObjectName(QStringLiteral("testText"));
    pTest->Form()->addRow(QStringLiteral("Test text:"), pPhrase);
    // The language is looked up the same way as for the button files; with none, the phrase shows
    // empty and nothing is saved.
    const auto lang = [pItems]() -> COptsItems::Lang* {
        const int n = pItems->m_arrLCIDs.GetCurrentIndex();
        return n >= 0 && static_cast<size_t>(n) < pItems->m_arrLang.size()
            ? &pItems->m_arrLang[static_cast<size_t>(n)]
            : nullptr;
    };
    pTest->AddBinding(
        pPhrase, [pPhrase, lang] { pPhrase->setText(lang() ? lang()->strTestText : QString()); },
        [pPhrase] {
            // A blank phrase is refused even when there is no current language to store it in.
            if (pPhrase->text().trimmed().isEmpty()) {
                Refuse(QStringLiteral("Enter a word or phrase."));
                return false;
            }
            return true;
        },
        [pPhrase, lang] {
            if (COptsItems::Lang* p = lang())
                p->strTestText = pPhrase->text().trimmed();
        });
    AddPage(pTest);
}

COptsProdSheet::COptsProdSheet(COptsItems* pItems, QWidget* pParent)
    : COptsSheet(QStringLiteral("Product Defaults"), pItems, pParent)
{
    // Margins are read as quarter-inch steps, with 0 to 6 named in inches, so a stored 3 shows
    // 3/4". Other values show as a plain number without the inch mark.
    const auto inches = [](int n) {
        static const char* kInches[] = { "0", "1/4", "1/2", "3/4", "1", "1 1/4", "1 1/2" };
        return n >= 0 && n <= 6 ? QString::fromLatin1(kInches[n]) + QLatin1Char('"') : QString::number(n);
    };
    // These labels are filled once, when the sheet is built, and have no binding, so the sheet
    // never writes these values.
    const auto label = [](COptsPage* pPage, const QString& strCaption, const QString& strValue) {
        auto* p = new QLabel(strValue, pPage);
        pPage->Form()->addRow(strCaption, p);
    };
    auto* pPaper = new COptsPage(QStringLiteral("Paper Questionnaire"));
    label(pPaper, QStringLiteral("Top margin:"), inches(pItems->GetInt(OPT_MARGIN_TOP)));
    label(pPaper, QStringLiteral("Bottom margin:"), inches(pItems->GetInt(OPT_MARGIN_BOTTOM)));
    label(pPaper, QStringLiteral("Left margin:"), inches(pItems->GetInt(OPT_MARGIN_LEFT)));
    label(pPaper, QStringLiteral("Right margin:"), inches(pItems->GetInt(OPT_MARGIN_RIGHT)));
    // The stored spacing is doubled for display: a stored 6 shows "12 pt".
    label(pPaper, QStringLiteral("Between questions:"),
        QStringLiteral("%1 pt").arg(2 * pItems->GetUint(OPT_SPACE_QUESTIONS)));
    label(pPaper, QStringLiteral("Between responses:"),
        QStringLiteral("%1 pt").arg(2 * pItems->GetUint(OPT_SPACE_RESPONSES)));
    AddPage(pPaper);

    auto* pCapi = new COptsPage(QStringLiteral("CAPI/A-CASI Interviews"));
    label(pCapi, QStringLiteral("Pause between screens (in milliseconds):"),
        QString::number(pItems->GetUint(OPT_PAUSE)));
    label(pCapi, QStringLiteral("Focus rectangle displacement for picture buttons:"),
        QString::number(pItems->GetUint(OPT_FOCUS_DISPLACEMENT)));
    // Shown, not edited: the sheet writes nothing.
    const auto aspect = [pCapi](const QString& strCaption, int nRange, int nRatio) {
        auto* p = new CAspect(pCapi);
        p->setObjectName(strCaption);
        p->SetRange(0, nRange);
        p->SetRatio(nRatio);
        p->setEnabled(false);
        pCapi->Form()->addRow(strCaption, p);
    };
    // Each aspect control is given its range and the stored ratio, and stays disabled.
    aspect(QStringLiteral("Question space:"), 800, pItems->GetInt(OPT_QUESTION_SIZE));
    aspect(QStringLiteral("Text size:"), 67, pItems->GetInt(OPT_BUTTON_SIZE));
    const bool bTexture = pItems->m_nTextureChoice != 0;
    // One disabled-looking sample box is made per colour entry, named and captioned by its item
    // number. All of them share the texture flag.
    for (const CColorRefItem& color : pItems->m_arrColors) {
        auto* pBox = new CColorBox(pCapi);
        pBox->setObjectName(QStringLiteral("colour%1").arg(color.m_dwItem));
        pBox->SetSampleText(QStringLiteral("Screen item %1").arg(color.m_dwItem));
        pBox->SetColors(color.m_crForeground, color.m_crBackground, bTexture);
        pCapi->Form()->addRow(QStringLiteral("Colour %1:").arg(color.m_dwItem), pBox);
    }
    // A texture choice of 0 shows "None", and any other value shows its number.
    label(pCapi, QStringLiteral("Background texture:"),
        pItems->m_nTextureChoice == 0 ? QStringLiteral("None")
                                      : QStringLiteral("Texture %1").arg(pItems->m_nTextureChoice));
    AddPage(pCapi);
}
