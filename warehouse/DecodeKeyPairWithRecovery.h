// CDecodeKeyPairWithRecovery, the exchange key pair backed up to a password-protected file and restored from
// it.
#pragma once

#include "interview/engine/DecodeKeyPair.h"
#include "platform/Strings.h"

#include <QByteArray>
#include <QString>

// Messages of the backup and restore.
inline constexpr UINT IDS_KEY_BACKUP_DERIVE = 19092;
inline constexpr UINT IDS_KEY_BACKUP_VERIFIER = 19093;
inline constexpr UINT IDS_KEY_RESTORE_DERIVE = 19094;
inline constexpr UINT IDS_KEY_RESTORE_PASSWORD = 19095;
inline constexpr UINT IDS_KEY_RESTORE_EXISTS = 19096;
inline constexpr UINT IDS_KEY_RESTORE_FORMAT = 19097;
inline constexpr UINT IDS_KEY_RESTORE_IMPORT = 19098;

// Backup file (all numbers little-endian DWORDs):
// | off    | size | field                                                          |
// |      0 |    4 | n, length of the password verifier (at most 32)                |
// |      4 |    n | SHA-1(password UTF-16LE || salt), then the 4-byte salt          |
// |    4+n |    4 | m, length of the key blob                                      |
// |    8+n |    m | private key blob: its 8-byte BLOBHEADER in clear, the rest     |
// |        |      | AES-128-CBC (zero IV, PKCS#5 padding) under the backup key      |
//
// The backup key is the one a Windows key store derives from SHA-1 of the password's
// UTF-16LE bytes (platform::crypto::DeriveKeyFromSha1), so a backup made there
// restores here and the other way round.
namespace keybackup {
inline constexpr std::size_t kOffVerifierLength = 0;
inline constexpr std::size_t kOffVerifier = 4;
inline constexpr DWORD kMaxVerifier = 32;
inline constexpr std::size_t kSaltLength = 4;
// Far above any private key blob this system makes; a larger count is a damaged file.
inline constexpr DWORD kMaxBlob = 16 * 1024;
} // namespace keybackup

class CDecodeKeyPairWithRecovery : public CDecodeKeyPair
{
public:
    // The warehouse manager's container, "Z-ADMIN-25".
    static QString AdminContainer();

    explicit CDecodeKeyPairWithRecovery(QString strStoreFolder = {});

    // Writes the open container's key pair, enciphered with the password, to strPath
    // (replacing it whole). False with the error text set on failure.
    bool Backup(const QString& strPath, const QString& strPassword);
    // Makes the admin container from the backup at strPath. Refused (19096, the file
    // not opened) when the container exists; on any other failure no container is left.
    bool Restore(const QString& strPath, const QString& strPassword);

private:
    void SetErrorText(UINT nId, const QList<platform::FormatArg>& args);
    bool ReadBackup(const QString& strPath, QByteArray& verifier, QByteArray& blob);
};

// The string table of the key exchange, registered with the shared one on first use.
QString KeyExchangeString(UINT nId);
