// CPrevLogRules: the log page's list, checks and file names.
#include "designer/preview/PrevLogRules.h"

#include "designer/build/BuildRows.h"
#include "designer/model/DataItems.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/preview/PreviewStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <map>
#include <memory>
#include <set>

// Expands the document's rows and, if that fails, returns an empty set, so nothing is excluded.
// Otherwise it maps each table visit (row, category index) to its category code. It then tests
// every table-linked, non-special variable lying after its combined entry, reading each element
// once, and excludes the variable when the element's data items do not apply to that category's
// code.
std::set<UINT> CPrevLogRules::ExcludedByCategory(CVekDoc& doc)
{
    std::set<UINT> excluded;
    CBuildRows walk;
    if (!walk.Expand(doc))
        return excluded;
    // The code of each (row, category) visit of a table.
    std::map<std::pair<UINT, int>, QChar> codes;
    // A later step with the same row and category overwrites an earlier one's code.
    for (const CBuildStep& step : walk.Steps())
        if (step.InTable())
            codes[{ step.nRow, step.iCategory }] = step.chCategory;
    const CVarDict& dict = doc.GetDictionary();
    std::map<UINT, std::unique_ptr<CElementItems>> elements;
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* pVar = dict.GetVar(static_cast<int>(i));
        if (!pVar || pVar->m_iTableLink < 0 || pVar->m_iSpecial >= 0
            || static_cast<int>(i) <= pVar->m_iTableLink)
            continue;
        // With the combined entry at 10, the variable at index 13 is category 13 - 10 - 1 = 2.
        const int iCategory = static_cast<int>(i) - pVar->m_iTableLink - 1;
        const auto code = codes.find({ pVar->m_nElem, iCategory });
        if (code == codes.end())
            continue;
        // Elements are cached by number, so several categories of one table read the element only
        // once.
        std::unique_ptr<CElementItems>& pItems = elements[pVar->m_nElem];
        if (!pItems)
            pItems = doc.ReadElement(pVar->m_nElem);
        // When the element is not a CDataItems, or could not be read, pData is null and the
        // variable stays in.
        const auto* pData = dynamic_cast<const CDataItems*>(pItems.get());
        if (pData && !CBuildRows::AppliesToCategory(pData->m_appl, code->second))
            excluded.insert(i);
    }
    return excluded;
}

std::vector<CTrackRow> CPrevLogRules::TrackRows(CVekDoc& doc, const QStringList& tracked)
{
    return TrackRows(doc.GetDictionary(), tracked, ExcludedByCategory(doc));
}

std::vector<CTrackRow> CPrevLogRules::TrackRows(
    const CVarDict& dict, const QStringList& tracked, const std::set<UINT>& excluded)
{
    // The first pass gathers every index named as a sub-variable and counts names
    // case-insensitively. The second pass can then drop a name defined twice; both of its entries
    // are dropped, not just the later one.
    std::set<UINT> subs;
    std::map<QString, int> defined;
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        if (const CVarItems* pVar = dict.GetVar(static_cast<int>(i))) {
            subs.insert(pVar->m_arrSubs.begin(), pVar->m_arrSubs.end());
            ++defined[pVar->m_strName.toUpper()];
        }
    }
    std::vector<CTrackRow> rows;
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        const CVarItems* pVar = dict.GetVar(static_cast<int>(i));
        // The -2 table link marks the combined variable the header leaves out; sub-variables and
        // the excluded indices are skipped here as well.
        if (!pVar || subs.count(i) != 0 || excluded.count(i) != 0 || pVar->m_iTableLink == -2
            || defined[pVar->m_strName.toUpper()] != 1)
            continue;
        CTrackRow row;
        row.strQNum = pVar->m_strQNum;
        row.strName = pVar->m_strName;
        // Tracked names match regardless of case, so "q1" checks the row for "Q1".
        row.bChecked = tracked.contains(pVar->m_strName, Qt::CaseInsensitive);
        rows.push_back(row);
    }
    return rows;
}

QString CPrevLogRules::FolderForbidden()
{
    return QStringLiteral("*?\"<>|");
}

QString CPrevLogRules::NameForbidden()
{
    return QStringLiteral("\\/:*?\"<>|");
}

UINT CPrevLogRules::Check(const QString& strFolder, const QString& strSection, int nTracked, int& iField)
{
    const QString strF = strFolder.trimmed();
    const QString strS = strSection.trimmed();
    // When both are empty, the folder gets the focus, because it is checked first.
    iField = strF.isEmpty() ? 0 : 1;
    if (strF.isEmpty() || strS.isEmpty())
        return prevmsg::MSG_REQUIRED;
    const auto holdsAny = [](const QString& str, const QString& strChars) {
        for (const QChar ch : strChars)
            if (str.contains(ch))
                return true;
        return false;
    };
    // iField is set before each test so that it names the field whose check returned; on success
    // it is left at 2.
    iField = 0;
    if (holdsAny(strF, FolderForbidden()))
        return prevmsg::MSG_BAD_FOLDER;
    iField = 1;
    if (holdsAny(strS, NameForbidden()))
        return prevmsg::MSG_BAD_FILE_NAME;
    iField = 2;
    if (nTracked <= 0)
        return prevmsg::MSG_NO_TRACKED;
    return 0;
}

QString CPrevLogRules::LogFileName(const QString& strTitle, const QString& strTag, const QString& strSection)
{
    return strTitle + QLatin1Char(' ') + strTag + QLatin1Char(' ')
        + prevmsg::Format(prevmsg::STR_PREVIEW_SECTION, strSection);
}

QString CPrevLogRules::WithSeparator(const QString& strFolder)
{
    QString str = strFolder.trimmed();
    // An empty folder stays empty rather than becoming "/", and an existing backslash counts as a
    // separator.
    if (!str.isEmpty() && !str.endsWith(QLatin1Char('/')) && !str.endsWith(QLatin1Char('\\')))
        str += QLatin1Char('/');
    return str;
}

QString CPrevLogRules::RenamedPath(
    const QString& strFolder, const QString& strName, const QString& strDate, const QString& strTime)
{
    if (strDate.isEmpty() || strTime.isEmpty())
        return QString();
    const auto digitsOnly = [](QString str) {
        for (QChar& ch : str)
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
                ch = QLatin1Char('_');
        return str;
    };
    const QString strPath
        = QStringLiteral("%1%2 %3 %4.CSV")
              .arg(WithSeparator(strFolder), strName, digitsOnly(strDate), digitsOnly(strTime));
    // An over-long path comes back empty, which CloseOutExisting reports with MSG_RENAME_NAME.
    return strPath.size() > 260 ? QString() : strPath;
}

bool CPrevLogRules::CloseOutExisting(const QString& strFolder, const QString& strName, const QDateTime& now,
    const std::function<bool(UINT, const QString&)>& askYesNo,
    const std::function<void(UINT, const QString&)>& errorBox)
{
    QString strFolderPath = WithSeparator(strFolder);
    // Backslashes are turned into forward slashes before the path is built; the question shows the
    // path with native separators.
    strFolderPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString strLog = strFolderPath + strName + QStringLiteral(".CSV");
    // With no existing log there is nothing to close out, so it returns true without asking.
    if (!QFileInfo::exists(strLog))
        return true;
    if (!askYesNo(prevmsg::MSG_LOG_EXISTS,
            prevmsg::Format(prevmsg::MSG_LOG_EXISTS, QDir::toNativeSeparators(strLog))))
        return false;
    const QLocale locale;
    // The time with its seconds, as the user reads it, but without a zone name.
    QString strTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // 't' is Qt's time-zone field; removing it and trimming keeps the seconds without a zone name.
    strTimeFormat.remove(QLatin1Char('t'));
    const QString strNew
        = RenamedPath(strFolderPath, strName, locale.toString(now.date(), QLocale::ShortFormat),
            locale.toString(now.time(), strTimeFormat.trimmed()));
    if (strNew.isEmpty()) {
        errorBox(prevmsg::MSG_RENAME_NAME, prevmsg::Get(prevmsg::MSG_RENAME_NAME));
        return false;
    }
    QFile file(strLog);
    // An existing file at the new name is never overwritten. The reported cause names that file,
    // or otherwise the rename's own error text.
    if (QFileInfo::exists(strNew) || !file.rename(strNew)) {
        const QString strCause = QFileInfo::exists(strNew) ? QStringLiteral("%1 already exists.").arg(strNew)
                                                           : file.errorString();
        errorBox(prevmsg::MSG_RENAME_FAILED, prevmsg::Format(prevmsg::MSG_RENAME_FAILED, strCause));
        return false;
    }
    return true;
}
