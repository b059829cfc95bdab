// The web import: from the service's messages to a version dictionary, compiled expressions and interviews
// in a new shipment file.
#include "warehouse/TransferProcess.h"

#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "warehouse/ControlFileKeys.h"
#include "warehouse/ShippingDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <limits>

Q_LOGGING_CATEGORY(lcWebImport, "vek.warehouse.import")

namespace {

// Profile section that LoadSettings reads every web import setting from and SaveSettings writes a
// subset back to.
const QString kSection = QStringLiteral("Warehouse Settings");
// The service account's values when the profile has none.
const QString kDefaultServiceUser = QStringLiteral("QmiSibc");
const QString kDefaultServicePassword = QStringLiteral("Rw4!tGz8m");

// Bytes in one MiB; the size cap is kept in MiB and scaled to bytes in Configure.
constexpr qint64 kMiB = 1024 * 1024;

// A function token: the id the evaluator knows and its argument count (0: taken from the token's text).
struct FuncRow
{
    UINT tokType;
    WORD id;
    WORD args;
};
// Looked up by the download's token type: id becomes the function token's index, and args is or'd
// into its type, where Arity reads it back through TF_NIBBLE_MASK; an args of 0 marks the one
// function whose count comes from the token's text.
constexpr FuncRow kFunctions[] = {
    { 8, 1, 1 },
    { 9, 2, 1 },
    { 10, 3, 1 },
    { 11, 4, 1 },
    { 12, 5, 1 },
    { 13, 6, 2 },
    { 14, 7, 2 },
    { 15, 8, 2 },
    { 16, 9, 2 },
    { 17, 10, 1 },
    { 18, 17, 3 },
    { 19, 18, 3 },
    { 20, 19, 4 },
    { 21, 20, 0 },
    { 22, 21, 1 },
    { 23, 22, 1 },
    { 24, 23, 1 },
    { 25, 24, 3 },
    { 26, 25, 2 },
    { 27, 26, 4 },
    { 28, 27, 4 },
    { 29, 28, 3 },
    { 30, 29, 2 },
    { 31, 30, 2 },
    { 32, 31, 1 },
    { 33, 33, 1 },
    { 34, 32, 1 },
    { 35, 34, 1 },
    { 36, 35, 1 },
};

// Operator text as the download writes it, with the token type and index it compiles to.
struct OpRow
{
    const char* text;
    WORD type;
    WORD index;
};
constexpr OpRow kOperators[] = {
    { "=", TT_RELOP, REL_EQ },
    { "^=", TT_RELOP, REL_NE },
    { "<", TT_RELOP, REL_LT },
    { ">", TT_RELOP, REL_GT },
    { ">=", TT_RELOP, REL_GE },
    { "<=", TT_RELOP, REL_LE },
    { "+", TT_NUMOP, NOP_ADD },
    { "-", TT_NUMOP, NOP_SUB },
    { "~", TT_NUMOP, NOP_TOLERANCE },
    { "*", TT_NUMOP, NOP_MUL },
    { "/", TT_NUMOP, NOP_DIV },
    { "&&", TT_LOGOP, LOP_AND },
    { "||", TT_LOGOP, LOP_OR },
};

// A matching special is pushed as TT_SPECIAL with its 1-based position in this list, compared
// without case, so ".ref" gives index 2.
const char* const kSpecialTexts[] = { ".DK", ".REF", ".NA", ".SK", ".SK1", ".SK2", ".MSG" };

// Operands a token takes in the prefix stream.
int Arity(DWORD dwToken)
{
    const WORD wType = TokenType(dwToken);
    switch (ExprKindOf(wType)) {
    case ExprKind::LogOp:
        return TokenIndex(dwToken) == LOP_NOT ? 1 : 2;
    case ExprKind::NumOp:
        return TokenIndex(dwToken) == NOP_NEGATE ? 1 : 2;
    case ExprKind::Rel:
        return 2;
    case ExprKind::Func:
        // Function tokens carry their argument count in the low bits of the type, as
        // CreateExpression pushes TT_FUNC | args.
        return wType & TF_NIBBLE_MASK;
    default:
        return 0;
    }
}

// 1-based variable number of the download to a 0-based index; 0 means none.
bool OptionalIndex(UINT nNumber, UINT nVars, int& iIndex)
{
    // With 10 variables, 0 gives -1 (none), 5 gives 4 and 11 is refused.
    if (nNumber > nVars)
        return false;
    iIndex = static_cast<int>(nNumber) - 1;
    return true;
}

bool FitsLong(std::int64_t v)
{
    // Guards the narrowing casts in CreateInterview, so a 64-bit value outside LONG is refused
    // rather than truncated.
    return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
}

// A file name of the survey's own: no folder separators, no control characters, no "..".
QString SafeStem(const QString& strSurvey)
{
    // Each slash, backslash or control character becomes '_', so "a/b" gives "a_b".
    QString out;
    for (QChar c : strSurvey)
        out += (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control || c == u'\0') ? QChar(u'_')
                                                                                               : c;
    // Replacing repeats until no pair is left: "a..b" becomes "a_b" and "...." becomes "__".
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("_"));
    // Leading dots are replaced one by one, so ".x" becomes "_x".
    while (out.startsWith(u'.'))
        out[0] = u'_';
    // A survey name that yields nothing still gives a usable stem.
    return out.isEmpty() ? QStringLiteral("survey") : out;
}

} // namespace

// m_clock supplies the time that ShipmentName stamps into the file name; by default it is the
// current local time.
CTransferProcess::CTransferProcess()
    : m_clock([] { return QDateTime::currentDateTime(); })
{
    WebString(IDS_WEB_BAD_URL);
}

CTransferProcess::~CTransferProcess()
{
    // Both passwords are wiped when the object goes away.
    WipeText(m_strDbPassword);
    WipeText(m_strServicePassword);
}

void CTransferProcess::SetDbPassword(const QString& strPassword)
{
    // The old value is wiped before it is replaced.
    WipeText(m_strDbPassword);
    m_strDbPassword = strPassword;
}

void CTransferProcess::SetServiceAccount(const QString& strUser, const QString& strPassword)
{
    m_strServiceUser = strUser;
    WipeText(m_strServicePassword);
    m_strServicePassword = strPassword;
}

// The size cap is clamped to 1..kMaxMesgSize MiB, so a zero or negative profile value becomes 1.
void CTransferProcess::LoadSettings()
{
    using platform::Profile;
    m_strUrl = Profile::GetString(kSection, QString::fromLatin1(websettings::kUrl));
    m_strDbUser = Profile::GetString(kSection, QString::fromLatin1(websettings::kUser));
    m_nMaxMiB = std::clamp(
        Profile::GetInt(kSection, QString::fromLatin1(websettings::kMesgSize), websettings::kDefaultMesgSize),
        1, websettings::kMaxMesgSize);
    // Going through SetServiceAccount wipes any earlier service password first.
    SetServiceAccount(
        Profile::GetString(kSection, QString::fromLatin1(websettings::kServiceUser), kDefaultServiceUser),
        Profile::GetString(
            kSection, QString::fromLatin1(websettings::kServicePassword), kDefaultServicePassword));
    m_strCaFile = Profile::GetString(kSection, QString::fromLatin1(websettings::kCaFile));
}

void CTransferProcess::SaveSettings() const
{
    using platform::Profile;
    // Only URL, database user and size cap are written back; the service account and CA file are
    // only ever read.
    Profile::WriteString(kSection, QString::fromLatin1(websettings::kUrl), m_strUrl);
    Profile::WriteString(kSection, QString::fromLatin1(websettings::kUser), m_strDbUser);
    Profile::WriteInt(kSection, QString::fromLatin1(websettings::kMesgSize), m_nMaxMiB);
}

// GetList and Fetch each build a fresh TransferClient and pass it through here, so every request
// sees the current settings and cancel flag.
void CTransferProcess::Configure(TransferClient& client) const
{
    client.SetUrl(m_strUrl);
    client.SetCredentials(m_strServiceUser, m_strServicePassword);
    client.SetIdentity(m_strDbUser, m_strDbPassword);
    // Widened to 64 bits before multiplying: 8 MiB gives 8388608 bytes.
    client.SetMaxBytes(static_cast<qint64>(m_nMaxMiB) * kMiB);
    client.SetCancelFlag(m_pCancel);
    // A CA file that cannot be read is only logged; the calls still go ahead.
    if (!m_strCaFile.isEmpty() && !client.AddCaCertificatesFile(m_strCaFile))
        qCWarning(lcWebImport) << "no certificate authority could be read from" << m_strCaFile;
}

void CTransferProcess::Report(int nValue, bool bRange) const
{
    // The callback is optional; Fetch passes bRange true once with the batch count and plain
    // progress values otherwise.
    if (m_progress)
        m_progress(nValue, bRange);
}

bool CTransferProcess::VersionError()
{
    // Returns false so callers can write return VersionError() and leave with the user's message
    // set.
    m_strError = WebString(IDS_WEB_VERSION_ERROR);
    return false;
}

bool CTransferProcess::InterviewError()
{
    m_strError = WebString(IDS_WEB_INTERVIEW_ERROR);
    return false;
}

bool CTransferProcess::GetList(QStringList& surveys)
{
    m_strError.clear();
    TransferClient client;
    Configure(client);
    // On failure the client's message, already in the user's words, becomes this object's error.
    if (!client.GetList(surveys)) {
        m_strError = client.GetErrorText();
        return false;
    }
    return true;
}

int CTransferProcess::BatchSize(UINT nVars)
{
    // Interviews per request shrink as the dictionary grows: 250 variables give batches of 20,
    // 1500 give 5, 2000 or more give 1.
    if (nVars < 100)
        return 100;
    if (nVars < 500)
        return 20;
    if (nVars < 1000)
        return 10;
    if (nVars < 2000)
        return 5;
    return 1;
}

QString CTransferProcess::ShipmentName(const QString& strSurvey, const QDateTime& now, const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = format.indexOf(u'd');
    const qsizetype m = format.indexOf(u'M');
    const qsizetype y = format.indexOf(u'y');
    const QDate date = now.date();
    QString strDate;
    // Day before month in the locale's short format gives ddMMyyyy, year before month gives
    // yyyyMMdd, anything else MMddyyyy; the fifth day of the third month in a day-first locale
    // gives 05, then 03, then the year unpadded.
    if (d >= 0 && m >= 0 && d < m)
        strDate = QString::asprintf("%02d%02d%d", date.day(), date.month(), date.year());
    else if (y >= 0 && m >= 0 && y < m)
        strDate = QString::asprintf("%d%02d%02d", date.year(), date.month(), date.day());
    else
        strDate = QString::asprintf("%02d%02d%d", date.month(), date.day(), date.year());
    // The time is always HHmmss, so 9:05:07 gives 090507, and the whole name is
    // stem_date_time.TRU.
    const QTime time = now.time();
    return SafeStem(strSurvey) + u'_' + strDate + u'_'
        + QString::asprintf("%02d%02d%02d", time.hour(), time.minute(), time.second())
        + QStringLiteral(".TRU");
}

// Compiles one downloaded expression: each token becomes a DWORD in m_Tokens, with side tables for
// variable names, numbers and strings, and then the whole stream is checked to form one prefix
// expression.
bool CTransferProcess::CreateExpression(const WebExpression& web, const WebDictionary& dict, CExpr& expr)
{
    // Reset first, so a failed compile leaves no tokens from an earlier one.
    expr = CExpr();
    expr.m_strText = web.infix;
    // The declared count must match the tokens received, or the version is refused.
    if (web.numTokens != web.tokens.size())
        return VersionError();
    const auto nVars = static_cast<UINT>(dict.vars.size());
    for (const WebToken& t : web.tokens) {
        const QString text = t.tokText.trimmed();
        auto push = [&](WORD wType, WORD wIndex) { expr.m_Tokens.append(MakeToken(wType, wIndex)); };
        // Numbers: a leading "-" is a unary minus ahead of the number.
        auto number = [&](bool bDecimal) {
            // "-5" gives NEGATE followed by the constant 5; the minus is pushed before the digits
            // are checked, but any failure refuses the whole expression.
            QString digits = text;
            if (digits.startsWith(u'-')) {
                push(TT_NUMOP, NOP_NEGATE);
                digits.remove(0, 1);
            }
            int nDecimals = 0;
            if (bDecimal) {
                const qsizetype point = digits.indexOf(u'.');
                // Exactly one point is required: "12.50" gives 2 decimals and digits 1250, while
                // "12" or "1.2.3" is refused as a decimal.
                if (point < 0 || digits.indexOf(u'.', point + 1) >= 0)
                    return false;
                nDecimals = static_cast<int>(digits.size() - point - 1);
                digits.remove(point, 1);
                if (nDecimals > 7)
                    return false;
            }
            // Only ASCII digits pass, so a second minus, a space or another script's digit is
            // refused.
            if (digits.isEmpty() || std::any_of(digits.begin(), digits.end(), [](QChar c) {
                    return !c.isDigit() || c.unicode() > 0x7F;
                }))
                return false;
            bool ok = false;
            // toUInt fails for values above the UINT range, which refuses the token.
            const DWORD value = digits.toUInt(&ok);
            if (!ok)
                return false;
            // Up to four digits always fit a WORD index, so "42" is stored inline as TT_CONST 42;
            // five or more digits, or any decimal, go to m_NumConsts with the decimal count or'd
            // into the type.
            if (bDecimal || digits.size() >= 5) {
                // The table index is a WORD, so the table may not grow past 0xFFFF entries.
                if (expr.m_NumConsts.size() >= 0xFFFF)
                    return false;
                push(static_cast<WORD>(TT_CONST | TF_CONST_TABLE | nDecimals),
                    static_cast<WORD>(expr.m_NumConsts.size()));
                expr.m_NumConsts.append(value);
            } else {
                push(TT_CONST, static_cast<WORD>(value));
            }
            return true;
        };
        bool ok = true;
        switch (t.tokType) {
        case 1:
            // The text must be "!", but the token is pushed either way; a mismatch fails the
            // expression below.
            ok = text == QLatin1String("!");
            push(TT_LOGOP, LOP_NOT);
            break;
        case 2: {
            const auto it = std::find_if(std::begin(kOperators), std::end(kOperators),
                [&](const OpRow& r) { return text == QLatin1String(r.text); });
            ok = it != std::end(kOperators);
            if (ok)
                push(it->type, it->index);
            break;
        }
        case 3: {
            bool bNumber = false;
            // A variable number from 1 to the dictionary's count becomes a TT_VAR whose index
            // points into m_VarNames, with the 0-based element kept alongside.
            const UINT nNumber = text.toUInt(&bNumber);
            ok = bNumber && nNumber >= 1 && nNumber <= nVars && expr.m_VarNames.size() < 0xFFFF;
            if (ok) {
                push(TT_VAR, static_cast<WORD>(expr.m_VarNames.size()));
                expr.m_VarNames.append(dict.vars[nNumber - 1].varName);
                expr.m_ElemNums.append(nNumber - 1);
            }
            break;
        }
        case 4:
        case 5:
            ok = number(t.tokType == 5);
            break;
        case 6:
            // String constants keep their untrimmed text, unlike every other token.
            ok = expr.m_StrConsts.size() < 0xFFFF;
            push(TT_STRING, static_cast<WORD>(expr.m_StrConsts.size()));
            expr.m_StrConsts.append(t.tokText);
            break;
        case 7: {
            // Special answers match case-insensitively against kSpecialTexts.
            const auto it = std::find_if(std::begin(kSpecialTexts), std::end(kSpecialTexts),
                [&](const char* s) { return text.compare(QLatin1String(s), Qt::CaseInsensitive) == 0; });
            ok = it != std::end(kSpecialTexts);
            if (ok)
                push(TT_SPECIAL, static_cast<WORD>(it - std::begin(kSpecialTexts) + 1));
            break;
        }
        default: {
            const auto it = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                [&](const FuncRow& r) { return r.tokType == t.tokType; });
            ok = it != std::end(kFunctions);
            if (!ok)
                break;
            // For collapse, text "4" gives 3 arguments; "1", "0" or a count above the nibble mask
            // is refused.
            WORD args = it->args;
            if (args == 0) {
                // collapse takes any number of arguments: the token's text is their count
                // plus one, as the designer's web build writes it.
                bool bNumber = false;
                const UINT n = text.toUInt(&bNumber);
                ok = bNumber && n >= 2 && n - 1 <= TF_NIBBLE_MASK;
                args = static_cast<WORD>(n - 1);
            }
            push(static_cast<WORD>(TT_FUNC | args), it->id);
            break;
        }
        }
        // Only the type is logged, not the token's text.
        if (!ok) {
            qCInfo(lcWebImport) << "expression token refused: type" << t.tokType;
            return VersionError();
        }
    }
    // An empty stream is accepted as an expression with no tokens.
    if (expr.m_Tokens.isEmpty())
        return true;
    // The stream must be exactly one whole expression in prefix order. Walked from
    // the end, each token takes its operands' extents off the stack; a relation
    // learns whether its right side is a special answer or a text constant.
    std::vector<qsizetype> ends;
    // For [=, VAR, CONST]: CONST pushes end 3, VAR pushes 2, and = pops 2 as its left end, records
    // rightStart 2, pops 3 and pushes 3, leaving one extent for the whole stream.
    for (qsizetype i = expr.m_Tokens.size() - 1; i >= 0; --i) {
        const DWORD dwToken = expr.m_Tokens[i];
        const int nArgs = Arity(dwToken);
        // An operator with too few operands after it means the stream is not valid prefix order.
        if (static_cast<int>(ends.size()) < nArgs)
            return VersionError();
        qsizetype end = i + 1;
        qsizetype rightStart = -1;
        for (int a = 0; a < nArgs; ++a) {
            if (a == 1)
                rightStart = end;
            end = ends.back();
            ends.pop_back();
        }
        // Only two-operand relations are flagged; i + 1 starts the left operand and rightStart the
        // right one.
        if (ExprKindOf(TokenType(dwToken)) == ExprKind::Rel && rightStart >= 0) {
            const WORD wLeft = TokenType(expr.m_Tokens[i + 1]);
            const WORD wRight = TokenType(expr.m_Tokens[rightStart]);
            WORD wType = TokenType(dwToken);
            if (ExprKindOf(wRight) == ExprKind::Special)
                wType |= TF_REL_SPECIAL;
            if (ExprKindOf(wLeft) == ExprKind::String || ExprKindOf(wRight) == ExprKind::String)
                wType |= TF_REL_STRING;
            expr.m_Tokens[i] = MakeToken(wType, TokenIndex(dwToken));
        }
        ends.push_back(end);
    }
    // Leftover extents mean more than one expression, such as VAR CONST with no operator.
    if (ends.size() != 1)
        return VersionError();
    return true;
}

// Copies a downloaded variable field by field; the only checks are on the combo index, the part
// numbers and the code count, with 1-based numbers turned into 0-based indexes.
bool CTransferProcess::CreateVariable(const WebVariable& web, UINT nVars, CVekVar& var)
{
    var.m_strName = web.varName;
    var.m_strText2 = web.questNum;
    var.m_nElem = web.elemNum;
    var.m_nParseSetting = web.size;
    var.m_nCombineSetting = web.pos;
    var.m_iType = web.valueType;
    // A combo of 0 becomes -1 (none); a negative value or one above nVars is refused.
    if (web.comboIndex < 0 || !OptionalIndex(static_cast<UINT>(web.comboIndex), nVars, var.m_iCombo))
        return VersionError();
    if (web.numParts != web.parts.size())
        return VersionError();
    var.m_Parts.clear();
    for (UINT nPart : web.parts) {
        if (nPart < 1 || nPart > nVars)
            return VersionError();
        var.m_Parts.push_back(nPart - 1);
    }
    var.m_strPattern = web.respCard;
    var.m_dwFlags = web.flags;
    var.m_strText11 = web.label;
    var.m_nDecimals = web.decimals;
    var.m_lMin = web.minimum;
    var.m_lMax = web.maximum;
    if (web.numCodes != web.labels.size())
        return VersionError();
    var.m_nParseSetting2 = web.format;
    var.m_indexZero = web.indexZero;
    var.m_indexMale = web.indexMale;
    var.m_indexDK = web.indexDK;
    var.m_indexRef = web.indexRef;
    var.m_indexNA = web.indexNA;
    var.m_Codes.clear();
    var.m_Labels.clear();
    // Codes and labels are kept as parallel vectors in download order.
    for (const WebLabel& label : web.labels) {
        var.m_Codes.push_back(static_cast<UINT>(label.codeValue));
        var.m_Labels.push_back(label.codeLabel);
    }
    var.m_dwElemLo = web.createTime1;
    var.m_dwElemHi = web.createTime2;
    var.m_strText21 = web.text;
    var.m_nAutoKind = web.respType;
    var.m_iCodeDK = web.specials[0];
    var.m_lMinDK = web.specials[1];
    var.m_lMaxDK = web.specials[2];
    var.m_iCodeRef = web.specials[3];
    var.m_lMinRef = web.specials[4];
    var.m_lMaxRef = web.specials[5];
    var.m_iCodeNA = web.specials[6];
    var.m_lMinNA = web.specials[7];
    var.m_lMaxNA = web.specials[8];
    var.m_lSkip1 = web.skipCode;
    var.m_lSkip2 = web.altSkip;
    var.m_iDefMonth = web.missMonth;
    var.m_iDefDay = web.missDay;
    return true;
}

// Builds the version dictionary; every failure sets the version message, and nothing here undoes
// what was already added to dict.
bool CTransferProcess::CreateDictionary(const WebDictionary& web, CVekVersDict& dict)
{
    m_strError.clear();
    const auto nVars = static_cast<UINT>(web.vars.size());
    // versionIndex is 1-based and becomes 0-based in SetVersIndex; the variable count is capped at
    // MAX_VERSION_VARS.
    if (web.versionIndex < 1 || nVars > MAX_VERSION_VARS || web.numQual != web.qualvars.size())
        return VersionError();
    dict.InitializeProps();
    dict.m_Version.dwModTime = web.specs.specFileDateTime;
    dict.m_Version.dwSize = web.specs.specFileSize;
    dict.m_Version.dwLCID = web.specs.specLangCode;
    dict.m_Version.wMode = web.specs.specMode;
    dict.m_Version.wPlatform = web.specs.specPlatform;
    dict.SetVersIndex(static_cast<int>(web.versionIndex - 1));
    dict.m_strTitle = web.qxName;
    // Header roles of the identifier variables: site and subject, then gender, start
    // date, start time and end date in the four settings, the end time, the
    // interviewer; the study settings in the remaining ints.
    int iGender = -1;
    int iStartDate = -1;
    int iStartTime = -1;
    int iEndDate = -1;
    if (!OptionalIndex(web.indexSite, nVars, dict.m_iSiteID)
        || !OptionalIndex(web.indexSubject, nVars, dict.m_iSubjectID)
        || !OptionalIndex(web.indexGender, nVars, iGender)
        || !OptionalIndex(web.indexStartDate, nVars, iStartDate)
        || !OptionalIndex(web.indexStartTime, nVars, iStartTime)
        || !OptionalIndex(web.indexEndDate, nVars, iEndDate)
        || !OptionalIndex(web.indexEndTime, nVars, dict.m_iIDExtra1)
        || !OptionalIndex(web.indexInterviewer, nVars, dict.m_iInterviewerID))
        return VersionError();
    // The four settings are gender, start date, start time and end date, in that order, each -1
    // when not given.
    dict.m_iSettings = { iGender, iStartDate, iStartTime, iEndDate };
    dict.m_QualIDs.clear();
    for (UINT nQual : web.qualvars) {
        if (nQual < 1 || nQual > nVars)
            return VersionError();
        dict.m_QualIDs.push_back(nQual - 1);
    }
    dict.m_iIDSetting = web.studyConfig;
    dict.m_iIDExtra3 = web.subWithinSite ? 1 : 0;
    dict.m_iIDExtra4 = web.multipleInts ? 1 : 0;
    // Only as many unit texts are copied as both arrays hold.
    for (std::size_t i = 0; i < web.trans.size() && i < dict.m_strUnits.size(); ++i)
        dict.m_strUnits[i] = web.trans[i];
    // Expressions name variables by number through web.vars, so a variable's expressions may refer
    // to one added after it.
    for (UINT i = 0; i < nVars; ++i) {
        CVekVar* pVar = dict.AddVar();
        if (!pVar)
            return VersionError();
        const UINT nIndex = pVar->GetIndex();
        if (!CreateVariable(web.vars[i], nVars, *pVar))
            return false;
        // Expressions beyond the variable's m_SkipExpr slots are ignored.
        for (std::size_t e = 0; e < web.vars[i].expressions.size() && e < pVar->m_SkipExpr.size(); ++e) {
            if (!CreateExpression(web.vars[i].expressions[e], web, pVar->m_SkipExpr[e]))
                return false;
        }
        // Sets the index AddVar assigned again after the fields have been copied.
        pVar->SetIndex(nIndex);
    }
    return true;
}

// Fills one interview from the download; a bad response refuses the whole interview with the
// interview message.
bool CTransferProcess::CreateInterview(const WebInterview& web, CVekVersDict& dict, CVekIntData& data)
{
    m_strError.clear();
    const UINT nVars = dict.GetVarCount();
    // Every value is initialized after BeginInterview, so variables with no response keep their
    // initial state.
    dict.BeginInterview(web.startTime, &data, nullptr);
    for (UINT i = 0; i < nVars; ++i) {
        if (CVekValue* pValue = data.GetVarData(i))
            pValue->Initialize();
    }
    data.m_dwEndTime = web.endTime;
    // A status of 0 is stored as 1.
    data.m_nStatus = web.status == 0 ? 1 : web.status;
    data.m_strSiteID = web.site;
    data.m_strSubjectID = web.subject;
    data.m_strQualIDs = web.qualID;
    data.m_dwExtra[WHEXTRA_SHIPPED] = web.shipDate;
    data.m_StartVersion = dict.GetVersion();
    data.m_Version = dict.GetVersion();
    for (const WebResponse& r : web.responses) {
        // indexResp is 1-based; a number out of range or a value that does not fit LONG refuses
        // the interview.
        if (r.indexResp < 1 || r.indexResp > nVars || !FitsLong(r.valMin) || !FitsLong(r.valMax)
            || !FitsLong(r.value) || r.valDiv > static_cast<UINT>(std::numeric_limits<LONG>::max()))
            return InterviewError();
        CVekValue* pValue = data.GetVarData(r.indexResp - 1);
        if (!pValue)
            return InterviewError();
        // A later response for the same variable replaces the earlier one whole.
        pValue->Initialize();
        pValue->m_wFlags = r.valFlags;
        // A divisor of 0 would divide by zero wherever the value is used; it means 1.
        pValue->SetRange(static_cast<LONG>(r.valMin), static_cast<LONG>(r.valMax),
            r.valDiv == 0 ? 1 : static_cast<LONG>(r.valDiv));
        pValue->m_lData = static_cast<LONG>(r.value);
        pValue->m_strDisp = r.valDisp;
        pValue->m_nHits = r.hits;
        pValue->m_strNotes = r.comments;
    }
    return true;
}

// Downloads the dictionary, stores it, then pulls interviews in batches into the shipment;
// progress runs 1, 3, then per batch.
CTransferProcess::Outcome CTransferProcess::Fetch(
    const QString& strSurvey, std::optional<QDate> since, CShippingDoc& ship)
{
    TransferClient client;
    Configure(client);
    // A too-large reply raises the cap by 1 MiB up to kMaxMesgSize, for example 4 to 5, so a later
    // attempt and SaveSettings use the larger cap.
    auto failed = [&] {
        m_strError = client.GetErrorText();
        if (client.WasTooLarge())
            m_nMaxMiB = std::min(m_nMaxMiB + 1, websettings::kMaxMesgSize);
        return client.WasCancelled() ? Outcome::Cancelled : Outcome::Failed;
    };

    Report(1);
    WebSurvey survey;
    if (!client.GetDictionary(strSurvey, survey))
        return failed();
    CVekVersDict dict;
    // CreateDictionary has set its own message, so the client's text is not used here.
    if (!CreateDictionary(survey.version, dict))
        return Outcome::Failed;
    if (!ship.StoreDictionary(&dict)) {
        m_strError = WebString(IDS_WEB_IO_ERROR);
        return Outcome::Failed;
    }
    Report(3);

    UINT nFirst = 1;
    const UINT nLast = survey.numInterviews;
    if (since) {
        // Interviews are counted from the end of the chosen day, local time.
        const QDateTime end(*since, QTime(23, 59, 59));
        UINT nStart = 0;
        if (!client.GetFirstAfterTime(strSurvey, static_cast<std::uint64_t>(end.toMSecsSinceEpoch()), nStart))
            return failed();
        // 0 or a start past the survey's count means nothing arrived since that day.
        if (nStart == 0 || nStart > nLast) {
            m_strError = platform::FormatMessage(
                WebString(IDS_WEB_NONE_SINCE), { strSurvey, since->toString(QStringLiteral("MM/dd/yyyy")) });
            return Outcome::NoneSince;
        }
        nFirst = nStart;
    }
    // A survey with no interviews still yields a shipment holding just the dictionary.
    if (nLast < nFirst)
        return Outcome::Done;

    const auto nSize = static_cast<UINT>(BatchSize(dict.GetVarCount()));
    // From 1 to 45 with batches of 20 gives 44 / 20 + 1 = 3 batches: 1-20, 21-40 and 41-45.
    const UINT nBatches = (nLast - nFirst) / nSize + 1;
    if (nBatches > 2)
        Report(static_cast<int>(nBatches), true);
    UINT nBatch = 0;
    // The loop ends by the break after the last batch, so nMin never has to step past nLast.
    for (UINT nMin = nFirst; nMin <= nLast; nMin += nSize) {
        if (Cancelled()) {
            m_strError = WebString(IDS_WEB_CANCELLED);
            return Outcome::Cancelled;
        }
        const UINT nMax = std::min(nMin + nSize - 1, nLast);
        std::vector<WebInterview> interviews;
        if (!client.GetInterviews(strSurvey, static_cast<int>(nMin), static_cast<int>(nMax), interviews))
            return failed();
        // More interviews than were asked for is a reply that cannot be trusted.
        if (interviews.size() > nMax - nMin + 1) {
            InterviewError();
            return Outcome::Failed;
        }
        for (const WebInterview& web : interviews) {
            // With one interview per batch, cancel is also checked before each interview, not only
            // between batches.
            if (nSize == 1 && Cancelled()) {
                m_strError = WebString(IDS_WEB_CANCELLED);
                return Outcome::Cancelled;
            }
            CVekIntData data;
            const bool bMade = CreateInterview(web, dict, data);
            bool bStored = bMade && ship.StoreInterview(&data);
            // The dictionary's values are cleared before data leaves scope, whether making and
            // storing succeeded or not.
            dict.SetValues(nullptr);
            if (!bMade)
                return Outcome::Failed;
            if (!bStored) {
                m_strError = WebString(IDS_WEB_IO_ERROR);
                return Outcome::Failed;
            }
        }
        ++nBatch;
        // With more than two batches the range was set to their count; otherwise progress
        // continues on from 4.
        Report(nBatches > 2 ? static_cast<int>(nBatch) : 4 + static_cast<int>(nBatch));
        if (nMax == nLast)
            break;
    }
    return Outcome::Done;
}

// Imports one survey into a new, uniquely named shipment file in the data folder and returns its
// path only on success.
CTransferProcess::Outcome CTransferProcess::Import(
    const QString& strSurvey, std::optional<QDate> since, const QString& strDataFolder, QString& strShipment)
{
    m_strError.clear();
    strShipment.clear();
    // The name is built from m_clock and m_locale, so it changes with the second and the locale's
    // date order.
    const QString name = ShipmentName(strSurvey, m_clock(), m_locale);
    const QDir folder(strDataFolder);
    const QString path = folder.absoluteFilePath(name);
    // The name was made safe; the check stands guard over that promise.
    if (QFileInfo(path).absolutePath() != QFileInfo(folder.absolutePath()).absoluteFilePath()
        || QFileInfo::exists(path)) {
        m_strError = WebString(IDS_WEB_IO_ERROR);
        return Outcome::Failed;
    }
    // Failed by default, so a document that cannot be created keeps that outcome.
    Outcome outcome = Outcome::Failed;
    {
        // The document's own boxes stay quiet; the outcome is told by one message. This
        // runs on a worker: the user's other windows keep their boxes meanwhile.
        platform::ScriptedPrompt quiet;
        platform::ScopedThreadPrompt scope(&quiet);
        CShippingDoc ship;
        ship.m_bFromWeb = true;
        if (!ship.CreateDocument(path)) {
            m_strError = WebString(IDS_WEB_IO_ERROR);
        } else {
            outcome = Fetch(strSurvey, since, ship);
            if (outcome == Outcome::Done && !ship.OnSaveDocument(path)) {
                m_strError = WebString(IDS_WEB_IO_ERROR);
                outcome = Outcome::Failed;
            }
        }
        // Contents are released before the prompt scope ends.
        ship.DeleteContents();
    }
    if (outcome != Outcome::Done) {
        // On any outcome other than Done, the partial shipment and the .RCP file sharing its base
        // name are removed.
        QFile::remove(path);
        QFile::remove(
            QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".RCP")));
        return outcome;
    }
    strShipment = path;
    return outcome;
}
