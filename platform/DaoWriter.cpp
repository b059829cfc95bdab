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
// How many statements' worth of rows go to the inserting thread at once: enough
// that handing them over is rare.
constexpr int kStatementsPerBatch = 16;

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
    if (sqlite3_open_v2(native.constData(), &m_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        Fail();
        Discard();
        return false;
    }
    // The connection is the engine's without its own lock: one thread at a time
    // uses it, the inserting thread only while every other call waits for it
    // (Drain), and locking each bound value cost more than the insertion.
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
    if (!Drain())
        return false;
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
    if (!Drain())
        return -1;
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
    if (!Drain())
        return false;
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
    if (!Drain())
        return nullptr;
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
    StopInserter();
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
    bool bFlushed = Drain();
    for (const auto& pRows : m_rows)
        bFlushed = bFlushed && pRows->Flush();
    if (!bFlushed || !Exec(QStringLiteral("COMMIT;"))) {
        const QString why = m_error;
        Discard();
        m_error = why;
        return false;
    }
    StopInserter();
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

// ---- the inserting thread ----

bool Writer::InsertNow(const Batch& batch, QString* error)
{
    const Value* first = batch.values.data();
    return InsertValues(
        batch.statement, first, first + batch.values.size(), batch.nStatementValues, batch.text, error);
}

bool Writer::InsertValues(sqlite3_stmt* statement, const Value* first, const Value* last, std::size_t nValues,
    const std::string& text, QString* error)
{
    while (first != last) {
        int rc = SQLITE_OK;
        int index = 1;
        for (const Value* value = first; value != first + nValues && rc == SQLITE_OK; ++value, ++index) {
            switch (value->kind) {
            case Field::Null:
                rc = sqlite3_bind_null(statement, index);
                break;
            case Field::Integer:
                rc = sqlite3_bind_int64(statement, index, value->integer);
                break;
            case Field::Real:
                rc = sqlite3_bind_double(statement, index, value->real);
                break;
            case Field::Text:
                // The text stays as it is until the statement has run.
                rc = sqlite3_bind_text64(
                    statement, index, text.data() + value->offset, value->size, SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
        }
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            *error = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_reset(statement);
            return false;
        }
        sqlite3_reset(statement);
        first += nValues;
    }
    return true;
}

void Writer::InsertLoop()
{
    for (;;) {
        std::unique_ptr<Batch> pBatch;
        bool bFailed = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
            if (m_bStop)
                return;
            pBatch = std::move(m_queue.front());
            m_queue.pop_front();
            m_bInserting = true;
            bFailed = m_bInsertFailed;
        }
        // After a failure the rest is only let go: the database is thrown away.
        QString why;
        const bool ok = bFailed || InsertNow(*pBatch, &why);
        pBatch->values.clear();
        pBatch->text.clear();
        {
            std::lock_guard lock(m_mutex);
            if (!ok && !m_bInsertFailed) {
                m_bInsertFailed = true;
                m_insertError = why;
            }
            m_bInserting = false;
            m_spare.push_back(std::move(pBatch));
        }
        m_room.notify_all();
    }
}

bool Writer::Queue(Batch& batch)
{
    // A few batches in hand keep the inserter busy; more would only hold memory.
    constexpr std::size_t kQueued = 4;
    if (sqlite3_threadsafe() == 0) {
        // An engine built for one thread inserts on the caller's.
        QString why;
        const bool ok = InsertNow(batch, &why);
        batch.values.clear();
        batch.text.clear();
        if (!ok)
            m_error = why;
        return ok;
    }
    std::unique_lock lock(m_mutex);
    if (!m_inserter.joinable())
        m_inserter = std::thread(&Writer::InsertLoop, this);
    m_room.wait(lock, [this] { return m_bInsertFailed || m_queue.size() < kQueued; });
    if (m_bInsertFailed) {
        m_error = m_insertError;
        return false;
    }
    std::unique_ptr<Batch> pBatch;
    if (m_spare.empty()) {
        pBatch = std::make_unique<Batch>();
    } else {
        pBatch = std::move(m_spare.back());
        m_spare.pop_back();
    }
    // The full buffers go; the caller goes on in a done batch's, already grown.
    pBatch->statement = batch.statement;
    pBatch->nStatementValues = batch.nStatementValues;
    std::swap(pBatch->values, batch.values);
    std::swap(pBatch->text, batch.text);
    m_queue.push_back(std::move(pBatch));
    lock.unlock();
    m_wake.notify_one();
    return true;
}

bool Writer::Drain()
{
    std::unique_lock lock(m_mutex);
    m_room.wait(lock, [this] { return m_queue.empty() && !m_bInserting; });
    if (m_bInsertFailed) {
        m_error = m_insertError;
        return false;
    }
    return true;
}

void Writer::StopInserter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_inserter.joinable())
        m_inserter.join();
    m_queue.clear();
    m_spare.clear();
    m_bStop = false;
    m_bInserting = false;
    m_bInsertFailed = false;
    m_insertError.clear();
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
    m_batch.values.reserve(static_cast<std::size_t>(nColumns) * static_cast<std::size_t>(nRowsPerStatement)
        * static_cast<std::size_t>(kStatementsPerBatch));
}

Writer::Rows::~Rows()
{
    sqlite3_finalize(m_pFull);
    sqlite3_finalize(m_pPart);
}

void Writer::Rows::Text(QStringView text)
{
    std::string& bytes = m_batch.text;
    Value value { Field::Text, 0, { .offset = bytes.size() } };
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // Almost every answer is ASCII: its UTF-8 is its code units as they are.
    qsizetype i = 0;
    while (i < n && p[i] < 0x80)
        ++i;
    if (i == n) {
        bytes.resize(value.offset + static_cast<std::size_t>(n));
        std::copy(p, p + n, bytes.begin() + static_cast<std::ptrdiff_t>(value.offset));
    } else {
        const QByteArray utf8 = text.toUtf8();
        bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    value.size = static_cast<std::uint32_t>(bytes.size() - value.offset);
    m_batch.values.push_back(value);
}

void Writer::Rows::Ascii(std::string_view text)
{
    m_batch.values.push_back(
        { Field::Text, static_cast<std::uint32_t>(text.size()), { .offset = m_batch.text.size() } });
    m_batch.text.append(text);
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
    const std::size_t nColumns = static_cast<std::size_t>(m_nColumns);
    const std::size_t nValues = m_batch.values.size();
    if (nValues != static_cast<std::size_t>(m_nRows) * nColumns) {
        m_writer.m_error = QStringLiteral("a row of %1 values for the %2 columns of %3")
                               .arg(nValues - static_cast<std::size_t>(m_nRows - 1) * nColumns)
                               .arg(m_nColumns)
                               .arg(m_table);
        return false;
    }
    if (m_nRows < m_nRowsPerStatement * kStatementsPerBatch)
        return true;
    m_nRows = 0;
    m_batch.statement = m_pFull;
    m_batch.nStatementValues = static_cast<std::size_t>(m_nRowsPerStatement) * nColumns;
    return m_writer.Queue(m_batch);
}

bool Writer::Rows::Flush()
{
    // The rows handed on go in before the last ones.
    if (!m_writer.Drain())
        return false;
    if (m_nRows == 0)
        return true;
    const std::size_t nColumns = static_cast<std::size_t>(m_nColumns);
    const int nLast = m_nRows % m_nRowsPerStatement;
    if (nLast != 0 && nLast != m_nPartRows) {
        sqlite3_finalize(m_pPart);
        m_pPart = m_writer.PrepareInsert(m_table, m_nColumns, nLast);
        m_nPartRows = m_pPart ? nLast : 0;
        if (!m_pPart)
            return false;
    }
    const Value* first = m_batch.values.data();
    const Value* last = first + m_batch.values.size();
    const Value* lastPart = last - static_cast<std::size_t>(nLast) * nColumns;
    QString why;
    const bool ok = m_writer.InsertValues(m_pFull, first, lastPart,
                        static_cast<std::size_t>(m_nRowsPerStatement) * nColumns, m_batch.text, &why)
        && m_writer.InsertValues(
            m_pPart, lastPart, last, static_cast<std::size_t>(nLast) * nColumns, m_batch.text, &why);
    m_batch.values.clear();
    m_batch.text.clear();
    m_nRows = 0;
    if (!ok)
        m_writer.m_error = why;
    return ok;
}

} // namespace platform::dao
