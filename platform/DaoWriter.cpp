// The dao service's writer: tables and rows of a new SQLite database, put in place only when complete.
#include "platform/DaoWriter.h"

#include "platform/File.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>

namespace platform::dao {

namespace {

// How many rows one INSERT carries unless told: enough that the statement's own
// cost is spread thin, few enough that its program stays small.
constexpr int kRowsPerStatement = 64;

} // namespace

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
    // whole, since a failed build is thrown away, and it reaches the disk by the
    // one fsync before the rename.
    if (!Exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                             "PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE;"))) {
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

sqlite3_stmt* Writer::PrepareInsert(const QString& table, int nColumns, int nRows)
{
    QString row;
    row.reserve(2 * nColumns + 2);
    row += u'(';
    for (int c = 0; c < nColumns; ++c)
        row += c == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    row += u')';
    QString sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" VALUES ");
    sql.reserve(sql.size() + nRows * (row.size() + 1));
    for (int r = 0; r < nRows; ++r) {
        if (r != 0)
            sql += u',';
        sql += row;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
            &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        Fail();
        return nullptr;
    }
    return statement;
}

Writer::Rows* Writer::PrepareRows(const QString& table, int nColumns, int nRowsPerStatement)
{
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return nullptr;
    }
    if (nColumns <= 0) {
        m_error = QStringLiteral("a table needs a column");
        return nullptr;
    }
    const int nMaxRows = std::max(1, sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / nColumns);
    const int nRows = std::min(nRowsPerStatement > 0 ? nRowsPerStatement : kRowsPerStatement, nMaxRows);
    sqlite3_stmt* pFull = PrepareInsert(table, nColumns, nRows);
    if (!pFull)
        return nullptr;
    m_rows.push_back(std::unique_ptr<Rows>(new Rows(*this, table, nColumns, nRows, pFull)));
    return m_rows.back().get();
}

void Writer::Close()
{
    m_rows.clear();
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
    bool bFlushed = true;
    for (const auto& pRows : m_rows)
        bFlushed = bFlushed && pRows->Flush();
    if (!bFlushed || !Exec(QStringLiteral("COMMIT;"))) {
        const QString why = m_error;
        Discard();
        m_error = why;
        return false;
    }
    m_rows.clear();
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

// ---- rows ----

Writer::Rows::Rows(
    Writer& writer, const QString& table, int nColumns, int nRowsPerStatement, sqlite3_stmt* pFull)
    : m_writer(writer)
    , m_table(table)
    , m_nColumns(nColumns)
    , m_nRowsPerStatement(nRowsPerStatement)
    , m_pFull(pFull)
{
    m_values.reserve(static_cast<std::size_t>(nColumns) * static_cast<std::size_t>(nRowsPerStatement));
}

Writer::Rows::~Rows()
{
    sqlite3_finalize(m_pFull);
    sqlite3_finalize(m_pPart);
}

void Writer::Rows::Text(QStringView text)
{
    Value value { Field::Text, 0, { .offset = m_text.size() } };
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // Almost every answer is ASCII: its UTF-8 is its code units as they are.
    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n) {
        m_text.resize(value.offset + static_cast<std::size_t>(n));
        std::copy(p, p + n, m_text.begin() + static_cast<std::ptrdiff_t>(value.offset));
    } else {
        const QByteArray utf8 = text.toUtf8();
        m_text.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    value.size = static_cast<std::uint32_t>(m_text.size() - value.offset);
    m_values.push_back(value);
}

void Writer::Rows::Ascii(std::string_view text)
{
    m_values.push_back({ Field::Text, static_cast<std::uint32_t>(text.size()), { .offset = m_text.size() } });
    m_text.append(text);
}

void Writer::Rows::Put(const Field& field)
{
    switch (field.kind) {
    case Field::Null:
        Null();
        break;
    case Field::Integer:
        Int(field.integer);
        break;
    case Field::Real:
        Real(field.real);
        break;
    case Field::Text:
        Text(field.text);
        break;
    }
}

bool Writer::Rows::EndRow()
{
    ++m_nRows;
    if (m_values.size() != static_cast<std::size_t>(m_nRows) * static_cast<std::size_t>(m_nColumns)) {
        m_writer.m_error = QStringLiteral("a row of %1 values for the %2 columns of %3")
                               .arg(m_values.size() - static_cast<std::size_t>(m_nRows - 1) * m_nColumns)
                               .arg(m_nColumns)
                               .arg(m_table);
        return false;
    }
    return m_nRows < m_nRowsPerStatement || Insert(m_pFull);
}

bool Writer::Rows::Flush()
{
    if (m_nRows == 0)
        return true;
    if (m_nRows != m_nPartRows) {
        sqlite3_finalize(m_pPart);
        m_pPart = m_writer.PrepareInsert(m_table, m_nColumns, m_nRows);
        m_nPartRows = m_pPart ? m_nRows : 0;
        if (!m_pPart)
            return false;
    }
    return Insert(m_pPart);
}

bool Writer::Rows::Insert(sqlite3_stmt* statement)
{
    int index = 1;
    for (const Value& value : m_values) {
        int rc = SQLITE_OK;
        switch (value.kind) {
        case Field::Null:
            rc = sqlite3_bind_null(statement, index);
            break;
        case Field::Integer:
            rc = sqlite3_bind_int64(statement, index, value.integer);
            break;
        case Field::Real:
            rc = sqlite3_bind_double(statement, index, value.real);
            break;
        case Field::Text:
            // The buffer stays as it is until the statement has run.
            rc = sqlite3_bind_text64(
                statement, index, m_text.data() + value.offset, value.size, SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK)
            return m_writer.Fail();
        ++index;
    }
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    m_values.clear();
    m_text.clear();
    m_nRows = 0;
    if (rc != SQLITE_DONE)
        return m_writer.Fail();
    return true;
}

} // namespace platform::dao
