// CDecodeKeyPair over the key store; the messages of encrypted copies; the AES check; the local recipient.
#include "interview/engine/DecodeKeyPair.h"

#include "interview/engine/PublicKey.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QLoggingCategory>

#include <mutex>

// Log category for the key-pair code; warnings carry the store's file or folder detail, and debug
// lines say why a session key did not open.
Q_LOGGING_CATEGORY(lcKeyPair, "vek.engine.keypair")

namespace {

// Message texts by id, handed to the shared string table on the first EncString call; SetError
// fills a message's placeholder with an error code through platform::FormatMessage.
constexpr platform::StringEntry kStrings[] = {
    { IDS_ENK_NO_SYSTEM_TIME, "Unable to retrieve system time." },
    { IDS_ENK_NO_AES_DEVICE, "Unable to support AES encryption on this device." },
    { IDS_ENK_CANNOT_OPEN, "Unable to open file %s." },
    { IDS_ENK_EXISTS, "File %s already exists." },
    { IDS_ENK_IO_ENCRYPT, "I/O error occurred during file encryption." },
    { IDS_ENK_IO_CLOSE, "I/O error occurred before closing file." },
    { IDS_ENK_NO_IV, "Unable to create initialization vector (error code: 0x%x)." },
    { IDS_ENK_NO_KEY, "Unable to create encryption key (error code: 0x%x)." },
    { IDS_ENK_NO_MODE, "Unable to set cipher mode (error code: 0x%x)." },
    { IDS_ENK_NO_IV_SET, "Unable to set initialization buffer (error code: 0x%x)." },
    { IDS_ENK_NO_PROVIDER, "Unable to obtain encryption provider (error code: 0x%x)." },
    { IDS_ENK_IMPORT_PUBLIC, "Unable to import public key blob (error code: 0x%x)." },
    { IDS_ENK_SEALED_LENGTH, "Unable to determine length of encrypted key (error code: 0x%x)." },
    { IDS_ENK_SEALED_EXPORT, "Unable to export encrypted key (error code: 0x%x)." },
    { IDS_ENK_ENCRYPT_ERROR, "Encryption error code: 0x%x." },
    { IDS_ENK_NO_CONTAINER, "Required key container does not exist." },
    { IDS_ENK_NO_AES, "AES encryption is not supported on this machine." },
    { IDS_ENK_CONTAINER_ERROR, "Key container creation error (error code 0x%x)." },
    { IDS_ENK_CREATE_PUBLIC, "Unable to create public key (error code 0x%x)." },
    { IDS_ENK_PUBLIC_LENGTH, "Unable to determine length of public key (error code 0x%x)." },
    { IDS_ENK_EXPORT_PUBLIC, "Unable to export key (error code 0x%x)." },
    { IDS_ENK_NO_PRIVATE, "Unable to retrieve private key (error code 0x%x)." },
    { IDS_ENK_SESSION_KEY, "Unable to decrypt session key (error code 0x%x)." },
    { IDS_ENK_ENCRYPTED, "Encrypted" },
    { IDS_ENK_NOT_VALID, "File %s is not a valid ENK file." },
    { IDS_ENK_CANNOT_DECRYPT, "Unable to decrypt file %s." },
    { IDS_ENK_DECRYPT_ERROR, "Decryption error code 0x%x." },
    { IDS_ENK_NO_RESUME, "Control file does not allow resumption of prior interviews." },
    { IDS_ENK_NO_PRIOR, "No prior interviews were found." },
    { IDS_ENK_DECRYPT_SELECTED, "Unable to decrypt selected file." },
    { IDS_ENK_LOCAL_KEY, "Z-LOCAL-25" },
    { IDS_ENK_INTERVIEWER, "Interviewer" },
    { 23081, "Cannot open the automated interview data file %1." },
};

} // namespace

QString EncString(UINT nId)
{
    static std::once_flag once;
    // call_once registers the table a single time, even when several threads ask at once; every
    // later call only looks the id up.
    std::call_once(once, [] { platform::Strings::RegisterShared(kStrings); });
    return platform::Strings::Get(QString(), nId);
}

QString LocalKeyName()
{
    return EncString(IDS_ENK_LOCAL_KEY);
}

CDecodeKeyPair::CDecodeKeyPair(QString strStoreFolder)
    : m_strStoreFolder(std::move(strStoreFolder))
    , m_store(m_strStoreFolder)
{
}

// Replaces any earlier error text with message nId, with dwCode formatted into it.
void CDecodeKeyPair::SetError(UINT nId, DWORD dwCode)
{
    m_strError = platform::FormatMessage(EncString(nId), { dwCode });
}

bool CDecodeKeyPair::OpenContainer(const QString& strContainer, bool bNoCreate)
{
    using platform::KeyStore;
    // Every call starts from an empty key, no container name and no error, so a failed open never
    // leaves the previous container's key in use.
    m_key = platform::crypto::RsaKey();
    m_strContainer.clear();
    m_strError.clear();
    m_bMissing = false;
    // An empty name counts as a missing container without the store being asked.
    if (strContainer.isEmpty()) {
        m_bMissing = true;
        SetError(IDS_ENK_NO_CONTAINER);
        return false;
    }
    QString strDetail;
    // With bNoCreate a missing container comes back as Missing; otherwise the store creates it.
    const KeyStore::OpenResult result = m_store.Open(
        strContainer, m_key, bNoCreate ? KeyStore::IfMissing::Fail : KeyStore::IfMissing::Create, &strDetail);
    if (result == KeyStore::OpenResult::Opened) {
        m_strContainer = strContainer;
        return true;
    }
    // Whatever Open put in m_key is dropped on every outcome but Opened.
    m_key = platform::crypto::RsaKey();
    if (result == KeyStore::OpenResult::Missing) {
        m_bMissing = true;
        SetError(IDS_ENK_NO_CONTAINER);
        return false;
    }
    // The detail names the file or folder, never a key: whoever is told can go and look at it.
    qCWarning(lcKeyPair) << "key container cannot be opened:" << strDetail;
    // A damaged container is reported with NTE_KEYSET_ENTRY_BAD and any other failure with
    // NTE_FAIL; the store's detail follows the message on a new line.
    SetError(
        IDS_ENK_CONTAINER_ERROR, result == KeyStore::OpenResult::Damaged ? NTE_KEYSET_ENTRY_BAD : NTE_FAIL);
    m_strError += QLatin1Char('\n') + strDetail;
    return false;
}

QByteArray CDecodeKeyPair::ExportPublicKey()
{
    m_strError.clear();
    // Without an opened container the result is an empty blob and the missing-container message.
    if (!IsOpen()) {
        SetError(IDS_ENK_NO_CONTAINER);
        return {};
    }
    QByteArray blob = m_key.ToPublicBlob();
    // Callers tell failure by the empty blob; the error text says why.
    if (blob.isEmpty())
        SetError(IDS_ENK_EXPORT_PUBLIC, NTE_BAD_KEY);
    return blob;
}

bool CDecodeKeyPair::GetSessionKey(const QByteArray& blob, platform::crypto::SecretBytes& key)
{
    // Both are cleared first, so every failing path returns an empty key.
    key.clear();
    m_strError.clear();
    if (!IsOpen()) {
        SetError(IDS_ENK_NO_CONTAINER);
        return false;
    }
    // A key without its private half cannot open a sealed session key.
    if (!m_key.HasPrivate()) {
        SetError(IDS_ENK_NO_PRIVATE, NTE_NO_KEY);
        return false;
    }
    DWORD dwAlg = 0;
    QString strDetail;
    // The blob yields the algorithm id and the key bytes; on failure the detail goes only to the
    // debug log and the user sees NTE_BAD_DATA.
    if (!platform::crypto::OpenSimpleBlob(blob, m_key, dwAlg, key, &strDetail)) {
        qCDebug(lcKeyPair) << "session key does not open:" << strDetail;
        key.clear();
        SetError(IDS_ENK_SESSION_KEY, NTE_BAD_DATA);
        return false;
    }
    // Only an AES-128 key of exactly ENK_SESSION_KEY_LENGTH bytes is accepted; any other is wiped
    // and reported as NTE_BAD_ALGID.
    if (dwAlg != platform::crypto::CALG_AES_128 || key.size() != ENK_SESSION_KEY_LENGTH) {
        key.clear();
        SetError(IDS_ENK_SESSION_KEY, NTE_BAD_ALGID);
        return false;
    }
    return true;
}

bool IsAESAvailable()
{
    // One block through the cipher shows that the library offers AES-128-CBC.
    const BYTE key[16] = {};
    const BYTE iv[16] = {};
    platform::crypto::AesCbc aes;
    QByteArray out;
    if (aes.SetKey(key, iv)
        && aes.Process(platform::crypto::AesCbc::Direction::Encrypt, QByteArray(16, '\0'), out, true))
        return true;
    // The library's reason is logged, and the user is shown IDS_ENK_NO_AES in a stop box.
    qCWarning(lcKeyPair) << "AES-128-CBC is unavailable:" << aes.ErrorString();
    platform::prompt().Show(EncString(IDS_ENK_NO_AES), platform::Icon::Stop);
    return false;
}

std::unique_ptr<CPublicKey> GetLocalPublicKey(const QString& strStoreFolder, QString* pError)
{
    // A short-lived pair over strStoreFolder; OpenContainer is asked to create the local container
    // when it is missing.
    CDecodeKeyPair pair(strStoreFolder);
    QByteArray blob;
    if (pair.OpenContainer(LocalKeyName(), false))
        blob = pair.ExportPublicKey();
    // An empty blob (the open or the export failed) or one longer than CPublicKey::kMaxKeyLength
    // gives nullptr, and the pair's error text goes to pError; for an oversized blob no error was
    // set.
    if (blob.isEmpty() || blob.size() > CPublicKey::kMaxKeyLength) {
        if (pError)
            *pError = pair.GetErrorText();
        return nullptr;
    }
    // The key is named with the local key name and labelled with the "Interviewer" text.
    return std::make_unique<CPublicKey>(LocalKeyName(), EncString(IDS_ENK_INTERVIEWER), blob);
}
