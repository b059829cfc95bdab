// Backup and restore of the warehouse manager's exchange key pair; the key exchange's string table.
#include "warehouse/DecodeKeyPairWithRecovery.h"

#include "platform/File.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cstring>
#include <mutex>

// Backup and restore failures are logged here with the crypto layer's detail text, while the user
// sees only the table's message.
Q_LOGGING_CATEGORY(lcKeyBackup, "vek.warehouse.keybackup")

namespace crypto = platform::crypto;

namespace {

// Ids map to message texts. The first block shares its ids with the IDS_KEYX_ and IDS_PSW_
// constants, 310 is the admin container's name, and the last seven are the backup and restore
// messages. KeyExchangeString registers the table on its first call.
constexpr platform::StringEntry kStrings[] = {
    { 282, "This field is required." },
    { 295, "File %s contains %d keys." },
    { 296, "File %s contains 1 key." },
    { 297, "Select Control File" },
    { 298, "ACASI control files (*.ELM)|*.ELM|CAPI control files (*.MUR)|*.MUR||" },
    { 299, "Unable to open control file." },
    { 300, "The Key exchange encryption option was not defined for this file." },
    { 302, "Unable to get public key from operating system." },
    { 305, "The password fields do not match." },
    { 308, "Your key exchange keys have been saved to %s." },
    { 309, "Your key exchange keys have been restored." },
    { 310, "Z-ADMIN-25" },
    { 317,
        "The backup file will hold your private key.  Anyone who has the file and its password can read "
        "the encrypted data sent to you, so choose a strong password and store the file in a safe place.\n\n"
        "Do you wish to continue with this operation?" },
    { 19018, "Unable to verify password.  Please re-enter." },
    { 19019, "Passwords must be between 7 and 127 characters in length." },
    { 19023,
        "Unable to verify password because Microsoft's High Encryption Pack has not been installed on this "
        "system." },
    { 19051, "Name is required for data corrections log." },
    { IDS_KEY_BACKUP_DERIVE, "Key encryption error (0x%x).  Backup process terminated." },
    { IDS_KEY_BACKUP_VERIFIER, "Unable to save password.  Backup process terminated." },
    { IDS_KEY_RESTORE_DERIVE, "Key decryption error (0x%x)." },
    { IDS_KEY_RESTORE_PASSWORD, "Unable to verfiy password." },
    { IDS_KEY_RESTORE_EXISTS, "Key pair already exists." },
    { IDS_KEY_RESTORE_FORMAT, "Unable to read backup file %s due to invalid format." },
    { IDS_KEY_RESTORE_IMPORT, "Unable to restore key pair." },
};

// kSha1Length sizes both the digest buffer and the hash part of the verifier. kAesKeyLength is the
// 128-bit key asked of the derivation.
constexpr std::size_t kSha1Length = 20;
constexpr std::size_t kAesKeyLength = 16;

// The password's UTF-16LE bytes without terminator, in a buffer that wipes itself.
crypto::SecretBytes PasswordBytes(const QString& strPassword)
{
    // Two bytes per UTF-16 unit, low byte first, with no terminator: "Ab" gives 41 00 62 00. Both
    // the verifier and the backup key hash exactly these bytes.
    crypto::SecretBytes bytes(static_cast<std::size_t>(strPassword.size()) * 2);
    for (qsizetype i = 0; i < strPassword.size(); ++i) {
        const char16_t c = strPassword.at(i).unicode();
        bytes.data()[2 * i] = static_cast<BYTE>(c & 0xFF);
        bytes.data()[2 * i + 1] = static_cast<BYTE>(c >> 8);
    }
    return bytes;
}

// With pSalt null the hash covers the password alone, which is the backup key's input. With a
// salt, its kSaltLength bytes follow the password, which gives the verifier. The result is false
// if any digest step fails.
bool Sha1Of(const crypto::SecretBytes& bytes, const BYTE* pSalt, crypto::SecretBytes& hash)
{
    crypto::Digest sha(crypto::CALG_SHA1);
    hash = crypto::SecretBytes(kSha1Length);
    return sha.IsValid() && sha.Update(bytes.data(), bytes.size())
        && (!pSalt || sha.Update(pSalt, keybackup::kSaltLength)) && sha.Final(hash.data());
}

// The backup key of a password.
bool BackupKey(const QString& strPassword, crypto::SecretBytes& key)
{
    crypto::SecretBytes hash;
    QString strDetail;
    // The unsalted hash feeds the derivation, so a password always yields the same key; Restore
    // relies on this to decipher a blob that Backup made.
    if (!Sha1Of(PasswordBytes(strPassword), nullptr, hash)
        || !crypto::DeriveKeyFromSha1(hash, kAesKeyLength, key, &strDetail)) {
        qCWarning(lcKeyBackup) << "backup key cannot be derived:" << strDetail;
        return false;
    }
    return true;
}

// The private key blob with everything after its header run through AES-128-CBC.
bool CipherBlob(
    crypto::AesCbc::Direction dir, const crypto::SecretBytes& key, const QByteArray& in, QByteArray& out)
{
    out.clear();
    // A blob no longer than its header has nothing to cipher and is refused.
    if (static_cast<std::size_t>(in.size()) <= crypto::kBlobHeaderSize)
        return false;
    const BYTE iv[16] = {};
    crypto::AesCbc aes;
    // out starts as the header, kept in clear so Restore can check the blob type before
    // deciphering.
    out = in.first(static_cast<qsizetype>(crypto::kBlobHeaderSize));
    if (!aes.SetKey(key.data(), iv)
        || !aes.Process(dir, in.mid(static_cast<qsizetype>(crypto::kBlobHeaderSize)), out, true)) {
        // A failed pass may have left key material in out, so it is wiped before being emptied.
        crypto::Cleanse(out);
        out.clear();
        return false;
    }
    return true;
}

} // namespace

QString KeyExchangeString(UINT nId)
{
    static std::once_flag once;
    // call_once registers the table once, even when several threads ask for their first string at
    // the same time.
    std::call_once(once, [] { platform::Strings::RegisterShared(kStrings); });
    return platform::Strings::Get(QString(), nId);
}

QString CDecodeKeyPairWithRecovery::AdminContainer()
{
    return KeyExchangeString(310);
}

CDecodeKeyPairWithRecovery::CDecodeKeyPairWithRecovery(QString strStoreFolder)
    : CDecodeKeyPair(std::move(strStoreFolder))
{
    // The returned name is discarded; the call only makes sure the table is registered once such
    // an object exists.
    KeyExchangeString(310);
}

void CDecodeKeyPairWithRecovery::SetErrorText(UINT nId, const QList<platform::FormatArg>& args)
{
    m_strError = platform::FormatMessage(KeyExchangeString(nId), args);
}

bool CDecodeKeyPairWithRecovery::Backup(const QString& strPath, const QString& strPassword)
{
    m_strError.clear();
    // Only an open container whose key includes its private half can be backed up.
    if (!IsOpen() || !m_key.HasPrivate()) {
        SetError(IDS_ENK_NO_CONTAINER);
        return false;
    }
    crypto::SecretBytes key;
    if (!BackupKey(strPassword, key)) {
        SetErrorText(IDS_KEY_BACKUP_DERIVE, { NTE_FAIL });
        return false;
    }
    // The verifier: SHA-1 of the password bytes and a fresh salt, then the salt.
    QByteArray verifier(static_cast<qsizetype>(kSha1Length + keybackup::kSaltLength), '\0');
    {
        BYTE salt[keybackup::kSaltLength];
        crypto::SecretBytes hash;
        // Each backup takes a fresh salt, so two backups made with the same password have
        // different verifiers.
        if (!crypto::RandomBytes(salt, sizeof salt) || !Sha1Of(PasswordBytes(strPassword), salt, hash)) {
            SetErrorText(IDS_KEY_BACKUP_VERIFIER, {});
            return false;
        }
        std::memcpy(verifier.data(), hash.data(), kSha1Length);
        std::memcpy(verifier.data() + kSha1Length, salt, sizeof salt);
    }
    QByteArray clear = m_key.ToPrivateBlob();
    QByteArray blob;
    // An empty export counts as a failure, and the plain private blob is wiped whether or not
    // enciphering worked.
    const bool bCiphered
        = !clear.isEmpty() && CipherBlob(crypto::AesCbc::Direction::Encrypt, key, clear, blob);
    crypto::Cleanse(clear);
    if (!bCiphered) {
        SetError(IDS_ENK_EXPORT_PUBLIC, NTE_BAD_KEY);
        return false;
    }
    // The layout is built in place: eight zero bytes, then n written at offset 0, the verifier
    // inserted at 4, m written at 4+n and the blob appended. With a 24-byte verifier, m sits at
    // offset 28 and the blob starts at 32.
    QByteArray file(8, '\0');
    platform::le::Put32(file.data(), keybackup::kOffVerifierLength, static_cast<DWORD>(verifier.size()));
    file.insert(4, verifier);
    platform::le::Put32(
        file.data(), 4 + static_cast<std::size_t>(verifier.size()), static_cast<DWORD>(blob.size()));
    file.append(blob);
    QString strWriteError;
    // The writer's own message becomes the error text on failure.
    if (!platform::AtomicReplace(strPath, file, &strWriteError, platform::Access::Private)) {
        m_strError = strWriteError;
        return false;
    }
    return true;
}

bool CDecodeKeyPairWithRecovery::ReadBackup(const QString& strPath, QByteArray& verifier, QByteArray& blob)
{
    QFile f(strPath);
    if (!f.open(QIODevice::ReadOnly)) {
        // An open failure reports the path and the system's reason, not the format message.
        m_strError = QStringLiteral("Cannot open file %1: %2").arg(strPath, f.errorString());
        return false;
    }
    auto fail = [&] {
        SetErrorText(IDS_KEY_RESTORE_FORMAT, { strPath });
        return false;
    };
    BYTE count[4];
    if (f.read(reinterpret_cast<char*>(count), 4) != 4)
        return fail();
    const DWORD n = platform::le::Get32(count, 0);
    // The verifier must hold at least the salt, so Restore can take its last kSaltLength bytes. A
    // count above kMaxVerifier marks a damaged file before any read is made.
    if (n > keybackup::kMaxVerifier || n < keybackup::kSaltLength)
        return fail();
    verifier = f.read(n);
    // A short read of the verifier or of the blob's length counts as a bad format.
    if (verifier.size() != static_cast<qsizetype>(n) || f.read(reinterpret_cast<char*>(count), 4) != 4)
        return fail();
    const DWORD m = platform::le::Get32(count, 0);
    // The blob must be longer than its header, as CipherBlob also requires, and at most kMaxBlob.
    // Bytes after the blob are never read.
    if (m > keybackup::kMaxBlob || m <= crypto::kBlobHeaderSize)
        return fail();
    blob = f.read(m);
    if (blob.size() != static_cast<qsizetype>(m))
        return fail();
    return true;
}

bool CDecodeKeyPairWithRecovery::Restore(const QString& strPath, const QString& strPassword)
{
    m_strError.clear();
    const QString strContainer = AdminContainer();
    // An existing admin container is never overwritten; in that case the backup file is not even
    // opened.
    if (m_store.Exists(strContainer)) {
        SetErrorText(IDS_KEY_RESTORE_EXISTS, {});
        return false;
    }
    QByteArray verifier;
    QByteArray blob;
    if (!ReadBackup(strPath, verifier, blob))
        return false;
    {
        const auto n = static_cast<std::size_t>(verifier.size());
        // The salt is the verifier's last kSaltLength bytes, and ReadBackup guaranteed there are
        // that many.
        const auto* pSalt = reinterpret_cast<const BYTE*>(verifier.constData()) + n - keybackup::kSaltLength;
        crypto::SecretBytes hash;
        if (!Sha1Of(PasswordBytes(strPassword), pSalt, hash)) {
            SetErrorText(IDS_KEY_RESTORE_DERIVE, { NTE_FAIL });
            return false;
        }
        // The hash part must be SHA-1's length and equal.
        if (n - keybackup::kSaltLength != kSha1Length
            || !crypto::ConstantTimeEqual(hash.data(), verifier.constData(), kSha1Length)) {
            SetErrorText(IDS_KEY_RESTORE_PASSWORD, {});
            return false;
        }
    }
    crypto::SecretBytes key;
    if (!BackupKey(strPassword, key)) {
        SetErrorText(IDS_KEY_RESTORE_DERIVE, { NTE_FAIL });
        return false;
    }
    QByteArray clear;
    crypto::RsaKey restored;
    QString strDetail;
    // A blob whose clear header does not name a private key is refused without deciphering. The
    // deciphered bytes are wiped whatever the outcome.
    const bool bImported = static_cast<BYTE>(blob.at(crypto::kOffBlobType)) == crypto::PRIVATEKEYBLOB
        && CipherBlob(crypto::AesCbc::Direction::Decrypt, key, blob, clear)
        && restored.FromPrivateBlob(clear, &strDetail);
    crypto::Cleanse(clear);
    if (!bImported) {
        qCDebug(lcKeyBackup) << "backup blob does not import:" << strDetail;
        SetErrorText(IDS_KEY_RESTORE_IMPORT, {});
        return false;
    }
    // The container is made only now, whole, so a failure above leaves none behind.
    if (!m_store.CreateExchangeKey(strContainer, restored, &strDetail)) {
        // Nothing was written: the store writes a container whole or not at all.
        qCWarning(lcKeyBackup) << "restored key pair cannot be stored:" << strDetail;
        SetError(IDS_ENK_CONTAINER_ERROR, NTE_FAIL);
        return false;
    }
    // The object takes the restored key and container name only after the store accepted them, so
    // a failure leaves it as it was.
    m_key = std::move(restored);
    m_strContainer = strContainer;
    return true;
}
