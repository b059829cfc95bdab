// The dao service's writer: a new SQLite database built in a temporary file and put in place whole.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::dao {

// One value bound to a statement's parameter.
struct Field
{
    enum Kind { Null, Integer, Real, Text };

    Kind kind = Null;
    std::int64_t integer = 0;
    double real = 0.0;
    QString text;

    static Field Int(std::int64_t n) { return { Integer, n, 0.0, {} }; }
    static Field Number(double d) { return { Real, 0, d, {} }; }
    static Field String(const QString& s) { return { Text, 0, 0.0, s }; }
};

// Builds a database at a path: the tables and rows go into a temporary file
// beside it, inside one transaction, and Commit renames that file over the path.
// A writer that fails or is dropped before Commit removes its file, so an earlier
// database of that name stays as it was. Table and column names that come from
// data go through QuoteIdentifier, and every value is bound to a prepared
// statement, never written into the statement's text.
class Writer
{
public:
    Writer();
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // False, with the reason in Error(), when the engine cannot start
    // (EngineFailed() then says so) or the file cannot be made.
    bool Create(const QString& path);
    // Runs statements that bind nothing (CREATE TABLE ...).
    bool Exec(const QString& sql);
    // Prepares an INSERT (or any statement) once; returns its number, or -1.
    int Prepare(const QString& sql);
    // Binds the fields to parameters 1..n of a prepared statement and runs it.
    bool Run(int statement, const std::vector<Field>& fields);
    // Ends the transaction and puts the file in place.
    bool Commit();
    // Removes the temporary file; an earlier database at the path stays.
    void Discard();

    const QString& Error() const { return m_error; }
    bool EngineFailed() const { return m_bEngineFailed; }

    // "name" with every quote doubled: one identifier, whatever it holds.
    static QString QuoteIdentifier(const QString& name);

private:
    bool Fail();
    void Close();

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    QString m_path;
    QString m_tempPath;
    QString m_error;
    bool m_bEngineFailed = false;
};

} // namespace platform::dao
