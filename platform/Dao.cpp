// Read-only SQLite look-ups confined to one folder, one SELECT statement and reading operations.
#include "platform/Dao.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>

namespace platform::dao {

namespace {

// Functions a condition may call: pure computations on values. Everything else
// (load_extension, fts3_tokenizer, zeroblob, anything an application registers)
// is refused, so a condition can read but never act.
constexpr std::array<const char*, 37> kPlainFunctions = { "abs", "avg", "char", "coalesce", "count", "date",
    "datetime", "glob", "group_concat", "hex", "ifnull", "iif", "instr", "julianday", "length", "like",
    "likely", "lower", "ltrim", "max", "min", "nullif", "printf", "format", "replace", "round", "rtrim",
    "strftime", "substr", "substring", "sum", "time", "total", "trim", "typeof", "unixepoch", "upper" };

// Looks the name up in the list without regard to ASCII case, so "PRINTF" passes as "printf"; a
// missing name is refused.
bool IsPlainFunction(const char* name)
{
    if (!name)
        return false;
    for (const char* plain : kPlainFunctions) {
        if (sqlite3_stricmp(name, plain) == 0)
            return true;
    }
    return false;
}

// What one look-up may do: read the table it names, for so long.
struct Confinement
{
    // Compared against the names the authorizer receives, which are UTF-8, so the table name is
    // converted once here rather than on every callback.
    QByteArray table; // UTF-8, as the authorizer is given names
    std::chrono::steady_clock::time_point deadline;
    // Kept only so that the timeout message can name the limit in seconds.
    int timeLimitMs = 0;
    // Set by CheckDeadline when it stops the statement, so StepFailure can tell a timeout from an
    // engine error.
    bool bExpired = false;
};

// The length test rejects most other names before the case-insensitive comparison; a null name
// never matches.
bool IsNamedTable(const Confinement& c, const char* name)
{
    return name && c.table.size() == static_cast<qsizetype>(std::strlen(name))
        && sqlite3_stricmp(name, c.table.constData()) == 0;
}

int Authorize(
    void* context, int action, const char* arg1, const char* arg2, const char*, const char* viewOrTrigger)
{
    const auto& c = *static_cast<const Confinement*>(context);
    switch (action) {
    case SQLITE_SELECT:
        return SQLITE_OK;
    case SQLITE_READ:
        // The named table, or what a view of that name reads on its behalf; never
        // the schema, even when the condition names it.
        if (arg1 && sqlite3_strnicmp(arg1, "sqlite_", 7) == 0)
            return SQLITE_DENY;
        // viewOrTrigger names the view whose body is being read, so if the named table is a view,
        // the tables behind it are admitted through it.
        return IsNamedTable(c, arg1) || IsNamedTable(c, viewOrTrigger) ? SQLITE_OK : SQLITE_DENY;
    // Any function missing from kPlainFunctions is refused, including functions an application
    // registers.
    case SQLITE_FUNCTION:
        // For this action the second argument is the function's name.
        return IsPlainFunction(arg2) ? SQLITE_OK : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

// Called by SQLite every few hundred instructions; nonzero stops the statement.
int CheckDeadline(void* context)
{
    // Runs every 1000 virtual-machine steps (see Prepare), so a statement may overrun the deadline
    // by those few steps before it is stopped.
    auto& c = *static_cast<Confinement*>(context);
    if (std::chrono::steady_clock::now() < c.deadline)
        return 0;
    c.bExpired = true;
    return 1;
}

struct CloseDb
{
    // Also handles a null handle, as sqlite3_close_v2 accepts one, so a failed open leaves nothing
    // to close.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStmt
{
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, CloseDb>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// Doubles each embedded quote so the whole name stays one identifier: my"tab becomes "my""tab".
QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A null handle means sqlite3_open_v2 could not even allocate one.
QString DbError(sqlite3* db)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

Result Failure(const QString& error)
{
    Result result;
    result.status = Status::Error;
    result.error = error;
    return result;
}

// The failure of a step: the time limit when it struck, else the engine's text.
Result StepFailure(sqlite3* db, const Confinement& c)
{
    if (c.bExpired)
        return Failure(QStringLiteral("The look-up took longer than %1 seconds and was stopped.")
                           .arg(QString::number(c.timeLimitMs / 1000.0)));
    return Failure(DbError(db));
}

// Opens the file and prepares the one statement, or fills *failure.
StmtPtr Prepare(const Query& query, DbPtr& db, Confinement& confinement, Result* failure)
{
    QString reason;
    const QString path = ConfinedPath(query.database, query.allowedFolder, &reason);
    if (path.isEmpty()) {
        *failure = Failure(reason);
        return nullptr;
    }
    // SQLite stops reading statement text at a null character, so anything after one would be cut
    // off instead of checked.
    if (query.table.contains(QChar(0)) || query.condition.contains(QChar(0))) {
        *failure = Failure(QStringLiteral("The query contains a null character."));
        return nullptr;
    }

    sqlite3* raw = nullptr;
    // The read-only flag keeps the file unchanged whatever the authorizer admits, and NOFOLLOW
    // refuses a symbolic link as the final path component.
    const int rcOpen = sqlite3_open_v2(
        path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    // The handle is kept even when the open fails, because SQLite may still return one that must
    // be closed.
    db.reset(raw);
    if (rcOpen != SQLITE_OK) {
        *failure = Failure(DbError(raw));
        return nullptr;
    }
    confinement.table = query.table.toUtf8();
    // A zero or negative limit becomes 1 ms, so a look-up is never unbounded.
    confinement.timeLimitMs = std::max(1, query.timeLimitMs);
    // The clock starts before the statement is prepared, so preparing counts toward the limit.
    confinement.deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(confinement.timeLimitMs);
    confinement.bExpired = false;
    sqlite3_set_authorizer(raw, Authorize, &confinement);
    sqlite3_progress_handler(raw, 1000, CheckDeadline, &confinement);
    // The condition text can carry a respondent's answer; a function such as printf
    // must not be able to make SQLite build a gigabyte-sized value from it.
    sqlite3_limit(raw, SQLITE_LIMIT_LENGTH, 16 * 1024 * 1024);

    // The table name is quoted, but the condition goes in verbatim; the authorizer and the checks
    // below are what confine it.
    const QByteArray sql = (QStringLiteral("Select * From ") + QuoteIdentifier(query.table)
        + QStringLiteral(" Where ") + query.condition)
                               .toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // On return, tail points just past the first statement in sql.
    const int rc = sqlite3_prepare_v2(raw, sql.constData(), static_cast<int>(sql.size()), &stmt, &tail);
    StmtPtr prepared(stmt);
    // Authorizer refusals surface here, and so can a timeout during preparation, hence
    // StepFailure.
    if (rc != SQLITE_OK) {
        *failure = StepFailure(raw, confinement);
        return nullptr;
    }
    if (!stmt) {
        *failure = Failure(QStringLiteral("The query is empty."));
        return nullptr;
    }
    // A second statement after the first is refused rather than ignored: the
    // condition must not smuggle in anything, even something harmless.
    for (const char* p = tail; p && p < sql.constData() + sql.size(); ++p) {
        if (!QChar::isSpace(static_cast<unsigned char>(*p))) {
            *failure = Failure(QStringLiteral("The query must be a single statement."));
            return nullptr;
        }
    }
    // A second barrier behind the authorizer: SQLite itself confirms that the prepared program
    // does not write.
    if (!sqlite3_stmt_readonly(stmt)) {
        *failure = Failure(QStringLiteral("The query must only read."));
        return nullptr;
    }
    return prepared;
}

// Text is fetched before its length, the order SQLite requires, so the byte count matches the
// converted text; NULL gives a null QString.
QString ColumnText(sqlite3_stmt* stmt, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    const int bytes = sqlite3_column_bytes(stmt, col);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

// Day 0 of the OLE date scale is 30 December 1899.
constexpr double kOleOfUnixEpoch = 25569.0;
// The Julian day of 30 December 1899 at midnight: a julianday of 2440587.5 (1 January 1970)
// becomes 25569, the same as kOleOfUnixEpoch.
constexpr double kJulianOfOleEpoch = 2415018.5;

// Accepts an ISO date-time or a bare ISO date. The result is read as UTC, so no local offset
// shifts the day number.
bool DateFromText(const QString& text, double* day)
{
    const QString trimmed = text.trimmed();
    QDateTime dt = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(trimmed, Qt::ISODate);
        if (!d.isValid())
            return false;
        dt = QDateTime(d, QTime(0, 0), Qt::UTC);
    }
    dt.setTimeSpec(Qt::UTC);
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const qint64 secs = epoch.secsTo(dt);
    // Before day 0 the whole part counts back while the fraction counts forward.
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const double frac = static_cast<double>(secs - days * 86400) / 86400.0;
    *day = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    return true;
}

Variant ColumnValue(sqlite3_stmt* stmt, int col)
{
    Variant v;
    const int storage = sqlite3_column_type(stmt, col);
    if (storage == SQLITE_NULL)
        return v;
    // For an expression column with no declared type this is empty, and only the storage class
    // decides.
    const QString decl = QString::fromUtf8(sqlite3_column_decltype(stmt, col)).toUpper();

    if (decl.contains(QLatin1String("BOOL")) && storage == SQLITE_INTEGER) {
        v.type = Variant::Boolean;
        v.integer = sqlite3_column_int64(stmt, col) != 0 ? 1 : 0;
        return v;
    }
    // "DEC" also covers DECIMAL. The digits are kept as stored text; a blob in such a column falls
    // through to the checks below.
    if (decl.contains(QLatin1String("MONEY")) || decl.contains(QLatin1String("CURRENCY"))
        || decl.contains(QLatin1String("DEC")) || decl.contains(QLatin1String("NUMERIC"))) {
        if (storage != SQLITE_BLOB) {
            v.type = decl.contains(QLatin1String("MONEY")) || decl.contains(QLatin1String("CURRENCY"))
                ? Variant::Currency
                : Variant::Decimal;
            v.text = ColumnText(stmt, col);
            return v;
        }
    }
    // Also covers DATETIME and TIMESTAMP. Text that does not parse as ISO ends up as plain Text in
    // the switch below.
    if (decl.contains(QLatin1String("DATE")) || decl.contains(QLatin1String("TIME"))) {
        if (storage == SQLITE_TEXT && DateFromText(ColumnText(stmt, col), &v.number)) {
            v.type = Variant::Date;
            return v;
        }
        if (storage == SQLITE_FLOAT) {
            v.type = Variant::Date;
            // A float is taken as a Julian day number.
            v.number = sqlite3_column_double(stmt, col) - kJulianOfOleEpoch;
            return v;
        }
        if (storage == SQLITE_INTEGER) {
            v.type = Variant::Date;
            // An integer is taken as Unix seconds: 86400 becomes 1 + 25569 = 25570.
            v.number = static_cast<double>(sqlite3_column_int64(stmt, col)) / 86400.0 + kOleOfUnixEpoch;
            return v;
        }
    }
    switch (storage) {
    case SQLITE_INTEGER:
        v.type = Variant::Integer;
        v.integer = sqlite3_column_int64(stmt, col);
        break;
    case SQLITE_FLOAT:
        v.type = Variant::Double;
        v.number = sqlite3_column_double(stmt, col);
        break;
    default:
        v.type = Variant::Text;
        v.text = ColumnText(stmt, col);
        break;
    }
    return v;
}

} // namespace

// canonicalFilePath resolves symbolic links and ".." and is empty for a path that does not exist,
// so both existence and containment are judged on real paths.
QString ConfinedPath(const QString& path, const QString& allowedFolder, QString* error)
{
    auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (allowedFolder.isEmpty())
        return refuse(QStringLiteral("No folder is set for database files."));
    QString folder = allowedFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString file = path.trimmed();
    file.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (file.isEmpty() || file.contains(QChar(0)))
        return refuse(QStringLiteral("No database file is named."));

    const QString folderCanon = QFileInfo(folder).canonicalFilePath();
    if (folderCanon.isEmpty() || !QFileInfo(folderCanon).isDir())
        return refuse(QStringLiteral("The folder %1 does not exist.").arg(allowedFolder));
    // An absolute path is kept as it is; a relative one is joined to the folder.
    const QFileInfo info(QDir(folderCanon).absoluteFilePath(file));
    const QString fileCanon = info.canonicalFilePath();
    if (fileCanon.isEmpty() || !QFileInfo(fileCanon).isFile())
        return refuse(QStringLiteral("The database %1 does not exist.").arg(path));
    // The trailing slash stops /data/db2/x from counting as inside /data/db.
    const QString prefix
        = folderCanon.endsWith(QLatin1Char('/')) ? folderCanon : folderCanon + QLatin1Char('/');
    if (!fileCanon.startsWith(prefix))
        return refuse(QStringLiteral("The database %1 is not in the folder of the control file.").arg(path));
    return fileCanon;
}

Result Lookup(const Query& query, const QString& field)
{
    Result result;
    // Declared before the handle: the handle's callbacks point at it.
    Confinement confinement;
    DbPtr db;
    StmtPtr stmt = Prepare(query, db, confinement, &result);
    if (!stmt)
        return result;

    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_DONE) {
        result.status = Status::NoMatch;
        return result;
    }
    if (rc != SQLITE_ROW)
        return StepFailure(db.get(), confinement);

    const int columns = sqlite3_column_count(stmt.get());
    // An empty field takes column 0; otherwise the first column whose name matches without regard
    // to case wins, and -1 is left when none matches.
    int col = field.isEmpty() && columns > 0 ? 0 : -1;
    for (int i = 0; col < 0 && i < columns; ++i) {
        if (QString::fromUtf8(sqlite3_column_name(stmt.get(), i)).compare(field, Qt::CaseInsensitive) == 0)
            col = i;
    }
    if (col < 0)
        return Failure(QStringLiteral("no such column: %1").arg(field));
    result.status = Status::Ok;
    result.value = ColumnValue(stmt.get(), col);
    return result;
}

// Steps through every matching row to count it, so on a large table it is the time limit that
// bounds the work.
Result Count(const Query& query)
{
    Result result;
    // Declared before the handle: the handle's callbacks point at it.
    Confinement confinement;
    DbPtr db;
    StmtPtr stmt = Prepare(query, db, confinement, &result);
    if (!stmt)
        return result;

    std::int64_t count = 0;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        ++count;
    if (rc != SQLITE_DONE)
        return StepFailure(db.get(), confinement);
    result.status = Status::Ok;
    result.count = count;
    return result;
}

} // namespace platform::dao
