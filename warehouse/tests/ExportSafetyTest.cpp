// Tests that no export destroys what it must keep: a multi-file export that fails leaves every earlier file as
// it was.
#include "ExportFixtures.h"

#include "warehouse/ExportData.h"
#include "warehouse/WhExport.h"

#include <QDir>

#include <ostream>

namespace {

using namespace exporttest;

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class ExportSafetyTest : public WarehouseTest
{
protected:
    // Three interviews of the standard version; the subjects GOOD1, DAMAGED, GOOD3,
    // each with a note on its site.
    void BuildThree()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            const char* subjects[] = { "GOOD1", "DAMAGED", "GOOD3" };
            for (UINT k = 0; k < 3; ++k)
                ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
                    PutText(data, kSite, QStringLiteral("S"), QStringLiteral("seen"));
                    PutText(data, kSubj, QString::fromLatin1(subjects[k]));
                    PutNumber(data, kAge, static_cast<LONG>(41 + k));
                }));
        });
    }

    WhExportResult ExportTo(UINT nType, const QString& strPath, const QString& strIndex = {})
    {
        CWhExport exporter(m_doc);
        if (!strIndex.isEmpty())
            exporter.SetIndexPathAsker([strIndex](const QString&) { return strIndex; });
        return exporter.Export(nType, strPath, WH_SUBSET_ALL);
    }
};

// ---- a multi-file export that fails ----

struct PartFailure
{
    const char* name;
    UINT nType;
    const char* path;
    const char* index; // the format library's index; null for SAS XML
    QStringList earlier; // files there before, each holding its own name
    const char* failing; // made a folder, so that the file cannot take its name
};

void PrintTo(const PartFailure& c, std::ostream* os)
{
    *os << c.name;
}

class MultiFileFailureTest : public ExportSafetyTest, public ::testing::WithParamInterface<PartFailure>
{
};

TEST_P(MultiFileFailureTest, NoEarlierFileChanges)
{
    const PartFailure& c = GetParam();
    BuildThree();
    for (const QString& name : c.earlier)
        ASSERT_TRUE(vektest::WriteFile(m_dir.filePath(name), "earlier " + name.toLatin1()));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(c.failing)));
    const QStringList before = FolderEntries(m_dir.path());

    const WhExportResult result = ExportTo(c.nType, Out(c.path), c.index ? Out(c.index) : QString());
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot create")))
        << result.strReport.toStdString();
    for (const QString& name : c.earlier)
        EXPECT_EQ(vektest::ReadFile(m_dir.filePath(name)), "earlier " + name.toLatin1())
            << name.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before) << "no new file, and nothing left beside the targets";
}

INSTANTIATE_TEST_SUITE_P(Cases, MultiFileFailureTest,
    ::testing::Values(
        PartFailure { "SasXmlLastFile", EXPORT_SAS_XML, "w.XML", nullptr,
            { QStringLiteral("w.XML"), QStringLiteral("w_Map.XML"), QStringLiteral("w_Fmt.XML") }, "w.SAS" },
        PartFailure { "SasXmlLabels", EXPORT_SAS_XML, "w.XML", nullptr,
            { QStringLiteral("w.XML"), QStringLiteral("w_Map.XML"), QStringLiteral("w.SAS") }, "w_Fmt.XML" },
        PartFailure {
            "SasXmlMap", EXPORT_SAS_XML, "w.XML", nullptr, { QStringLiteral("w.XML") }, "w_Map.XML" },
        PartFailure { "SasXmlNothingBefore", EXPORT_SAS_XML, "w.XML", nullptr, {}, "w.SAS" },
        PartFailure { "FormatLibraryIndex", EXPORT_SAS_FORMATS, "f.XPT", "f.SAS", { QStringLiteral("f.XPT") },
            "f.SAS" },
        PartFailure { "FormatLibraryNewData", EXPORT_SAS_FORMATS, "f.XPT", "idx.SAS", {}, "idx.SAS" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
