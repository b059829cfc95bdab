// CKeyContainer over the platform key store, and installing and removing password keys in the profile.
#include "common/PasswordKeys.h"

#include "common/EncryptProcess.h"
#include "common/PasswordToBytes.h"
#include "platform/KeyStore.h"
#include "platform/Profile.h"

#include <algorithm>

using platform::Profile;

// Release runs first, so a failed open leaves this container with no key and no name rather than
// the one it held before. The name is stored only once the key has opened.
bool CKeyContainer::Acquire(const QString& strName, QString* pError, const QString& strStoreFolder)
{
    Release();
    platform::KeyStore store(strStoreFolder);
    if (!store.OpenExchangeKey(strName, m_key, pError))
        return false;
    m_strName = strName;
    return true;
}

// Resets the key to a default-constructed RsaKey and empties the name. IsValid then reports on
// that default key.
void CKeyContainer::Release()
{
    m_key = platform::crypto::RsaKey();
    m_strName.clear();
}

bool AcquireDocumentContainer(CKeyContainer& context, QString* pError)
{
    return context.Acquire(CKeyContainer::DocumentName(), pError);
}

namespace PasswordKeys {

namespace {

const QString kVersion = QStringLiteral("Version");
const QString kBlob = QStringLiteral("Blob");

// A null pError is allowed: the message is then dropped, and only the caller's false return
// reports the failure.
void SetError(QString* pError, const QString& text)
{
    if (pError)
        *pError = text;
}

// The control file's group, or empty when the name cannot name one.
QString FileSection(const QString& strControlFile)
{
    // KeyName strips the folder and the extension, and the escaped rest becomes one group:
    // "C:\Studies\Survey.MUR" gives "Passwords/" followed by the escaped "Survey".
    const QString escaped = Profile::EscapeName(KeyName(strControlFile));
    return escaped.isEmpty() ? QString() : Section() + QLatin1Char('/') + escaped;
}

} // namespace

QString Section()
{
    return QStringLiteral("Passwords");
}

QString KeyName(const QString& strControlFile)
{
    // Paths made on Windows keep their backslashes in stored settings and files.
    QString strName = strControlFile;
    // Turning backslashes into slashes first lets a single lastIndexOf find the end of the folder
    // for either separator. With no separator it returns -1, and mid(0) keeps the whole name.
    strName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    strName = strName.mid(strName.lastIndexOf(QLatin1Char('/')) + 1);
    // A dot that begins the name starts no extension.
    const qsizetype dot = strName.lastIndexOf(QLatin1Char('.'));
    // ".profile" has its dot at 0 and stays whole. "Survey.MUR" has its dot at 6 and gives
    // "Survey". A name with no dot gets -1, and nothing is cut.
    if (dot > 0)
        strName.truncate(dot);
    return strName;
}

bool Install(
    const QString& strControlFile, const QByteArray& version, const QString& strPassword, QString* pError)
{
    const QString section = FileSection(strControlFile);
    if (section.isEmpty()) {
        SetError(pError, QStringLiteral("A password key needs the name of its control file."));
        return false;
    }
    // The version is checked before the password is converted and the container is opened, so a
    // bad length fails without touching the key store.
    if (version.size() != kVersionBytes) {
        SetError(pError, QStringLiteral("A password key needs the 16-byte version identity."));
        return false;
    }
    platform::crypto::SecretBytes bytes;
    // A password over CPasswordToBytes::kMaxChars characters fails here, with its message already
    // placed in pError.
    if (!CPasswordToBytes(strPassword).GetBytes(bytes, pError))
        return false;

    CEncryptProcess key;
    if (!key.DeriveKey(bytes.data(), static_cast<DWORD>(bytes.size()))) {
        SetError(pError, key.ErrorString());
        return false;
    }
    CKeyContainer context;
    if (!context.Acquire(CKeyContainer::InstallerName(), pError))
        return false;
    // An empty blob marks a failed export, and its reason comes from the key's ErrorString.
    const QByteArray blob = key.ExportKey(context);
    if (blob.isEmpty()) {
        SetError(pError, key.ErrorString());
        return false;
    }

    // The count of subkeys names the new one; a name already taken (a hand-edited
    // profile) moves on to the next, so no installed key is overwritten.
    const QStringList existing = Profile::ChildSections(section);
    // With subkeys "0", "1" and "3", n starts at 3. That name is taken, so the key goes to "4".
    int n = static_cast<int>(existing.size());
    while (existing.contains(QString::number(n)))
        ++n;
    const QString sub = section + QLatin1Char('/') + QString::number(n);
    // The blob is not written if the version write fails. Removing the subkey drops any
    // half-written entry.
    if (!Profile::WriteBinary(sub, kVersion, version) || !Profile::WriteBinary(sub, kBlob, blob)) {
        Profile::RemoveSection(sub);
        SetError(
            pError, QStringLiteral("The password key cannot be written to %1.").arg(Profile::FilePath()));
        return false;
    }
    return true;
}

bool Remove(const QString& strControlFile, QString* pError)
{
    const QString section = FileSection(strControlFile);
    if (section.isEmpty()) {
        SetError(pError, QStringLiteral("A password key needs the name of its control file."));
        return false;
    }
    // The whole group goes, with every subkey of every version.
    if (!Profile::RemoveSection(section)) {
        SetError(
            pError, QStringLiteral("The password keys cannot be removed from %1.").arg(Profile::FilePath()));
        return false;
    }
    return true;
}

bool HasAny(const QString& strControlFile)
{
    const QString section = FileSection(strControlFile);
    // Values written directly in the group count as well as subkeys. The version is not looked at.
    return !section.isEmpty()
        && !(Profile::ChildSections(section).isEmpty() && Profile::Keys(section).isEmpty());
}

QList<QByteArray> Find(const QString& strControlFile, const QByteArray& version)
{
    QList<QByteArray> blobs;
    const QString section = FileSection(strControlFile);
    if (section.isEmpty() || version.size() != kVersionBytes)
        return blobs;
    QList<std::pair<int, QByteArray>> found;
    // Subkeys whose names do not parse as integers are skipped. So are subkeys lacking either
    // value, holding another version or holding an empty blob.
    for (const QString& sub : Profile::ChildSections(section)) {
        bool ok = false;
        const int n = sub.toInt(&ok);
        if (!ok)
            continue;
        const QString path = section + QLatin1Char('/') + sub;
        const auto v = Profile::GetBinary(path, kVersion);
        const auto blob = Profile::GetBinary(path, kBlob);
        if (v && blob && *v == version && !blob->isEmpty())
            found.append({ n, *blob });
    }
    // Subkeys are numbered as they are installed: the first installed comes first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Only the blobs are returned; the subkey numbers served just for ordering.
    for (const auto& f : found)
        blobs.append(f.second);
    return blobs;
}

} // namespace PasswordKeys
