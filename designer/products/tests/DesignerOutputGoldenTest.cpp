// The bytes the designer writes for one long specification of mixed elements in three languages: the
// validation messages, the interview control files, and the codebooks in RTF and comma-separated form, each
// held by its SHA-256. A change to any of them must be deliberate: reproduce the new bytes, check them with
// a reader, and only then take the new hash.
#include "designer/build/BuildAI.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/MixedSpec.h"
#include "designer/model/BuildItems.h"
#include "designer/products/Codebook.h"
#include "designer/products/CodebookCsv.h"
#include "platform/File.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>

using namespace buildtest;

namespace {

constexpr DWORD kGerman = 0x0407;
constexpr UINT kElements = 300;

std::string Sha(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

std::string FileSha(const QString& strPath)
{
    QFile file(strPath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << strPath.toStdString();
    return Sha(file.readAll());
}

// The specification's modification time goes into the control file; every
// build here sees the same one.
void PinSpecTime(const QString& strPath)
{
    QFile file(strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(
        QDateTime(QDate(2026, 12, 1), QTime(9, 30), QTimeZone::utc()), QFileDevice::FileModificationTime));
}

QString Messages(CVekValidator& validator)
{
    QString out;
    const CErrorList& list = validator.GetErrorList();
    for (int i = 0; i < list.GetCount(); ++i)
        out += QString::number(list[static_cast<size_t>(i)].GetId()) + QLatin1Char(' ') + list.Message(i)
            + QLatin1Char('\n');
    return out;
}

class DesignerOutputGoldenTest : public ::testing::Test
{
protected:
    // Each element's row identity goes into its variables in the control files; every run sees the same.
    DesignerOutputGoldenTest()
        : spec(QStringLiteral("GOLDEN.VEK"), { kEnglish, kFrench, kGerman })
    {
        CBlockDoc::SetFixedRowTime(QDateTime(QDate(2026, 11, 30), QTime(8, 0), QTimeZone::utc()));
    }
    ~DesignerOutputGoldenTest() override { CBlockDoc::SetFixedRowTime(QDateTime()); }

    std::string BuildSha(UINT nMode, const QString& strName)
    {
        auto* pOpts = dynamic_cast<CBuildAIItems*>(spec.Doc().ReadBuildOptions(nMode));
        EXPECT_NE(pOpts, nullptr);
        if (!pOpts)
            return {};
        spec.Doc().SetFontsAndFolders(pOpts, spec.Doc().GetLCID());
        pOpts->m_arrLCIDs.Select(spec.Doc().GetLCID());
        PinSpecTime(spec.Path());
        CBuildAI build(spec.Doc(), host);
        EXPECT_TRUE(build.BuildFile(spec.FilePath(strName), nMode, *pOpts));
        spec.Doc().FreeBuildOptions(pOpts);
        spec.Doc().FreeTrans();
        return FileSha(spec.FilePath(strName));
    }

    SpecFile spec;
    TestBuildHost host;
};

// Widths that differ with every argument, so a measure given for the wrong
// font, size, weight, slant or text moves a tab or a line break.
class VariedMeasurer : public ITwipsMeasurer
{
public:
    int TextTwips(const CRichFontInfo& font, UINT nHalfPoints, bool bBold, bool bItalic,
        const QString& strText) const override
    {
        int n = 0;
        for (const QChar ch : strText)
            n += 40 + static_cast<int>(ch.unicode() % 37);
        return n * static_cast<int>(nHalfPoints) / 20 + (bBold ? 7 : 0) + (bItalic ? 13 : 0)
            + static_cast<int>(font.m_strName.size());
    }
};

TEST_F(DesignerOutputGoldenTest, MixedSpecificationKeepsItsBytes)
{
    MakeMixedSpec(spec, kElements);
    ASSERT_EQ(spec.Doc().GetElementCount(), kElements);
    ASSERT_TRUE(spec.Save());
    {
        CVekValidator validator(spec.Doc());
        EXPECT_TRUE(validator.Validate(0, BUILD_MODE_CAPI, false)) << Messages(validator).toStdString();
        EXPECT_EQ(validator.GetErrorList().GetCount(), 0);
    }
    // The control files carry the range message, built-in text 78, with its braces escaped, and the ranges
    // of date and time parts; each variable its element's row identity and question text, a check list's
    // parts their codes.
    EXPECT_EQ(BuildSha(BUILD_MODE_CAPI, QStringLiteral("GOLDEN.MUR")),
        "1733ae7dc35822f5b0dc871f634ed2b0aea972808fd47db07931a18d153b998a");
    EXPECT_EQ(BuildSha(BUILD_MODE_ACASI, QStringLiteral("GOLDEN.ELM")),
        "917b5090053e2bc0495eb2bf71bfafa48763176705f7ad431d185172a4d2269c");

    struct Book
    {
        DWORD dwLCID;
        const ITwipsMeasurer* pMeasurer;
        const char* rtf;
    };
    static const CFixedTwipsMeasurer fixed(100);
    static const VariedMeasurer varied;
    const Book books[] = {
        { kEnglish, &fixed, "cbc8aa2041870161733b490e377179a97b6ab59e30fb535b181f07d5486dc4ba" },
        { kFrench, &fixed, "327261cd564df25e07f9b6c6fab2cadb93db0e730da4bc03538844b3e18925cd" },
        { kEnglish, &varied, "6f92b5014893bcbe5e5f9fcba61166d3929aca9bd34f7c8f1f1bba4fec704c82" },
    };
    for (const Book& book : books) {
        CCodebookBuilder builder(spec.Doc(), book.dwLCID, {}, *book.pMeasurer);
        builder.SetFooterDate(QDate(2026, 12, 13));
        platform::MemFile file;
        EXPECT_TRUE(builder.BuildOn(file)) << builder.ErrorString().toStdString();
        EXPECT_EQ(Sha(file.Data()), book.rtf) << book.dwLCID;
    }

    struct Csv
    {
        DWORD dwLCID;
        bool bSas;
        const char* table;
        const char* values;
    };
    const Csv csvs[] = {
        { kEnglish, true, "2be720838b76eba63419a8f07bb811957dab5ac9969d01722429a8fe455d0fe8",
            "8da81c4d26f0756f1013257a5b17a03744eb786d89d59ec72865c21946e3974f" },
        { kFrench, true, "188e9bb226e8d70fc06a078b8e057ce6ba136f705ee651fd7385396cfa1d1845",
            "8da81c4d26f0756f1013257a5b17a03744eb786d89d59ec72865c21946e3974f" },
        { kEnglish, false, "f36e150e88b7496781c7d196d20eae5beb9af00db7d8adcf795166ab26d41e5c",
            "7ca4d7ca021642fb31160d6c57e2259580c908e381badf43db8afba07c298771" },
    };
    for (const Csv& c : csvs) {
        const QString strCsv = spec.FilePath(QStringLiteral("BOOK%1%2.CSV").arg(c.dwLCID).arg(c.bSas));
        CCodebookCsvBuilder csv(spec.Doc(), c.dwLCID, {}, c.bSas);
        EXPECT_TRUE(csv.BuildCBCommaDelimited(strCsv)) << csv.ErrorString().toStdString();
        EXPECT_EQ(FileSha(strCsv), c.table) << c.dwLCID << c.bSas;
        EXPECT_EQ(FileSha(CCodebookCsvBuilder::ValuesPath(strCsv)), c.values) << c.dwLCID << c.bSas;
    }
}

TEST_F(DesignerOutputGoldenTest, FaultyMixedSpecificationKeepsItsMessages)
{
    MakeMixedSpec(spec, kElements, true);
    CVekValidator validator(spec.Doc());
    EXPECT_FALSE(validator.Validate(0, BUILD_MODE_CAPI, false));
    EXPECT_EQ(validator.GetErrorCount(), 20u);
    EXPECT_EQ(validator.GetWarningCount(), 0u);
    const QString strMessages = Messages(validator);
    EXPECT_EQ(Sha(strMessages.toUtf8()), "25c2bdce6bfdaeaf1b61ab4d9d80411e0d34dcc75393507e3f3888c51c934a5e")
        << strMessages.toStdString();
}

} // namespace
