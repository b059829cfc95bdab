// CExportDatabase and CExportFlatDatabase: tables, keys and rows of the relational and the flat database.
#include "warehouse/ExportDatabase.h"

#include "common/DateItem.h"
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

#include <QDateTime>
#include <QLocale>

#include <algorithm>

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

QString Q(const char* name)
{
    return Writer::QuoteIdentifier(QString::fromLatin1(name));
}

Field TextOrNull(const QString& str)
{
    return str.isEmpty() ? Field {} : Field::String(str);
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
    if (!m_db.Create(strPath) || !CreateTables())
        return Fail();
    return true;
}

bool CExportDatabaseBase::CloseFile()
{
    return m_db.Commit() || Fail();
}

QString CExportDatabaseBase::DateText(LONG lDay)
{
    CDateItem date;
    if (!date.SetDate(lDay))
        return {};
    return QDate(date.GetYear(), date.GetMonth(), date.GetDay()).toString(Qt::ISODate);
}

QString CExportDatabaseBase::TimeText(LONG lTime)
{
    CTimeItem time;
    if (!time.SetTime(lTime))
        return {};
    return QTime(time.GetHour(), time.GetMinute(), time.GetSecond()).toString(Qt::ISODate);
}

QString CExportDatabaseBase::DateTimeText(DWORD dwSecondsSince1970)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(dwSecondsSince1970)).toString(Qt::ISODate);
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
    switch (nStatus & ~INTSTATUS_DELETED) {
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

QString CExportDatabase::ValueSetText(const CVekValue& value)
{
    if (!value.IsValueSet() || value.IsMissing())
        return QStringLiteral("Empty");
    if (value.m_wFlags & VAL_DK)
        return QStringLiteral("DK");
    if (value.m_wFlags & VAL_REF)
        return QStringLiteral("Refused");
    if (value.m_wFlags & VAL_NA)
        return QStringLiteral("NA");
    if (value.m_wFlags & VAL_SKIPPED)
        return QStringLiteral("Skipped");
    return QStringLiteral("Value");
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

Field CExportDatabase::NumericCode(const CVekValue& value) const
{
    if (value.IsNumber())
        return Field::Number(value.Bottom());
    switch (m_Items.m_iSpecialMode) {
    case EXPORT_SPECIAL_INTEGER:
        return Field::Number(value.m_lData);
    case EXPORT_SPECIAL_BOTTOM:
        return Field::Number(value.Bottom());
    case EXPORT_SPECIAL_TOP:
        return Field::Number(value.Top());
    case EXPORT_SPECIAL_MIDDLE:
        return Field::Number((value.Bottom() + value.Top()) * 0.5);
    case EXPORT_SPECIAL_CODES:
        return Field::Number(m_Items.m_lCodes[static_cast<std::size_t>(ExportKindOf(value.m_wFlags))]);
    default:
        // No number stands for a special answer: 0.0 would read as a real zero.
        return Field {};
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
    m_stmtInterview
        = m_db.Prepare(QStringLiteral("INSERT INTO \"Interview\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    if (m_stmtQuestion < 0 || m_stmtVariable < 0 || m_stmtInterview < 0)
        return false;
    if (m_bValues
        && (m_stmtValue = m_db.Prepare(QStringLiteral("INSERT INTO \"Value\" VALUES (?, ?, ?, ?, ?, ?, ?)")))
            < 0)
        return false;
    if (m_bComments
        && (m_stmtComment = m_db.Prepare(QStringLiteral("INSERT INTO \"Comments\" VALUES (?, ?, ?)"))) < 0)
        return false;
    if (m_bHits && (m_stmtHit = m_db.Prepare(QStringLiteral("INSERT INTO \"Hits\" VALUES (?, ?, ?, ?)"))) < 0)
        return false;
    return true;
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
            if ((var.m_iType & VARTYPE_AUTOMATIC) != 0 || (var.m_dwFlags & kVarFlagPart) != 0)
                return true;
            questionOf.insert(var.GetIndex(), ++nQuestion);
            const QString strResponse = ResponseTypeText(var.m_nAutoKind);
            return m_db.Run(m_stmtQuestion,
                { Field::Int(nQuestion), Field::String(var.m_strText2),
                    Field::String(PlainText(var.m_strText11, static_cast<UINT>(m_nCharSet))),
                    Field::String(strResponse) });
        }))
        return Fail();
    std::int64_t nVariable = 0;
    if (!ForEachExported(pDict, pList, [&](const CVekVar& var) {
            std::int64_t nQuestionID = 0;
            if ((var.m_iType & VARTYPE_AUTOMATIC) != 0)
                nQuestionID = 0;
            else if ((var.m_dwFlags & kVarFlagPart) != 0)
                nQuestionID = IsExported(pDict, pList, var.m_iCombo)
                    ? questionOf.value(static_cast<UINT>(var.m_iCombo), 0)
                    : 0;
            else
                nQuestionID = questionOf.value(var.GetIndex(), 0);
            const QString strLabel = PlainText(var.m_strText11, static_cast<UINT>(m_nCharSet)).left(255);
            return m_db.Run(m_stmtVariable,
                { Field::Int(++nVariable), Field::String(ValueTypeText(var.m_iType)),
                    Field::String(var.m_strName), Field::String(strLabel), Field::Int(nQuestionID) });
        }))
        return Fail();
    return true;
}

bool CExportDatabase::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    CVekIntData* pData = pDict->GetValues();
    if (!pData) {
        m_strError = QStringLiteral("DAO Error:  no interview is bound to the dictionary");
        return false;
    }
    const std::int64_t nID = ++m_nInterviewID;
    const QLocale locale = platform::locale::ToQLocale(pData->m_Version.dwLCID);
    const QString strLanguage = QStringLiteral("%1 (%2)").arg(
        QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()));
    const UINT nCharSet = static_cast<UINT>(m_nCharSet);
    if (!m_db.Run(m_stmtInterview,
            { Field::Int(nID), Field::String(ModeText(pData->m_Version.wMode)), Field::String(strLanguage),
                Field::String(StatusText(pData->m_nStatus)),
                Field::String(DateTimeText(pData->m_dwStartTime)),
                pData->m_dwEndTime != 0 ? Field::String(DateTimeText(pData->m_dwEndTime)) : Field {},
                Field::String(PlainText(pData->m_strSiteID, nCharSet)),
                Field::String(PlainText(pData->m_strSubjectID, nCharSet)),
                Field::String(PlainText(pData->m_strQualIDs, nCharSet)),
                Field::String(PlainText(pData->GetInterviewer(), nCharSet)) }))
        return Fail();
    std::int64_t nVariable = 0;
    const bool ok = ForEachExported(pDict, pList, [&](const CVekVar& var) {
        ++nVariable;
        const CVekValue* pValue = var.GetVarData();
        if (!pValue)
            return true;
        if (m_bValues && (pValue->IsValueSet() || m_bEmptyRows)
            && !m_db.Run(m_stmtValue,
                { Field::String(ValueSetText(*pValue)), NumericCode(*pValue),
                    Field::String(TextDisplay(var, *pValue)), Field::Number(pValue->Bottom()),
                    Field::Number(pValue->Top()), Field::Int(nVariable), Field::Int(nID) }))
            return false;
        if (pValue->m_wFlags == 0)
            return true;
        if (m_bComments && (m_bEmptyRows || !pValue->m_strNotes.isEmpty())
            && !m_db.Run(m_stmtComment,
                { Field::String(CommentText(pValue->m_strNotes)), Field::Int(nVariable), Field::Int(nID) }))
            return false;
        if (m_bHits && (m_bEmptyRows || pValue->m_nHits > 0)
            && !m_db.Run(m_stmtHit,
                { Field::Number(pValue->m_dwElapsed / 1000.0), Field::Int(pValue->m_nHits),
                    Field::Int(nVariable), Field::Int(nID) }))
            return false;
        return true;
    });
    return ok || Fail();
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
    QStringList params;
    for (const UINT n : m_columns) {
        const CVekVar& var = *pDict->GetVarInfo(n);
        const QString strType = IsTextColumn(var) ? QStringLiteral("VARCHAR(255)")
            : var.IsDate() || var.IsTime()        ? QStringLiteral("DATETIME")
                                                  : QStringLiteral("DOUBLE");
        columns << Writer::QuoteIdentifier(var.m_strName) + u' ' + strType;
        params << QStringLiteral("?");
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
    if (!keys.isEmpty()
        && !m_db.Exec(QStringLiteral("CREATE INDEX \"PrimaryKey\" ON \"Variables\" (%1);")
                          .arg(keys.join(QStringLiteral(", ")))))
        return Fail();
    if (m_columns.empty())
        return true;
    m_stmtRow = m_db.Prepare(
        QStringLiteral("INSERT INTO \"Variables\" VALUES (%1)").arg(params.join(QStringLiteral(", "))));
    return m_stmtRow >= 0 || Fail();
}

Field CExportFlatDatabase::ColumnValue(const CVekVar& var) const
{
    const CVekValue* pValue = var.GetVarData();
    const bool bSet = pValue && pValue->IsValueSet();
    if (IsTextColumn(var)) {
        if (!bSet)
            return Field::String(m_Items.m_strCodes[EXPORT_MISSING]);
        if (pValue->IsSpecial())
            return Field::String(
                m_Items.m_strCodes[static_cast<std::size_t>(ExportKindOf(pValue->m_wFlags))]);
        QString str = DisplayText(var, *pValue);
        if (str.isEmpty())
            str = QStringLiteral(".");
        if (str.size() > 255)
            str.truncate(str[254].isHighSurrogate() ? 254 : 255);
        return Field::String(str);
    }
    const int nMode = m_Items.m_iSpecialMode;
    if (!bSet || pValue->IsMissing())
        return nMode == EXPORT_SPECIAL_CODES ? Field::Number(m_Items.m_lCodes[EXPORT_MISSING]) : Field {};
    if (pValue->IsNumber()) {
        if (var.IsDate())
            return TextOrNull(DateText(pValue->m_range.lMin));
        if (var.IsTime())
            return TextOrNull(TimeText(pValue->m_range.lMin));
        return Field::Number(pValue->Bottom());
    }
    switch (nMode) {
    case EXPORT_SPECIAL_INTEGER:
        return Field::Number(pValue->m_lData);
    case EXPORT_SPECIAL_BOTTOM:
        return Field::Number(pValue->Bottom());
    case EXPORT_SPECIAL_TOP:
        return Field::Number(pValue->Top());
    case EXPORT_SPECIAL_MIDDLE:
        return Field::Number((pValue->Bottom() + pValue->Top()) * 0.5);
    case EXPORT_SPECIAL_CODES:
        return Field::Number(m_Items.m_lCodes[static_cast<std::size_t>(ExportKindOf(pValue->m_wFlags))]);
    default:
        return Field {};
    }
}

bool CExportFlatDatabase::WriteValues(CVekVersDict* pDict, const CExclusionList* pList)
{
    (void)pList;
    if (m_stmtRow < 0)
        return true;
    std::vector<Field> row;
    row.reserve(m_columns.size());
    for (const UINT n : m_columns)
        row.push_back(ColumnValue(*pDict->GetVarInfo(n)));
    return m_db.Run(m_stmtRow, row) || Fail();
}
