// CRichTextOutput: a report item's RTF document with its report codes filled; CRichReportFile, its file.
#include "interview/engine/RichTextOutput.h"

#include "common/RichStdioFile.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "common/TextPrep.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicReportItems.h"
#include "platform/File.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Indices beyond this name no variable; longer digit runs are still consumed.
constexpr std::uint64_t kIndexCap = 0xFFFFFFFFu;

// Reads a run of decimal digits at i; false when there is none.
bool ParseIndex(const QString& s, qsizetype& i, UINT& nIndex)
{
    // Digits are summed in 64 bits and clamped to kIndexCap after each one, so a long run cannot
    // overflow. For example, "4294967296" stops at 0xFFFFFFFF and still consumes every digit, and
    // no dictionary index matches that value.
    std::uint64_t n = 0;
    const qsizetype start = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        n = std::min<std::uint64_t>(n * 10 + static_cast<std::uint64_t>(s[i].unicode() - u'0'), kIndexCap);
        ++i;
    }
    // nIndex is written even when there are no digits (it is then 0), so callers must test the
    // return value before using it.
    nIndex = static_cast<UINT>(n);
    return i > start;
}

bool At(const QString& s, qsizetype i, QStringView what)
{
    // Callers pass positions no greater than the string's size, so a code near the end simply
    // fails to match.
    return QStringView(s).mid(i).startsWith(what);
}

} // namespace

// ---- CRichReportFile ----

CRichReportFile::CRichReportFile(QString strPath)
    : m_strPath(std::move(strPath))
{
}

CRichReportFile::~CRichReportFile()
{
    // A report that was opened but never committed has its temporary file removed here, so the
    // target file is left untouched.
    Discard();
}

void CRichReportFile::Discard()
{
    // The file is closed before its temporary is removed.
    m_pFile.reset();
    if (!m_strTemp.isEmpty()) {
        QFile::remove(m_strTemp);
        m_strTemp.clear();
    }
}

bool CRichReportFile::Open()
{
    // Reopening drops any earlier temporary file and error first.
    Discard();
    m_strError.clear();
    // A report shows answers: a new one is this user's only, a replaced one keeps
    // the access its reader gave it.
    m_pFile
        = platform::CreateFreshSiblingTemp(m_strPath, &m_strTemp, &m_strError, platform::Access::Restricted);
    // All writing goes to a fresh temporary file beside the target; only Commit puts it in the
    // target's place.
    if (!m_pFile) {
        m_strError = QStringLiteral("%1: %2").arg(m_strPath, m_strError);
        Discard();
        return false;
    }
    return true;
}

bool CRichReportFile::Commit()
{
    if (!m_pFile)
        return false;
    // Flushing before closing means a late write error fails the commit and keeps the old report.
    if (!m_pFile->Flush()) {
        m_strError = m_pFile->ErrorString();
        Discard();
        return false;
    }
    m_pFile.reset();
    QString strError;
    const bool ok = platform::CommitReplace(m_strTemp, m_strPath, &strError, platform::Access::Restricted);
    // CommitReplace removes the temporary file itself when it fails.
    m_strTemp.clear();
    if (!ok)
        m_strError = QStringLiteral("%1: %2").arg(m_strPath, strError);
    return ok;
}

// ---- CRichTextOutput ----

CRichTextOutput::CRichTextOutput(const QString& strPath, const CZicReportItems& report, CVekVersDict& dict,
    CVekIntData& data, ZaiItemReader reader, UINT nItemCount)
    : m_strPath(strPath)
    , m_Report(report)
    , m_Dict(dict)
    , m_Data(data)
    , m_Reader(std::move(reader))
    , m_nItemCount(nItemCount)
{
}

CRichTextOutput::~CRichTextOutput() = default;

bool CRichTextOutput::WriteReport()
{
    m_strError.clear();
    // The file object lives only in this scope, so every early return discards the temporary file.
    // On a write failure, WriteReport(file) has already set m_strError.
    CRichReportFile file(m_strPath);
    if (!file.Open()) {
        m_strError = file.ErrorString();
        return false;
    }
    if (!WriteReport(*file.GetFile()))
        return false;
    if (!file.Commit()) {
        m_strError = file.ErrorString();
        return false;
    }
    return true;
}

bool CRichTextOutput::WriteReport(platform::File& file)
{
    CRichStdioFile out(file);
    // The helpers write through m_pOut; it is reset below before out goes out of scope, so it
    // never points at a dead stream.
    m_pOut = &out;

    // The codes name fonts by their place in the table, so the table is
    // written numbered that way whatever numbers the record carries.
    CRichFontTable fonts = m_Report.m_Fonts;
    for (int i = 0; i < fonts.GetSize(); ++i)
        fonts.GetAt(i)->m_nFontNumber = static_cast<UINT>(i);

    // The document language comes from the dictionary's locale id.
    out << "{\\rtf1\\ansi\\deff0\\deflang" << QString::number(m_Dict.GetVersion().dwLCID);
    out << fonts.GetControlWords();
    // Landscape swaps the paper's width and height.
    if (m_Report.m_nLandscape)
        out << QStringLiteral("\\paperw%1\\paperh%2\\landscape \n").arg(PAPER_LONG).arg(PAPER_SHORT);
    else
        out << QStringLiteral("\\paperw%1\\paperh%2 \n").arg(PAPER_SHORT).arg(PAPER_LONG);
    if (!m_Report.m_strHeader.isEmpty()) {
        // The header, footer and body use fonts 0, 1 and 2, the places that the renumbered table
        // gives them.
        out << QStringLiteral("{\\header \\f0 \\fs%1 ").arg(FontSize(FONT_HEADER, DEFAULT_HEADER_SIZE));
        WriteText(m_Report.m_strHeader, true);
        out << "\\par}";
    }
    if (!m_Report.m_strFooter.isEmpty()) {
        out << QStringLiteral("{\\footer \\f1 \\fs%1 ").arg(FontSize(FONT_FOOTER, DEFAULT_FOOTER_SIZE));
        WriteText(m_Report.m_strFooter, true);
        out << "\\par}";
    }
    out << QStringLiteral("\\f2 \\fs%1 ").arg(FontSize(FONT_BODY, DEFAULT_BODY_SIZE));
    WriteText(m_Report.m_strBody, false);
    out << "\n}\n";

    m_pOut = nullptr;
    // Stream errors are checked once, after everything has been written.
    if (!out.IsOk()) {
        m_strError = out.ErrorString();
        return false;
    }
    return true;
}

void CRichTextOutput::WriteText(const QString& strText, bool bHeaderFooter)
{
    if (!m_pOut)
        return;
    CRichStdioFile& out = *m_pOut;
    // Plain text is copied in runs between codes. The codes are &[n] display value, &\{n\} note,
    // &*n question, &?n probe, &FLN/&FLP file name/folder, and &PGN/&PGT page/page count. For
    // example, "Age: &[3]." writes "Age: ", then variable 3's group, then "." at the end.
    const qsizetype len = strText.size();
    qsizetype runStart = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            out << strText.mid(runStart, end - runStart);
    };
    while (i < len) {
        if (strText[i] != u'&') {
            ++i;
            continue;
        }
        flush(i);
        const qsizetype amp = i;
        qsizetype j = i + 1;
        UINT nVar = 0;
        bool bDone = false;
        if (j < len) {
            const QChar code = strText[j];
            if (code == u'[') {
                qsizetype k = j + 1;
                if (ParseIndex(strText, k, nVar) && k < len && strText[k] == u']') {
                    // i moves past the closing bracket, so the run that follows starts after the
                    // code.
                    WriteDisplayText(nVar, bHeaderFooter);
                    i = k + 1;
                    bDone = true;
                }
            } else if (code == u'\\' && At(strText, j, u"\\{")) {
                qsizetype k = j + 2;
                if (ParseIndex(strText, k, nVar) && At(strText, k, u"\\}")) {
                    WriteNote(nVar, bHeaderFooter);
                    i = k + 2;
                    bDone = true;
                }
            } else if (code == u'*' || code == u'?') {
                qsizetype k = j + 1;
                if (ParseIndex(strText, k, nVar)) {
                    WriteQuestionPart(nVar, code == u'*', bHeaderFooter);
                    i = k;
                    bDone = true;
                }
            } else if (code == u'F' && (At(strText, j + 1, u"LN") || At(strText, j + 1, u"LP"))) {
                const QFileInfo info(m_strPath);
                // j + 2 is in range because At has just matched two more characters.
                out.WriteText(strText[j + 2] == u'N' ? info.fileName() : info.absolutePath());
                i = j + 3;
                bDone = true;
            } else if (code == u'P' && (At(strText, j + 1, u"GN") || At(strText, j + 1, u"GT"))) {
                // These are RTF fields, so the reader fills in the page number or the page count.
                out << (strText[j + 2] == u'N' ? "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt { 1 }}}"
                                               : "{\\field{\\*\\fldinst { NUMPAGES }}{\\fldrslt { 1 }}}");
                i = j + 3;
                bDone = true;
            }
        }
        if (!bDone) {
            // Not a code (or the last character): the "&" is text.
            out << "&";
            i = amp + 1;
        }
        runStart = i;
    }
    flush(len);
}

LONG CRichTextOutput::FontSize(int nFont, LONG nDefault) const
{
    // A font the table does not hold gives the default size.
    const CRichFontInfo* pFont = m_Report.m_Fonts.GetAt(nFont);
    return pFont ? pFont->m_lSize : nDefault;
}

bool CRichTextOutput::HasFont(int nFont) const
{
    return m_Report.m_Fonts.GetAt(nFont) != nullptr;
}

void CRichTextOutput::OpenGroup(int nFont, bool bHeaderFooter)
{
    // A font the table lacks would be a dangling reference: the text then
    // takes the font around it.
    if (bHeaderFooter || !HasFont(nFont))
        *m_pOut << "{";
    else
        *m_pOut << QStringLiteral("{\\f%1 \\fs%2 ").arg(nFont).arg(FontSize(nFont, DEFAULT_BODY_SIZE));
}

void CRichTextOutput::WriteDisplayText(UINT nVar, bool bHeaderFooter)
{
    // An index the dictionary does not know writes nothing, so the code vanishes from the output.
    CVekVar* pVar = nVar < m_Dict.GetVarCount() ? m_Dict.GetVarInfo(nVar) : nullptr;
    if (!pVar)
        return;
    const CVekValue* pValue = m_Data.GetVarData(nVar);
    // A variable with no data still gets an empty group in its value font.
    const QString strDisp = pValue ? pValue->m_strDisp : QString();
    OpenGroup(FONT_VALUE, bHeaderFooter);
    // File-path values go through WriteText, as notes and probes do; other values are converted by
    // ResponseToRich.
    if (pVar->IsFilePath())
        m_pOut->WriteText(strDisp);
    else
        *m_pOut << ResponseToRich(strDisp);
    *m_pOut << "}";
}

void CRichTextOutput::WriteNote(UINT nVar, bool bHeaderFooter)
{
    if (nVar >= m_Dict.GetVarCount() || !m_Dict.GetVarInfo(nVar))
        return;
    const CVekValue* pValue = m_Data.GetVarData(nVar);
    OpenGroup(FONT_NOTE, bHeaderFooter);
    if (pValue)
        m_pOut->WriteText(pValue->m_strNotes);
    *m_pOut << "}";
}

void CRichTextOutput::WriteQuestionPart(UINT nVar, bool bProbe, bool bHeaderFooter)
{
    if (nVar >= m_Dict.GetVarCount() || !m_Dict.GetVarInfo(nVar))
        return;
    // Each question or probe code reads items through the reader until one matches, so the cost
    // grows with the item count for every code.
    const std::unique_ptr<CZicDataItems> pQuestion = FindQuestion(nVar);
    if (!pQuestion)
        return;
    OpenGroup(bProbe ? FONT_PROBE : FONT_QUESTION, bHeaderFooter);
    // The probe is plain text; the question text is the designer's RTF.
    if (bProbe)
        m_pOut->WriteText(pQuestion->m_strProbe);
    else
        *m_pOut << pQuestion->m_strQuestion;
    *m_pOut << "}";
}

std::unique_ptr<CZicDataItems> CRichTextOutput::FindQuestion(UINT nVar)
{
    if (!m_Reader)
        return nullptr;
    for (UINT n = 0; n < m_nItemCount; ++n) {
        std::unique_ptr<CZicDataItems> pItem = m_Reader(n);
        // Items with a negative variable index are skipped, and the first matching item is the one
        // used.
        if (pItem && pItem->m_nVarIndex >= 0 && static_cast<UINT>(pItem->m_nVarIndex) == nVar)
            return pItem;
    }
    return nullptr;
}

// ---- report file names ----

QString CRichTextOutput::SafeNamePart(const QString& strText)
{
    // Removing ".." repeatedly handles runs of dots: "a...b" becomes "a.b", and "...." becomes
    // empty.
    QString out = CArnDoc::StripNameCharacters(strText);
    // Taking one ".." out can join two dots into a new one.
    while (out.contains(QLatin1String("..")))
        out.remove(QLatin1String(".."));
    if (out == QLatin1String("."))
        out.clear();
    return out;
}

bool CRichTextOutput::MakeReportPath(const QString& strDataFolder, const QString& strSubfolder,
    const QString& strPrefix, const QString& strIdText, QString& strPath)
{
    // strPath is filled before any check, so a caller gets the name even when this returns false.
    // For example, folder "/d", subfolder "Rep", prefix "Report" and id "17" give "/d/Rep/Report
    // 17.RTF".
    const QString strBase = QDir::cleanPath(QDir(strDataFolder).absolutePath());
    const QString strSub = SafeNamePart(strSubfolder);
    const QString strFolder = strSub.isEmpty() ? strBase : QDir(strBase).filePath(strSub);
    const QString strName
        = SafeNamePart(strPrefix) + QLatin1Char(' ') + SafeNamePart(strIdText) + QStringLiteral(".RTF");
    strPath = QDir(strFolder).filePath(strName);
    // An empty data folder would resolve to the current directory, so it is refused.
    if (strDataFolder.isEmpty())
        return false;
    // Only one folder level is created, and only when it is missing.
    if (!strSub.isEmpty() && !QFileInfo(strFolder).isDir() && !QDir(strBase).mkdir(strSub))
        return false;

    // The names can no longer climb out, but the folder may be a link that
    // leads elsewhere: compare where both really are.
    const QString strRealBase = QFileInfo(strBase).canonicalFilePath();
    const QString strRealFolder = QFileInfo(strFolder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist.
    if (strRealBase.isEmpty() || strRealFolder.isEmpty())
        return false;
    // The trailing slash keeps "/data2" from passing as a folder inside "/data".
    const QString strPrefixDir = strRealBase.endsWith(u'/') ? strRealBase : strRealBase + QLatin1Char('/');
    if (strRealFolder != strRealBase && !strRealFolder.startsWith(strPrefixDir))
        return false;
    // Finally the file must sit directly in the checked folder.
    return QFileInfo(QDir::cleanPath(strPath)).absolutePath() == QDir::cleanPath(strFolder);
}
