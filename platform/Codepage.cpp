// Code-page conversion over glibc iconv, with Windows' treatment of undefined bytes.
#include "platform/Codepage.h"

#include <QLoggingCategory>

#include <array>
#include <iconv.h>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcCodepage, "vek.platform.codepage")

namespace platform::codepage {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsSingleByte(int cp)
{
    return cp == 874 || (cp >= 1250 && cp <= 1258);
}

bool IsMultiByte(int cp)
{
    return cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361;
}

// Unsupported numbers, and CP_ACP, convert as 1252 (see the header).
int Resolve(int cp)
{
    if (IsSingleByte(cp) || IsMultiByte(cp) || cp == kUtf8)
        return cp;
    return 1252;
}

// glibc's names. CP1361 is glibc's alias of JOHAB; JOHAB is the older name.
const char* IconvName(int cp)
{
    switch (cp) {
    case 874:
        return "CP874";
    case 932:
        return "CP932";
    case 936:
        return "CP936";
    case 949:
        return "CP949";
    case 950:
        return "CP950";
    case 1361:
        return "JOHAB";
    case 1250:
        return "CP1250";
    case 1251:
        return "CP1251";
    case 1252:
        return "CP1252";
    case 1253:
        return "CP1253";
    case 1254:
        return "CP1254";
    case 1255:
        return "CP1255";
    case 1256:
        return "CP1256";
    case 1257:
        return "CP1257";
    case 1258:
        return "CP1258";
    default:
        return nullptr;
    }
}

// One conversion descriptor; iconv_t keeps state, so each thread has its own.
class Converter
{
public:
    Converter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
        if (!Valid())
            qCWarning(lcCodepage, "iconv has no conversion from %s to %s", from, to);
    }
    ~Converter()
    {
        if (Valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_cd; }
    void Reset() { iconv(m_cd, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_cd;
};

// The converter from UTF-16 into a page for this thread.
Converter* EncoderOf(int cp)
{
    thread_local std::map<int, std::unique_ptr<Converter>> converters;
    auto& slot = converters[cp];
    if (!slot)
        slot = std::make_unique<Converter>(IconvName(cp), "UTF-16LE");
    return slot->Valid() ? slot.get() : nullptr;
}

// The one UTF-16 unit that `n` bytes make on their own; 0 when they make no
// character, or more or less than one unit, or leave bytes over.
char16_t DecodeAlone(Converter& conv, const char* bytes, std::size_t n)
{
    char* inPtr = const_cast<char*>(bytes);
    std::size_t inLeft = n;
    char out[8];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    conv.Reset();
    if (iconv(conv.Handle(), &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)
        || inLeft != 0)
        return 0;
    // CP1255 and CP1258 hold a base letter back in case a combining mark follows.
    if (iconv(conv.Handle(), nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
        return 0;
    if (outPtr - out != 2)
        return 0;
    return static_cast<char16_t>(
        static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
}

// A single-byte page as a table, both ways. The tables are read byte by byte
// so that glibc's composing of CP1255/CP1258 marks never applies: Windows
// converts these pages one byte to one character.
struct SingleByteTable
{
    std::array<char16_t, 256> toUnicode {};
    std::unordered_map<char16_t, char> fromUnicode;
};

SingleByteTable BuildTable(int cp)
{
    SingleByteTable table;
    Converter conv("UTF-16LE", IconvName(cp));
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        char16_t c = conv.Valid() ? DecodeAlone(conv, &byte, 1) : char16_t(0);
        if (b == 0)
            c = 0;
        else if (c == 0 && b < 0x80)
            c = static_cast<char16_t>(b); // every page here is ASCII below 0x80
        else if (c == 0 && b < 0xA0)
            c = static_cast<char16_t>(b); // Windows: an undefined byte is the C1 control of its value
        else if (c == 0)
            c = kReplacement; // Windows has private-use characters for some; none means anything
        table.toUnicode[static_cast<std::size_t>(b)] = c;
        if (c != kReplacement)
            table.fromUnicode.emplace(c, static_cast<char>(b));
    }
    return table;
}

const SingleByteTable& TableOf(int cp)
{
    static const std::array<SingleByteTable, 10> tables = [] {
        std::array<SingleByteTable, 10> t;
        for (int i = 0; i < 9; ++i)
            t[static_cast<std::size_t>(i)] = BuildTable(1250 + i);
        t[9] = BuildTable(874);
        return t;
    }();
    return cp == 874 ? tables[9] : tables[static_cast<std::size_t>(cp - 1250)];
}

QString SingleByteToUnicode(const QByteArray& bytes, int cp)
{
    const auto& table = TableOf(cp).toUnicode;
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        dst[i] = QChar(table[static_cast<unsigned char>(bytes[i])]);
    return out;
}

// Appends the bytes of a character absent from the page as its canonical
// decomposition, when the page holds the parts: Vietnamese (1258) and Hebrew
// (1255) keep tone marks and points as separate bytes.
bool AppendDecomposed(const SingleByteTable& table, const QString& ch, QByteArray& out)
{
    const QString d = ch.normalized(QString::NormalizationForm_D);
    if (d == ch)
        return false;
    // The longest leading part that composes into one character of the page,
    // then each remaining mark on its own. At least one mark stands apart: a
    // character whose whole decomposition is another character (the Kelvin
    // sign, Greek letters with oxia) is not in the page and becomes '?'.
    for (qsizetype k = d.size() - 1; k >= 1; --k) {
        const QString head = d.left(k).normalized(QString::NormalizationForm_C);
        if (head.size() != 1)
            continue;
        auto it = table.fromUnicode.find(head.at(0).unicode());
        if (it == table.fromUnicode.end())
            continue;
        QByteArray bytes(1, it->second);
        bool complete = true;
        for (qsizetype j = k; j < d.size() && complete; ++j) {
            auto mark = table.fromUnicode.find(d.at(j).unicode());
            complete = mark != table.fromUnicode.end();
            if (complete)
                bytes.append(mark->second);
        }
        if (complete) {
            out.append(bytes);
            return true;
        }
    }
    return false;
}

QByteArray SingleByteFromUnicode(const QString& text, int cp, bool& lossless)
{
    const auto& table = TableOf(cp);
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        auto it = table.fromUnicode.find(u);
        if (it != table.fromUnicode.end()) {
            out.append(it->second);
            continue;
        }
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (!pair && AppendDecomposed(table, text.mid(i, 1), out))
            continue;
        out.append('?');
        lossless = false;
        if (pair)
            ++i;
    }
    return out;
}

// Lead bytes of the double-byte pages, as Windows' CPINFO gives them.
bool IsLeadByte(int cp, unsigned char b)
{
    switch (cp) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 1361:
        return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
    default:
        return b >= 0x81 && b <= 0xFE;
    }
}

// A double-byte page as tables: what each lone byte and each lead-trail pair
// decodes to (0 where nothing), built once from glibc and corrected where
// glibc and Windows part:
// - 932: Windows maps the lone bytes 0x80 (U+0080), 0xA0 and 0xFD-0xFF
//   (U+F8F0-U+F8F3), which glibc rejects; they then round-trip.
// - 1361: Windows reads 0x5C as the backslash, glibc as the won sign.
// - 0xA2E8 in 949 and 0xD9E8 in 1361 are a 2002 addition (U+327E) that
//   Windows' tables predate; glibc reads the 1361 one and swallows the 949 one.
struct DoubleByteTable
{
    std::array<char16_t, 256> single {};
    std::vector<char16_t> pairs = std::vector<char16_t>(65536); // lead << 8 | trail
};

DoubleByteTable BuildDoubleByteTable(int cp)
{
    DoubleByteTable table;
    Converter conv("UTF-16LE", IconvName(cp));
    if (!conv.Valid())
        return table;
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        if (b < 0x80)
            table.single[static_cast<std::size_t>(b)] = static_cast<char16_t>(b);
        else if (!IsLeadByte(cp, static_cast<unsigned char>(b)))
            table.single[static_cast<std::size_t>(b)] = DecodeAlone(conv, &byte, 1);
        if (!IsLeadByte(cp, static_cast<unsigned char>(b)))
            continue;
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = { byte, static_cast<char>(t) };
            table.pairs[static_cast<std::size_t>(b << 8 | t)] = DecodeAlone(conv, pair, 2);
        }
    }
    if (cp == 932) {
        table.single[0x80] = 0x0080;
        table.single[0xA0] = 0xF8F0;
        table.single[0xFD] = 0xF8F1;
        table.single[0xFE] = 0xF8F2;
        table.single[0xFF] = 0xF8F3;
    }
    if (cp == 1361) {
        table.single[0x5C] = 0x005C;
        table.pairs[0xD9E8] = 0;
    }
    return table;
}

// Each table is built on first use of its page (some 65,000 glibc calls).
const DoubleByteTable& DoubleByteTableOf(int cp)
{
    switch (cp) {
    case 932: {
        static const DoubleByteTable t = BuildDoubleByteTable(932);
        return t;
    }
    case 936: {
        static const DoubleByteTable t = BuildDoubleByteTable(936);
        return t;
    }
    case 949: {
        static const DoubleByteTable t = BuildDoubleByteTable(949);
        return t;
    }
    case 950: {
        static const DoubleByteTable t = BuildDoubleByteTable(950);
        return t;
    }
    default: {
        static const DoubleByteTable t = BuildDoubleByteTable(1361);
        return t;
    }
    }
}

QString MultiByteToUnicode(const QByteArray& bytes, int cp)
{
    const DoubleByteTable& table = DoubleByteTableOf(cp);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (IsLeadByte(cp, b) && i + 1 < n) {
            if (const char16_t c = table.pairs[static_cast<std::size_t>(b << 8 | p[i + 1])]) {
                out.append(QChar(c));
                i += 2;
                continue;
            }
            // A bad pair whose second byte cannot be ASCII is one bad character
            // of two bytes, each U+FFFD. (932 only ever drops the lead byte, as
            // its lone trail bytes may be half-width katakana.)
            if (cp != 932 && p[i + 1] >= 0x80) {
                out.append(QChar(kReplacement));
                out.append(QChar(kReplacement));
                i += 2;
                continue;
            }
        }
        // A lone byte, a lead byte cut off by the end, or a lead byte before an
        // ASCII byte: that byte alone, U+FFFD when it means nothing, and the
        // next byte starts afresh, so no ASCII character is ever swallowed.
        const char16_t c = IsLeadByte(cp, b) ? char16_t(0) : table.single[b];
        out.append(QChar(c != 0 || b == 0 ? c : kReplacement));
        ++i;
    }
    return out;
}

// The bytes of one BMP character when the page holds it; empty otherwise. glibc also writes some characters
// that the page only approximates (U+00A5 as 0x5C in 932), as Windows' best fit does; a character is written
// only when its bytes read back as it.
QByteArray EncodeOne(int cp, Converter* conv, const DoubleByteTable& table, char16_t unit)
{
    if (unit < 0x80 && table.single[unit] == unit)
        return QByteArray(1, static_cast<char>(unit));
    const auto readsBack = [&](const QByteArray& b) {
        const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
        if (b.size() == 1)
            return !IsLeadByte(cp, p[0]) && table.single[p[0]] == unit;
        return b.size() == 2 && IsLeadByte(cp, p[0])
            && table.pairs[static_cast<std::size_t>(p[0] << 8 | p[1])] == unit;
    };
    if (conv) {
        char in[2];
        le::Put16(in, 0, unit);
        char* inPtr = in;
        std::size_t inLeft = sizeof in;
        char out[8];
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        conv->Reset();
        if (iconv(conv->Handle(), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) {
            const QByteArray bytes(out, outPtr - out);
            if (readsBack(bytes))
                return bytes;
        }
    }
    // What the tables add to glibc (the 932 single bytes).
    for (int b = 0x80; b < 256; ++b)
        if (!IsLeadByte(cp, static_cast<unsigned char>(b))
            && table.single[static_cast<std::size_t>(b)] == unit)
            return QByteArray(1, static_cast<char>(b));
    return {};
}

QByteArray MultiByteFromUnicode(const QString& text, int cp, bool& lossless)
{
    const DoubleByteTable& table = DoubleByteTableOf(cp);
    Converter* conv = EncoderOf(cp);
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    QByteArray out;
    out.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i) {
        const bool pair
            = QChar::isHighSurrogate(units[i]) && i + 1 < n && QChar::isLowSurrogate(units[i + 1]);
        // No page here holds a character beyond the BMP, nor a lone surrogate.
        const QByteArray bytes
            = QChar::isSurrogate(units[i]) ? QByteArray() : EncodeOne(cp, conv, table, units[i]);
        if (bytes.isEmpty()) {
            out.append('?');
            lossless = false;
        } else {
            out.append(bytes);
        }
        if (pair)
            ++i;
    }
    return out;
}

bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

struct CharSetRow
{
    int charSet;
    int codePage;
};

constexpr CharSetRow kCharSets[] = {
    { 0, 1252 }, // ANSI_CHARSET
    { 128, 932 }, // SHIFTJIS_CHARSET
    { 129, 949 }, // HANGUL_CHARSET
    { 130, 1361 }, // JOHAB_CHARSET
    { 134, 936 }, // GB2312_CHARSET
    { 136, 950 }, // CHINESEBIG5_CHARSET
    { 161, 1253 }, // GREEK_CHARSET
    { 162, 1254 }, // TURKISH_CHARSET
    { 163, 1258 }, // VIETNAMESE_CHARSET
    { 177, 1255 }, // HEBREW_CHARSET
    { 178, 1256 }, // ARABIC_CHARSET
    { 186, 1257 }, // BALTIC_CHARSET
    { 204, 1251 }, // RUSSIAN_CHARSET
    { 222, 874 }, // THAI_CHARSET
    { 238, 1250 }, // EASTEUROPE_CHARSET
};

} // namespace

bool IsSupported(int codePage)
{
    return codePage == kAcp || Resolve(codePage) == codePage;
}

QString ToUnicode(const QByteArray& bytes, int codePage)
{
    const int cp = Resolve(codePage);
    if (bytes.isEmpty())
        return QString();
    if (cp == kUtf8)
        return QString::fromUtf8(bytes);
    if (IsMultiByte(cp))
        return MultiByteToUnicode(bytes, cp);
    return SingleByteToUnicode(bytes, cp);
}

QByteArray FromUnicode(const QString& text, int codePage, bool* lossless)
{
    const int cp = Resolve(codePage);
    bool exact = true;
    QByteArray out;
    if (text.isEmpty()) {
    } else if (cp == kUtf8) {
        exact = !HasLoneSurrogate(text);
        out = text.toUtf8();
    } else if (IsMultiByte(cp)) {
        out = MultiByteFromUnicode(text, cp, exact);
    } else {
        out = SingleByteFromUnicode(text, cp, exact);
    }
    if (lossless)
        *lossless = exact;
    return out;
}

int CodePageOfCharSet(int charSet)
{
    for (const auto& row : kCharSets)
        if (row.charSet == charSet)
            return row.codePage;
    return 1252;
}

int CharSetOfCodePage(int codePage)
{
    for (const auto& row : kCharSets)
        if (row.codePage == codePage)
            return row.charSet;
    return -1;
}

int MaxCharSize(int codePage)
{
    const int cp = Resolve(codePage);
    if (cp == kUtf8)
        return 4;
    return IsMultiByte(cp) ? 2 : 1;
}

} // namespace platform::codepage
