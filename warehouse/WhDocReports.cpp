// CWhDoc's corrections-log store and its two RTF reports: one interview, and the whole corrections log.
#include "warehouse/WhDoc.h"

#include "common/AuditTrail.h"
#include "common/BlockArray.h"
#include "common/RichFontInfo.h"
#include "common/RichStdioFile.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/RichTextOutput.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "warehouse/IntDetails.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Shown by StoreChange when there is no record or the audit trail will not add it.
constexpr char kMsgLogStore[] = "Unable to record change in data corrections log."; // 275
// %1 is the interview entry's name, or "Empty" when the entry is missing or has no name.
constexpr char kMsgRecodeChanges[] = "Error occurred updating data correction records for Subject %1."; // 276
constexpr char kMsgRecodeNotes[] = "Error occurred updating data correction records for Version %1."; // 277
// Printed centred and bold in the page header of every interview report.
constexpr char kInterviewTitle[] = "Vek Warehouse Manager Interview Details"; // 262
// Used by WriteAuditDocument when the caller passes an empty title.
constexpr char kLogTitle[] = "Data Corrections Log";
// Questions are cut to this many characters in the report's first column.
constexpr qsizetype kQuestionWidth = 12;

// Plain text that may read right to left goes in its own group so a reader lays it out that way.
void WriteValueText(CRichStdioFile& out, const QString& strText)
{
    // The {\rtlch ...} group keeps the right-to-left property to this text alone, so the labels
    // and tabs that follow are not affected.
    if (strText.isRightToLeft()) {
        out << "{\\rtlch ";
        out.WriteText(strText);
        out << "}";
    } else {
        out.WriteText(strText);
    }
}

// The value lands at the tab stop set before the fields are written (\tx2880 in the interview
// report), so the values line up in one column.
void WriteField(CRichStdioFile& out, const char* pszLabel, const QString& strValue)
{
    out.WriteText(QString::fromLatin1(pszLabel));
    out << "\\tab ";
    out.WriteText(strValue);
    out << "\\par\n";
}

} // namespace

// The modified flag is set only when the record was stored; on failure the user sees a stop
// message and gets false.
bool CWhDoc::StoreChange(CAuditRecord* pRecord)
{
    if (!pRecord || !GetAuditTrail().AddRecord(pRecord)) {
        ErrorOut(QString::fromLatin1(kMsgLogStore), platform::Icon::Stop);
        return false;
    }
    SetModifiedFlag(true);
    return true;
}

// A negative target returns false with no message. The false argument to ConvertRecs picks subject
// records; RecodeAllNotes passes true for version records.
bool CWhDoc::RecodeAllChanges(UINT nFrom, int nTo)
{
    if (nTo < 0)
        return false;
    if (GetAuditTrail().ConvertRecs(nFrom, false, static_cast<UINT>(nTo), 0)) {
        SetModifiedFlag(true);
        return true;
    }
    const CBlockEntry* pEntry = GetIntEntry(nFrom);
    const QString strName
        = pEntry && !pEntry->m_strName.isEmpty() ? pEntry->m_strName : QStringLiteral("Empty");
    ErrorOut(QString::fromLatin1(kMsgRecodeChanges).arg(strName), platform::Icon::Stop);
    return false;
}

bool CWhDoc::RecodeAllNotes(UINT nFrom, int nTo)
{
    if (nTo < 0)
        return false;
    if (GetAuditTrail().ConvertRecs(nFrom, true, static_cast<UINT>(nTo), 0)) {
        SetModifiedFlag(true);
        return true;
    }
    ErrorOut(QString::fromLatin1(kMsgRecodeNotes).arg(GetVersionName(nFrom)), platform::Icon::Stop);
    return false;
}

// The file is committed only when Report succeeded and the stream reports no write error;
// otherwise the method returns false without calling Commit.
bool CWhDoc::WriteAuditDocument(const QString& path, const QString& strTitle)
{
    CRichReportFile file(path);
    if (!file.Open())
        return false;
    CRichStdioFile out(*file.GetFile());
    const QString title = strTitle.isEmpty() ? QString::fromLatin1(kLogTitle) : strTitle;
    if (!GetAuditTrail().Report(&out, title, &m_FontInfo) || !out.IsOk())
        return false;
    return file.Commit();
}

// Returns false before any file is opened if the entry, its interview data or its version
// dictionary cannot be found.
bool CWhDoc::WriteInterviewInRTF(UINT nEntry, const QString& path)
{
    const CBlockEntry* pEntry = GetIntEntry(nEntry);
    CVekIntData* pData = pEntry ? GetInterview(nEntry) : nullptr;
    CVekVersDict* pDict = pData ? GetVersion(pEntry->m_nType) : nullptr;
    if (!pDict)
        return false;
    const CIntDetails details = CIntDetails::Of(this, nEntry);

    CRichReportFile file(path);
    if (!file.Open())
        return false;
    CRichStdioFile out(*file.GetFile());
    // The version's font is used unless it has no name, in which case the document's font is used.
    // Its number is forced to 0 to match \deff0 and the \f0 used throughout.
    CRichFontInfo font = pDict->GetVersFont();
    if (font.m_strName.isEmpty())
        font = m_FontInfo;
    font.m_nFontNumber = 0;
    CRichFontTable fonts;
    fonts.Add(font);
    out << "{\\rtf1\\ansi\\deff0\\deflang1033 " << fonts.GetControlWords()
        << "\n{\\colortbl{\\red0\\green0\\blue0;}}\n";
    out << "{\\header\\pard\\plain\\qc\\f0\\fs24\\b ";
    out.WriteText(QString::fromLatin1(kInterviewTitle));
    out << "\\b0\\par\\par}\n";
    // The file name sits at the left. \tqr\tx8640 right-aligns the page number at 8640 twips,
    // which is 6 inches.
    out << "{\\footer\\pard\\plain\\f0\\fs18\\i\\tqr\\tx8640 ";
    out.WriteText(QFileInfo(path).fileName());
    out << "\\tab Page \\chpgn\\i0\\par}\n";

    out << "\\pard\\plain\\f0\\fs20\\tx2880\n";
    WriteField(out, "Original Version:", details.strOriginalVersion);
    WriteField(out, "Current Version:", details.strCurrentVersion);
    WriteField(out, "Started:", details.strStarted);
    WriteField(out, "Ended:", details.strEnded);
    WriteField(out, "Site:", details.strSite);
    WriteField(out, "Subject:", details.strSubject);
    WriteField(out, "Other IDs:", details.strOtherIds);
    WriteField(out, "Interviewer:", details.strInterviewer);
    WriteField(out, "Status:", details.strStatus);
    WriteField(out, "Added to warehouse:", details.strAdded);
    WriteField(out, "Latest data change:", details.strChanged);
    WriteField(out, "Shipped from warehouse:", details.strShipped);
    WriteField(out, "Deleted from warehouse:", details.strDeleted);

    // \sect starts the values in a new section. The tab stops at 1440, 6120 and 6840 twips place
    // the Question, Variable and Label columns.
    out << "\\sect\\pard\\plain\\f0\\fs20\\tx1440\\tx6120\\tx6840\\b ";
    out.WriteText(QStringLiteral("Question"));
    out << "\\tab ";
    out.WriteText(QStringLiteral("Variable"));
    out << "\\tab ";
    out.WriteText(QStringLiteral("Label"));
    out << "\\b0\\par\\par\n";
    for (const CIntDetails::Value& value : CIntDetails::Values(this, nEntry)) {
        // A question of 20 characters is shown as its first 12 only.
        out.WriteText(value.strQuestion.left(kQuestionWidth));
        out << "\\tab ";
        out.WriteText(value.strName);
        out << "\\tab ";
        out.WriteText(value.strLabel);
        // \li1440 indents the Value and Comments lines to the Variable column. \li0 at the end of
        // the entry removes that indent before the next one.
        out << "\\par\n\\li1440 ";
        out.WriteText(QStringLiteral("Value:"));
        out << "\\tab ";
        WriteValueText(out, value.strDisplay);
        out << "\\par\n";
        // The Comments line is written only when the value has notes.
        if (!value.strNotes.isEmpty()) {
            out.WriteText(QStringLiteral("Comments:"));
            out << "\\tab ";
            WriteValueText(out, value.strNotes);
            out << "\\par\n";
        }
        out << "\\li0\\par\n";
    }
    // Closes the group opened by {\rtf1. The stream's error state is checked once, after every
    // write, and the file is committed only if nothing failed.
    out << "}";
    if (!out.IsOk())
        return false;
    return file.Commit();
}
