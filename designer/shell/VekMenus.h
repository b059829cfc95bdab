// The designer's menu and tool-strip tables: captions, command ids, shortcuts, bitmaps and where each click
// goes.
#pragma once

#include "designer/model/BlockDoc.h" // ID_FILE_SAVE_COPY_AS
#include "platform/Types.h"

#include <span>

// Command ids the shell itself handles or places.
inline constexpr UINT ID_FILE_NEW = 57600;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_PRINT_SETUP = 57606;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr UINT ID_FILE_MRU_FIRST = 57616;
inline constexpr UINT ID_FILE_MRU_LAST = 57631;
inline constexpr UINT ID_WINDOW_NEW = 57648;
inline constexpr UINT ID_WINDOW_CASCADE = 57650;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
inline constexpr UINT ID_WINDOW_TILE_VERT = 57652;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_HELP_CONTENTS = 57667;
inline constexpr UINT ID_HELP_GETTING = 57668;
inline constexpr UINT ID_HELP_WEB_HOME = 32960;
inline constexpr UINT ID_HELP_WEB_SUPPORT = 32961;
inline constexpr UINT ID_EDIT_FIND_REPLACE = 32881;
inline constexpr UINT ID_EDIT_FIND = 57636; // only the Find button's tooltip
inline constexpr UINT ID_EDIT_REPLACE_AGAIN = 32920;
inline constexpr UINT ID_EDIT_FIND_NEXT = 32883;
inline constexpr UINT ID_EDIT_GOTO = 32884;
inline constexpr UINT ID_STYLE_BOLD = 45299;
inline constexpr UINT ID_STYLE_ITALIC = 45300;
inline constexpr UINT ID_STYLE_UNDERLINE = 45301;
inline constexpr UINT ID_VIEW_COLORS = 208;
inline constexpr UINT ID_VIEW_ELEMBAR = 204;
inline constexpr UINT ID_VIEW_TOOLBAR = 59392;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;
inline constexpr UINT ID_TOOLS_TABLE_CATEGORIES = 32878;
inline constexpr UINT ID_TOOLS_VALIDATE = 32798;
inline constexpr UINT ID_ELEMENT_FIRST = 45065;
inline constexpr UINT ID_ELEMENT_LAST = 45075;
// The window list's and the language list's items.
inline constexpr UINT ID_WINDOW_FIRST = 0xFF00;
inline constexpr UINT ID_LANGUAGE_SELECT_FIRST = 34000;
// The help context of Help > Getting Help.
inline constexpr int HELP_GETTING_CONTEXT = 1436;

// Where a click on an item goes.
enum class VekRoute {
    Main, // posted to the main window
    PostDoc, // posted to the active document window, when there is one
    SendDoc, // sent to the active document window, when there is one
    CloseDoc, // a close request to the active document window
    Replace, // message UM_REPLACE to the main window
};

enum class VekItemKind {
    Command,
    Separator,
    RecentFiles, // the recent-file items go here
    WindowList, // the window list's items go here
    LanguageSelect, // the "Select" submenu of the document's languages
    WebSite, // the "Vek &Web Site" submenu
};

struct VekMenuItem
{
    VekItemKind kind;
    const char* pszCaption = nullptr;
    UINT nID = 0;
    const char* pszShortcut = nullptr; // shown beside the caption and bound as a shortcut
    UINT nBitmap = 0;
    VekRoute route = VekRoute::Main;
    bool bCheckable = false;
};

struct VekMenu
{
    const char* pszCaption;
    std::span<const VekMenuItem> items;
};

struct VekButton
{
    UINT nID; // 0: separator; LANGUAGE_BOX: the language box
    UINT nBitmap;
    UINT nTipID; // the command whose text gives the tooltip
    VekRoute route;
};
inline constexpr UINT LANGUAGE_BOX = 1;

// Where a command registers with a command-state manager.
struct VekCommandPlace
{
    UINT nID;
    int nMenu; // top-level index, -1 none
    int nItem; // drop-down index counting separators, -1: the top-level item itself
    int nButton; // tool-strip button index counting separators, -1 none
};

class CVekMenus
{
public:
    static std::span<const VekMenu> EmptyState();
    static std::span<const VekMenu> DocumentState();
    static std::span<const VekButton> StandardStrip();
    static std::span<const VekButton> ElementStrip();
    static std::span<const VekCommandPlace> StandardCommands();
    static std::span<const VekCommandPlace> ElementCommands();
    // The table entry of a command of the document-state menus (null when none).
    static const VekMenuItem* FindItem(UINT nID);
    // Where a command's click goes: the menus' table, then the strips'.
    static VekRoute RouteOf(UINT nID);
};
