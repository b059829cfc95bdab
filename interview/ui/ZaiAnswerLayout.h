// CZaiAnswerLayout: placing and labelling answer buttons (yes/no, list grids), display text and check-all
// answer masks.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QRect>
#include <QString>

#include <vector>

class CZicListItems;

// The two picture buttons of a yes/no (or gender) question.
struct ZaiYesNoRects
{
    QRect first;
    QRect second;
};

// A list's answer buttons: one rectangle per answer, row by row.
struct ZaiListGrid
{
    int nColumns = 0;
    int nRows = 0;
    int nButtonWidth = 0;
    int nButtonHeight = 0;
    std::vector<QRect> buttons;
};

// The most answers a check-all list may have: one bit each in a 32-bit mask.
inline constexpr int ZAI_MAX_CHECK_ANSWERS = 32;

class CZaiAnswerLayout
{
public:
    // Side a = height / 4; gap c = (width - 2a) / 7; buttons at left + 2c and
    // left + 5c + a, a by a, centred vertically.
    static ZaiYesNoRects YesNoButtons(const QRect& area);

    // Automatic layout: 1 for n < 6, 2 for n < 9, else floor(sqrt n). Otherwise
    // width / floor(sqrt(width * height / n)). Always between 1 and n (n >= 1).
    static int ListColumns(int nAnswers, bool bAutoLayout, const QRect& area);

    // Rows = (n - 1) / columns + 1; button height 2h / (3 rows + 3), width
    // 4w / (5 columns); without automatic layout both the smaller (square).
    // Buttons are a quarter of their width apart across and half their height
    // apart down, and the grid is centred in the area. Empty for n < 1.
    static ZaiListGrid ListButtons(int nAnswers, bool bAutoLayout, const QRect& area);

    // The hot keys of a list: each answer's own key, or, with automatic layout
    // or a blank key, the next of "A".."Z" then "1".."9", "0". A null QChar when
    // the sequence is used up.
    static std::vector<QChar> ListKeys(const std::vector<QChar>& ownKeys, bool bAutoLayout);

    // "&%c%s%s": "&", the key, the separator, the text. With a null key the
    // text alone.
    static QString ListLabel(QChar chKey, const QString& strSeparator, const QString& strText);

    // A picture answer's label: "&" + the key; empty for a blank key or in
    // keyboard-locked mode.
    static QString PictureLabel(QChar chKey, bool bKeyboardLocked);

    // The text a button shows: "&&" becomes one "&", a single "&" is removed.
    static QString DisplayText(const QString& strLabel);
    // The mnemonic of a label (the character after a single "&"), upper-cased;
    // null without one.
    static QChar Mnemonic(const QString& strLabel);

    // Bit i set when character i of the stored value is '0' + nCheckedCode; at
    // most min(nAnswers, 32) bits.
    static DWORD AnswerMask(const QString& strValue, int nCheckedCode, int nAnswers);
    // The stored value of a check-all answer: one digit per answer, '0' + the
    // checked or unchecked code. nAnswers is capped at 32.
    static QString MaskToValue(DWORD dwMask, int nAnswers, int nCheckedCode, int nUncheckedCode);

    // False for a check-all list of more than 32 answers, which its mask cannot
    // hold. Called where a control file's list is taken for the screen.
    static bool CheckListFits(int nListType, int nAnswers);
    static bool CheckListFits(const CZicListItems& list);
};
