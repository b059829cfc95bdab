// CControlFileKeys, what Prepare Control File does to an interview control file: checks, users, the added
// key.
#pragma once

#include "interview/engine/ZicDoc.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>

// Messages of Prepare Control File and the password boxes.
inline constexpr UINT IDS_KEYX_REQUIRED = 282;
inline constexpr UINT IDS_KEYX_KEY_COUNT = 295;
inline constexpr UINT IDS_KEYX_ONE_KEY = 296;
inline constexpr UINT IDS_KEYX_SELECT_TITLE = 297;
inline constexpr UINT IDS_KEYX_SELECT_FILTER = 298;
inline constexpr UINT IDS_KEYX_CANNOT_OPEN = 299;
inline constexpr UINT IDS_KEYX_NOT_KEY_EXCHANGE = 300;
inline constexpr UINT IDS_KEYX_PUBLIC_TOO_LONG = 302;
inline constexpr UINT IDS_KEYX_PASSWORDS_DIFFER = 305;
inline constexpr UINT IDS_KEYX_BACKUP_SAVED = 308;
inline constexpr UINT IDS_KEYX_RESTORED = 309;
inline constexpr UINT IDS_KEYX_BACKUP_WARNING = 317;
inline constexpr UINT IDS_PSW_VERIFY_FAILED = 19018;
inline constexpr UINT IDS_PSW_LENGTH = 19019;
inline constexpr UINT IDS_PSW_NO_PROVIDER = 19023;
inline constexpr UINT IDS_PSW_NAME_REQUIRED = 19051;

// The lengths every password box accepts.
inline constexpr int kPasswordMinChars = 7;
inline constexpr int kPasswordMaxChars = 127;

// 0 when strTyped has an acceptable length, else IDS_PSW_LENGTH.
UINT CheckPasswordLength(const QString& strTyped);
// 0 when strTyped verifies against a stored read or update word (hash then salt),
// else IDS_PSW_LENGTH, IDS_PSW_VERIFY_FAILED or IDS_PSW_NO_PROVIDER.
UINT VerifyPasswordWord(const QString& strTyped, const BYTE* pWord, DWORD dwLength);
// Overwrites a text's characters before it is let go.
void WipeText(QString& strText);

// Opens a control file, says who added keys to it, checks its read password and
// adds the admin container's public key. The file is saved only once the key
// record was built; every failure leaves it as it was.
class CControlFileKeys
{
public:
    // strStoreFolder: the key store (empty: the user's own).
    explicit CControlFileKeys(QString strStoreFolder = {});
    ~CControlFileKeys();

    // False with 299 (cannot open) or 300 (no key-exchange encryption) as the error text.
    bool Open(const QString& strPath);
    void Close();

    // The user names of the keys already in the file, in file order.
    QStringList Users();
    // "File %s contains %d keys." (or the one-key form).
    QString KeyCountText();
    // 0 when strTyped is the file's read password (or the file has none), else the message id.
    UINT CheckReadPassword(const QString& strTyped);
    // Adds a key record for the admin container (made, with a new key pair, when
    // missing) under strUser and saves the file with block encryption off.
    bool AddAdminKey(const QString& strUser);

    const QString& GetErrorText() const { return m_strError; }

private:
    QString m_strStoreFolder;
    QString m_strPath;
    CZicDoc m_doc;
    bool m_bOpen = false;
    QString m_strError;
};
