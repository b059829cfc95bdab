// Tests of the dao writer: identifiers quoted, values bound, and a database that is put in place only whole.
#include "platform/DaoWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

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

} // namespace
