// Fuzz target: every import of key bytes, from arbitrary bytes: public and private key blobs, session
// keys sealed to an exchange key (as the data documents take a version key and as an encrypted copy takes
// its session key), a key container file of the key store, a key pair backup restored with its password,
// and a stored password word checked against a typed password. What is accepted is written again the way
// the suite writes it and must read back to the same key.
//
// The first byte chooses the reader (modulo 7): 0 public key blob, 1 private key blob, 2 version key
// blob, 3 session key blob of an encrypted copy, 4 key container file, 5 key pair backup, 6 password word.
//
// The exchange key every sealed key is opened with is a fixed 1024-bit pair written below from the
// private key blob layout, so the seeds sealed to it open in every run; the program's own pairs are
// 3072 bits, whose private operation would cost a few milliseconds per input. Inputs are cut at
// 1,536 bytes, room for private blobs of keys up to 2,048 bits: the consistency check of a larger key's
// primes alone costs tens of milliseconds.
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there with the project's own writers
// and ends.
#include "common/CnvtToSecret.h"
#include "common/EncryptProcess.h"
#include "common/PasswordKeys.h"
#include "fuzz/FuzzStart.h"
#include "interview/engine/DecodeKeyPair.h"
#include "platform/Crypto.h"
#include "platform/File.h"
#include "platform/KeyStore.h"
#include "platform/Prompt.h"
#include "warehouse/ControlFileKeys.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace crypto = platform::crypto;

namespace {

void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_key_blob: %s\n", what);
    std::abort();
}

constexpr std::size_t kMaxInput = 1536;

// The exchange key pair: BLOBHEADER {7, 2, 0, CALG_RSA_KEYX}, RSAPUBKEY {"RSA2", 1024, 65537}, then the
// modulus, both primes, both exponents, the coefficient and the private exponent, little-endian.
const char kExchangeHex[]
    = "0702000000A40000525341320004000001000100E37D6230EEA5EAE04A5AC2FE9388CE90782FF416D51F2760BEAFCF2F"
      "F4E1AE9C5B9E581200CB8553AE0F5CB9352C9C1CCD694B70FF290897B6857C9EE2F663D186959A4EEBBA8B5781D6E75C"
      "42B032E8550BCC3920F70949905DB2DA741E03094D2CA28ED42399AF85132668A6B25488F46C6EA486B88761B56F6349"
      "711575BB2D283B3A59DA03B4F77BC8BA1261C339365DBDFE33970E7F99B98D11679990403BD6599479712D06C3FBC2AE"
      "0971270A87139AB77E011B285F87423A4C9892E84F78FC55034AE3E14DD5DBD19E47C84F915DB1C4B59CDCA74AEE80B7"
      "CCF4E98FEFD4893333EFED7CC29B75901E47D014D7E82D6046666EB6480AD78D311757CE6990F6CAEDC170D5EF07671B"
      "C70D9CE3885DC58F2C466A930E8081FE245F1F3EA5B67D716AEF76CC1A80090F9486A92576B0E2B0EE391C382F85F517"
      "BE93D8A59DF3CC98CDEEF46D02A5EEFEFB94F2BD460E65688DA3D25C478D8F74659585092E95CB44B4664A17C3B3777B"
      "959DF7D2A04A3D1468FCF11D084C3F9222F490B6A233C41B478680A60359B80BCDCCFBEFD499F4A021EF738DB892FCE7"
      "E4E012B2FCC8B0B85D7697EF11B0A5887B8575FEB288CA8A5826B87CFA96C01F075AAB9611951604EE1DE9EDC4CDC675"
      "9F80E0618934D1F7ED0182A144391BA8C2FF57318624A5ED0346454CAD921117B19822937C9AEA7C60FB1E35792FBCA1"
      "720B9F2D7D1F35FBBEB1FBB228615567C42A0EB008AADFD634BDE4253851A143A088EAF6150328E7A4530F1FC1AE1102"
      "D3376F34096A66377C733ACE1D2F548625857A6A";

const QString kPassword = QStringLiteral("Fuzzing password 1");
const QString kContainer = QStringLiteral("FUZZ-CONTAINER");
const QString kContainerAgain = QStringLiteral("FUZZ-CONTAINER-AGAIN");

// The key store and the file-borne inputs live in memory where the system offers a memory file
// system: every input that goes through a file is written, opened and read there.
QString ScratchRoot()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : platform::PrivateTempDir();
}

struct State
{
    QTemporaryDir dir;
    QString storeFolder;
    crypto::RsaKey exchange;
    CKeyContainer documentKeys; // what the data documents open
    CDecodeKeyPair copyKeys; // what an encrypted copy is opened with
    QString inputPath; // where a file-borne input is put
    QString againPath;

    State()
        : dir(ScratchRoot() + QStringLiteral("/fuzzkey-XXXXXX"))
        , storeFolder(dir.filePath(QStringLiteral("keys")))
        , copyKeys(storeFolder)
        , inputPath(dir.filePath(QStringLiteral("input.bin")))
        , againPath(dir.filePath(QStringLiteral("again.bin")))
    {
        Require(dir.isValid(), "no scratch folder");
        Require(
            exchange.FromPrivateBlob(QByteArray::fromHex(kExchangeHex)), "the exchange key does not load");
        platform::KeyStore store(storeFolder);
        Require(store.CreateExchangeKey(CKeyContainer::DocumentName(), exchange)
                && store.CreateExchangeKey(LocalKeyName(), exchange),
            "the containers cannot be made");
        Require(documentKeys.Acquire(CKeyContainer::DocumentName(), nullptr, storeFolder),
            "the document container does not open");
        Require(copyKeys.OpenContainer(LocalKeyName(), true), "the copy container does not open");
    }
};

State& S()
{
    static State* pState = new State;
    return *pState;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void CheckPublic(const QByteArray& bytes)
{
    crypto::RsaKey key;
    if (!key.FromPublicBlob(bytes))
        return;
    Require(key.IsValid() && !key.HasPrivate(), "a public key blob gave a private key");
    const QByteArray blob = key.ToPublicBlob();
    crypto::RsaKey again;
    Require(again.FromPublicBlob(blob), "a public key written does not read back");
    Require(
        again.ToPublicBlob() == blob && again.Modulus() == key.Modulus(), "a public key reads back another");
    // As an encrypted copy seals its session key to a recipient's key.
    const BYTE session[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    QByteArray sealed;
    crypto::MakeSimpleBlob(crypto::CALG_AES_128, session, sizeof session, key, sealed);
}

void CheckPrivate(const QByteArray& bytes)
{
    crypto::RsaKey key;
    if (!key.FromPrivateBlob(bytes))
        return;
    Require(key.IsValid() && key.HasPrivate(), "a private key blob gave no private key");
    const QByteArray blob = key.ToPrivateBlob();
    crypto::RsaKey again;
    Require(again.FromPrivateBlob(blob), "a private key written does not read back");
    Require(again.ToPrivateBlob() == blob, "a private key reads back another");
}

// RC4 version keys as the data documents import them; one that imports exports and imports again to
// the same key stream.
void CheckVersionKey(const QByteArray& bytes)
{
    State& s = S();
    CEncryptProcess process;
    if (!process.ImportKey(s.documentKeys, reinterpret_cast<const BYTE*>(bytes.constData()),
            static_cast<DWORD>(bytes.size()))) {
        Require(!process.HasKey() && !process.ErrorString().isEmpty(), "a refused key blob left a key");
        return;
    }
    const QByteArray exported = process.ExportKey(s.documentKeys);
    Require(!exported.isEmpty(), "an imported key does not export");
    CEncryptProcess again;
    Require(again.ImportKey(s.documentKeys, reinterpret_cast<const BYTE*>(exported.constData()),
                static_cast<DWORD>(exported.size())),
        "an exported key does not import");
    BYTE first[32] = {};
    BYTE second[32] = {};
    DWORD n1 = sizeof first;
    DWORD n2 = sizeof second;
    Require(process.Encrypt(first, n1, sizeof first, true) && again.Encrypt(second, n2, sizeof second, true),
        "an imported key does not encipher");
    Require(n1 == n2 && std::memcmp(first, second, n1) == 0, "an exported key imports as another");
}

// AES-128 session keys as an encrypted copy's reader opens them.
void CheckSessionKey(const QByteArray& bytes)
{
    State& s = S();
    crypto::SecretBytes key;
    if (!s.copyKeys.GetSessionKey(bytes, key)) {
        Require(key.empty(), "a refused session key left a key");
        return;
    }
    Require(key.size() == ENK_SESSION_KEY_LENGTH, "a session key of another length");
    QByteArray sealed;
    Require(crypto::MakeSimpleBlob(crypto::CALG_AES_128, key.data(), key.size(), s.exchange, sealed),
        "a session key does not seal again");
    crypto::SecretBytes again;
    Require(s.copyKeys.GetSessionKey(sealed, again), "a session key sealed again does not open");
    Require(again.size() == key.size() && std::memcmp(again.data(), key.data(), key.size()) == 0,
        "a session key sealed again opens as another");
}

// A container file of the key store; one that opens is stored again as a new container and opens the
// same.
void CheckContainer(const QByteArray& bytes)
{
    State& s = S();
    platform::KeyStore store(s.storeFolder);
    Require(WriteFile(store.PathOf(kContainer), bytes), "the container file cannot be written");
    crypto::RsaKey key;
    const platform::KeyStore::OpenResult result
        = store.Open(kContainer, key, platform::KeyStore::IfMissing::Fail);
    Require(ReadFile(store.PathOf(kContainer)) == bytes, "opening a container changed its file");
    if (result != platform::KeyStore::OpenResult::Opened) {
        Require(!key.IsValid(), "a refused container gave a key");
        return;
    }
    Require(store.CreateExchangeKey(kContainerAgain, key), "an opened key pair cannot be stored");
    crypto::RsaKey again;
    Require(store.Open(kContainerAgain, again, platform::KeyStore::IfMissing::Fail)
            == platform::KeyStore::OpenResult::Opened,
        "a stored key pair does not open");
    Require(again.ToPrivateBlob() == key.ToPrivateBlob(), "a stored key pair opens as another");
    Require(store.Remove(kContainerAgain), "a stored key pair cannot be removed");
}

// A key pair backup restored with the password; a restored pair backs up again and that backup restores
// the same pair.
void CheckBackup(const QByteArray& bytes)
{
    State& s = S();
    platform::KeyStore store(s.storeFolder);
    const QString admin = CDecodeKeyPairWithRecovery::AdminContainer();
    Require(WriteFile(s.inputPath, bytes), "the backup cannot be written");
    CDecodeKeyPairWithRecovery pair(s.storeFolder);
    if (!pair.Restore(s.inputPath, kPassword)) {
        Require(!store.Exists(admin), "a refused backup left a container");
        Require(!pair.GetErrorText().isEmpty(), "a refused backup gives no reason");
        return;
    }
    crypto::RsaKey restored;
    Require(store.Open(admin, restored, platform::KeyStore::IfMissing::Fail)
            == platform::KeyStore::OpenResult::Opened,
        "a restored container does not open");
    CDecodeKeyPairWithRecovery again(s.storeFolder);
    Require(again.OpenContainer(admin, true) && again.Backup(s.againPath, kPassword),
        "a restored pair does not back up");
    Require(store.Remove(admin), "a restored container cannot be removed");
    CDecodeKeyPairWithRecovery third(s.storeFolder);
    Require(third.Restore(s.againPath, kPassword), "a pair backed up again does not restore");
    crypto::RsaKey twice;
    Require(store.Open(admin, twice, platform::KeyStore::IfMissing::Fail)
                == platform::KeyStore::OpenResult::Opened
            && twice.ToPrivateBlob() == restored.ToPrivateBlob(),
        "a pair backed up again restores as another");
    Require(store.Remove(admin), "a restored container cannot be removed");
}

// A stored read or update word checked as the password boxes check one.
void CheckPasswordWord(const QByteArray& bytes)
{
    const UINT nResult = VerifyPasswordWord(
        kPassword, reinterpret_cast<const BYTE*>(bytes.constData()), static_cast<DWORD>(bytes.size()));
    Require(nResult == 0 || nResult == IDS_PSW_VERIFY_FAILED, "a password word gives another answer");
}

void WriteSeed(const QString& folder, char selector, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    const QByteArray content = selector + bytes;
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size(),
        "a seed cannot be written");
}

void WriteSeeds(const QString& folder)
{
    State& s = S();
    QDir().mkpath(folder);
    WriteSeed(folder, 0, "public", s.exchange.ToPublicBlob());
    crypto::RsaKey small;
    Require(small.Generate(512), "no key pair");
    WriteSeed(folder, 0, "public_512", small.ToPublicBlob());
    WriteSeed(folder, 1, "private", s.exchange.ToPrivateBlob());
    WriteSeed(folder, 1, "private_512", small.ToPrivateBlob());
    CEncryptProcess process;
    const QByteArray word("version word");
    Require(
        process.DeriveKey(reinterpret_cast<const BYTE*>(word.constData()), static_cast<DWORD>(word.size())),
        "no version key");
    WriteSeed(folder, 2, "version_key", process.ExportKey(s.documentKeys));
    const BYTE session[16] = { 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8 };
    QByteArray sealed;
    Require(crypto::MakeSimpleBlob(crypto::CALG_AES_128, session, sizeof session, s.exchange, sealed),
        "no session key blob");
    WriteSeed(folder, 3, "session_key", sealed);
    platform::KeyStore store(s.storeFolder);
    Require(store.CreateExchangeKey(kContainerAgain, small), "no container");
    WriteSeed(folder, 4, "container_512", ReadFile(store.PathOf(kContainerAgain)));
    Require(store.Remove(kContainerAgain), "the container cannot be removed");
    const QString admin = CDecodeKeyPairWithRecovery::AdminContainer();
    Require(store.CreateExchangeKey(admin, small), "no admin container");
    CDecodeKeyPairWithRecovery pair(s.storeFolder);
    Require(pair.OpenContainer(admin, true) && pair.Backup(s.againPath, kPassword), "no backup");
    WriteSeed(folder, 5, "backup_512", ReadFile(s.againPath));
    Require(store.Remove(admin), "the admin container cannot be removed");
    for (const QString& password : { kPassword, QStringLiteral("another password") }) {
        CCnvtToSecret secret;
        BYTE buffer[64];
        DWORD dwSize = 0;
        Require(secret.DefineHash(password, buffer, &dwSize, sizeof buffer), "no password word");
        WriteSeed(folder, 6, password == kPassword ? "password_word" : "password_word_other",
            QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(dwSize)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzstart::QuietApplication(argc, argv);
    static platform::ScriptedPrompt prompt;
    static platform::ScopedPrompt scoped(&prompt);
    fuzzstart::SeedsIfAsked(WriteSeeds);
    S();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > kMaxInput)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 7) {
    case 0:
        CheckPublic(bytes);
        break;
    case 1:
        CheckPrivate(bytes);
        break;
    case 2:
        CheckVersionKey(bytes);
        break;
    case 3:
        CheckSessionKey(bytes);
        break;
    case 4:
        CheckContainer(bytes);
        break;
    case 5:
        CheckBackup(bytes);
        break;
    default:
        CheckPasswordWord(bytes);
        break;
    }
    return 0;
}
