// Golden test of the two database exports: a fixed warehouse exported to the relational and the flat SQLite
// file under each choice of tables and special-answer codes, each result pinned by the SHA-256 of the sqlite3
// tool's ".dump" (schema, then every table's rows in the order they were inserted). The dump, not the file's
// bytes, is pinned: how SQLite lays out its pages may change while what a reader sees must not.
#include "ExportFixtures.h"

#include "common/ExportItems.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhExport.h"

#include <QCryptographicHash>

#include <cstdlib>
#include <ctime>

namespace {

using namespace exporttest;

// A check-all group of three parts appended to the test version: its parts take the group's question.
constexpr UINT kChk = kVarCount;
constexpr UINT kChkA = kVarCount + 1;
constexpr UINT kChkC = kVarCount + 3;

void AddCheckAll(CVekVersDict& dict)
{
    CVekVar* pGroup = dict.AddVar();
    pGroup->m_strName = QStringLiteral("CHK");
    pGroup->m_iType = VARTYPE_CHECKALL;
    pGroup->m_dwFlags = VARFLAG_TEXT;
    pGroup->m_nAutoKind = 4;
    pGroup->m_strText2 = QStringLiteral("10");
    pGroup->m_strText11 = QStringLiteral("Which {\\b fruit}?");
    for (const char* name : { "CHK_A", "CHK_B", "CHK_C" }) {
        CVekVar* pPart = dict.AddVar();
        pPart->m_strName = QString::fromLatin1(name);
        pPart->m_iType = VARTYPE_NUMERIC;
        pPart->m_dwFlags = VARFLAG_NUMERIC | 0x10;
        pPart->m_iCombo = static_cast<int>(kChk);
        pPart->m_strText11 = QString::fromLatin1(name);
        pGroup->m_Parts.push_back(pPart->GetIndex());
    }
}

// Texts the generated interviews take in turn: plain ASCII, quotes and a line break, markup, accents, a
// character outside the basic plane, one over 255 characters, and nothing.
QString TextOf(UINT k)
{
    switch (k % 7) {
    case 0:
        return QStringLiteral("answer %1").arg(k);
    case 1:
        return QStringLiteral("it's \"quoted\"\nover two lines");
    case 2:
        return QStringLiteral("{\\b bold} and {\\i slanted}");
    case 3:
        return QStringLiteral("caf\u00e9 \u00fcber \u20ac%1").arg(k);
    case 4:
        return QStringLiteral("smile \U0001F600 %1").arg(k);
    case 5:
        return QString(300, QChar(u'a' + static_cast<char16_t>(k % 26)));
    default:
        return {};
    }
}

// Interview k of the generated ones: a mix of answers, special answers, unset values, notes and hits that
// changes from one interview to the next.
void FillGenerated(CVekIntData& data, UINT k)
{
    PutText(data, kSite, QStringLiteral("S%1").arg(k % 3));
    PutText(data, kSubj, QStringLiteral("A%1").arg(k));
    const LONG lAge = static_cast<LONG>(k * 7 % 90) - 3;
    PutNumber(data, kAge, lAge);
    if (k % 5 != 4)
        Put(data, kIncome, VAL_SET, static_cast<LONG>(k) * 12345 - 100000,
            static_cast<LONG>(k) * 12345 - 99000, 100, static_cast<LONG>(k) * 12345 - 100000,
            QStringLiteral("%1").arg(k));
    const LONG lDate
        = DateOf(1990 + static_cast<int>(k % 40), static_cast<int>(k % 12) + 1, static_cast<int>(k % 28) + 1);
    if (k % 6 != 5)
        Put(data, kDob, VAL_SET, lDate, lDate, 1, lDate, QStringLiteral("%1").arg(lDate));
    const LONG lTime
        = TimeOf(static_cast<int>(k % 24), static_cast<int>(k * 13 % 60), static_cast<int>(k % 60));
    Put(data, kStart, k % 4 == 3 ? VAL_SET | VAL_NA : VAL_SET, lTime, lTime, 1, lTime,
        QStringLiteral("t%1").arg(k));
    if (k % 7 != 6)
        PutText(data, kRemark, TextOf(k), k % 3 == 0 ? TextOf(k + 5) : QString());
    const WORD specials[] = { VAL_SET, VAL_SET | VAL_DK, VAL_SET | VAL_REF, VAL_SET | VAL_NA,
        VAL_SET | VAL_SKIPPED, VAL_SET | VAL_MISSING, 0 };
    const WORD wQ5 = specials[k % std::size(specials)];
    if (wQ5 != 0)
        Put(data, kQ5, wQ5, static_cast<LONG>(k % 4) + 1, static_cast<LONG>(k % 4) + 3, 1,
            static_cast<LONG>(k % 9), QStringLiteral("Q5 %1").arg(k),
            k % 2 ? QStringLiteral("note %1").arg(k) : QString());
    CVekValue* pQ5 = data.GetVarData(kQ5);
    pQ5->m_nHits = k % 3;
    pQ5->m_dwElapsed = k * 250;
    PutNumber(data, kHidden, static_cast<LONG>(k));
    if (k % 2 == 0)
        PutNumber(data, kChkA, 1);
    if (k % 3 == 0)
        PutNumber(data, kChkC, 0);
}

// Enough rows that every table fills several of the writer's multi-row statements, and a few over.
constexpr UINT kGenerated = 137;

class ExportDbGoldenTest : public WarehouseTest
{
protected:
    static void SetUpTestSuite()
    {
        // Start and end times are written in local time.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    void BuildGolden()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict& other) {
            AddCheckAll(std);
            ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
                PutFirstTyped(data, QStringLiteral("first {\\b remark} \u00e9"));
                data.GetVarData(kAge)->m_strNotes = QString(300, u'n');
                data.GetVarData(kAge)->m_nHits = 4;
                data.GetVarData(kAge)->m_dwElapsed = 1234;
            }));
            // Nothing answered at all.
            ASSERT_TRUE(WriteInt(doc, std, 1700000100, [](CVekIntData&) {}));
            for (UINT k = 0; k < kGenerated; ++k)
                ASSERT_TRUE(WriteInt(
                    doc, std, 1700001000 + k * 3600, [k](CVekIntData& data) { FillGenerated(data, k); }));
            // An interview of another version is not exported with the standard one.
            ASSERT_TRUE(WriteInt(doc, other, 1700900000, [](CVekIntData& data) { PutFirstTyped(data, {}); }));
        });
    }
};

struct GoldenCase
{
    const char* name;
    UINT nType;
    std::array<int, 5> options;
    int iSpecialMode;
    int iOption6;
    const char* sha256;
};

TEST_F(ExportDbGoldenTest, EachDatabaseKeepsItsTablesAndRows)
{
    BuildGolden();
    const GoldenCase cases[] = {
        { "relational, every table", EXPORT_ACCESS_RELATIONAL, { 0, 0, 1, 1, 1 }, EXPORT_SPECIAL_INTEGER, 0,
            "820cb6a8bb424d2f851910db1e3a6ff47aaad759035dc447a6eff36dc7425a90" },
        { "relational, empty rows, codes", EXPORT_ACCESS_RELATIONAL, { 0, 1, 1, 1, 1 }, EXPORT_SPECIAL_CODES,
            0, "14a9f075ce94f141bd8ba353cb034456ffad10efb41b7e2422006c6200d6a4c4" },
        { "relational, values only, nothing", EXPORT_ACCESS_RELATIONAL, { 0, 0, 1, 0, 0 },
            EXPORT_SPECIAL_NOTHING, 0, "714368b8e9e8e495caed246623ae7d9fbf42856728a64c72464d052ef10553f5" },
        { "relational, three tables, middle", EXPORT_ACCESS_RELATIONAL, { 0, 0, 0, 0, 0 },
            EXPORT_SPECIAL_MIDDLE, 0, "9140ecb8d06640fc9fed3ed3cd501cc720f07321b029e66203d887adbf27371f" },
        { "relational, empty rows, top", EXPORT_ACCESS_RELATIONAL, { 1, 1, 1, 1, 1 }, EXPORT_SPECIAL_TOP, 0,
            "37d64e63842b0fe1d165bf78e74cb5d9e704ca88a2576f2fe73d3a6222c3beff" },
        // The flat table's date and time columns hold no code: a special answer or no
        // value there is NULL in every mode.
        { "flat, codes", EXPORT_ACCESS_FLAT, { 0, 0, 1, 1, 1 }, EXPORT_SPECIAL_CODES, 0,
            "53596d014b42d42fa0dae1abdc3b8d1e256d12a4b674de2726a4fa41696b2233" },
        { "flat, text columns, nothing", EXPORT_ACCESS_FLAT, { 0, 0, 1, 1, 1 }, EXPORT_SPECIAL_NOTHING, 1,
            "e02bfbdf750b37c6b5d285943a0e0ae30cc1a7cf194a5cda1002b949ff0915f2" },
        { "flat, bottom", EXPORT_ACCESS_FLAT, { 0, 0, 1, 1, 1 }, EXPORT_SPECIAL_BOTTOM, 0,
            "419edfff96818ab35c6503934a176239c181034f03df3733779ae3b6088072d6" },
        { "flat, integer", EXPORT_ACCESS_FLAT, { 0, 0, 1, 1, 1 }, EXPORT_SPECIAL_INTEGER, 0,
            "216230114a558a90d2d9cf7d4707cc4a7c159262ef837490a5551ceed87dfcb7" },
    };
    int n = 0;
    for (const GoldenCase& c : cases) {
        m_doc.m_ExportItems.m_iOptions = c.options;
        m_doc.m_ExportItems.m_iSpecialMode = c.iSpecialMode;
        m_doc.m_ExportItems.m_iOption6 = c.iOption6;
        const QString path = Out("golden.sqlite");
        const WhExportResult result = CWhExport(m_doc).Export(c.nType, path, WH_SUBSET_DESIGNER);
        ASSERT_TRUE(result.bDone) << c.name << ": " << result.strReport.toStdString();
        ASSERT_EQ(result.nExported, kGenerated + 2) << c.name;
        const QByteArray dump
            = vektest::RunTool(QStringLiteral("sqlite3"), { path, QStringLiteral(".dump") });
        ASSERT_FALSE(dump.isEmpty()) << c.name;
        // VEK_KEEP_DUMPS names a folder to keep each dump in, to compare builds when a hash moves.
        if (const QString keep = qEnvironmentVariable("VEK_KEEP_DUMPS"); !keep.isEmpty())
            vektest::WriteFile(QStringLiteral("%1/golden%2.dump").arg(keep).arg(n), dump);
        ++n;
        EXPECT_EQ(QCryptographicHash::hash(dump, QCryptographicHash::Sha256).toHex().toStdString(), c.sha256)
            << c.name;
    }
}

} // namespace
