// The string tables of the process and the message formatter.
#include "platform/Strings.h"

#include <QHash>
#include <QReadWriteLock>

#include <cstdio>
#include <string>

namespace platform {

namespace {

using Table = QHash<std::uint32_t, QString>;

// Function-local so that a table registered during static start-up finds them built.
QReadWriteLock& Lock()
{
    static QReadWriteLock lock;
    return lock;
}

QHash<QString, Table>& Tables()
{
    static QHash<QString, Table> tables;
    return tables;
}

QString& DefaultDeliverable()
{
    static QString name;
    return name;
}

} // namespace

// Creates the deliverable's table on its first registration; a null text is stored as an empty
// string, and QHash::insert replaces the text of an id given again.
void Strings::Register(const QString& deliverable, std::span<const StringEntry> entries)
{
    QWriteLocker lock(&Lock());
    Table& table = Tables()[deliverable];
    for (const StringEntry& e : entries)
        table.insert(e.id, QString::fromUtf8(e.text ? e.text : ""));
}

QString Strings::Get(const QString& deliverable, std::uint32_t id)
{
    QReadLocker lock(&Lock());
    const auto& tables = Tables();
    // An empty name skips the deliverable's own lookup and goes straight to the shared table,
    // which is itself stored under the empty name.
    if (!deliverable.isEmpty()) {
        const auto own = tables.constFind(deliverable);
        if (own != tables.constEnd()) {
            const auto hit = own->constFind(id);
            if (hit != own->constEnd())
                return *hit;
        }
    }
    // QHash::value gives an empty QString for an id the shared table lacks, so a miss in both
    // tables yields an empty text.
    const auto shared = tables.constFind(QString());
    if (shared != tables.constEnd())
        return shared->value(id);
    return {};
}

QString Strings::Get(std::uint32_t id)
{
    // The default name is copied under the read lock and the lock is released before Get locks
    // again, because QReadWriteLock is not recursive and a second read lock held by the same
    // thread can deadlock once a writer is waiting.
    QString deliverable;
    {
        QReadLocker lock(&Lock());
        deliverable = DefaultDeliverable();
    }
    return Get(deliverable, id);
}

void Strings::SetDefaultDeliverable(const QString& deliverable)
{
    QWriteLocker lock(&Lock());
    DefaultDeliverable() = deliverable;
}

void Strings::Clear()
{
    QWriteLocker lock(&Lock());
    Tables().clear();
    DefaultDeliverable().clear();
}

namespace {

// Widths and precisions beyond this are not taken as placeholders: a damaged text
// must not make the formatter fill gigabytes.
constexpr int kMaxWidth = 1024;

// A width or precision of -1 means none was given, bits stays 32 when no size letter appears, and
// conv is 0 until a conversion letter is read.
struct Spec
{
    std::string flags;
    int width = -1;
    int precision = -1;
    int bits = 32;
    char conv = 0;
};

// Reads decimal digits at pos and reports whether there was at least one: for "12x" pos moves on
// by two and out is 12, while "1025" fails at its fourth digit because the value passes kMaxWidth.
bool ReadCount(QStringView text, qsizetype& pos, int& out)
{
    const qsizetype start = pos;
    int value = 0;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        value = value * 10 + (text[pos].unicode() - '0');
        if (value > kMaxWidth)
            return false;
        ++pos;
    }
    out = value;
    return pos > start;
}

// Reads a printf spec after its '%'; `end` is the position after the conversion letter.
bool ParseSpec(QStringView text, qsizetype pos, Spec& spec, qsizetype& end)
{
    const auto at = [&](qsizetype i) -> char16_t { return i < text.size() ? text[i].unicode() : 0; };
    while (at(pos) == '-' || at(pos) == '+' || at(pos) == '#' || at(pos) == '0') {
        spec.flags += static_cast<char>(at(pos));
        ++pos;
    }
    // A width can only start with 1 to 9, because a leading '0' was already taken as a flag by the
    // loop above.
    if (at(pos) >= '1' && at(pos) <= '9' && !ReadCount(text, pos, spec.width))
        return false;
    if (at(pos) == '.') {
        ++pos;
        // A bare '.' with no digits, as in "%.f", means precision 0, as in C.
        if (!ReadCount(text, pos, spec.precision))
            spec.precision = 0;
        if (spec.precision > kMaxWidth)
            return false;
    }
    // The two-letter sizes are tested before their one-letter prefixes; otherwise "hh" would be
    // read as h followed by the conversion letter h.
    if (at(pos) == 'h' && at(pos + 1) == 'h') {
        spec.bits = 8;
        pos += 2;
    } else if (at(pos) == 'h') {
        spec.bits = 16;
        pos += 1;
    } else if (at(pos) == 'l' && at(pos + 1) == 'l') {
        spec.bits = 64;
        pos += 2;
    } else if (at(pos) == 'l') {
        spec.bits = 32;
        pos += 1;
    } else if (at(pos) == 'I' && at(pos + 1) == '6' && at(pos + 2) == '4') {
        spec.bits = 64;
        pos += 3;
    } else if (at(pos) == 'I' && at(pos + 1) == '3' && at(pos + 2) == '2') {
        spec.bits = 32;
        pos += 3;
    }
    // Any other letter, including 'o' or a blank, fails the parse, so the caller leaves the text
    // as it stands.
    switch (at(pos)) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'c':
    case 's':
    case 'S':
    case 'f':
    case 'e':
    case 'g':
        spec.conv = static_cast<char>(at(pos));
        end = pos + 1;
        return true;
    default:
        return false;
    }
}

std::uint64_t Mask(int bits)
{
    // Shifting a 64-bit one by 64 is undefined, so 64 bits takes the all-ones mask directly; for
    // 16 bits the mask is 0xFFFF.
    return bits >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// The argument's bits read as a signed number of the placeholder's size.
std::int64_t AsSigned(std::uint64_t bits, int width)
{
    std::uint64_t v = bits & Mask(width);
    // Sign-extends from the placeholder's top bit: bits 0xFF at width 8 give -1, while at width 16
    // they stay 255.
    if (width < 64 && (v >> (width - 1)) & 1)
        v |= ~Mask(width);
    return static_cast<std::int64_t>(v);
}

// Runs the C library on a spec we built from checked parts only.
template <typename T> QString CFormat(const Spec& spec, const char* size, T value)
{
    // The value is always passed as long long, unsigned long long or double, matching the "ll" or
    // empty size the callers give, whatever size letter the message itself used.
    std::string fmt = "%";
    for (char f : spec.flags)
        // C leaves '#' undefined for the decimal conversions; keep it to the ones that define it.
        if (f != '#' || spec.conv == 'x' || spec.conv == 'X' || spec.conv == 'f' || spec.conv == 'e'
            || spec.conv == 'g')
            fmt += f;
    if (spec.width >= 0)
        fmt += std::to_string(spec.width);
    if (spec.precision >= 0) {
        // Appended piece by piece: GCC 12 misreads "." + string as an overlapping copy (-Wrestrict).
        fmt += '.';
        fmt += std::to_string(spec.precision);
    }
    fmt += size;
    fmt += spec.conv;
    // The first call only measures: n characters, then a buffer of n+1 for the terminating zero,
    // which the resize drops again.
    const int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
    if (n < 0)
        return {};
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(buf.data(), buf.size(), fmt.c_str(), value);
    buf.resize(static_cast<size_t>(n));
    return QString::fromLatin1(buf.data(), n);
}

QString Pad(QString text, const Spec& spec)
{
    // %c and %s are padded here with blanks, right-aligned unless the '-' flag is present; the '0'
    // flag has no effect on them.
    if (spec.width > text.size()) {
        const QString fill(spec.width - text.size(), QLatin1Char(' '));
        text = spec.flags.find('-') != std::string::npos ? text + fill : fill + text;
    }
    return text;
}

QString PlainText(const FormatArg& arg)
{
    switch (arg.kind()) {
    case FormatArg::Kind::Integer:
        return arg.isSigned() ? QString::number(static_cast<qint64>(arg.bits()))
                              : QString::number(arg.bits());
    case FormatArg::Kind::Real:
        return QString::number(arg.real());
    case FormatArg::Kind::Text:
        break;
    }
    return arg.text();
}

bool Render(const Spec& spec, const FormatArg& arg, QString& out)
{
    const bool integer = arg.kind() == FormatArg::Kind::Integer;
    switch (spec.conv) {
    case 'd':
    case 'i':
        if (!integer)
            return false;
        // The argument is cut to the placeholder's size first: 255 under "%hhd" prints -1.
        out = CFormat(spec, "ll", static_cast<long long>(AsSigned(arg.bits(), spec.bits)));
        return true;
    case 'u':
    case 'x':
    case 'X':
        if (!integer)
            return false;
        // Masking gives the unsigned reading at the placeholder's size: -1 under "%hx" prints
        // ffff.
        out = CFormat(spec, "ll", static_cast<unsigned long long>(arg.bits() & Mask(spec.bits)));
        return true;
    case 'c': {
        if (!integer)
            return false;
        const auto code = static_cast<char32_t>(arg.bits() & 0xFFFFFFFFu);
        // Values above U+10FFFF and lone surrogate values are refused, so such a placeholder stays
        // in the text.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        out = Pad(QString::fromUcs4(&code, 1), spec);
        return true;
    }
    case 's':
    case 'S': {
        QString text = PlainText(arg);
        // Precision limits the text in UTF-16 units, so it can split a surrogate pair.
        if (spec.precision >= 0 && text.size() > spec.precision)
            text.truncate(spec.precision);
        out = Pad(text, spec);
        return true;
    }
    case 'f':
    case 'e':
    case 'g': {
        // Whole numbers are accepted and converted to double, following their signedness; only
        // text is refused.
        if (arg.kind() == FormatArg::Kind::Text)
            return false;
        const double v = integer
            ? (arg.isSigned() ? static_cast<double>(static_cast<std::int64_t>(arg.bits()))
                              : static_cast<double>(arg.bits()))
            : arg.real();
        out = CFormat(spec, "", v);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

QString FormatMessage(const QString& format, const QList<FormatArg>& args)
{
    QString out;
    out.reserve(format.size());
    const qsizetype n = format.size();
    qsizetype next = 0; // the printf placeholders take the arguments in turn
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        // A '%' at the very end, or before any ordinary character, is copied as it stands.
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar d = format[i + 1];
        if (d == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        const bool numbered = d >= QLatin1Char('1') && d <= QLatin1Char('9');
        const qsizetype index = numbered ? d.unicode() - '1' : -1;

        // For "%2!04u!", close is the second '!', ParseSpec reads flag 0, width 4 and conversion
        // u, and its end must land exactly on close, or the text falls through to the other
        // readings.
        if (numbered && i + 2 < n && format[i + 2] == QLatin1Char('!')) {
            const qsizetype close = format.indexOf(QLatin1Char('!'), i + 3);
            Spec spec;
            qsizetype end = 0;
            if (close > i + 3 && ParseSpec(format, i + 3, spec, end) && end == close) {
                QString text;
                // A missing argument or one of the wrong kind leaves the whole placeholder, both
                // marks included, in the output.
                if (index < args.size() && Render(spec, args[index], text))
                    out += text;
                else
                    out += QStringView(format).mid(i, close + 1 - i);
                i = close + 1;
                continue;
            }
        }

        Spec spec;
        qsizetype end = 0;
        // The printf reading is tried before the numbered one, so "%4u" is a width of 4 and not
        // argument 4.
        if (ParseSpec(format, i + 1, spec, end)) {
            QString text;
            if (next < args.size() && Render(spec, args[next], text))
                out += text;
            else
                out += QStringView(format).mid(i, end - i);
            // The turn advances whenever an argument exists, even if it failed to render, so later
            // printf placeholders still take the arguments in order.
            if (next < args.size())
                ++next;
            i = end;
            continue;
        }

        // "%4 items" lands here: argument 4 is inserted as plain text, or "%4" stays when there is
        // no fourth argument.
        if (numbered) {
            if (index < args.size())
                out += PlainText(args[index]);
            else
                out += QStringView(format).mid(i, 2);
            i += 2;
            continue;
        }
        // Reached for "50% off": the blank after '%' is neither a flag nor a digit, so the percent
        // sign is kept as prose.
        out += c;
        ++i;
    }
    return out;
}

} // namespace platform
