// CSummaryReportWriter: the interview summary as an RTF document.
#include "interview/engine/SummaryReportWriter.h"

#include "common/RichStdioFile.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/RichTextOutput.h"
#include "common/TextPrep.h"
#include "platform/File.h"
#include "platform/Strings.h"

#include <QLocale>

namespace {

// printf's "%-N.Ns": cut to N characters, then padded with blanks to N.
QString Column(const QString& strText, int nWidth)
{
    // Cuts first and then pads, so "Q12" at width 12 gains nine blanks, while a 15-character text
    // keeps only its first 12.
    return strText.left(nWidth).leftJustified(nWidth, QLatin1Char(' '));
}

// Wraps a file error in the "Unable to open report file" message; open, write and commit failures
// all report through it.
QString CannotOpen(const QString& strWhy)
{
    return platform::FormatMessage(QString::fromLatin1(MSG_REPORT_CANNOT_OPEN), { strWhy });
}

} // namespace

// Builds the two-entry font table that the document's \f0 and \f1 refer to: a fixed-pitch font for
// header, footer and question columns, and the response font for labels and answers.
CSummaryReportWriter::CSummaryReportWriter(
    const QString& strPath, CVekVersDict& dict, CVekIntData& data, const CRichFontInfo& responseFont)
    : m_strPath(strPath)
    , m_Dict(dict)
    , m_Data(data)
{
    CRichFontInfo fixed;
    fixed.SetName(QStringLiteral("Courier New"));
    fixed.SetFamily(QStringLiteral("fmodern"));
    fixed.m_nPitch = CRichFontInfo::PITCH_FIXED;
    fixed.m_nFontNumber = 0;
    m_Fonts.Add(fixed);
    // The caller's font is copied, and only the copy is renumbered to 1.
    CRichFontInfo response = responseFont;
    response.m_nFontNumber = 1;
    m_Fonts.Add(response);
}

CSummaryReportWriter::~CSummaryReportWriter() = default;

// Every piece of state is reset, so one writer can be opened again. On failure m_pFile is left
// null, and Write then returns false.
bool CSummaryReportWriter::Open()
{
    m_strError.clear();
    m_bWriteFailed = false;
    m_bWritten = false;
    m_pOut.reset();
    m_pReportFile = std::make_unique<CRichReportFile>(m_strPath);
    if (!m_pReportFile->Open()) {
        m_strError = CannotOpen(m_pReportFile->ErrorString());
        m_pReportFile.reset();
        m_pFile = nullptr;
        return false;
    }
    m_pFile = m_pReportFile->GetFile();
    return true;
}

// No CRichReportFile is held here, so Close commits nothing and only tells whether Write finished.
void CSummaryReportWriter::Open(platform::File& file)
{
    m_strError.clear();
    m_bWriteFailed = false;
    m_bWritten = false;
    m_pOut.reset();
    m_pReportFile.reset();
    m_pFile = &file;
}

bool CSummaryReportWriter::Write(const QString& strTitle, bool bIncludeComments)
{
    // Write without a successful Open writes nothing.
    if (!m_pFile)
        return false;
    m_pOut = std::make_unique<CRichStdioFile>(*m_pFile);
    CRichStdioFile& out = *m_pOut;

    // The default language comes from the dictionary version's LCID.
    out << "{\\rtf1\\ansi\\deff0\\deflang" << QString::number(m_Dict.GetVersion().dwLCID);
    out << m_Fonts.GetControlWords();

    // The header repeats on every page: the title, then a bold column heading whose tab stops sit
    // at 1350 and 5760 twips.
    out << "{\\header\\pard\\plain\\qc\\tx1350\\tx5760\\f0\\fs24 ";
    out.WriteText(strTitle);
    out << " \\par\\par";
    out << "\\b\\ql\\f0\\fs24 Question\\tab Variable\\tab Label\\par\\par}\n";

    // A time set through SetWriteTime fixes the footer; otherwise the current time is used.
    const QDateTime when = m_WriteTime.isValid() ? m_WriteTime : QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    out << "{\\footer\\pard\\plain\\f0\\fs20\\qc ";
    out.WriteText(locale.toString(when.date(), QLocale::ShortFormat));
    out << "      ";
    out.WriteText(locale.toString(when.time(), QLocale::ShortFormat));
    out << "      ";
    out << "Page {\\field{\\*\\fldinst  { page }}}\\par }\n";

    // Hanging indent at 5760 twips, matching the tab stop, so wrapped label lines stay in the
    // label column.
    out << "\\ql\\li5760\\fi-5760\\tx5760\n";
    WriteVariables(bIncludeComments);
    out << "}\n";

    // The stream's state is checked once at the end; an error makes the later Close discard the
    // new file.
    if (!out.IsOk()) {
        m_bWriteFailed = true;
        m_strError = CannotOpen(out.ErrorString());
        return false;
    }
    m_bWritten = true;
    return true;
}

void CSummaryReportWriter::WriteVariables(bool bIncludeComments)
{
    CRichStdioFile& out = *m_pOut;
    const UINT nCount = m_Dict.GetVarCount();
    // The loop stops at the first write error.
    for (UINT n = 0; n < nCount && out.IsOk(); ++n) {
        CVekVar* pVar = m_Dict.GetVarInfo(n);
        // Variables without a question number, or that are part of a combined variable, are
        // skipped.
        if (!pVar || pVar->m_strText2.isEmpty() || pVar->m_iCombo >= 0)
            continue;
        const CVekValue* pValue = m_Data.GetVarData(n);
        if (!pValue)
            continue;

        out << "{\\f0\\fs20 ";
        out.WriteText(Column(pVar->m_strText2, 12));
        out.WriteText(pVar->m_strName);
        out << "\\tab\\f1\\fs20 ";
        out.WriteText(pVar->VariableLabel());
        out << "\\par}\n";

        if (pValue->IsValueSet()) {
            // A coded variable shows its numeric code in a 10-character column before the display
            // text.
            if (!pVar->m_Codes.empty()) {
                out << "{\\f1\\fs20\\tab Value:  ";
                out.WriteText(Column(QString::number(pValue->m_lData), 10));
                out << " ";
            } else {
                out << "{\\f1\\fs20\\tab Value:  ";
            }
            WriteDisplayText(pVar->IsFilePath(), pValue->m_strDisp);
            out << "\\par}\\par\n";
        } else {
            out << "\\f1\\fs20\\tab Value:  \\par\\par\n";
        }

        if (bIncludeComments && !pValue->m_strNotes.isEmpty()) {
            out << "{\\f1\\fs20\\i\\tab ";
            out.WriteText(pValue->m_strNotes);
            out << "\\i0\\par}\\par\n";
        }
    }
}

void CSummaryReportWriter::WriteDisplayText(bool bFilePath, const QString& strDisp)
{
    CRichStdioFile& out = *m_pOut;
    // A right-to-left answer is switched to RTL characters and switched back afterwards.
    const bool bRtl = strDisp.isRightToLeft();
    if (bRtl)
        out << "\\rtlch\\f1 ";
    // A file path is written through the escaping writer as it stands; other answers go through
    // ResponseToRich.
    if (bFilePath)
        out.WriteText(strDisp);
    else
        out << ResponseToRich(strDisp);
    if (bRtl)
        out << "\\ltrch ";
}

bool CSummaryReportWriter::Close()
{
    m_pOut.reset();
    m_pFile = nullptr;
    if (!m_pReportFile)
        return m_bWritten && !m_bWriteFailed;
    // Moving the report file out means it is destroyed on every return below, and a file that was
    // never committed is removed with it.
    std::unique_ptr<CRichReportFile> pFile = std::move(m_pReportFile);
    if (m_bWriteFailed || !m_bWritten)
        return false; // the unfinished file goes with pFile
    // The rename over the target happens only after a complete write.
    if (!pFile->Commit()) {
        m_strError = CannotOpen(pFile->ErrorString());
        return false;
    }
    return true;
}
