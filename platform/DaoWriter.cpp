// The dao service's writer: tables and rows of a new SQLite database, put in place only when complete.
#include "platform/DaoWriter.h"

#include "platform/File.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::dao {

namespace {

// How many rows one INSERT carries unless told: enough that the statement's own
// cost is spread thin, few enough that its program stays small.
constexpr int kRowsPerStatement = 64;
// How many statements' worth of rows go to the inserting thread at once: enough
// that handing them over is rare.
constexpr int kStatementsPerBatch = 16;
// Rows built into pages have no statement to fill: they go over in batches of
// about this many values, so that handing them over (and the thread switch it
// may cost) is rarer still.
constexpr int kAppendValuesPerBatch = 65536;
// Pages built by the writer go to the file this many bytes at a time.
constexpr std::size_t kPendingBytes = 1 << 20;
// How much written data is handed to the disk at a time while the rest is made.
constexpr off_t kStartWriteBytes = 4 << 20;

// Column affinities as the engine names them.
constexpr char kAffBlob = 'A';
constexpr char kAffText = 'B';
constexpr char kAffNumeric = 'C';
constexpr char kAffInteger = 'D';
constexpr char kAffReal = 'E';

// The affinity of a declared column type, by the engine's documented rules.
char AffinityOf(const QString& declared)
{
    const QString type = declared.toUpper();
    if (type.contains(QLatin1String("INT")))
        return kAffInteger;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
        || type.contains(QLatin1String("TEXT")))
        return kAffText;
    if (type.contains(QLatin1String("BLOB")) || type.isEmpty())
        return kAffBlob;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
        || type.contains(QLatin1String("DOUB")))
        return kAffReal;
    return kAffNumeric;
}

// ---- the file format: varints, records, cells ----

int VarintLen(std::uint64_t v)
{
    int n = 1;
    while (n < 9 && v > 0x7f) {
        v >>= 7;
        ++n;
    }
    return n;
}

[[gnu::noinline]] int PutLongVarint(unsigned char* p, std::uint64_t v)
{
    if (v & (std::uint64_t { 0xff000000 } << 32)) {
        p[8] = static_cast<unsigned char>(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            p[i] = static_cast<unsigned char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        return 9;
    }
    unsigned char buf[10];
    int n = 0;
    do {
        buf[n++] = static_cast<unsigned char>((v & 0x7f) | 0x80);
        v >>= 7;
    } while (v != 0);
    buf[0] &= 0x7f;
    for (int i = 0, j = n - 1; j >= 0; --j, ++i)
        p[i] = buf[j];
    return n;
}

inline int PutVarint(unsigned char* p, std::uint64_t v)
{
    if (v < 0x80) {
        p[0] = static_cast<unsigned char>(v);
        return 1;
    }
    if (v < 0x4000) {
        p[0] = static_cast<unsigned char>((v >> 7) | 0x80);
        p[1] = static_cast<unsigned char>(v & 0x7f);
        return 2;
    }
    if (v < 0x200000) { // the rowids of a table of millions of rows
        p[0] = static_cast<unsigned char>((v >> 14) | 0x80);
        p[1] = static_cast<unsigned char>(((v >> 7) & 0x7f) | 0x80);
        p[2] = static_cast<unsigned char>(v & 0x7f);
        return 3;
    }
    if (v < 0x10000000) {
        p[0] = static_cast<unsigned char>((v >> 21) | 0x80);
        p[1] = static_cast<unsigned char>(((v >> 14) & 0x7f) | 0x80);
        p[2] = static_cast<unsigned char>(((v >> 7) & 0x7f) | 0x80);
        p[3] = static_cast<unsigned char>(v & 0x7f);
        return 4;
    }
    return PutLongVarint(p, v);
}

void PutBig16(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void PutBig32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

std::uint32_t GetBig32(const unsigned char* p)
{
    return (std::uint32_t { p[0] } << 24) | (std::uint32_t { p[1] } << 16) | (std::uint32_t { p[2] } << 8)
        | std::uint32_t { p[3] };
}

// A record on its way to a cell: its header's serial types, already in their
// stored form, and the columns' bytes, in buffers kept from row to row.
struct Record
{
    std::vector<unsigned char> types;
    std::size_t nTypes = 0; // bytes of the serial types
    std::vector<unsigned char> body;
    std::size_t nBody = 0;

    // Each column's serial type and where its bytes begin, kept only for a
    // table with indexes, whose entries are made of some of the columns.
    bool bKeepColumns = false;
    std::vector<std::uint64_t> columnTypes; // one for each of the table's columns
    std::vector<std::size_t> columnAt;
    std::size_t nColumn = 0;
    std::size_t slack = 8; // body bytes kept free for the row's numbers

    // Room for a row of nColumns values: at most nine bytes of serial type and
    // eight of value for each, besides its texts, which make their own room.
    void Clear(std::size_t nColumns)
    {
        nTypes = 0;
        nBody = 0;
        nColumn = 0;
        slack = 8 * nColumns + 8;
        if (types.size() < 9 * nColumns + 9)
            types.resize(9 * nColumns + 9);
        if (body.size() < slack)
            body.resize(slack);
    }
    [[gnu::always_inline]] void Type(std::uint64_t type)
    {
        if (bKeepColumns && nColumn < columnTypes.size()) {
            columnTypes[nColumn] = type;
            columnAt[nColumn] = nBody;
            ++nColumn;
        }
        if (type < 0x80)
            types[nTypes++] = static_cast<unsigned char>(type);
        else
            nTypes += static_cast<std::size_t>(PutVarint(types.data() + nTypes, type));
    }
    // Room for n more bytes of body, with the row's slack still after them.
    unsigned char* Room(std::size_t n)
    {
        if (nBody + n + slack > body.size())
            body.resize(std::max(2 * body.size(), nBody + n + slack));
        return body.data() + nBody;
    }
    // The low bytes of v, most significant first, at the end of the body.
    [[gnu::always_inline]] void BigEndian(std::uint64_t v, int bytes)
    {
        const std::uint64_t stored = __builtin_bswap64(v << (8 * (8 - bytes)));
        std::memcpy(body.data() + nBody, &stored, 8);
        nBody += static_cast<std::size_t>(bytes);
    }
    void Null() { Type(0); }
    [[gnu::always_inline]] void Integer(std::int64_t i)
    {
        if (i == 0 || i == 1) {
            Type(8 + static_cast<std::uint64_t>(i));
            return;
        }
        // The fewest bytes that hold the value with its sign: 1, 2, 3, 4, 6 or 8,
        // by the bits of its magnitude (of its complement when negative).
        struct Size
        {
            unsigned char type;
            unsigned char bytes;
        };
        static constexpr auto kSizes = [] {
            std::array<Size, 65> sizes {};
            for (int bits = 0; bits <= 64; ++bits)
                sizes[static_cast<std::size_t>(bits)] = bits < 8 ? Size { 1, 1 }
                    : bits < 16                                  ? Size { 2, 2 }
                    : bits < 24                                  ? Size { 3, 3 }
                    : bits < 32                                  ? Size { 4, 4 }
                    : bits < 48                                  ? Size { 5, 6 }
                                                                 : Size { 6, 8 };
            return sizes;
        }();
        const std::uint64_t u = i < 0 ? ~static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
        const Size size = kSizes[static_cast<std::size_t>(64 - __builtin_clzll(u | 1))];
        Type(size.type);
        BigEndian(static_cast<std::uint64_t>(i), size.bytes);
    }
    [[gnu::always_inline]] void Float(double d)
    {
        std::uint64_t v;
        std::memcpy(&v, &d, sizeof v);
        Type(7);
        BigEndian(v, 8);
    }
    void Bytes(std::uint64_t type, const void* p, std::size_t n)
    {
        Type(type);
        if (n != 0)
            std::memcpy(Room(n), p, n);
        nBody += n;
    }
    void Text(const char* p, std::size_t n) { Bytes(13 + 2 * static_cast<std::uint64_t>(n), p, n); }
};

// A record header's bytes: its serial types and the varint of its own length.
std::size_t HeaderBytes(std::size_t nTypes)
{
    if (nTypes <= 126)
        return nTypes + 1;
    const int n = VarintLen(nTypes);
    std::size_t nHeader = nTypes + static_cast<std::size_t>(n);
    if (n < VarintLen(nHeader))
        ++nHeader;
    return nHeader;
}

// The serial type of an integer other than 0 and 1, and its bytes.
std::uint64_t IntegerType(std::int64_t i, int* bytes)
{
    const std::uint64_t u = i < 0 ? ~static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i);
    const int bits = 64 - __builtin_clzll(u | 1);
    static constexpr unsigned char kTypes[] = { 1, 2, 3, 4, 5, 5, 6, 6 };
    static constexpr unsigned char kBytes[] = { 1, 2, 3, 4, 6, 6, 8, 8 };
    *bytes = kBytes[bits / 8];
    return kTypes[bits / 8];
}

int GetVarint(const unsigned char* p, std::uint64_t* v)
{
    std::uint64_t x = 0;
    for (int i = 0; i < 8; ++i) {
        x = (x << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) {
            *v = x;
            return i + 1;
        }
    }
    *v = (x << 8) | p[8];
    return 9;
}

// The bytes of a value of this serial type.
std::size_t SerialBytes(std::uint64_t type)
{
    static constexpr unsigned char kBytes[] = { 0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0 };
    return type < 12 ? kBytes[type] : static_cast<std::size_t>((type - 12) / 2);
}

// The order of kinds of value: NULL, numbers, texts, blobs.
int SerialClass(std::uint64_t type)
{
    if (type == 0)
        return 0;
    if (type < 12)
        return 1;
    return type % 2 == 1 ? 2 : 3;
}

// A stored number: whole or not.
struct Number
{
    bool bReal;
    std::int64_t i;
    double r;
};

Number GetNumber(std::uint64_t type, const unsigned char* p)
{
    if (type == 8 || type == 9)
        return { false, static_cast<std::int64_t>(type - 8), 0.0 };
    const std::size_t n = SerialBytes(type);
    std::uint64_t u = 0;
    for (std::size_t k = 0; k < n; ++k)
        u = (u << 8) | p[k];
    if (type == 7) {
        double d;
        std::memcpy(&d, &u, sizeof d);
        return { true, 0, d };
    }
    // Sign-extended from its bytes.
    const int shift = 64 - 8 * static_cast<int>(n);
    return { false, static_cast<std::int64_t>(u << shift) >> shift, 0.0 };
}

// An integer against a double, exactly, as the engine compares them.
int CompareIntReal(std::int64_t i, double r)
{
    if (r < -9223372036854775808.0)
        return 1;
    if (r >= 9223372036854775808.0)
        return -1;
    const auto y = static_cast<std::int64_t>(r);
    if (i != y)
        return i < y ? -1 : 1;
    const auto s = static_cast<double>(i);
    return s < r ? -1 : s > r ? 1 : 0;
}

int CompareBytes(const unsigned char* a, std::size_t na, const unsigned char* b, std::size_t nb)
{
    const int c = std::memcmp(a, b, std::min(na, nb));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Two records in the order of an index whose columns all sort ascending by the
// binary collation: column by column, NULLs first, numbers by value, then texts
// and blobs byte by byte.
int CompareRecords(const unsigned char* a, const unsigned char* b)
{
    std::uint64_t nHeadA = 0;
    std::uint64_t nHeadB = 0;
    const unsigned char* typeA = a + GetVarint(a, &nHeadA);
    const unsigned char* typeB = b + GetVarint(b, &nHeadB);
    const unsigned char* dataA = a + nHeadA;
    const unsigned char* dataB = b + nHeadB;
    while (typeA < a + nHeadA && typeB < b + nHeadB) {
        std::uint64_t tA = 0;
        std::uint64_t tB = 0;
        typeA += GetVarint(typeA, &tA);
        typeB += GetVarint(typeB, &tB);
        const int classA = SerialClass(tA);
        const int classB = SerialClass(tB);
        if (classA != classB)
            return classA < classB ? -1 : 1;
        int c = 0;
        if (classA == 1) {
            const Number x = GetNumber(tA, dataA);
            const Number y = GetNumber(tB, dataB);
            if (!x.bReal && !y.bReal)
                c = x.i < y.i ? -1 : x.i > y.i ? 1 : 0;
            else if (x.bReal && y.bReal)
                c = x.r < y.r ? -1 : x.r > y.r ? 1 : 0;
            else if (!x.bReal)
                c = CompareIntReal(x.i, y.r);
            else
                c = -CompareIntReal(y.i, x.r);
        } else if (classA >= 2) {
            c = CompareBytes(dataA, SerialBytes(tA), dataB, SerialBytes(tB));
        }
        if (c != 0)
            return c;
        dataA += SerialBytes(tA);
        dataB += SerialBytes(tB);
    }
    return 0;
}

// A number whose order is that of one value of a record as CompareRecords
// orders them, though it may be equal where the values are not: *exact says
// when equal numbers mean equal values. NULL is 0; a number is its double's
// bits made to sort as unsigned numbers (exact for every double and for an
// integer that a double holds); a text, then a blob, lie above every number
// (where a double's bits would be a NaN's, which no record holds), their first
// five bytes and then their length, exact up to five bytes.
std::uint64_t SortWord(std::uint64_t type, const unsigned char* data, bool* exact)
{
    *exact = true;
    if (type == 0)
        return 0;
    if (type < 12) {
        const Number x = GetNumber(type, data);
        constexpr std::int64_t kWhole = std::int64_t { 1 } << 53; // integers a double holds exactly
        if (!x.bReal && (x.i > kWhole || x.i < -kWhole))
            *exact = false;
        double d = x.bReal ? x.r : static_cast<double>(x.i);
        if (d == 0)
            d = 0.0; // -0.0 is equal to 0
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return (bits & (std::uint64_t { 1 } << 63)) != 0 ? ~bits : bits | (std::uint64_t { 1 } << 63);
    }
    const std::size_t nBytes = SerialBytes(type);
    std::uint64_t first = 0;
    for (std::size_t k = 0; k < 5; ++k)
        first = (first << 8) | (k < nBytes ? data[k] : 0);
    *exact = nBytes <= 5;
    const std::uint64_t base = (type % 2 == 1 ? std::uint64_t { 0xfff1 } : std::uint64_t { 0xfff2 }) << 48;
    return base | (first << 3) | std::min<std::uint64_t>(nBytes, 6);
}

// Whether the engine stores a whole-numbered double as an integer under this
// affinity: within its integer range for INTEGER and NUMERIC columns, within six
// bytes for REAL ones (it keeps a REAL column's larger values as doubles).
bool StoredAsInteger(char affinity, double d, std::int64_t* i)
{
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
        return false;
    const auto ix = static_cast<std::int64_t>(d);
    if (d != static_cast<double>(ix) || ix == std::numeric_limits<std::int64_t>::min()
        || ix == std::numeric_limits<std::int64_t>::max())
        return false;
    if (affinity == kAffReal && (ix > 140737488355327LL || ix < -140737488355328LL))
        return false;
    *i = ix;
    return true;
}

// A text that a numeric column might turn into a number: one that reads as a
// decimal number, blanks around it allowed. Any other text stays text whatever
// the column; these few are left to the engine to decide.
bool MayBeNumber(const char* p, std::size_t n)
{
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t k = 0;
    while (k < n && isBlank(p[k]))
        ++k;
    if (k < n && (p[k] == '+' || p[k] == '-'))
        ++k;
    bool bDigits = false;
    while (k < n && isDigit(p[k])) {
        ++k;
        bDigits = true;
    }
    if (k < n && p[k] == '.')
        ++k;
    while (k < n && isDigit(p[k])) {
        ++k;
        bDigits = true;
    }
    if (!bDigits)
        return false;
    if (k < n && (p[k] == 'e' || p[k] == 'E')) {
        ++k;
        if (k < n && (p[k] == '+' || p[k] == '-'))
            ++k;
        while (k < n && isDigit(p[k]))
            ++k;
    }
    while (k < n && isBlank(p[k]))
        ++k;
    return k == n;
}

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

void* AllocateLarge(std::size_t n)
{
    // Below a huge page's size the usual heap does as well.
    constexpr std::size_t kHuge = std::size_t { 2 } << 20;
    void* p = nullptr;
    if (n >= kHuge / 2) {
        const std::size_t rounded = (n + kHuge - 1) / kHuge * kHuge;
        p = std::aligned_alloc(kHuge, rounded);
        if (p)
            ::madvise(p, rounded, MADV_HUGEPAGE); // advice only: refused, the pages are the usual ones
    } else {
        p = std::malloc(n == 0 ? 1 : n);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

// A table built page by page: the leaf being filled, the pages written under it.
struct Writer::PageTable
{
    QString name;
    std::uint32_t root = 0; // the page the engine gave the table
    int nColumns = 0;
    std::string affinity; // of each column
    int iRowid = -1; // the column that is the rowid, if any
    std::int64_t lastRowid = 0;
    std::vector<unsigned char> leaf;
    int nCells = 0;
    std::uint32_t contentStart = 0; // where the leaf's cells begin
    std::vector<std::pair<std::uint32_t, std::int64_t>> children; // written leaves: page, last rowid
    // A row on its way in.
    Record record;
    std::vector<unsigned char> spill; // a record too long for its cell, whole
    std::vector<Value> row; // a packed row's values, read back
    // The table's indexes: their entries gathered as the rows go in, and
    // sorted and laid out in pages when the table is complete.
    struct Index
    {
        std::uint32_t root = 0;
        std::vector<int> columns; // the table's columns making the key, in order
        std::vector<unsigned char, LargeAllocator<unsigned char>>
            bytes; // the entries' records, one after another
        // Where each begins, its bytes.
        std::vector<std::pair<std::size_t, std::uint32_t>,
            LargeAllocator<std::pair<std::size_t, std::uint32_t>>>
            entries;
    };
    std::vector<Index> indexes;
};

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
    // A killed build's leftover of this name goes with the build that replaces it.
    m_held = CreateFreshSiblingTemp(path, &m_tempPath, &m_error);
    if (!m_held) {
        m_tempPath.clear();
        return false;
    }
    m_drop.Start(path);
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

bool Writer::Sealed(const char* what)
{
    if (!m_bSealed)
        return false;
    m_error = QStringLiteral("%1 after the appended rows began").arg(QString::fromLatin1(what));
    return true;
}

bool Writer::Exec(const QString& sql)
{
    if (Sealed("a statement"))
        return false;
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
    if (Sealed("a statement"))
        return -1;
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
    if (Sealed("a statement"))
        return false;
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

bool Writer::CanAddRows(int nColumns)
{
    if (Sealed("a table's rows"))
        return false;
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    if (nColumns <= 0) {
        m_error = QStringLiteral("a table needs a column");
        return false;
    }
    return Drain();
}

Writer::Rows* Writer::PrepareRows(const QString& table, int nColumns, int nRowsPerStatement)
{
    if (!CanAddRows(nColumns))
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
    if (m_scratch) {
        sqlite3_close(m_scratch);
        m_scratch = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_pageTables.clear();
    m_atCommit.clear();
    m_bSealed = false;
    m_pending.clear();
    m_nPages = 0;
}

void Writer::ExecAtCommit(const QString& sql)
{
    m_atCommit << sql;
}

bool Writer::Commit()
{
    bool bFlushed = Drain();
    for (const auto& pRows : m_rows)
        bFlushed = bFlushed && pRows->Flush();
    if (bFlushed && m_bSealed) {
        StopInserter();
        m_rows.clear();
        QString why;
        if (!FinishPages()) {
            why = m_error;
        } else {
            // The disk starts on the rest of the file while the engine makes the
            // indexes, so the fsync before the rename finds less left to do.
            ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            if (::close(std::exchange(m_fd, -1)) != 0)
                why = ErrnoText(errno);
            else if (!m_atCommit.isEmpty() && !ExecAfterPages())
                why = m_error;
        }
        if (!why.isEmpty()) {
            Discard();
            m_error = why;
            return false;
        }
        Close();
        return CommitHeld();
    }
    for (const QString& sql : std::as_const(m_atCommit))
        bFlushed = bFlushed && Exec(sql);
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
    return CommitHeld();
}

bool Writer::CommitHeld()
{
    m_drop.Join();
    // CommitReplace removes the file when it fails; either way it is let go of
    // only afterwards, once the engine has closed it (closing another descriptor
    // of the file while the engine held it would drop the engine's own locks).
    const bool ok = CommitReplace(m_tempPath, m_path, &m_error);
    m_tempPath.clear();
    m_held.reset();
    return ok;
}

void Writer::Discard()
{
    m_drop.Join();
    Close();
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        QFile::remove(m_tempPath + QStringLiteral("-journal"));
        m_tempPath.clear();
    }
    m_held.reset();
}

// ---- tables built page by page ----

Writer::Rows* Writer::PrepareAppendRows(const QString& table, int nColumns)
{
    if (!CanAddRows(nColumns))
        return nullptr;
    // What the engine would check or keep beside the rows on an INSERT rules the
    // table out: indexes, triggers, checks, generated columns, NOT NULL but on the
    // rowid, checked foreign keys, and a file laid out other than plainly.
    auto pTable = std::make_unique<PageTable>();
    pTable->name = table;
    pTable->nColumns = nColumns;
    bool bPlain = true;
    const auto query = [this](const QString& sql, const QString& bind, auto&& onRow) {
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        const QByteArray name = bind.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &statement, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(statement);
            return false;
        }
        if (!bind.isNull())
            sqlite3_bind_text(
                statement, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            onRow(statement);
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    };
    const auto columnText = [](sqlite3_stmt* statement, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
    };
    int nSchemaRows = 0;
    int nTables = 0;
    std::vector<std::pair<QString, std::uint32_t>> indexes; // made by CREATE INDEX: name, root
    bool ok = query(QStringLiteral("SELECT type, rootpage, sql, name FROM sqlite_schema WHERE tbl_name = ?1"),
        table, [&](sqlite3_stmt* statement) {
            ++nSchemaRows;
            const auto root = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 1));
            if (columnText(statement, 0) == QLatin1String("index")
                && sqlite3_column_type(statement, 2) != SQLITE_NULL) {
                indexes.emplace_back(columnText(statement, 3), root);
                return;
            }
            ++nTables;
            const QString sql = columnText(statement, 2).toUpper();
            if (columnText(statement, 0) != QLatin1String("table") || sql.contains(QLatin1String("CHECK"))
                || sql.contains(QLatin1String("WITHOUT")) || sql.contains(QLatin1String("GENERATED"))
                || sql.contains(QLatin1String(" AS ")))
                bPlain = false;
            pTable->root = root;
        });
    int nPrimary = 0;
    ok = ok
        && query(QStringLiteral("SELECT cid, type, \"notnull\", pk, hidden FROM pragma_table_xinfo(?1)"),
            table, [&](sqlite3_stmt* statement) {
                const int cid = sqlite3_column_int(statement, 0);
                const QString type = columnText(statement, 1);
                const bool bNotNull = sqlite3_column_int(statement, 2) != 0;
                const bool bPrimary = sqlite3_column_int(statement, 3) != 0;
                pTable->affinity.push_back(AffinityOf(type));
                if (bPrimary) {
                    ++nPrimary;
                    if (type.toUpper() == QLatin1String("INTEGER"))
                        pTable->iRowid = cid;
                    else
                        bPlain = false;
                }
                if (sqlite3_column_int(statement, 4) != 0 || (bNotNull && !bPrimary))
                    bPlain = false;
            });
    // An index the writer builds itself: made by CREATE INDEX over plain
    // columns, every one ascending by the binary collation, neither unique
    // nor partial. Any other rules the table out.
    QStringList plainIndexes;
    ok = ok
        && query(QStringLiteral("SELECT name FROM pragma_index_list(?1) WHERE NOT \"unique\" AND NOT partial "
                                "AND origin = 'c'"),
            table, [&](sqlite3_stmt* statement) { plainIndexes << columnText(statement, 0); });
    for (const auto& [name, root] : indexes) {
        Writer::PageTable::Index index;
        index.root = root;
        bool bKeyPlain = plainIndexes.contains(name);
        ok = ok
            && query(QStringLiteral("SELECT cid, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key "
                                    "ORDER BY seqno"),
                name, [&](sqlite3_stmt* statement) {
                    const int cid = sqlite3_column_int(statement, 0);
                    if (cid < 0 || cid == pTable->iRowid || sqlite3_column_int(statement, 1) != 0
                        || columnText(statement, 2) != QLatin1String("BINARY"))
                        bKeyPlain = false;
                    index.columns.push_back(cid);
                });
        if (!bKeyPlain || index.columns.empty() || root < 2)
            bPlain = false;
        pTable->indexes.push_back(std::move(index));
    }
    pTable->record.bKeepColumns = !pTable->indexes.empty();
    pTable->record.columnTypes.assign(static_cast<std::size_t>(nColumns), 0);
    pTable->record.columnAt.assign(static_cast<std::size_t>(nColumns), 0);
    std::int64_t nOff = 0;
    QString encoding;
    ok = ok
        && query(QStringLiteral("SELECT (SELECT auto_vacuum FROM pragma_auto_vacuum) + (SELECT foreign_keys "
                                "FROM pragma_foreign_keys), (SELECT encoding FROM pragma_encoding), (SELECT "
                                "page_size FROM pragma_page_size)"),
            QString(), [&](sqlite3_stmt* statement) {
                nOff = sqlite3_column_int64(statement, 0);
                encoding = columnText(statement, 1);
                m_pageSize = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 2));
            });
    if (!ok) {
        Fail();
        return nullptr;
    }
    if (nSchemaRows == 0) {
        m_error = QStringLiteral("no such table: %1").arg(table);
        return nullptr;
    }
    if (nTables != 1 || !bPlain || nPrimary > 1 || nOff != 0 || encoding != QLatin1String("UTF-8")
        || pTable->root < 2 || static_cast<int>(pTable->affinity.size()) != nColumns || m_pageSize < 512
        || m_pageSize > 65536)
        return PrepareRows(table, nColumns);
    m_rows.push_back(std::unique_ptr<Rows>(new Rows(*this, table, nColumns, kRowsPerStatement, nullptr)));
    m_rows.back()->m_pPages = pTable.get();
    m_pageTables.push_back(std::move(pTable));
    return m_rows.back().get();
}

bool Writer::Seal()
{
    if (m_bSealed)
        return true;
    if (!m_db) {
        m_error = QStringLiteral("the database is not open");
        return false;
    }
    // The rows of the engine's own tables go in first: after this it takes no more.
    if (!Drain())
        return false;
    for (const auto& pRows : m_rows) {
        if (!pRows->m_pPages && !pRows->Flush())
            return false;
    }
    for (const auto& pTable : m_pageTables) {
        bool bEmpty = true;
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = (QStringLiteral("SELECT 1 FROM ") + QuoteIdentifier(pTable->name)).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), static_cast<int>(sql.size()), &statement, nullptr)
            != SQLITE_OK) {
            sqlite3_finalize(statement);
            return Fail();
        }
        const int rc = sqlite3_step(statement);
        bEmpty = rc == SQLITE_DONE;
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            return Fail();
        if (!bEmpty) {
            m_error = QStringLiteral("the table %1 is not empty").arg(pTable->name);
            return false;
        }
    }
    if (sqlite3_exec(m_db, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Fail();
    for (sqlite3_stmt* statement : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
    for (const auto& pRows : m_rows) {
        sqlite3_finalize(pRows->m_pFull);
        sqlite3_finalize(pRows->m_pPart);
        pRows->m_pFull = nullptr;
        pRows->m_pPart = nullptr;
        pRows->m_nPartRows = 0;
    }
    if (sqlite3_close(m_db) != SQLITE_OK)
        return Fail();
    m_db = nullptr;
    m_bSealed = true;

    // The engine's header says how the pages it left are laid out.
    m_fd = ::open(QFile::encodeName(m_tempPath).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    unsigned char header[100];
    if (m_fd < 0 || ::pread(m_fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        m_error = ErrnoText(errno);
        return false;
    }
    const std::uint32_t pageSize = (std::uint32_t { header[16] } << 8) | header[17];
    const std::uint32_t nPages = GetBig32(header + 28);
    const off_t size = ::lseek(m_fd, 0, SEEK_END);
    if ((pageSize == 1 ? 65536 : pageSize) != m_pageSize || GetBig32(header + 32) != 0
        || GetBig32(header + 36) != 0 || GetBig32(header + 44) != 4 || GetBig32(header + 56) != 1
        || GetBig32(header + 24) != GetBig32(header + 92) || nPages == 0
        || size != static_cast<off_t>(nPages) * m_pageSize) {
        m_error = QStringLiteral("the database's first pages are not laid out as expected");
        return false;
    }
    m_usable = m_pageSize - header[20];
    m_nPages = nPages;
    m_pendingFirst = nPages + 1;
    m_started = static_cast<off_t>(nPages) * m_pageSize;
    for (const auto& pTable : m_pageTables) {
        const bool bIndexOutside = std::any_of(pTable->indexes.begin(), pTable->indexes.end(),
            [nPages](const PageTable::Index& index) { return index.root > nPages; });
        if (pTable->root > nPages || bIndexOutside) {
            m_error = QStringLiteral("the database's first pages are not laid out as expected");
            return false;
        }
        pTable->leaf.assign(m_pageSize, 0);
        pTable->contentStart = m_usable;
    }
    if (sqlite3_open_v2(":memory:", &m_scratch, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK
        || sqlite3_exec(m_scratch, "CREATE TABLE s (b BLOB, t TEXT, n NUMERIC, i INTEGER, r REAL);", nullptr,
               nullptr, nullptr)
            != SQLITE_OK) {
        m_error = QString::fromUtf8(m_scratch ? sqlite3_errmsg(m_scratch) : "out of memory");
        return false;
    }
    return true;
}

bool Writer::StoredByEngine(
    char affinity, const Value& value, const char* text, PageTable& table, QString* error)
{
    // The value goes through an INSERT into a column of the same affinity and is
    // read back as it was kept.
    static const char* const columns = "btnir";
    const char column = columns[affinity - kAffBlob];
    const QByteArray insert = QByteArray("INSERT INTO s (") + column + ") VALUES (?);";
    const QByteArray select = QByteArray("SELECT ") + column + ", typeof(" + column + ") FROM s;";
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_exec(m_scratch, "DELETE FROM s;", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(m_scratch, insert.constData(), -1, &statement, nullptr) == SQLITE_OK;
    if (ok) {
        switch (value.kind) {
        case Field::Null:
            break;
        case Field::Integer:
            sqlite3_bind_int64(statement, 1, value.integer);
            break;
        case Field::Real:
            sqlite3_bind_double(statement, 1, value.real);
            break;
        case Field::Text:
            sqlite3_bind_text64(statement, 1, text + value.offset, value.size, SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        ok = sqlite3_step(statement) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    statement = nullptr;
    ok = ok && sqlite3_prepare_v2(m_scratch, select.constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW;
    if (ok) {
        switch (sqlite3_column_type(statement, 0)) {
        case SQLITE_NULL:
            table.record.Null();
            break;
        case SQLITE_INTEGER:
            table.record.Integer(sqlite3_column_int64(statement, 0));
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(statement, 0);
            std::int64_t i;
            if (affinity != kAffBlob && StoredAsInteger(affinity, d, &i))
                table.record.Integer(i);
            else
                table.record.Float(d);
            break;
        }
        case SQLITE_TEXT:
            table.record.Text(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
            break;
        default:
            table.record.Bytes(12 + 2 * static_cast<std::uint64_t>(sqlite3_column_bytes(statement, 0)),
                sqlite3_column_blob(statement, 0),
                static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
            break;
        }
    }
    if (!ok)
        *error = QString::fromUtf8(sqlite3_errmsg(m_scratch));
    sqlite3_finalize(statement);
    return ok;
}

bool Writer::WritePageAt(std::uint32_t pgno, const unsigned char* page, QString* error)
{
    const off_t offset = static_cast<off_t>(pgno - 1) * m_pageSize;
    std::size_t done = 0;
    while (done < m_pageSize) {
        const ssize_t n = ::pwrite(m_fd, page + done, m_pageSize - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = ErrnoText(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Writer::FlushPages(QString* error)
{
    const off_t offset = static_cast<off_t>(m_pendingFirst - 1) * m_pageSize;
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const ssize_t n = ::pwrite(
            m_fd, m_pending.data() + done, m_pending.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = ErrnoText(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    m_pendingFirst += static_cast<std::uint32_t>(m_pending.size() / m_pageSize);
    m_pending.clear();
    // The disk starts on what is written while the rest is made, so the fsync
    // before the rename finds little left to do; that fsync still decides.
    const off_t written = static_cast<off_t>(m_pendingFirst - 1) * m_pageSize;
    if (written - m_started >= kStartWriteBytes) {
        ::sync_file_range(m_fd, m_started, written - m_started, SYNC_FILE_RANGE_WRITE);
        m_started = written;
    }
    return true;
}

bool Writer::AppendPage(const unsigned char* page, std::uint32_t* pgno, QString* error)
{
    if (m_nPages >= 0xfffffffeU) {
        *error = QStringLiteral("database or disk is full");
        return false;
    }
    *pgno = ++m_nPages;
    m_pending.append(reinterpret_cast<const char*>(page), m_pageSize);
    return m_pending.size() < kPendingBytes || FlushPages(error);
}

bool Writer::AppendOverflow(const unsigned char* payload, std::uint32_t nPayload, std::uint32_t nLocal,
    std::uint32_t* first, QString* error)
{
    std::vector<unsigned char> page(m_pageSize, 0);
    std::uint32_t at = nLocal;
    *first = 0;
    while (at < nPayload) {
        const std::uint32_t n = std::min(nPayload - at, m_usable - 4);
        std::fill(page.begin(), page.end(), 0);
        PutBig32(page.data(), at + n < nPayload ? m_nPages + 2 : 0);
        std::memcpy(page.data() + 4, payload + at, n);
        std::uint32_t pgno = 0;
        if (!AppendPage(page.data(), &pgno, error))
            return false;
        if (*first == 0)
            *first = pgno;
        at += n;
    }
    return true;
}

bool Writer::FlushLeaf(PageTable& table, QString* error)
{
    unsigned char* page = table.leaf.data();
    page[0] = 0x0d; // a leaf of a table
    PutBig16(page + 1, 0);
    PutBig16(page + 3, static_cast<std::uint32_t>(table.nCells));
    PutBig16(page + 5, table.contentStart == 65536 ? 0 : table.contentStart);
    page[7] = 0;
    std::uint32_t pgno = 0;
    if (!AppendPage(page, &pgno, error))
        return false;
    table.children.emplace_back(pgno, table.lastRowid);
    std::fill(table.leaf.begin(), table.leaf.end(), 0);
    table.nCells = 0;
    table.contentStart = m_usable;
    return true;
}

bool Writer::AppendValues(
    PageTable& table, const Value* first, const Value* last, const char* text, QString* error)
{
    const std::size_t nColumns = static_cast<std::size_t>(table.nColumns);
    for (const Value* row = first; row != last; row += nColumns) {
        if (!AppendRow(table, row, text, error))
            return false;
    }
    return true;
}

bool Writer::AppendPacked(PageTable& table, const char* p, std::size_t n, QString* error)
{
    // Each row's values read into one row of Values, a text's offset counted
    // from p, and appended as AppendValues appends them.
    const std::size_t nColumns = static_cast<std::size_t>(table.nColumns);
    table.row.resize(nColumns);
    Value* const row = table.row.data();
    const char* const begin = p;
    const char* const end = p + n;
    while (p < end) {
        for (std::size_t c = 0; c < nColumns; ++c) {
            Value& value = row[c];
            const char tag = *p++;
            switch (tag) {
            case packed::kNull:
                value.kind = Field::Null;
                break;
            case packed::kInteger:
            case packed::kReal:
                value.kind = tag == packed::kReal ? Field::Real : Field::Integer;
                std::memcpy(&value.integer, p, 8);
                p += 8;
                break;
            default: // packed::kText, the only other kind AddPacked lets through
                std::memcpy(&value.size, p, 4);
                value.kind = Field::Text;
                value.offset = static_cast<std::size_t>(p + 4 - begin);
                p += 4 + value.size;
                break;
            }
        }
        if (!AppendRow(table, row, begin, error))
            return false;
    }
    return true;
}

bool Writer::AppendBatch(const Batch& batch, QString* error)
{
    const char* text = batch.text.data();
    const Value* first = batch.values.data();
    return AppendPacked(*batch.pages, text, batch.nPacked, error)
        && AppendValues(*batch.pages, first, first + batch.values.size(), text, error);
}

bool Writer::AppendRow(PageTable& table, const Value* row, const char* text, QString* error)
{
    const std::size_t nColumns = static_cast<std::size_t>(table.nColumns);
    const std::uint32_t usable = m_usable;
    // How much of a payload stays in its cell, the rest going to overflow pages.
    const std::uint32_t maxLocal = usable - 35;
    const std::uint32_t minLocal = (usable - 12) * 32 / 255 - 23;
    table.record.Clear(nColumns);
    std::int64_t rowid = table.lastRowid + 1;
    for (std::size_t c = 0; c < nColumns; ++c) {
        const Value& value = row[c];
        const char affinity = table.affinity[c];
        if (static_cast<int>(c) == table.iRowid) {
            // The rowid itself; the record keeps NULL in its place.
            if (value.kind == Field::Integer)
                rowid = value.integer;
            else if (value.kind != Field::Null) {
                *error = QStringLiteral("datatype mismatch");
                return false;
            }
            table.record.Null();
            continue;
        }
        switch (value.kind) {
        case Field::Null:
            table.record.Null();
            break;
        case Field::Integer:
            if (affinity == kAffText
                || (affinity == kAffReal
                    && (value.integer > 140737488355327LL || value.integer < -140737488355328LL))) {
                if (!StoredByEngine(affinity, value, text, table, error))
                    return false;
            } else {
                table.record.Integer(value.integer);
            }
            break;
        case Field::Real: {
            std::int64_t i;
            if (std::isnan(value.real))
                table.record.Null(); // what binding a NaN stores
            else if (affinity == kAffText) {
                if (!StoredByEngine(affinity, value, text, table, error))
                    return false;
            } else if (affinity != kAffBlob && StoredAsInteger(affinity, value.real, &i))
                table.record.Integer(i);
            else
                table.record.Float(value.real);
            break;
        }
        case Field::Text: {
            const char* p = text + value.offset;
            if (affinity != kAffText && affinity != kAffBlob && MayBeNumber(p, value.size)) {
                if (!StoredByEngine(affinity, value, text, table, error))
                    return false;
            } else {
                table.record.Text(p, value.size);
            }
            break;
        }
        }
    }
    if (rowid <= table.lastRowid && (table.nCells > 0 || !table.children.empty())) {
        *error = QStringLiteral("the rows of %1 are not in the order of their keys").arg(table.name);
        return false;
    }
    // Each index's entry: its columns as the row stores them, then the rowid.
    for (PageTable::Index& index : table.indexes) {
        const Record& row = table.record;
        int nRowidBytes = 0;
        const std::uint64_t rowidType = rowid == 0 || rowid == 1 ? 8 + static_cast<std::uint64_t>(rowid)
                                                                 : IntegerType(rowid, &nRowidBytes);
        std::size_t nTypes = 1;
        std::size_t nBody = static_cast<std::size_t>(nRowidBytes);
        for (const int c : index.columns) {
            const std::uint64_t type = row.columnTypes[static_cast<std::size_t>(c)];
            nTypes += static_cast<std::size_t>(VarintLen(type));
            nBody += SerialBytes(type);
        }
        const std::size_t nHead = HeaderBytes(nTypes);
        const std::size_t at = index.bytes.size();
        index.bytes.resize(at + nHead + nBody);
        unsigned char* out = index.bytes.data() + at;
        out += PutVarint(out, nHead);
        for (const int c : index.columns)
            out += PutVarint(out, row.columnTypes[static_cast<std::size_t>(c)]);
        out += PutVarint(out, rowidType);
        for (const int c : index.columns) {
            const auto k = static_cast<std::size_t>(c);
            const std::size_t n = SerialBytes(row.columnTypes[k]);
            if (n != 0)
                std::memcpy(out, row.body.data() + row.columnAt[k], n);
            out += n;
        }
        const std::uint64_t stored = static_cast<std::uint64_t>(rowid);
        for (int b = 0; b < nRowidBytes; ++b)
            *out++ = static_cast<unsigned char>(stored >> (8 * (nRowidBytes - 1 - b)));
        index.entries.emplace_back(at, static_cast<std::uint32_t>(nHead + nBody));
    }
    const Record& record = table.record;
    const std::size_t nHeader = HeaderBytes(record.nTypes);
    const std::size_t nPayload = nHeader + record.nBody;
    if (nPayload > 0x7fffff00) {
        *error = QStringLiteral("string or blob too big");
        return false;
    }
    const auto payload = static_cast<std::uint32_t>(nPayload);
    // The record: its header's length, the serial types, the values; straight
    // into the leaf when it fits there whole.
    const auto putRecord = [&](unsigned char* out) {
        out += PutVarint(out, nHeader);
        std::memcpy(out, record.types.data(), record.nTypes);
        out += record.nTypes;
        if (record.nBody != 0)
            std::memcpy(out, record.body.data(), record.nBody);
    };
    std::uint32_t local = payload;
    if (payload > maxLocal) {
        local = minLocal + (payload - minLocal) % (usable - 4);
        if (local > maxLocal)
            local = minLocal;
    }
    unsigned char head[18];
    int nHead = PutVarint(head, payload);
    nHead += PutVarint(head + nHead, static_cast<std::uint64_t>(rowid));
    const std::uint32_t nCell = static_cast<std::uint32_t>(nHead) + local + (local < payload ? 4 : 0);
    const std::uint32_t nSpace = std::max<std::uint32_t>(nCell, 4); // the engine's least cell
    if (8 + 2 * static_cast<std::uint32_t>(table.nCells + 1) + nSpace > table.contentStart
        && !FlushLeaf(table, error))
        return false;
    // The overflow pages come next, each naming the one after it.
    std::uint32_t firstOverflow = 0;
    if (local < payload) {
        table.spill.resize(nPayload);
        putRecord(table.spill.data());
        if (!AppendOverflow(table.spill.data(), payload, local, &firstOverflow, error))
            return false;
    }
    table.contentStart -= nSpace;
    unsigned char* cell = table.leaf.data() + table.contentStart;
    std::memcpy(cell, head, static_cast<std::size_t>(nHead));
    if (local < payload) {
        std::memcpy(cell + nHead, table.spill.data(), local);
        PutBig32(cell + nHead + local, firstOverflow);
    } else {
        putRecord(cell + nHead);
    }
    PutBig16(table.leaf.data() + 8 + 2 * table.nCells, table.contentStart);
    ++table.nCells;
    table.lastRowid = rowid;
    return true;
}

bool Writer::ExecAfterPages()
{
    // The file is whole again: the engine opens it as it opened it at first.
    sqlite3* db = nullptr;
    const QByteArray native = m_tempPath.toUtf8();
    QByteArray sql = "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA locking_mode=EXCLUSIVE; BEGIN "
                     "IMMEDIATE;";
    for (const QString& statement : std::as_const(m_atCommit))
        sql += statement.toUtf8() + '\n';
    sql += "COMMIT;";
    bool ok = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr)
            == SQLITE_OK
        && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        m_error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
    if (sqlite3_close(db) != SQLITE_OK && ok) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        ok = false;
    }
    return ok;
}

bool Writer::WriteIndexPages(PageTable& table, std::size_t iIndex)
{
    PageTable::Index& index = table.indexes[iIndex];
    auto& entries = index.entries;
    if (entries.empty())
        return true; // the engine's empty root stays
    const unsigned char* bytes = index.bytes.data();
    // Sorted by a number for each key value that keeps its order (SortWord),
    // the whole entries compared only where a value's numbers are equal but
    // not exact. Where every key value is equal the rowids decide, and they
    // rise in the order the entries came in.
    const std::size_t nKeys = index.columns.size();
    struct Key
    {
        std::uint64_t word; // of the first key value
        std::uint64_t exact; // a bit for each of the first 64 key values whose word is exact
        std::size_t entry;
    };
    const std::size_t n = entries.size();
    std::vector<Key, LargeAllocator<Key>> order(n);
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> more(
        n * (nKeys - 1)); // the other key values' words
    for (std::size_t e = 0; e < n; ++e) {
        const unsigned char* record = bytes + entries[e].first;
        std::uint64_t nHead = 0;
        const unsigned char* type = record + GetVarint(record, &nHead);
        const unsigned char* data = record + nHead;
        Key& key = order[e];
        key.exact = 0;
        key.entry = e;
        for (std::size_t k = 0; k < nKeys; ++k) {
            std::uint64_t t = 0;
            type += GetVarint(type, &t);
            bool bExact = false;
            const std::uint64_t word = SortWord(t, data, &bExact);
            data += SerialBytes(t);
            if (k == 0)
                key.word = word;
            else
                more[e * (nKeys - 1) + k - 1] = word;
            if (bExact && k < 64)
                key.exact |= std::uint64_t { 1 } << k;
        }
    }
    const auto before = [&](const Key& a, const Key& b) {
        const std::uint64_t exact = a.exact & b.exact;
        if (a.word != b.word)
            return a.word < b.word;
        if ((exact & 1) == 0)
            return CompareRecords(bytes + entries[a.entry].first, bytes + entries[b.entry].first) < 0;
        for (std::size_t k = 1; k < nKeys; ++k) {
            const std::uint64_t wordA = more[a.entry * (nKeys - 1) + k - 1];
            const std::uint64_t wordB = more[b.entry * (nKeys - 1) + k - 1];
            if (wordA != wordB)
                return wordA < wordB;
            if (k >= 64 || (exact >> k & 1) == 0)
                return CompareRecords(bytes + entries[a.entry].first, bytes + entries[b.entry].first) < 0;
        }
        return a.entry < b.entry;
    };
    // The entries are laid out in the order of keys, read through it rather
    // than moved into it: a copy of them all would cost the commit as much
    // again in fresh memory.
    const Key* keys = order.data();
    std::vector<Key, LargeAllocator<Key>> spare;
    std::uint64_t allExact = ~std::uint64_t { 0 };
    for (const Key& key : order)
        allExact &= key.exact;
    const std::uint64_t everyKey = nKeys >= 64 ? ~std::uint64_t { 0 } : (std::uint64_t { 1 } << nKeys) - 1;
    if (std::is_sorted(order.begin(), order.end(), before)) {
        // Entries that came in order stay as they are.
    } else if (nKeys <= 64 && (allExact & everyKey) == everyKey) {
        // Every word exact: the words alone give the order, and a sort by them
        // byte by byte from the last key's lowest, each pass keeping the order
        // of the one before, leaves equal keys in the order they came in. A
        // byte the same in every entry costs no pass.
        spare.resize(n);
        Key* from = order.data();
        Key* to = spare.data();
        const auto wordOf = [&](const Key& key, std::size_t k) {
            return k == 0 ? key.word : more[key.entry * (nKeys - 1) + k - 1];
        };
        for (std::size_t k = nKeys; k-- > 0;) {
            std::array<std::array<std::size_t, 256>, 8> counts {};
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t word = wordOf(from[i], k);
                for (std::size_t b = 0; b < 8; ++b)
                    ++counts[b][(word >> (8 * b)) & 0xff];
            }
            for (std::size_t b = 0; b < 8; ++b) {
                std::array<std::size_t, 256>& count = counts[b];
                if (std::find(count.begin(), count.end(), n) != count.end())
                    continue;
                std::size_t at = 0;
                for (std::size_t& c : count)
                    at += std::exchange(c, at);
                for (std::size_t i = 0; i < n; ++i)
                    to[count[(wordOf(from[i], k) >> (8 * b)) & 0xff]++] = from[i];
                std::swap(from, to);
            }
        }
        keys = from;
    } else {
        std::sort(order.begin(), order.end(), before);
    }
    const auto entryAt = [&](std::size_t i) -> const std::pair<std::size_t, std::uint32_t>& {
        return entries[keys[i].entry];
    };

    const std::uint32_t usable = m_usable;
    // How much of an entry stays in its cell, by the engine's rules for indexes.
    const std::uint32_t maxLocal = (usable - 12) * 64 / 255 - 23;
    const std::uint32_t minLocal = (usable - 12) * 32 / 255 - 23;
    const auto localOf = [&](std::uint32_t payload) {
        if (payload <= maxLocal)
            return payload;
        const std::uint32_t local = minLocal + (payload - minLocal) % (usable - 4);
        return local <= maxLocal ? local : minLocal;
    };
    // A cell's bytes with its pointer: the left child on an interior page, the
    // entry's length, the part of it kept here, and where the rest went.
    const auto cellBytes = [&](std::size_t e, bool bInterior) {
        const std::uint32_t payload = entryAt(e).second;
        const std::uint32_t local = localOf(payload);
        const std::uint32_t n = (bInterior ? 4 : 0) + static_cast<std::uint32_t>(VarintLen(payload)) + local
            + (local < payload ? 4 : 0);
        return std::max<std::uint32_t>(n, 4) + 2;
    };
    std::vector<unsigned char> page(m_pageSize, 0);
    // Lays out one page of cells (entries, each after its left child on an
    // interior page), writes it at pgno or, when pgno is 0, after the others.
    const auto writePage = [&](bool bInterior, const std::size_t* cells, const std::uint32_t* lefts,
                               std::size_t nCells, std::uint32_t right, std::uint32_t* pgno) {
        std::fill(page.begin(), page.end(), 0);
        const std::uint32_t nHeader = bInterior ? 12 : 8;
        std::uint32_t content = usable;
        for (std::size_t k = 0; k < nCells; ++k) {
            const auto& [at, payload] = entryAt(cells[k]);
            const std::uint32_t local = localOf(payload);
            std::uint32_t firstOverflow = 0;
            if (local < payload && !AppendOverflow(bytes + at, payload, local, &firstOverflow, &m_error))
                return false;
            unsigned char cell[16];
            int nHead = 0;
            if (bInterior) {
                PutBig32(cell, lefts[k]);
                nHead = 4;
            }
            nHead += PutVarint(cell + nHead, payload);
            const std::uint32_t nCell = static_cast<std::uint32_t>(nHead) + local + (local < payload ? 4 : 0);
            content -= std::max<std::uint32_t>(nCell, 4);
            unsigned char* out = page.data() + content;
            std::memcpy(out, cell, static_cast<std::size_t>(nHead));
            std::memcpy(out + nHead, bytes + at, local);
            if (local < payload)
                PutBig32(out + nHead + local, firstOverflow);
            PutBig16(page.data() + nHeader + 2 * k, content);
        }
        page[0] = bInterior ? 0x02 : 0x0a;
        PutBig16(page.data() + 3, static_cast<std::uint32_t>(nCells));
        PutBig16(page.data() + 5, content == 65536 ? 0 : content);
        if (bInterior)
            PutBig32(page.data() + 8, right);
        if (*pgno != 0)
            return WritePageAt(*pgno, page.data(), &m_error);
        return AppendPage(page.data(), pgno, &m_error);
    };

    // The leaves: entries in order as many as fit, the one after a full leaf
    // going up between it and the next.
    std::vector<std::pair<std::size_t, std::size_t>> groups; // [first, last) of each leaf
    std::vector<std::size_t> between; // the entry between each leaf and the next
    std::size_t begin = 0;
    std::uint32_t used = 0;
    for (std::size_t e = 0; e < n; ++e) {
        const std::uint32_t need = cellBytes(e, false);
        if (e > begin && 8 + used + need > usable) {
            groups.emplace_back(begin, e);
            between.push_back(e);
            begin = e + 1;
            used = 0;
            continue;
        }
        used += need;
    }
    if (begin < n) {
        groups.emplace_back(begin, n);
    } else {
        // The last entry went up with no leaf after it: the one before it goes up
        // instead, and it makes the last leaf.
        const std::size_t last = between.back();
        groups.back().second = last - 1;
        between.back() = last - 1;
        groups.emplace_back(last, last + 1);
    }
    std::vector<std::size_t> cells;
    std::vector<std::uint32_t> children;
    for (const auto& [first, last] : groups) {
        cells.clear();
        for (std::size_t e = first; e < last; ++e)
            cells.push_back(e);
        std::uint32_t pgno = groups.size() == 1 ? index.root : 0;
        if (!writePage(false, cells.data(), nullptr, cells.size(), 0, &pgno))
            return false;
        children.push_back(pgno);
    }
    // The levels above: each page points at children with the entries between
    // them as its cells, the last child on the right; the entry after a full
    // page goes up between it and the next.
    while (children.size() > 1) {
        std::vector<std::pair<std::size_t, std::size_t>> pages; // [first, last] children of each page
        std::vector<std::size_t> up;
        std::size_t first = 0;
        used = 0;
        for (std::size_t k = 0; k < between.size(); ++k) {
            const std::uint32_t need = cellBytes(between[k], true);
            if (k > first && 12 + used + need > usable) {
                pages.emplace_back(first, k);
                up.push_back(between[k]);
                first = k + 1;
                used = 0;
                continue;
            }
            used += need;
        }
        if (first < children.size() - 1 || pages.empty()) {
            pages.emplace_back(first, children.size() - 1);
        } else {
            // A last page of one child alone takes the last cell of the one before.
            const std::size_t last = pages.back().second;
            pages.back().second = last - 1;
            up.back() = between[last - 1];
            pages.emplace_back(last, children.size() - 1);
        }
        std::vector<std::uint32_t> above;
        std::vector<std::uint32_t> lefts;
        for (const auto& [from, to] : pages) {
            cells.clear();
            lefts.clear();
            for (std::size_t k = from; k < to; ++k) {
                cells.push_back(between[k]);
                lefts.push_back(children[k]);
            }
            std::uint32_t pgno = pages.size() == 1 ? index.root : 0;
            if (!writePage(true, cells.data(), lefts.data(), cells.size(), children[to], &pgno))
                return false;
            above.push_back(pgno);
        }
        children = std::move(above);
        between = std::move(up);
    }
    return true;
}

bool Writer::FinishPages()
{
    for (const auto& pTable : m_pageTables) {
        for (std::size_t i = 0; i < pTable->indexes.size(); ++i) {
            if (!WriteIndexPages(*pTable, i))
                return false;
        }
        PageTable& table = *pTable;
        if (table.children.empty() && table.nCells == 0)
            continue; // the engine's empty root stays
        if (table.children.empty()) {
            // One leaf: it is the root.
            unsigned char* page = table.leaf.data();
            page[0] = 0x0d;
            PutBig16(page + 3, static_cast<std::uint32_t>(table.nCells));
            PutBig16(page + 5, table.contentStart == 65536 ? 0 : table.contentStart);
            if (!WritePageAt(table.root, page, &m_error))
                return false;
            continue;
        }
        if (table.nCells > 0 && !FlushLeaf(table, &m_error))
            return false;
        // The levels above, each page pointing at as many pages below as it holds.
        std::vector<std::pair<std::uint32_t, std::int64_t>> level = std::move(table.children);
        std::vector<unsigned char> page(m_pageSize, 0);
        for (;;) {
            // Where each page of this level starts: as full as they go, the last two
            // shared out so that no page points at one child alone.
            std::vector<std::size_t> starts { 0 };
            std::uint32_t used = 0;
            for (std::size_t k = 0; k < level.size(); ++k) {
                const std::uint32_t nCell = 4
                    + static_cast<std::uint32_t>(VarintLen(static_cast<std::uint64_t>(level[k].second))) + 2;
                if (k > starts.back() && 12 + used + nCell > m_usable) {
                    starts.push_back(k);
                    used = 0;
                }
                used += nCell;
            }
            if (starts.size() > 1 && level.size() - starts.back() < 2)
                --starts.back();
            const bool bTop = starts.size() == 1;
            std::vector<std::pair<std::uint32_t, std::int64_t>> above;
            for (std::size_t p = 0; p < starts.size(); ++p) {
                const std::size_t begin = starts[p];
                const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : level.size();
                std::fill(page.begin(), page.end(), 0);
                std::uint32_t content = m_usable;
                const int nCells = static_cast<int>(end - begin - 1);
                for (int k = 0; k < nCells; ++k) {
                    const auto& child = level[begin + static_cast<std::size_t>(k)];
                    unsigned char cell[13];
                    PutBig32(cell, child.first);
                    const int n = 4 + PutVarint(cell + 4, static_cast<std::uint64_t>(child.second));
                    content -= static_cast<std::uint32_t>(n);
                    std::memcpy(page.data() + content, cell, static_cast<std::size_t>(n));
                    PutBig16(page.data() + 12 + 2 * k, content);
                }
                page[0] = 0x05; // an interior page of a table
                PutBig16(page.data() + 3, static_cast<std::uint32_t>(nCells));
                PutBig16(page.data() + 5, content == 65536 ? 0 : content);
                PutBig32(page.data() + 8, level[end - 1].first);
                if (bTop) {
                    if (!WritePageAt(table.root, page.data(), &m_error))
                        return false;
                } else {
                    std::uint32_t pgno = 0;
                    if (!AppendPage(page.data(), &pgno, &m_error))
                        return false;
                    above.emplace_back(pgno, level[end - 1].second);
                }
            }
            if (bTop)
                break;
            level = std::move(above);
        }
    }
    if (!FlushPages(&m_error))
        return false;
    // The header counts the pages; its count holds while its change counter is repeated at 92.
    unsigned char header[100];
    if (::pread(m_fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        m_error = ErrnoText(errno);
        return false;
    }
    PutBig32(header + 28, m_nPages);
    std::memcpy(header + 92, header + 24, 4);
    if (::pwrite(m_fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
        m_error = ErrnoText(errno);
        return false;
    }
    return true;
}

// ---- the inserting thread ----

bool Writer::InsertNow(const Batch& batch, QString* error)
{
    if (batch.pages)
        return AppendBatch(batch, error);
    const Value* first = batch.values.data();
    return InsertValues(
        batch.statement, first, first + batch.values.size(), batch.nStatementValues, batch.text, error);
}

bool Writer::InsertValues(sqlite3_stmt* statement, const Value* first, const Value* last, std::size_t nValues,
    const TextBytes& text, QString* error)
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
        pBatch->Clear();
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
        batch.Clear();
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
    pBatch->pages = batch.pages;
    pBatch->nStatementValues = batch.nStatementValues;
    std::swap(pBatch->values, batch.values);
    std::swap(pBatch->text, batch.text);
    pBatch->nPacked = std::exchange(batch.nPacked, 0);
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
    , m_nRowsPerBatch(pFull
              ? nRowsPerStatement * kStatementsPerBatch
              : std::max(nRowsPerStatement * kStatementsPerBatch, kAppendValuesPerBatch / nColumns))
    , m_pFull(pFull)
{
    m_batch.values.reserve(static_cast<std::size_t>(nColumns) * static_cast<std::size_t>(m_nRowsPerBatch));
}

Writer::Rows::~Rows()
{
    sqlite3_finalize(m_pFull);
    sqlite3_finalize(m_pPart);
}

void Writer::TextBytes::Grow(std::size_t n)
{
    const std::size_t capacity = std::max({ std::size_t { 4096 }, 2 * m_capacity, m_size + n });
    std::unique_ptr<char[], Free> bytes(static_cast<char*>(AllocateLarge(capacity)));
    if (m_size != 0)
        std::memcpy(bytes.get(), m_bytes.get(), m_size);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
}

void Writer::Rows::Text(QStringView text)
{
    TextBytes& bytes = m_batch.text;
    const std::size_t at = bytes.size();
    const auto n = static_cast<std::size_t>(text.size());
    if (n == 0) {
        m_batch.values.push_back({ Field::Text, 0, { .offset = at } });
        return;
    }
    const char16_t* p = text.utf16();
    // Almost every answer is ASCII: its UTF-8 is its code units as they are,
    // narrowed and checked in one pass without a branch for each (which the
    // compiler does several at a time).
    char* out = bytes.Extend(n);
    char16_t wide = 0;
    for (std::size_t i = 0; i < n; ++i) {
        wide |= p[i];
        out[i] = static_cast<char>(p[i]);
    }
    if (wide >= 0x80) {
        bytes.Truncate(at);
        const QByteArray utf8 = text.toUtf8();
        bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    m_batch.values.push_back(
        { Field::Text, static_cast<std::uint32_t>(bytes.size() - at), { .offset = at } });
}

namespace packed {

namespace {

char* Room(QByteArray& out, qsizetype n)
{
    const qsizetype at = out.size();
    out.resize(at + n);
    return out.data() + at;
}

void Eight(QByteArray& out, Tag tag, const void* p)
{
    char* d = Room(out, 9);
    d[0] = tag;
    std::memcpy(d + 1, p, 8);
}

} // namespace

void Null(QByteArray& out)
{
    out.append(static_cast<char>(kNull));
}

void Int(QByteArray& out, std::int64_t n)
{
    Eight(out, kInteger, &n);
}

void Real(QByteArray& out, double d)
{
    Eight(out, kReal, &d);
}

void Utf8(QByteArray& out, std::string_view text)
{
    const auto n = static_cast<std::uint32_t>(text.size());
    char* d = Room(out, 5 + static_cast<qsizetype>(n));
    d[0] = kText;
    std::memcpy(d + 1, &n, 4);
    if (n != 0)
        std::memcpy(d + 5, text.data(), n);
}

void Text(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    const auto n = static_cast<std::size_t>(text.size());
    // ASCII narrowed in one pass, as Rows::Text does; anything else through Qt.
    char* d = Room(out, 5 + static_cast<qsizetype>(n));
    const char16_t* p = text.utf16();
    char16_t wide = 0;
    for (std::size_t i = 0; i < n; ++i) {
        wide |= p[i];
        d[5 + i] = static_cast<char>(p[i]);
    }
    if (wide < 0x80) {
        const auto n32 = static_cast<std::uint32_t>(n);
        d[0] = kText;
        std::memcpy(d + 1, &n32, 4);
        return;
    }
    out.resize(at);
    const QByteArray utf8 = text.toUtf8();
    Utf8(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace packed

bool Writer::Rows::AddPacked(const char* p, std::size_t n)
{
    if (m_pPages)
        return AddPackedWhole(p, n);
    const char* const end = p + n;
    int nInRow = 0;
    while (p < end) {
        const char tag = *p++;
        const auto left = static_cast<std::size_t>(end - p);
        switch (tag) {
        case packed::kNull:
            Null();
            break;
        case packed::kInteger:
        case packed::kReal: {
            if (left < 8)
                return BadPacked();
            Value value { tag == packed::kReal ? Field::Real : Field::Integer, 0, {} };
            std::memcpy(&value.integer, p, 8);
            m_batch.values.push_back(value);
            p += 8;
            break;
        }
        case packed::kText: {
            std::uint32_t nText = 0;
            if (left < 4)
                return BadPacked();
            std::memcpy(&nText, p, 4);
            if (left - 4 < nText)
                return BadPacked();
            Ascii(std::string_view(p + 4, nText));
            p += 4 + nText;
            break;
        }
        default:
            return BadPacked();
        }
        if (++nInRow == m_nColumns) {
            nInRow = 0;
            if (!EndRow())
                return false;
        }
    }
    return nInRow == 0 || BadPacked();
}

bool Writer::Rows::AddPackedWhole(const char* p, std::size_t n)
{
    // The bytes are only checked here, and the rows they make counted: the
    // inserting thread reads the values from them, so this thread copies them
    // once, whole, instead of value by value. A kind's fixed bytes from a table
    // and a text's length added without a branch keep the check to a few
    // instructions a value.
    static constexpr auto kFixed = [] {
        std::array<unsigned char, 256> fixed {};
        fixed[static_cast<unsigned char>(packed::kNull)] = 1;
        fixed[static_cast<unsigned char>(packed::kInteger)] = 9;
        fixed[static_cast<unsigned char>(packed::kReal)] = 9;
        fixed[static_cast<unsigned char>(packed::kText)] = 5;
        return fixed;
    }();
    std::size_t nValues = 0;
    std::size_t at = 0;
    while (at < n) {
        const auto tag = static_cast<unsigned char>(p[at]);
        const std::size_t fixed = kFixed[tag];
        const std::size_t left = n - at;
        if (fixed == 0 || left < fixed)
            return BadPacked();
        std::uint32_t nText = 0;
        if (tag == static_cast<unsigned char>(packed::kText))
            std::memcpy(&nText, p + at + 1, 4);
        const std::size_t step = fixed + nText;
        if (step > left)
            return BadPacked();
        at += step;
        ++nValues;
    }
    const std::size_t nColumns = static_cast<std::size_t>(m_nColumns);
    if (nValues % nColumns != 0)
        return BadPacked();
    // Rows given value by value before these go in first.
    if (!m_batch.values.empty()) {
        const std::size_t nGiven = m_batch.values.size();
        if (nGiven != static_cast<std::size_t>(m_nRows - m_nPackedRows) * nColumns) {
            m_writer.m_error = QStringLiteral("a row of %1 values for the %2 columns of %3")
                                   .arg(nGiven % nColumns)
                                   .arg(m_nColumns)
                                   .arg(m_table);
            return false;
        }
        if (!HandOn())
            return false;
    }
    m_batch.text.append(p, n);
    m_batch.nPacked += n;
    const auto nRows = static_cast<int>(nValues / nColumns);
    m_nRows += nRows;
    m_nPackedRows += nRows;
    return m_nRows < m_nRowsPerBatch || HandOn();
}

bool Writer::Rows::BadPacked()
{
    m_writer.m_error = QStringLiteral("packed rows of %1 that end inside a value or a row").arg(m_table);
    return false;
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
    const auto nGiven = static_cast<std::size_t>(m_nRows - m_nPackedRows);
    if (nValues != nGiven * nColumns) {
        m_writer.m_error = QStringLiteral("a row of %1 values for the %2 columns of %3")
                               .arg(nValues - (nGiven - 1) * nColumns)
                               .arg(m_nColumns)
                               .arg(m_table);
        return false;
    }
    return m_nRows < m_nRowsPerBatch || HandOn();
}

bool Writer::Rows::HandOn()
{
    const std::size_t nColumns = static_cast<std::size_t>(m_nColumns);
    if (m_pPages ? !m_writer.Seal() : m_writer.Sealed("a table's rows"))
        return false;
    m_nRows = 0;
    m_nPackedRows = 0;
    m_batch.statement = m_pFull;
    m_batch.pages = m_pPages;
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
    if (m_pPages) {
        QString why;
        m_batch.pages = m_pPages;
        const bool ok = m_writer.Seal() && m_writer.AppendBatch(m_batch, &why);
        m_batch.Clear();
        m_nRows = 0;
        m_nPackedRows = 0;
        if (!why.isEmpty())
            m_writer.m_error = why;
        return ok;
    }
    if (m_writer.Sealed("a table's rows"))
        return false;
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
    m_batch.Clear();
    m_nRows = 0;
    if (!ok)
        m_writer.m_error = why;
    return ok;
}

} // namespace platform::dao
