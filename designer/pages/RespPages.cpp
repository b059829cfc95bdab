// The response pages: each moves its response record's settings to its controls and back, with the
// special-code checks of its type.
#include "designer/pages/RespPages.h"

#include "common/DateItem.h"
#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/TextLocation.h"
#include "designer/model/TextTools.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/PageStrings.h"
#include "designer/shell/VekStrings.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <map>

namespace {

// Display names of the special codes, indexed like m_arrSpecial and m_rows; AddSpecials builds its
// labels from these.
constexpr const char* kSpecialNames[SPECIAL_COUNT] = { "Don't Know", "Refused", "Not Applicable" };
// A pick-one list with more items than this always uses a drop-down, whatever the check box says:
// 25 items force it, 24 leave the choice to the user.
constexpr int kDropDownAbove = 24;
// ResponseBranchList holds Default at 0, Skip 1 to Skip 5 at 1 to 5, and Marker... at 6, so a
// Disallow entry, when one is added, lands at index 7.
constexpr int kDisallowIndex = 7;

// Returns element i of v and grows v with default-constructed elements when i is past the end, so
// a language index beyond the stored texts still gets a slot to read or write. A negative i is
// treated as 0. For example, size 1 and i = 3 resize v to 4 and return the new fourth element.
template <class T> T& At(std::vector<T>& v, int i)
{
    const size_t n = static_cast<size_t>(std::max(0, i));
    if (n >= v.size())
        v.resize(n + 1);
    return v[n];
}

// Builds a validation failure whose help id is the same as its message id, with the text read as
// Latin-1.
CDdvError ClashError(UINT nId, const char* pszText)
{
    CDdvError e;
    e.nId = nId;
    e.nHelp = nId;
    e.strText = QString::fromLatin1(pszText);
    return e;
}

// Error used when a special code's value collides with the ordinary answers of the response; each
// page supplies its own collision test.
CDdvError Clash385()
{
    return ClashError(IDS_SPECIAL_CLASH, "Special code falls within normal allowable range.");
}

// Error used when a special code's value equals the skip code that the check-each page computes.
CDdvError Clash386()
{
    return ClashError(IDS_SKIP_CLASH, "Value is identical to skip code.");
}

// The entries of every branch combo: default, skip 1 to 5 elements, then Marker.... A non-empty
// strDisallow is appended last, which puts it at kDisallowIndex.
QStringList ResponseBranchList(const QString& strDisallow = QString())
{
    QStringList items { QStringLiteral("Default for element"), QStringLiteral("Skip 1 element") };
    for (int i = 2; i <= 5; ++i)
        items << QStringLiteral("Skip %1 elements").arg(i);
    items << QStringLiteral("Marker...");
    if (!strDisallow.isEmpty())
        items << strDisallow;
    return items;
}

// A key: one character per language, a space for none.
void DX_Key(CPageDX& dx, QLineEdit* pEdit, QString& strKeys, int iLang)
{
    // The key shown for iLang is that language's character with spaces trimmed. A space stands for
    // "no key", so it is shown as an empty edit, and a language past the end of strKeys also shows
    // empty.
    const QString strShown = iLang < strKeys.size() ? QString(strKeys[iLang]).trimmed() : QString();
    QString strKey = strShown;
    DX_Text(dx, pEdit, strKey);
    // An untouched key keeps the stored keys as they were.
    if (!dx.m_bSave || strKey == strShown)
        return;
    // Pads with spaces so that every language before iLang keeps a "no key" slot. For example,
    // keys "Y" with iLang 2 and typed "S" become "Y S". Only the first typed character is kept,
    // and an empty edit stores a space.
    while (strKeys.size() <= iLang)
        strKeys += QLatin1Char(' ');
    strKeys[iLang] = strKey.isEmpty() ? QLatin1Char(' ') : strKey[0];
}

} // namespace

// Turns a stored earliest/latest limit into the text the date or time edit shows. The save side
// compares this text with the edit to decide whether a limit was changed, so the same value must
// always format the same way.
QString LimitText(LONG lValue, bool bDate)
{
    // No limit shows as an empty edit.
    if (lValue == RESP_LIMIT_NONE)
        return QString();
    // Both the "today" and the "now" sentinels show the same CURRENT text.
    if (lValue == RESP_LIMIT_TODAY || lValue == RESP_LIMIT_NOW)
        return pagestr::Get(pagestr::IDS_CURRENT);
    if (bDate) {
        // In the user's date order and separator, as the date check reads it.
        CDateItem date;
        date.SetDate(lValue);
        return date.GetString(platform::locale::UserDefaultLcid());
    }
    // A time limit is seconds since midnight shown as HH:MM:SS; for example, 45296 gives 12:34:56.
    return QStringLiteral("%1:%2:%3")
        .arg(lValue / 3600, 2, 10, QLatin1Char('0'))
        .arg((lValue / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(lValue % 60, 2, 10, QLatin1Char('0'));
}

// ---- CRespPage ----

CRespPage::CRespPage(UINT nID, QWidget* pParent)
    : CElementPage(nID, QStringLiteral("Response Set"), pParent)
{
}

// Null when the page's items are not data items or have no response record. Each Exchange below
// casts this result and returns early on null, which lets ExchangeSpecials use it without a check.
CRespItems* CRespPage::Resp() const
{
    auto* pData = dynamic_cast<CDataItems*>(GetItems());
    return pData ? pData->GetResponseItems() : nullptr;
}

// Shows a found text match. It first tries the line edit the subclass maps to iCtrl and iSub;
// otherwise, for response text or button matches only, it uses the first item list visible on this
// page whose item count covers iSub. iLast is one past the match, so iFirst 3 and iLast 7 select
// four characters.
bool CRespPage::SelectFound(int iCtrl, int iFirst, int iLast, int iSub)
{
    if (QLineEdit* pEdit = FoundEdit(iCtrl, iSub)) {
        pEdit->setFocus();
        pEdit->setSelection(iFirst, iLast - iFirst);
        return true;
    }
    if (iCtrl != TFC_RESP_TEXT && iCtrl != TFC_RESP_BUTTON)
        return false;
    for (CItemListBase* pList : findChildren<CItemListBase*>()) {
        if (!pList->isVisibleTo(this) || iSub < 0 || iSub >= pList->ItemCount())
            continue;
        pList->ShowMatch(iSub, iCtrl == TFC_RESP_BUTTON, iFirst, iLast);
        return true;
    }
    return false;
}

int CRespPage::RespLanguage() const
{
    auto* pData = dynamic_cast<CDataItems*>(GetItems());
    // The current language index of the data items, with a negative value (no current language)
    // treated as language 0.
    return pData ? std::max(0, pData->m_arrLCIDs.GetCurrentIndex()) : 0;
}

const COptsItems& CRespPage::Options() const
{
    // A default-constructed fallback, so that callers get options to read even when the page has
    // no document.
    static const COptsItems builtIn;
    CVekDoc* pDoc = Doc();
    return pDoc ? pDoc->GetOptions() : builtIn;
}

// Gives the item list a version clock that reads the document's validation count, or 0 when there
// is no document.
void CRespPage::DateItemEdits(CItemListBase* pList)
{
    pList->SetVersionClock([this] {
        CVekDoc* pDoc = Doc();
        return pDoc ? pDoc->GetValidationCount() : 0U;
    });
}

// Adds a branch combo and its marker edit. The marker label is the branch label up to its first
// comma with any & removed, so "If Code Zero, branch to:" gives "If Code Zero Marker:". With
// bDisallow the combo gets a Disallow entry at kDisallowIndex.
BranchFields CRespPage::AddBranch(const QString& strLabel, bool bDisallow)
{
    BranchFields f;
    f.Create(AddCombo(strLabel, ResponseBranchList(bDisallow ? QStringLiteral("Disallow") : QString())),
        AddEdit(QStringLiteral("%1 Marker:").arg(strLabel.section(QLatin1Char(','), 0, 0).remove(u'&'))),
        false);
    return f;
}

QLineEdit* CRespPage::AddNumber(const QString& strLabel)
{
    return AddEdit(strLabel, 11);
}

// On load this shows lField. On save it parses and range-checks the edit and writes lField only
// when the check passes, so a refused entry leaves the stored value as it was. A false result from
// dx.Check ends the exchange.
bool CRespPage::DX_Long(CPageDX& dx, QLineEdit* pEdit, LONG& lField, LONG lMin, LONG lMax)
{
    if (!dx.m_bSave) {
        pEdit->setText(QString::number(lField));
        return true;
    }
    LONG l = 0;
    if (!dx.Check(pEdit, DDV_MinMaxLong(pEdit->text(), l, lMin, lMax)))
        return false;
    lField = l;
    return true;
}

// Goes through DX_Long and casts back. Every caller passes a minimum of 0 or more, so a value that
// passes the check is never negative.
bool CRespPage::DX_Uint(CPageDX& dx, QLineEdit* pEdit, UINT& nField, LONG lMin, LONG lMax)
{
    LONG l = static_cast<LONG>(nField);
    if (!DX_Long(dx, pEdit, l, lMin, lMax))
        return false;
    nField = static_cast<UINT>(l);
    return true;
}

// Same as DX_Long on load. On save, a failed check has its message replaced by the range text,
// prefixed with the edit's object name and filled with lMin and lMax.
bool CRespPage::DX_Bound(CPageDX& dx, QLineEdit* pEdit, LONG& lField, LONG lMin, LONG lMax)
{
    if (!dx.m_bSave)
        return DX_Long(dx, pEdit, lField, lMin, lMax);
    // A range's two fields sit one under the other: the refusal says which one and what it takes (whole
    // units, whatever a number's decimal places).
    LONG l = 0;
    CDdvError e = DDV_MinMaxLong(pEdit->text(), l, lMin, lMax);
    if (e.Failed()) {
        e.nId = e.nHelp = vekstr::IDS_RANGE;
        e.strText = pEdit->objectName() + QLatin1Char(' ')
            + platform::FormatMessage(
                vekstr::Get(vekstr::IDS_RANGE), { QString::number(lMin), QString::number(lMax) });
        return dx.Check(pEdit, e);
    }
    lField = l;
    return true;
}

// Adds the three special-code rows and keeps lMin/lMax for checking their values. Without bValues
// a row has no value edit, and with an empty branches list it has no branch radios; those null
// pointers are what ExchangeSpecials and UpdateSpecialStates test for.
void CRespPage::AddSpecials(
    bool bValues, LONG lMin, LONG lMax, const QStringList& branches, const QString& strValueTitle)
{
    m_lSpecialMin = lMin;
    m_lSpecialMax = lMax;
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        SpecialRow& row = m_rows[static_cast<size_t>(i)];
        const QString strName = QString::fromLatin1(kSpecialNames[i]);
        row.pAllow = AddCheck(QStringLiteral("Allow ") + strName);
        if (bValues) {
            row.pValue = AddNumber(strName + QLatin1Char(' ')
                + (strValueTitle.isEmpty() ? QStringLiteral("Value:") : strValueTitle));
        }
        if (!branches.isEmpty()) {
            row.pBranch = AddRadios(strName + QStringLiteral(" Branch same as:"), branches);
        }
    }
}

// Moves the three special codes between the record and their rows. clash tests a code against the
// response's ordinary values and skipClash tests code i against the skip code; either may be
// empty. Callers have already confirmed that Resp() is not null.
bool CRespPage::ExchangeSpecials(
    CPageDX& dx, const std::function<bool(LONG)>& clash, const std::function<bool(int, LONG)>& skipClash)
{
    CRespItems* p = Resp();
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        CSpecialCode& s = p->m_arrSpecial[static_cast<size_t>(i)];
        SpecialRow& row = m_rows[static_cast<size_t>(i)];
        DX_Check(dx, row.pAllow, s.iAllowed);
        if (row.pValue) {
            // A value is always shown on load but is read, range-checked and clash-checked on save
            // only when its Allow box is checked, so a disallowed code keeps its stored value
            // unchecked.
            if (!dx.m_bSave || row.pAllow->isChecked()) {
                if (!DX_Long(dx, row.pValue, s.lCode, m_lSpecialMin, m_lSpecialMax))
                    return false;
                if (dx.m_bSave && clash && clash(s.lCode) && !dx.Check(row.pValue, Clash385()))
                    return false;
                if (dx.m_bSave && skipClash && skipClash(i, s.lCode) && !dx.Check(row.pValue, Clash386()))
                    return false;
            }
        }
        if (row.pBranch)
            DX_Radio(dx, row.pBranch, s.iBranch);
    }
    return true;
}

// A value edit follows its Allow box. Branch radios need both the Allow box and bBranchesEnabled,
// which the check-each page clears while "Disallow" is chosen.
void CRespPage::UpdateSpecialStates(bool bBranchesEnabled)
{
    for (SpecialRow& row : m_rows) {
        const bool bOn = row.pAllow->isChecked();
        if (row.pValue)
            row.pValue->setEnabled(bOn);
        if (row.pBranch) {
            for (QAbstractButton* p : row.pBranch->buttons())
                p->setEnabled(bOn && bBranchesEnabled);
        }
    }
}

// ---- yes/no ----

CPageRespYesNo::CPageRespYesNo(QWidget* pParent)
    : CRespPage(161, pParent)
{
    // Index 0 is Yes and index 1 is No here and in the value, branch, key, audio and text arrays
    // used by Exchange.
    const char* names[2] = { "Yes", "No" };
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::fromLatin1(names[i]);
        QCheckBox* pAllow = AddCheck(QStringLiteral("Allow ") + n);
        {
            // The blocker keeps this first check from reaching the re-checking handler connected
            // below.
            const QSignalBlocker block(pAllow);
            pAllow->setChecked(true);
        }
        // Both answers are always allowed: a click checks the box again.
        connect(pAllow, &QCheckBox::toggled, pAllow, [pAllow] { pAllow->setChecked(true); });
        Answer& a = m_answers[static_cast<size_t>(i)];
        a.pValue = AddNumber(n + QStringLiteral(" Value:"));
        a.branch = AddBranch(QStringLiteral("If %1, branch to:").arg(n));
        a.pButton = AddEdit(n + QStringLiteral(" Button:"), 7);
        a.pKey = AddEdit(n + QStringLiteral(" Key:"), 1);
        a.pAudio = AddEdit(n + QStringLiteral(" Audio File:"));
    }
    // Specials take values 0 to 9, like the answers themselves, and their branch radios are
    // Default, No and Yes.
    AddSpecials(true, 0, 9, { QStringLiteral("Default"), QStringLiteral("No"), QStringLiteral("Yes") });
}

bool CPageRespYesNo::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespYesNoItems*>(Resp());
    if (!p)
        return true;
    const int iLang = RespLanguage();
    // These arrays pair each answer row with its record fields, so one loop handles Yes and No.
    // The button texts are per language and grow to reach iLang.
    UINT* values[2] = { &p->m_nYes, &p->m_nNo };
    CResponseBranch* branches[2] = { &p->m_branchYes, &p->m_branchNo };
    QString* keys[2] = { &p->m_strYesKey, &p->m_strNoKey };
    QString* audio[2] = { &p->m_strYesAudio, &p->m_strNoAudio };
    std::array<QString, 2>& texts = At(p->m_arrTexts, iLang);
    for (int i = 0; i < 2; ++i) {
        Answer& a = m_answers[static_cast<size_t>(i)];
        if (!DX_Uint(dx, a.pValue, *values[i], 0, 9))
            return false;
        if (!a.branch.Exchange(dx, branches[i]->iMode, branches[i]->nCount, branches[i]->strMarker))
            return false;
        DX_Text(dx, a.pButton, texts[static_cast<size_t>(i)]);
        DX_Key(dx, a.pKey, *keys[i], iLang);
        if (!DX_Text(dx, a.pAudio, *audio[i], [](QString& s) { return DDV_FileName(s, false); }))
            return false;
    }
    // Yes and No must differ; the error is put on the No value edit.
    if (dx.m_bSave && !dx.Check(m_answers[1].pValue, DDV_Exclusive(p->m_nYes, p->m_nNo)))
        return false;
    // A special value is tested for a clash against both answer values.
    return ExchangeSpecials(
        dx, [p](LONG l) { return YesNoClash(static_cast<LONG>(p->m_nYes), static_cast<LONG>(p->m_nNo), l); });
}

void CPageRespYesNo::UpdateStates()
{
    for (Answer& a : m_answers)
        a.branch.UpdateStates();
    UpdateSpecialStates();
}

// ---- gender ----

CPageRespGender::CPageRespGender(QWidget* pParent)
    : CRespPage(162, pParent)
{
    const char* names[2] = { "Male", "Female" };
    for (int i = 0; i < 2; ++i) {
        const QString n = QString::fromLatin1(names[i]);
        Answer& a = m_answers[static_cast<size_t>(i)];
        a.pValue = AddNumber(n + QStringLiteral(" Value:"));
        a.pButton = AddEdit(n + QStringLiteral(" Button:"), 7);
        a.pKey = AddEdit(n + QStringLiteral(" Key:"), 1);
        a.pAudio = AddEdit(n + QStringLiteral(" Audio File:"));
    }
    AddSpecials(true, 0, 9, {});
    // Added after the specials; Exchange moves it last and calls the record's setter only when the
    // value has changed.
    m_pDetermines = AddCheck(QStringLiteral("Determines Gender Applicability"));
}

bool CPageRespGender::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespGenderItems*>(Resp());
    if (!p)
        return true;
    const int iLang = RespLanguage();
    UINT* values[2] = { &p->m_nMale, &p->m_nFemale };
    QString* keys[2] = { &p->m_strMaleKey, &p->m_strFemaleKey };
    QString* audio[2] = { &p->m_strMaleAudio, &p->m_strFemaleAudio };
    std::array<QString, 2>& texts = At(p->m_arrTexts, iLang);
    for (int i = 0; i < 2; ++i) {
        Answer& a = m_answers[static_cast<size_t>(i)];
        if (!DX_Uint(dx, a.pValue, *values[i], 0, 9))
            return false;
        DX_Text(dx, a.pButton, texts[static_cast<size_t>(i)]);
        DX_Key(dx, a.pKey, *keys[i], iLang);
        if (!DX_Text(dx, a.pAudio, *audio[i], [](QString& s) { return DDV_FileName(s, false); }))
            return false;
    }
    if (dx.m_bSave && !dx.Check(m_answers[1].pValue, DDV_Exclusive(p->m_nMale, p->m_nFemale)))
        return false;
    // Same clash test as on the yes/no page, using the male and female values.
    if (!ExchangeSpecials(dx, [p](LONG l) {
            return YesNoClash(static_cast<LONG>(p->m_nMale), static_cast<LONG>(p->m_nFemale), l);
        }))
        return false;
    int iDetermines = p->m_iDeterminesGender;
    DX_Check(dx, m_pDetermines, iDetermines);
    // The setter runs only on a real change, so saving an untouched page does not call it.
    if (dx.m_bSave && iDetermines != p->m_iDeterminesGender)
        p->SetDeterminesGender(iDetermines);
    return true;
}

// ---- pick-one ----

CPageRespPickOne::CPageRespPickOne(QWidget* pParent)
    : CRespPage(164, pParent)
{
    // The code list is named "Item"; DX_Bound and similar messages use a widget's object name in
    // their text.
    m_pList = new CCodeList(this);
    m_pList->setObjectName(QStringLiteral("Item"));
    DateItemEdits(m_pList);
    m_pForm->addRow(QStringLiteral("Item / Description of category"), m_pList);
    AddSpecials(true, 0, 99999, { QStringLiteral("Default"), QStringLiteral("Code Zero") });
    m_pReverse = AddCheck(QStringLiteral("Display in reverse order"));
    m_pDropDown = AddCheck(QStringLiteral("Use drop-down list"));
    m_zero = AddBranch(QStringLiteral("If Code Zero, branch to:"));
    connect(m_pList, &CItemListBase::countChanged, this, &CPageRespPickOne::OnCountChanged);
    connect(m_pList, &CItemListBase::edited, this, [this] { SetModified(true); });
    // A size change can change the digit count of the codes, and RecountDigits rewrites the
    // special values when it does.
    connect(m_pList, &CCodeList::sizeChanged, this, [this] {
        RecountDigits();
        SetModified(true);
    });
    for (SpecialRow& row : m_rows)
        connect(row.pAllow, &QCheckBox::toggled, this, [this] {
            if (!IsLoading())
                RecountDigits();
        });
    // The user's drop-down choice is recorded only while the box is enabled, so the state forced
    // on long lists is never taken as that choice.
    connect(m_pDropDown, &QCheckBox::toggled, this, [this](bool b) {
        if (m_pDropDown->isEnabled())
            m_iDropDownChoice = b ? 1 : 0;
    });
}

void CPageRespPickOne::OnCountChanged()
{
    SetModified(true);
    UpdateStates();
}

// Works out the code width from the largest list code and the current Allow states. Only when that
// width differs from m_nDigits does it overwrite every special value edit with the standard code
// for the new width, so a width that stays the same leaves typed values alone. It writes to each
// row's value edit, which this page always creates.
void CPageRespPickOne::RecountDigits()
{
    auto* p = dynamic_cast<CRespPickOneItems*>(Resp());
    if (!p)
        return;
    // A copy, so that the unsaved Allow states feed the calculation without touching the record.
    std::array<CSpecialCode, SPECIAL_COUNT> specials = p->m_arrSpecial;
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        specials[static_cast<size_t>(i)].iAllowed
            = m_rows[static_cast<size_t>(i)].pAllow->isChecked() ? 1 : 0;
    const int nLargest = std::max(0, m_pList->Largest());
    const int nDigits = ListDigits(nLargest, 1, specials, Options());
    if (nDigits == m_nDigits)
        return;
    m_nDigits = nDigits;
    for (int i = 0; i < SPECIAL_COUNT; ++i)
        m_rows[static_cast<size_t>(i)].pValue->setText(QString::number(StandardCode(Options(), i, nDigits)));
}

// On load, the digit count is taken from the stored codes so that the next RecountDigits rewrites
// the special values only if the width really changes.
bool CPageRespPickOne::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespPickOneItems*>(Resp());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        m_pList->SetLanguage(RespLanguage());
        m_pList->SetCodes(p->m_arrCodes);
        int nLargest = 0;
        for (const CCodeItem& c : p->m_arrCodes)
            nLargest = std::max(nLargest, c.m_iCode);
        m_nDigits = ListDigits(nLargest, 1, p->m_arrSpecial, Options());
        m_iDropDownChoice = p->m_iDropDown;
    }
    // Special codes are tested against the codes being saved, or against the stored ones on load.
    const std::vector<CCodeItem> codes = dx.m_bSave ? m_pList->GetCodes() : p->m_arrCodes;
    if (!ExchangeSpecials(dx, [&codes](LONG l) { return PickOneClash(codes, l); }))
        return false;
    // The record's codes are replaced only when the list differs from them.
    if (dx.m_bSave && m_pList->GetCodes() != p->m_arrCodes)
        p->m_arrCodes = codes;
    DX_Check(dx, m_pReverse, p->m_iReverse);
    // More than kDropDownAbove items always store 1; otherwise the user's recorded choice is
    // stored.
    if (dx.m_bSave)
        p->m_iDropDown = m_pList->ItemCount() > kDropDownAbove ? 1 : m_iDropDownChoice;
    else
        m_pDropDown->setChecked(p->m_iDropDown != 0);
    return m_zero.Exchange(dx, p->m_branchZero.iMode, p->m_branchZero.nCount, p->m_branchZero.strMarker);
}

void CPageRespPickOne::UpdateStates()
{
    // With a forced drop-down the box shows checked and disabled. The blocker keeps this
    // programmatic change from being recorded as a modification.
    const bool bForced = m_pList->ItemCount() > kDropDownAbove;
    {
        const QSignalBlocker block(m_pDropDown);
        m_pDropDown->setChecked(bForced || m_iDropDownChoice != 0);
    }
    m_pDropDown->setEnabled(!bForced);
    m_zero.UpdateStates();
    UpdateSpecialStates();
}

// ---- check-each ----

CPageRespCheck::CPageRespCheck(QWidget* pParent)
    : CRespPage(163, pParent)
{
    m_pList = new CCheckList(this);
    m_pList->setObjectName(QStringLiteral("Item"));
    DateItemEdits(m_pList);
    m_pForm->addRow(QStringLiteral("Item / Description of category"), m_pList);
    m_pChecked = AddNumber(QStringLiteral("Value if checked:"));
    m_pNotChecked = AddNumber(QStringLiteral("Value if not checked:"));
    // The check values are single digits and the specials range from 0 to 99. The none-checked
    // branch gets the extra Disallow entry.
    AddSpecials(true, 0, 99, { QStringLiteral("Default"), QStringLiteral("None checked") });
    m_none = AddBranch(QStringLiteral("If none checked, branch to:"), true);
    connect(m_pList, &CItemListBase::edited, this, [this] { SetModified(true); });
}

bool CPageRespCheck::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespCheckItems*>(Resp());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        m_pList->SetLanguage(RespLanguage());
        m_pList->SetChecks(p->m_arrItems);
    }
    // Both values run from 0 to 9 and must differ; the error goes to the not-checked value.
    if (!DX_Uint(dx, m_pChecked, p->m_nChecked, 0, 9) || !DX_Uint(dx, m_pNotChecked, p->m_nNotChecked, 0, 9))
        return false;
    if (dx.m_bSave && !dx.Check(m_pNotChecked, DDV_Exclusive(p->m_nChecked, p->m_nNotChecked)))
        return false;
    const UINT nChecked = p->m_nChecked;
    const UINT nNot = p->m_nNotChecked;
    // The skip code depends on the two values, the specials and the options, so it is worked out
    // once and then captured by value.
    const LONG lSkip = CheckSkipCode(nChecked, nNot, p->m_arrSpecial, Options());
    if (!ExchangeSpecials(
            dx, [nChecked, nNot](LONG l) { return CheckClash(nChecked, nNot, l); },
            [lSkip](int iSpecial, LONG l) { return SkipClash(iSpecial, lSkip, l); }))
        return false;
    if (dx.m_bSave) {
        const std::vector<CCheckItem> checks = m_pList->GetChecks();
        // The record's list is replaced, and ListReplaced is called, only when the items changed.
        // UpdateSpecial runs on every save.
        if (checks != p->m_arrItems) {
            p->m_arrItems = checks;
            p->ListReplaced();
        }
        p->UpdateSpecial();
    }
    // "Disallow" is no branch: it sets the none-checked word instead.
    if (!dx.m_bSave) {
        // A stored refusal shows Disallow with the stored marker text and skips the branch
        // exchange, whose mode would otherwise select another combo entry.
        if (p->m_iNoneRefused != 0) {
            m_none.pCombo->setCurrentIndex(kDisallowIndex);
            m_none.pMarker->setText(p->m_branchNone.strMarker);
            return true;
        }
        return m_none.Exchange(dx, p->m_branchNone.iMode, p->m_branchNone.nCount, p->m_branchNone.strMarker);
    }
    // Choosing Disallow stores the refusal, resets every special's branch to default and leaves
    // the stored none-branch untouched.
    if (m_none.pCombo->currentIndex() == kDisallowIndex) {
        p->m_iNoneRefused = 1;
        for (CSpecialCode& s : p->m_arrSpecial)
            s.iBranch = SPECIAL_BRANCH_DEFAULT;
        return true;
    }
    p->m_iNoneRefused = 0;
    return m_none.Exchange(dx, p->m_branchNone.iMode, p->m_branchNone.nCount, p->m_branchNone.strMarker);
}

void CPageRespCheck::UpdateStates()
{
    // While Disallow is chosen, every special's branch is shown as default and the branch radios
    // are disabled, which matches what a save stores.
    const bool bDisallow = m_none.pCombo->currentIndex() == kDisallowIndex;
    if (bDisallow) {
        for (SpecialRow& row : m_rows)
            row.pBranch->button(SPECIAL_BRANCH_DEFAULT)->setChecked(true);
    }
    m_none.pMarker->setEnabled(m_none.pCombo->currentIndex() == BRANCH_LIST_MARKER);
    UpdateSpecialStates(!bDisallow);
}

QLineEdit* CPageRespYesNo::FoundEdit(int iCtrl, int iSub)
{
    // Only the two answer button texts can hold a match here; iSub picks Yes (0) or No (1).
    return iCtrl == TFC_RESP_BUTTON && iSub >= 0 && iSub < 2 ? m_answers[static_cast<size_t>(iSub)].pButton
                                                             : nullptr;
}

QLineEdit* CPageRespGender::FoundEdit(int iCtrl, int iSub)
{
    return iCtrl == TFC_RESP_BUTTON && iSub >= 0 && iSub < 2 ? m_answers[static_cast<size_t>(iSub)].pButton
                                                             : nullptr;
}

// ---- date ----

CPageRespDate::CPageRespDate(QWidget* pParent)
    : CRespPage(166, pParent)
{
    // "&&" shows a literal ampersand in a button label. The ids are 0 for full date, 1 for year
    // and month, and 2 for year only; UpdateStates reads them.
    m_pComponents = AddRadios(QStringLiteral("Components"),
        { QStringLiteral("Full Date"), QStringLiteral("Year && Month Only"), QStringLiteral("Year Only") });
    m_pYearForm = AddRadios(QStringLiteral("Format for year"),
        { QStringLiteral("4 digits"), QStringLiteral("2 digits (19--)"), QStringLiteral("2 digits (20--)"),
            QStringLiteral("Current Year"), QStringLiteral("Fixed  at:") });
    m_pFixedYear = AddNumber(QStringLiteral("Fixed year:"));
    // Special codes on this page are year values from 0 to 9999.
    AddSpecials(true, 0, 9999, {}, QStringLiteral("Year:"));
    m_pMissingDay = AddCheck(QStringLiteral("Allow Missing Day"));
    m_pDay = AddNumber(QStringLiteral("Day:"));
    m_pMissingMonth = AddCheck(QStringLiteral("Allow Missing Month"));
    m_pMonth = AddNumber(QStringLiteral("Month:"));
    m_pEarliest = AddEdit(QStringLiteral("Earliest date allowed:"));
    m_pLatest = AddEdit(QStringLiteral("Latest date allowed:"));
    m_pKeypad = AddCheck(QStringLiteral("Use keypad for ACASI"));
    connect(AddButton(QStringLiteral("Today's Date")), &QPushButton::clicked, this, &CPageRespDate::OnToday);
}

// Shows today's date in the same form LimitText gives a date limit, so the user can see what to
// type.
void CPageRespDate::OnToday()
{
    CDateItem today;
    today.SetDate(QDate::currentDate().year(), QDate::currentDate().month(), QDate::currentDate().day());
    platform::prompt().Show(QStringLiteral("Today's date, in the proper Dividi Dudodi form for dates, is: %1")
                                .arg(LimitText(today.GetDate(), true)),
        platform::Icon::Information);
}

bool CPageRespDate::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespDateItems*>(Resp());
    if (!p)
        return true;
    DX_Radio(dx, m_pComponents, p->m_iComponents);
    DX_Radio(dx, m_pYearForm, p->m_iYearFormat);
    if (!DX_Uint(dx, m_pFixedYear, p->m_nFixedYear, 0, 9999))
        return false;
    DX_Check(dx, m_pMissingDay, p->m_iMissingDay);
    if (!DX_Uint(dx, m_pDay, p->m_nDayCode, 1, 31))
        return false;
    DX_Check(dx, m_pMissingMonth, p->m_iMissingMonth);
    if (!DX_Uint(dx, m_pMonth, p->m_nMonthCode, 1, 12))
        return false;
    if (!dx.m_bSave) {
        m_pEarliest->setText(LimitText(p->m_lEarliest, true));
        m_pLatest->setText(LimitText(p->m_lLatest, true));
    } else {
        // Parsing a limit depends on the year format and fixed year chosen on the page now, not on
        // the stored ones.
        const int iForm = m_pYearForm->checkedId();
        const int nFixed = static_cast<int>(p->m_nFixedYear);
        QString s1 = m_pEarliest->text();
        QString s2 = m_pLatest->text();
        LONG l1 = 0, l2 = 0;
        // An unchanged limit keeps its stored value.
        if (s1 == LimitText(p->m_lEarliest, true))
            l1 = p->m_lEarliest;
        else if (!dx.Check(m_pEarliest, DDV_Date(s1, l1, iForm, nFixed, false)))
            return false;
        if (s2 == LimitText(p->m_lLatest, true))
            l2 = p->m_lLatest;
        else if (!dx.Check(m_pLatest, DDV_Date(s2, l2, iForm, nFixed, false)))
            return false;
        // The range check runs even when neither limit was edited.
        if (!dx.Check(m_pLatest, DDV_DateRange(l1, l2)))
            return false;
        p->m_lEarliest = l1;
        p->m_lLatest = l2;
    }
    DX_Check(dx, m_pKeypad, p->m_iKeypad);
    // These are the values just saved, or the stored ones on load, so specials are tested against
    // the limits being kept.
    const LONG lEarliest = p->m_lEarliest;
    const LONG lLatest = p->m_lLatest;
    const int iForm = p->m_iYearFormat;
    return ExchangeSpecials(dx, [=](LONG l) { return DateClash(lEarliest, lLatest, iForm, l); });
}

// Year only disables the missing-month box. A checked missing month forces a checked, disabled
// missing day; otherwise missing day is available only for a full date. The day code follows the
// missing-day box while that box is enabled and the missing-month box otherwise: for example, with
// year and month only and missing month unchecked, the day code is disabled.
void CPageRespDate::UpdateStates()
{
    const int iComp = m_pComponents->checkedId();
    const bool bYearOnly = iComp == 2;
    m_pMissingMonth->setEnabled(!bYearOnly);
    if (m_pMissingMonth->isChecked() && !bYearOnly) {
        // A missing month forces a missing day.
        m_pMissingDay->setChecked(true);
        m_pMissingDay->setEnabled(false);
    } else {
        m_pMissingDay->setEnabled(iComp == 0);
    }
    m_pDay->setEnabled(
        m_pMissingDay->isEnabled() ? m_pMissingDay->isChecked() : m_pMissingMonth->isChecked());
    m_pMonth->setEnabled(m_pMissingMonth->isEnabled() && m_pMissingMonth->isChecked());
    // Current and fixed year formats are not offered for year-only dates.
    m_pYearForm->button(YEAR_CURRENT)->setEnabled(!bYearOnly);
    m_pYearForm->button(YEAR_FIXED)->setEnabled(!bYearOnly);
    m_pFixedYear->setEnabled(!bYearOnly && m_pYearForm->checkedId() == YEAR_FIXED);
    m_pKeypad->setEnabled(!bYearOnly);
    UpdateSpecialStates();
}

// ---- time of day ----

CPageRespTime::CPageRespTime(QWidget* pParent)
    : CRespPage(190, pParent)
{
    m_pComponents = AddRadios(QStringLiteral("Components"),
        { QStringLiteral("Full Time"), QStringLiteral("Hour && Minutes Only"), QStringLiteral("Hour Only") });
    // Id 2 is the fixed hour; UpdateStates enables the fixed-hour edit only for it.
    m_pHourForm = AddRadios(QStringLiteral("Format for hour"),
        { QStringLiteral("24 Hour"), QStringLiteral("12 Hour"), QStringLiteral("Fixed Hour:") });
    m_pFixedHour = AddNumber(QStringLiteral("Fixed hour:"));
    AddSpecials(true, 0, 99, {}, QStringLiteral("Hour:"));
    m_pMissingMinutes = AddCheck(QStringLiteral("Allow Missing Minutes"));
    m_pMinutes = AddNumber(QStringLiteral("Minutes:"));
    m_pMissingSeconds = AddCheck(QStringLiteral("Allow Missing Seconds"));
    m_pSeconds = AddNumber(QStringLiteral("Seconds:"));
    m_pEarliest = AddEdit(QStringLiteral("Earliest time allowed:"));
    m_pLatest = AddEdit(QStringLiteral("Latest time allowed:"));
    m_pKeypad = AddCheck(QStringLiteral("Use keypad for ACASI"));
    connect(AddButton(QStringLiteral("Current Time")), &QPushButton::clicked, this, &CPageRespTime::OnNow);
}

// Shows the current time as seconds since midnight formatted by LimitText, the form a time limit
// takes.
void CPageRespTime::OnNow()
{
    const QTime now = QTime::currentTime();
    platform::prompt().Show(
        QStringLiteral("The current time, in the proper Dividi Dudodi  form for times, is: %1")
            .arg(LimitText(now.hour() * 3600 + now.minute() * 60 + now.second(), false)),
        platform::Icon::Information);
}

bool CPageRespTime::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespTimeItems*>(Resp());
    if (!p)
        return true;
    DX_Radio(dx, m_pComponents, p->m_iComponents);
    DX_Radio(dx, m_pHourForm, p->m_iHourFormat);
    if (!DX_Uint(dx, m_pFixedHour, p->m_nFixedHour, 0, 23))
        return false;
    DX_Check(dx, m_pMissingMinutes, p->m_iMissingMinutes);
    if (!DX_Uint(dx, m_pMinutes, p->m_nMinutesCode, 0, 59))
        return false;
    DX_Check(dx, m_pMissingSeconds, p->m_iMissingSeconds);
    if (!DX_Uint(dx, m_pSeconds, p->m_nSecondsCode, 0, 59))
        return false;
    if (!dx.m_bSave) {
        m_pEarliest->setText(LimitText(p->m_lEarliest, false));
        m_pLatest->setText(LimitText(p->m_lLatest, false));
    } else {
        QString s1 = m_pEarliest->text();
        QString s2 = m_pLatest->text();
        // The limits start from the stored values and are parsed only when their text differs from
        // what LimitText gives, so the empty and CURRENT forms are kept as they are.
        LONG l1 = p->m_lEarliest, l2 = p->m_lLatest;
        if (s1 != LimitText(p->m_lEarliest, false) && !dx.Check(m_pEarliest, DDV_Time(s1, l1, false)))
            return false;
        if (s2 != LimitText(p->m_lLatest, false) && !dx.Check(m_pLatest, DDV_Time(s2, l2, false)))
            return false;
        if (!dx.Check(m_pLatest, DDV_TimeRange(l1, l2)))
            return false;
        p->m_lEarliest = l1;
        p->m_lLatest = l2;
    }
    DX_Check(dx, m_pKeypad, p->m_iKeypad);
    const LONG l1 = p->m_lEarliest, l2 = p->m_lLatest;
    return ExchangeSpecials(dx, [=](LONG l) { return TimeClash(l1, l2, l); });
}

void CPageRespTime::UpdateStates()
{
    // Same pattern as the date page: hour only (2) disables missing minutes, and a checked missing
    // minutes forces missing seconds. The seconds code needs a full time.
    const int iComp = m_pComponents->checkedId();
    m_pMissingMinutes->setEnabled(iComp != 2);
    if (m_pMissingMinutes->isChecked() && iComp != 2) {
        m_pMissingSeconds->setChecked(true);
        m_pMissingSeconds->setEnabled(false);
    } else {
        m_pMissingSeconds->setEnabled(iComp == 0);
    }
    m_pMinutes->setEnabled(m_pMissingMinutes->isEnabled() && m_pMissingMinutes->isChecked());
    m_pSeconds->setEnabled(m_pMissingSeconds->isChecked() && iComp == 0);
    m_pFixedHour->setEnabled(m_pHourForm->checkedId() == 2);
    UpdateSpecialStates();
}

// ---- time span ----

CPageRespSpan::CPageRespSpan(QWidget* pParent)
    : CRespPage(245, pParent)
{
    // The page indexes components from longest (0, years) to shortest (6, seconds); the missing
    // boxes and codes start at months, so their index i covers names[i + 1].
    const char* names[7] = { "Years", "Months", "Weeks", "Days", "Hours", "Minutes", "Seconds" };
    for (int i = 0; i < 7; ++i)
        m_arrComponents[static_cast<size_t>(i)] = AddCheck(QString::fromLatin1(names[i]));
    for (int i = 1; i < 7; ++i) {
        m_arrMissing[static_cast<size_t>(i - 1)]
            = AddCheck(QStringLiteral("Missing ") + QString::fromLatin1(names[i]));
        m_arrCodes[static_cast<size_t>(i - 1)]
            = AddNumber(QString::fromLatin1(names[i]) + QStringLiteral(" code:"));
    }
    QStringList units;
    for (const char* n : names)
        units << QString::fromLatin1(n);
    m_pUnit = AddRadios(QStringLiteral("Value units"), units);
    m_pMin = AddNumber(QStringLiteral("Minimum:"));
    m_pMax = AddNumber(QStringLiteral("Maximum:"));
    // The special range runs from the lowest 32-bit value up to 2147483640.
    AddSpecials(true, -2147483647 - 1, 2147483640, {});
    m_pKeypad = AddCheck(QStringLiteral("Use keypad "));
    m_pEnforce = AddCheck(QStringLiteral("Enforce Range"));
    m_pFraction = AddRadios(
        QStringLiteral("Fractional units"), { QStringLiteral("Truncate"), QStringLiteral("Round") });
}

std::array<bool, 7> CPageRespSpan::Checked() const
{
    std::array<bool, 7> out {};
    for (size_t i = 0; i < 7; ++i)
        out[i] = m_arrComponents[i]->isChecked();
    return out;
}

bool CPageRespSpan::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespSpanItems*>(Resp());
    if (!p)
        return true;
    // Stored order: years, months, days, hours, minutes, seconds, with weeks apart.
    int* comps[7] = { &p->m_arrComponents[0], &p->m_arrComponents[1], &p->m_iWeeks, &p->m_arrComponents[2],
        &p->m_arrComponents[3], &p->m_arrComponents[4], &p->m_arrComponents[5] };
    int* missing[6] = { &p->m_arrMissing[0], &p->m_iMissingWeeks, &p->m_arrMissing[1], &p->m_arrMissing[2],
        &p->m_arrMissing[3], &p->m_arrMissing[4] };
    UINT* codes[6] = { &p->m_arrMissingCodes[0], &p->m_nWeeksCode, &p->m_arrMissingCodes[1],
        &p->m_arrMissingCodes[2], &p->m_arrMissingCodes[3], &p->m_arrMissingCodes[4] };
    // Largest missing code per missing row, in the order months, weeks, days, hours, minutes,
    // seconds.
    const LONG maxCodes[6] = { 12, 4, 31, 24, 60, 60 };
    for (size_t i = 0; i < 7; ++i)
        DX_Check(dx, m_arrComponents[i], *comps[i]);
    UINT nCount = 0;
    if (dx.m_bSave) {
        const CDdvError e = DDV_SpanComponents(Checked(), nCount);
        // On failure, focus goes to the component the error names, with a negative index treated
        // as the first.
        if (!dx.Check(e.Failed() ? m_arrComponents[static_cast<size_t>(std::max(0, e.iFocus))] : nullptr, e))
            return false;
    }
    for (size_t i = 0; i < 6; ++i) {
        DX_Check(dx, m_arrMissing[i], *missing[i]);
        // On save, a code is read only while its edit is enabled, so codes that UpdateStates
        // disabled keep their stored values.
        if ((!dx.m_bSave || m_arrCodes[i]->isEnabled())
            && !DX_Uint(dx, m_arrCodes[i], *codes[i], 0, maxCodes[i]))
            return false;
    }
    DX_Radio(dx, m_pUnit, p->m_iUnit);
    if (!DX_Bound(dx, m_pMin, p->m_lMin, -2147483647 - 1, 2147483639))
        return false;
    // On save the maximum must exceed the saved minimum: a minimum of 5 requires at least 6. The
    // minimum's ceiling of 2147483639 keeps that +1 within range.
    if (!DX_Bound(dx, m_pMax, p->m_lMax, dx.m_bSave ? p->m_lMin + 1 : -2147483647 - 1, 2147483640))
        return false;
    if (dx.m_bSave) {
        const std::array<bool, 7> c = Checked();
        // iLongest is the first checked component and iShortest the last; with weeks and hours
        // checked they are 2 and 4. With none checked they end at 7 and 0, an empty range.
        int iLongest = 0, iShortest = 6;
        while (iLongest < 7 && !c[static_cast<size_t>(iLongest)])
            ++iLongest;
        while (iShortest > 0 && !c[static_cast<size_t>(iShortest)])
            --iShortest;
        const CDdvError e = DDV_SpanUnits(p->m_iUnit, p->m_lMin, p->m_lMax, iShortest, iLongest);
        // The error's focus index picks the unit button, the minimum or the maximum, and is
        // clamped into 0 to 2.
        QWidget* focus[3] = { m_pUnit->button(std::max(0, p->m_iUnit)), m_pMin, m_pMax };
        if (!dx.Check(focus[std::clamp(e.iFocus, 0, 2)], e))
            return false;
    }
    DX_Check(dx, m_pKeypad, p->m_iKeypad);
    DX_Check(dx, m_pEnforce, p->m_iEnforce);
    DX_Radio(dx, m_pFraction, p->m_iTruncate);
    const LONG lMin = p->m_lMin, lMax = p->m_lMax;
    if (!ExchangeSpecials(dx, [=](LONG l) { return RangeClash(lMin, lMax, l); }))
        return false;
    // The digit count follows the range and the special codes, which are set by now.
    if (dx.m_bSave)
        p->m_nDigits = p->NeededDigits();
    return true;
}

void CPageRespSpan::UpdateStates()
{
    const std::array<bool, 7> c = Checked();
    int iLongest = 0, iShortest = 6;
    while (iLongest < 7 && !c[static_cast<size_t>(iLongest)])
        ++iLongest;
    while (iShortest > 0 && !c[static_cast<size_t>(iShortest)])
        --iShortest;
    bool bLongerMissing = false;
    // A missing box is enabled for each checked component except the longest. A code edit is
    // enabled once this component or a longer one has its missing box checked: checking missing
    // days enables the codes for days and for every shorter checked component.
    for (int i = 1; i < 7; ++i) {
        QCheckBox* pBox = m_arrMissing[static_cast<size_t>(i - 1)];
        const bool bEnabled = c[static_cast<size_t>(i)] && i != iLongest;
        pBox->setEnabled(bEnabled);
        bLongerMissing = bLongerMissing || (bEnabled && pBox->isChecked());
        m_arrCodes[static_cast<size_t>(i - 1)]->setEnabled(bEnabled && bLongerMissing);
    }
    // Units are limited to the checked span: with weeks and hours checked, buttons 2 to 4 are
    // enabled.
    for (int i = 0; i < 7; ++i)
        m_pUnit->button(i)->setEnabled(i >= iLongest && i <= iShortest);
    UpdateSpecialStates();
}

// ---- number and money ----

CPageRespNumber::CPageRespNumber(QWidget* pParent, bool bMoney)
    : CRespPage(bMoney ? 191 : 169, pParent)
    , m_bMoney(bMoney)
{
    // Exactly one of the units radios (money) and the decimals spin (number) is created; Exchange
    // branches on which one exists.
    m_pTag = AddEdit(QStringLiteral("Tag:"));
    if (bMoney)
        m_pUnits = AddRadios(QStringLiteral("Units"), { QStringLiteral("Dollars"), QStringLiteral("cents") });
    else
        m_pDecimals = AddSpin(QStringLiteral("Decimal places:"), 0, 9);
    m_pMin = AddNumber(bMoney ? QStringLiteral("Minimum amount:") : QStringLiteral("Minimum value:"));
    m_pMax = AddNumber(bMoney ? QStringLiteral("Maximum amount:") : QStringLiteral("Maximum value:"));
    AddSpecials(true, -2147483647 - 1, 2147483640, { QStringLiteral("Default"), QStringLiteral("Zero") });
    m_pEnforce = AddCheck(QStringLiteral("Enforce Range"));
    m_zero = AddBranch(QStringLiteral("If zero, branch to:"));
}

// Only the tag edit can hold a match on this page.
QLineEdit* CPageRespNumber::FoundEdit(int iCtrl, int iSub)
{
    (void)iSub;
    return iCtrl == TFC_RESP_TAG ? m_pTag : nullptr;
}

bool CPageRespNumber::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespNumberItems*>(Resp());
    if (!p)
        return true;
    DX_Text(dx, m_pTag, At(p->m_arrTags, RespLanguage()));
    if (m_pDecimals) {
        if (dx.m_bSave)
            p->m_nDecimals = static_cast<UINT>(m_pDecimals->value());
        else
            m_pDecimals->setValue(static_cast<int>(std::min<UINT>(p->m_nDecimals, 9)));
    } else {
        // A money page shows any nonzero decimal count as cents and saves either the cent decimal
        // count or 0.
        int iCents = static_cast<int>(p->m_nDecimals != 0);
        DX_Radio(dx, m_pUnits, iCents);
        if (dx.m_bSave)
            p->m_nDecimals = iCents != 0 ? CRespNumberItems::CENT_DECIMALS : 0;
    }
    // Same range rules as the time-span page: the maximum must exceed the minimum when saving.
    if (!DX_Bound(dx, m_pMin, p->m_lMin, -2147483647 - 1, 2147483639))
        return false;
    if (!DX_Bound(dx, m_pMax, p->m_lMax, dx.m_bSave ? p->m_lMin + 1 : -2147483647 - 1, 2147483640))
        return false;
    const LONG lMin = p->m_lMin, lMax = p->m_lMax;
    if (!ExchangeSpecials(dx, [=](LONG l) { return RangeClash(lMin, lMax, l); }))
        return false;
    // The digit count follows the range and the special codes, which are set by now.
    if (dx.m_bSave)
        p->m_nDigits = p->NeededDigits();
    // Enforcement is read through the record's accessors, and the setter is called only on a real
    // change.
    int iEnforce = p->IsEnforceRange() ? 1 : 0;
    DX_Check(dx, m_pEnforce, iEnforce);
    if (dx.m_bSave && (iEnforce != 0) != p->IsEnforceRange())
        p->SetEnforceRange(iEnforce != 0);
    return m_zero.Exchange(dx, p->m_branchZero.iMode, p->m_branchZero.nCount, p->m_branchZero.strMarker);
}

void CPageRespNumber::UpdateStates()
{
    m_zero.UpdateStates();
    UpdateSpecialStates();
}

// ---- rating scale ----

CPageRespScale::CPageRespScale(QWidget* pParent)
    : CRespPage(180, pParent)
{
    m_pPoints = AddSpin(QStringLiteral("Number of scale points:"), 2, 99);
    m_pLow = AddSpin(QStringLiteral("Low Value"), -999, 999);
    m_pLowAnchor = AddEdit(QStringLiteral("Low Anchor"));
    m_pHighAnchor = AddEdit(QStringLiteral("High Anchor"));
    AddSpecials(true, -999999, 999999, {});
    m_pVertical = AddCheck(QStringLiteral("Vertical scale"));
    m_pRequireOK = AddCheck(QStringLiteral("Require OK"));
    m_pAnchors = AddRadios(QStringLiteral("Place anchors"),
        { QStringLiteral("Above/right of scale"), QStringLiteral("Outside scale") });
    const QStringList choices
        = { QStringLiteral("For all points"), QStringLiteral("Coded points only"), QStringLiteral("None") };
    m_pTicks = AddCombo(QStringLiteral("Show tick marks"), choices);
    m_pNumbers = AddCombo(QStringLiteral("Show numeric values"), choices);
}

// The anchors are the only texts this page shows: sub-item 0 maps to the low anchor, the last
// point to the high anchor, and any point between maps to nothing.
QLineEdit* CPageRespScale::FoundEdit(int iCtrl, int iSub)
{
    // The anchors are the labels of the first and the last point.
    auto* p = dynamic_cast<CRespScaleItems*>(Resp());
    if (!p || iCtrl != TFC_RESP_TEXT || p->m_arrPoints.empty())
        return nullptr;
    if (iSub == 0)
        return m_pLowAnchor;
    return iSub == static_cast<int>(p->m_arrPoints.size()) - 1 ? m_pHighAnchor : nullptr;
}

bool CPageRespScale::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespScaleItems*>(Resp());
    if (!p)
        return true;
    const int iLang = RespLanguage();
    // The stored points are the labelled ones: the anchors at the low and the high end.
    const int nPoints = static_cast<int>(p->m_nPoints);
    // The low value is the first stored point's value, or 0 when there are no points.
    const int nLow = p->m_arrPoints.empty() ? 0 : p->m_arrPoints.front().iValue;
    // A point's label in the current language, or empty when it has no label for that language.
    const auto label = [iLang](const CRespScaleItems::Point& point) {
        return static_cast<size_t>(iLang) < point.arrLabels.size()
            ? point.arrLabels[static_cast<size_t>(iLang)]
            : QString();
    };
    if (!dx.m_bSave) {
        m_pPoints->setValue(nPoints);
        m_pLow->setValue(nLow);
        m_pLowAnchor->setText(p->m_arrPoints.empty() ? QString() : label(p->m_arrPoints.front()));
        m_pHighAnchor->setText(p->m_arrPoints.size() < 2 ? QString() : label(p->m_arrPoints.back()));
    } else {
        const int nNew = m_pPoints->value();
        const int nNewLow = m_pLow->value();
        // Saving always leaves at least a low and a high point.
        if (p->m_arrPoints.size() < 2)
            p->m_arrPoints.resize(2);
        // The end values follow the spins: 5 points from a low of 1 give a high point of 5. They
        // are rewritten only when the count, the low value or the stored high value disagrees.
        if (nNew != nPoints || nNewLow != nLow || p->m_arrPoints.back().iValue != nNewLow + nNew - 1) {
            p->m_arrPoints.front().iValue = nNewLow;
            p->m_arrPoints.back().iValue = nNewLow + nNew - 1;
            p->m_nPoints = static_cast<UINT>(nNew);
        }
        // A label is written only when it changed, growing the label list to reach the current
        // language.
        if (label(p->m_arrPoints.front()) != m_pLowAnchor->text())
            At(p->m_arrPoints.front().arrLabels, iLang) = m_pLowAnchor->text();
        if (label(p->m_arrPoints.back()) != m_pHighAnchor->text())
            At(p->m_arrPoints.back().arrLabels, iLang) = m_pHighAnchor->text();
    }
    // Specials are tested against the low and high values; with no points the range passed is 0 to
    // -1.
    const LONG lLow = p->m_arrPoints.empty() ? 0 : p->m_arrPoints.front().iValue;
    const LONG lHigh = p->m_arrPoints.empty() ? -1 : p->m_arrPoints.back().iValue;
    if (!ExchangeSpecials(dx, [=](LONG l) { return RangeClash(lLow, lHigh, l); }))
        return false;
    // The digit count follows the points and the special codes, which are set by now.
    if (dx.m_bSave)
        p->m_nDigits = p->NeededDigits();
    DX_Check(dx, m_pVertical, p->m_iVertical);
    DX_Check(dx, m_pRequireOK, p->m_iRequireOK);
    // A nonzero stored style shows as "Outside scale", and a save writes 1 or 0 only when the
    // choice changed.
    if (!dx.m_bSave) {
        m_pAnchors->button(p->m_iStyle != 0 ? 1 : 0)->setChecked(true);
    } else if ((m_pAnchors->checkedId() == 1) != (p->m_iStyle != 0)) {
        p->m_iStyle = m_pAnchors->checkedId() == 1 ? 1 : 0;
    }
    DX_Combo(dx, m_pTicks, p->m_iTicks);
    DX_Combo(dx, m_pNumbers, p->m_iNumbers);
    return true;
}

// ---- text ----

CPageRespText::CPageRespText(QWidget* pParent)
    : CRespPage(170, pParent)
{
    m_pMaxLength = AddSpin(QStringLiteral("Maximum number of characters to allow:"), 1, 9999);
    m_pWidth = AddSpin(
        QStringLiteral("Maximum (approximate) number of characters to display on screen:"), 1, 9999);
    m_pAllowBlank = AddCheck(QStringLiteral("Allow Blank Response"));
    m_pUpper = AddCheck(QStringLiteral("Convert all letters to upper case"));
    m_pLeading = AddCheck(QStringLiteral("Remove leading spaces"));
    m_pBypass = AddCheck(QStringLiteral("Bypass key verification"));
    m_pKeyboard = AddCheck(QStringLiteral("Enable keyboard for ACASI"));
    m_pHide = AddCheck(QStringLiteral("Hide response (password)"));
    m_pNoSpecial = AddCheck(QStringLiteral("Disallow special characters"));
    m_blank = AddBranch(QStringLiteral("If blank, branch to:"));
    AddSpecials(false, 0, 0, { QStringLiteral("Default"), QStringLiteral("Blank") });
}

bool CPageRespText::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespTextItems*>(Resp());
    if (!p)
        return true;
    // The maximum length is stored before the width check, which refuses a width larger than that
    // length and puts the allowed maximum in the message.
    if (dx.m_bSave) {
        p->m_nMaxLength = static_cast<UINT>(m_pMaxLength->value());
        if (m_pWidth->value() > m_pMaxLength->value()) {
            CDdvError e;
            e.nId = e.nHelp = vekstr::IDS_RANGE;
            e.strText
                = QStringLiteral("Please enter an integer between 1 and %1.").arg(m_pMaxLength->value());
            if (!dx.Check(m_pWidth, e))
                return false;
        }
        p->m_nWidth = static_cast<UINT>(m_pWidth->value());
    } else {
        // Stored values outside the spins' 1 to 9999 range are shown clamped.
        m_pMaxLength->setValue(static_cast<int>(std::clamp<UINT>(p->m_nMaxLength, 1, 9999)));
        m_pWidth->setValue(static_cast<int>(std::clamp<UINT>(p->m_nWidth, 1, 9999)));
    }
    DX_Check(dx, m_pAllowBlank, p->m_iAllowBlank);
    DX_Check(dx, m_pUpper, p->m_iUpper);
    DX_Check(dx, m_pLeading, p->m_iLeading);
    DX_Check(dx, m_pBypass, p->m_iBypass);
    DX_Check(dx, m_pKeyboard, p->m_iKeyboard);
    DX_Check(dx, m_pHide, p->m_iHide);
    DX_Check(dx, m_pNoSpecial, p->m_iNoSpecialChars);
    if (!m_blank.Exchange(dx, p->m_branchBlank.iMode, p->m_branchBlank.nCount, p->m_branchBlank.strMarker))
        return false;
    return ExchangeSpecials(dx, {});
}

void CPageRespText::UpdateStates()
{
    m_blank.UpdateStates();
    UpdateSpecialStates();
}

// ---- pattern ----

CPageRespPattern::CPageRespPattern(QWidget* pParent)
    : CRespPage(165, pParent)
{
    m_pKind = AddRadios(
        QStringLiteral("Pattern"), { QStringLiteral("ZIP Code - 5 digits"), QStringLiteral("Custom:") });
    m_pCustom = AddEdit(QStringLiteral("Custom pattern:"));
    m_pForm->addRow(
        new QLabel(QStringLiteral("# -- placeholder for digits (0 - 9)\n? -- placeholder for letters \n"
                                  "literal characters -- space, hyphen, open parenthesis, close "
                                  "parenthesis, or plus sign"),
            this));
    AddSpecials(false, 0, 0, {});
    m_pUpper = AddCheck(QStringLiteral("Convert all letters to upper case"));
}

bool CPageRespPattern::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespPatternItems*>(Resp());
    if (!p)
        return true;
    // The radio shows ZIP when the record says so and Custom otherwise; a save writes the kind
    // from the checked button.
    if (!dx.m_bSave)
        m_pKind->button(p->IsZip() ? 0 : 1)->setChecked(true);
    else
        p->m_iKind = m_pKind->checkedId() == 0 ? CRespPatternItems::KIND_ZIP : CRespPatternItems::KIND_CUSTOM;
    // A custom pattern must be non-blank after trimming. The custom text itself is exchanged
    // whatever the kind, so a ZIP save still keeps it.
    if (dx.m_bSave && m_pKind->checkedId() == 1) {
        QString s = m_pCustom->text().trimmed();
        if (!dx.Check(m_pCustom, s.isEmpty() ? DdvFail(pagestr::IDS_REQUIRED) : CDdvError {}))
            return false;
    }
    DX_Text(dx, m_pCustom, p->m_strCustom);
    DX_Check(dx, m_pUpper, p->m_iUpper);
    return ExchangeSpecials(dx, {});
}

void CPageRespPattern::UpdateStates()
{
    m_pCustom->setEnabled(m_pKind->checkedId() == 1);
    UpdateSpecialStates();
}

// ---- ranking ----

CPageRespRank::CPageRespRank(QWidget* pParent)
    : CRespPage(461, pParent)
{
    m_pList = new CCheckList(this);
    m_pList->SetRankMode(true);
    m_pList->setObjectName(QStringLiteral("Item"));
    DateItemEdits(m_pList);
    m_pForm->addRow(QStringLiteral("Items"), m_pList);
    AddSpecials(true, 0, 99, {});
    m_pMaximum = AddRadios(QStringLiteral("Maximum number of rankings"),
        { QStringLiteral("A&ll items"), QStringLiteral("&Other:") });
    m_pMaxRank = AddNumber(QStringLiteral("Maximum other:"));
    m_pMinimum = AddRadios(
        QStringLiteral("Minimum required"), { QStringLiteral("&Maximum"), QStringLiteral("&Other:") });
    m_pMinRank = AddNumber(QStringLiteral("Minimum other:"));
    m_pEnforce = AddCheck(QStringLiteral("&Enforce requirement"));
    m_pOrder = AddRadios(QStringLiteral("Automated Interviews"),
        { QStringLiteral("&Column-first"), QStringLiteral("&Row-first") });
    connect(m_pList, &CItemListBase::edited, this, [this] { SetModified(true); });
}

bool CPageRespRank::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CRespRankItems*>(Resp());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        m_pList->SetLanguage(RespLanguage());
        m_pList->SetChecks(p->m_arrItems);
    }
    if (!ExchangeSpecials(dx, {}))
        return false;
    // "All items" is the all-items word set; "Maximum" the maximum-choice word clear.
    int iOtherMax = p->m_iAllItems != 0 ? 0 : 1;
    DX_Radio(dx, m_pMaximum, iOtherMax);
    int iOtherMin = p->m_iMaximum != 0 ? 0 : 1;
    DX_Radio(dx, m_pMinimum, iOtherMin);
    // On save, the "Other" counts are read only when their Other button is chosen.
    if ((!dx.m_bSave || iOtherMax == 1) && !DX_Uint(dx, m_pMaxRank, p->m_nMaxRank, 0, 99))
        return false;
    if ((!dx.m_bSave || iOtherMin == 1) && !DX_Uint(dx, m_pMinRank, p->m_nMinRank, 0, 99))
        return false;
    DX_Check(dx, m_pEnforce, p->m_iEnforce);
    int iRowFirst = p->m_iColumnFirst != 0 ? 0 : 1;
    DX_Radio(dx, m_pOrder, iRowFirst);
    // Each flag is written only when it disagrees with the radios, and the item list is replaced
    // only when it changed.
    if (dx.m_bSave) {
        if ((iOtherMax == 0) != (p->m_iAllItems != 0))
            p->m_iAllItems = iOtherMax == 0 ? 1 : 0;
        if ((iOtherMin == 0) != (p->m_iMaximum != 0))
            p->m_iMaximum = iOtherMin == 0 ? 1 : 0;
        if ((iRowFirst == 0) != (p->m_iColumnFirst != 0))
            p->m_iColumnFirst = iRowFirst == 0 ? 1 : 0;
        const std::vector<CCheckItem> checks = m_pList->GetChecks();
        if (checks != p->m_arrItems) {
            p->m_arrItems = checks;
            p->ListReplaced();
        }
    }
    return true;
}

void CPageRespRank::UpdateStates()
{
    m_pMaxRank->setEnabled(m_pMaximum->checkedId() == 1);
    m_pMinRank->setEnabled(m_pMinimum->checkedId() == 1);
    UpdateSpecialStates();
}

// Creates a response page from its class name and names the page after that class; an unknown name
// returns null.
CBlockPage* MakeRespPage(const QString& strClass, QWidget* pParent)
{
    using Maker = CBlockPage* (*)(QWidget*);
    // Captureless lambdas convert to the Maker function pointers. The map is built once, on first
    // use.
    static const std::map<QString, Maker> makers = {
        { QStringLiteral("CPageRespYesNo"), [](QWidget* p) -> CBlockPage* { return new CPageRespYesNo(p); } },
        { QStringLiteral("CPageRespGender"),
            [](QWidget* p) -> CBlockPage* { return new CPageRespGender(p); } },
        { QStringLiteral("CPageRespCheck"), [](QWidget* p) -> CBlockPage* { return new CPageRespCheck(p); } },
        { QStringLiteral("CPageRespPickOne"),
            [](QWidget* p) -> CBlockPage* { return new CPageRespPickOne(p); } },
        { QStringLiteral("CPageRespPattern"),
            [](QWidget* p) -> CBlockPage* { return new CPageRespPattern(p); } },
        { QStringLiteral("CPageRespDate"), [](QWidget* p) -> CBlockPage* { return new CPageRespDate(p); } },
        { QStringLiteral("CPageRespNumber"),
            [](QWidget* p) -> CBlockPage* { return new CPageRespNumber(p); } },
        { QStringLiteral("CPageRespText"), [](QWidget* p) -> CBlockPage* { return new CPageRespText(p); } },
        { QStringLiteral("CPageRespScale"), [](QWidget* p) -> CBlockPage* { return new CPageRespScale(p); } },
        { QStringLiteral("CPageRespTime"), [](QWidget* p) -> CBlockPage* { return new CPageRespTime(p); } },
        { QStringLiteral("CPageRespMoney"), [](QWidget* p) -> CBlockPage* { return new CPageRespMoney(p); } },
        { QStringLiteral("CPageRespSpan"), [](QWidget* p) -> CBlockPage* { return new CPageRespSpan(p); } },
        { QStringLiteral("CPageRespRank"), [](QWidget* p) -> CBlockPage* { return new CPageRespRank(p); } },
    };
    const auto it = makers.find(strClass);
    if (it == makers.end())
        return nullptr;
    CBlockPage* pPage = it->second(pParent);
    pPage->setObjectName(strClass);
    return pPage;
}
