// Tests of encrypted data copies: the .ENK layout, its name, recipients, damaged copies and resume.
#include "interview/engine/EncFile.h"

#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/PublicKey.h"
#include "platform/Crypto.h"
#include "platform/File.h"
#include "platform/KeyStore.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>

namespace crypto = platform::crypto;
using platform::le::Get16;
using platform::le::Get32;
using platform::le::Put16;
using platform::le::Put32;

namespace {

// A data file as the data layer writes it: a header {DWORD type id 0x51CFCFD0}, one
// auxiliary block of filler, a trailer {DWORD type id} and the tail pointing at it.
QByteArray DataFile(int nSize)
{
    QByteArray out = vektest::Hex("BD BD 02 B1 08 00 00 00  06 B2 04 00 D0 CF CF 51");
    // nSize is the whole file's length and must be at least 48; for 1024 the filler is 1024 − 16 −
    // 8 − 16 − 8 = 976 bytes, and the trailer starts at 16 + 8 + 976 = 1000.
    const int nFiller = nSize - 16 - 8 - 16 - 8;
    QByteArray lead = vektest::Hex("BD BD 09 B1 00 00 00 00");
    // The lead's second DWORD carries the filler length.
    Put32(lead.data(), 4, static_cast<DWORD>(nFiller));
    out += lead;
    for (int i = 0; i < nFiller; ++i)
        out.append(static_cast<char>((i * 7 + 3) & 0xFF));
    const auto nTrailer = static_cast<DWORD>(out.size());
    out += vektest::Hex("BD BD 03 B1 08 00 00 00  06 B2 04 00 D0 CF CF 51  D0 CF CF 51 00 00 00 00");
    // The tail's last DWORD is overwritten with the trailer offset, 1000 for a 1024-byte file.
    Put32(out.data(), static_cast<std::size_t>(out.size() - 4), nTrailer);
    return out;
}

// A copy taken apart by hand from the documented layout.
struct ParsedCopy
{
    UINT nCount = 0;
    std::vector<QString> names;
    std::vector<QByteArray> blobs;
    std::vector<int> blobOffsets; // where each 0xB20B lead starts
    // Length of the key block after its 8-byte lead, 297 in the layout fixture.
    DWORD dwKeyBlockLength = 0;
    // Offset of the raw part: the 16-byte vector, then dwTotal, then the cipher text.
    DWORD dwDataOffset = 0;
    QByteArray iv;
    DWORD dwTotal = 0;
    QByteArray cipher;
    DWORD dwTrailer = 0;
};

// Reads offsets straight from the bytes without range checks, so it expects a well-formed copy as
// the writer makes it; the damage table parses the good copy before spoiling it.
ParsedCopy Parse(const QByteArray& f)
{
    ParsedCopy p;
    const auto* b = reinterpret_cast<const BYTE*>(f.constData());
    p.dwTrailer = Get32(b, static_cast<std::size_t>(f.size() - 4));
    // The data offset sits 20 bytes into the trailer, after the trailer's 8-byte lead, its 8-byte
    // type id field and the 4-byte lead of the offset field; in the layout fixture that is 429 +
    // 20 = 449, which holds 329.
    p.dwDataOffset = Get32(b, p.dwTrailer + 8 + 8 + 4);
    // The key block's lead starts right after the 24-byte header, and its length DWORD is the
    // second half of that lead, at 28.
    p.dwKeyBlockLength = Get32(b, 24 + 4);
    std::size_t at = 24 + 8;
    // The recipient count is the value of the key block's first field, at 36; the first name
    // record then starts at 40.
    p.nCount = Get32(b, at + 4);
    at += 8;
    for (UINT i = 0; i < p.nCount; ++i) {
        // Each name record has a 4-byte lead whose second WORD is the name's length in bytes, 9
        // for "Warehouse".
        const WORD wNameLen = Get16(b, at + 2);
        p.names.push_back(QString::fromUtf8(f.mid(static_cast<qsizetype>(at + 4), wNameLen)));
        at += 4 + wNameLen;
        // Recorded so that the damage table can change a blob's lead or its closing record in
        // place.
        p.blobOffsets.push_back(static_cast<int>(at));
        const WORD wLen = Get16(b, at + 2);
        p.blobs.push_back(f.mid(static_cast<qsizetype>(at + 4), wLen));
        // Steps over the blob's 4-byte lead, the blob itself and the 4-byte closing record, 4 +
        // 268 + 4 in the fixture.
        at += 4 + wLen + 4;
    }
    p.iv = f.mid(p.dwDataOffset, 16);
    p.dwTotal = Get32(b, p.dwDataOffset + 16);
    // dwTotal counts cipher bytes only, and the cipher starts after the 16-byte vector and the
    // 4-byte total, 20 bytes past the data offset.
    p.cipher = f.mid(p.dwDataOffset + 20, p.dwTotal);
    return p;
}

// Hands out fixed bytes in order: the initial vector first, then the session key.
EncRandomSource FixedRandom(QByteArray bytes)
{
    // Shared by every copy of the returned function, so bytes handed out once are gone for all of
    // them.
    auto queue = std::make_shared<std::deque<char>>(bytes.begin(), bytes.end());
    return [queue](void* p, std::size_t n) {
        // A request larger than what is left fails without taking any bytes.
        if (queue->size() < n)
            return false;
        for (std::size_t i = 0; i < n; ++i) {
            static_cast<char*>(p)[i] = queue->front();
            queue->pop_front();
        }
        return true;
    };
}

// A fixed moment makes the copies' names predictable; with day and month both 3, the date reads
// "03_03_2024" in day-first and month-first order alike.
const QDateTime kWhen(QDate(2024, 3, 3), QTime(14, 5, 9));

// Three machines, made once for the whole binary: A interviews (its local pair), B is
// the warehouse, C holds containers of both names with keys of its own.
struct Machines
{
    // Any step that fails leaves its key empty or bThird false, and EncFileTest::SetUp then stops
    // every test with an assertion instead of letting it run on missing keys.
    Machines()
    {
        auto local = GetLocalPublicKey(StoreA());
        if (local)
            localKey = *local;
        CDecodeKeyPair warehouse(StoreB());
        if (warehouse.OpenContainer(QStringLiteral("Warehouse"), false))
            warehouseKey = CPublicKey(
                QStringLiteral("Warehouse"), QStringLiteral("Head office"), warehouse.ExportPublicKey());
        CDecodeKeyPair third(StoreC());
        // Machine C gets a local container of its own through GetLocalPublicKey and a Warehouse
        // container of its own, with keys unlike those of A and B.
        bThird = GetLocalPublicKey(StoreC()) != nullptr
            && third.OpenContainer(QStringLiteral("Warehouse"), false);
    }
    QString StoreA() const { return dir.filePath(QStringLiteral("storeA")); }
    QString StoreB() const { return dir.filePath(QStringLiteral("storeB")); }
    QString StoreC() const { return dir.filePath(QStringLiteral("storeC")); }

    // Declared before the keys, so the directory exists when the constructor body creates the
    // stores inside it.
    QTemporaryDir dir;
    CPublicKey localKey;
    CPublicKey warehouseKey;
    bool bThird = false;
};

const Machines& M()
{
    // A function-local static, built on the first call and shared by all tests, so the RSA keys
    // are generated only once.
    static const Machines machines;
    return machines;
}

class EncFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(M().localKey.GetKey().isEmpty());
        ASSERT_FALSE(M().warehouseKey.GetKey().isEmpty());
        ASSERT_TRUE(M().bThird);
    }
    static QString StoreA() { return M().StoreA(); }
    static QString StoreB() { return M().StoreB(); }
    static QString StoreC() { return M().StoreC(); }

    // Each call makes fresh copies of the shared keys, because the writer takes the recipients
    // over; the local key always comes before the warehouse key.
    static std::vector<std::unique_ptr<CPublicKey>> Recipients(bool bLocal = true, bool bWarehouse = true)
    {
        std::vector<std::unique_ptr<CPublicKey>> out;
        if (bLocal)
            out.push_back(std::make_unique<CPublicKey>(M().localKey));
        if (bWarehouse)
            out.push_back(std::make_unique<CPublicKey>(M().warehouseKey));
        return out;
    }

    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Writes `data` to `name` and an encrypted copy of it; returns the copy's path.
    QString MakeCopy(const QString& name, const QByteArray& data,
        std::vector<std::unique_ptr<CPublicKey>> recipients, const QDateTime& when = kWhen)
    {
        // The plain file is written first and stays in place after the copy is made; tests that
        // need it gone remove it themselves.
        EXPECT_TRUE(vektest::WriteFile(Path(name), data));
        CDataToEncFile writer(Path(name), std::move(recipients));
        // Pinning the clock fixes the copy's name to "<stem> 03_03_2024 14_05_09.ENK", as long as
        // that name is free.
        writer.SetClock([when] { return when; });
        EXPECT_TRUE(writer.SaveAsEncDoc()) << writer.GetErrorText().toStdString();
        return writer.GetOutputPath();
    }

    QTemporaryDir m_dir;
    // Fixes the user's default locale for every test of the fixture, so the dates in the names
    // come out in the one order that the member's name gives.
    platform::locale::ScopedUserDefaultLcid m_dayFirst { 0x0809 };
};

// The layout byte for byte, with the AES-128-CBC vectors of NIST SP 800-38A F.2.1 as
// data, vector and key; the last cipher block (the padding) was computed with
// `openssl enc -aes-128-cbc`. The sealed key is random padding plus RSA, so only its
// header and length are fixed, and it must open to the key.
TEST_F(EncFileTest, LayoutFixture)
{
    crypto::RsaKey recipient;
    // A fresh 2048-bit key makes the sealed blob 12 + 256 = 268 bytes, the size written in the key
    // block below.
    ASSERT_TRUE(recipient.Generate(2048));
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    recipients.push_back(std::make_unique<CPublicKey>(
        QStringLiteral("Warehouse"), QStringLiteral("x"), recipient.ToPublicBlob()));

    const QByteArray plain
        = vektest::Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                       "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
    const QByteArray iv = vektest::Hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray key = vektest::Hex("2b7e151628aed2a6abf7158809cf4f3c");
    ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("nist.ARN")), plain));
    CDataToEncFile writer(Path(QStringLiteral("nist.ARN")), std::move(recipients));
    writer.SetClock([] { return kWhen; });
    // The writer asks for the vector first and the session key second, so the 32 bytes are the
    // NIST vector followed by the NIST key.
    writer.SetRandomSource(FixedRandom(iv + key));
    ASSERT_TRUE(writer.SaveAsEncDoc()) << writer.GetErrorText().toStdString();
    const QByteArray f = vektest::ReadFile(writer.GetOutputPath());

    // Sized as the RSA output, 268 − 12 = 256 bytes, so that the expected bytes after it line up
    // with the file.
    const QByteArray sealed(268 - 12, '\0'); // placeholder for the RSA part, compared apart
    const QByteArray expected
        = vektest::Hex("BD BD 02 B1 10 00 00 00  06 B2 04 00 E0 CF CF 51  06 B2 04 00 01 00 00 00"
                       // key block: 8 + 4+9 + 4 + 268 + 4 = 297 bytes after the lead
                       "BD BD 06 B1 29 01 00 00  04 B2 04 00 01 00 00 00"
                       "0E B2 09 00 57 61 72 65 68 6F 75 73 65"
                       "0B B2 0C 01  01 02 00 00 0E 66 00 00 00 A4 00 00")
        + sealed
        + vektest::Hex("0C B2 0C 01"
                       // raw part at 24 + 8 + 297 = 329: vector, length 80, cipher text
                       "000102030405060708090a0b0c0d0e0f  50 00 00 00"
                       "7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
                       "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7"
                       "8cb82807230e1321d3fae00d18cc2012"
                       // trailer at 329 + 20 + 80 = 429 {type id, raw part offset 329}
                       "BD BD 03 B1 10 00 00 00  06 B2 04 00 E0 CF CF 51  06 B2 04 00 49 01 00 00"
                       // tail {type id, trailer offset 429}
                       "E0 CF CF 51 AD 01 00 00");
    ASSERT_EQ(f.size(), expected.size()) << vektest::Dump(f);
    // The RSA output starts at 69: header 24, key block lead 8, count field 8, name record 4 + 9,
    // blob lead 4, and the blob's own 12-byte header.
    const int nSealedAt = 24 + 8 + 8 + 13 + 4 + 12;
    // The bytes before and after the RSA output must match exactly; Dump makes any mismatch
    // readable.
    EXPECT_EQ(vektest::Dump(f.left(nSealedAt)), vektest::Dump(expected.left(nSealedAt)));
    EXPECT_EQ(vektest::Dump(f.mid(nSealedAt + sealed.size())),
        vektest::Dump(expected.mid(nSealedAt + sealed.size())));

    DWORD dwAlg = 0;
    crypto::SecretBytes opened;
    // The whole blob starts 12 bytes earlier, at 57, and is 268 bytes long; opening it must give
    // the AES-128 id and the NIST key.
    ASSERT_TRUE(crypto::OpenSimpleBlob(f.mid(nSealedAt - 12, 268), recipient, dwAlg, opened));
    EXPECT_EQ(dwAlg, crypto::CALG_AES_128);
    EXPECT_EQ(
        QByteArray(reinterpret_cast<const char*>(opened.data()), static_cast<qsizetype>(opened.size())), key);
}

// Outside check: openssl reads the recipient's key blob, opens the byte-reversed
// sealed key with the recipient's private key and deciphers the data with it.
TEST_F(EncFileTest, OpenSslOpensTheCopy)
{
    const QByteArray data = DataFile(1024);
    const QString copy = MakeCopy(QStringLiteral("study.ARN"), data, Recipients());
    const ParsedCopy p = Parse(vektest::ReadFile(copy));
    ASSERT_EQ(p.nCount, 2u);
    EXPECT_EQ(p.names, (std::vector<QString> { QStringLiteral("Z-LOCAL-25"), QStringLiteral("Warehouse") }));
    EXPECT_EQ(p.dwTotal, 1040u); // a full padding block after 1024 bytes
    EXPECT_EQ(p.cipher.size(), 1040);

    const QString pub = Path(QStringLiteral("pub.blob"));
    // openssl is asked to read the warehouse's public blob in MSBLOB form; its output is not used.
    ASSERT_TRUE(vektest::WriteFile(pub, M().warehouseKey.GetKey()));
    vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("rsa"), QStringLiteral("-pubin"), QStringLiteral("-inform"),
            QStringLiteral("MSBLOB"), QStringLiteral("-in"), pub, QStringLiteral("-noout") });

    crypto::RsaKey warehouse;
    ASSERT_TRUE(platform::KeyStore(StoreB()).OpenExchangeKey(QStringLiteral("Warehouse"), warehouse));
    const QString priv = Path(QStringLiteral("priv.blob"));
    const QString pem = Path(QStringLiteral("priv.pem"));
    // The warehouse's private key is exported and turned into PEM so that openssl can decrypt with
    // it.
    ASSERT_TRUE(vektest::WriteFile(priv, warehouse.ToPrivateBlob()));
    vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("rsa"), QStringLiteral("-inform"), QStringLiteral("MSBLOB"), QStringLiteral("-in"),
            priv, QStringLiteral("-out"), pem });
    // The second blob belongs to the warehouse, because recipients run local first; past its
    // 12-byte header lies RSA output stored little-endian, so it is reversed for openssl.
    QByteArray sealed = p.blobs[1].mid(12);
    std::reverse(sealed.begin(), sealed.end());
    const QString sealedPath = Path(QStringLiteral("sealed.bin"));
    ASSERT_TRUE(vektest::WriteFile(sealedPath, sealed));
    const QByteArray sessionKey = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("pkeyutl"), QStringLiteral("-decrypt"), QStringLiteral("-inkey"), pem,
            QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:pkcs1"), QStringLiteral("-in"),
            sealedPath });
    // The 16 bytes are the AES-128 session key.
    ASSERT_EQ(sessionKey.size(), 16);

    const QString cipherPath = Path(QStringLiteral("cipher.bin"));
    ASSERT_TRUE(vektest::WriteFile(cipherPath, p.cipher));
    const QByteArray plain = vektest::RunTool(QStringLiteral("openssl"),
        { QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-128-cbc"), QStringLiteral("-K"),
            QString::fromLatin1(sessionKey.toHex()), QStringLiteral("-iv"), QString::fromLatin1(p.iv.toHex()),
            QStringLiteral("-in"), cipherPath });
    // The whole 1024-byte data file must come back from openssl's CBC decryption with the copy's
    // vector.
    EXPECT_TRUE(plain == data);
}

TEST_F(EncFileTest, EitherRecipientRestoresAndAThirdCannot)
{
    const QByteArray data = DataFile(1024);
    const QString copy = MakeCopy(QStringLiteral("study.ARN"), data, Recipients());
    // The restored name is the data file's stem plus the date and time from the copy's name, with
    // the data file's extension.
    const QString restored = Path(QStringLiteral("study 03_03_2024 14_05_09.ARN"));
    // Each pass uses one recipient's store: A holds the local container, and B holds the
    // warehouse's.
    for (const QString& store : { StoreA(), StoreB() }) {
        CEncToDataFile reader(copy, nullptr, store);
        ASSERT_TRUE(reader.SaveAsDataDoc(false)) << reader.GetErrorText().toStdString();
        EXPECT_EQ(reader.GetOutputPath(), restored);
        EXPECT_TRUE(vektest::ReadFile(restored) == data);
        // Removed after each pass, or the second pass would fail on an existing output file.
        ASSERT_TRUE(QFile::remove(restored));
    }
    CEncToDataFile third(copy, nullptr, StoreC());
    // C has containers of both names, but its keys differ, so neither sealed key opens and nothing
    // is written.
    EXPECT_FALSE(third.SaveAsDataDoc(false));
    EXPECT_EQ(third.GetErrorText(), QStringLiteral("Unable to decrypt session key (error code 0x80090005)."));
    EXPECT_FALSE(QFileInfo::exists(restored));
    EXPECT_TRUE(QFileInfo::exists(copy));

    // A machine with none of the recipients' containers.
    CEncToDataFile stranger(copy, nullptr, Path(QStringLiteral("empty-store")));
    EXPECT_FALSE(stranger.SaveAsDataDoc(false));
    EXPECT_EQ(stranger.GetErrorText(), QStringLiteral("Required key container does not exist."));
    EXPECT_FALSE(QFileInfo::exists(restored));
}

TEST_F(EncFileTest, OnlyCopiesWithTheLocalRecipientDecryptLocally)
{
    const QString both = MakeCopy(QStringLiteral("a.ARN"), DataFile(100), Recipients());
    const QString warehouseOnly = MakeCopy(QStringLiteral("b.ARN"), DataFile(100), Recipients(false, true));
    CEncToDataFile a(both, nullptr, StoreA());
    CEncToDataFile b(warehouseOnly, nullptr, StoreA());
    // Only the copy whose recipients include the local container's name counts as decryptable on
    // A.
    EXPECT_TRUE(a.CanBeDecryptedLocally());
    EXPECT_FALSE(b.CanBeDecryptedLocally());
    // The warehouse still opens it with its own container.
    CEncToDataFile atWarehouse(warehouseOnly, nullptr, StoreB());
    EXPECT_TRUE(atWarehouse.SaveAsDataDoc(false)) << atWarehouse.GetErrorText().toStdString();
}

// A pair opened once serves the recipient of its own name, whatever store the reader
// looks in; a recipient of another name is still looked for in the store.
TEST_F(EncFileTest, AGivenKeyPairOpensItsOwnRecipientOnly)
{
    const QByteArray data = DataFile(300);
    const QString both = MakeCopy(QStringLiteral("a.ARN"), data, Recipients());
    const QString warehouseOnly = MakeCopy(QStringLiteral("b.ARN"), data, Recipients(false, true));
    CDecodeKeyPair local(StoreA());
    ASSERT_TRUE(local.OpenContainer(LocalKeyName(), true));
    const QString empty = Path(QStringLiteral("empty-store"));
    // Decrypting twice shows that the open pair can be used again; the empty store shows that the
    // key came from the pair and not from a lookup.
    for (int i = 0; i < 2; ++i) { // the same pair, twice
        auto enc = platform::DiskFile::Open(both, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyNone);
        ASSERT_NE(enc, nullptr);
        platform::MemFile out;
        CEncToDataFile reader(both, nullptr, empty);
        reader.UseKeyPair(&local);
        // DecryptFile works on open files: here the copy read from disk and an output in memory.
        ASSERT_TRUE(reader.DecryptFile(enc.get(), &out)) << reader.GetErrorText().toStdString();
        EXPECT_TRUE(out.Data() == data);
    }
    auto enc
        = platform::DiskFile::Open(warehouseOnly, platform::DiskFile::Mode::Read, platform::DiskFile::Share::DenyNone);
    ASSERT_NE(enc, nullptr);
    platform::MemFile out;
    CEncToDataFile reader(warehouseOnly, nullptr, empty);
    reader.UseKeyPair(&local);
    // The warehouse-only copy has no recipient of the pair's name, so the reader looks in the
    // empty store and finds no container.
    EXPECT_FALSE(reader.DecryptFile(enc.get(), &out));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("Required key container does not exist."));
}

// New exchange keys may be longer than the old ones; every length seals and opens.
TEST_F(EncFileTest, RecipientsOfAnyKeyLength)
{
    std::vector<crypto::RsaKey> keys(2);
    ASSERT_TRUE(keys[0].Generate(1024));
    // 1024 and 3072 bits give blobs of 12 + 128 = 140 and 12 + 384 = 396 bytes, and both sizes are
    // checked below.
    ASSERT_TRUE(keys[1].Generate(3072));
    std::vector<std::unique_ptr<CPublicKey>> recipients;
    for (const auto& k : keys)
        recipients.push_back(
            std::make_unique<CPublicKey>(QStringLiteral("R%1").arg(k.Bits()), QString(), k.ToPublicBlob()));
    const QByteArray key = vektest::Hex("00112233445566778899aabbccddeeff");
    ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("k.ARN")), DataFile(64)));
    CDataToEncFile writer(Path(QStringLiteral("k.ARN")), std::move(recipients));
    // 16 bytes of vector, then the session key that both blobs must open to.
    writer.SetRandomSource(FixedRandom(QByteArray(16, '\x5a') + key));
    ASSERT_TRUE(writer.SaveAsEncDoc()) << writer.GetErrorText().toStdString();
    const ParsedCopy p = Parse(vektest::ReadFile(writer.GetOutputPath()));
    ASSERT_EQ(p.blobs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(p.blobs[i].size(), 12 + keys[i].Bits() / 8);
        DWORD dwAlg = 0;
        crypto::SecretBytes opened;
        ASSERT_TRUE(crypto::OpenSimpleBlob(p.blobs[i], keys[i], dwAlg, opened));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(opened.data()), 16), key);
    }
}

// ---- the copy's name ----

struct NameCase
{
    const char* name;
    // The locale id installed for the case.
    DWORD lcid;
    const char* expected; // after the data file's stem
};

class EncNameTest : public ::testing::TestWithParam<NameCase>
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_P(EncNameTest, DateFollowsTheUsersDateOrder)
{
    // The user's default locale is set for this case only and restored when the scope ends.
    platform::locale::ScopedUserDefaultLcid lcid(GetParam().lcid);
    const QDateTime when(QDate(2024, 4, 3), QTime(9, 5, 7));
    // Only the last extension is removed, so "my.study.ARN" gives the stem "my.study", followed by
    // a blank and the date and time in the locale's order.
    const QString name = MakeEncBaseName(Path(QStringLiteral("my.study.ARN")), when);
    EXPECT_EQ(name, Path(QStringLiteral("my.study ")) + QString::fromLatin1(GetParam().expected));
    // TimeFromEncName reads the time back from the name with ".ENK" added, given the data file the
    // copy came from, and must return the same moment.
    EXPECT_EQ(TimeFromEncName(name + QStringLiteral(".ENK"), Path(QStringLiteral("my.study.ARN"))), when);
}

// The case names state which date order each locale id is expected to give.
INSTANTIATE_TEST_SUITE_P(Locales, EncNameTest,
    ::testing::Values(NameCase { "MonthFirst", 0x0409, "04_03_2024 09_05_07" },
        NameCase { "DayFirst", 0x0809, "03_04_2024 09_05_07" },
        NameCase { "YearFirst", 0x0411, "2024_04_03 09_05_07" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EncFileTest, TakenNamesGetLettersAToZ)
{
    // Every copy here is made at kWhen, so each one asks for this same name.
    const QString base = Path(QStringLiteral("study 03_03_2024 14_05_09"));
    EXPECT_EQ(
        MakeCopy(QStringLiteral("study.ARN"), DataFile(64), Recipients()), base + QStringLiteral(".ENK"));
    EXPECT_EQ(
        MakeCopy(QStringLiteral("study.ARN"), DataFile(64), Recipients()), base + QStringLiteral("A.ENK"));
    EXPECT_EQ(
        MakeCopy(QStringLiteral("study.ARN"), DataFile(64), Recipients()), base + QStringLiteral("B.ENK"));
    // Letters C to Z are taken by hand, which leaves no free name after the three real copies.
    for (char c = 'C'; c <= 'Z'; ++c)
        ASSERT_TRUE(vektest::WriteFile(base + QLatin1Char(c) + QStringLiteral(".ENK"), "taken"));
    const int nBefore = static_cast<int>(QDir(m_dir.path()).entryList(QDir::Files).size());

    CDataToEncFile writer(Path(QStringLiteral("study.ARN")), Recipients());
    writer.SetClock([] { return kWhen; });
    // With the plain name and A to Z all taken, 27 names in all, the writer fails.
    EXPECT_FALSE(writer.SaveAsEncDoc());
    // The error names the first candidate, the one without a letter.
    EXPECT_EQ(writer.GetErrorText(), QStringLiteral("File %1.ENK already exists.").arg(base));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), nBefore);
    // A taken name is never overwritten.
    EXPECT_EQ(vektest::ReadFile(base + QStringLiteral("Z.ENK")), "taken");
}

TEST_F(EncFileTest, WriterFailuresLeaveNothing)
{
    // No plain file exists at this path.
    CDataToEncFile missing(Path(QStringLiteral("none.ARN")), Recipients());
    EXPECT_FALSE(missing.SaveAsEncDoc());
    EXPECT_EQ(missing.GetErrorText(),
        QStringLiteral("Unable to open file %1.").arg(Path(QStringLiteral("none.ARN"))));

    ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("s.ARN")), DataFile(64)));
    CDataToEncFile noTime(Path(QStringLiteral("s.ARN")), Recipients());
    // An invalid QDateTime from the clock counts as a failure to get the time.
    noTime.SetClock([] { return QDateTime(); });
    EXPECT_FALSE(noTime.SaveAsEncDoc());
    EXPECT_EQ(noTime.GetErrorText(), QStringLiteral("Unable to retrieve system time."));

    CDataToEncFile noRandom(Path(QStringLiteral("s.ARN")), Recipients());
    // A random source that always fails stops the writer at the vector, the first thing it asks
    // for.
    noRandom.SetRandomSource([](void*, std::size_t) { return false; });
    EXPECT_FALSE(noRandom.SaveAsEncDoc());
    EXPECT_EQ(noRandom.GetErrorText(),
        QStringLiteral("Unable to create initialization vector (error code: 0x80090020)."));

    std::vector<std::unique_ptr<CPublicKey>> bad;
    // Six bytes are too short to be a whole public key blob, so the import fails.
    bad.push_back(
        std::make_unique<CPublicKey>(QStringLiteral("Bad"), QString(), vektest::Hex("06 02 00 00 00 A4")));
    CDataToEncFile badKey(Path(QStringLiteral("s.ARN")), std::move(bad));
    EXPECT_FALSE(badKey.SaveAsEncDoc());
    EXPECT_EQ(
        badKey.GetErrorText(), QStringLiteral("Unable to import public key blob (error code: 0x80090003)."));

    // A copy nobody could open is refused rather than written.
    CDataToEncFile nobody(Path(QStringLiteral("s.ARN")), {});
    EXPECT_FALSE(nobody.SaveAsEncDoc());

    // None of the failures above leaves a copy behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("*.ENK") }, QDir::Files).size(), 0);
}

TEST_F(EncFileTest, EncryptAndRemoveDeletesThePlainFileOnlyAfterTheCopy)
{
    ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("id-0042.ARN")), DataFile(600)));
    CDataToEncFile writer(Path(QStringLiteral("id-0042.ARN")), Recipients());
    // After a successful copy the plain file is gone and the copy is present.
    ASSERT_TRUE(EncryptAndRemove(writer));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("id-0042.ARN"))));
    EXPECT_TRUE(QFileInfo::exists(writer.GetOutputPath()));

    ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("id-0043.ARN")), DataFile(600)));
    CDataToEncFile failing(Path(QStringLiteral("id-0043.ARN")), Recipients());
    failing.SetClock([] { return QDateTime(); });
    // When the copy cannot be made, the plain file stays.
    EXPECT_FALSE(EncryptAndRemove(failing));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("id-0043.ARN"))));
}

class ProgressCounter : public QObject
{
public:
    int m_nCount = 0;
    bool event(QEvent* e) override
    {
        // Each posted event of type WM_ENK_PROGRESS is counted and consumed; every other event
        // goes to QObject.
        if (e->type() == static_cast<QEvent::Type>(WM_ENK_PROGRESS)) {
            ++m_nCount;
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(EncFileTest, ProgressOnePerRecipientAndPer16Pieces)
{
    // The data file is 16 × 512 × 2 = 16384 bytes.
    ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("p.ARN")), DataFile(16 * 512 * 2)));
    ProgressCounter counter;
    CDataToEncFile writer(Path(QStringLiteral("p.ARN")), Recipients(), &counter);
    // Two recipients give two steps, so the data accounts for the other two.
    EXPECT_EQ(writer.GetNumStepsToComplete(), 4u);
    ASSERT_TRUE(writer.SaveAsEncDoc());
    // Progress is posted, not sent, so the queued events have to be delivered here before the
    // count is read.
    QCoreApplication::sendPostedEvents(&counter);
    EXPECT_EQ(counter.m_nCount, 4);
}

// ---- reading ----

TEST_F(EncFileTest, ExistingOutputIsNeitherOverwrittenNorDeleted)
{
    const QString copy = MakeCopy(QStringLiteral("study.ARN"), DataFile(100), Recipients());
    // The name restoring would use is already taken by a file of the user's.
    const QString target = Path(QStringLiteral("study 03_03_2024 14_05_09.ARN"));
    ASSERT_TRUE(vektest::WriteFile(target, "mine"));
    CEncToDataFile reader(copy, nullptr, StoreA());
    EXPECT_FALSE(reader.SaveAsDataDoc(false));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("File %1 already exists.").arg(target));
    EXPECT_EQ(vektest::ReadFile(target), "mine");
}

TEST_F(EncFileTest, WhatDecryptsMustBeADataFile)
{
    // A plain text file encrypts like any other file, but after decryption it fails the data-file
    // check.
    const QString copy = MakeCopy(QStringLiteral("notes.txt"), QByteArray(2000, 'n'), Recipients());
    CEncToDataFile reader(copy, nullptr, StoreA());
    EXPECT_FALSE(reader.SaveAsDataDoc(false));
    EXPECT_EQ(reader.GetErrorText(), QStringLiteral("Unable to decrypt file %1.").arg(copy));
    // The failed restore must leave no output file behind.
    EXPECT_FALSE(QFileInfo::exists(reader.GetOutputPath()));
    EXPECT_TRUE(QFileInfo::exists(copy));
}

TEST(EncResumeTargetTest, LastTwoBlankPartsAndExtensionGo)
{
    // The last two blank-separated parts, the date and the time, are dropped along with the
    // extension, and ".ARN" is appended.
    EXPECT_EQ(CEncToDataFile::ResumeTargetOf(QStringLiteral("/d/my study 03_03_2024 14_05_09.ENK")),
        QStringLiteral("/d/my study.ARN"));
    // A letter after the time, as a taken name gets, and a lower-case extension are accepted too.
    EXPECT_EQ(CEncToDataFile::ResumeTargetOf(QStringLiteral("/d/s 03_03_2024 14_05_09C.enk")),
        QStringLiteral("/d/s.ARN"));
    // A blank in the directory does not count, so a file name without two blank-separated parts,
    // or with nothing before them, gives an empty result.
    EXPECT_EQ(CEncToDataFile::ResumeTargetOf(QStringLiteral("/d d/s_14_05_09.ENK")), QString());
    EXPECT_EQ(CEncToDataFile::ResumeTargetOf(QStringLiteral("/d/ 03_03_2024 14_05_09.ENK")), QString());
}

// ---- damaged copies ----

struct Damage
{
    const char* name;
    // Spoils the good copy's bytes in place, using the offsets that Parse found before the change.
    std::function<void(QByteArray&, const ParsedCopy&)> apply;
    UINT nExpected; // message id, 0 when more than one message may fit
};

class EncDamageTest : public EncFileTest, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(EncDamageTest, FailsCleanlyAndLeavesNoOutput)
{
    // A fresh good copy is made for each case, and its parse gives the offsets that the damage
    // needs.
    const QString good = MakeCopy(QStringLiteral("study.ARN"), DataFile(1024), Recipients());
    QByteArray bytes = vektest::ReadFile(good);
    const ParsedCopy p = Parse(bytes);
    GetParam().apply(bytes, p);
    const QString copy = Path(QStringLiteral("damaged.ENK"));
    ASSERT_TRUE(vektest::WriteFile(copy, bytes));

    CEncToDataFile reader(copy, nullptr, StoreA());
    EXPECT_FALSE(reader.SaveAsDataDoc(false));
    EXPECT_FALSE(reader.GetErrorText().isEmpty());
    const UINT nId = GetParam().nExpected;
    // These two messages name the copy; the others carry the error code NTE_BAD_DATA.
    if (nId == IDS_ENK_NOT_VALID || nId == IDS_ENK_CANNOT_DECRYPT) {
        EXPECT_EQ(reader.GetErrorText(), platform::FormatMessage(EncString(nId), { copy }));
    } else if (nId != 0) {
        EXPECT_EQ(reader.GetErrorText(), platform::FormatMessage(EncString(nId), { NTE_BAD_DATA }));
    }
    // No restored file may appear, and the damaged copy must be left byte for byte.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("damaged.ARN"))));
    EXPECT_TRUE(vektest::ReadFile(copy) == bytes);
}

// Writes only when the four bytes fit, so a damage aimed past the end of a truncated copy changes
// nothing; Set16 does the same for two bytes.
void Set32(QByteArray& b, qsizetype at, DWORD v)
{
    if (at + 4 <= b.size())
        Put32(b.data(), static_cast<std::size_t>(at), v);
}

void Set16(QByteArray& b, qsizetype at, WORD v)
{
    if (at + 2 <= b.size())
        Put16(b.data(), static_cast<std::size_t>(at), v);
}

// Offsets used: the header's type id at 12, set here to the data file's id from DataFile; the
// version at 20; the key block length at 28; the recipient count at 36; the tail's id at size − 8
// and its trailer offset at size − 4; the data offset at trailer + 20; and the cipher length at
// data offset + 16. A case expecting 0 may fail with more than one message.
const Damage kDamages[] = {
    { "Empty", [](QByteArray& b, const ParsedCopy&) { b.clear(); }, IDS_ENK_NOT_VALID },
    { "HeaderOnly", [](QByteArray& b, const ParsedCopy&) { b.truncate(24); }, IDS_ENK_NOT_VALID },
    { "CutInHeader", [](QByteArray& b, const ParsedCopy&) { b.truncate(13); }, IDS_ENK_NOT_VALID },
    { "CutInKeyBlock", [](QByteArray& b, const ParsedCopy&) { b.truncate(24 + 60); }, IDS_ENK_NOT_VALID },
    { "CutInCipherText", [](QByteArray& b, const ParsedCopy& p) { b.truncate(p.dwDataOffset + 100); },
        IDS_ENK_NOT_VALID },
    { "LastByteCut", [](QByteArray& b, const ParsedCopy&) { b.chop(1); }, IDS_ENK_NOT_VALID },
    { "TailCut", [](QByteArray& b, const ParsedCopy&) { b.chop(8); }, IDS_ENK_NOT_VALID },
    { "WrongHeaderId", [](QByteArray& b, const ParsedCopy&) { Set32(b, 12, 0x51CFCFD0); },
        IDS_ENK_NOT_VALID },
    { "LaterVersion", [](QByteArray& b, const ParsedCopy&) { Set32(b, 20, 2); }, IDS_ENK_NOT_VALID },
    { "KeyBlockLengthBeyondFile", [](QByteArray& b, const ParsedCopy&) { Set32(b, 28, 0x7FFFFFFF); },
        IDS_ENK_NOT_VALID },
    { "KeyBlockOverlapsData",
        [](QByteArray& b, const ParsedCopy& p) { Set32(b, 28, p.dwKeyBlockLength + 30); },
        IDS_ENK_NOT_VALID },
    { "HugeRecipientCount", [](QByteArray& b, const ParsedCopy&) { Set32(b, 36, 0xFFFFFFFF); },
        IDS_ENK_NOT_VALID },
    { "CountOneTooMany", [](QByteArray& b, const ParsedCopy& p) { Set32(b, 36, p.nCount + 1); },
        IDS_ENK_NOT_VALID },
    { "KeyLengthBeyondBlock",
        [](QByteArray& b, const ParsedCopy& p) { Set16(b, p.blobOffsets[0] + 2, 0xFFFF); },
        IDS_ENK_NOT_VALID },
    { "ClosingLengthDiffers",
        [](QByteArray& b, const ParsedCopy& p) {
            // The closing record follows the blob and repeats its length in its second WORD; one
            // more than the blob's length breaks the match.
            Set16(b, p.blobOffsets[0] + 4 + p.blobs[0].size() + 2, static_cast<WORD>(p.blobs[0].size() + 1));
        },
        IDS_ENK_NOT_VALID },
    { "TailIdWrong", [](QByteArray& b, const ParsedCopy&) { Set32(b, b.size() - 8, 0); }, IDS_ENK_NOT_VALID },
    { "TrailerBeyondFile", [](QByteArray& b, const ParsedCopy&) { Set32(b, b.size() - 4, 0xFFFFFFF0); },
        IDS_ENK_NOT_VALID },
    { "TrailerAtHeader", [](QByteArray& b, const ParsedCopy&) { Set32(b, b.size() - 4, 0); },
        IDS_ENK_NOT_VALID },
    { "DataOffsetAtTrailer",
        [](QByteArray& b, const ParsedCopy& p) { Set32(b, p.dwTrailer + 20, p.dwTrailer); },
        IDS_ENK_NOT_VALID },
    { "DataOffsetInHeader", [](QByteArray& b, const ParsedCopy& p) { Set32(b, p.dwTrailer + 20, 4); },
        IDS_ENK_NOT_VALID },
    { "TotalZero", [](QByteArray& b, const ParsedCopy& p) { Set32(b, p.dwDataOffset + 16, 0); },
        IDS_ENK_NOT_VALID },
    { "TotalHuge", [](QByteArray& b, const ParsedCopy& p) { Set32(b, p.dwDataOffset + 16, 0xFFFFFFF0); },
        IDS_ENK_NOT_VALID },
    { "TotalNotWholeBlocks", [](QByteArray& b, const ParsedCopy& p) { Set32(b, p.dwDataOffset + 16, 1039); },
        IDS_ENK_NOT_VALID },
    { "SealedKeyChanged", [](QByteArray& b, const ParsedCopy& p) { b[p.blobOffsets[0] + 4 + 40] ^= 0x01; },
        IDS_ENK_SESSION_KEY },
    { "FirstCipherBlockChanged", [](QByteArray& b, const ParsedCopy& p) { b[p.dwDataOffset + 20] ^= 0x01; },
        IDS_ENK_CANNOT_DECRYPT },
    { "LastCipherBlockChanged", [](QByteArray& b, const ParsedCopy& p) { b[p.dwTrailer - 1] ^= 0x55; }, 0 },
    { "ShorterTotalLosesTheTail",
        [](QByteArray& b, const ParsedCopy& p) { Set32(b, p.dwDataOffset + 16, 512); }, 0 },
};

// TotalNotWholeBlocks sets 1039, one byte short of the real 1040, so the length is not whole
// 16-byte blocks; ShorterTotalLosesTheTail keeps only 512 of the 1040 cipher bytes.
INSTANTIATE_TEST_SUITE_P(Table, EncDamageTest, ::testing::ValuesIn(kDamages),
    [](const auto& info) { return std::string(info.param.name); });

// ---- what counts as a complete data file ----

struct DataFileCase
{
    const char* name;
    const char* hex;
    bool expected;
};

class CompleteDataFileTest : public ::testing::TestWithParam<DataFileCase>
{
};

TEST_P(CompleteDataFileTest, HeaderAndTail)
{
    // The case's hex becomes an in-memory file for IsCompleteDataFile.
    platform::MemFile file(vektest::Hex(GetParam().hex));
    EXPECT_EQ(CEncToDataFile::IsCompleteDataFile(&file), GetParam().expected);
}

// Each case is a 16-byte header followed by what the name says; the accepted cases end in a tail
// whose last DWORD points at offset 16, while TailIntoHeader points at 0, TrailerRunsIntoTail
// gives its trailer a longer length, and OtherDocumentType has one byte of the header's id
// changed.
INSTANTIATE_TEST_SUITE_P(Table, CompleteDataFileTest,
    ::testing::Values(
        DataFileCase { "RegularTail",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51  BD BD 03 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51"
            "D0 CF CF 51 10 00 00 00",
            true },
        DataFileCase { "CrashTail",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51  BD BD 06 B1 04 00 00 00 04 B2 00 00"
            "FA FA FA FA 10 00 00 00",
            true },
        DataFileCase { "CrashTailNotAtInterviewStart",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51  BD BD 07 B1 04 00 00 00 04 B2 00 00"
            "FA FA FA FA 10 00 00 00",
            false },
        DataFileCase { "TailIntoHeader",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51  BD BD 03 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51"
            "D0 CF CF 51 00 00 00 00",
            false },
        DataFileCase { "TrailerRunsIntoTail",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51  BD BD 03 B1 0C 00 00 00 06 B2 04 00 D0 CF CF 51"
            "D0 CF CF 51 10 00 00 00",
            false },
        DataFileCase { "OtherDocumentType",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 C0 CF CF 51  BD BD 03 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51"
            "D0 CF CF 51 10 00 00 00",
            false },
        DataFileCase { "NoTail",
            "BD BD 02 B1 08 00 00 00 06 B2 04 00 D0 CF CF 51 00 00 00 00 00 00 00 00 00 00 00 00", false },
        DataFileCase { "Empty", "", false }),
    [](const auto& info) { return std::string(info.param.name); });

// ---- resume from an encrypted copy ----

class FakeHost : public CEncResumeHost
{
public:
    // Records each call the resume code makes, so the tests can check what it asked for.
    DWORD GetDictFlags() const override { return m_dwFlags; }
    QString GetDataPath() const override { return m_strDataPath; }
    // As the interview object answers: a closed data document was created by nobody.
    bool IsDataFileCreatedNow() const override { return m_bCreatedNow && !m_bClosed; }
    // Keeps the list it was shown and answers m_nPick; CancelChangesNothing uses −1 for a cancel.
    int PickPriorInterview(const std::vector<CPriorEncCopy>& copies) override
    {
        m_offered = copies;
        return m_nPick;
    }
    void CloseDataDoc() override { m_bClosed = true; }
    // Records the path and always reports success.
    bool OpenDataDoc(const QString& strPath) override
    {
        m_strOpened = strPath;
        return true;
    }
    void SetResumedFromEncrypted(const QString& strCopy) override
    {
        m_bResumed = true;
        m_strResumedCopy = strCopy;
    }

    // By default resuming is allowed, the data file was just created and is still open, and the
    // first copy is picked.
    DWORD m_dwFlags = DICT_FLAG_ALLOW_RESUME;
    QString m_strDataPath;
    bool m_bCreatedNow = true;
    int m_nPick = 0;
    std::vector<CPriorEncCopy> m_offered;
    bool m_bClosed = false;
    bool m_bResumed = false;
    QString m_strResumedCopy;
    QString m_strOpened;
};

class EncResumeTest : public EncFileTest
{
protected:
    void SetUp() override
    {
        // 1500 bytes, so the cipher text is long enough for the byte changed at 700 in
        // ACopyDamagedInTheMiddleRestoresAndIsKept.
        m_data = DataFile(1500);
        // This machine's copy of study.ARN, one made for the warehouse only, and one of another data file.
        m_copy = MakeCopy(QStringLiteral("study.ARN"), m_data, Recipients());
        // A minute later, so its name differs; it is made for the warehouse only, so A cannot
        // decrypt it and it is not offered.
        MakeCopy(QStringLiteral("study.ARN"), DataFile(200), Recipients(false, true), kWhen.addSecs(60));
        // A copy of another data file, whose stem does not match.
        MakeCopy(QStringLiteral("study2.ARN"), DataFile(200), Recipients());
        ASSERT_TRUE(QFile::remove(Path(QStringLiteral("study.ARN"))));
        // The interview has just created its (empty) data file.
        ASSERT_TRUE(vektest::WriteFile(Path(QStringLiteral("study.ARN")), QByteArray()));
        m_host.m_strDataPath = Path(QStringLiteral("study.ARN"));
    }

    QByteArray m_data;
    QString m_copy;
    FakeHost m_host;
    platform::ScriptedPrompt m_prompt;
    // Declared after m_prompt, so the scope is undone before the prompt it points at is destroyed.
    platform::ScopedPrompt m_scope { &m_prompt };
};

TEST_F(EncResumeTest, RestoresTheChosenCopyIntoTheDataFile)
{
    ASSERT_TRUE(ResumeFromEncrypted(m_host, StoreA())) << m_prompt.Texts().join(u'|').toStdString();
    // Of the three copies, only the one of study.ARN that A can decrypt is offered.
    ASSERT_EQ(m_host.m_offered.size(), 1u);
    EXPECT_EQ(m_host.m_offered[0].strPath, m_copy);
    EXPECT_EQ(m_host.m_offered[0].strStatus, QStringLiteral("Encrypted"));
    // The offered time comes from the copy's name, which is kWhen.
    EXPECT_EQ(m_host.m_offered[0].time, kWhen);
    // The host's data document is closed, the file is restored, and the document is then reopened
    // from the data path.
    EXPECT_TRUE(m_host.m_bClosed);
    EXPECT_TRUE(m_host.m_bResumed);
    EXPECT_EQ(m_host.m_strOpened, Path(QStringLiteral("study.ARN")));
    EXPECT_TRUE(vektest::ReadFile(Path(QStringLiteral("study.ARN"))) == m_data);
    // The copy stays until the resumed interview has been saved and copied anew.
    EXPECT_TRUE(QFileInfo::exists(m_copy));
    EXPECT_EQ(m_host.m_strResumedCopy, m_copy);
    // A successful resume shows no message.
    EXPECT_TRUE(m_prompt.Log().isEmpty());
}

TEST_F(EncResumeTest, ACopyDamagedInTheMiddleRestoresAndIsKept)
{
    // Nothing in the format notices a changed byte in the middle of the cipher text:
    // the restore succeeds with two spoilt blocks, and the copy is all that is left.
    QByteArray bytes = vektest::ReadFile(m_copy);
    const ParsedCopy p = Parse(bytes);
    ASSERT_GT(p.cipher.size(), 800);
    // Flips a byte 700 bytes into the cipher text; in CBC this spoils that block and one byte of
    // the next.
    bytes[static_cast<qsizetype>(p.dwDataOffset) + 20 + 700] ^= 0x5A;
    ASSERT_TRUE(vektest::WriteFile(m_copy, bytes));
    ASSERT_TRUE(ResumeFromEncrypted(m_host, StoreA())) << m_prompt.Texts().join(u'|').toStdString();
    EXPECT_FALSE(vektest::ReadFile(Path(QStringLiteral("study.ARN"))) == m_data);
    // The copy stays byte for byte and is still named as the copy resumed from.
    EXPECT_TRUE(vektest::ReadFile(m_copy) == bytes);
    EXPECT_EQ(m_host.m_strResumedCopy, m_copy);
}

TEST_F(EncResumeTest, TheCopyResumedFromGoesOnlyOnceItsSuccessorIsWritten)
{
    ASSERT_TRUE(ResumeFromEncrypted(m_host, StoreA())) << m_prompt.Texts().join(u'|').toStdString();
    const QString strData = Path(QStringLiteral("study.ARN"));

    // The new copy cannot be made: the old one and the plain file both stay.
    {
        CDataToEncFile failing(strData, Recipients());
        failing.SetClock([] { return QDateTime(); });
        // With a failing clock no successor is written, so passing the old copy's path removes
        // nothing.
        EXPECT_FALSE(EncryptAndRemove(failing, m_host.m_strResumedCopy));
        EXPECT_TRUE(QFileInfo::exists(m_copy));
        EXPECT_TRUE(QFileInfo::exists(strData));
    }
    CDataToEncFile writer(strData, Recipients());
    writer.SetClock([] { return kWhen.addSecs(3600); });
    // Once the new copy is written, both the plain file and the copy resumed from are deleted.
    ASSERT_TRUE(EncryptAndRemove(writer, m_host.m_strResumedCopy)) << writer.GetErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_copy));
    EXPECT_FALSE(QFileInfo::exists(strData));
    ASSERT_TRUE(QFileInfo::exists(writer.GetOutputPath()));
    // Made an hour later, the new copy gets a name of its own.
    EXPECT_NE(writer.GetOutputPath(), m_copy);
}

TEST_F(EncResumeTest, NotAllowedByTheControlFile)
{
    // Without DICT_FLAG_ALLOW_RESUME, resuming is refused with a message and the copy is left
    // alone.
    m_host.m_dwFlags = 0;
    EXPECT_FALSE(ResumeFromEncrypted(m_host, StoreA()));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Control file does not allow resumption of prior interviews.") });
    EXPECT_TRUE(QFileInfo::exists(m_copy));
}

TEST_F(EncResumeTest, NoCopies)
{
    // No copy has a name that starts with the stem "other".
    m_host.m_strDataPath = Path(QStringLiteral("other.ARN"));
    EXPECT_FALSE(ResumeFromEncrypted(m_host, StoreA()));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QStringLiteral("No prior interviews were found.") });
}

TEST_F(EncResumeTest, CancelChangesNothing)
{
    // A pick of −1 cancels: the data document stays open and both files stay.
    m_host.m_nPick = -1;
    EXPECT_FALSE(ResumeFromEncrypted(m_host, StoreA()));
    EXPECT_FALSE(m_host.m_bClosed);
    EXPECT_TRUE(QFileInfo::exists(m_copy));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("study.ARN"))));
}

TEST_F(EncResumeTest, ADamagedLocalContainerIsReportedByItsFileAndKept)
{
    // This machine's container, damaged: the user is told which file, and neither it nor the copy is touched.
    const QString store = Path(QStringLiteral("damaged-store"));
    // The damaged container is the local one, under the name LocalKeyName gives, in a store of its
    // own.
    const QString container = platform::KeyStore(store).PathOf(LocalKeyName());
    QByteArray bytes = vektest::ReadFile(platform::KeyStore(StoreA()).PathOf(LocalKeyName()));
    ASSERT_FALSE(bytes.isEmpty());
    // Half of a valid container is written as the only file of the new store.
    bytes.truncate(bytes.size() / 2);
    ASSERT_TRUE(QDir().mkpath(store));
    ASSERT_TRUE(vektest::WriteFile(container, bytes));
    const QByteArray copy = vektest::ReadFile(m_copy);

    EXPECT_FALSE(ResumeFromEncrypted(m_host, store));
    EXPECT_EQ(m_prompt.Texts(),
        QStringList { QStringLiteral("Key container creation error (error code 0x8009001a).\n"
                                     "The key container %1 is damaged. It has been left as it is.")
                          .arg(container) });
    EXPECT_TRUE(vektest::ReadFile(container) == bytes);
    // No file was added next to the damaged container.
    EXPECT_EQ(QDir(store).entryList(QDir::Files), QStringList { QFileInfo(container).fileName() });
    EXPECT_TRUE(vektest::ReadFile(m_copy) == copy);
    EXPECT_FALSE(m_host.m_bResumed);
}

TEST_F(EncResumeTest, DamagedCopyIsKeptAndReported)
{
    QByteArray bytes = vektest::ReadFile(m_copy);
    const ParsedCopy p = Parse(bytes);
    // A cipher length of zero makes the copy invalid.
    Set32(bytes, p.dwDataOffset + 16, 0);
    ASSERT_TRUE(vektest::WriteFile(m_copy, bytes));
    EXPECT_FALSE(ResumeFromEncrypted(m_host, StoreA()));
    EXPECT_EQ(
        m_prompt.Texts(), QStringList { QStringLiteral("File %1 is not a valid ENK file.").arg(m_copy) });
    EXPECT_TRUE(vektest::ReadFile(m_copy) == bytes);
    // The test expects the empty data file written in SetUp to be gone after this failure as well.
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("study.ARN"))));
    EXPECT_FALSE(m_host.m_bResumed);
}

} // namespace
