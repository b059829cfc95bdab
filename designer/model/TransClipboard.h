// CTransClipboard, one language's standard texts on the clipboard, and CTransRules, the checks and tables of
// the translation pages.
#pragma once

#include "designer/model/TransItems.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

inline constexpr UINT CF_TRANSLATIONS = 514;
inline constexpr char TRANSLATIONS_MIME[] = "application/x-vekora-translations";

// Messages of Language > Translations.
inline constexpr char TRANS_MSG_NOTHING_TO_COPY[]
    = "No translations for this language are available to be copied.";
inline constexpr char TRANS_MSG_NO_CLIPBOARD[] = "Cannot  gain access to the Windows clipboard.";
inline constexpr char TRANS_MSG_COPY_ERROR[] = "An error occurred copying data to the Windows clipboard.";
inline constexpr char TRANS_MSG_REPLACE[] = "Replace current translations?";
inline constexpr char TRANS_MSG_SAVE_CHANGES[] = "Save changes?";
inline constexpr char TRANS_MSG_CHOOSE_LANGUAGE[]
    = "First choose an interview language, by using the tab keys or by clicking the mouse.";
inline constexpr char TRANS_MSG_PLACEHOLDERS[] = "Both placeholders, {0} and {1}, are required."; // 219

// Payload of the private clipboard format 514 (TRANSLATIONS_MIME): one data
// block in file form (BD BD, WORD 0xB107, DWORD data length), holding
//   DWORD  lead word of the translations record (version | kind << 16)
//   DWORD  LCID
//   string language name
//   the language's entry as the record stores it: UINT status, then the texts
//     the lead's version holds, in stored order.
class CTransClipboard
{
public:
    // One language read from a payload.
    struct Entry
    {
        DWORD dwLCID = 0;
        QString strName;
        CTransItems::Lang lang;
    };

    // The language at nIndex of the record; empty for one whose status is 0
    // (nothing translated to copy) or an index out of range.
    static QByteArray Build(CTransItems& trans, int nIndex, const QString& strName);
    // Reads a whole payload; false when any part of it is missing or damaged,
    // and then `entry` says nothing.
    static bool Parse(const QByteArray& payload, Entry& entry);
    // True when pasting the language would replace texts already translated.
    static bool WouldReplace(const CTransItems& trans, DWORD dwLCID);
    // Selects the entry's language in the record (adding it when the record
    // lacks it) and gives it the entry's texts, marked translated.
    static void Apply(CTransItems& trans, const Entry& entry);
};

// The checks and layout of the translation pages.
class CTransRules
{
public:
    static constexpr int KEY_BOXES = 28;
    static constexpr UINT KEYBOARD_PRIMARY = 51;
    static constexpr UINT KEYBOARD_ALT = 52;
    static constexpr UINT RANGE_MESSAGE = 78;

    // Text 78 holds "{0}" and "{1}" each exactly once once trimmed.
    static bool PlaceholdersOk(const QString& strPlain);
    // Text 78 is kept with its braces escaped as in a rich text ("\{0\}") and
    // typed with plain ones: the text a box shows for a stored one, and back.
    static QString RangeMessageShown(const QString& strStored);
    static QString RangeMessageStored(const QString& strShown);
    // Box i shows character i; a short text leaves the last boxes empty.
    static std::array<QString, KEY_BOXES> SplitKeys(const QString& strKeys);
    // The first character of each box, a blank for an empty one.
    static QString JoinKeys(const std::array<QString, KEY_BOXES>& boxes);

    struct Text
    {
        const char* pszCaption;
        UINT nId;
    };
    struct Page
    {
        const char* pszCategory; // the tree's top entry
        const char* pszPage; // empty: the category is the page
        UINT nDialog;
        std::vector<Text> texts; // a keyboard page holds its one text
        bool bKeyboard = false;
    };
    // The pages of the category dialog, in tree order.
    static const std::vector<Page>& Pages();
};
