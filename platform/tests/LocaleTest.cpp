// Tests of the LCID table and the locale services over it.
#include "platform/Locale.h"

#include "platform/Codepage.h"
#include "testsupport/TestSupport.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace loc = platform::locale;

namespace {

// ---------------------------------------------------------------------------
// Every column of a few rows.

struct Row
{
    DWORD lcid;
    const char* tag;
    const char* abbreviation;
    UINT ansiCodePage;
    BYTE charSet;
    int dateOrder;
    const char16_t* separator;
    QLocale::Language language;
    QLocale::Territory territory;
};

// gtest calls this to print a row by its tag instead of dumping the struct's raw bytes in failure
// messages.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.tag;
}

class LocaleRow : public ::testing::TestWithParam<Row>
{
};

TEST_P(LocaleRow, HasEveryColumn)
{
    const Row& r = GetParam();
    ASSERT_TRUE(loc::IsKnown(r.lcid));
    const loc::LocaleInfo& info = loc::Info(r.lcid);
    EXPECT_EQ(info.lcid, r.lcid);
    // Bcp47 gives the full tag, e.g. "es-ES-u-co-trad" for 0x040A, where the Unicode extension
    // marks the traditional sort that sets it apart from 0x0C0A.
    EXPECT_EQ(loc::Bcp47(r.lcid), QString::fromLatin1(r.tag));
    EXPECT_EQ(loc::Abbreviation(r.lcid), QString::fromLatin1(r.abbreviation));
    EXPECT_EQ(loc::AnsiCodePage(r.lcid), r.ansiCodePage);
    EXPECT_EQ(loc::CharSet(r.lcid), r.charSet);
    EXPECT_EQ(loc::ShortDateOrder(r.lcid), r.dateOrder);
    EXPECT_EQ(loc::DateSeparator(r.lcid), QString::fromUtf16(r.separator));
    // A row is Unicode-only exactly when it has no ANSI code page; of the rows here only hi-IN has
    // 0.
    EXPECT_EQ(loc::IsUnicodeOnly(r.lcid), r.ansiCodePage == 0);
    const QLocale q = loc::ToQLocale(r.lcid);
    EXPECT_EQ(q.language(), r.language);
    EXPECT_EQ(q.territory(), r.territory);
}

// The parameter name generator turns "sr-Latn-RS" into "sr_Latn_RS", since gtest test names allow
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, LocaleRow,
    ::testing::Values(Row { 0x0409, "en-US", "ENU", 1252, 0, loc::kMonthDayYear, u"/", QLocale::English,
                          QLocale::UnitedStates },
        Row { 0x0809, "en-GB", "ENG", 1252, 0, loc::kDayMonthYear, u"/", QLocale::English,
            QLocale::UnitedKingdom },
        Row { 0x0C0A, "es-ES", "ESN", 1252, 0, loc::kDayMonthYear, u"/", QLocale::Spanish, QLocale::Spain },
        Row { 0x040A, "es-ES-u-co-trad", "ESP", 1252, 0, loc::kDayMonthYear, u"/", QLocale::Spanish,
            QLocale::Spain },
        Row { 0x0C0C, "fr-CA", "FRC", 1252, 0, loc::kYearMonthDay, u"-", QLocale::French, QLocale::Canada },
        Row { 0x0407, "de-DE", "DEU", 1252, 0, loc::kDayMonthYear, u".", QLocale::German, QLocale::Germany },
        Row { 0x0411, "ja-JP", "JPN", 932, 128, loc::kYearMonthDay, u"/", QLocale::Japanese, QLocale::Japan },
        Row { 0x0412, "ko-KR", "KOR", 949, 129, loc::kYearMonthDay, u"-", QLocale::Korean,
            QLocale::SouthKorea },
        Row { 0x0804, "zh-CN", "CHS", 936, 134, loc::kYearMonthDay, u"/", QLocale::Chinese, QLocale::China },
        Row { 0x0404, "zh-TW", "CHT", 950, 136, loc::kYearMonthDay, u"/", QLocale::Chinese, QLocale::Taiwan },
        Row {
            0x0419, "ru-RU", "RUS", 1251, 204, loc::kDayMonthYear, u".", QLocale::Russian, QLocale::Russia },
        Row { 0x040E, "hu-HU", "HUN", 1250, 238, loc::kYearMonthDay, u". ", QLocale::Hungarian,
            QLocale::Hungary },
        Row { 0x040D, "he-IL", "HEB", 1255, 177, loc::kDayMonthYear, u"/", QLocale::Hebrew, QLocale::Israel },
        Row { 0x0401, "ar-SA", "ARA", 1256, 178, loc::kDayMonthYear, u"/", QLocale::Arabic,
            QLocale::SaudiArabia },
        Row { 0x041E, "th-TH", "THA", 874, 222, loc::kDayMonthYear, u"/", QLocale::Thai, QLocale::Thailand },
        Row { 0x042A, "vi-VN", "VIT", 1258, 163, loc::kDayMonthYear, u"/", QLocale::Vietnamese,
            QLocale::Vietnam },
        Row { 0x0439, "hi-IN", "HIN", 0, 0, loc::kDayMonthYear, u"-", QLocale::Hindi, QLocale::India },
        Row { 0x241A, "sr-Latn-RS", "SRM", 1250, 238, loc::kDayMonthYear, u".", QLocale::Serbian,
            QLocale::Serbia },
        Row { 0x0464, "fil-PH", "FPO", 1252, 0, loc::kMonthDayYear, u"/", QLocale::Filipino,
            QLocale::Philippines },
        Row { 0x540A, "es-US", "EST", 1252, 0, loc::kMonthDayYear, u"/", QLocale::Spanish,
            QLocale::UnitedStates }),
    [](const auto& info) { return QString::fromLatin1(info.param.tag).replace('-', '_').toStdString(); });

// ---------------------------------------------------------------------------
// What holds for every row.

TEST(LocaleTable, RowsAreConsistent)
{
    const auto table = loc::Table();
    // The table must hold at least 60 rows.
    ASSERT_GE(table.size(), 60u);
    QSet<QString> tags;
    QSet<QString> abbreviations;
    for (const auto& row : table) {
        SCOPED_TRACE(row.tag);
        const QString tag = QString::fromLatin1(row.tag);
        // Tags, and below abbreviations, must each be unique across the table, checked by
        // inserting into sets as the loop goes.
        EXPECT_FALSE(tags.contains(tag));
        tags.insert(tag);
        const QString abbr = QString::fromLatin1(row.abbreviation);
        // An abbreviation is exactly three uppercase letters, such as "ENU".
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{3}$")).match(abbr).hasMatch());
        EXPECT_FALSE(abbreviations.contains(abbr));
        abbreviations.insert(abbr);
        // The character set is the one of the ANSI code page, 0 without one.
        if (row.ansiCodePage == 0)
            EXPECT_EQ(row.charSet, 0);
        else
            EXPECT_EQ(platform::codepage::CharSetOfCodePage(static_cast<int>(row.ansiCodePage)), row.charSet);
        EXPECT_TRUE(
            row.ansiCodePage == 0 || platform::codepage::IsSupported(static_cast<int>(row.ansiCodePage)));
        // The date order lies in 0..2 and the separator is never empty.
        EXPECT_TRUE(row.dateOrder >= 0 && row.dateOrder <= 2);
        EXPECT_FALSE(QString::fromUtf8(row.dateSeparator).isEmpty());
        // Qt knows the language, script and territory the tag names.
        const QLocale q = loc::ToQLocale(row.lcid);
        EXPECT_NE(q.language(), QLocale::C);
        const QStringList parts = tag.split('-');
        // The tag's first part must be Qt's code for the language, e.g. "fil" for Filipino.
        EXPECT_EQ(QLocale::languageToCode(q.language()), parts.at(0));
        // The territory is the second part, or the third when the second is a four-letter script:
        // "sr-Latn-RS" gives "RS" and "es-ES-u-co-trad" gives "ES".
        const QString territory
            = parts.size() > 1 ? parts.at(parts.size() > 2 && parts.at(1).size() == 4 ? 2 : 1) : QString();
        // "CS" and territories that are not two letters are not compared with Qt.
        if (territory != QStringLiteral("CS") && territory.size() == 2) {
            EXPECT_EQ(QLocale::territoryToCode(q.territory()), territory);
        }
    }
}

// The languages interviews are written in most.
TEST(LocaleTable, CoversTheCommonInterviewLanguages)
{
    const DWORD required[] = {
        0x0409, 0x0809, 0x1009, 0x0C09, // English US, UK, Canada, Australia
        0x040C, 0x0C0C, // French France, Canada
        0x0C0A, 0x080A, 0x540A, // Spanish Spain, Mexico, US
        0x0416, 0x0816, // Portuguese Brazil, Portugal
        0x0407, 0x0410, 0x0413, 0x0419, 0x0422, 0x0415, 0x0405, 0x040E, 0x0408, 0x041F, 0x040D, 0x0401,
        0x0801, 0x0C01, 0x2801, 0x3801, // Arabic: Saudi Arabia, Iraq, Egypt, Syria, UAE
        0x0429, 0x0420, 0x0439, 0x0445, 0x0449, 0x041E, 0x042A, // Persian ... Vietnamese
        0x0804, 0x0404, 0x0C04, 0x1004, // Chinese PRC, Taiwan, Hong Kong, Singapore
        0x0411, 0x0412, 0x0421, 0x043E, 0x0464, 0x0441, 0x045E, 0x0477, 0x041D, 0x0406, 0x0414, 0x0814,
        0x040B, 0x040F, // Nordic
        0x0425, 0x0426, 0x0427, // Baltic
        0x0418, 0x0402, 0x241A, 0x281A, 0x041A, // Romanian, Bulgarian, Serbian, Croatian
    };
    // Each listed LCID must be a table row; a failure prints the missing value in hex.
    for (DWORD lcid : required)
        EXPECT_TRUE(loc::IsKnown(lcid)) << std::hex << lcid;
}

// ---------------------------------------------------------------------------
// Python's table of Windows locale identifiers, an outside source.

// Python's names that are not the ISO codes (or not the locale) Windows means.
QString PythonAlias(DWORD lcid, const QString& name)
{
    switch (lcid) {
    case 0x2009:
        return QStringLiteral("en_JM"); // Python: en_JA
    case 0x380A:
        return QStringLiteral("es_UY"); // Python: es_UR
    case 0x4809:
        return QStringLiteral("en_SG"); // Python: en_IN, a duplicate of 0x4009
    case 0x081A: // Python: sr_SP, Serbia before ISO gave it RS; Windows says CS
    case 0x0C1A:
        return QStringLiteral("sr_CS");
    default:
        // Every other LCID keeps Python's name unchanged.
        return name;
    }
}

TEST(LocaleTable, AgreesWithPythonWindowsLocale)
{
    // Python prints each entry as the LCID in hex and its name, one per line and sorted by LCID,
    // e.g. "409 en_US".
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import locale\n"
                           "for k, v in sorted(locale.windows_locale.items()): print('%x %s' % (k, v))\n") });
    ASSERT_FALSE(out.isEmpty());
    QMap<DWORD, QString> python;
    // trimmed() drops the final newline, so splitting yields no empty last line.
    for (const QByteArray& line : out.trimmed().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        ASSERT_EQ(f.size(), 2);
        // toUInt with base 16 reads "409" as 0x0409.
        python.insert(f[0].toUInt(nullptr, 16), QString::fromLatin1(f[1]));
    }
    // A short or cut-off table fails here instead of letting only a few comparisons pass.
    ASSERT_GT(python.size(), 150);

    int compared = 0;
    for (const auto& row : loc::Table()) {
        if (!python.contains(row.lcid))
            continue;
        ++compared;
        const QString name = PythonAlias(row.lcid, python.value(row.lcid));
        const QStringList parts = QString::fromLatin1(row.tag).split('-');
        // Same rule as above: language plus territory, skipping a four-letter script, so
        // "sr-Latn-RS" is compared as "sr_RS".
        const QString territory = parts.at(parts.size() > 2 && parts.at(1).size() == 4 ? 2 : 1);
        EXPECT_EQ(parts.at(0) + '_' + territory, name) << std::hex << row.lcid;
    }
    // Nearly every row is one Python knows; the few it lacks are newer locales
    // (Somali, Serbia and Montenegro's successors).
    EXPECT_GE(compared, static_cast<int>(loc::Table().size()) - 5);
}

// ---------------------------------------------------------------------------
// Unknown LCIDs and the user default.

TEST(Locale, UnknownLcidFallsBackToTheUserDefault)
{
    // The guard makes 0x0407 the user default until it goes out of scope.
    const loc::ScopedUserDefaultLcid german(0x0407);
    EXPECT_EQ(loc::UserDefaultLcid(), 0x0407u);
    // None of these values is known; 0x00010409 differs from the en-US row only above the low 16
    // bits, so the lookup matches the whole number.
    for (DWORD lcid : { DWORD(0x1234), DWORD(0), loc::kLocaleUserDefault, loc::kLocaleSystemDefault,
             DWORD(0x00010409), DWORD(0xFFFFFFFF) }) {
        SCOPED_TRACE(lcid);
        EXPECT_FALSE(loc::IsKnown(lcid));
        // Every lookup of an unknown LCID falls back to the German row set above, for the row
        // itself, date order, separator, code page and QLocale alike.
        EXPECT_EQ(loc::Info(lcid).lcid, 0x0407u);
        EXPECT_EQ(loc::ShortDateOrder(lcid), loc::kDayMonthYear);
        EXPECT_EQ(loc::DateSeparator(lcid), QStringLiteral("."));
        EXPECT_EQ(loc::AnsiCodePage(lcid), 1252u);
        EXPECT_EQ(loc::ToQLocale(lcid).language(), QLocale::German);
    }
}

TEST(Locale, UserDefaultIsScopedAndOnlyKnownLcidsAreTaken)
{
    const DWORD before = loc::UserDefaultLcid();
    {
        const loc::ScopedUserDefaultLcid japanese(0x0411);
        EXPECT_EQ(loc::UserDefaultLcid(), 0x0411u);
        {
            // An unknown number cannot become the default: the process locale takes over.
            const loc::ScopedUserDefaultLcid unknown(0x1234);
            // The result is not the enclosing 0x0411: an unknown value gives the process locale's
            // LCID, the same one read before any guard.
            EXPECT_EQ(loc::UserDefaultLcid(), before);
        }
        // Destroying the inner guard restores the Japanese default, so guards nest and undo in
        // reverse order.
        EXPECT_EQ(loc::UserDefaultLcid(), 0x0411u);
    }
    EXPECT_EQ(loc::UserDefaultLcid(), before);
    // The process default is itself a table row.
    EXPECT_TRUE(loc::IsKnown(before));
}

TEST(Locale, UserDefaultFollowsTheProcessLocale)
{
    // LcidFromLocale gives 0 when no row fits, as the "C" case below shows, and the user default
    // is then en-US, 0x0409.
    const DWORD expected = loc::LcidFromLocale(QLocale::system());
    EXPECT_EQ(loc::UserDefaultLcid(), expected != 0 ? expected : 0x0409u);
}

struct FromQLocale
{
    const char* name;
    DWORD lcid;
};

class LocaleFromQLocale : public ::testing::TestWithParam<FromQLocale>
{
};

TEST_P(LocaleFromQLocale, FindsTheRow)
{
    EXPECT_EQ(loc::LcidFromLocale(QLocale(QString::fromLatin1(GetParam().name))), GetParam().lcid);
}

INSTANTIATE_TEST_SUITE_P(Table, LocaleFromQLocale,
    ::testing::Values(FromQLocale { "en_US", 0x0409 }, FromQLocale { "en_GB", 0x0809 },
        // Spain maps to the modern sort, not the traditional one.
        FromQLocale { "es_ES", 0x0C0A }, FromQLocale { "de_CH", 0x0807 },
        FromQLocale { "sr_Cyrl_RS", 0x281A }, FromQLocale { "sr_Latn_RS", 0x241A },
        // A territory without a row gives the language's first row.
        FromQLocale { "pt_AO", 0x0416 }, FromQLocale { "C", 0 }));

// ---------------------------------------------------------------------------
// Short dates: the locale's order, separators and padding, four-digit years.

struct ShortDateCase
{
    DWORD lcid;
    const char* expected;
};

class LocaleShortDate : public ::testing::TestWithParam<ShortDateCase>
{
};

TEST_P(LocaleShortDate, FormatsLikeWindows)
{
    // 7 March 2024 has a one-digit day and month that differ, so each case shows field order and
    // zero padding: en-US gives "3/7/2024" unpadded, German "07.03.2024".
    EXPECT_EQ(loc::ShortDate(GetParam().lcid, QDate(2024, 3, 7)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, LocaleShortDate,
    ::testing::Values(ShortDateCase { 0x0409, "3/7/2024" }, ShortDateCase { 0x0407, "07.03.2024" },
        ShortDateCase { 0x0809, "07/03/2024" }, ShortDateCase { 0x040C, "07/03/2024" },
        ShortDateCase { 0x0411, "2024/03/07" }));

// ---------------------------------------------------------------------------
// Long dates and times.

struct DateTimeCase
{
    DWORD lcid;
    const char16_t* longDate;
    const char16_t* time;
};

class LocaleDateTime : public ::testing::TestWithParam<DateTimeCase>
{
};

TEST_P(LocaleDateTime, FormatsLikeWindows)
{
    const auto& c = GetParam();
    // 9 March 2026 is a Monday; 14:05:09 shows whether a locale uses a 12-hour clock, as en-US's
    // "2:05:09 PM" does, and whether minutes and seconds are padded.
    EXPECT_EQ(loc::LongDate(c.lcid, QDate(2026, 3, 9)), QString::fromUtf16(c.longDate));
    EXPECT_EQ(loc::TimeString(c.lcid, QTime(14, 5, 9)), QString::fromUtf16(c.time));
}

INSTANTIATE_TEST_SUITE_P(Table, LocaleDateTime,
    ::testing::Values(DateTimeCase { 0x0409, u"Monday, March 9, 2026", u"2:05:09 PM" },
        DateTimeCase { 0x0407, u"Montag, 9. M\u00E4rz 2026", u"14:05:09" },
        DateTimeCase { 0x040C, u"lundi 9 mars 2026", u"14:05:09" },
        DateTimeCase { 0x0C0A, u"lunes, 9 de marzo de 2026", u"14:05:09" },
        // Qt's time formats name the zone here, after a comma or in brackets,
        // and zh-TW's day period comes as CLDR's "B".
        DateTimeCase { 0x0423,
            u"\u043F\u0430\u043D\u044F\u0434\u0437\u0435\u043B\u0430\u043A, 9 "
            u"\u0441\u0430\u043A\u0430\u0432\u0456\u043A\u0430 2026 \u0433.",
            u"14:05:09" },
        DateTimeCase { 0x0404, u"2026\u5E743\u67089\u65E5 \u661F\u671F\u4E00", u"\u4E0B\u53482:05:09" }));

TEST(Locale, TimeFormatsHaveSecondsAndNoZone)
{
    for (const auto& row : loc::Table()) {
        SCOPED_TRACE(row.tag);
        const QString format = loc::TimeFormat(row.lcid);
        QString unquoted = format;
        // Quoted literals are removed first so their letters are not read as format codes; "hh 'h'
        // mm" becomes "hh  mm".
        unquoted.remove(QRegularExpression(QStringLiteral("'[^']*'")));
        // Every time format must show minutes and seconds.
        EXPECT_TRUE(unquoted.contains('s')) << format.toStdString();
        EXPECT_TRUE(unquoted.contains('m')) << format.toStdString();
        // These checks reject the zone and day-period forms named in the comment on the date-time
        // cases: 't', 'B', brackets and a trailing comma.
        EXPECT_FALSE(unquoted.contains('t')) << format.toStdString();
        EXPECT_FALSE(unquoted.contains('B')) << format.toStdString();
        EXPECT_FALSE(unquoted.contains('[') || unquoted.contains('(')) << format.toStdString();
        EXPECT_FALSE(unquoted.endsWith(',')) << format.toStdString();
        // The narrow no-break space U+202F must not appear anywhere, quotes included, since this
        // check runs on the full format.
        EXPECT_FALSE(format.contains(QChar(0x202F)));
        EXPECT_EQ(format, format.trimmed());
    }
}

} // namespace
