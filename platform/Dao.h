// The dao service: read-only SQLite look-ups for the expression language's database functions.
#pragma once

#include <QString>

#include <cstdint>

namespace platform::dao {

// A field value, typed the way the expression functions convert it. The kind
// follows the column's declared type where SQLite's storage class alone would
// lose it (a BOOLEAN column stores integers, a DECIMAL column may store text).
struct Variant
{
    enum Type { Empty, Integer, Double, Boolean, Decimal, Currency, Date, Text };

    Type type = Empty;
    std::int64_t integer = 0; // Integer, Boolean (0 or 1)
    double number = 0.0; // Double; Date as an OLE day number
    // Text; Decimal and Currency as the exact digits stored ("12.50"), so no
    // binary rounding happens before the caller builds its exact number.
    QString text;
};

// What a look-up came to. A failed look-up carries the engine's description
// (or our own reason for refusing) in `error`.
enum class Status { Ok, NoMatch, Error };

struct Result
{
    Status status = Status::Error;
    Variant value; // the field of the first matching record (Lookup)
    std::int64_t count = 0; // matching records (Count)
    QString error;
};

// A look-up runs "Select * From <table> Where <condition>" against a database
// file that must lie inside `allowedFolder` (after symbolic links and ".." are
// resolved). The condition is questionnaire text that may carry answers a
// respondent typed, so the query is confined rather than trusted: the file is
// opened read-only, the table name is quoted as one identifier, exactly one
// statement may be prepared, and an authorizer admits only reading and plain
// functions. A relative path is taken relative to `allowedFolder`.
//
// The statement may read the named table only (sqlite_master and the other
// tables of the file stay closed, so "0 UNION SELECT ... FROM other" fails), and
// a look-up that runs longer than `timeLimitMs` is stopped and fails: a condition
// can always be written to take for ever.
struct Query
{
    QString database;
    QString allowedFolder;
    QString table;
    QString condition;
    int timeLimitMs = kDefaultTimeLimitMs;

    static constexpr int kDefaultTimeLimitMs = 5000;
};

// The named field (matched without regard to case; an empty name takes the
// first column) of the first matching record; NoMatch when none matches.
Result Lookup(const Query& query, const QString& field);

// The number of matching records.
Result Count(const Query& query);

// Resolves `path` against `allowedFolder` and returns the canonical path of an
// existing regular file inside it, or an empty string (with the reason in
// *error) for anything else.
QString ConfinedPath(const QString& path, const QString& allowedFolder, QString* error);

} // namespace platform::dao
