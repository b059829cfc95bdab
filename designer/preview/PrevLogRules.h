// CPrevLogRules, what the preview log page decides without windows: the tracked-variable rows, the checks on
// OK, the log file's name, and closing out an existing log under a dated name.
#pragma once

#include "platform/Types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

class CVarDict;
class CVekDoc;

struct CTrackRow
{
    QString strQNum;
    QString strName;
    bool bChecked = false;
};

class CPrevLogRules
{
public:
    // What the list offers: every variable that is not a sub-variable, not a
    // table's combined variable, defined once and not in excluded; checked
    // when tracked.
    static std::vector<CTrackRow> TrackRows(
        const CVarDict& dict, const QStringList& tracked, const std::set<UINT>& excluded = {});
    // The list as the log page shows it for the document: without the
    // variables of table categories the element's applicability leaves out.
    static std::vector<CTrackRow> TrackRows(CVekDoc& doc, const QStringList& tracked);
    // The dictionary indices of those variables: a table category's variable
    // sits at the combined entry + 1 + the category's index.
    static std::set<UINT> ExcludedByCategory(CVekDoc& doc);

    // The checks on OK with the log on, in order: 23360 (an empty folder or
    // section), 612 (the folder), 603 (the section name), 602 (nothing
    // tracked). 0 when all pass; the failing field in iField (0 folder,
    // 1 section, 2 list).
    static UINT Check(const QString& strFolder, const QString& strSection, int nTracked, int& iField);
    // The characters a folder (612) and a section name (603) may not hold.
    // The folder's slash is this system's separator, so it is allowed.
    static QString FolderForbidden();
    static QString NameForbidden();

    // Title + " " + tag + " " + "Preview " + section.
    static QString LogFileName(const QString& strTitle, const QString& strTag, const QString& strSection);
    // The folder with its closing separator.
    static QString WithSeparator(const QString& strFolder);
    // "%s%s %s %s.CSV": folder, name, date and time with every character
    // but a digit replaced by "_". Empty when the date or time is missing or
    // the path is longer than 260 characters.
    static QString RenamedPath(
        const QString& strFolder, const QString& strName, const QString& strDate, const QString& strTime);

    // Before a new log takes the name: an existing "<folder><name>.CSV" is
    // asked about (606, false on No) and renamed by RenamedPath with the
    // user's short date and time of now (607, 608 on failure, false).
    static bool CloseOutExisting(const QString& strFolder, const QString& strName, const QDateTime& now,
        const std::function<bool(UINT, const QString&)>& askYesNo,
        const std::function<void(UINT, const QString&)>& errorBox);
};
