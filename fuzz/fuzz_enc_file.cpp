// Fuzz target: reading encrypted data copies (.ENK) from arbitrary bytes, and the copy round trip of
// arbitrary data files. With VEK_FUZZ_SEEDS=<folder> the target writes its seeds there instead, through
// the data document and the copy writer.
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzFixedKey.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/PublicKey.h"
#include "platform/File.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Require(bool bHolds)
{
    if (!bHolds)
        std::abort();
}

// One key store per run, holding the fixed pair as this machine's local one, so copies written in
// the round trip and the seeds' copies can be read back. The pair is opened once: opening it
// (reading and checking an RSA key) costs far more than reading a copy.
QTemporaryDir* g_pDir = nullptr;
std::unique_ptr<CPublicKey> g_pLocal;
CDecodeKeyPair* g_pPair = nullptr;

QString Store()
{
    return g_pDir->filePath(QStringLiteral("keys"));
}

// The bytes as a copy: every failure is clean, and nothing is written without a key.
void ReadCopy(const QByteArray& bytes)
{
    platform::MemFile enc(bytes, QStringLiteral("fuzz.ENK"));
    platform::MemFile out;
    CEncToDataFile reader(QStringLiteral("fuzz.ENK"), nullptr, Store());
    reader.UseKeyPair(g_pPair);
    if (!reader.DecryptFile(&enc, &out)) {
        Require(!reader.GetErrorText().isEmpty());
        return;
    }
    Require(CEncToDataFile::IsCompleteDataFile(&out));
    platform::MemFile again(bytes, QStringLiteral("fuzz.ENK"));
    Require(reader.ReadKeyNames(&again));
}

// The bytes as a data file: a copy of it restores exactly when it is a complete data
// file, and otherwise leaves no output.
void RoundTrip(const QByteArray& bytes)
{
    const QString data = g_pDir->filePath(QStringLiteral("round.ARN"));
    QFile f(data);
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    f.close();
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    recipients.push_back(std::make_unique<CPublicKey>(*g_pLocal));
    CDataToEncFile writer(data, std::move(recipients));
    Require(writer.SaveAsEncDoc());
    const QString copy = writer.GetOutputPath();

    auto enc
        = platform::DiskFile::Open(copy, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyNone);
    Require(enc != nullptr);
    platform::MemFile out;
    CEncToDataFile reader(copy, nullptr, Store());
    reader.UseKeyPair(g_pPair);
    platform::MemFile plain(bytes);
    const bool bComplete = CEncToDataFile::IsCompleteDataFile(&plain);
    Require(reader.DecryptFile(enc.get(), &out) == bComplete);
    if (bComplete)
        Require(out.Data() == bytes);
    enc.reset();
    QFile::remove(copy);
    QFile::remove(data);
}

// ---- seeds ----

QByteArray DataFile(UINT nInterviews)
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(fuzzfiles::kIdentity);
    fuzzfiles::Require(
        doc.OpenOnFile(std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("SITE.ARN"))),
        "data file");
    auto pDict = fuzzfiles::MakeVersion(1111, 3);
    for (UINT k = 0; k < nInterviews; ++k)
        fuzzfiles::Require(fuzzfiles::WriteInterview(doc, *pDict, k), "interview");
    fuzzfiles::Require(doc.OnSaveDocument(QString()), "save data file");
    return fuzzfiles::WholeFile(doc.GetFile());
}

// The copy of a data file sealed to the fixed pair, as the copy writer makes it.
QByteArray Encrypt(const QByteArray& data)
{
    const QString dataPath = g_pDir->filePath(QStringLiteral("SITE.ARN"));
    QFile f(dataPath);
    fuzzfiles::Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size(),
        "the data file cannot be written");
    f.close();
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    recipients.push_back(std::make_unique<CPublicKey>(*g_pLocal));
    CDataToEncFile writer(dataPath, std::move(recipients));
    writer.SetClock([] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)); });
    fuzzfiles::Require(writer.SaveAsEncDoc(), "a data file does not encrypt");
    QFile out(writer.GetOutputPath());
    fuzzfiles::Require(out.open(QIODevice::ReadOnly), "the copy cannot be read");
    const QByteArray bytes = out.readAll();
    out.close();
    QFile::remove(writer.GetOutputPath());
    QFile::remove(dataPath);
    return bytes;
}

void WriteSeeds(const QString& folder)
{
    const QByteArray data = DataFile(2);
    fuzzfiles::WriteSeed(folder, "copy_fixed_pair_two_interviews", QByteArray(1, '\0') + Encrypt(data));
    fuzzfiles::WriteSeed(folder, "data_two_interviews", QByteArray(1, '\1') + data);
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    static QCoreApplication app(*argc, *argv);
    // The round trip writes real files and syncs them: a folder in memory, where
    // the machine has one, keeps the disk out of every input's time.
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    g_pDir = shm.isDir() && shm.isWritable() ? new QTemporaryDir(shm.filePath() + QStringLiteral("/fuzz_enc_file-XXXXXX"))
                                             : new QTemporaryDir;
    Require(g_pDir->isValid());
    std::atexit([] { delete g_pDir; }); // the folder goes with the run
    Require(fuzzkey::StoreFixedPair(Store(), LocalKeyName()));
    g_pLocal = GetLocalPublicKey(Store());
    Require(g_pLocal != nullptr);
    g_pPair = new CDecodeKeyPair(Store());
    Require(g_pPair->OpenContainer(LocalKeyName(), true));
    if (const QString folder = fuzzfiles::SeedFolder(); !folder.isEmpty()) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    // The first byte chooses: an even one reads the rest as a copy, an odd one copies it.
    if (data[0] % 2 == 0)
        ReadCopy(bytes);
    else
        RoundTrip(bytes);
    return 0;
}
