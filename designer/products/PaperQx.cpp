// Answer rows, questions with their tab stops, and table grids of the paper questionnaires.
#include "designer/products/PaperQx.h"

#include "common/RichStdioFile.h"
#include "common/TextPrep.h"

#include <QStringList>

#include <algorithm>

namespace {

// Formats an integer as decimal text for RTF control-word arguments; for example, N(1440) gives
// "1440".
QString N(long long n)
{
    return QString::number(n);
}

} // namespace

// Turns plain text into RTF that stays inside one paragraph. Line breaks become \line and tabs
// become \tab, so a multi-line label or instruction does not start new paragraphs.
QString QxRich(const QString& strPlain)
{
    QString str = PlainToRich(strPlain);
    // CRLF pairs are replaced before bare LF. If the order were reversed, each "\r\n" would leave
    // a stray carriage return in front of its \line.
    str.replace(QLatin1String("\r\n"), QLatin1String("\\line "));
    str.replace(QLatin1Char('\n'), QLatin1String("\\line "));
    str.replace(QLatin1Char('\t'), QLatin1String("\\tab "));
    return str;
}

// The tests run in priority order. Write-in and check rows return the shared answer box even if
// NO_CODE is also set. Codeless rows come next. Pattern rows ignore nDigits: code 7 gives 2 digits
// and code 120 gives 3. Every other row pads its code to the question's digit count.
QString CQxResp::GetCode(int nDigits, const QString& strBox) const
{
    if (m_dwFlags & (qx::WRITE_IN | qx::CHECK_BOX))
        return strBox;
    if (m_dwFlags & qx::NO_CODE)
        return QString();
    if ((m_dwFlags & qx::KIND_MASK) == qx::KIND_PATTERN)
        return CodeString(m_lCode, m_lCode > 99 ? 3 : 2);
    return CodeString(m_lCode, nDigits);
}

QString CQxResp::GetRTF(int nDigits, const QString& strBox, const QString& strInstrStyle) const
{
    // The code is converted with QxRich before the optional border group wraps it, so the RTF
    // control words added here are not converted themselves.
    QString strCode = QxRich(GetCode(nDigits, strBox));
    // The four-sided box closes its cells with a rule above them.
    if ((m_dwFlags & qx::FOUR_SIDED) && (m_dwFlags & (qx::WRITE_IN | qx::CHECK_BOX)) && !strCode.isEmpty())
        strCode = QStringLiteral("{\\chbrdr\\brdrs\\brdrw10 ") + strCode + QLatin1Char('}');
    const QString strLabel = QxRich(m_strLabel);
    // Every row except the one flagged LAST_ROW keeps with the next paragraph, so a question's
    // rows stay together on one page. The last row clears \keepn so a page break may follow it.
    QString str = (m_dwFlags & qx::LAST_ROW) ? QStringLiteral("\\keepn0 ") : QStringLiteral("\\keepn ");
    // The leading tab moves to the first stop that VertTabs or HorizTabs set.
    str += QStringLiteral("\\tab ");
    // There are three orders, one for each branch of VertTabs. Circled labels print the label
    // alone, because the circled label is the answer. LABELS_RIGHT prints the code and then the
    // label, dropping the second tab when there is no label. The default prints the label, then
    // the code on the right-aligned stop.
    if (m_dwFlags & qx::CIRCLE_LABELS)
        str += strLabel;
    else if (m_dwFlags & qx::LABELS_RIGHT)
        str += strCode + (m_strLabel.isEmpty() ? QString() : QStringLiteral("\\tab ") + strLabel);
    else
        str += strLabel + QStringLiteral("\\tab ") + strCode;
    // The instruction gets one more tab and a group of its own, so its character style ends at the
    // closing brace and does not carry into the next row.
    if (!m_strInstruction.isEmpty())
        str += QStringLiteral("\\tab {") + strInstrStyle + QxRich(m_strInstruction) + QLatin1Char('}');
    return str + QStringLiteral("\n\\par ");
}

// Stores the three styles without taking ownership; the caller keeps them alive. These pointers
// must be set before SetBox, GetTabs or PutRTF, because those methods measure and emit through
// them. nQ is the width of the question-number column in twips.
void CQxQues::SetStyles(const CRichStyle* pQuestion, const CRichStyle* pResponse,
    const CRichStyle* pInstruction, int nPageWid, int nQ, DWORD dwLang)
{
    m_pQuestion = pQuestion;
    m_pResponse = pResponse;
    m_pInstruction = pInstruction;
    m_nPageWid = nPageWid;
    m_nQ = nQ;
    m_dwLang = dwLang;
}

// Appends a row with an empty instruction. The returned reference points into the vector and is
// valid only until the next AddResp, because push_back may reallocate.
CQxResp& CQxQues::AddResp(DWORD dwFlags, LONG lCode, const QString& strLabel, UINT nTarget)
{
    CQxResp r;
    r.m_dwFlags = dwFlags;
    r.m_lCode = lCode;
    r.m_strLabel = strLabel;
    r.m_nTarget = nTarget;
    m_resps.push_back(r);
    return m_resps.back();
}

// Builds the one answer box shared by all write-in rows from the question flags and the locale.
// Call it after the rows are added, because the default case looks for check rows. Call it before
// GetTabs, because code widths are measured on this box.
void CQxQues::SetBox(const CQxLocale& locale, const QString& strPattern)
{
    const DWORD f = m_dwFlags;
    const auto box = [f](int n) { return BoxString(f, n); };
    const auto anyRow = [this](DWORD dwBit) {
        return std::any_of(
            m_resps.begin(), m_resps.end(), [dwBit](const CQxResp& r) { return r.m_dwFlags & dwBit; });
    };
    switch (f & qx::KIND_MASK) {
    case qx::KIND_DATE: {
        // The date separator is padded with blanks on both sides, for example " / ".
        const QString strSep = QLatin1Char(' ') + locale.strDateSep + QLatin1Char(' ');
        // DETAIL_1 gives a four-cell year, otherwise two cells. DETAIL_2 drops both month and day.
        // DETAIL_3 drops only the day.
        const QString strYear = box(f & qx::DETAIL_1 ? 4 : 2);
        const QString strMonth = f & qx::DETAIL_2 ? QString() : box(2);
        const QString strDay = f & (qx::DETAIL_2 | qx::DETAIL_3) ? QString() : box(2);
        QStringList parts;
        // Parts follow the locale's order, and empty parts are then removed so no separator is
        // doubled. For example, with day-first order and DETAIL_3, {"", month, year} becomes month
        // " / " year.
        if (locale.bYearFirst)
            parts = { strYear, strMonth, strDay };
        else if (locale.bDayFirst)
            parts = { strDay, strMonth, strYear };
        else
            parts = { strMonth, strDay, strYear };
        parts.removeAll(QString());
        m_strBox = parts.join(strSep);
        break;
    }
    case qx::KIND_TIME: {
        // The hour is always printed. Minutes are added unless DETAIL_2 is set. Seconds are added
        // only when neither DETAIL_2 nor DETAIL_3 is set.
        QStringList parts { box(2) };
        if (!(f & qx::DETAIL_2)) {
            parts << box(2);
            if (!(f & qx::DETAIL_3))
                parts << box(2);
        }
        m_strBox = parts.join(QLatin1Char(' ') + locale.strTimeSep + QLatin1Char(' '));
        // For the DETAIL_1 (12-hour) case, a one-cell box in brackets follows the clock.
        if (f & qx::DETAIL_1)
            m_strBox += QStringLiteral("  [ ") + box(1) + QStringLiteral(" ]");
        break;
    }
    case qx::KIND_MONEY: {
        const QString strDigits = box(m_nDigits);
        // The cases follow CQxLocale::iCurrencyPos. Any value other than 1, 2 or 3 puts the symbol
        // right before the digits.
        switch (locale.iCurrencyPos) {
        case 1:
            m_strBox = strDigits + locale.strCurrency;
            break;
        case 2:
            m_strBox = locale.strCurrency + QLatin1Char(' ') + strDigits;
            break;
        case 3:
            m_strBox = strDigits + QLatin1Char(' ') + locale.strCurrency;
            break;
        default:
            m_strBox = locale.strCurrency + strDigits;
            break;
        }
        // Decimal cells follow a spaced point. For example, 5 digits and 2 decimals give five
        // cells, " . ", then two cells.
        if (m_nDecimals > 0)
            m_strBox += QStringLiteral(" . ") + box(m_nDecimals);
        break;
    }
    // Each '?' or '#' of the pattern becomes one box cell, and any other character is copied.
    // Every item is followed by a space, so "##-?" gives cell, cell, "-", cell.
    case qx::KIND_PATTERN:
        m_strBox.clear();
        for (const QChar ch : strPattern)
            m_strBox += (ch == u'?' || ch == u'#' ? box(1) : QString(ch)) + QLatin1Char(' ');
        break;
    default:
        // A check question has a single cell. Any other write-in gets its digits, plus decimals
        // when there are any.
        if (anyRow(qx::CHECK_BOX))
            m_strBox = box(1);
        else
            m_strBox
                = box(m_nDigits) + (m_nDecimals > 0 ? QStringLiteral(" . ") + box(m_nDecimals) : QString());
        break;
    }
}

// True when at least one row has a label. VertTabs uses this to decide whether to reserve the
// label column and its 720-twip gap.
bool CQxQues::HasLabels() const
{
    return std::any_of(
        m_resps.begin(), m_resps.end(), [](const CQxResp& r) { return !r.m_strLabel.isEmpty(); });
}

// True when any row has an instruction (a branch sentence). Any instruction rules out the
// horizontal layout in GetTabs.
bool CQxQues::HasInstructions() const
{
    return std::any_of(
        m_resps.begin(), m_resps.end(), [](const CQxResp& r) { return !r.m_strInstruction.isEmpty(); });
}

// Label widths are measured in the response style, the style the rows are printed in.
int CQxQues::LabelWid(const CQxResp& r) const
{
    return m_pResponse->GetTextWid(r.m_strLabel);
}

// Measures the rows and picks the layout. The low byte of the flags sets the indent: 0 gives one
// question column when there is a suffix and none otherwise, and n gives (n-1) columns. For
// example, nQ 540 and n 3 give 1080. SetStyles and SetBox must come first.
void CQxQues::GetTabs()
{
    const int n = static_cast<int>(m_dwFlags & qx::INDENT_MASK);
    m_nIndent = n == 0 ? (m_bSuffix ? m_nQ : 0) : (n - 1) * m_nQ;
    m_nCodeWid = 0;
    m_nLabelWid = 0;
    m_nInstrWid = 0;
    for (const CQxResp& r : m_resps) {
        m_nCodeWid = std::max(m_nCodeWid, m_pResponse->GetTextWid(Code(r)));
        // With labels outside, only the first and last labels print (see TabRuns), but every label
        // width is summed. The other layouts need only the widest label.
        if (m_dwFlags & qx::LABELS_OUTSIDE)
            m_nLabelWid += LabelWid(r);
        else
            m_nLabelWid = std::max(m_nLabelWid, LabelWid(r));
        m_nInstrWid = std::max(m_nInstrWid, m_pInstruction->GetTextWid(r.m_strInstruction));
    }
    // The horizontal layout needs the flag, no instructions, and at least one row. HorizTabs may
    // still fall back to the vertical layout.
    m_bHoriz = (m_dwFlags & qx::HORIZONTAL) && !HasInstructions() && !m_resps.empty();
    if (m_bHoriz)
        HorizTabs();
    else
        VertTabs();
}

// Sets stops for one row per paragraph. HorizTabs also calls it as a fallback, so the horizontal
// flag is cleared here.
void CQxQues::VertTabs()
{
    m_bHoriz = false;
    const bool bLabels = HasLabels();
    const bool bRight = (m_dwFlags & qx::RIGHT_OF_QUESTION) != 0;
    // T is the width of one row. For example, codes of 300, labels of 2000 and no instructions
    // give 300 + 2000 + 720 = 3020.
    const int T
        = m_nCodeWid + (bLabels ? m_nLabelWid + 720 : 0) + (HasInstructions() ? m_nInstrWid + 720 : 0);
    m_nTotal = T;
    const int W = m_nPageWid;
    // Negative positions, which can occur when a right-placed block is wider than the page, are
    // clamped to 0 in the RTF.
    const auto at = [](int x) { return N(std::max(x, 0)); };
    // With circled labels there is a left stop for the label and a second stop for the
    // instruction. Placed right of the question, the block ends 180 twips before the page edge.
    if (m_dwFlags & qx::CIRCLE_LABELS) {
        const int a = bRight ? W - T - 180 : m_nQ + m_nIndent;
        const int b = a + m_nLabelWid + (bRight ? 360 : 720);
        m_strTabs = QStringLiteral("\\tql\\tx%1 \\tx%2 ").arg(at(a), at(b));
    } else if (m_dwFlags & qx::LABELS_RIGHT) {
        // The code stop is right-aligned, so codes of different widths line up on their last
        // digit. The label starts 720 twips later, and the instruction starts after the widest
        // label.
        const int a = bRight ? W - T + m_nCodeWid - 360 : m_nQ + m_nCodeWid + m_nIndent;
        const int b = a + 720;
        const int c = b + m_nLabelWid + (bRight ? 360 : 720);
        m_strTabs = QStringLiteral("\\tqr\\tx%1 \\tx%2 \\tx%3 ").arg(at(a), at(b), at(c));
    } else {
        // The label starts at e, the code ends at the right stop b, and the instruction starts 360
        // twips later. For example, nQ 540, labels 2000 and codes 300 give b = 540 + 2000 + 300 +
        // 720 = 3560. Without labels, e moves 360 twips left.
        int e = bRight ? W - T - 360 : m_nQ + m_nIndent;
        const int b = e + m_nLabelWid + m_nCodeWid + (bLabels ? 720 : 0);
        if (!bLabels)
            e -= 360;
        m_strTabs = QStringLiteral("\\tx%1 \\tqr\\tx%2 \\tx%3 ").arg(at(e), at(b), at(b + 360));
    }
}

// Lays all rows across one line. The horizontal stops are set only when the whole run fits the
// page; otherwise it falls back to VertTabs.
void CQxQues::HorizTabs()
{
    const DWORD f = m_dwFlags;
    const int nRows = static_cast<int>(m_resps.size());
    int c = 0;
    // c is the width given to each row. For example, codes of 300 and labels of 1000 in the
    // default layout give c = 300 + 1000 + 720 = 2020.
    if (f & qx::LABELS_OUTSIDE)
        c = m_nCodeWid + 360;
    else if (f & qx::LABELS_ABOVE)
        c = std::max(m_nCodeWid, m_nLabelWid) + 360;
    else
        c = m_nCodeWid + m_nLabelWid + 720;
    // With the example c of 2020, four rows need 8080 twips. With labels outside, the outer labels
    // and a 720-twip gap are added.
    m_nTotal = (f & qx::LABELS_OUTSIDE) ? m_nLabelWid + c * nRows + 720 : c * nRows;
    if (m_nTotal > m_nPageWid) {
        VertTabs();
        return;
    }
    m_bHoriz = true;
    // The run is right-aligned on the page, 360 twips in from the edge. Centered stops (labels
    // above) shift by half a column so each code sits under the middle of its label.
    int x = m_nPageWid - m_nTotal - 360 + ((f & qx::LABELS_ABOVE) ? c / 2 : 0);
    x = std::max(x, 0);
    QString str;
    if (f & qx::LABELS_OUTSIDE) {
        // With labels outside, a right-aligned stop first ends the first row's label.
        x += LabelWid(m_resps.front());
        str += QStringLiteral("\\tqr\\tx%1 ").arg(x);
        x += 360;
    }
    for (const CQxResp& r : m_resps) {
        if (f & qx::LABELS_ABOVE)
            str += QStringLiteral("\\tqc");
        str += QStringLiteral("\\tx%1 ").arg(x);
        // Each branch advances x by the same widths that built m_nTotal, so the last stop lands
        // near the right edge.
        if (f & qx::CIRCLE_LABELS) {
            x += LabelWid(r) + 180;
        } else if (f & (qx::LABELS_ABOVE | qx::LABELS_OUTSIDE)) {
            x += c;
        } else if (f & qx::LABELS_RIGHT) {
            x += m_nCodeWid + 180;
            str += QStringLiteral("\\tx%1 ").arg(x);
            x += LabelWid(r) + 540;
        } else {
            x += LabelWid(r) + 180;
            str += QStringLiteral("\\tx%1 ").arg(x);
            x += m_nCodeWid + 540;
        }
    }
    // With labels outside, a final stop holds the last row's label after the last code.
    if (f & qx::LABELS_OUTSIDE)
        str += QStringLiteral("\\tx%1 ").arg(x);
    m_strTabs = str;
}

// Opens a question paragraph. Only a positive indent overrides the style's margin, and it uses \ri
// for right-to-left text. The margin is the question column plus the indent.
QString CQxQues::QuestionPara() const
{
    QString str = QStringLiteral("\\pard\\plain ") + m_pQuestion->GetStyle() + m_pQuestion->FontChange();
    if (m_nIndent > 0)
        str += (m_bRightToLeft ? QStringLiteral("\\ri") : QStringLiteral("\\li")) + N(m_nQ + m_nIndent)
            + QLatin1Char(' ');
    return str;
}

QString CQxQues::ResponsePara() const
{
    return QStringLiteral("\\pard\\plain ") + m_pResponse->GetStyle() + m_pResponse->FontChange();
}

// Switches to the response font and size in the middle of a paragraph. This lets rows follow the
// question text on the same line, after the question font.
QString CQxQues::FontChange() const
{
    return m_pResponse->FontChange().trimmed() + QStringLiteral("\\fs") + N(m_pResponse->GetFontSize())
        + QLatin1Char(' ');
}

// This string is passed to GetRTF so each instruction is set in the instruction style.
QString CQxQues::InstrStyle() const
{
    return m_pInstruction->GetStyle() + m_pInstruction->FontChange();
}

// A question without rows prints only its text and ends the keep chain. Otherwise the layout
// chosen by GetTabs is used, which must run first. A scale whose layout stayed horizontal has its
// own writer.
void CQxQues::PutRTF(CRichStdioFile& rtf)
{
    if (m_resps.empty()) {
        rtf << QuestionPara() << "\\keepn0 " << m_strText << "\n\\par ";
        return;
    }
    if ((m_dwFlags & qx::KIND_MASK) == qx::KIND_SCALE && m_bHoriz)
        ScaleRTF(rtf);
    else if (m_bHoriz)
        HorizRTF(rtf);
    else
        VertRTF(rtf);
}

// Writes one row per paragraph after the question.
void CQxQues::VertRTF(CRichStdioFile& rtf)
{
    const QString strInstr = InstrStyle();
    rtf << QuestionPara() << "\\keepn ";
    size_t nStart = 0;
    // The first row goes on the question's own line only when it is placed right of the question
    // and the question text, a 720-twip gap and the row block fit the page width.
    if ((m_dwFlags & qx::RIGHT_OF_QUESTION)
        && m_pQuestion->GetTextWid(m_strPlain) + 720 + m_nTotal <= m_nPageWid) {
        rtf << m_strTabs << m_strText << "\n"
            << FontChange() << m_resps.front().GetRTF(m_nDigits, m_strBox, strInstr);
        nStart = 1;
    } else {
        rtf << m_strText << "\n\\par ";
    }
    // When the only row went beside the question, nothing is left to write.
    if (nStart >= m_resps.size())
        return;
    // Paragraph properties carry from one \par to the next. The first row paragraph gets 60 twips
    // of space before it, and the second resets that to zero for the rest.
    rtf << ResponsePara() << "\\sb60" << m_strTabs;
    for (size_t i = nStart; i < m_resps.size(); ++i) {
        if (i == nStart + 1)
            rtf << "\\sb0 ";
        rtf << m_resps[i].GetRTF(m_nDigits, m_strBox, strInstr);
    }
}

// Builds three runs, each entry led by \tab. With labels outside, only the first label precedes
// the codes and only the last label follows them; for example, three rows give tab L1 tab C1, tab
// C2, tab C3 tab L3.
void CQxQues::TabRuns(QString& strLabels, QString& strCodes, QString& strItems) const
{
    const DWORD f = m_dwFlags;
    for (size_t i = 0; i < m_resps.size(); ++i) {
        const CQxResp& r = m_resps[i];
        const QString strCode = QxRich(Code(r));
        const QString strLabel = QxRich(r.m_strLabel);
        strLabels += QStringLiteral("\\tab ") + strLabel;
        strCodes += QStringLiteral("\\tab ") + strCode;
        if (f & qx::CIRCLE_LABELS)
            strItems += QStringLiteral("\\tab ") + strLabel;
        else if (f & qx::LABELS_OUTSIDE)
            strItems += (i == 0 ? QStringLiteral("\\tab ") + strLabel : QString()) + QStringLiteral("\\tab ")
                + strCode + (i + 1 == m_resps.size() ? QStringLiteral("\\tab ") + strLabel : QString());
        else if (f & qx::LABELS_RIGHT)
            strItems += QStringLiteral("\\tab ") + strCode + QStringLiteral("\\tab ") + strLabel;
        else
            strItems += QStringLiteral("\\tab ") + strLabel + QStringLiteral("\\tab ") + strCode;
    }
}

// Writes a horizontal list. With labels above, the label run is printed over the code run;
// otherwise the combined items are printed.
void CQxQues::HorizRTF(CRichStdioFile& rtf)
{
    const DWORD f = m_dwFlags;
    const bool bAbove = (f & qx::LABELS_ABOVE) != 0;
    QString strLabels;
    QString strCodes;
    QString strItems;
    TabRuns(strLabels, strCodes, strItems);
    const QString& strLine = bAbove ? strCodes : strItems;
    // When the question and the run do not fit on one line, the question stands alone and the rows
    // follow in the response style. Only the last line ends the keep chain.
    if (m_pQuestion->GetTextWid(m_strPlain) + 720 + m_nTotal > m_nPageWid) {
        rtf << QuestionPara() << "\\keepn " << m_strText << "\n\\par ";
        rtf << ResponsePara() << "\\sb60" << m_strTabs;
        if (bAbove)
            rtf << "\\keepn " << strLabels << "\n\\par \\sb0 ";
        rtf << "\\keepn0 " << strLine << "\n\\par ";
        return;
    }
    // When everything fits, a label line comes first (labels above) and the codes share the
    // question's line, after the response font change.
    if (bAbove)
        rtf << ResponsePara() << "\\sb60" << m_strTabs << "\\keepn " << strLabels << "\n\\par ";
    rtf << QuestionPara() << "\\keepn0 " << m_strTabs << m_strText << "\n"
        << FontChange() << strLine << "\n\\par ";
}

// Writes a horizontal scale. DETAIL_2 marks a scale that shares its card with the previous
// question, and DETAIL_3 marks the last scale of such a run. DETAIL_3 ends the keep chain so a run
// stays together until its last question.
void CQxQues::ScaleRTF(CRichStdioFile& rtf)
{
    const DWORD f = m_dwFlags;
    const bool bShares = (f & qx::DETAIL_2) != 0;
    const bool bFits = m_pQuestion->GetTextWid(m_strPlain) + 720 + m_nTotal <= m_nPageWid;
    // The label header is printed only for a scale that starts a run, has labels placed above, and
    // fits beside its question. Scales sharing the card rely on that first header.
    const bool bHeader = !bShares && (f & qx::LABELS_ABOVE) && HasLabels() && bFits;
    QString strLabels;
    QString strCodes;
    QString strPoints;
    TabRuns(strLabels, strCodes, strPoints);
    // Whenever labels are shown separately, or a sharing scale reuses the first header, the points
    // line shows only the codes.
    if (bHeader || (bShares && bFits) || (f & qx::LABELS_ABOVE))
        strPoints = strCodes;
    if (bHeader)
        rtf << ResponsePara() << "\\sb200" << m_strTabs << "\\keepn " << strLabels << "\n\\par ";
    if (bFits) {
        rtf << QuestionPara() << (bHeader ? "\\sb0" : "") << (f & qx::DETAIL_3 ? "\\keepn0 " : "\\keepn ")
            << m_strTabs << m_strText << "\n"
            << FontChange() << strPoints << "\n\\par ";
        return;
    }
    // When the scale does not fit, the question is printed alone. The labels and codes follow on
    // their own lines, and circled labels need no code line.
    rtf << QuestionPara() << "\\keepn " << m_strText << "\\par " << ResponsePara() << "\\sb60" << m_strTabs;
    if (f & qx::LABELS_ABOVE) {
        rtf << "\\keepn " << strLabels << "\n\\par ";
        if (!(f & qx::CIRCLE_LABELS))
            rtf << "\\keepn0 " << strCodes << "\n\\par ";
    } else {
        rtf << strPoints << "\n\\par ";
    }
}

// Elements become columns or rows. Negative counts are clamped to 0 before the size_t cast, so
// reserve is never asked for a huge size.
CQxTable::CQxTable(bool bElementsAsColumns, int nRows, int nCols)
    : m_bElementsAsColumns(bElementsAsColumns)
{
    m_cats.reserve(static_cast<size_t>(std::max(bElementsAsColumns ? nRows : nCols, 0)));
    m_elems.reserve(static_cast<size_t>(std::max(bElementsAsColumns ? nCols : nRows, 0)));
}

void CQxTable::SetStyles(
    int nPageWid, const CRichStyle* pQuestion, const CRichStyle* pResponse, const CRichStyle* pInstruction)
{
    m_nPageWid = nPageWid;
    m_pQuestion = pQuestion;
    m_pResponse = pResponse;
    m_pInstruction = pInstruction;
}

// The element's box and both widths are measured when the element is added, so SetStyles must
// already have run.
void CQxTable::AddElem(const QString& strHeading, int nDigits)
{
    Elem e;
    e.strHeading = strHeading;
    e.strBox = BoxString(0, nDigits);
    e.nBoxWid = m_pResponse->GetTextWid(e.strBox);
    e.nHeadWid = m_pQuestion->GetTextWid(strHeading);
    m_elems.push_back(e);
}

// The stub width is measured in the response style, as for the boxes.
void CQxTable::AddCat(const QString& strStub, DWORD dwMask)
{
    m_cats.push_back({ strStub, dwMask, m_pResponse->GetTextWid(strStub) });
}

// Writes the grid as an RTF table: a heading row, then one row per stub. Empty tables, without
// elements or categories, print nothing.
void CQxTable::PutRTF(CRichStdioFile& rtf)
{
    if (IsEmpty())
        return;
    const bool bCols = m_bElementsAsColumns;
    const size_t nCols = bCols ? m_elems.size() : m_cats.size();
    const size_t nRows = bCols ? m_cats.size() : m_elems.size();
    // When categories are the columns, each column holds boxes of every element, so its minimum
    // width is the widest box.
    int nWidestBox = 0;
    for (const Elem& e : m_elems)
        nWidestBox = std::max(nWidestBox, e.nBoxWid);
    std::vector<int> minWid(nCols);
    std::vector<int> wid(nCols);
    std::vector<QString> headings(nCols);
    std::vector<QString> stubs(nRows);
    int nStub = 0;
    // wid fits both heading and box, and minWid fits the box alone. The narrower widths are used
    // only when the full widths overflow the page.
    for (size_t c = 0; c < nCols; ++c) {
        if (bCols) {
            minWid[c] = m_elems[c].nBoxWid;
            wid[c] = std::max(m_elems[c].nHeadWid, m_elems[c].nBoxWid);
            headings[c] = m_elems[c].strHeading;
        } else {
            minWid[c] = nWidestBox;
            wid[c] = std::max(nWidestBox, m_cats[c].nWid);
            headings[c] = m_cats[c].strStub;
        }
    }
    for (size_t r = 0; r < nRows; ++r) {
        stubs[r] = bCols ? m_cats[r].strStub : m_elems[r].strHeading;
        nStub = std::max(nStub, bCols ? m_cats[r].nWid : m_elems[r].nHeadWid);
    }
    const auto applies = [&](size_t r, size_t c) {
        const size_t nCat = bCols ? r : c;
        const size_t nElem = bCols ? c : r;
        // Element k applies when bit k of the category's mask is set. Elements from the 33rd on
        // count as not applying, because a 32-bit shift that far is not defined.
        return nElem < 32 && (m_cats[nCat].dwMask & (DWORD(1) << nElem)) != 0;
    };
    const auto boxOf = [&](size_t r, size_t c) { return m_elems[bCols ? c : r].strBox; };
    // Spare width is shared among the gaps of all columns plus the stub, after a 1440-twip
    // reserve. For example, a 9360 page, a 2000 stub and three 1000 columns give (9360 - 2000 -
    // 3000 - 1440) / 4 = 730.
    const auto spareFor = [&](const std::vector<int>& w) {
        int nTotal = 0;
        for (const int n : w)
            nTotal += n;
        return (m_nPageWid - nStub - nTotal - 1440) / (static_cast<int>(nCols) + 1);
    };
    int spare = spareFor(wid);
    if (spare < 0) {
        wid = minWid;
        spare = spareFor(wid);
    }
    // A table wider than the page still keeps its cells in order.
    spare = std::max(spare, 0);

    const QString strResp = m_pResponse->GetStyle() + m_pResponse->FontChange();
    // Half the spare width is used as the cell text's left indent, centering the text roughly in
    // its gap.
    const QString strLi = QStringLiteral("\\li") + N(spare / 2);
    // RTF needs a row definition before every row. Outer borders are 30 twips wide and inner rules
    // 15, and \trkeep keeps each row whole.
    const auto rowHead = [&]() {
        rtf << "\\trowd" << (m_bRightToLeft ? "\\rtlrow" : "") << "\\trqc\\tgraph80\\trrh0\\trleft0\\trkeep\n"
            << "\\trbrdrt\\brdrs\\brdrw30\\trbrdrl\\brdrs\\brdrw30\n"
            << "\\trbrdrb\\brdrs\\brdrw30\\trbrdrr\\brdrs\\brdrw30\n"
            << "\\trbrdrh\\brdrs\\brdrw15\\trbrdrv\\brdrs\\brdrw15\n";
    };

    // The heading row opens with the empty top-left cell above the stubs.
    rowHead();
    rtf << "\\clbrdrt\\brdrs\\brdrw30\\clbrdrl\\brdrs\\brdrw30\n"
        << "\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw15\n"
        << "\\cellx" << N(nStub + spare) << "\n";
    // Cell edges accumulate. With stub 2000 and spare 730, the edges are 2730, then 2730 + wid[0]
    // + 730, and so on.
    int x = nStub + spare;
    for (size_t c = 0; c < nCols; ++c) {
        x += wid[c] + spare;
        rtf << "\\clbrdrt\\brdrs\\brdrw30\\clbrdrl\\brdrs\\brdrw15\n"
            << "\\clbrdrb\\brdrs\\brdrw15\\clbrdrr\\brdrs\\brdrw" << (c + 1 == nCols ? "30\n" : "15\n")
            << "\\cellx" << N(x) << " ";
    }
    rtf << "\\intbl\\cell";
    for (size_t c = 0; c < nCols; ++c)
        rtf << strResp << strLi << "\\intbl " << QxRich(headings[c]) << " \\cell\n";
    rtf << "\\row\n";

    // Body rows repeat the same edges. The last row gets a thick bottom border and \keepn0, which
    // ends the keep chain after the table.
    for (size_t r = 0; r < nRows; ++r) {
        const bool bLast = r + 1 == nRows;
        rowHead();
        rtf << "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw30\n"
            << "\\clbrdrr\\brdrs\\brdrw15\\clbrdrb\\brdrs\\brdrw" << (bLast ? "30" : "15") << "\n"
            << "\\cellx" << N(nStub + spare) << "\n";
        x = nStub + spare;
        for (size_t c = 0; c < nCols; ++c) {
            x += wid[c] + spare;
            // Cells that do not apply are shaded at half strength (\clshdng5000). Their content is
            // left empty below.
            rtf << "\\clbrdrt\\brdrs\\brdrw15\\clbrdrl\\brdrs\\brdrw15\n"
                << "\\clbrdrb\\brdrs\\brdrw" << (bLast ? "30" : "15") << "\\clbrdrr\\brdrs\\brdrw"
                << (c + 1 == nCols ? "30" : "15") << (applies(r, c) ? "" : "\\clshdng5000") << "\n\\cellx"
                << N(x) << " ";
        }
        const char* keep = bLast ? "\\keepn0" : "";
        rtf << strResp << strLi << keep << "\\intbl " << QxRich(stubs[r]) << " \\cell\n";
        for (size_t c = 0; c < nCols; ++c) {
            // Every cell stays inside the table; a cell that does not apply
            // is shaded and left empty.
            rtf << strLi << keep << "\\intbl " << (applies(r, c) ? QxRich(boxOf(r, c)) : QString())
                << " \\cell\n";
        }
        rtf << "\\row\n";
    }
}
