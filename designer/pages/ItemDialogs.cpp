// The item dialogs: each moves one list entry's fields of the current language to its controls and back.
#include "designer/pages/ItemDialogs.h"

#include "common/TextPrep.h"
#include "designer/model/TextLocation.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/FindReplace.h"
#include "interview/ui/WindowMessage.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The width of a caption box that wraps its text instead of shrinking it.
constexpr int kWrappedCaptionWidth = 260;

// Removes every '&' and trims, so "&Code Value:" becomes "Code Value:". The result names both the
// field and its caption, which keeps the names that SetSelection and FieldControl look up in step.
QString Bare(QString s)
{
    s.remove(QLatin1Char('&'));
    return s.trimmed();
}

// Returns the entry for language i and grows the vector with default entries when it is too short.
// A negative index is treated as 0. For example, with two entries and i = 3 the vector is resized
// to 4. The reference stays valid only until the vector is next resized.
template <class T> T& LangAt(std::vector<T>& v, int i)
{
    const size_t n = static_cast<size_t>(std::max(0, i));
    if (n >= v.size())
        v.resize(n + 1);
    return v[n];
}

// On load the spin box shows the field, and the box clamps it to its range. On save the field
// takes the box's value.
void DX_Spin(CPageDX& dx, QSpinBox* p, int& iField)
{
    if (dx.m_bSave)
        iField = p->value();
    else
        p->setValue(iField);
}

// A changed description or button text dates the language's texts: the audio
// script marks the item new and renaming sees that its text changed.
template <class Lang> void DateText(CPageDX& dx, const Lang& before, Lang& lang, UINT nNow)
{
    // This runs only on save and only when the description or the button text differs from the
    // copy taken before the exchange. Callers therefore run it after both texts have been
    // exchanged.
    if (dx.m_bSave && (lang.strDescription != before.strDescription || lang.strButton != before.strButton))
        lang.nTextVersion = nNow;
}

// The item's audio name; a changed one takes the version now.
template <class Item> bool DX_ItemAudio(CPageDX& dx, QLineEdit* pAudio, Item& item, UINT nNow)
{
    // The name is captured before DX_Text overwrites it. A refused name returns false with the
    // field and its version untouched, and an unchanged name keeps its old version.
    const QString strBefore = item.m_strAudio;
    if (!DX_Text(dx, pAudio, item.m_strAudio, [](QString& s) { return DDV_FileName(s, false); }))
        return false;
    if (dx.m_bSave && item.m_strAudio != strBefore)
        item.m_nAudioVersion = nNow;
    return true;
}

} // namespace

CDlgItem::CDlgItem(UINT nID, const QString& strCaption, QWidget* pParent)
    : QDialog(pParent)
    , m_nID(nID)
{
    setWindowTitle(strCaption);
    setObjectName(QStringLiteral("CDlgItem%1").arg(nID));
    m_pForm = new QFormLayout(this);
}

// The derived constructors call this after they have added their fields, so the virtual Exchange
// reaches their override. The buttons are added last so they sit below the fields.
void CDlgItem::Load()
{
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_pForm->addRow(pButtons);
    CPageDX dx(false);
    Exchange(dx);
}

// A refused value leaves the dialog open. CPageDX::Check has already shown the message and focused
// the control.
void CDlgItem::accept()
{
    CPageDX dx(true);
    if (Exchange(dx))
        QDialog::accept();
}

void CDlgItem::keyPressEvent(QKeyEvent* e)
{
    // Plain F3 rejects the dialog before posting, and Shift+F3 leaves it open. The message is
    // posted, not sent, so the main window handles it from its event loop after this handler has
    // returned.
    if (e->key() == Qt::Key_F3) {
        const bool bReplace = e->modifiers() & Qt::ShiftModifier;
        if (!bReplace)
            reject();
        QCoreApplication::postEvent(CWindowMessage::MainWindowFor(this),
            new CWindowMessage(bReplace ? UM_PAGE_REPLACE : UM_PAGE_FINDREPEAT));
        return;
    }
    QDialog::keyPressEvent(e);
}

bool CDlgItem::SetSelection(const QString& strCtrl, int iFirst, int iLast)
{
    // Returns false when no child has that name or when the child is neither a line edit nor a
    // text edit. QLineEdit::setSelection takes a start and a length, so the length here is iLast -
    // iFirst.
    QWidget* pCtrl = findChild<QWidget*>(strCtrl);
    if (auto* pEdit = qobject_cast<QLineEdit*>(pCtrl)) {
        pEdit->setFocus();
        pEdit->setSelection(iFirst, iLast - iFirst);
        return true;
    }
    if (auto* pRich = qobject_cast<QTextEdit*>(pCtrl)) {
        pRich->setFocus();
        // Find counts the stored text's plain characters; the field shows its breaks as characters too.
        const QString strShown = pRich->document()->toRawText();
        // For a rich field both ends pass through ShownPosition with the shown text and the plain
        // text of the stored RTF. The end is converted as its last character (iLast - 1) and then
        // moved one past it. An empty range skips the conversion.
        if (auto* pField = qobject_cast<CRichField*>(pRich); pField && iLast > iFirst) {
            const QString strPlain = PlainText(pField->GetRtf(), 0);
            iLast = ShownPosition(strShown, strPlain, iLast - 1) + 1;
            iFirst = ShownPosition(strShown, strPlain, iFirst);
        }
        // Both ends are clamped to the shown text's length so setPosition never gets a position
        // past the document.
        iFirst = std::min(iFirst, static_cast<int>(strShown.size()));
        iLast = std::min(iLast, static_cast<int>(strShown.size()));
        QTextCursor cursor(pRich->document());
        cursor.setPosition(iFirst);
        cursor.setPosition(iLast, QTextCursor::KeepAnchor);
        pRich->setTextCursor(cursor);
        return true;
    }
    return false;
}

QLabel* CDlgItem::AddCaption(const QString& strLabel, QWidget* pBuddy)
{
    // The caption's object name adds a "caption:" prefix, so a lookup by the field's bare name
    // finds the field and not its label.
    if (!m_bFitCaptions) {
        auto* p = new QLabel(strLabel, this);
        p->setObjectName(QStringLiteral("caption:") + Bare(strLabel));
        p->setWordWrap(true);
        p->setBuddy(pBuddy);
        // Wide enough that a long caption takes two lines of the dialog's font.
        p->setFixedWidth(kWrappedCaptionWidth);
        // The minimum height is the wrapped text's height at the fixed width, so the form row
        // never clips a second line.
        p->setMinimumHeight(p->heightForWidth(kWrappedCaptionWidth));
        return p;
    }
    // The caption's box is fixed, as in the dialog's layout; a long caption (or a large
    // language font) shrinks instead of pushing the fields aside.
    auto* p = new CFitCaption(this);
    p->setObjectName(QStringLiteral("caption:") + Bare(strLabel));
    // The size is fixed before SetCaption because the font is fitted to the label's contents
    // rectangle. The box is two lines of the starting font plus 2 pixels high.
    p->setFixedSize(CAPTION_WIDTH, 2 * p->fontMetrics().height() + 2);
    p->setBuddy(pBuddy);
    p->SetCaption(strLabel);
    return p;
}

QLineEdit* CDlgItem::AddEdit(const QString& strLabel, int nMaxLength)
{
    auto* p = new QLineEdit(this);
    p->setObjectName(Bare(strLabel));
    if (nMaxLength > 0)
        p->setMaxLength(nMaxLength);
    m_pForm->addRow(AddCaption(strLabel, p), p);
    return p;
}

QSpinBox* CDlgItem::AddSpin(const QString& strLabel, int nMin, int nMax)
{
    auto* p = new QSpinBox(this);
    p->setObjectName(Bare(strLabel));
    p->setRange(nMin, nMax);
    m_pForm->addRow(AddCaption(strLabel, p), p);
    return p;
}

CRichField* CDlgItem::AddRich(const QString& strLabel)
{
    auto* p = new CRichField(this);
    p->setObjectName(Bare(strLabel));
    p->setMinimumHeight(60);
    m_pForm->addRow(AddCaption(strLabel, p), p);
    return p;
}

// ---- CDlgCode ----

CDlgCode::CDlgCode(CCodeItem& item, int iLang, QWidget* pParent)
    : CDlgItem(185, QStringLiteral("Code Item"), pParent)
    , m_item(item)
    , m_iLang(iLang)
{
    m_pCode = AddSpin(QStringLiteral("&Code Value:"), 0, 99999);
    m_pDescription = AddRich(QStringLiteral("&Description (and Value Label):"));
    m_pButton = AddEdit(QStringLiteral("&Button Text (optional):"), 16);
    m_pButtonFile = AddEdit(QStringLiteral("Button &File:"), 7);
    m_pKey = AddEdit(QStringLiteral("&Key:"), 1);
    m_pAudio = AddEdit(QStringLiteral("&Audio File:"));
    Load();
}

bool CDlgCode::Exchange(CPageDX& dx)
{
    // The language entry is copied before any field moves, so DateText can compare against the old
    // texts.
    CCodeItem::Lang& lang = LangAt(m_item.m_arrLang, m_iLang);
    const CCodeItem::Lang before = lang;
    DX_Spin(dx, m_pCode, m_item.m_iCode);
    if (!DX_Rich(dx, m_pDescription, lang.strDescription))
        return false;
    DX_Text(dx, m_pButton, lang.strButton);
    DateText(dx, before, lang, m_nVersion);
    DX_Text(dx, m_pButtonFile, lang.strButtonFile);
    // The keys hold one character per language.
    const QString strShown
        = m_iLang < m_item.m_strKeys.size() ? QString(m_item.m_strKeys[m_iLang]).trimmed() : QString();
    QString strKey = strShown;
    DX_Text(dx, m_pKey, strKey);
    // The string is padded only when the key actually changed, so unedited languages never grow
    // it. For example, keys "AB" with language 3 and key "x" become "AB  " and then "AB x". A
    // cleared key stores a space.
    if (dx.m_bSave && strKey != strShown) {
        while (m_item.m_strKeys.size() <= m_iLang)
            m_item.m_strKeys += QLatin1Char(' ');
        m_item.m_strKeys[m_iLang] = strKey.isEmpty() ? QLatin1Char(' ') : strKey[0];
    }
    return DX_ItemAudio(dx, m_pAudio, m_item, m_nVersion);
}

// ---- CDlgCheck, CDlgRank ----

CDlgCheck::CDlgCheck(CCheckItem& item, int iLang, QWidget* pParent, bool bRank)
    : CDlgItem(188, bRank ? QStringLiteral("Rank Item") : QStringLiteral("Check Item"), pParent)
    , m_item(item)
    , m_iLang(iLang)
{
    m_pSuffix = AddEdit(QStringLiteral("&Variable Name Suffix:"), 1);
    m_pDescription = AddRich(QStringLiteral("&Description (and Variable Label):"));
    m_pButton = AddEdit(QStringLiteral("&Button Text (optional):"), 7);
    m_pAudio = AddEdit(QStringLiteral("&Audio File:"));
    Load();
}

bool CDlgCheck::Exchange(CPageDX& dx)
{
    CCheckItem::Lang& lang = LangAt(m_item.m_arrLang, m_iLang);
    const CCheckItem::Lang before = lang;
    // The suffix is kept in the low 16 bits of the code. A code whose low 16 bits are zero shows
    // an empty suffix.
    QString strSuffix = (m_item.m_iCode & 0xFFFF) ? QString(m_item.GetSuffix()) : QString();
    if (!DX_Text(dx, m_pSuffix, strSuffix, [](QString& s) { return DDV_CatSuffix(s); }))
        return false;
    // The bits above the low 16 are kept. For example, 0x30041 saved with suffix 'C' (0x43)
    // becomes 0x30043.
    if (dx.m_bSave)
        m_item.m_iCode = (m_item.m_iCode & ~0xFFFF) | strSuffix[0].unicode();
    if (!DX_Rich(dx, m_pDescription, lang.strDescription))
        return false;
    DX_Text(dx, m_pButton, lang.strButton);
    DateText(dx, before, lang, m_nVersion);
    return DX_ItemAudio(dx, m_pAudio, m_item, m_nVersion);
}

// ---- CDlgScale ----

CDlgScale::CDlgScale(CCodeItem& item, int iLang, QWidget* pParent)
    : CDlgItem(239, QStringLiteral("Scale Item"), pParent)
    , m_item(item)
    , m_iLang(iLang)
{
    m_pValue = AddSpin(QStringLiteral("&Point Value:"), -999, 999);
    m_pDescription = AddRich(QStringLiteral("&Description (and Value Label):"));
    m_pScaleText = AddEdit(QStringLiteral("&ScaleText (optional):"), 16);
    Load();
}

bool CDlgScale::Exchange(CPageDX& dx)
{
    CCodeItem::Lang& lang = LangAt(m_item.m_arrLang, m_iLang);
    const CCodeItem::Lang before = lang;
    // The point value is stored in the same code field that a code item uses.
    DX_Spin(dx, m_pValue, m_item.m_iCode);
    if (!DX_Rich(dx, m_pDescription, lang.strDescription))
        return false;
    // The scale text is kept as the language's button text, so DateText dates a changed scale text
    // just as it dates a changed button text.
    DX_Text(dx, m_pScaleText, lang.strButton);
    DateText(dx, before, lang, m_nVersion);
    return true;
}

// ---- CDlgTableCat ----

namespace {

const char kCatLabel[] = "Category &Label for printed table (and &&LBL text substitute):";
const char kCatText[] = "&Text (&&TXT) substitute (for question/information text):";
const char kCatAlt[] = "&Alternate (&&ALT) substitute (for question/information text):";

} // namespace

// Each name is Bare of the label that the constructor passes to AddEdit, which is exactly the
// object name that AddEdit gives the field. For example, TFC_TABLE_TEXT yields "Text (TXT)
// substitute (for question/information text):", which SetSelection can then find.
QString CDlgTableCat::FieldControl(int iCtrl)
{
    switch (iCtrl) {
    case TFC_TABLE_LABEL:
        return Bare(QString::fromUtf8(kCatLabel));
    case TFC_TABLE_TEXT:
        return Bare(QString::fromUtf8(kCatText));
    case TFC_TABLE_ALT:
        return Bare(QString::fromUtf8(kCatAlt));
    default:
        return QString();
    }
}

CDlgTableCat::CDlgTableCat(CTableItem& item, int iLang, QWidget* pParent)
    : CDlgItem(214, QStringLiteral("Table Category"), pParent)
    , m_item(item)
    , m_iLang(iLang)
{
    // Its captions are long: shrunk to the usual boxes they would be too small to read.
    m_bFitCaptions = false;
    m_pSuffix = AddEdit(QStringLiteral("&Category (&&C) Suffix (for variable name):"), 1);
    m_pLabel = AddEdit(QString::fromUtf8(kCatLabel), 255);
    m_pText = AddEdit(QString::fromUtf8(kCatText), 255);
    m_pAlt = AddEdit(QString::fromUtf8(kCatAlt), 255);
    Load();
}

bool CDlgTableCat::Exchange(CPageDX& dx)
{
    CTableItem::Lang& lang = LangAt(m_item.m_arrLang, m_iLang);
    // A null suffix character shows as an empty box.
    QString strSuffix = m_item.m_chSuffix.isNull() ? QString() : QString(m_item.m_chSuffix);
    if (!DX_Text(dx, m_pSuffix, strSuffix, [](QString& s) { return DDV_CatSuffix(s); }))
        return false;
    if (dx.m_bSave)
        m_item.m_chSuffix = strSuffix[0];
    DX_Text(dx, m_pLabel, lang.strLabel);
    DX_Text(dx, m_pText, lang.strText);
    DX_Text(dx, m_pAlt, lang.strAlt);
    return true;
}
