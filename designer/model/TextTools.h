// Text tools of the designer: substitution rewriting, variable-name forms, code, answer-box and span helpers,
// and the rich-text edits that find and replace and the builders share.
#pragma once

#include "designer/model/RespItems.h"
#include "platform/Types.h"

#include <QString>

#include <cstdint>

class CVarDict;

// Messages of the variable-name form check.
inline constexpr UINT MSG_VAR_BLANK = 23360;
inline constexpr UINT MSG_VAR_TOKEN = 244;
inline constexpr UINT MSG_VAR_CHARS = 243;
inline constexpr UINT MSG_VAR_LETTER = 323;
inline constexpr UINT MSG_VAR_NO_TOKENS = 378;
inline constexpr UINT MSG_VAR_LENGTH = 300;
inline constexpr char VEK_MSG_VAR_BLANK[] = "This field is required.  It may not be left blank.";
inline constexpr char VEK_MSG_VAR_TOKEN[] = "Variable names may only hold the tokens &Q, &P, &N, &S and &C, "
                                            "each once, &Q alone, and not at the end.";
inline constexpr char VEK_MSG_VAR_CHARS[] = "Variable names may only contain letters, digits, or &-tokens.";
inline constexpr char VEK_MSG_VAR_LETTER[] = "Variable names must begin with a letter.";
inline constexpr char VEK_MSG_VAR_NO_TOKENS[] = "Variable names may not contain &-tokens here.";
inline constexpr char VEK_MSG_VAR_LENGTH[] = "Variable names are limited to 32 characters.";

// The text of a VarForm message id; empty for 0 or an id it does not give.
QString VarFormMessage(UINT nId);

// Rewrites the substitutions of a text for a builder, left to right over each
// "&": "&&" stays; exactly "&LBL", "&TXT" and "&ALT" become the label, text
// substitute and alternate substitute (any other "&L..", "&T..", "&A.." is
// copied); "&[name]" becomes "&[index]" (or, with a response word, "[word
// question-number]", "[name]" for an automatic variable), "&[name value]"
// without a dictionary; "&*name" and "&?name" become "&*index" and "&?index";
// "&\{name\}" becomes "&\{index\}". Indexes count from 1 with bOneBased. A
// name the dictionary lacks keeps its form.
QString TextSubs(const QString& strText, const CVarDict* pDict, const QString& strLabel,
    const QString& strTextSub, const QString& strAltSub, const QString& strResponse, bool bTranslate,
    bool bOneBased);

// Checks a variable-name form: 0 when it is good, else the message id. The form
// is trimmed and its token letters turned to upper case in place.
UINT VarForm(QString& strForm, bool bAllowTokens);

// The numeric value of NumericCode(form, n) (n digits for a form with a "." or
// a leading "0", else n + 1), or -1 when it lies outside the bounds.
std::int64_t FormSkipValue(const QString& strForm, std::int64_t nMax, int nDigits);
std::int64_t FormSpecialValue(const QString& strForm, std::int64_t nMin, std::int64_t nMax, int nDigits);

// Digits a value range needs: 0 when max < min, else the smallest k with
// 10^k > max(max, -10 x min) (a negative minimum needs room for its sign).
int GetDigits(std::int64_t nMin, std::int64_t nMax);
// The largest digit count of the three special codes, sign ignored.
int GetSpecialDigits(std::int64_t nDK, std::int64_t nRef, std::int64_t nNA);
// The largest number of n digits.
std::int64_t MaxValue(int nDigits);
// The code zero-padded to n digits.
QString CodeString(std::int64_t nCode, int nDigits);

// Answer boxes of a paper form: n times a separator and "__", then a closing
// separator. The separator is "|", or a blank with style bit 0x40000 (then
// without the leading one).
inline constexpr DWORD BOX_STYLE_BLANKS = 0x40000;
QString BoxString(DWORD dwStyle, int nBoxes);

// Time-span units (SpanUnit of the span response record) and their conversion.
// The value in unit in converted to unit out by the product of the factors
// between them, truncated; with bLimit the product from in to out minus 1, the
// largest count of the smaller unit one larger unit holds.
std::int64_t SpanUnits(int iUnitIn, std::int64_t nValue, int iUnitOut, bool bLimit);

// s without one pair of matching single or double quotes around it.
QString DeQuote(const QString& s);
// Every "\par" control word becomes "\line".
QString ConvertHardToSoft(const QString& strRtf);
// "\u" escapes and the hex escapes of the character set's code page become characters.
QString ConvertSpecialRTF(const QString& strRtf, UINT nCharSet);
// Rewrites the "\f" and "\fs" control words of a rich-text fragment.
QString ReFont(const QString& strRich, int nFont, int nHalfPoints);
// The speech language code of a language selection ("en", "de", ...): its first two letters in lower case.
QString SetTtsLanguage(const QString& strSelection);

// old up to start, then new, then old from end on (positions clamped to old).
QString ReplaceSelection(int nStart, int nEnd, const QString& strOld, const QString& strNew);
// The same on rich text, where start and end count the characters the text
// shows: control words, groups' braces and the fallbacks of "\u" escapes count
// nothing and are kept around the replaced stretch; the new text goes in as
// rich text (escaped braces and backslashes, "\uN?" above 255).
QString ReplaceSelectionInRTF(
    int nStart, int nEnd, const QString& strOld, const QString& strNew, UINT nCharSet);
