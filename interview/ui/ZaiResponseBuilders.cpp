// AddButtonResponses and AddListResponses: the answer controls of button and list questions, placed by the
// answer layout.
#include "interview/ui/ZaiResponseBuilders.h"

#include "common/TextPrep.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/ui/ZaiAnswerLayout.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiPictButton.h"
#include "interview/ui/ZaiTextButton.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// Applies the screen's fill substitution when one is provided. Otherwise the label is returned
// unchanged.
QString Fill(const ZaiResponseContext& ctx, const QString& strText)
{
    return ctx.fillAnswerText ? ctx.fillAnswerText(strText) : strText;
}

void QueueAudio(const ZaiResponseContext& ctx, ZaiResponseControls& out, QWidget* pControl,
    const QString& strAudio, const QString& strText, const QString& strLabel)
{
    QueueAudioPart(ctx, out.audioParts, pControl, strAudio, strText, strLabel);
}

// Creates a picture button at rc. A picture index outside the context's bitmap sets leaves the
// button with no bitmaps, and AddButtonResponses detects that through HasPicture.
CZaiPictButton* MakePictButton(const ZaiResponseContext& ctx, int nPicture, QChar chKey, const QRect& rc)
{
    auto* pButton = new CZaiPictButton(ctx.pParent);
    pButton->setGeometry(rc);
    if (nPicture >= 0 && static_cast<size_t>(nPicture) < ctx.bitmapSets.size())
        pButton->SetBitmaps(ctx.bitmapSets[static_cast<size_t>(nPicture)]);
    // The focus-frame width comes from the interview settings and is capped at 64 pixels.
    pButton->SetFocusFrame(static_cast<int>(std::min<UINT>(ctx.settings.nFocusDisplacement, 64)));
    pButton->SetLabel(CZaiAnswerLayout::PictureLabel(chKey, ctx.bKeyboardLocked));
    return pButton;
}

} // namespace

void QueueAudioPart(const ZaiResponseContext& ctx, std::vector<ZaiAudioPart>& parts, QWidget* pControl,
    const QString& strAudio, const QString& strText, const QString& strLabel)
{
    // A fill whose value had to be escaped makes the spoken text markup; without
    // one the answer is spoken as shown.
    QString strSpoken = strText;
    bool bMarkup = false;
    // The escaped text is compared with the already filled text. The two differ only when some
    // fill needed escaping, and only then is the spoken text replaced and flagged as markup.
    if (ctx.spokenAnswerText && !strLabel.isEmpty()) {
        const QString strEscaped = ctx.spokenAnswerText(strLabel);
        if (strEscaped != strText) {
            strSpoken = strEscaped;
            bMarkup = true;
        }
    }
    // With no audio name, the text is queued for speech only when the question's speak-answers
    // flag is set. Otherwise nothing is queued for this control.
    if (strAudio.isEmpty()) {
        if (ctx.dwItemFlags & ZAI_ITEM_SPEAK_ANSWERS)
            parts.push_back({ pControl, true, QString(), strSpoken, bMarkup });
        return;
    }
    if (strAudio.compare(QLatin1String(ZAI_NO_AUDIO), Qt::CaseInsensitive) == 0) {
        // The no-audio marker queues a speech part with empty text, so the control still keeps its
        // place in the sequence but nothing is heard.
        parts.push_back({ pControl, true, QString(), QString() });
        return;
    }
    if (!ctx.makeAudioPath) {
        // Without a path maker, the audio name itself is queued as the recording.
        parts.push_back({ pControl, false, strAudio, strSpoken, bMarkup });
        return;
    }
    const QString strPath = ctx.makeAudioPath(strAudio);
    // An empty path, or a path that is not an existing file, falls back to speaking the text with
    // its markup stripped.
    if (!strPath.isEmpty() && QFileInfo(strPath).isFile())
        parts.push_back({ pControl, false, strPath, strSpoken, bMarkup });
    else
        parts.push_back({ pControl, true, QString(), StripSpeechMarkup(strSpoken), bMarkup });
}

ZaiResponseControls AddButtonResponses(const ZaiResponseContext& ctx, const CZicButtonItems& items,
    int nRecordedCode, std::array<int, 2> pictures)
{
    ZaiResponseControls out;
    // The layout returns two rectangles: answer 0 takes the first and answer 1 the second.
    const ZaiYesNoRects rects = CZaiAnswerLayout::YesNoButtons(ctx.rcResponse);
    // Exactly two buttons are built, so items.m_Buttons and pictures are read at indexes 0 and 1.
    for (int i = 0; i < 2; ++i) {
        const CZicButtonItems::Button& answer = items.m_Buttons[static_cast<size_t>(i)];
        CZaiPictButton* pButton = MakePictButton(
            ctx, pictures[static_cast<size_t>(i)], answer.chKey, i == 0 ? rects.first : rects.second);
        if (!pButton->HasPicture(CZaiPictButton::PICT_NORMAL)) {
            // Without its picture a button would show only its key letter: it
            // shows the answer's text beside it, so a person can read it.
            const QString strText = Fill(ctx, answer.strLabel);
            const QString strKey = CZaiAnswerLayout::DisplayText(pButton->GetLabel());
            pButton->SetCaption(strKey.isEmpty() ? strText : strKey + ctx.settings.strKeySeparator + strText);
            pButton->setFont(ctx.answerFont);
        }
        // Each button sends the choice message with its index, 0 or 1, as lParam.
        pButton->SetMessage(ctx.pTarget, ZAI_MSG_CHOICE, 0, i);
        out.elements.push_back({ ZaiResponseElement::PictButton, pButton, false, ZAI_MSG_CHOICE, 0, i });
        QueueAudio(ctx, out, pButton, items.m_strTexts[static_cast<size_t>(i)], Fill(ctx, answer.strLabel),
            answer.strLabel);
        // Only the first button whose code equals the recorded code gets the focus. -1 matches
        // none, because of the nRecordedCode >= 0 test.
        if (nRecordedCode >= 0 && answer.nCode == static_cast<UINT>(nRecordedCode) && !out.pFocus)
            out.pFocus = pButton;
    }
    return out;
}

ZaiResponseControls AddListResponses(
    const ZaiResponseContext& ctx, const CZicListItems& items, const ZaiListValue& value)
{
    ZaiResponseControls out;
    const int n = static_cast<int>(items.m_Choices.size());
    // List type 1 is check-all; every other type is pick-one.
    const bool bCheckAll = items.m_nListType == 1;
    // With no choices, or when the layout refuses the check list, the result is empty and no
    // controls are made.
    if (n < 1 || !CZaiAnswerLayout::CheckListFits(items))
        return out;

    // Only a pick-one list can become a drop list; a check-all list always gets buttons.
    if (!bCheckAll && (ctx.dwItemFlags & ZAI_ITEM_DROP_LIST)) {
        auto* pDrop = new CZaiDropList(ctx.pParent);
        pDrop->setGeometry(ctx.rcResponse);
        QStringList lines;
        for (const CListButton& choice : items.m_Choices)
            lines.append(Fill(ctx, choice.m_strLabel));
        pDrop->SetItems(lines, ctx.answerFont, ctx.colors);
        pDrop->SetTarget(ctx.pTarget);
        // One audio part is queued per choice, and all of them are tied to the drop list, because
        // the choices have no controls of their own.
        for (int i = 0; i < n; ++i)
            QueueAudio(ctx, out, pDrop, items.m_Choices[static_cast<size_t>(i)].m_strText2, lines.at(i),
                items.m_Choices[static_cast<size_t>(i)].m_strLabel);
        // An out-of-range recorded index leaves the list with no selection and no focus.
        if (value.nRecordedIndex >= 0 && value.nRecordedIndex < n) {
            pDrop->SetCurSel(value.nRecordedIndex);
            // The focus goes to the widget that Stat() returns, not to the drop list itself.
            out.pFocus = pDrop->Stat();
        }
        out.pDropList = pDrop;
        out.elements.push_back(
            { ZaiResponseElement::DropList, pDrop, false, ZAI_MSG_RESPONSE_CHANGED, 1, 0 });
        return out;
    }

    // The loop below stops at whichever is shorter, the choices or the grid's cells, so a choice
    // without a cell gets no control.
    const ZaiListGrid grid = CZaiAnswerLayout::ListButtons(n, value.bAutoLayout, ctx.rcResponse);
    std::vector<QChar> ownKeys;
    ownKeys.reserve(items.m_Choices.size());
    for (const CListButton& choice : items.m_Choices)
        ownKeys.push_back(choice.m_chKey);
    // A choice past the end of the returned keys gets an empty QChar as its key.
    const std::vector<QChar> keys = CZaiAnswerLayout::ListKeys(ownKeys, value.bAutoLayout);

    // The mask is set from the recorded text before any button is made, so buttons set up over it
    // start with the recorded checks.
    if (bCheckAll && value.pdwMask)
        *value.pdwMask = CZaiAnswerLayout::AnswerMask(value.strRecordedText, value.nCheckedCode, n);

    std::vector<CZaiTextButton*> textButtons;
    int nSmallest = 0;
    for (int i = 0; i < n && static_cast<size_t>(i) < grid.buttons.size(); ++i) {
        const CListButton& choice = items.m_Choices[static_cast<size_t>(i)];
        const QChar chKey = static_cast<size_t>(i) < keys.size() ? keys[static_cast<size_t>(i)] : QChar();
        const QString strText = Fill(ctx, choice.m_strLabel);
        const QRect& rc = grid.buttons[static_cast<size_t>(i)];
        QWidget* pControl = nullptr;
        // A picture button cannot show a check mark, so check-all answers stay text buttons.
        if (!bCheckAll && choice.m_nPicture >= 0
            && static_cast<size_t>(choice.m_nPicture) < ctx.bitmapSets.size()) {
            CZaiPictButton* pButton = MakePictButton(ctx, choice.m_nPicture, chKey, rc);
            pButton->SetMessage(ctx.pTarget, ZAI_MSG_CHOICE, 0, i);
            out.elements.push_back({ ZaiResponseElement::PictButton, pButton, false, ZAI_MSG_CHOICE, 0, i });
            pControl = pButton;
        } else {
            auto* pButton = new CZaiTextButton(ctx.pParent);
            pButton->setGeometry(rc);
            pButton->SetUp(ctx.answerFont, bCheckAll ? value.pdwMask : nullptr, ctx.colors);
            // Check-style buttons send the toggle message to themselves. A check-all list with no
            // mask still gets plain choice buttons that send the choice message to the target.
            if (bCheckAll && value.pdwMask) {
                pButton->SetCheckAnswer(i, ctx.pTarget, value.bEmptyAllowed);
                pButton->SetMessage(pButton, ZAI_MSG_TOGGLE);
                out.elements.push_back(
                    { ZaiResponseElement::TextButton, pButton, true, ZAI_MSG_TOGGLE, 0, 0 });
            } else {
                pButton->SetMessage(ctx.pTarget, ZAI_MSG_CHOICE, 0, i);
                out.elements.push_back(
                    { ZaiResponseElement::TextButton, pButton, false, ZAI_MSG_CHOICE, 0, i });
            }
            // FitText returns the font height this label needs in its button.
            const int nHeight
                = pButton->FitText(CZaiAnswerLayout::ListLabel(chKey, ctx.settings.strKeySeparator, strText),
                    CZaiTextButton::ALIGN_LEFT);
            // Keeps the minimum height so far, seeded by the first text button. For example,
            // heights 14, 11 and 12 give 11.
            nSmallest = textButtons.empty() ? nHeight : std::min(nSmallest, nHeight);
            textButtons.push_back(pButton);
            pControl = pButton;
        }
        QueueAudio(ctx, out, pControl, choice.m_strText2, strText, choice.m_strLabel);
        if (!bCheckAll && value.nRecordedIndex == i)
            out.pFocus = pControl;
    }
    // One size for the whole group: the smallest that any label needed.
    for (CZaiTextButton* pButton : textButtons)
        pButton->SetFontHeight(nSmallest);
    // Stays 0 when every control is a picture button.
    out.nFontHeight = nSmallest;
    return out;
}

// ---- CZaiResponseSink ----

CZaiResponseSink::CZaiResponseSink(QObject* pParent)
    : QObject(pParent)
{
}

bool CZaiResponseSink::event(QEvent* pEvent)
{
    const int nType = static_cast<int>(pEvent->type());
    if (nType == ZAI_MSG_CHOICE || nType == ZAI_MSG_RESPONSE_CHANGED) {
        // An event of these types that is not a CZaiParamMessage is passed to QObject unhandled.
        const auto* pMsg = dynamic_cast<const CZaiParamMessage*>(pEvent);
        if (!pMsg)
            return QObject::event(pEvent);
        if (nType == ZAI_MSG_CHOICE)
            emit AnswerChosen(static_cast<int>(pMsg->IntLParam()));
        else
            emit ResponseChanged(pMsg->IntWParam() != 0, pMsg->IntLParam() != 0);
        return true;
    }
    return QObject::event(pEvent);
}
