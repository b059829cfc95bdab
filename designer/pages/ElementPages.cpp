// The element pages: each moves its part of one element record to its controls and back.
#include "designer/pages/ElementPages.h"

#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CardDialogs.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/ItemDialogs.h"
#include "designer/pages/PageStrings.h"
#include "designer/settings/PageScroll.h"
#include "designer/shell/VekViews.h"
#include "interview/ui/WindowMessage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

// Makes index i exist in v and returns that element, growing the vector with default-constructed
// entries as needed; a negative index is read as 0. For example, with 2 entries and i = 4 the
// vector becomes 5 long and v[4] is returned. Exchange code writes through this reference, so
// per-language arrays shorter than the language index grow on load as well as on save.
template <class T> T& At(std::vector<T>& v, int i)
{
    if (i < 0)
        i = 0;
    if (static_cast<size_t>(i) >= v.size())
        v.resize(static_cast<size_t>(i) + 1);
    return v[static_cast<size_t>(i)];
}

// Finds the language list by trying each record type that carries one, in turn; a record of none
// of these types gives nullptr, which callers read as "one language, index 0".
CArrLCIDs* LanguagesOf(CBlockItems* p)
{
    if (auto* d = dynamic_cast<CDataItems*>(p))
        return &d->m_arrLCIDs;
    if (auto* d = dynamic_cast<CInfoItems*>(p))
        return &d->m_arrLCIDs;
    if (auto* d = dynamic_cast<CEditItems*>(p))
        return &d->m_arrLCIDs;
    if (auto* d = dynamic_cast<CSectItems*>(p))
        return &d->m_arrLCIDs;
    if (auto* d = dynamic_cast<CTableItems*>(p))
        return &d->m_arrLCIDs;
    if (auto* d = dynamic_cast<CAutoItems*>(p))
        return &d->m_arrLCIDs;
    if (auto* d = dynamic_cast<CReportItems*>(p))
        return &d->m_arrLCIDs;
    return nullptr;
}

// Rich texts may be left empty when the element has more than one language.
DWORD RichFlags(CBlockItems* p)
{
    // The language list decides whether TS_OPTIONAL is added: two or more languages make the rich
    // text optional, while one language, none, or a record without a list keeps it required.
    const CArrLCIDs* pLangs = LanguagesOf(p);
    return TS_RICH | ((pLangs && pLangs->GetSize() > 1) ? TS_OPTIONAL : 0);
}

// Changed texts and audio names are dated with the document's validation count; without a document
// they get 0.
UINT VersionNow(CVekDoc* pDoc)
{
    return pDoc ? pDoc->GetValidationCount() : 0;
}

// The combo's index is stored as m_iRespType unchanged, and OnRespType and UpdateStates compare it
// with RT_TEXT and RT_CARD, so this order has to follow the response type numbering. The list is
// built once and shared.
const QStringList& RespTypeNames()
{
    static const QStringList names
        = { QStringLiteral("Yes/No"), QStringLiteral("Gender"), QStringLiteral("Response Card"),
              QStringLiteral("Nominal Pick-One"), QStringLiteral("Nominal Check-Each"),
              QStringLiteral("Date"), QStringLiteral("Time of Day"), QStringLiteral("Time Span"),
              QStringLiteral("Money"), QStringLiteral("Number"), QStringLiteral("Numeric Rating Scale"),
              QStringLiteral("Text"), QStringLiteral("Pattern"), QStringLiteral("Ranking") };
    return names;
}

// A skip list has no "Next element", so it holds 6 entries with the marker at index 5, where the
// data list holds 7 with the marker at index 6. BranchFields uses BRANCH_LIST_MARKER - 1 for a
// skip list for this reason, so both lists must keep the marker entry last.
QStringList BranchList(bool bSkip)
{
    QStringList items;
    if (!bSkip)
        items << QStringLiteral("Next element");
    items << QStringLiteral("Skip 1 element");
    for (int i = 2; i <= 5; ++i)
        items << QStringLiteral("Skip %1 elements").arg(i);
    items << QStringLiteral("Marker...");
    return items;
}

// Enables or disables the tab of a sibling page of the sheet.
void SetSiblingTab(QWidget* pPage, const QString& strClass, bool bEnabled)
{
    // Walks up the parents to the nearest QTabWidget and matches tabs by the objectName of the
    // page each tab scrolls. Only that nearest tab widget is searched; the walk ends there even
    // when no tab matches, and with no tab widget above the page nothing changes.
    for (QWidget* p = pPage->parentWidget(); p; p = p->parentWidget()) {
        if (auto* pTabs = qobject_cast<QTabWidget*>(p)) {
            for (int i = 0; i < pTabs->count(); ++i) {
                if (ScrolledTabPage(pTabs, i)->objectName() == strClass)
                    pTabs->setTabEnabled(i, bEnabled);
            }
            return;
        }
    }
}

// The audio triple's name and interruptible flag; a changed name takes the version now.
bool DX_Audio(CPageDX& dx, QLineEdit* pName, QCheckBox* pInterrupt, QString& strAudio, UINT& nVersion,
    int& iInterrupt, UINT nNow)
{
    // The name as loaded is kept so that only a save that really changes it takes the new version;
    // a save that leaves the name alone keeps the old date. A refused name returns false before
    // the interruptible flag is exchanged.
    const QString strBefore = strAudio;
    if (!DX_Text(dx, pName, strAudio, [](QString& s) { return DDV_FileName(s, false); }))
        return false;
    DX_Check(dx, pInterrupt, iInterrupt);
    if (dx.m_bSave && strAudio != strBefore)
        nVersion = nNow;
    return true;
}

} // namespace

// On load the caller passes the page's LCID and Process switches the record to it; 0, as passed on
// save, leaves the record's language as it is. The result is the current language index, with a
// negative index or a record without a language list read as 0; pages use it with At to pick their
// per-language texts.
int SelectLanguage(CBlockItems* pItems, DWORD dwLCID)
{
    if (dwLCID != 0)
        pItems->Process(dwLCID);
    const CArrLCIDs* pLangs = LanguagesOf(pItems);
    return pLangs ? std::max(0, pLangs->GetCurrentIndex()) : 0;
}

// The applicability part of the record types that have one; CPageAppl's Exchange does nothing and
// succeeds when this gives nullptr.
CApplItems* ApplOf(CBlockItems* p)
{
    if (auto* d = dynamic_cast<CDataItems*>(p))
        return &d->m_appl;
    if (auto* d = dynamic_cast<CInfoItems*>(p))
        return &d->m_appl;
    if (auto* d = dynamic_cast<CSectItems*>(p))
        return &d->m_appl;
    if (auto* d = dynamic_cast<CTableItems*>(p))
        return &d->m_appl;
    if (auto* d = dynamic_cast<CReportItems*>(p))
        return &d->m_appl;
    return nullptr;
}

// The notes part of each record type that has one, found by trying the types in turn; CPageMemo
// does nothing for a record of any other type.
CMemoItems* MemoOf(CBlockItems* p)
{
    if (auto* d = dynamic_cast<CDataItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CInfoItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CSkipItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CEditItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CSectItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CTableItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CAutoItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CFormatItems*>(p))
        return &d->m_memo;
    if (auto* d = dynamic_cast<CReportItems*>(p))
        return &d->m_memo;
    return nullptr;
}

// Only data and info records carry an image; for any other record CPageImage's Exchange does
// nothing.
CImageItems* ImageOf(CBlockItems* p)
{
    if (auto* d = dynamic_cast<CDataItems*>(p))
        return &d->m_image;
    if (auto* d = dynamic_cast<CInfoItems*>(p))
        return &d->m_image;
    return nullptr;
}

// ---- BranchFields ----

void BranchFields::Create(QComboBox* pList, QLineEdit* pMark, bool bSkip)
{
    // Only stores the controls and the list kind; Exchange and UpdateStates dereference both
    // pointers, so Create must run before either is called.
    pCombo = pList;
    pMarker = pMark;
    bSkipList = bSkip;
}

bool BranchFields::Exchange(CPageDX& dx, int& iMode, UINT& nCount, QString& strMarker)
{
    // The marker entry's index depends on the list kind: a skip list lacks "Next element", so
    // everything there sits one index lower.
    const int nMarkerIndex = bSkipList ? BRANCH_LIST_MARKER - 1 : BRANCH_LIST_MARKER;
    // On load the combo index is worked out from mode and count, and the marker text is shown
    // whatever the mode, so a stored marker is still there if the user picks the marker entry
    // again.
    if (!dx.m_bSave) {
        pCombo->setCurrentIndex(
            bSkipList ? SkipComboFromBranch(iMode, nCount) : ComboFromBranch(iMode, nCount));
        pMarker->setText(strMarker);
        return true;
    }
    // The marker is validated and stored only when the marker entry is chosen; with another branch
    // picked, the typed text is not checked and the stored marker stays as it was.
    const bool bMarker = pCombo->currentIndex() == nMarkerIndex;
    QString s = pMarker->text();
    if (bMarker) {
        if (!dx.Check(pMarker, DDV_Marker(s, true, false)))
            return false;
        strMarker = s;
    }
    // Mode and count are set from the combo only after the marker passed, so a refused marker
    // returns false with iMode and nCount untouched.
    if (bSkipList)
        SkipBranchFromCombo(pCombo->currentIndex(), iMode, nCount);
    else
        BranchFromCombo(pCombo->currentIndex(), iMode, nCount);
    return true;
}

void BranchFields::UpdateStates()
{
    const int nMarkerIndex = bSkipList ? BRANCH_LIST_MARKER - 1 : BRANCH_LIST_MARKER;
    // The marker field is usable only while the marker entry is chosen, matching the only case in
    // which Exchange reads it.
    pMarker->setEnabled(pCombo->currentIndex() == nMarkerIndex);
}

// ---- CPageData ----

CPageData::CPageData(QWidget* pParent)
    : CElementPage(152, QStringLiteral("Data Element"), pParent)
{
    // The controls join the form in this order, which is the order they show and take focus in;
    // m_pText comes first as the question text.
    m_pText = AddRich(QStringLiteral("&Text of Question:"));
    m_pSuffix = AddEdit(QStringLiteral("&Question Suffix:"));
    m_pTransSuffix = AddEdit(QStringLiteral("Translated &Suffix:"));
    m_pIncrement = AddCheck(QStringLiteral("Increment Question &Number Integer"));
    // Shown, not stored: the number validation gave the question.
    m_pQNum = new CFitCaption(this);
    m_pQNum->setObjectName(QStringLiteral("Question Number:"));
    // One text line plus 4 pixels keeps the caption's row from growing with what it shows.
    m_pQNum->setFixedHeight(m_pQNum->fontMetrics().height() + 4);
    m_pForm->addRow(QStringLiteral("Question Number:"), m_pQNum);
    m_pVarName = AddEdit(QStringLiteral("&Variable Name:"));
    m_pLabel = AddEdit(QStringLiteral("Variable &Label:"));
    m_pRespType = AddCombo(QStringLiteral("&Response Type:"), RespTypeNames());
    m_pCard = AddEdit(QStringLiteral("&Card"));
    m_pAudio = AddEdit(QStringLiteral("&Audio File Name:"));
    m_pInterrupt = AddCheck(QStringLiteral("Audio &Interruptible?"));
    m_branch.Create(AddCombo(QStringLiteral("&Branch to:"), BranchList(false)),
        AddEdit(QStringLiteral("&Marker:")), false);
    // activated fires only when the user picks an entry, so the setCurrentIndex calls in Exchange
    // and OnRespType never re-enter OnRespType.
    connect(m_pRespType, &QComboBox::activated, this, &CPageData::OnRespType);
    connect(m_pCard, &QLineEdit::textEdited, this, &CPageData::OnCardEdited);
    // The filter lets eventFilter turn Shift+F3 in the card field into a Backspace.
    m_pCard->installEventFilter(this);
}

bool CPageData::eventFilter(QObject* pWatched, QEvent* e)
{
    // Shift+F3 in the card field is a Backspace there, not Replace.
    if (pWatched == m_pCard && e->type() == QEvent::KeyPress) {
        // Shift alone must be held: Shift+F3 with any other modifier goes on to the base filter
        // unchanged.
        auto* pKey = static_cast<QKeyEvent*>(e);
        if (pKey->key() == Qt::Key_F3 && pKey->modifiers() == Qt::ShiftModifier) {
            QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(m_pCard, &backspace);
            return true;
        }
    }
    // Every other event goes to the base class filter.
    return CElementPage::eventFilter(pWatched, e);
}

// With a view the change goes through ChangeRespType, which may keep the old type; without one the
// record simply takes the new type. Either way the record's m_iRespType afterwards decides whether
// the change took. Without a data record nothing happens.
void CPageData::OnRespType(int iType)
{
    auto* pView = qobject_cast<CDataView*>(Sheet());
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    if (!p)
        return;
    if (pView)
        pView->ChangeRespType(iType);
    else
        p->m_iRespType = iType;
    if (p->m_iRespType != iType) {
        // The view kept the type it had.
        const QSignalBlocker block(m_pRespType);
        // The combo goes back to the type the record kept, under a signal blocker, and focus stays
        // on it so the user sees the choice was refused.
        m_pRespType->setCurrentIndex(p->m_iRespType);
        m_pRespType->setFocus();
        return;
    }
    // m_iShownType follows the type the record really holds, set here and on load.
    m_iShownType = iType;
    // Only a switch to Text that actually filled in a test text reloads the Test pages; each page
    // whose objectName starts with "CPageTest" runs a load exchange to show the new text.
    if (iType == RT_TEXT && TakeDefaultTestTexts(p) && pView) {
        // The test page was loaded before the record took its defaults.
        for (int i = 0; i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i)->objectName().startsWith(QLatin1String("CPageTest")))
                pView->GetPage(i)->DoItemExchange(false);
        }
    }
    // The stored card name comes back into the field, which Exchange leaves blank for any other
    // type.
    if (iType == RT_CARD) {
        const QSignalBlocker block(m_pCard);
        m_pCard->setText(p->m_strCard);
    }
    UpdateStates();
}

// Acts only when the response is a text answer whose test type equals GetSpecifyTestType. For each
// of its languages with an empty test text, the option language with the same LCID gives its test
// text. Returns true only when at least one text taken is non-empty. Example: languages A and B
// with test texts "x" and "", and options giving B the text "y": B gets "y" and the result is
// true.
bool CPageData::TakeDefaultTestTexts(CDataItems* p)
{
    // A text answer specified as blank would refuse OK on a Test page the user
    // never opened: the blank languages take the data defaults' test text.
    auto* pText = dynamic_cast<CRespTextItems*>(p->GetResponseItems());
    CVekDoc* pDoc = Doc();
    if (!pText || !pDoc || pText->m_nTestType != pText->GetSpecifyTestType())
        return false;
    const COptsItems& opts = pDoc->GetOptions();
    bool bTaken = false;
    // Only languages that have both an LCID and a test text slot are filled; extra entries in
    // either array are left alone.
    const int nLangs = std::min(pText->m_arrLCIDs.GetSize(), static_cast<int>(pText->m_arrTestTexts.size()));
    for (int i = 0; i < nLangs; ++i) {
        QString& strTest = pText->m_arrTestTexts[static_cast<size_t>(i)];
        if (!strTest.isEmpty())
            continue;
        // Every option language with a matching LCID is copied in turn, so with duplicate LCIDs
        // the last match wins. An empty copy overwrites the text too but does not count towards
        // the result.
        for (int j = 0; j < opts.m_arrLCIDs.GetSize() && j < static_cast<int>(opts.m_arrLang.size()); ++j) {
            if (opts.m_arrLCIDs.GetAt(j) == pText->m_arrLCIDs.GetAt(i)) {
                strTest = opts.m_arrLang[static_cast<size_t>(j)].strTestText;
                bTaken = !strTest.isEmpty() || bTaken;
            }
        }
    }
    return bTaken;
}

// Does nothing without a data record. The typed text is taken in upper case; if the document holds
// a card of that name, its kind replaces the record's and the record is attached to it. Otherwise
// the record keeps its current kind. The name and kind then go through the view, or straight into
// the record without one.
void CPageData::OnCardEdited(const QString& strText)
{
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    auto* pView = qobject_cast<CDataView*>(Sheet());
    if (!p)
        return;
    // Card names are typed in upper case; a stored name in another case is
    // shown as it is until the user edits the field.
    const QString strName = strText.toUpper();
    // The record's kind is the fallback for a name that matches no card yet, which is the case
    // while a name is still being typed.
    int iKind = p->m_iCardKind;
    if (CVekDoc* pDoc = Doc()) {
        if (pDoc->CardExists(strName)) {
            if (std::unique_ptr<CCardItems> pCard = pDoc->GetCard(strName)) {
                iKind = pCard->m_iKind;
                // The response pages show the card's set.
                p->AttachCard(pCard.get());
            }
        }
    }
    // The view takes the new name and kind, then every page whose objectName starts with
    // "CPageResp" runs a load exchange so it shows the set of the card now named.
    if (pView) {
        pView->ChangeCard(strName, iKind);
        // A kept response page shows the new card's set.
        for (int i = 0; i < pView->GetPageCount(); ++i) {
            if (pView->GetPage(i)->objectName().startsWith(QLatin1String("CPageResp")))
                pView->GetPage(i)->DoItemExchange(false);
        }
    } else {
        p->m_strCard = strName;
        p->m_iCardKind = iKind;
    }
    // The record may hold a name other than the field's text, for example the upper-cased form.
    // Typing "ab" stores "AB"; the field is then rewritten with the caret at 2. The blocker keeps
    // this rewrite from raising signals again.
    if (m_pCard->text() != p->m_strCard) {
        // Replacing the text keeps the caret where the user is typing.
        const int nCursor = m_pCard->cursorPosition();
        const QSignalBlocker block(m_pCard);
        m_pCard->setText(p->m_strCard);
        // The caret stays where it was but never beyond the end of the stored name.
        m_pCard->setCursorPosition(std::min(nCursor, static_cast<int>(p->m_strCard.size())));
    }
}

// Exchanges the controls in form order, so the first failing check stops the save with the fields
// before it already written to the record. Without a data record there is nothing to exchange and
// it succeeds.
bool CPageData::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    if (!p)
        return true;
    // Only a load picks the language; a save writes to the index kept in m_iLang, so the text goes
    // back to the language that was shown.
    if (!dx.m_bSave)
        m_iLang = SelectLanguage(p, LCID());
    // Every version set during this exchange takes the same count, read once.
    const UINT nNow = VersionNow(Doc());
    // At grows the text array so index m_iLang exists before its reference is taken.
    QString& strText = At(p->m_arrTexts, m_iLang);
    // The text as loaded lets a save tell whether the user changed it; only a real change dates
    // the text.
    const QString strTextBefore = strText;
    const DWORD dwFlags = RichFlags(p);
    if (!DX_Rich(dx, m_pText, strText,
            [dwFlags, this](QString& s) { return DDV_TextSubs(s, dwFlags, CharSet()); }))
        return false;
    if (dx.m_bSave && strText != strTextBefore)
        At(p->m_arrTextVersions, m_iLang) = nNow;
    // The question suffix is one for all languages; the translated suffix is kept per language, at
    // the same index as the text.
    if (!DX_Text(dx, m_pSuffix, p->m_strSuffix, [](QString& s) { return DDV_Suffix(s, false); }))
        return false;
    if (!DX_Text(dx, m_pTransSuffix, At(p->m_arrTransSuffixes, m_iLang),
            [](QString& s) { return DDV_Suffix(s, false); }))
        return false;
    DX_Check(dx, m_pIncrement, p->m_iIncrement);
    if (!DX_Text(dx, m_pVarName, p->m_strVarName, [](QString& s) { return DDV_VNForm(s, true); }))
        return false;
    // The variable label goes through the same text check as the question text, with the fixed
    // flags 0x05 and the page's character set.
    if (!DX_Text(
            dx, m_pLabel, p->m_strLabel, [this](QString& s) { return DDV_TextSubs(s, 0x05, CharSet()); }))
        return false;
    // Load only: the question number is worked out from the dictionary and the variable index,
    // shown but never saved. The card field is filled only for the card type, as card names belong
    // to no other type.
    if (!dx.m_bSave) {
        CVekDoc* pDoc = Doc();
        m_pQNum->SetCaption(QuestionNumberText(pDoc ? &pDoc->GetDictionary() : nullptr, p->m_iVarIndex));
        m_iShownType = p->m_iRespType;
        m_pRespType->setCurrentIndex(p->m_iRespType);
        m_pCard->setText(p->m_iRespType == RT_CARD ? p->m_strCard : QString());
    }
    // Audio comes after the card, then the branch; a refused audio name stops the save before the
    // branch is written.
    if (!DX_Audio(dx, m_pAudio, m_pInterrupt, p->m_strAudio, p->m_nAudioVersion, p->m_iAudioInterrupt, nNow))
        return false;
    return m_branch.Exchange(dx, p->m_iBranchMode, p->m_nBranchCount, p->m_strMarker);
}

// The card field is usable only while Card is the chosen type; the branch fields then set the
// marker's state.
void CPageData::UpdateStates()
{
    m_pCard->setEnabled(m_pRespType->currentIndex() == RT_CARD);
    m_branch.UpdateStates();
}

// ---- CPageInfo ----

CPageInfo::CPageInfo(QWidget* pParent)
    : CElementPage(156, QStringLiteral("Info Element"), pParent)
{
    // The info page holds only the audience, the per-language text, audio and an item ID; an item
    // ID is checked as ItemName without the flag the skip page sets.
    m_pToWhom = AddRadios(QStringLiteral("In&formation to the"),
        { QStringLiteral("&Interviewer"), QStringLiteral("&Respondent") });
    m_pText = AddRich(QStringLiteral("&Text:"));
    m_pAudio = AddEdit(QStringLiteral("&Audio File Name:"));
    m_pInterrupt = AddCheck(QStringLiteral("Audio &Interruptible?"));
    m_pItemID = AddEdit(QStringLiteral("It&em ID:"), 35);
}

bool CPageInfo::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CInfoItems*>(GetItems());
    if (!p)
        return true;
    // A load switches the record to the page's language; a save passes 0 and so writes to the
    // language the record is still in.
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    const UINT nNow = VersionNow(Doc());
    DX_Radio(dx, m_pToWhom, p->m_iToWhom);
    QString& strText = At(p->m_arrTexts, iLang);
    const QString strBefore = strText;
    const DWORD dwFlags = RichFlags(p);
    if (!DX_Rich(dx, m_pText, strText,
            [dwFlags, this](QString& s) { return DDV_TextSubs(s, dwFlags, CharSet()); }))
        return false;
    // Like the data page, only a changed text takes the version; the array of dates grows with At
    // if it is short.
    if (dx.m_bSave && strText != strBefore)
        At(p->m_arrTextVersions, iLang) = nNow;
    if (!DX_Audio(dx, m_pAudio, m_pInterrupt, p->m_strAudio, p->m_nAudioVersion, p->m_iAudioInterrupt, nNow))
        return false;
    return DX_Text(dx, m_pItemID, p->m_strItemID, [](QString& s) { return DDV_ItemName(s, false); });
}

// ---- CPageSkip ----

CPageSkip::CPageSkip(QWidget* pParent)
    : CElementPage(158, QStringLiteral("Skip Element"), pParent)
{
    // The skip condition is one text for all languages, kept as an expression whose m_strText is
    // what the field shows.
    m_pCondition = AddEdit(QStringLiteral("&If * :"));
    m_branch.Create(
        AddCombo(QStringLiteral("&Branch to:"), BranchList(true)), AddEdit(QStringLiteral("&Marker:")), true);
    m_pItemID = AddEdit(QStringLiteral("It&em ID:"), 35);
    m_pFill = AddRadios(QStringLiteral("&Filling with:"),
        { QStringLiteral("Standard Skip &Code"), QStringLiteral("&Alternate Skip Code") });
    m_pReplace = AddCheck(QStringLiteral("Replace entered values with skip code"));
    m_pMaybe = AddCheck(QStringLiteral("*Branch if condition &evaluates to \"maybe\""));
}

bool CPageSkip::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CSkipItems*>(GetItems());
    if (!p)
        return true;
    // On load the field shows the expression's text; on save the typed text and the record's
    // expression go to DDV_LExpr, and a failure keeps the focus on the field and stops the
    // exchange.
    if (!dx.m_bSave) {
        m_pCondition->setText(p->m_exprCondition.m_strText);
    } else {
        QString s = m_pCondition->text();
        if (!dx.Check(m_pCondition, DDV_LExpr(s, &p->m_exprCondition, false)))
            return false;
    }
    // The skip page uses the short branch list, as Create was told in the constructor, so the
    // marker entry sits one index lower.
    if (!m_branch.Exchange(dx, p->m_iBranchMode, p->m_nBranchCount, p->m_strMarker))
        return false;
    if (!DX_Text(dx, m_pItemID, p->m_strItemID, [](QString& s) { return DDV_ItemName(s, true); }))
        return false;
    DX_Radio(dx, m_pFill, p->m_iFillWith);
    DX_Check(dx, m_pReplace, p->m_iReplaceWithSkip);
    DX_Check(dx, m_pMaybe, p->m_iBranchOnMaybe);
    return true;
}

// ---- CPageEdit ----

CPageEdit::CPageEdit(QWidget* pParent)
    : CElementPage(192, QStringLiteral("Edit Element"), pParent)
{
    // The process combo's indexes are compared with EDIT_NONE and EDIT_LINK and passed on as the
    // process choice, so its order must follow those values.
    m_pProcess = AddCombo(QStringLiteral("&Reconciliation process:"),
        { QStringLiteral("No further special processing"),
            QStringLiteral("Reconciliation elements follow this"),
            QStringLiteral("Loop back to prior element"), QStringLiteral("Launch another control file"),
            QStringLiteral("Link to file/URL") });
    // The number list has six entries: 1 to 5 elements, then "Marker..." last.
    QStringList numbers = { QStringLiteral("1 element") };
    for (int i = 2; i <= 5; ++i)
        numbers << QStringLiteral("%1 elements").arg(i);
    numbers << QStringLiteral("Marker...");
    m_pNumber = AddCombo(QStringLiteral("&Number of elements:"), numbers);
    m_pCondition = AddEdit(QStringLiteral("&If:"));
    m_pMessage = AddRich(QStringLiteral("&Display message:"));
    m_pNoMessage = AddCheck(QStringLiteral("Per&form without message"));
    m_pMarker = AddEdit(QStringLiteral("&Marker:"));
    m_pMaybe = AddCheck(QStringLiteral("Perform if condition &evaluates to \"maybe\""));
    m_pAudio = AddEdit(QStringLiteral("&Audio File Name:"));
    m_pInterrupt = AddCheck(QStringLiteral("Audio &Interruptible?"));
    m_pItemID = AddEdit(QStringLiteral("It&em ID:"), 35);
    m_pLink = AddEdit(QStringLiteral("File name or &URL:"));
    m_pBrowse = AddButton(QStringLiteral("&Browse all files..."));
    // Only the file name goes into the field, not its folder. The filter's name is the first part
    // of page string 176 up to a '|'.
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        const QString strFile = QFileDialog::getOpenFileName(this, QString(), QString(),
            pagestr::Get(176).section(QLatin1Char('|'), 0, 0) + QStringLiteral(" (*)"));
        if (!strFile.isEmpty())
            m_pLink->setText(QFileInfo(strFile).fileName());
    });
}

// The two combo indexes as the user has them now; UpdateStates and the save both work from this
// pair.
EditChoice CPageEdit::Choice() const
{
    return { m_pProcess->currentIndex(), m_pNumber->currentIndex() };
}

bool CPageEdit::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CEditItems*>(GetItems());
    if (!p)
        return true;
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    const UINT nNow = VersionNow(Doc());
    // On load the stored mode and count are split into the two combo indexes; on save
    // EditModeFromChoice joins them again further down.
    if (!dx.m_bSave) {
        const EditChoice c = EditChoiceFromMode(p->m_iBranchMode, p->m_nBranchCount);
        m_pProcess->setCurrentIndex(c.iProcess);
        m_pNumber->setCurrentIndex(c.iNumber);
        m_pCondition->setText(p->m_exprCondition.m_strText);
    } else {
        QString s = m_pCondition->text();
        if (!dx.Check(m_pCondition, DDV_LExpr(s, &p->m_exprCondition, true)))
            return false;
    }
    // The no-message box is exchanged before the message, so on save its new state decides whether
    // an empty message is allowed.
    DX_Check(dx, m_pNoMessage, p->m_iNoMessage);
    QString& strMessage = At(p->m_arrMessages, iLang);
    const QString strBefore = strMessage;
    // Ticking "perform without message" adds TS_OPTIONAL, so the message may then be empty even
    // for a single-language element.
    const DWORD dwFlags = RichFlags(p) | (m_pNoMessage->isChecked() ? TS_OPTIONAL : 0);
    if (!DX_Rich(dx, m_pMessage, strMessage,
            [dwFlags, this](QString& s) { return DDV_TextSubs(s, dwFlags, CharSet()); }))
        return false;
    if (dx.m_bSave && strMessage != strBefore)
        At(p->m_arrTextVersions, iLang) = nNow;
    // The marker is checked and stored only when the choice calls for one; mode and count are
    // written after it, so a refused marker leaves them unchanged.
    if (dx.m_bSave) {
        const EditChoice c = Choice();
        if (EditMarkerRequired(c)) {
            QString s = m_pMarker->text();
            if (!dx.Check(m_pMarker, DDV_Marker(s, true, false)))
                return false;
            p->m_strMarker = s;
        }
        EditModeFromChoice(c, p->m_iBranchMode, p->m_nBranchCount);
    } else {
        m_pMarker->setText(p->m_strMarker);
    }
    DX_Check(dx, m_pMaybe, p->m_iPerformOnMaybe);
    if (!DX_Audio(dx, m_pAudio, m_pInterrupt, p->m_strAudio, p->m_nAudioVersion, p->m_iAudioInterrupt, nNow))
        return false;
    // The item ID is trimmed before it is stored. A new non-empty ID is validated and sets
    // m_iReserved to 1; an unchanged ID skips the check and keeps m_iReserved; an empty ID clears
    // it.
    if (!dx.m_bSave) {
        m_pItemID->setText(p->m_strItemID);
    } else {
        QString s = m_pItemID->text().trimmed();
        if (!s.isEmpty() && s != p->m_strItemID) {
            if (!dx.Check(m_pItemID, DDV_ItemName(s, false)))
                return false;
            p->m_iReserved = 1;
        } else if (s.isEmpty()) {
            p->m_iReserved = 0;
        }
        p->m_strItemID = s;
    }
    // The link is kept per language. A save writes it only when the process is the link one, so
    // picking another process keeps the stored link.
    QString& strLink = At(p->m_arrExternal, iLang);
    if (!dx.m_bSave) {
        m_pLink->setText(strLink);
    } else if (m_pProcess->currentIndex() == EDIT_LINK) {
        QString s = m_pLink->text();
        if (!dx.Check(m_pLink, CheckEditLink(s)))
            return false;
        strLink = s;
    }
    return true;
}

// Keeps the controls in step with the two combos, and enables the Launch tab only for processes
// that EditLaunchEnabled accepts.
void CPageEdit::UpdateStates()
{
    const EditChoice c = Choice();
    m_pNumber->setEnabled(EditNumberEnabled(c.iProcess));
    // With no special processing the no-message box is cleared as well as disabled, so a save then
    // requires a message again.
    if (c.iProcess == EDIT_NONE) {
        m_pNoMessage->setChecked(false);
        m_pNoMessage->setEnabled(false);
    } else {
        m_pNoMessage->setEnabled(true);
    }
    m_pMarker->setEnabled(EditMarkerRequired(c));
    m_pLink->setEnabled(c.iProcess == EDIT_LINK);
    m_pBrowse->setEnabled(c.iProcess == EDIT_LINK);
    SetSiblingTab(this, QStringLiteral("CPageEditLaunch"), EditLaunchEnabled(c.iProcess));
}

// ---- CPageEditLaunch ----

CPageEditLaunch::CPageEditLaunch(QWidget* pParent)
    : CElementPage(486, QStringLiteral("Launch"), pParent)
{
    // The two control file names are kept per language, as two launch texts; the shared variables
    // and the save flag are one for all languages.
    m_pCapi = AddEdit(QStringLiteral("&CAPI:"));
    m_pAcasi = AddEdit(QStringLiteral("A-CA&SI:"));
    QPushButton* pBrowse = AddButton(QStringLiteral("&Browse control files..."));
    m_pSave = AddCheck(QStringLiteral("Save current interview before &launching new file"));
    m_pShared = new QTreeWidget(this);
    m_pShared->setObjectName(QStringLiteral("Shared variables:"));
    m_pShared->setHeaderLabels({ pagestr::Get(594), pagestr::Get(595) });
    m_pShared->setRootIsDecorated(false);
    m_pForm->addRow(QStringLiteral("Shared variables:"), m_pShared);
    m_pSharedLine = new QLabel(this);
    m_pSharedLine->setObjectName(QStringLiteral("sharedLine"));
    m_pForm->addRow(m_pSharedLine);
    QPushButton* pClear = AddButton(QStringLiteral("Cle&ar"));
    // itemChanged also fires for each check state set in code, so FillShared and Clear raise
    // m_bFilling to keep OnItemChanged out until they are done.
    connect(m_pShared, &QTreeWidget::itemChanged, this, &CPageEditLaunch::OnItemChanged);
    // Clear unchecks every row with OnItemChanged held off, then calls it once, so the summary
    // line and the modified flag are updated a single time.
    connect(pClear, &QPushButton::clicked, this, [this] {
        m_bFilling = true;
        for (int i = 0; i < m_pShared->topLevelItemCount(); ++i)
            m_pShared->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        m_bFilling = false;
        OnItemChanged();
    });
    connect(pBrowse, &QPushButton::clicked, this, [this] {
        const QString strFile = QFileDialog::getOpenFileName(
            this, QString(), QString(), QStringLiteral("Vek Control Files (*.mur *.elm *.MUR *.ELM)"));
        if (!strFile.isEmpty())
            TakeControlFile(strFile);
    });
}

// LaunchFieldForFile picks the field: 0 is CAPI and any other non-negative value A-CASI; a
// negative value beeps and changes nothing. Only the file name is kept.
bool CPageEditLaunch::TakeControlFile(const QString& strPath)
{
    const int iField = LaunchFieldForFile(strPath);
    if (iField < 0) {
        QApplication::beep();
        return false;
    }
    (iField == 0 ? m_pCapi : m_pAcasi)->setText(QFileInfo(strPath).fileName());
    return true;
}

// The variable names, taken from column 1, of the checked rows in tree order; this is the order
// the record stores them in.
QStringList CPageEditLaunch::Checked() const
{
    QStringList names;
    for (int i = 0; i < m_pShared->topLevelItemCount(); ++i) {
        if (m_pShared->topLevelItem(i)->checkState(0) == Qt::Checked)
            names << m_pShared->topLevelItem(i)->text(1);
    }
    return names;
}

// Runs after each check change made by the user. When CheckSharedCount refuses the count, the
// current row is unchecked first if it is checked; should the count still be over MAX_SHARED, the
// lowest checked row is unchecked. The limit message then shows and the summary reflects what
// stays checked.
void CPageEditLaunch::OnItemChanged()
{
    if (m_bFilling)
        return;
    QStringList names = Checked();
    if (CheckSharedCount(static_cast<int>(names.size())).Failed()) {
        // The box just checked is refused: the last one checked beyond ten.
        m_bFilling = true;
        // The search runs bottom up and stops at the first checked current row, so at most one row
        // is unchecked here.
        for (int i = m_pShared->topLevelItemCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* pItem = m_pShared->topLevelItem(i);
            if (pItem->checkState(0) == Qt::Checked && pItem == m_pShared->currentItem()) {
                pItem->setCheckState(0, Qt::Unchecked);
                break;
            }
        }
        if (Checked().size() > MAX_SHARED) {
            for (int i = m_pShared->topLevelItemCount() - 1; i >= 0; --i) {
                if (m_pShared->topLevelItem(i)->checkState(0) == Qt::Checked) {
                    m_pShared->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
                    break;
                }
            }
        }
        m_bFilling = false;
        // dx.Check is given the count one past MAX_SHARED so it reports the limit with the focus
        // on the tree.
        CPageDX dx(true);
        dx.Check(m_pShared, CheckSharedCount(MAX_SHARED + 1));
        names = Checked();
    }
    // A change made while the page is loading updates the summary but does not mark the page
    // modified.
    ShowSharedLine(names);
    if (!IsLoading())
        SetModified(true);
}

// Rebuilds the tree from the document with itemChanged held off. The option strings 2 and 3,
// OPT_SUBJECT_VAR and the words of option string 7 split at commas and spaces go to
// OffersSharedVariable as names to hold back.
void CPageEditLaunch::FillShared(const QStringList& checked)
{
    m_bFilling = true;
    m_pShared->clear();
    QStringList offered;
    CVekDoc* pDoc = Doc();
    if (pDoc) {
        const COptsItems& opts = pDoc->GetOptions();
        QStringList ids = { opts.GetString(2), opts.GetString(3), opts.GetString(OPT_SUBJECT_VAR) };
        static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
        ids += opts.GetString(7).split(separators, Qt::SkipEmptyParts);
        // Only variables of elements above the active row are offered.
        const UINT nActive = pDoc->GetActiveRowIndex();
        // Each name is offered once, the first time it passes OffersSharedVariable; its row starts
        // checked only if the stored list holds it.
        const auto offer = [&](const QString& strName, const QString& strQNum, bool bInTable) {
            if (!OffersSharedVariable(strName, bInTable, false, ids) || offered.contains(strName))
                return;
            offered << strName;
            auto* pItem = new QTreeWidgetItem(m_pShared, { strQNum, strName });
            pItem->setCheckState(0, checked.contains(strName) ? Qt::Checked : Qt::Unchecked);
        };
        CVarDict& dict = pDoc->GetDictionary();
        // A dictionary with entries means validation has run, and its question numbers fill column
        // 0; otherwise the rows are read from the elements themselves, without numbers.
        if (dict.GetSize() > 0) {
            // The dictionary of the last validation, in its order; table variables (the
            // combined one and its categories) are not offered.
            for (UINT i = 0; i < dict.GetSize(); ++i) {
                const CVarItems* pVar = dict.GetVar(static_cast<int>(i));
                // A variable counts as in a table when it links to one (m_iTableLink other than
                // -1) or when its element lies in a table.
                if (pVar && pVar->m_nElem < nActive)
                    offer(pVar->m_strName, pVar->m_strQNum,
                        pVar->m_iTableLink != -1 || pDoc->IsInTable(static_cast<int>(pVar->m_nElem)));
            }
        } else {
            // Never validated: the variables of the elements before this one, as they stand.
            for (UINT nRow = 0; nRow < nActive; ++nRow) {
                // Only data and automatic elements define variables; rows of other kinds, or
                // elements that cannot be read, are passed over.
                const UINT nType = pDoc->GetType(nRow);
                if (nType != ItemKindData && nType != ItemKindAuto)
                    continue;
                std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(nRow);
                if (!pItems)
                    continue;
                if (auto* d = dynamic_cast<CDataItems*>(pItems.get()))
                    offer(d->m_strVarName, QString(), pItems->IsInTable());
                else if (auto* a = dynamic_cast<CAutoItems*>(pItems.get()))
                    offer(a->m_strVarName, QString(), pItems->IsInTable());
            }
        }
    }
    // A stored name no longer offered stays, so nothing is lost by opening the page.
    for (const QString& strName : checked) {
        // Stored names already offered have their row; the others are added at the end, checked
        // and without a question number.
        if (offered.contains(strName))
            continue;
        auto* pItem = new QTreeWidgetItem(m_pShared, { QString(), strName });
        pItem->setCheckState(0, Qt::Checked);
    }
    m_bFilling = false;
    // The line shows the stored list as given, including names kept without an offer.
    ShowSharedLine(checked);
}

// Joins the names with ", " and, when the label is too narrow, drops characters from the end one
// at a time until the rest plus " ..." fits. With width 0, as before the label is laid out, the
// whole text is shown.
void CPageEditLaunch::ShowSharedLine(const QStringList& names)
{
    // Cut to fit, with " ..." after what still shows.
    QString strLine = names.join(QStringLiteral(", "));
    const QFontMetrics metrics = m_pSharedLine->fontMetrics();
    const int nWidth = m_pSharedLine->width();
    if (nWidth > 0 && metrics.horizontalAdvance(strLine) > nWidth) {
        const int nDots = metrics.horizontalAdvance(QStringLiteral(" ..."));
        while (!strLine.isEmpty() && metrics.horizontalAdvance(strLine) + nDots > nWidth)
            strLine.chop(1);
        strLine += QStringLiteral(" ...");
    }
    m_pSharedLine->setText(strLine);
}

// The two control names of the record's language are checked by CheckControlFileName; the shared
// list is read into the tree on load and taken back from the checked rows on save.
bool CPageEditLaunch::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CEditItems*>(GetItems());
    if (!p)
        return true;
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    // At grows the launch array so the language's pair of texts exists.
    std::array<QString, CEditItems::LAUNCH_TEXTS>& launch = At(p->m_arrLaunch, iLang);
    if (!DX_Text(dx, m_pCapi, launch[0], CheckControlFileName))
        return false;
    if (!DX_Text(dx, m_pAcasi, launch[1], CheckControlFileName))
        return false;
    DX_Check(dx, m_pSave, p->m_iSaveBeforeLaunch);
    if (!dx.m_bSave) {
        QStringList names;
        for (const QString& s : p->m_arrShared)
            names << s;
        FillShared(names);
    } else {
        const QStringList names = Checked();
        // The record's list is replaced by the checked names in tree order, including kept names
        // still checked.
        p->m_arrShared.assign(names.begin(), names.end());
    }
    return true;
}

// ---- CPageSect ----

CPageSect::CPageSect(QWidget* pParent)
    : CElementPage(207, QStringLiteral("Section Header Element"), pParent)
{
    // Prefix and integer only take effect through their reset boxes, as UpdateStates enables them;
    // their values are still exchanged while the boxes are clear.
    m_pResetPrefix = AddCheck(QStringLiteral("&Reset Question Number Prefix"));
    m_pPrefix = AddEdit(QStringLiteral("New &Prefix"));
    m_pTransPrefix = AddEdit(QStringLiteral("&Translated Prefix"));
    m_pResetInteger = AddCheck(QStringLiteral("Reset &Question Number Integer"));
    m_pInteger = AddSpin(QStringLiteral("New &Integer"), 0, 9999);
    m_pPageBreak = AddCheck(QStringLiteral("Page &break"));
    m_pHeading = AddRich(QStringLiteral("Text for &Heading:"));
    m_pItemID = AddEdit(QStringLiteral("It&em ID:"), 35);
}

bool CPageSect::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CSectItems*>(GetItems());
    if (!p)
        return true;
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    DX_Check(dx, m_pResetPrefix, p->m_iResetPrefix);
    // The prefix check runs only on a save with the reset box ticked; in every other case it
    // passes, so an unused prefix is stored as typed.
    const bool bPrefix = dx.m_bSave ? m_pResetPrefix->isChecked() : false;
    const TextCheck prefix = [bPrefix](QString& s) { return bPrefix ? DDV_Prefix(s, false) : CDdvError {}; };
    if (!DX_Text(dx, m_pPrefix, p->m_strPrefix, prefix))
        return false;
    if (!DX_Text(dx, m_pTransPrefix, At(p->m_arrPrefixes, iLang), prefix))
        return false;
    DX_Check(dx, m_pResetInteger, p->m_iResetInteger);
    // The spin box accepts 0 to 9999, so a stored integer above that shows as 9999 and is saved as
    // such if the page is saved.
    if (dx.m_bSave)
        p->m_nInteger = static_cast<UINT>(m_pInteger->value());
    else
        m_pInteger->setValue(static_cast<int>(std::min<UINT>(p->m_nInteger, 9999)));
    DX_Check(dx, m_pPageBreak, p->m_iPageBreak);
    const DWORD dwFlags = RichFlags(p);
    // The heading is per language and follows the same optional rule as other rich texts.
    if (!DX_Rich(dx, m_pHeading, At(p->m_arrHeadings, iLang),
            [dwFlags, this](QString& s) { return DDV_TextSubs(s, dwFlags, CharSet()); }))
        return false;
    return DX_Text(dx, m_pItemID, p->m_strItemID, [](QString& s) { return DDV_ItemName(s, false); });
}

void CPageSect::UpdateStates()
{
    m_pPrefix->setEnabled(m_pResetPrefix->isChecked());
    m_pTransPrefix->setEnabled(m_pResetPrefix->isChecked());
    m_pInteger->setEnabled(m_pResetInteger->isChecked());
}

// ---- CPageTable ----

CPageTable::CPageTable(QWidget* pParent)
    : CElementPage(206, QStringLiteral("Table Element"), pParent)
{
    // Categories are edited in a CTableList; any add, change or delete marks the page modified at
    // once.
    m_pCategories = new CTableList(this);
    m_pCategories->setObjectName(QStringLiteral("Categories:"));
    connect(m_pCategories, &CTableList::edited, this, [this] { SetModified(true); });
    m_pForm->addRow(QStringLiteral("C&ategories:"), m_pCategories);
    // The spin range 1 to 100 also bounds what Exchange shows and stores.
    m_pElements = AddSpin(QStringLiteral("&Number of elements in table :"), 1, 100);
    m_pPer
        = AddRadios(QStringLiteral("One element per"), { QStringLiteral("&Row"), QStringLiteral("&Column") });
    m_pOrder = AddRadios(QStringLiteral("Automated Interviews"),
        { QStringLiteral("Ro&w-first"), QStringLiteral("&Column-first") });
}

// Shows a find match inside a category: iCtrl is mapped to the field's name in the category dialog
// and iSub is the category. An unknown field or a category out of range returns false with nothing
// shown.
bool CPageTable::SelectFound(int iCtrl, int iFirst, int iLast, int iSub)
{
    const QString strCtrl = CDlgTableCat::FieldControl(iCtrl);
    if (strCtrl.isEmpty() || iSub < 0 || iSub >= m_pCategories->ItemCount())
        return false;
    m_pCategories->ShowMatchIn(iSub, strCtrl, iFirst, iLast);
    return true;
}

bool CPageTable::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CTableItems*>(GetItems());
    if (!p)
        return true;
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    // On load the list takes the record's language before its categories, so each line shows the
    // description in that language.
    if (!dx.m_bSave) {
        m_pCategories->SetLanguage(iLang);
        m_pCategories->SetCategories(p->m_arrItems);
        // A stored count outside 1..100 is clamped to fit the spin box.
        m_pElements->setValue(static_cast<int>(std::clamp<UINT>(p->m_nElements, 1, 100)));
        // Each radio group shows one bit of the sequence word: 1 when the bit is set, else 0.
        m_pPer->button((p->m_wSequence & CTableItems::SEQ_ELEMENT_PER_COLUMN) ? 1 : 0)->setChecked(true);
        m_pOrder->button((p->m_wSequence & CTableItems::SEQ_COLUMN_FIRST) ? 1 : 0)->setChecked(true);
        return true;
    }
    // The count is checked on every save, but the record's categories are replaced only when the
    // list was edited, so an untouched list leaves the stored items as they were.
    std::vector<CTableItem> categories = m_pCategories->GetCategories();
    if (!dx.Check(m_pCategories, CheckTableCategories(categories.size())))
        return false;
    if (m_pCategories->IsModifiedList())
        p->m_arrItems = std::move(categories);
    p->m_nElements = static_cast<UINT>(m_pElements->value());
    // The sequence word is built anew from the two radio groups.
    p->m_wSequence = TableSequence(m_pPer->checkedId() == 1, m_pOrder->checkedId() == 1);
    return true;
}

// ---- CPageAuto ----

CPageAuto::CPageAuto(QWidget* pParent)
    : CElementPage(209, QStringLiteral("Automatic Element"), pParent)
{
    // The variable name is checked with the flag false here, where the data page passes true.
    m_pVarName = AddEdit(QStringLiteral("&Variable Name:"));
    m_pKind = AddCombo(QStringLiteral("&Type of data to be stored:"),
        { QStringLiteral("Today's Date"), QStringLiteral("Current Time"), QStringLiteral("Elapsed Time"),
            QStringLiteral("Interview Language"), QStringLiteral("Mode of Administration"),
            QStringLiteral("Data File Name"), QStringLiteral("Character String"),
            QStringLiteral("Numeric Calculation"), QStringLiteral("String Expression"),
            QStringLiteral("Vek Version") });
    m_pLabel = AddEdit(QStringLiteral("Variable &Label:"));
    m_pMissing = AddEdit(QStringLiteral("&Missing Code:"));
    m_pExpr = AddEdit(QStringLiteral("&Numeric Calculation/String Expression:"));
    m_pString = AddRich(QStringLiteral("&Character String:"));
    m_pNoExport = AddCheck(QStringLiteral("Do not include in &exported data set"));
}

bool CPageAuto::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CAutoItems*>(GetItems());
    if (!p)
        return true;
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    if (!DX_Text(dx, m_pVarName, p->m_strVarName, [](QString& s) { return DDV_VNForm(s, false); }))
        return false;
    if (!dx.m_bSave) {
        // Kinds beyond the list (date and time calculations of older files) keep an entry of their own.
        while (m_pKind->count() > 10)
            m_pKind->removeItem(m_pKind->count() - 1);
        if (p->m_iAutoKind >= 10) {
            m_pKind->addItem(QStringLiteral("Date Calculation"));
            m_pKind->addItem(QStringLiteral("Time Calculation"));
        }
        m_pKind->setCurrentIndex(std::max(0, p->m_iAutoKind));
    } else {
        // The kind is stored as the combo's index, the extra entries included.
        p->m_iAutoKind = m_pKind->currentIndex();
    }
    if (!DX_Text(
            dx, m_pLabel, p->m_strLabel, [this](QString& s) { return DDV_TextSubs(s, 0x05, CharSet()); }))
        return false;
    // The kind read from the widget, so on load it is the stored kind as shown and on save the one
    // the user picked.
    const int iKind = m_pKind->currentIndex();
    if (!dx.m_bSave) {
        m_pMissing->setText(QString::number(p->m_lMissing));
        m_pExpr->setText(p->m_strCalc);
        // The character string is kept per language and loaded as plain text; the field itself
        // records whether the user edits it.
        m_pString->SetPlainLoaded(At(p->m_arrStrings, iLang));
    } else {
        // Each value is read and checked only for kinds whose field is enabled; other kinds keep
        // the stored value. A missing code may range from the smallest LONG up to DDV_TO_TOP.
        if (AutoMissingEnabled(iKind)) {
            LONG l = 0;
            if (!dx.Check(m_pMissing,
                    DDV_MinMaxLong(m_pMissing->text(), l, std::numeric_limits<LONG>::min(), DDV_TO_TOP)))
                return false;
            p->m_lMissing = l;
        }
        // Index 8, "String Expression" in the list, is checked as a string expression; every other
        // kind with an expression is checked as a numeric one.
        if (AutoExprEnabled(iKind)) {
            QString s = m_pExpr->text();
            const CDdvError e
                = iKind == 8 ? DDV_SExpr(s, &p->m_exprCalc, true) : DDV_MExpr(s, &p->m_exprCalc, true);
            if (!dx.Check(m_pExpr, e))
                return false;
            p->m_strCalc = s;
        }
        // The string is written only when the user edited it, so a load followed by a save leaves
        // the stored text untouched.
        if (AutoStringEnabled(iKind) && m_pString->IsEdited())
            At(p->m_arrStrings, iLang) = m_pString->toPlainText();
    }
    DX_Check(dx, m_pNoExport, p->m_iNoExport);
    return true;
}

void CPageAuto::UpdateStates()
{
    const int iKind = m_pKind->currentIndex();
    m_pMissing->setEnabled(AutoMissingEnabled(iKind));
    m_pExpr->setEnabled(AutoExprEnabled(iKind));
    m_pString->setEnabled(AutoStringEnabled(iKind));
}

// ---- CPageAppl ----

CPageAppl::CPageAppl(QWidget* pParent)
    : CElementPage(154, QStringLiteral("Applicability"), pParent)
{
    // Men and women are the first two stored modes; the six administration modes follow in
    // m_arrModes.
    m_pMen = AddCheck(QStringLiteral("&Men"));
    m_pWomen = AddCheck(QStringLiteral("&Women"));
    const QStringList modes = { QStringLiteral("Interviewer Administered &Questionnaire"),
        QStringLiteral("&Self-Administered Questionnaire"),
        QStringLiteral("Computer-Assisted &Personal Interview (CAPI)"),
        QStringLiteral("&Computer-Administered Self-Interview (ACASI)"),
        QStringLiteral("Handheld-Assisted Personal Interview (HAPI)"),
        QStringLiteral("Web Administered Self-Interview") };
    for (int i = 0; i < static_cast<int>(modes.size()); ++i)
        m_arrModes[static_cast<size_t>(i)] = AddCheck(modes[i]);
    m_pCatMode = AddRadios(QStringLiteral("&For elements in tables"),
        { QStringLiteral("&All Table Categories"), QStringLiteral("&Exclude from categories:"),
            QStringLiteral("&Include only in categories:") });
    m_pCategories = AddEdit(QStringLiteral("Categories:"));
}

bool CPageAppl::Exchange(CPageDX& dx)
{
    CApplItems* p = ApplOf(GetItems());
    if (!p)
        return true;
    // Stored modes 0 and 1 are men and women, 2 to 5 the first four administration modes; HAPI and
    // web are fields of their own.
    if (!dx.m_bSave) {
        m_pMen->setChecked(p->m_arrModes[0] != 0);
        m_pWomen->setChecked(p->m_arrModes[1] != 0);
        for (size_t i = 0; i < 4; ++i)
            m_arrModes[i]->setChecked(p->m_arrModes[i + 2] != 0);
        m_arrModes[4]->setChecked(p->m_iHapi != 0);
        m_arrModes[5]->setChecked(p->m_iWeb != 0);
        // An element stored before a table came to cover it still reads as
        // outside tables; its row says where it stands now.
        const auto* pElement = dynamic_cast<const CElementItems*>(GetItems());
        // Whether the element is in a table decides if the category mode can be used; it is worked
        // out on load and used again on save and in UpdateStates.
        m_bInTable = p->m_iCatMode >= 0 || (pElement && pElement->IsInTable());
        // A negative category mode, outside any table, shows the first button.
        if (QAbstractButton* pButton = m_pCatMode->button(std::max(0, p->m_iCatMode)))
            pButton->setChecked(true);
        m_pCategories->setText(p->m_strCategories);
        // The report element's web mode is not offered.
        m_arrModes[5]->setProperty("offered", dynamic_cast<CReportItems*>(GetItems()) == nullptr);
        return true;
    }
    std::array<bool, 6> modes {};
    for (size_t i = 0; i < modes.size(); ++i)
        modes[i] = m_arrModes[i]->isChecked();
    const CDdvError e = CheckApplicability(m_pMen->isChecked(), m_pWomen->isChecked(), modes);
    // The error's focus index picks the field: 0 for the men box, anything else for the first mode
    // box.
    if (!dx.Check(e.iFocus == 0 ? static_cast<QWidget*>(m_pMen) : m_arrModes[0], e))
        return false;
    // An element outside tables stores -1; inside one, no checked button counts as 0, all
    // categories.
    const int iMode = m_bInTable ? std::max(0, m_pCatMode->checkedId()) : -1;
    QString strCats = m_pCategories->text();
    // The category text is checked and stored only for the exclude and include modes; with all
    // categories the stored text is kept.
    if (iMode > 0 && !dx.Check(m_pCategories, DDV_CatAppl(strCats, true)))
        return false;
    p->m_arrModes[0] = m_pMen->isChecked() ? 1 : 0;
    p->m_arrModes[1] = m_pWomen->isChecked() ? 1 : 0;
    for (size_t i = 0; i < 4; ++i)
        p->m_arrModes[i + 2] = modes[i] ? 1 : 0;
    p->m_iHapi = modes[4] ? 1 : 0;
    p->m_iWeb = modes[5] ? 1 : 0;
    // A record outside tables keeps its stored category mode untouched.
    if (m_bInTable)
        p->m_iCatMode = iMode;
    if (iMode > 0)
        p->m_strCategories = strCats;
    return true;
}

void CPageAppl::showEvent(QShowEvent* e)
{
    CElementPage::showEvent(e);
    // The table helper is made once, the first time the page shows for an element in a table with
    // a document.
    if (m_bInTable && !m_pTableHelper && Doc())
        m_pTableHelper = MakeTableHelper(*Doc(), m_pCategories, window());
}

// Returns whether the page can have a helper. With bRun it also makes one if needed and brings it
// to the front; without bRun nothing is created.
bool CPageAppl::OpenTableHelper(bool bRun)
{
    if (!m_bInTable || !Doc())
        return false;
    if (bRun && !m_pTableHelper)
        m_pTableHelper = MakeTableHelper(*Doc(), m_pCategories, window());
    if (bRun && m_pTableHelper)
        m_pTableHelper->raise();
    return true;
}

void CPageAppl::hideEvent(QHideEvent* e)
{
    // Hiding the page closes the helper; the pointer is kept, so showing the page again makes no
    // new one.
    if (m_pTableHelper)
        m_pTableHelper->close();
    CElementPage::hideEvent(e);
}

// The category buttons follow m_bInTable; the category field is enabled only for exclude or
// include.
void CPageAppl::UpdateStates()
{
    for (QAbstractButton* pButton : m_pCatMode->buttons())
        pButton->setEnabled(m_bInTable);
    m_pCategories->setEnabled(m_bInTable && m_pCatMode->checkedId() > 0);
    m_arrModes[5]->setEnabled(m_arrModes[5]->property("offered").toBool());
}

// ---- CPageProbe ----

CPageProbe::CPageProbe(QWidget* pParent)
    : CElementPage(238, QStringLiteral("Probes"), pParent)
{
    // Probes are per language and optional in every case, whatever the number of languages.
    m_pText = AddRich(QStringLiteral("&Text of probe(s):"));
    m_pPrint = AddCheck(QStringLiteral("&Print on questionnaire, following text of question."));
}

bool CPageProbe::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    if (!p)
        return true;
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    if (!DX_Rich(dx, m_pText, At(p->m_arrProbes, iLang),
            [this](QString& s) { return DDV_TextSubs(s, TS_RICH | TS_OPTIONAL, CharSet()); }))
        return false;
    DX_Check(dx, m_pPrint, p->m_iProbesPrinted);
    return true;
}

// ---- CPageImage ----

CPageImage::CPageImage(QWidget* pParent)
    : CElementPage(382, QStringLiteral("Image"), pParent)
{
    m_pFile = AddEdit(QStringLiteral("&File name:"));
    QPushButton* pBrowse = AddButton(QStringLiteral("&Browse..."));
    m_pCapi = AddRadios(QStringLiteral("Placement for CAPI/ACASI"),
        { QStringLiteral("Embed in &left side of window"), QStringLiteral("Embed in &top half of window"),
            QStringLiteral("Display in &separate window") });
    // For CAPI and ACASI only the left side placement can be chosen; the other two buttons stay
    // disabled.
    m_pCapi->button(1)->setEnabled(false);
    m_pCapi->button(2)->setEnabled(false);
    m_pWeb = AddRadios(QStringLiteral("Placement for Web"),
        { QStringLiteral("Embed to the right of text"), QStringLiteral("Embed above text") });
    m_pStretch = AddCheck(QStringLiteral("Stretch or &compress image to fit inside window"));
    connect(pBrowse, &QPushButton::clicked, this, [this] {
        const QString strFile = QFileDialog::getOpenFileName(
            this, QString(), QString(), QStringLiteral("Image Files (*.bmp *.jpg *.gif *.ico *.emf *.png)"));
        if (!strFile.isEmpty())
            m_pFile->setText(QFileInfo(strFile).fileName());
    });
}

bool CPageImage::Exchange(CPageDX& dx)
{
    CImageItems* p = ImageOf(GetItems());
    if (!p)
        return true;
    if (!DX_Text(dx, m_pFile, p->m_strFile, CheckImageName))
        return false;
    // The stored placement word is split into the two radio indexes and, on save, joined again by
    // ImagePlacement, which is given the stored word as well.
    int iCapi = ImageCapiPlacement(p->m_iPlacement);
    int iWeb = ImageWebPlacement(p->m_iPlacement);
    DX_Radio(dx, m_pCapi, iCapi);
    DX_Radio(dx, m_pWeb, iWeb);
    if (dx.m_bSave)
        p->m_iPlacement = ImagePlacement(iCapi, iWeb, p->m_iPlacement);
    DX_Check(dx, m_pStretch, p->m_iStretch);
    return true;
}

// ---- CPageStyle ----

CPageStyle::CPageStyle(QWidget* pParent)
    : CElementPage(153, QStringLiteral("Styles"), pParent)
{
    m_pPosition = AddCombo(QStringLiteral("Position response set"),
        { QStringLiteral("below question."), QStringLiteral("to right of question.") });
    m_pRecordBy = AddCombo(QStringLiteral("Record a response by"),
        { QStringLiteral("circling a value."), QStringLiteral("writing the value."),
            QStringLiteral("circling a label.") });
    m_pDisplayList = AddCheck(QStringLiteral("Display list of values."));
    m_pDirection = AddCombo(QStringLiteral("Display value list"),
        { QStringLiteral("vertically."), QStringLiteral("horizontally.") });
    m_pSpecial = AddCheck(QStringLiteral("Include special codes in list."));
    // The labels combo starts empty; ShowLabels fills it, with each entry's data holding its
    // position number.
    m_pLabels = AddCombo(QStringLiteral("Position value labels"), {});
    m_pBranch = AddCombo(QStringLiteral("Position branch instruction "),
        { QStringLiteral("to left of response set."), QStringLiteral("to right of response set."),
            QStringLiteral("below response set (footnoted).") });
    m_pWritten = AddCombo(QStringLiteral("For written values use"),
        { QStringLiteral("underscores."), QStringLiteral("3-sided box."), QStringLiteral("4-sided box.") });
    m_pIndent = AddCombo(QStringLiteral("Indent this data element"),
        { QStringLiteral("default."), QStringLiteral("none."), QStringLiteral("one level."),
            QStringLiteral("two levels."), QStringLiteral("three levels.") });
    // Changing the direction refills the label positions and keeps the current one where it is
    // offered; during a load, Exchange calls ShowLabels itself.
    connect(m_pDirection, &QComboBox::currentIndexChanged, this, [this] {
        if (!IsLoading())
            ShowLabels(m_pLabels->currentData().toInt());
    });
}

// Fills the combo with the positions offered for the direction and the scale-like context, and
// selects iLabels or the position ClampLabelPosition gives in its place. The blocker keeps the
// refill from raising index signals.
void CPageStyle::ShowLabels(int iLabels)
{
    static const QStringList names
        = { QStringLiteral("to left of values."), QStringLiteral("to right of values."),
              QStringLiteral("above values."), QStringLiteral("outside values.") };
    const std::vector<int> offered
        = OfferedLabelPositions(m_pDirection->currentIndex() == 1, m_ctx.bScaleLike);
    const QSignalBlocker block(m_pLabels);
    m_pLabels->clear();
    for (const int i : offered)
        m_pLabels->addItem(names[i], i);
    m_pLabels->setCurrentIndex(m_pLabels->findData(ClampLabelPosition(iLabels, offered)));
}

// Starts from the loaded values, so anything the page does not show keeps them. The indent is
// taken from the combo only when the user changed it: a loaded indent of 6 shows as index 4, and
// left there it stays 6.
StyleChoices CPageStyle::Choices() const
{
    StyleChoices c = m_loaded;
    c.iPosition = m_pPosition->currentIndex();
    c.iRecordBy = m_pRecordBy->currentIndex();
    c.bDisplayList = m_pDisplayList->isChecked();
    c.iListDirection = m_pDirection->currentIndex();
    c.bSpecialCodes = m_pSpecial->isChecked();
    c.iLabels = m_pLabels->currentData().toInt();
    c.iBranch = m_pBranch->currentIndex();
    c.iWritten = m_pWritten->currentIndex();
    if (m_pIndent->currentIndex() != std::min(m_loaded.iIndent, 4))
        c.iIndent = m_pIndent->currentIndex();
    return c;
}

bool CPageStyle::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    if (!p)
        return true;
    // The context is worked out again on every exchange, from the response type and card kind the
    // record holds now.
    m_ctx = StyleContextFor(p->m_iRespType, p->m_iCardKind);
    if (!dx.m_bSave) {
        m_loaded = UnpackStyle(p->m_dwStyle, m_ctx);
        m_pPosition->setCurrentIndex(m_loaded.iPosition);
        m_pRecordBy->setCurrentIndex(m_loaded.iRecordBy);
        m_pDisplayList->setChecked(m_loaded.bDisplayList);
        m_pDirection->setCurrentIndex(m_loaded.iListDirection);
        m_pSpecial->setChecked(m_loaded.bSpecialCodes);
        ShowLabels(m_loaded.iLabels);
        m_pBranch->setCurrentIndex(m_loaded.iBranch);
        m_pWritten->setCurrentIndex(m_loaded.iWritten);
        m_pIndent->setCurrentIndex(std::min(m_loaded.iIndent, 4));
        return true;
    }
    // A page left as it was shown keeps the stored word, bits it does not show included.
    const StyleChoices c = Choices();
    // An unchanged page leaves the style word alone; any change packs the whole word again from
    // the choices.
    if (!(c == m_loaded))
        p->m_dwStyle = PackStyle(c, m_ctx);
    return true;
}

// Without a value list, recording is forced to writing the value; choosing to circle makes the
// list display compulsory. Example: value list with circling a label (index 2) ticks the list box
// and disables it and the written-values combo.
void CPageStyle::UpdateStates()
{
    const bool bWriting = !m_ctx.bValueList || m_pRecordBy->currentIndex() == 1;
    m_pRecordBy->setEnabled(m_ctx.bValueList);
    if (!m_ctx.bValueList)
        m_pRecordBy->setCurrentIndex(1);
    if (!bWriting)
        m_pDisplayList->setChecked(true);
    m_pDisplayList->setEnabled(bWriting && m_ctx.bValueList);
    const bool bList = m_pDisplayList->isChecked() && m_ctx.bValueList;
    m_pDirection->setEnabled(bList);
    m_pSpecial->setEnabled(bList);
    m_pLabels->setEnabled(bList);
    m_pBranch->setEnabled(!m_ctx.bScaleLike);
    m_pWritten->setEnabled(bWriting);
}

// ---- CPageCalc ----

CPageCalc::CPageCalc(QWidget* pParent)
    : CElementPage(227, QStringLiteral("Calculations"), pParent)
{
    m_pForm->addRow(new QLabel(QStringLiteral("In calculations, treat special codes as:"), this));
    const QStringList groups
        = { QStringLiteral("&Don't know"), QStringLiteral("&Refused"), QStringLiteral("&Not applicable") };
    for (size_t i = 0; i < 3; ++i) {
        m_arrMode[i] = AddRadios(groups[static_cast<int>(i)],
            { QStringLiteral("&Zero"), QStringLiteral("&Allowable range"),
                QStringLiteral("&Limited range:") });
        m_arrFrom[i] = AddEdit(QStringLiteral("From:"));
        m_arrTo[i] = AddEdit(QStringLiteral("To:"));
        // Each group's fields get their own object name, so the three From and To fields can be
        // told apart.
        m_arrFrom[i]->setObjectName(QStringLiteral("From %1").arg(i));
        m_arrTo[i]->setObjectName(QStringLiteral("To %1").arg(i));
    }
}

bool CPageCalc::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    if (!p)
        return true;
    // The three special codes each have a mode, and a range for the limited one.
    for (size_t i = 0; i < 3; ++i) {
        CDataItems::Calc& calc = p->m_arrCalcs[i];
        if (!dx.m_bSave) {
            DX_Radio(dx, m_arrMode[i], calc.iMode);
            m_arrFrom[i]->setText(QString::number(calc.lFrom));
            // The upper bound is shown through CalcMaxText rather than as a plain number.
            m_arrTo[i]->setText(CalcMaxText(calc.lTo));
            continue;
        }
        // The mode is exchanged into a local, so a refused range leaves the record's mode as it
        // was.
        int iMode = calc.iMode;
        DX_Radio(dx, m_arrMode[i], iMode);
        // Only the limited range reads the fields: the lower bound from the smallest LONG to
        // 2147483639, the upper one checked by DDV_CalcMax against the lower. Other modes keep the
        // stored bounds.
        if (iMode == 2) {
            LONG lFrom = 0, lTo = 0;
            if (!dx.Check(m_arrFrom[i],
                    DDV_MinMaxLong(
                        m_arrFrom[i]->text(), lFrom, std::numeric_limits<LONG>::min(), 2147483639)))
                return false;
            QString s = m_arrTo[i]->text();
            if (!dx.Check(m_arrTo[i], DDV_CalcMax(s, lTo, lFrom)))
                return false;
            calc.lFrom = lFrom;
            calc.lTo = lTo;
        }
        calc.iMode = iMode;
    }
    return true;
}

void CPageCalc::UpdateStates()
{
    for (size_t i = 0; i < 3; ++i) {
        // From and To are usable only with the limited range, the only mode in which a save reads
        // them.
        const bool bLimited = m_arrMode[i]->checkedId() == 2;
        m_arrFrom[i]->setEnabled(bLimited);
        m_arrTo[i]->setEnabled(bLimited);
    }
}

// ---- CPageSkipped ----

CPageSkipped::CPageSkipped(QWidget* pParent)
    : CElementPage(226, QStringLiteral("If Skipped"), pParent)
{
    m_pForm->addRow(
        new QLabel(QStringLiteral("When skipping this data element, treat the SKIPPED code as:"), this));
    const QStringList names
        = { QStringLiteral("Mi&nimum"), QStringLiteral("Ma&ximum"), QStringLiteral("&Don't know"),
              QStringLiteral("&Refused"), QStringLiteral("Not &Applicable"), QStringLiteral("&Missing") };
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        m_arrCheck[static_cast<size_t>(i)] = AddCheck(names[i]);
        m_arrCond[static_cast<size_t>(i)] = AddEdit(QStringLiteral("if:"));
        m_arrCond[static_cast<size_t>(i)]->setObjectName(QStringLiteral("if %1").arg(i));
    }
}

bool CPageSkipped::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CDataItems*>(GetItems());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        // Each category's box shows its bit in the stored word, and its field the condition's
        // text.
        for (size_t i = 0; i < SKIPPED_CATEGORIES; ++i) {
            m_arrCheck[i]->setChecked((p->m_wSkipped & SkippedBit(static_cast<int>(i))) != 0);
            m_arrCond[i]->setText(p->m_arrSkipExprs[i].m_strText);
        }
        return true;
    }
    std::array<bool, SKIPPED_CATEGORIES> checked {};
    std::array<bool, SKIPPED_CATEGORIES> blank {};
    // The conditions are checked into a copy and written back only when every check and the
    // packing pass, so a refusal leaves the record's conditions as they were.
    std::array<CExpr, SKIPPED_CATEGORIES> exprs = p->m_arrSkipExprs;
    for (size_t i = 0; i < SKIPPED_CATEGORIES; ++i) {
        checked[i] = m_arrCheck[i]->isChecked();
        if (!checked[i])
            continue;
        QString s = m_arrCond[i]->text();
        if (!dx.Check(m_arrCond[i], DDV_LExpr(s, &exprs[i], false)))
            return false;
        // A ticked category with an empty condition is marked blank for PackSkipped.
        blank[i] = s.isEmpty();
    }
    WORD w = p->m_wSkipped;
    // PackSkipped works on a copy of the stored word; an error with id 282 focuses the condition
    // field its focus index names, any other the first box.
    const CDdvError e = PackSkipped(checked, blank, w);
    if (e.Failed()) {
        QWidget* pFocus
            = e.nId == 282 ? static_cast<QWidget*>(m_arrCond[static_cast<size_t>(e.iFocus)]) : m_arrCheck[0];
        return dx.Check(pFocus, e);
    }
    p->m_wSkipped = w;
    p->m_arrSkipExprs = exprs;
    return true;
}

void CPageSkipped::UpdateStates()
{
    for (size_t i = 0; i < SKIPPED_CATEGORIES; ++i)
        m_arrCond[i]->setEnabled(m_arrCheck[i]->isChecked());
}

// ---- notes, marker, comment ----

CPageMemo::CPageMemo(QWidget* pParent)
    : CElementPage(155, QStringLiteral("Notes"), pParent)
{
    // The notes field is plain text for every record type with notes.
    m_pNotes = AddMemo(QStringLiteral("Notes"));
    // Tab leaves the field for the sheet's OK button, not for the tab bar.
    m_pNotes->setTabChangesFocus(true);
    m_pNotes->installEventFilter(this);
}

bool CPageMemo::eventFilter(QObject* pWatched, QEvent* e)
{
    if (pWatched == m_pNotes && e->type() == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(e);
        // A plain Tab moves focus to the sheet's OK button when FocusSheetOK manages it; otherwise
        // the key goes to the base filter.
        if (pKey->key() == Qt::Key_Tab && pKey->modifiers() == Qt::NoModifier && FocusSheetOK(this))
            return true;
    }
    return CElementPage::eventFilter(pWatched, e);
}

bool CPageMemo::Exchange(CPageDX& dx)
{
    CMemoItems* p = MemoOf(GetItems());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        m_pNotes->setPlainText(p->m_strNotes);
        return true;
    }
    const QString s = m_pNotes->toPlainText();
    // Notes longer than 32767 characters are refused with message 306 and the stored notes stay as
    // they were.
    if (s.size() > 32767) {
        CDdvError e = DdvFail(306);
        return dx.Check(m_pNotes, e);
    }
    p->m_strNotes = s;
    return true;
}

CPageMarker::CPageMarker(QWidget* pParent)
    : CElementPage(0, QStringLiteral("Marker"), pParent)
{
    m_pID = AddEdit(QStringLiteral("Marker &ID:"), 32);
    m_pDescription = AddEdit(QStringLiteral("&Description:"));
}

bool CPageMarker::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CMarkerItems*>(GetItems());
    if (!p)
        return true;
    // The marker ID is checked with both flags set, unlike the markers typed on the branch fields.
    if (!DX_Text(dx, m_pID, p->m_strMarkerID, [](QString& s) { return DDV_Marker(s, true, true); }))
        return false;
    // The description is trimmed and must not be empty; the trimmed text is what gets stored.
    return DX_Text(dx, m_pDescription, p->m_strDescription, [](QString& s) {
        s = s.trimmed();
        return s.isEmpty() ? DdvFail(pagestr::IDS_REQUIRED) : CDdvError {};
    });
}

CPageComment::CPageComment(QWidget* pParent)
    : CElementPage(0, QStringLiteral("Comment"), pParent)
{
    m_pDescription = AddMemo(QStringLiteral("&Description:"));
}

bool CPageComment::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CCommItems*>(GetItems());
    if (!p)
        return true;
    // A comment's description is stored as typed, without any check.
    if (!dx.m_bSave)
        m_pDescription->setPlainText(p->m_strDescription);
    else
        p->m_strDescription = m_pDescription->toPlainText();
    return true;
}
