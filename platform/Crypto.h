// Cryptography over OpenSSL 3: hashes, RC4, AES-128-CBC, RSA PKCS#1 v1.5, random bytes,
// secret wiping and the key-blob layouts that files carry.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

struct evp_pkey_st;

namespace platform::crypto {

// Algorithm ids as files and key blobs store them.
inline constexpr DWORD CALG_MD5 = 0x8003;
inline constexpr DWORD CALG_SHA1 = 0x8004;
inline constexpr DWORD CALG_RC4 = 0x6801;
inline constexpr DWORD CALG_AES_128 = 0x660E;
inline constexpr DWORD CALG_RSA_KEYX = 0xA400;

// Key-blob layouts (all numbers little-endian):
//
// BLOBHEADER, 8 bytes, at the start of every blob:
// | off | size | field                                             |
// |   0 |    1 | bType: 0x01 simple, 0x06 public key, 0x07 private |
// |   1 |    1 | bVersion: 2                                       |
// |   2 |    2 | reserved: 0                                       |
// |   4 |    4 | aiKeyAlg                                          |
//
// Public key blob: BLOBHEADER {0x06, 2, 0, CALG_RSA_KEYX}, RSAPUBKEY {DWORD magic "RSA1",
// DWORD bitlen, DWORD pubexp}, then the modulus (bitlen/8 bytes, little-endian).
// Private key blob: BLOBHEADER {0x07, 2, 0, CALG_RSA_KEYX}, RSAPUBKEY with magic "RSA2",
// then modulus (bitlen/8), prime1, prime2, exponent1, exponent2, coefficient
// (bitlen/16 each) and the private exponent (bitlen/8), all little-endian.
// Simple key blob: BLOBHEADER {0x01, 2, 0, session key algorithm}, DWORD algorithm of
// the exchange key (CALG_RSA_KEYX), then the RSA PKCS#1 v1.5 ciphertext of the raw
// session key, byte-reversed (little-endian), bitlen/8 bytes.
inline constexpr BYTE SIMPLEBLOB = 0x01;
inline constexpr BYTE PUBLICKEYBLOB = 0x06;
inline constexpr BYTE PRIVATEKEYBLOB = 0x07;
inline constexpr BYTE CUR_BLOB_VERSION = 2;
inline constexpr DWORD RSA1_MAGIC = 0x31415352; // "RSA1"
inline constexpr DWORD RSA2_MAGIC = 0x32415352; // "RSA2"
inline constexpr std::size_t kBlobHeaderSize = 8;
inline constexpr std::size_t kRsaPubKeySize = 12;
inline constexpr std::size_t kSimpleBlobHeaderSize = kBlobHeaderSize + 4;
inline constexpr std::size_t kOffBlobType = 0;
inline constexpr std::size_t kOffBlobVersion = 1;
inline constexpr std::size_t kOffBlobReserved = 2;
inline constexpr std::size_t kOffBlobKeyAlg = 4;
inline constexpr std::size_t kOffRsaMagic = 8;
inline constexpr std::size_t kOffRsaBitLen = 12;
inline constexpr std::size_t kOffRsaPubExp = 16;
inline constexpr std::size_t kOffRsaModulus = 20;
inline constexpr std::size_t kOffSimpleExchAlg = 8;
static_assert(kOffRsaModulus == kBlobHeaderSize + kRsaPubKeySize);
static_assert(kSimpleBlobHeaderSize == 12);

// The exchange keys this system makes.
inline constexpr int kExchangeKeyBits = 3072;

// Loads the providers once per process. RC4 lives only in OpenSSL's legacy provider;
// when that cannot be loaded, the error names it so the fault can be found.
bool LegacyProviderAvailable(QString* error = nullptr);

// Random bytes from the operating system's generator.
bool RandomBytes(void* buf, std::size_t count);

// Wipes memory so that the compiler cannot drop the stores.
void Cleanse(void* buf, std::size_t count);
void Cleanse(QByteArray& bytes);

// Compares in time that does not depend on where the bytes differ.
bool ConstantTimeEqual(const void* a, const void* b, std::size_t count);

// Bytes that are wiped when they go: passwords, raw keys. Allocated once at their
// full size, so no copy is left behind by growing.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    SecretBytes(const void* data, std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    BYTE* data() { return m_data; }
    const BYTE* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear();

private:
    BYTE* m_data = nullptr;
    std::size_t m_size = 0;
};

// A message digest, fed in pieces so that secrets need not be copied together.
class Digest
{
public:
    // alg: CALG_SHA1 or CALG_MD5.
    explicit Digest(DWORD alg);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    // False when the algorithm is unknown or unavailable.
    bool IsValid() const { return m_ctx != nullptr; }
    // Digest length in bytes (0 when not valid).
    std::size_t Size() const { return m_size; }
    bool Update(const void* data, std::size_t count);
    // Writes Size() bytes to out; the digest then starts afresh.
    bool Final(BYTE* out);
    QString ErrorString() const { return m_error; }

    // Digest length of an algorithm id, 0 when unknown.
    static std::size_t SizeOf(DWORD alg);

private:
    struct Ctx;
    Ctx* m_ctx = nullptr;
    std::size_t m_size = 0;
    QString m_error;
};

QByteArray Sha1(const QByteArray& data);
QByteArray Md5(const QByteArray& data);

// RC4 with the behaviour stored data relies on: a message runs through one key
// stream until a call marked final, after which the stream starts again from the key.
class Rc4
{
public:
    Rc4();
    ~Rc4();
    Rc4(const Rc4&) = delete;
    Rc4& operator=(const Rc4&) = delete;

    // Key of 1 to 256 bytes; fails with the legacy-provider message when RC4 is missing.
    bool SetKey(const BYTE* key, std::size_t count);
    bool HasKey() const { return !m_key.empty(); }
    // Enciphers or deciphers (the same for a stream cipher) in place.
    bool Process(BYTE* data, std::size_t count, bool bFinal);
    void Clear();
    QString ErrorString() const { return m_error; }

private:
    bool Restart();

    struct Ctx;
    Ctx* m_ctx = nullptr;
    SecretBytes m_key;
    QString m_error;
};

// AES-128 in CBC mode with PKCS#7 padding. A message may be given in pieces; the
// final piece adds (or checks and removes) the padding, and the next message starts
// again from the initial vector.
class AesCbc
{
public:
    enum class Direction { Encrypt, Decrypt };
    AesCbc();
    ~AesCbc();
    AesCbc(const AesCbc&) = delete;
    AesCbc& operator=(const AesCbc&) = delete;

    // 16-byte key and 16-byte initial vector.
    bool SetKey(const BYTE* key, const BYTE* iv);
    // Processes `in`; appends the output to `out`. With bFinal the message ends.
    bool Process(Direction dir, const QByteArray& in, QByteArray& out, bool bFinal);
    QString ErrorString() const { return m_error; }

private:
    bool Start(Direction dir);

    struct Ctx;
    Ctx* m_ctx = nullptr;
    SecretBytes m_key;
    BYTE m_iv[16] = {};
    bool m_running = false;
    Direction m_dir = Direction::Encrypt;
    QString m_error;
};

// An RSA key pair (or public key alone) for sealing session keys.
class RsaKey
{
public:
    RsaKey();
    ~RsaKey();
    RsaKey(RsaKey&& other) noexcept;
    RsaKey& operator=(RsaKey&& other) noexcept;
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;

    bool IsValid() const { return m_pkey != nullptr; }
    bool HasPrivate() const { return m_private; }
    int Bits() const;
    // Modulus, big-endian, without leading zero bytes.
    QByteArray Modulus() const;

    // A new key pair with public exponent 65537.
    bool Generate(int bits, QString* error = nullptr);

    // Key-blob codecs (layouts above). Readers check every length against the blob.
    QByteArray ToPublicBlob() const;
    bool FromPublicBlob(const QByteArray& blob, QString* error = nullptr);
    // The private key blob holds the key in clear: callers keep it in the key store only.
    QByteArray ToPrivateBlob() const;
    bool FromPrivateBlob(const QByteArray& blob, QString* error = nullptr);

    // PKCS#1 v1.5 encryption; big-endian ciphertext of Bits()/8 bytes.
    bool Encrypt(const BYTE* data, std::size_t count, QByteArray& out, QString* error = nullptr) const;
    // PKCS#1 v1.5 decryption; fails on wrong padding.
    bool Decrypt(const QByteArray& cipher, SecretBytes& out, QString* error = nullptr) const;

private:
    void Reset();
    ::evp_pkey_st* m_pkey = nullptr;
    bool m_private = false;
};

// The key a Windows key store derives from a hash of a password for a block cipher:
// each half of a 64-byte pad (0x36, then 0x5C) has its first bytes XORed with the
// hash and is hashed with SHA-1; the key is the first `keyLength` bytes of the two
// results. Backups of key pairs made on Windows therefore open here. `hash` is a
// SHA-1 value (20 bytes); keyLength 1 to 40.
bool DeriveKeyFromSha1(
    const SecretBytes& hash, std::size_t keyLength, SecretBytes& key, QString* error = nullptr);

// A simple key blob: `key` sealed with the public part of `exchange`.
bool MakeSimpleBlob(DWORD keyAlg, const BYTE* key, std::size_t count, const RsaKey& exchange,
    QByteArray& blob, QString* error = nullptr);
// Opens a simple key blob with the private part of `exchange`.
bool OpenSimpleBlob(const QByteArray& blob, const RsaKey& exchange, DWORD& keyAlg, SecretBytes& key,
    QString* error = nullptr);

} // namespace platform::crypto
