// The value-label collector: lists per variable, shared format names, SAS naming rules and the CSV and XML
// writers.
#include "common/LabelHandler.h"

#include "common/TextPrep.h"
#include "common/UnicodeTextFile.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/VersionText.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>

namespace {

// Built once, on the first call, as a function-local static. The lookup is case-sensitive, so only
// upper-case spellings of these names count as reserved.
const QSet<QString>& ReservedNumeric()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* p : { "D", "E", "Z", "IB", "PD", "PK", "RB", "ZD", "DAY", "IBR", "MRB", "PIB", "QTR",
                 "SSN", "TOD", "YEN", "YYQ", "HEX", "BEST", "DATE", "HHMM", "HOUR", "IEEE", "MMSS", "MMYY",
                 "NUMX", "PIBR", "QTRR", "TIME", "VMSZ", "WORD", "YEAR", "YYMM", "YYQR", "BESTD", "COMMA",
                 "FLOAT", "FRACT", "MONTH", "MONYY", "NENGO", "ROMAN", "VAXRB", "WEEKU", "WEEKV", "WEEKW",
                 "WORDF", "WORDS", "YYMON", "BINARY", "OCTAL", "ODDSR", "VMSZN", "COMMAX", "DDMMYY", "DOLLAR",
                 "DTDATE", "DTYEAR", "DTYYQC", "JULDAY", "JULIAN", "MINGUO", "MMDDYY", "PDJULG", "PDJULI",
                 "PVALUE", "S370FF", "YYMMDD", "B8601DA", "B8601DN", "B8601DT", "B8601DZ", "B8601LZ",
                 "B8601TM", "B8601TZ", "E8601DA", "E8601DN", "E8601DT", "E8601DZ", "E8601LZ", "E8601TM",
                 "E8601TZ", "DTMONYY", "DOLLARX", "DOWNAME", "EURDFDD", "EURDFDE", "EURDFDN", "EURDFDT",
                 "EURDFMN", "EURDFMY", "EURFWDX", "MONNAME", "PERCENT", "S370FIB", "S370FPD", "S370FBU",
                 "S370FRB", "S370FZD", "S370PIB", "WEEKDAY", "B8601DX", "B8601LX", "B8601TX", "E8601DX",
                 "E8601LX", "E8601TX", "MDYAMPM", "DATEAMPM", "DATETIME", "DTWKDATX", "EURDFDWN", "EURDFWKX",
                 "NEGPAREN", "PERCENTN", "S370FIBU", "S370FPDU", "S370FPIB", "S370FZDL", "S370FZDS",
                 "S370FZDT", "S370FZDU", "TIMEAMPM", "WEEKDATE", "WEEKDATX", "WORDDATE", "WORDDATX" })
            s.insert(QString::fromLatin1(p));
        return s;
    }();
    return names;
}

// The same kind of set for character formats; every entry begins with '$', as the names
// ConvertNameForSAS builds for text variables do.
const QSet<QString>& ReservedText()
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char* p : { "$ASCII", "$BASE64", "$BINARY", "$CHAR", "$EBCDIC", "$HEX", "$MSGCASE",
                 "$N8601B", "$N8601BA", "$N8601E", "$N8601EA", "$N8601EH", "$N8601EX", "$N8601H", "$N8601X",
                 "$OCTAL", "$QUOTE", "$REVERJ", "$REVERS", "$UPCASE", "$VARYING" })
            s.insert(QString::fromLatin1(p));
        return s;
    }();
    return names;
}

// Values of CVekVar::m_nAutoKind that change the order or selection of labels in AddCodeValues.
constexpr int RESP_PICK_ONE = 3;
constexpr int RESP_CHECK_ALL = 4;
constexpr int RESP_RANKING = 13;

QString Start(const QString& strTag)
{
    return u'<' + strTag + u'>';
}

QString End(const QString& strTag)
{
    return QStringLiteral("</") + strTag + u'>';
}

} // namespace

// One entry per UTF-16 unit: "Ab" gives {'a','b'}. For a surrogate pair, the high unit is pushed
// as itself, and the low unit is replaced by the pair's folded code point. last is updated on
// every unit, so two low surrogates in a row are never combined.
std::u32string CaseInsensitiveKey(const QString& str)
{
    std::u32string key;
    key.reserve(static_cast<std::size_t>(str.size()));
    char16_t last = 0;
    for (const QChar qch : str) {
        const char16_t ch = qch.unicode();
        char32_t ucs4 = ch;
        if (QChar::isLowSurrogate(ch) && QChar::isHighSurrogate(last))
            ucs4 = QChar::surrogateToUcs4(last, ch);
        last = ch;
        key.push_back(QChar::toCaseFolded(ucs4));
    }
    return key;
}

// The two comparison signs become two characters each ("&lt;=" and "&gt;="), so the result can be
// longer than the reserved size.
QString CPrepareXML::EscapeSpecialChars(const QString& strText)
{
    QString str;
    str.reserve(strText.size());
    for (const QChar ch : strText) {
        switch (ch.unicode()) {
        case u'<':
            str += QStringLiteral("&lt;");
            break;
        case u'>':
            str += QStringLiteral("&gt;");
            break;
        case u'"':
            str += QStringLiteral("&quot;");
            break;
        case u'\'':
            str += QStringLiteral("&apos;");
            break;
        case u'&':
            str += QStringLiteral("&amp;");
            break;
        case 0x2264:
            str += QStringLiteral("&lt;=");
            break;
        case 0x2265:
            str += QStringLiteral("&gt;=");
            break;
        default:
            str += ch;
            break;
        }
    }
    return str;
}

void CLabelList::AddValueLabel(UINT nValue, const QString& strLabel)
{
    m_Values.push_back(nValue);
    m_Labels.push_back(strLabel);
}

bool CLabelList::Matches(const CLabelList& other) const
{
    return m_bCharacter == other.m_bCharacter && m_Values == other.m_Values && m_Labels == other.m_Labels;
}

// Seeded with the kind and then chained over the values and the labels: the same fields Matches
// compares. Lists that match therefore always land in the same bucket.
std::size_t CLabelList::ContentHash() const
{
    std::size_t h = qHashRange(m_Values.begin(), m_Values.end(), m_bCharacter ? 1 : 0);
    return qHashRange(m_Labels.begin(), m_Labels.end(), h);
}

bool CLabelList::PutList(const QString& strFmtName, CExportFile& file) const
{
    for (std::size_t i = 0; i < m_Values.size(); ++i) {
        // Each value goes out through LONG, the signed form the header notes. The label is quoted
        // by CCommaSepFile::EscapeField, so commas inside it stay within one field.
        const QString str = strFmtName + u',' + QString::number(static_cast<LONG>(m_Values[i])) + u','
            + CCommaSepFile::EscapeField(m_Labels[i]) + QStringLiteral("\r\n");
        if (!file.WriteText(str))
            return false;
    }
    // The empty line after each list separates one format from the next.
    return file.WriteText(QStringLiteral("\r\n"));
}

bool CLabelList::PutListAsTags(const QString& strFmtName, CExportFile& file, const QString& strTop,
    const QString& strName, const QString& strValue, const QString& strLabel) const
{
    for (std::size_t i = 0; i < m_Values.size(); ++i) {
        // Each label is written as its own element, with the format name repeated inside it, and
        // the label text escaped for XML.
        const QString str = QStringLiteral("   ") + Start(strTop) + QStringLiteral("\r\n      ")
            + Start(strName) + strFmtName + End(strName) + QStringLiteral("\r\n      ") + Start(strValue)
            + QString::number(static_cast<LONG>(m_Values[i])) + End(strValue) + QStringLiteral("\r\n      ")
            + Start(strLabel) + CPrepareXML::EscapeSpecialChars(m_Labels[i]) + End(strLabel)
            + QStringLiteral("\r\n   ") + End(strTop) + QStringLiteral("\r\n");
        if (!file.WriteText(str))
            return false;
    }
    return true;
}

CLabelHandler::CLabelHandler(UINT nCharSet, bool bUseSasNames)
    : m_bUseSasNames(bUseSasNames)
    , m_nCharSet(nCharSet)
{
}

CLabelHandler::~CLabelHandler() = default;

void CLabelHandler::AddCodeValues(const CVekVar* pVar, bool bAddSkipCodes, int nSkipType)
{
    if (!pVar)
        return;
    const UINT nIndex = pVar->GetIndex();
    // Both per-index vectors grow together because SetFmtName indexes m_FmtNames and m_KeptAt by
    // the same nIndex.
    if (m_FmtNames.size() <= nIndex) {
        m_FmtNames.resize(nIndex + 1);
        m_KeptAt.resize(nIndex + 1);
    }
    // A list is marked character only when SAS names are in use. With plain names, text and
    // numeric variables with the same labels can therefore share a format.
    const bool bCharacter = m_bUseSasNames && (pVar->m_dwFlags & VARFLAG_TEXT) != 0;
    auto pList = std::make_unique<CLabelList>(nIndex, bCharacter);

    // Codes without a label, or labels without a code, are ignored. add() also drops indexes
    // outside the range, such as an unset special index of -1.
    const int nCodes = static_cast<int>(std::min(pVar->m_Codes.size(), pVar->m_Labels.size()));
    const auto add = [&](int i) {
        if (i >= 0 && i < nCodes)
            pList->AddValueLabel(pVar->m_Codes[static_cast<std::size_t>(i)],
                PlainText(pVar->m_Labels[static_cast<std::size_t>(i)], m_nCharSet));
    };
    const int nResp = static_cast<int>(pVar->m_nAutoKind);
    const bool bPart = pVar->m_iCombo >= 0;
    // Part of a combination of check-all answers: code 1 is listed first, then code 0, then the
    // rest. With codes {0,1} the list reads 1, 0.
    if (nResp == RESP_CHECK_ALL && bPart) {
        add(1);
        add(0);
        for (int i = 2; i < nCodes; ++i)
            add(i);
    } else if (nResp == RESP_PICK_ONE && nCodes > 1 && pVar->m_Codes[0] > pVar->m_Codes[1]) {
        int nLast = nCodes - 1;
        for (const int n : { pVar->m_indexDK, pVar->m_indexRef, pVar->m_indexNA })
            if (n >= 0)
                --nLast;
        for (int i = nLast; i >= 0; --i)
            add(i);
        for (int i = nLast + 1; i < nCodes; ++i)
            add(i);
    } else if ((nResp == RESP_CHECK_ALL || nResp == RESP_RANKING) && !bPart) {
        for (int i = 0; i < nCodes; ++i)
            if (i == pVar->m_indexDK || i == pVar->m_indexRef || i == pVar->m_indexNA)
                add(i);
    } else {
        for (int i = 0; i < nCodes; ++i)
            add(i);
    }

    // A skip code equal to the NA code is not added, so that value never carries two labels. Type
    // 2 adds the alternate skip only when it differs from the first skip code.
    if (bAddSkipCodes) {
        const bool bHasNA = pVar->m_indexNA >= 0 && pVar->m_indexNA < nCodes;
        const LONG lNA
            = bHasNA ? static_cast<LONG>(pVar->m_Codes[static_cast<std::size_t>(pVar->m_indexNA)]) : 0;
        const auto addSkip = [&](LONG lCode) {
            if (!(bHasNA && lCode == lNA))
                pList->AddValueLabel(static_cast<UINT>(lCode), m_strSkipLabel);
        };
        if (nSkipType == 0 || nSkipType == 2)
            addSkip(pVar->m_lSkip1);
        if (nSkipType == 1 || (nSkipType == 2 && pVar->m_lSkip2 != pVar->m_lSkip1))
            addSkip(pVar->m_lSkip2);
    }

    const UINT nCount = pList->GetCount();
    // An empty list, or one over MAX_LABELS (1001), leaves the variable with no format name. The
    // list is freed when pList goes out of scope.
    if (nCount == 0 || nCount > MAX_LABELS) {
        SetFmtName(nIndex, QString());
        return;
    }
    // operator[] creates an empty bucket for a new hash. Only lists in that bucket can match, and
    // Matches settles hash collisions.
    auto& bucket = m_Buckets[pList->ContentHash()];
    for (const auto& pKept : bucket) {
        if (pKept->Matches(*pList)) {
            // The variable takes the format name of the first retained list with the same content,
            // so identical lists are written once.
            SetFmtName(nIndex, GetLabelName(pKept->GetVarIndex()));
            return;
        }
    }
    // The name is chosen before this list is counted in m_TakenNames, so the taken-name checks in
    // ConvertNameForSAS never see the list's own name.
    SetFmtName(nIndex, m_bUseSasNames ? ConvertNameForSAS(pVar) : pVar->m_strName);
    ++m_KeptAt[nIndex];
    ++m_TakenNames[CaseInsensitiveKey(m_FmtNames[nIndex])];
    // m_Lists keeps a raw pointer. It stays valid while the bucket owns the list, because moving a
    // unique_ptr, even when the bucket vector reallocates, does not move the list itself.
    m_Lists.push_back(pList.get());
    bucket.push_back(std::move(pList));
}

void CLabelHandler::SetFmtName(UINT nIndex, QString strName)
{
    // A variable added again may rename a list already retained under its index.
    if (const UINT nKept = m_KeptAt[nIndex]) {
        const auto it = m_TakenNames.find(CaseInsensitiveKey(m_FmtNames[nIndex]));
        it->second -= nKept;
        if (it->second == 0)
            m_TakenNames.erase(it);
        m_TakenNames[CaseInsensitiveKey(strName)] += nKept;
    }
    m_FmtNames[nIndex] = std::move(strName);
}

QString CLabelHandler::GetLabelName(UINT nIndex) const
{
    // An index no variable has been added under yields an empty name, the same as a variable
    // without labels.
    return nIndex < m_FmtNames.size() ? m_FmtNames[nIndex] : QString();
}

bool CLabelHandler::IsFormatNameTaken(const QString& strName) const
{
    return m_TakenNames.find(CaseInsensitiveKey(strName)) != m_TakenNames.end();
}

bool CLabelHandler::IsVariableName(const CVekVar* pVar, const QString& strName)
{
    CVekVersDict* pDict = pVar->GetDict();
    if (!pDict)
        return false;
    // The index is rebuilt when the dictionary or its variable count changes. A rename that keeps
    // both the same is not seen.
    if (pDict != m_pNamedDict || pDict->GetVarCount() != m_nNamedVars) {
        m_VarNames.clear();
        m_pNamedDict = pDict;
        m_nNamedVars = pDict->GetVarCount();
        m_VarNames.reserve(m_nNamedVars);
        for (UINT i = 0; i < m_nNamedVars; ++i)
            if (const CVekVar* p = pDict->GetVarInfo(i))
                m_VarNames.emplace(CaseInsensitiveKey(p->m_strName), i);
    }
    const auto [first, last] = m_VarNames.equal_range(CaseInsensitiveKey(strName));
    for (auto it = first; it != last; ++it) {
        const CVekVar* p = pDict->GetVarInfo(it->second);
        // The key only narrows the candidates. The compare confirms each one, and pVar itself
        // never counts.
        if (p && p != pVar && p->m_strName.compare(strName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString CLabelHandler::GeneratedName(const CVekVar* pVar, bool bCharacter)
{
    for (;;) {
        // m_nGenerated only rises, across every call, so a number once tried is not tried again.
        // Names run X0X, X1X, and so on, with '$' in front for character formats.
        const QString strName = QStringLiteral("X%1X").arg(m_nGenerated++);
        // The variable check uses the name without '$', since variables carry no such prefix.
        if (!IsFormatNameTaken(bCharacter ? u'$' + strName : strName) && !IsVariableName(pVar, strName))
            return bCharacter ? u'$' + strName : strName;
    }
}

QString CLabelHandler::ConvertNameForSAS(const CVekVar* pVar)
{
    const bool bCharacter = (pVar->m_dwFlags & VARFLAG_TEXT) != 0;
    // Character names are cut to 31 characters after the '$'. Numeric names are not cut here.
    QString strName = bCharacter ? QStringLiteral("$") + pVar->m_strName.left(31) : pVar->m_strName;
    const auto bare = [bCharacter](const QString& str) { return bCharacter ? str.mid(1) : str; };
    // A trailing ASCII digit d is replaced by a letter, starting at letters[d]: "Q3" tries "QD",
    // "QE" and so on up to "Q_", and takes the first name free of formats and variables. If none
    // is free, a generated name is used.
    if (!strName.isEmpty() && strName.back().isDigit() && strName.back().unicode() < 128) {
        static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
        const int d = strName.back().unicode() - u'0';
        bool bFound = false;
        for (int k = d; k < letters.size() && !bFound; ++k) {
            QString strCandidate = strName;
            strCandidate.back() = letters[k];
            if (IsFormatNameTaken(strCandidate) || IsVariableName(pVar, bare(strCandidate)))
                continue;
            strName = strCandidate;
            bFound = true;
        }
        if (!bFound)
            return GeneratedName(pVar, bCharacter);
    }
    // A reserved name gets an X: numeric "DATE" becomes "XDATE" (X plus at most 7 characters).
    // Text "$HEX" becomes "$XHEX" ('$X' plus at most 6 characters after the '$').
    if (!bCharacter && IsNameReservedNum(strName))
        strName = QStringLiteral("X") + strName.left(7);
    else if (bCharacter && IsNameReservedTxt(strName))
        strName = QStringLiteral("$X") + strName.mid(1, 6);
    // The rewrite, the cut to 31 characters and a name another list already
    // holds can all meet a name in use; SAS would then give two lists one
    // format, or a format a variable's name.
    const bool bOwnName = bare(strName) == pVar->m_strName;
    // The variable's own name is allowed even when another variable has the same name in a
    // different case.
    if (IsFormatNameTaken(strName) || (!bOwnName && IsVariableName(pVar, bare(strName))))
        return GeneratedName(pVar, bCharacter);
    return strName;
}

bool CLabelHandler::IsNameReservedNum(const QString& strName)
{
    return ReservedNumeric().contains(strName);
}

bool CLabelHandler::IsNameReservedTxt(const QString& strName)
{
    return ReservedText().contains(strName);
}

bool CLabelHandler::CreateOutput(const QString& strPath)
{
    // On failure the file is dropped, so later Write and Commit calls return false instead of
    // writing.
    m_pFile = std::make_unique<CExportFile>();
    QString strWhy;
    if (!m_pFile->Create(strPath, &strWhy)) {
        m_pFile.reset();
        m_strError = strWhy;
        return false;
    }
    return true;
}

bool CLabelHandler::Fail()
{
    // The error text is read before Discard, while the file still holds it.
    m_strError = m_pFile ? m_pFile->ErrorText() : QString();
    if (m_pFile)
        m_pFile->Discard();
    return false;
}

bool CLabelHandler::CommitOutput(const QString& strTail)
{
    if (!m_pFile)
        return false;
    QString strWhy;
    // The tail is written only when it is non-empty. Commit runs only if that write succeeds.
    const bool ok = (strTail.isEmpty() || m_pFile->WriteText(strTail)) && m_pFile->Commit(&strWhy);
    if (!ok)
        m_strError = strWhy.isEmpty() ? m_pFile->ErrorText() : strWhy;
    // The file is released whether or not the commit succeeded, so a second Close returns false.
    m_pFile.reset();
    return ok;
}

bool CLabelHandlerForXML::Open(const QString& strPath)
{
    return CreateOutput(strPath);
}

bool CLabelHandlerForXML::WriteHeader()
{
    if (!m_pFile)
        return false;
    const QString str
        = QStringLiteral("<?xml version=\"1.0\" ?>\r\n<!-- Generated by Vek Warehouse Manager v. ")
        + GetProgramVersionText() + QStringLiteral(" -->\r\n<VEKFORMATS>\r\n");
    // The byte-order mark must come first; any write failure discards the partial file.
    if (!m_pFile->WriteBom() || !m_pFile->WriteText(str))
        return Fail();
    return true;
}

bool CLabelHandlerForXML::WriteLabels()
{
    if (!m_pFile)
        return false;
    // Two passes over the retained lists: numeric formats first, then those whose name starts with
    // '$'. Within each pass, the order of first retention is kept.
    for (const bool bDollar : { false, true }) {
        for (const CLabelList* pList : Lists()) {
            const QString strName = GetLabelName(pList->GetVarIndex());
            if (strName.startsWith(u'$') != bDollar)
                continue;
            if (!pList->PutListAsTags(strName, *m_pFile, QStringLiteral("VLABELS"), QStringLiteral("FMTNAME"),
                    QStringLiteral("START"), QStringLiteral("LABEL")))
                return Fail();
        }
    }
    return true;
}

bool CLabelHandlerForXML::Close()
{
    // Closes the root element opened by WriteHeader.
    return CommitOutput(QStringLiteral("</VEKFORMATS>"));
}

bool CLabelHandlerForCSV::Open(const QString& strPath)
{
    return CreateOutput(strPath);
}

bool CLabelHandlerForCSV::WriteHeader()
{
    if (!m_pFile)
        return false;
    if (!m_pFile->WriteBom() || !m_pFile->WriteText(QStringLiteral("Name,Value,Label\r\n")))
        return Fail();
    return true;
}

bool CLabelHandlerForCSV::WriteLabels()
{
    if (!m_pFile)
        return false;
    // Unlike the XML writer, lists are written in a single pass, in retention order, whatever
    // their kind.
    for (const CLabelList* pList : Lists()) {
        if (!pList->PutList(GetLabelName(pList->GetVarIndex()), *m_pFile))
            return Fail();
    }
    return true;
}

bool CLabelHandlerForCSV::Close()
{
    // The CSV file has no closing text, so the file is committed as it stands.
    return CommitOutput(QString());
}
