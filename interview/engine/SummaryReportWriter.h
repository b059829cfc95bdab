// CSummaryReportWriter, the RTF summary of an interview: every variable asked, with its value and note.
#pragma once

#include "common/RichFontInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>

class CRichReportFile;
class CRichStdioFile;
class CVekIntData;
class CVekVersDict;
namespace platform {
class File;
}

inline constexpr char MSG_SUMMARY_TITLE[] = "Response Data for Interview: %s";

// Open, Write, Close, in that order. The document is written beside the path
// and takes its place at Close, so a summary that fails leaves any earlier file
// of that name as it was.
//
// A variable is listed when it was asked in the interview: it has a value
// record, a question number (its second text) and is not a part of a combined
// variable. Its label is its label text. Names, labels, answers and notes go
// through the escaping writer.
class CSummaryReportWriter
{
public:
    // The references are kept; they must outlive the writer.
    CSummaryReportWriter(
        const QString& strPath, CVekVersDict& dict, CVekIntData& data, const CRichFontInfo& responseFont);
    ~CSummaryReportWriter();
    CSummaryReportWriter(const CSummaryReportWriter&) = delete;
    CSummaryReportWriter& operator=(const CSummaryReportWriter&) = delete;

    // Creates the file; on failure GetErrorText is "Unable to open report file: "
    // with the file error.
    bool Open();
    // Writes to a file the caller opened instead; Close then commits nothing.
    void Open(platform::File& file);
    bool Write(const QString& strTitle, bool bIncludeComments);
    // Puts the finished file in place.
    bool Close();
    QString GetErrorText() const { return m_strError; }

    // The time printed in the footer (now, unless set).
    void SetWriteTime(const QDateTime& when) { m_WriteTime = when; }

private:
    void WriteVariables(bool bIncludeComments);
    void WriteDisplayText(bool bFilePath, const QString& strDisp);

    QString m_strPath;
    CVekVersDict& m_Dict;
    CVekIntData& m_Data;
    CRichFontTable m_Fonts;
    std::unique_ptr<CRichReportFile> m_pReportFile;
    platform::File* m_pFile = nullptr;
    std::unique_ptr<CRichStdioFile> m_pOut;
    QDateTime m_WriteTime;
    bool m_bWriteFailed = false;
    bool m_bWritten = false;
    QString m_strError;
};
