// The element pages' shared exchange, rich-text field and control builders.
#include "designer/pages/PageBase.h"

#include "designer/pages/RichReduce.h"

#include "designer/model/VekDoc.h"
#include "designer/shell/VekViews.h"
#include "interview/ui/VekHelp.h"
#include "platform/Prompt.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "platform/ui/Rtf.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Removes every '&' and trims, so "&Audio File:" names its control "Audio File:".
QString StripMnemonic(QString s)
{
    s.remove(QLatin1Char('&'));
    return s.trimmed();
}

} // namespace

void ShowDdvMessage(const CDdvError& e)
{
    // A plain warning is used when the error has no help topic, or when the current prompt is not
    // a message-box prompt.
    if (e.nHelp == 0 || !dynamic_cast<platform::MessageBoxPrompt*>(&platform::prompt())) {
        platform::prompt().Show(e.strText, platform::Icon::Warning);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), e.strText,
        QMessageBox::Ok | QMessageBox::Help, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    const CVekHelp help;
    // Each press of Help shows the topic and opens the box again. Only OK or Escape ends the loop.
    while (box.exec() == QMessageBox::Help)
        help.ShowTopic(HELP_PROMPT_BASE + static_cast<int>(e.nHelp));
}

bool CPageDX::Check(QWidget* pCtrl, const CDdvError& e)
{
    // Loads and passing checks return true and show nothing.
    if (!m_bSave || !e.Failed())
        return true;
    ShowDdvMessage(e);
    if (pCtrl) {
        // A refused line edit gets focus with its whole text selected, so the user can retype it
        // at once. The false return stops the caller's exchange.
        pCtrl->setFocus(Qt::OtherFocusReason);
        if (auto* pEdit = qobject_cast<QLineEdit*>(pCtrl))
            pEdit->selectAll();
    }
    return false;
}

// ---- CRichField ----

CRichField::CRichField(QWidget* pParent)
    : QTextEdit(pParent)
{
    // Pasted or dropped rich text comes in as plain text. Any change to the text marks the field
    // edited, so SetRtf blocks signals while it loads.
    setAcceptRichText(false);
    connect(this, &QTextEdit::textChanged, this, [this] { m_bEdited = true; });
}

void CRichField::SetRtf(const QString& strRtf)
{
    const QSignalBlocker block(this);
    // The exact input is kept so GetRtf can return it unchanged when the user does not edit.
    m_strLoaded = strRtf;
    // There are three cases. A full document such as "{\rtf1 ...}" is read as it is. A reduced
    // body such as "\b bold\b0" is wrapped in a minimal header first. Text with no backslash or
    // brace is set as plain text.
    if (strRtf.startsWith(QLatin1String("{\\rtf"))) {
        platform::rtf::Read(QStringView(strRtf), document());
    } else if (strRtf.contains(u'\\') || strRtf.contains(u'{') || strRtf.contains(u'}')) {
        // A stored body: the editor reads it inside a document of its own.
        const QString strDoc = QStringLiteral("{\\rtf1\\ansi\\deff0 ") + strRtf + QStringLiteral("}");
        platform::rtf::Read(QStringView(strDoc), document());
    } else {
        setPlainText(strRtf);
    }
    m_bEdited = false;
}

void CRichField::SetPlainLoaded(const QString& strText)
{
    const QSignalBlocker block(this);
    setPlainText(strText);
    m_bEdited = false;
}

QString CRichField::GetRtf() const
{
    // An unedited field returns what was loaded, byte for byte, so opening and closing a page does
    // not rewrite the stored text.
    if (!m_bEdited)
        return m_strLoaded;
    // An edited field that holds only whitespace is stored as an empty string.
    if (document()->isEmpty() || toPlainText().trimmed().isEmpty())
        return QString();
    // Records keep the body of the text, without the document's header and its
    // font, colour and style tables: what a text shows, not how this editor wrote it.
    return ReduceRtf(QString::fromLatin1(platform::rtf::Write(*document())));
}

// ---- fitting captions ----

int FitPointSize(const QFont& font, const QString& strText, const QSize& box, int nMinPoints)
{
    QFont f(font);
    // A font set in pixels reports -1 for its point size, so QFontInfo supplies the size it
    // actually resolves to.
    int nPoints = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    // Each size from the starting one down is tried, and the first size whose wrapped text fits
    // the box in both width and height is returned. The tall measuring rectangle lets the height
    // come out as the text needs. When nothing fits, or the start is already at or below
    // nMinPoints, the result is nMinPoints.
    for (; nPoints > nMinPoints; --nPoints) {
        f.setPointSize(nPoints);
        const QRect r = QFontMetrics(f).boundingRect(
            QRect(0, 0, std::max(1, box.width()), 1 << 20), Qt::TextWordWrap, strText);
        if (r.width() <= box.width() && r.height() <= box.height())
            return nPoints;
    }
    return nMinPoints;
}

void SizeFontToRect(QWidget* pCtrl, const QFont& baseFont, const QString& strText)
{
    QFont f(baseFont);
    // The fit always starts from baseFont, not from the control's current font, so repeated calls
    // never shrink it further.
    f.setPointSize(FitPointSize(baseFont, strText, pCtrl->contentsRect().size()));
    pCtrl->setFont(f);
}

CFitCaption::CFitCaption(QWidget* pParent)
    : QLabel(pParent)
    , m_baseFont(font())
{
    setWordWrap(true);
}

void CFitCaption::SetCaption(const QString& strText)
{
    setText(strText);
    SizeFontToRect(this, m_baseFont, strText);
}

void CFitCaption::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    // A new size refits the current text, since the right font size depends on the box.
    SizeFontToRect(this, m_baseFont, text());
}

// ---- CElementPage ----

CElementPage::CElementPage(UINT nID, const QString& strCaption, QWidget* pParent)
    : CBlockPageExtra(nID, strCaption, pParent)
{
    auto* pOuter = new QVBoxLayout(this);
    m_pForm = new QFormLayout;
    pOuter->addLayout(m_pForm);
    // The stretch keeps the form at the top of the page.
    pOuter->addStretch(1);
}

bool CElementPage::DoItemExchange(bool bSave)
{
    // A page with no items takes no part in the exchange and reports success.
    if (!GetItems())
        return true;
    // While m_bLoading is set, the change signals that loading triggers through Watch do not mark
    // the page modified. Fonts are set before the exchange, and UpdateStates runs only after a
    // load.
    m_bLoading = !bSave;
    if (!bSave)
        SetTextFonts();
    CPageDX dx(bSave);
    const bool bOK = Exchange(dx);
    if (!bSave)
        UpdateStates();
    m_bLoading = false;
    return bOK;
}

void CElementPage::SetTextFonts()
{
    // Text fields show the document's font of the language they edit.
    CVekDoc* pDoc = Doc();
    CRichFontInfo* pInfo = pDoc ? pDoc->GetFontForLng(LCID()) : nullptr;
    // Nothing changes when the page has no document, no font for the language, or a font with no
    // name.
    if (!pInfo || pInfo->m_strName.isEmpty())
        return;
    // findChildren searches every descendant, so fields inside group boxes change too. Only the
    // family changes, and each field keeps its own size.
    for (QWidget* pField : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(pField) || qobject_cast<QTextEdit*>(pField)) {
            QFont font = pField->font();
            font.setFamily(pInfo->m_strName);
            pField->setFont(font);
        }
    }
}

bool FocusSheetOK(QWidget* pFrom)
{
    // The search starts at pFrom's parent and stops at the nearest CBlockSheetView. It returns
    // false when there is no such sheet, or when the sheet has no direct push-button child named
    // "1".
    for (QWidget* p = pFrom ? pFrom->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto* pSheet = qobject_cast<CBlockSheetView*>(p)) {
            auto* pOK = pSheet->findChild<QPushButton*>(QStringLiteral("1"), Qt::FindDirectChildrenOnly);
            if (!pOK)
                return false;
            pOK->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

CVekSheetView* CElementPage::Sheet() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* pSheet = qobject_cast<CVekSheetView*>(p))
            return pSheet;
    }
    return nullptr;
}

// The result is null when no ancestor is a block sheet or when its document is not a CVekDoc.
CVekDoc* CElementPage::Doc() const
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* pSheet = qobject_cast<CBlockSheetView*>(p))
            return dynamic_cast<CVekDoc*>(pSheet->GetDocument());
    }
    return nullptr;
}

DWORD CElementPage::LCID() const
{
    // The sheet's language comes first, then the document's, and 0 when the page has neither.
    if (CVekSheetView* pSheet = Sheet())
        return pSheet->GetLCID();
    if (CVekDoc* pDoc = Doc())
        return pDoc->GetLCID();
    return 0;
}

UINT CElementPage::CharSet() const
{
    CVekDoc* pDoc = Doc();
    const CRichFontInfo* pInfo = pDoc ? pDoc->GetFontForLng(LCID()) : nullptr;
    // The character set is 0 when the language has no font.
    return pInfo ? pInfo->m_nCharSet : 0;
}

void CElementPage::OnUserChange()
{
    // m_bLoading is raised around UpdateStates so that control changes made by UpdateStates do not
    // re-enter this handler.
    if (m_bLoading)
        return;
    SetModified(true);
    m_bLoading = true;
    UpdateStates();
    m_bLoading = false;
}

void CElementPage::Watch(QObject* pCtrl)
{
    // The first matching type decides which signal is connected. A control of any other type is
    // not watched.
    if (auto* p = qobject_cast<QLineEdit*>(pCtrl))
        connect(p, &QLineEdit::textChanged, this, &CElementPage::OnUserChange);
    else if (auto* p = qobject_cast<QAbstractButton*>(pCtrl))
        connect(p, &QAbstractButton::toggled, this, &CElementPage::OnUserChange);
    else if (auto* p = qobject_cast<QComboBox*>(pCtrl))
        connect(p, &QComboBox::currentIndexChanged, this, &CElementPage::OnUserChange);
    else if (auto* p = qobject_cast<QTextEdit*>(pCtrl))
        connect(p, &QTextEdit::textChanged, this, &CElementPage::OnUserChange);
    else if (auto* p = qobject_cast<QPlainTextEdit*>(pCtrl))
        connect(p, &QPlainTextEdit::textChanged, this, &CElementPage::OnUserChange);
    else if (auto* p = qobject_cast<QSpinBox*>(pCtrl))
        connect(p, &QSpinBox::valueChanged, this, &CElementPage::OnUserChange);
    else if (auto* p = qobject_cast<QButtonGroup*>(pCtrl))
        connect(p, &QButtonGroup::idToggled, this, &CElementPage::OnUserChange);
}

QLineEdit* CElementPage::AddEdit(const QString& strLabel, int nMaxLength)
{
    auto* p = new QLineEdit(this);
    p->setObjectName(StripMnemonic(strLabel));
    if (nMaxLength > 0)
        p->setMaxLength(nMaxLength);
    // Each builder names its control by the label without '&' and adds it as a form row. Every one
    // except AddButton also watches the control for user changes.
    m_pForm->addRow(strLabel, p);
    Watch(p);
    return p;
}

QCheckBox* CElementPage::AddCheck(const QString& strText)
{
    auto* p = new QCheckBox(strText, this);
    p->setObjectName(StripMnemonic(strText));
    m_pForm->addRow(p);
    Watch(p);
    return p;
}

QComboBox* CElementPage::AddCombo(const QString& strLabel, const QStringList& items)
{
    auto* p = new QComboBox(this);
    p->setObjectName(StripMnemonic(strLabel));
    p->addItems(items);
    m_pForm->addRow(strLabel, p);
    Watch(p);
    return p;
}

CRichField* CElementPage::AddRich(const QString& strLabel)
{
    auto* p = new CRichField(this);
    p->setObjectName(StripMnemonic(strLabel));
    p->setMinimumHeight(60);
    m_pForm->addRow(strLabel, p);
    Watch(p);
    return p;
}

QPlainTextEdit* CElementPage::AddMemo(const QString& strLabel)
{
    auto* p = new QPlainTextEdit(this);
    p->setObjectName(StripMnemonic(strLabel));
    m_pForm->addRow(strLabel, p);
    Watch(p);
    return p;
}

QSpinBox* CElementPage::AddSpin(const QString& strLabel, int nMin, int nMax)
{
    auto* p = new QSpinBox(this);
    p->setObjectName(StripMnemonic(strLabel));
    p->setRange(nMin, nMax);
    m_pForm->addRow(strLabel, p);
    Watch(p);
    return p;
}

QButtonGroup* CElementPage::AddRadios(const QString& strTitle, const QStringList& items)
{
    auto* pBox = new QGroupBox(strTitle, this);
    pBox->setObjectName(StripMnemonic(strTitle));
    auto* pLayout = new QVBoxLayout(pBox);
    auto* pGroup = new QButtonGroup(pBox);
    // Button ids follow the order of items, so DX_Radio stores and restores the position in the
    // list.
    for (int i = 0; i < items.size(); ++i) {
        auto* pRadio = new QRadioButton(items[i], pBox);
        pRadio->setObjectName(StripMnemonic(items[i]));
        pLayout->addWidget(pRadio);
        pGroup->addButton(pRadio, i);
    }
    m_pForm->addRow(pBox);
    Watch(pGroup);
    return pGroup;
}

QPushButton* CElementPage::AddButton(const QString& strText)
{
    auto* p = new QPushButton(strText, this);
    p->setObjectName(StripMnemonic(strText));
    m_pForm->addRow(p);
    return p;
}

// ---- exchange helpers ----

bool DX_Text(CPageDX& dx, QLineEdit* pEdit, QString& strField, const TextCheck& check)
{
    if (!dx.m_bSave) {
        pEdit->setText(strField);
        return true;
    }
    // The check may rewrite s. A refused value leaves strField unchanged.
    QString s = pEdit->text();
    if (check && !dx.Check(pEdit, check(s)))
        return false;
    // A rewritten value is shown with signals blocked, so the correction does not count as a user
    // change.
    if (s != pEdit->text()) {
        const QSignalBlocker block(pEdit);
        pEdit->setText(s);
    }
    strField = s;
    return true;
}

bool DX_Rich(CPageDX& dx, CRichField* pRich, QString& strField, const TextCheck& check)
{
    if (!dx.m_bSave) {
        // Blocking signals keeps the load from reaching OnUserChange.
        const QSignalBlocker block(pRich);
        pRich->SetRtf(strField);
        return true;
    }
    QString s = pRich->GetRtf();
    if (check && !dx.Check(pRich, check(s)))
        return false;
    strField = s;
    return true;
}

void DX_Check(CPageDX& dx, QAbstractButton* pCheck, int& iField)
{
    // On load any nonzero value checks the box, and on save the field becomes exactly 1 or 0.
    if (dx.m_bSave)
        iField = pCheck->isChecked() ? 1 : 0;
    else
        pCheck->setChecked(iField != 0);
}

void DX_Combo(CPageDX& dx, QComboBox* pCombo, int& iField)
{
    if (dx.m_bSave)
        iField = pCombo->currentIndex();
    else
        pCombo->setCurrentIndex(iField >= 0 && iField < pCombo->count() ? iField : 0);
}

void DX_Radio(CPageDX& dx, QButtonGroup* pGroup, int& iField)
{
    if (dx.m_bSave) {
        // A save with nothing checked stores 0. A load with no button for the value checks button
        // 0.
        iField = pGroup->checkedId() < 0 ? 0 : pGroup->checkedId();
    } else if (QAbstractButton* p = pGroup->button(iField)) {
        p->setChecked(true);
    } else if (QAbstractButton* p0 = pGroup->button(0)) {
        p0->setChecked(true);
    }
}
