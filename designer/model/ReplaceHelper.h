// CReplaceHelper: the checks a field's text must pass before find and replace stores it in a record.
#pragma once

#include "platform/Types.h"

#include <QString>

// Texts of the checks and the names of the fields they name.
inline constexpr char VEK_MSG_REPLACE_IN_FIELD[] = "An error was found in %s.  %s";
inline constexpr char VEK_MSG_REPLACE_LENGTH[] = "Length of %s exceeds %u characters.";
inline constexpr char VEK_MSG_TEXT_TOO_LONG[]
    = "Text exceeds the maximum of 32,767 characters, including hidden format instructions.";
inline constexpr char VEK_MSG_BAD_SUBST[] = "%1 is not a valid substitution form.";
inline constexpr char VEK_MSG_NO_SUBST[] = "Variable substitutions are not allowed here.";
inline constexpr char VEK_MSG_BAD_SUBST_VAR[] = "The variable name \"%1\" is invalid.  %2";
inline constexpr char VEK_MSG_BAD_FILE_NAME[]
    = "This is not a proper file name.  File names contain up to 8 characters and exclude \\ / : * ? \" < > "
      "| and "
      "blanks.  This restriction maintains compatibility with earlier versions of Windows. ";
inline constexpr char VEK_MSG_IMAGE_AMPERSAND[]
    = "In an image file name, \"&\" may only be part of an &C token.";
inline constexpr char VEK_MSG_IMAGE_EXTENSION[] = "Image file name must include a file extension.  The "
                                                  "following file types are supported:  .BMP, .JPG, .GIF, "
                                                  ".ICO, .EMF, .PNG.";
inline constexpr char VEK_MSG_MARKER_LENGTH[] = "Markers may not be longer than 32 characters.";
inline constexpr char VEK_MSG_MARKER_NEXTCAT[]
    = "Marker NEXTCAT has a special meaning and may not be defined in Marker Element.";
inline constexpr char VEK_MSG_MARKER_LASTQUES[]
    = "Marker LASTQUES has a special meaning and may not be defined in Marker Element.";
inline constexpr char VEK_MSG_ITEM_ONLY_C[] = "Item ID may only include &C substitution token.";
inline constexpr char VEK_MSG_ITEM_ONE_C[] = "Item ID may only include one &C token.";
inline constexpr char VEK_MSG_ITEM_NO_AMP[] = "Item ID may not include any ampersand symbols.";
inline constexpr char VEK_MSG_ITEM_CHARS[]
    = "Item ID may not include commas, curly braces, or back slash characters.";
inline constexpr char VEK_MSG_ITEM_DEFAULT[] = "Item ID conflicts with Vek system defaults for Item ID "
                                               "labels.  Please enter a different name or leave it "
                                               "blank.";
inline constexpr char VEK_MSG_BAD_LINK[] = "This field requires a valid file name or URL, such as "
                                           "localinfo.doc or https://www.example.org/info.html.";

inline constexpr char VEK_FIELD_AUDIO[] = "audio file name";
inline constexpr char VEK_FIELD_LINK[] = "link to file name or URL";
inline constexpr char VEK_FIELD_PICTURE[] = "picture file name";
inline constexpr char VEK_FIELD_REPORT_FILE[] = "report file name";
inline constexpr char VEK_FIELD_REPORT_FOLDER[] = "report folder name";
inline constexpr char VEK_FIELD_BUTTON[] = "button text";
inline constexpr char VEK_FIELD_CODE_ITEM[] = "code list item %u";
inline constexpr char VEK_FIELD_CHECK_ITEM[] = "check list item %c";
inline constexpr char VEK_FIELD_RANK_ITEM[] = "rank list item %c";
inline constexpr char VEK_FIELD_SCALE_ITEM[] = "scale list item %u";
inline constexpr char VEK_FIELD_BUTTON_SCALE[] = "button/scale text";
inline constexpr char VEK_FIELD_TABLE_CAT[] = "table category %c";
inline constexpr char VEK_FIELD_LABEL[] = "Label";
inline constexpr char VEK_FIELD_TEXT_SUB[] = "Text substitute";
inline constexpr char VEK_FIELD_ALT_SUB[] = "Alternate substitute";

// Flags of CheckTokens, as the text pages give them.
enum TokenFlags : DWORD {
    TOKENS_RICH = 0x02, // the text is rich text
    TOKENS_NO_VARS = 0x04, // variable substitutions are refused
    TOKENS_REPORT_BODY = 0x08, // report-body forms instead of the table tokens
    TOKENS_PAGE = 0x10, // report page forms and page tokens instead of the table tokens
};

// Each check returns false with the message to show in strError. strField is
// the field's name for the wrapper "An error was found in %s.  %s"; the checks
// of one-field records (markers, item IDs, links) give their message bare.
class CReplaceHelper
{
public:
    static bool CheckLength(const QString& strField, const QString& strText, UINT nMax, QString& strError);
    // The text's substitution forms; token letters are written in upper case
    // in strText as the text pages write them.
    static bool CheckTokens(
        const QString& strField, QString& strText, DWORD dwFlags, UINT nCharSet, QString& strError);
    // An empty name passes. bImage adds the picture rules (an "&" only in
    // "&C"; one of the picture extensions).
    static bool CheckFileName(
        const QString& strField, const QString& strText, bool bImage, QString& strError);
    static bool CheckMarker(const QString& strText, QString& strError);
    // bAllowCatToken: the element lies in a table, so one "&C" is allowed.
    static bool CheckItemName(QString& strText, bool bAllowCatToken, QString& strError);
    // A link the interview opens: an http or https address, or a plain file
    // name relative to the questionnaire (no "..", no root, no drive, none of
    // \ * ? " < > | ;). An empty link passes.
    static bool CheckLink(const QString& strText, QString& strError);
};
