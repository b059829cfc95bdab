// Byte-for-byte goldens of every export of one fixed warehouse: each output file's SHA-256 is pinned, so
// that work on how the exports read and write cannot change a byte of what they write.
#include "ExportFixtures.h"

#include "common/ExportItems.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSasFormats.h"
#include "warehouse/WhExport.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <ctime>

namespace {

using namespace exporttest;

constexpr UINT kStdInterviews = 640; // more than one run of interviews of any reader
constexpr LONG kNoteEvery = 37;

// The fixed warehouse: interviews of the standard version with every kind of
// value (whole numbers, decimals, ranges, dates, times, texts with characters
// past ASCII and with quotes, special answers, values never set, notes), a few
// of the other version between them, and deleted ones.
void WriteGoldenInterviews(CWhDoc& doc, CVekVersDict& std, CVekVersDict& other)
{
    for (UINT k = 0; k < kStdInterviews; ++k) {
        const LONG n = static_cast<LONG>(k);
        if (k % 97 == 5) {
            ASSERT_TRUE(WriteInt(doc, other, 1600000000 + k, [&](CVekIntData& data) {
                PutText(data, kSite, QStringLiteral("X%1").arg(k));
                PutText(data, kSubj, QStringLiteral("O%1").arg(k));
                PutNumber(data, kAge, 30 + n % 50);
                PutText(data, kRemark, QStringLiteral("other version"), QStringLiteral("never exported"));
            }));
        }
        ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k * 61, [&](CVekIntData& data) {
            PutText(data, kSite, QStringLiteral("S%1").arg(n % 7));
            PutText(data, kSubj, QStringLiteral("P%1").arg(k, 4, 10, QLatin1Char('0')));
            // Age: whole numbers, now and then a range (an answer of bounds) or unset.
            if (k % 23 == 4)
                Put(data, kAge, VAL_SET, 20 + n % 9, 30 + n % 9, 1, 25 + n % 9,
                    QStringLiteral("%1-%2").arg(20 + n % 9).arg(30 + n % 9));
            else if (k % 31 != 7)
                PutNumber(data, kAge, 18 + (n * 7) % 70, 1);
            // Income: two decimals, negative now and then, a few special answers.
            const LONG lCents = (n * 104729) % 9000000 - (k % 11 == 3 ? 5000000 : 0);
            if (k % 41 == 6)
                Put(data, kIncome, VAL_SET | VAL_DK, 9, 9, 1, 9, QStringLiteral(".D"));
            else
                Put(data, kIncome, VAL_SET, lCents, lCents, 100, lCents,
                    QString::number(static_cast<double>(lCents) / 100.0, 'f', 2));
            if (k % 13 != 9) {
                const LONG lDate = DateOf(1930 + n % 80, 1 + n % 12, 1 + n % 28);
                Put(data, kDob, VAL_SET, lDate, lDate, 1, lDate,
                    QStringLiteral("%1/%2/%3").arg(1 + n % 12).arg(1 + n % 28).arg(1930 + n % 80));
            }
            if (k % 17 != 2) {
                const LONG lTime = TimeOf(static_cast<int>(n % 24), static_cast<int>((n * 7) % 60),
                    static_cast<int>((n * 13) % 60));
                Put(data, kStart, VAL_SET, lTime, lTime, 1, lTime, QStringLiteral("%1").arg(lTime));
            }
            static const char16_t* const kRemarks[] = {
                u"plain remark",
                u"caf\u00E9 cr\u00E8me, \u00FCber",
                u"said \"no\" twice",
                u"\u0141\u00F3d\u017A \u2013 \u20AC 12",
                u"",
                u"comma, and semicolon; both",
                u"\u65E5\u672C\u8A9E\u306E\u56DE\u7B54",
            };
            // One text longer than the older SPSS files keep.
            const QString strRemark = k == 100 ? QString(150, QChar(0x00E9)) + QString(150, QLatin1Char('x'))
                                               : QString::fromUtf16(kRemarks[k % 7]);
            if (!strRemark.isEmpty())
                PutText(data, kRemark, strRemark + QStringLiteral(" %1").arg(k),
                    k % kNoteEvery == 1 ? QStringLiteral("note on remark %1, caf\u00E9").arg(k) : QString());
            // Q5: codes and each special answer in turn.
            switch (k % 9) {
            case 0:
                Put(data, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, QStringLiteral(".R"));
                break;
            case 1:
                Put(data, kQ5, VAL_SET | VAL_DK, 9, 9, 1, 9, QStringLiteral(".D"));
                break;
            case 2:
                Put(data, kQ5, VAL_SET | VAL_NA, 7, 7, 1, 7, QStringLiteral(".N"));
                break;
            case 3:
                break; // never answered
            default:
                Put(data, kQ5, VAL_SET, 1 + n % 3, 1 + n % 3, 1, 1 + n % 3, QString::number(1 + n % 3),
                    k % kNoteEvery == 4 ? QStringLiteral("Q5 note\t%1").arg(k) : QString());
            }
            PutNumber(data, kHidden, n % 5);
        }));
    }
    for (UINT i : { 3u, 250u, 611u })
        ASSERT_TRUE(doc.DeleteInterview(i, true));
}

QByteArray Sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The bytes of a file with its time stamps put to one fixed text, since they
// tell when the export ran: an SPSS system file's creation date and time in its
// header (bytes 92 to 108), and a SAS transport file's "ddMMMyy:hh:mm:ss" stamps.
QByteArray WithoutStamps(const QString& path, UINT nType)
{
    QByteArray bytes = vektest::ReadFile(path);
    if (nType == EXPORT_SPSS61 || nType == EXPORT_SPSS17) {
        if (bytes.size() >= 109)
            bytes.replace(92, 17, QByteArray(17, '#'));
    } else {
        static const QRegularExpression kStamp(
            QStringLiteral("[0-9]{2}[A-Z]{3}[0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{2}"));
        QString latin = QString::fromLatin1(bytes);
        latin.replace(kStamp, QStringLiteral("################"));
        bytes = latin.toLatin1();
    }
    return bytes;
}

// A database's content as sqlite3 prints it: the page layout may change, the
// tables and rows may not.
QByteArray DatabaseDump(const QString& path)
{
    return vektest::RunTool(QStringLiteral("sqlite3"), { path, QStringLiteral(".dump") });
}

struct GoldenCase
{
    const char* name;
    UINT nType;
    int iSpecialMode;
    const char* file;
    // The SHA-256 of each output, in the order of CWhExport::TargetsOf (the SAS
    // format library's index last).
    std::vector<const char*> sha256;
};

void PrintTo(const GoldenCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportGoldenTest : public WarehouseTest, public ::testing::WithParamInterface<GoldenCase>
{
protected:
    static void SetUpTestSuite()
    {
        // The databases show stored times in local time.
        qputenv("TZ", "UTC");
        ::tzset();
    }
};

TEST_P(ExportGoldenTest, EveryOutputKeepsItsBytes)
{
    const GoldenCase& c = GetParam();
    Build(WriteGoldenInterviews);
    m_doc.m_ExportItems.m_iSpecialMode = c.iSpecialMode;
    const QString path = Out(c.file);
    const WhExportResult result = CWhExport(m_doc).Export(c.nType, path, WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    if (c.nType == EXPORT_COMMENTS) {
        EXPECT_EQ(result.nExported, 26u); // interviews with a note
    } else if (c.nType != EXPORT_SAS_FORMATS) {
        EXPECT_EQ(result.nExported, kStdInterviews - 3);
        EXPECT_EQ(result.nNotExported, 7u);
    }

    QStringList outputs = CWhExport::TargetsOf(c.nType, path);
    if (c.nType == EXPORT_SAS_FORMATS)
        outputs << CExportSasFormats::DefaultIndexPath(path);
    ASSERT_EQ(static_cast<std::size_t>(outputs.size()), c.sha256.size());
    for (qsizetype i = 0; i < outputs.size(); ++i) {
        ASSERT_TRUE(QFileInfo::exists(outputs[i])) << outputs[i].toStdString();
        const bool bDatabase = c.nType == EXPORT_ACCESS_RELATIONAL || c.nType == EXPORT_ACCESS_FLAT;
        const QByteArray bytes = bDatabase ? DatabaseDump(outputs[i]) : WithoutStamps(outputs[i], c.nType);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(Sha256(bytes).toStdString(), c.sha256[static_cast<std::size_t>(i)])
            << QFileInfo(outputs[i]).fileName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportGoldenTest,
    ::testing::Values(GoldenCase { "Spss61", EXPORT_SPSS61, EXPORT_SPECIAL_INTEGER, "OUT61.SAV",
                          { "fc02e1415394d665afddc348a5e7a55d8cffb482bc65c322a70e1654c1db2f92" } },
        GoldenCase { "Spss17", EXPORT_SPSS17, EXPORT_SPECIAL_INTEGER, "OUT17.SAV",
            { "90672feea0249fbade7bb48cad72eb61c49276b64725d7fe28d3319172137c07" } },
        GoldenCase { "Spss17Codes", EXPORT_SPSS17, EXPORT_SPECIAL_CODES, "CODES.SAV",
            { "b66d614e031f2df260567c2bcd5e51a199f32dfb9e711c2a73ccb7ddc0b4e59e" } },
        GoldenCase { "Stata", EXPORT_STATA, EXPORT_SPECIAL_INTEGER, "OUT.DTA",
            { "54ad4102caa7f8f9ad35183f7cac7553e8db448fcc169b19c48e3c93aa4c16f2" } },
        GoldenCase { "StataCodes", EXPORT_STATA, EXPORT_SPECIAL_CODES, "CODES.DTA",
            { "760d9fbfc3ce47b19eabffe3ab38d536b82df9a47136ae68a7ac4ee3bf83ba5e" } },
        GoldenCase { "SasTransport", EXPORT_SAS_XPORT, EXPORT_SPECIAL_INTEGER, "OUT.XPT",
            { "1ebff04e098aeb71966d1b1e9d57bccb712e3c87924c34c85cca87680a58e40b" } },
        GoldenCase { "SasTransportMiddle", EXPORT_SAS_XPORT, EXPORT_SPECIAL_MIDDLE, "MID.XPT",
            { "132d4f36a84b496da6e6fbce0af7a04609dbe88ce2e840675b33e5ccabfad7e5" } },
        GoldenCase { "SasFormats", EXPORT_SAS_FORMATS, EXPORT_SPECIAL_INTEGER, "FMTS.XPT",
            { "52c185d108b0c2596b16f381ac48e0e2e41e9e7229a891a20b991c5396e84cd0",
                "66e3c403d8e6795feea24f94e1b32b3ed273b8b8f842369cb7df14f91aae2ce2" } },
        GoldenCase { "SasXml", EXPORT_SAS_XML, EXPORT_SPECIAL_INTEGER, "OUT.XML",
            { "bfe2bef1bd5c056fdfb69e84441b9d424be0fac5f8561cea2f46ff7b95276546",
                "8ed682e5a9f0322cf6ed380e82c5dc42a10ae309f902ce5e190c96790b879f0b",
                "3b2a868d44759d73c6f89c035b5ee537ef61826cdc8142fa29c83a0d58381efe",
                "796e221ae36a16823919fd588bf1b07410b0687e4c91ff3870cd6ff79d02a211" } },
        GoldenCase { "Relational", EXPORT_ACCESS_RELATIONAL, EXPORT_SPECIAL_INTEGER, "REL.SQLITE",
            { "a777c68a91624c11a8c4bfc3a81644f1255db3960af7f20dd3d23617f4a350d1" } },
        GoldenCase { "Flat", EXPORT_ACCESS_FLAT, EXPORT_SPECIAL_INTEGER, "FLAT.SQLITE",
            { "21962789514e93f0d64c9571db3ae144f2fe89897b902254a8ca78b018a5ed2c" } },
        GoldenCase { "Text", EXPORT_TEXT, EXPORT_SPECIAL_INTEGER, "OUT.TXT",
            { "4234205f64613d9eb3bded3c89798a8b4ab0fba21f3d3c98b8b6e9c81219aaf0" } },
        GoldenCase { "TextBottom", EXPORT_TEXT, EXPORT_SPECIAL_BOTTOM, "BOTTOM.TXT",
            { "9e1fdea363fe8d59b42ec2c5e84aeb6ada844547e5681bac7fb78b7fd3fa41f8" } },
        GoldenCase { "Comments", EXPORT_COMMENTS, EXPORT_SPECIAL_INTEGER, "NOTES.TXT",
            { "6f5e7cb37195134cb9e90b7ee9c63eb4dd618e81e696bd715dcc14dff3fb1cae" } }),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

} // namespace
