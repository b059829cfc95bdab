// The tables the designer's menus and tool strips are built from.
#include "designer/shell/VekMenus.h"

namespace {

using K = VekItemKind;
using R = VekRoute;

// Every member after kind takes its default from VekMenuItem, so a separator has no caption, id 0
// and route Main, and is not checkable. Each table reuses this one value.
constexpr VekMenuItem Sep { K::Separator };

// The File menu while no document is open: New, Open, Print Setup, the recent-files marker and
// Exit. None of these is routed to a document window.
constexpr VekMenuItem kEmptyFile[] = {
    { K::Command, "&New...", ID_FILE_NEW, "Ctrl+N", 405 },
    { K::Command, "&Open...", ID_FILE_OPEN, "Ctrl+O", 392 },
    Sep,
    { K::Command, "P&rint Setup...", ID_FILE_PRINT_SETUP },
    Sep,
    { K::RecentFiles },
    Sep,
    { K::Command, "E&xit", ID_APP_EXIT, "Alt+F4" },
};
// Only the two bar toggles; both are checkable and posted to the main window.
constexpr VekMenuItem kEmptyView[] = {
    { K::Command, "Standard &Toolbar", ID_VIEW_TOOLBAR, nullptr, 0, R::Main, true },
    { K::Command, "&Status Bar", ID_VIEW_STATUS_BAR, nullptr, 0, R::Main, true },
};
constexpr VekMenuItem kEmptyHelp[] = {
    { K::Command, "&Contents", ID_HELP_CONTENTS, nullptr, 422 },
    { K::Command, "&Getting Help", ID_HELP_GETTING },
    Sep,
    { K::WebSite, "Vek &Web Site" },
    Sep,
    { K::Command, "&About Vek...", ID_APP_ABOUT },
};
// Only three menus, so the menu indices in kStandardPlaces, which run up to 7, refer to kDocument
// and not to this bar.
constexpr VekMenu kEmpty[] = {
    { "&File", kEmptyFile },
    { "&View", kEmptyView },
    { "&Help", kEmptyHelp },
};

// Item indices count separators, so adding or removing an entry here shifts the item indices in
// kStandardPlaces (Save is File item 3). Save's bitmap 410 is also the Save button's in kStandard.
constexpr VekMenuItem kFile[] = {
    { K::Command, "&New...", ID_FILE_NEW, "Ctrl+N", 405 },
    { K::Command, "&Open...", ID_FILE_OPEN, "Ctrl+O", 392 },
    { K::Command, "&Close", ID_FILE_CLOSE, nullptr, 0, R::CloseDoc },
    { K::Command, "&Save", ID_FILE_SAVE, "Ctrl+S", 410, R::PostDoc },
    { K::Command, "Save a Copy &As...", ID_FILE_SAVE_COPY_AS, nullptr, 0, R::PostDoc },
    Sep,
    { K::Command, "Propert&ies...", 32797, nullptr, 0, R::PostDoc },
    Sep,
    { K::Command, "&Print...", ID_FILE_PRINT, "Ctrl+P", 393, R::PostDoc },
    { K::Command, "Print Pre&view", ID_FILE_PRINT_PREVIEW, nullptr, 0, R::PostDoc },
    { K::Command, "P&rint Setup...", ID_FILE_PRINT_SETUP },
    Sep,
    { K::RecentFiles },
    Sep,
    { K::Command, "E&xit", ID_APP_EXIT, "Alt+F4" },
};
// Every command down to Go To goes to the active document window by SendDoc, except Replace &&
// Find Again, which uses R::Replace; "&&" shows a literal ampersand. The three style toggles are
// checkable and routed Main. Item indices run from Undo 0 to Underline 17.
constexpr VekMenuItem kEdit[] = {
    { K::Command, "&Undo", 57643, "Ctrl+Z", 421, R::SendDoc },
    { K::Command, "&Redo", 57644, "Ctrl+Y", 419, R::SendDoc },
    Sep,
    { K::Command, "&Insert", 45063, "Ctrl+A", 411, R::SendDoc },
    { K::Command, "&Delete", 45064, "Ctrl+D", 412, R::SendDoc },
    Sep,
    { K::Command, "Cu&t", 57635, "Ctrl+X", 443, R::SendDoc },
    { K::Command, "&Copy", 57634, "Ctrl+C", 414, R::SendDoc },
    { K::Command, "&Paste", 57637, "Ctrl+V", 415, R::SendDoc },
    Sep,
    { K::Command, "&Find/Replace...", ID_EDIT_FIND_REPLACE, "Ctrl+F", 416, R::SendDoc },
    { K::Command, "Find &Next", 32883, "F3", 0, R::SendDoc },
    { K::Command, "Replace && Find &Again", ID_EDIT_REPLACE_AGAIN, "Shift+F3", 0, R::Replace },
    { K::Command, "&Go To...", 32884, "Ctrl+G", 0, R::SendDoc },
    Sep,
    { K::Command, "&Bold", ID_STYLE_BOLD, "Ctrl+B", 0, R::Main, true },
    { K::Command, "It&alic", ID_STYLE_ITALIC, "Ctrl+I", 0, R::Main, true },
    { K::Command, "Under&line", ID_STYLE_UNDERLINE, "Ctrl+U", 0, R::Main, true },
};
// Element navigation is posted to the document window. Colors and the three bar toggles are
// checkable and go to the main window. Indices run from View List 0 to Status Bar 10, as
// kStandardPlaces expects.
constexpr VekMenuItem kView[] = {
    { K::Command, "View &List", 45057, nullptr, 426, R::PostDoc },
    { K::Command, "View &Element", 45059, nullptr, 425, R::PostDoc },
    Sep,
    { K::Command, "&Next Element", 45061, nullptr, 427, R::PostDoc },
    { K::Command, "&Previous Element", 45062, nullptr, 428, R::PostDoc },
    Sep,
    { K::Command, "&Colors", ID_VIEW_COLORS, nullptr, 0, R::Main, true },
    Sep,
    { K::Command, "Standard &Toolbar", ID_VIEW_TOOLBAR, nullptr, 0, R::Main, true },
    { K::Command, "&Insert Toolbar", ID_VIEW_ELEMBAR, nullptr, 0, R::Main, true },
    { K::Command, "&Status Bar", ID_VIEW_STATUS_BAR, nullptr, 0, R::Main, true },
};
// No routes are given, so each item goes to the main window. The WindowList marker is where the
// window-list items go.
constexpr VekMenuItem kWindow[] = {
    { K::Command, "&New Window", ID_WINDOW_NEW },
    { K::Command, "&Cascade", ID_WINDOW_CASCADE },
    { K::Command, "Tile &Horizontal", ID_WINDOW_TILE_HORZ },
    { K::Command, "Tile &Vertical", ID_WINDOW_TILE_VERT },
    Sep,
    { K::WindowList },
};
// Select is a LanguageSelect marker with a caption but no id. Add is item 1 and Delete item 2 in
// kStandardPlaces.
constexpr VekMenuItem kLanguage[] = {
    { K::LanguageSelect, "&Select" },
    { K::Command, "&Add", 32819 },
    { K::Command, "&Delete", 32855 },
    { K::Command, "&Translations", 32820 },
};
// Every Options command keeps the default Main route and has no bitmap or shortcut.
constexpr VekMenuItem kOptions[] = {
    { K::Command, "&Interview", 32812 },
    { K::Command, "&Data Defaults", 32794 },
    { K::Command, "&Product Options", 32809 },
    { K::Command, "&Font", 32888 },
    { K::Command, "&Build", 32909 },
    { K::Command, "P&review", 32917 },
    Sep,
    { K::Command, "Reset from &User Options", 32803 },
    { K::Command, "Reset from &System Options", 32804 },
    Sep,
    { K::Command, "Save &to User Options", 32807 },
};
// Response Cards and Validate carry bitmaps 423 and 424, the same as their kStandard buttons. Run
// Preview binds F5.
constexpr VekMenuItem kTools[] = {
    { K::Command, "&Response Cards", 32852, nullptr, 423 },
    { K::Command, "Table &Categories", ID_TOOLS_TABLE_CATEGORIES },
    { K::Command, "&Validate", ID_TOOLS_VALIDATE, nullptr, 424 },
    { K::Command, "&Global Changes", 32866 },
    { K::Command, "Audio &Files", 32867 },
    { K::Command, "Change &History", 32912 },
    { K::Command, "Run &Preview", 32915, "F5" },
};
// Item indices 0 to 8 match the rows for menu 7 in kStandardPlaces.
constexpr VekMenuItem kBuild[] = {
    { K::Command, "&Questionnaire (Interviewer)", 32776 },
    { K::Command, "Questionnaire (S&elf-Admin)", 32874 },
    { K::Command, "&Data Entry Application", 32777 },
    { K::Command, "&CAPI Application", 32778 },
    { K::Command, "ACA&SI Application", 32780 },
    { K::Command, "&Web Application", 32892 },
    { K::Command, "Code&book", 32865 },
    { K::Command, "Change &History", 32875 },
    { K::Command, "S&kip-Edit Check Report", 32914 },
};
// The same items as kEmptyHelp; the WebSite marker has a caption but no id.
constexpr VekMenuItem kHelp[] = {
    { K::Command, "&Contents", ID_HELP_CONTENTS, nullptr, 422 },
    { K::Command, "&Getting Help", ID_HELP_GETTING },
    Sep,
    { K::WebSite, "Vek &Web Site" },
    Sep,
    { K::Command, "&About Vek...", ID_APP_ABOUT },
};
// This order fixes the menu indices in kStandardPlaces: File 0, Edit 1, View 2, Window 3, Language
// 4, Options 5, Tools 6, Build 7, Help 8. FindItem and RouteOf search only this bar.
constexpr VekMenu kDocument[] = {
    { "&File", kFile },
    { "&Edit", kEdit },
    { "&View", kView },
    { "&Window", kWindow },
    { "&Language", kLanguage },
    { "&Options", kOptions },
    { "&Tools", kTools },
    { "&Build", kBuild },
    { "&Help", kHelp },
};

// Button indices count separators (nID 0) and the language box, e.g. Undo is 11 and Print 25;
// these are the nButton values in kStandardPlaces. Only the Find/Replace button takes its tooltip
// from another id, ID_EDIT_FIND. Italic comes before Bold here.
constexpr VekButton kStandard[] = {
    { ID_FILE_NEW, 405, ID_FILE_NEW, R::Main },
    { ID_FILE_OPEN, 392, ID_FILE_OPEN, R::Main },
    { ID_FILE_SAVE, 410, ID_FILE_SAVE, R::PostDoc },
    { 0, 0, 0, R::Main },
    { 45063, 411, 45063, R::SendDoc },
    { 45064, 412, 45064, R::SendDoc },
    { 57635, 443, 57635, R::SendDoc },
    { 57634, 414, 57634, R::SendDoc },
    { 57637, 415, 57637, R::SendDoc },
    { ID_EDIT_FIND_REPLACE, 416, ID_EDIT_FIND, R::SendDoc },
    { 0, 0, 0, R::Main },
    { 57643, 421, 57643, R::SendDoc },
    { 57644, 419, 57644, R::SendDoc },
    { 0, 0, 0, R::Main },
    { 45059, 425, 45059, R::PostDoc },
    { 45057, 426, 45057, R::PostDoc },
    { 45061, 427, 45061, R::PostDoc },
    { 45062, 428, 45062, R::PostDoc },
    { 0, 0, 0, R::Main },
    { ID_STYLE_ITALIC, 418, ID_STYLE_ITALIC, R::Main },
    { ID_STYLE_BOLD, 417, ID_STYLE_BOLD, R::Main },
    { ID_STYLE_UNDERLINE, 420, ID_STYLE_UNDERLINE, R::Main },
    { LANGUAGE_BOX, 0, 0, R::Main },
    { 32852, 423, 32852, R::Main },
    { 32798, 424, 32798, R::Main },
    { ID_FILE_PRINT, 393, ID_FILE_PRINT, R::PostDoc },
    { ID_HELP_CONTENTS, 422, ID_HELP_CONTENTS, R::Main },
};

// There are no separators, so a button's index is its id minus ID_ELEMENT_FIRST, from 0 to 10.
// Every button is routed Main.
constexpr VekButton kElements[] = {
    { 45065, 430, 45065, R::Main },
    { 45066, 431, 45066, R::Main },
    { 45067, 432, 45067, R::Main },
    { 45068, 433, 45068, R::Main },
    { 45069, 434, 45069, R::Main },
    { 45070, 436, 45070, R::Main },
    { 45071, 435, 45071, R::Main },
    { 45072, 437, 45072, R::Main },
    { 45073, 438, 45073, R::Main },
    { 45074, 439, 45074, R::Main },
    { 45075, 440, 45075, R::Main },
};

// Each row gives an id, its kDocument menu index, its item index and its kStandard button index,
// with -1 for none; {57643, 1, 0, 11} is Edit item 0 and button 11. Print has only a button place
// in this table, and rows with nButton -1 register in the menus only.
constexpr VekCommandPlace kStandardPlaces[] = {
    { 57603, 0, 3, 2 },
    { 57607, -1, -1, 25 },
    { 57643, 1, 0, 11 },
    { 57644, 1, 1, 12 },
    { 45063, 1, 3, 4 },
    { 45064, 1, 4, 5 },
    { 57635, 1, 6, 6 },
    { 57634, 1, 7, 7 },
    { 57637, 1, 8, 8 },
    { 32881, 1, 10, 9 },
    { 32883, 1, 11, -1 },
    { 32920, 1, 12, -1 },
    { 32884, 1, 13, -1 },
    { 45299, 1, 15, 20 },
    { 45300, 1, 16, 19 },
    { 45301, 1, 17, 21 },
    { 45057, 2, 0, 15 },
    { 45059, 2, 1, 14 },
    { 45061, 2, 3, 16 },
    { 45062, 2, 4, 17 },
    { 208, 2, 6, -1 },
    { 59392, 2, 8, -1 },
    { 204, 2, 9, -1 },
    { 59393, 2, 10, -1 },
    { 32819, 4, 1, -1 },
    { 32855, 4, 2, -1 },
    { 32794, 5, 1, -1 },
    { 32888, 5, 3, -1 },
    { 32909, 5, 4, -1 },
    { 32852, 6, 0, 23 },
    { 32878, 6, 1, -1 },
    { 32798, 6, 2, 24 },
    { 32866, 6, 3, -1 },
    { 32912, 6, 5, -1 },
    { 32915, 6, 6, -1 },
    { 32776, 7, 0, -1 },
    { 32874, 7, 1, -1 },
    { 32777, 7, 2, -1 },
    { 32778, 7, 3, -1 },
    { 32780, 7, 4, -1 },
    { 32892, 7, 5, -1 },
    { 32865, 7, 6, -1 },
    { 32875, 7, 7, -1 },
    { 32914, 7, 8, -1 },
};

// Element commands register only as kElements buttons, index i for id 45065 + i.
constexpr VekCommandPlace kElementPlaces[] = {
    { 45065, -1, -1, 0 },
    { 45066, -1, -1, 1 },
    { 45067, -1, -1, 2 },
    { 45068, -1, -1, 3 },
    { 45069, -1, -1, 4 },
    { 45070, -1, -1, 5 },
    { 45071, -1, -1, 6 },
    { 45072, -1, -1, 7 },
    { 45073, -1, -1, 8 },
    { 45074, -1, -1, 9 },
    { 45075, -1, -1, 10 },
};

} // namespace

// Each accessor returns a span over a namespace-scope constexpr array, so the span stays valid for
// the whole program, and its length is the array's.
std::span<const VekMenu> CVekMenus::EmptyState()
{
    return kEmpty;
}

std::span<const VekMenu> CVekMenus::DocumentState()
{
    return kDocument;
}

std::span<const VekButton> CVekMenus::StandardStrip()
{
    return kStandard;
}

std::span<const VekButton> CVekMenus::ElementStrip()
{
    return kElements;
}

std::span<const VekCommandPlace> CVekMenus::StandardCommands()
{
    return kStandardPlaces;
}

std::span<const VekCommandPlace> CVekMenus::ElementCommands()
{
    return kElementPlaces;
}

const VekMenuItem* CVekMenus::FindItem(UINT nID)
{
    // A linear search in menu order, then item order; the first matching Command wins.
    for (const VekMenu& menu : kDocument) {
        for (const VekMenuItem& item : menu.items) {
            // Checking the kind skips separators and markers, whose nID is 0, so FindItem(0)
            // returns null.
            if (item.kind == VekItemKind::Command && item.nID == nID)
                return &item;
        }
    }
    // Reached, for example, by ID_EDIT_FIND, which is used only as a tooltip id, and by
    // LANGUAGE_BOX.
    return nullptr;
}

VekRoute CVekMenus::RouteOf(UINT nID)
{
    // When an id is in both tables, e.g. ID_FILE_SAVE, the menu entry's route is the one used.
    if (const VekMenuItem* p = FindItem(nID))
        return p->route;
    // Only ids with no menu command get this far, such as LANGUAGE_BOX or a separator's 0, both
    // routed Main.
    for (const VekButton& b : kStandard) {
        if (b.nID == nID)
            return b.route;
    }
    // Ids found in neither table, including the element-insert and recent-file ids, go to the main
    // window.
    return VekRoute::Main;
}
