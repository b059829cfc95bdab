// CDecodeKeyPair, the exchange key pair of a named key container; the AES check and the local recipient.
#pragma once

#include "platform/Crypto.h"
#include "platform/KeyStore.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CPublicKey;

// Messages of encrypted copies and their key pairs.
inline constexpr UINT IDS_ENK_NO_SYSTEM_TIME = 19055;
inline constexpr UINT IDS_ENK_NO_AES_DEVICE = 19056;
inline constexpr UINT IDS_ENK_CANNOT_OPEN = 19057;
inline constexpr UINT IDS_ENK_EXISTS = 19058;
inline constexpr UINT IDS_ENK_IO_ENCRYPT = 19059;
inline constexpr UINT IDS_ENK_IO_CLOSE = 19060;
inline constexpr UINT IDS_ENK_NO_IV = 19061;
inline constexpr UINT IDS_ENK_NO_KEY = 19062;
inline constexpr UINT IDS_ENK_NO_MODE = 19063;
inline constexpr UINT IDS_ENK_NO_IV_SET = 19064;
inline constexpr UINT IDS_ENK_NO_PROVIDER = 19065;
inline constexpr UINT IDS_ENK_IMPORT_PUBLIC = 19066;
inline constexpr UINT IDS_ENK_SEALED_LENGTH = 19067;
inline constexpr UINT IDS_ENK_SEALED_EXPORT = 19068;
inline constexpr UINT IDS_ENK_ENCRYPT_ERROR = 19069;
inline constexpr UINT IDS_ENK_NO_CONTAINER = 19073;
inline constexpr UINT IDS_ENK_NO_AES = 19074;
inline constexpr UINT IDS_ENK_CONTAINER_ERROR = 19075;
inline constexpr UINT IDS_ENK_CREATE_PUBLIC = 19076;
inline constexpr UINT IDS_ENK_PUBLIC_LENGTH = 19077;
inline constexpr UINT IDS_ENK_EXPORT_PUBLIC = 19078;
inline constexpr UINT IDS_ENK_NO_PRIVATE = 19079;
inline constexpr UINT IDS_ENK_SESSION_KEY = 19080;
inline constexpr UINT IDS_ENK_ENCRYPTED = 19081;
inline constexpr UINT IDS_ENK_NOT_VALID = 19082;
inline constexpr UINT IDS_ENK_CANNOT_DECRYPT = 19083;
inline constexpr UINT IDS_ENK_DECRYPT_ERROR = 19084;
inline constexpr UINT IDS_ENK_NO_RESUME = 19085;
inline constexpr UINT IDS_ENK_NO_PRIOR = 19086;
inline constexpr UINT IDS_ENK_DECRYPT_SELECTED = 19089;
inline constexpr UINT IDS_ENK_LOCAL_KEY = 19099;
inline constexpr UINT IDS_ENK_INTERVIEWER = 19100;

// The text of one of the messages above, from the shared string table.
QString EncString(UINT nId);

// The error codes the "(error code 0x%x)" messages carry, in the numbering the
// messages were written for, so that a support desk reads them as it always has.
inline constexpr DWORD NTE_BAD_KEY = 0x80090003;
inline constexpr DWORD NTE_BAD_LEN = 0x80090004;
inline constexpr DWORD NTE_BAD_DATA = 0x80090005;
inline constexpr DWORD NTE_BAD_ALGID = 0x80090008;
inline constexpr DWORD NTE_NO_KEY = 0x8009000D;
inline constexpr DWORD NTE_BAD_KEYSET = 0x80090016;
// A container that is there but cannot be read.
inline constexpr DWORD NTE_KEYSET_ENTRY_BAD = 0x8009001A;
// The code the messages give when AES-128 is missing from the cipher library.
inline constexpr DWORD ENK_CODE_NO_AES = 0x80090019;
inline constexpr DWORD NTE_FAIL = 0x80090020;

// The session keys of encrypted copies.
inline constexpr std::size_t ENK_SESSION_KEY_LENGTH = 16;

// The key pair of one named container in the key store. Container names come from
// files; the store names its files by a hash, so a name never becomes a path.
class CDecodeKeyPair
{
public:
    // The store in `strStoreFolder`; empty means the user's own store.
    explicit CDecodeKeyPair(QString strStoreFolder = {});

    // Opens the container; a missing one is created unless bNoCreate, when the
    // error text is 19073. A damaged one is never replaced: refused with 19075,
    // followed by a line naming its file, and left as it is.
    bool OpenContainer(const QString& strContainer, bool bNoCreate);
    // The container's exchange key as a public key blob; empty on failure.
    QByteArray ExportPublicKey();
    // Opens a session-key blob sealed to this container's exchange key; the key
    // must be an AES-128 key. False (key cleared) on failure.
    bool GetSessionKey(const QByteArray& blob, platform::crypto::SecretBytes& key);

    bool IsOpen() const { return m_key.IsValid(); }
    const QString& GetContainer() const { return m_strContainer; }
    // Why the last call failed.
    const QString& GetErrorText() const { return m_strError; }
    // Whether the last OpenContainer failed because there was no container, rather
    // than because the one there could not be used.
    bool IsMissing() const { return m_bMissing; }
    const QString& GetStoreFolder() const { return m_strStoreFolder; }

protected:
    // A derived class that backs the pair up and restores it reaches the store and the key.
    void SetError(UINT nId, DWORD dwCode = 0);

    QString m_strStoreFolder;
    platform::KeyStore m_store;
    QString m_strContainer;
    platform::crypto::RsaKey m_key;
    QString m_strError;
    bool m_bMissing = false;
};

// Whether AES-128-CBC can be used on this machine; shows 19074 when it cannot.
bool IsAESAvailable();

// The local key pair's name, "Z-LOCAL-25".
QString LocalKeyName();

// This machine's own recipient: the local container (created when missing) and its
// public key, described as "Interviewer"; null when it cannot be had, with the reason
// in *pError (empty for a key too long to be a recipient).
std::unique_ptr<CPublicKey> GetLocalPublicKey(const QString& strStoreFolder = {}, QString* pError = nullptr);
