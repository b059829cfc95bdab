// The dao service's writer: tables and rows of a new SQLite database, put in place only when complete.
#include "platform/DaoWriter.h"

#include "platform/File.h"

#include <QFile>

#include <sqlite3.h>

namespace platform::dao {

Writer::Writer() = default;

Writer::~Writer()
{
    Discard();
}

QString Writer::QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool Writer::Fail()
{
    m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
    return false;
}

bool Writer::Create(const QString& path)
{
    Discard();
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK) {
        m_bEngineFailed = true;
        m_error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    m_path = path;
    m_tempPath = CreateSiblingTemp(path, &m_error);
    if (m_tempPath.isEmpty())
        return false;
    const QByteArray native = m_tempPath.toUtf8();
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr)
        != SQLITE_OK) {
        Fail();
        Discard();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // The file is ours alone until it is renamed: no journal is needed to keep it
    // whole, since a failed build is thrown away.
    if (!Exec(QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; "
                             "BEGIN IMMEDIATE;"))) {
        const QString why = m_error;
        Discard();
        m_error = why;
        return false;
    }
    return true;
}

bool Writer::Exec(const QString& sql)
{
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail();
    return true;
}

int Writer::Prepare(const QString& sql)
{
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return -1;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
            &statement, nullptr)
        != SQLITE_OK) {
        Fail();
        return -1;
    }
    m_statements.push_back(statement);
    return static_cast<int>(m_statements.size()) - 1;
}

bool Writer::Run(int statement, const std::vector<Field>& fields)
{
    if (statement < 0 || static_cast<std::size_t>(statement) >= m_statements.size()) {
        m_error = QStringLiteral("no such statement");
        return false;
    }
    sqlite3_stmt* stmt = m_statements[static_cast<std::size_t>(statement)];
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    int index = 1;
    for (const Field& field : fields) {
        int rc = SQLITE_OK;
        switch (field.kind) {
        case Field::Null:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case Field::Integer:
            rc = sqlite3_bind_int64(stmt, index, field.integer);
            break;
        case Field::Real:
            rc = sqlite3_bind_double(stmt, index, field.real);
            break;
        case Field::Text: {
            const QByteArray text = field.text.toUtf8();
            rc = sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            return Fail();
        ++index;
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return Fail();
    return true;
}

void Writer::Close()
{
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

bool Writer::Commit()
{
    if (!Exec(QStringLiteral("COMMIT;"))) {
        const QString why = m_error;
        Discard();
        m_error = why;
        return false;
    }
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    if (sqlite3_close(m_db) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(m_db));
        Discard();
        m_error = why;
        return false;
    }
    m_db = nullptr;
    if (!CommitReplace(m_tempPath, m_path, &m_error)) {
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    return true;
}

void Writer::Discard()
{
    Close();
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        QFile::remove(m_tempPath + QStringLiteral("-journal"));
        m_tempPath.clear();
    }
}

} // namespace platform::dao
