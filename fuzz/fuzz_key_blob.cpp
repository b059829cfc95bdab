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
#include "fuzz/FuzzFixedKey.h"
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

// The exchange key pair is the fuzz targets' fixed one (`fuzzkey::kExchangeHex`).
using fuzzkey::kExchangeHex;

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

// The state lives for the whole run and is never destroyed (libFuzzer ends with exit(), and the keys
// must outlast every input), but its scratch folder goes with the run.
State& S()
{
    static State* pState = [] {
        State* p = new State;
        std::atexit([] { S().dir.remove(); });
        return p;
    }();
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
