// CExportSasFormats: value-label formats of a version, their names by SAS's rules, the control data set and
// the FORMAT index.
#include "warehouse/ExportSasFormats.h"

#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Codepage.h"
#include "warehouse/ExportSasDict.h"
#include "warehouse/ExportSasFile.h"
#include "warehouse/WhExport.h"

#include <QFileInfo>

#include <algorithm>
#include <iterator>

namespace {

// These are the names SasFmtEdit will not give a format as they stand. The static_assert below
// keeps their count equal to kReservedCount.
constexpr const char* kReserved[] = { "BEST", "BINARY", "CHAR", "COMMA", "COMMAX", "D", "DATE", "DATEAMPM",
    "DATETIME", "DAY", "DDMMYY", "DOLLAR", "DOLLARX", "DOWNAME", "DTDATE", "E", "EBCDIC", "EURDFDD",
    "EURDFDE", "EURDFDN", "EURDFDT", "EURDFDWN", "EURDFMN", "EURDFMY", "EURFWDX", "EURDFWKX", "FLOAT",
    "FRACT", "HEX", "HHMM", "HOUR", "IB", "IBR", "IEEE", "JULDAY", "JULIAN", "MINGUO", "MMDDYY", "MMSS",
    "MMYY", "MONNAME", "MONTH", "MONYY", "MRB", "NEGPAREN", "NENGO", "NUMX", "OCTAL", "PD", "PDJULG",
    "PDJULI", "PERCENT", "PIB", "PIBR", "PK", "PVALUE", "QTR", "QTRR", "RB", "ROMAN", "S370FIB", "S370FPD",
    "S370FPDU", "SSN", "S370FBU", "S370FF", "S370FPIB", "S370FRB", "S370FZD", "S370PIB", "S370FZDL",
    "S370FZDS", "S370FZDT", "S370FZDU", "TIME", "TIMEAMPM", "TOD", "VARYING", "WORD", "WORDS", "WEEKDATE",
    "WEEKDATX", "WEEKDAY", "WORDDATE", "WORDDATX", "YEAR", "YEN", "YYMM", "YYMMDD", "YYMON", "YYQ", "YYQR",
    "Z", "ZD" };
static_assert(std::size(kReserved) == CExportSasFormats::kReservedCount);

// Response codes the selection tells apart.
constexpr UINT RESP_YESNO = 0;
// The selection tests ranges such as RESP_DATE..RESP_SPAN and RESP_DATE..RESP_TEXT, so these
// values must keep their order.
constexpr UINT RESP_GENDER = 1;
constexpr UINT RESP_PICK_ONE = 3;
constexpr UINT RESP_CHECK_ALL = 4;
constexpr UINT RESP_DATE = 5;
constexpr UINT RESP_SPAN = 7;
constexpr UINT RESP_MONEY = 8;
constexpr UINT RESP_NUMBER = 9;
constexpr UINT RESP_SCALE = 10;
constexpr UINT RESP_TEXT = 11;
constexpr UINT RESP_PATTERN = 12;
constexpr UINT RESP_RANKING = 13;

// This is the widest LABEL field of the control data set. SasFmtMax clamps the width to
// kTextMin..kMaxLabel.
constexpr int kMaxLabel = 255;
const QString kCrLf = QStringLiteral("\r\n");

bool IsCombined(UINT nResp)
{
    // Combined means the date through span kinds, or ranking. Such a variable, or a part of a
    // combo of such a kind, gets no format.
    return (nResp >= RESP_DATE && nResp <= RESP_SPAN) || nResp == RESP_RANKING;
}

// The code at nIndex of the variable, when it has one.
bool CodeAt(const CVekVar& var, int nIndex, CSasFormat::Code& code, const CSasDict& sas)
{
    // Only an index holding both a code and a label counts. A negative special index, such as an
    // unset m_indexDK, gives false.
    const std::size_t n = std::min(var.m_Codes.size(), var.m_Labels.size());
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= n)
        return false;
    code.lValue = static_cast<LONG>(var.m_Codes[static_cast<std::size_t>(nIndex)]);
    code.strLabel = sas.AsciiText(var.m_Labels[static_cast<std::size_t>(nIndex)]);
    return true;
}

// The two codes of a pair, the one at iFirst (0 or 1) first.
std::vector<CSasFormat::Code> Pair(const CVekVar& var, int iFirst, const CSasDict& sas)
{
    // Any iFirst other than 1 counts as 0. If either code is missing the pair is empty, and the
    // slot stays empty.
    const int nFirst = iFirst == 1 ? 1 : 0;
    std::vector<CSasFormat::Code> codes(2);
    if (!CodeAt(var, nFirst, codes[0], sas) || !CodeAt(var, 1 - nFirst, codes[1], sas))
        return {};
    return codes;
}

void SetSpecials(CSasFormat& fmt, const CVekVar& var, const CSasDict& sas)
{
    const std::pair<int, int> specials[] = { { CSasFormat::SLOT_DK, var.m_indexDK },
        { CSasFormat::SLOT_REF, var.m_indexRef }, { CSasFormat::SLOT_NA, var.m_indexNA } };
    for (const auto& [nSlot, nIndex] : specials) {
        CSasFormat::Code code;
        // Each slot is cleared before it is filled, so when several check-all parts set the same
        // group format, the specials of the last part processed remain.
        fmt.codeSlots[static_cast<std::size_t>(nSlot)].clear();
        if (CodeAt(var, nIndex, code, sas))
            fmt.codeSlots[static_cast<std::size_t>(nSlot)].push_back(code);
    }
}

bool HasSpecials(const CSasFormat& fmt)
{
    return !fmt.codeSlots[CSasFormat::SLOT_DK].empty() || !fmt.codeSlots[CSasFormat::SLOT_REF].empty()
        || !fmt.codeSlots[CSasFormat::SLOT_NA].empty();
}

} // namespace

bool CSasFormat::Empty() const
{
    // This is true only when every slot is empty, including the special slots.
    return std::all_of(codeSlots.begin(), codeSlots.end(), [](const auto& s) { return s.empty(); });
}

const std::array<const char*, CExportSasFormats::kReservedCount>& CExportSasFormats::ReservedNames()
{
    // The copy is made once, at the first call. Initialization of a local static happens only
    // once, even across threads.
    static const std::array<const char*, kReservedCount> names = [] {
        std::array<const char*, kReservedCount> a {};
        std::copy(std::begin(kReserved), std::end(kReserved), a.begin());
        return a;
    }();
    return names;
}

CExportSasFormats::CExportSasFormats(const CExportItems& items, int nCodePage)
    : m_items(items)
    , m_nCodePage(nCodePage)
{
}

CExportSasFormats::~CExportSasFormats() = default;

QString CExportSasFormats::DefaultIndexPath(const QString& strPath)
{
    const QFileInfo info(strPath);
    // The suffix is dropped, and "_FMT" is added when it was already SAS. For example,
    // "out/data.xpt" gives "out/data.SAS", and "out/data.sas" gives "out/data_FMT.SAS", so the
    // index does not take the data file's path.
    QString strBase
        = info.suffix().isEmpty() ? strPath : strPath.left(strPath.size() - info.suffix().size() - 1);
    if (info.suffix().compare(QStringLiteral("SAS"), Qt::CaseInsensitive) == 0)
        strBase += QStringLiteral("_FMT");
    return strBase + QStringLiteral(".SAS");
}

QString CExportSasFormats::SasFmtEdit(const QString& strName)
{
    // SAS reads names without regard to letter case, so "date" is its DATE too.
    const QString strUpper = strName.toUpper();
    for (const char* p : kReserved)
        if (strUpper == QLatin1String(p))
            return QStringLiteral("X") + strName.left(7);
    return strName;
}

bool CExportSasFormats::SasFmtMatch(const QString& strName) const
{
    // m_VarNames holds upper-cased names, so the match ignores letter case.
    return m_VarNames.count(strName.toUpper()) != 0;
}

QString CExportSasFormats::SasFmtRename(const QString& strName, const QString& strOrigin, bool bText)
{
    // nextX tries "X0X", "X1X" and so on. It skips any name that is a variable's name or a format
    // name already taken, with "$" for text formats. m_nX restarts at each SasFmtSelect.
    const auto nextX = [&] {
        QString str;
        do
            str = QStringLiteral("X%1X").arg(m_nX++);
        while (SasFmtMatch(str)
            || m_Taken.count((bText ? QStringLiteral("$") : QString()) + str.toUpper()) != 0);
        return str;
    };
    // Text formats keep 7 characters, leaving room for the "$" prefix.
    QString str = strName.left(bText ? 7 : 8);
    if (!str.isEmpty() && str.back().isDigit() && str.back().unicode() < 128) {
        // A format name may not end in a digit, so an ASCII digit becomes the letter at the same
        // place from 'A': "Q12" becomes "Q1C". If that is a variable's name, an X name is used.
        str.back() = QChar(u'A' + (str.back().unicode() - u'0'));
        if (SasFmtMatch(str))
            str = nextX();
    }
    str.replace(u'-', u'_');
    if (str.startsWith(u'_'))
        str[0] = u'W';
    // A name that a rewrite or a cut changed may now name a variable or another format.
    const bool bChanged = str.compare(strOrigin, Qt::CaseInsensitive) != 0;
    const QString strPrefix = bText ? QStringLiteral("$") : QString();
    // A name equal to its origin is checked only against taken formats. A name that was rewritten
    // or cut is also checked against the variables.
    if ((bChanged && SasFmtMatch(str)) || m_Taken.count((strPrefix + str).toUpper()) != 0)
        str = nextX();
    str = strPrefix + str;
    // m_Taken keeps the upper-cased name with its prefix, so "$ABC" and "ABC" are different
    // entries.
    m_Taken.insert(str.toUpper());
    return str;
}

int CExportSasFormats::SasFmtMax()
{
    int nMax = 0;
    // m_pDict and m_pSas must already be set, which CheckDictionary does before Export calls this.
    for (UINT i = 0; i < m_pDict->GetVarCount(); ++i) {
        const CVekVar* pVar = m_pDict->GetVarInfo(i);
        if (!pVar || pVar->m_dwFlags == 0)
            continue;
        for (const QString& strLabel : pVar->m_Labels)
            nMax = std::max<int>(
                nMax, static_cast<int>(m_pSas->Encode(m_pSas->AsciiText(strLabel), kMaxLabel).size()));
    }
    // A longest label of 3 bytes gives 8. A 300-byte label is cut by Encode to 255, which gives
    // 255.
    return std::clamp(nMax, sasxport::kTextMin, kMaxLabel);
}

QString CExportSasFormats::NameOfRespSet(const QString& strRespSet)
{
    const auto it = m_RespSetNames.find(strRespSet);
    if (it != m_RespSetNames.end())
        return it->second;
    QString strName = strRespSet;
    // Only the first 8 characters, upper-cased, tell sets apart. With "AGREEMENT1" then
    // "AGREEMENT2", both keyed "AGREEMEN", the first keeps its name and the second becomes "Z0Z".
    // Repeated calls for one set return the remembered name.
    const QString strKey = strRespSet.left(8).toUpper();
    const auto first = m_ZNames.find(strKey);
    if (first == m_ZNames.end())
        m_ZNames.emplace(strKey, strRespSet);
    else
        strName = QStringLiteral("Z%1Z").arg(m_nZ++);
    m_RespSetNames.emplace(strRespSet, strName);
    return strName;
}

void CExportSasFormats::AddCandidate(CSasFormat&& cand, bool bNew, bool bGroup)
{
    // Unless the candidate must stand alone, the first format whose codes SameCodes finds equal
    // takes its variable, as a group or as a variable, and the candidate is dropped.
    if (!bNew) {
        for (CSasFormat& fmt : m_Formats) {
            if (!fmt.SameCodes(cand))
                continue;
            (bGroup ? fmt.groups : fmt.vars).push_back(cand.nVarIndex);
            return;
        }
    }
    // A response set's format takes the set's name, and also the set's name as its origin, so
    // SasFmtRename judges any change against the set's name.
    if (!cand.strRespSet.isEmpty()) {
        cand.strName = NameOfRespSet(cand.strRespSet);
        cand.strOrigin = cand.strRespSet;
    }
    (bGroup ? cand.groups : cand.vars).push_back(cand.nVarIndex);
    m_Formats.push_back(std::move(cand));
}

void CExportSasFormats::BuildFormats(CVekVersDict& dict)
{
    m_pDict = &dict;
    // A CSasDict made by CheckDictionary is kept. Export makes it for the same dictionary.
    if (!m_pSas)
        m_pSas = std::make_unique<CSasDict>(dict, m_items, m_nCodePage);
    m_Formats.clear();
    m_VarNames.clear();
    // Every variable's name is listed, exported or not, so no format name can take the name of any
    // variable.
    for (UINT i = 0; i < dict.GetVarCount(); ++i)
        if (const CVekVar* pVar = dict.GetVarInfo(i))
            m_VarNames.insert(pVar->m_strName.toUpper());

    for (UINT i = 0; i < dict.GetVarCount(); ++i) {
        const CVekVar* pVar = dict.GetVarInfo(i);
        if (!pVar || pVar->m_dwFlags == 0 || (pVar->m_iType & VARTYPE_AUTOMATIC) != 0)
            continue;
        const CVekVar& var = *pVar;
        const UINT nResp = var.m_nAutoKind;
        const CVekVar* pCombo = var.m_iCombo >= 0 ? var.GetCombo() : nullptr;
        if (pCombo && (IsCombined(pCombo->m_nAutoKind) || IsCombined(nResp)))
            continue;
        // A part's name is the group's name plus one character, for example group "Q5" and part
        // "Q5a". Only formats already in m_Formats are searched, so only a group placed before its
        // parts receives their specials and part entries.
        if (pCombo && pCombo->m_nAutoKind == RESP_CHECK_ALL
            && var.m_strName.size() == pCombo->m_strName.size() + 1
            && var.m_strName.startsWith(pCombo->m_strName, Qt::CaseInsensitive)) {
            // A part of a check-all group: its special codes go to the group's formats.
            for (CSasFormat& fmt : m_Formats) {
                const bool bHolds = std::any_of(fmt.groups.begin(), fmt.groups.end(), [&](UINT g) {
                    const CVekVar* pGroup = dict.GetVarInfo(g);
                    return pGroup && pGroup->m_strName.compare(pCombo->m_strName, Qt::CaseInsensitive) == 0;
                });
                if (!bHolds)
                    continue;
                SetSpecials(fmt, var, *m_pSas);
                fmt.parts.push_back(i);
            }
            continue;
        }

        CSasFormat cand;
        cand.strName = SasFmtEdit(var.m_strName);
        cand.strOrigin = var.m_strName;
        // A pattern response has no response set. For other kinds m_strPattern names the set, and
        // an empty one means none.
        cand.strRespSet = nResp == RESP_PATTERN ? QString() : var.m_strPattern;
        cand.nResp = nResp;
        cand.bText = (var.m_dwFlags & VARFLAG_TEXT) != 0;
        cand.nVarIndex = i;
        // A check-all without a combo is the group itself. Its yes/no pair comes from its first
        // part, with code 0 first.
        const bool bGroup = nResp == RESP_CHECK_ALL && !pCombo;
        if (nResp == RESP_YESNO)
            cand.codeSlots[CSasFormat::SLOT_YESNO] = Pair(var, var.m_indexZero, *m_pSas);
        else if (nResp == RESP_GENDER)
            cand.codeSlots[CSasFormat::SLOT_GENDER] = Pair(var, var.m_indexMale, *m_pSas);
        else if (bGroup) {
            if (const CVekVar* pFirst = var.GetPart(0))
                cand.codeSlots[CSasFormat::SLOT_CHECK] = Pair(*pFirst, 0, *m_pSas);
        }
        SetSpecials(cand, var, *m_pSas);
        const bool bPlain = nResp == RESP_MONEY || nResp == RESP_NUMBER || nResp == RESP_TEXT || cand.bText
            || IsCombined(nResp);
        // Number, money, text and combined kinds need a format only for their special codes.
        if (bPlain && !HasSpecials(cand))
            continue;
        const bool bListed
            = nResp == RESP_PICK_ONE || (nResp >= RESP_DATE && nResp <= RESP_TEXT) || nResp == RESP_RANKING;
        // Empty candidates, listed kinds without a response set, and patterns with a pattern text
        // never merge with an existing format.
        const bool bNew = cand.Empty() || (cand.strRespSet.isEmpty() && bListed)
            || (nResp == RESP_PATTERN && !var.m_strPattern.isEmpty());
        AddCandidate(std::move(cand), bNew, bGroup);
    }
}

bool CExportSasFormats::HasObservations(const CSasFormat& fmt) const
{
    // Pick-one and scale lists write their codes in a later pass, so they count when any of their
    // variables has codes, even with empty slots.
    if (fmt.nResp == RESP_PICK_ONE || fmt.nResp == RESP_SCALE) {
        for (const UINT v : fmt.vars)
            if (const CVekVar* pVar = m_pDict->GetVarInfo(v); pVar && !pVar->m_Codes.empty())
                return true;
    }
    return !fmt.Empty();
}

bool CExportSasFormats::SasFmtHdr(CSasFile& file)
{
    const struct
    {
        const char* name;
        short nLength;
        const char* label;
        std::int32_t lPosition;
    } vars[] = { { "FMTNAME", 8, "Format name", 0 }, { "START", 16, "Starting value for format", 8 },
        { "LABEL", static_cast<short>(m_nLabel), "Format value label", 24 } };
    short nNumber = 0;
    for (const auto& v : vars) {
        SasNameStr ns;
        ns.nType = 2;
        ns.nLength = v.nLength;
        ns.nNumber = ++nNumber;
        ns.name = v.name;
        ns.label = v.label;
        ns.lPosition = v.lPosition;
        if (!file.WriteNameStr(ns))
            return false;
    }
    return file.PadRecord() && file.WriteObs();
}

bool CExportSasFormats::SasFmtVar(
    CSasFile& file, const QString& strFmtName, LONG lCode, const QString& strLabel)
{
    QByteArray obs = m_pSas->Encode(strFmtName, 8).leftJustified(8, ' ');
    // The code is right-justified in 16 bytes, so -3 becomes 14 blanks and "-3". Encode has
    // already cut the name and the label, so leftJustified only pads.
    obs += QByteArray::number(static_cast<qint64>(lCode)).rightJustified(16, ' ');
    obs += m_pSas->Encode(strLabel, m_nLabel).leftJustified(m_nLabel, ' ');
    return file.Put(obs);
}

int CExportSasFormats::SasFmtSelect(CSasFile& file, CExportFile& index)
{
    int nObs = 0;
    const auto write = [&](const QString& strName, const CSasFormat::Code& code) {
        ++nObs;
        return SasFmtVar(file, strName, code.lValue, code.strLabel);
    };
    // The index is one FORMAT statement. Each format contributes its variables' names, then a line
    // with its name and a point, and a ";" ends it.
    QString strIndex = QStringLiteral("FORMAT") + kCrLf;
    m_Taken.clear();
    // Names taken in an earlier export must not push this one's names to X forms.
    m_nX = 0;
    for (CSasFormat& fmt : m_Formats) {
        if (!HasObservations(fmt))
            continue;
        // strFinal is set only for formats with observations, and the later passes skip formats
        // where it is empty.
        fmt.strFinal = SasFmtRename(fmt.strName, fmt.strOrigin, fmt.bText);
        const bool bLists = fmt.nResp == RESP_PICK_ONE || fmt.nResp == RESP_SCALE;
        for (int s = 0; s < CSasFormat::SLOT_COUNT; ++s) {
            const bool bSpecial
                = s == CSasFormat::SLOT_DK || s == CSasFormat::SLOT_REF || s == CSasFormat::SLOT_NA;
            // Special codes of lists are left to the list pass, which writes every code of the
            // variable. Those of text formats come in the last pass.
            if (bSpecial && (bLists || fmt.bText))
                continue;
            for (const CSasFormat::Code& code : fmt.codeSlots[static_cast<std::size_t>(s)])
                if (!write(fmt.strFinal, code))
                    return -1;
        }
        for (const std::vector<UINT>* pList : { &fmt.vars, &fmt.parts })
            for (const UINT v : *pList)
                if (const CVekVar* pVar = m_pDict->GetVarInfo(v))
                    strIndex += pVar->m_strName + kCrLf;
        strIndex += fmt.strFinal + u'.' + kCrLf;
    }
    strIndex += u';' + kCrLf;

    // Pick-one and scale lists, each format once.
    std::set<QString> written;
    for (const CSasFormat& fmt : m_Formats) {
        if (fmt.strFinal.isEmpty() || (fmt.nResp != RESP_PICK_ONE && fmt.nResp != RESP_SCALE))
            continue;
        for (const UINT v : fmt.vars) {
            const CVekVar* pVar = m_pDict->GetVarInfo(v);
            // A format shared by several variables writes the codes of its first variable only.
            if (!pVar || !written.insert(fmt.strFinal).second)
                continue;
            for (int k = 0; k < static_cast<int>(pVar->m_Codes.size()); ++k) {
                CSasFormat::Code code;
                if (CodeAt(*pVar, k, code, *m_pSas) && !write(fmt.strFinal, code))
                    return -1;
            }
        }
    }
    // The special codes of text formats.
    for (const CSasFormat& fmt : m_Formats) {
        if (fmt.strFinal.isEmpty() || !fmt.bText)
            continue;
        for (const int s : { CSasFormat::SLOT_DK, CSasFormat::SLOT_REF, CSasFormat::SLOT_NA })
            for (const CSasFormat::Code& code : fmt.codeSlots[static_cast<std::size_t>(s)])
                if (!write(fmt.strFinal, code))
                    return -1;
    }
    // The last observation is padded with blanks to a whole record.
    if (!file.PadRecord())
        return -1;
    // The index is written in the same code page as the data set's texts.
    const QByteArray bytes = platform::codepage::FromUnicode(strIndex, m_pSas->CodePage());
    if (!index.Write(bytes.constData(), bytes.size()))
        return -1;
    return nObs;
}

QString CExportSasFormats::CheckDictionary(CVekVersDict& dict)
{
    m_pDict = &dict;
    m_pSas = std::make_unique<CSasDict>(dict, m_items, m_nCodePage);
    // With no subset, every flagged variable must pass the name-length and variable-count checks.
    if (m_pSas->SasVars(nullptr) < 0)
        return m_pSas->ErrorText();
    // The formats are made of the variables the questions collect; automatic
    // variables have no codes to label.
    for (UINT i = 0; i < dict.GetVarCount(); ++i) {
        const CVekVar* pVar = dict.GetVarInfo(i);
        if (pVar && pVar->m_dwFlags != 0 && (pVar->m_iType & VARTYPE_AUTOMATIC) == 0)
            return {};
    }
    // There is no flagged variable that is not automatic, so no format could be built.
    return QString::fromUtf8(MSG_SAS_FORMATS_NO_VARIABLES);
}

WhExportResult CExportSasFormats::Export(
    CVekVersDict& dict, const QString& strPath, const QString& strIndexPath)
{
    WhExportResult result;
    result.strReport = CheckDictionary(dict);
    if (!result.strReport.isEmpty())
        return result;
    CSasFile file;
    CExportFile index;
    QString strWhy;
    // Both files are discarded on any failure, so neither replaces an earlier file. The reason
    // follows the fixed message.
    const auto fail = [&](const QString& strReason) {
        file.Discard();
        index.Discard();
        result.strReport = QStringLiteral("Cannot create SAS file.");
        if (!strReason.isEmpty())
            result.strReport += QStringLiteral("\n\n") + strReason;
        return result;
    };
    if (!file.Create(strPath, &strWhy) || !index.Create(strIndexPath, &strWhy))
        return fail(strWhy);
    file.SetTime(m_time);
    QString strDataSet;
    // The label width must be known before SasFmtHdr writes the LABEL field. SasFmtMax relies on
    // m_pDict and m_pSas set by CheckDictionary.
    m_nLabel = SasFmtMax();
    BuildFormats(dict);
    // The control data set has three variables: FMTNAME, START and LABEL.
    if (!file.WriteHeaders(QFileInfo(strPath).completeBaseName(), 3, &strDataSet) || !SasFmtHdr(file))
        return fail(file.ErrorText());
    const int nObs = SasFmtSelect(file, index);
    // The data file's error is reported when there is one; otherwise the index's error is
    // reported.
    if (nObs < 0)
        return fail(file.ErrorText().isEmpty() ? index.ErrorText() : file.ErrorText());
    // Neither file replaces its earlier one unless both can.
    if (!CExportFile::CommitAll({ &file, &index }, &strWhy))
        return fail(strWhy);
    result.bDone = true;
    result.nExported = static_cast<UINT>(nObs);
    result.strReport
        = QStringLiteral("%1 record(s) have been exported to format file %2 and the format index "
                         "has been written to file %3.  Dataset that can be generated has been "
                         "named %4.")
              .arg(nObs)
              .arg(strPath, strIndexPath, strDataSet);
    return result;
}
