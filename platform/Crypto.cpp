// Cryptography over OpenSSL 3 in a library context of its own, with the default and legacy providers.
#include "platform/Crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::crypto {

namespace {

// Takes every queued OpenSSL error into one text (and leaves the queue empty, so a
// later failure is not blamed on an earlier one).
QString OpenSslErrors()
{
    // ERR_get_error hands back the oldest queued error and removes it, so the loop ends once the
    // queue is drained, and the texts come out oldest first, joined by "; ".
    QString text;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLatin1(buf);
    }
    // An empty queue still yields a message, so callers that put this text into an error string
    // never show an empty reason.
    return text.isEmpty() ? QStringLiteral("unknown OpenSSL error") : text;
}

// A null `error` means the caller wants no text; every failure path in this file reports through
// here or through an equivalent null check.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// A library context of our own keeps the legacy provider away from whatever else in
// the process uses OpenSSL, and makes the default provider explicit beside it.
struct Providers
{
    // Null when OSSL_LIB_CTX_new failed; every fetch below then runs on whatever OpenSSL does with
    // a null library context.
    OSSL_LIB_CTX* ctx = nullptr;
    // Set once by LoadProviders.
    bool defaultLoaded = false;
    // Read by LegacyProviderAvailable, which RC4 key setup consults before fetching the cipher.
    bool legacyLoaded = false;
    // Filled both when the context could not be made and when the legacy provider failed, so
    // LegacyProviderAvailable has a reason in either case.
    QString legacyError;
};

// Loads the default provider before the legacy one into the new context; it returns early when no
// context exists, with both flags false.
Providers LoadProviders()
{
    Providers p;
    p.ctx = OSSL_LIB_CTX_new();
    if (!p.ctx) {
        p.legacyError = OpenSslErrors();
        return p;
    }
    p.defaultLoaded = OSSL_PROVIDER_load(p.ctx, "default") != nullptr;
    // A failed default load would otherwise stay queued and be folded into the legacy provider's
    // error text below.
    if (!p.defaultLoaded)
        ERR_clear_error();
    if (OSSL_PROVIDER_load(p.ctx, "legacy")) {
        p.legacyLoaded = true;
    } else {
        // OpenSslErrors drains the queue here, so the next failure elsewhere starts from an empty
        // queue.
        p.legacyError = QStringLiteral("The OpenSSL legacy provider could not be loaded; RC4 needs it (%1).")
                            .arg(OpenSslErrors());
    }
    return p;
}

const Providers& Prov()
{
    // A function-local static is built once, on the first call from any thread, and is then
    // shared; the providers are never unloaded.
    static const Providers p = LoadProviders();
    return p;
}

OSSL_LIB_CTX* LibCtx()
{
    return Prov().ctx;
}

// Only these two algorithms are mapped; a null result is what makes the Digest constructor report
// an unknown algorithm.
const char* DigestName(DWORD alg)
{
    switch (alg) {
    case CALG_SHA1:
        return "SHA1";
    case CALG_MD5:
        return "MD5";
    default:
        return nullptr;
    }
}

// Runs an EVP update over a length that may exceed int in pieces.
template <typename F> bool InChunks(std::size_t count, F&& step)
{
    // Each piece is at most INT_MAX / 2 bytes, because the EVP update calls take an int length.
    // For example, 3,000,000,000 bytes run as 1,073,741,823 + 1,073,741,823 + 852,516,354.
    std::size_t done = 0;
    while (done < count) {
        const int n = static_cast<int>(std::min<std::size_t>(count - done, INT_MAX / 2));
        // The first step that fails ends the loop, leaving the rest of the range untouched.
        if (!step(done, n))
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Used to turn the big-endian RSA output into the little-endian byte order that the key blobs use,
// and back.
void Reverse(BYTE* p, std::size_t n)
{
    std::reverse(p, p + n);
}

} // namespace

bool LegacyProviderAvailable(QString* error)
{
    // The providers are loaded once, so a failure is reported again on every call with the same
    // text.
    const Providers& p = Prov();
    if (!p.legacyLoaded)
        SetError(error, p.legacyError);
    return p.legacyLoaded;
}

bool RandomBytes(void* buf, std::size_t count)
{
    // A zero count succeeds without touching `buf`, which may then be null.
    if (count == 0)
        return true;
    // The strength argument 0 asks for the default security strength of the generator in our own
    // library context.
    return RAND_bytes_ex(LibCtx(), static_cast<unsigned char*>(buf), count, 0) == 1;
}

void Cleanse(void* buf, std::size_t count)
{
    // A null pointer or a zero count does nothing.
    if (buf && count)
        OPENSSL_cleanse(buf, count);
}

void Cleanse(QByteArray& bytes)
{
    // data() detaches a shared copy first; a shared buffer is someone else's and stays.
    if (!bytes.isEmpty() && !bytes.isDetached())
        return;
    // Reached only for a buffer this array owns alone, or for an empty one, where the count is
    // zero.
    Cleanse(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

bool ConstantTimeEqual(const void* a, const void* b, std::size_t count)
{
    // CRYPTO_memcmp takes time that depends only on `count`, not on where the bytes first differ,
    // and reports only equal or not.
    return CRYPTO_memcmp(a, b, count) == 0;
}

// ---- SecretBytes ----

SecretBytes::SecretBytes(std::size_t size)
{
    // Size 0 allocates nothing. calloc zero-fills the block, and a failed allocation throws like
    // operator new.
    if (size) {
        // Allocated with calloc and released with free in clear(), so the two must stay paired.
        m_data = static_cast<BYTE*>(std::calloc(size, 1));
        if (!m_data)
            throw std::bad_alloc();
        m_size = size;
    }
}

// Delegates the allocation; with size 0 `data` is never read, so null is then allowed.
SecretBytes::SecretBytes(const void* data, std::size_t size)
    : SecretBytes(size)
{
    if (size)
        std::memcpy(m_data, data, size);
}

SecretBytes::~SecretBytes()
{
    // clear() wipes the bytes before freeing them.
    clear();
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(other.m_data)
    , m_size(other.m_size)
{
    // The moved-from object is left empty, so its destructor and clear() free nothing twice.
    other.m_data = nullptr;
    other.m_size = 0;
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    // The self-move guard matters: clear() would otherwise wipe and free the very buffer about to
    // be taken.
    if (this != &other) {
        clear();
        m_data = other.m_data;
        m_size = other.m_size;
        other.m_data = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void SecretBytes::clear()
{
    if (m_data) {
        // The bytes are wiped before the memory goes back to the heap, so a freed block does not
        // keep key material.
        Cleanse(m_data, m_size);
        std::free(m_data);
    }
    m_data = nullptr;
    m_size = 0;
}

// ---- Digest ----

struct Digest::Ctx
{
    // Fetched from our library context; owned here and freed in the destructor.
    EVP_MD* md = nullptr;
    // Kept between messages: Final reinitializes it rather than freeing it.
    EVP_MD_CTX* mdctx = nullptr;
};

// Needs no OpenSSL: 20 bytes for SHA-1, 16 for MD5, 0 for anything else.
std::size_t Digest::SizeOf(DWORD alg)
{
    switch (alg) {
    case CALG_SHA1:
        return 20;
    case CALG_MD5:
        return 16;
    default:
        return 0;
    }
}

// On any failure m_ctx stays unset and m_error holds the reason; Update and Final then return
// false.
Digest::Digest(DWORD alg)
{
    const char* name = DigestName(alg);
    if (!name) {
        // The code is printed in lowercase hex without padding, so 0xABC reads "0xabc".
        m_error = QStringLiteral("Unknown hash algorithm 0x%1.").arg(alg, 0, 16);
        return;
    }
    // The fetch and the context are both attempted before one combined check; the EVP free calls
    // below accept the null half of a partial failure.
    auto* c = new Ctx;
    c->md = EVP_MD_fetch(LibCtx(), name, nullptr);
    c->mdctx = EVP_MD_CTX_new();
    if (!c->md || !c->mdctx || EVP_DigestInit_ex2(c->mdctx, c->md, nullptr) != 1) {
        m_error = QStringLiteral("%1 is unavailable: %2").arg(QLatin1String(name), OpenSslErrors());
        EVP_MD_CTX_free(c->mdctx);
        EVP_MD_free(c->md);
        delete c;
        return;
    }
    m_ctx = c;
    // m_size is what Final compares the written length against.
    m_size = static_cast<std::size_t>(EVP_MD_get_size(c->md));
}

Digest::~Digest()
{
    if (m_ctx) {
        EVP_MD_CTX_free(m_ctx->mdctx);
        EVP_MD_free(m_ctx->md);
        delete m_ctx;
    }
}

// Feeds bytes into the running hash; any number of calls may come before Final.
bool Digest::Update(const void* data, std::size_t count)
{
    if (!m_ctx)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    // A zero count never calls OpenSSL, so `data` may then be null.
    return count == 0 || EVP_DigestUpdate(m_ctx->mdctx, p, count) == 1;
}

// `out` must hold at least the digest's size in bytes. The context is reinitialized after
// finishing, so the same object can hash the next message at once.
bool Digest::Final(BYTE* out)
{
    if (!m_ctx)
        return false;
    unsigned int len = 0;
    // A digest whose length differs from m_size counts as a failure, even though bytes were
    // written to `out`.
    const bool ok = EVP_DigestFinal_ex(m_ctx->mdctx, out, &len) == 1 && len == m_size;
    // If reinitializing fails, the call reports failure even when `out` already holds a correct
    // digest.
    if (EVP_DigestInit_ex2(m_ctx->mdctx, m_ctx->md, nullptr) != 1)
        return false;
    return ok;
}

// Returns an empty array on any failure, so callers can test isEmpty() instead of reading an
// error.
static QByteArray DigestOf(DWORD alg, const QByteArray& data)
{
    Digest d(alg);
    // Sized before the validity check; on failure this buffer is dropped in favour of an empty
    // one.
    QByteArray out(static_cast<qsizetype>(d.Size()), '\0');
    if (!d.IsValid() || !d.Update(data.constData(), static_cast<std::size_t>(data.size()))
        || !d.Final(reinterpret_cast<BYTE*>(out.data())))
        return {};
    return out;
}

QByteArray Sha1(const QByteArray& data)
{
    return DigestOf(CALG_SHA1, data);
}

QByteArray Md5(const QByteArray& data)
{
    return DigestOf(CALG_MD5, data);
}

// ---- Rc4 ----

struct Rc4::Ctx
{
    // Fetched from the legacy provider of our context; freed in Clear.
    EVP_CIPHER* cipher = nullptr;
    // Reset by Restart at the end of every message.
    EVP_CIPHER_CTX* cctx = nullptr;
};

Rc4::Rc4() = default;

Rc4::~Rc4()
{
    Clear();
}

// Used before each new key and on every failed setup, so a failed SetKey leaves no earlier key
// usable.
void Rc4::Clear()
{
    if (m_ctx) {
        // The key copy is wiped too, by SecretBytes.
        EVP_CIPHER_CTX_free(m_ctx->cctx); // wipes the cipher state
        EVP_CIPHER_free(m_ctx->cipher);
        delete m_ctx;
        m_ctx = nullptr;
    }
    m_key.clear();
}

bool Rc4::SetKey(const BYTE* key, std::size_t count)
{
    // Cleared first, so a rejected key leaves the object without any key rather than with the old
    // one.
    Clear();
    // Keys of 0 or of 257 or more bytes are refused before OpenSSL is touched.
    if (count == 0 || count > 256) {
        m_error = QStringLiteral("An RC4 key must be 1 to 256 bytes long.");
        return false;
    }
    if (!LegacyProviderAvailable(&m_error))
        return false;
    auto* c = new Ctx;
    c->cipher = EVP_CIPHER_fetch(LibCtx(), "RC4", nullptr);
    c->cctx = EVP_CIPHER_CTX_new();
    // Stored before the check, so Clear frees whichever half was created.
    m_ctx = c;
    if (!c->cipher || !c->cctx) {
        m_error
            = QStringLiteral("RC4 is unavailable from the OpenSSL legacy provider: %1").arg(OpenSslErrors());
        Clear();
        return false;
    }
    // The key is kept so that Restart can set it up again after every final part.
    m_key = SecretBytes(key, count);
    if (!Restart()) {
        Clear();
        return false;
    }
    return true;
}

// The order matters: RC4 takes keys of varying length, so the cipher is set first, then the key
// length, and only then the key itself. Requires m_ctx with both parts.
bool Rc4::Restart()
{
    EVP_CIPHER_CTX* cctx = m_ctx->cctx;
    if (EVP_CipherInit_ex2(cctx, m_ctx->cipher, nullptr, nullptr, 1, nullptr) != 1
        || EVP_CIPHER_CTX_set_key_length(cctx, static_cast<int>(m_key.size())) != 1
        || EVP_CipherInit_ex2(cctx, nullptr, m_key.data(), nullptr, 1, nullptr) != 1) {
        m_error = QStringLiteral("RC4 key setup failed: %1").arg(OpenSslErrors());
        return false;
    }
    return true;
}

// Works in place, and the same call both encrypts and decrypts. The keystream carries on across
// calls until a final one.
bool Rc4::Process(BYTE* data, std::size_t count, bool bFinal)
{
    if (!m_ctx || m_key.empty()) {
        m_error = QStringLiteral("No RC4 key is set.");
        return false;
    }
    const bool ok = InChunks(count, [&](std::size_t off, int n) {
        int outl = 0;
        // A stream cipher writes as many bytes as it reads, so any other count is treated as a
        // failure.
        return EVP_CipherUpdate(m_ctx->cctx, data + off, &outl, data + off, n) == 1 && outl == n;
    });
    // The error text is set before Restart, which may overwrite it with its own failure.
    if (!ok)
        m_error = QStringLiteral("RC4 failed: %1").arg(OpenSslErrors());
    // A final call ends the message whatever happened to it: the next one begins a new stream.
    if (bFinal && !Restart())
        return false;
    return ok;
}

// ---- AesCbc ----

struct AesCbc::Ctx
{
    // Fetched once by the first SetKey and reused by later ones.
    EVP_CIPHER* cipher = nullptr;
    // Reinitialized by Start at the beginning of every message.
    EVP_CIPHER_CTX* cctx = nullptr;
};

AesCbc::AesCbc() = default;

// SecretBytes wipes the key; the cipher state goes with its context.
AesCbc::~AesCbc()
{
    if (m_ctx) {
        EVP_CIPHER_CTX_free(m_ctx->cctx);
        EVP_CIPHER_free(m_ctx->cipher);
        delete m_ctx;
    }
}

// Copies 16 key bytes and the IV into the object without touching OpenSSL; the key is applied by
// Start when the next message begins.
bool AesCbc::SetKey(const BYTE* key, const BYTE* iv)
{
    if (!m_ctx) {
        auto* c = new Ctx;
        c->cipher = EVP_CIPHER_fetch(LibCtx(), "AES-128-CBC", nullptr);
        c->cctx = EVP_CIPHER_CTX_new();
        m_ctx = c;
        // m_ctx stays set with the part that did exist, and Start checks the cipher again.
        if (!c->cipher || !c->cctx) {
            m_error = QStringLiteral("AES-128-CBC is unavailable: %1").arg(OpenSslErrors());
            return false;
        }
    }
    m_key = SecretBytes(key, 16);
    std::memcpy(m_iv, iv, sizeof m_iv);
    // Any message in progress is abandoned, so the next Process starts over with the new key and
    // IV.
    m_running = false;
    return true;
}

// Each message restarts the chain from the stored IV, so two messages under one key and IV begin
// identically.
bool AesCbc::Start(Direction dir)
{
    if (!m_ctx || !m_ctx->cipher || m_key.empty()) {
        m_error = QStringLiteral("No AES key is set.");
        return false;
    }
    if (EVP_CipherInit_ex2(
            m_ctx->cctx, m_ctx->cipher, m_key.data(), m_iv, dir == Direction::Encrypt ? 1 : 0, nullptr)
        != 1) {
        m_error = QStringLiteral("AES key setup failed: %1").arg(OpenSslErrors());
        return false;
    }
    m_dir = dir;
    m_running = true;
    return true;
}

// Appends to `out` and leaves whatever it already held. The first call of a message fixes its
// direction, and it stays fixed until a final part.
bool AesCbc::Process(Direction dir, const QByteArray& in, QByteArray& out, bool bFinal)
{
    if (m_running && dir != m_dir) {
        m_error = QStringLiteral("An AES message cannot change direction before its final part.");
        return false;
    }
    if (!m_running && !Start(dir))
        return false;
    // On failure `out` is cut back to this length, so only whole successful parts remain.
    const qsizetype base = out.size();
    // Output of one update is at most its input plus one block; the final adds one more.
    out.resize(base + in.size() + 32);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + base;
    int produced = 0;
    // Each piece is written at `o + produced`, after the output of the pieces before it.
    bool ok = InChunks(static_cast<std::size_t>(in.size()), [&](std::size_t off, int n) {
        int outl = 0;
        if (EVP_CipherUpdate(m_ctx->cctx, o + produced, &outl,
                reinterpret_cast<const unsigned char*>(in.constData()) + off, n)
            != 1)
            return false;
        produced += outl;
        return true;
    });
    if (ok && bFinal) {
        int outl = 0;
        // When encrypting, the final call writes the padding block. When decrypting, it checks the
        // padding and strips it, and it fails on padding that is wrong.
        ok = EVP_CipherFinal_ex(m_ctx->cctx, o + produced, &outl) == 1;
        produced += outl;
    }
    if (!ok)
        m_error = QStringLiteral("AES-128-CBC failed: %1").arg(OpenSslErrors());
    // A failure also ends the message, so the next call starts afresh from the IV.
    if (bFinal || !ok)
        m_running = false;
    out.resize(ok ? base + produced : base);
    return ok;
}

// ---- RsaKey ----

namespace {

// BN_clear_free wipes the number before freeing it, since private key parts pass through these
// holders.
struct BnFree
{
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// Frees key contexts on every return path of the functions below.
struct PctxFree
{
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using Pctx = std::unique_ptr<EVP_PKEY_CTX, PctxFree>;

// Null when the key lacks the parameter, for instance the private factors of a public-only key.
// The caller owns the result.
Bn GetBn(const EVP_PKEY* pkey, const char* name)
{
    BIGNUM* b = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, name, &b) != 1)
        return nullptr;
    return Bn(b);
}

// Writes `b` as `len` little-endian bytes at `out`; false when it does not fit.
bool PutLe(const BIGNUM* b, BYTE* out, std::size_t len)
{
    // BN_bn2lebinpad pads with zeros at the high end and returns -1 when the number needs more
    // than `len` bytes; 0x0102 into 4 bytes gives 02 01 00 00.
    return b && BN_bn2lebinpad(b, out, static_cast<int>(len)) == static_cast<int>(len);
}

// Null on failure.
Bn ReadLe(const BYTE* p, std::size_t len)
{
    return Bn(BN_lebin2bn(p, static_cast<int>(len), nullptr));
}

// Blobs beyond these sizes are not keys anyone made.
constexpr DWORD kMinBits = 384;
constexpr DWORD kMaxBits = 16384;

// Checks the header against the expected kind. `modLen` is set only on success, as the modulus
// length in bytes.
bool CheckHeader(const QByteArray& blob, BYTE type, DWORD magic, std::size_t& modLen, QString* error)
{
    const auto* p = reinterpret_cast<const BYTE*>(blob.constData());
    // The length is checked before any header field is read.
    if (static_cast<std::size_t>(blob.size()) < kOffRsaModulus) {
        SetError(error, QStringLiteral("The key blob is too short."));
        return false;
    }
    if (p[kOffBlobType] != type || p[kOffBlobVersion] != CUR_BLOB_VERSION
        || le::Get32(p, kOffBlobKeyAlg) != CALG_RSA_KEYX || le::Get32(p, kOffRsaMagic) != magic) {
        SetError(error, QStringLiteral("The key blob is not an RSA exchange key of the expected kind."));
        return false;
    }
    const DWORD bits = le::Get32(p, kOffRsaBitLen);
    // A multiple of 16 keeps the half-length fields whole bytes: 1024 bits gives a modulus of 128
    // bytes and factors of 64.
    if (bits < kMinBits || bits > kMaxBits || bits % 16 != 0) {
        SetError(error, QStringLiteral("The key blob gives an unsupported key length of %1 bits.").arg(bits));
        return false;
    }
    const DWORD e = le::Get32(p, kOffRsaPubExp);
    // An exponent below 3 or an even one is refused; 65537 passes.
    if (e < 3 || e % 2 == 0) {
        SetError(error, QStringLiteral("The key blob gives an invalid public exponent."));
        return false;
    }
    // For example, 2048 bits give 256 bytes.
    modLen = bits / 8;
    return true;
}

} // namespace

// Starts empty: no key, not private.
RsaKey::RsaKey() = default;

RsaKey::~RsaKey()
{
    Reset();
}

// Takes the key over and leaves `other` empty, so only one object frees it.
RsaKey::RsaKey(RsaKey&& other) noexcept
    : m_pkey(other.m_pkey)
    , m_private(other.m_private)
{
    other.m_pkey = nullptr;
    other.m_private = false;
}

// Reset frees any key already held before the other's is taken; the self-move guard keeps it from
// freeing its own.
RsaKey& RsaKey::operator=(RsaKey&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_pkey = other.m_pkey;
        m_private = other.m_private;
        other.m_pkey = nullptr;
        other.m_private = false;
    }
    return *this;
}

void RsaKey::Reset()
{
    // EVP_PKEY_free accepts null, so resetting an empty key does nothing.
    EVP_PKEY_free(m_pkey);
    m_pkey = nullptr;
    m_private = false;
}

// 0 for an empty object, which the blob writers then refuse.
int RsaKey::Bits() const
{
    return m_pkey ? EVP_PKEY_get_bits(m_pkey) : 0;
}

// Unlike the blobs, this gives the modulus big-endian, at its minimal byte length.
QByteArray RsaKey::Modulus() const
{
    if (!m_pkey)
        return {};
    Bn n = GetBn(m_pkey, OSSL_PKEY_PARAM_RSA_N);
    if (!n)
        return {};
    QByteArray out(BN_num_bytes(n.get()), '\0');
    BN_bn2bin(n.get(), reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Reset comes first, so a failed generation leaves the object empty. `bits` goes to OpenSSL as
// given, with no kMinBits or kMaxBits check.
bool RsaKey::Generate(int bits, QString* error)
{
    Reset();
    Pctx pctx(EVP_PKEY_CTX_new_from_name(LibCtx(), "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    if (!pctx || EVP_PKEY_keygen_init(pctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_keygen_bits(pctx.get(), bits) != 1
        || EVP_PKEY_generate(pctx.get(), &pkey) != 1) {
        SetError(error, QStringLiteral("RSA key generation failed: %1").arg(OpenSslErrors()));
        return false;
    }
    m_pkey = pkey;
    // A generated key has its private parts, so ToPrivateBlob and Decrypt accept it.
    m_private = true;
    return true;
}

// The blob is the header followed by the modulus, little-endian. For 2048 bits that is
// kOffRsaModulus + 256 bytes.
QByteArray RsaKey::ToPublicBlob() const
{
    if (!m_pkey)
        return {};
    const int bits = Bits();
    Bn n = GetBn(m_pkey, OSSL_PKEY_PARAM_RSA_N);
    Bn e = GetBn(m_pkey, OSSL_PKEY_PARAM_RSA_E);
    // The exponent must fit the header's 32-bit field, and the bit length must be whole bytes.
    if (bits <= 0 || bits % 8 != 0 || !n || !e || BN_num_bits(e.get()) > 32)
        return {};
    const std::size_t modLen = static_cast<std::size_t>(bits) / 8;
    QByteArray blob(static_cast<qsizetype>(kOffRsaModulus + modLen), '\0');
    auto* p = reinterpret_cast<BYTE*>(blob.data());
    p[kOffBlobType] = PUBLICKEYBLOB;
    p[kOffBlobVersion] = CUR_BLOB_VERSION;
    // The blob starts zero-filled; the reserved field is written out anyway.
    le::Put16(p, kOffBlobReserved, 0);
    le::Put32(p, kOffBlobKeyAlg, CALG_RSA_KEYX);
    le::Put32(p, kOffRsaMagic, RSA1_MAGIC);
    le::Put32(p, kOffRsaBitLen, static_cast<DWORD>(bits));
    le::Put32(p, kOffRsaPubExp, static_cast<DWORD>(BN_get_word(e.get())));
    // Fails only if the modulus needs more bytes than the bit count gives.
    if (!PutLe(n.get(), p + kOffRsaModulus, modLen))
        return {};
    return blob;
}

// After the header come n, p, q, dp, dq, qinv and d, each little-endian: n and d take the full
// length, the other five half of it.
QByteArray RsaKey::ToPrivateBlob() const
{
    if (!m_pkey || !m_private)
        return {};
    const int bits = Bits();
    // A multiple of 16 keeps the half-length fields whole bytes.
    if (bits <= 0 || bits % 16 != 0)
        return {};
    const std::size_t len = static_cast<std::size_t>(bits) / 8;
    const std::size_t half = len / 2;
    const char* names[] = { OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
        OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
        OSSL_PKEY_PARAM_RSA_D };
    const std::size_t sizes[] = { len, half, half, half, half, half, len };
    Bn e = GetBn(m_pkey, OSSL_PKEY_PARAM_RSA_E);
    if (!e || BN_num_bits(e.get()) > 32)
        return {};
    // For 2048 bits: 256 + 5 × 128 + 256 = 1152 = 4 × 256 + 128 bytes after the header.
    QByteArray blob(static_cast<qsizetype>(kOffRsaModulus + 4 * len + half), '\0');
    auto* p = reinterpret_cast<BYTE*>(blob.data());
    p[kOffBlobType] = PRIVATEKEYBLOB;
    p[kOffBlobVersion] = CUR_BLOB_VERSION;
    // The reserved field stays zero from construction.
    le::Put32(p, kOffBlobKeyAlg, CALG_RSA_KEYX);
    le::Put32(p, kOffRsaMagic, RSA2_MAGIC);
    le::Put32(p, kOffRsaBitLen, static_cast<DWORD>(bits));
    le::Put32(p, kOffRsaPubExp, static_cast<DWORD>(BN_get_word(e.get())));
    std::size_t off = kOffRsaModulus;
    for (int i = 0; i < 7; ++i) {
        // Each part is taken from the key by name, in the order of `names`; a part that is missing
        // or does not fit its size fails the call.
        Bn b = GetBn(m_pkey, names[i]);
        if (!PutLe(b.get(), p + off, sizes[i])) {
            // Some secret parts may already be written, so the buffer is wiped before it is
            // dropped.
            Cleanse(blob);
            return {};
        }
        off += sizes[i];
    }
    return blob;
}

// Reset comes first, so every failure below leaves the object empty.
bool RsaKey::FromPublicBlob(const QByteArray& blob, QString* error)
{
    Reset();
    std::size_t modLen = 0;
    if (!CheckHeader(blob, PUBLICKEYBLOB, RSA1_MAGIC, modLen, error))
        return false;
    // The length must match exactly; trailing bytes are refused as well.
    if (static_cast<std::size_t>(blob.size()) != kOffRsaModulus + modLen) {
        SetError(error,
            QStringLiteral("The public key blob has %1 bytes; its header asks for %2.")
                .arg(blob.size())
                .arg(kOffRsaModulus + modLen));
        return false;
    }
    const auto* p = reinterpret_cast<const BYTE*>(blob.constData());
    Bn n = ReadLe(p + kOffRsaModulus, modLen);
    Bn e(BN_new());
    if (!n || !e || BN_set_word(e.get(), le::Get32(p, kOffRsaPubExp)) != 1) {
        SetError(error, OpenSslErrors());
        return false;
    }
    // The modulus's most significant byte, the last in the blob, must use its top bit: a 1024-bit
    // header over a modulus that has only 1023 bits is refused.
    if (BN_num_bits(n.get()) != static_cast<int>(modLen * 8)) {
        SetError(error,
            QStringLiteral("The public key blob's modulus does not have the length its header gives."));
        return false;
    }
    // The builder is freed whether or not the parameters were built; the parameters are freed
    // after the import.
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    if (bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n.get()) == 1
        && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get()) == 1)
        params = OSSL_PARAM_BLD_to_param(bld);
    OSSL_PARAM_BLD_free(bld);
    Pctx pctx(EVP_PKEY_CTX_new_from_name(LibCtx(), "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    // EVP_PKEY_PUBLIC_KEY imports only n and e, so m_private stays false.
    const bool ok = params && pctx && EVP_PKEY_fromdata_init(pctx.get()) == 1
        && EVP_PKEY_fromdata(pctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params) == 1;
    OSSL_PARAM_free(params);
    if (!ok) {
        SetError(error, QStringLiteral("The public key blob cannot be loaded: %1").arg(OpenSslErrors()));
        return false;
    }
    m_pkey = pkey;
    m_private = false;
    return true;
}

// Reads the seven numbers in the layout ToPrivateBlob writes, then imports them with e as a key
// pair.
bool RsaKey::FromPrivateBlob(const QByteArray& blob, QString* error)
{
    Reset();
    std::size_t len = 0;
    if (!CheckHeader(blob, PRIVATEKEYBLOB, RSA2_MAGIC, len, error))
        return false;
    const std::size_t half = len / 2;
    // For 1024 bits: 4 × 128 + 64 = 576 bytes after the header.
    if (static_cast<std::size_t>(blob.size()) != kOffRsaModulus + 4 * len + half) {
        SetError(error, QStringLiteral("The private key blob does not have the length its header asks for."));
        return false;
    }
    const auto* p = reinterpret_cast<const BYTE*>(blob.constData());
    const char* names[] = { OSSL_PKEY_PARAM_RSA_N, OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2,
        OSSL_PKEY_PARAM_RSA_EXPONENT1, OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1,
        OSSL_PKEY_PARAM_RSA_D };
    const std::size_t sizes[] = { len, half, half, half, half, half, len };
    // Each part is wiped and freed on every return, by BnFree.
    Bn parts[7];
    std::size_t off = kOffRsaModulus;
    for (int i = 0; i < 7; ++i) {
        parts[i] = ReadLe(p + off, sizes[i]);
        if (!parts[i]) {
            SetError(error, OpenSslErrors());
            return false;
        }
        off += sizes[i];
    }
    // The same top-bit check as for a public blob, on n.
    if (BN_num_bits(parts[0].get()) != static_cast<int>(len * 8)) {
        SetError(error,
            QStringLiteral("The private key blob's modulus does not have the length its header gives."));
        return false;
    }
    Bn e(BN_new());
    if (!e || BN_set_word(e.get(), le::Get32(p, kOffRsaPubExp)) != 1) {
        SetError(error, OpenSslErrors());
        return false;
    }
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    // e is pushed first, then the seven parts in the same order as `names`.
    bool pushed = bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e.get()) == 1;
    for (int i = 0; pushed && i < 7; ++i)
        pushed = OSSL_PARAM_BLD_push_BN(bld, names[i], parts[i].get()) == 1;
    if (pushed)
        params = OSSL_PARAM_BLD_to_param(bld);
    OSSL_PARAM_BLD_free(bld);
    Pctx pctx(EVP_PKEY_CTX_new_from_name(LibCtx(), "RSA", nullptr));
    EVP_PKEY* pkey = nullptr;
    bool ok = params && pctx && EVP_PKEY_fromdata_init(pctx.get()) == 1
        && EVP_PKEY_fromdata(pctx.get(), &pkey, EVP_PKEY_KEYPAIR, params) == 1;
    OSSL_PARAM_free(params);
    if (ok) {
        // A damaged blob can still load; the key must be consistent before it seals anything.
        Pctx check(EVP_PKEY_CTX_new_from_pkey(LibCtx(), pkey, nullptr));
        // EVP_PKEY_check tests the parts against one another, not only that each one could be
        // read.
        ok = check && EVP_PKEY_check(check.get()) == 1;
        // The key is not stored, so it is freed here.
        if (!ok)
            EVP_PKEY_free(pkey);
    }
    if (!ok) {
        SetError(
            error, QStringLiteral("The private key blob does not hold a valid key: %1").arg(OpenSslErrors()));
        return false;
    }
    m_pkey = pkey;
    m_private = true;
    return true;
}

// Uses PKCS #1 v1.5 padding, which limits `count` to the modulus length minus 11 bytes: up to 245
// bytes under a 2048-bit key. A public-only key is enough.
bool RsaKey::Encrypt(const BYTE* data, std::size_t count, QByteArray& out, QString* error) const
{
    if (!m_pkey) {
        SetError(error, QStringLiteral("No RSA key is loaded."));
        return false;
    }
    Pctx pctx(EVP_PKEY_CTX_new_from_pkey(LibCtx(), m_pkey, nullptr));
    std::size_t outLen = 0;
    if (!pctx || EVP_PKEY_encrypt_init(pctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) != 1
        || EVP_PKEY_encrypt(pctx.get(), nullptr, &outLen, data, count) != 1) {
        SetError(error, QStringLiteral("RSA encryption failed: %1").arg(OpenSslErrors()));
        return false;
    }
    out.resize(static_cast<qsizetype>(outLen));
    if (EVP_PKEY_encrypt(pctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLen, data, count)
        != 1) {
        out.clear();
        SetError(error, QStringLiteral("RSA encryption failed: %1").arg(OpenSslErrors()));
        return false;
    }
    // The second call may write fewer bytes than it announced, so `out` is trimmed to what was
    // written.
    out.resize(static_cast<qsizetype>(outLen));
    return true;
}

// `out` is cleared first, so every failure leaves it empty.
bool RsaKey::Decrypt(const QByteArray& cipher, SecretBytes& out, QString* error) const
{
    out.clear();
    if (!m_pkey || !m_private) {
        SetError(error, QStringLiteral("No RSA private key is loaded."));
        return false;
    }
    // The modulus length is rounded up to whole bytes: 1023 bits need 128.
    const std::size_t modLen = static_cast<std::size_t>(Bits() + 7) / 8;
    if (static_cast<std::size_t>(cipher.size()) != modLen) {
        SetError(error, QStringLiteral("The sealed key does not match the length of the exchange key."));
        return false;
    }
    Pctx pctx(EVP_PKEY_CTX_new_from_pkey(LibCtx(), m_pkey, nullptr));
    if (!pctx || EVP_PKEY_decrypt_init(pctx.get()) != 1
        || EVP_PKEY_CTX_set_rsa_padding(pctx.get(), RSA_PKCS1_PADDING) != 1) {
        SetError(error, QStringLiteral("RSA decryption failed: %1").arg(OpenSslErrors()));
        return false;
    }
    // A wrong key must fail as it does elsewhere, not yield random bytes; this runs on
    // the user's own files, so there is no padding oracle to guard. Older OpenSSL
    // versions ignore the parameter and fail anyway.
    unsigned int implicit = 0;
    OSSL_PARAM params[]
        = { OSSL_PARAM_construct_uint("implicit-rejection", &implicit), OSSL_PARAM_construct_end() };
    EVP_PKEY_CTX_set_params(pctx.get(), params);
    // Clearing the queue leaves only the decryption's own failures for the error text.
    ERR_clear_error();
    // A buffer as long as the modulus is enough, since the plaintext is always shorter. It is
    // wiped when it goes out of scope.
    SecretBytes buf(modLen);
    std::size_t outLen = modLen;
    if (EVP_PKEY_decrypt(pctx.get(), buf.data(), &outLen,
            reinterpret_cast<const unsigned char*>(cipher.constData()), modLen)
        != 1) {
        SetError(error,
            QStringLiteral("The sealed key cannot be opened with this exchange key: %1")
                .arg(OpenSslErrors()));
        return false;
    }
    // Only the `outLen` bytes that were recovered are kept.
    out = SecretBytes(buf.data(), outLen);
    return true;
}

// `blob` is replaced only after the encryption succeeds. The header is written to
// kSimpleBlobHeaderSize bytes, with its other bytes left zero.
bool MakeSimpleBlob(DWORD keyAlg, const BYTE* key, std::size_t count, const RsaKey& exchange,
    QByteArray& blob, QString* error)
{
    QByteArray sealed;
    if (!exchange.Encrypt(key, count, sealed, error))
        return false;
    blob = QByteArray(static_cast<qsizetype>(kSimpleBlobHeaderSize), '\0');
    auto* p = reinterpret_cast<BYTE*>(blob.data());
    p[kOffBlobType] = SIMPLEBLOB;
    p[kOffBlobVersion] = CUR_BLOB_VERSION;
    le::Put32(p, kOffBlobKeyAlg, keyAlg);
    le::Put32(p, kOffSimpleExchAlg, CALG_RSA_KEYX);
    // The sealed key is stored reversed, little-endian, matching the byte order of the other
    // blobs.
    Reverse(reinterpret_cast<BYTE*>(sealed.data()), static_cast<std::size_t>(sealed.size()));
    blob.append(sealed);
    return true;
}

bool OpenSimpleBlob(
    const QByteArray& blob, const RsaKey& exchange, DWORD& keyAlg, SecretBytes& key, QString* error)
{
    const auto* p = reinterpret_cast<const BYTE*>(blob.constData());
    // The blob must hold at least one byte after the header. The key algorithm is read but not
    // checked.
    if (static_cast<std::size_t>(blob.size()) <= kSimpleBlobHeaderSize || p[kOffBlobType] != SIMPLEBLOB
        || p[kOffBlobVersion] != CUR_BLOB_VERSION || le::Get32(p, kOffSimpleExchAlg) != CALG_RSA_KEYX) {
        SetError(error, QStringLiteral("The data is not a simple key blob sealed with an exchange key."));
        return false;
    }
    // This is a separate array, so reversing it does not change the caller's blob.
    QByteArray sealed = blob.mid(static_cast<qsizetype>(kSimpleBlobHeaderSize));
    // The reversal undoes the one made in MakeSimpleBlob.
    Reverse(reinterpret_cast<BYTE*>(sealed.data()), static_cast<std::size_t>(sealed.size()));
    if (!exchange.Decrypt(sealed, key, error))
        return false;
    // `keyAlg` is set only once the key has been opened.
    keyAlg = le::Get32(p, kOffBlobKeyAlg);
    return true;
}

// Each half is SHA-1 over 64 bytes filled with a constant and XORed with the hash; the two digests
// give 40 bytes, of which the first `keyLength` are kept. A 16-byte key takes the first digest's
// first 16 bytes; a 32-byte key takes all 20 of it and 12 of the second.
bool DeriveKeyFromSha1(const SecretBytes& hash, std::size_t keyLength, SecretBytes& key, QString* error)
{
    constexpr std::size_t kPad = 64;
    constexpr std::size_t kSha1 = 20;
    key.clear();
    // The hash must be exactly 20 bytes, and the key 1 to 40 bytes long.
    if (hash.size() != kSha1 || keyLength == 0 || keyLength > 2 * kSha1) {
        if (error)
            *error = QStringLiteral("A key of %1 bytes cannot be derived from a hash of %2 bytes.")
                         .arg(keyLength)
                         .arg(hash.size());
        return false;
    }
    SecretBytes pad(kPad);
    SecretBytes both(2 * kSha1);
    // The first half uses 0x36 and the second 0x5C.
    const BYTE fill[2] = { 0x36, 0x5C };
    for (int half = 0; half < 2; ++half) {
        // The pad is refilled for each half, so the XOR of the first half does not carry into the
        // second.
        std::memset(pad.data(), fill[half], kPad);
        for (std::size_t i = 0; i < kSha1; ++i)
            pad.data()[i] ^= hash.data()[i];
        // A new Digest for each half, so nothing from the first hash carries into the second.
        Digest sha(CALG_SHA1);
        if (!sha.IsValid() || !sha.Update(pad.data(), kPad) || !sha.Final(both.data() + half * kSha1)) {
            if (error)
                *error = sha.ErrorString();
            return false;
        }
    }
    // The intermediate buffers are wiped when they go out of scope.
    key = SecretBytes(both.data(), keyLength);
    return true;
}

} // namespace platform::crypto
