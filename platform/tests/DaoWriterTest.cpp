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

} // namespace
