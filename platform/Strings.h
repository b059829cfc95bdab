// String tables by numeric id, and the formatter for their printf and numbered placeholders.
#pragma once

#include <QList>
#include <QString>

#include <concepts>
#include <cstdint>
#include <span>
#include <type_traits>

namespace platform {

// One row of a string table, written in a deliverable's source as a C++ array.
struct StringEntry
{
    std::uint32_t id;
    const char* text; // UTF-8
};

// The string tables of the process: one per deliverable ("mur", "VekPrevSI", ...)
// and a shared one that every lookup falls back to. A preview library loaded into
// the designer keeps its own texts under its own name, as a resource-only module would.
class Strings
{
public:
    // Adds `entries` to the table of `deliverable` (an empty name is the shared
    // table). An id given again replaces the earlier text.
    static void Register(const QString& deliverable, std::span<const StringEntry> entries);
    static void RegisterShared(std::span<const StringEntry> entries) { Register(QString(), entries); }

    // The text of `id` from the deliverable's table, else from the shared one; empty when neither has it.
    static QString Get(const QString& deliverable, std::uint32_t id);
    // The same for the deliverable this process runs as.
    static QString Get(std::uint32_t id);
    static void SetDefaultDeliverable(const QString& deliverable);

    // Forgets every table; for tests.
    static void Clear();
};

// One argument of FormatMessage: a whole number (keeping whether it was signed),
// a floating-point number or a text.
class FormatArg
{
public:
    enum class Kind { Integer, Real, Text };

    template <std::integral T>
    FormatArg(T v)
        : m_kind(Kind::Integer)
        , m_bits(std::is_signed_v<T> ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                                     : static_cast<std::uint64_t>(v))
        , m_signed(std::is_signed_v<T>)
    {
    }
    FormatArg(double v)
        : m_kind(Kind::Real)
        , m_real(v)
    {
    }
    FormatArg(QChar c)
        : m_kind(Kind::Integer)
        , m_bits(c.unicode())
    {
    }
    FormatArg(const QString& s)
        : m_kind(Kind::Text)
        , m_text(s)
    {
    }
    FormatArg(const char* utf8)
        : m_kind(Kind::Text)
        , m_text(QString::fromUtf8(utf8))
    {
    }

    Kind kind() const { return m_kind; }
    // The two's-complement bits of a whole number, sign-extended to 64.
    std::uint64_t bits() const { return m_bits; }
    bool isSigned() const { return m_signed; }
    double real() const { return m_real; }
    const QString& text() const { return m_text; }

private:
    Kind m_kind;
    std::uint64_t m_bits = 0;
    bool m_signed = false;
    double m_real = 0;
    QString m_text;
};

// Fills the placeholders of a message:
// - printf ones take the arguments in turn: %d %i %u %x %X %c %s %S %f %e %g with
//   the flags "-+#0", a width, a precision and the sizes h, hh, l, ll, I32, I64
//   (l is 32 bits, as the texts were written for); %% is a percent sign;
// - numbered ones name an argument from 1: %1 .. %9 as text, and %1!d!, %2!04u!,
//   %3!s! with a printf spec between the marks.
// A digit after '%' followed by a conversion letter is a printf width ("%4u"),
// otherwise an argument number ("%4 items"). A placeholder whose argument is
// missing or of the wrong kind, or that is not understood, stays as it stands.
// The blank flag and %o are left out on purpose: "50% off" is prose, not a placeholder.
QString FormatMessage(const QString& format, const QList<FormatArg>& args = {});

} // namespace platform
