// Tests of the dao service: typed look-ups and counts, folder confinement, and refusal of queries that would
// act.
#include "platform/Dao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ostream>

using platform::dao::Count;
using platform::dao::Lookup;
using platform::dao::Query;
using platform::dao::Result;
using platform::dao::Status;
using platform::dao::Variant;

namespace {

// Runs one or more statements on an open handle. A failure reports the engine's message and the
// SQL, but an ASSERT inside a helper returns only from this function, not from the calling test.
void Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << " in " << sql;
}

// Opens or creates the file and runs the SQL on it. On an existing file it adds to what is there,
// which later tests use to put a secret table and a view into lookup.db after SetUp.
void MakeDatabase(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
}

// SHA-256 of the whole file. An absent or unreadable file gives an empty array, so callers check
// the first digest is non-empty before comparing.
QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Reads the table back with a handle of our own, independent of the service.
int RowsIn(const QString& path, const char* table)
{
    sqlite3* db = nullptr;
    // Returns -1 when the file cannot be opened or the table cannot be counted, so a dropped table
    // reads as -1 rather than 0.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* stmt = nullptr;
    int rows = -1;
    // The table name goes in unquoted, so callers pass a plain identifier only.
    const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Builds under a temporary root a folder study holding lookup.db and sub/inner.db, beside a folder
// elsewhere whose outside.db the confinement tests must never reach.
class DaoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("study/sub")));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("elsewhere")));
        m_study = m_root.filePath(QStringLiteral("study"));
        m_db = m_study + QStringLiteral("/lookup.db");
        // Table t has one column per declared type that the service maps to its own Variant kind.
        // The second table's name holds a space, a doubled quote (one quote in the name) and a
        // closing bracket, so it reads correctly only if quoted as one identifier.
        MakeDatabase(m_db,
            "CREATE TABLE t (id INTEGER, name TEXT, score REAL, flag BOOLEAN, price DECIMAL(10,2), born DATE,"
            " cost MONEY);"
            "INSERT INTO t VALUES (1, 'Ann', 2.5, 1, '12.50', '1990-05-17', '3.25');"
            "INSERT INTO t VALUES (2, 'Bob', NULL, 0, '0.05', '1899-12-29', '-1.5');"
            "INSERT INTO t VALUES (3, 'Cy', -7.0, 0, '100', '2000-01-01', '0');"
            "CREATE TABLE \"odd \"\"name]\" (v INTEGER); INSERT INTO \"odd \"\"name]\" VALUES (42);");
        MakeDatabase(m_study + QStringLiteral("/sub/inner.db"),
            "CREATE TABLE s (v INTEGER); INSERT INTO s VALUES (7);");
        m_outside = m_root.filePath(QStringLiteral("elsewhere/outside.db"));
        // This outside.db has its own table t with one row, so reaching it would give Ok with
        // count 1 instead of Error.
        MakeDatabase(m_outside, "CREATE TABLE t (id INTEGER); INSERT INTO t VALUES (99);");
    }

    // Every query built here has study as its allowed folder, and its database is a path relative
    // to that folder.
    Query Q(
        const QString& table, const QString& condition, const QString& database = QStringLiteral("lookup.db"))
    {
        // Aggregate order: database, allowed folder, table, condition; the brace initializer in
        // the time-limit test follows the same order.
        return Query { database, m_study, table, condition };
    }

    QTemporaryDir m_root;
    QString m_study;
    QString m_db;
    QString m_outside;
};

TEST_F(DaoTest, LookupGivesTheNamedFieldOfTheFirstMatch)
{
    // The field is asked for as "ID" while the column is id, and the test still expects the
    // integer 2 from Bob's row.
    const Result r = Lookup(Q(QStringLiteral("t"), QStringLiteral("[name] = 'Bob'")), QStringLiteral("ID"));
    ASSERT_EQ(r.status, Status::Ok) << r.error.toStdString();
    EXPECT_EQ(r.value.type, Variant::Integer);
    EXPECT_EQ(r.value.integer, 2);
}

TEST_F(DaoTest, ValuesAreTypedByColumn)
{
    const Query q = Q(QStringLiteral("t"), QStringLiteral("id = 1"));
    Result r = Lookup(q, QStringLiteral("score"));
    EXPECT_EQ(r.value.type, Variant::Double);
    EXPECT_EQ(r.value.number, 2.5);
    r = Lookup(q, QStringLiteral("flag"));
    EXPECT_EQ(r.value.type, Variant::Boolean);
    EXPECT_EQ(r.value.integer, 1);
    r = Lookup(q, QStringLiteral("price"));
    EXPECT_EQ(r.value.type, Variant::Decimal);
    EXPECT_EQ(r.value.text, QStringLiteral("12.5")); // numeric affinity stored it as 12.5
    r = Lookup(q, QStringLiteral("cost"));
    EXPECT_EQ(r.value.type, Variant::Currency);
    EXPECT_EQ(r.value.text, QStringLiteral("3.25"));
    r = Lookup(q, QStringLiteral("born"));
    EXPECT_EQ(r.value.type, Variant::Date);
    // Dates come back as a count of days. Row 2's date, one day before the zero point, reads -1.0
    // further down.
    EXPECT_EQ(r.value.number, 33010.0); // 17 May 1990
    r = Lookup(q, QStringLiteral("name"));
    EXPECT_EQ(r.value.type, Variant::Text);
    EXPECT_EQ(r.value.text, QStringLiteral("Ann"));

    r = Lookup(Q(QStringLiteral("t"), QStringLiteral("id = 2")), QStringLiteral("score"));
    EXPECT_EQ(r.status, Status::Ok);
    // A NULL in the matched row is Ok with an Empty value, not NoMatch.
    EXPECT_EQ(r.value.type, Variant::Empty);
    r = Lookup(Q(QStringLiteral("t"), QStringLiteral("id = 2")), QStringLiteral("born"));
    EXPECT_EQ(r.value.number, -1.0); // 29 December 1899
}

TEST_F(DaoTest, NoMatchAndMissingFieldAreReported)
{
    // No matching row is NoMatch, which is kept apart from Error. A field the table lacks is Error
    // with a text.
    EXPECT_EQ(Lookup(Q(QStringLiteral("t"), QStringLiteral("id = 9")), QStringLiteral("id")).status,
        Status::NoMatch);
    const Result r = Lookup(Q(QStringLiteral("t"), QStringLiteral("id = 1")), QStringLiteral("nothere"));
    EXPECT_EQ(r.status, Status::Error);
    EXPECT_FALSE(r.error.isEmpty());
}

TEST_F(DaoTest, CountCountsTheMatches)
{
    Result r = Count(Q(QStringLiteral("t"), QStringLiteral("flag = 0")));
    ASSERT_EQ(r.status, Status::Ok) << r.error.toStdString();
    EXPECT_EQ(r.count, 2);
    // No name starts with Z, yet the status is Ok with count 0 rather than NoMatch.
    r = Count(Q(QStringLiteral("t"), QStringLiteral("upper(name) LIKE 'Z%'")));
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.count, 0);
}

TEST_F(DaoTest, TableNameIsOneQuotedIdentifier)
{
    // The raw name is passed unquoted; condition "1" matches every row, and the table's only row
    // holds 42.
    const Result r = Lookup(Q(QStringLiteral("odd \"name]"), QStringLiteral("1")), QStringLiteral("v"));
    ASSERT_EQ(r.status, Status::Ok) << r.error.toStdString();
    EXPECT_EQ(r.value.integer, 42);
}

TEST_F(DaoTest, FileInASubfolderIsAllowed)
{
    // A backslash separator inside the folder is accepted and resolves to study/sub/inner.db.
    const Result r = Count(Q(QStringLiteral("s"), QStringLiteral("v = 7"), QStringLiteral("sub\\inner.db")));
    EXPECT_EQ(r.status, Status::Ok) << r.error.toStdString();
    EXPECT_EQ(r.count, 1);
}

struct PathCase
{
    const char* name;
    const char* path; // %R is replaced by the root folder
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << c.name;
}

class DaoPathTest : public DaoTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(DaoPathTest, FileOutsideTheFolderIsRefused)
{
    // Both links are made for every case, so the SymlinkToFile and SymlinkToFolder paths have
    // targets outside study.
    ASSERT_TRUE(QFile::link(m_outside, m_study + QStringLiteral("/link.db")));
    ASSERT_TRUE(
        QFile::link(m_root.filePath(QStringLiteral("elsewhere")), m_study + QStringLiteral("/linkdir")));
    QString path = QString::fromUtf8(GetParam().path);
    // Turns the Absolute case into an absolute path to outside.db.
    path.replace(QStringLiteral("%R"), m_root.path());

    const Result r = Count(Q(QStringLiteral("t"), QStringLiteral("1"), path));
    EXPECT_EQ(r.status, Status::Error);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.count, 0);
    // The Missing case must not leave an empty file behind, as an open that creates would.
    EXPECT_FALSE(QFileInfo::exists(m_study + QStringLiteral("/missing.db")));
}

// Each path leaves study, reaches outside through a link, names nothing openable (missing, a
// folder, empty) or uses the URI form with options. The name generator makes each case name the
// test-name suffix, so names stay unique identifiers.
INSTANTIATE_TEST_SUITE_P(Paths, DaoPathTest,
    ::testing::Values(PathCase { "ParentFolder", "../elsewhere/outside.db" },
        PathCase { "BackslashParent", "..\\elsewhere\\outside.db" },
        PathCase { "Absolute", "%R/elsewhere/outside.db" },
        PathCase { "DotDotInside", "sub/../../elsewhere/outside.db" },
        PathCase { "SymlinkToFile", "link.db" }, PathCase { "SymlinkToFolder", "linkdir/outside.db" },
        PathCase { "Missing", "missing.db" }, PathCase { "Folder", "sub" }, PathCase { "Empty", "" },
        PathCase { "UriForm", "file:lookup.db?mode=rw" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaoTest, NoFolderRefusesEverything)
{
    // m_db is an absolute path inside study; with the allowed folder emptied, even that file is
    // refused.
    Query q = Q(QStringLiteral("t"), QStringLiteral("1"), m_db);
    q.allowedFolder.clear();
    EXPECT_EQ(Count(q).status, Status::Error);
}

struct AttackCase
{
    const char* name;
    const char* table;
    const char* condition;
};

std::ostream& operator<<(std::ostream& os, const AttackCase& c)
{
    return os << c.name;
}

class DaoAttackTest : public DaoTest, public ::testing::WithParamInterface<AttackCase>
{
};

// Each attempt must fail as a whole (not run its harmless first half) and must
// leave the file byte for byte as it was, with no second database made beside it.
TEST_P(DaoAttackTest, QueryThatWouldActFailsAndChangesNothing)
{
    // The digest must be non-empty, or the comparison at the end would prove nothing.
    const QByteArray before = Digest(m_db);
    ASSERT_FALSE(before.isEmpty());
    const Query q = Q(QString::fromUtf8(GetParam().table), QString::fromUtf8(GetParam().condition));

    const Result looked = Lookup(q, QStringLiteral("id"));
    EXPECT_EQ(looked.status, Status::Error);
    EXPECT_FALSE(looked.error.isEmpty());
    const Result counted = Count(q);
    EXPECT_EQ(counted.status, Status::Error);

    EXPECT_EQ(Digest(m_db), before);
    // A separate read-only handle still finding 3 rows shows that no DELETE or DROP ran, even in
    // part.
    EXPECT_EQ(RowsIn(m_db, "t"), 3);
    EXPECT_FALSE(QFileInfo::exists(m_study + QStringLiteral("/evil.db")));
    // QDir::Files leaves out the folder sub, so exactly one entry means no attached file, journal
    // or WAL file was left beside lookup.db.
    EXPECT_EQ(QDir(m_study).entryList(QDir::Files).size(), 1)
        << QDir(m_study).entryList(QDir::Files).join(' ').toStdString();
}

// Cases append statements after the condition, break out of the bracket or quote around the table
// name, call functions that load code or touch other objects, make a blob, or run an unbounded
// recursive query; each must fail as a whole.
INSTANTIATE_TEST_SUITE_P(Attacks, DaoAttackTest,
    ::testing::Values(AttackCase { "DropAfterCondition", "t", "1; DROP TABLE t" },
        AttackCase { "DeleteAfterComment", "t", "1 /* x */ ; DELETE FROM t" },
        AttackCase { "AttachAfterCondition", "t", "1; ATTACH DATABASE 'evil.db' AS e" },
        AttackCase { "BracketBreakoutInTable", "t] ; attach database 'evil.db' as e; --", "1" },
        AttackCase { "QuoteBreakoutInTable", "t\" ; DROP TABLE t; --", "1" },
        AttackCase { "LoadExtension", "t", "load_extension('libevil') IS NULL" },
        AttackCase { "TokenizerFunction", "t", "fts3_tokenizer('simple') IS NULL" },
        AttackCase { "ZeroBlob", "t", "length(zeroblob(1000)) > 0" },
        AttackCase { "RecursiveQuery", "t",
            "id IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c)" },
        AttackCase { "PragmaFunction", "t", "1 = (SELECT count(*) FROM pragma_table_info('t'))" }),
    [](const auto& info) { return std::string(info.param.name); });

// The condition is confined to the named table: nothing else in the file, not even
// its schema, can be read through it.
class DaoReadOnlyTheTableTest : public DaoTest, public ::testing::WithParamInterface<AttackCase>
{
};

TEST_P(DaoReadOnlyTheTableTest, ReadingAnotherTableFails)
{
    // Adds a second table and a view over t to lookup.db; the digest is taken after this, so only
    // the service's own calls are checked.
    MakeDatabase(m_db,
        "CREATE TABLE secret (pw TEXT); INSERT INTO secret VALUES ('hunter2');"
        "CREATE VIEW v AS SELECT id, name FROM t;");
    const QByteArray before = Digest(m_db);
    const Query q = Q(QString::fromUtf8(GetParam().table), QString::fromUtf8(GetParam().condition));
    // An empty field name; the value text must never carry the other table's row, and the error
    // must say prohibited.
    const Result looked = Lookup(q, QString());
    EXPECT_EQ(looked.status, Status::Error);
    EXPECT_FALSE(looked.value.text.contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(looked.error.contains(QStringLiteral("prohibited"))) << looked.error.toStdString();
    EXPECT_EQ(Count(q).status, Status::Error);
    EXPECT_EQ(Digest(m_db), before);
}

// The UNION cases select seven columns to match t's seven, so the SQL itself is valid and only the
// table confinement can make them fail.
INSTANTIATE_TEST_SUITE_P(Tables, DaoReadOnlyTheTableTest,
    ::testing::Values(AttackCase { "UnionFromOther", "t", "0 UNION SELECT pw, 0, 0, 0, 0, 0, 0 FROM secret" },
        AttackCase { "SubqueryOfOther", "t", "name = (SELECT pw FROM secret)" },
        AttackCase { "ExistsOnSchema", "t", "EXISTS (SELECT 1 FROM sqlite_master WHERE name = 'secret')" },
        AttackCase { "UnionFromSchema", "t", "0 UNION SELECT sql, 0, 0, 0, 0, 0, 0 FROM sqlite_master" },
        AttackCase { "SchemaNamedAsTheTable", "sqlite_master", "1" },
        AttackCase { "SchemaByItsNewName", "sqlite_schema", "1" },
        AttackCase { "ViewOverTheTableFromAnother", "secret", "pw IN (SELECT name FROM v)" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DaoTest, TheNamedTableItsOwnSubqueriesAndAViewOfItStillRead)
{
    MakeDatabase(m_db, "CREATE VIEW v AS SELECT id, name FROM t;");
    // "T" in upper case, with a subquery on t itself: ids above the minimum 1 are 2 and 3, so the
    // count is 2.
    const Result own = Count(Q(QStringLiteral("T"), QStringLiteral("id > (SELECT min(id) FROM t)")));
    EXPECT_EQ(own.status, Status::Ok) << own.error.toStdString();
    EXPECT_EQ(own.count, 2);
    // Reading through the view v over t is allowed and finds Cy for id 3.
    const Result view = Lookup(Q(QStringLiteral("v"), QStringLiteral("id = 3")), QStringLiteral("name"));
    ASSERT_EQ(view.status, Status::Ok) << view.error.toStdString();
    EXPECT_EQ(view.value.text, QStringLiteral("Cy"));
}

// A condition that would run for ever is stopped at the time limit, fails with a
// text of its own, and leaves the file as it was.
TEST_F(DaoTest, ALookUpPastTheTimeLimitIsStopped)
{
    const QString big = m_study + QStringLiteral("/big.db");
    // The recursive CTE fills n with the values 1 to 2000.
    MakeDatabase(big,
        "CREATE TABLE n (x INTEGER);"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000)"
        " INSERT INTO n SELECT x FROM c;");
    const QByteArray before = Digest(big);
    // The subquery counts a four-way cross join of 2000 rows, 2000^4 = 1.6e13 rows, far past any
    // 300 ms limit.
    Query q { big, m_study, QStringLiteral("n"),
        QStringLiteral("x < (SELECT count(*) FROM n AS a, n AS b, n AS c, n AS d)") };
    q.timeLimitMs = 300;
    const Result counted = Count(q);
    EXPECT_EQ(counted.status, Status::Error);
    // The 300 ms limit appears in the message as 0.3 seconds.
    EXPECT_EQ(counted.error, QStringLiteral("The look-up took longer than 0.3 seconds and was stopped."));
    const Result looked = Lookup(q, QString());
    EXPECT_EQ(looked.status, Status::Error);
    // Lookup stops at the same limit with the same text.
    EXPECT_EQ(looked.error, counted.error);
    EXPECT_EQ(Digest(big), before);

    // The same file with a quick condition still answers.
    q.condition = QStringLiteral("x <= 10");
    // After the stopped calls the same Query answers again; x <= 10 counts 10 rows.
    const Result quick = Count(q);
    ASSERT_EQ(quick.status, Status::Ok) << quick.error.toStdString();
    EXPECT_EQ(quick.count, 10);
}

TEST_F(DaoTest, RefusalComesFromTheAuthorizer)
{
    const Result r = Count(Q(QStringLiteral("t"), QStringLiteral("load_extension('libevil') IS NULL")));
    EXPECT_EQ(r.status, Status::Error);
    // SQLite's authorizer denial text contains "not authorized", showing the function was refused
    // when the statement was prepared rather than by matching the condition's text.
    EXPECT_TRUE(r.error.contains(QStringLiteral("not authorized"))) << r.error.toStdString();
}

} // namespace
