// Tests that no export destroys what it must keep: a file the program holds open or another program holds
// locked is never a target, a multi-file export that fails leaves every earlier file as it was, and an
// interview whose values do not all read is left out and counted.
#include "ExportFixtures.h"

#include "common/Block.h"
#include "platform/File.h"
#include "warehouse/ExportData.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <ostream>

#include <unistd.h>

namespace {

using namespace exporttest;

// Lists every entry of the folder, hidden ones and subfolders included, sorted by name. A
// before-and-after comparison of two lists then catches any file an export created, removed or
// left behind, even a hidden temporary beside the target.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The expected reports name each path with the platform's native separators, so every expected
// text passes its path through this before comparing.
QString Named(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Makes a second directory entry for the same file with POSIX link and returns true only when link
// returns 0. The export must then recognise the file behind a name it was never told about.
bool HardLink(const QString& from, const QString& to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Every export type, in the save dialog's order.
std::vector<UINT> AllTypes()
{
    std::vector<UINT> types;
    for (const ExportTypeInfo& info : ExportTypes())
        types.push_back(info.nType);
    return types;
}

// Joins the base, the type's number and the type's extension. For base "locked" and type 5 it
// gives "locked5." followed by that type's extension, so every type writes its own file in the
// shared folder.
QString NameFor(UINT nType, const char* base)
{
    return QStringLiteral("%1%2.%3").arg(QLatin1String(base)).arg(nType).arg(ExportExtension(nType));
}

// Adds to WarehouseTest a warehouse of three interviews, a check that reopens it, and an export
// helper. m_doc, m_path, m_dir, m_prompt and Out come from the base.
class ExportSafetyTest : public WarehouseTest
{
protected:
    // Three interviews of the standard version; the subjects GOOD1, DAMAGED, GOOD3,
    // each with a note on its site.
    void BuildThree()
    {
        // Only the standard version's dictionary is used; the lambda ignores its third argument.
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            const char* subjects[] = { "GOOD1", "DAMAGED", "GOOD3" };
            // Each interview gets its own number and an AGE of 41 + k, so the three read back as
            // 41, 42 and 43. The second, DAMAGED, is the one the damage test spoils.
            for (UINT k = 0; k < 3; ++k)
                ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
                    PutText(data, kSite, QStringLiteral("S"), QStringLiteral("seen"));
                    PutText(data, kSubj, QString::fromLatin1(subjects[k]));
                    PutNumber(data, kAge, static_cast<LONG>(41 + k));
                }));
        });
    }

    // The warehouse as a new document reads it: every interview and every stored value.
    void ExpectWarehouseWhole()
    {
        // The fixture's document is emptied first, so the check rests only on what a second, fresh
        // document reads from m_path.
        m_doc.DeleteContents();
        CWhDoc again;
        // On failure the prompts the program raised are joined with '|' into the message; they are
        // the only trace of why opening failed.
        ASSERT_TRUE(again.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
        ASSERT_EQ(again.GetIntCount(), 3u);
        for (UINT k = 0; k < 3; ++k) {
            CVekIntData* pData = again.GetInterview(k);
            ASSERT_NE(pData, nullptr) << k;
            CVekValue* pAge = pData->GetVarData(kAge);
            ASSERT_NE(pAge, nullptr) << k;
            // An age other than 41 + k means a stored value block changed under an export that
            // should not have touched the file.
            EXPECT_EQ(pAge->m_lData, static_cast<LONG>(41 + k));
        }
    }

    // Each call makes a fresh exporter that is told of the files in m_held. An index asker is
    // installed only for a non-empty strIndex, and it answers that path whatever it is asked, so
    // the format library's index goes where the test wants it.
    WhExportResult ExportTo(UINT nType, const QString& strPath, const QString& strIndex = {})
    {
        CWhExport exporter(m_doc);
        exporter.SetHeldFiles(m_held);
        if (!strIndex.isEmpty())
            exporter.SetIndexPathAsker([strIndex](const QString&) { return strIndex; });
        return exporter.Export(nType, strPath, WH_SUBSET_ALL);
    }

    // Files the exporter is told this program holds open. The list is empty unless a test fills
    // it, and each ExportTo reads it anew.
    QStringList m_held;
};

// ---- the open warehouse and the files the program holds ----

TEST_F(ExportSafetyTest, AFileTheProgramHoldsIsNeverReplacedByAnyFormat)
{
    BuildThree();
    const QString source = Out("SITE.ARN");
    ASSERT_TRUE(vektest::WriteFile(source, "source data"));
    // The source file counts as held only because it is in this list; nothing keeps it open.
    m_held = { source };
    // Other names of the warehouse: the comparison is by the file, not by its name.
    ASSERT_TRUE(HardLink(m_path, Out("alias.DAT")));
    ASSERT_TRUE(HardLink(m_path, Out("w.SAS")));
    // The warehouse's bytes and the folder listing are taken once, after the links. Every refused
    // export must leave both exactly as they are.
    const QByteArray whBytes = vektest::ReadFile(m_path);
    const QStringList before = FolderEntries(m_dir.path());

    const struct
    {
        const char* name;
        QString target;
    } targets[] = {
        { "the open warehouse", m_path },
        { "another name of the warehouse", Out("alias.DAT") },
        { "a source file the program holds", source },
    };
    // Each export type is tried against each of the three targets, so every format runs its own
    // check before it creates anything.
    for (const UINT nType : AllTypes()) {
        for (const auto& t : targets) {
            SCOPED_TRACE(testing::Message() << "type " << nType << ", " << t.name);
            const WhExportResult result = ExportTo(nType, t.target);
            EXPECT_FALSE(result.bDone);
            EXPECT_EQ(result.strReport,
                QStringLiteral("%1 is open in this program, so an export cannot replace it.  Choose another "
                               "file name.")
                    .arg(Named(t.target)));
            EXPECT_EQ(vektest::ReadFile(m_path), whBytes);
            EXPECT_EQ(vektest::ReadFile(source), QByteArray("source data"));
            // Equal listings mean no partial file or temporary stayed beside the target.
            EXPECT_EQ(FolderEntries(m_dir.path()), before);
        }
    }
    // Every file of a multi-file export is checked: SAS XML's FORMAT statement file,
    // and the format library's index, named after the first is checked.
    const struct
    {
        UINT nType;
        QString path;
        QString index;
        QString refused;
    } parts[] = {
        { EXPORT_SAS_XML, Out("w.XML"), {}, Out("w.SAS") },
        { EXPORT_SAS_FORMATS, Out("fmt.XPT"), Out("alias.DAT"), Out("alias.DAT") },
        { EXPORT_SAS_FORMATS, Out("fmt.XPT"), source, source },
    };
    // The given names w.XML and fmt.XPT are free, so each refusal must come from a second file:
    // the derived w.SAS, or the index the asker names.
    for (const auto& p : parts) {
        SCOPED_TRACE(p.refused.toStdString());
        const WhExportResult result = ExportTo(p.nType, p.path, p.index);
        EXPECT_FALSE(result.bDone);
        // Only the start of the report is pinned, because it must name the refused part rather
        // than the file the export was given.
        EXPECT_TRUE(
            result.strReport.startsWith(Named(p.refused) + QStringLiteral(" is open in this program")))
            << result.strReport.toStdString();
        EXPECT_EQ(FolderEntries(m_dir.path()), before);
    }
    EXPECT_EQ(vektest::ReadFile(m_path), whBytes);
    // Ending with a full reopen shows that the warehouse is not only byte-equal but still reads as
    // three interviews.
    ExpectWarehouseWhole();
}

TEST_F(ExportSafetyTest, AFileAnotherProgramHoldsLockedIsNotReplaced)
{
    BuildThree();
    // Two share modes are tried for each type: one forbids any other open, the other forbids only
    // writes.
    for (const UINT nType : AllTypes()) {
        for (const platform::DiskFile::Share share :
            { platform::DiskFile::Share::Exclusive, platform::DiskFile::Share::DenyWrite }) {
            // The same name serves both share modes and is rewritten each time, so each round
            // starts from a fresh "in use elsewhere" file.
            const QString target = Out(NameFor(nType, "locked").toLatin1().constData());
            SCOPED_TRACE(target.toStdString());
            ASSERT_TRUE(vektest::WriteFile(target, "in use elsewhere"));
            const QStringList before = FolderEntries(m_dir.path());
            WhExportResult result;
            {
                // The holder lives only through the export. Its scope ends before the checks, so
                // the file can be read back even under the exclusive mode.
                auto holder = platform::DiskFile::Open(target, platform::DiskFile::Mode::Read, share);
                ASSERT_NE(holder, nullptr);
                result = ExportTo(nType, target);
            }
            EXPECT_FALSE(result.bDone);
            EXPECT_EQ(result.strReport,
                QStringLiteral("%1 is in use by another program, so an export cannot replace it.  Choose "
                               "another file name.")
                    .arg(Named(target)));
            EXPECT_EQ(vektest::ReadFile(target), QByteArray("in use elsewhere"));
            EXPECT_EQ(FolderEntries(m_dir.path()), before);
        }
    }
    // A locked file among a multi-file export's others.
    const struct
    {
        UINT nType;
        QString path;
        QString locked;
    } parts[] = {
        { EXPORT_SAS_XML, Out("x.XML"), Out("x_Fmt.XML") },
        { EXPORT_SAS_FORMATS, Out("f.XPT"), Out("f.SAS") },
    };
    // The locked file is one the export derives from the name it was given (x_Fmt.XML for x.XML,
    // f.SAS for f.XPT), so every part of a set is checked for locks, not just the first.
    for (const auto& p : parts) {
        SCOPED_TRACE(p.locked.toStdString());
        ASSERT_TRUE(vektest::WriteFile(p.locked, "in use elsewhere"));
        const QStringList before = FolderEntries(m_dir.path());
        // This holder stays open until the end of the loop pass, after the folder check.
        auto holder = platform::DiskFile::Open(
            p.locked, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyWrite);
        ASSERT_NE(holder, nullptr);
        const WhExportResult result = ExportTo(p.nType, p.path);
        EXPECT_FALSE(result.bDone);
        EXPECT_TRUE(result.strReport.startsWith(Named(p.locked) + QStringLiteral(" is in use by another")))
            << result.strReport.toStdString();
        EXPECT_EQ(FolderEntries(m_dir.path()), before);
    }
}

// A record lock (fcntl or lockf) of another process: an SQLite database inside a
// write transaction, and a file under lockf, for every format.
TEST_F(ExportSafetyTest, AFileUnderAnotherProgramsRecordLockIsNotReplaced)
{
    BuildThree();
    // The script opens the target for reading and writing, takes an exclusive lockf lock, prints
    // "held" and then blocks reading stdin. Closing its stdin lets it end, which frees the lock.
    const QString lockf = QStringLiteral("import fcntl, sys\n"
                                         "f = open(sys.argv[1], 'r+b')\n"
                                         "fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                         "print('held', flush=True)\n"
                                         "sys.stdin.read()\n");
    // Starts a process that takes a record lock, exports only after the process reports the lock
    // as held, then lets it finish. The export must refuse the file and change nothing in the
    // folder.
    const auto holdAndExport = [&](UINT nType, const QString& target, const QString& program,
                                   const QStringList& args, const QByteArray& input) {
        SCOPED_TRACE(testing::Message() << "type " << nType << ", held by " << program.toStdString());
        const QByteArray was = vektest::ReadFile(target);
        const QStringList before = FolderEntries(m_dir.path());
        QProcess holder;
        // The holder's errors go straight to the test's output, leaving its stdout for the "held"
        // line alone.
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(program, args);
        ASSERT_TRUE(holder.waitForStarted());
        holder.write(input);
        // Each wait lasts up to 30 seconds, so a holder that never prints a full line fails the
        // test instead of hanging it.
        while (!holder.canReadLine())
            ASSERT_TRUE(holder.waitForReadyRead(30000)) << "the holder never said it holds the lock";
        ASSERT_EQ(holder.readLine(), QByteArray("held\n"));
        const WhExportResult result = ExportTo(nType, target);
        // Closing stdin is what both holders stop on: the script's read returns, and sqlite3
        // reaches the end of its input.
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_FALSE(result.bDone);
        EXPECT_EQ(result.strReport,
            QStringLiteral("%1 is in use by another program, so an export cannot replace it.  Choose "
                           "another file name.")
                .arg(Named(target)));
        EXPECT_EQ(vektest::ReadFile(target), was);
        EXPECT_EQ(FolderEntries(m_dir.path()), before);
    };
    for (const UINT nType : { EXPORT_ACCESS_RELATIONAL, EXPORT_ACCESS_FLAT }) {
        const QString target = Out(NameFor(nType, "open").toLatin1().constData());
        // RunTool's output is ignored; the size check after it is what shows that sqlite3 made the
        // database.
        vektest::RunTool(QStringLiteral("sqlite3"), { target, QStringLiteral("CREATE TABLE t (x);") });
        ASSERT_TRUE(QFileInfo(target).size() > 0) << "the sqlite3 tool is missing";
        // BEGIN IMMEDIATE takes the database's write lock, and the insert runs inside that
        // transaction. ".system echo held" then prints the line the helper waits for, while the
        // transaction is still open because stdin stays open.
        holdAndExport(nType, target, QStringLiteral("sqlite3"), { target },
            "BEGIN IMMEDIATE;\nINSERT INTO t VALUES (1);\n.system echo held\n");
    }
    // Every format is then tried against a plain file held under lockf.
    for (const UINT nType : AllTypes()) {
        const QString target = Out(NameFor(nType, "lockf").toLatin1().constData());
        ASSERT_TRUE(vektest::WriteFile(target, "in use elsewhere"));
        holdAndExport(
            nType, target, QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), lockf, target }, {});
    }
}

// ---- a multi-file export that fails ----

struct PartFailure
{
    // Serves as the instance's name, both for PrintTo and for the naming lambda of the
    // instantiation.
    const char* name;
    UINT nType;
    const char* path;
    const char* index; // the format library's index; null for SAS XML
    QStringList earlier; // files there before, each holding its own name
    const char* failing; // made a folder, so that the file cannot take its name
};

// Googletest prints a parameter through a PrintTo found beside its type, so failures show the case
// name rather than the struct's raw bytes.
void PrintTo(const PartFailure& c, std::ostream* os)
{
    *os << c.name;
}

// Reuses ExportSafetyTest's warehouse and ExportTo, with one PartFailure per instance.
class MultiFileFailureTest : public ExportSafetyTest, public ::testing::WithParamInterface<PartFailure>
{
};

TEST_P(MultiFileFailureTest, NoEarlierFileChanges)
{
    const PartFailure& c = GetParam();
    BuildThree();
    // Each earlier file holds "earlier " plus its own name. A file that is overwritten, or swapped
    // with another of the set, then reads differently.
    for (const QString& name : c.earlier)
        ASSERT_TRUE(vektest::WriteFile(m_dir.filePath(name), "earlier " + name.toLatin1()));
    // A folder at the failing name stops that one file from being created, while the other files
    // of the set still could be.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(c.failing)));
    const QStringList before = FolderEntries(m_dir.path());

    // An index path is given only in the format library cases; a null index leaves the exporter to
    // its own choice.
    const WhExportResult result = ExportTo(c.nType, Out(c.path), c.index ? Out(c.index) : QString());
    EXPECT_FALSE(result.bDone);
    EXPECT_TRUE(result.strReport.startsWith(QStringLiteral("Cannot create")))
        << result.strReport.toStdString();
    for (const QString& name : c.earlier)
        EXPECT_EQ(vektest::ReadFile(m_dir.filePath(name)), "earlier " + name.toLatin1())
            << name.toStdString();
    EXPECT_EQ(FolderEntries(m_dir.path()), before) << "no new file, and nothing left beside the targets";
}

// The SAS XML cases place the failing folder at w.SAS, w_Fmt.XML or w_Map.XML in turn, with
// different sets of the other files already present. The format library cases make the index fail
// with the data file present or absent. Each instance is named after its case.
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

// ---- an interview whose values do not all read ----

TEST_F(ExportSafetyTest, AnInterviewWithADamagedValueIsLeftOutAndCountedByEveryFormat)
{
    BuildThree();
    // Flip the bytes after the lead of the second interview's AGE value block.
    CVekIntData* pData = m_doc.GetInterview(1);
    ASSERT_NE(pData, nullptr);
    // GetOffset gives where the second interview's AGE value starts in the file; zero would mean
    // it has no such value.
    const DWORD dwOffset = pData->GetOffset(kAge);
    ASSERT_NE(dwOffset, 0u);
    // The document is emptied before its file is rewritten, and it is reopened afterwards.
    m_doc.DeleteContents();
    QByteArray bytes = vektest::ReadFile(m_path);
    // The file must reach 16 bytes past the block's start, so that the lead check and the flipped
    // bytes lie inside it.
    ASSERT_GT(bytes.size(), static_cast<qsizetype>(dwOffset + 16));
    ASSERT_EQ(bytes.mid(dwOffset, 4), vektest::Hex("BD BD 07 B1")) << "a value block";
    // XOR with 0xFF inverts each of the four bytes right after the block's lead, leaving the lead
    // itself as it was.
    for (DWORD i = dwOffset + BLOCK_LEAD_SIZE; i < dwOffset + BLOCK_LEAD_SIZE + 4; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
    ASSERT_TRUE(vektest::WriteFile(m_path, bytes));
    ASSERT_TRUE(m_doc.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
    ASSERT_EQ(m_doc.GetIntCount(), 3u);
    ASSERT_NE(m_doc.GetInterview(1), nullptr) << "its record reads; only a value does not";

    // Looks for the text either as single bytes or as UTF-16 in the host's byte order, two bytes
    // per character, so formats that write either form are covered.
    const auto holds = [](const QByteArray& file, const char* text) {
        const QString str = QString::fromLatin1(text);
        return file.contains(text)
            || file.contains(QByteArray(reinterpret_cast<const char*>(str.utf16()), str.size() * 2));
    };
    for (const UINT nType : AllTypes()) {
        if (nType == EXPORT_SAS_FORMATS)
            continue; // labels only, no interview
        const QString path = Out(NameFor(nType, "dmg").toLatin1().constData());
        SCOPED_TRACE(path.toStdString());
        // The prompts are cleared for each type, so the last check sees only what this export
        // raised.
        m_prompt.Reset();
        const WhExportResult result = ExportTo(nType, path);
        ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
        // Of the three interviews, the two readable ones are exported and the damaged one is
        // counted apart.
        EXPECT_EQ(result.nExported, 2u);
        EXPECT_EQ(result.nNotExported, 1u);
        // The comments export's report is not checked for this wording.
        if (nType != EXPORT_COMMENTS) {
            EXPECT_TRUE(result.strReport.contains(QStringLiteral(
                "2 interview(s) have been exported to %1.\r\n\r\n1 interview was not included in the export")
                                                      .arg(path)))
                << result.strReport.toStdString();
        }
        const QByteArray file = vektest::ReadFile(path);
        EXPECT_TRUE(holds(file, "GOOD1"));
        EXPECT_TRUE(holds(file, "GOOD3")) << "the export goes on after the damaged interview";
        EXPECT_FALSE(holds(file, "DAMAGED"));
        // The damaged interview must be reported through the counts alone, with no prompt along
        // the way.
        EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join('|').toStdString();
    }
    // The data set's rows, as a reader sees them.
    const QByteArray rows = vektest::RunTool(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys\nimport pandas as pd\n"
                           "print(list(pd.read_stata(sys.argv[1])['subj']))\n"),
            Out(NameFor(EXPORT_STATA, "dmg").toLatin1().constData()) });
    EXPECT_EQ(rows.toStdString(), "['GOOD1', 'GOOD3']\n");
}

} // namespace
