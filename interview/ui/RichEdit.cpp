// The rich-text edit control: loading and giving back stored RTF bodies, character effects, undo, focus
// messages.
#include "interview/ui/RichEdit.h"

#include "interview/ui/RichTextBody.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Locale.h"
#include "platform/ui/Rtf.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

// Inserted by Ctrl+Shift+Space in InsertNoBreakSpace.
constexpr QChar kNoBreakSpace = QChar(0x00A0);

bool IsBold(const QTextCharFormat& f)
{
    // Any weight above Normal counts as bold, so a demi-bold run reads as bold.
    return f.fontWeight() > QFont::Normal;
}

void SetBold(QTextCharFormat& f, bool on)
{
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
}

void SetItalic(QTextCharFormat& f, bool on)
{
    f.setFontItalic(on);
}

void SetUnderline(QTextCharFormat& f, bool on)
{
    f.setFontUnderline(on);
}

// Folds one more run's effect into the state collected so far.
Qt::CheckState Fold(Qt::CheckState sofar, bool on, bool first)
{
    // The first run sets the state, and any later run that differs makes it PartiallyChecked. That
    // then sticks, since a run is never PartiallyChecked.
    const Qt::CheckState run = on ? Qt::Checked : Qt::Unchecked;
    if (first)
        return run;
    return sofar == run ? sofar : Qt::PartiallyChecked;
}

// The language of the current keyboard layout.
DWORD KeyboardLcid()
{
    // The input method's locale is preferred; without one, the default QLocale is used.
    if (QInputMethod* im = QGuiApplication::inputMethod())
        return platform::locale::LcidFromLocale(im->locale());
    return platform::locale::LcidFromLocale(QLocale());
}

} // namespace

CRichEdit::CRichEdit(QWidget* pParent)
    : QTextEdit(pParent)
{
    setAcceptRichText(true);
    // Every new undo step clears m_bUndoModified; only OnUndo and OnRedo set it from the
    // document's modified flag.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] { m_bUndoModified = false; });
}

CRichEdit::~CRichEdit()
{
    // Posted rather than sent: the main window may itself be going away (it
    // destroys its children), and a posted message to a deleted object is dropped.
    if (QWidget* main = CWindowMessage::MainWindowFor(this); main && main != this)
        QCoreApplication::postEvent(main, new CWindowMessage(CWindowMessage::WM_RICHEDIT_KILLFOCUS, this));
}

void CRichEdit::Init(UINT nID, QWidget* pParent)
{
    m_nID = nID;
    // An existing parent is kept; pParent is used only for a control that has none yet.
    if (pParent && !parentWidget())
        setParent(pParent);
    m_bUndoModified = false;
}

void CRichEdit::SetRichFont(const CRichFontInfo* pFont, int nPointSize)
{
    QFont font;
    if (pFont) {
        m_font = *pFont;
        // An explicit nPointSize wins. Otherwise m_lSize is halved: 24 gives 12 points, so
        // m_nTwips becomes 240.
        const double points = nPointSize > 0 ? nPointSize : pFont->m_lSize / 2.0;
        font = QFont(pFont->m_strName);
        if (points > 0)
            font.setPointSizeF(points);
        m_nTwips = points > 0 ? static_cast<UINT>(points * 20 + 0.5) : 0;
    } else {
        m_font.reset();
        font = parentWidget() ? parentWidget()->font() : QApplication::font();
        // The parent's or application font is used. A pixel-sized font reports no point size,
        // which leaves m_nTwips at 0.
        m_nTwips = font.pointSizeF() > 0 ? static_cast<UINT>(font.pointSizeF() * 20 + 0.5) : 0;
    }
    document()->setDefaultFont(font);
    QTextCharFormat typing = currentCharFormat();
    // Only the font properties that are set are merged, so other typing effects such as colour
    // survive.
    typing.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    // The character set is kept on the typing format as the RTF property, alongside the font.
    if (pFont)
        typing.setProperty(platform::rtf::kCharSetProperty, static_cast<int>(pFont->m_nCharSet));
    setCurrentCharFormat(typing);
}

void CRichEdit::SetRichColor(const CColorRefItem* pColor)
{
    QPalette pal = palette();
    if (pColor) {
        m_color = *pColor;
        const COLORREF bg = pColor->m_crBackground;
        // Only the background (Base) colour is taken from the item here.
        pal.setColor(QPalette::Base, QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
    } else {
        m_color.reset();
        // Without a colour item the base colour falls back to the application palette's for this
        // widget.
        pal.setColor(QPalette::Base, QApplication::palette(this).color(QPalette::Base));
    }
    setPalette(pal);
}

void CRichEdit::ResetCharHeight(const CRichFontInfo* pFont)
{
    // A missing font or a size of zero or less leaves the text as it is.
    if (!pFont || pFont->m_lSize <= 0)
        return;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    QTextCharFormat size;
    size.setFontPointSize(pFont->m_lSize / 2.0);
    // Merging changes only the size and keeps every run's other effects.
    all.mergeCharFormat(size);
}

CRichCharState CRichEdit::GetCharFormatSelection() const
{
    CRichCharState state;
    const QTextCursor cursor = textCursor();
    // With no selection, the state is the typing format at the cursor.
    if (!cursor.hasSelection()) {
        const QTextCharFormat f = currentCharFormat();
        state.bold = IsBold(f) ? Qt::Checked : Qt::Unchecked;
        state.italic = f.fontItalic() ? Qt::Checked : Qt::Unchecked;
        state.underline = f.fontUnderline() ? Qt::Checked : Qt::Unchecked;
        return state;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    bool first = true;
    // Walks each block touching the selection and each fragment in it. Fragments wholly outside
    // are skipped, and a partly covered fragment counts in full.
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.position() + fragment.length() <= start
                || fragment.position() >= end)
                continue;
            const QTextCharFormat f = fragment.charFormat();
            state.bold = Fold(state.bold, IsBold(f), first);
            state.italic = Fold(state.italic, f.fontItalic(), first);
            state.underline = Fold(state.underline, f.fontUnderline(), first);
            first = false;
        }
    }
    return state;
}

void CRichEdit::DDX(bool bSaveAndValidate, QString& strRtf, DWORD dwLcid)
{
    if (bSaveAndValidate) {
        // Saving: the document is written as RTF using the stored font as the default font.
        platform::rtf::WriteOptions options;
        if (m_font) {
            options.defaultFont.face = m_font->m_strName;
            options.defaultFont.charSet = static_cast<int>(m_font->m_nCharSet);
            options.defaultFont.familyKeyword
                = m_font->m_strFamily.isEmpty() ? QStringLiteral("fnil") : m_font->m_strFamily;
            options.defaultFont.pitch = static_cast<int>(m_font->m_nPitch);
        }
        // Twips divided by 10 gives half-points: 240 twips becomes 24.
        options.defaultSizeHalfPoints = static_cast<int>(m_nTwips / 10);
        const QByteArray rtf = platform::rtf::Write(*document(), options);
        // The writer's bytes are widened as Latin-1, then passed through CRichTextBody's stripping
        // and nesting.
        strRtf = Nest(StripCommands(QString::fromLatin1(rtf)));
        return;
    }

    // An lcid of 0 means the language of the current keyboard layout.
    const DWORD lcid = dwLcid != 0 ? dwLcid : KeyboardLcid();
    const QString stream
        = CRichTextBody::BuildLoadStream(GetRichFont(), GetRichColor(), lcid, m_nTwips, strRtf);
    // Read as UTF-16: a body character outside the code page keeps its value
    // rather than becoming '?' on the way through an 8-bit stream.
    platform::rtf::Read(QStringView(stream), document());
    // A Hebrew or Arabic font charset lays out every block right to left.
    if (m_font && (m_font->m_nCharSet == HEBREW_CHARSET || m_font->m_nCharSet == ARABIC_CHARSET)) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        QTextBlockFormat rtl;
        rtl.setLayoutDirection(Qt::RightToLeft);
        all.mergeBlockFormat(rtl);
    }
    // A freshly loaded text has nothing to undo and is not modified.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    m_bUndoModified = false;
    // The cursor starts at the beginning of the loaded text.
    moveCursor(QTextCursor::Start);
}

QString CRichEdit::StripCommands(const QString& rtf) const
{
    return CRichTextBody::StripCommands(rtf);
}

QString CRichEdit::Nest(const QString& stripped) const
{
    return CRichTextBody::Nest(stripped);
}

void CRichEdit::ToggleEffect(Qt::CheckState state, void (*apply)(QTextCharFormat&, bool))
{
    QTextCharFormat f;
    // The effect is set to the opposite of full: Checked turns it off, while Unchecked or mixed
    // turns it on. A half-bold selection therefore becomes all bold.
    apply(f, state != Qt::Checked);
    mergeCurrentCharFormat(f);
}

void CRichEdit::OnBold()
{
    ToggleEffect(GetCharFormatSelection().bold, SetBold);
}

void CRichEdit::OnItal()
{
    ToggleEffect(GetCharFormatSelection().italic, SetItalic);
}

void CRichEdit::OnULine()
{
    ToggleEffect(GetCharFormatSelection().underline, SetUnderline);
}

bool CRichEdit::CanUndo() const
{
    return document()->isUndoAvailable();
}

bool CRichEdit::CanRedo() const
{
    return document()->isRedoAvailable();
}

void CRichEdit::OnUndo()
{
    if (!CanUndo())
        return;
    undo();
    // Records whether the document is modified after the undo; the next new edit clears it again.
    m_bUndoModified = document()->isModified();
}

void CRichEdit::OnRedo()
{
    if (!CanRedo())
        return;
    redo();
    m_bUndoModified = document()->isModified();
}

void CRichEdit::InsertNoBreakSpace()
{
    // Joined to the edit before it: the space gets no undo step of its own.
    QTextCursor cursor = textCursor();
    // With nothing to undo there is no edit to join, so a block of its own is opened.
    if (CanUndo())
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    cursor.insertText(QString(kNoBreakSpace));
    cursor.endEditBlock();
    setTextCursor(cursor);
}

void CRichEdit::keyPressEvent(QKeyEvent* e)
{
    // Only Ctrl, Shift and Alt are compared, so keypad or meta bits do not block the shortcuts.
    const Qt::KeyboardModifiers mods
        = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods == Qt::ControlModifier && !isReadOnly()) {
        switch (e->key()) {
        case Qt::Key_B:
            OnBold();
            return;
        case Qt::Key_I:
            OnItal();
            return;
        case Qt::Key_U:
            OnULine();
            return;
        default:
            break;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && e->key() == Qt::Key_Space && !isReadOnly()) {
        InsertNoBreakSpace();
        return;
    }
    // Undo and redo go through OnUndo/OnRedo so m_bUndoModified follows the document.
    if (e->matches(QKeySequence::Undo)) {
        OnUndo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        OnRedo();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

QMenu* CRichEdit::CreateContextMenu(QWidget* pOwner)
{
    // The menu is parented to pOwner and returned to the caller to show and delete.
    auto* menu = new QMenu(pOwner);
    const bool editable = !isReadOnly();
    const bool selected = textCursor().hasSelection();
    QAction* undoAction = menu->addAction(QStringLiteral("Undo"), this, &CRichEdit::OnUndo);
    undoAction->setEnabled(editable && CanUndo());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Cut"), this, &QTextEdit::cut)->setEnabled(editable && selected);
    menu->addAction(QStringLiteral("Copy"), this, &QTextEdit::copy)->setEnabled(selected);
    menu->addAction(QStringLiteral("Paste"), this, &QTextEdit::paste)->setEnabled(editable && canPaste());
    menu->addSeparator();
    const CRichCharState state = GetCharFormatSelection();
    auto addEffect = [&](const QString& text, void (CRichEdit::*slot)(), Qt::CheckState s) {
        QAction* action = menu->addAction(text, this, slot);
        action->setCheckable(true);
        // Only a fully applied effect shows checked; a mixed selection shows unchecked, and
        // choosing it turns the effect on.
        action->setChecked(s == Qt::Checked);
        action->setEnabled(editable);
    };
    addEffect(QStringLiteral("Bold"), &CRichEdit::OnBold, state.bold);
    addEffect(QStringLiteral("Italic"), &CRichEdit::OnItal, state.italic);
    addEffect(QStringLiteral("Underline"), &CRichEdit::OnULine, state.underline);
    return menu;
}

void CRichEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // Parented to the top-level window and deleted when it closes, so each right-click builds a
    // fresh menu.
    QMenu* menu = CreateContextMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
    e->accept();
}

void CRichEdit::focusInEvent(QFocusEvent* e)
{
    QTextEdit::focusInEvent(e);
    // All text is selected on gaining focus, before the main window is told.
    selectAll();
    if (QWidget* main = CWindowMessage::MainWindowFor(this); main && main != this) {
        // Sent synchronously, so the message can live on the stack.
        CWindowMessage message(CWindowMessage::WM_RICHEDIT_FOCUS, this);
        QCoreApplication::sendEvent(main, &message);
    }
}

void CRichEdit::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
    if (QWidget* main = CWindowMessage::MainWindowFor(this); main && main != this) {
        CWindowMessage message(CWindowMessage::WM_RICHEDIT_KILLFOCUS, this);
        QCoreApplication::sendEvent(main, &message);
    }
}

CZaiReadOnlyEdit::CZaiReadOnlyEdit(QWidget* pParent)
    : CRichEdit(pParent)
{
    // Read-only, never takes focus by policy, and lets the mouse reach links only.
    setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The focus goes back to where it was when something gives it to us anyway.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Hands focus straight back to the widget that had it; without a previous widget the focus
        // stays here.
        if (now == this && old && old != this)
            old->setFocus(Qt::OtherFocusReason);
    });
}

void CZaiReadOnlyEdit::OnLinkClicked(const QString& href)
{
    emit linkClicked(href);
    // The signal goes out first, then a picture command is posted to the main window.
    if (QWidget* main = CWindowMessage::MainWindowFor(this); main && main != this)
        QCoreApplication::postEvent(main, CWindowMessage::Command(ID_QUESTION_PICTURE));
}

bool CZaiReadOnlyEdit::HandleLinkPress(QMouseEvent* e)
{
    // A right click is swallowed so the base class never sees it.
    if (e->button() == Qt::RightButton) {
        e->accept();
        return true;
    }
    if (e->button() != Qt::LeftButton)
        return false;
    // A left click off any link falls through to the normal mouse handling.
    const QString href = anchorAt(e->position().toPoint());
    if (href.isEmpty())
        return false;
    e->accept();
    OnLinkClicked(href);
    return true;
}

void CZaiReadOnlyEdit::mousePressEvent(QMouseEvent* e)
{
    if (!HandleLinkPress(e))
        CRichEdit::mousePressEvent(e);
}

void CZaiReadOnlyEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!HandleLinkPress(e))
        CRichEdit::mouseDoubleClickEvent(e);
}

void CZaiReadOnlyEdit::contextMenuEvent(QContextMenuEvent* e)
{
    // The event is accepted with no menu shown.
    e->accept();
}

void CZaiReadOnlyEdit::focusInEvent(QFocusEvent* e)
{
    // Calls QTextEdit directly, skipping CRichEdit's select-all and the focus messages to the main
    // window.
    QTextEdit::focusInEvent(e);
}

void CZaiReadOnlyEdit::focusOutEvent(QFocusEvent* e)
{
    QTextEdit::focusOutEvent(e);
}
