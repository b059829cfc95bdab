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
    // of date and time parts and the rank range of each ranked item. Their version stamps hold the
    // specification's size as the build found it: with the tail that ends validation's write-back. A
    // ranking's record carries its item count as the most it allows. Yes/no and gender buttons carry the keys
    // Y, N, M and F of a new specification's options.
    EXPECT_EQ(BuildSha(BUILD_MODE_CAPI, QStringLiteral("GOLDEN.MUR")),
        "fcbb1bd18280957213ee13ee8915ee58ec70dd48939c8a242c822adf6f73d2c5");
    EXPECT_EQ(BuildSha(BUILD_MODE_ACASI, QStringLiteral("GOLDEN.ELM")),
        "668b6644962fd658230bdca2992bb3dbd07346f1615c6e1b95b2c6c4702f98cb");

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
        { kEnglish, &fixed, "5df589eceede7f1d940fef48960cf35f6b3de9048dcd7136e6ccf9026abb1cb5" },
        { kFrench, &fixed, "d4472adbaa21668a822f0e99b877677d0f9b4b5a2a462761c09d94e301186bbe" },
        { kEnglish, &varied, "6bac130cd534879b2b3f6c1b60ac7464ac8538fbb0d13ded30b3f5d40bd28965" },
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
        { kEnglish, true, "4481e2e01f4dfb537eed035d60b90044c395e8ee28bed25170fdbf346bc0e78c",
            "e35a48c6a4104aa6c33af305922051abd1deaae2b386c5304dd50f8c56b24000" },
        { kFrench, true, "8c1b7f536b3d8da31416c52d895c9718a15615807bdb6e3eec5ea6e5196792e9",
            "e35a48c6a4104aa6c33af305922051abd1deaae2b386c5304dd50f8c56b24000" },
        { kEnglish, false, "ed0a8c440b0a7a1edc62ccd92ee75c2b914c275030145dfbc3431b943bc86f49",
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
