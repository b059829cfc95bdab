// The LCID table and the locale services built on it.
#include "platform/Locale.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

namespace platform::locale {

namespace {

// GDI character sets of the ANSI code pages.
constexpr BYTE kAnsi = 0; // 1252, and locales without an ANSI code page
constexpr BYTE kShiftJis = 128; // 932
constexpr BYTE kHangul = 129; // 949
constexpr BYTE kGb2312 = 134; // 936
constexpr BYTE kBig5 = 136; // 950
constexpr BYTE kGreek = 161; // 1253
constexpr BYTE kTurkish = 162; // 1254
constexpr BYTE kVietnamese = 163; // 1258
constexpr BYTE kHebrew = 177; // 1255
constexpr BYTE kArabic = 178; // 1256
constexpr BYTE kBaltic = 186; // 1257
constexpr BYTE kRussian = 204; // 1251
constexpr BYTE kThai = 222; // 874
constexpr BYTE kEastEurope = 238; // 1250

// Short aliases of the DateOrder values, used in the dateOrder column of the table rows below.
constexpr int MDY = kMonthDayYear;
constexpr int DMY = kDayMonthYear;
constexpr int YMD = kYearMonthDay;

// Date order and separator are Windows 10's short-date settings of each locale.
// 0x040A is Spanish with the traditional sort; its tag carries the collation
// extension so that a QLocale for Spain maps back to the modern sort, 0x0C0A.
// 0x081A and 0x0C1A are Serbian of the former Serbia and Montenegro (CS); Qt
// has no such territory, so their QLocale is the one for Serbia.
constexpr LocaleInfo kTable[] = {
    { 0x0401, "ar-SA", "ARA", 1256, kArabic, DMY, "/" },
    { 0x0402, "bg-BG", "BGR", 1251, kRussian, DMY, "." },
    { 0x0403, "ca-ES", "CAT", 1252, kAnsi, DMY, "/" },
    { 0x0404, "zh-TW", "CHT", 950, kBig5, YMD, "/" },
    { 0x0405, "cs-CZ", "CSY", 1250, kEastEurope, DMY, "." },
    { 0x0406, "da-DK", "DAN", 1252, kAnsi, DMY, "-" },
    { 0x0407, "de-DE", "DEU", 1252, kAnsi, DMY, "." },
    { 0x0408, "el-GR", "ELL", 1253, kGreek, DMY, "/" },
    { 0x0409, "en-US", "ENU", 1252, kAnsi, MDY, "/" },
    { 0x040A, "es-ES-u-co-trad", "ESP", 1252, kAnsi, DMY, "/" },
    { 0x040B, "fi-FI", "FIN", 1252, kAnsi, DMY, "." },
    { 0x040C, "fr-FR", "FRA", 1252, kAnsi, DMY, "/" },
    { 0x040D, "he-IL", "HEB", 1255, kHebrew, DMY, "/" },
    { 0x040E, "hu-HU", "HUN", 1250, kEastEurope, YMD, ". " },
    { 0x040F, "is-IS", "ISL", 1252, kAnsi, DMY, "." },
    { 0x0410, "it-IT", "ITA", 1252, kAnsi, DMY, "/" },
    { 0x0411, "ja-JP", "JPN", 932, kShiftJis, YMD, "/" },
    { 0x0412, "ko-KR", "KOR", 949, kHangul, YMD, "-" },
    { 0x0413, "nl-NL", "NLD", 1252, kAnsi, DMY, "-" },
    { 0x0414, "nb-NO", "NOR", 1252, kAnsi, DMY, "." },
    { 0x0415, "pl-PL", "PLK", 1250, kEastEurope, DMY, "." },
    { 0x0416, "pt-BR", "PTB", 1252, kAnsi, DMY, "/" },
    { 0x0418, "ro-RO", "ROM", 1250, kEastEurope, DMY, "." },
    { 0x0419, "ru-RU", "RUS", 1251, kRussian, DMY, "." },
    { 0x041A, "hr-HR", "HRV", 1250, kEastEurope, DMY, "." },
    { 0x041B, "sk-SK", "SKY", 1250, kEastEurope, DMY, "." },
    { 0x041C, "sq-AL", "SQI", 1250, kEastEurope, DMY, "." },
    { 0x041D, "sv-SE", "SVE", 1252, kAnsi, YMD, "-" },
    { 0x041E, "th-TH", "THA", 874, kThai, DMY, "/" },
    { 0x041F, "tr-TR", "TRK", 1254, kTurkish, DMY, "." },
    { 0x0420, "ur-PK", "URD", 1256, kArabic, DMY, "/" },
    { 0x0421, "id-ID", "IND", 1252, kAnsi, DMY, "/" },
    { 0x0422, "uk-UA", "UKR", 1251, kRussian, DMY, "." },
    { 0x0423, "be-BY", "BEL", 1251, kRussian, DMY, "." },
    { 0x0424, "sl-SI", "SLV", 1250, kEastEurope, DMY, "." },
    { 0x0425, "et-EE", "ETI", 1257, kBaltic, DMY, "." },
    { 0x0426, "lv-LV", "LVI", 1257, kBaltic, DMY, "." },
    { 0x0427, "lt-LT", "LTH", 1257, kBaltic, YMD, "-" },
    { 0x0429, "fa-IR", "FAR", 1256, kArabic, YMD, "/" },
    { 0x042A, "vi-VN", "VIT", 1258, kVietnamese, DMY, "/" },
    { 0x042B, "hy-AM", "HYE", 0, kAnsi, DMY, "." },
    { 0x042D, "eu-ES", "EUQ", 1252, kAnsi, YMD, "/" },
    { 0x042F, "mk-MK", "MKI", 1251, kRussian, DMY, "." },
    { 0x0436, "af-ZA", "AFK", 1252, kAnsi, YMD, "/" },
    { 0x0437, "ka-GE", "KAT", 0, kAnsi, DMY, "." },
    { 0x0438, "fo-FO", "FOS", 1252, kAnsi, DMY, "." },
    { 0x0439, "hi-IN", "HIN", 0, kAnsi, DMY, "-" },
    { 0x043E, "ms-MY", "MSL", 1252, kAnsi, DMY, "/" },
    { 0x043F, "kk-KZ", "KKZ", 1251, kRussian, DMY, "." },
    { 0x0441, "sw-KE", "SWK", 1252, kAnsi, MDY, "/" },
    { 0x0445, "bn-IN", "BNG", 0, kAnsi, DMY, "-" },
    { 0x0446, "pa-IN", "PAN", 0, kAnsi, DMY, "-" },
    { 0x0447, "gu-IN", "GUJ", 0, kAnsi, DMY, "-" },
    { 0x0449, "ta-IN", "TAI", 0, kAnsi, DMY, "-" },
    { 0x044A, "te-IN", "TEL", 0, kAnsi, DMY, "-" },
    { 0x044B, "kn-IN", "KDI", 0, kAnsi, DMY, "-" },
    { 0x044C, "ml-IN", "MYM", 0, kAnsi, DMY, "-" },
    { 0x044E, "mr-IN", "MAR", 0, kAnsi, DMY, "-" },
    { 0x0452, "cy-GB", "CYM", 1252, kAnsi, DMY, "/" },
    { 0x0456, "gl-ES", "GLC", 1252, kAnsi, DMY, "/" },
    { 0x045E, "am-ET", "AMH", 0, kAnsi, DMY, "/" },
    { 0x0461, "ne-NP", "NEP", 0, kAnsi, MDY, "/" },
    { 0x0464, "fil-PH", "FPO", 1252, kAnsi, MDY, "/" },
    { 0x0477, "so-SO", "SOM", 1252, kAnsi, DMY, "/" },
    { 0x0801, "ar-IQ", "ARI", 1256, kArabic, DMY, "/" },
    { 0x0804, "zh-CN", "CHS", 936, kGb2312, YMD, "/" },
    { 0x0807, "de-CH", "DES", 1252, kAnsi, DMY, "." },
    { 0x0809, "en-GB", "ENG", 1252, kAnsi, DMY, "/" },
    { 0x080A, "es-MX", "ESM", 1252, kAnsi, DMY, "/" },
    { 0x080C, "fr-BE", "FRB", 1252, kAnsi, DMY, "/" },
    { 0x0810, "it-CH", "ITS", 1252, kAnsi, DMY, "." },
    { 0x0813, "nl-BE", "NLB", 1252, kAnsi, DMY, "/" },
    { 0x0814, "nn-NO", "NON", 1252, kAnsi, DMY, "." },
    { 0x0816, "pt-PT", "PTG", 1252, kAnsi, DMY, "/" },
    { 0x081A, "sr-Latn-CS", "SRL", 1250, kEastEurope, DMY, "." },
    { 0x081D, "sv-FI", "SVF", 1252, kAnsi, DMY, "." },
    { 0x0820, "ur-IN", "URI", 1256, kArabic, DMY, "-" },
    { 0x083E, "ms-BN", "MSB", 1252, kAnsi, DMY, "/" },
    { 0x0845, "bn-BD", "BNB", 0, kAnsi, DMY, "-" },
    { 0x0C01, "ar-EG", "ARE", 1256, kArabic, DMY, "/" },
    { 0x0C04, "zh-HK", "ZHH", 950, kBig5, DMY, "/" },
    { 0x0C07, "de-AT", "DEA", 1252, kAnsi, DMY, "." },
    { 0x0C09, "en-AU", "ENA", 1252, kAnsi, DMY, "/" },
    { 0x0C0A, "es-ES", "ESN", 1252, kAnsi, DMY, "/" },
    { 0x0C0C, "fr-CA", "FRC", 1252, kAnsi, YMD, "-" },
    { 0x0C1A, "sr-Cyrl-CS", "SRB", 1251, kRussian, DMY, "." },
    { 0x1001, "ar-LY", "ARL", 1256, kArabic, DMY, "/" },
    { 0x1004, "zh-SG", "ZHI", 936, kGb2312, DMY, "/" },
    { 0x1009, "en-CA", "ENC", 1252, kAnsi, YMD, "-" },
    { 0x100A, "es-GT", "ESG", 1252, kAnsi, DMY, "/" },
    { 0x100C, "fr-CH", "FRS", 1252, kAnsi, DMY, "." },
    { 0x101A, "hr-BA", "HRB", 1250, kEastEurope, DMY, "." },
    { 0x1401, "ar-DZ", "ARG", 1256, kArabic, DMY, "-" },
    { 0x1404, "zh-MO", "ZHM", 950, kBig5, DMY, "/" },
    { 0x1409, "en-NZ", "ENZ", 1252, kAnsi, DMY, "/" },
    { 0x140A, "es-CR", "ESC", 1252, kAnsi, DMY, "/" },
    { 0x140C, "fr-LU", "FRL", 1252, kAnsi, DMY, "/" },
    { 0x141A, "bs-Latn-BA", "BSB", 1250, kEastEurope, DMY, "." },
    { 0x1801, "ar-MA", "ARM", 1256, kArabic, DMY, "-" },
    { 0x1809, "en-IE", "ENI", 1252, kAnsi, DMY, "/" },
    { 0x180A, "es-PA", "ESA", 1252, kAnsi, MDY, "/" },
    { 0x1C01, "ar-TN", "ART", 1256, kArabic, DMY, "-" },
    { 0x1C09, "en-ZA", "ENS", 1252, kAnsi, YMD, "/" },
    { 0x1C0A, "es-DO", "ESD", 1252, kAnsi, DMY, "/" },
    { 0x2001, "ar-OM", "ARO", 1256, kArabic, DMY, "/" },
    { 0x2009, "en-JM", "ENJ", 1252, kAnsi, DMY, "/" },
    { 0x200A, "es-VE", "ESV", 1252, kAnsi, DMY, "/" },
    { 0x2401, "ar-YE", "ARY", 1256, kArabic, DMY, "/" },
    { 0x240A, "es-CO", "ESO", 1252, kAnsi, DMY, "/" },
    { 0x241A, "sr-Latn-RS", "SRM", 1250, kEastEurope, DMY, "." },
    { 0x2801, "ar-SY", "ARS", 1256, kArabic, DMY, "/" },
    { 0x280A, "es-PE", "ESR", 1252, kAnsi, DMY, "/" },
    { 0x281A, "sr-Cyrl-RS", "SRO", 1251, kRussian, DMY, "." },
    { 0x2C01, "ar-JO", "ARJ", 1256, kArabic, DMY, "/" },
    { 0x2C0A, "es-AR", "ESS", 1252, kAnsi, DMY, "/" },
    { 0x3001, "ar-LB", "ARB", 1256, kArabic, DMY, "/" },
    { 0x300A, "es-EC", "ESF", 1252, kAnsi, DMY, "/" },
    { 0x3401, "ar-KW", "ARK", 1256, kArabic, DMY, "/" },
    { 0x3409, "en-PH", "ENP", 1252, kAnsi, MDY, "/" },
    { 0x340A, "es-CL", "ESL", 1252, kAnsi, DMY, "-" },
    { 0x3801, "ar-AE", "ARU", 1256, kArabic, DMY, "/" },
    { 0x380A, "es-UY", "ESY", 1252, kAnsi, DMY, "/" },
    { 0x3C01, "ar-BH", "ARH", 1256, kArabic, DMY, "/" },
    { 0x3C0A, "es-PY", "ESZ", 1252, kAnsi, DMY, "/" },
    { 0x4001, "ar-QA", "ARQ", 1256, kArabic, DMY, "/" },
    { 0x4009, "en-IN", "ENN", 1252, kAnsi, DMY, "-" },
    { 0x400A, "es-BO", "ESB", 1252, kAnsi, DMY, "/" },
    { 0x4409, "en-MY", "ENM", 1252, kAnsi, DMY, "/" },
    { 0x440A, "es-SV", "ESE", 1252, kAnsi, DMY, "/" },
    { 0x4809, "en-SG", "ENE", 1252, kAnsi, DMY, "/" },
    { 0x480A, "es-HN", "ESH", 1252, kAnsi, DMY, "/" },
    { 0x4C0A, "es-NI", "ESI", 1252, kAnsi, DMY, "/" },
    { 0x500A, "es-PR", "ESU", 1252, kAnsi, DMY, "/" },
    { 0x540A, "es-US", "EST", 1252, kAnsi, MDY, "/" },
};

// True only when every LCID is strictly greater than the one before it, so a duplicate LCID fails
// as surely as a row out of order.
constexpr bool Ascending()
{
    for (std::size_t i = 1; i < std::size(kTable); ++i)
        if (kTable[i - 1].lcid >= kTable[i].lcid)
            return false;
    return true;
}
// Find uses std::lower_bound, which needs the rows sorted; a row added out of place or twice stops
// the build here instead of silently breaking lookups.
static_assert(Ascending(), "the LCID table is searched by halving");

// The en-US row. Info dereferences Find(kFallbackLcid) without checking it, so this LCID must
// always keep a row in the table.
constexpr DWORD kFallbackLcid = 0x0409;

// The fixed user default; 0 means none is fixed and the system locale decides. It is atomic so it
// can be set and read from different threads without a lock.
std::atomic<DWORD> g_userDefault { 0 };

// Binary search by LCID that returns the row only on an exact match. For example, 0x0417 lands on
// the 0x0418 row, which differs, so the result is null.
const LocaleInfo* Find(DWORD lcid)
{
    const auto* end = std::end(kTable);
    // The comparator takes the row first and the key second, as lower_bound calls it.
    const auto* it = std::lower_bound(
        std::begin(kTable), end, lcid, [](const LocaleInfo& row, DWORD key) { return row.lcid < key; });
    return it != end && it->lcid == lcid ? it : nullptr;
}

// Builds the QLocale from the row's tag after reducing it to what Qt understands. For example,
// "es-ES-u-co-trad" becomes "es-ES", and "sr-Latn-CS" becomes "sr-Latn-RS".
QLocale MakeQLocale(const LocaleInfo& row)
{
    QString tag = QString::fromLatin1(row.tag);
    // Qt reads the language, script and territory; the collation extension and
    // the former territory CS mean nothing to it.
    const qsizetype ext = tag.indexOf(QLatin1String("-u-"));
    if (ext >= 0)
        tag.truncate(ext);
    if (tag.endsWith(QLatin1String("-CS")))
        tag = tag.left(tag.size() - 3) + QLatin1String("-RS");
    return QLocale(tag);
}

// One QLocale per table row, at the same index as its row, built on first use. ToQLocale turns a
// row pointer into an index here, so the two arrays must stay parallel.
const std::vector<QLocale>& QLocales()
{
    // The function-local static is initialised once, even when several threads call this at the
    // same time.
    static const std::vector<QLocale> locales = [] {
        std::vector<QLocale> v;
        v.reserve(std::size(kTable));
        for (const auto& row : kTable)
            v.push_back(MakeQLocale(row));
        return v;
    }();
    return locales;
}

// Rows that share their QLocale with a preferred row: the traditional sort
// and the former Serbia and Montenegro.
bool IsAlternate(const LocaleInfo& row)
{
    // Detects the same two cases that MakeQLocale rewrites: a "-u-" extension or a trailing "-CS".
    const std::string_view tag(row.tag);
    return tag.find("-u-") != std::string_view::npos || tag.ends_with("-CS");
}

} // namespace

// Converts the whole array into a span, already in ascending LCID order.
std::span<const LocaleInfo> Table()
{
    return kTable;
}

bool IsKnown(DWORD lcid)
{
    return Find(lcid) != nullptr;
}

// Walks the table in order and skips alternate rows, so a QLocale for Spain gives 0x0C0A and not
// 0x040A. A row matching language, territory and script returns at once. Otherwise the first row
// of the same language is remembered, so a German locale for a territory without a row gives
// 0x0407. Comparing the script keeps sr-Latn-RS (0x241A) apart from sr-Cyrl-RS (0x281A).
DWORD LcidFromLocale(const QLocale& locale)
{
    const auto& locales = QLocales();
    DWORD languageOnly = 0;
    for (std::size_t i = 0; i < std::size(kTable); ++i) {
        if (IsAlternate(kTable[i]) || locales[i].language() != locale.language())
            continue;
        if (locales[i].territory() == locale.territory() && locales[i].script() == locale.script())
            return kTable[i].lcid;
        // Only the first row of the language is kept; later rows of that language never replace
        // it.
        if (languageOnly == 0)
            languageOnly = kTable[i].lcid;
    }
    return languageOnly;
}

DWORD UserDefaultLcid()
{
    // A fixed default always wins over the system locale.
    const DWORD fixed = g_userDefault.load();
    if (fixed != 0)
        return fixed;
    // The system locale is read only once per process. A later change to it is not seen, but a
    // fixed value set afterwards still takes precedence.
    static const DWORD fromSystem = [] {
        const DWORD lcid = LcidFromLocale(QLocale::system());
        return lcid != 0 ? lcid : kFallbackLcid;
    }();
    return fromSystem;
}

// Returns the previous fixed value, which ScopedUserDefaultLcid keeps so it can restore it. An
// unknown LCID clears the setting to 0, just as passing 0 does.
DWORD SetUserDefaultLcid(DWORD lcid)
{
    // Only a locale of the table may become the default, so Info() never
    // falls back to an unknown number.
    return g_userDefault.exchange(IsKnown(lcid) ? lcid : 0);
}

// Resolves in three steps: the LCID's own row, then the user default's row, then en-US. The
// pseudo-locales 0x0000, 0x0400 and 0x0800 have no row, so they reach the second step.
const LocaleInfo& Info(DWORD lcid)
{
    if (const auto* row = Find(lcid))
        return *row;
    if (const auto* row = Find(UserDefaultLcid()))
        return *row;
    // Reached only if the user default has no row, which the fixed and system paths are built to
    // prevent.
    return *Find(kFallbackLcid);
}

// Alternate rows share their QLocale with the preferred row, so 0x040A and 0x0C0A both give the
// QLocale for Spain.
QLocale ToQLocale(DWORD lcid)
{
    const auto& row = Info(lcid);
    // The pointer difference is valid because Info always returns a reference into kTable, never a
    // copy.
    return QLocales()[static_cast<std::size_t>(&row - std::begin(kTable))];
}

QString Bcp47(DWORD lcid)
{
    return QString::fromLatin1(Info(lcid).tag);
}

QString Abbreviation(DWORD lcid)
{
    return QString::fromLatin1(Info(lcid).abbreviation);
}

UINT AnsiCodePage(DWORD lcid)
{
    return Info(lcid).ansiCodePage;
}

BYTE CharSet(DWORD lcid)
{
    return Info(lcid).charSet;
}

int ShortDateOrder(DWORD lcid)
{
    return Info(lcid).dateOrder;
}

// The separators are UTF-8 and may be longer than one character, such as ". " for hu-HU.
QString DateSeparator(DWORD lcid)
{
    return QString::fromUtf8(Info(lcid).dateSeparator);
}

// True for rows whose code page is 0, such as 0x0439 hi-IN.
bool IsUnicodeOnly(DWORD lcid)
{
    return Info(lcid).ansiCodePage == 0;
}

QString ShortDate(DWORD lcid, const QDate& date)
{
    // CLDR's short formats mostly carry a two-digit year ("M/d/yy"), where Windows'
    // short dates have four: a lone "yy" outside quoted text is widened.
    const QString format = ToQLocale(lcid).dateFormat(QLocale::ShortFormat);
    QString out;
    // Each apostrophe flips the quoted state, so a doubled apostrophe (a literal quote) flips it
    // twice and the text after it is read unquoted again.
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        if (quoted || c != QLatin1Char('y')) {
            out += c;
            ++i;
            continue;
        }
        // Measures the whole run of 'y'. Only a run of exactly two is widened: "M/d/yy" becomes
        // "M/d/yyyy", while "y" and "yyyy" pass through unchanged.
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == QLatin1Char('y'))
            ++run;
        out += QString(run == 2 ? 4 : run, QLatin1Char('y'));
        i += run;
    }
    // Formats with the same QLocale whose pattern was rewritten, so month and day names stay in
    // the locale.
    return ToQLocale(lcid).toString(date, out);
}

QString LongDate(DWORD lcid, const QDate& date)
{
    return ToQLocale(lcid).toString(date, QLocale::LongFormat);
}

QString TimeFormat(DWORD lcid)
{
    // Qt's long time format is the one with seconds, but it differs from what
    // Windows writes in three ways, mended here outside quoted text:
    // - it names the time zone ("t"), which Windows' time formats never show:
    //   the run of t goes, with the blanks, commas and brackets around it;
    // - CLDR's flexible day period "B" (zh-TW) reaches Qt unconverted and would
    //   print a literal B before a 24-hour clock: it becomes Qt's AM/PM "AP";
    // - newer CLDR data puts a narrow no-break space before AM/PM, where
    //   Windows has a plain one.
    const QString format = ToQLocale(lcid).timeFormat(QLocale::LongFormat);
    // Characters that stand between a zone and the rest of the time and go away with it.
    const auto isZoneSeparator = [](QChar c) {
        return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char(',');
    };
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            out += c;
        } else if (quoted) {
            out += c;
        } else if (c == QChar(0x202F)) {
            out += QLatin1Char(' ');
        } else if (c == QLatin1Char('B')) {
            out += QLatin1String("AP");
        } else if (c == QLatin1Char('t')) {
            // Consumes the rest of a run such as "tttt" so that the zone leaves no 't' behind.
            while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
                ++i;
            // Removes the blanks, commas and opening brackets already written before the zone. For
            // example, "h:mm:ss AP (t)" is cut back to "h:mm:ss AP".
            while (!out.isEmpty() && isZoneSeparator(out.back()))
                out.chop(1);
            // Skips closing brackets right after the zone, which completes the removal of "(t)" or
            // "[t]". A blank after the zone is kept and is only trimmed when the zone came first.
            while (i + 1 < format.size()
                && (format.at(i + 1) == QLatin1Char(')') || format.at(i + 1) == QLatin1Char(']')))
                ++i;
        } else {
            out += c;
        }
    }
    // A zone written first leaves the blank that followed it.
    return out.trimmed();
}

QString TimeString(DWORD lcid, const QTime& time)
{
    // Uses the rewritten format with the same locale, so "AP" prints that locale's AM/PM text.
    return ToQLocale(lcid).toString(time, TimeFormat(lcid));
}

// Stores what was fixed before, 0 when nothing was, so the destructor can restore it.
ScopedUserDefaultLcid::ScopedUserDefaultLcid(DWORD lcid)
    : m_previous(SetUserDefaultLcid(lcid))
{
}

ScopedUserDefaultLcid::~ScopedUserDefaultLcid()
{
    // Restoring the saved value undoes this scope only. Nested scopes unwind correctly when
    // destroyed in reverse order.
    SetUserDefaultLcid(m_previous);
}

} // namespace platform::locale
