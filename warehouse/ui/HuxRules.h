// CHuxRules, the warehouse manager's plain rules: which files a folder transfer takes, frame titles, the
// counts pane, recent-list captions and the transfer's closing message; and the program's message texts.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

class CWhDoc;

// Profile places of the program.
inline constexpr char HUX_SETTINGS[] = "Warehouse Settings";
inline constexpr char HUX_WINDOW_POS[] = "WindowPos";
inline constexpr char HUX_STATUS_BAR[] = "StatusBar";
inline constexpr char HUX_TOOL_BAR[] = "ToolBar";
inline constexpr char HUX_FILE_SETTINGS[] = "File Settings";
inline constexpr char HUX_DATA_PATH[] = "Data Path";
inline constexpr char HUX_HELP_PATH[] = "Help Path";
inline constexpr char HUX_RECENT_WAREHOUSES[] = "Recent Warehouses";
inline constexpr char HUX_RECENT_WAREHOUSE_ENTRY[] = "Warehouse";
inline constexpr int HUX_RECENT_WAREHOUSE_COUNT = 4;
inline constexpr char HUX_RECENT_SOURCES[] = "Recent Sources";
inline constexpr char HUX_RECENT_SOURCE_ENTRY[] = "Source File";
inline constexpr int HUX_RECENT_SOURCE_COUNT = 6;
inline constexpr int HUX_RECENT_CAPTION_CHARS = 30;

// Message texts by their numbers.
inline constexpr char HUX_MSG_NOT_FROM_SHIPMENT[]
    = "Interviews cannot be dragged back from a shipment."; // 156
inline constexpr char HUX_MSG_ONLY_TO_SHIPMENT[]
    = "Warehouse interviews can only be dragged to a shipment."; // 157
inline constexpr char HUX_MSG_NOT_VALID[] = "%1 is not a valid file for this operation."; // 314
inline constexpr char HUX_MSG_TRANSFER_ERROR[]
    = "A total of %1 interview(s) from %2 document(s) were "
      "transferred before an error occurred when adding file %3."; // 315
inline constexpr char HUX_MSG_TRANSFER_DONE[]
    = "A total of %1 interview(s) from %2 document(s) were transferred."; // 316
inline constexpr char HUX_MSG_NO_FILES[] = "No Vek data files were found in folder %1."; // 360
inline constexpr char HUX_MSG_OPEN_FAILED[] = "Failed to open document.";
inline constexpr char HUX_MSG_BUSY[]
    = "The warehouse is receiving interviews.  Wait until the transfer ends.";
inline constexpr char HUX_TITLE[] = " Vek Warehouse Manager 5.1"; // 337
inline constexpr char HUX_COUNTS[] = "Total  %1   Active  %2   Complete  %3"; // 321

// Help topics.
inline constexpr int HUX_HELP_OVERVIEW = 1359;
inline constexpr int HUX_HELP_GETTING = 1436;

class CHuxRules
{
public:
    // The names of the files in strFolder that a folder transfer takes: extension
    // .ARN, .PEL or .ENK in any case, sorted by name.
    static QStringList ListTransferFiles(const QString& strFolder);
    // Whether a path has one of the three transfer extensions (any case).
    static bool IsTransferFile(const QString& strPath);
    // The child frame's title prefix for pDoc; pShipment is the outgoing shipment.
    static QString TitlePrefix(const CWhDoc* pDoc, const CWhDoc* pShipment);
    // The counts pane: empty when the total is 0.
    static QString CountsText(UINT nTotal, UINT nActive, UINT nComplete);
    // A recent-list item: "&N " (N = 1..9, then "1&0") and the path cut to 30 characters.
    static QString RecentCaption(int nIndex, const QString& strPath);
    // The closing message of a multi-file transfer.
    static QString TransferText(UINT nInterviews, UINT nDocuments, const QString& strFailedFile);
    // The folder of a path, where a new data folder is taken from.
    static QString FolderOf(const QString& strPath);
};
