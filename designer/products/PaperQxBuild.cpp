// CPaperQxBuilder: prologue, element walk, questions, sentences and tables of the paper questionnaires.
#include "designer/products/PaperQxBuild.h"

#include "common/RichStdioFile.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "designer/model/ArrLCIDs.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/PropItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/TransItems.h"
#include "designer/model/TreeExpr.h"
#include "designer/model/VarDict.h"
#include "designer/model/VekDoc.h"
#include "designer/products/CodebookHelper.h"
#include "designer/products/ProductFile.h"
#include "designer/products/ProductStrings.h"
#include "platform/File.h"
#include "platform/Locale.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Character-set values compared with the instruction font's set to choose right-to-left output.
// The Arabic value also selects the Arabic list separator.
constexpr UINT kHebrew = 177;
constexpr UINT kArabic = 178;
// Indexes into an applicability's m_arrModes for the interviewer and self-completion paper modes.
constexpr size_t kApplPaperInterviewer = 2;
constexpr size_t kApplPaperSelf = 3;

// Formats an integer as decimal text for RTF arguments.
QString N(long long n)
{
    return QString::number(n);
}

// Gives the text for the list's current language. It returns an empty string when the index is
// negative or past the end, so a language missing from one element prints nothing there.
QString LangText(const CArrLCIDs& langs, const std::vector<QString>& texts)
{
    const int i = langs.GetCurrentIndex();
    return i >= 0 && static_cast<size_t>(i) < texts.size() ? texts[static_cast<size_t>(i)] : QString();
}

// A mode of zero or less, or a blank letter, applies to all. Mode 1 includes only listed letters,
// and any other positive mode excludes them, case-insensitively. For example, mode 2 with "AB" and
// letter 'a' does not apply.
bool AppliesToCategory(const CApplItems& appl, QChar chLetter)
{
    if (appl.m_iCatMode <= 0 || chLetter == QLatin1Char(' '))
        return true;
    const bool bListed = appl.m_strCategories.contains(chLetter, Qt::CaseInsensitive);
    return appl.m_iCatMode == 1 ? bListed : !bListed;
}

// Only data, information, section and table elements carry an applicability. Other types get
// nullptr, which AppliesToMode treats as applying.
const CApplItems* ApplOf(const CElementItems* pItems, UINT nType)
{
    switch (nType) {
    case ITEM_DATA:
        return &static_cast<const CDataItems*>(pItems)->m_appl;
    case ITEM_INFO:
        return &static_cast<const CInfoItems*>(pItems)->m_appl;
    case ITEM_SECTION:
        return &static_cast<const CSectItems*>(pItems)->m_appl;
    case ITEM_TABLE:
        return &static_cast<const CTableItems*>(pItems)->m_appl;
    default:
        return nullptr;
    }
}

// Hard returns of a rich text become line breaks inside the paragraph.
QString SoftReturns(QString str)
{
    // The lookahead stops matching when a letter follows, so \pard or \plain stay intact while
    // "\par " becomes "\line ".
    static const QRegularExpression par(QStringLiteral("\\\\par(?![a-z])"));
    return str.replace(par, QStringLiteral("\\line"));
}

} // namespace

CQxPage CQxPage::Make(int nOrientation, const std::array<int, 4>& margins)
{
    CQxPage page;
    // An index past the margins' list would leave the lines no room.
    const auto twips = [&](size_t i) { return CBuildQxItems::NearestMargin(margins[i]) * 360; };
    if (nOrientation == 0) {
        // For example, left and right margins of 720 twips leave a text width of 12240 - 1440 =
        // 10800.
        page.W = 12240 - twips(0) - twips(1);
        page.strMargins = QStringLiteral("\\margl%1\\margr%2\\margt%3\\margb%4")
                              .arg(twips(0))
                              .arg(twips(1))
                              .arg(twips(2))
                              .arg(twips(3));
    } else {
        // The sheet turned a quarter: its top and bottom margins run along
        // the lines, so they bound the width.
        page.W = 15840 - twips(2) - twips(3);
        page.strMargins = QStringLiteral("\\margl%1\\margr%2\\margt%3\\margb%4")
                              .arg(twips(2))
                              .arg(twips(3))
                              .arg(twips(1))
                              .arg(twips(0));
        // Without the page words the lines would run off a portrait sheet.
        page.strOrientation = QStringLiteral("\\landscape\\paperw15840\\paperh12240");
    }
    return page;
}

// Spacing slot 0 is the gap between questions and slot 1 the gap between response lines. Both go
// to StyleSheet.
CPaperQxOptions CPaperQxOptions::From(const CBuildQxItems& items)
{
    CPaperQxOptions o;
    o.nOrientation = items.m_nOrientation;
    o.margins = items.m_arrMargins;
    o.nQuestionSep = items.m_arrSpacing[0];
    o.nResponseSep = items.m_arrSpacing[1];
    o.bHideCodes = items.m_bHideCodes != 0;
    return o;
}

// The builder keeps references to the document and the measurer, so both must outlive it. The walk
// is built for the same language.
CPaperQxBuilder::CPaperQxBuilder(
    CVekDoc& doc, DWORD dwLCID, UINT nMode, const CPaperQxOptions& options, const ITwipsMeasurer& measurer)
    : m_doc(doc)
    , m_dwLCID(dwLCID)
    , m_nMode(nMode)
    , m_opt(options)
    , m_measurer(measurer)
    , m_walk(doc, dwLCID)
{
}

CPaperQxBuilder::~CPaperQxBuilder() = default;

// Combines the low bytes of time and size into one number and appends the language abbreviation.
// For example, a time byte of 18 and a size byte of 52 give 18 * 256 + 52 = 4660, then "DE4660"
// plus the abbreviation.
QString CPaperQxBuilder::VersionCode(DWORD dwModTime, DWORD dwSize, const QString& strAbbrev)
{
    return QStringLiteral("DE%1%2").arg((dwModTime & 0xFF) * 256 + (dwSize & 0xFF)).arg(strAbbrev);
}

// Arabic fonts get U+060C and three other listed character sets get U+3001. Every other set gets a
// Latin comma.
QChar CPaperQxBuilder::ListSeparator(UINT nCharSet)
{
    if (nCharSet == kArabic)
        return QChar(0x060C);
    if (nCharSet == 128 || nCharSet == 134 || nCharSet == 136)
        return QChar(0x3001);
    return QLatin1Char(',');
}

// Keeps two letters, capitalized then lower case, so "ENU" becomes "En". Abbreviations shorter
// than two characters are returned unchanged.
QString CPaperQxBuilder::LangAbbreviation(DWORD dwLCID)
{
    const QString str = platform::locale::Abbreviation(dwLCID);
    if (str.size() < 2)
        return str;
    return str.left(1).toUpper() + str.mid(1, 1).toLower();
}

QString CPaperQxBuilder::StyleSheet(const std::array<CRichFontInfo, 4>& fonts, int nQuestionSep,
    int nResponseSep, int nQ, bool bRightToLeft, std::array<QString, 4>* pWords)
{
    // Spacing is scaled by 20 into twips. For example, a question gap of 12 and a response gap of
    // 6 give R = 120 and G = (12 - 6) * 20 = 120.
    const int R = std::max(nResponseSep, 0) * 20;
    // A response gap wider than the question gap gives no gap, not a negative one.
    const int G = std::max(nQuestionSep - nResponseSep, 0) * 20;
    const QString strPrefix = bRightToLeft ? QStringLiteral("\\rtlpar\\qr\\s") : QStringLiteral("\\s");
    const auto size = [&](size_t i) { return QStringLiteral("\\fs") + N(fonts[i].m_lSize); };
    std::array<QString, 4> words;
    // The question style hangs its first line back by nQ from an nQ margin, so the number sits in
    // the question column and the text wraps beside it.
    words[0] = QStringLiteral("%1%2\\sa%3\\sb%4\\keep\\keepn\\fi-%5\\%6%7")
                   .arg(strPrefix)
                   .arg(1)
                   .arg(R)
                   .arg(G)
                   .arg(nQ)
                   .arg(bRightToLeft ? QStringLiteral("ri") : QStringLiteral("li"))
                   .arg(nQ)
        + size(0);
    words[1]
        = QStringLiteral("%1%2\\sa%3\\sb%4\\keep\\fi0\\li0").arg(strPrefix).arg(2).arg(R).arg(G) + size(1);
    // The response style has no space before, so rows sit close under their question.
    words[2] = QStringLiteral("%1%2\\sa%3\\sb0\\keep\\fi0\\li0").arg(strPrefix).arg(3).arg(R) + size(2);
    const WORD wInstr = fonts[3].m_wStyle;
    // The instruction is a character style, not a paragraph style, so it can be applied inside a
    // row paragraph. Bold, italic and underline come from the font's style bits.
    words[3] = QStringLiteral("\\cs4") + size(3) + (wInstr & CRichFontInfo::STYLE_BOLD ? "\\b" : "")
        + (wInstr & CRichFontInfo::STYLE_ITALIC ? "\\i" : "")
        + (wInstr & CRichFontInfo::STYLE_UNDERLINE ? "\\ul" : "");
    QString str = QStringLiteral(
        "{\\stylesheet{\\fs22 \\sbasedon222\\snext0{\\*\\keycode \\shift\\ctrl n} Normal;}\n");
    str += QLatin1Char('{') + words[0] + QStringLiteral(" \\sbasedon0\\snext1 Question;}\n");
    str += QLatin1Char('{') + words[1] + QStringLiteral(" \\sbasedon0\\snext3 Information;}\n");
    str += QLatin1Char('{') + words[2] + QStringLiteral(" \\sbasedon0\\snext2 Response;}\n");
    str += QLatin1Char('{') + words[3] + QStringLiteral(" \\sbasedon0\\snext4 Instruction;}}\n");
    // Prepare takes the separate words to give each CRichStyle its style, while WritePrologue
    // writes only the sheet.
    if (pWords)
        *pWords = words;
    return str;
}

// Looks up one of the document's standard texts by id.
QString CPaperQxBuilder::Std(UINT nId) const
{
    return StdText(m_doc, nId);
}

// Lowers the first letter only when it is upper case and the second is lower. A sentence can then
// continue after "If ..." while acronyms such as "USA" are kept.
QString CPaperQxBuilder::Lowered(const QString& str) const
{
    if (str.size() > 1 && str.at(0).isUpper() && str.at(1).isLower())
        return platform::locale::ToQLocale(m_dwLCID).toLower(str.left(1)) + str.mid(1);
    return str;
}

// Rows the walk has no items for never apply. Types without applicability always do. Other rows
// need their paper mode enabled and the category letter to pass.
bool CPaperQxBuilder::AppliesToMode(UINT nRow, QChar chLetter) const
{
    const CElementItems* pItems = m_walk.Items(nRow);
    if (!pItems)
        return false;
    const CApplItems* pAppl = ApplOf(pItems, m_doc.GetType(nRow));
    if (!pAppl)
        return true;
    const size_t nMode = m_nMode == MODE_INTERVIEWER ? kApplPaperInterviewer : kApplPaperSelf;
    return pAppl->m_arrModes[nMode] != 0 && AppliesToCategory(*pAppl, chLetter);
}

// The translated question number is preferred when it is not empty.
QString CPaperQxBuilder::QuestionNumber(UINT nRow) const
{
    const CVarItems* pVar = m_doc.GetDictionary().GetVar(m_walk.VarIndex(nRow, 0));
    if (!pVar)
        return QString();
    return pVar->m_strQNumTrans.isEmpty() ? pVar->m_strQNum : pVar->m_strQNumTrans;
}

// Works out where a branch leads. A skip counts elements through BranchQx. A marker is looked up
// in the document's marker map: the next-category index maps to NEXT_CATEGORY, and an unknown
// marker (negative result) falls through to the next row.
UINT CPaperQxBuilder::ElementTarget(UINT nRow, int iMode, UINT nCount, const QString& strMarker) const
{
    if (iMode == BRANCH_SKIP)
        return BranchQx(nRow, static_cast<int>(nCount));
    if (iMode == BRANCH_MARKER) {
        const long long m = BranchQx(m_doc.GetMarkerMap(), strMarker);
        if (m == static_cast<long long>(MARKER_NEXTCAT_INDEX))
            return NEXT_CATEGORY;
        if (m >= 0)
            return static_cast<UINT>(m);
    }
    return nRow + 1;
}

UINT CPaperQxBuilder::Target(UINT nRow, const CResponseBranch& branch, UINT nDefault) const
{
    if (branch.iMode == BRANCH_SKIP || branch.iMode == BRANCH_MARKER)
        return ElementTarget(nRow, branch.iMode, branch.nCount, branch.strMarker);
    return nDefault;
}

// Builds the routing sentence for a target. It is empty when the target is the default one, and
// uses a fixed text for the next category. Otherwise it names the first applicable, numbered data
// element at or after the target.
QString CPaperQxBuilder::BranchText(UINT nTarget, UINT nDefault) const
{
    if (nTarget == nDefault)
        return QString();
    if (nTarget == NEXT_CATEGORY)
        return Std(58);
    bool bInstruction = false;
    for (UINT r = nTarget; r < m_walk.EndRow(); ++r) {
        const UINT nType = m_doc.GetType(r);
        // Information, skip and edit elements are not named themselves. When one lies before the
        // question found, the sentence takes an extra word and every "&C" is removed from the
        // number.
        if (nType == ITEM_INFO || nType == ITEM_SKIP || nType == ITEM_EDIT) {
            bInstruction = true;
            continue;
        }
        if (nType != ITEM_DATA || !AppliesToMode(r, QLatin1Char(' ')))
            continue;
        QString strNumber = QuestionNumber(r);
        if (strNumber.isEmpty())
            continue;
        if (bInstruction)
            return QStringLiteral("%1 %2 %3").arg(Std(32), Std(33), strNumber.remove(QLatin1String("&C")));
        // Without intervening instructions, the number is cut at its first "&C". For example,
        // "5&C" gives "5".
        const qsizetype nAt = strNumber.indexOf(QLatin1String("&C"));
        return QStringLiteral("%1 %2").arg(Std(32), nAt >= 0 ? strNumber.left(nAt) : strNumber);
    }
    // When no numbered question follows the target, the sentence points to the end.
    return QStringLiteral("%1 %2").arg(Std(32), Std(34));
}

// Speech markup is removed, and the table placeholders are filled with the current table's lists.
// Outside a table they are erased. Hard returns then become line breaks, so the text stays one
// paragraph.
QString CPaperQxBuilder::Substituted(const QString& strRich) const
{
    QString str = StripSpeechMarkup(strRich);
    const bool bTable = m_pTable != nullptr;
    str.replace(QLatin1String("&LBL"), bTable ? m_tableLists[0] : QString(), Qt::CaseInsensitive);
    str.replace(QLatin1String("&TXT"), bTable ? m_tableLists[1] : QString(), Qt::CaseInsensitive);
    str.replace(QLatin1String("&ALT"), bTable ? m_tableLists[2] : QString(), Qt::CaseInsensitive);
    return SoftReturns(str);
}

QString CPaperQxBuilder::Condition(const CExpr& expr) const
{
    return QxRich(CTreeExpr::Print(expr, m_doc.GetTranslations(), &m_doc.GetDictionary()));
}

// Collects everything the writers need before any output. This covers the four fonts and styles,
// the question-column width, the page, the style words and the locale's box formats. A walk
// failure reports its row counted from 1.
bool CPaperQxBuilder::Prepare()
{
    if (!m_walk.Prepare()) {
        m_strError = prodstr::Get(274).arg(m_walk.FailedRow() + 1);
        return false;
    }
    // The four paper fonts of the language: question, information, response, instruction.
    CBuildItems* pItems = m_doc.ReadBuildOptions(m_nMode);
    const auto* pQx = dynamic_cast<CBuildQxItems*>(pItems);
    CRichFontTable table;
    if (pQx) {
        // The loop does not stop at the first match, so when a language appears twice, the last
        // entry's fonts are used.
        for (int k = 0; k < pQx->m_arrLCIDs.GetSize(); ++k) {
            if (pQx->m_arrLCIDs.GetAt(k) == m_dwLCID && static_cast<size_t>(k) < pQx->m_arrLang.size())
                table = pQx->m_arrLang[static_cast<size_t>(k)].fonts;
        }
    }
    if (pItems)
        m_doc.FreeBuildOptions(pItems);
    if (table.GetSize() == 0) {
        // Without a table of its own the language prints in its translation
        // font, whose character set its script needs.
        const CRichFontInfo* pLangFont = m_doc.GetFontForLng(m_dwLCID);
        CRichFontInfo fallback = pLangFont ? *pLangFont : m_doc.GetDefaultFont();
        fallback.m_lSize = 22;
        table.Add(fallback);
    }
    // Fonts missing from a short table are its first: a default font in their
    // place would print the language's text in another character set.
    CBuildQxItems::CompletePaperFonts(table);
    // Font numbers are set to the slot index so the font table written by WritePrologue matches
    // the \f numbers in the styles. Sizes of zero or less become 22.
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        m_fonts[i] = *table.GetAt(static_cast<int>(i));
        m_fonts[i].m_nFontNumber = static_cast<UINT>(i);
        if (m_fonts[i].m_lSize <= 0)
            m_fonts[i].m_lSize = 22;
    }
    m_nCharSet = m_fonts[0].m_nCharSet;
    // Direction and the list separator come from the instruction font's character set (slot 3).
    // The character set used for plain-text conversion comes from the question font (slot 0).
    m_bRightToLeft = m_fonts[3].m_nCharSet == kHebrew || m_fonts[3].m_nCharSet == kArabic;
    m_chListSep = ListSeparator(m_fonts[3].m_nCharSet);
    m_strAbbrev = LangAbbreviation(m_dwLCID);
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        m_styles[i]
            = std::make_unique<CRichStyle>(m_fonts[i], m_measurer, static_cast<UINT>(m_fonts[i].m_lSize));
        m_styles[i]->SetBold((m_fonts[i].m_wStyle & CRichFontInfo::STYLE_BOLD) != 0);
        m_styles[i]->SetItalic((m_fonts[i].m_wStyle & CRichFontInfo::STYLE_ITALIC) != 0);
        m_styles[i]->AddFont(static_cast<int>(i));
    }
    // The question column: the widest question number and its full stop.
    int nWidest = 0;
    for (UINT r = 0; r < m_walk.EndRow(); ++r) {
        if (m_doc.GetType(r) != ITEM_DATA || !AppliesToMode(r, QLatin1Char(' ')))
            continue;
        QString strNumber = QuestionNumber(r);
        nWidest = std::max(nWidest, m_styles[0]->GetTextWid(strNumber.remove(QLatin1String("&C")) + u'.'));
    }
    // Rounds up to 90-twip steps with at least one step to spare. For example, a widest number of
    // 400 gives ((490 / 90) + 1) * 90 = 540.
    m_nQ = ((nWidest + 90) / 90 + 1) * 90;
    m_page = CQxPage::Make(m_opt.nOrientation, m_opt.margins);
    StyleSheet(m_fonts, m_opt.nQuestionSep, m_opt.nResponseSep, m_nQ, m_bRightToLeft, &m_words);
    // Each style learns its sheet words. The stored words then also carry the font change, so one
    // string both selects the style and sets its font.
    for (size_t i = 0; i < m_words.size(); ++i) {
        m_styles[i]->SetStyle(m_words[i]);
        m_words[i] += m_styles[i]->FontChange();
    }
    const QLocale locale = platform::locale::ToQLocale(m_dwLCID);
    const int iOrder = platform::locale::ShortDateOrder(m_dwLCID);
    // Short date order 2 means year first and 1 means day first. Anything else keeps month first.
    m_locale.bYearFirst = iOrder == 2;
    m_locale.bDayFirst = iOrder == 1;
    m_locale.strDateSep = platform::locale::DateSeparator(m_dwLCID);
    const QString strTime = locale.timeFormat(QLocale::ShortFormat);
    // The time separator is the first character of the short time format that is neither a letter
    // nor a space; for example, "h:mm AP" gives ':'.
    for (const QChar ch : strTime) {
        if (!ch.isLetter() && !ch.isSpace()) {
            m_locale.strTimeSep = ch;
            break;
        }
    }
    m_locale.strCurrency = locale.currencySymbol();
    const QString strMoney = locale.toCurrencyString(1.0);
    // The symbol's place comes from formatting 1.0. If the result starts with the symbol, the
    // symbol goes before the digits; otherwise after. A blank or no-break space beside the symbol
    // adds 2, so "€ 1.00" gives 2.
    m_locale.iCurrencyPos = strMoney.startsWith(m_locale.strCurrency) ? 0 : 1;
    if (strMoney.contains(m_locale.strCurrency + QLatin1Char(' '))
        || strMoney.contains(QChar(0xA0) + m_locale.strCurrency)
        || strMoney.contains(m_locale.strCurrency + QChar(0xA0))
        || strMoney.contains(QLatin1Char(' ') + m_locale.strCurrency))
        m_locale.iCurrencyPos += 2;
    return true;
}

bool CPaperQxBuilder::BuildQx(const QString& strPath)
{
    // The file writing and its error text are handled by WriteProductFile. BuildOn writes the
    // content on the opened file.
    return WriteProductFile(
        strPath, m_strError, [this](platform::File& file) { return BuildOn(file); },
        prodstr::Get(337).arg(strPath));
}

void CPaperQxBuilder::WritePrologue()
{
    CRichStdioFile& rtf = *m_pRtf;
    // The font table is rebuilt from m_fonts in slot order, matching the font numbers Prepare
    // assigned.
    CRichFontTable table;
    for (const CRichFontInfo& font : m_fonts)
        table.Add(font);
    const int W = m_page.W;
    rtf << "{\\rtf1\\ansi\\deff0\\deflang" << N(m_dwLCID) << "\n";
    rtf << table.GetControlWords();
    rtf << "{\\colortbl\\red0\\green0\\blue0;}\n";
    // The style sheet is written with the same arguments Prepare used, so the styles in the file
    // match the words the styles emit.
    rtf << StyleSheet(m_fonts, m_opt.nQuestionSep, m_opt.nResponseSep, m_nQ, m_bRightToLeft);

    CPropItems props;
    m_doc.ReadAuxRecord(AUX_PROPERTIES, &props);
    rtf << ProductInfoGroup(m_doc, m_dwLCID, props, &QxRich) << "\n";
    rtf << "\\deftab720" << m_page.strMargins << m_page.strOrientation << " \n";
    rtf << "\\sectd\\sbknone\\headery1440\\footery1200\\endnhere\n";

    const QString strFileTitle = QxRich(m_doc.GetFileTitle());
    rtf << "{\\header\\pard\\plain\\s1\\sa240\\sb0\\f0\\fs20\\ql\\i " << strFileTitle << " \\par }\n";

    const QFileInfo info(m_doc.GetPathName());
    DWORD dwTime = 0;
    DWORD dwSize = 0;
    // A preset stamp takes priority over the file's own time and size. A document that was never
    // saved gives the code for 0 and 0.
    if (m_stamp) {
        dwTime = m_stamp->first;
        dwSize = m_stamp->second;
    } else if (info.exists()) {
        dwTime = static_cast<DWORD>(info.lastModified().toSecsSinceEpoch());
        dwSize = static_cast<DWORD>(info.size());
    }
    QString strCode = VersionCode(dwTime, dwSize, m_strAbbrev);
    if (!props.m_strVersion.isEmpty())
        strCode = props.m_strVersion + QStringLiteral(" (") + strCode + QLatin1Char(')');
    // The footer date is the preset one if valid, otherwise the file's modification date, and
    // today for an unsaved document.
    QDate date = m_footerDate;
    if (!date.isValid())
        date = info.exists() ? info.lastModified().date() : QDate::currentDate();
    // The footer uses a center stop at half the width and a right stop at the full width, placing
    // three parts across the line.
    rtf << "{\\footer\\pard\\plain" << (m_bRightToLeft ? "\\rtlpar" : "") << "\\s1\\sa0\\sb240\\f0\\fs20"
        << "\\tqc\\tx" << N(W / 2) << "\\tqr\\tx" << N(W) << " " << prodstr::Get(134) << " "
        << QxRich(strCode) << "\\i0\\tab " << QxRich(Std(64)) << " \\chpgn\\tab "
        << QxRich(platform::locale::ShortDate(m_dwLCID, date)) << " \\par }\n";

    QString strTitle = props.m_strTitle.isEmpty() ? m_doc.GetFileTitle() : props.m_strTitle;
    QString strLang = platform::locale::ToQLocale(m_dwLCID).nativeLanguageName();
    // The native language name gets an upper-case first letter for the title line.
    if (!strLang.isEmpty())
        strLang[0] = strLang[0].toUpper();
    rtf << "\\pard\\plain\\s2\\sa240\\sb0\\qc\\fs28 " << QxRich(strTitle) << " (" << QxRich(strLang) << ")"
        << "\\par\n";
    // The body begins in the information style, so text before the first element has a paragraph
    // to go in.
    rtf << "\\pard\\plain " << Style(1);
}

bool CPaperQxBuilder::BuildOn(platform::File& file)
{
    if (!ReadProductTranslations(m_doc, m_dwLCID, m_strError))
        return false;
    const UINT nElements = m_doc.GetElementCount();
    // Progress counts two steps per element. The first loop uses one half before writing, and the
    // walk over rows uses the other.
    m_doc.InitProgress(prodstr::Get(114), prodstr::Get(114), 2 * nElements);
    if (!Prepare()) {
        m_doc.DoneProgress();
        return false;
    }
    for (UINT i = 0; i < nElements; ++i) {
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            m_strError = QStringLiteral("The questionnaire was cancelled.");
            return false;
        }
    }
    CRichStdioFile rtf(file);
    m_pRtf = &rtf;
    // Output state is reset for each build, so a builder can write more than one file.
    m_bFirstPara = true;
    m_strPrevCard.clear();
    m_pTable.reset();
    m_nSkipThrough = -1;
    WritePrologue();
    for (UINT r = 0; r < m_walk.EndRow(); ++r) {
        if (!m_doc.StepProgress()) {
            m_doc.DoneProgress();
            m_pRtf = nullptr;
            m_strError = QStringLiteral("The questionnaire was cancelled.");
            return false;
        }
        // A pending table is flushed as soon as the walk passes its last element, before the next
        // row is written.
        if (m_pTable && r > m_nTableLast)
            FlushTable();
        // Rows of a table that does not apply are skipped up to and including its last element.
        if (static_cast<long long>(r) <= m_nSkipThrough)
            continue;
        CElementItems* pItems = m_walk.Items(r);
        if (!pItems)
            continue;
        switch (m_doc.GetType(r)) {
        case ITEM_DATA:
            WriteData(r, static_cast<CDataItems&>(*pItems));
            break;
        case ITEM_INFO:
            WriteInfo(r);
            break;
        case ITEM_SKIP:
            WriteSkip(r);
            break;
        case ITEM_EDIT:
            WriteEdit(r);
            break;
        case ITEM_SECTION:
            WriteSection(r);
            break;
        case ITEM_FORMAT:
            if (static_cast<const CFormatItems&>(*pItems).m_iPageBreak != 0)
                rtf << "\n\\page ";
            break;
        case ITEM_AUTO:
            WriteAuto(r);
            break;
        case ITEM_TABLE:
            OpenTable(r);
            break;
        default:
            break;
        }
    }
    if (m_pTable)
        FlushTable();
    m_doc.DoneProgress();
    // Closes the document group opened in WritePrologue. Write errors are only checked at the end,
    // through the stream's state.
    rtf << "}";
    m_pRtf = nullptr;
    if (!rtf.IsOk()) {
        m_strError = rtf.ErrorString();
        return false;
    }
    return true;
}

// Starts collecting a table: the rows after the table element up to its last are its elements.
// Their category masks fill in as WriteData meets them, and FlushTable prints the grid.
void CPaperQxBuilder::OpenTable(UINT nRow)
{
    if (!AppliesToMode(nRow, QLatin1Char(' '))) {
        // The elements of a table that does not apply are not printed either.
        m_nSkipThrough = m_walk.TableLast(nRow);
        return;
    }
    const auto& table = static_cast<const CTableItems&>(*m_walk.Items(nRow));
    m_nTableRow = nRow;
    m_nTableLast = m_walk.TableLast(nRow);
    const bool bElementsAsColumns = (table.m_wSequence & CTableItems::SEQ_ELEMENT_PER_COLUMN) != 0;
    const int nCats = static_cast<int>(table.m_arrItems.size());
    const int nElems = static_cast<int>(m_nTableLast - nRow);
    m_pTable = std::make_unique<CQxTable>(
        bElementsAsColumns, bElementsAsColumns ? nCats : nElems, bElementsAsColumns ? nElems : nCats);
    m_pTable->SetStyles(m_page.W, m_styles[0].get(), m_styles[2].get(), m_styles[3].get());
    m_pTable->SetDirection(m_bRightToLeft);
    m_tableMasks.assign(table.m_arrItems.size(), 0);
    m_strTableLetters.clear();
    m_nTableBit = 0;
    const int iLang = table.m_arrLCIDs.GetCurrentIndex();
    std::array<QStringList, 3> lists;
    // Every category adds its suffix letter for the applicability tests. Only the first two
    // categories feed the sample lists used for the &LBL, &TXT and &ALT placeholders.
    for (size_t k = 0; k < table.m_arrItems.size(); ++k) {
        const CTableItem& item = table.m_arrItems[k];
        m_strTableLetters += item.m_chSuffix;
        if (k >= 2 || iLang < 0 || static_cast<size_t>(iLang) >= item.m_arrLang.size())
            continue;
        const CTableItem::Lang& lang = item.m_arrLang[static_cast<size_t>(iLang)];
        lists[0] << PlainText(lang.strLabel, m_nCharSet);
        lists[1] << PlainText(lang.strText, m_nCharSet);
        lists[2] << PlainText(lang.strAlt, m_nCharSet);
    }
    for (size_t i = 0; i < lists.size(); ++i) {
        QString str = QStringLiteral("[");
        for (const QString& entry : lists[i])
            str += entry + m_chListSep + QLatin1Char(' ');
        // For example, labels "Man" and "Woman" give "[Man, Woman, ...]".
        m_tableLists[i] = QxRich(str + QStringLiteral("...]"));
    }
}

// Adds one category per table item with the mask collected from its elements. Each stub is the
// item's label in the current language, or its suffix letter. The table is then written and
// cleared.
void CPaperQxBuilder::FlushTable()
{
    CRichStdioFile& rtf = *m_pRtf;
    const auto& table = static_cast<const CTableItems&>(*m_walk.Items(m_nTableRow));
    const int iLang = table.m_arrLCIDs.GetCurrentIndex();
    for (size_t k = 0; k < table.m_arrItems.size(); ++k) {
        const CTableItem& item = table.m_arrItems[k];
        const QString strStub = iLang >= 0 && static_cast<size_t>(iLang) < item.m_arrLang.size()
            ? PlainText(item.m_arrLang[static_cast<size_t>(iLang)].strLabel, m_nCharSet)
            : QString(item.m_chSuffix);
        m_pTable->AddCat(strStub, m_tableMasks[k]);
    }
    if (!m_pTable->IsEmpty()) {
        rtf << "\\par\\pard\\plain " << Style(0);
        m_pTable->PutRTF(rtf);
        rtf << "\\pard\\plain ";
    }
    m_pTable.reset();
    // The next question starts with an empty paragraph, separating it from the table.
    m_bFirstPara = true;
}

void CPaperQxBuilder::WriteData(UINT nRow, CDataItems& data)
{
    // Inside a table the element becomes a grid column or row as well as being written as a
    // question.
    const bool bInTable = m_pTable && nRow > m_nTableRow && nRow <= m_nTableLast;
    if (!AppliesToMode(nRow, QLatin1Char(' ')))
        return;
    const CVarItems* pVarItems = m_doc.GetDictionary().GetVar(m_walk.VarIndex(nRow, 0));
    if (!pVarItems)
        return;
    QString strNumber = QuestionNumber(nRow);
    if (bInTable) {
        bool bAny = false;
        // The bit index advances only for elements added to the grid, so mask bit k matches the
        // k-th AddElem. From the 33rd element on, the bit is 0.
        const DWORD dwBit = m_nTableBit < 32 ? DWORD(1) << m_nTableBit : 0;
        for (qsizetype k = 0; k < m_strTableLetters.size(); ++k) {
            if (AppliesToMode(nRow, m_strTableLetters.at(k))) {
                m_tableMasks[static_cast<size_t>(k)] |= dwBit;
                bAny = true;
            }
        }
        if (!bAny)
            return;
        ++m_nTableBit;
        strNumber.remove(QLatin1String("&C"));
        m_pTable->AddElem(strNumber, static_cast<int>(pVarItems->m_nWidth));
    }
    CRichStdioFile& rtf = *m_pRtf;
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    // In interviewer mode a card note is printed only when the card differs from the previous
    // question's.
    if (data.m_iRespType == RT_CARD && m_nMode == MODE_INTERVIEWER && data.m_strCard != m_strPrevCard)
        rtf << "\\pard\\plain " << Style(3) << QxRich(Std(50) + QLatin1Char(' ') + data.m_strCard)
            << "\n\\par ";

    QString strNote;
    // A note is added when one of the first two modes is switched off for this element.
    if (data.m_appl.m_arrModes[0] == 0)
        strNote = QStringLiteral("(") + Std(54) + QStringLiteral(")  ");
    else if (data.m_appl.m_arrModes[1] == 0)
        strNote = QStringLiteral("(") + Std(53) + QStringLiteral(")  ");

    CQxQues q;
    q.m_dwFlags = data.m_dwStyle;
    // In self-completion with codes hidden, labels are circled instead of codes being shown.
    if (m_nMode == MODE_SELF && m_opt.bHideCodes)
        q.m_dwFlags |= qx::CIRCLE_LABELS;
    q.m_bSuffix = !data.m_strSuffix.trimmed().isEmpty();
    q.m_nDigits = static_cast<int>(pVarItems->m_nWidth);
    q.m_nDefault = ElementTarget(nRow, data.m_iBranchMode, data.m_nBranchCount, data.m_strMarker);
    QString strText = Substituted(LangText(data.m_arrLCIDs, data.m_arrTexts));
    // FillRows may append an answer note to the text, so probes are added after that note.
    FillRows(nRow, data, q, strText);
    const QString strProbe = LangText(data.m_arrLCIDs, data.m_arrProbes);
    if (data.m_iProbesPrinted != 0 && !PlainText(strProbe, m_nCharSet).trimmed().isEmpty())
        strText += QStringLiteral("  (") + Substituted(strProbe) + QLatin1Char(')');
    const QString strLead = QxRich(strNumber) + (bInTable ? QStringLiteral(".  ") : QStringLiteral(".\\tab "))
        + QxRich(strNote);
    q.m_strText = (m_bFirstPara ? QStringLiteral("\\par ") : QString()) + strLead + strText;
    // The plain copy is wrapped as a minimal RTF document so PlainText can parse it. Layouts
    // measure it to decide whether rows fit beside the question.
    q.m_strPlain = PlainText(QStringLiteral("{\\rtf1 ") + strLead + strText + u'}', m_nCharSet);
    m_bFirstPara = false;
    if (!q.m_resps.empty())
        q.m_resps.back().m_dwFlags |= qx::LAST_ROW;
    // Each row's instruction is its routing sentence. It is empty when the row goes where the
    // question goes by default.
    for (CQxResp& r : q.m_resps)
        r.m_strInstruction = BranchText(r.m_nTarget, q.m_nDefault);
    q.SetStyles(m_styles[0].get(), m_styles[2].get(), m_styles[3].get(), m_page.W, m_nQ, m_dwLCID);
    q.SetDirection(m_bRightToLeft);
    const auto* pPattern = dynamic_cast<const CRespPatternItems*>(&resp);
    // SetBox runs after the rows exist and before GetTabs, which measures codes on the box.
    q.SetBox(m_locale, pPattern ? pPattern->m_strCustom : QString());
    q.GetTabs();
    q.PutRTF(rtf);
    // Any branch mode other than going to the next element adds the question's routing sentence
    // after it.
    if (data.m_iBranchMode != BRANCH_NEXT)
        rtf << "\\pard\\plain " << Style(1) << Style(3) << QxRich(BranchText(q.m_nDefault, NO_DEFAULT))
            << ".\n\\par ";
    m_strPrevCard = data.m_iRespType == RT_CARD ? data.m_strCard : QString();
}

// True only when this row and the one before are both card questions naming the same non-empty
// card. The first row and rows past the end give false.
bool CPaperQxBuilder::SharesPreviousCard(UINT nRow) const
{
    if (nRow == 0 || nRow >= m_walk.EndRow())
        return false;
    const auto* pThis = dynamic_cast<const CDataItems*>(m_walk.Items(nRow));
    const auto* pPrev = dynamic_cast<const CDataItems*>(m_walk.Items(nRow - 1));
    return pThis && pPrev && pThis->m_iRespType == RT_CARD && pPrev->m_iRespType == RT_CARD
        && !pThis->m_strCard.isEmpty() && pThis->m_strCard == pPrev->m_strCard;
}

// Adds the answer rows for the response type and may adjust the question's flags, digits and text.
void CPaperQxBuilder::FillRows(UINT nRow, CDataItems& data, CQxQues& q, QString& strText)
{
    const CRespItems& resp = std::as_const(data).GetResponseItems();
    const int iClass = ResponseClassFor(data.m_iRespType, data.m_iCardKind);
    const DWORD dwStyle = q.m_dwFlags;
    const UINT nDef = q.m_nDefault;
    const bool bWriting = (dwStyle & qx::WRITE_VALUE) != 0;
    // The code list is shown when asked for, or whenever the answer is not written as a value.
    const bool bList = (dwStyle & qx::SHOW_LIST) != 0 || !bWriting;
    const CVarItems* pVarItems = m_doc.GetDictionary().GetVar(m_walk.VarIndex(nRow, 0));
    CVekVar var;
    pVarItems->CopyTo(&var);
    data.SetVarMgmt(&var, &m_doc.GetOptions(), m_doc.GetTranslations(), m_nCharSet);
    // Adds a row for each allowed special code. Specials with the default branch are left out
    // unless specials are listed. A "no" branch takes the first target and a "yes" branch the
    // second. Special rows never carry a write-in or check box.
    const auto specials = [&](UINT nAsFirst, UINT nAsSecond, const QString& strAfter) {
        for (int k = 0; k < SPECIAL_COUNT; ++k) {
            const CSpecialCode& s = resp.m_arrSpecial[static_cast<size_t>(k)];
            if (s.iAllowed == 0
                || ((dwStyle & qx::SPECIAL_IN_LIST) == 0 && s.iBranch == SPECIAL_BRANCH_DEFAULT))
                continue;
            const UINT nTarget = s.iBranch == SPECIAL_BRANCH_NO ? nAsFirst
                : s.iBranch == SPECIAL_BRANCH_YES               ? nAsSecond
                                                                : nDef;
            const QString strAfterCircled = (q.m_dwFlags & qx::CIRCLE_LABELS) ? QString() : strAfter;
            q.AddResp(q.m_dwFlags & ~(qx::WRITE_IN | qx::CHECK_BOX), s.lCode,
                Std(17 + static_cast<UINT>(k)) + strAfterCircled, nTarget);
        }
    };
    // Adds the variable's codes with their labels. The don't-know, refused and not-applicable
    // entries are skipped and come only through specials. Code 0 takes the zero target.
    const auto ordinaryCodes = [&](UINT nZeroTarget) {
        for (size_t i = 0; i < var.m_Codes.size() && i < var.m_Labels.size(); ++i) {
            const int n = static_cast<int>(i);
            if (n == var.m_indexDK || n == var.m_indexRef || n == var.m_indexNA)
                continue;
            q.AddResp(q.m_dwFlags, static_cast<LONG>(var.m_Codes[i]), var.m_Labels[i],
                var.m_Codes[i] == 0 ? nZeroTarget : nDef);
        }
    };
    const auto itemText = [](const CCheckItem& item, const CArrLCIDs& langs) {
        const int i = langs.GetCurrentIndex();
        return i >= 0 && static_cast<size_t>(i) < item.m_arrLang.size()
            ? item.m_arrLang[static_cast<size_t>(i)].strDescription
            : QString();
    };
    switch (iClass) {
    case RT_YESNO: {
        const auto& yn = static_cast<const CRespYesNoItems&>(resp);
        const UINT nYes = Target(nRow, yn.m_branchYes, nDef);
        const UINT nNo = Target(nRow, yn.m_branchNo, nDef);
        const int iLang = yn.m_arrLCIDs.GetCurrentIndex();
        QString strYes = Std(1);
        QString strNo = Std(2);
        if (iLang >= 0 && static_cast<size_t>(iLang) < yn.m_arrTexts.size()) {
            const QString y = PlainText(yn.m_arrTexts[static_cast<size_t>(iLang)][0], m_nCharSet).trimmed();
            const QString n = PlainText(yn.m_arrTexts[static_cast<size_t>(iLang)][1], m_nCharSet).trimmed();
            strYes = y.isEmpty() ? strYes : y;
            strNo = n.isEmpty() ? strNo : n;
        }
        q.AddResp(q.m_dwFlags, static_cast<LONG>(yn.m_nYes), strYes, nYes);
        // Only the yes row may keep the write-in flag, so the box is shown once.
        q.AddResp(q.m_dwFlags & ~qx::WRITE_IN, static_cast<LONG>(yn.m_nNo), strNo, nNo);
        // Specials with a "no" branch go where No goes, and those with a "yes" branch go where Yes
        // goes.
        specials(nNo, nYes, QString());
        break;
    }
    case RT_GENDER:
        ordinaryCodes(nDef);
        // As with yes and no, only the first row may keep the write-in flag.
        for (size_t i = 1; i < q.m_resps.size(); ++i)
            q.m_resps[i].m_dwFlags &= ~qx::WRITE_IN;
        specials(nDef, nDef, QString());
        break;
    case RT_PICKONE: {
        const auto* pPick = dynamic_cast<const CRespPickOneItems*>(&resp);
        const UINT nZero = pPick ? Target(nRow, pPick->m_branchZero, nDef) : nDef;
        strText += QStringLiteral("  (") + QxRich(Std(55)) + QLatin1Char(')');
        if (bWriting)
            q.m_dwFlags |= qx::WRITE_IN;
        // A written answer gets one write-in row. When code 0 branches elsewhere, a codeless row
        // names that route.
        if (!bList) {
            q.AddResp(q.m_dwFlags | qx::WRITE_IN, 0, QString(), nDef);
            if (nZero != nDef)
                q.AddResp((q.m_dwFlags | qx::NO_CODE) & ~qx::WRITE_IN, 0,
                    Std(36) + QLatin1Char(' ') + Std(39), nZero);
        } else {
            ordinaryCodes(nZero);
        }
        specials(nZero, nZero, QString());
        break;
    }
    case RT_CHECK: {
        const auto& check = static_cast<const CRespCheckItems&>(resp);
        strText += QStringLiteral("  (") + QxRich(Std(56)) + QLatin1Char(')');
        q.m_dwFlags |= qx::CHECK_BOX;
        for (const CCheckItem& item : check.m_arrItems)
            q.AddResp(q.m_dwFlags, 0,
                StripSpeechMarkup(PlainText(itemText(item, check.m_arrLCIDs), m_nCharSet)), nDef);
        // A special answer with a branch choice goes where none checked goes.
        const UINT nNone = Target(nRow, check.m_branchNone, nDef);
        specials(nNone, nNone, QString());
        break;
    }
    case RT_RANK: {
        const auto& rank = static_cast<const CRespRankItems&>(resp);
        q.m_dwFlags |= qx::WRITE_IN;
        // Ranks of more than nine items need two digits; for example, 12 items give 2.
        q.m_nDigits = rank.m_arrItems.size() > 9 ? 2 : 1;
        for (const CCheckItem& item : rank.m_arrItems)
            q.AddResp(q.m_dwFlags, 0,
                StripSpeechMarkup(PlainText(itemText(item, rank.m_arrLCIDs), m_nCharSet)), nDef);
        if (dwStyle & qx::SPECIAL_IN_LIST)
            specials(nDef, nDef, QString());
        break;
    }
    case RT_DATE: {
        const auto& date = static_cast<const CRespDateItems&>(resp);
        q.m_dwFlags |= qx::KIND_DATE | qx::WRITE_IN;
        // The date detail bits are rebuilt from the item. Two-digit years omit DETAIL_1. Two
        // components drop the month and day, and one component drops the day, as SetBox does.
        q.m_dwFlags &= ~(qx::DETAIL_1 | qx::DETAIL_2 | qx::DETAIL_3);
        const bool bTwoDigits = date.m_iYearFormat == 1 || date.m_iYearFormat == 2;
        if (!bTwoDigits)
            q.m_dwFlags |= qx::DETAIL_1;
        if (date.m_iComponents == 2)
            q.m_dwFlags |= qx::DETAIL_2;
        else if (date.m_iComponents == 1)
            q.m_dwFlags |= qx::DETAIL_3;
        // Each label part repeats the lowered first letter of a standard word. For example, a year
        // word starting with 'Y' gives "yyyy" for a four-digit year.
        const auto letters
            = [](const QString& w, int n) { return w.isEmpty() ? QString() : QString(n, w.at(0).toLower()); };
        const QString strYear = letters(Std(5), bTwoDigits ? 2 : 4);
        const QString strMonth = date.m_iComponents == 2 ? QString() : letters(Std(6), 2);
        const QString strDay = date.m_iComponents != 0 ? QString() : letters(Std(7), 2);
        QStringList parts = m_locale.bYearFirst ? QStringList { strYear, strMonth, strDay }
            : m_locale.bDayFirst                ? QStringList { strDay, strMonth, strYear }
                                                : QStringList { strMonth, strDay, strYear };
        parts.removeAll(QString());
        q.AddResp(
            q.m_dwFlags, 0, parts.join(QLatin1Char(' ') + m_locale.strDateSep + QLatin1Char(' ')), nDef);
        if (dwStyle & qx::SPECIAL_IN_LIST)
            specials(nDef, nDef, QStringLiteral(" (") + Std(5) + QLatin1Char(')'));
        break;
    }
    case RT_TIME: {
        const auto& time = static_cast<const CRespTimeItems&>(resp);
        q.m_dwFlags |= qx::KIND_TIME | qx::WRITE_IN;
        q.m_dwFlags &= ~(qx::DETAIL_1 | qx::DETAIL_2 | qx::DETAIL_3);
        if (time.m_iHourFormat == 1)
            q.m_dwFlags |= qx::DETAIL_1;
        if (time.m_iComponents == 2)
            q.m_dwFlags |= qx::DETAIL_2;
        else if (time.m_iComponents == 1)
            q.m_dwFlags |= qx::DETAIL_3;
        const auto letters
            = [](const QString& w) { return w.isEmpty() ? QString() : QString(2, w.at(0).toLower()); };
        QStringList parts { letters(Std(11)) };
        if (time.m_iComponents != 2) {
            parts << letters(Std(12));
            if (time.m_iComponents == 0)
                parts << letters(Std(13));
        }
        QString strLabel = parts.join(QLatin1Char(' ') + m_locale.strTimeSep + QLatin1Char(' '));
        // The 12-hour clock names the two answers for the extra one-cell box that SetBox adds.
        if (time.m_iHourFormat == 1) {
            const QLocale locale = platform::locale::ToQLocale(m_dwLCID);
            strLabel += QStringLiteral("   [ 1=") + locale.amText() + m_locale.strTimeSep
                + QStringLiteral(" 2=") + locale.pmText() + QStringLiteral(" ]");
        }
        q.AddResp(q.m_dwFlags, 0, strLabel, nDef);
        if (dwStyle & qx::SPECIAL_IN_LIST)
            specials(nDef, nDef, QStringLiteral(" (") + Std(11) + QLatin1Char(')'));
        break;
    }
    case RT_SPAN: {
        const auto& span = static_cast<const CRespSpanItems&>(resp);
        q.m_dwFlags |= qx::KIND_SPAN | qx::WRITE_IN;
        q.m_nDigits = static_cast<int>(std::max(span.m_nDigits, 1u));
        static const UINT units[] = { 8, 9, 10, 14, 15, 16 };
        static const UINT byUnit[] = { 8, 9, 57, 10, 14, 15, 16 };
        bool bAny = false;
        for (size_t i = 0; i < span.m_arrComponents.size(); ++i) {
            if (span.m_arrComponents[i] == 0)
                continue;
            // Component 2 with weeks gets an extra row before it.
            if (i == 2 && span.m_iWeeks != 0)
                q.AddResp(q.m_dwFlags, 0, Std(57).toUpper(), nDef);
            q.AddResp(q.m_dwFlags, 0, Std(units[i]).toUpper(), nDef);
            bAny = true;
        }
        // With no components chosen, the single row uses the span's unit. The unit is clamped to
        // the seven entries of byUnit.
        if (!bAny)
            q.AddResp(q.m_dwFlags, 0, Std(byUnit[std::clamp(span.m_iUnit, 0, 6)]).toUpper(), nDef);
        if (dwStyle & qx::SPECIAL_IN_LIST)
            specials(nDef, nDef,
                QStringLiteral(" (") + Std(byUnit[std::clamp(span.m_iUnit, 0, 6)]) + QLatin1Char(')'));
        break;
    }
    case RT_MONEY:
    case RT_NUMBER: {
        const auto& number = static_cast<const CRespNumberItems&>(resp);
        q.m_dwFlags |= qx::WRITE_IN | (iClass == RT_MONEY ? qx::KIND_MONEY : 0);
        q.m_nDecimals = static_cast<int>(number.m_nDecimals);
        // Width includes the decimals and the point. For example, width 8 with 2 decimals leaves 5
        // integer digits, and never less than 1.
        q.m_nDigits = std::max(q.m_nDigits - (q.m_nDecimals > 0 ? q.m_nDecimals + 1 : 0), 1);
        const QString strTag
            = StripSpeechMarkup(PlainText(LangText(number.m_arrLCIDs, number.m_arrTags), m_nCharSet));
        q.AddResp(q.m_dwFlags, 0, strTag, nDef);
        const UINT nZero = Target(nRow, number.m_branchZero, nDef);
        if (nZero != nDef)
            q.AddResp(q.m_dwFlags & ~qx::WRITE_IN, 0, Std(40), nZero);
        // A special answer branching as the zero row goes where that row goes.
        specials(nZero, nDef, QString());
        break;
    }
    case RT_SCALE: {
        const auto& scale = static_cast<const CRespScaleItems&>(resp);
        q.m_dwFlags |= qx::KIND_SCALE;
        q.m_dwFlags &= ~(qx::DETAIL_1 | qx::DETAIL_2 | qx::DETAIL_3);
        const bool bAnySpecial = std::any_of(resp.m_arrSpecial.begin(), resp.m_arrSpecial.end(),
            [](const CSpecialCode& s) { return s.iAllowed != 0; });
        // Special codes need rows of their own, so the scale is laid out vertically.
        if (bAnySpecial)
            q.m_dwFlags &= ~qx::HORIZONTAL;
        // A scale sharing the previous card is marked DETAIL_2. The last scale of that run is also
        // marked DETAIL_3, which ScaleRTF uses for headers and page keeping.
        if (SharesPreviousCard(nRow)) {
            q.m_dwFlags |= qx::DETAIL_2;
            if (!SharesPreviousCard(nRow + 1))
                q.m_dwFlags |= qx::DETAIL_3;
        }
        if (bWriting && !(dwStyle & qx::SHOW_LIST)) {
            q.AddResp(q.m_dwFlags | qx::WRITE_IN, 0, QString(), nDef);
        } else {
            const int iLang = scale.m_arrLCIDs.GetCurrentIndex();
            std::map<int, QString> labels;
            int nFirst = 0;
            int nLast = -1;
            for (const CRespScaleItems::Point& p : scale.m_arrPoints) {
                const QString str = iLang >= 0 && static_cast<size_t>(iLang) < p.arrLabels.size()
                    ? StripSpeechMarkup(PlainText(p.arrLabels[static_cast<size_t>(iLang)], m_nCharSet))
                          .trimmed()
                    : QString();
                labels[p.iValue] = str;
                // Every value from lowest to highest becomes a row, with unlabeled values left
                // blank. For example, points 1, 2 and 5 give rows 1 to 5, with 3 and 4 unlabeled.
                // Circled layouts skip the unlabeled ones.
                nFirst = nLast < nFirst ? p.iValue : std::min(nFirst, p.iValue);
                nLast = std::max(nLast, p.iValue);
            }
            for (int v = nFirst; v <= nLast; ++v) {
                const auto it = labels.find(v);
                if ((q.m_dwFlags & qx::CIRCLE_LABELS) && it == labels.end())
                    continue;
                q.AddResp(q.m_dwFlags, v, it == labels.end() ? QString() : it->second, nDef);
            }
        }
        if (dwStyle & qx::SPECIAL_IN_LIST)
            specials(nDef, nDef, QString());
        break;
    }
    case RT_TEXT: {
        const auto& text = static_cast<const CRespTextItems&>(resp);
        q.m_dwFlags |= qx::WRITE_IN | qx::UNDERSCORES;
        // A long answer is a line to write on, not one cell per character.
        q.m_nDigits = static_cast<int>(std::clamp(text.m_nWidth, 1u, 20u));
        q.AddResp(q.m_dwFlags | qx::LAST_ROW, 0, QString(), nDef);
        const UINT nBlank = Target(nRow, text.m_branchBlank, nDef);
        if (nBlank != nDef)
            q.AddResp(
                (q.m_dwFlags | qx::NO_CODE) & ~qx::WRITE_IN, 0, Std(36) + QLatin1Char(' ') + Std(39), nBlank);
        break;
    }
    case RT_PATTERN: {
        const auto& pattern = static_cast<const CRespPatternItems&>(resp);
        q.m_dwFlags |= qx::WRITE_IN;
        if (!pattern.m_strCustom.isEmpty()) {
            q.m_dwFlags |= qx::KIND_PATTERN;
            // The row's code is the pattern length. GetCode prints pattern codes with 2 or 3
            // digits.
            q.AddResp(q.m_dwFlags, pattern.m_strCustom.size(), pattern.m_strCustom, nDef);
        } else {
            q.AddResp(q.m_dwFlags, 0, QString(), nDef);
        }
        if (dwStyle & qx::SPECIAL_IN_LIST)
            specials(nDef, nDef, QString());
        break;
    }
    default:
        break;
    }
}

void CPaperQxBuilder::WriteInfo(UINT nRow)
{
    if (!AppliesToMode(nRow, QLatin1Char(' ')))
        return;
    const auto& info = static_cast<const CInfoItems&>(*m_walk.Items(nRow));
    // Text meant only for the interviewer is printed only in interviewer mode. There, text read to
    // the respondent gets a leading marker in the instruction style.
    const bool bToRespondent = info.m_iToWhom != 0;
    if (!bToRespondent && m_nMode != MODE_INTERVIEWER)
        return;
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\pard\\plain " << Style(1) << (m_bFirstPara ? "\\par " : "");
    m_bFirstPara = false;
    if (bToRespondent && m_nMode == MODE_INTERVIEWER)
        rtf << "{" << Style(3) << QxRich(Std(31)) << "}  ";
    rtf << Substituted(LangText(info.m_arrLCIDs, info.m_arrTexts)) << "\n\\par ";
}

// Prints a routing instruction. With a condition, it becomes a condition frame, the separator, and
// the routing sentence lowered to continue it.
void CPaperQxBuilder::WriteSkip(UINT nRow)
{
    const auto& skip = static_cast<const CSkipItems&>(*m_walk.Items(nRow));
    const UINT nTarget = ElementTarget(nRow, skip.m_iBranchMode, skip.m_nBranchCount, skip.m_strMarker);
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\pard\\plain " << Style(1) << Style(3);
    QString strSentence = BranchText(nTarget, NO_DEFAULT);
    if (!skip.m_exprCondition.m_Tokens.isEmpty()) {
        rtf << QxRich(Std(36)) << " " << Condition(skip.m_exprCondition) << QxRich(QString(m_chListSep))
            << " " << QxRich(Std(37)) << " ";
        strSentence = Lowered(strSentence);
    }
    rtf << QxRich(strSentence) << ".\n\\par ";
}

// Prints the instruction for an edit. An optional condition frame comes first, then an optional
// message, then routing that depends on the action number.
void CPaperQxBuilder::WriteEdit(UINT nRow)
{
    const auto& edit = static_cast<const CEditItems&>(*m_walk.Items(nRow));
    const int iAction = edit.m_iBranchMode;
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\pard\\plain " << Style(1) << Style(3);
    // Without a condition there is no "If ... then": as for a skip, the
    // instruction starts with the message or with the routing sentence as written.
    const bool bCondition = !edit.m_exprCondition.m_Tokens.isEmpty();
    if (bCondition)
        rtf << QxRich(Std(36)) << " " << Condition(edit.m_exprCondition) << " " << QxRich(Std(37)) << " ";
    // The sentence is lowered only when it continues a condition.
    const auto lowered = [&](const QString& str) { return bCondition ? Lowered(str) : str; };
    bool bMessage = false;
    const QString strMessage = LangText(edit.m_arrLCIDs, edit.m_arrMessages);
    if (edit.m_iNoMessage == 0 && !PlainText(strMessage, m_nCharSet).trimmed().isEmpty()) {
        if (m_nMode == MODE_INTERVIEWER)
            rtf << QxRich(Std(31)) << " \"" << Substituted(strMessage) << "\"";
        else
            rtf << Substituted(strMessage);
        rtf << Style(3);
        bMessage = true;
    }
    // A space separates the condition or message from a routing sentence for actions other than 0
    // and 6. Action 6 adds its own space below.
    if (iAction != 0 && iAction != 6 && (bCondition || bMessage))
        rtf << " ";
    // A skip goes on to the next element when its condition holds, and a link
    // returns there: say so before the branch taken when it does not hold.
    if (iAction == 1 || iAction == 2 || iAction == 6) {
        if (iAction == 6 && bMessage)
            rtf << " ";
        const QString strNext = BranchText(nRow + 1, NO_DEFAULT);
        rtf << QxRich(bCondition || bMessage ? Lowered(strNext) : strNext);
    }
    // Action 4 with the LASTQUES marker prints a fixed routing sentence naming that marker and
    // ends the paragraph early.
    if (iAction == 4
        && edit.m_strMarker.trimmed().compare(QLatin1String("LASTQUES"), Qt::CaseInsensitive) == 0) {
        if (bMessage)
            rtf << QxRich(Std(48)) << " ";
        rtf << QxRich(bMessage ? Lowered(Std(32) + QStringLiteral(" LASTQUES"))
                               : lowered(Std(32) + QStringLiteral(" LASTQUES")))
            << ".\n\\par ";
        return;
    }
    UINT nTarget = 0;
    bool bTarget = true;
    // Action 1 counts forward, 3 counts back, and 2 and 4 follow the marker. Other actions name no
    // target.
    switch (iAction) {
    case 1:
        nTarget = BranchQx(nRow, static_cast<int>(edit.m_nBranchCount));
        break;
    case 2:
    case 4:
        nTarget = ElementTarget(nRow, BRANCH_MARKER, 0, edit.m_strMarker);
        break;
    case 3:
        nTarget = BranchQx(nRow, -static_cast<int>(edit.m_nBranchCount));
        break;
    default:
        bTarget = false;
        break;
    }
    // Actions 1 and 2 first said where the condition's holding leads. A new paragraph then starts
    // the sentence for the other case.
    if (iAction == 1 || iAction == 2)
        rtf << "\n\\par " << QxRich(Std(36)) << " " << QxRich(Std(38)) << QxRich(QString(m_chListSep)) << " "
            << QxRich(Std(37));
    if (bTarget && iAction >= 1 && iAction <= 4) {
        if (bMessage && (iAction == 3 || iAction == 4))
            rtf << QxRich(Std(48));
        // The target sentence keeps its capital only when it begins the instruction, with no
        // condition and no message, for actions 3 and 4.
        const bool bFirst = !bCondition && !bMessage && iAction > 2;
        rtf << (bFirst ? "" : " ")
            << QxRich(bFirst ? BranchText(nTarget, NO_DEFAULT) : Lowered(BranchText(nTarget, NO_DEFAULT)));
    } else if (iAction == 5) {
        if (bMessage)
            rtf << QxRich(Std(48)) << " ";
        const QString strEnd = QStringLiteral("%1 %2").arg(Std(32), Std(34));
        rtf << QxRich(bMessage ? Lowered(strEnd) : lowered(strEnd));
    }
    rtf << ".\n\\par ";
}

// Sections with an empty heading are not printed. A page break starts a section with its own
// header showing the file title and the heading. Otherwise the new section continues without a
// break.
void CPaperQxBuilder::WriteSection(UINT nRow)
{
    if (!AppliesToMode(nRow, QLatin1Char(' ')))
        return;
    const auto& sect = static_cast<const CSectItems&>(*m_walk.Items(nRow));
    const QString strHeading = PlainText(LangText(sect.m_arrLCIDs, sect.m_arrHeadings), m_nCharSet).trimmed();
    if (strHeading.isEmpty())
        return;
    CRichStdioFile& rtf = *m_pRtf;
    rtf << "\\sect \\sectd ";
    if (sect.m_iPageBreak != 0)
        rtf << "{\\header\\pard\\plain\\s1\\sa240\\sb0\\f0\\fs20\\tqr\\tx" << N(m_page.W) << "\\ql\\i "
            << QxRich(m_doc.GetFileTitle()) << "\\tab " << QxRich(strHeading) << " \\par }\n";
    else
        rtf << "\\sbknone \\par ";
    rtf << "\\pard\\plain\\keep\\keepn\\s2\\sa240\\sb0\\qc\\fs24 " << QxRich(strHeading) << "\\par\n";
}

// Prints assignments only in interviewer mode. The name comes from the dictionary when the
// variable is there, otherwise from the element in upper case.
void CPaperQxBuilder::WriteAuto(UINT nRow)
{
    if (m_nMode != MODE_INTERVIEWER)
        return;
    const auto& a = static_cast<const CAutoItems&>(*m_walk.Items(nRow));
    const CVarItems* pVar = m_doc.GetDictionary().GetVar(m_walk.VarIndex(nRow, 0));
    const QString strName = pVar ? pVar->m_strName : a.m_strVarName.trimmed().toUpper();
    CRichStdioFile& rtf = *m_pRtf;
    if (a.m_iAutoKind == 6) {
        QString str = PlainText(LangText(a.m_arrLCIDs, a.m_arrStrings), m_nCharSet);
        // Surrounding quotes of a string value are removed before it is printed.
        if (str.size() >= 2 && str.startsWith(u'"') && str.endsWith(u'"'))
            str = str.mid(1, str.size() - 2);
        rtf << "\\pard\\plain " << Style(1) << Style(3) << " " << QxRich(strName) << " = {\\b0\\i0 "
            << QxRich(str) << "}\n\\par ";
    } else if (a.m_iAutoKind == 7 || a.m_iAutoKind == 8) {
        rtf << "\\pard\\plain " << Style(1) << Style(3) << " " << QxRich(strName) << " = ";
        rtf << "\\pard\\plain " << Style(1) << Style(3) << Condition(a.m_exprCalc) << "\n\\par ";
    }
}
