// The "Test" pages: the type list, the seven layouts of specified values, and the number and rank fields.
#include "designer/pages/TestPages.h"

#include "common/TextPrep.h"
#include "designer/model/DataItems.h"
#include "designer/model/RespItems.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/PageStrings.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTime>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <optional>

namespace {

// The locale the user types and reads numbers and dates in.
QLocale UserLocale()
{
    // Every number and date on these pages is formatted, parsed and reported in the system locale
    // taken here, so the text shown and the text read back use the same separators.
    return QLocale::system();
}

// A function-local static date shared by every test page: empty means the clock decides, and
// CPageTestDate::SetToday fills or clears it.
std::optional<QDate>& FixedToday()
{
    static std::optional<QDate> today;
    return today;
}

// Resolves "CURRENT" date limits: the fixed date when SetToday set one, else the clock's current
// date.
QDate Today()
{
    return FixedToday() ? *FixedToday() : QDate::currentDate();
}

// Accepts what IsTestNumberInput lets through.
class CTestNumberValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Judges the whole text on each edit and never answers Intermediate, so a keystroke that
    // leaves text IsTestNumberInput rejects is refused outright, which emits inputRejected and the
    // beep set up in the constructor.
    State validate(QString& strInput, int&) const override
    {
        return IsTestNumberInput(strInput, UserLocale()) ? Acceptable : Invalid;
    }
};

// Grows the vector so index i exists and returns that element; a negative i is treated as 0. With
// size 1 and i 2 the vector becomes size 3 and the new empty v[2] is returned, so even a read
// through At enlarges a per-language array.
template <class T> T& At(std::vector<T>& v, int i)
{
    const size_t n = static_cast<size_t>(std::max(0, i));
    if (v.size() <= n)
        v.resize(n + 1);
    return v[n];
}

// A current index below 0 (no language selected) falls back to the first language.
int LangOf(const CArrLCIDs& langs)
{
    return std::max(0, langs.GetCurrentIndex());
}

// Item descriptions are rich text; the list rows show them as one plain line with runs of
// whitespace collapsed.
QString PlainOf(const QString& strRich)
{
    return PlainText(strRich, 0).simplified();
}

bool IsNumberRecord(const CRespItems& resp)
{
    return dynamic_cast<const CRespNumberItems*>(&resp) != nullptr;
}

} // namespace

// ---- CTestNumberEdit, CTestRankEdit ----

CTestNumberEdit::CTestNumberEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
    // The validator is parented to the edit, so the edit owns and deletes it.
    setValidator(new CTestNumberValidator(this));
    connect(this, &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
}

void CTestNumberEdit::SetValue(LONG lValue)
{
    // Scales by m_nDecimals, so SetDecimals must come first: 1234 at 2 places shows as "12.34", at
    // 0 places as "1234".
    setText(FormatTestNumber(lValue, m_nDecimals, UserLocale()));
}

CDdvError CTestNumberEdit::GetValue(LONG& lValue) const
{
    return ParseTestNumber(text(), m_nDecimals, UserLocale(), lValue);
}

CTestRankEdit::CTestRankEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
    // Accepts up to four digits or nothing, so a rank cell can never hold a sign, a separator or a
    // rank above 9999.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), this));
    connect(this, &QLineEdit::inputRejected, this, [] { QApplication::beep(); });
}

QWidget* CTestRankDelegate::createEditor(
    QWidget* pParent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only the rank column gets an editor; the code and description cells, though flagged
    // editable, open none.
    if (index.column() != 0)
        return nullptr;
    (void)option;
    return new CTestRankEdit(pParent);
}

// ---- CPageTest ----

CPageTest::CPageTest(UINT nID, QWidget* pParent)
    : CElementPage(nID, QStringLiteral("Test"), pParent)
{
    // Starts empty; Exchange fills it from the record each time the page loads.
    m_pType = AddCombo(QStringLiteral("In test mode, set response to:"), {});
}

CRespItems* CPageTest::Resp() const
{
    // The page may hold a response record directly or a data element that carries one; for
    // anything else there is no record and the page neither loads nor saves values.
    CBlockItems* p = GetItems();
    if (auto* r = dynamic_cast<CRespItems*>(p))
        return r;
    if (auto* d = dynamic_cast<CDataItems*>(p))
        return d->GetResponseItems();
    return nullptr;
}

UINT CPageTest::SelectedType() const
{
    // The combo rows and m_lines are filled from the same vector in the same order, so row i is
    // line i; no selection or a row past the lines gives type 0.
    const int i = m_pType->currentIndex();
    return i >= 0 && static_cast<size_t>(i) < m_lines.size() ? m_lines[static_cast<size_t>(i)].nType : 0;
}

bool CPageTest::Exchange(CPageDX& dx)
{
    // Loading only. The language is selected before the record is read, because the stored test
    // texts and descriptions are picked by the current language index.
    if (!dx.m_bSave) {
        // The language first: the data element selects it in its response records too.
        if (dynamic_cast<CDataItems*>(GetItems()))
            SelectLanguage(GetItems(), LCID());
        else if (CRespItems* r = Resp(); r && LCID() != 0)
            r->Process(LCID());
    }
    // Without a response record there is nothing to load or save, and the exchange succeeds.
    CRespItems* r = Resp();
    if (!r)
        return true;
    if (!dx.m_bSave) {
        // The record corrects its test settings before the type lines are built from it.
        r->CorrectTest();
        m_lines = TestTypeLines(*r);
        // Blocks the combo's signals so that clearing and refilling it does not emit index changes
        // while m_lines and the rows are being rebuilt.
        const QSignalBlocker block(m_pType);
        m_pType->clear();
        for (const TestTypeLine& line : m_lines)
            m_pType->addItem(line.strLabel, line.nType);
        // A stored type that no line shows falls to row 0, the first accepted type.
        m_pType->setCurrentIndex(TestTypeLineOf(m_lines, r->m_nTestType));
        // Resetting the shown type makes the next OnTestResponse treat the selected type as new
        // and refill the value fields from this record.
        m_nShownType = NO_TYPE;
        return true;
    }
    const UINT nType = SelectedType();
    // Only the "specify" type has typed values to check and store; every other type goes through
    // SaveOther.
    if (nType == r->GetSpecifyTestType()) {
        if (!SaveSpecified(dx, *r))
            return false;
    } else if (!SaveOther(dx, *r, nType)) {
        return false;
    }
    // Reached only when the checks passed; a failed check returns false earlier and leaves the
    // stored type unchanged.
    r->m_nTestType = nType;
    return true;
}

// The base accepts every non-specified type without a check; CPageTestCheck overrides it to check
// the value such a type computes.
bool CPageTest::SaveOther(CPageDX& dx, CRespItems& resp, UINT nType)
{
    (void)dx;
    (void)resp;
    (void)nType;
    return true;
}

void CPageTest::UpdateStates()
{
    // Keeps the value fields in step with the type list whenever the page updates its states.
    OnTestResponse();
}

void CPageTest::OnTestResponse()
{
    CRespItems* r = Resp();
    if (!r)
        return;
    const UINT nType = SelectedType();
    // Value fields are editable only for the "specify" type; for other types they show the value
    // the record computes.
    EnableValue(nType == r->GetSpecifyTestType());
    // Only a change of type refills the values, so typing keeps what was typed.
    if (nType != m_nShownType) {
        // Set before ShowValue so the shown type already matches whatever ShowValue fills.
        m_nShownType = nType;
        ShowValue(*r, nType);
    }
}

// ---- type only ----

CPageTestTypeOnly::CPageTestTypeOnly(QWidget* pParent)
    : CPageTest(465, pParent)
{
}

// ---- numbers ----

CPageTestNumberBase::CPageTestNumberBase(QWidget* pParent)
    : CPageTest(467, pParent)
{
    // The number field both shows computed values and takes the specified one.
    m_pValue = new CTestNumberEdit(this);
    m_pValue->setObjectName(QStringLiteral("Specified value:"));
    m_pForm->addRow(QStringLiteral("Specified value:"), m_pValue);
    Watch(m_pValue);
}

void CPageTestNumberBase::ShowValue(CRespItems& resp, UINT nType)
{
    const auto* pNumber = dynamic_cast<const CRespNumberItems*>(&resp);
    // The last SPECIAL_COUNT types of the record are special codes: with 10 types and
    // SPECIAL_COUNT 2, types 8 and 9 are special.
    const bool bSpecial = nType >= resp.GetMaxTestTypes() - SPECIAL_COUNT;
    // Special codes are codes, not scaled values.
    m_pValue->SetDecimals(pNumber && !bSpecial ? pNumber->m_nDecimals : 0);
    // SetValue formats with the decimals just set, so the order of these two calls matters.
    m_pValue->SetValue(resp.CalcTestValue(nType));
}

void CPageTestNumberBase::EnableValue(bool bEnable)
{
    m_pValue->setEnabled(bEnable);
}

bool CPageTestNumberBase::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    // Defaults for records that are not number records: no decimals, and bounds filled below.
    UINT nDecimals = 0;
    LONG lMin = 0;
    LONG lMax = 0;
    // Number records give their decimals and their minimum and maximum already scaled by those
    // decimals, so all three compare as whole numbers.
    if (auto* pNumber = dynamic_cast<CRespNumberItems*>(&resp)) {
        nDecimals = pNumber->m_nDecimals;
        lMin = pNumber->ScaledMin();
        lMax = pNumber->ScaledMax();
    } else {
        // Other records take their bounds from the values they compute for test types 0 and 2.
        lMin = resp.CalcTestValue(0);
        lMax = resp.CalcTestValue(2);
    }
    // Parsing must use the record's decimals whatever ShowValue last set, for example 0 after a
    // special code was shown.
    m_pValue->SetDecimals(nDecimals);
    LONG lValue = 0;
    // A parse error (bad text or too many decimals) stops the save with the field focused by
    // dx.Check.
    if (!dx.Check(m_pValue, m_pValue->GetValue(lValue)))
        return false;
    const auto* pScale = dynamic_cast<const CRespScaleItems*>(&resp);
    // The range applies to every number record but to a scale record only when it has points;
    // other records skip it.
    const bool bHasRange = IsNumberRecord(resp) || (pScale && !pScale->m_arrPoints.empty());
    if (bHasRange && !dx.Check(m_pValue, CheckTestRange(lValue, lMin, lMax, nDecimals, UserLocale())))
        return false;
    // Stored as the whole scaled number, so "12.34" at 2 places is saved as 1234.
    resp.SaveTest(resp.GetSpecifyTestType(), lValue);
    return true;
}

// ---- text and pattern ----

CPageTestTextBase::CPageTestTextBase(QWidget* pParent)
    : CPageTest(468, pParent)
{
    // One line edit serves both text and pattern records.
    m_pValue = AddEdit(QStringLiteral("Specified value:"));
}

void CPageTestTextBase::ShowValue(CRespItems& resp, UINT nType)
{
    // The edit's signals stay blocked while the page puts text there, so nothing connected to them
    // reacts to it.
    const QSignalBlocker block(m_pValue);
    if (nType != resp.GetSpecifyTestType()) {
        // A type other than "specify" shows the record's computed value as plain digits.
        m_pValue->setText(QString::number(resp.CalcTestValue(nType)));
        return;
    }
    if (auto* pText = dynamic_cast<CRespTextItems*>(&resp)) {
        // A maximum length of 0 means no limit and keeps QLineEdit's default of 32767 characters.
        m_pValue->setMaxLength(pText->m_nMaxLength > 0 ? static_cast<int>(pText->m_nMaxLength) : 32767);
        // Each language keeps its own test text; At adds an empty slot for a language not yet
        // stored.
        m_pValue->setText(At(pText->m_arrTestTexts, LangOf(pText->m_arrLCIDs)));
    } else if (auto* pPattern = dynamic_cast<CRespPatternItems*>(&resp)) {
        const QString strFormat = GetTestFormat(pPattern->m_iKind, pPattern->m_strCustom);
        // The field takes no more characters than the pattern has, and at least one even for an
        // empty pattern.
        m_pValue->setMaxLength(std::max<int>(1, static_cast<int>(strFormat.size())));
        const QString& strStored = At(pPattern->m_arrTestTexts, LangOf(pPattern->m_arrLCIDs));
        // An unset value shows the pattern the user is to follow.
        m_strShownFormat = strStored.trimmed().isEmpty() ? strFormat : QString();
        m_pValue->setText(strStored.trimmed().isEmpty() ? strFormat : strStored);
    }
}

void CPageTestTextBase::EnableValue(bool bEnable)
{
    m_pValue->setEnabled(bEnable);
}

bool CPageTestTextBase::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    // The pattern branch trims this; the text branch checks it as typed.
    QString s = m_pValue->text();
    if (auto* pText = dynamic_cast<CRespTextItems*>(&resp)) {
        // A value never given and still not typed: the response keeps having
        // none, as a new one has.
        if (s.isEmpty() && At(pText->m_arrTestTexts, LangOf(pText->m_arrLCIDs)).isEmpty())
            return true;
        // CheckTestText may cut s to the maximum length, so the stored text is the checked one.
        if (!dx.Check(m_pValue,
                CheckTestText(
                    s, pText->m_nMaxLength, pText->m_iAllowBlank != 0, pText->m_iNoSpecialChars != 0)))
            return false;
        At(pText->m_arrTestTexts, LangOf(pText->m_arrLCIDs)) = s;
    } else if (auto* pPattern = dynamic_cast<CRespPatternItems*>(&resp)) {
        // Trimmed so that spaces around the value neither fail the pattern nor hide an untouched
        // pattern.
        s = s.trimmed();
        const QString strFormat = GetTestFormat(pPattern->m_iKind, pPattern->m_strCustom);
        // The pattern shown in place of a value never given is no value: the
        // response keeps having none, as a new one has.
        if (At(pPattern->m_arrTestTexts, LangOf(pPattern->m_arrLCIDs)).trimmed().isEmpty()
            && (s.isEmpty() || s == strFormat.trimmed() || s == m_strShownFormat.trimmed()))
            return true;
        // The full typed length must match the pattern position by position, so "1234" fails
        // "#####".
        if (!dx.Check(m_pValue, CheckTestPattern(s, GetTestFormat(pPattern->m_iKind, pPattern->m_strCustom))))
            return false;
        At(pPattern->m_arrTestTexts, LangOf(pPattern->m_arrLCIDs)) = s;
        // A ZIP code is answered on the keypad as a number, so its test value is kept as one too.
        if (pPattern->m_iKind == PATTERN_ZIP5)
            pPattern->m_lTestValue = s.toInt();
    }
    return true;
}

// ---- check-each ----

CPageTestCheck::CPageTestCheck(QWidget* pParent)
    : CPageTest(469, pParent)
{
    // A checkable list, one row per item of the record in item order.
    m_pItems = new QListWidget(this);
    m_pItems->setObjectName(QStringLiteral("Specified values:"));
    m_pForm->addRow(QStringLiteral("Specified values:"), m_pItems);
    // Loading fills the list with signals blocked, and IsLoading filters the rest, so only user
    // check changes mark the page modified.
    connect(m_pItems, &QListWidget::itemChanged, this, [this] {
        if (!IsLoading())
            SetModified(true);
    });
}

void CPageTestCheck::ShowValue(CRespItems& resp, UINT nType)
{
    auto* pCheck = dynamic_cast<CRespCheckItems*>(&resp);
    if (!pCheck)
        return;
    const bool bSpecial = nType >= resp.GetMaxTestTypes() - SPECIAL_COUNT;
    // Special codes are no item set, so for them every row shows unchecked.
    const DWORD dwItems = bSpecial ? 0 : static_cast<DWORD>(resp.CalcTestValue(nType));
    const int iLang = LangOf(pCheck->m_arrLCIDs);
    const QSignalBlocker block(m_pItems);
    m_pItems->clear();
    for (size_t i = 0; i < pCheck->m_arrItems.size(); ++i) {
        const CCheckItem& item = pCheck->m_arrItems[i];
        // An item with no text in the current language shows an empty row but keeps its place, so
        // row i stays item i.
        const QString strText = static_cast<size_t>(iLang) < item.m_arrLang.size()
            ? PlainOf(item.m_arrLang[static_cast<size_t>(iLang)].strDescription)
            : QString();
        auto* pItem = new QListWidgetItem(strText, m_pItems);
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        // Bit i of the mask is item i, so a mask of 5 (binary 101) checks items 0 and 2; items
        // past the 32nd can never show checked.
        pItem->setCheckState(i < 32 && (dwItems >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    }
}

void CPageTestCheck::EnableValue(bool bEnable)
{
    m_pItems->setEnabled(bEnable);
}

bool CPageTestCheck::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    auto* pCheck = dynamic_cast<CRespCheckItems*>(&resp);
    if (!pCheck)
        return true;
    DWORD dwItems = 0;
    // Rows past the 32nd have no bit and are ignored.
    for (int i = 0; i < m_pItems->count() && i < 32; ++i) {
        if (m_pItems->item(i)->checkState() == Qt::Checked)
            dwItems |= DWORD { 1 } << i;
    }
    // With "none checked" refused, an all-clear mask stops the save here.
    if (!dx.Check(m_pItems, CheckTestChecked(dwItems, pCheck->m_iNoneRefused != 0)))
        return false;
    resp.SaveTest(resp.GetSpecifyTestType(), static_cast<LONG>(dwItems));
    return true;
}

bool CPageTestCheck::SaveOther(CPageDX& dx, CRespItems& resp, UINT nType)
{
    auto* pCheck = dynamic_cast<CRespCheckItems*>(&resp);
    // Special codes carry no item set and pass; other computed types must satisfy the "none
    // checked" rule too.
    if (!pCheck || nType >= resp.GetMaxTestTypes() - SPECIAL_COUNT)
        return true;
    // A computed mask of 0 with "none checked" refused fails, and the error points at the type
    // list, since the type is what the user must change.
    return dx.Check(TypeList(),
        CheckTestChecked(static_cast<DWORD>(resp.CalcTestValue(nType)), pCheck->m_iNoneRefused != 0));
}

// ---- ranking ----

CPageTestRank::CPageTestRank(QWidget* pParent)
    : CPageTest(470, pParent)
{
    // Three columns per item: its rank, its code and its description, as ShowValue fills them.
    m_pItems = new QTreeWidget(this);
    m_pItems->setObjectName(QStringLiteral("Specified values:"));
    m_pItems->setRootIsDecorated(false);
    m_pItems->setHeaderLabels({ teststr::Get(527), teststr::Get(528), teststr::Get(529) });
    m_pItems->setItemDelegate(new CTestRankDelegate(m_pItems));
    // Any trigger opens the editor, so a click or keystroke on a rank cell starts editing it.
    m_pItems->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_pForm->addRow(QStringLiteral("Specified values:"), m_pItems);
    connect(m_pItems, &QTreeWidget::itemChanged, this, [this] {
        if (!IsLoading())
            SetModified(true);
    });
}

void CPageTestRank::ShowValue(CRespItems& resp, UINT nType)
{
    auto* pRank = dynamic_cast<CRespRankItems*>(&resp);
    if (!pRank)
        return;
    const size_t nItems = pRank->m_arrItems.size();
    std::vector<UINT> ranks(nItems, 0);
    if (nType == resp.GetSpecifyTestType()) {
        // The "specify" type reads the stored ranking string; short or unreadable entries become
        // unranked.
        ranks = SplitTestRanks(pRank->m_strTestRanking, nItems);
    } else if (nType < resp.GetMaxTestTypes() - SPECIAL_COUNT) {
        // The maximum or minimum number ranked, in item order.
        const size_t nRanked = static_cast<size_t>(std::max<LONG>(0, resp.CalcTestValue(nType)));
        for (size_t i = 0; i < nItems && i < nRanked; ++i)
            ranks[i] = static_cast<UINT>(i + 1);
    }
    const int iLang = LangOf(pRank->m_arrLCIDs);
    const QSignalBlocker block(m_pItems);
    m_pItems->clear();
    for (size_t i = 0; i < nItems; ++i) {
        const CCheckItem& item = pRank->m_arrItems[i];
        auto* pItem = new QTreeWidgetItem(m_pItems);
        // Rank 0 shows as an empty cell, which ParseRankCell reads back as unranked.
        pItem->setText(0, ranks[i] ? QString::number(ranks[i]) : QString());
        pItem->setText(1, QString::number(item.m_iCode));
        pItem->setText(2,
            static_cast<size_t>(iLang) < item.m_arrLang.size()
                ? PlainOf(item.m_arrLang[static_cast<size_t>(iLang)].strDescription)
                : QString());
        // Without this flag the delegate's editor would never open on the rank cell.
        pItem->setFlags(pItem->flags() | Qt::ItemIsEditable);
    }
}

void CPageTestRank::EnableValue(bool bEnable)
{
    m_pItems->setEnabled(bEnable);
}

bool CPageTestRank::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    auto* pRank = dynamic_cast<CRespRankItems*>(&resp);
    if (!pRank)
        return true;
    std::vector<UINT> ranks;
    for (int i = 0; i < m_pItems->topLevelItemCount(); ++i) {
        UINT nRank = 0;
        // Text ParseRankCell rejects selects the offending row's rank cell before the error is
        // reported there.
        if (!ParseRankCell(m_pItems->topLevelItem(i)->text(0).trimmed(), nRank)) {
            m_pItems->setCurrentItem(m_pItems->topLevelItem(i), 0);
            return dx.Check(m_pItems, DdvFail(pagestr::IDS_PARSE_INT));
        }
        ranks.push_back(nRank);
    }
    UINT nRanked = 0;
    // The highest rank allowed: the item count when every item may be ranked, else the record's
    // maximum.
    const UINT nAllowed
        = RankAllowed(static_cast<UINT>(pRank->m_arrItems.size()), pRank->m_iAllItems, pRank->m_nMaxRank);
    // Duplicates, gaps, ranks above nAllowed and too few ranked items all stop the save; on
    // success nRanked holds the count.
    if (!dx.Check(m_pItems, CheckTestRanks(ranks, nAllowed, pRank->m_nMinRank, nRanked)))
        return false;
    // The ranks go back in item order as text, and the test value holds how many were ranked:
    // ranks 2,1,0 store "2,1,0" and 2.
    pRank->m_strTestRanking = JoinTestRanks(ranks);
    resp.SaveTest(resp.GetSpecifyTestType(), static_cast<LONG>(nRanked));
    return true;
}

// ---- three parts ----

CPageTestParts::CPageTestParts(QWidget* pParent)
    : CPageTest(471, pParent)
{
    // Three label and edit pairs; date, time and span pages relabel, hide and revalidate them.
    auto* pBox = new QGroupBox(QStringLiteral("Specified values"), this);
    pBox->setObjectName(QStringLiteral("Specified values"));
    auto* pLayout = new QFormLayout(pBox);
    for (size_t i = 0; i < m_arrParts.size(); ++i) {
        m_arrLabels[i] = new QLabel(pBox);
        m_arrParts[i] = new QLineEdit(pBox);
        m_arrParts[i]->setObjectName(QStringLiteral("part %1").arg(i));
        // The shared default admits whole numbers 0 to 99999999; subclasses narrow this per part.
        m_arrParts[i]->setValidator(new QIntValidator(0, 99999999, m_arrParts[i]));
        pLayout->addRow(m_arrLabels[i], m_arrParts[i]);
        Watch(m_arrParts[i]);
    }
    m_pForm->addRow(pBox);
}

void CPageTestParts::EnableValue(bool bEnable)
{
    for (QLineEdit* p : m_arrParts)
        p->setEnabled(bEnable);
}

// A label id of 0 hides both the label and its edit; the id is also kept on the edit as its
// "label" property.
void CPageTestParts::SetPart(int i, UINT nLabel)
{
    const size_t n = static_cast<size_t>(i);
    m_arrLabels[n]->setText(nLabel ? teststr::Get(nLabel) + QLatin1Char(':') : QString());
    m_arrLabels[n]->setVisible(nLabel != 0);
    m_arrParts[n]->setVisible(nLabel != 0);
    m_arrParts[n]->setProperty("label", nLabel);
}

void CPageTestParts::SetPartValue(int i, LONG lValue)
{
    // Blocked so that showing a value does not count as the user typing it.
    const QSignalBlocker block(Part(i));
    Part(i)->setText(QString::number(lValue));
}

void CPageTestParts::ClearParts()
{
    for (QLineEdit* p : m_arrParts) {
        const QSignalBlocker block(p);
        p->clear();
    }
}

bool CPageTestParts::GetPart(CPageDX& dx, int i, int& nValue)
{
    nValue = 0;
    // A hidden or blank part reads as 0 without error, so date, time and span checks get 0 for
    // parts the user left out.
    if (Part(i)->isHidden() || Part(i)->text().trimmed().isEmpty())
        return true;
    bool bOK = false;
    nValue = Part(i)->text().trimmed().toInt(&bOK);
    // Text that is no integer reports the parse error on that part and returns false.
    return bOK || dx.Check(Part(i), DdvFail(pagestr::IDS_PARSE_INT));
}

// ---- date ----

CPageTestDate::CPageTestDate(QWidget* pParent)
    : CPageTestParts(pParent)
{
    // Month 1 to 12 and day 1 to 31; the year keeps the base range, and CheckTestDate decides
    // whether the day fits the month.
    Part(1)->setValidator(new QIntValidator(1, 12, Part(1)));
    Part(2)->setValidator(new QIntValidator(1, 31, Part(2)));
}

void CPageTestDate::SetToday(const QDate& today)
{
    // An invalid date clears the fixed one and returns every page to the clock; the static is
    // shared by every test page.
    FixedToday() = today.isValid() ? std::optional<QDate>(today) : std::nullopt;
}

void CPageTestDate::ShowValue(CRespItems& resp, UINT nType)
{
    auto* pDate = dynamic_cast<CRespDateItems*>(&resp);
    if (!pDate)
        return;
    // Part 0 is always shown; with components 0 all three parts show, with 1 the first two, with
    // any other value only part 0.
    SetPart(0, 3005);
    SetPart(1, pDate->m_iComponents <= 1 ? 3006 : 0);
    SetPart(2, pDate->m_iComponents == 0 ? 3007 : 0);
    ClearParts();
    if (nType == resp.GetSpecifyTestType()) {
        for (int i = 0; i < 3; ++i) {
            // A stored 0 is left blank, so an unset year, month or day shows as empty.
            if (pDate->m_arrTest[static_cast<size_t>(i)] != 0)
                SetPartValue(i, static_cast<LONG>(pDate->m_arrTest[static_cast<size_t>(i)]));
        }
        return;
    }
    const LONG lValue = resp.CalcTestValue(nType);
    if (nType >= resp.GetMaxTestTypes() - SPECIAL_COUNT) {
        SetPartValue(0, lValue); // special codes are year codes
        return;
    }
    // No earliest date means no lower bound; no latest date means the last date there is.
    if ((lValue == RESP_LIMIT_NONE || lValue == RESP_LIMIT_TOP) && nType != 2)
        return;
    // Type 2 is resolved as the latest limit and every other type as the earliest, against the
    // same today.
    const QDate date = nType == 2 ? TestLatestDate(lValue, Today()) : TestEarliestDate(lValue, Today());
    SetPartValue(0, date.year());
    SetPartValue(1, date.month());
    SetPartValue(2, date.day());
}

bool CPageTestDate::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    auto* pDate = dynamic_cast<CRespDateItems*>(&resp);
    if (!pDate)
        return true;
    std::array<int, 3> parts {};
    for (int i = 0; i < 3; ++i) {
        if (!GetPart(dx, i, parts[static_cast<size_t>(i)]))
            return false;
    }
    const CDdvError e = CheckTestDate(parts[0], parts[1], parts[2], pDate->m_iComponents, pDate->m_lEarliest,
        pDate->m_lLatest, Today(), UserLocale());
    // An invalid date with a full year (100 or more) points at the month part, since the month or
    // day is at fault; otherwise the year part gets the focus, for any error.
    if (!dx.Check(Part(e.nId == teststr::IDS_NOT_DATE && parts[0] >= 100 ? 1 : 0), e))
        return false;
    // A missing month or day is stored as the 1 it counts as.
    pDate->m_arrTest = { static_cast<UINT>(parts[0]), static_cast<UINT>(std::max(1, parts[1])),
        static_cast<UINT>(std::max(1, parts[2])) };
    return true;
}

// ---- time ----

CPageTestTime::CPageTestTime(QWidget* pParent)
    : CPageTestParts(pParent)
{
    // Hours 0 to 23, minutes and seconds 0 to 59, so only the range limits are left to
    // CheckTestTime.
    Part(0)->setValidator(new QIntValidator(0, 23, Part(0)));
    Part(1)->setValidator(new QIntValidator(0, 59, Part(1)));
    Part(2)->setValidator(new QIntValidator(0, 59, Part(2)));
}

void CPageTestTime::ShowValue(CRespItems& resp, UINT nType)
{
    auto* pTime = dynamic_cast<CRespTimeItems*>(&resp);
    if (!pTime)
        return;
    // As on the date page, the components value decides whether parts 1 and 2 show.
    SetPart(0, 3011);
    SetPart(1, pTime->m_iComponents <= 1 ? 3015 : 0);
    SetPart(2, pTime->m_iComponents == 0 ? 3016 : 0);
    ClearParts();
    if (nType == resp.GetSpecifyTestType()) {
        for (int i = 0; i < 3; ++i)
            SetPartValue(i, pTime->m_arrTest[static_cast<size_t>(i)]);
        return;
    }
    LONG lValue = resp.CalcTestValue(nType);
    if (nType >= resp.GetMaxTestTypes() - SPECIAL_COUNT) {
        SetPartValue(0, lValue); // special codes are hour codes
        return;
    }
    // An unset limit shows blank fields.
    if (lValue == RESP_LIMIT_NONE || lValue == RESP_LIMIT_TOP)
        return;
    // A "now" limit shows the clock's current time of day in seconds.
    if (lValue == RESP_LIMIT_NOW || lValue == RESP_LIMIT_TODAY)
        lValue = QTime::currentTime().msecsSinceStartOfDay() / 1000;
    // Splits seconds of the day: 45296 shows as 12, 34 and 56.
    SetPartValue(0, lValue / 3600);
    SetPartValue(1, lValue / 60 % 60);
    SetPartValue(2, lValue % 60);
}

bool CPageTestTime::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    auto* pTime = dynamic_cast<CRespTimeItems*>(&resp);
    if (!pTime)
        return true;
    std::array<int, 3> parts {};
    for (int i = 0; i < 3; ++i) {
        if (!GetPart(dx, i, parts[static_cast<size_t>(i)]))
            return false;
    }
    // Errors point at the hour part; the current time is passed for limits set to "CURRENT".
    if (!dx.Check(Part(0),
            CheckTestTime(parts[0], parts[1], parts[2], pTime->m_lEarliest, pTime->m_lLatest,
                QTime::currentTime().msecsSinceStartOfDay() / 1000, UserLocale())))
        return false;
    // Hidden parts are stored as the 0 GetPart gave them.
    pTime->m_arrTest = parts;
    return true;
}

// ---- time span ----

namespace {

// Field order of a span's components: the unit and its label.
struct SpanField
{
    // One of the SPAN_ unit values.
    int iUnit;
    UINT nLabel;
};
// Table order is the order of the part fields, and also which units win when more than three are
// switched on.
constexpr std::array<SpanField, 7> kSpanFields
    = { { { SPAN_YEARS, 3008 }, { SPAN_MONTHS, 3009 }, { SPAN_WEEKS, 3057 }, { SPAN_DAYS, 3010 },
        { SPAN_HOURS, 3014 }, { SPAN_MINUTES, 3015 }, { SPAN_SECONDS, 3016 } } };

// Which setting switches a unit on: years and months by their own components, weeks by a separate
// flag, the rest by the component one below the unit's value.
bool SpanUnitChecked(const CRespSpanItems& span, int iUnit)
{
    switch (iUnit) {
    case SPAN_YEARS:
        return span.m_arrComponents[0] != 0;
    case SPAN_MONTHS:
        return span.m_arrComponents[1] != 0;
    case SPAN_WEEKS:
        return span.m_iWeeks != 0;
    default:
        // days ... seconds follow months in the component array
        return span.m_arrComponents[static_cast<size_t>(iUnit - 1)] != 0;
    }
}

// A unit missing from the table gives label 0, which hides its part.
UINT SpanLabel(int iUnit)
{
    for (const SpanField& f : kSpanFields) {
        if (f.iUnit == iUnit)
            return f.nLabel;
    }
    return 0;
}

} // namespace

CPageTestSpan::CPageTestSpan(QWidget* pParent)
    : CPageTestParts(pParent)
{
}

// Only three part fields exist, so at most the first three switched-on units in table order are
// used: with months, days, hours and minutes on, minutes get no field.
std::vector<int> CPageTestSpan::Units(const CRespItems& resp) const
{
    std::vector<int> units;
    if (const auto* pSpan = dynamic_cast<const CRespSpanItems*>(&resp)) {
        for (const SpanField& f : kSpanFields) {
            if (units.size() < 3 && SpanUnitChecked(*pSpan, f.iUnit))
                units.push_back(f.iUnit);
        }
    }
    return units;
}

void CPageTestSpan::ShowValue(CRespItems& resp, UINT nType)
{
    auto* pSpan = dynamic_cast<CRespSpanItems*>(&resp);
    if (!pSpan)
        return;
    const std::vector<int> units = Units(resp);
    // Unused parts get label 0 and are hidden.
    for (int i = 0; i < 3; ++i)
        SetPart(i, static_cast<size_t>(i) < units.size() ? SpanLabel(units[static_cast<size_t>(i)]) : 0);
    ClearParts();
    // With no unit switched on every part is hidden and there is nothing to show.
    if (units.empty())
        return;
    if (nType == resp.GetSpecifyTestType()) {
        for (size_t i = 0; i < units.size(); ++i)
            SetPartValue(static_cast<int>(i), pSpan->m_arrTest[i]);
        return;
    }
    // The value stands in the result unit's field, or in the first one.
    const auto it = std::find(units.begin(), units.end(), pSpan->m_iUnit);
    const int iAt = it == units.end() ? 0 : static_cast<int>(it - units.begin());
    // The other fields show 0, so the parts read as that single value in one unit.
    for (size_t i = 0; i < units.size(); ++i)
        SetPartValue(static_cast<int>(i), 0);
    SetPartValue(iAt, resp.CalcTestValue(nType));
}

bool CPageTestSpan::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    auto* pSpan = dynamic_cast<CRespSpanItems*>(&resp);
    if (!pSpan)
        return true;
    const std::vector<int> units = Units(resp);
    std::vector<std::pair<int, LONG>> parts;
    // Each shown part is read with its unit; parts past the units stay 0.
    std::array<int, 3> values {};
    for (size_t i = 0; i < units.size(); ++i) {
        if (!GetPart(dx, static_cast<int>(i), values[i]))
            return false;
        parts.emplace_back(units[i], values[i]);
    }
    // The parts are converted into one total in the record's result unit before the range check.
    const LONG lTotal = TestSpanTotal(parts, pSpan->m_iUnit);
    // The range is checked on that total with no decimals, and errors point at the first part.
    if (!dx.Check(Part(0), CheckTestRange(lTotal, pSpan->m_lMin, pSpan->m_lMax, 0, UserLocale())))
        return false;
    // Both the separate parts and their total are kept: the parts for showing again, the total as
    // the test value.
    pSpan->m_arrTest = values;
    resp.SaveTest(resp.GetSpecifyTestType(), lTotal);
    return true;
}

// ---- pick-one ----

CPageTestPickOne::CPageTestPickOne(QWidget* pParent)
    : CPageTest(474, pParent)
{
    // One row per code; single selection, so exactly one code or none is chosen.
    m_pCodes = new QListWidget(this);
    m_pCodes->setObjectName(QStringLiteral("Specified values:"));
    m_pCodes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pForm->addRow(QStringLiteral("Specified values:"), m_pCodes);
    // Row changes while loading are filtered out by IsLoading, so only a user's pick marks the
    // page modified.
    connect(m_pCodes, &QListWidget::currentRowChanged, this, [this] {
        if (!IsLoading())
            SetModified(true);
    });
}

void CPageTestPickOne::ShowValue(CRespItems& resp, UINT nType)
{
    auto* pPick = dynamic_cast<CRespPickOneItems*>(&resp);
    if (!pPick)
        return;
    const int iLang = LangOf(pPick->m_arrLCIDs);
    // The code the selected type computes, matched against each row below.
    const LONG lCode = resp.CalcTestValue(nType);
    const QSignalBlocker block(m_pCodes);
    m_pCodes->clear();
    for (const CCodeItem& item : pPick->m_arrCodes) {
        const QString strDescription = static_cast<size_t>(iLang) < item.m_arrLang.size()
            ? PlainOf(item.m_arrLang[static_cast<size_t>(iLang)].strDescription)
            : QString();
        // The row text is the code, a tab and the description in the current language.
        auto* pItem
            = new QListWidgetItem(QStringLiteral("%1\t%2").arg(item.m_iCode).arg(strDescription), m_pCodes);
        // The code itself is kept on the row, so saving does not depend on parsing the row text.
        pItem->setData(Qt::UserRole, item.m_iCode);
        // A special code selects no row even if some item has the same code.
        if (item.m_iCode == lCode && nType < resp.GetMaxTestTypes() - SPECIAL_COUNT) {
            m_pCodes->setCurrentItem(pItem);
            m_pCodes->scrollToItem(pItem);
        }
    }
}

void CPageTestPickOne::EnableValue(bool bEnable)
{
    m_pCodes->setEnabled(bEnable);
}

bool CPageTestPickOne::SaveSpecified(CPageDX& dx, CRespItems& resp)
{
    QListWidgetItem* pItem = m_pCodes->currentItem();
    // With no row chosen, the save stops with the required-value error on the list.
    if (!pItem)
        return dx.Check(m_pCodes, DdvFail(pagestr::IDS_REQUIRED));
    resp.SaveTest(resp.GetSpecifyTestType(), pItem->data(Qt::UserRole).toInt());
    return true;
}

// ---- the page maker ----

CBlockPage* MakeTestPage(const QString& strClass, QWidget* pParent)
{
    using Maker = std::function<CBlockPage*(QWidget*)>;
    // Built once on first call; maps a page class name to a maker of that page.
    static const std::map<QString, Maker> makers = {
        { QStringLiteral("CPageTestYesNo"), [](QWidget* p) { return new CPageTestYesNo(p); } },
        { QStringLiteral("CPageTestGender"), [](QWidget* p) { return new CPageTestGender(p); } },
        { QStringLiteral("CPageTestNumber"), [](QWidget* p) { return new CPageTestNumber(p); } },
        { QStringLiteral("CPageTestMoney"), [](QWidget* p) { return new CPageTestMoney(p); } },
        { QStringLiteral("CPageTestScale"), [](QWidget* p) { return new CPageTestScale(p); } },
        { QStringLiteral("CPageTestText"), [](QWidget* p) { return new CPageTestText(p); } },
        { QStringLiteral("CPageTestPattern"), [](QWidget* p) { return new CPageTestPattern(p); } },
        { QStringLiteral("CPageTestCheck"), [](QWidget* p) { return new CPageTestCheck(p); } },
        { QStringLiteral("CPageTestRank"), [](QWidget* p) { return new CPageTestRank(p); } },
        { QStringLiteral("CPageTestDate"), [](QWidget* p) { return new CPageTestDate(p); } },
        { QStringLiteral("CPageTestTime"), [](QWidget* p) { return new CPageTestTime(p); } },
        { QStringLiteral("CPageTestSpan"), [](QWidget* p) { return new CPageTestSpan(p); } },
        { QStringLiteral("CPageTestPickOne"), [](QWidget* p) { return new CPageTestPickOne(p); } },
    };
    const auto it = makers.find(strClass);
    // Class names not in the map give no page.
    return it == makers.end() ? nullptr : it->second(pParent);
}
