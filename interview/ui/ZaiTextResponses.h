// AddTextResponses and CheckTextResponse: the controls of a text question (kind 6) in the question screen's
// response area, and the check and store of its answer on Next.
#pragma once

#include "interview/ui/ZaiResponseBuilders.h"
#include "platform/Types.h"

#include <QFont>
#include <QLocale>
#include <QString>

class CVekVar;
class CZaiKeyboard;
class CZaiLangBar;
class CZaiTextEdit;
class CZicTextItems;

// What a text question is built from besides the context.
struct ZaiTextSetup
{
    DWORD dwAnswerLcid = 1024; // the answer language (LANG_USER_DEFAULT when none)
    // The screen's keyboard setting: 0 on-screen keys, 1 physical, 2 the
    // touch keyboard (already 0 when the touch keyboard is not available).
    int nKeyboardSetting = 0;
    bool bHasAudio = false; // the question's audio is not "No Audio"
    bool bSelfInterview = false; // mode 4: input-method fields and their bar exist
    QFont keypadFont; // the keys' font
    int nDpiY = 0; // LOGPIXELSY; 0: the screen's
    int nTextLimit = 0; // characters the field takes; 0: the edit's default
    QString strRecorded; // the answer already recorded (going back, resuming)
    bool bAnswered = false; // an answer is recorded: Next is enabled at once
};

// The controls made, beyond the elements: the field (a text-entry element
// for the screen's table), its bar and keyboard. All owned by the parent.
struct ZaiTextControls
{
    // The keys as TextButton elements, each sending its message to its
    // button's MessageTarget() (the field, or the screen for Shift and the
    // open-keyboard key); pFocus is the field.
    ZaiResponseControls controls;
    CZaiTextEdit* pEdit = nullptr;
    CZaiLangBar* pBar = nullptr;
    // The keys: the 28 character keys when the keyboard is built, and the
    // side keys (Clear and Backspace always).
    CZaiKeyboard* pKeyboard = nullptr;
    int nLines = 1;
};

// Kind 6: the field (CZaiImeEdit for an answer language written with an
// input method, in self-interviews; else CZaiTextEdit), its language bar,
// the on-screen keyboard and side keys. Visible controls are shown here.
ZaiTextControls AddTextResponses(
    const ZaiResponseContext& ctx, const CZicTextItems& items, const ZaiTextSetup& setup);

// What the screen does after CheckTextResponse.
struct ZaiTextResult
{
    int nResult = 0; // 0 keeps the item, else the navigation result
    bool bStored = false;
    // An empty text where an answer is required: the screen shows its
    // "response required" range message (picture 23063); the item stays.
    bool bEmptyRefused = false;
};

// Reads and checks the field on Next (bBack false): letters and digits only
// selects the first other character and beeps; upper case in the answer
// locale, trimming; an empty text only with 0x400. The accepted text is
// stored with pVar->SetString and the result is the question's next
// (nNext). On Back the text is stored only when it passes, silently, and
// the result is 0.
ZaiTextResult CheckTextResponse(
    CZaiTextEdit* pEdit, DWORD dwItemFlags, UINT nNext, CVekVar* pVar, DWORD dwAnswerLcid, bool bBack);
