// AddButtonResponses and AddListResponses, which build the answer controls of button and list questions into
// the question screen's response area, and CZaiResponseSink, which turns their messages into signals.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/engine/ZicGlobalItems.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class CZicButtonItems;
class CZicListItems;
class CZaiDropList;
class QWidget;

// Question flags the builders read.
inline constexpr DWORD ZAI_ITEM_DROP_LIST = 0x8; // a pick-one list drops down
inline constexpr DWORD ZAI_ITEM_SPEAK_ANSWERS = 0x1000000;
// The audio name that means "play nothing" (19008), in any case.
inline constexpr char ZAI_NO_AUDIO[] = "No Audio";

// Everything the builders need from the screen.
struct ZaiResponseContext
{
    QWidget* pParent = nullptr; // the screen: the controls become its children
    // Receives the controls' 0x7C01 (lParam = answer index) and 0x7C22 messages as
    // CZaiParamMessage events: the screen itself, or a CZaiResponseSink.
    QObject* pTarget = nullptr;
    QRect rcResponse; // the response area
    tagINTERVIEW settings; // key separator, focus-frame width (nFocusDisplacement)
    bool bKeyboardLocked = false; // hidden-zone mode: picture buttons get no label
    std::vector<CColorRefItem> colors;
    // The control file's button bitmap sets, four bitmaps each.
    std::vector<std::array<QByteArray, 4>> bitmapSets;
    QFont answerFont;
    DWORD dwItemFlags = 0; // the question's flags
    // FillAnswerText of the screen; null keeps the texts as they are.
    std::function<QString(const QString&)> fillAnswerText;
    // The same with each fill escaped for a voice that reads markup, so that a
    // value holding "<" or "&" is read as words; null where nothing is spoken.
    std::function<QString(const QString&)> spokenAnswerText;
    // The recording of an audio name (media folder + name + ".WAV"); null in
    // builds that play nothing, where the name is kept as it is.
    std::function<QString(const QString&)> makeAudioPath;
};

// One control made, for the screen's element table.
struct ZaiResponseElement
{
    enum Kind { TextButton, PictButton, DropList };
    Kind nKind = TextButton;
    QWidget* pControl = nullptr;
    bool bCheckStyle = false; // element flag 4
    int nMessage = 0; // what it sends, to whom (the context's target or itself)
    qintptr wParam = 0;
    qintptr lParam = 0;
};

// A part of the audio sequence: an answer's recording, or its text to speak.
struct ZaiAudioPart
{
    QWidget* pControl = nullptr;
    bool bSpeech = false;
    QString strAudio; // the audio file (recordings)
    QString strText; // the answer text
    bool bMarkup = false; // strText holds escaped fills: it is sent as markup
};

// Queues the audio of one answer: "No Audio" (any case) is a silent part; a
// name whose recording exists is played; a name without one is spoken from
// the answer text (markup removed), so nothing stalls on a missing file;
// without a name the text is spoken when the question asks for spoken answers.
// strLabel is the answer text before its fills were put in (empty: none).
void QueueAudioPart(const ZaiResponseContext& ctx, std::vector<ZaiAudioPart>& parts, QWidget* pControl,
    const QString& strAudio, const QString& strText, const QString& strLabel = QString());

struct ZaiResponseControls
{
    std::vector<ZaiResponseElement> elements; // in creation order
    std::vector<ZaiAudioPart> audioParts;
    CZaiDropList* pDropList = nullptr;
    // The control that gets the focus for the recorded answer; null for none.
    QWidget* pFocus = nullptr;
    // The one font height of a list's text buttons (0 without text buttons).
    int nFontHeight = 0;
};

// Kind 1, two picture buttons (yes/no, gender) placed by the yes/no arithmetic;
// each sends 0x7C01 with lParam 0 or 1. nRecordedCode: the code of the answer
// already recorded (-1 none); its button gets the focus. pictures: the bitmap
// set of each answer (the record keeps none: sets 0 and 1 unless told).
ZaiResponseControls AddButtonResponses(const ZaiResponseContext& ctx, const CZicButtonItems& items,
    int nRecordedCode, std::array<int, 2> pictures = { 0, 1 });

// What a list question starts from.
struct ZaiListValue
{
    bool bAutoLayout = true; // columns by the answer count
    // Pick one: the recorded answer's index (-1 none).
    int nRecordedIndex = -1;
    // Check all: the recorded value text (one digit per answer), the variable's
    // checked code, whether nothing checked is an answer, and the screen's mask
    // (owned by the screen, set here from the text).
    QString strRecordedText;
    int nCheckedCode = 1;
    bool bEmptyAllowed = false;
    DWORD* pdwMask = nullptr;
};

// Kind 2: a drop list (pick one with the item flag 0x8), else one button per
// answer in the column grid; check-all lists get check-style buttons over
// value.pdwMask. A check-all list over 32 answers is refused (no controls).
ZaiResponseControls AddListResponses(
    const ZaiResponseContext& ctx, const CZicListItems& items, const ZaiListValue& value);

// A target for the controls' messages that reports them as signals.
class CZaiResponseSink : public QObject
{
    Q_OBJECT
public:
    explicit CZaiResponseSink(QObject* pParent = nullptr);

signals:
    void AnswerChosen(int nIndex); // 0x7C01
    void ResponseChanged(bool bEnableNext, bool bFocusNext); // 0x7C22

protected:
    bool event(QEvent* pEvent) override;
};
