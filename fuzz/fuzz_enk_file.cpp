// Fuzz target: an encrypted data copy (.ENK) opened in the warehouse manager as a source (CEnkDoc):
// decrypted into a private plain copy, opened as a warehouse source with recovery, read, saved, and
// closed, after which no plain copy is left.
//
// The first byte chooses: an even one reads the rest as the .ENK; an odd one takes the rest as a data
// file, encrypts it for this run's key pair first (as the interview program does) and opens that copy,
// so the decrypted file's own reading is fuzzed too. With VEK_FUZZ_SEEDS=<folder> the target writes its
// seeds there instead, through the interview and warehouse writers.
#include "common/Block.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzFixedKey.h"
#include "fuzz/FuzzStart.h"
#include "fuzz/WhFuzzRead.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/EncFile.h"
#include "interview/engine/PublicKey.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/EnkDoc.h"
#include "warehouse/WhHooks.h"

#include <QCoreApplication>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace fuzzfiles;

namespace {

platform::ScriptedPrompt g_prompt; // answers every question No
DecliningFrame g_frame;

// One key store per run holding this machine's local pair; the pair is opened once, since reading
// and checking an RSA key costs far more than reading a copy.
std::unique_ptr<CPublicKey> g_pLocal;
CDecodeKeyPair* g_pPair = nullptr;

QString Folder()
{
    return Scratch("fuzz_enk_file").path();
}

QString Store()
{
    return Folder() + QStringLiteral("/keys");
}

// Where the private temporary folder, which the plain copies go into, is made.
QString PrivateRoot()
{
    return Folder() + QStringLiteral("/private");
}

QString EncPath()
{
    return Folder() + QStringLiteral("/SITE 03_03_2024 14_05_09.ENK");
}

// The data file encrypted for the local key pair, as the interview program leaves it.
QByteArray Encrypt(const QByteArray& data)
{
    const QString dataPath = Folder() + QStringLiteral("/SITE.ARN");
    {
        QFile f(dataPath);
        Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size(),
            "the data file cannot be written");
    }
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    recipients.push_back(std::make_unique<CPublicKey>(*g_pLocal));
    CDataToEncFile writer(dataPath, std::move(recipients));
    writer.SetClock([] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)); });
    Require(writer.SaveAsEncDoc(), "a data file does not encrypt");
    QFile out(writer.GetOutputPath());
    Require(out.open(QIODevice::ReadOnly), "the copy cannot be read");
    const QByteArray bytes = out.readAll();
    out.close();
    QFile::remove(writer.GetOutputPath());
    QFile::remove(dataPath);
    return bytes;
}

void Check(const QByteArray& enk)
{
    {
        CEnkDoc doc;
        doc.SetKeyStoreFolder(Store());
        doc.UseKeyPair(g_pPair);
        CBlock::SetEncryption(nullptr);
        if (doc.OpenOnEncFile(std::make_unique<platform::MemFile>(enk, EncPath()), EncPath())) {
            Require(!doc.GetPlainPath().isEmpty() && QFileInfo::exists(doc.GetPlainPath()),
                "an open copy has no plain file");
            ReadEverything(doc);
            doc.SetModifiedFlag();
            doc.OnSaveDocument(doc.GetPathName());
        }
    }
    CBlock::SetEncryption(nullptr);
    // The plain copy never outlives its document, whether it opened or not.
    Require(QDir(platform::PrivateTempDir())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .isEmpty(),
        "a plain copy outlives its document", &g_prompt);
}

// ---- seeds ----

QByteArray DataFile(UINT nInterviews)
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(kIdentity);
    Require(doc.OpenOnFile(std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("SITE.ARN"))),
        "data file");
    auto pDict = MakeVersion(1111, 3);
    for (UINT k = 0; k < nInterviews; ++k)
        Require(WriteInterview(doc, *pDict, k), "interview");
    Require(doc.OnSaveDocument(QString()), "save data file");
    return WholeFile(doc.GetFile());
}

void WriteSeeds(const QString& folder)
{
    const QByteArray data = DataFile(2);
    // A copy sealed to the fixed pair, which opens in every run.
    WriteSeed(folder, "enk_fixed_pair_two_interviews", QByteArray(1, '\0') + Encrypt(data));
    WriteSeed(folder, "data_two_interviews", QByteArray(1, '\1') + data);
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    fuzzstart::QuietApplication(argc, argv);
    static platform::ScopedPrompt scoped(&g_prompt);
    static ScopedWhFrame scopedFrame(&g_frame);
    Require(QDir().mkpath(PrivateRoot()), "no private folder");
    platform::SetTempRoot(PrivateRoot());
    // The local pair is the fixed 1,024-bit pair, stored before the suite would make its own 3,072-bit
    // one: opening a copy does one private-key operation, which for a 3,072-bit key costs more than
    // all the rest of an input, and a seed copy sealed to the fixed pair opens in every run.
    Require(fuzzkey::StoreFixedPair(Store(), LocalKeyName()), "the local key pair cannot be stored");
    g_pLocal = GetLocalPublicKey(Store());
    Require(g_pLocal != nullptr, "no local key pair");
    g_pPair = new CDecodeKeyPair(Store());
    Require(g_pPair->OpenContainer(LocalKeyName(), true), "the local key pair does not open");
    if (const QString folder = SeedFolder(); !folder.isEmpty()) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const fuzzfiles::PromptForInput promptForInput(g_prompt);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    Check(data[0] % 2 == 0 ? bytes : Encrypt(bytes));
    return 0;
}
