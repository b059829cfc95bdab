// The skip report's scope, relevance, automatic values, verdict rules and RTF writer.
#include "designer/products/SkipReport.h"

#include "common/RichStdioFile.h"
#include "common/TextPrep.h"
#include "common/VekEval.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "designer/build/Validator.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/VarDict.h"
#include "designer/products/ProductStrings.h"
#include "platform/File.h"

#include <QFile>

#include <algorithm>

namespace {

// Each RTF line the report writes ends with CR LF.
constexpr char kEnd[] = "\r\n";

} // namespace

bool CSkipReportRanger::IsSkipInReport(bool bInTable, UINT nElem, UINT nRow) const
{
    switch (m_eMode) {
    case Target:
        // In target mode the element must match. Inside a table the row must also match
        // m_nTargetRow; outside tables the row is not compared.
        return nElem == m_nTarget && (!bInTable || nRow == m_nTargetRow);
    case Section:
        // Section mode keeps elements from m_nFirst to m_nLast, both included. Any other mode
        // keeps every skip.
        return nElem >= m_nFirst && nElem <= m_nLast;
    default:
        return true;
    }
}

void CSkipTargetHandler::AddVar(const CVarDict& dict, UINT nIndex)
{
    const CVarItems* pVar = dict.GetVar(static_cast<int>(nIndex));
    // Unknown variables, and indexes beyond the size m_relevant already has, are ignored. This
    // method never grows the vector.
    if (!pVar || nIndex >= m_relevant.size())
        return;
    m_relevant[nIndex] = true;
    for (const UINT nSub : pVar->m_arrSubs) {
        if (nSub < m_relevant.size())
            m_relevant[nSub] = true;
    }
}

void CSkipTargetHandler::ProcessExpression(const CExpr& expr, const CVarDict& dict)
{
    for (const QString& strName : expr.m_VarNames) {
        CVarItems* pVar = nullptr;
        // Names are trimmed and upper-cased before the lookup, and names the dictionary lacks are
        // passed over.
        if (!dict.Lookup(strName.trimmed().toUpper(), pVar) || !pVar)
            continue;
        AddVar(dict, pVar->m_nIndex);
        // A variable linked to a table variable also makes the linked variable relevant, together
        // with its sub-variables.
        if (pVar->m_iTableLink >= 0)
            AddVar(dict, static_cast<UINT>(pVar->m_iTableLink));
        // Each automatic variable's element is collected once, in the order the elements are first
        // seen.
        if ((pVar->m_iType & VT_AUTOMATIC) != 0
            && std::find(m_autoElems.begin(), m_autoElems.end(), pVar->m_nElem) == m_autoElems.end())
            m_autoElems.push_back(pVar->m_nElem);
    }
}

void CSkipTargetHandler::GetReferencedAutoVars(std::vector<UINT>& out)
{
    // The list is handed over and then cleared, so a second call returns nothing until more
    // expressions are processed.
    out = m_autoElems;
    m_autoElems.clear();
}

bool CSkipTargetHandler::AnyRelevant() const
{
    return std::find(m_relevant.begin(), m_relevant.end(), true) != m_relevant.end();
}

bool SkipTaken(LOGVALUE verdict, bool bJumpOnMaybe)
{
    // A true verdict always jumps. An unknown verdict jumps only when the skip is set to jump on
    // maybe, and false never jumps.
    return verdict == LOG_TRUE || (verdict == LOG_UNKNOWN && bJumpOnMaybe);
}

bool EditActs(LOGVALUE verdict, bool bActOnMaybe, bool bSkipAction)
{
    // With a skip action the test is inverted: the edit acts on false, and on unknown only when it
    // does not act on maybe. For example, unknown with bActOnMaybe set gives false here but true
    // below.
    if (bSkipAction)
        return verdict == LOG_FALSE || (verdict == LOG_UNKNOWN && !bActOnMaybe);
    return verdict == LOG_TRUE || (verdict == LOG_UNKNOWN && bActOnMaybe);
}

QString VerdictText(LOGVALUE verdict)
{
    // Any verdict other than true or false gets the MAYBE text.
    return prodstr::Get(verdict == LOG_TRUE ? 547 : verdict == LOG_FALSE ? 548 : 549);
}

CSkipReporter::CSkipReporter(DWORD dwLCID, const CRichFontInfo& dataFont, const CRichFontInfo& labelFont,
    const ITwipsMeasurer& measurer)
    : m_dwLCID(dwLCID)
    , m_dataFont(dataFont)
    , m_labelFont(labelFont)
    , m_nameStyle(labelFont, measurer, 20)
{
    // The font numbers are fixed to 0 for data and 1 for labels, to match the \f0 and \f1 words
    // the writers emit. Both fonts are set to 20 half-points.
    m_dataFont.m_nFontNumber = 0;
    m_dataFont.m_lSize = 20;
    m_labelFont.m_nFontNumber = 1;
    m_labelFont.m_lSize = 20;
    m_nameStyle.SetBold(true);
    m_nameStyle.SetItalic(true);
    // Charsets 177 and 178 are the RTF Hebrew and Arabic charsets. Display values in them are
    // wrapped in \rtlch.
    m_bRightToLeft = m_dataFont.m_nCharSet == 177 || m_dataFont.m_nCharSet == 178;
}

CSkipReporter::~CSkipReporter()
{
    // The writer is released before the file it writes to. A temporary file that Close did not
    // commit is deleted.
    m_pRtf.reset();
    m_pOwnFile.reset();
    if (!m_strTemp.isEmpty())
        QFile::remove(m_strTemp);
}

QString CSkipReporter::Rich(const QString& str)
{
    QString s = PlainToRich(str);
    // CR LF is replaced before a lone LF, so each line break becomes one \line, not two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\\line "));
    s.replace(QLatin1Char('\n'), QLatin1String("\\line "));
    s.replace(QLatin1Char('\t'), QLatin1String("\\tab "));
    return s;
}

bool CSkipReporter::Open(const QString& strPath)
{
    // The report is written to a new temporary file beside the target and only replaces the target
    // in Close.
    m_pOwnFile = platform::CreateFreshSiblingTemp(strPath, &m_strTemp, &m_strError);
    if (!m_pOwnFile) {
        QFile::remove(m_strTemp);
        m_strTemp.clear();
        return false;
    }
    m_strTarget = strPath;
    m_pRtf = std::make_unique<CRichStdioFile>(*m_pOwnFile);
    return true;
}

bool CSkipReporter::OpenOn(platform::File& file)
{
    // The caller keeps the file. Close then neither flushes nor renames it.
    m_pRtf = std::make_unique<CRichStdioFile>(file);
    return true;
}

void CSkipReporter::WriteHeaders(const QString& strTitle, const QString& strAuthor, const QString& strSurvey)
{
    // Open or OpenOn must have succeeded first, because the writer is dereferenced unchecked.
    CRichStdioFile& rtf = *m_pRtf;
    CRichFontTable fonts;
    // The order of adding the fonts gives the data font table slot 0 and the label font slot 1.
    fonts.Add(m_dataFont);
    fonts.Add(m_labelFont);
    rtf << QStringLiteral("{\\rtf1\\ansi\\deff0\\deflang%1\n").arg(m_dwLCID);
    rtf << fonts.GetControlWords();
    rtf << "{\\stylesheet{\\fs20\\sbasedon222\\snext0{\\*\\keycode \\shift\\ctrl n} Normal;}" << kEnd;
    static const char* const styles[][2] = {
        { "\\s1\\fs20\\li3600\\fi-3600\\tx1440\\tx3600\\tx5040\\tqdec\\tx8470\\tqdec\\tx9910",
            "\\sbasedon0\\snext1 Data;}" },
        { "\\s2\\fs20\\keep\\keepn\\li1440\\fi-1440\\brdrt\\brdrs\\brdrhair\\brsp180\\shading500\\tx1440",
            "\\sbasedon0\\snext2 Skip;}" },
        { "\\s3\\fs20\\keep\\keepn\\li1440\\fi-1440\\brdrb\\brdrs\\brdrhair\\brsp180\\shading500\\tx1440",
            "\\sbasedon0\\snext2 SkipResult;}" },
        { "\\s4\\fs20\\fi-5040\\li5040\\ri2160\\tx1440\\tx3600\\tx5040", "\\sbasedon0\\snext2 Wrap Text;}" },
    };
    for (int i = 0; i < 4; ++i)
        rtf << "{" << styles[i][0] << "\\fs20\\f1 " << styles[i][1] << (i == 3 ? "}" : "") << kEnd;
    rtf << "{\\info{\\title " << Rich(strTitle) << "}{\\author " << Rich(strAuthor) << "}{\\vern0}}" << kEnd;
    rtf << "\\deftab720\\margl1080\\margr1080\\margt720\\margb720" << kEnd;
    CArrLCIDs lang;
    lang.Add(m_dwLCID);
    rtf << "{\\header\\pard\\plain\\qc\\f1\\fs20\\b\\i " << prodstr::Get(544) << " - \\f0"
        << Rich(lang.GetLanguage(0)) << "\\par\\par" << kEnd;
    rtf << "\\pard\\plain\\sa240\\sb0\\f1\\fs20\\tx1440\\tx3600\\tx5040\\tx8020\\tx9460\\b\\shading500 "
        << prodstr::Get(545) << "\\par}" << kEnd;
    rtf << "{\\footer\\pard\\plain\\sa0\\sb240\\f1\\fs20\\tqc\\tx5040\\tqr\\tx10080\\i\\chdate\\b\\tab "
        << Rich(strSurvey) << "\\i0\\b0\\tab Page \\chpgn\\par}" << kEnd;
}

void CSkipReporter::WriteData(const QString& strId, const QString& strName, LONG lValue,
    const QString& strDisplay, const QString& strMin, const QString& strMax, LONG lDiv)
{
    CRichStdioFile& rtf = *m_pRtf;
    // With a divisor above 1, the value is printed with %f's six decimals. For example, 1234 with
    // divisor 100 gives "12.340000".
    const QString strNumber
        = lDiv > 1 ? QString::asprintf("%f", static_cast<double>(lValue) / lDiv) : QString::number(lValue);
    const QString strDisp = m_bRightToLeft
        ? QStringLiteral("\\rtlch\\f0 %1\\ltrch\\fs20\\f1").arg(Rich(strDisplay))
        : Rich(strDisplay);
    // A name wider than NAME_LIMIT twips in the bold italic name font moves the values to a
    // separate Wrap Text paragraph, kept with the name.
    const bool bLong = m_nameStyle.GetTextWid(strName) > NAME_LIMIT;
    if (!bLong) {
        rtf << "\\pard\\plain\\s1\\fs20\\li3600\\fi-"
               "3600\\tx1440\\tx3600\\tx5040\\tqdec\\tx8470\\tqdec\\tx9910\\f1 "
            << "\\b\\i " << Rich(strId) << "\\tab \\i " << Rich(strName) << "\\i0\\b0\\tab " << strNumber
            << "\\tab\\f0 " << strDisp << "\\f1\\tab " << Rich(strMin) << "\\tab " << Rich(strMax)
            << "\\par\\par" << kEnd;
    } else {
        rtf << "\\pard\\plain\\s1\\fs20\\keepn\\tx1440\\f1 \\b\\i " << Rich(strId) << "\\tab \\i "
            << Rich(strName) << "\\i0\\b0\\par" << kEnd;
        rtf << "\\pard\\plain\\s4\\fs20\\fi-5040\\li5040\\ri2160\\tx1440\\tx3600\\tx5040\\f1 \\tab \\tab "
            << strNumber << "\\tab\\f0 " << strDisp << "\\f1\\tab " << Rich(strMin) << "\\tab "
            << Rich(strMax) << "\\par\\par" << kEnd;
    }
}

void CSkipReporter::WriteNoValue(const QString& strId, const QString& strName)
{
    *m_pRtf << "\\pard\\plain\\s1\\fs20\\li3600\\fi-3600\\tx1440\\tx3600\\f1 \\b\\i " << Rich(strId)
            << "\\tab \\i " << Rich(strName) << "\\i0\\b0\\f1\\par\\par" << kEnd;
}

void CSkipReporter::WriteInstruction(const QString& strLabel, const QString& strCondition)
{
    // The style is copied only to measure the label. 1440 twips is the first tab stop, so a wider
    // label starts its condition two lines down.
    CRichStyle label = m_nameStyle;
    *m_pRtf << "\\pard\\plain\\s2\\fs20\\keep\\keepn\\li1440\\fi-"
               "1440\\brdrt\\brdrs\\brdrhair\\brsp180\\shading500\\tx1440\\f1 "
            << "{\\b\\i " << Rich(strLabel) << "}"
            << (label.GetTextWid(strLabel) >= 1440 ? "\\line\\line " : "\\tab ");
    if (!strCondition.isEmpty())
        *m_pRtf << QString(prodstr::Get(506)).replace(QLatin1String("%s"), Rich(strCondition));
    *m_pRtf << "\\par\\par" << kEnd;
}

void CSkipReporter::WriteSkip(
    const QString& strLabel, const QString& strCondition, const QString& strVerdict, const QString& strAction)
{
    WriteInstruction(strLabel, strCondition);
    *m_pRtf << "\\pard\\plain\\s3\\fs20\\keep\\keepn\\li1440\\fi-"
               "1440\\brdrb\\brdrs\\brdrhair\\brsp180\\shading500\\tx1440\\f1 "
            << "\\tab " << prodstr::Get(551) << "{\\b " << strVerdict << "}\\par\\par\\tab " << strAction
            << "\\par\\pard\\par" << kEnd;
}

void CSkipReporter::WriteEdit(const QString& strLabel, const QString& strCondition, const QString& strVerdict,
    const QString& strMessage, const QString& strAction)
{
    WriteInstruction(strLabel, strCondition);
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\pard\\plain\\s3\\fs20\\keep\\keepn\\li1440\\fi-"
           "1440\\brdrb\\brdrs\\brdrhair\\brsp180\\shading500\\tx1440\\f1 "
        << "\\tab " << prodstr::Get(551) << "{\\b " << strVerdict << "}\\par\\par" << kEnd;
    // The message line, prefixed with text 469, appears only when there is a message.
    if (!strMessage.isEmpty())
        rtf << "\\tab " << prodstr::Get(469) << "\\f0 " << strMessage << "\\f1\\par\\par" << kEnd;
    rtf << "\\tab " << strAction << "\\par\\pard\\par" << kEnd;
}

void CSkipReporter::WriteNoResult(const QString& strLabel, const QString& strCondition)
{
    WriteInstruction(strLabel, strCondition);
    *m_pRtf << "\\pard\\plain\\s3\\fs20\\keep\\keepn\\li1440\\fi-"
               "1440\\brdrb\\brdrs\\brdrhair\\brsp180\\shading500\\tx1440\\f1 "
            << "\\tab " << prodstr::Get(551) << "not processed\\par\\par\\par\\pard\\par" << kEnd;
}

bool CSkipReporter::Close()
{
    if (!m_pRtf)
        return false;
    *m_pRtf << "}";
    bool bOk = m_pRtf->IsOk();
    if (!bOk)
        m_strError = m_pRtf->ErrorString();
    m_pRtf.reset();
    if (m_pOwnFile) {
        // Only an owned temporary file is flushed and committed. Clearing m_strTemp after a
        // successful replace keeps the destructor from deleting the result; after any failure the
        // destructor removes the temporary file.
        bOk = bOk && m_pOwnFile->Flush();
        m_pOwnFile.reset();
        if (bOk && platform::CommitReplace(m_strTemp, m_strTarget, &m_strError))
            m_strTemp.clear();
        else
            bOk = false;
    }
    return bOk;
}
