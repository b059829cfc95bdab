// Tests of the dao writer: identifiers quoted, values bound, and a database that is put in place only whole.
#include "platform/DaoWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

using platform::dao::Field;
using platform::dao::Writer;

namespace {

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The rows of a query as "a|b" lines, read with SQLite itself.
QStringList Rows(const QString& path, const char* sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return { QStringLiteral("cannot open") };
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList fields;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                fields << (sqlite3_column_type(stmt, i) == SQLITE_NULL
                        ? QStringLiteral("NULL")
                        : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
            rows << fields.join(u'|');
        }
    } else {
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

TEST(DaoWriter, QuotesIdentifiers)
{
    const struct
    {
        const char* name;
        const char* quoted;
    } cases[] = {
        { "Value", "\"Value\"" },
        { "ValueSet ", "\"ValueSet \"" },
        { "a\"b", "\"a\"\"b\"" },
        { "x\"; DROP TABLE t; --", "\"x\"\"; DROP TABLE t; --\"" },
        { "", "\"\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Writer::QuoteIdentifier(QString::fromLatin1(c.name)), QString::fromLatin1(c.quoted))
            << c.name;
}

TEST(DaoWriter, BoundValuesArriveAsTheyWereAndTheFileAppearsOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.sqlite"));
    Writer writer;
    ASSERT_TRUE(writer.Create(path)) << writer.Error().toStdString();
    ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE t (%1 TEXT, n DOUBLE, i INTEGER);")
                                .arg(Writer::QuoteIdentifier(QStringLiteral("it's \"x\"")))));
    const int insert = writer.Prepare(QStringLiteral("INSERT INTO t VALUES (?, ?, ?)"));
    ASSERT_GE(insert, 0);
    ASSERT_TRUE(writer.Run(insert,
        { Field::String(QStringLiteral("'); DROP TABLE t; --")), Field::Number(1.5), Field::Int(7) }));
    ASSERT_TRUE(writer.Run(insert, { Field::String(QStringLiteral("caf\u00e9")), Field {}, Field {} }));
    // Nothing is at the path before the commit.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(writer.Commit()) << writer.Error().toStdString();
    EXPECT_EQ(Rows(path, "SELECT * FROM t"),
        (QStringList {
            QStringLiteral("'); DROP TABLE t; --|1.5|7"), QStringLiteral("caf\u00e9|NULL|NULL") }));
    EXPECT_EQ(Rows(path, "SELECT name FROM pragma_table_info('t') WHERE cid = 0"),
        QStringList { QStringLiteral("it's \"x\"") });
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { QStringLiteral("out.sqlite") });
}

TEST(DaoWriter, AFailureCarriesSqlitesTextAndDiscardKeepsTheEarlierFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.sqlite"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    {
        Writer writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE t (a);")));
        EXPECT_FALSE(writer.Exec(QStringLiteral("CREATE TABLE t (b);")));
        EXPECT_EQ(writer.Error(), QStringLiteral("table t already exists"));
        EXPECT_EQ(writer.Prepare(QStringLiteral("INSERT INTO missing VALUES (?)")), -1);
        EXPECT_EQ(writer.Error(), QStringLiteral("no such table: missing"));
        EXPECT_FALSE(writer.Run(5, {}));
        EXPECT_EQ(FolderEntries(dir.path()).size(), 2); // the earlier file and the one being built
    } // dropped without a commit
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { QStringLiteral("out.sqlite") });

    Writer writer;
    EXPECT_FALSE(writer.Create(dir.filePath(QStringLiteral("no such folder/x.sqlite"))));
    EXPECT_FALSE(writer.Error().isEmpty());
    EXPECT_FALSE(writer.EngineFailed());
}

// Row k of the batched tests: every kind of value, a text that is empty, ASCII or not, in turn.
QString ExpectedRow(int k)
{
    const QString texts[] = { QString(), QStringLiteral("plain %1").arg(k),
        QStringLiteral("caf\u00e9 %1").arg(k), QStringLiteral("\U0001F600"), QStringLiteral("it's \"x\"") };
    const QString text = texts[k % 5];
    const QString number = k % 3 == 0 ? QStringLiteral("null|NULL") : QStringLiteral("real|%1").arg(k + 0.25);
    return QStringLiteral("integer|%1|%2|text|%3").arg(k).arg(number, text);
}

void PutRow(Writer::Rows& rows, int k)
{
    rows.Int(k);
    if (k % 3 == 0)
        rows.Null();
    else
        rows.Real(k + 0.25);
    switch (k % 5) {
    case 0:
        rows.Text(QString());
        break;
    case 1:
        rows.Text(QStringLiteral("plain %1").arg(k));
        break;
    case 2:
        rows.Text(QStringLiteral("caf\u00e9 %1").arg(k));
        break;
    case 3:
        rows.Text(QStringLiteral("\U0001F600"));
        break;
    default:
        rows.Ascii("it's \"x\"");
        break;
    }
}

// Rows go in several to a statement: whatever the number per statement and however many rows there are, every
// row arrives once, in order, with its values and their types, while the rows of two tables interleave.
TEST(DaoWriter, RowsArriveInOrderWhateverTheirNumberPerStatement)
{
    const int rowCounts[] = { 0, 1, 6, 7, 8, 64, 65, 200, 1100 };
    const int perStatement[] = { 1, 2, 7, 0 };
    for (const int nPer : perStatement) {
        for (const int nRows : rowCounts) {
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("rows.sqlite"));
            Writer writer;
            ASSERT_TRUE(writer.Create(path)) << writer.Error().toStdString();
            ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE a (i INTEGER, d DOUBLE, t TEXT);"
                                                   "CREATE TABLE \"b c\" (i INTEGER);")));
            Writer::Rows* pA = writer.PrepareRows(QStringLiteral("a"), 3, nPer);
            Writer::Rows* pB = writer.PrepareRows(QStringLiteral("b c"), 1, nPer);
            ASSERT_TRUE(pA && pB) << writer.Error().toStdString();
            for (int k = 0; k < nRows; ++k) {
                PutRow(*pA, k);
                ASSERT_TRUE(pA->EndRow()) << writer.Error().toStdString();
                if (k % 2 == 0) {
                    pB->Int(k);
                    ASSERT_TRUE(pB->EndRow()) << writer.Error().toStdString();
                }
            }
            ASSERT_TRUE(writer.Commit()) << writer.Error().toStdString();
            QStringList expected;
            QStringList expectedB;
            for (int k = 0; k < nRows; ++k) {
                expected << ExpectedRow(k);
                if (k % 2 == 0)
                    expectedB << QString::number(k);
            }
            EXPECT_EQ(
                Rows(path, "SELECT typeof(i), i, typeof(d), d, typeof(t), t FROM a ORDER BY rowid"), expected)
                << nPer << " per statement, " << nRows << " rows";
            EXPECT_EQ(Rows(path, "SELECT i FROM \"b c\" ORDER BY rowid"), expectedB)
                << nPer << " per statement, " << nRows << " rows";
            EXPECT_EQ(FolderEntries(dir.path()), QStringList { QStringLiteral("rows.sqlite") });
        }
    }
}

TEST(DaoWriter, ARowOfTheWrongLengthFails)
{
    QTemporaryDir dir;
    Writer writer;
    ASSERT_TRUE(writer.Create(dir.filePath(QStringLiteral("short.sqlite"))));
    ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE a (i INTEGER, j INTEGER);")));
    Writer::Rows* pA = writer.PrepareRows(QStringLiteral("a"), 2);
    ASSERT_TRUE(pA);
    pA->Int(1);
    EXPECT_FALSE(pA->EndRow());
    EXPECT_EQ(writer.Error(), QStringLiteral("a row of 1 values for the 2 columns of a"));
    EXPECT_EQ(writer.PrepareRows(QStringLiteral("missing"), 1), nullptr);
    EXPECT_EQ(writer.Error(), QStringLiteral("no such table: missing"));
}

// A row that fails fails the database, whether it goes in on the inserting thread (one row a statement) or
// waits for the commit (ten): the commit fails with the engine's text and the earlier file stays.
TEST(DaoWriter, ARowThatFailsFailsTheCommitAndKeepsTheEarlierFile)
{
    for (const int nPer : { 1, 10 }) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.sqlite"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        Writer writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE a (i INTEGER NOT NULL);")));
        Writer::Rows* pA = writer.PrepareRows(QStringLiteral("a"), 1, nPer);
        ASSERT_TRUE(pA);
        bool ok = true;
        for (int k = 0; k < 5 && ok; ++k) {
            if (k == 1)
                pA->Null();
            else
                pA->Int(k);
            ok = pA->EndRow();
        }
        EXPECT_FALSE(ok && writer.Commit()) << nPer;
        EXPECT_EQ(writer.Error(), QStringLiteral("NOT NULL constraint failed: a.i")) << nPer;
        writer.Discard();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("earlier"));
        EXPECT_EQ(FolderEntries(dir.path()), QStringList { QStringLiteral("out.sqlite") });
    }
}

// ---- rows appended page by page ----

// One value of the appended-rows tests, given the way an export gives it.
struct Given
{
    Field::Kind kind;
    std::int64_t integer;
    double real;
    QString text;
};

std::vector<Given> EveryKindOfValue()
{
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Given> values;
    values.push_back({ Field::Null, 0, 0, {} });
    for (const std::int64_t i : std::initializer_list<std::int64_t> { 0, 1, -1, 2, 127, 128, -128, -129,
             32767, 32768, -32769, 8388607, 8388608, 2147483647, 2147483648LL, -2147483649LL,
             140737488355327LL, 140737488355328LL, -140737488355328LL, -140737488355329LL, 9007199254740993LL,
             std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() })
        values.push_back({ Field::Integer, i, 0, {} });
    for (const double d : { 0.0, -0.0, 1.0, 1.5, -2.25, 1e-300, 3.0e15, 140737488355327.0, 140737488355328.0,
             -140737488355329.0, 9007199254740992.0, 9.2233720368547758e18, -9.2233720368547758e18, 1e20, inf,
             -inf, std::nan("") })
        values.push_back({ Field::Real, 0, d, {} });
    for (const char* t : { "", "12", " 12 ", "12.0", "-5", "+.5", "1e3", "1.5e-3", ".", "-", "e5", "0x10",
             "abc", "12abc", "2023-11-14", "2023-11-14T10:00:00", "10:00:00", "9223372036854775807",
             "9223372036854775808", "1e999", "NaN", "Inf", "1.", " -1.5e+3 ", "1e", "1e+", "+", "12 34",
             "\t7\n", "2021-05-12", "5-" })
        values.push_back({ Field::Text, 0, 0, QString::fromLatin1(t) });
    values.push_back({ Field::Text, 0, 0, QStringLiteral("caf\u00e9 \U0001F600") });
    // Long enough for overflow pages at every page size, and for a chain of them.
    for (const int n : { 400, 3000, 5000, 70000 })
        values.push_back({ Field::Text, 0, 0, QString(n, QLatin1Char('a' + n % 26)) });
    return values;
}

void Put(Writer::Rows& rows, const Given& value)
{
    switch (value.kind) {
    case Field::Null:
        return rows.Null();
    case Field::Integer:
        return rows.Int(value.integer);
    case Field::Real:
        return rows.Real(value.real);
    case Field::Text:
        return rows.Text(value.text);
    }
}

// "c0 INTEGER, c1 DOUBLE, ..." for a table of 64 columns.
QString WideColumns()
{
    QStringList columns;
    for (int c = 0; c < 64; ++c)
        columns << QStringLiteral("c%1 %2").arg(c).arg(QLatin1String(c % 2 == 0 ? "INTEGER" : "DOUBLE"));
    return columns.join(QStringLiteral(", "));
}

// Builds the same tables and rows with the engine's INSERTs or with appended rows.
bool BuildTables(const QString& path, bool bAppend, QString* error)
{
    Writer writer;
    const auto fail = [&] {
        *error = writer.Error();
        return false;
    };
    if (!writer.Create(path)
        || !writer.Exec(
            QStringLiteral("CREATE TABLE v (k INTEGER NOT NULL PRIMARY KEY, b, x TEXT, n NUMERIC, "
                           "i INTEGER, r DOUBLE, d DATETIME, c VARCHAR(16));"
                           "CREATE TABLE many (t TEXT, i INTEGER, r REAL);"
                           "CREATE TABLE keyed (id INTEGER PRIMARY KEY, t TEXT);"
                           "CREATE TABLE empty (a, b);"
                           "CREATE TABLE small (a TEXT);"
                           "CREATE TABLE wide (%1);")
                .arg(WideColumns())))
        return fail();
    const auto prepare = [&](const char* table, int nColumns) {
        return bAppend ? writer.PrepareAppendRows(QString::fromLatin1(table), nColumns)
                       : writer.PrepareRows(QString::fromLatin1(table), nColumns);
    };
    // An index made over the rows once they are in, whichever way they went in.
    writer.ExecAtCommit(QStringLiteral("CREATE INDEX \"many t\" ON many (t, i);"));
    Writer::Rows* pV = prepare("v", 8);
    Writer::Rows* pMany = prepare("many", 3);
    Writer::Rows* pKeyed = prepare("keyed", 2);
    Writer::Rows* pEmpty = prepare("empty", 2);
    Writer::Rows* pSmall = prepare("small", 1);
    Writer::Rows* pWide = prepare("wide", 64);
    if (!pV || !pMany || !pKeyed || !pEmpty || !pSmall || !pWide)
        return fail();
    // Wide rows go over to the inserting thread in several batches.
    for (int k = 0; k < 3000; ++k) {
        for (int c = 0; c < 64; ++c) {
            if (c % 2 == 0)
                pWide->Int(static_cast<std::int64_t>(k) * c - 1000);
            else
                pWide->Real(k / (c + 1.0));
        }
        if (!pWide->EndRow())
            return fail();
    }
    // Every value in every column, between rows of a table long enough for pages above pages.
    const std::vector<Given> values = EveryKindOfValue();
    std::int64_t k = 0;
    int nMany = 0;
    for (const Given& value : values) {
        pV->Int(++k);
        for (int c = 0; c < 7; ++c)
            Put(*pV, value);
        if (!pV->EndRow())
            return fail();
        for (int m = 0; m < 60; ++m, ++nMany) {
            pMany->Text(QString(nMany * 37 % 1500, QLatin1Char('a' + nMany % 26)));
            pMany->Int(nMany);
            pMany->Real(nMany / 4.0);
            if (!pMany->EndRow())
                return fail();
        }
    }
    constexpr std::int64_t kNext = std::numeric_limits<std::int64_t>::min(); // NULL: the next key
    const std::int64_t keys[] = { -5, 0, 10, 11, 15, 1000, kNext, 1LL << 40, kNext };
    for (const std::int64_t key : keys) {
        if (key == kNext)
            pKeyed->Null();
        else
            pKeyed->Int(key);
        pKeyed->Ascii("key");
        if (!pKeyed->EndRow())
            return fail();
    }
    pSmall->Ascii("one leaf, the root");
    if (!pSmall->EndRow() || !writer.Commit())
        return fail();
    return true;
}

// Rows appended page by page are kept as the engine keeps the same rows inserted: whatever the value and the
// column's type, with overflow pages, three levels of pages, keys given or taken, a table left empty, one
// of a single page and an index made at the commit; and sqlite3 finds the file sound.
TEST(DaoWriter, AppendedRowsAreStoredAsTheEngineStoresThem)
{
    QTemporaryDir dir;
    const QString inserted = dir.filePath(QStringLiteral("inserted.sqlite"));
    const QString appended = dir.filePath(QStringLiteral("appended.sqlite"));
    QString error;
    ASSERT_TRUE(BuildTables(inserted, false, &error)) << error.toStdString();
    ASSERT_TRUE(BuildTables(appended, true, &error)) << error.toStdString();
    EXPECT_EQ(
        vektest::RunTool(QStringLiteral("sqlite3"), { appended, QStringLiteral("PRAGMA integrity_check;") }),
        QByteArray("ok\n"));
    const QByteArray dump
        = vektest::RunTool(QStringLiteral("sqlite3"), { appended, QStringLiteral(".dump") });
    EXPECT_GT(dump.size(), 1000000);
    EXPECT_TRUE(dump == vektest::RunTool(QStringLiteral("sqlite3"), { inserted, QStringLiteral(".dump") }));
    const int nMany = static_cast<int>(EveryKindOfValue().size()) * 60;
    EXPECT_EQ(Rows(appended, "SELECT count(*), max(i) FROM many"),
        QStringList { QStringLiteral("%1|%2").arg(nMany).arg(nMany - 1) });
    EXPECT_EQ(Rows(appended, "SELECT group_concat(id) FROM keyed"),
        QStringList { QStringLiteral("-5,0,10,11,15,1000,1001,1099511627776,1099511627777") });
    EXPECT_EQ(FolderEntries(dir.path()),
        (QStringList { QStringLiteral("appended.sqlite"), QStringLiteral("inserted.sqlite") }));
}

// A key out of order fails the commit, and the earlier file stays; once appended rows have begun the engine
// takes no more statements, and a table the writer cannot lay out itself (here: an index) still takes its
// rows.
TEST(DaoWriter, AppendedRowsFailWhereTheyCannotBeAppended)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.sqlite"));
    ASSERT_TRUE(vektest::WriteFile(path, QByteArray("earlier")));
    {
        Writer writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE a (id INTEGER PRIMARY KEY, t TEXT);")));
        Writer::Rows* pA = writer.PrepareAppendRows(QStringLiteral("a"), 2);
        ASSERT_TRUE(pA);
        bool ok = true;
        for (const int id : { 1, 2, 3, 2, 4 }) {
            pA->Int(id);
            pA->Ascii("x");
            ok = ok && pA->EndRow();
        }
        EXPECT_FALSE(ok && writer.Commit());
        EXPECT_EQ(writer.Error(), QStringLiteral("the rows of a are not in the order of their keys"));
    }
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { QStringLiteral("out.sqlite") });
    {
        Writer writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE a (t TEXT); CREATE TABLE b (t TEXT UNIQUE);")));
        Writer::Rows* pA = writer.PrepareAppendRows(QStringLiteral("a"), 1);
        Writer::Rows* pB = writer.PrepareAppendRows(QStringLiteral("b"), 1);
        ASSERT_TRUE(pA && pB);
        EXPECT_EQ(writer.PrepareAppendRows(QStringLiteral("missing"), 1), nullptr);
        EXPECT_EQ(writer.Error(), QStringLiteral("no such table: missing"));
        for (int k = 0; k < 70000; ++k) {
            pA->Ascii("a");
            ASSERT_TRUE(pA->EndRow()) << writer.Error().toStdString();
        }
        EXPECT_FALSE(writer.Exec(QStringLiteral("CREATE TABLE c (t);")));
        EXPECT_EQ(writer.Error(), QStringLiteral("a statement after the appended rows began"));
        pB->Ascii("b");
        EXPECT_TRUE(pB->EndRow());
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(writer.Error(), QStringLiteral("a table's rows after the appended rows began"));
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
    EXPECT_EQ(FolderEntries(dir.path()), QStringList { QStringLiteral("out.sqlite") });
}

// Builds a table with indexes made before its rows, with the engine's INSERTs or with appended rows.
bool BuildIndexed(const QString& path, bool bAppend, QString* error)
{
    Writer writer;
    const auto fail = [&] {
        *error = writer.Error();
        return false;
    };
    if (!writer.Create(path)
        || !writer.Exec(QStringLiteral("CREATE TABLE ix (a, t TEXT, n NUMERIC, r REAL, i INTEGER);"
                                       "CREATE INDEX ix_a ON ix (a);"
                                       "CREATE INDEX \"ix t n\" ON ix (t, n);"
                                       "CREATE INDEX ix_ri ON ix (r, i, a);"
                                       "CREATE TABLE one (k INTEGER PRIMARY KEY, t TEXT);"
                                       "CREATE INDEX one_t ON one (t);"
                                       "CREATE TABLE none (t TEXT);"
                                       "CREATE INDEX none_t ON none (t);")))
        return fail();
    const auto prepare = [&](const char* table, int nColumns) {
        return bAppend ? writer.PrepareAppendRows(QString::fromLatin1(table), nColumns)
                       : writer.PrepareRows(QString::fromLatin1(table), nColumns);
    };
    // Tables of equal entries, one more in each, so that one of them ends with an entry just after a full
    // leaf.
    constexpr int kFirstSize = 100;
    constexpr int kSizes = 40;
    QString sized;
    for (int n = kFirstSize; n < kFirstSize + kSizes; ++n)
        sized += QStringLiteral("CREATE TABLE s%1 (t TEXT); CREATE INDEX s%1_t ON s%1 (t);").arg(n);
    if (!writer.Exec(sized))
        return fail();
    for (int n = kFirstSize; n < kFirstSize + kSizes; ++n) {
        Writer::Rows* pSized = prepare(qPrintable(QStringLiteral("s%1").arg(n)), 1);
        if (!pSized)
            return fail();
        for (int k = 0; k < n; ++k) {
            pSized->Text(QStringLiteral("entry %1 of thirty characters").arg(n - k, 3, 10, QLatin1Char('0')));
            if (!pSized->EndRow())
                return fail();
        }
    }
    Writer::Rows* pIx = prepare("ix", 5);
    Writer::Rows* pOne = prepare("one", 2);
    Writer::Rows* pNone = prepare("none", 1);
    if (!pIx || !pOne || !pNone)
        return fail();
    // Every kind of value against every other, many times over and in no order, with -0.0 beside 0, keys
    // long enough for overflow pages, and enough entries for pages above pages above the leaves.
    std::vector<Given> values = EveryKindOfValue();
    values.pop_back(); // 70,000 characters: the shorter long texts make overflow pages enough
    values.push_back({ Field::Real, 0, -0.0, {} });
    values.push_back({ Field::Real, 0, 0.25, {} });
    values.push_back({ Field::Text, 0, 0, QStringLiteral("ab") });
    values.push_back({ Field::Text, 0, 0, QString::fromUtf8("ab\0", 3) });
    values.push_back({ Field::Text, 0, 0, QStringLiteral("abcdefgh1") });
    values.push_back({ Field::Text, 0, 0, QStringLiteral("abcdefgh0") });
    const std::size_t nValues = values.size();
    for (std::size_t k = 0; k < 2500; ++k) {
        for (std::size_t c = 0; c < 5; ++c)
            Put(*pIx, values[(k * (c + 3) + c * c * 7 + k / nValues) % nValues]);
        if (!pIx->EndRow())
            return fail();
    }
    // Keys of one, three and four bytes as varints.
    const std::int64_t oneKeys[] = { 10, 100000, 3000000 };
    for (int k = 1; k <= 3; ++k) {
        pOne->Int(oneKeys[k - 1]);
        pOne->Text(QStringLiteral("row %1").arg((k + 1) % 3 + 1));
        if (!pOne->EndRow())
            return fail();
    }
    return writer.Commit() || fail();
}

// An index made before the rows of a table whose rows are appended holds what the engine's own holds, in its
// order: whatever the values and the columns' types, with overflow pages, several levels of pages, one leaf
// alone, or no entry at all; and sqlite3 finds the file sound.
TEST(DaoWriter, IndexesOfAppendedRowsHoldWhatTheEnginesHold)
{
    QTemporaryDir dir;
    const QString inserted = dir.filePath(QStringLiteral("inserted.sqlite"));
    const QString appended = dir.filePath(QStringLiteral("appended.sqlite"));
    QString error;
    ASSERT_TRUE(BuildIndexed(inserted, false, &error)) << error.toStdString();
    ASSERT_TRUE(BuildIndexed(appended, true, &error)) << "appended: " << error.toStdString();
    EXPECT_EQ(
        vektest::RunTool(QStringLiteral("sqlite3"), { appended, QStringLiteral("PRAGMA integrity_check;") }),
        QByteArray("ok\n"));
    EXPECT_TRUE(vektest::RunTool(QStringLiteral("sqlite3"), { appended, QStringLiteral(".dump") })
        == vektest::RunTool(QStringLiteral("sqlite3"), { inserted, QStringLiteral(".dump") }));
    // The appended rows were laid out by the writer, not inserted: its pages are full.
    EXPECT_LT(Rows(appended, "PRAGMA page_count").value(0).toInt(),
        Rows(inserted, "PRAGMA page_count").value(0).toInt());
    // Each index read on its own, in its order: its entries, their stored types and their rows.
    const char* const queries[] = {
        "SELECT typeof(a), quote(a), rowid FROM ix INDEXED BY ix_a ORDER BY a",
        "SELECT typeof(t), quote(t), typeof(n), quote(n), rowid FROM ix INDEXED BY \"ix t n\" ORDER BY t, n",
        "SELECT typeof(r), quote(r), typeof(i), quote(i), typeof(a), quote(a), rowid "
        "FROM ix INDEXED BY ix_ri ORDER BY r, i, a",
        "SELECT t, k FROM one INDEXED BY one_t ORDER BY t",
        "SELECT count(*) FROM none INDEXED BY none_t",
    };
    for (const char* sql : queries) {
        const QStringList rows = Rows(appended, sql);
        EXPECT_GT(rows.size(), 0) << sql;
        EXPECT_TRUE(rows == Rows(inserted, sql)) << sql;
    }
    for (int n = 100; n < 140; ++n) {
        const QByteArray sql
            = QStringLiteral("SELECT t, rowid FROM s%1 INDEXED BY s%1_t ORDER BY t").arg(n).toUtf8();
        const QStringList rows = Rows(appended, sql.constData());
        EXPECT_EQ(rows.size(), n);
        EXPECT_TRUE(rows == Rows(inserted, sql.constData())) << sql.constData();
    }
    EXPECT_EQ(Rows(appended, "SELECT group_concat(t, ',') FROM one INDEXED BY one_t"),
        QStringList { QStringLiteral("row 1,row 2,row 3") });
}

// A table with an index the writer does not build itself still takes its rows, through the engine.
TEST(DaoWriter, RowsOfATableWithAnIndexOfOtherRulesStillGoIn)
{
    const char* const indexes[] = {
        "CREATE UNIQUE INDEX x ON t (a);",
        "CREATE INDEX x ON t (a DESC);",
        "CREATE INDEX x ON t (a COLLATE NOCASE);",
        "CREATE INDEX x ON t (lower(a));",
        "CREATE INDEX x ON t (a) WHERE b > 0;",
    };
    for (const char* index : indexes) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.sqlite"));
        Writer writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(
            writer.Exec(QStringLiteral("CREATE TABLE t (a TEXT, b INTEGER);") + QString::fromLatin1(index)));
        Writer::Rows* pT = writer.PrepareAppendRows(QStringLiteral("t"), 2);
        ASSERT_TRUE(pT) << index;
        for (const char* text : { "b", "A", "c", "a" }) {
            pT->Ascii(text);
            pT->Int(1);
            ASSERT_TRUE(pT->EndRow()) << index;
        }
        ASSERT_TRUE(writer.Commit()) << index << ": " << writer.Error().toStdString();
        EXPECT_EQ(
            vektest::RunTool(QStringLiteral("sqlite3"), { path, QStringLiteral("PRAGMA integrity_check;") }),
            QByteArray("ok\n"))
            << index;
        EXPECT_EQ(Rows(path, "SELECT group_concat(a, '') FROM (SELECT a FROM t ORDER BY rowid)"),
            QStringList { QStringLiteral("bAca") })
            << index;
    }
}

// ---- rows packed on another thread ----

void Pack(QByteArray& out, const Given& value)
{
    namespace packed = platform::dao::packed;
    switch (value.kind) {
    case Field::Null:
        return packed::Null(out);
    case Field::Integer:
        return packed::Int(out, value.integer);
    case Field::Real:
        return packed::Real(out, value.real);
    case Field::Text:
        return packed::Text(out, value.text);
    }
}

// The same rows, every kind of value in every type of column, given value by value or packed and added
// in runs of seven rows, enough of them that runs straddle the writer's batches (the long texts only in
// the first rows, to keep the files small).
bool BuildPacked(const QString& path, bool bPacked, QString* error)
{
    Writer writer;
    if (!writer.Create(path)
        || !writer.Exec(
            QStringLiteral("CREATE TABLE v (k INTEGER, b, x TEXT, n NUMERIC, i INTEGER, r DOUBLE, "
                           "d DATETIME, c VARCHAR(16));"))) {
        *error = writer.Error();
        return false;
    }
    Writer::Rows* pV = writer.PrepareAppendRows(QStringLiteral("v"), 8);
    if (!pV) {
        *error = writer.Error();
        return false;
    }
    std::vector<Given> values = EveryKindOfValue();
    values.push_back({ Field::Text, 0, 0, QString(QChar(0xD800)) + QStringLiteral("lone") });
    QByteArray run;
    int nInRun = 0;
    bool ok = true;
    for (int pass = 0; ok && pass < 120; ++pass) {
        for (std::size_t v = 0; ok && v < values.size(); ++v) {
            const Given key { Field::Integer, pass * 1000 + static_cast<std::int64_t>(v), 0, {} };
            for (int c = 0; c < 8; ++c) {
                const Given& cell = values[(v + static_cast<std::size_t>(c)) % values.size()];
                const Given& value = c == 0 ? key : pass > 0 && cell.text.size() > 1000 ? values[0] : cell;
                if (bPacked)
                    Pack(run, value);
                else
                    Put(*pV, value);
            }
            if (!bPacked)
                ok = pV->EndRow();
            else if (++nInRun == 7) {
                ok = pV->AddPacked(run.constData(), static_cast<std::size_t>(run.size()));
                run.clear();
                nInRun = 0;
            }
        }
    }
    if (ok && !run.isEmpty())
        ok = pV->AddPacked(run.constData(), static_cast<std::size_t>(run.size()));
    if (!ok || !writer.Commit()) {
        *error = writer.Error();
        return false;
    }
    return true;
}

TEST(DaoWriter, PackedRowsAreStoredAsTheSameRowsGivenValueByValue)
{
    QTemporaryDir dir;
    const QString given = dir.filePath(QStringLiteral("given.sqlite"));
    const QString packed = dir.filePath(QStringLiteral("packed.sqlite"));
    QString error;
    ASSERT_TRUE(BuildPacked(given, false, &error)) << error.toStdString();
    ASSERT_TRUE(BuildPacked(packed, true, &error)) << error.toStdString();
    EXPECT_EQ(
        vektest::RunTool(QStringLiteral("sqlite3"), { packed, QStringLiteral("PRAGMA integrity_check;") }),
        QByteArray("ok\n"));
    const QByteArray dump = vektest::RunTool(QStringLiteral("sqlite3"), { packed, QStringLiteral(".dump") });
    EXPECT_GT(dump.size(), 1000000);
    EXPECT_TRUE(dump == vektest::RunTool(QStringLiteral("sqlite3"), { given, QStringLiteral(".dump") }));
    EXPECT_EQ(Rows(packed, "SELECT count(*) FROM v"),
        QStringList { QString::number(120 * (EveryKindOfValue().size() + 1)) });
}

// Packed bytes that end inside a value or a row, or carry a value of no kind, add nothing more and fail.
TEST(DaoWriter, PackedRowsThatEndShortFail)
{
    namespace packedv = platform::dao::packed;
    QByteArray whole;
    packedv::Int(whole, 7);
    packedv::Text(whole, QStringLiteral("seven"));
    const QByteArray twoRows = whole + whole;
    const struct
    {
        const char* what;
        QByteArray bytes;
    } kCases[] = {
        { "half a row", whole.left(9) },
        { "a number cut short", whole.left(5) },
        { "a text's length cut short", whole.left(11) },
        { "a text cut short", whole.left(whole.size() - 1) },
        { "the second row cut short", twoRows.left(twoRows.size() - 2) },
        { "a value of no kind", QByteArray("\x07", 1) + whole },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        Writer writer;
        ASSERT_TRUE(writer.Create(dir.filePath(QStringLiteral("short.sqlite"))));
        ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE a (i INTEGER, t TEXT);")));
        Writer::Rows* pA = writer.PrepareAppendRows(QStringLiteral("a"), 2);
        ASSERT_TRUE(pA);
        ASSERT_TRUE(pA->AddPacked(whole.constData(), static_cast<std::size_t>(whole.size())));
        EXPECT_FALSE(pA->AddPacked(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size())));
        EXPECT_EQ(writer.Error(), QStringLiteral("packed rows of a that end inside a value or a row"));
    }
}

// ---- an index's entries put in order ----

// Key values that sort close together: integers a double cannot hold beside the doubles next to them,
// -0.0 beside 0, texts that differ only after their fifth byte or only in their length, a zero byte, and
// texts whose bytes are not ASCII.
std::vector<Given> CloseKeys()
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::int64_t big = std::int64_t { 1 } << 53;
    std::vector<Given> keys;
    keys.push_back({ Field::Null, 0, 0, {} });
    for (const std::int64_t i : { big - 1, big, big + 1, big + 2, big + 3, -big - 1, -big - 2, -big,
             std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max() - 1,
             std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1,
             std::int64_t { 0 }, std::int64_t { 7 } })
        keys.push_back({ Field::Integer, i, 0, {} });
    for (const double d :
        { 9007199254740992.0, 9007199254740994.0, -9007199254740994.0, 9.2233720368547758e18,
            -9.2233720368547758e18, -0.0, 0.0, 7.0, 7.000000000000001, 1e-300, -1e-300, inf, -inf })
        keys.push_back({ Field::Real, 0, d, {} });
    for (const QByteArray& t : { QByteArray(""), QByteArray("a"), QByteArray("a\0", 2), QByteArray("abcd"),
             QByteArray("abcde"), QByteArray("abcde\0", 6), QByteArray("abcde\1", 6), QByteArray("abcdef"),
             QByteArray("abcdeg"), QByteArray("abcdefg"), QByteArray("abcdefgh0"), QByteArray("abcdefgh1"),
             QByteArray("abcdf"), QByteArray("abcc\xc3\xa9"), QByteArray("\xc3\xa9t\xc3\xa9") })
        keys.push_back({ Field::Text, 0, 0, QString::fromUtf8(t) });
    return keys;
}

// The close keys whose order and equality a number of 64 bits holds: NULL, the integers a double holds, every
// double, texts of up to five bytes.
std::vector<Given> ExactKeys()
{
    std::vector<Given> keys;
    for (const Given& key : CloseKeys()) {
        const bool bExact = key.kind == Field::Null || key.kind == Field::Real
            || (key.kind == Field::Integer && key.integer <= (std::int64_t { 1 } << 53)
                && key.integer >= -(std::int64_t { 1 } << 53))
            || (key.kind == Field::Text && key.text.toUtf8().size() <= 5);
        if (bExact)
            keys.push_back(key);
    }
    return keys;
}

// The order the rows of the index tests arrive in, and how they are given.
struct Arrival
{
    const char* what;
    bool bPacked; // in runs of packed rows rather than value by value
    // The key values of row k of n, out of the close keys.
    std::function<std::pair<Given, Given>(std::size_t k, std::size_t n, const std::vector<Given>& keys)> row;
};

// Builds a table indexed on one column and on two, its rows given in that order, with the engine's INSERTs or
// with appended rows.
bool BuildArrival(const QString& path, bool bAppend, const Arrival& arrival, QString* error)
{
    Writer writer;
    const auto fail = [&] {
        *error = writer.Error();
        return false;
    };
    if (!writer.Create(path)
        || !writer.Exec(QStringLiteral("CREATE TABLE k (a, b, x TEXT, r DOUBLE);"
                                       "CREATE INDEX k_ab ON k (a, b);"
                                       "CREATE INDEX k_b ON k (b);"
                                       "CREATE INDEX k_r ON k (r);")))
        return fail();
    Writer::Rows* pK = bAppend ? writer.PrepareAppendRows(QStringLiteral("k"), 4)
                               : writer.PrepareRows(QStringLiteral("k"), 4);
    if (!pK)
        return fail();
    const std::vector<Given> keys = CloseKeys();
    constexpr std::size_t kRows = 1000;
    QByteArray run;
    for (std::size_t k = 0; k < kRows; ++k) {
        const auto [a, b] = arrival.row(k, kRows, keys);
        const Given x { Field::Text, 0, 0, QStringLiteral("row %1").arg(k) };
        // A REAL column keeps the integers a double holds as integers, the others as doubles.
        const Given r = a.kind == Field::Text ? Given { Field::Real, 0, static_cast<double>(k % 5), {} } : a;
        for (const Given* value : { &a, &b, &x, &r }) {
            if (arrival.bPacked && bAppend)
                Pack(run, *value);
            else
                Put(*pK, *value);
        }
        if (arrival.bPacked && bAppend) {
            if (k % 37 == 36 && !pK->AddPacked(run.constData(), static_cast<std::size_t>(run.size())))
                return fail();
            if (k % 37 == 36)
                run.clear();
        } else if (!pK->EndRow()) {
            return fail();
        }
    }
    if (!run.isEmpty() && !pK->AddPacked(run.constData(), static_cast<std::size_t>(run.size())))
        return fail();
    return writer.Commit() || fail();
}

// However the entries arrive (already in order, in the reverse order, in no order, long runs of equal keys),
// the index holds them in the engine's order: by each key value, equal keys by rowid, close values told
// apart.
TEST(DaoWriter, IndexEntriesAreInTheEnginesOrderHoweverTheyArrive)
{
    const auto fixed = [](std::size_t i) {
        return Given { Field::Integer, static_cast<std::int64_t>(i), 0, {} };
    };
    const Arrival arrivals[] = {
        { "in order, equal first keys in runs", false,
            [&](std::size_t k, std::size_t, const std::vector<Given>&) {
                return std::pair { fixed(k / 100), fixed(k % 100 / 7) };
            } },
        { "in order, every key equal", true,
            [&](std::size_t, std::size_t, const std::vector<Given>&) {
                return std::pair { fixed(3), fixed(4) };
            } },
        { "in the reverse order", true,
            [&](std::size_t k, std::size_t n, const std::vector<Given>&) {
                return std::pair { fixed((n - k) / 30), fixed((n - k) % 30) };
            } },
        { "close keys in no order", false,
            [&](std::size_t k, std::size_t, const std::vector<Given>& keys) {
                return std::pair { keys[k * 7 % keys.size()], keys[k * 13 / 5 % keys.size()] };
            } },
        { "close keys in no order, packed", true,
            [&](std::size_t k, std::size_t, const std::vector<Given>& keys) {
                return std::pair { keys[(k * 11 + k / 97) % keys.size()],
                    keys[k / keys.size() % keys.size()] };
            } },
        { "exact keys in no order", true,
            [&](std::size_t k, std::size_t, const std::vector<Given>&) {
                static const std::vector<Given> exact = ExactKeys();
                return std::pair { exact[k * 7 % exact.size()], exact[(k / 3 + k * 5) % exact.size()] };
            } },
        { "close first keys equal, the second deciding", true,
            [&](std::size_t k, std::size_t, const std::vector<Given>& keys) {
                return std::pair { keys[k % 2 == 0 ? 3 : 4], keys[(k * 5) % keys.size()] };
            } },
    };
    for (const Arrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.what);
        QTemporaryDir dir;
        const QString inserted = dir.filePath(QStringLiteral("inserted.sqlite"));
        const QString appended = dir.filePath(QStringLiteral("appended.sqlite"));
        QString error;
        ASSERT_TRUE(BuildArrival(inserted, false, arrival, &error)) << error.toStdString();
        ASSERT_TRUE(BuildArrival(appended, true, arrival, &error)) << "appended: " << error.toStdString();
        EXPECT_EQ(vektest::RunTool(
                      QStringLiteral("sqlite3"), { appended, QStringLiteral("PRAGMA integrity_check;") }),
            QByteArray("ok\n"));
        const char* const queries[] = {
            "SELECT typeof(a), quote(a), typeof(b), quote(b), rowid FROM k INDEXED BY k_ab ORDER BY a, b",
            "SELECT typeof(b), quote(b), rowid FROM k INDEXED BY k_b ORDER BY b",
            "SELECT typeof(r), quote(r), rowid FROM k INDEXED BY k_r ORDER BY r",
            "SELECT x FROM k ORDER BY rowid",
        };
        for (const char* sql : queries) {
            const QStringList rows = Rows(appended, sql);
            EXPECT_EQ(rows.size(), 1000) << sql;
            EXPECT_TRUE(rows == Rows(inserted, sql)) << sql;
        }
    }
}

// A large index is sorted in parts and the parts merged: however its entries arrive (in order, in runs that
// are each in order but overlap, runs of equal keys across the parts, close keys in no order), and however
// many parts there are, the index reads in the order the engine sorts the same rows in, equal keys by rowid.
TEST(DaoWriter, ALargeIndexIsInTheEnginesOrderHoweverItsEntriesArrive)
{
    const std::vector<Given> keys = CloseKeys();
    const std::vector<Given> exact = ExactKeys();
    const auto number = [](std::size_t i) {
        return Given { Field::Integer, static_cast<std::int64_t>(i), 0, {} };
    };
    const struct
    {
        const char* what;
        std::size_t nRows;
        std::function<std::pair<Given, Given>(std::size_t k)> row;
    } kCases[] = {
        { "in order", 33000,
            [&](std::size_t k) {
                return std::pair { number(k / 3), number(k % 3) };
            } },
        { "runs in order that overlap", 33000,
            [&](std::size_t k) {
                return std::pair { number(k % 10000), number(k / 10000) };
            } },
        // Four parts of 8,250 entries, each in order on its own.
        { "runs in order that overlap, one a part", 33000,
            [&](std::size_t k) {
                return std::pair { number(k % 8250), number(k / 8250) };
            } },
        { "the reverse order", 25000,
            [&](std::size_t k) {
                return std::pair { number((25000 - k) / 7), number(0) };
            } },
        { "equal keys across the parts", 33000,
            [&](std::size_t k) {
                return std::pair { number(k / 12000 % 2), keys[k / 10000] };
            } },
        { "exact keys in no order", 25000,
            [&](std::size_t k) {
                return std::pair { exact[(k * 7 + k / 1000) % exact.size()],
                    exact[k * 13 / 5 % exact.size()] };
            } },
        { "close keys in no order", 25000,
            [&](std::size_t k) {
                return std::pair { keys[(k * 7 + k / 1000) % keys.size()], keys[k * 13 / 5 % keys.size()] };
            } },
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.sqlite"));
        Writer writer;
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE p (a, b); CREATE INDEX p_ab ON p (a, b);")));
        Writer::Rows* pP = writer.PrepareAppendRows(QStringLiteral("p"), 2);
        ASSERT_TRUE(pP);
        QByteArray run;
        for (std::size_t k = 0; k < c.nRows; ++k) {
            const auto [a, b] = c.row(k);
            Pack(run, a);
            Pack(run, b);
            if (k % 500 == 499 || k + 1 == c.nRows) {
                ASSERT_TRUE(pP->AddPacked(run.constData(), static_cast<std::size_t>(run.size())));
                run.clear();
            }
        }
        ASSERT_TRUE(writer.Commit()) << writer.Error().toStdString();
        EXPECT_EQ(
            vektest::RunTool(QStringLiteral("sqlite3"), { path, QStringLiteral("PRAGMA integrity_check;") }),
            QByteArray("ok\n"));
        // The rowids as the index holds them against the engine's own sort of the rows; the entries' values
        // are the rows' (integrity_check).
        const QStringList indexed = Rows(path,
            "SELECT count(*), group_concat(rowid) FROM (SELECT rowid FROM p INDEXED BY p_ab ORDER BY a, b)");
        EXPECT_EQ(indexed.value(0).section(u'|', 0, 0), QString::number(c.nRows));
        EXPECT_TRUE(indexed
            == Rows(path,
                "SELECT count(*), group_concat(rowid) FROM (SELECT rowid FROM p NOT INDEXED ORDER BY a, b, "
                "rowid)"));
    }
}

// Rows given value by value and packed rows, in turn in one table, keep their order, whichever comes first in
// a batch; a row left half given before packed ones fails.
TEST(DaoWriter, PackedRowsAndRowsGivenValueByValueKeepTheirOrder)
{
    // Sixteen columns, so that a few thousand rows fill several of the writer's batches; runs of one to seven
    // rows of either kind, and now and then a long run of packed rows across a batch's end.
    constexpr int kColumns = 16;
    constexpr int kRows = 12000;
    const auto build = [](const QString& path, bool bMixed, QString* error) {
        Writer writer;
        QString columns = QStringLiteral("i INTEGER, t TEXT");
        for (int c = 2; c < kColumns; ++c)
            columns += QStringLiteral(", c%1 INTEGER").arg(c);
        if (!writer.Create(path) || !writer.Exec(QStringLiteral("CREATE TABLE m (%1);").arg(columns))) {
            *error = writer.Error();
            return false;
        }
        Writer::Rows* pM = writer.PrepareAppendRows(QStringLiteral("m"), kColumns);
        bool ok = pM != nullptr;
        QByteArray run;
        int nRun = 0;
        int nLeft = 0;
        bool bPacked = true;
        for (int k = 0; ok && k < kRows; ++k) {
            if (nLeft == 0) {
                ++nRun;
                bPacked = bMixed && !bPacked;
                nLeft = bPacked && nRun % 9 == 0 ? 2500 : nRun % 7 + 1;
            }
            --nLeft;
            std::vector<Given> row { { Field::Integer, k, 0, {} },
                { Field::Text, 0, 0, QStringLiteral("text %1").arg(k) } };
            for (int c = 2; c < kColumns; ++c)
                row.push_back({ Field::Integer, static_cast<std::int64_t>(k) * c, 0, {} });
            if (bPacked) {
                for (const Given& value : row)
                    Pack(run, value);
            } else {
                for (const Given& value : row)
                    Put(*pM, value);
                ok = pM->EndRow();
            }
            if (ok && !run.isEmpty() && (nLeft == 0 || k + 1 == kRows)) {
                ok = pM->AddPacked(run.constData(), static_cast<std::size_t>(run.size()));
                run.clear();
            }
        }
        if (!ok || !writer.Commit()) {
            *error = writer.Error();
            return false;
        }
        return true;
    };
    QTemporaryDir dir;
    const QString given = dir.filePath(QStringLiteral("given.sqlite"));
    const QString mixed = dir.filePath(QStringLiteral("mixed.sqlite"));
    QString error;
    ASSERT_TRUE(build(given, false, &error)) << error.toStdString();
    ASSERT_TRUE(build(mixed, true, &error)) << error.toStdString();
    EXPECT_EQ(
        vektest::RunTool(QStringLiteral("sqlite3"), { mixed, QStringLiteral("PRAGMA integrity_check;") }),
        QByteArray("ok\n"));
    const QStringList rows = Rows(mixed, "SELECT * FROM m ORDER BY rowid");
    EXPECT_EQ(rows.size(), kRows);
    EXPECT_TRUE(rows == Rows(given, "SELECT * FROM m ORDER BY rowid"));

    Writer writer;
    ASSERT_TRUE(writer.Create(dir.filePath(QStringLiteral("half.sqlite"))));
    ASSERT_TRUE(writer.Exec(QStringLiteral("CREATE TABLE h (i INTEGER, t TEXT);")));
    Writer::Rows* pH = writer.PrepareAppendRows(QStringLiteral("h"), 2);
    ASSERT_TRUE(pH);
    pH->Int(1);
    QByteArray whole;
    platform::dao::packed::Int(whole, 2);
    platform::dao::packed::Text(whole, QStringLiteral("two"));
    EXPECT_FALSE(pH->AddPacked(whole.constData(), static_cast<std::size_t>(whole.size())));
    EXPECT_EQ(writer.Error(), QStringLiteral("a row of 1 values for the 2 columns of h"));
}

} // namespace
