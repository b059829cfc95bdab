// The format and report pages and their controls.
#include "designer/pages/FormatPages.h"

#include "designer/model/FormatItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/ElementPages.h"
#include "designer/pages/PageStrings.h"
#include "designer/pages/RichReduce.h"
#include "designer/settings/PageScroll.h"
#include "designer/shell/VekDialogs.h"
#include "platform/Locale.h"
#include "platform/ui/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

#include <algorithm>
#include <memory>

namespace {

// The marker a copied break travels as.
const QString kBreakImage = QStringLiteral("vek-page-break");

// Builds the QColor from the three channels of the COLORREF; QColor's three-argument constructor
// leaves the colour fully opaque.
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Keeps only red, green and blue, so any alpha the colour dialog returns is dropped; each channel
// is already in 0–255 and fits a BYTE.
COLORREF FromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// Walks up the page's parents to the nearest QTabWidget, then enables or disables each of its tabs
// whose page (as ScrolledTabPage gives it) has strClass as its object name; with no tab widget
// above the page nothing changes.
void SetSiblingTabEnabled(QWidget* pPage, const QString& strClass, bool bEnabled)
{
    for (QWidget* p = pPage->parentWidget(); p; p = p->parentWidget()) {
        if (auto* pTabs = qobject_cast<QTabWidget*>(p)) {
            for (int i = 0; i < pTabs->count(); ++i) {
                if (ScrolledTabPage(pTabs, i)->objectName() == strClass)
                    pTabs->setTabEnabled(i, bEnabled);
            }
            // Only the nearest tab widget is searched; any tab widget further out is left alone.
            return;
        }
    }
}

} // namespace

// ---- CRichEmbeddedBitmap, CBitmapTransfer ----

QTextCharFormat CRichEmbeddedBitmap::Format(const QImage& image)
{
    // The image rides in a property of a character format with the custom object type;
    // intrinsicSize and drawObject read it back from that same property.
    QTextCharFormat format;
    format.setObjectType(OBJECT_TYPE);
    format.setProperty(BITMAP_PROPERTY, image);
    return format;
}

// The object takes the stored image's pixel size, e.g. 160×14 for the break picture.
QSizeF CRichEmbeddedBitmap::intrinsicSize(QTextDocument* pDoc, int nPos, const QTextFormat& format)
{
    (void)pDoc;
    (void)nPos;
    return QSizeF(format.property(BITMAP_PROPERTY).value<QImage>().size());
}

void CRichEmbeddedBitmap::drawObject(
    QPainter* pPainter, const QRectF& rect, QTextDocument* pDoc, int nPos, const QTextFormat& format)
{
    (void)pDoc;
    (void)nPos;
    // The image is scaled into whatever rectangle the layout gives, which is its own size as
    // intrinsicSize reports it.
    pPainter->drawImage(rect, format.property(BITMAP_PROPERTY).value<QImage>());
}

namespace {

// The single format a CBitmapTransfer claims; the break insertion itself is recognised by
// qobject_cast in insertFromMimeData, not by this format.
const QString kBitmapMime = QStringLiteral("application/x-qt-image");
// A copied report text: HTML whose breaks are marker pictures.
const QString kReportTextMime = QStringLiteral("application/x-vek-report-text");

} // namespace

bool CBitmapTransfer::hasFormat(const QString& strMime) const
{
    return strMime == kBitmapMime;
}

QStringList CBitmapTransfer::formats() const
{
    return { kBitmapMime };
}

QVariant CBitmapTransfer::retrieveData(const QString& strMime, QMetaType type) const
{
    (void)type;
    // Any format other than kBitmapMime yields an empty QVariant.
    return strMime == kBitmapMime ? QVariant(m_image) : QVariant();
}

// ---- CRichPgLayout ----

CRichPgLayout::CRichPgLayout(QWidget* pParent)
    : CRichField(pParent)
    , m_pPictures(new CRichEmbeddedBitmap(this))
{
    // Without a registered handler the layout cannot draw characters of the custom object type, so
    // break pictures would not show.
    RegisterPictures();
}

QImage CRichPgLayout::BreakPicture()
{
    // A 160×14 white strip with a dashed line along its middle row (y = 7); the label box from x =
    // 48 to 111 is centred, since 48 + 64/2 = 80 = 160/2, and is blanked first so the dashes do
    // not run through the text.
    QImage image(160, 14, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.drawLine(0, 7, 159, 7);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QRect label(48, 0, 64, 14);
    painter.fillRect(label, Qt::white);
    painter.setPen(Qt::darkGray);
    painter.drawText(label, Qt::AlignCenter, QStringLiteral("Page Break"));
    painter.end();
    return image;
}

void CRichPgLayout::RegisterPictures()
{
    // SetStored calls this again after SetRtf, so the handler sits on whatever layout the document
    // has once new text is loaded.
    document()->documentLayout()->registerHandler(CRichEmbeddedBitmap::OBJECT_TYPE, m_pPictures);
}

void CRichPgLayout::SetStored(
    const QString& strStored, const QString& strFace, UINT nCharSet, UINT nHalfPoints)
{
    // The stored string is kept so GetStored can hand it back untouched while the field has not
    // been edited.
    m_strStored = strStored;
    // Signals from loading the text and inserting pictures are held back, so loading is not seen
    // as a user edit.
    const QSignalBlocker block(this);
    // The last argument is the low 16 bits of the user's default locale identifier, i.e. its
    // language part.
    SetRtf(WrapRtf(strStored, strFace, nCharSet, nHalfPoints, platform::locale::UserDefaultLcid() & 0xFFFF));
    RegisterPictures();
    // For these three character sets the document's default direction becomes right-to-left; every
    // other set keeps the default direction.
    if (nCharSet == 177 || nCharSet == 178 || nCharSet == 180) {
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::RightToLeft);
        document()->setDefaultTextOption(option);
    }
    // Each "&BRK" token becomes a break picture.
    const QImage picture = BreakPicture();
    QTextCursor cursor(document());
    // find returns a cursor selecting the match, and insertText replaces that selection with one
    // object character in the picture format; the next search starts after it. E.g. "A&BRKB"
    // becomes A, a picture, B.
    while (!(cursor = document()->find(QStringLiteral("&BRK"), cursor, QTextDocument::FindCaseSensitively))
                .isNull())
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), CRichEmbeddedBitmap::Format(picture));
}

QString CRichPgLayout::GetStored() const
{
    // An unedited field returns the text exactly as loaded, so merely opening the page never
    // rewrites it through the RTF writer.
    if (!IsEdited())
        return m_strStored;
    // Work on a clone so that turning pictures back into break characters leaves the visible
    // document as it is.
    std::unique_ptr<QTextDocument> pCopy(document()->clone());
    QTextCursor cursor(pCopy.get());
    while (!(cursor = pCopy->find(QString(QChar::ObjectReplacementCharacter), cursor)).isNull()) {
        // Only object characters in the picture format become PAGE_BREAK_CHAR; any other embedded
        // object is left for the RTF writer.
        if (CRichEmbeddedBitmap::IsPicture(cursor.charFormat()))
            cursor.insertText(QString(QChar(PAGE_BREAK_CHAR)), QTextCharFormat());
    }
    // A copy whose plain text is blank after trimming is stored as an empty string rather than as
    // RTF.
    if (pCopy->toPlainText().trimmed().isEmpty())
        return QString();
    return ReduceRtf(QString::fromLatin1(platform::rtf::Write(*pCopy)));
}

void CRichPgLayout::InsertPageBreak()
{
    // The break picture goes through insertFromMimeData, which inserts it at the current cursor
    // like a pasted picture.
    const CBitmapTransfer transfer(BreakPicture());
    insertFromMimeData(&transfer);
}

int CRichPgLayout::PageBreakCount() const
{
    int n = 0;
    // Adjacent breaks with the same format merge into one fragment, so each fragment adds its
    // length rather than 1; two breaks in a row make one fragment of length 2.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (CRichEmbeddedBitmap::IsPicture(it.fragment().charFormat()))
                n += static_cast<int>(it.fragment().length());
        }
    }
    return n;
}

QMimeData* CRichPgLayout::createMimeDataFromSelection() const
{
    // A plain copy of the control's own data, which names only the formats it knows.
    std::unique_ptr<QMimeData> pBase(CRichField::createMimeDataFromSelection());
    // The base data is copied into a plain QMimeData, one format at a time, so the result carries
    // only the formats the base control produced.
    auto* pData = new QMimeData;
    for (const QString& strFormat : pBase->formats())
        pData->setData(strFormat, pBase->data(strFormat));
    QTextDocument copy;
    // The selection is rebuilt in a scratch document so break pictures can be swapped for markers
    // without touching the field.
    QTextCursor(&copy).insertFragment(textCursor().selection());
    bool bBreaks = false;
    QTextCursor cursor(&copy);
    while (!(cursor = copy.find(QString(QChar::ObjectReplacementCharacter), cursor)).isNull()) {
        if (CRichEmbeddedBitmap::IsPicture(cursor.charFormat())) {
            // A named image marker survives the HTML export, whereas the custom picture object
            // would not; MarkersToBreaks turns it back on paste.
            QTextImageFormat marker;
            marker.setName(kBreakImage);
            cursor.insertImage(marker);
            bBreaks = true;
        }
    }
    // The report-text format is added only when the selection holds at least one break; otherwise
    // the copy carries just the base formats.
    if (bBreaks)
        pData->setData(kReportTextMime, copy.toHtml().toUtf8());
    return pData;
}

bool CRichPgLayout::canInsertFromMimeData(const QMimeData* pSource) const
{
    // Report text is accepted besides whatever the base control accepts.
    return pSource->hasFormat(kReportTextMime) || CRichField::canInsertFromMimeData(pSource);
}

void CRichPgLayout::insertFromMimeData(const QMimeData* pSource)
{
    // A CBitmapTransfer comes only from InsertPageBreak here; its image is inserted directly as
    // one picture character at the cursor.
    if (const auto* pTransfer = qobject_cast<const CBitmapTransfer*>(pSource)) {
        textCursor().insertText(
            QString(QChar::ObjectReplacementCharacter), CRichEmbeddedBitmap::Format(pTransfer->GetBitmap()));
        return;
    }
    if (pSource->hasFormat(kReportTextMime)) {
        // The markers exist only after the HTML is inserted, so MarkersToBreaks must follow it.
        textCursor().insertHtml(QString::fromUtf8(pSource->data(kReportTextMime)));
        MarkersToBreaks();
        return;
    }
    // Any other source, including plain HTML or text from outside, takes the base control's path.
    CRichField::insertFromMimeData(pSource);
}

// Scans the whole document, not only the pasted range; each image named kBreakImage is replaced,
// character for character, by a break picture.
void CRichPgLayout::MarkersToBreaks()
{
    const QImage picture = BreakPicture();
    QTextCursor cursor(document());
    while (!(cursor = document()->find(QString(QChar::ObjectReplacementCharacter), cursor)).isNull()) {
        const QTextCharFormat format = cursor.charFormat();
        if (format.isImageFormat() && format.toImageFormat().name() == kBreakImage)
            cursor.insertText(
                QString(QChar::ObjectReplacementCharacter), CRichEmbeddedBitmap::Format(picture));
    }
}

void CRichPgLayout::keyPressEvent(QKeyEvent* e)
{
    // Ctrl+Tab inserts a literal tab in every mode.
    if (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ControlModifier)) {
        insertPlainText(QStringLiteral("\t"));
        return;
    }
    // In a body field a plain Tab moves focus via FocusSheetOK instead of inserting a tab;
    // Shift+Tab carries a modifier and falls through to the base handling.
    if (m_bBody && e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
        FocusSheetOK(this);
        return;
    }
    // In a body field Return or Enter without Ctrl is swallowed, so the key does not start a new
    // paragraph.
    if (m_bBody && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & Qt::ControlModifier))
        return;
    // Ctrl+Return in a body field is passed on as a plain Return, giving the new paragraph that
    // plain Return does not.
    if (m_bBody && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
        QKeyEvent plain(e->type(), e->key(), Qt::NoModifier, e->text());
        CRichField::keyPressEvent(&plain);
        return;
    }
    CRichField::keyPressEvent(e);
}

// ---- CPageFormat ----

CPageFormat::CPageFormat(QWidget* pParent)
    : CElementPage(205, QStringLiteral("Format Element"), pParent)
{
    // The spin box range of 1 to 9999 matches the clamp Exchange applies when loading.
    m_pResetInteger = AddCheck(QStringLiteral("&Reset Question Number Integer"));
    m_pInteger = AddSpin(QStringLiteral("New &Integer:"), 1, 9999);
    m_pPageBreak = AddCheck(QStringLiteral("Page &break"));
    m_pForm->addRow(new QLabel(QStringLiteral("CAPI/ACASI Interviews"), this));
    m_pDisablePrevious
        = AddCheck(QStringLiteral("Disable \"Previous Question\" button on next data element"));
    m_pModifySize = AddCheck(QStringLiteral("Modify/restore size of question text and standard buttons"));
    m_pModifyColor = AddCheck(QStringLiteral("Modify/restore color of screen items"));
}

bool CPageFormat::Exchange(CPageDX& dx)
{
    // A record that is not a format record leaves the page idle and reports success, so the sheet
    // can go on.
    auto* p = dynamic_cast<CFormatItems*>(GetItems());
    if (!p)
        return true;
    DX_Check(dx, m_pResetInteger, p->m_iResetInteger);
    // Loading clamps the stored integer, e.g. 0 shows as 1 and 12000 as 9999; saving writes the
    // shown value, so such a stored value is replaced.
    if (dx.m_bSave)
        p->m_nInteger = static_cast<UINT>(m_pInteger->value());
    else
        m_pInteger->setValue(static_cast<int>(std::clamp<UINT>(p->m_nInteger, 1, 9999)));
    DX_Check(dx, m_pPageBreak, p->m_iPageBreak);
    DX_Check(dx, m_pDisablePrevious, p->m_iDisablePrevious);
    DX_Check(dx, m_pModifySize, p->m_iModifySize);
    DX_Check(dx, m_pModifyColor, p->m_iModifyColor);
    return true;
}

void CPageFormat::UpdateStates()
{
    // The integer is editable only when resetting is checked, and the Size and Color tabs are
    // enabled only while their modify boxes are checked.
    m_pInteger->setEnabled(m_pResetInteger->isChecked());
    SetSiblingTabEnabled(this, QStringLiteral("CPageFormShape"), m_pModifySize->isChecked());
    SetSiblingTabEnabled(this, QStringLiteral("CPageFormColor"), m_pModifyColor->isChecked());
}

// ---- CPageFormShape ----

CPageFormShape::CPageFormShape(QWidget* pParent)
    : CElementPage(458, QStringLiteral("Size"), pParent)
{
    m_pQuestion = new CAspect(this);
    m_pQuestion->setObjectName(QStringLiteral("Alter space for questions:"));
    m_pQuestion->SetRange(300, 900);
    m_pForm->addRow(QStringLiteral("Alter space for q&uestions:"), m_pQuestion);
    m_pButton = new CAspect(this);
    m_pButton->setObjectName(QStringLiteral("Alter shape of standard buttons:"));
    m_pButton->SetRange(60, 240);
    m_pForm->addRow(QStringLiteral("Alter &shape of standard buttons:"), m_pButton);
    QPushButton* pDefaults = AddButton(QStringLiteral("&Restore to system defaults"));
    // Restoring only sets the ratios; the ratioChanged handlers below then mark the page modified.
    connect(pDefaults, &QPushButton::clicked, this, [this] {
        m_pQuestion->SetRatio(DEFAULT_QUESTION);
        m_pButton->SetRatio(DEFAULT_BUTTON);
    });
    connect(m_pQuestion, &CAspect::ratioChanged, this, [this] {
        // Ratios set while the page loads do not count as a change.
        if (!IsLoading())
            SetModified(true);
    });
    connect(m_pButton, &CAspect::ratioChanged, this, [this] {
        if (!IsLoading())
            SetModified(true);
    });
}

bool CPageFormShape::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CFormatItems*>(GetItems());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        m_pQuestion->SetRatio(p->m_iQuestionSize);
        m_pButton->SetRatio(p->m_iButtonSize);
        return true;
    }
    // The flag is read from the record, not from the format page's check box, so it reflects
    // whatever that page last saved.
    if (!p->m_iModifySize) {
        // A size the element no longer modifies goes back to the system defaults.
        m_pQuestion->SetRatio(DEFAULT_QUESTION);
        m_pButton->SetRatio(DEFAULT_BUTTON);
    }
    p->m_iQuestionSize = m_pQuestion->GetRatio();
    p->m_iButtonSize = m_pButton->GetRatio();
    return true;
}

// ---- CPageFormColor ----

CPageFormColor::CPageFormColor(QWidget* pParent)
    : CElementPage(459, QStringLiteral("Color"), pParent)
{
    // The button ids index m_arrColors: 0 main window, 1 question text, 2 information text; only
    // item 0 can show the fill pattern.
    m_pItem = AddRadios(QStringLiteral("Screen Items"),
        { QStringLiteral("Main Window"), QStringLiteral("Question Text"),
            QStringLiteral("Information Text") });
    // A colour button is a swatch of its colour: its caption stands beside it, where the colour cannot
    // hide it.
    const auto colorButton = [this](const QString& strCaption) {
        auto* p = new QPushButton(this);
        p->setObjectName(strCaption);
        p->setAccessibleName(strCaption);
        p->setToolTip(strCaption);
        p->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The swatch is at least four line heights wide, e.g. 64 pixels with a 16-pixel line,
        // wider when the button's own size hint asks for more.
        p->setFixedWidth(std::max(p->sizeHint().width(), 4 * p->fontMetrics().height()));
        m_pForm->addRow(strCaption, p);
        return p;
    };
    m_pFore = colorButton(QStringLiteral("Item Foreground:"));
    m_pBack = colorButton(QStringLiteral("Item Background:"));
    m_pTexture = AddCheck(QStringLiteral("Use fill pattern"));
    m_pSample = new CColorBox(this);
    // Text for the sample box comes from page string 439.
    m_pSample->SetSampleText(pagestr::Get(439));
    m_pSample->setObjectName(QStringLiteral("sample"));
    m_pForm->addRow(m_pSample);
    QPushButton* pUndo = AddButton(QStringLiteral("&Undo changes"));
    QPushButton* pDefaults = AddButton(QStringLiteral("&Restore to system defaults"));
    connect(m_pItem, &QButtonGroup::idClicked, this, [this] { ShowItem(); });
    connect(m_pFore, &QPushButton::clicked, this, [this] { PickColor(true); });
    connect(m_pBack, &QPushButton::clicked, this, [this] { PickColor(false); });
    connect(m_pTexture, &QCheckBox::toggled, this, [this] { ShowItem(); });
    connect(pUndo, &QPushButton::clicked, this, [this] {
        // Undo returns to the colours as loaded, kept in m_arrOpened by Exchange.
        m_arrColors = m_arrOpened;
        SetModified(true);
        ShowItem();
    });
    connect(pDefaults, &QPushButton::clicked, this, [this] {
        // Each item falls back to its system default; the page is marked modified even if nothing
        // differed.
        for (CColorRefItem& item : m_arrColors)
            item.RestoreToSystemDefault();
        SetModified(true);
        ShowItem();
    });
}

void CPageFormColor::ShowItem()
{
    // No checked button (id -1) maps to item 0; an id past the array shows nothing.
    const size_t i = static_cast<size_t>(std::max(0, m_pItem->checkedId()));
    if (i >= m_arrColors.size())
        return;
    const CColorRefItem& item = m_arrColors[i];
    // The frame keeps a swatch of the page's own colour in sight.
    const QString strSwatch = QStringLiteral("background-color: %1; border: 1px solid palette(dark);");
    m_pFore->setStyleSheet(strSwatch.arg(ToQColor(item.m_crForeground).name()));
    m_pBack->setStyleSheet(strSwatch.arg(ToQColor(item.m_crBackground).name()));
    // The pattern is drawn only for the main window item while its box is checked.
    m_pSample->SetColors(item.m_crForeground, item.m_crBackground, i == 0 && m_pTexture->isChecked());
}

void CPageFormColor::PickColor(bool bForeground)
{
    const size_t i = static_cast<size_t>(std::max(0, m_pItem->checkedId()));
    if (i >= m_arrColors.size())
        return;
    // A reference into the working copy, so the picked colour lands in the current item's
    // foreground or background.
    COLORREF& c = bForeground ? m_arrColors[i].m_crForeground : m_arrColors[i].m_crBackground;
    const QColor chosen = QColorDialog::getColor(ToQColor(c), this);
    // A cancelled dialog returns an invalid colour and leaves everything as it was.
    if (!chosen.isValid())
        return;
    c = FromQColor(chosen);
    SetModified(true);
    ShowItem();
}

bool CPageFormColor::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CFormatItems*>(GetItems());
    if (!p)
        return true;
    if (!dx.m_bSave) {
        // The working copy and the undo snapshot both start from the record.
        m_arrColors = p->m_arrColors;
        m_arrOpened = p->m_arrColors;
        CVekDoc* pDoc = Doc();
        // Whether the document has textures is captured at load; UpdateStates uses it to enable
        // the pattern box.
        m_bHasTexture = pDoc && pDoc->GetTextures() != nullptr;
        DX_Check(dx, m_pTexture, p->m_iTextureOn);
        // With no item selected yet, the first one is checked so the swatches have something to
        // show.
        if (m_pItem->checkedId() < 0)
            m_pItem->button(0)->setChecked(true);
        ShowItem();
        return true;
    }
    if (!p->m_iModifyColor) {
        // Colours the element no longer modifies go back to the system defaults.
        for (CColorRefItem& item : m_arrColors)
            item.RestoreToSystemDefault();
    }
    // The record's array is replaced only when its size or any item differs, so unchanged colours
    // leave it as it is.
    bool bChanged = m_arrColors.size() != p->m_arrColors.size();
    for (size_t i = 0; !bChanged && i < m_arrColors.size(); ++i)
        bChanged = !m_arrColors[i].Equals(p->m_arrColors[i]);
    if (bChanged)
        p->m_arrColors = m_arrColors;
    DX_Check(dx, m_pTexture, p->m_iTextureOn);
    return true;
}

void CPageFormColor::UpdateStates()
{
    m_pTexture->setEnabled(m_bHasTexture);
}

// ---- CPageReport ----

namespace {

QStringList AlignNames()
{
    return { QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Centered") };
}

// Indexes follow AlignNames (0 left, 1 right, 2 centred); any other value aligns left.
Qt::Alignment AlignOf(int i)
{
    return i == 1 ? Qt::AlignRight : i == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
}

void Realign(QTextEdit* pEdit, int i)
{
    // Alignment is not stored in the text: realigning is no edit of it.
    const QSignalBlocker block(pEdit);
    QTextCursor cursor(pEdit->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(AlignOf(i));
    // Merging only the alignment into every block keeps each block's other formatting.
    cursor.mergeBlockFormat(format);
}

struct DocFont
{
    // Fallbacks when the document has no font for the language: Arial, character set 0, 20
    // half-points (10 points).
    QString strFace = QStringLiteral("Arial");
    UINT nCharSet = 0;
    UINT nHalfPoints = 20;
};

DocFont FontFor(CVekDoc* pDoc, DWORD dwLCID)
{
    DocFont font;
    if (!pDoc)
        return font;
    // A name is taken only when non-empty and a size only when positive; the character set is
    // always taken.
    if (CRichFontInfo* pInfo = pDoc->GetFontForLng(dwLCID)) {
        if (!pInfo->m_strName.isEmpty())
            font.strFace = pInfo->m_strName;
        font.nCharSet = pInfo->m_nCharSet;
        if (pInfo->m_lSize > 0)
            font.nHalfPoints = static_cast<UINT>(pInfo->m_lSize);
    }
    return font;
}

CDdvError CheckReportName(QString& s)
{
    // Trimming happens in place, and an empty name passes without further checks.
    s = s.trimmed();
    if (s.isEmpty())
        return {};
    // Any other name must pass CValidateFileName, whose error id and message become the returned
    // error.
    CValidateFileName check(s);
    if (check.IsOK())
        return {};
    CDdvError e;
    e.nId = check.GetErrorId();
    e.strText = check.GetErrorMessage();
    return e;
}

} // namespace

CPageReport::CPageReport(QWidget* pParent)
    : CElementPage(367, QStringLiteral("Report Element"), pParent)
{
    m_pPrefix = AddEdit(QStringLiteral("File &name prefix:"));
    m_pFolder = AddEdit(QStringLiteral("F&older name:"));
    m_pPrompt = AddCheck(QStringLiteral("Prompt to &view report"));
    m_pForm->addRow(new QLabel(QStringLiteral("Header and Footer"), this));
    m_pHeader = new CRichPgLayout(this);
    m_pHeader->setObjectName(QStringLiteral("Header text:"));
    m_pForm->addRow(QStringLiteral("&Header text:"), m_pHeader);
    Watch(m_pHeader);
    m_pFooter = new CRichPgLayout(this);
    m_pFooter->setObjectName(QStringLiteral("Footer text:"));
    m_pForm->addRow(QStringLiteral("Foo&ter text:"), m_pFooter);
    Watch(m_pFooter);
    m_pHeaderAlign = AddCombo(QStringLiteral("Header &alignment:"), AlignNames());
    m_pFooterAlign = AddCombo(QStringLiteral("Foote&r alignment:"), AlignNames());
    m_pOrientation = AddRadios(
        QStringLiteral("Orientation"), { QStringLiteral("&Portrait"), QStringLiteral("&Landscape") });
    // Changing an alignment realigns the field at once, without marking the text as edited.
    connect(m_pHeaderAlign, &QComboBox::currentIndexChanged, this, [this](int i) { Realign(m_pHeader, i); });
    connect(m_pFooterAlign, &QComboBox::currentIndexChanged, this, [this](int i) { Realign(m_pFooter, i); });
}

bool CPageReport::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CReportItems*>(GetItems());
    if (!p)
        return true;
    // Loading selects the view's language; saving passes 0. The array is grown when needed, so an
    // index of 2 with one entry resizes it to three.
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    if (static_cast<size_t>(iLang) >= p->m_arrLang.size())
        p->m_arrLang.resize(static_cast<size_t>(iLang) + 1);
    CReportItems::Lang& lang = p->m_arrLang[static_cast<size_t>(iLang)];
    // A rejected name stops the exchange before any later field is saved.
    if (!DX_Text(dx, m_pPrefix, lang.strPrefix, CheckReportName))
        return false;
    if (!DX_Text(dx, m_pFolder, lang.strFolder, CheckReportName))
        return false;
    DX_Check(dx, m_pPrompt, p->m_iPromptView);
    if (!dx.m_bSave) {
        const DocFont font = FontFor(Doc(), LCID());
        m_pHeader->SetStored(lang.strHeader, font.strFace, font.nCharSet, font.nHalfPoints);
        m_pFooter->SetStored(lang.strFooter, font.strFace, font.nCharSet, font.nHalfPoints);
        // Alignments beyond 2 are shown as centred, e.g. a stored 5 shows as index 2.
        m_pHeaderAlign->setCurrentIndex(static_cast<int>(std::min<UINT>(lang.nHeaderAlign, 2)));
        m_pFooterAlign->setCurrentIndex(static_cast<int>(std::min<UINT>(lang.nFooterAlign, 2)));
        // setCurrentIndex signals only on a change of index, and SetStored has just replaced the
        // text, so the alignment is applied here explicitly.
        Realign(m_pHeader, m_pHeaderAlign->currentIndex());
        Realign(m_pFooter, m_pFooterAlign->currentIndex());
    } else {
        QString strHeader = m_pHeader->GetStored();
        // Both texts are checked before either is written, so a rejected footer leaves the stored
        // header unchanged too.
        if (!dx.Check(m_pHeader, DDV_TextSubs(strHeader, 0x13, CharSet())))
            return false;
        QString strFooter = m_pFooter->GetStored();
        if (!dx.Check(m_pFooter, DDV_TextSubs(strFooter, 0x13, CharSet())))
            return false;
        lang.strHeader = strHeader;
        lang.strFooter = strFooter;
        // An alignment is written only when the shown index differs from the clamped stored one,
        // so a stored 5 shown as centred stays 5 if left alone.
        if (m_pHeaderAlign->currentIndex() != static_cast<int>(std::min<UINT>(lang.nHeaderAlign, 2)))
            lang.nHeaderAlign = static_cast<UINT>(m_pHeaderAlign->currentIndex());
        if (m_pFooterAlign->currentIndex() != static_cast<int>(std::min<UINT>(lang.nFooterAlign, 2)))
            lang.nFooterAlign = static_cast<UINT>(m_pFooterAlign->currentIndex());
    }
    DX_Radio(dx, m_pOrientation, p->m_iOrientation);
    return true;
}

// ---- CPageRepDetails ----

CPageRepDetails::CPageRepDetails(QWidget* pParent)
    : CElementPage(368, QStringLiteral("Contents"), pParent)
{
    m_pBody = new CRichPgLayout(this);
    m_pBody->setObjectName(QStringLiteral("body"));
    // Body mode gives the key handling in keyPressEvent: Tab leaves the field and plain Return is
    // ignored.
    m_pBody->SetBodyKeys(true);
    m_pForm->addRow(m_pBody);
    Watch(m_pBody);
    QPushButton* pInsert = AddButton(QStringLiteral("Insert new &page"));
    // The break goes in at the cursor and focus returns to the body so typing can go on.
    connect(pInsert, &QPushButton::clicked, this, [this] {
        m_pBody->InsertPageBreak();
        m_pBody->setFocus();
    });
}

bool CPageRepDetails::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CReportItems*>(GetItems());
    if (!p)
        return true;
    // The same language selection and array growth as the report page, since both pages edit the
    // same per-language entry.
    const int iLang = SelectLanguage(p, dx.m_bSave ? 0 : LCID());
    if (static_cast<size_t>(iLang) >= p->m_arrLang.size())
        p->m_arrLang.resize(static_cast<size_t>(iLang) + 1);
    CReportItems::Lang& lang = p->m_arrLang[static_cast<size_t>(iLang)];
    if (!dx.m_bSave) {
        const DocFont font = FontFor(Doc(), LCID());
        m_pBody->SetStored(lang.strContent, font.strFace, font.nCharSet, font.nHalfPoints);
        return true;
    }
    QString s = m_pBody->GetStored();
    // The body is checked with a different flag from the header and footer before it is stored.
    if (!dx.Check(m_pBody, DDV_TextSubs(s, 0x0B, CharSet())))
        return false;
    lang.strContent = s;
    return true;
}

// ---- CPageRepFonts ----

int CPageRepFonts::StyleOfRow(int iRow)
{
    // Rows: header, footer, free text, question, probe, response, comment;
    // the table: header, footer, body, question, values, notes, probe.
    static constexpr int kStyles[7] = { 0, 1, 2, 3, 6, 4, 5 };
    // Row indexes map onto the font table through kStyles, e.g. probe row 4 → 6, response row 5 →
    // 4, comment row 6 → 5; any other row gives 0.
    return iRow >= 0 && iRow < 7 ? kStyles[iRow] : 0;
}

CPageRepFonts::CPageRepFonts(QWidget* pParent)
    : CElementPage(369, QStringLiteral("Fonts"), pParent)
{
    const QStringList rows = { QStringLiteral("&Header text:"), QStringLiteral("Foo&ter text:"),
        QStringLiteral("Free te&xt:"), QStringLiteral("&Question text:"), QStringLiteral("&Probe text:"),
        QStringLiteral("&Response text:"), QStringLiteral("&Comment text:") };
    for (int i = 0; i < 7; ++i) {
        auto* pRow = new QWidget(this);
        auto* pLayout = new QHBoxLayout(pRow);
        pLayout->setContentsMargins(0, 0, 0, 0);
        m_arrDesc[static_cast<size_t>(i)] = new QLabel(pRow);
        // The label's object name is its row caption without the mnemonic ampersand.
        m_arrDesc[static_cast<size_t>(i)]->setObjectName(QString(rows[i]).remove(QLatin1Char('&')));
        auto* pChange = new QPushButton(QStringLiteral("Change..."), pRow);
        pLayout->addWidget(m_arrDesc[static_cast<size_t>(i)], 1);
        pLayout->addWidget(pChange);
        m_pForm->addRow(rows[i], pRow);
        connect(pChange, &QPushButton::clicked, this, [this, i] {
            auto* p = dynamic_cast<CReportItems*>(GetItems());
            // Before Exchange has loaded a language, or when the record lacks that entry, the
            // button does nothing.
            if (!p || static_cast<size_t>(m_iLang) >= p->m_arrLang.size())
                return;
            CRichFontInfo* pInfo = p->m_arrLang[static_cast<size_t>(m_iLang)].fonts.GetAt(StyleOfRow(i));
            if (!pInfo)
                return;
            QFont initial(pInfo->m_strName);
            // Sizes are held in half-points, so 21 opens the dialog at 10.5 points.
            initial.setPointSizeF(pInfo->m_lSize / 2.0);
            initial.setBold(pInfo->m_wStyle & CRichFontInfo::STYLE_BOLD);
            initial.setItalic(pInfo->m_wStyle & CRichFontInfo::STYLE_ITALIC);
            initial.setUnderline(pInfo->m_wStyle & CRichFontInfo::STYLE_UNDERLINE);
            bool bOK = false;
            const QFont chosen = QFontDialog::getFont(&bOK, initial, this);
            if (!bOK)
                return;
            pInfo->m_strName = chosen.family();
            // Points round to the nearest half-point, e.g. 10.2 points gives 20.4 + 0.5 = 20.9,
            // stored as 20.
            pInfo->m_lSize = static_cast<LONG>(chosen.pointSizeF() * 2 + 0.5);
            // The style word is rebuilt from the three flags alone, so any other bits it held are
            // cleared.
            pInfo->m_wStyle = static_cast<WORD>((chosen.bold() ? CRichFontInfo::STYLE_BOLD : 0)
                | (chosen.italic() ? CRichFontInfo::STYLE_ITALIC : 0)
                | (chosen.underline() ? CRichFontInfo::STYLE_UNDERLINE : 0));
            SetModified(true);
            ShowRow(i);
        });
    }
}

void CPageRepFonts::ShowRow(int iRow)
{
    auto* p = dynamic_cast<CReportItems*>(GetItems());
    if (!p || static_cast<size_t>(m_iLang) >= p->m_arrLang.size())
        return;
    const CRichFontInfo* pInfo = p->m_arrLang[static_cast<size_t>(m_iLang)].fonts.GetAt(StyleOfRow(iRow));
    // The size shows in whole points by integer division, e.g. 21 half-points shows as 10; a
    // missing font leaves the row blank.
    m_arrDesc[static_cast<size_t>(iRow)]->setText(pInfo
            ? FontDescription(pInfo->m_strName, static_cast<UINT>(pInfo->m_lSize / 2),
                pInfo->m_wStyle & CRichFontInfo::STYLE_BOLD, pInfo->m_wStyle & CRichFontInfo::STYLE_ITALIC,
                pInfo->m_wStyle & CRichFontInfo::STYLE_UNDERLINE)
            : QString());
}

bool CPageRepFonts::Exchange(CPageDX& dx)
{
    auto* p = dynamic_cast<CReportItems*>(GetItems());
    if (!p)
        return true;
    // The fonts change in the record as they are chosen; loading only shows them.
    if (!dx.m_bSave) {
        // m_iLang is the entry the Change buttons and ShowRow read; it is set here, when the page
        // loads.
        m_iLang = SelectLanguage(p, LCID());
        for (int i = 0; i < 7; ++i)
            ShowRow(i);
    }
    return true;
}
