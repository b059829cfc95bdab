// Find flags, CTextLocation (a search position) and the text fields records offer to find and replace.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <vector>

// Find flags, as the find dialog produces them.
enum FindFlags : DWORD {
    FIND_UP = 0x01,
    FIND_MATCH_CASE = 0x02,
    FIND_WHOLE_WORD = 0x04,
    FIND_QUESTION_TEXT = 0x08, // restrict to question and information text
    FIND_VAR_NAME = 0x10,
    FIND_VAR_LABEL = 0x20,
    FIND_SECTION = 0x40,
    FIND_CARDS = 0x80,
    FIND_RESTRICT = 0xF8,
};

// A search position. Row -1 means the search is in the response cards; field
// -1 lies before the first field; character -1 means no match.
class CTextLocation
{
public:
    // A new search at a row.
    void Reset(int iRow);
    // Takes the row, field, card and match of another location; the other's
    // continue position becomes the character position.
    void Reset(const CTextLocation& other);

    DWORD m_dwReserved1 = 0;
    DWORD m_dwReserved2 = 0;
    DWORD m_dwReserved3 = 0;
    int m_iRow = 0;
    DWORD m_dwCardsDone = 0; // the cards were searched to their end
    int m_iField = -1;
    int m_iCard = 0;
    DWORD m_dwReserved4 = 0;
    int m_iCtrl = -1; // the control of the element view that shows the field
    int m_iSub = -1; // the item of a list inside that control
    int m_iChar = -1; // the match
    int m_iContinue = 0; // where a search taken over from this one continues
};

// Controls of the element views and the card dialog that show text fields; the
// window side maps them to its widgets.
enum TextFieldCtrl : int {
    TFC_QUESTION = 1,
    TFC_PROBE,
    TFC_VAR_NAME,
    TFC_VAR_LABEL,
    TFC_SUFFIX,
    TFC_AUDIO,
    TFC_IMAGE,
    TFC_NOTES,
    TFC_ITEM_ID,
    TFC_INFO,
    TFC_MESSAGE,
    TFC_LINK,
    TFC_LAUNCH,
    TFC_MARKER_ID,
    TFC_DESCRIPTION,
    TFC_HEADING,
    TFC_PREFIX,
    TFC_STRING,
    TFC_TABLE_TEXT,
    TFC_TABLE_ALT,
    TFC_TABLE_LABEL,
    TFC_REPORT_FILE,
    TFC_REPORT_FOLDER,
    TFC_REPORT_HEADER,
    TFC_REPORT_FOOTER,
    TFC_REPORT_CONTENT,
    TFC_RESP_BUTTON, // a response's button text (iSub: the item)
    TFC_RESP_TEXT, // a response's description or label (iSub: the item)
    TFC_RESP_TAG, // a number's units tag
    TFC_CARD_DESCRIPTION,
};

// How a replaced text is checked before the record takes it.
enum class FieldCheck {
    None,
    Tokens, // substitution forms (CheckTokens with the field's token flags)
    Length, // at most the field's maximum
    FileName,
    Image,
    Marker,
    ItemName,
    Link,
    VarName,
};

struct CTextField
{
    QString* pText = nullptr;
    DWORD dwCategory = 0; // the FIND_ restrict bit it belongs to; 0 none
    bool bRich = false;
    FieldCheck check = FieldCheck::None;
    DWORD dwTokenFlags = 0;
    UINT nMax = 0;
    QString strName; // the field's name in the checks' messages
    QString strOwner; // the item the field belongs to, named around a check's message
    int iCtrl = -1;
    int iSub = -1;
    // The version that dates a change of this text (a text version of its
    // language, or an audio version): a replacement stamps it, as an edit on
    // the pages does, so the audio script and renaming see the change.
    UINT* pVersion = nullptr;
};

// A record that offers its text fields to find and replace.
class CTextFieldHost
{
public:
    virtual ~CTextFieldHost() = default;
    // The record's text fields in one language, in a fixed order.
    virtual void TextFields(DWORD dwLCID, std::vector<CTextField>& out) = 0;

    int GetMaxTextFields(DWORD dwLCID);
    // The field's text as plain text when the flags allow its category (a
    // restriction names the categories searched), else empty; the location
    // takes the field's control and item.
    QString GetNextTextField(int iField, DWORD dwFlags, DWORD dwLCID, UINT nCharSet, CTextLocation& loc);
    // Replaces nLength characters of the field's plain text at iStart. The
    // result must pass the field's check: else strError says why and the
    // field keeps its text. A replaced field's version becomes nVersion.
    bool ReplaceField(int iField, DWORD dwLCID, int iStart, int nLength, const QString& strNew, UINT nCharSet,
        UINT nVersion, QString& strError);

protected:
    // The in-table state, for the item ID's "&C" token.
    virtual bool FieldsInTable() const { return false; }
};

// True for a character that bounds a whole word: any but a letter, a digit or
// an underscore (white space, punctuation and symbols alike).
bool IsWordBoundary(QChar c);
bool IsWordBoundary(char32_t c);

// The next match of strFind in strText from the location's character (the
// next position after it, or before it upward; a fresh upward search starts
// at length(text) - length(find), and a negative start is no match). With
// iStop >= 0 the search goes no further than that position. Returns the match
// position or -1, and sets the location's character to it.
int FindatChar(
    const QString& strText, const QString& strFind, DWORD dwFlags, CTextLocation& loc, int iStop = -1);
