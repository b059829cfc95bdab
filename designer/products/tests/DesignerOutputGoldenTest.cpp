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
    // of date and time parts with their numeric family and the rank range of each ranked item. Their version
    // stamps hold the specification's size as the build found it: with the tail that ends validation's
    // write-back. A ranking's record carries its item count as the most it allows. Yes/no and gender buttons
    // carry the keys Y, N, M and F of a new specification's options.
    EXPECT_EQ(BuildSha(BUILD_MODE_CAPI, QStringLiteral("GOLDEN.MUR")),
        "349a5515edffbeac3c2f5ef4b6b04c76ed5f1e6ef89f9dbed6828792a267bcc7");
    EXPECT_EQ(BuildSha(BUILD_MODE_ACASI, QStringLiteral("GOLDEN.ELM")),
        "1cbd1c5986a7cb4afeec423bdee9bc9ec144f7dfc020cae1635c181391113386");

    // The codebooks' value lines of a ranking count from its minimum (else 1) and a pattern's bounds come
    // from its record; the code table's date and time component rows give the range their part is keyed in.
    struct Book
    {
        DWORD dwLCID;
        const ITwipsMeasurer* pMeasurer;
        const char* rtf;
    };
    static const CFixedTwipsMeasurer fixed(100);
    static const VariedMeasurer varied;
    const Book books[] = {
        { kEnglish, &fixed, "8e0f6a371e8c091693901764da5cb6418e2432b46ccf52fcb151db5fc2eec934" },
        { kFrench, &fixed, "6cd8065b7d558389558c32bf1a94bd5a42126295edf5e206c323cb36ce5f4692" },
        { kEnglish, &varied, "98a9b2e7e2cfc3672cb44bc8db0fbe2813b03cc4080bb4368b920dbb84317891" },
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
        { kEnglish, true, "98f24c182d501096bfb55e7928cb0daac3e1fa41fd4b774d6153645744848a74",
            "e35a48c6a4104aa6c33af305922051abd1deaae2b386c5304dd50f8c56b24000" },
        { kFrench, true, "42ce517e89fa7541a46e3506da6261eb5d2f7de77edff79c301bc23466c3e811",
            "e35a48c6a4104aa6c33af305922051abd1deaae2b386c5304dd50f8c56b24000" },
        { kEnglish, false, "1607b229806f76b3ac733b51d2abee6e8e49eae4fd2841976fe3bbde00b0decf",
            "acba726a4fb64575519176a4b083941f9086e1e977216a6bed7b212be6503abd" },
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
