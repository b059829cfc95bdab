// Time spans and special answers to dates and times, through real files: a specification with a span in years
// and months and a date and a time that allow Don't Know and Refused is built into a .MUR, three interviews
// are taken by the engine and warehoused, and the exports are read back by outside readers: a span keeps the
// months as a fraction of its years, and a special answer to a date or a time is a missing value, never a day
// or a time of its own.
#include "designer/build/tests/BuildTestSupport.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using namespace buildtest;

constexpr LONG kDateDK = 2097;
constexpr LONG kDateRef = 2098;
constexpr LONG kTimeDK = 97;
constexpr LONG kTimeRef = 98;

// A step that answers the shown combined question part by part, as its spin rows store them.
zaitest::Step AnswerParts(zaitest::InterviewRunOnFile& run, std::vector<LONG> parts)
{
    return [&run, parts](const zaitest::Shown& shown, CVekValue*) {
        CVekVar* pVar
            = shown.nVar >= 0 ? run.Zai().GetDict().GetVarInfo(static_cast<UINT>(shown.nVar)) : nullptr;
        EXPECT_NE(pVar, nullptr);
        for (std::size_t i = 0; pVar && i < parts.size(); ++i)
            pVar->SetPart(static_cast<int>(i), parts[i], QString::number(parts[i]), i + 1 == parts.size());
        return ZAI_NEXT;
    };
}

// A step that answers with a special answer as the question screen's special buttons do.
zaitest::Step AnswerSpecial(zaitest::InterviewRunOnFile& run, int nSpecial)
{
    return [&run, nSpecial](const zaitest::Shown& shown, CVekValue*) {
        CVekVar* pVar
            = shown.nVar >= 0 ? run.Zai().GetDict().GetVarInfo(static_cast<UINT>(shown.nVar)) : nullptr;
        EXPECT_NE(pVar, nullptr);
        if (pVar)
            pVar->SetSpec(nSpecial);
        return ZAI_NEXT;
    };
}

// What each interview answers: the span in years and months, the date (or a special answer), the time.
struct Person
{
    LONG lSubject;
    LONG lYears, lMonths;
    int nDateSpecial; // 0: the date below
    LONG lYear, lMonth, lDay;
    int nTimeSpecial; // 0: the time below
    LONG lHour, lMinute;
};

const Person kPeople[] = {
    { 1, 2, 7, 0, 1990, 5, 17, 0, 7, 30 },
    { 2, 5, 11, 1, 0, 0, 0, 2, 0, 0 },
    { 3, 0, 5, 2, 0, 0, 0, 1, 0, 0 },
};

// More spans, answered alike in every interview: the units in use, the unit the span counts, the parts
// answered, the count the readers should see and whether it holds a fraction of its unit.
struct SpanRow
{
    const char* name;
    std::array<int, 6> components; // years, months, days, hours, minutes, seconds
    int iWeeks;
    int iUnit;
    std::vector<LONG> parts;
    double dValue;
    bool bFraction;
};

const SpanRow kSpans[] = {
    // Minutes counting hours and minutes: whole minutes.
    { "SLEPT", { 0, 0, 0, 1, 1, 0 }, 0, SPAN_MINUTES, { 7, 30 }, 450.0, false },
    // Months counting years and months: whole months.
    { "AGEMO", { 1, 1, 0, 0, 0, 0 }, 0, SPAN_MONTHS, { 2, 7 }, 31.0, false },
    // Weeks counting weeks and days: a day is a seventh of a week.
    { "WAITED", { 0, 0, 1, 0, 0, 0 }, 1, SPAN_WEEKS, { 3, 4 }, 3.0 + 4.0 / 7.0, true },
    // Weeks counting months and weeks: a month is 4.3482 weeks.
    { "WORKED", { 0, 1, 0, 0, 0, 0 }, 1, SPAN_WEEKS, { 2, 1 }, 2 * 4.3482 + 1, true },
};

void PrintTo(const SpanRow& row, std::ostream* os)
{
    *os << row.name;
}

// LIVED as the readers should see it: the months a twelfth of a year each.
double Lived(const Person& p)
{
    return static_cast<double>(p.lYears) + static_cast<double>(p.lMonths) / 12.0;
}

class ExportSpans : public chain::ChainTest
{
protected:
    ExportSpans()
        : ChainTest(QStringLiteral("HOME.VEK"))
    {
    }

    void SetUp() override
    {
        ChainTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(MakeAndBuild());
        QStringList arns;
        for (const Person& p : kPeople) {
            zaitest::InterviewRunOnFile run;
            ASSERT_TRUE(run.Open(Out("HOME.MUR"))) << run.prompt.Texts().join(u'\n').toStdString();
            run.Screen().steps = {
                Answer(p.lSubject, QString::number(p.lSubject)), AnswerParts(run, { p.lYears, p.lMonths }),
                p.nDateSpecial ? AnswerSpecial(run, p.nDateSpecial)
                               : AnswerParts(run, { p.lYear, p.lMonth, p.lDay }),
                p.nTimeSpecial ? AnswerSpecial(run, p.nTimeSpecial) : AnswerParts(run, { p.lHour, p.lMinute })
            };
            for (const SpanRow& span : kSpans)
                run.Screen().steps.push_back(AnswerParts(run, span.parts));
            run.Run();
            EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
            EXPECT_EQ(run.Screen().nOverrun, 0);
            ASSERT_TRUE(run.Finish());
            const QString strArn = Out("S%1.ARN").arg(p.lSubject);
            ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
            arns << strArn;
        }
        {
            CWhDoc warehouse;
            warehouse.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
            ASSERT_TRUE(warehouse.CreateDocument(Out("STUDY.HUX")));
            for (const QString& strArn : arns) {
                CWhDoc source;
                UINT nCount = 0;
                ASSERT_TRUE(source.AutoCopy(strArn, &warehouse, nCount))
                    << prompt.Texts().join('|').toStdString();
            }
        }
        ASSERT_TRUE(m_wh.OnOpenDocument(Out("STUDY.HUX"))) << prompt.Texts().join('|').toStdString();
        ASSERT_EQ(m_wh.GetIntCount(), 3u);
    }

    // SUBJECT; LIVED, a span in years and months; BORN, a date, and WOKE, a time of hours and minutes, both
    // allowing Don't Know and Refused with codes of their own.
    void MakeAndBuild()
    {
        spec.Subject();
        spec.Data(QStringLiteral("LIVED"), RT_SPAN, [](CDataItems& data) {
            auto* pSpan = static_cast<CRespSpanItems*>(data.GetResponseItems());
            pSpan->m_arrComponents = { 1, 1, 0, 0, 0, 0 };
            pSpan->m_iUnit = SPAN_YEARS;
            pSpan->m_lMin = 0;
            pSpan->m_lMax = 90;
        });
        spec.Data(QStringLiteral("BORN"), RT_DATE, [](CDataItems& data) {
            auto* pDate = static_cast<CRespDateItems*>(data.GetResponseItems());
            pDate->m_lEarliest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(1900, 1, 1)));
            pDate->m_lLatest = static_cast<LONG>(QDate(1899, 12, 30).daysTo(QDate(2030, 12, 31)));
            pDate->m_arrSpecial[0] = { 1, kDateDK, SPECIAL_BRANCH_DEFAULT };
            pDate->m_arrSpecial[1] = { 1, kDateRef, SPECIAL_BRANCH_DEFAULT };
        });
        spec.Data(QStringLiteral("WOKE"), RT_TIME, [](CDataItems& data) {
            auto* pTime = static_cast<CRespTimeItems*>(data.GetResponseItems());
            pTime->m_iComponents = 1;
            pTime->m_arrSpecial[0] = { 1, kTimeDK, SPECIAL_BRANCH_DEFAULT };
            pTime->m_arrSpecial[1] = { 1, kTimeRef, SPECIAL_BRANCH_DEFAULT };
        });
        for (const SpanRow& row : kSpans)
            spec.Data(QString::fromLatin1(row.name), RT_SPAN, [&row](CDataItems& data) {
                auto* pSpan = static_cast<CRespSpanItems*>(data.GetResponseItems());
                pSpan->m_arrComponents = row.components;
                pSpan->m_iWeeks = row.iWeeks;
                pSpan->m_iUnit = row.iUnit;
                pSpan->m_nDigits = 3;
                pSpan->m_lMin = 0;
                pSpan->m_lMax = 900;
            });
        ASSERT_TRUE(spec.Save());
        const QString strVek = Out("HOME.VEK");
        ASSERT_TRUE(QFile::copy(spec.Path(), strVek));
        CVekDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strVek, false)) << prompt.Texts().join('|').toStdString();
        chain::ValidateAndBuildMur(doc, host, Out("HOME.MUR"));
    }

    void ExportTo(UINT nType, const char* name)
    {
        const WhExportResult result = CWhExport(m_wh).Export(nType, Out(name), WH_SUBSET_ALL);
        ASSERT_TRUE(result.bDone) << name << ": " << result.strReport.toStdString();
        EXPECT_EQ(result.nExported, 3u);
    }

    CWhDoc m_wh;
};

// Reads the columns lived, born and woke of a file pandas reads, one row per interview: the numbers, and
// null for a missing value.
const char kPandasRows[]
    = "import json, sys, math\n"
      "import pandas as pd\n"
      "kind = sys.argv[2]\n"
      "if kind == 'dta':\n"
      "    df = pd.read_stata(sys.argv[1], convert_dates=False, convert_categoricals=False)\n"
      "else:\n"
      "    df = pd.read_sas(sys.argv[1], format='xport')\n"
      "df.columns = [c.lower() for c in df.columns]\n"
      "def num(v):\n"
      "    return None if pd.isna(v) else float(v)\n"
      "print(json.dumps({c: [num(v) for v in df[c]] for c in ['lived', 'born', 'woke']}))\n";

QJsonObject PandasRows(const QString& strPath, const char* kind)
{
    const QByteArray out = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QString::fromLatin1(kPandasRows), strPath, QString::fromLatin1(kind) });
    const QJsonObject got = QJsonDocument::fromJson(out).object();
    EXPECT_FALSE(got.isEmpty()) << out.toStdString();
    return got;
}

// The people's spans, dates and times as pandas reads them from a statistics file that counts days from 1960
// and a time of day in dTimeUnit to the second: a special answer is a missing value.
void ExpectPeople(const QJsonObject& got, double dTimeUnit)
{
    const QJsonArray lived = got[QStringLiteral("lived")].toArray();
    const QJsonArray born = got[QStringLiteral("born")].toArray();
    const QJsonArray woke = got[QStringLiteral("woke")].toArray();
    ASSERT_EQ(lived.size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Person& p = kPeople[i];
        EXPECT_NEAR(lived[i].toDouble(), Lived(p), 1e-6);
        if (p.nDateSpecial) {
            EXPECT_TRUE(born[i].isNull()) << born[i].toDouble();
        } else {
            EXPECT_EQ(born[i].toDouble(), QDate(1960, 1, 1).daysTo(QDate(p.lYear, p.lMonth, p.lDay)));
        }
        if (p.nTimeSpecial) {
            EXPECT_TRUE(woke[i].isNull()) << woke[i].toDouble();
        } else {
            EXPECT_EQ(woke[i].toDouble(), (p.lHour * 3600 + p.lMinute * 60) * dTimeUnit);
        }
    }
}

// The CSV readstat writes of a file: its header and rows, the fields of each.
QList<QList<QByteArray>> ReadstatRows(const QString& strPath)
{
    QList<QList<QByteArray>> rows;
    for (const QByteArray& line :
        vektest::RunTool(QStringLiteral("readstat"), { strPath, QStringLiteral("-") }).trimmed().split('\n'))
        rows << line.trimmed().split(',');
    return rows;
}

TEST_F(ExportSpans, StataKeepsTheSpansFractionAndWritesSpecialDatesAndTimesMissing)
{
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_STATA, "home.dta"));
    // Stata's days since 1960 and milliseconds of the day.
    ASSERT_NO_FATAL_FAILURE(ExpectPeople(PandasRows(Out("home.dta"), "dta"), 1000.0));
    // readstat: the same file, dates as it formats them, missing values as empty fields.
    const QList<QList<QByteArray>> rows = ReadstatRows(Out("home.dta"));
    ASSERT_EQ(rows.size(), 4);
    const qsizetype nLived = rows[0].indexOf("\"lived\"");
    const qsizetype nBorn = rows[0].indexOf("\"born\"");
    ASSERT_GE(nLived, 0);
    ASSERT_GE(nBorn, 0);
    EXPECT_EQ(rows[1][nBorn], QByteArray("1990-05-17"));
    for (qsizetype i = 1; i < 4; ++i) {
        EXPECT_NEAR(rows[i][nLived].toDouble(), Lived(kPeople[i - 1]), 1e-6) << rows[i][nLived].toStdString();
        if (kPeople[i - 1].nDateSpecial) {
            EXPECT_EQ(rows[i][nBorn], QByteArray()) << i;
        }
    }
}

TEST_F(ExportSpans, SpssShowsTheSpansMonthsAndDatesAndTimesSpecialAnswersAreSystemMissing)
{
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_SPSS17, "home.sav"));
    const QByteArray pspp
        = chain::PsppReadBack(Out("home.sav"), Out("values.csv"), Out("read.sps"), QStringLiteral("LIVED"));
    // The print format carries the decimals the months need: 2 years 7 months is not shown as 3.
    QByteArray described;
    for (const QByteArray& line : pspp.split('\n'))
        if (line.startsWith("LIVED,"))
            described = line;
    EXPECT_TRUE(described.contains(",F9.6,")) << pspp.toStdString();
    const QList<QByteArray> lines = vektest::ReadFile(Out("values.csv")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << pspp.toStdString();
    const QList<QByteArray> header = lines[0].trimmed().split(',');
    const qsizetype nLived = header.indexOf("LIVED");
    const qsizetype nBorn = header.indexOf("BORN");
    const qsizetype nWoke = header.indexOf("WOKE");
    ASSERT_GE(nLived, 0);
    for (qsizetype i = 1; i < 4; ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split(',');
        const Person& p = kPeople[i - 1];
        EXPECT_NEAR(fields[nLived].toDouble(), Lived(p), 1e-6) << lines[i].toStdString();
        if (p.nDateSpecial) {
            EXPECT_EQ(fields[nBorn].trimmed(), QByteArray()) << lines[i].toStdString();
        }
        if (p.nTimeSpecial) {
            EXPECT_EQ(fields[nWoke].trimmed(), QByteArray()) << lines[i].toStdString();
        }
    }
}

TEST_F(ExportSpans, SasTransportKeepsTheSpansFractionAndWritesSpecialDatesAndTimesMissing)
{
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_SAS_XPORT, "home.xpt"));
    // SAS's days since 1960 and seconds of the day.
    ASSERT_NO_FATAL_FAILURE(ExpectPeople(PandasRows(Out("home.xpt"), "xpt"), 1.0));
    // The span's format shows its months: a width that holds the decimals it gives.
    const QJsonObject fields
        = chain::PythonJson(QStringLiteral("import json, sys\n"
                                           "from pandas.io.sas.sas_xport import XportReader\n"
                                           "with XportReader(sys.argv[1]) as r:\n"
                                           "    print(json.dumps({f['name'].decode().strip():\n"
                                           "        [f['nfl'], f['num_decimals']] for f in r.fields}))\n"),
            Out("home.xpt"));
    EXPECT_EQ(fields[QStringLiteral("LIVED")].toArray(), (QJsonArray { 9, 6 }));
}

// Each span's SPSS print format shows its fraction when it has one, and none when its count is whole.
class ExportSpanFormats : public ExportSpans, public testing::WithParamInterface<SpanRow>
{
};

TEST_P(ExportSpanFormats, SpssShowsAFractionOnlyWhereTheSpanHasOne)
{
    const SpanRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_SPSS17, "home.sav"));
    const QByteArray pspp = chain::PsppReadBack(
        Out("home.sav"), Out("values.csv"), Out("read.sps"), QString::fromLatin1(row.name));
    QList<QByteArray> described;
    for (const QByteArray& line : pspp.split('\n'))
        if (line.startsWith(QByteArray(row.name) + ','))
            described = line.split(',');
    // Name, Position, Label, Measurement Level, Role, Width, Alignment, Print Format, ...
    ASSERT_GT(described.size(), 7) << pspp.toStdString();
    EXPECT_TRUE(described[7].startsWith('F')) << described[7].toStdString();
    EXPECT_TRUE(described[7].endsWith(row.bFraction ? ".6" : ".0")) << described[7].toStdString();
    const QList<QByteArray> lines = vektest::ReadFile(Out("values.csv")).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    const qsizetype nColumn = lines[0].trimmed().split(',').indexOf(QByteArray(row.name));
    ASSERT_GE(nColumn, 0);
    for (qsizetype i = 1; i < 4; ++i)
        EXPECT_NEAR(lines[i].trimmed().split(',')[nColumn].toDouble(), row.dValue, 1e-6)
            << lines[i].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Units, ExportSpanFormats, testing::ValuesIn(kSpans),
    [](const testing::TestParamInfo<SpanRow>& info) { return std::string(info.param.name); });

// SAS XML already wrote both as its readers expect: the span as a double with its fraction, a special answer
// to a date or a time as ".".
TEST_F(ExportSpans, SasXmlWritesTheSpansFractionAndSpecialDatesAndTimesMissing)
{
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_SAS_XML, "home.xml"));
    const auto text = [](const QString& strPath) {
        const QByteArray bytes = vektest::ReadFile(strPath);
        return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    };
    const QString strMap = text(Out("home_Map.XML"));
    const qsizetype nLived = strMap.indexOf(QStringLiteral("<COLUMN name=\"LIVED\">"));
    ASSERT_GE(nLived, 0);
    EXPECT_TRUE(strMap.mid(nLived, strMap.indexOf(QStringLiteral("</COLUMN>"), nLived) - nLived)
                    .contains(QStringLiteral("<DATATYPE>double</DATATYPE>")))
        << strMap.toStdString();
    const QString strData = text(Out("home.xml"));
    for (const char* element : { "<LIVED>2.583333</LIVED>", "<BORN>17MAY1990</BORN>",
             "<LIVED>5.916667</LIVED>", "<BORN>.</BORN>", "<WOKE>.</WOKE>", "<LIVED>0.416667</LIVED>" })
        EXPECT_TRUE(strData.contains(QLatin1String(element))) << element << "\n" << strData.toStdString();
}

// Every recode mode: a special answer to a date or a time is a missing value in Stata, the missing code
// chosen for its kind in the mode of chosen codes, and a missing value in the SAS transport file.
class ExportSpansModes : public ExportSpans, public testing::WithParamInterface<int>
{
};

TEST_P(ExportSpansModes, SpecialDatesAndTimesAreMissingValues)
{
    m_wh.m_ExportItems.m_iSpecialMode = GetParam();
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_STATA, "home.dta"));
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_SAS_XPORT, "home.xpt"));
    // Stata's missing values as pandas names them (".", ".a" ...), other values as numbers.
    const QJsonObject stata = chain::PythonJson(
        QStringLiteral("import json, sys\n"
                       "import pandas as pd\n"
                       "df = pd.read_stata(sys.argv[1], convert_dates=False, convert_categoricals=False,\n"
                       "                   convert_missing=True)\n"
                       "def cell(v):\n"
                       "    return str(v) if isinstance(v, pd.io.stata.StataMissingValue) else float(v)\n"
                       "print(json.dumps({c: [cell(v) for v in df[c]] for c in ['born', 'woke']}))\n"),
        Out("home.dta"));
    const bool bCodes = GetParam() == EXPORT_SPECIAL_CODES;
    // Refused and Don't Know as the options name them by default: ".b" and ".a".
    EXPECT_EQ(stata[QStringLiteral("born")].toArray().at(1).toString(),
        bCodes ? QLatin1String(".a") : QLatin1String("."));
    EXPECT_EQ(stata[QStringLiteral("born")].toArray().at(2).toString(),
        bCodes ? QLatin1String(".b") : QLatin1String("."));
    EXPECT_EQ(stata[QStringLiteral("woke")].toArray().at(1).toString(),
        bCodes ? QLatin1String(".b") : QLatin1String("."));
    EXPECT_EQ(stata[QStringLiteral("woke")].toArray().at(2).toString(),
        bCodes ? QLatin1String(".a") : QLatin1String("."));
    const QJsonObject sas = PandasRows(Out("home.xpt"), "xpt");
    for (const char* name : { "born", "woke" }) {
        const QJsonArray column = sas[QLatin1String(name)].toArray();
        ASSERT_EQ(column.size(), 3) << name;
        EXPECT_FALSE(column[0].isNull()) << name;
        EXPECT_TRUE(column[1].isNull()) << name << " " << column[1].toDouble();
        EXPECT_TRUE(column[2].isNull()) << name << " " << column[2].toDouble();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRecode, ExportSpansModes,
    testing::Values(EXPORT_SPECIAL_INTEGER, EXPORT_SPECIAL_NOTHING, EXPORT_SPECIAL_BOTTOM, EXPORT_SPECIAL_TOP,
        EXPORT_SPECIAL_MIDDLE, EXPORT_SPECIAL_CODES));

// The flat database's date and time columns hold dates and times: a special answer there is no value.
TEST_F(ExportSpans, TheFlatDatabaseLeavesSpecialDatesAndTimesEmpty)
{
    ASSERT_NO_FATAL_FAILURE(ExportTo(EXPORT_ACCESS_FLAT, "home.mdb"));
    const QByteArray out = vektest::RunTool(QStringLiteral("sqlite3"),
        { Out("home.mdb"),
            QStringLiteral(
                "SELECT printf('%.6f', LIVED), quote(BORN), quote(WOKE) FROM Variables ORDER BY SUBJECT;") });
    EXPECT_EQ(out.toStdString(),
        "2.583333|'1990-05-17'|'07:30:00'\n"
        "5.916667|NULL|NULL\n"
        "0.416667|NULL|NULL\n");
}

} // namespace
