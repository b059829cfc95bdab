// The dao service's writer: a new SQLite database built in a temporary file and put in place whole.
#pragma once

#include "platform/File.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::dao {

// Memory for the writer's large buffers. Where the system takes a first touch
// of each page as a fault of its own (about ten microseconds each in a
// virtual machine), megabytes of fresh memory cost milliseconds on the thread
// that fills them: a large block is laid out in huge pages where they are
// offered. Freed with std::free.
void* AllocateLarge(std::size_t n);

template <typename T> struct LargeAllocator
{
    using value_type = T;
    LargeAllocator() = default;
    template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept { }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }
    template <typename U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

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

// Rows' values packed one after another into bytes, on any thread, for
// Writer::Rows::AddPacked to add as they are: a text is UTF-8 already, so what
// is left for the thread that adds them is a copy.
namespace packed {
enum Tag : char { kNull = 0, kInteger = 1, kReal = 2, kText = 3 };
void Null(QByteArray& out);
void Int(QByteArray& out, std::int64_t n);
void Real(QByteArray& out, double d);
// The text as UTF-8, as Rows::Text stores it.
void Text(QByteArray& out, QStringView text);
// Bytes that are UTF-8 already (an ASCII name of ours).
void Utf8(QByteArray& out, std::string_view text);
} // namespace packed

// Builds a database at a path: the tables and rows go into a temporary file
// beside it, inside one transaction, and Commit renames that file over the path.
// A writer that fails or is dropped before Commit removes its file, so an earlier
// database of that name stays as it was. Table and column names that come from
// data go through QuoteIdentifier, and every value is bound to a prepared
// statement, never written into the statement's text.
class Writer
{
public:
    class Rows;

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
    // The rows of a table of that many columns, inserted several at a time by
    // Rows (nRowsPerStatement of them, or as many as suit the engine when 0);
    // null, with the reason in Error(), when the statement cannot be prepared.
    // The writer owns them; Commit inserts what they still hold.
    Rows* PrepareRows(const QString& table, int nColumns, int nRowsPerStatement = 0);
    // The rows of a table whose pages the writer builds itself, appended after
    // everything the engine wrote: the values are stored as the engine would
    // store them through an INSERT, without the engine's work per row. The table
    // must be empty; a rowid column takes whole numbers in rising order (or NULL
    // for the next). Once the first of these rows is handed on, the engine's part
    // of the file is finished: Exec, Prepare, Run and the rows of PrepareRows
    // then fail. The table's indexes (made by CREATE INDEX before its rows, over
    // its columns, ascending, by the binary collation) are built beside it. A
    // table the writer cannot build itself (another kind of index, a constraint
    // to check, ...) gets PrepareRows' rows instead.
    Rows* PrepareAppendRows(const QString& table, int nColumns);
    // Statements (CREATE INDEX ...) run by Commit once every row is in: an index
    // made over the rows at the end is not kept up row by row, and its table can
    // have its rows appended.
    void ExecAtCommit(const QString& sql);
    // Ends the transaction and puts the file in place.
    bool Commit();
    // Removes the temporary file; an earlier database at the path stays.
    void Discard();

    const QString& Error() const { return m_error; }
    bool EngineFailed() const { return m_bEngineFailed; }

    // "name" with every quote doubled: one identifier, whatever it holds.
    static QString QuoteIdentifier(const QString& name);

private:
    struct PageTable;
    // A value waiting to be bound.
    struct Value
    {
        Field::Kind kind;
        std::uint32_t size; // of a text
        union {
            std::int64_t integer;
            double real;
            std::size_t offset; // of a text in its batch's bytes
        };
    };
    // The bytes of a batch's texts: they grow without being cleared first, and
    // keep their room when emptied, so the next batch fills it again.
    class TextBytes
    {
    public:
        // Never null, even with nothing in it: the engine takes a null text for NULL.
        const char* data() const { return m_bytes ? m_bytes.get() : ""; }
        std::size_t size() const { return m_size; }
        void clear() { m_size = 0; }
        // Room for n more bytes at the end, their contents left to the caller.
        char* Extend(std::size_t n)
        {
            if (m_capacity - m_size < n)
                Grow(n);
            char* p = m_bytes.get() + m_size;
            m_size += n;
            return p;
        }
        // Drops the bytes after the first n.
        void Truncate(std::size_t n) { m_size = n; }
        void append(const char* p, std::size_t n)
        {
            if (n != 0)
                std::memcpy(Extend(n), p, n);
        }

    private:
        void Grow(std::size_t n);

        struct Free
        {
            void operator()(char* p) const noexcept { std::free(p); }
        };
        std::unique_ptr<char[], Free> m_bytes;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };
    // Rows handed on together: their values in order and the bytes of their
    // texts, each statement's worth bound to the statement and run in turn.
    struct Batch
    {
        sqlite3_stmt* statement = nullptr;
        PageTable* pages = nullptr; // instead of the statement: rows built into pages
        std::size_t nStatementValues = 0; // the statement's parameters
        std::vector<Value, LargeAllocator<Value>> values; // a whole number of statements' worth
        TextBytes text;
        // Rows built into pages: the first nPacked bytes of text are packed rows
        // (namespace packed) as AddPacked took them, which go in before values.
        std::size_t nPacked = 0;
        void Clear()
        {
            values.clear();
            text.clear();
            nPacked = 0;
        }
    };

    bool Fail();
    void Close();
    // False, with the reason in Error(), when no table's rows can be added now.
    bool CanAddRows(int nColumns);
    sqlite3_stmt* PrepareInsert(const QString& table, int nColumns, int nRows);
    // Binds and runs a batch on the calling thread; false with the engine's text in *error.
    bool InsertNow(const Batch& batch, QString* error);
    // The same for the values [first, last) and a statement of nValues parameters.
    bool InsertValues(sqlite3_stmt* statement, const Value* first, const Value* last, std::size_t nValues,
        const TextBytes& text, QString* error);
    // Hands a full batch to the inserting thread, leaving batch empty; false
    // (with Error()) once an insertion has failed.
    bool Queue(Batch& batch);
    // Waits until every batch handed over is in; false (with Error()) if one failed.
    bool Drain();
    void StopInserter();
    void InsertLoop();

    // The engine's part of the file finished and closed, ours opened after it.
    bool Seal();
    bool Sealed(const char* what);
    // Rows of nColumns values appended to a table's pages, a text's offset
    // counted from text; false with the reason in *error.
    bool AppendValues(
        PageTable& table, const Value* first, const Value* last, const char* text, QString* error);
    // The same for rows packed one after another in the n bytes at p (whole rows, checked by AddPacked).
    bool AppendPacked(PageTable& table, const char* p, std::size_t n, QString* error);
    // A batch's rows appended to its table's pages: its packed rows, then its values.
    bool AppendBatch(const Batch& batch, QString* error);
    // One row of nColumns values appended to its table's leaf, with its index entries.
    bool AppendRow(PageTable& table, const Value* row, const char* text, QString* error);
    // The stored form of a value the fast rules cannot tell, asked of the engine itself.
    bool StoredByEngine(
        char affinity, const Value& value, const char* text, PageTable& table, QString* error);
    // The number of a new page holding these bytes, written in order after the pages before it.
    bool AppendPage(const unsigned char* page, std::uint32_t* pgno, QString* error);
    bool FlushPages(QString* error);
    bool WritePageAt(std::uint32_t pgno, const unsigned char* page, QString* error);
    bool FlushLeaf(PageTable& table, QString* error);
    // The pages after nLocal bytes of a payload, chained, and the first of them.
    bool AppendOverflow(const unsigned char* payload, std::uint32_t nPayload, std::uint32_t nLocal,
        std::uint32_t* first, QString* error);
    // A table's index: its entries sorted and laid out in pages, the top one in its root.
    bool WriteIndexPages(PageTable& table, std::size_t iIndex);
    // The upper pages of every table, its root in the place the engine gave it, and the header.
    bool FinishPages();
    // The statements left for the commit, run by the engine on the finished pages.
    bool ExecAfterPages();
    // Renames the finished file over the target and lets go of it.
    bool CommitHeld();

    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
    std::vector<std::unique_ptr<Rows>> m_rows;
    QString m_path;
    QString m_tempPath;
    // Holds the temporary file from its creation until it is renamed or removed,
    // whatever the engine does with its own descriptors meanwhile: another build
    // of the same name takes a file no one holds for a killed build's leftover.
    std::unique_ptr<DiskFile> m_held;
    ReplacedPagesDrop m_drop; // of the file the commit replaces
    QString m_error;
    bool m_bEngineFailed = false;

    // The inserting thread: the engine turns batches into pages while the
    // caller makes the next rows. It takes the batches in the order given, so
    // each table's rows keep theirs.
    std::thread m_inserter;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a batch or the stop for the inserter
    std::condition_variable m_room; // a batch done, for the caller
    std::deque<std::unique_ptr<Batch>> m_queue;
    std::vector<std::unique_ptr<Batch>> m_spare; // done batches, their buffers kept
    bool m_bInserting = false;
    bool m_bStop = false;
    bool m_bInsertFailed = false;
    QString m_insertError;

    // The tables built page by page, and the file once the engine has let it go.
    std::vector<std::unique_ptr<PageTable>> m_pageTables;
    QStringList m_atCommit;
    bool m_bSealed = false;
    int m_fd = -1;
    sqlite3* m_scratch = nullptr; // asked how a value unlike the usual ones is stored
    std::uint32_t m_pageSize = 0;
    std::uint32_t m_usable = 0; // of a page, less the bytes reserved at its end
    std::uint32_t m_nPages = 0; // pages given out so far
    TextBytes m_pending; // whole pages from m_pendingFirst on, not yet written (bytes like a batch's texts)
    std::uint32_t m_pendingFirst = 0;
    std::int64_t m_started = 0; // bytes of the file handed to the disk before the fsync
};

// A table's rows on their way in: the values of a row are given column by
// column, then EndRow. The rows wait in one buffer and go in through a single
// INSERT of many rows, prepared once and bound again each time, so a row costs
// neither a statement of its own nor an allocation per value.
class Writer::Rows
{
public:
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;
    ~Rows();

    void Null() { m_batch.values.push_back({ Field::Null, 0, {} }); }
    void Int(std::int64_t n) { m_batch.values.push_back({ Field::Integer, 0, { .integer = n } }); }
    void Real(double d) { m_batch.values.push_back({ Field::Real, 0, { .real = d } }); }
    // The text as UTF-8; an empty or null string is an empty text, not NULL.
    void Text(QStringView text);
    // A text known to be ASCII (a fixed name of ours), stored as it is.
    void Ascii(std::string_view text)
    {
        m_batch.values.push_back(
            { Field::Text, static_cast<std::uint32_t>(text.size()), { .offset = m_batch.text.size() } });
        m_batch.text.append(text.data(), text.size());
    }
    void Put(const Field& field);
    // Adds the values packed (namespace packed) in the n bytes at p, a row
    // ended after each of its columns' worth as EndRow ends it; false (with the
    // writer's Error()) when an insertion failed or the bytes end inside a row.
    bool AddPacked(const char* p, std::size_t n);
    // Closes the row; once enough rows wait they are handed on to be inserted,
    // and false (with the writer's Error()) says an insertion failed.
    bool EndRow();
    // Inserts every row given so far.
    bool Flush();

private:
    friend class Writer;
    bool BadPacked();
    // AddPacked for a table built into pages: the bytes checked and taken whole.
    bool AddPackedWhole(const char* p, std::size_t n);
    // Hands the rows waiting on to be inserted.
    bool HandOn();
    Rows(Writer& writer, const QString& table, int nColumns, int nRowsPerStatement, sqlite3_stmt* pFull);

    Writer& m_writer;
    PageTable* m_pPages = nullptr; // rows built into pages rather than inserted
    QString m_table;
    int m_nColumns;
    int m_nRowsPerStatement;
    int m_nRowsPerBatch; // rows handed on together
    sqlite3_stmt* m_pFull; // m_nRowsPerStatement rows
    sqlite3_stmt* m_pPart = nullptr; // the last, shorter run
    int m_nPartRows = 0;
    int m_nRows = 0; // complete rows in m_batch
    int m_nPackedRows = 0; // of them, those in its packed bytes
    Batch m_batch;
};

} // namespace platform::dao
