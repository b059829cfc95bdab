// The text-answer fields, the character filter, the text-answer check and the screen's beep.
#include "interview/ui/ZaiTextEdit.h"

#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiLangBar.h"
#include "interview/ui/ZaiTextButton.h"
#include "platform/Locale.h"
#include "platform/ui/InputMethod.h"

#include <QApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>

#include <memory>

namespace {

// A function-local static holds the installed handler for the whole program; an empty
// std::function means "use the system beep".
std::function<void()>& BeepHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Builds an opaque QColor from the three channels of a COLORREF; any high byte of the value is
// ignored.
QColor ToColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// The control characters that typed text and the on-screen keys carry for Backspace and Enter; the
// filter gives them their own actions.
constexpr char32_t kBackspace = 8;
constexpr char32_t kEnter = 13;

} // namespace

void ZaiBeep()
{
    // An empty std::function tests false, so after ZaiSetBeepHandler(nullptr) the application beep
    // is used again.
    if (BeepHandler())
        BeepHandler()();
    else
        QApplication::beep();
}

std::function<void()> ZaiSetBeepHandler(std::function<void()> handler)
{
    // The moved-from static is reassigned on the next line, so it is never left empty by mistake;
    // returning the old handler lets a test put it back.
    std::function<void()> previous = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return previous;
}

bool ZaiIsRefusedSymbol(char32_t ch)
{
    // Two closed ranges: U+2605 falls in the first and beeps, U+2800 lies between them and passes.
    return (ch >= 0x2600 && ch <= 0x27FF) || (ch >= 0x2B00 && ch <= 0x2BFF);
}

bool ZaiIsAlnum(char32_t ch)
{
    // The bound keeps values above U+10FFFF, such as the 0xFFFFFFFF that ZaiCheckText uses for a
    // lone surrogate, from ever counting as letters.
    return ch <= QChar::LastValidCodePoint && QChar::isLetterOrNumber(ch);
}

ZaiCharAction ZaiFilterChar(char32_t ch, bool bAlnumOnly)
{
    // Whatever UTF-16 writes with surrogates, a pair or half of one, is refused
    // with the symbols: most of it is pictographs the data cannot be read back as.
    if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF) || ZaiIsRefusedSymbol(ch))
        return ZaiCharAction::Beep;
    // Backspace and Enter are tested before the letters-only rule, so they still work in a field
    // that accepts only letters and digits.
    if (ch == kBackspace)
        return ZaiCharAction::Accept;
    if (ch == kEnter)
        return ZaiCharAction::Ok;
    if (bAlnumOnly)
        return ZaiIsAlnum(ch) ? ZaiCharAction::Accept : ZaiCharAction::Beep;
    // Without the letters-only rule, the C0 controls and DEL beep, so Tab (9) is refused; every
    // other BMP character, ASCII or not, is accepted.
    if (ch < 0x20 || ch == 0x7F)
        return ZaiCharAction::Beep;
    return ZaiCharAction::Accept;
}

ZaiCharAction ZaiFilterTyped(QStringView typed, bool bAlnumOnly)
{
    // A single unit goes through as its own value; a lone surrogate is then refused by the range
    // test in ZaiFilterChar.
    if (typed.size() == 1)
        return ZaiFilterChar(typed.at(0).unicode(), bAlnumOnly);
    // A valid pair is combined first, e.g. D83D DE00 gives 0x1F600, which is above 0xFFFF and so
    // ends as Beep.
    if (typed.size() == 2 && typed.at(0).isHighSurrogate() && typed.at(1).isLowSurrogate())
        return ZaiFilterChar(QChar::surrogateToUcs4(typed.at(0), typed.at(1)), bAlnumOnly);
    // Empty input, more than two units, or two units that are not a high-low pair.
    return ZaiCharAction::Beep;
}

ZaiTextCheck ZaiCheckText(const QString& strText, DWORD dwFlags, const QLocale& answerLocale)
{
    ZaiTextCheck check;
    // The letters-only test runs on the raw text, before upper-casing and trimming, so nBad
    // indexes the text as typed; a leading space fails here even when the trim flag is set.
    if (dwFlags & ZAI_TEXT_ALNUM_ONLY) {
        for (qsizetype i = 0; i < strText.size();) {
            const QChar c = strText.at(i);
            char32_t ch = c.unicode();
            int nLength = 1;
            // The loop steps by code point, so a pair is tested as one character and reported with
            // length 2.
            if (c.isHighSurrogate() && i + 1 < strText.size() && strText.at(i + 1).isLowSurrogate()) {
                ch = QChar::surrogateToUcs4(c, strText.at(i + 1));
                nLength = 2;
            } else if (c.isSurrogate()) {
                // A surrogate without its partner is forced to fail the test and is reported with
                // length 1.
                ch = 0xFFFFFFFF; // never a letter
            }
            if (!ZaiIsAlnum(ch)) {
                check.result = ZaiTextCheck::NotAlnum;
                check.nBad = static_cast<int>(i);
                check.nBadLength = nLength;
                check.strText = strText;
                return check;
            }
            i += nLength;
        }
    }
    QString strResult = strText;
    if (dwFlags & ZAI_TEXT_UPPER)
        strResult = answerLocale.toUpper(strResult);
    if (dwFlags & ZAI_TEXT_TRIM)
        strResult = strResult.trimmed();
    check.strText = strResult;
    // Emptiness is judged after trimming: "   " with 0x1000 and without 0x400 gives Empty, while
    // without 0x1000 it is Accepted. strText is filled in either case.
    if (strResult.isEmpty() && (dwFlags & ZAI_TEXT_EMPTY_ALLOWED) == 0)
        check.result = ZaiTextCheck::Empty;
    return check;
}

bool ZaiTextMissing(const QString& strText, bool bRequired)
{
    // Trims no matter what the question's flags are, so blanks alone never count as an answer.
    return bRequired && strText.trimmed().isEmpty();
}

// ---- CZaiTextEdit ----

CZaiTextEdit::CZaiTextEdit(QWidget* pParent)
    : QLineEdit(pParent)
{
    setMaxLength(ZAI_TEXT_DEFAULT_LIMIT);
    // textChanged also fires for clear() and other programmatic changes, so the screen hears about
    // every change.
    connect(this, &QLineEdit::textChanged, this, &CZaiTextEdit::NotifyChange);
}

void CZaiTextEdit::SetColors(const std::vector<CColorRefItem>& colors)
{
    // With fewer than five items in the table, a default item 4 is built in its place.
    const CColorRefItem item = colors.size() > 4 ? colors[4] : CColorRefItem(4);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ToColor(item.m_crForeground));
    pal.setColor(QPalette::Base, ToColor(item.m_crBackground));
    setPalette(pal);
}

void CZaiTextEdit::NotifyChange()
{
    CZaiParamMessage::Send(
        m_pScreen.data(), ZAI_MSG_RESPONSE_CHANGED, ZaiTextMissing(text(), m_bRequired) ? 0 : 1, 0, this);
}

bool CZaiTextEdit::TypeChar(char32_t ch)
{
    // Focus is taken before any check, so the field keeps the focus even when the character is
    // refused.
    setFocus();
    if (m_bAlnumOnly && !ZaiIsAlnum(ch)) {
        ZaiBeep();
        return false;
    }
    // A character outside the BMP can pass the letters-only test above and is still refused here.
    if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        ZaiBeep();
        return false;
    }
    const QString strChar = QString::fromUcs4(&ch, 1);
    // With a selection the insert replaces it, so the limit is not checked; without one, a
    // character that would go past maxLength beeps instead of being inserted.
    if (!hasSelectedText() && text().size() + strChar.size() > maxLength()) {
        ZaiBeep();
        return false;
    }
    insert(strChar);
    return true;
}

void CZaiTextEdit::ClearAll()
{
    setFocus();
    clear();
}

bool CZaiTextEdit::Backspace()
{
    setFocus();
    // With nothing selected and the cursor at the start there is nothing to erase; this returns
    // false without a beep.
    if (!hasSelectedText() && cursorPosition() == 0)
        return false;
    backspace();
    return true;
}

ZaiCharAction CZaiTextEdit::OnChar(QStringView typed)
{
    const ZaiCharAction action = ZaiFilterTyped(typed, m_bAlnumOnly);
    switch (action) {
    case ZaiCharAction::Beep:
        ZaiBeep();
        break;
    case ZaiCharAction::Ok:
        if (m_pScreen) {
            // The command goes out synchronously; sendEvent does not take ownership, so the
            // unique_ptr frees it afterwards.
            std::unique_ptr<CWindowMessage> pCommand(CWindowMessage::Command(kIdOk));
            QCoreApplication::sendEvent(m_pScreen.data(), pCommand.get());
        }
        break;
    case ZaiCharAction::Accept:
        // Backspace is accepted by the filter but erases rather than being inserted.
        if (typed.size() == 1 && typed.at(0).unicode() == kBackspace) {
            Backspace();
        } else if (!hasSelectedText() && text().size() + typed.size() > maxLength()) {
            ZaiBeep();
            return ZaiCharAction::Beep;
        } else {
            insert(typed.toString());
        }
        break;
    }
    return action;
}

bool CZaiTextEdit::event(QEvent* pEvent)
{
    // Only the on-screen keys' messages are handled here; every other event, including other
    // CZaiParamMessages, goes to QLineEdit.
    if (auto* pMessage = dynamic_cast<CZaiParamMessage*>(pEvent)) {
        switch (pMessage->Message()) {
        case ZAI_MSG_TYPE_CHAR:
            TypeChar(static_cast<char32_t>(pMessage->IntWParam()));
            return true;
        case ZAI_MSG_TYPE_BLANK:
            TypeChar(U' ');
            return true;
        case ZAI_MSG_CLEAR:
            ClearAll();
            return true;
        case ZAI_MSG_BACKSPACE:
            Backspace();
            return true;
        default:
            break;
        }
    }
    return QLineEdit::event(pEvent);
}

void CZaiTextEdit::keyPressEvent(QKeyEvent* pEvent)
{
    const QString strTyped = pEvent->text();
    // Keys that bring no character (arrows, Home, Delete) edit as usual; what
    // brings one is typed through the filter, as WM_CHAR is.
    if (strTyped.isEmpty() || pEvent->key() == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(pEvent);
        return;
    }
    // The event is accepted even when the character beeped, so the key does not travel on to the
    // parent.
    OnChar(strTyped);
    pEvent->accept();
}

void CZaiTextEdit::inputMethodEvent(QInputMethodEvent* pEvent)
{
    const QString strCommit = pEvent->commitString();
    // A pure pre-edit update, with nothing committed yet, passes through unfiltered.
    if (strCommit.isEmpty()) {
        QLineEdit::inputMethodEvent(pEvent);
        return;
    }
    // Composed text is filtered character by character; refused ones beep.
    QString strKept;
    bool bRefused = false;
    for (qsizetype i = 0; i < strCommit.size();) {
        qsizetype n = 1;
        if (strCommit.at(i).isHighSurrogate() && i + 1 < strCommit.size()
            && strCommit.at(i + 1).isLowSurrogate())
            n = 2;
        const QStringView one = QStringView(strCommit).mid(i, n);
        // The >= 0x20 test drops Backspace, which the filter accepts but which must not enter the
        // text; Enter is dropped as well because its action is Ok, not Accept.
        if (ZaiFilterTyped(one, m_bAlnumOnly) == ZaiCharAction::Accept && one.at(0).unicode() >= 0x20)
            strKept += one;
        else
            bRefused = true;
        i += n;
    }
    if (bRefused)
        ZaiBeep();
    // The rebuilt event keeps the pre-edit text, its attributes and the replacement range, so only
    // the committed text is narrowed.
    QInputMethodEvent filtered(pEvent->preeditString(), pEvent->attributes());
    filtered.setCommitString(strKept, pEvent->replacementStart(), pEvent->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    pEvent->accept();
}

// ---- CZaiImeRules ----

ZaiImeState CZaiImeRules::Command(UINT nCommand, ZaiImeState state, bool bJapanese)
{
    // An unknown command returns the state unchanged.
    switch (nCommand) {
    case ZAI_IME_ALPHANUMERIC:
        state.bNative = false;
        state.bKatakana = false;
        if (bJapanese)
            state.bOpen = false;
        break;
    case ZAI_IME_NATIVE:
        state.bNative = true;
        state.bKatakana = false;
        if (bJapanese)
            state.bOpen = true;
        break;
    case ZAI_IME_KATAKANA:
        state.bNative = true;
        state.bKatakana = true;
        if (bJapanese)
            state.bOpen = true;
        break;
    default:
        break;
    }
    return state;
}

UINT CZaiImeRules::ButtonFor(const ZaiImeState& state, bool bJapanese)
{
    // Katakana wins over native: for Japanese, {native false, open true} shows NATIVE; for any
    // other language the same state shows ALPHANUMERIC.
    if (state.bKatakana)
        return ZAI_IME_KATAKANA;
    if (state.bNative || (bJapanese && state.bOpen))
        return ZAI_IME_NATIVE;
    return ZAI_IME_ALPHANUMERIC;
}

bool CZaiImeRules::IsImeCharSet(BYTE nCharSet)
{
    return nCharSet == 128 || nCharSet == 129 || nCharSet == 134 || nCharSet == 136;
}

// ---- CZaiImeEdit ----

CZaiImeEdit::CZaiImeEdit(DWORD dwAnswerLcid, QWidget* pParent)
    : CZaiTextEdit(pParent)
    , m_dwAnswerLcid(dwAnswerLcid)
{
    // The field starts in the answer language's own characters.
    m_state = CZaiImeRules::Command(ZAI_IME_NATIVE, m_state, dwAnswerLcid == ZAI_LCID_JAPANESE);
    ApplyState();
    // Looked up once; a desktop service that starts later is not noticed.
    m_bDesktopModes = platform::im::Available();
    // With this as the context object, the connection ends when the field is destroyed.
    connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this,
        [this] { OnInputLanguageChange(QGuiApplication::inputMethod()->locale()); });
}

void CZaiImeEdit::SetLangBar(CZaiLangBar* pBar)
{
    m_pBar = pBar;
    EnableBar();
    ShowMode();
}

void CZaiImeEdit::EnableBar()
{
    // A desktop without IBus or keyboard groups has no modes to switch.
    if (m_pBar)
        m_pBar->EnableButtons(m_bDesktopModes && !m_bForeign);
}

void CZaiImeEdit::ApplyState()
{
    // Raised while the hints change, so a ShowMode reached during the update leaves the bar alone.
    m_bChanging = true;
    // Qt's own input context learns of Latin input by a hint; the desktop's
    // engine and mode are set by the mode commands.
    setInputMethodHints(m_state.bNative ? Qt::ImhNone : Qt::ImhPreferLatin);
    // The input method reads hints from the focus object, so it is told only when this field has
    // the focus.
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImHints);
    m_bChanging = false;
}

void CZaiImeEdit::OnModeCommand(UINT nCommand)
{
    // Ids outside 40993-40995 are ignored and change neither the state nor the desktop.
    if (nCommand < ZAI_IME_ALPHANUMERIC || nCommand > ZAI_IME_KATAKANA)
        return;
    m_state = CZaiImeRules::Command(nCommand, m_state, m_dwAnswerLcid == ZAI_LCID_JAPANESE);
    ApplyState();
    const platform::im::Mode mode = nCommand == ZAI_IME_ALPHANUMERIC ? platform::im::Mode::Latin
        : nCommand == ZAI_IME_NATIVE                                 ? platform::im::Mode::Native
                                                                     : platform::im::Mode::Katakana;
    platform::im::SetMode(m_dwAnswerLcid, mode);
    if (m_pBar)
        m_pBar->CheckButton(static_cast<int>(nCommand));
}

void CZaiImeEdit::ShowMode()
{
    // A foreign input language or a mode change of the field's own leaves the bar as it is.
    if (m_bChanging || m_bForeign || !m_pBar)
        return;
    m_pBar->CheckButton(
        static_cast<int>(CZaiImeRules::ButtonFor(m_state, m_dwAnswerLcid == ZAI_LCID_JAPANESE)));
}

void CZaiImeEdit::OnInputLanguageChange(const QLocale& inputLocale)
{
    const QLocale answer = platform::locale::ToQLocale(m_dwAnswerLcid);
    // Simplified and traditional Chinese share a language and differ in script.
    const bool bScriptDiffers = inputLocale.script() != QLocale::AnyScript
        && answer.script() != QLocale::AnyScript && inputLocale.script() != answer.script();
    // Answer zh in Simplified script and input zh in Traditional script give foreign; an input
    // locale with AnyScript counts as the same language.
    m_bForeign = inputLocale.language() != answer.language() || bScriptDiffers;
    EnableBar();
    ShowMode();
}

void CZaiImeEdit::focusInEvent(QFocusEvent* pEvent)
{
    // The base is handled first so that focus is in place before the bar shows the mode.
    CZaiTextEdit::focusInEvent(pEvent);
    ShowMode();
}
