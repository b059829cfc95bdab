// The designer's texts: messages, dialog texts and each command's "prompt\ntip".
#include "designer/shell/VekStrings.h"

#include "platform/Strings.h"

#include <mutex>

namespace {

// Each row is an id and its text, registered under kDeliverable. Command rows hold "status
// prompt\ntooltip", while rows without "\n" have no tooltip part. The row order does not follow
// the ids.
constexpr platform::StringEntry kTable[] = {
    { 4, "End of Elements" },
    { 5, "Element %u of %u" },
    { 6, "No questionnaire " },
    { 9, "New specifications file" },
    { 22, "Data Element" },
    { 23, "Information Element" },
    { 24, "Skip Element" },
    { 25, "Edit Element" },
    { 26, "Automatic Element" },
    { 27, "Section Header Element" },
    { 28, "Table Element" },
    { 29, "Format Element" },
    { 30, "Card %s Response" },
    { 42, "Validation Errors for " },
    { 10, "Cannot create new file." },
    { 65,
        "The file name is not valid.  Vek requires that file names only contain characters that match the "
        "current system locale." },
    { 119, " Vek Dividi Dudodi 5.1" },
    { 447, "Texture Files" },
    { 448,
        "File extension is invalid.  The file you select must be one of the following types:  .BMP, .GIF, "
        ".JPG, .PNG,  or .TIFF." },
    { 449, "Unable to create background from selected file." },
    { 451, "File size exceeds allowed maximum of 10 MB." },
    { 598, "Specifications File (*.VEK)|*.VEK|" },
    { 3079, "Report Element" },
    { 3091,
        "This is not a valid file name.  File names may not contain the characters \\ / : * ? \" < > or |." },
    { 19104, "Vek help system has not been installed." },
    { 19105, "Unable to open Vek Web Site." },
    { 19131, "Create" },
    { 19132, "Unable to launch web browser." },
    { 23313, "&Discard Undo information after saving copy" },
    { 23314, "&Always discard Undo information before saving" },
    { 0xE001, "Ready" },
    { 0xF114, "Please enter an integer between %1 and %2." },
    // Commands: the status prompt, then the tooltip.
    { 57600, "Create a new specifications file\nNew" },
    { 57601, "Open an existing specifications file\nOpen" },
    { 57602, "Close the active specifications file\nClose" },
    { 57603, "Save the active specifications file\nSave" },
    { 57604, "Save a copy of the active specifications file under a new name\nSave a Copy As" },
    { 57606, "Change the printer and printing options\nPage Setup" },
    { 57607, "Print the active specifications file\nPrint" },
    { 57609, "Display full pages\nPrint Preview" },
    { 57616, "Open this document" },
    { 57634, "Copy the selection and put it on the Clipboard\nCopy" },
    { 57635, "Cut the selection and put it on the Clipboard\nCut" },
    { 57636, "Find the specified text\nFind" },
    { 57637, "Insert Clipboard contents\nPaste" },
    { 57643, "Undo the last action\nUndo" },
    { 57644, "Redo the previously undone action\nRedo" },
    { 57648, "Open another window for the active specifications file\nNew Window" },
    { 57650, "Arrange windows so they overlap\nCascade Windows" },
    { 57651, "Arrange windows as non-overlapping tiles\nTile Horizontally" },
    { 57652, "Arrange windows as non-overlapping tiles\nTile Vertically" },
    { 57664, "Display program information, version number and copyright\nAbout" },
    { 57665, "Quit the application; prompts to save documents\nExit" },
    { 57667, "List Help topics\nHelp Topics" },
    { 57668, "Display instructions about how to use help\nHelp" },
    { 61215, "Activate this window" },
    { 32797, "Show the properties of the specifications\nProperties" },
    { 32881, "Find and replace text\nFind/Replace" },
    { 32883, "Find the next occurrence of the text\nFind Next" },
    { 32884, "Go to an element by its number\nGo To" },
    { 32920, "Replace the text found and find the next occurrence\nReplace and Find Again" },
    { 45057, "Show the list of elements\nView List" },
    { 45059, "Show the active element\nView Element" },
    { 45061, "Go to the next element\nNext Element" },
    { 45062, "Go to the previous element\nPrevious Element" },
    { 45063, "Insert a new element\nInsert" },
    { 45064, "Delete the selected elements\nDelete" },
    { 45065, "Insert a data element\nData" },
    { 45066, "Insert an information element\nInformation" },
    { 45067, "Insert a skip instruction\nSkip Instruction" },
    { 45068, "Insert an edit element\nEdit Element" },
    { 45069, "Insert a marker\nMarker" },
    { 45070, "Insert a section header\nSection Header" },
    { 45071, "Insert a format element\nFormat" },
    { 45072, "Insert a table\nTable" },
    { 45073, "Insert an automatic variable\nAutomatic Variable" },
    { 45074, "Insert a comment\nComment" },
    { 45075, "Insert a report\nReport" },
    { 45299, "Make the selection bold\nBold" },
    { 45300, "Make the selection italic\nItalic" },
    { 45301, "Underline the selection\nUnderline" },
    { 208, "Draw rows and pages in the colours of their element kinds\nColors" },
    { 204, "Show or hide the insert toolbar\nInsert Toolbar" },
    { 59392, "Show or hide the toolbar\nToggle ToolBar" },
    { 59393, "Show or hide the status bar\nToggle StatusBar" },
    { 32852, "Edit the response cards\nResponse Cards" },
    { 32798, "Check the specifications for errors\nValidate" },
};

// The key under which kTable is both registered and looked up.
const QString kDeliverable = QStringLiteral("vek");

} // namespace

namespace vekstr {

void Register()
{
    // Registers the table and also makes "vek" the default deliverable for platform::Strings.
    platform::Strings::Register(kDeliverable, kTable);
    platform::Strings::SetDefaultDeliverable(kDeliverable);
}

QString Get(UINT nId)
{
    static std::once_flag once;
    // The first Get registers the table exactly once, even across threads, so lookups work whether
    // or not Register has run.
    std::call_once(once, [] { platform::Strings::Register(kDeliverable, kTable); });
    return platform::Strings::Get(kDeliverable, nId);
}

QString CommandText(UINT nId)
{
    const QString str = Get(nId);
    const qsizetype n = str.indexOf(QLatin1Char('\n'));
    // The part before the first newline, e.g. 57603 gives "Save the active specifications file"; a
    // text without a newline is returned whole.
    return n < 0 ? str : str.left(n);
}

QString CommandTip(UINT nId)
{
    const QString str = Get(nId);
    const qsizetype n = str.indexOf(QLatin1Char('\n'));
    // The part after the first newline, e.g. 57603 gives "Save"; a text without one, such as
    // 57616's, gives an empty tip.
    return n < 0 ? QString() : str.mid(n + 1);
}

} // namespace vekstr
