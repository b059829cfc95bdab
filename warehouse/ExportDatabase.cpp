// CExportDatabase and CExportFlatDatabase: tables, keys and rows of the relational and the flat database.
#include "warehouse/ExportDatabase.h"

#include "common/ExclusionList.h"
#include "common/TextPrep.h"
#include "common/TimeItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/VekVersion.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "warehouse/IntCommands.h"
#include "warehouse/WhDoc.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstdint>
#include <ctime>

using platform::dao::Field;
using platform::dao::Writer;

namespace {

bool IsExported(CVekVersDict* pDict, const CExclusionList* pList, int iVar)
{
    if (iVar < 0)
        return false;
    const CVekVar* pVar = pDict->GetVarInfo(static_cast<UINT>(iVar));
    return pVar && pVar->m_dwFlags != 0 && !(pList && pList->Exclude(iVar) != 0);
}

// A flag-word bit of a variable that is one part of a combined variable.
constexpr DWORD kVarFlagPart = 0x10;

// One part of a combined variable: the builders name the combined variable
// (check-all items, the year, month and day of a date) without setting the
// flag bit, which files from elsewhere may carry.
bool IsPart(const CVekVar& var)
{
    return (var.m_dwFlags & kVarFlagPart) != 0
        || (var.m_iCombo >= 0 && static_cast<UINT>(var.m_iCombo) != var.GetIndex());
}

QString Q(const char* name)
{
    return Writer::QuoteIdentifier(QString::fromLatin1(name));
}

} // namespace

// ---- shared ----

CExportDatabaseBase::CExportDatabaseBase(const CExportItems& items, int nCharSet)
    : CExportData(items)
    , m_nCharSet(nCharSet)
{
}

bool CExportDatabaseBase::Fail()
{
    if (m_db.EngineFailed())
        m_strError = QStringLiteral("Correct version of DAO has not been installed.  Contact your system "
                                    "administrator or Microsoft for latest version.\r\n")
            + m_db.Error();
    else
        m_strError = QStringLiteral("DAO Error:  %1").arg(m_db.Error());
    m_db.Discard();
    return false;
}

bool CExportDatabaseBase::OpenFile(const QString& strPath)
{
    // The local times of this export are those of the zone set now.
    tzset();
    if (!m_db.Create(strPath) || !CreateTables())
        return Fail();
    return true;
}

bool CExportDatabaseBase::CloseFile()
{
    return m_db.Commit() || Fail();
}

namespace {

// The day numbers of 1 January 100 and 31 December 9999, the first and last
// dates a CDateItem holds (day 0 is 30 December 1899).
constexpr LONG kFirstDay = -657434;
constexpr LONG kLastDay = 2958465;

// The year, month and day of a day number, in the proleptic Gregorian calendar.
void CivilFromDayNumber(LONG lDay, int& nYear, int& nMonth, int& nDay)
{
    // Counted from 1 March of year 0, so that a leap day ends its year; every
    // day number taken here is then positive.
    const std::int64_t days = std::int64_t { lDay } + 693899;
    const std::int64_t era = days / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    nDay = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    nMonth = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    nYear = static_cast<int>(yearOfEra + era * 400 + (nMonth <= 2 ? 1 : 0));
}

// Two digits of n (0-99) at p.
void PutTwoDigits(char* p, int n)
{
    p[0] = static_cast<char>('0' + n / 10);
    p[1] = static_cast<char>('0' + n % 10);
}

} // namespace

std::size_t CExportDatabaseBase::DateAscii(LONG lDay, char (&out)[16])
{
    // A day number is a date exactly when CDateItem takes it: from 1 January 100
    // to 31 December 9999. Its parts are worked out here once rather than through
    // a CDateItem, which works them out again for each part asked of it.
    if (lDay < kFirstDay || lDay > kLastDay)
        return 0;
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    CivilFromDayNumber(lDay, nYear, nMonth, nDay);
    // What QDate writes for its own dates of four-digit years; the rest as it says.
    if (nYear < 1 || nYear > 9999 || !QDate::isValid(nYear, nMonth, nDay)) {
        const QByteArray text = QDate(nYear, nMonth, nDay).toString(Qt::ISODate).toLatin1();
        const std::size_t n = std::min(sizeof out, static_cast<std::size_t>(text.size()));
        std::copy_n(text.constData(), n, out);
        return n;
    }
    PutTwoDigits(out, nYear / 100);
    PutTwoDigits(out + 2, nYear % 100);
    out[4] = '-';
    PutTwoDigits(out + 5, nMonth);
    out[7] = '-';
    PutTwoDigits(out + 8, nDay);
    return 10;
}

std::size_t CExportDatabaseBase::TimeAscii(LONG lTime, char (&out)[16])
{
    CTimeItem time;
    if (!time.SetTime(lTime))
        return 0;
    const int nHour = time.GetHour();
    const int nMinute = time.GetMinute();
    const int nSecond = time.GetSecond();
    if (!QTime::isValid(nHour, nMinute, nSecond))
        return 0;
    PutTwoDigits(out, nHour);
    out[2] = ':';
    PutTwoDigits(out + 3, nMinute);
    out[5] = ':';
    PutTwoDigits(out + 6, nSecond);
    return 8;
}

QString CExportDatabaseBase::DateText(LONG lDay)
{
    char text[16];
    return QString::fromLatin1(text, static_cast<qsizetype>(DateAscii(lDay, text)));
}

QString CExportDatabaseBase::TimeText(LONG lTime)
{
    char text[16];
    return QString::fromLatin1(text, static_cast<qsizetype>(TimeAscii(lTime, text)));
}

std::size_t CExportDatabaseBase::DateTimeAscii(DWORD dwSecondsSince1970, char (&out)[32])
{
    // The broken-down local time QDateTime takes for the same second, without
    // its check of the zone's file on every call (tzset once per export does it).
    const std::time_t t = static_cast<std::time_t>(dwSecondsSince1970);
    std::tm local {};
    const int nYear = localtime_r(&t, &local) ? local.tm_year + 1900 : 0;
    if (nYear < 1 || nYear > 9999 || local.tm_sec > 59) {
        const QByteArray text = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(dwSecondsSince1970))
                                    .toString(Qt::ISODate)
                                    .toLatin1();
        const std::size_t n = std::min(sizeof out, static_cast<std::size_t>(text.size()));
        std::copy_n(text.constData(), n, out);
        return n;
    }
    PutTwoDigits(out, nYear / 100);
    PutTwoDigits(out + 2, nYear % 100);
    out[4] = '-';
    PutTwoDigits(out + 5, local.tm_mon + 1);
    out[7] = '-';
    PutTwoDigits(out + 8, local.tm_mday);
    out[10] = 'T';
    PutTwoDigits(out + 11, local.tm_hour);
    out[13] = ':';
    PutTwoDigits(out + 14, local.tm_min);
    out[16] = ':';
    PutTwoDigits(out + 17, local.tm_sec);
    return 19;
}

QString CExportDatabaseBase::DateTimeText(DWORD dwSecondsSince1970)
{
    char text[32];
    return QString::fromLatin1(text, static_cast<qsizetype>(DateTimeAscii(dwSecondsSince1970, text)));
}

bool CExportDatabaseBase::DisplayIsStored(const CVekVar& var, const CVekValue& value)
{
    return var.IsFilePath() || IsMarkupFree(value.m_strDisp);
}

bool CExportDatabaseBase::IsMarkupFree(const QString& str)
{
    // Without a brace or a backslash a text has no markup, and is its own plain
    // text; every character is looked at, without a branch for each.
    const char16_t* p = QStringView(str).utf16();
    unsigned nMarkup = 0;
    for (qsizetype i = 0, n = str.size(); i < n; ++i)
        nMarkup |= unsigned { p[i] == u'{' } | unsigned { p[i] == u'}' } | unsigned { p[i] == u'\\' };
    return nMarkup == 0;
}

QString CExportDatabaseBase::DisplayText(const CVekVar& var, const CVekValue& value) const
{
    if (var.IsFilePath())
        return value.m_strDisp;
    return PlainText(value.m_strDisp, static_cast<UINT>(m_nCharSet));
}

// ---- relational ----

CExportDatabase::CExportDatabase(const CExportItems& items, int nCharSet)
    : CExportDatabaseBase(items, nCharSet)
    , m_bValues(items.m_iOptions[2] != 0)
    , m_bComments(items.m_iOptions[3] != 0)
    , m_bHits(items.m_iOptions[4] != 0)
    , m_bEmptyRows(items.m_iOptions[1] != 0)
{
}

QString CExportDatabase::ResponseTypeText(UINT nResponse)
{
    static const char* const texts[]
        = { "Yes/No", "Gender", nullptr, "Nominal Pick One", "Nominal Check Each", "Date", "Time of Day",
              "Time Span", "Currency", "Number", "Numeric Rating Scale", "Text", "Pattern", "Ranking" };
    if (nResponse >= std::size(texts) || !texts[nResponse])
        return {};
    return QString::fromLatin1(texts[nResponse]);
}

QString CExportDatabase::ValueTypeText(int iType)
{
    switch (iType & ~(VARTYPE_AUTOMATIC | 0x40)) {
    case 1:
        return QStringLiteral("Numeric");
    case 2:
        return QStringLiteral("Date");
    case 4:
        return QStringLiteral("Time of Day");
    case 8:
        return QStringLiteral("Time Span");
    case 16:
        return QStringLiteral("Text");
    case 32:
        return QStringLiteral("Check List");
    case 0x81:
        return QStringLiteral("Rank List");
    default:
        return {};
    }
}

QString CExportDatabase::ModeText(WORD wMode)
{
    switch (wMode) {
    case 1:
    case 2:
    case 21:
        return QStringLiteral("DE");
    case 3:
        return QStringLiteral("CAPI");
    case 4:
        return QStringLiteral("ACASI");
    case 5:
        return QStringLiteral("CATI");
    case 6:
        return QStringLiteral("ACATI");
    case 13:
        return QStringLiteral("Vek-Web");
    default:
        return {};
    }
}

QString CExportDatabase::StatusText(UINT nStatus)
{
    // The warehouse's list keeps its marks beside the completion code: deleted,
    // resumed (0x4000), duplicate, changed, transferred and shipped. A shipped
    // complete interview is complete.
    constexpr UINT kListMarks = INTSTATUS_DELETED | 0x4000 | WHSTATUS_DUPLICATE | WHST_CHANGED
        | WHSTATUS_TRANSFERRED | WHSTATUS_SHIPPED;
    switch (nStatus & ~kListMarks) {
    case 0:
        return QStringLiteral("Empty");
    case 1:
        return QStringLiteral("Incomplete");
    case 2:
        return QStringLiteral("Complete");
    case 4:
        return QStringLiteral("Partially verified");
    case 8:
        return QStringLiteral("Verified");
    default:
        return {};
    }
}

std::string_view CExportDatabase::ValueSetName(const CVekValue& value)
{
    if (!value.IsValueSet() || value.IsMissing())
        return "Empty";
    if (value.m_wFlags & VAL_DK)
        return "DK";
    if (value.m_wFlags & VAL_REF)
        return "Refused";
    if (value.m_wFlags & VAL_NA)
        return "NA";
    if (value.m_wFlags & VAL_SKIPPED)
        return "Skipped";
    return "Value";
}

QString CExportDatabase::ValueSetText(const CVekValue& value)
{
    const std::string_view name = ValueSetName(value);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString CExportDatabase::CommentText(const QString& strNotes)
{
    if (strNotes.size() <= 255)
        return strNotes;
    qsizetype n = 252;
    if (strNotes[n - 1].isHighSurrogate())
        --n;
    return strNotes.left(n) + QStringLiteral("...");
}

std::optional<double> CExportDatabase::NumericCode(const CVekValue& value) const
{
    if (value.IsNumber())
        return value.Bottom();
    switch (m_Items.m_iSpecialMode) {
    case EXPORT_SPECIAL_INTEGER:
        return value.m_lData;
    case EXPORT_SPECIAL_BOTTOM:
        return value.Bottom();
    case EXPORT_SPECIAL_TOP:
        return value.Top();
    case EXPORT_SPECIAL_MIDDLE:
        return (value.Bottom() + value.Top()) * 0.5;
    case EXPORT_SPECIAL_CODES:
        return m_Items.m_lCodes[static_cast<std::size_t>(ExportKindOf(value.m_wFlags))];
    default:
        // No number stands for a special answer: 0.0 would read as a real zero.
        return std::nullopt;
    }
}

QString CExportDatabase::TextDisplay(const CVekVar& var, const CVekValue& value) const
{
    if (m_Items.m_iSpecialMode != EXPORT_SPECIAL_CODES)
        return DisplayText(var, value);
    if (!value.IsValueSet() || value.IsMissing())
        return m_Items.m_strCodes[EXPORT_MISSING];
    if (value.IsSpecial())
        return m_Items.m_strCodes[static_cast<std::size_t>(ExportKindOf(value.m_wFlags))];
    return DisplayText(var, value);
}

bool CExportDatabase::CreateTables()
{
    const QString key = QStringLiteral(" CONSTRAINT \"PrimaryKey\" PRIMARY KEY");
    const auto relation = [](const char* name, const char* field, const char* table) {
        return QStringLiteral(", CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3 (%2)")
            .arg(Q(name), Q(field), Q(table));
    };
    QString sql = QStringLiteral("CREATE TABLE \"Question\" (\"QuestionID\" INTEGER NOT NULL%1, "
                                 "\"QuestionNumber\" VARCHAR(32), \"QuestionText\" TEXT, "
                                 "\"ResponseType\" VARCHAR(32));\n")
                      .arg(key);
    sql += QStringLiteral("CREATE TABLE \"Variable\" (\"VariableID\" INTEGER NOT NULL%1, \"ValueType\" "
                          "VARCHAR(16), \"VariableName\" VARCHAR(32), \"VariableLabel\" VARCHAR(255), "
                          "\"QuestionID\" INTEGER%2);\n")
               .arg(key, m_bValues ? relation("CQuesVar", "QuestionID", "Question") : QString());
    sql += QStringLiteral("CREATE TABLE \"Interview\" (\"InterviewID\" INTEGER NOT NULL%1, "
                          "\"DataCollectionMode\" VARCHAR(16), \"InterviewLanguage\" VARCHAR(255), "
                          "\"CompletionStatus\" VARCHAR(32), \"StartTime\" DATETIME, \"EndTime\" DATETIME, "
                          "\"SiteID\" VARCHAR(255), \"SubjectID\" VARCHAR(255), \"OtherIdentifyingIDs\" "
                          "VARCHAR(255), \"Interviewer\" VARCHAR(255));\n")
               .arg(key);
    if (m_bValues)
        sql += QStringLiteral("CREATE TABLE \"Value\" (\"ValueSet \" VARCHAR(16), \"NumericCode\" DOUBLE, "
                              "\"TextDisplay\" TEXT, \"RangeBottom \" DOUBLE, \"RangeTop\" DOUBLE, "
                              "\"VariableID\" INTEGER, \"InterviewID\" INTEGER%1%2);\n")
                   .arg(relation("AIntValue", "InterviewID", "Interview"),
                       relation("BVarValue", "VariableID", "Variable"));
    if (m_bComments)
        sql += QStringLiteral(
            "CREATE TABLE \"Comments\" (\"InterviewerComment\" VARCHAR(255), \"VariableID\" "
            "INTEGER, \"InterviewID\" INTEGER%1%2);\n")
                   .arg(relation("DIntComm", "InterviewID", "Interview"),
                       relation("EVarComm", "VariableID", "Variable"));
    if (m_bHits)
        sql += QStringLiteral("CREATE TABLE \"Hits\" (\"DisplayTime\" DOUBLE, \"Encounters\" INTEGER, "
                              "\"VariableID\" INTEGER, \"InterviewID\" INTEGER%1%2);\n")
                   .arg(relation("FIntHits", "InterviewID", "Interview"),
                       relation("GVarHits", "VariableID", "Variable"));
    if (!m_db.Exec(sql))
        return false;
    m_stmtQuestion = m_db.Prepare(QStringLiteral("INSERT INTO \"Question\" VALUES (?, ?, ?, ?)"));
    m_stmtVariable = m_db.Prepare(QStringLiteral("INSERT INTO \"Variable\" VALUES (?, ?, ?, ?, ?)"));
    if (m_stmtQuestion < 0 || m_stmtVariable < 0)
        return false;
    // The interviews' tables are only ever appended to, in the order of their keys,
    // and carry no index: the writer lays out their pages itself.
    if (!(m_pInterviews = m_db.PrepareAppendRows(QStringLiteral("Interview"), 10)))
        return false;
    if (m_bValues && !(m_pValues = m_db.PrepareAppendRows(QStringLiteral("Value"), 7)))
        return false;
    if (m_bComments && !(m_pComments = m_db.PrepareAppendRows(QStringLiteral("Comments"), 3)))
        return false;
    if (m_bHits && !(m_pHits = m_db.PrepareAppendRows(QStringLiteral("Hits"), 4)))
        return false;
    return true;
}

const QString& CExportDatabase::LanguageText(DWORD dwLCID)
{
    if (m_strLanguage.isNull() || dwLCID != m_dwLanguageLCID) {
        const QLocale locale = platform::locale::ToQLocale(dwLCID);
        m_strLanguage = QStringLiteral("%1 (%2)").arg(
            QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()));
        m_dwLanguageLCID = dwLCID;
    }
    return m_strLanguage;
}

bool CExportDatabase::WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    if (!m_db.Run(m_stmtQuestion,
            { Field::Int(0), Field::String({}), Field::String({}),
                Field::String(QStringLiteral("Computed")) }))
        return Fail();
    // Question IDs by variable index, for the parts that take their combined variable's.
    QHash<UINT, std::int64_t> questionOf;
    std::int64_t nQuestion = 0;
    if (!ForEachExported(pDict, pList, [&](const CVekVar& var) {
            if ((var.m_iType & VARTYPE_AUTOMATIC) != 0 || IsPart(var))
                return true;
            questionOf.insert(var.GetIndex(), ++nQuestion);
            const QString strResponse = ResponseTypeText(var.m_nAutoKind);
            return m_db.Run(m_stmtQuestion,
                { Field::Int(nQuestion), Field::String(var.m_strText2),
                    Field::String(PlainText(var.VariableLabel(), static_cast<UINT>(m_nCharSet))),
                    Field::String(strResponse) });
        }))
        return Fail();
    std::int64_t nVariable = 0;
    if (!ForEachExported(pDict, pList, [&](const CVekVar& var) {
            m_exported.push_back(var.GetIndex());
            std::int64_t nQuestionID = 0;
            if ((var.m_iType & VARTYPE_AUTOMATIC) != 0)
                nQuestionID = 0;
            else if (IsPart(var))
                nQuestionID = IsExported(pDict, pList, var.m_iCombo)
                    ? questionOf.value(static_cast<UINT>(var.m_iCombo), 0)
                    : 0;
            else
                nQuestionID = questionOf.value(var.GetIndex(), 0);
            const QString strLabel = PlainText(var.VariableLabel(), static_cast<UINT>(m_nCharSet)).left(255);
            return m_db.Run(m_stmtVariable,
                { Field::Int(++nVariable), Field::String(ValueTypeText(var.m_iType)),
                    Field::String(var.m_strName), Field::String(strLabel), Field::Int(nQuestionID) });
        }))
        return Fail();
    return true;
}

bool CExportDatabase::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    (void)pList; // the variables WriteDictionary listed
    CVekIntData* pData = pDict->GetValues();
    if (!pData) {
        m_strError = QStringLiteral("DAO Error:  no interview is bound to the dictionary");
        return false;
    }
    const std::int64_t nID = ++m_nInterviewID;
    const UINT nCharSet = static_cast<UINT>(m_nCharSet);
    Writer::Rows& interview = *m_pInterviews;
    interview.Int(nID);
    interview.Text(ModeText(pData->m_Version.wMode));
    interview.Text(LanguageText(pData->m_Version.dwLCID));
    interview.Text(StatusText(pData->m_nStatus));
    char text[32];
    interview.Ascii(std::string_view(text, DateTimeAscii(pData->m_dwStartTime, text)));
    if (pData->m_dwEndTime != 0)
        interview.Ascii(std::string_view(text, DateTimeAscii(pData->m_dwEndTime, text)));
    else
        interview.Null();
    interview.Text(PlainText(pData->m_strSiteID, nCharSet));
    interview.Text(PlainText(pData->m_strSubjectID, nCharSet));
    interview.Text(PlainText(pData->m_strQualIDs, nCharSet));
    interview.Text(PlainText(pData->GetInterviewer(), nCharSet));
    if (!interview.EndRow())
        return Fail();
    std::int64_t nVariable = 0;
    for (const UINT n : m_exported) {
        ++nVariable;
        const CVekVar& var = *pDict->GetVarInfo(n);
        const CVekValue* pValue = var.GetVarData();
        if (!pValue)
            continue;
        if (m_bValues && (pValue->IsValueSet() || m_bEmptyRows)) {
            Writer::Rows& value = *m_pValues;
            value.Ascii(ValueSetName(*pValue));
            if (pValue->IsNumber())
                value.Real(pValue->Bottom());
            else if (const std::optional<double> code = NumericCode(*pValue))
                value.Real(*code);
            else
                value.Null();
            // Most display texts go in as they are stored, without a copy made of
            // them (a number mostly has none at all).
            if (m_Items.m_iSpecialMode != EXPORT_SPECIAL_CODES && DisplayIsStored(var, *pValue))
                value.Text(pValue->m_strDisp);
            else
                value.Text(TextDisplay(var, *pValue));
            value.Real(pValue->Bottom());
            value.Real(pValue->Top());
            value.Int(nVariable);
            value.Int(nID);
            if (!value.EndRow())
                return Fail();
        }
        if (pValue->m_wFlags == 0)
            continue;
        if (m_bComments && (m_bEmptyRows || !pValue->m_strNotes.isEmpty())) {
            Writer::Rows& comment = *m_pComments;
            comment.Text(CommentText(pValue->m_strNotes));
            comment.Int(nVariable);
            comment.Int(nID);
            if (!comment.EndRow())
                return Fail();
        }
        if (m_bHits && (m_bEmptyRows || pValue->m_nHits > 0)) {
            Writer::Rows& hit = *m_pHits;
            hit.Real(pValue->m_dwElapsed / 1000.0);
            hit.Int(pValue->m_nHits);
            hit.Int(nVariable);
            hit.Int(nID);
            if (!hit.EndRow())
                return Fail();
        }
    }
    return true;
}

// ---- flat ----

CExportFlatDatabase::CExportFlatDatabase(const CExportItems& items, int nCharSet)
    : CExportDatabaseBase(items, nCharSet)
{
}

bool CExportFlatDatabase::IsTextColumn(const CVekVar& var) const
{
    return m_Items.m_iOption6 != 0 || (var.m_dwFlags & VARFLAG_NUMERIC) == 0;
}

bool CExportFlatDatabase::WriteDictionary(CVekVersDict* pDict, const CExclusionList* pList)
{
    UINT nExported = 0;
    ForEachExported(pDict, pList, [&](const CVekVar& var) {
        if (++nExported <= FLAT_MAX_COLUMNS)
            m_columns.push_back(var.GetIndex());
        return true;
    });
    if (nExported > FLAT_MAX_COLUMNS)
        platform::prompt().Show(QStringLiteral("There are too many variables for a flat database.  Only the "
                                               "first 150 will be written."),
            platform::Icon::Information);
    QStringList columns;
    for (const UINT n : m_columns) {
        const CVekVar& var = *pDict->GetVarInfo(n);
        const QString strType = IsTextColumn(var) ? QStringLiteral("VARCHAR(255)")
            : var.IsDate() || var.IsTime()        ? QStringLiteral("DATETIME")
                                                  : QStringLiteral("DOUBLE");
        columns << Writer::QuoteIdentifier(var.m_strName) + u' ' + strType;
    }
    // A table needs a column; with no variable it stays empty.
    if (columns.isEmpty())
        columns << QStringLiteral("\"ID\" INTEGER");
    if (!m_db.Exec(
            QStringLiteral("CREATE TABLE \"Variables\" (%1);").arg(columns.join(QStringLiteral(", ")))))
        return Fail();
    // A warehouse may hold two interviews under one identifier, so the index only
    // speeds look-ups; and it takes only the identifier columns the table has.
    QStringList keys;
    std::vector<int> ids { pDict->m_iSiteID, pDict->m_iSubjectID };
    for (const UINT q : pDict->m_QualIDs)
        ids.push_back(static_cast<int>(q));
    for (const int iVar : ids) {
        if (iVar < 0
            || std::find(m_columns.begin(), m_columns.end(), static_cast<UINT>(iVar)) == m_columns.end())
            continue;
        const QString strColumn
            = Writer::QuoteIdentifier(pDict->GetVarInfo(static_cast<UINT>(iVar))->m_strName);
        if (!keys.contains(strColumn))
            keys << strColumn;
    }
    // Made before the rows: the writer builds it beside the table's pages.
    if (!keys.isEmpty()
        && !m_db.Exec(QStringLiteral("CREATE INDEX \"PrimaryKey\" ON \"Variables\" (%1);")
                          .arg(keys.join(QStringLiteral(", ")))))
        return Fail();
    if (m_columns.empty())
        return true;
    // The table is only appended to: the writer lays out its pages itself.
    m_pRows = m_db.PrepareAppendRows(QStringLiteral("Variables"), static_cast<int>(m_columns.size()));
    return m_pRows || Fail();
}

CExportFlatDatabase::Column CExportFlatDatabase::ColumnOf(const CVekVar& var) const
{
    Column column;
    column.nIndex = var.GetIndex();
    column.bText = IsTextColumn(var);
    column.bFilePath = var.IsFilePath();
    column.bDate = var.IsDate();
    column.bTime = var.IsTime();
    // The second part of a month and year is found by its index, so that a row
    // is made from the interview's record alone.
    const CVekVar* pSecond
        = !column.bText && var.IsDate() && var.GetPartCount() == 2 ? var.GetPart(1) : nullptr;
    column.iSecond = pSecond ? static_cast<int>(pSecond->GetIndex()) : -1;
    return column;
}

namespace {

// A run's bytes taking a row's values as the table's rows take them.
struct PackedOut
{
    QByteArray& bytes;
    void Null() { platform::dao::packed::Null(bytes); }
    void Real(double d) { platform::dao::packed::Real(bytes, d); }
    void Ascii(std::string_view text) { platform::dao::packed::Utf8(bytes, text); }
    void Text(QStringView text) { platform::dao::packed::Text(bytes, text); }
};

} // namespace

template <typename Out>
void CExportFlatDatabase::PutValue(
    const Column& column, const CVekValue* pValue, const CVekValue* pSecond, Out& row) const
{
    const bool bSet = pValue && pValue->IsValueSet();
    if (column.bText) {
        if (!bSet)
            return row.Text(m_Items.m_strCodes[EXPORT_MISSING]);
        if (pValue->IsSpecial())
            return row.Text(m_Items.m_strCodes[static_cast<std::size_t>(ExportKindOf(pValue->m_wFlags))]);
        // Most texts go in as they are stored, without a copy made of them. A
        // file path is its own display text; any other text is shown plain.
        const QString& disp = pValue->m_strDisp;
        const bool bStored = column.bFilePath || IsMarkupFree(disp);
        const QString plain = bStored ? QString() : PlainText(disp, static_cast<UINT>(m_nCharSet));
        const QString& str = bStored ? disp : plain;
        if (str.isEmpty())
            return row.Ascii(".");
        if (str.size() > 255)
            return row.Text(QStringView(str).left(str[254].isHighSurrogate() ? 254 : 255));
        return row.Text(str);
    }
    const int nMode = m_Items.m_iSpecialMode;
    // A date or time column holds days and times, which no code stands for.
    if (!bSet || pValue->IsMissing())
        return nMode == EXPORT_SPECIAL_CODES && !column.bDate && !column.bTime
            ? row.Real(m_Items.m_lCodes[EXPORT_MISSING])
            : row.Null();
    if (pValue->IsNumber()) {
        if (!column.bDate && !column.bTime)
            return row.Real(pValue->Bottom());
        char text[16];
        const std::size_t n
            = column.bDate ? DateAscii(pValue->m_range.lMin, text) : TimeAscii(pValue->m_range.lMin, text);
        // A day or time with no text has no value.
        return n == 0 ? row.Null() : row.Ascii(std::string_view(text, n));
    }
    if (column.bDate || column.bTime) {
        // A date or time column holds days and times: a special answer's code, or
        // a range's end, would read as one. A month and year whose parts say the
        // month is known is the first day of its range; any other range has no
        // day or time.
        char text[16];
        const std::size_t n = !pValue->IsSpecial() && column.bDate && pSecond && !pSecond->m_strDisp.isEmpty()
            ? DateAscii(pValue->m_range.lMin, text)
            : 0;
        return n == 0 ? row.Null() : row.Ascii(std::string_view(text, n));
    }
    switch (nMode) {
    case EXPORT_SPECIAL_INTEGER:
        return row.Real(pValue->m_lData);
    case EXPORT_SPECIAL_BOTTOM:
        return row.Real(pValue->Bottom());
    case EXPORT_SPECIAL_TOP:
        return row.Real(pValue->Top());
    case EXPORT_SPECIAL_MIDDLE:
        return row.Real((pValue->Bottom() + pValue->Top()) * 0.5);
    case EXPORT_SPECIAL_CODES:
        return row.Real(m_Items.m_lCodes[static_cast<std::size_t>(ExportKindOf(pValue->m_wFlags))]);
    default:
        return row.Null();
    }
}

void CExportFlatDatabase::PutColumn(const CVekVar& var, Writer::Rows& row) const
{
    const Column column = ColumnOf(var);
    const CVekValue* pSecond = nullptr;
    if (column.iSecond >= 0)
        if (const CVekVar* pPart = var.GetPart(1))
            pSecond = pPart->GetVarData();
    PutValue(column, var.GetVarData(), pSecond, row);
}

class CExportFlatDatabase::CCaseMakerOf : public CCaseMaker
{
public:
    explicit CCaseMakerOf(const CExportFlatDatabase& writer)
        : m_writer(writer)
    {
    }

    void Make(CVekIntData& values, CCaseRun& run) override
    {
        PackedOut out { run.bytes };
        const UINT nSlots = values.GetSize();
        for (const Column& column : m_writer.m_made) {
            const auto valueAt = [&](int iVar) {
                return iVar >= 0 && static_cast<UINT>(iVar) < nSlots
                    ? values.GetVarData(static_cast<UINT>(iVar))
                    : nullptr;
            };
            m_writer.PutValue(column, valueAt(static_cast<int>(column.nIndex)), valueAt(column.iSecond), out);
        }
        ++run.nCases;
    }

private:
    const CExportFlatDatabase& m_writer;
};

std::unique_ptr<CCaseMaker> CExportFlatDatabase::NewCaseMaker(
    CVekVersDict* pDict, const CExclusionList* pList)
{
    (void)pList; // the columns WriteDictionary chose
    // With no column there is no row to make.
    if (!m_pRows)
        return nullptr;
    if (m_made.size() != m_columns.size()) {
        m_made.clear();
        for (const UINT n : m_columns)
            m_made.push_back(ColumnOf(*pDict->GetVarInfo(n)));
    }
    return std::make_unique<CCaseMakerOf>(*this);
}

bool CExportFlatDatabase::WriteCases(const CCaseRun& run)
{
    if (!m_pRows)
        return run.nCases == 0;
    return m_pRows->AddPacked(run.bytes.constData(), static_cast<std::size_t>(run.bytes.size())) || Fail();
}

bool CExportFlatDatabase::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    (void)pList;
    if (!m_pRows)
        return true;
    for (const UINT n : m_columns)
        PutColumn(*pDict->GetVarInfo(n), *m_pRows);
    return m_pRows->EndRow() || Fail();
}
