// CCnvtToSecret: salted hashes of passwords, made and checked.
#include "common/CnvtToSecret.h"

#include "common/PasswordToBytes.h"

#include <cstring>

namespace crypto = platform::crypto;

CCnvtToSecret::CCnvtToSecret(int nSaltLen, DWORD nAlg)
    : m_nSaltLen(nSaltLen)
    , m_nAlg(nAlg)
{
    // The constructor only probes the algorithm with a throwaway digest; an unavailable algorithm
    // leaves IsValid false with the digest's error kept, and each later call still builds its own
    // digest and fails there too.
    const crypto::Digest probe(nAlg);
    m_bValid = probe.IsValid();
    if (!m_bValid)
        m_strError = probe.ErrorString();
}

DWORD CCnvtToSecret::WordLength() const
{
    // Digest size plus salt length, with a negative salt length counted as zero; SHA-1 with a
    // 4-byte salt gives 20 + 4 = 24.
    return static_cast<DWORD>(crypto::Digest::SizeOf(m_nAlg))
        + static_cast<DWORD>(m_nSaltLen > 0 ? m_nSaltLen : 0);
}

bool CCnvtToSecret::SaltLengthOk()
{
    // Every public operation runs this check first, so a salt length outside 4 to 16 fails before
    // any buffer is read, and the fixed kMaxSalt arrays below can never overflow.
    if (m_nSaltLen < kMinSalt || m_nSaltLen > kMaxSalt) {
        m_strError
            = QStringLiteral("A password salt must be %1 to %2 bytes long.").arg(kMinSalt).arg(kMaxSalt);
        return false;
    }
    return true;
}

bool CCnvtToSecret::CreateHash(
    const QString& strPlain, const BYTE* pbSalt, BYTE* pbBuffer, DWORD* pdwSize, DWORD dwMaxLen)
{
    if (!SaltLengthOk())
        return false;
    crypto::Digest digest(m_nAlg);
    if (!digest.IsValid()) {
        m_strError = digest.ErrorString();
        return false;
    }
    const auto salt = static_cast<std::size_t>(m_nSaltLen);
    const std::size_t total = digest.Size() + salt;
    // total is the whole stored word, so with SHA-1 and a 4-byte salt dwMaxLen must be at least
    // 24.
    if (!pbSalt || !pbBuffer || !pdwSize || dwMaxLen < total) {
        m_strError = QStringLiteral("The buffer for the password hash is too small.");
        return false;
    }
    const CPasswordToBytes plain(strPlain);
    crypto::SecretBytes bytes;
    if (!plain.GetBytes(bytes, &m_strError))
        return false;
    // The salt is copied first: the caller may pass the tail of pbBuffer as pbSalt.
    BYTE saltCopy[kMaxSalt];
    std::memcpy(saltCopy, pbSalt, salt);
    // The digest covers the password bytes and then the salt, and fills the first digest.Size()
    // bytes of pbBuffer; the salt copy is written right after it.
    if (!digest.Update(bytes.data(), bytes.size()) || !digest.Update(saltCopy, salt)
        || !digest.Final(pbBuffer)) {
        m_strError = digest.ErrorString();
        return false;
    }
    std::memcpy(pbBuffer + digest.Size(), saltCopy, salt);
    *pdwSize = static_cast<DWORD>(total);
    return true;
}

bool CCnvtToSecret::DefineHash(const QString& strPlain, BYTE* pbBuffer, DWORD* pdwSize, DWORD dwBufferLen)
{
    if (!SaltLengthOk())
        return false;
    BYTE salt[kMaxSalt];
    // The salt is drawn afresh on each call, so two words made from the same password differ.
    if (!crypto::RandomBytes(salt, static_cast<std::size_t>(m_nSaltLen))) {
        m_strError = QStringLiteral("No random salt could be drawn.");
        return false;
    }
    return CreateHash(strPlain, salt, pbBuffer, pdwSize, dwBufferLen);
}

bool CCnvtToSecret::VerifyHash(const QString& strPlain, const BYTE* pbBuffer, DWORD dwSize)
{
    if (!SaltLengthOk())
        return false;
    const DWORD expected = WordLength();
    // A word of any other length, such as one made with a different salt length or algorithm, is
    // refused with the same message as a wrong password.
    if (!pbBuffer || dwSize != expected) {
        m_strError = QStringLiteral("Unable to verify password.");
        return false;
    }
    // CreateHash refuses to write when digest plus salt exceeds these 64 bytes.
    BYTE computed[64];
    DWORD computedSize = 0;
    // The salt is the tail of the stored word: for a 24-byte word with a 4-byte salt, bytes 20 to
    // 23.
    if (!CreateHash(strPlain, pbBuffer + dwSize - static_cast<DWORD>(m_nSaltLen), computed, &computedSize,
            sizeof computed))
        return false;
    // The whole word is compared, salt included; the salt matches because it was copied from the
    // stored word.
    const bool same = computedSize == dwSize && crypto::ConstantTimeEqual(computed, pbBuffer, dwSize);
    // The recomputed word is wiped whether or not it matched.
    crypto::Cleanse(computed, sizeof computed);
    if (!same)
        m_strError = QStringLiteral("Unable to verify password.");
    return same;
}
