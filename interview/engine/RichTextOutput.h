// CRichTextOutput, the writer of a report item's RTF document, and CRichReportFile, the file a report goes
// to.
#pragma once

#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>

class CRichStdioFile;
class CVekIntData;
class CVekVersDict;
class CZicDataItems;
class CZicReportItems;
namespace platform {
class File;
}

inline constexpr char MSG_REPORT_REPLACE[] = "File %1 already exists.  Do you want to replace it?"; // 23315
inline constexpr char MSG_REPORT_FILTER[] = "Rich Text Format Document (*.RTF)"; // 23314
inline constexpr char MSG_REPORT_OPEN_NOW[]
    = "Report file %1 has been generated.  Would you like to open the document now?"; // 23323
inline constexpr char MSG_REPORT_CANNOT_OPEN[] = "Unable to open report file: %s"; // 23324

// Reads item n of the control file as a question; null when it is none.
using ZaiItemReader = std::function<std::unique_ptr<CZicDataItems>(UINT)>;

// The file a report is written to. The document goes to a new file beside the
// target and is renamed over it only when complete, so a report that fails half
// way leaves any earlier file of that name as it was. A file never committed is
// removed.
class CRichReportFile
{
public:
    explicit CRichReportFile(QString strPath);
    ~CRichReportFile();
    CRichReportFile(const CRichReportFile&) = delete;
    CRichReportFile& operator=(const CRichReportFile&) = delete;

    // Creates the new file; false with ErrorString set when it cannot be made.
    bool Open();
    // The open file; null before Open or after Commit.
    platform::File* GetFile() { return m_pFile.get(); }
    // Flushes the new file and renames it over the target.
    bool Commit();
    QString ErrorString() const { return m_strError; }

private:
    void Discard();

    QString m_strPath;
    QString m_strTemp;
    std::unique_ptr<platform::File> m_pFile;
    QString m_strError;
};

// Writes one report item's document: the record's header, footer and body with
// their report codes filled from the interview.
//
// Report codes (n a decimal variable index):
//   &[n]     the display text of variable n (font 4)
//   &\{n\}   the interviewer note of variable n (font 5)
//   &*n      the probe text of the question that asks variable n (font 6)
//   &?n      that question's text (font 3)
//   &FLN &FLP  the report file's name, its folder
//   &PGN &PGT  page number and page count fields
// Inside header and footer a filled text is a bare group, elsewhere a group in
// its font and size. A variable that does not exist writes nothing; an "&" that
// starts no code is written as it stands.
//
// What a person typed (answers, notes) and what came from the data never
// reaches the file as markup: it goes through the escaping writer, so braces in
// an answer stay text.
class CRichTextOutput
{
public:
    // Fonts of the report record's table.
    static constexpr int FONT_HEADER = 0;
    static constexpr int FONT_FOOTER = 1;
    static constexpr int FONT_BODY = 2;
    static constexpr int FONT_QUESTION = 3;
    static constexpr int FONT_VALUE = 4;
    static constexpr int FONT_NOTE = 5;
    static constexpr int FONT_PROBE = 6;
    // Heights in half points when the table lacks the entry.
    static constexpr LONG DEFAULT_HEADER_SIZE = 28;
    static constexpr LONG DEFAULT_FOOTER_SIZE = 20;
    static constexpr LONG DEFAULT_BODY_SIZE = 24;
    // Paper in twips.
    static constexpr int PAPER_SHORT = 12240;
    static constexpr int PAPER_LONG = 15840;

    // The references are kept; they must outlive the writer. nItemCount bounds
    // the search for the question that asks a variable.
    CRichTextOutput(const QString& strPath, const CZicReportItems& report, CVekVersDict& dict,
        CVekIntData& data, ZaiItemReader reader, UINT nItemCount);
    ~CRichTextOutput();
    CRichTextOutput(const CRichTextOutput&) = delete;
    CRichTextOutput& operator=(const CRichTextOutput&) = delete;

    // Writes the document to the path; false with ErrorString set on failure,
    // and then nothing has replaced a file that was there.
    bool WriteReport();
    // Writes the document to a file the caller opened.
    bool WriteReport(platform::File& file);
    // One text with its codes, to the document being written.
    void WriteText(const QString& strText, bool bHeaderFooter);
    QString ErrorString() const { return m_strError; }

    // A piece of a file or folder name that came from a control file or from a
    // person: control characters, separators, reserved characters and ".." left
    // out, so that it can only name something inside the folder it is put in.
    static QString SafeNamePart(const QString& strText);
    // The report file of a report item: the data file's folder, the record's
    // subfolder (created when missing), and "<prefix> <identifier text>.RTF".
    // False, with the path it would have had, when the folder cannot be made or
    // the result does not lie inside the data file's folder.
    static bool MakeReportPath(const QString& strDataFolder, const QString& strSubfolder,
        const QString& strPrefix, const QString& strIdText, QString& strPath);

private:
    // The height of table entry nFont; nDefault when the table lacks it.
    LONG FontSize(int nFont, LONG nDefault) const;
    bool HasFont(int nFont) const;
    // Opens a filled group in font nFont ("{" alone in header and footer or
    // when the table lacks the font).
    void OpenGroup(int nFont, bool bHeaderFooter);
    void WriteDisplayText(UINT nVar, bool bHeaderFooter);
    void WriteNote(UINT nVar, bool bHeaderFooter);
    void WriteQuestionPart(UINT nVar, bool bProbe, bool bHeaderFooter);
    std::unique_ptr<CZicDataItems> FindQuestion(UINT nVar);

    QString m_strPath;
    const CZicReportItems& m_Report;
    CVekVersDict& m_Dict;
    CVekIntData& m_Data;
    ZaiItemReader m_Reader;
    UINT m_nItemCount;
    CRichStdioFile* m_pOut = nullptr;
    QString m_strError;
};
