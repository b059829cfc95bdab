// Tests of the database exports: the relational and the flat SQLite files through a real warehouse, read back
// by the sqlite3 tool (schema, rows, foreign-key check), and the texts and codes their rows take.
#include "ExportFixtures.h"

#include "common/ExportItems.h"
#include "platform/DaoWriter.h"
#include "testsupport/FileSizeLimit.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportDatabase.h"
#include "warehouse/WhExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <csignal>
#include <ctime>
#include <sys/resource.h>

namespace {

using namespace exporttest;

using vektest::FileSizeLimit;

// A variable name that carries a double quote, a semicolon and an SQL comment. The tests use it to
// check that each identifier is written quoted, with its inner quote doubled, so it stays one
// column name.
const QString kEvilName = QStringLiteral("x\"; DROP TABLE Interview; --");

// Indexes of the check-all group appended to the test version.
constexpr UINT kChk = kVarCount;
// AddCheckAll appends the group first and its parts after it, so the group sits at kVarCount and
// its first part at kVarCount + 1.
constexpr UINT kChkA = kVarCount + 1;

// Appends a check-all group of three parts.
void AddCheckAll(CVekVersDict& dict)
{
    // The group's m_strText2 becomes its question number and m_strText11 its question text. In the
    // relational export this gives the Question row "9|10|Which fruit?|Nominal Check Each".
    CVekVar* pGroup = dict.AddVar();
    pGroup->m_strName = QStringLiteral("CHK");
    pGroup->m_iType = VARTYPE_CHECKALL;
    pGroup->m_dwFlags = VARFLAG_TEXT;
    pGroup->m_nAutoKind = 4;
    pGroup->m_strText2 = QStringLiteral("10");
    pGroup->m_strText11 = QStringLiteral("Which fruit?");
    for (const char* name : { "CHK_A", "CHK_B", "CHK_C" }) {
        CVekVar* pPart = dict.AddVar();
        pPart->m_strName = QString::fromLatin1(name);
        pPart->m_iType = VARTYPE_NUMERIC;
        pPart->m_dwFlags = VARFLAG_NUMERIC | 0x10;
        // Each part points back at the group by the group's index. This is how the export files
        // the part's Variable row under the group's Question row, QuestionID 9, rather than under
        // a question of its own.
        pPart->m_iCombo = static_cast<int>(kChk);
        pPart->m_strText11 = QString::fromLatin1(name);
        // Each part's index is also recorded in the group, so the group and its parts refer to
        // each other.
        pGroup->m_Parts.push_back(pPart->GetIndex());
    }
}

// Runs the sqlite3 tool on the file and returns its standard output. -bail makes it stop at the
// first failing statement, so a broken query yields short output instead of later rows.
QByteArray Sqlite(const QString& db, const QString& sql)
{
    return vektest::RunTool(QStringLiteral("sqlite3"), { QStringLiteral("-bail"), db, sql });
}

// The tables as the sqlite3 tool shows them (it adds "IF NOT EXISTS" to quoted names).
QString Schema(const QString& db)
{
    // Removing the "IF NOT EXISTS" the tool inserts lets the expected CREATE TABLE texts be
    // compared with plain substring checks.
    return QString::fromUtf8(Sqlite(db, QStringLiteral(".schema")))
        .replace(QStringLiteral("CREATE TABLE IF NOT EXISTS "), QStringLiteral("CREATE TABLE "));
}

class DatabaseExportTest : public WarehouseTest
{
protected:
    // Builds two interviews with the same site S1 and subject A1, one second apart in start time.
    // The first carries a number, a date, a time, a don't-know answer with a 300-character comment
    // and hits, and one check-all part. The second holds only a refused age.
    void BuildSample()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            AddCheckAll(std);
            ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S1"));
                PutText(data, kSubj, QStringLiteral("A1"));
                PutNumber(data, kAge, 42);
                // DateOf(2024, 3, 5) is the day number 45356, which the relational Value row shows
                // as its numeric code and range.
                Put(data, kDob, VAL_SET, DateOf(2024, 3, 5), DateOf(2024, 3, 5), 1, DateOf(2024, 3, 5),
                    QStringLiteral("05.03.2024"));
                // 10:30:15 is 10*3600 + 30*60 + 15 = 37815 seconds, the NumericCode the Value row
                // shows for START.
                Put(data, kStart, VAL_SET, TimeOf(10, 30, 15), TimeOf(10, 30, 15), 1, 0,
                    QStringLiteral("10:30:15"));
                // The 300-character remark is longer than a comment may be. It comes back as 252
                // characters plus "...", 255 in all.
                Put(data, kQ5, VAL_SET | VAL_DK, 1, 5, 1, 9, QStringLiteral("Don't know"),
                    QString(300, u'n'));
                // Two hits and 1500 elapsed give the Hits row "1.5|2": the elapsed value is read
                // back as 1.5 display time.
                data.GetVarData(kQ5)->m_nHits = 2;
                data.GetVarData(kQ5)->m_dwElapsed = 1500;
                PutNumber(data, kChkA, 1);
            }));
            ASSERT_TRUE(WriteInt(doc, std, 1700000100, [](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("S1"));
                PutText(data, kSubj, QStringLiteral("A1"));
                Put(data, kAge, VAL_SET | VAL_REF, 98, 98, 1, 98, QStringLiteral("Refused"));
            }));
        });
    }

    // Exports the whole warehouse to a file in the test directory. It checks both the success flag
    // and the exact report, whose count must match nInterviews, and it returns the path so the
    // caller can open the file.
    QString Export(UINT nType, const char* name, int nInterviews = 2)
    {
        const QString path = Out(name);
        const WhExportResult result = CWhExport(m_doc).Export(nType, path, WH_SUBSET_DESIGNER);
        EXPECT_TRUE(result.bDone) << result.strReport.toStdString();
        EXPECT_EQ(result.strReport,
            QStringLiteral("%1 interview(s) have been exported to %2.").arg(nInterviews).arg(path));
        return path;
    }
};

TEST_F(DatabaseExportTest, RelationalTablesKeysAndRowsAsSqliteReadsThem)
{
    BuildSample();
    // With this special mode a refused or don't-know answer has NULL as its NumericCode. It keeps
    // its text and range, as the DK and Refused rows show.
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_NOTHING;
    const QString db = Export(EXPORT_ACCESS_RELATIONAL, "survey.sqlite");
    const QString schema = Schema(db);
    for (const char* table : {
             "CREATE TABLE \"Question\" (\"QuestionID\" INTEGER NOT NULL CONSTRAINT \"PrimaryKey\" PRIMARY "
             "KEY, "
             "\"QuestionNumber\" VARCHAR(32), \"QuestionText\" TEXT, \"ResponseType\" VARCHAR(32));",
             "CREATE TABLE \"Variable\" (\"VariableID\" INTEGER NOT NULL CONSTRAINT \"PrimaryKey\" PRIMARY "
             "KEY, "
             "\"ValueType\" VARCHAR(16), \"VariableName\" VARCHAR(32), \"VariableLabel\" VARCHAR(255), "
             "\"QuestionID\" INTEGER, CONSTRAINT \"CQuesVar\" FOREIGN KEY (\"QuestionID\") REFERENCES "
             "\"Question\" (\"QuestionID\"));",
             "CREATE TABLE \"Interview\" (\"InterviewID\" INTEGER NOT NULL CONSTRAINT \"PrimaryKey\" PRIMARY "
             "KEY, "
             "\"DataCollectionMode\" VARCHAR(16), \"InterviewLanguage\" VARCHAR(255), \"CompletionStatus\" "
             "VARCHAR(32), \"StartTime\" DATETIME, \"EndTime\" DATETIME, \"SiteID\" VARCHAR(255), "
             "\"SubjectID\" "
             "VARCHAR(255), \"OtherIdentifyingIDs\" VARCHAR(255), \"Interviewer\" VARCHAR(255));",
             "CREATE TABLE \"Value\" (\"ValueSet \" VARCHAR(16), \"NumericCode\" DOUBLE, \"TextDisplay\" "
             "TEXT, "
             "\"RangeBottom \" DOUBLE, \"RangeTop\" DOUBLE, \"VariableID\" INTEGER, \"InterviewID\" INTEGER, "
             "CONSTRAINT \"AIntValue\" FOREIGN KEY (\"InterviewID\") REFERENCES \"Interview\" "
             "(\"InterviewID\"), "
             "CONSTRAINT \"BVarValue\" FOREIGN KEY (\"VariableID\") REFERENCES \"Variable\" "
             "(\"VariableID\"));",
             "CREATE TABLE \"Comments\" (\"InterviewerComment\" VARCHAR(255), \"VariableID\" INTEGER, "
             "\"InterviewID\" INTEGER, CONSTRAINT \"DIntComm\" FOREIGN KEY (\"InterviewID\") REFERENCES "
             "\"Interview\" (\"InterviewID\"), CONSTRAINT \"EVarComm\" FOREIGN KEY (\"VariableID\") "
             "REFERENCES "
             "\"Variable\" (\"VariableID\"));",
             "CREATE TABLE \"Hits\" (\"DisplayTime\" DOUBLE, \"Encounters\" INTEGER, \"VariableID\" INTEGER, "
             "\"InterviewID\" INTEGER, CONSTRAINT \"FIntHits\" FOREIGN KEY (\"InterviewID\") REFERENCES "
             "\"Interview\" (\"InterviewID\"), CONSTRAINT \"GVarHits\" FOREIGN KEY (\"VariableID\") "
             "REFERENCES "
             "\"Variable\" (\"VariableID\"));",
         })
        EXPECT_TRUE(schema.contains(QString::fromLatin1(table))) << table << "\n" << schema.toStdString();
    // foreign_key_check prints a line for each row whose key names no parent row. Empty output
    // means every Value, Comments and Hits row refers to an existing Interview and Variable.
    EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA foreign_key_check;")), QByteArray());

    // Question 0 "Computed", then one row per question; the check-all group is one question.
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT * FROM Question ORDER BY QuestionID;")),
        QByteArray(
            "0|||Computed\n1|1|Site|Yes/No\n2|2|Subject|Yes/No\n3|3|Age in years|Yes/No\n4|4|Income|Yes/No\n"
            "5|5|Date of birth|Yes/No\n"
            "6|6|Start time|Yes/No\n7|7|Any remark|Yes/No\n8|8|Rating <1-5>|Nominal Pick One\n"
            "9|10|Which fruit?|Nominal Check Each\n"));
    // The three CHK parts share the group's QuestionID 9 and have no question rows of their own.
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT VariableID, ValueType, VariableName, QuestionID FROM Variable "
                                 "WHERE VariableID IN (3, 5, 6, 9, 10, 11, 12);")),
        QByteArray(
            "3|Numeric|AGE|3\n5|Date|DOB|5\n6|Time of Day|START|6\n9|Check List|CHK|9\n10|Numeric|CHK_A|9\n"
            "11|Numeric|CHK_B|9\n12|Numeric|CHK_C|9\n"));
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT InterviewID, DataCollectionMode, InterviewLanguage, "
                                 "CompletionStatus, SiteID, SubjectID FROM Interview;")),
        QByteArray("1|CAPI|English (United States)|Incomplete|S1|A1\n2|CAPI|English (United "
                   "States)|Incomplete|S1|A1\n"));
    // StartTime is stored with a 'T' between date and time. Replacing it lets sqlite's own
    // local-time conversion of 1700000000 be compared directly.
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral(
                      "SELECT replace(StartTime, 'T', ' ') = datetime(1700000000, 'unixepoch', 'localtime') "
                      "FROM Interview WHERE InterviewID = 1;")),
        QByteArray("1\n"));
    // A special answer has no numeric code in recode mode 1.
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT \"ValueSet \", quote(NumericCode), TextDisplay, \"RangeBottom \", "
                                 "RangeTop, VariableID, InterviewID FROM Value ORDER BY InterviewID, "
                                 "VariableID;")),
        QByteArray(
            "Value|0.0|S1|0.0|0.0|1|1\nValue|0.0|A1|0.0|0.0|2|1\nValue|42.0|42|42.0|42.0|3|1\n"
            "Value|45356.0|05.03.2024|45356.0|45356.0|5|1\nValue|37815.0|10:30:15|37815.0|37815.0|6|1\n"
            "DK|NULL|Don't know|1.0|5.0|8|1\nValue|1.0|1|1.0|1.0|10|1\n"
            "Value|0.0|S1|0.0|0.0|1|2\nValue|0.0|A1|0.0|0.0|2|2\nRefused|NULL|Refused|98.0|98.0|3|2\n"));
    // Only variable 8 (Q5) carries a comment, and it is cut to 252 'n's plus "...".
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT InterviewerComment, VariableID FROM Comments;")),
        QString(252, u'n').toUtf8() + "...|8\n");
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT * FROM Hits;")), QByteArray("1.5|2|8|1\n"));
}

// The warehouse keeps its list's marks (shipped, transferred, changed, duplicate,
// resumed) in the status word beside the completion code; the completion status
// is the code's, whatever marks the interview carries.
TEST_F(DatabaseExportTest, CompletionStatusIsTheCodesBesideTheWarehousesMarks)
{
    // The low code decides the text and the high marks are ignored. For example, 0x2000 | 0x0004
    // reads code 4, "Partially verified", and 0x1000 | 0x0100 reads code 0, "Empty". Code 3 gives
    // no text.
    const struct
    {
        UINT nStatus;
        const char* text;
    } rows[] = {
        { 0x0002, "Complete" },
        { 0x0100 | 0x0002, "Complete" }, // shipped
        { 0x0200 | 0x0001, "Incomplete" }, // transferred
        { 0x1000 | 0x0008, "Verified" }, // changed after it was sent on
        { 0x2000 | 0x0004, "Partially verified" }, // duplicate
        { 0x4000 | 0x0001, "Incomplete" }, // resumed
        { 0x1000 | 0x0100, "Empty" },
        { 0x0100 | 0x0003, "" },
    };
    // Each interview is written by hand instead of through WriteInt, so that the status word can
    // be set after EndInterview.
    Build([&](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        DWORD dwStart = 1700000000;
        for (const auto& row : rows) {
            CVekIntData data;
            // Every interview gets its own start second, so the rows keep their order when sorted
            // by InterviewID.
            std.BeginInterview(dwStart, &data, doc.GetFile());
            doc.SetCurrent(&std, &data);
            ASSERT_TRUE(doc.WriteIntHeader());
            for (UINT v = 0; v < std.GetVarCount(); ++v)
                data.GetVarData(v)->Initialize();
            // The status is written into SiteID in hex, for example 0x4001 as "4001", so the query
            // can pair each row with the status it was given.
            PutText(data, kSite, QString::number(row.nStatus, 16));
            std.EndInterview(dwStart + 100, 3, static_cast<int>(std.GetVarCount()));
            // Set after EndInterview and before WriteInterview, so the word that is written is
            // exactly the row's value.
            data.m_nStatus = row.nStatus;
            ASSERT_TRUE(doc.WriteInterview());
            // data is local to the loop pass, so the document and the dictionary must drop their
            // pointers to it before it goes out of scope.
            doc.SetCurrent(nullptr, nullptr);
            std.SetValues(nullptr);
            ++dwStart;
        }
    });
    // Eight rows means eight interviews, and the report must say so.
    const QString db = Export(EXPORT_ACCESS_RELATIONAL, "status.sqlite", static_cast<int>(std::size(rows)));
    QByteArray expected;
    for (const auto& row : rows)
        expected += QByteArray::number(row.nStatus, 16) + '|' + row.text + '\n';
    EXPECT_EQ(
        Sqlite(db, QStringLiteral("SELECT SiteID, CompletionStatus FROM Interview ORDER BY InterviewID;"))
            .toStdString(),
        expected.toStdString());
}

TEST_F(DatabaseExportTest, WithoutTheOptionalTablesThereAreThreeTablesAndNoRelation)
{
    BuildSample();
    // With every option off, only the Question, Variable and Interview tables are made. None of
    // them carries a key to another, so the schema has no FOREIGN KEY at all.
    m_doc.m_ExportItems.m_iOptions = { 0, 0, 0, 0, 0 };
    const QString db = Export(EXPORT_ACCESS_RELATIONAL, "three.sqlite");
    EXPECT_EQ(
        Sqlite(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;")),
        QByteArray("Interview\nQuestion\nVariable\n"));
    EXPECT_FALSE(Sqlite(db, QStringLiteral(".schema")).contains("FOREIGN KEY"));
}

TEST_F(DatabaseExportTest, EmptyValueRowsWhenAsked)
{
    BuildSample();
    // These options ask for a Value row even where a variable has no answer. With the codes
    // special mode, such a row gets the Empty code.
    m_doc.m_ExportItems.m_iOptions = { 0, 1, 1, 1, 1 };
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    const QString db = Export(EXPORT_ACCESS_RELATIONAL, "empty.sqlite");
    // 12 exported variables in each of two interviews.
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT count(*) FROM Value;")), QByteArray("24\n"));
    // In interview 2, AGE was refused and INCOME was never set. They give the codes -2 with ".R"
    // and -5 with ".".
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT \"ValueSet \", NumericCode, TextDisplay FROM Value WHERE "
                                 "InterviewID = 2 AND VariableID IN (3, 4);")),
        QByteArray("Refused|-2.0|.R\nEmpty|-5.0|.\n"));
    // The rows added for empty values must still point at existing interviews and variables.
    EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA foreign_key_check;")), QByteArray());
}

// Parts as the builders make them: they name their combined variable but carry no
// part bit. The check-all items and the year, month and day of a date are no
// questions of their own; their Variable rows point at their combined variable's
// Question row, or at question 0 when that variable is left out.
TEST_F(DatabaseExportTest, BuiltPartsPointAtTheirCombinedVariablesQuestion)
{
    // Builds combined variables the way the designer's builders do. Each part names its group
    // through m_iCombo and copies the group's question number.
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
        const auto combined = [&](const char* name, const char* qnum, int iType, DWORD dwFlags, UINT nKind,
                                  std::initializer_list<const char*> parts) {
            CVekVar* pGroup = std.AddVar();
            pGroup->m_strName = QString::fromLatin1(name);
            pGroup->m_iType = iType;
            pGroup->m_dwFlags = dwFlags;
            pGroup->m_nAutoKind = nKind;
            pGroup->m_strText2 = QString::fromLatin1(qnum);
            pGroup->m_strText11 = QStringLiteral("Question ") + QString::fromLatin1(qnum);
            for (const char* part : parts) {
                CVekVar* pPart = std.AddVar();
                pPart->m_strName = QString::fromLatin1(part);
                pPart->m_iType = VARTYPE_NUMERIC;
                pPart->m_dwFlags = VARFLAG_NUMERIC;
                pPart->m_iCombo = static_cast<int>(pGroup->GetIndex());
                pPart->m_strText2 = pGroup->m_strText2;
                pGroup->m_Parts.push_back(pPart->GetIndex());
            }
        };
        // The check-all group becomes question 9 and the date group question 10. Their parts take
        // the same QuestionID as the group.
        combined("SPORTS", "10", VARTYPE_CHECKALL, VARFLAG_TEXT, 4, { "SPORTSA", "SPORTSB", "SPORTSC" });
        combined("BDATE", "11", VARTYPE_DATE, VARFLAG_NUMERIC, 5, { "BDATEY", "BDATEM", "BDATED" });
        // Left out of the export: its part stays, under question 0.
        combined("PETS", "12", VARTYPE_CHECKALL, VARFLAG_TEXT | VARFLAG_EXPORT_EXCLUDED, 4, { "PETSA" });
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kSubj, QStringLiteral("A1"));
        }));
    });
    const QString db = Export(EXPORT_ACCESS_RELATIONAL, "parts.sqlite", 1);
    // Only two questions follow the eight base ones, because PETS left none.
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT * FROM Question WHERE QuestionID > 8 ORDER BY QuestionID;"))
                  .toStdString(),
        "9|10|Question 10|Nominal Check Each\n10|11|Question 11|Date\n");
    // Variable IDs follow the dictionary order, with PETS itself missing between BDATED and PETSA.
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT VariableName, QuestionID FROM Variable WHERE VariableID > 8 "
                                 "ORDER BY VariableID;"))
                  .toStdString(),
        "SPORTS|9\nSPORTSA|9\nSPORTSB|9\nSPORTSC|9\nBDATE|10\nBDATEY|10\nBDATEM|10\nBDATED|10\nPETSA|0\n");
    EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA foreign_keys=ON; PRAGMA foreign_key_check;")), QByteArray());
}

TEST_F(DatabaseExportTest, FlatTableWithItsIdentifierIndex)
{
    BuildSample();
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_CODES;
    // The flat export makes one table, Variables, with a column per exported variable. Text
    // variables become VARCHAR(255), numbers DOUBLE, and dates and times DATETIME.
    const QString db = Export(EXPORT_ACCESS_FLAT, "flat.sqlite");
    const QString schema = Schema(db);
    EXPECT_TRUE(
        schema.contains("CREATE TABLE \"Variables\" (\"SITE\" VARCHAR(255), \"SUBJ\" VARCHAR(255), "
                        "\"AGE\" DOUBLE, \"INCOME\" DOUBLE, \"DOB\" DATETIME, \"START\" DATETIME, "
                        "\"REMARK\" VARCHAR(255), \"Q5\" DOUBLE, \"CHK\" VARCHAR(255), \"CHK_A\" DOUBLE, "
                        "\"CHK_B\" DOUBLE, \"CHK_C\" DOUBLE);"))
        << schema.toStdString();
    // Two interviews share one identifier: the index must not refuse the second, and finds both.
    EXPECT_TRUE(schema.contains("CREATE INDEX \"PrimaryKey\" ON \"Variables\" (\"SITE\", \"SUBJ\");"));
    // integrity_check also walks the index, so a broken index would show here.
    EXPECT_EQ(Sqlite(db, QStringLiteral("PRAGMA integrity_check;")), QByteArray("ok\n"));
    // INDEXED BY makes sqlite fail the query if it cannot use that index, so the two rows prove
    // the index both exists and covers both interviews.
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT SITE, SUBJ, rowid FROM Variables INDEXED BY \"PrimaryKey\" WHERE "
                                 "SITE = 'S1' AND SUBJ = 'A1';")),
        QByteArray("S1|A1|1\nS1|A1|2\n"));
    // A date or time without a value is NULL: the Missing code there would read as a day or a time.
    EXPECT_EQ(Sqlite(db,
                  QStringLiteral("SELECT SITE, SUBJ, AGE, INCOME, DOB, START, REMARK, Q5, CHK_A FROM "
                                 "Variables;")),
        QByteArray("S1|A1|42.0|-5.0|2024-03-05|10:30:15|.|-1.0|1.0\nS1|A1|-2.0|-5.0|||.|-5.0|-5.0\n"));
}

TEST_F(DatabaseExportTest, FlatTextColumnsAndNulls)
{
    BuildSample();
    m_doc.m_ExportItems.m_iSpecialMode = EXPORT_SPECIAL_NOTHING;
    // Option 6 makes every flat column text. Special answers then read as their short codes, such
    // as ".D" for don't-know and ".R" for refused, and an unset value reads as ".".
    m_doc.m_ExportItems.m_iOption6 = 1;
    const QString db = Export(EXPORT_ACCESS_FLAT, "text.sqlite");
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT DISTINCT type FROM pragma_table_info('Variables');")),
        QByteArray("VARCHAR(255)\n"));
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT AGE, Q5, quote(INCOME) FROM Variables;")),
        QByteArray("42|.D|'.'\n.R|.|'.'\n"));
    m_doc.m_ExportItems.m_iOption6 = 0;
    // With option 6 off and no special codes, special answers and unset values are NULL, and only
    // AGE's 42 of the first interview stays a number.
    const QString nulls = Export(EXPORT_ACCESS_FLAT, "nulls.sqlite");
    EXPECT_EQ(Sqlite(nulls, QStringLiteral("SELECT quote(AGE), quote(Q5), quote(INCOME) FROM Variables;")),
        QByteArray("42.0|NULL|NULL\nNULL|NULL|NULL\n"));
}

TEST_F(DatabaseExportTest, OnlyTheFirst150VariablesAndANameFromTheDataStaysOneColumn)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
        std.GetVarInfo(kRemark)->m_strName = kEvilName;
        // Adds numeric variables until the dictionary holds 152 entries.
        for (int i = 0; std.GetVarCount() < 152; ++i) { // 151 exported: HIDDEN is left out
            CVekVar* pVar = std.AddVar();
            pVar->m_strName = QStringLiteral("V%1").arg(i);
            pVar->m_iType = VARTYPE_NUMERIC;
            pVar->m_dwFlags = VARFLAG_NUMERIC;
        }
        // The qualifying ID is placed on the last variable, which falls beyond the first 150
        // columns. The index checked at the end of this test stays on SITE and SUBJ.
        std.m_QualIDs = { std.GetVarCount() - 1 }; // the 151st: no column, so not in the index
        ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S1"));
            PutText(data, kRemark, QStringLiteral("it's \"quoted\""));
        }));
        (void)other;
    });
    const QString db = Out("wide.sqlite");
    // Too many variables is not a failure. The export still succeeds and writes a narrower table.
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_ACCESS_FLAT, db, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    // The user is told once, through the prompt, as information rather than as an error.
    ASSERT_EQ(m_prompt.Log().size(), 1);
    EXPECT_EQ(m_prompt.Log()[0].text,
        QStringLiteral(
            "There are too many variables for a flat database.  Only the first 150 will be written."));
    EXPECT_EQ(m_prompt.Log()[0].icon, platform::Icon::Information);
    // Exactly 150 columns are made, whatever the number of exported variables beyond that.
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('Variables');")),
        QByteArray("150\n"));
    // cid 6 is the seventh column, REMARK's slot after SITE, SUBJ, AGE, INCOME, DOB and START. It
    // now holds the odd name whole.
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT name FROM pragma_table_info('Variables') WHERE cid = 6;")),
        kEvilName.toUtf8() + '\n');
    // Selecting the column by its name with the inner quote doubled returns the remark. The quotes
    // and apostrophe in the stored text also survive as data.
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT \"x\"\"; DROP TABLE Interview; --\" FROM Variables;")),
        QByteArray("it's \"quoted\"\n"));
    EXPECT_TRUE(Schema(db).contains("CREATE INDEX \"PrimaryKey\" ON \"Variables\" (\"SITE\", \"SUBJ\");"));
}

TEST_F(DatabaseExportTest, AFailedExportLeavesTheEarlierFileAndNoPartialOne)
{
    Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
        // SQLite compares column names without regard to case, so "age" clashes with AGE and
        // CREATE TABLE fails.
        std.GetVarInfo(kIncome)->m_strName = QStringLiteral("age"); // SQLite's names ignore case
        OneInterview(doc, std, other);
    });
    const QString db = Out("old.sqlite");
    ASSERT_TRUE(vektest::WriteFile(db, "earlier"));
    const WhExportResult result = CWhExport(m_doc).Export(EXPORT_ACCESS_FLAT, db, WH_SUBSET_DESIGNER);
    EXPECT_FALSE(result.bDone);
    // The report is "DAO Error:" followed by sqlite's own message.
    EXPECT_EQ(result.strReport, QStringLiteral("DAO Error:  duplicate column name: age"));
    // The export writes elsewhere and only replaces the target on success, so the old content
    // stays after the failure.
    EXPECT_EQ(vektest::ReadFile(db), QByteArray("earlier"));
    // The hidden-file listing also catches any temporary file left beside the target. Only the old
    // file may remain.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("old")),
        QStringList { QStringLiteral("old.sqlite") });
    // The relational database names no variable in its text, so it is written.
    ASSERT_TRUE(CWhExport(m_doc).Export(EXPORT_ACCESS_RELATIONAL, db, WH_SUBSET_DESIGNER).bDone);
    EXPECT_EQ(Sqlite(db, QStringLiteral("SELECT count(*) FROM Interview;")), QByteArray("1\n"));
}

TEST(DatabaseTexts, CommentsTypesAndIdentifiers)
{
    // The save dialog offers SQLite files, not Access ones.
    for (const UINT nType : { EXPORT_ACCESS_RELATIONAL, EXPORT_ACCESS_FLAT }) {
        // Both database types save with the "sqlite" extension, and their dialog filter ends in
        // "(*.sqlite)".
        EXPECT_EQ(ExportExtension(nType), QStringLiteral("sqlite"));
        EXPECT_TRUE(
            QString::fromLatin1(ExportTypes()[static_cast<std::size_t>(ExportFilterOfType(nType))].filter)
                .endsWith(QStringLiteral("(*.sqlite)")));
    }
    // 255 characters is the longest comment kept whole. One more gives 252 characters plus "...",
    // which is still 255.
    EXPECT_EQ(CExportDatabase::CommentText(QString(255, u'a')), QString(255, u'a'));
    EXPECT_EQ(CExportDatabase::CommentText(QString(256, u'a')), QString(252, u'a') + QStringLiteral("..."));
    const struct
    {
        UINT nCode;
        const char* text;
    } responses[] = { { 0, "Yes/No" }, { 2, "" }, { 3, "Nominal Pick One" }, { 13, "Ranking" }, { 14, "" } };
    for (const auto& c : responses)
        EXPECT_EQ(CExportDatabase::ResponseTypeText(c.nCode), QString::fromLatin1(c.text)) << c.nCode;
    EXPECT_EQ(CExportDatabase::ValueTypeText(0x81), QStringLiteral("Rank List"));
    EXPECT_EQ(CExportDatabase::ValueTypeText(0x1000 | 0x40 | 2), QStringLiteral("Date"));
    EXPECT_EQ(CExportDatabase::ModeText(21), QStringLiteral("DE"));
    EXPECT_EQ(CExportDatabase::ModeText(13), QStringLiteral("Vek-Web"));
    EXPECT_EQ(CExportDatabase::ModeText(7), QString());
    EXPECT_EQ(CExportDatabase::StatusText(4), QStringLiteral("Partially verified"));
    EXPECT_EQ(CExportDatabase::StatusText(3), QString());
    EXPECT_EQ(platform::dao::Writer::QuoteIdentifier(kEvilName),
        QStringLiteral("\"x\"\"; DROP TABLE Interview; --\""));
}

// The flat database's dates and times are the ISO texts Qt writes for the same day and time, at the ends of
// the calendar too, and nothing where Qt writes nothing.
TEST(DatabaseTexts, DatesAndTimesAreQtsIsoTexts)
{
    // The reference text: the year, month and day CDateItem finds for the day, formatted by QDate.
    // It is empty where SetDate refuses the day.
    const auto qtDate = [](LONG lDay) {
        CDateItem date;
        return date.SetDate(lDay)
            ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()).toString(Qt::ISODate)
            : QString();
    };
    // The days run from below the calendar's start to far past its end, so both refused and
    // accepted days are compared.
    const LONG days[] = { -700000, -693594, -693593, -657435, -100000, -1, 0, 1, 59, 60, 61, 45356, 2958465,
        2958466, 3000000, 100000000 };
    for (const LONG lDay : days)
        EXPECT_EQ(CExportDatabaseBase::DateText(lDay), qtDate(lDay)) << lDay;
    EXPECT_EQ(CExportDatabaseBase::DateText(DateOf(2024, 3, 5)), QStringLiteral("2024-03-05"));
    // Years under 1000 are padded to four digits, as Qt's ISO format does.
    EXPECT_EQ(CExportDatabaseBase::DateText(DateOf(999, 12, 31)), QStringLiteral("0999-12-31"));
    const LONG times[] = { -1, 0, 1, 59, 60, 3599, 3600, 45296, 86399, 86400 };
    for (const LONG lTime : times) {
        CTimeItem time;
        // Where CTimeItem refuses a second count, the expected text is empty, and TimeText must
        // give nothing too.
        const QString expected = time.SetTime(lTime)
            ? QTime(time.GetHour(), time.GetMinute(), time.GetSecond()).toString(Qt::ISODate)
            : QString();
        EXPECT_EQ(CExportDatabaseBase::TimeText(lTime), expected) << lTime;
    }
    // Hours, minutes and seconds are each padded to two digits.
    EXPECT_EQ(CExportDatabaseBase::TimeText(TimeOf(13, 5, 9)), QStringLiteral("13:05:09"));
}

// Every day number a date can have gives the text CDateItem's year, month and day give to QDate: a day in
// every few across the whole calendar, and every day of the years where the calendar's rules change.
TEST(DatabaseTexts, DatesAcrossTheCalendarAreQtsIsoTexts)
{
    const auto qtDate = [](LONG lDay) {
        CDateItem date;
        return date.SetDate(lDay)
            ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()).toString(Qt::ISODate)
            : QString();
    };
    std::vector<LONG> days;
    // One day in every 37 across the whole range, so the sampled days fall on changing weekdays
    // and month positions.
    for (LONG lDay = -657440; lDay <= 2958470; lDay += 37)
        days.push_back(lDay);
    for (const int nYear : { 100, 400, 1600, 1700, 1899, 1900, 2000, 2024, 2100, 9999 }) {
        const LONG lFirst = DateOf(nYear, 1, 1);
        // Every day from three days before January 1 to 368 days after. This covers the whole
        // year, both year ends and February 29 where the year has one.
        for (LONG lDay = lFirst - 3; lDay <= lFirst + 368; ++lDay)
            days.push_back(lDay);
    }
    // The days on either side of the calendar's first and last accepted day.
    for (const LONG lDay : { -657435L, -657434L, -657433L, 2958464L, 2958465L, 2958466L })
        days.push_back(lDay);
    int nFailed = 0;
    for (const LONG lDay : days) {
        const QString expected = qtDate(lDay);
        const QString actual = CExportDatabaseBase::DateText(lDay);
        // Every mismatch is counted, but only the first ten are printed, so a wide failure does
        // not flood the log.
        if (actual != expected && ++nFailed <= 10)
            ADD_FAILURE() << lDay << ": " << actual.toStdString() << " for " << expected.toStdString();
    }
    EXPECT_EQ(nFailed, 0);
}

// Start and end times are the local times QDateTime gives, in zones with summer time, with half and quarter
// hours, and across their changes.
TEST(DatabaseTexts, DateTimesAreQDateTimesLocalTimes)
{
    // The caller's TZ is saved, and whether it was set at all, so it can be restored exactly after
    // the loop.
    const QByteArray saved = qgetenv("TZ");
    const bool bHadZone = qEnvironmentVariableIsSet("TZ");
    // The seconds include daylight-saving change points, the largest signed 32-bit value, the
    // value just above it, and the largest DWORD.
    const DWORD seconds[] = { 0, 1, 59, 86399, 951782400, 1700000000, 1711846799, 1711846800, 1711850400,
        1729990800, 1729994400, 2147483647, 2147483648u, 4102444800u, 4294967295u };
    // Zones with daylight saving, with half- and quarter-hour offsets, and a POSIX TZ string with
    // a fixed offset and no rules.
    for (const char* zone : { "UTC", "Europe/Berlin", "America/New_York", "Asia/Kathmandu",
             "Australia/Lord_Howe", "Pacific/Chatham", "<-0330>3:30" }) {
        qputenv("TZ", zone);
        // tzset makes the C library reread TZ, so local-time conversions use the zone that was
        // just set.
        tzset();
        for (const DWORD dw : seconds)
            EXPECT_EQ(CExportDatabaseBase::DateTimeText(dw),
                QDateTime::fromSecsSinceEpoch(static_cast<qint64>(dw)).toString(Qt::ISODate))
                << zone << " " << dw;
    }
    if (bHadZone)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    // Rereading TZ after restoring it keeps the changed zone from leaking into later tests.
    tzset();
}

TEST_F(DatabaseExportTest, AFullDiskFailsTheExportAndKeepsTheEarlierFile)
{
    BuildSample();
    const QString path = Out("full.sqlite");
    ASSERT_TRUE(vektest::WriteFile(path, "earlier"));
    WhExportResult result;
    {
        // The size limit is held only for the export call. The checks afterwards read and list
        // files without it.
        FileSizeLimit limit(600);
        result = CWhExport(m_doc).Export(EXPORT_ACCESS_RELATIONAL, path, WH_SUBSET_DESIGNER);
    }
    EXPECT_FALSE(result.bDone);
    // The write failure comes back through the same "DAO Error:" report as any other sqlite
    // failure.
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("DAO Error:  ")))
        << result.strReport.toStdString();
    EXPECT_EQ(vektest::ReadFile(path), QByteArray("earlier"));
    // After the aborted write only the old file remains; no partial or temporary file is left.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("full")),
        QStringList { QStringLiteral("full.sqlite") });
}

} // namespace
