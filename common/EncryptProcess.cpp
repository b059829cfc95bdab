// CEncryptProcess: RC4 session keys derived from MD5, sealed and opened with a key container.
#include "common/EncryptProcess.h"

#include "common/PasswordKeys.h"

namespace crypto = platform::crypto;

namespace {
// The RC4 key lengths the original provider accepts in a key blob: 40 to 128 bits.
constexpr std::size_t kMinRc4Key = 5;
// ImportKey accepts keys of 5 to 16 bytes, that is 40 to 128 bits.
constexpr std::size_t kMaxRc4Key = 16;
// The MD5 digest length; DeriveKey refuses a digest of any other size.
constexpr std::size_t kDerivedKeyLength = 16;
} // namespace

CEncryptProcess::CEncryptProcess() = default;

CEncryptProcess::~CEncryptProcess() = default;

void CEncryptProcess::DestroyKey()
{
    // Both the cipher state and the kept copy of the key are cleared; every key setter calls this
    // first, so a failed call leaves no key behind.
    m_rc4.Clear();
    m_key.clear();
}

bool CEncryptProcess::SetKey(const BYTE* pbKey, DWORD dwLength)
{
    DestroyKey();
    // The copy of the key is kept only after the cipher accepts it, so ExportKey never seals a key
    // the cipher refused.
    if (!m_rc4.SetKey(pbKey, dwLength)) {
        m_strError = m_rc4.ErrorString();
        return false;
    }
    m_key = crypto::SecretBytes(pbKey, dwLength);
    return true;
}

bool CEncryptProcess::DeriveKey(const BYTE* pbData, DWORD dwLength)
{
    DestroyKey();
    crypto::Digest md5(crypto::CALG_MD5);
    // The hash is held in SecretBytes, the same type that holds the key itself.
    crypto::SecretBytes hash(kDerivedKeyLength);
    if (!md5.IsValid() || md5.Size() != kDerivedKeyLength || !md5.Update(pbData, dwLength)
        || !md5.Final(hash.data())) {
        m_strError = md5.ErrorString();
        return false;
    }
    // The whole 16-byte digest becomes the RC4 key.
    return SetKey(hash.data(), static_cast<DWORD>(hash.size()));
}

QByteArray CEncryptProcess::ExportKey(const CKeyContainer& context)
{
    if (!HasKey()) {
        m_strError = QStringLiteral("There is no key to export.");
        return {};
    }
    if (!context.IsValid()) {
        m_strError = QStringLiteral("The key container is not open.");
        return {};
    }
    QByteArray blob;
    // The kept key is sealed with the container's exchange key; this is the only place the raw key
    // bytes are read out.
    if (!crypto::MakeSimpleBlob(
            crypto::CALG_RC4, m_key.data(), m_key.size(), context.ExchangeKey(), blob, &m_strError))
        return {};
    return blob;
}

bool CEncryptProcess::ImportKey(const CKeyContainer& context, const BYTE* pbBlob, DWORD dwLength)
{
    DestroyKey();
    if (!context.IsValid()) {
        m_strError = QStringLiteral("The key container is not open.");
        return false;
    }
    if (!pbBlob || dwLength == 0) {
        m_strError = QStringLiteral("The key blob is empty.");
        return false;
    }
    DWORD keyAlg = 0;
    crypto::SecretBytes key;
    const QByteArray blob(reinterpret_cast<const char*>(pbBlob), static_cast<qsizetype>(dwLength));
    if (!crypto::OpenSimpleBlob(blob, context.ExchangeKey(), keyAlg, key, &m_strError))
        return false;
    // The blob must name RC4 and hold 5 to 16 bytes; otherwise no key is set, because DestroyKey
    // ran first.
    if (keyAlg != crypto::CALG_RC4 || key.size() < kMinRc4Key || key.size() > kMaxRc4Key) {
        m_strError = QStringLiteral("The key blob does not hold an RC4 key of 40 to 128 bits.");
        return false;
    }
    return SetKey(key.data(), static_cast<DWORD>(key.size()));
}

bool CEncryptProcess::Encrypt(BYTE* pBuffer, DWORD& dwLength, DWORD dwBufferLength, bool bFinal)
{
    // dwBufferLength is only checked against dwLength here; a null buffer is allowed only with
    // zero length.
    if (dwLength > dwBufferLength || (dwLength && !pBuffer)) {
        m_strError = QStringLiteral("The data is longer than its buffer.");
        return false;
    }
    if (!m_rc4.Process(pBuffer, dwLength, bFinal)) {
        m_strError = m_rc4.ErrorString();
        return false;
    }
    return true;
}

bool CEncryptProcess::Decrypt(BYTE* pBuffer, DWORD& dwLength, bool bFinal)
{
    // Decrypt takes no buffer room, so only a null buffer with data is refused.
    if (dwLength && !pBuffer) {
        m_strError = QStringLiteral("There is no data to decipher.");
        return false;
    }
    if (!m_rc4.Process(pBuffer, dwLength, bFinal)) {
        m_strError = m_rc4.ErrorString();
        return false;
    }
    return true;
}
