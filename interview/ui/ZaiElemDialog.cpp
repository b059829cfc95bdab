// CZaiElemDialog: showing items, the element table, fixed buttons, answers and their results, keys and hidden
// zones; CZaiElemRules.
#include "interview/ui/ZaiElemDialog.h"

#include "common/TextPrep.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicListItems.h"
#include "interview/engine/ZicResponseItems.h"
#include "interview/engine/ZicSpinItems.h"
#include "interview/ui/RichEdit.h"
#include "interview/ui/RichTextBody.h"
#include "interview/ui/WindowMessage.h"
#include "interview/ui/ZaiAnswerLayout.h"
#include "interview/ui/ZaiAudioMsg.h"
#include "interview/ui/ZaiDropList.h"
#include "interview/ui/ZaiInputDrain.h"
#include "interview/ui/ZaiKeyboard.h"
#include "interview/ui/ZaiMessage.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiNumberResponses.h"
#include "interview/ui/ZaiPattern.h"
#include "interview/ui/ZaiPictCtrl.h"
#include "interview/ui/ZaiRank.h"
#include "interview/ui/ZaiResponseBuilders.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiSpinLogic.h"
#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"
#include "interview/ui/ZaiTextEdit.h"
#include "interview/ui/ZaiTipLauncher.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "platform/ui/AudioPlayer.h"
#include "platform/ui/KeyboardLayout.h"
#include "platform/ui/Rtf.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// One set of sound factories is kept for the whole program, in a function-local static.
// SetSoundServices replaces it, InitSpeech reads its voice maker, and PlayAudioFile reads its
// player maker when the first recording is played. Every dialog shares the same set.
ZaiSoundServices& SoundServices()
{
    static ZaiSoundServices services;
    return services;
}

// ZoneMessage returns these texts for the zone and help message ids; any other id is looked up
// through platform::Strings. The %u marks in kMsgZoneMissed are filled in order, by
// platform::FormatMessage in Act, from the numbers the key map puts in the action's args.
constexpr char kMsgZoneExit[] = "Press Alt + F4 to exit."; // 19041
constexpr char kMsgZoneComment[] = "Press Ctrl + C to enter interviewer comments."; // 19042
constexpr char kMsgZoneNoRefusal[] = "Refuse to Answer is not an allowable response here."; // 19043
constexpr char kMsgZoneTooLow[] = "Note: You double-clicked too low."; // 19044
constexpr char kMsgZoneMissed[] = "Note: You double-clicked at [%u,%u] and the boxes are at [0-%u,0-%u], "
                                  "[%u-%u,0-%u] and [%u+,0-%u]."; // 19045
constexpr char kMsgNoHelp[] = "There is no help available for this application.  "
                              "Please ask the interviewer, if present, for assistance."; // 23107
// PlaceholderText fills %1 with the response kind number, so kind 12 reads "Response kind 12 is
// not available yet: ...". kPlaceholderRefused is the warning CheckResponse shows when Next is
// pressed on such a screen.
constexpr char kPlaceholder[] = "Response kind %1 is not available yet: this screen cannot take its answer.";
constexpr char kPlaceholderRefused[]
    = "This kind of response is not available yet, so no answer can be stored. "
      "Choose a special answer or go back.";

// Special-answer slots of a response record: pairs 1-3 of every record.
const ZicSpecial* ListPair(const CZicListItems& list, int n)
{
    // Pair n maps to m_Specials[n - 1] for n from 1 to 5, and anything else gives null. ListTarget
    // asks only for pairs 4 and 5, so its dereference gets a slot.
    return n >= 1 && n <= 5 ? &list.m_Specials[static_cast<std::size_t>(n - 1)] : nullptr;
}

// Maps a zone or help message id to its format text. The fixed texts above cover the zone and
// no-help ids, and every other id goes to the platform string table.
QString ZoneMessage(UINT nId)
{
    switch (nId) {
    case ZAI_MSG_ZONE_EXIT:
        return QString::fromLatin1(kMsgZoneExit);
    case ZAI_MSG_ZONE_COMMENT:
        return QString::fromLatin1(kMsgZoneComment);
    case ZAI_MSG_ZONE_NO_REFUSAL:
        return QString::fromLatin1(kMsgZoneNoRefusal);
    case ZAI_MSG_ZONE_TOO_LOW:
        return QString::fromLatin1(kMsgZoneTooLow);
    case ZAI_MSG_ZONE_MISSED:
        return QString::fromLatin1(kMsgZoneMissed);
    case ZAI_MSG_NO_HELP:
        return QString::fromLatin1(kMsgNoHelp);
    default:
        return platform::Strings::Get(nId);
    }
}

// The red, green and blue channels are taken from the COLORREF one by one. The QColor stays fully
// opaque.
QColor ToQColor(COLORREF cr)
{
    return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

} // namespace

// ---- CZaiElemRules ----

ZaiFixedStates CZaiElemRules::FixedButtons(DWORD dwItemFlags, const ZaiFixedInputs& in)
{
    // Each enabled flag comes from the item's flags, with a few changes. Refusal is also disabled
    // when it is to be hidden. Next is also enabled when Next reads the answer. Replay needs a
    // replay button and audio. Every button starts shown and is then hidden case by case.
    ZaiFixedStates s;
    s.enabled[ZAI_FIXED_DK] = (dwItemFlags & ZAI_ITEM_ALLOW_DK) != 0;
    s.enabled[ZAI_FIXED_REFUSE] = (dwItemFlags & ZAI_ITEM_ALLOW_REFUSE) != 0 && !in.bHideRefusal;
    s.enabled[ZAI_FIXED_NA] = (dwItemFlags & ZAI_ITEM_ALLOW_NA) != 0;
    s.enabled[ZAI_FIXED_BACK] = (dwItemFlags & ZAI_ITEM_BACK) != 0;
    s.enabled[ZAI_FIXED_NEXT] = (dwItemFlags & ZAI_ITEM_NEXT) != 0 || in.bNextGathers;
    s.enabled[ZAI_FIXED_REPLAY] = in.bHasReplay && !in.bNoAudio;
    s.shown.fill(true);
    s.shown[ZAI_FIXED_REPLAY] = in.bHasReplay;
    // The hidden refusal button is revealed only through its hidden zone.
    if (in.bHideRefusal)
        s.shown[ZAI_FIXED_REFUSE] = false;
    // With bHideDisallowed, each of the buttons from DK through NA that is not enabled is also
    // hidden. The loop relies on those three indices being next to each other. The AND keeps a
    // refusal button hidden by bHideRefusal hidden.
    if (in.bHideDisallowed) {
        for (int i = ZAI_FIXED_DK; i <= ZAI_FIXED_NA; ++i)
            s.shown[static_cast<std::size_t>(i)]
                = s.shown[static_cast<std::size_t>(i)] && s.enabled[static_cast<std::size_t>(i)];
    }
    return s;
}

// A nonzero distance wins, then the item's next, then 1, and the result is capped at 32763. For
// example, (0, 7) gives 7, (0, 0) gives 1, and (40000, 5) gives 32763.
int CZaiElemRules::Distance(UINT nDistance, UINT nNext)
{
    // Results above 32763 are the navigation codes, never distances.
    constexpr UINT kMaxDistance = 32763;
    UINT n = nDistance != 0 ? nDistance : nNext;
    if (n == 0)
        n = 1;
    return static_cast<int>(std::min(n, kMaxDistance));
}

int CZaiElemRules::ButtonTarget(const CZicButtonItems& items, int nAnswer, UINT nNext)
{
    // Button answers 0 and 1 take their distance from m_Specials[3] and m_Specials[4]. Any other
    // answer falls back to the item's next.
    if (nAnswer < 0 || nAnswer > 1)
        return Distance(0, nNext);
    return Distance(items.m_Specials[static_cast<std::size_t>(3 + nAnswer)].nValue, nNext);
}

// Returns a pair of picture indices. The pair {2, 3} is used only for a variable that is not
// automatic and has auto kind 1. A null variable, or any other one, gets {0, 1}.
std::array<int, 2> CZaiElemRules::ButtonPictures(const CVekVar* pVar)
{
    // A built variable's response code is its element's response type.
    constexpr UINT kResponseGender = 1;
    const bool bGender
        = pVar && (pVar->m_iType & VARTYPE_AUTOMATIC) == 0 && pVar->m_nAutoKind == kResponseGender;
    return bGender ? std::array<int, 2> { 2, 3 } : std::array<int, 2> { 0, 1 };
}

int CZaiElemRules::ListTarget(const CZicListItems& list, bool bZeroCode, UINT nNext)
{
    // The zero-code case reads pair 4 (m_Specials[3]) and every other case reads pair 5
    // (m_Specials[4]). The distance then goes through Distance, so a zero value falls back to the
    // item's next.
    return Distance(ListPair(list, bZeroCode ? 4 : 5)->nValue, nNext);
}

// Specials 1 to 3 read slot nSpecial - 1. A list uses that slot's value as a distance. A button
// item reads the value as a redirection: 1 takes button 1's target, 2 takes button 0's, and
// anything else takes next. Every other kind, or a bad special, takes next.
int CZaiElemRules::SpecialTarget(const CZicResponseItems* pResponse, int nSpecial, UINT nNext)
{
    if (!pResponse || nSpecial < 1 || nSpecial > 3)
        return Distance(0, nNext);
    const auto n = static_cast<std::size_t>(nSpecial - 1);
    switch (pResponse->GetResponseKind()) {
    case ZIC_RESP_LIST:
        return Distance(static_cast<const CZicListItems*>(pResponse)->m_Specials[n].nValue, nNext);
    case ZIC_RESP_BUTTONS: {
        const auto* pButtons = static_cast<const CZicButtonItems*>(pResponse);
        switch (pButtons->m_Specials[n].nValue) {
        case 1:
            return ButtonTarget(*pButtons, 1, nNext);
        case 2:
            return ButtonTarget(*pButtons, 0, nNext);
        default:
            return Distance(0, nNext);
        }
    }
    default:
        return Distance(0, nNext);
    }
}

// The list's own codes are used when they are two different single digits: checked from
// m_Specials[4] and unchecked from m_Specials[3]. Failing that, the variable's check values are
// tried under the same rule, and failing both, the pair is {1, 0}. For example, list codes 2 and 2
// are equal, so the variable's values, or {1, 0}, are used.
std::pair<int, int> CZaiElemRules::CheckCodes(const CZicListItems& list, const CVekVar* pVar)
{
    const int nChecked = static_cast<int>(list.m_Specials[4].nCode);
    const int nUnchecked = static_cast<int>(list.m_Specials[3].nCode);
    auto digit = [](int n) { return n >= 0 && n <= 9; };
    if (nChecked != nUnchecked && digit(nChecked) && digit(nUnchecked))
        return { nChecked, nUnchecked };
    if (pVar) {
        const int nVarChecked = static_cast<int>(pVar->GetCheckVal());
        const int nVarUnchecked = static_cast<int>(pVar->GetNotCheckVal());
        if (nVarChecked != nVarUnchecked && digit(nVarChecked) && digit(nVarUnchecked))
            return { nVarChecked, nVarUnchecked };
    }
    return { 1, 0 };
}

bool CZaiElemRules::CheckAllEmptyAllowed(const CZicListItems& list)
{
    // Any nonzero check word lets a check-all list be confirmed with nothing checked.
    return list.m_nCheckWord != 0;
}

// Next reads the answer when the item flag says so, for response kinds 3 through 9, or for a list
// that is check-all (type 1) or shown as a drop list. Plain single-choice lists answer with the
// choice itself and do not gather.
bool CZaiElemRules::NextGathers(UINT nKind, const CZicResponseItems* pResponse, DWORD dwItemFlags)
{
    if (dwItemFlags & ZAI_ITEM_GATHERS)
        return true;
    if (nKind >= 3 && nKind <= 9)
        return true;
    if (nKind == ZIC_RESP_LIST && pResponse && pResponse->GetResponseKind() == ZIC_RESP_LIST) {
        const auto* pList = static_cast<const CZicListItems*>(pResponse);
        return pList->m_nListType == 1 || (dwItemFlags & ZAI_ITEM_DROP_LIST) != 0;
    }
    return false;
}

QString CZaiElemRules::PlaceholderText(UINT nKind)
{
    return QString::fromLatin1(kPlaceholder).arg(nKind);
}

bool CZaiElemRules::KeyboardLocked(const tagINTERVIEW& settings)
{
    // The keyboard counts as locked only in mode 4 with keyboard input switched off. Key handling
    // then skips Enter, hot keys and number forwarding.
    return settings.iMode == 4 && settings.bKeyboardInput == 0;
}

// With no variable there is nothing to mark. A variable with no combo, or with a combo of fewer
// than 1 or more than 3 parts, is marked alone. Otherwise every non-null part is marked, and the
// variable is added when no part has its index, so no variable is listed twice.
std::vector<CVekVar*> CZaiElemRules::SpecialTargets(CVekVar* pVar)
{
    if (!pVar)
        return {};
    CVekVar* pCombo = pVar->GetCombo();
    if (!pCombo || pCombo->GetPartCount() < 1 || pCombo->GetPartCount() > 3)
        return { pVar };
    std::vector<CVekVar*> parts;
    for (int i = 0; i < pCombo->GetPartCount(); ++i) {
        if (CVekVar* pPart = pCombo->GetPart(i))
            parts.push_back(pPart);
    }
    if (std::find_if(
            parts.begin(), parts.end(), [pVar](CVekVar* p) { return p->GetIndex() == pVar->GetIndex(); })
        == parts.end())
        parts.push_back(pVar);
    return parts;
}

// ---- CZaiElemDialog ----

CZaiElemDialog::CZaiElemDialog(QWidget* pParent)
    : QWidget(pParent)
{
    // paintEvent covers the whole rectangle every time, with the background pixmap or a colour
    // fill, so Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_Elements.reserve(32);
}

// Removes the application-wide filter that Create installed. It also ends a modal loop still
// running, so RunModalLoop returns.
CZaiElemDialog::~CZaiElemDialog()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_pLoop)
        m_pLoop->exit(0);
}

// The order matters. Fonts come before the controls that use them. The fixed buttons become the
// first ZAI_FIXED_COUNT rows. The colours are set before the layout. m_bCreated is set before
// LayoutScreen so that resizeEvent relays out only once the controls exist.
bool CZaiElemDialog::Create(const ZaiScreenSetup& setup, CVekIntData* pIntData)
{
    m_Setup = setup;
    m_pIntData = pIntData;
    m_nQuestionArea = setup.settings.nQuestionSpace;
    m_nButtonWidth = setup.settings.nButtonShape;
    m_bKeyboardLocked = CZaiElemRules::KeyboardLocked(setup.settings);

    // A child fills its parent. A top-level screen takes its screen's size, or 1024 by 768 when no
    // screen is known, unless it was already sized.
    if (parentWidget()) {
        setGeometry(parentWidget()->rect());
    } else if (!testAttribute(Qt::WA_Resized)) {
        const QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen();
        resize(pScreen ? pScreen->geometry().size() : QSize(1024, 768));
    }

    // Font slot 0 is the question font and slot 2 the answer font. The fixed buttons start with
    // the answer font, and PlaceFixedButtons later fits their height.
    m_fontQuestion = MakeFont(setup.fonts[0]);
    m_fontAnswer = MakeFont(setup.fonts[2]);
    m_fontButtons = m_fontAnswer;

    m_pQuestion = new CZaiReadOnlyEdit(this);
    m_pQuestion->Init(ZAI_ID_QUESTION);
    m_pQuestion->setReadOnly(true);
    m_pQuestion->setFrameShape(QFrame::NoFrame);
    m_pQuestion->setProperty("controlId", ZAI_ID_QUESTION);

    m_pPicture = new CZaiPictCtrl(this);
    m_pPicture->hide();

    // The focus rests here between items, so that no answer is pressed by a
    // key meant for the last screen.
    m_pFocusCtrl = new QWidget(this);
    // A 1 by 1 focus target in the corner. It takes focus but shows nothing.
    m_pFocusCtrl->setGeometry(0, 0, 1, 1);
    m_pFocusCtrl->setFocusPolicy(Qt::StrongFocus);
    m_pFocusCtrl->setProperty("controlId", ZAI_ID_FOCUS);

    const tagINTERVIEW& s = setup.settings;
    // Both arrays are indexed by the ZAI_FIXED_* order: DK, refuse, NA, back, next, replay. The
    // first three send ZAI_MSG_SPECIAL with wParam 1 to 3, the special number OnSpecialAnswer
    // takes, and the rest send wParam 0.
    const QString labels[ZAI_FIXED_COUNT]
        = { s.strDontKnow, s.strRefuse, s.strNotApplicable, s.strPrevious, s.strNext, s.strRepeat };
    const int messages[ZAI_FIXED_COUNT]
        = { ZAI_MSG_SPECIAL, ZAI_MSG_SPECIAL, ZAI_MSG_SPECIAL, ZAI_MSG_BACK, ZAI_MSG_NEXT, ZAI_MSG_REPLAY };
    for (int i = 0; i < ZAI_FIXED_COUNT; ++i) {
        ZaiElement row;
        row.kind = ZaiElemKind::TextButton;
        row.dwFlags = ZAI_ELEM_SENDS_ON_ENTER;
        row.pTarget = this;
        row.nMessage = messages[i];
        row.wParam = i <= ZAI_FIXED_NA ? i + 1 : 0;
        // The replay button is made only in mode 4. Elsewhere its row is still added without a
        // control, so the row indices stay fixed and FixedButton returns null for it.
        if (i != ZAI_FIXED_REPLAY || s.iMode == 4) {
            auto* pButton = new CZaiTextButton(this);
            pButton->SetUp(m_fontButtons, nullptr, setup.colors);
            pButton->SetMessage(this, row.nMessage, row.wParam, 0);
            pButton->setText(labels[i]);
            pButton->hide();
            row.pControl = pButton;
        }
        AddElement(row);
    }

    if (setup.bProgressBar) {
        m_pProgress = new QProgressBar(this);
        m_pProgress->setTextVisible(false);
        // The range is kept at least 0..1, because a QProgressBar with both ends at 0 shows a busy
        // indicator. SetItemCount sets the real count later.
        m_pProgress->setRange(0, static_cast<int>(std::max<UINT>(m_nItemCount, 1)));
        m_pProgress->setValue(0);
        m_pProgress->setProperty("controlId", ZAI_ID_PROGRESS);
    }

    // Mode 4 is the self-interview: items are read out, so the voice is prepared once here.
    m_bSoundBuild = s.iMode == 4;
    if (m_bSoundBuild)
        InitSpeech();

    InitTouchKeyboard();
    // Textured painting is asked for only when the setup names a texture.
    SetColors(setup.colors, !setup.texture.isEmpty());
    m_bCreated = true;
    LayoutScreen();
    // The filter sees every event of the application. eventFilter narrows the handling to this
    // screen's widgets, except for flushing, which swallows all person input.
    qApp->installEventFilter(this);
    show();
    return true;
}

void CZaiElemDialog::SetItemCount(UINT nCount)
{
    // The count is clamped to 1..0x7FFFFFFF so that the cast to int is positive. For example, a
    // count of 0 gives the range 0..1.
    m_nItemCount = nCount;
    if (m_pProgress)
        m_pProgress->setRange(0, static_cast<int>(std::min<UINT>(std::max<UINT>(nCount, 1), 0x7FFFFFFF)));
}

void CZaiElemDialog::SetLayoutSizes(UINT nQuestionArea, UINT nButtonWidth)
{
    // The new sizes are kept at once, but the layout runs only after Create.
    m_nQuestionArea = nQuestionArea;
    m_nButtonWidth = nButtonWidth;
    if (m_bCreated)
        LayoutScreen();
}

void CZaiElemDialog::SetColors(const std::vector<CColorRefItem>& colors, bool bTexture)
{
    // The texture brush is made once, on the first call that asks for a texture. The background
    // pixmap is redrawn from it. The progress bar takes the background colours of items 9 and 8,
    // and the question takes colour item 0.
    m_Colors = colors;
    m_bTexture = bTexture;
    if (bTexture && !m_Texture.HasTexture() && !m_Setup.texture.isEmpty())
        m_Texture.Create(m_Setup.texture);
    PrepareBackground();
    if (m_pProgress) {
        QPalette pal = m_pProgress->palette();
        pal.setColor(QPalette::Highlight, ToQColor(ColorOf(9, true)));
        pal.setColor(QPalette::Base, ToQColor(ColorOf(8, true)));
        m_pProgress->setPalette(pal);
    }
    if (m_pQuestion && !m_Colors.empty())
        m_pQuestion->SetRichColor(&m_Colors[0]);
    update();
}

COLORREF CZaiElemDialog::ColorOf(std::size_t nItem, bool bBackground) const
{
    // An item beyond the table falls back to the default CColorRefItem built from its index. With
    // a table of 5 items, ColorOf(9, true) gives item 9's default background.
    if (nItem < m_Colors.size())
        return bBackground ? m_Colors[nItem].m_crBackground : m_Colors[nItem].m_crForeground;
    const CColorRefItem def(static_cast<DWORD>(nItem));
    return bBackground ? def.m_crBackground : def.m_crForeground;
}

void CZaiElemDialog::PrepareBackground()
{
    // The old pixmap is dropped first, so that paintEvent fills with colour 0 when there is no
    // texture or the widget has no area.
    m_Background = QPixmap();
    if (!m_bTexture || !m_Texture.HasTexture() || width() <= 0 || height() <= 0)
        return;
    // Drawn once per size and copied on every paint.
    m_Background = QPixmap(size());
    QPainter painter(&m_Background);
    painter.fillRect(rect(), m_Texture.GetBrush());
}

QFont CZaiElemDialog::MakeFont(const CRichFontInfo& info) const
{
    // An empty font name takes the application font's family. The stored size is scaled for the
    // screen height and DPI, defaulting to 768 and 96 when no screen is known. A negative size is
    // treated as 0, and a result below 1 point becomes 12 points.
    QFont font(info.m_strName.isEmpty() ? QApplication::font().family() : info.m_strName);
    const QScreen* pScreen = screen() ? screen() : QGuiApplication::primaryScreen();
    const int nScreenHeight = pScreen ? pScreen->geometry().height() : 768;
    const int nDpi = pScreen ? static_cast<int>(pScreen->logicalDotsPerInchY()) : 96;
    double points = CZaiScreenLayout::ScaleFontPoints(
        static_cast<UINT>(std::max<LONG>(info.m_lSize, 0)), nScreenHeight, nDpi);
    if (points < 1)
        points = 12;
    font.setPointSizeF(points);
    return font;
}

void CZaiElemDialog::ComputeRects()
{
    // The replay row is counted only in mode 4, matching the buttons Create made. Outside mode 4
    // there is one button row fewer.
    const UINT nRows = m_Setup.settings.iMode == 4 ? ZAI_FIXED_COUNT : ZAI_FIXED_COUNT - 1;
    ZaiLayoutInput in;
    in.nWidth = width();
    in.nHeight = height();
    in.nButtonRows = nRows;
    in.nButtonWidth = m_nButtonWidth;
    in.nQuestionArea = m_nQuestionArea;
    m_Rects = CZaiScreenLayout::Compute(in);
}

void CZaiElemDialog::LayoutScreen()
{
    // The rectangles come first, because the background, question, buttons and progress bar are
    // all placed from them. The progress bar is a fifth of the pitch high, at least 8: a pitch of
    // 60 gives 12, and a pitch of 30 gives 8. The answers are rebuilt only while an item is shown
    // and not ended.
    ComputeRects();
    PrepareBackground();
    PlaceQuestion();
    PlaceFixedButtons();
    if (m_pProgress) {
        const int nHeight = std::max(8, m_Rects.nPitch / 5);
        m_pProgress->setGeometry(CZaiScreenLayout::ProgressBar(m_Rects, nHeight));
        m_pProgress->show();
    }
    if (m_pItem && !m_bStop)
        RebuildResponse();
}

void CZaiElemDialog::RebuildResponse()
{
    // The answers given so far and the focused answer survive the new layout.
    int nFocusRow = -1;
    // The focused item row is remembered by index. This counts the control itself and anything
    // inside it, such as a field within a group.
    for (std::size_t i = ZAI_FIXED_COUNT; i < m_Elements.size(); ++i) {
        QWidget* pControl = m_Elements[i].pControl.data();
        if (pControl && (pControl->hasFocus() || pControl->isAncestorOf(QApplication::focusWidget())))
            nFocusRow = static_cast<int>(i);
    }
    // m_nKeepChosen and m_bKeepState make BuildResponse restore the drop list's line and the check
    // mask from the current state rather than from the recorded value. m_bNextShown is put back
    // after the rebuild, so Next stays as the person last saw it.
    m_nKeepChosen = m_pDropList ? m_pDropList->GetCurSel() : -1;
    m_bKeepState = true;
    const bool bNextShown = m_bNextShown;
    // What the person has typed, stepped or ranked but not yet confirmed lives
    // only in the controls: it is carried over to the new ones.
    const ZaiAnswerInProgress progress = TakeAnswerInProgress();
    // The focus is moved off the item controls before they are removed, so it does not rest on a
    // widget about to be deleted.
    if (m_pFocusCtrl && nFocusRow >= 0)
        m_pFocusCtrl->setFocus();
    RemoveItemControls();
    BuildResponse();
    RestoreAnswerInProgress(progress);
    m_bKeepState = false;
    m_bNextShown = bNextShown;
    EnableElements();
    // The control that now stands at the remembered row gets the focus back. Only a row number
    // survives, so the new controls are matched by build order.
    if (nFocusRow >= 0 && static_cast<std::size_t>(nFocusRow) < m_Elements.size()) {
        if (QWidget* pControl = m_Elements[static_cast<std::size_t>(nFocusRow)].pControl.data())
            pControl->setFocus();
    }
}

ZaiAnswerInProgress CZaiElemDialog::TakeAnswerInProgress() const
{
    // Only the controls this item has are read; the others leave the structure's defaults, which
    // RestoreAnswerInProgress then skips.
    ZaiAnswerInProgress p;
    if (m_pNumEntry)
        p.strNumber = m_pNumEntry->text();
    if (m_pPatternGroup && m_pPatternGroup->Field())
        p.strPattern = m_pPatternGroup->Field()->PatternText();
    for (const CZaiSpinRow& r : m_Spin.rows)
        p.spin.push_back(r.pField ? r.pField->text() : QString());
    if (m_Scale.pGroup) {
        p.nScalePos = m_Scale.pGroup->Position();
        p.lScaleValue = m_Scale.pGroup->Value();
    }
    if (m_Scale.pEntry)
        p.strScaleEntry = m_Scale.pEntry->text();
    if (m_Rank.pGroup)
        p.strRank = m_Rank.pGroup->ValueText();
    if (m_Text.pEdit)
        p.strText = m_Text.pEdit->text();
    return p;
}

void CZaiElemDialog::RestoreAnswerInProgress(const ZaiAnswerInProgress& p)
{
    // Only non-empty values are written back, so a control the builder filled from the recorded
    // answer keeps it when nothing was typed. The scale is restored only when a position was read
    // (at least 0). The text is set only when it differs, so an unchanged field is left as the
    // builder made it.
    if (m_pNumEntry && !p.strNumber.isEmpty())
        m_pNumEntry->setText(p.strNumber);
    if (m_pPatternGroup && m_pPatternGroup->Field() && !p.strPattern.isEmpty())
        m_pPatternGroup->Field()->ShowText(p.strPattern);
    for (std::size_t i = 0; i < m_Spin.rows.size() && i < p.spin.size(); ++i) {
        if (m_Spin.rows[i].pField && !p.spin[i].isEmpty())
            m_Spin.rows[i].pField->setText(p.spin[i]);
    }
    if (m_Scale.pGroup && p.nScalePos >= 0)
        m_Scale.pGroup->SetValue(p.lScaleValue);
    if (m_Scale.pEntry && !p.strScaleEntry.isEmpty())
        m_Scale.pEntry->setText(p.strScaleEntry);
    if (m_Rank.pGroup && !p.strRank.isEmpty())
        m_Rank.pGroup->ShowValue(p.strRank);
    if (m_Text.pEdit && !p.strText.isEmpty() && m_Text.pEdit->text() != p.strText)
        m_Text.pEdit->setText(p.strText);
}

void CZaiElemDialog::PlaceQuestion()
{
    if (!m_pQuestion)
        return;
    const QRect rcQuestion = m_Rects.question;
    // With a picture, the question area is split between the picture and the text. Without one,
    // the picture control is parked at 1 by 1 and hidden, and the text takes the whole area.
    if (m_bHasPicture) {
        m_pPicture->setGeometry(CZaiScreenLayout::PictureHalf(rcQuestion));
        m_pPicture->show();
        m_pQuestion->setGeometry(CZaiScreenLayout::TextHalf(rcQuestion));
    } else {
        m_pPicture->setGeometry(rcQuestion.left(), rcQuestion.top(), 1, 1);
        m_pPicture->hide();
        m_pQuestion->setGeometry(rcQuestion);
    }
    m_pQuestion->show();
}

void CZaiElemDialog::PlaceFixedButtons()
{
    // The n-th fixed button that exists takes the n-th rectangle, so a missing replay button
    // leaves no gap. A button beyond the computed rectangles keeps its old place.
    std::vector<CZaiTextButton*> buttons;
    std::size_t nRow = 0;
    for (int i = 0; i < ZAI_FIXED_COUNT && i < static_cast<int>(m_Elements.size()); ++i) {
        auto* pButton
            = qobject_cast<CZaiTextButton*>(m_Elements[static_cast<std::size_t>(i)].pControl.data());
        if (!pButton)
            continue;
        if (nRow < m_Rects.fixedButtons.size())
            pButton->setGeometry(m_Rects.fixedButtons[nRow]);
        ++nRow;
        buttons.push_back(pButton);
    }
    // Every fixed button is fitted to its label, then all take the smallest size.
    int nHeight = 0;
    // FitText gives the height at which the label fits, and the smallest is used for every button.
    // For example, heights 18, 14 and 16 make every button 14, so all labels show at one size.
    for (CZaiTextButton* pButton : buttons) {
        pButton->SetUp(m_fontButtons, nullptr, m_Colors);
        const int n = pButton->FitText(pButton->text());
        nHeight = nHeight == 0 ? n : std::min(nHeight, n);
    }
    if (nHeight > 0) {
        for (CZaiTextButton* pButton : buttons)
            pButton->SetFontHeight(nHeight);
    }
}

int CZaiElemDialog::AddElement(const ZaiElement& element)
{
    // The row index gives the control id ZAI_ID_FIRST_ELEMENT + row, which ControlById turns back
    // into the row. A row without a control gets no id.
    const int nRow = static_cast<int>(m_Elements.size());
    m_Elements.push_back(element);
    if (element.pControl)
        element.pControl->setProperty("controlId", ZAI_ID_FIRST_ELEMENT + static_cast<UINT>(nRow));
    return nRow;
}

CZaiTextButton* CZaiElemDialog::FixedButton(int n) const
{
    // Null for an index outside the fixed rows, or for a row whose control is not a text button,
    // such as the replay row outside mode 4.
    if (n < 0 || n >= ZAI_FIXED_COUNT || static_cast<std::size_t>(n) >= m_Elements.size())
        return nullptr;
    return qobject_cast<CZaiTextButton*>(m_Elements[static_cast<std::size_t>(n)].pControl.data());
}

QWidget* CZaiElemDialog::ControlById(UINT nID) const
{
    // The focus target, question and progress bar have fixed ids. Every other id at or above
    // ZAI_ID_FIRST_ELEMENT is a row number, and anything below it, or past the last row, gives
    // null.
    switch (nID) {
    case ZAI_ID_FOCUS:
        return m_pFocusCtrl;
    case ZAI_ID_QUESTION:
        return m_pQuestion;
    case ZAI_ID_PROGRESS:
        return m_pProgress;
    default:
        break;
    }
    if (nID < ZAI_ID_FIRST_ELEMENT)
        return nullptr;
    const std::size_t nRow = nID - ZAI_ID_FIRST_ELEMENT;
    return nRow < m_Elements.size() ? m_Elements[nRow].pControl.data() : nullptr;
}

// ---- showing an item ----

void CZaiElemDialog::ShowQuestion(CZicDataItems* pItem, CVekValue* pValue, UINT nIndex)
{
    // A null item leaves the previous screen as it is. The progress value is capped at the bar's
    // maximum: index 50 with a maximum of 40 shows 40.
    if (!pItem)
        return;
    m_nIndex = nIndex;
    ClearElements();
    ShowDataItem(pItem, pValue);
    if (m_pProgress)
        m_pProgress->setValue(
            static_cast<int>(std::min<UINT>(nIndex, static_cast<UINT>(m_pProgress->maximum()))));
    FinishShow();
}

void CZaiElemDialog::ShowInfo(CZicInfoItems* pItem, CVekValue* pValue, UINT nIndex)
{
    if (!pItem)
        return;
    m_nIndex = nIndex;
    ClearElements();
    m_pValue = pValue;
    ShowInfoItem(pItem);
    if (m_pProgress)
        m_pProgress->setValue(
            static_cast<int>(std::min<UINT>(nIndex, static_cast<UINT>(m_pProgress->maximum()))));
    FinishShow();
}

void CZaiElemDialog::RemoveItemControls()
{
    // Item rows are taken off from the back until only the fixed rows remain. Each control is
    // hidden at once and deleted once control returns to the event loop, since it may be inside
    // one of its own handlers. The typed pointers are reset because their widgets go with the
    // rows.
    while (m_Elements.size() > static_cast<std::size_t>(ZAI_FIXED_COUNT)) {
        if (QWidget* pControl = m_Elements.back().pControl.data()) {
            pControl->hide();
            pControl->deleteLater();
        }
        m_Elements.pop_back();
    }
    m_pDropList = nullptr;
    m_pNumEntry = nullptr;
    m_pPatternGroup = nullptr;
    m_Spin = ZaiSpinControls();
    m_Scale = ZaiScaleControls();
    m_Rank = ZaiRankControls();
    m_Text = ZaiTextControls();
    m_AudioParts.clear();
}

void CZaiElemDialog::ClearElements()
{
    // Besides the controls, every per-item mark is reset here: the value, the check mask, the Next
    // marks and the audio flag. This runs before the next item is shown.
    if (m_pFocusCtrl)
        m_pFocusCtrl->setFocus();
    RemoveItemControls();
    m_pRecordedFocus = nullptr;
    m_pItem = nullptr;
    m_pInfo = nullptr;
    m_pValue = nullptr;
    m_dwMask = 0;
    m_bNextGathers = false;
    m_bNextHiddenUntilAnswer = false;
    m_bNextShown = false;
    m_bElementFocusSeen = false;
    m_bValueShown = false;
    m_bNoAudio = false;
}

void CZaiElemDialog::ShowPicture(const QString& strPicture, DWORD dwPictureFlags)
{
    // Bit 1 of the picture flags asks for a picture and bit 2 for stretching. m_bHasPicture is set
    // only when the control reports the picture as loaded, so a failed load shows the item without
    // one.
    m_bHasPicture = false;
    m_pPicture->Clear();
    if ((dwPictureFlags & 1) == 0 || strPicture.isEmpty())
        return;
    // Problems are reported by the control, and the item shows without the picture.
    const bool bStretch = (dwPictureFlags & 2) != 0;
    m_bHasPicture
        = m_pPicture->LoadAndReport(m_strControlFolder, strPicture, bStretch) == CZaiPictCtrl::Loaded;
}

void CZaiElemDialog::LoadQuestionText(const QString& strRtf, bool bPictureLink)
{
    // The text and link flag are kept. The rich font is the question font at its point size
    // rounded to the nearest point. The plain text is read back after the control is filled and is
    // the fallback for speech. The picture link is a bold anchor with href "picture" after two
    // spaces. The cursor goes to the start so the text shows from its top.
    m_strShownText = strRtf;
    m_bShownPictureLink = bPictureLink;
    const CRichFontInfo& font = m_Setup.fonts[0];
    m_pQuestion->SetRichFont(&font, static_cast<int>(m_fontQuestion.pointSizeF() + 0.5));
    if (!m_Colors.empty())
        m_pQuestion->SetRichColor(&m_Colors[0]);
    QString strText = strRtf;
    const DWORD dwLcid = m_pIntData && m_pIntData->GetDict() ? m_pIntData->GetDict()->GetVersion().dwLCID : 0;
    m_pQuestion->DDX(false, strText, dwLcid);
    m_strShownPlain = m_pQuestion->toPlainText();
    if (bPictureLink && !m_Setup.settings.strViewPicture.isEmpty()) {
        QTextCursor cursor(m_pQuestion->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("  "));
        QTextCharFormat link;
        link.setFontWeight(QFont::Bold);
        link.setAnchor(true);
        link.setAnchorHref(QStringLiteral("picture"));
        cursor.insertText(m_Setup.settings.strViewPicture, link);
    }
    QTextCursor start(m_pQuestion->document());
    m_pQuestion->setTextCursor(start);
}

void CZaiElemDialog::ShowDataItem(CZicDataItems* pItem, CVekValue* pValue)
{
    // The picture is loaded before PlaceQuestion, because the placement depends on whether it
    // loaded. Painting stays off from here until FinishShow, so the screen is not drawn half
    // built. PrepareItemAudio runs after LoadQuestionText, because it may speak the shown plain
    // text.
    m_pItem = pItem;
    m_pInfo = nullptr;
    m_pValue = pValue;
    m_dwItemFlags = pItem->m_dwFlags;
    m_bNoAudio = CZaiElemRules::IsNoAudio(pItem->m_strAudio);

    ShowPicture(pItem->m_strPicture, pItem->m_dwPictureFlags);
    PlaceQuestion();
    LoadQuestionText(pItem->m_strQuestion, m_bHasPicture && (pItem->m_dwPictureFlags & 4) != 0);
    setUpdatesEnabled(false);
    BuildResponse();
    PrepareItemAudio(pItem->m_strAudio, pItem->m_strSpokenText);
    const CZicResponseItems* pResponse = pItem->GetResponseItems();
    // For a slide read in a self-interview with readable choices, each point label, filled in, is
    // spoken after the question. The slide's flag bit 1 makes SpokenScaleText read the points in
    // reverse.
    if (m_bSoundBuild && !m_strItemSpeech.isEmpty() && m_Setup.settings.bReadChoices
        && pItem->m_nResponseKind == ZIC_RESP_SLIDE && pResponse
        && pResponse->GetResponseKind() == ZIC_RESP_SLIDE) {
        const auto& slide = *static_cast<const CZicSlideItems*>(pResponse);
        std::vector<QString> points;
        for (const CListButton& point : slide.m_Points)
            points.push_back(FillAnswerText(point.m_strLabel));
        m_strItemSpeech = CZaiElemRules::SpokenScaleText(
            m_strItemSpeech, points, (slide.m_dwFlags & 1) != 0, m_bItemSpeechMarkup);
    }
}

void CZaiElemDialog::ShowInfoItem(CZicInfoItems* pItem)
{
    // An information item has text, picture and audio but no response, so no answer controls are
    // built.
    m_pInfo = pItem;
    m_pItem = nullptr;
    m_dwItemFlags = pItem->m_dwFlags;
    m_bNoAudio = CZaiElemRules::IsNoAudio(pItem->m_strAudio);
    ShowPicture(pItem->m_strPicture, pItem->m_dwPictureFlags);
    PlaceQuestion();
    LoadQuestionText(pItem->m_strText, m_bHasPicture && (pItem->m_dwPictureFlags & 4) != 0);
    setUpdatesEnabled(false);
    PrepareItemAudio(pItem->m_strAudio, pItem->m_strSpokenText);
}

CVekVar* CZaiElemDialog::CurrentVar() const
{
    // Null when no data item is shown, there is no dictionary, or the item's variable index is
    // negative.
    if (!m_pItem || !m_pIntData || !m_pIntData->GetDict() || m_pItem->m_nVarIndex < 0)
        return nullptr;
    return m_pIntData->GetDict()->GetVarInfo(static_cast<UINT>(m_pItem->m_nVarIndex));
}

void CZaiElemDialog::BuildResponse()
{
    // The response kind can ask the Next button to read the answer. bAnswered is the item's Next
    // flag, and bRecorded means a real value, not a special answer, is already stored.
    const UINT nKind = m_pItem->m_nResponseKind;
    CZicResponseItems* pResponse = m_pItem->GetResponseItems();
    m_bNextGathers = CZaiElemRules::NextGathers(nKind, pResponse, m_dwItemFlags);
    const bool bAnswered = (m_dwItemFlags & ZAI_ITEM_NEXT) != 0;
    const bool bRecorded = m_pValue && m_pValue->IsValueSet() && !m_pValue->IsSpecial();
    CVekVar* pVar = CurrentVar();

    // A kind with no builder yet, a missing response, or a response of another kind than the item
    // names all get the placeholder text instead of controls.
    if (CZaiElemRules::IsPlaceholderKind(nKind) || !pResponse || pResponse->GetResponseKind() != nKind) {
        BuildPlaceholder(nKind);
        return;
    }

    // The context hands the builders what they need: the area, settings, colours and fonts.
    // Variable fills come through FillAnswerText. The audio path and spoken-text makers are set
    // only in a self-interview.
    ZaiResponseContext ctx;
    ctx.pParent = this;
    ctx.pTarget = this;
    ctx.rcResponse = m_Rects.response;
    ctx.settings = m_Setup.settings;
    ctx.bKeyboardLocked = m_bKeyboardLocked;
    ctx.colors = m_Colors;
    ctx.bitmapSets = m_Setup.bitmapSets;
    ctx.answerFont = m_fontAnswer;
    ctx.dwItemFlags = m_dwItemFlags;
    ctx.fillAnswerText = [this](const QString& s) { return FillAnswerText(s); };
    if (m_bSoundBuild) {
        ctx.makeAudioPath = [this](const QString& s) { return MakeAudioPath(s); };
        ctx.spokenAnswerText = [this](const QString& s) { return FillAnswerText(s, true); };
    }

    // Kinds from the keypad up are entry responses. A builder that made no main control falls back
    // to the placeholder.
    if (nKind >= ZIC_RESP_KEYPAD) {
        if (!BuildEntryResponse(nKind, pResponse, ctx)) {
            BuildPlaceholder(nKind);
            return;
        }
        // A keypad that may be left empty offers Next before anything is keyed.
        const bool bEmptyAllowed = nKind == ZIC_RESP_KEYPAD && (m_dwItemFlags & ZAI_NUM_EMPTY_ALLOWED) != 0;
        // Next is held back until something is entered, except when the item is already answered
        // or an empty keypad entry is allowed.
        m_bNextHiddenUntilAnswer = m_bNextGathers && !bAnswered && !bEmptyAllowed;
        return;
    }

    ZaiResponseControls controls;
    bool bEmptyAllowed = false;
    if (nKind == ZIC_RESP_BUTTONS) {
        const auto& items = *static_cast<const CZicButtonItems*>(pResponse);
        int nRecorded = -1;
        // The recorded code index lets the builder show the stored button as chosen. Without a
        // recorded value or a variable it stays -1.
        if (bRecorded && pVar)
            nRecorded = pVar->GetCodeIndex();
        controls = AddButtonResponses(ctx, items, nRecorded, CZaiElemRules::ButtonPictures(pVar));
    } else {
        const auto& list = *static_cast<const CZicListItems*>(pResponse);
        ZaiListValue value;
        value.bAutoLayout = list.m_nTextOnly != 0;
        // A check-all list writes each check into m_dwMask through the pointer. A rebuild restores
        // the checks from the mask. A new screen starts from the recorded display value.
        if (list.m_nListType == 1) {
            const auto codes = CZaiElemRules::CheckCodes(list, pVar);
            value.nCheckedCode = codes.first;
            bEmptyAllowed = CZaiElemRules::CheckAllEmptyAllowed(list);
            value.bEmptyAllowed = bEmptyAllowed;
            value.pdwMask = &m_dwMask;
            if (m_bKeepState)
                value.strRecordedText = CZaiAnswerLayout::MaskToValue(
                    m_dwMask, static_cast<int>(list.m_Choices.size()), codes.first, codes.second);
            else if (bRecorded)
                value.strRecordedText = m_pValue->m_strDisp;
        } else if (m_bKeepState) {
            value.nRecordedIndex = m_nKeepChosen;
        } else if (bRecorded) {
            // The first choice whose value equals the recorded value is shown as chosen. No match
            // leaves nRecordedIndex as ZaiListValue sets it.
            for (std::size_t i = 0; i < list.m_Choices.size(); ++i) {
                if (list.m_Choices[i].GetValue() == m_pValue->m_lData) {
                    value.nRecordedIndex = static_cast<int>(i);
                    break;
                }
            }
        }
        controls = AddListResponses(ctx, list, value);
        m_pDropList = controls.pDropList;
        // An item view that takes the focus with no current line makes its
        // first line current, and the list would take that as a choice the
        // person never made. Naming "no line" once through the view stops it.
        if (m_pDropList && m_pDropList->GetCurSel() < 0)
            m_pDropList->ListBox()->setCurrentIndex(QModelIndex());
    }

    // Every built control becomes a row. A check-style row targets its own control and does not
    // send on Enter. Other rows send their message to the screen, and Enter on them presses them.
    for (const ZaiResponseElement& e : controls.elements) {
        ZaiElement row;
        row.kind = e.nKind == ZaiResponseElement::PictButton ? ZaiElemKind::PictButton
            : e.nKind == ZaiResponseElement::DropList        ? ZaiElemKind::DropList
                                                             : ZaiElemKind::TextButton;
        row.dwFlags = e.bCheckStyle ? ZAI_ELEM_CHECK_STYLE : ZAI_ELEM_SENDS_ON_ENTER;
        row.pControl = e.pControl;
        row.pTarget = e.bCheckStyle ? static_cast<QObject*>(e.pControl) : static_cast<QObject*>(this);
        row.nMessage = e.nMessage;
        row.wParam = e.wParam;
        row.lParam = e.lParam;
        AddElement(row);
        if (e.pControl)
            e.pControl->show();
    }
    // The control to focus once the recorded value is shown, and the answers' own audio parts,
    // which are read after the item's text.
    m_pRecordedFocus = controls.pFocus;
    m_AudioParts.insert(m_AudioParts.end(), controls.audioParts.begin(), controls.audioParts.end());
    // Next waits for an answer unless one is recorded, or nothing checked is one.
    m_bNextHiddenUntilAnswer = m_bNextGathers && !bAnswered && !bEmptyAllowed;
}

void CZaiElemDialog::AddControlRow(ZaiElemKind kind, QWidget* pControl, bool bShow)
{
    // A null control is skipped, so optional parts, such as a scale without a typed entry, need no
    // check from the caller. The row carries no message.
    if (!pControl)
        return;
    ZaiElement row;
    row.kind = kind;
    row.pControl = pControl;
    row.pTarget = this;
    AddElement(row);
    if (bShow)
        pControl->show();
}

void CZaiElemDialog::AddBuiltElements(const std::vector<ZaiResponseElement>& elements, bool bShow)
{
    // Rows from an entry builder take their kind from the control's class. Fields and groups act
    // on the screen, text buttons act on their own message target, and anything else counts as a
    // static row.
    for (const ZaiResponseElement& e : elements) {
        ZaiElement row;
        row.pControl = e.pControl;
        row.nMessage = e.nMessage;
        row.wParam = e.wParam;
        row.lParam = e.lParam;
        // A key its builder disabled ("-" without negative values, "."
        // without decimals) is not enabled with the rest.
        if (e.pControl && e.pControl->testAttribute(Qt::WA_ForceDisabled))
            row.dwFlags |= ZAI_ELEM_STAYS_DISABLED;
        if (qobject_cast<CZaiNumEdit*>(e.pControl)) {
            row.kind = ZaiElemKind::NumberEntry;
            row.pTarget = this;
        } else if (qobject_cast<CZaiPatternGroup*>(e.pControl)) {
            row.kind = ZaiElemKind::PatternGroup;
            row.pTarget = this;
        } else if (auto* pButton = qobject_cast<CZaiTextButton*>(e.pControl)) {
            // Keypad, keyboard and step keys act on their field, not on the
            // screen, and Enter on them does not press them.
            row.kind = ZaiElemKind::TextButton;
            row.pTarget = pButton->MessageTarget();
        } else {
            row.kind = ZaiElemKind::Static;
            row.pTarget = this;
        }
        AddElement(row);
        if (bShow && e.pControl)
            e.pControl->show();
    }
}

DWORD CZaiElemDialog::AnswerLcid() const
{
    // The dictionary's language is used when it is set (nonzero). Otherwise the user's default
    // locale is used.
    if (m_pIntData && m_pIntData->GetDict() && m_pIntData->GetDict()->GetVersion().dwLCID != 0)
        return m_pIntData->GetDict()->GetVersion().dwLCID;
    return platform::locale::kLocaleUserDefault;
}

bool CZaiElemDialog::BuildEntryResponse(
    UINT nKind, CZicResponseItems* pResponse, const ZaiResponseContext& ctx)
{
    // Returns false when the builder produced no main control, so BuildResponse shows the
    // placeholder. Each case also records the control that should take the focus once the recorded
    // value is shown.
    CVekVar* pVar = CurrentVar();
    const bool bRecorded = m_pValue && m_pValue->IsValueSet() && !m_pValue->IsSpecial();
    switch (nKind) {
    case ZIC_RESP_KEYPAD: {
        const ZaiResponseControls controls
            = AddNumberResponses(ctx, *static_cast<const CZicKeypadItems*>(pResponse), pVar, m_pValue);
        m_pNumEntry = ZaiNumberEntry(controls);
        if (!m_pNumEntry)
            return false;
        AddBuiltElements(controls.elements, true);
        m_pRecordedFocus = controls.pFocus;
        return true;
    }
    case ZIC_RESP_PATTERN: {
        const ZaiResponseControls controls
            = AddPatternResponses(ctx, *static_cast<const CZicKeypadItems*>(pResponse), pVar, m_pValue);
        m_pPatternGroup = ZaiPatternGroupOf(controls);
        if (!m_pPatternGroup)
            return false;
        AddBuiltElements(controls.elements, true);
        m_pRecordedFocus = controls.pFocus;
        return true;
    }
    case ZIC_RESP_SPIN:
    case ZIC_RESP_SPIN_EXTRA: {
        ZaiSpinSetup setup;
        // The prompt font: fields at 10 and labels at 15 times its stored size
        // in tenths of a point (the stored size is in half points); the rows
        // are as high as a label line, and the builder fits both to the rows.
        const CRichFontInfo& prompt = m_Setup.fonts[2];
        // With a stored size, the field is size × dpi / 72 pixels and the label is half as large
        // again. For example, size 24 at 96 dpi gives 32 and 48 pixels. Without one, the answer
        // font's line height is used: 20 pixels makes fields 20 and labels 30.
        const int nDpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
        QFont fieldFont = m_fontAnswer;
        QFont labelFont = m_fontAnswer;
        if (prompt.m_lSize > 0) {
            fieldFont.setPixelSize(std::max(1, static_cast<int>(prompt.m_lSize) * nDpi / 72));
            labelFont.setPixelSize(std::max(1, static_cast<int>(prompt.m_lSize) * 3 * nDpi / (2 * 72)));
        } else {
            const int nPixels = QFontMetrics(m_fontAnswer).ascent() + QFontMetrics(m_fontAnswer).descent();
            fieldFont.setPixelSize(std::max(1, nPixels));
            labelFont.setPixelSize(std::max(1, nPixels * 3 / 2));
        }
        setup.fieldFont = fieldFont;
        setup.labelFont = labelFont;
        // The keypad key height follows the label font. The time taken here, m_SpinNow, is reused
        // by CheckSpinResponse, so the build and the check measure from the same moment.
        setup.nKeypadFontHeight = QFontMetrics(labelFont).height();
        setup.lcid = AnswerLcid();
        m_SpinNow = ZaiSpinNow();
        setup.now = m_SpinNow;
        setup.bTextured = m_bTexture && m_Texture.HasTexture();
        m_Spin = AddSpinResponses(ctx, *static_cast<const CZicSpinItems*>(pResponse), pVar, m_pValue, setup);
        if (m_Spin.rows.empty())
            return false;
        // The spin builder's keys are rows that send on Enter. A text button sends to its own
        // message target, and any other control sends to the screen.
        for (const ZaiResponseElement& e : m_Spin.controls.elements) {
            ZaiElement row;
            row.kind = ZaiElemKind::TextButton;
            row.dwFlags = ZAI_ELEM_SENDS_ON_ENTER;
            row.pControl = e.pControl;
            auto* pButton = qobject_cast<CZaiTextButton*>(e.pControl);
            row.pTarget = pButton ? pButton->MessageTarget() : static_cast<QObject*>(this);
            row.nMessage = e.nMessage;
            row.wParam = e.wParam;
            row.lParam = e.lParam;
            AddElement(row);
        }
        // The fields and labels are first registered as rows without being shown, and then each
        // row's pieces and field are shown in one pass.
        for (const CZaiSpinRow& r : m_Spin.rows)
            AddControlRow(ZaiElemKind::NumberEntry, r.pField, false);
        // The labels are rows too, so that the next item removes them.
        for (const CZaiSpinRow& r : m_Spin.rows)
            AddControlRow(ZaiElemKind::Static, r.pLabel, false);
        for (const CZaiSpinRow& r : m_Spin.rows) {
            for (QWidget* pPiece : r.Pieces())
                pPiece->show();
            if (r.pField)
                r.pField->show();
        }
        m_pRecordedFocus = m_Spin.controls.pFocus;
        return true;
    }
    case ZIC_RESP_SLIDE: {
        // The scale's typed entry may be missing; AddControlRow then skips it.
        m_Scale = AddScaleResponse(ctx, *static_cast<const CZicSlideItems*>(pResponse), m_fontAnswer);
        if (!m_Scale.pGroup)
            return false;
        AddControlRow(ZaiElemKind::ScaleGroup, m_Scale.pGroup, true);
        AddControlRow(ZaiElemKind::NumberEntry, m_Scale.pEntry, true);
        return true;
    }
    case ZIC_RESP_ORDER: {
        // The ranking is enforced unless the item sets ZAI_ITEM_RANK_NOT_ENFORCED. Its own audio
        // parts join the item's.
        m_Rank = AddRankResponse(ctx, *static_cast<const CZicOrderItems*>(pResponse),
            (m_dwItemFlags & ZAI_ITEM_RANK_NOT_ENFORCED) == 0);
        if (!m_Rank.pGroup)
            return false;
        AddControlRow(ZaiElemKind::RankGroup, m_Rank.pGroup, true);
        m_AudioParts.insert(m_AudioParts.end(), m_Rank.audioParts.begin(), m_Rank.audioParts.end());
        return true;
    }
    case ZIC_RESP_TEXT: {
        ZaiTextSetup setup;
        setup.dwAnswerLcid = AnswerLcid();
        // Setting 2 is used only when the touch keyboard launcher exists. Input method 2 without a
        // launcher (InitTouchKeyboard dropped it) becomes 0, and other methods pass through.
        setup.nKeyboardSetting = m_pTip ? 2 : (m_Setup.iTextInputMethod == 2 ? 0 : m_Setup.iTextInputMethod);
        setup.bHasAudio = !m_bNoAudio;
        setup.bSelfInterview = m_Setup.settings.iMode == 4;
        setup.keypadFont = m_fontAnswer;
        if (bRecorded)
            setup.strRecorded = m_pValue->m_strDisp;
        setup.bAnswered = (m_dwItemFlags & ZAI_ITEM_NEXT) != 0;
        m_Text = AddTextResponses(ctx, *static_cast<const CZicTextItems*>(pResponse), setup);
        if (!m_Text.pEdit)
            return false;
        // The edit is registered but not shown here, and the builder's keys are added the same
        // way. The builder has already shown what it wants seen.
        AddControlRow(ZaiElemKind::TextEntry, m_Text.pEdit, false);
        // The builder showed the keys it wants seen.
        AddBuiltElements(m_Text.controls.elements, false);
        m_pRecordedFocus = m_Text.controls.pFocus;
        return true;
    }
    default:
        return false;
    }
}

void CZaiElemDialog::InitTouchKeyboard()
{
    // Only input method 2 uses the launcher. It is kept only when KeyboardSetting finds a usable
    // program, and is deleted otherwise, so m_pTip is non-null only when it can open.
    if (m_Setup.iTextInputMethod != 2)
        return;
    m_pTip = new CZaiTipLauncher(this);
    if (CZaiTipLauncher::KeyboardSetting(2, m_pTip->FindProgram()) == 0) {
        delete m_pTip;
        m_pTip = nullptr;
    }
}

void CZaiElemDialog::CloseTouchKeyboard()
{
    if (m_pTip)
        m_pTip->Close(true);
}

void CZaiElemDialog::ClearKeyboardReopen()
{
    if (m_pTip)
        m_pTip->ClearReopen();
}

void CZaiElemDialog::BuildPlaceholder(UINT nKind)
{
    // A centred text over the whole response area takes the place of the answers.
    // ZAI_ELEM_STAYS_DISABLED keeps EnableElements from enabling it. Next is not held back;
    // CheckResponse refuses it with kPlaceholderRefused, while back and the special answers still
    // work.
    auto* pStatic = new CZaiStatic(this);
    pStatic->SetAnswerColors(m_Colors);
    pStatic->SetTextFont(m_fontAnswer);
    pStatic->SetCentred(true);
    pStatic->SetTextured(m_bTexture && m_Texture.HasTexture());
    pStatic->SetText(CZaiElemRules::PlaceholderText(nKind));
    pStatic->setGeometry(m_Rects.response);
    pStatic->show();
    ZaiElement row;
    row.kind = ZaiElemKind::Placeholder;
    row.dwFlags = ZAI_ELEM_STAYS_DISABLED;
    row.pControl = pStatic;
    AddElement(row);
    m_bNextHiddenUntilAnswer = false;
}

void CZaiElemDialog::FinishShow()
{
    // A self-interview item is read first: its answers and buttons become
    // available as the sequence reaches them, unless the item says otherwise.
    const DWORD dwNoSequence = m_pItem ? (1u | ZAI_ITEM_NEXT) : 1u;
    m_bSequenceShow = m_bSoundBuild && (m_dwItemFlags & dwNoSequence) == 0;
    // During a sequence the fixed buttons are shown but disabled, and each answer that has an
    // audio part is disabled until SpeakItemText reaches it.
    EnableFixedButtons(m_dwItemFlags, m_bSequenceShow);
    EnableElements();
    if (m_bSequenceShow) {
        for (const ZaiAudioPart& part : m_AudioParts) {
            if (part.pControl)
                part.pControl->setEnabled(false);
        }
    }
    setUpdatesEnabled(true);
    update();
    // A new item starts with no stop and no pending end. ZAI_NEXT is the result if the loop is
    // ended without a choice, such as on returning from a document.
    m_bStop = false;
    m_bEndPending = false;
    m_nResult = ZAI_NEXT;
    // The focus goes to the screen itself during a sequence, so keys go through eventFilter.
    // Otherwise it goes to a usable Next, or else to the first answer.
    CZaiTextButton* pNext = FixedButton(ZAI_FIXED_NEXT);
    if (m_bSequenceShow)
        setFocus();
    else if (pNext && pNext->isVisible() && pNext->isEnabled())
        pNext->setFocus();
    else
        FocusFirstAnswer();
    if (m_pItem) {
        // Once per item: the answer language's keyboard layout.
        platform::keyboard::LoadLayout(AnswerLcid());
        // The recorded value is shown now only without a sequence. With one, EndSequence shows it
        // after the reading.
        if (!m_bSequenceShow)
            ShowCurrentValue();
    }
    emit ItemShown();
    if (!m_bSoundBuild)
        return;
    // Each show gets a new serial. Delayed starts carry it, and one made for an earlier item is
    // dropped.
    ++m_nShowSerial;
    m_nNextPart = 0;
    if (m_bSequenceShow) {
        // The sequence starts 100 ms after the screen has been painted.
        m_bStartAfterPaint = true;
        // A screen not yet visible gets no paint event, so paintEvent is called directly. It then
        // starts the timer and returns before painting.
        if (!isVisible())
            paintEvent(nullptr);
    } else {
        StartAudio(false);
    }
}

void CZaiElemDialog::FocusFirstAnswer()
{
    // The first enabled, focusable answer row, in build order, gets the focus. Without one, the
    // invisible focus target keeps keys from any control of the last screen.
    for (std::size_t i = ZAI_FIXED_COUNT; i < m_Elements.size(); ++i) {
        QWidget* pControl = m_Elements[i].pControl.data();
        if (pControl && pControl->isEnabled() && pControl->focusPolicy() != Qt::NoFocus) {
            pControl->setFocus();
            return;
        }
    }
    if (m_pFocusCtrl)
        m_pFocusCtrl->setFocus();
}

void CZaiElemDialog::ShowCurrentValue()
{
    // The entry kinds show the stored value in their controls. Lists and buttons were given it
    // when they were built. Then the recorded focus control takes the focus, and m_bValueShown
    // records that this ran.
    const UINT nKind = m_pItem ? m_pItem->m_nResponseKind : 0;
    switch (nKind) {
    case ZIC_RESP_KEYPAD:
        if (m_pNumEntry)
            ShowNumberValue(m_pNumEntry, CurrentVar());
        break;
    case ZIC_RESP_PATTERN:
        if (m_pPatternGroup)
            ShowPatternValue(m_pPatternGroup, CurrentVar());
        break;
    case ZIC_RESP_SPIN:
    case ZIC_RESP_SPIN_EXTRA:
        if (!m_Spin.rows.empty())
            ShowSpinValue(m_Spin, m_pValue);
        break;
    case ZIC_RESP_SLIDE:
        // The scale's focus control is focused only when a stored value was actually shown.
        if (m_Scale.pGroup && ShowScaleValue(m_Scale, m_pValue) && m_Scale.pFocus)
            m_Scale.pFocus->setFocus();
        break;
    case ZIC_RESP_ORDER:
        if (m_Rank.pGroup)
            ShowRankValue(m_Rank, m_pValue);
        break;
    default:
        break;
    }
    if (m_pRecordedFocus)
        m_pRecordedFocus->setFocus();
    m_bValueShown = true;
}

void CZaiElemDialog::EnableFixedButtons(DWORD dwItemFlags, bool bShowOnly)
{
    // The rules decide each button's state. Next is further hidden while it waits for an answer
    // and OnResponseChanged has not shown it. With bShowOnly, every button keeps its visibility
    // but is disabled, as during a sequence.
    ZaiFixedInputs in;
    in.bNextGathers = m_bNextGathers;
    in.bHideRefusal = m_Setup.settings.bRestrictRefuse != 0;
    in.bHideDisallowed = m_Setup.settings.bHideDisallowed != 0;
    in.bNoAudio = m_bNoAudio;
    in.bHasReplay = m_Setup.settings.iMode == 4;
    const ZaiFixedStates states = CZaiElemRules::FixedButtons(dwItemFlags, in);
    for (int i = 0; i < ZAI_FIXED_COUNT; ++i) {
        CZaiTextButton* pButton = FixedButton(i);
        if (!pButton)
            continue;
        const auto n = static_cast<std::size_t>(i);
        bool bShown = states.shown[n];
        if (i == ZAI_FIXED_NEXT && m_bNextHiddenUntilAnswer && !m_bNextShown)
            bShown = false;
        pButton->setVisible(bShown);
        pButton->setEnabled(!bShowOnly && states.enabled[n]);
    }
}

void CZaiElemDialog::EnableElements()
{
    // Every item row is enabled, except rows marked to stay disabled, such as a builder's unusable
    // keys or the placeholder.
    for (std::size_t i = ZAI_FIXED_COUNT; i < m_Elements.size(); ++i) {
        if (QWidget* pControl = m_Elements[i].pControl.data())
            pControl->setEnabled((m_Elements[i].dwFlags & ZAI_ELEM_STAYS_DISABLED) == 0);
    }
}

QString CZaiElemDialog::FillAnswerText(const QString& strText, bool bForVoice)
{
    // Each variable number in the text is replaced by that variable's display value. A number
    // outside the dictionary, or with no dictionary, gives an empty string. For speech, the value
    // is escaped so its signs are read as words.
    CVekVersDict* pDict = m_pIntData ? m_pIntData->GetDict() : nullptr;
    return ::FillAnswerText(strText, [pDict, bForVoice](int n) -> QString {
        if (!pDict || n < 0 || static_cast<UINT>(n) >= pDict->GetSize())
            return QString();
        const CVekVar* pVar = pDict->GetVarInfo(static_cast<UINT>(n));
        const QString strValue = pVar ? pVar->GetDisp() : QString();
        return bForVoice ? CSpeechVoice::EscapeText(strValue) : strValue;
    });
}

// ---- the modal loop ----

namespace {

bool IsRelease(QEvent::Type type)
{
    // Release events are still let through while an item is stopped, so that a press begun earlier
    // can end.
    return type == QEvent::KeyRelease || type == QEvent::MouseButtonRelease
        || type == QEvent::NonClientAreaMouseButtonRelease || type == QEvent::TouchEnd
        || type == QEvent::TabletRelease;
}

} // namespace

bool CZaiElemRules::IsPersonInput(QEvent::Type type)
{
    // These are the event types that count as something the person did. They are swallowed while
    // flushing, and blocked on the screen's widgets between items.
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

void CZaiElemDialog::FlushInput()
{
    // Input typed during the pause between screens must not answer this one.
    // The pause kept the event loop still, so what the person did meanwhile
    // waits in the window system's queue: it is taken in now and dropped.
    // Timers stay where they are; they are not input.
    QCoreApplication::removePostedEvents(this, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(this, QEvent::MouseButtonPress);
    m_bFlushing = true;
    CZaiInputDrain::TakeIn(thread());
    m_bFlushing = false;
    // A release dropped here leaves no button of the screen pressed.
    for (int i = 0; i < ZAI_FIXED_COUNT; ++i) {
        // A fixed button whose release was swallowed would stay drawn as pressed, so its down
        // state is cleared.
        if (CZaiTextButton* pButton = FixedButton(i); pButton && pButton->isDown())
            pButton->setDown(false);
    }
}

int CZaiElemDialog::RunModalLoop()
{
    // A document wait starts a fresh loop with an end pending, so the next activation of the
    // screen (see event) ends the item with ZAI_NEXT.
    if (m_bDocumentWait) {
        // The person is in a document the edit item opened; activating the
        // screen again brings them back.
        m_bStop = false;
        m_bEndPending = true;
    }
    // An item ended before the loop started, for example from a key handled during FinishShow,
    // returns its result at once. m_pLoop lets EndItem and the destructor end the loop that is
    // running.
    if (m_bStop)
        return m_nResult;
    QEventLoop loop;
    m_pLoop = &loop;
    loop.exec();
    m_pLoop = nullptr;
    return m_nResult;
}

void CZaiElemDialog::EnterDocumentWait()
{
    m_bDocumentWait = true;
}

void CZaiElemDialog::EndItem(int nResult)
{
    // Only the first end counts: its result is kept and later calls are ignored until FinishShow
    // clears m_bStop. In a self-interview, raising the serial also cancels any delayed start, and
    // then sound and speech stop.
    if (m_bStop)
        return;
    m_nResult = nResult;
    m_bStop = true;
    m_bDocumentWait = false;
    m_bEndPending = false;
    if (m_bSoundBuild) {
        m_bStartAfterPaint = false;
        m_bSequenceShow = false;
        ++m_nShowSerial;
        StopAudio();
        StopSpeech();
    }
    if (m_pTip)
        m_pTip->Close();
    if (m_pPicture)
        m_pPicture->Clear();
    if (m_pLoop)
        m_pLoop->exit(0);
}

// ---- answers ----

void CZaiElemDialog::OnChoice(qintptr nAnswer)
{
    // Only a button or single-choice list item acts on a choice. Anything stopped, missing or out
    // of range is ignored and the screen stays.
    if (m_bStop || !m_pItem || !m_pItem->GetResponseItems())
        return;
    const CZicResponseItems* pResponse = m_pItem->GetResponseItems();
    CVekVar* pVar = CurrentVar();
    const UINT nNext = m_pItem->m_nNext;
    if (pResponse->GetResponseKind() == ZIC_RESP_BUTTONS) {
        // A button answer must be 0 or 1, and its code must exist in the variable's code list
        // before it is stored.
        if (nAnswer < 0 || nAnswer > 1)
            return;
        const auto& items = *static_cast<const CZicButtonItems*>(pResponse);
        const UINT nCode = items.m_Buttons[static_cast<std::size_t>(nAnswer)].nCode;
        if (!pVar || nCode >= pVar->m_Codes.size())
            return;
        pVar->SetCode(static_cast<int>(nCode));
        EndItem(CZaiElemRules::ButtonTarget(items, static_cast<int>(nAnswer), nNext));
        return;
    }
    if (pResponse->GetResponseKind() != ZIC_RESP_LIST)
        return;
    const auto& list = *static_cast<const CZicListItems*>(pResponse);
    // Check-all lists record through CheckResponse instead, so a choice message on them is
    // ignored.
    if (list.m_nListType == 1 || nAnswer < 0 || static_cast<std::size_t>(nAnswer) >= list.m_Choices.size()
        || !pVar)
        return;
    const CListButton& choice = list.m_Choices[static_cast<std::size_t>(nAnswer)];
    int nCodeIndex = -1;
    // The first code of the variable equal to the choice's value is stored by index. A value that
    // is not among the codes is stored with the choice's label as its text.
    for (std::size_t i = 0; i < pVar->m_Codes.size(); ++i) {
        if (static_cast<int>(pVar->m_Codes[i]) == choice.GetValue()) {
            nCodeIndex = static_cast<int>(i);
            break;
        }
    }
    if (nCodeIndex >= 0)
        pVar->SetCode(nCodeIndex);
    else
        pVar->SetValue(choice.GetValue(), choice.m_strLabel);
    // A stored code at the variable's zero index picks the list's zero-code target (pair 4), and
    // any other choice picks pair 5.
    const bool bZero = nCodeIndex >= 0 && nCodeIndex == pVar->m_indexZero;
    EndItem(CZaiElemRules::ListTarget(list, bZero, nNext));
}

void CZaiElemDialog::OnSpecialAnswer(int nSpecial)
{
    // The special number must be 1 to 3, as sent by the DK, refuse and NA buttons. Every variable
    // SpecialTargets returns gets it, and the item ends with that special's target.
    if (m_bStop || nSpecial < 1 || nSpecial > 3 || !m_pItem)
        return;
    const std::vector<CVekVar*> vars = CZaiElemRules::SpecialTargets(CurrentVar());
    if (vars.empty())
        return;
    for (CVekVar* pVar : vars)
        pVar->SetSpec(nSpecial);
    EndItem(CZaiElemRules::SpecialTarget(m_pItem->GetResponseItems(), nSpecial, m_pItem->m_nNext));
}

void CZaiElemDialog::OnBack()
{
    if (m_bStop)
        return;
    // Going back keeps what passes the check. bBack suppresses every message, and its result is
    // ignored, so Back always ends the item.
    if (m_bNextGathers)
        CheckResponse(true);
    EndItem(ZAI_BACK);
}

void CZaiElemDialog::OnNext()
{
    if (m_bStop)
        return;
    // An item whose Next does not read the answer leaves with ZAI_RECORDED_NEXT. Otherwise a check
    // result of 0 means the answer was refused and the screen stays.
    if (!m_bNextGathers) {
        EndItem(ZAI_RECORDED_NEXT);
        return;
    }
    const int nResult = CheckResponse(false);
    if (nResult != 0)
        EndItem(nResult);
}

void CZaiElemDialog::OnReplay()
{
    if (m_bStop)
        return;
    // Replay restarts the reading from the item's own recording or text, then shows the stored
    // value again.
    if (m_bSoundBuild) {
        StopAudio();
        StopSpeech();
        StartAudio(false);
    }
    if (m_pItem)
        ShowCurrentValue();
}

bool CZaiElemDialog::StoreCheckAll()
{
    // The list must fit the mask's bits (CheckListFits) and have a variable. The variable gets the
    // count of checks and the digit string: a mask of binary 101 over 3 answers stores 2. Each
    // part then gets the checked or unchecked code for its answer.
    const auto& list = *static_cast<const CZicListItems*>(m_pItem->GetResponseItems());
    CVekVar* pVar = CurrentVar();
    if (!pVar || !CZaiAnswerLayout::CheckListFits(list))
        return false;
    const int nAnswers = static_cast<int>(list.m_Choices.size());
    const auto codes = CZaiElemRules::CheckCodes(list, pVar);
    const QString strDigits = CZaiAnswerLayout::MaskToValue(m_dwMask, nAnswers, codes.first, codes.second);
    int nChecked = 0;
    for (int i = 0; i < nAnswers; ++i)
        nChecked += (m_dwMask >> i) & 1u;
    pVar->SetValue(nChecked, nChecked, nChecked, strDigits, 0, false);
    // The parts of a check-all group each hold their own answer's value.
    for (int i = 0; i < pVar->GetPartCount() && i < nAnswers; ++i) {
        CVekVar* pPart = pVar->GetPart(i);
        if (!pPart || pPart == pVar)
            continue;
        const LONG lValue = ((m_dwMask >> i) & 1u) ? codes.first : codes.second;
        int nCode = -1;
        // Without a break, the last code equal to the value is the one stored. A value not among
        // the codes is stored as the number written out.
        for (std::size_t k = 0; k < pPart->m_Codes.size(); ++k) {
            if (static_cast<LONG>(pPart->m_Codes[k]) == lValue)
                nCode = static_cast<int>(k);
        }
        if (nCode >= 0)
            pPart->SetCode(nCode);
        else
            pPart->SetValue(lValue, QString::number(lValue));
    }
    return true;
}

bool CZaiElemDialog::StoreDropList()
{
    const auto& list = *static_cast<const CZicListItems*>(m_pItem->GetResponseItems());
    CVekVar* pVar = CurrentVar();
    // Fails, storing nothing, without a variable or a chosen line inside the choices. The code is
    // matched by value as in OnChoice.
    const int nChosen = m_pDropList ? m_pDropList->GetCurSel() : -1;
    if (!pVar || nChosen < 0 || static_cast<std::size_t>(nChosen) >= list.m_Choices.size())
        return false;
    const CListButton& choice = list.m_Choices[static_cast<std::size_t>(nChosen)];
    int nCodeIndex = -1;
    for (std::size_t i = 0; i < pVar->m_Codes.size(); ++i) {
        if (static_cast<int>(pVar->m_Codes[i]) == choice.GetValue()) {
            nCodeIndex = static_cast<int>(i);
            break;
        }
    }
    if (nCodeIndex >= 0)
        pVar->SetCode(nCodeIndex);
    else
        pVar->SetValue(choice.GetValue(), choice.m_strLabel);
    return true;
}

int CZaiElemDialog::CheckResponse(bool bBack)
{
    // Returns 0 to keep the screen, or else the result that ends the item. With bBack, every
    // refusal is silent.
    if (!m_pItem)
        return 0;
    const UINT nKind = m_pItem->m_nResponseKind;
    const CZicResponseItems* pResponse = m_pItem->GetResponseItems();
    // A placeholder screen has no answer to check: the kind is not built, the response is missing
    // or mismatched, or the only item row is the placeholder. Next is refused with a warning, and
    // Back passes silently.
    if (CZaiElemRules::IsPlaceholderKind(nKind) || !pResponse || pResponse->GetResponseKind() != nKind
        || (ItemElementCount() == 1 && m_Elements[ZAI_FIXED_COUNT].kind == ZaiElemKind::Placeholder)) {
        if (!bBack)
            platform::prompt().Show(QString::fromLatin1(kPlaceholderRefused), platform::Icon::Warning);
        return 0;
    }
    if (nKind >= ZIC_RESP_KEYPAD)
        return CheckEntryResponse(nKind, pResponse, bBack);
    if (nKind != ZIC_RESP_LIST)
        return 0;
    const auto& list = *static_cast<const CZicListItems*>(pResponse);
    const UINT nNext = m_pItem->m_nNext;
    // A check-all list with nothing checked is refused, unless the list allows it. An empty answer
    // then takes the zero-code target (pair 4), and any checks take pair 5.
    if (list.m_nListType == 1) {
        const bool bNone = m_dwMask == 0;
        if (bNone && !CZaiElemRules::CheckAllEmptyAllowed(list)) {
            if (!bBack)
                platform::prompt().Show(m_Setup.settings.strResponseRequired.isEmpty()
                        ? QStringLiteral("A response is required.")
                        : m_Setup.settings.strResponseRequired,
                    platform::Icon::Warning);
            return 0;
        }
        if (!StoreCheckAll())
            return 0;
        return CZaiElemRules::ListTarget(list, bNone, nNext);
    }
    // No line chosen in the drop list: Back passes silently. Next is refused through the range
    // message, unless empty answers are allowed; then the variable is marked missing and the item
    // goes to pair 5's target.
    if (m_pDropList && m_pDropList->GetCurSel() < 0) {
        // Nothing chosen: refused as an empty entry is, unless the item lets
        // the answer be left out.
        if (bBack)
            return 0;
        if ((m_dwItemFlags & ZAI_NUM_EMPTY_ALLOWED) == 0) {
            const QString& strRequired = m_Setup.settings.strResponseRequired;
            FormatRangeMessage(nullptr, 1,
                strRequired.isEmpty() ? QStringLiteral("A response is required.") : strRequired,
                ZAI_RANGE_EMPTY, false, {});
            return 0;
        }
        if (CVekVar* pEmpty = CurrentVar())
            pEmpty->SetMissing();
        return CZaiElemRules::ListTarget(list, false, nNext);
    }
    if (!StoreDropList())
        return 0;
    CVekVar* pVar = CurrentVar();
    // Only a variable with a zero index (at least 0) whose stored code is at that index takes pair
    // 4.
    const bool bZero = pVar && pVar->m_indexZero >= 0 && pVar->GetCodeIndex() == pVar->m_indexZero;
    return CZaiElemRules::ListTarget(list, bZero, nNext);
}

int CZaiElemDialog::CheckEntryResponse(UINT nKind, const CZicResponseItems* pResponse, bool bBack)
{
    // The adapter gives the number, pattern and spin checks FormatRangeMessage's full signature. A
    // 0 from any check keeps the screen.
    auto box = [this](const CVekVar* p, int n, const QString& strMessage, UINT nPicture, bool bInsert,
                   const ZaiRange& range) {
        return FormatRangeMessage(p, n, strMessage, nPicture, bInsert, range);
    };
    switch (nKind) {
    case ZIC_RESP_KEYPAD:
        return m_pNumEntry
            ? CheckNumberResponse(m_pNumEntry, *m_pItem, CurrentVar(), m_Setup.settings, bBack, box)
            : 0;
    case ZIC_RESP_PATTERN:
        return m_pPatternGroup
            ? CheckPatternResponse(m_pPatternGroup, *m_pItem, CurrentVar(), m_Setup.settings, bBack, box)
            : 0;
    case ZIC_RESP_SPIN:
    case ZIC_RESP_SPIN_EXTRA: {
        if (m_Spin.rows.empty())
            return 0;
        ZaiSpinCheck check;
        check.pItems = static_cast<const CZicSpinItems*>(pResponse);
        check.pVar = CurrentVar();
        check.settings = m_Setup.settings;
        check.dwItemFlags = m_dwItemFlags;
        check.nNext = m_pItem->m_nNext;
        check.now = m_SpinNow;
        check.rangeMessage = box;
        return CheckSpinResponse(check, m_Spin, bBack);
    }
    case ZIC_RESP_SLIDE:
    case ZIC_RESP_ORDER: {
        ZaiCheckContext chk;
        chk.nNext = m_pItem->m_nNext;
        chk.bBack = bBack;
        // The slide and rank checks pass only a picture, range and button count, so the part
        // variable is null, the message is chosen by picture, and values are inserted.
        chk.rangeMessage = [this](UINT nPicture, const ZaiRange& range, int nButtons) {
            return FormatRangeMessage(nullptr, nButtons, QString(), nPicture, true, range);
        };
        if (nKind == ZIC_RESP_SLIDE)
            return m_Scale.pGroup ? CheckScaleResponse(m_Scale, CurrentVar(), chk) : 0;
        return m_Rank.pGroup ? CheckRankResponse(m_Rank, CurrentVar(), chk) : 0;
    }
    case ZIC_RESP_TEXT: {
        if (!m_Text.pEdit)
            return 0;
        const ZaiTextResult r = CheckTextResponse(
            m_Text.pEdit, m_dwItemFlags, m_pItem->m_nNext, CurrentVar(), AnswerLcid(), bBack);
        // An empty text that the check refused gets the response-required message, and the screen
        // stays.
        if (r.bEmptyRefused) {
            FormatRangeMessage(nullptr, 1, m_Setup.settings.strResponseRequired, 23063, false, {});
            return 0;
        }
        return r.nResult;
    }
    default:
        return 0;
    }
}

int CZaiElemDialog::FormatRangeMessage(const CVekVar* pPartVar, int nButtons, const QString& strMessage,
    UINT nPicture, bool bInsert, const ZaiRange& range)
{
    // Returns 1 after a one-button message. For two buttons it returns 1 for "Use Anyway" and 2
    // for "Try Again". The message text is chosen from strMessage, the picture number and the
    // too-big and too-small texts, then filled with the range.
    Q_UNUSED(pPartVar);
    const tagINTERVIEW& s = m_Setup.settings;
    ZaiRangeLocale locale;
    if (m_pIntData && m_pIntData->GetDict())
        locale.lcid = m_pIntData->GetDict()->GetVersion().dwLCID;
    // The decimal sign comes from the default QLocale, and the language from the dictionary when
    // there is one.
    locale.strDecimal = QLocale().decimalPoint();
    if (m_pIntData && m_pIntData->GetDict()) {
        // The message's span units run from seconds up to years.
        const auto& u = m_pIntData->GetDict()->m_strUnits;
        locale.unitWords = { u[UNIT_SECONDS], u[UNIT_MINUTES], u[UNIT_HOURS], u[UNIT_DAYS], u[UNIT_WEEKS],
            u[UNIT_MONTHS], u[UNIT_YEARS] };
    }
    const QString strText = CZaiRangeMessage::Format(
        CZaiRangeMessage::ChooseText(strMessage, nPicture, s.strTooBig, s.strTooSmall), range, locale,
        bInsert);
    // The control file's messages are RTF bodies: the interview's boxes render
    // them as the question screen does; the plain prompt gets their words.
    QString strPlain = strText;
    // A text with a backslash or brace is taken for an RTF body. It is wrapped in an RTF header,
    // read into a document, and its trimmed plain text goes to the plain prompt.
    if (strPlain.contains(QLatin1Char('\\')) || strPlain.contains(QLatin1Char('{'))) {
        QTextDocument doc;
        const QString strRtf = QStringLiteral("{\\rtf1\\ansi ") + strText + QStringLiteral("}");
        platform::rtf::Read(QStringView(strRtf), &doc);
        strPlain = doc.toPlainText().trimmed();
    }
    // One button: outside a self-interview it is the platform warning prompt. In a self-interview
    // it is the audio message box, which gets the RTF text itself.
    if (nButtons <= 1) {
        if (!m_bSoundBuild) {
            platform::prompt().Show(strPlain, platform::Icon::Warning);
            return 1;
        }
        // A self-interview reads the message out; the person may go on only
        // once it has been heard.
        CZaiAudioMsg box(this, CZaiMessage::IDD_TEXT, this);
        box.SetMessage(strText);
        box.SetMessageFont(m_fontAnswer);
        box.SetColors(ColorOf(0, false), ColorOf(0, true));
        box.setWindowTitle(windowTitle());
        box.exec();
        return 1;
    }
    // The two-button box is the interview's own: the control file's labels on
    // its buttons and the screen's colours. Escape and closing it reject, which
    // is "Try Again"; only a deliberate "Use Anyway" lets the value through.
    CZaiMessage box(CZaiMessage::IDD_TRY_AGAIN, this);
    box.SetMessage(strText);
    box.SetMessageFont(m_fontAnswer);
    box.SetColors(ColorOf(0, false), ColorOf(0, true));
    box.SetLabels(s.strUseAnyway, s.strTryAgain);
    box.setWindowTitle(windowTitle());
    // The focused widget is tracked by a QPointer, so a widget deleted while the box was open is
    // not refocused. Focus is restored only inside this screen.
    const QPointer<QWidget> pFocus = QApplication::focusWidget();
    const int nResult = box.exec() == QDialog::Accepted ? 1 : 2;
    // The person goes on typing where they were.
    if (pFocus && isAncestorOf(pFocus)) {
        window()->activateWindow();
        pFocus->setFocus();
    }
    return nResult;
}

void CZaiElemDialog::OnElementFocus()
{
    // The first time the person focuses an answer while Next waits for one, Next appears disabled.
    // This happens once per item, and not after it was already shown.
    if (!m_bNextHiddenUntilAnswer || m_bElementFocusSeen || m_bNextShown)
        return;
    m_bElementFocusSeen = true;
    if (CZaiTextButton* pNext = FixedButton(ZAI_FIXED_NEXT)) {
        pNext->setEnabled(false);
        pNext->show();
    }
}

void CZaiElemDialog::OnResponseChanged(bool bEnable, bool bFocus)
{
    // m_bNextShown keeps Next visible through EnableFixedButtons and rebuilds. The answer's
    // control decides whether Next is enabled and whether it takes the focus.
    CZaiTextButton* pNext = FixedButton(ZAI_FIXED_NEXT);
    if (!pNext)
        return;
    m_bNextShown = true;
    pNext->show();
    pNext->setEnabled(bEnable);
    if (bFocus && bEnable)
        pNext->setFocus();
}

// ---- events ----

bool CZaiElemDialog::event(QEvent* pEvent)
{
    // Every command is consumed. Only command 1, the text field's Enter, acts, and only when Next
    // reads the answer.
    if (auto* pMessage = dynamic_cast<CWindowMessage*>(pEvent); pMessage && pMessage->IsCommand()) {
        // The text field's Enter is the dialog's OK: Next when Next reads the answer.
        if (pMessage->CommandId() == 1 && m_bNextGathers)
            OnNext();
        return true;
    }
    if (auto* pMessage = dynamic_cast<CWindowMessage*>(pEvent)) {
        // wParam and lParam are 0 for a message that carries no parameters. Each screen message is
        // consumed once handled.
        const auto* pParams = dynamic_cast<CZaiParamMessage*>(pMessage);
        const qintptr wParam = pParams ? pParams->IntWParam() : 0;
        const qintptr lParam = pParams ? pParams->IntLParam() : 0;
        switch (pMessage->Message()) {
        case ZAI_MSG_CHOICE:
            OnChoice(lParam);
            return true;
        case ZAI_MSG_SPECIAL:
            OnSpecialAnswer(static_cast<int>(wParam));
            return true;
        case ZAI_MSG_BACK:
            OnBack();
            return true;
        case ZAI_MSG_NEXT:
            OnNext();
            return true;
        case ZAI_MSG_REPLAY:
            OnReplay();
            return true;
        case ZAI_MSG_ELEMENT_FOCUS:
            OnElementFocus();
            return true;
        case ZAI_MSG_RESPONSE_CHANGED:
            OnResponseChanged(wParam != 0, lParam != 0);
            return true;
        case ZAI_MSG_SHIFT_KEYS:
            if (m_Text.pKeyboard)
                m_Text.pKeyboard->ShiftKeys();
            return true;
        case ZAI_MSG_OPEN_KEYBOARD:
            if (m_pTip)
                m_pTip->Open();
            if (m_Text.pEdit)
                m_Text.pEdit->setFocus();
            return true;
        case ZAI_MSG_FOCUS_SCREEN:
            if (m_bKeyboardLocked)
                setFocus();
            return true;
        case CWindowMessage::WM_PLAY_AUDIO:
            // lParam: the show it was put off for; a later item has its own start.
            if (m_bSoundBuild && !m_bStop && static_cast<unsigned>(lParam) == m_nShowSerial)
                StartAudio(wParam != 0);
            return true;
        case CWindowMessage::WM_SPEECH_END:
            // When reading, the speech's end moves on to the next part. After a stopped speech the
            // first end belongs to it, so it only turns the state back to running. Any other end
            // leaves the audio idle.
            if (m_nAudioState == ZAI_AUDIO_RUNNING)
                SpeakItemText();
            else if (m_nAudioState == ZAI_AUDIO_SKIP_END)
                m_nAudioState = ZAI_AUDIO_RUNNING;
            else
                m_nAudioState = ZAI_AUDIO_IDLE;
            return true;
        default:
            break;
        }
    }
    // Activation ends the item only while a document wait is pending. The event still goes on to
    // QWidget.
    if (pEvent->type() == QEvent::WindowActivate && m_bEndPending && !m_bStop) {
        m_bEndPending = false;
        EndItem(ZAI_NEXT);
    }
    return QWidget::event(pEvent);
}

bool CZaiElemDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if (CZaiElemRules::IsPersonInput(type)) {
        // While flushing, every person-input event anywhere is swallowed. An accepted shortcut
        // override also keeps the shortcut itself from firing.
        if (m_bFlushing) {
            // Accepted, the override keeps a menu key from acting too.
            if (type == QEvent::ShortcutOverride)
                pEvent->accept();
            return true;
        }
        // Between two items the controls are the last item's: nothing the
        // person does reaches them. A release still ends a press made while
        // the item was shown, so that no button stays down.
        if (m_bStop && !IsRelease(type) && IsOwnWidget(pWatched))
            return true;
    }
    // Focus entering the text field opens the touch keyboard, unless the keyboard is locked or the
    // keyboard is already open.
    if (type == QEvent::FocusIn && m_Text.pEdit && pWatched == m_Text.pEdit && m_pTip && !m_bKeyboardLocked
        && !m_pTip->IsOpen())
        m_pTip->Open();
    // Only key presses and mouse presses or double clicks go on, and only for this screen's
    // widgets while it is visible; everything else takes the default path.
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(pWatched, pEvent);
    auto* pWidget = qobject_cast<QWidget*>(pWatched);
    if (!IsOwnWidget(pWatched) || !isVisible())
        return QWidget::eventFilter(pWatched, pEvent);
    if (type == QEvent::KeyPress) {
        auto* pKey = static_cast<QKeyEvent*>(pEvent);
        // A number key first goes to the number entry, then through the key map. Only then may a
        // letter act as a button hot key.
        if (ForwardToNumberEntry(pWidget, pKey) || PreTranslateKey(pKey))
            return true;
        // With the focus on the screen itself (while an item is read, or
        // between its controls) a letter still presses the button that shows
        // it, as it does from any button.
        const QString strText = pKey->text();
        if ((pWidget == this || pWidget == m_pFocusCtrl) && !m_bKeyboardLocked && strText.size() == 1
            && strText.at(0).isLetterOrNumber()
            && (pKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0)
            return CZaiButtonBase::ActivateHotKey(this, strText.at(0));
        return false;
    }
    // Mouse presses are handled only for the both-buttons zones.
    return PreTranslateMouse(pWidget, static_cast<QMouseEvent*>(pEvent));
}

bool CZaiElemDialog::ForwardToNumberEntry(QWidget* pReceiver, QKeyEvent* pEvent)
{
    // A number typed on a number screen goes into its entry once the screen
    // takes input, wherever the focus rests on the screen (the screen itself
    // while it was read out, a keypad key, a button), as the keypad's keys do.
    CZaiNumEdit* pEntry = m_pNumEntry;
    // Forwarding needs a visible, enabled number entry that is not already the receiver, and an
    // unlocked keyboard. Control and Alt combinations are left alone.
    if (!pEntry || pReceiver == pEntry || m_bKeyboardLocked || !pEntry->isVisible() || !pEntry->isEnabled()
        || (pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0)
        return false;
    const QString strText = pEvent->text();
    const QString strDecimal = pEntry->Logic().Setup().locale.strDecimal;
    // A digit, the entry's decimal sign or a minus counts. With the focus on Next, typing 7 moves
    // the focus to the entry and sends it a copy of the key, so the 7 lands there.
    const bool bNumber = strText.size() == 1
        && (strText.at(0).isDigit() || strText == strDecimal || strText == QLatin1String("-"));
    if (!bNumber)
        return false;
    pEntry->setFocus();
    QKeyEvent copy(QEvent::KeyPress, pEvent->key(), pEvent->modifiers(), strText);
    QCoreApplication::sendEvent(pEntry, &copy);
    return true;
}

bool CZaiElemDialog::IsOwnWidget(QObject* pObject) const
{
    auto* pWidget = qobject_cast<QWidget*>(pObject);
    // True for the screen itself and anything inside it.
    return pWidget && (pWidget == this || isAncestorOf(pWidget));
}

bool CZaiElemDialog::PreTranslateKey(QKeyEvent* pEvent)
{
    // A fixed button counts as usable only when it exists, is visible and is enabled. The key map
    // gets that state for back, next, replay and each special.
    auto usable = [this](int n) {
        CZaiTextButton* p = FixedButton(n);
        return p && p->isVisible() && p->isEnabled();
    };
    ZaiKeyState state;
    state.bKeyboardLocked = m_bKeyboardLocked;
    state.bBackEnabled = usable(ZAI_FIXED_BACK);
    state.bNextGathers = m_bNextGathers;
    // A Next that is shown but not enabled must not pass over an unanswered item.
    state.bNextShown = usable(ZAI_FIXED_NEXT);
    state.bReplayAvailable = usable(ZAI_FIXED_REPLAY);
    state.bNoComments = m_Setup.settings.bNoComments != 0;
    state.bAnswersHelp = m_bSoundBuild;
    state.specialKeys
        = { m_Setup.settings.nDontKnowKey, m_Setup.settings.nRefuseKey, m_Setup.settings.nNotApplicableKey };
    for (int i = 0; i < 3; ++i)
        state.specialEnabled[static_cast<std::size_t>(i)] = usable(i);
    const ZaiInputResult result = CZaiKeyMap::Key(pEvent->key(), pEvent->modifiers(), state);
    // A key the map leaves alone may still be Enter, which presses the focused element, unless the
    // keyboard is locked. Anything the map acts on is consumed.
    if (result.action == ZaiInputAction::None) {
        if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) && !m_bKeyboardLocked)
            return PressFocusedElement();
        return false;
    }
    Act(result);
    return true;
}

bool CZaiElemDialog::PressFocusedElement()
{
    // Enter acts on the focused element as the dialog's OK would: a button
    // that sends its message on Enter sends it; check boxes and lists keep
    // Enter for themselves. The key went to the control this window has
    // focused, whether or not the window system has made it the active one.
    QWidget* pFocus = window()->focusWidget();
    // Rows are searched for the focused control. The pattern's field is checked before the plain
    // comparison, because the row holds its group and not the field.
    for (const ZaiElement& row : m_Elements) {
        if (!row.pControl || !row.pControl->isEnabled())
            continue;
        // The pattern's field stands inside its group: Enter there reads the
        // answer as it does in every other entry (its keys keep Enter).
        const auto* pPattern = qobject_cast<CZaiPatternGroup*>(row.pControl.data());
        if (row.kind == ZaiElemKind::PatternGroup && pPattern && pFocus && pFocus == pPattern->Field()) {
            if (!m_bNextGathers)
                return false;
            OnNext();
            return true;
        }
        // A focused number entry, spin field or typed scale entry answers with Next when Next
        // reads the answer.
        if (row.pControl != pFocus)
            continue;
        // Enter in a number entry, a spin field or a scale's typed entry reads the answer.
        if (row.kind == ZaiElemKind::NumberEntry) {
            if (!m_bNextGathers)
                return false;
            OnNext();
            return true;
        }
        // Only a text or picture button that sends on Enter and has a message sends it.
        // Check-style rows and other kinds return false, so the control gets Enter. A focus on no
        // row also returns false.
        if ((row.dwFlags & ZAI_ELEM_SENDS_ON_ENTER) == 0 || (row.dwFlags & ZAI_ELEM_CHECK_STYLE) != 0
            || (row.kind != ZaiElemKind::TextButton && row.kind != ZaiElemKind::PictButton)
            || row.nMessage == 0)
            return false;
        CZaiParamMessage::Send(row.pTarget.data(), row.nMessage, row.wParam, row.lParam, row.pControl.data());
        return true;
    }
    return false;
}

bool CZaiElemDialog::PreTranslateMouse(QWidget* pWidget, QMouseEvent* pEvent)
{
    const Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    // Only a press with both the left and right buttons held is handled; every such press is
    // consumed, whatever the zone.
    if ((pEvent->buttons() & both) != both)
        return false;
    // The position is mapped into screen coordinates, so the zones, measured from the margins and
    // the question's right edge, match wherever the click landed.
    const QPoint pos
        = pWidget == this ? pEvent->position().toPoint() : pWidget->mapTo(this, pEvent->position().toPoint());
    ZaiZoneState zone;
    zone.nLeftMargin = m_Rects.nMargin;
    zone.nTopMargin = m_Rects.nMargin;
    zone.nQuestionRight = m_Rects.question.left() + m_Rects.question.width();
    zone.bKeyboardLocked = m_bKeyboardLocked;
    zone.bHideRefusal = m_Setup.settings.bRestrictRefuse != 0;
    zone.bItemAllowsRefusal = (m_dwItemFlags & ZAI_ITEM_ALLOW_REFUSE) != 0;
    zone.bItemShown = !m_bStop;
    Act(CZaiKeyMap::BothButtons(pos, zone));
    return true;
}

void CZaiElemDialog::Act(const ZaiInputResult& action)
{
    switch (action.action) {
    case ZaiInputAction::None:
    case ZaiInputAction::Swallow:
        break;
    case ZaiInputAction::Back:
        OnBack();
        break;
    case ZaiInputAction::Next:
        OnNext();
        break;
    case ZaiInputAction::Replay:
        OnReplay();
        break;
    // The special answer's number is 1 to 3, and its fixed button sits at that number minus one.
    // The answer is given only when that button is usable.
    case ZaiInputAction::SpecialAnswer: {
        CZaiTextButton* p = FixedButton(static_cast<int>(action.nValue) - 1);
        if (p && p->isVisible() && p->isEnabled())
            OnSpecialAnswer(static_cast<int>(action.nValue));
        break;
    }
    // A command goes to the main window, posted for later. The focus is put back where it was.
    case ZaiInputAction::Command: {
        QWidget* pFocus = QApplication::focusWidget();
        if (QWidget* pMain = CWindowMessage::MainWindowFor(this); pMain && pMain != this)
            QCoreApplication::postEvent(pMain, CWindowMessage::Command(action.nValue, true));
        if (pFocus)
            pFocus->setFocus();
        break;
    }
    // The action's numbers fill the zone message's % marks in order, and the focus returns
    // afterwards.
    case ZaiInputAction::Message: {
        QList<platform::FormatArg> args;
        for (UINT n : action.args)
            args.append(n);
        QWidget* pFocus = QApplication::focusWidget();
        platform::prompt().Show(
            platform::FormatMessage(ZoneMessage(action.nValue), args), platform::Icon::Information);
        if (pFocus)
            pFocus->setFocus();
        break;
    }
    case ZaiInputAction::EndItem:
        EndItem(static_cast<int>(action.nValue));
        break;
    case ZaiInputAction::RevealRefusal:
        if (CZaiTextButton* p = FixedButton(ZAI_FIXED_REFUSE)) {
            p->show();
            p->setEnabled(true);
        }
        break;
    // Closing goes through the main window's own close, queued. A screen with no other main window
    // ends the item with ZAI_QUIT instead.
    case ZaiInputAction::CloseProgram:
        if (QWidget* pMain = CWindowMessage::MainWindowFor(this); pMain && pMain != this)
            QMetaObject::invokeMethod(pMain, "close", Qt::QueuedConnection);
        else
            EndItem(ZAI_QUIT);
        break;
    }
}

void CZaiElemDialog::paintEvent(QPaintEvent*)
{
    // The reading starts 100 ms after the first paint. The serial is checked when the timer fires,
    // so a show replaced meanwhile does not start. The direct call from FinishShow, before the
    // screen is visible, only starts the timer.
    if (m_bStartAfterPaint) {
        m_bStartAfterPaint = false;
        const unsigned nShow = m_nShowSerial;
        QTimer::singleShot(100, this, [this, nShow] {
            if (!m_bStop && nShow == m_nShowSerial)
                StartAudio(true);
        });
        if (!isVisible())
            return;
    }
    QPainter painter(this);
    // The prepared texture is copied when there is one; otherwise colour item 0's background fills
    // the screen.
    if (!m_Background.isNull())
        painter.drawPixmap(0, 0, m_Background);
    else
        painter.fillRect(rect(), ToQColor(ColorOf(0, true)));
}

void CZaiElemDialog::resizeEvent(QResizeEvent* pEvent)
{
    // Every size change after Create lays the screen out again, rebuilding an item's answers too.
    QWidget::resizeEvent(pEvent);
    if (m_bCreated)
        LayoutScreen();
}

void CZaiElemDialog::closeEvent(QCloseEvent* pEvent)
{
    // Closing the screen is the person asking to quit; the interview asks for
    // confirmation and the screen stays until it ends.
    pEvent->ignore();
    EndItem(ZAI_QUIT);
}

// ---- audio and speech ----

QString CZaiElemRules::MakeAudioPath(
    const QString& strControlFolder, const QString& strAudioFolder, const QString& strName)
{
    // An empty name gives an empty path. The audio folder is used as given when absolute, or when
    // there is no control folder; otherwise it is resolved under the control folder. ".WAV" is
    // preferred, and ".wav" is used when only it exists. For example, "/q", "sound\a" and "x" give
    // "/q/sound/a/x.WAV".
    if (strName.isEmpty())
        return QString();
    QString strFolder = strControlFolder;
    if (!strAudioFolder.isEmpty()) {
        // Control files made on Windows separate folders with backslashes.
        QString strAudio = strAudioFolder;
        strAudio.replace(QLatin1Char('\\'), QLatin1Char('/'));
        strFolder = QDir::isAbsolutePath(strAudio) || strControlFolder.isEmpty()
            ? strAudio
            : QDir(strControlFolder).filePath(strAudio);
    }
    if (!strFolder.isEmpty() && !strFolder.endsWith(QLatin1Char('/')))
        strFolder += QLatin1Char('/');
    const QString strBase = strFolder + QString(strName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString strPath = strBase + QStringLiteral(".WAV");
    // Recordings copied to this system often carry the lower-case extension.
    if (!QFileInfo(strPath).isFile() && QFileInfo(strBase + QStringLiteral(".wav")).isFile())
        return strBase + QStringLiteral(".wav");
    return strPath;
}

bool CZaiElemRules::IsNoAudio(const QString& strName)
{
    // The no-audio name is matched regardless of case.
    return strName.compare(QLatin1String(ZAI_NO_AUDIO), Qt::CaseInsensitive) == 0;
}

QString CZaiElemRules::SpokenScaleText(
    const QString& strQuestion, const std::vector<QString>& points, bool bVertical, bool bQuestionMarkup)
{
    // Labels are plain text: inside markup their signs must stay words.
    const bool bMarkup = bQuestionMarkup || CSpeechVoice::HasMarkup(strQuestion);
    QString strText = strQuestion;
    const std::size_t nCount = points.size();
    for (std::size_t k = 0; k < nCount; ++k) {
        const QString& strPoint = points[bVertical ? nCount - 1 - k : k];
        strText += QStringLiteral("  ") + (bMarkup ? CSpeechVoice::EscapeText(strPoint) : strPoint)
            + QLatin1Char('.');
    }
    return strText;
}

void CZaiElemDialog::SetSoundServices(ZaiSoundServices services)
{
    // The new services are used by every later InitSpeech, and by the first recording a dialog
    // plays. A player or voice already made keeps its old service.
    SoundServices() = std::move(services);
}

QString CZaiElemDialog::MakeAudioPath(const QString& strName) const
{
    return CZaiElemRules::MakeAudioPath(m_strControlFolder, m_Setup.settings.strAudioFolder, strName);
}

void CZaiElemDialog::InitSpeech()
{
    // Speech stays off unless the settings ask for spoken fallback. The voice comes from the
    // services' maker, or none. Each setup step that fails shows its error and leaves speech off.
    m_bSpeechOn = false;
    if (!m_Setup.settings.bSpeechFallback)
        return;
    const ZaiSoundServices& services = SoundServices();
    std::unique_ptr<platform::speech::Voice> pVoice;
    if (services.makeVoice)
        pVoice = services.makeVoice();
    if (!m_voice.Create(std::move(pVoice))
        || !m_voice.SelectVoice(m_Setup.strVoiceVendor, m_Setup.strVoiceName)) {
        platform::prompt().Show(m_voice.GetErrorText(), platform::Icon::Warning);
        return;
    }
    m_voice.ChooseMarkup();
    if (!m_voice.SetNotifyWindow(this)) {
        platform::prompt().Show(m_voice.GetErrorText(), platform::Icon::Warning);
        return;
    }
    // Speech that cannot reach a sound device still ends, so the interview
    // goes on; the person is told once, as for recordings.
    connect(m_voice.GetVoice(), &platform::speech::Voice::Error, this,
        [](const QString& strText) { platform::prompt().Show(strText, platform::Icon::Warning); });
    m_bSpeechOn = true;
}

void CZaiElemDialog::PrepareItemAudio(const QString& strAudioName, const QString& strSpokenRtf)
{
    // The recording is used only when its file exists. The speech is taken from the spoken RTF,
    // read with the question's font and colour, or else from the shown plain text. The spoken RTF
    // is always treated as markup.
    m_strItemAudio.clear();
    m_strItemSpeech.clear();
    m_bItemSpeechMarkup = false;
    m_nNextPart = 0;
    if (!m_bSoundBuild || CZaiElemRules::IsNoAudio(strAudioName))
        return;
    const QString strPath = MakeAudioPath(strAudioName);
    if (!strPath.isEmpty() && QFileInfo(strPath).isFile())
        m_strItemAudio = strPath;
    // The voice reads the words as shown and its own tags; the other
    // engine's bracket commands would be read out.
    if (strSpokenRtf.isEmpty()) {
        m_strItemSpeech = StripDECTalk(m_strShownPlain).trimmed();
        return;
    }
    // Fills holding markup characters come escaped: the text is markup even
    // when the escaping took its last "<" away.
    QTextDocument doc;
    const QString strStream = CRichTextBody::BuildLoadStream(
        m_pQuestion->GetRichFont(), m_pQuestion->GetRichColor(), 0, m_pQuestion->GetTwips(), strSpokenRtf);
    platform::rtf::Read(QStringView(strStream), &doc);
    m_strItemSpeech = StripDECTalk(doc.toPlainText()).trimmed();
    m_bItemSpeechMarkup = true;
}

bool CZaiElemDialog::PlayAudioFile(const QString& strPath)
{
    if (strPath.isEmpty())
        return false;
    // The player's Finished signal moves the reading on to the next part while it is running.
    // Player errors go to the platform prompt.
    if (!m_pPlayer) {
        // Made with the first recording: a questionnaire without recordings
        // never opens the audio device.
        const ZaiSoundServices& services = SoundServices();
        m_pPlayer = services.makePlayer ? services.makePlayer() : platform::audio::CreateAudioPlayer();
        if (!m_pPlayer)
            return false;
        // The end of a recording stands for the media notification.
        connect(m_pPlayer.get(), &platform::audio::AudioPlayer::Finished, this, [this] {
            if (m_nAudioState == ZAI_AUDIO_RUNNING)
                SpeakItemText();
        });
        connect(m_pPlayer.get(), &platform::audio::AudioPlayer::Error, this,
            [](const QString& strText) { platform::prompt().Show(strText, platform::Icon::Warning); });
    }
    return m_pPlayer->Play(strPath);
}

void CZaiElemDialog::StopAudio()
{
    // Stopping the player and clearing the state means no Finished from it moves the parts on.
    if (m_pPlayer && m_pPlayer->IsPlaying())
        m_pPlayer->Stop();
    m_bAudioMode = false;
    m_nAudioState = ZAI_AUDIO_IDLE;
}

bool CZaiElemDialog::Speak(const QString& strText, bool bMarkup)
{
    // Returns false, without a message, when speech is off. A failure to speak is shown and also
    // returns false, so callers may try the next part.
    if (!m_bSpeechOn || !m_voice.GetVoice())
        return false;
    if (!m_voice.Speak(strText, bMarkup)) {
        platform::prompt().Show(m_voice.GetErrorText(), platform::Icon::Warning);
        return false;
    }
    return true;
}

void CZaiElemDialog::StopSpeech()
{
    // Stopping speech mid-way marks the state as stopped. StartAudio then knows that the stopped
    // speech's end notification is still to come.
    if (m_bSpeechOn && m_voice.GetVoice() && m_voice.IsSpeaking()) {
        if (!m_voice.Stop())
            platform::prompt().Show(m_voice.GetErrorText(), platform::Icon::Warning);
        m_nAudioState = ZAI_AUDIO_STOPPED;
    } else {
        m_nAudioState = ZAI_AUDIO_IDLE;
    }
}

void CZaiElemDialog::StartAudio(bool bContinue)
{
    // The player is still busy, so the start is retried in half a second. It goes through a posted
    // WM_PLAY_AUDIO carrying the current serial, so a later item discards it.
    if (m_pPlayer && m_pPlayer->IsPlaying()) {
        // The device is still busy: try again in half a second, without
        // holding up the window.
        const unsigned nShow = m_nShowSerial;
        QTimer::singleShot(500, this, [this, nShow, bContinue] {
            CZaiParamMessage::Post(this, CWindowMessage::WM_PLAY_AUDIO, bContinue ? 1 : 0, nShow);
        });
        return;
    }
    // After a stopped speech the state becomes SKIP_END, so its late end notification is absorbed.
    // The recording is tried first and the speech second. With no parts to read and nothing to
    // continue, the state is idle.
    const bool bWasStopped = m_nAudioState == ZAI_AUDIO_STOPPED;
    bool bStarted = false;
    m_bAudioMode = false;
    if (!m_strItemAudio.isEmpty()) {
        bStarted = PlayAudioFile(m_strItemAudio);
        m_bAudioMode = bStarted;
    }
    // A recording that does not play is read from the text instead.
    if (!bStarted && !m_strItemSpeech.isEmpty())
        bStarted = Speak(m_strItemSpeech, m_bItemSpeechMarkup);
    m_nNextPart = 0;
    if (m_AudioParts.empty() && !bContinue)
        m_nAudioState = ZAI_AUDIO_IDLE;
    else
        m_nAudioState = bWasStopped ? ZAI_AUDIO_SKIP_END : ZAI_AUDIO_RUNNING;
    // Nothing to wait for: the parts follow at once.
    if (!bStarted && m_nAudioState != ZAI_AUDIO_IDLE)
        SpeakItemText();
}

void CZaiElemDialog::MakePartAvailable(QWidget* pControl)
{
    // A row that stays disabled only gets the focus when its turn comes. Every other control,
    // whether a row or not, is enabled.
    if (!pControl)
        return;
    for (std::size_t i = ZAI_FIXED_COUNT; i < m_Elements.size(); ++i) {
        if (m_Elements[i].pControl.data() == pControl && (m_Elements[i].dwFlags & ZAI_ELEM_STAYS_DISABLED)) {
            pControl->setFocus();
            return;
        }
    }
    pControl->setEnabled(true);
}

void CZaiElemDialog::SpeakItemText()
{
    // A stopped item reads nothing more. In a sequence the focus stays on the screen while parts
    // are read.
    if (m_bStop) {
        m_nAudioState = ZAI_AUDIO_IDLE;
        return;
    }
    if (m_bSequenceShow)
        setFocus();
    // Parts are read in order from m_nNextPart. A recording falls back to its text with the markup
    // stripped, and a speech part is spoken if it has words. Its control becomes available whether
    // or not sound started. The loop waits at the first part that started, whose end calls back
    // here.
    while (m_nNextPart < m_AudioParts.size()) {
        const ZaiAudioPart part = m_AudioParts[m_nNextPart++];
        bool bStarted = false;
        if (!part.bSpeech) {
            bStarted = PlayAudioFile(part.strAudio);
            m_bAudioMode = bStarted;
            if (!bStarted && !part.strText.trimmed().isEmpty())
                bStarted = Speak(StripSpeechMarkup(part.strText), part.bMarkup);
        } else if (!part.strText.trimmed().isEmpty()) {
            bStarted = Speak(part.strText, part.bMarkup);
        }
        MakePartAvailable(part.pControl);
        if (bStarted)
            return;
    }
    // All parts are done, so the audio is idle, and a sequence hands the screen to the person.
    m_nAudioState = ZAI_AUDIO_IDLE;
    if (m_bSequenceShow)
        EndSequence();
}

void CZaiElemDialog::EndSequence()
{
    // Ends the sequence: every fixed button and answer is enabled, including each part not yet
    // reached. The focus goes to Next or the first answer, and then the stored value is shown.
    m_bSequenceShow = false;
    EnableFixedButtons(m_dwItemFlags, false);
    EnableElements();
    for (const ZaiAudioPart& part : m_AudioParts)
        MakePartAvailable(part.pControl);
    CZaiTextButton* pNext = FixedButton(ZAI_FIXED_NEXT);
    if (pNext && pNext->isVisible() && pNext->isEnabled())
        pNext->setFocus();
    else
        FocusFirstAnswer();
    if (m_pItem)
        ShowCurrentValue();
}
