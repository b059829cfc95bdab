// CChangeHistoryBuilder: Build > Change History, the specification's undo log newest first as a landscape RTF
// table.
#pragma once

#include "platform/Types.h"

#include <QDateTime>
#include <QString>

class CRichStdioFile;
class CVekDoc;
namespace platform {
class File;
}

// The string id of an element kind's name (12: an annotation); 0 for any other kind.
UINT GetElementTitleID(UINT nKind);
// The text of one of those ids.
QString ElementTitle(UINT nKind);

// One row of the report, as read from the undo log.
struct CHistoryLine
{
    UINT nKind = 0;
    QString strNumber;
    QString strAction;
    QString strTitle;
    QString strQuestion;
    QString strChanges;
    QString strTime;
};

// Writes the change history of a document in the language given (the user's
// default). It reads the undo log only: the document, its file, its undo
// position and the designer's display language stay as they were.
class CChangeHistoryBuilder
{
public:
    CChangeHistoryBuilder(CVekDoc& doc, DWORD dwLCID);

    // Writes beside strPath and puts the report in place when complete; a
    // failed build leaves what was there.
    bool Build(const QString& strPath);
    bool BuildOn(platform::File& file);
    QString ErrorString() const { return m_strError; }
    // The time the footer shows; the specification file's modification time when not set.
    void SetFooterTime(const QDateTime& time) { m_footerTime = time; }
    // The rows the last build wrote.
    int RowCount() const { return m_nRows; }

    // "%x %I:%M%p": the short date of the language, then the 12-hour time.
    static QString FormatTime(const QDateTime& time, DWORD dwLCID);

private:
    void WritePrologue(CRichStdioFile& rtf);
    void WriteHeadingRow(CRichStdioFile& rtf);
    void WriteRow(CRichStdioFile& rtf, const CHistoryLine& line);

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    QDateTime m_footerTime;
    QString m_strError;
    int m_nRows = 0;
};
