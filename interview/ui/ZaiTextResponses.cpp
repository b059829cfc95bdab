// The controls of a text question and the check of its answer.
#include "interview/ui/ZaiTextResponses.h"

#include "common/VekVar.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiKeyboard.h"
#include "interview/ui/ZaiKeyboardLayout.h"
#include "interview/ui/ZaiLangBar.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"
#include "platform/Locale.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {

// The field's frame and margins around its text line.
constexpr int kFieldFrame = 8;
constexpr int kSmallestFont = 6;

int LineHeight(const QFont& font)
{
    return QFontMetrics(font).height() + kFieldFrame;
}

// A key height held at a quarter inch can leave too little room below the
// keys: the field's font shrinks until its lines and "Hello World" fit.
QFont ShrinkToFit(QFont font, int nLines, int nWidth, int nHeight)
{
    const QString strSample = QStringLiteral("Hello World");
    for (;;) {
        const QFontMetrics fm(font);
        const bool bFits = nLines * LineHeight(font) <= nHeight && fm.horizontalAdvance(strSample) <= nWidth;
        const int nSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSize();
        if (bFits || nSize <= kSmallestFont)
            return font;
        if (font.pixelSize() > 0)
            font.setPixelSize(nSize - 1);
        else
            font.setPointSize(nSize - 1);
    }
}

} // namespace

ZaiTextControls AddTextResponses(
    const ZaiResponseContext& ctx, const CZicTextItems& items, const ZaiTextSetup& setup)
{
    ZaiTextControls out;
    QWidget* pParent = ctx.pParent;
    const DWORD dwFlags = ctx.dwItemFlags;

    // The answer language's character set decides the field: an input-method field and its bar are
    // made only when this is a self-interview and CZaiImeRules accepts that character set.
    const BYTE nCharSet = platform::locale::CharSet(setup.dwAnswerLcid);
    const bool bIme = setup.bSelfInterview && CZaiImeRules::IsImeCharSet(nCharSet);

    const QFontMetrics fm(ctx.answerFont);
    ZaiKeyboardInput in;
    in.rcArea = ctx.rcResponse;
    in.nDisplayChars = items.m_nDisplayChars;
    // The widths of a narrow and a wide letter in the answer font are handed to the keyboard
    // layout along with the response area and the wanted number of display characters.
    in.nWidthX = fm.horizontalAdvance(QLatin1Char('x'));
    in.nWidthW = fm.horizontalAdvance(QLatin1Char('W'));
    in.nKeypadFontHeight = QFontMetrics(setup.keypadFont).height();
    // The same LineHeight later sizes a shrunk field, so the layout's line height and the field's
    // height are measured the same way.
    in.nLineHeight = LineHeight(ctx.answerFont);
    // The vertical DPI comes from the setup when it is positive, else from the parent's logical
    // DPI, and 96 when there is no parent.
    in.nDpiY = setup.nDpiY > 0 ? setup.nDpiY : (pParent ? pParent->logicalDpiY() : 96);
    in.nSetting = setup.nKeyboardSetting;
    in.bKeyboardLocked = ctx.bKeyboardLocked;
    in.bHasAudio = setup.bHasAudio;
    in.dwItemFlags = dwFlags;
    in.strLetters = ctx.settings.strKeyboardLetters;
    in.strSigns = ctx.settings.strKeyboardSigns;
    // The layout is worked out once; the line count, the field rectangle and whether the field
    // font must shrink all come from it.
    const CZaiKeyboardLayout layout(in);
    out.nLines = layout.Lines();

    // The field.
    CZaiTextEdit* pEdit = bIme ? new CZaiImeEdit(setup.dwAnswerLcid, pParent) : new CZaiTextEdit(pParent);
    QFont fieldFont = ctx.answerFont;
    QRect rcField = layout.FieldRect();
    if (layout.ShrinkFieldFont()) {
        // The room runs from the field's top to the last pixel row of the response area: bottom()
        // + 1 is top + height. A field starting below the area gets 0 rather than a negative room,
        // and the font then shrinks to the floor.
        const int nRoom = std::max(0, ctx.rcResponse.bottom() + 1 - rcField.top());
        fieldFont = ShrinkToFit(fieldFont, layout.Lines(), rcField.width(), nRoom);
        // The field's height is recomputed from the shrunk font, so that it holds exactly the
        // layout's lines, for example 2 lines at 16 + 8 = 48 pixels.
        rcField.setHeight(layout.Lines() * LineHeight(fieldFont));
    }
    pEdit->setFont(fieldFont);
    pEdit->setGeometry(rcField);
    pEdit->SetColors(ctx.colors);
    pEdit->SetAlnumOnly((dwFlags & ZAI_TEXT_ALNUM_ONLY) != 0);
    // An answer is required unless the item's flags allow an empty one.
    pEdit->SetRequired((dwFlags & ZAI_TEXT_EMPTY_ALLOWED) == 0);
    if (dwFlags & ZAI_TEXT_PASSWORD)
        pEdit->setEchoMode(QLineEdit::Password);
    // A limit of 0 or below leaves the edit's own maximum length in place.
    if (setup.nTextLimit > 0)
        pEdit->setMaxLength(setup.nTextLimit);
    // The recorded answer goes in before the screen listens, so that showing
    // it is not taken for a change.
    pEdit->setText(setup.strRecorded);
    pEdit->SetScreen(ctx.pTarget);
    pEdit->show();
    out.pEdit = pEdit;
    // The field takes the first focus of the response area.
    out.controls.pFocus = pEdit;

    // The language bar of an input-method field.
    if (bIme) {
        // The cast holds because bIme was also the condition that made a CZaiImeEdit above.
        auto* pImeEdit = static_cast<CZaiImeEdit*>(pEdit);
        const int nMenuHeight = QFontMetrics(QApplication::font("QMenuBar")).height() + 8;
        // The bar is built in its small form when the field is less than four pixels taller than a
        // menu line: with a 16-pixel menu font, nMenuHeight is 24 and any field under 28 pixels
        // counts as small.
        const bool bSmall = rcField.height() < nMenuHeight + 4;
        auto* pBar = new CZaiLangBar(pParent);
        pBar->Create(nCharSet, bSmall, pImeEdit);
        const QSize size = pBar->sizeHint();
        // The bar's size hint is passed as both of the sizes LangBarPlace takes.
        const auto place = CZaiKeyboardLayout::LangBarPlace(rcField, size, size, nMenuHeight);
        pBar->setGeometry(place.rect);
        pImeEdit->SetLangBar(pBar);
        pBar->show();
        out.pBar = pBar;
    }

    // The keys.
    ZaiSideLabels labels;
    labels.strClear = ctx.settings.strClear;
    labels.strBackspace = ctx.settings.strBack;
    labels.strShift = ctx.settings.strAlt;
    labels.strOpenKeyboard = ctx.settings.strOpenKeyboard;
    auto* pKeyboard = new CZaiKeyboard(pParent);
    // The keyboard is built from the same layout as the field, so the keys and the field share the
    // response area without overlapping it twice.
    pKeyboard->Build(pParent, layout, labels, pEdit, ctx.pTarget, setup.keypadFont, ctx.colors);
    pKeyboard->ShowKeys();
    out.pKeyboard = pKeyboard;
    // Each key, character or side key, becomes a TextButton element that carries the message and
    // both parameters its button sends, so the screen's element table can dispatch it.
    for (CZaiTextButton* pKey : pKeyboard->AllButtons()) {
        ZaiResponseElement e;
        e.nKind = ZaiResponseElement::TextButton;
        e.pControl = pKey;
        e.nMessage = pKey->Message();
        e.wParam = pKey->MessageWParam();
        e.lParam = pKey->MessageLParam();
        out.controls.elements.push_back(e);
    }
    return out;
}

ZaiTextResult CheckTextResponse(
    CZaiTextEdit* pEdit, DWORD dwItemFlags, UINT nNext, CVekVar* pVar, DWORD dwAnswerLcid, bool bBack)
{
    ZaiTextResult result;
    // Without a field the default result comes back: nResult 0, nothing stored and no refusal.
    if (!pEdit)
        return result;
    const ZaiTextCheck check
        = ZaiCheckText(pEdit->text(), dwItemFlags, platform::locale::ToQLocale(dwAnswerLcid));
    // On Back a text that fails is dropped without focus, selection or beep, and the item stays.
    if (check.result != ZaiTextCheck::Accepted) {
        if (bBack)
            return result;
        if (check.result == ZaiTextCheck::NotAlnum) {
            pEdit->setFocus();
            // The selection covers the offending characters reported by the check, starting at
            // nBad.
            pEdit->setSelection(check.nBad, check.nBadLength);
            ZaiBeep();
        } else {
            // Any rejection other than NotAlnum is reported to the screen as a refused empty
            // answer.
            result.bEmptyRefused = true;
            pEdit->setFocus();
        }
        return result;
    }
    if (pVar) {
        // The checked text is stored, not the raw field text, because the check can change it.
        pVar->SetString(check.strText);
        result.bStored = true;
    }
    // On Back nResult stays 0, so the screen keeps the item even after storing; on Next the result
    // is the distance from 0 to the question's next.
    if (!bBack)
        result.nResult = CZaiElemRules::Distance(0, nNext);
    return result;
}
