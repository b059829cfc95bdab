// The key container of the data documents and the password keys installed per user in the profile.
#pragma once

#include "platform/Crypto.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A named per-user key container: its exchange key pair seals and opens the session
// keys that are exported. Names compare without regard to case.
class CKeyContainer
{
public:
    // The data document opens "GfgBevh#88", the password installer "GFGBevh#88":
    // one container, since the installer's blobs are imported by the document.
    static QString DocumentName() { return QStringLiteral("GfgBevh#88"); }
    static QString InstallerName() { return QStringLiteral("GFGBevh#88"); }

    // Opens the container in the user's key store (or in `strStoreFolder`), creating
    // a new key set when it is missing; a damaged one is refused and left as it is.
    bool Acquire(const QString& strName, QString* pError = nullptr, const QString& strStoreFolder = {});
    bool IsValid() const { return m_key.IsValid(); }
    void Release();
    const platform::crypto::RsaKey& ExchangeKey() const { return m_key; }
    QString Name() const { return m_strName; }

private:
    platform::crypto::RsaKey m_key;
    QString m_strName;
};

// What CIntDoc::AcquireCSP does: opens the data documents' container.
bool AcquireDocumentContainer(CKeyContainer& context, QString* pError = nullptr);

// Password keys in the profile: under "Passwords/<key name>" a subkey named by the
// decimal count of the subkeys already there, holding "Version" (the 16-byte version
// identity) and "Blob" (the key sealed with the container's exchange key; the raw key
// is never stored). The key name is escaped, so whatever it holds it stays one group
// beneath "Passwords".
//
// Every function here takes a control file's path (or its bare name) and files the
// keys under KeyName of it, so the interview programs, the data-entry program, the
// data-to-text utility and the data documents all meet under one name.
namespace PasswordKeys {

inline constexpr int kVersionBytes = 16;

QString Section();
// The name a control file's keys are installed under: its file name without folder
// and without its extension ("C:\Studies\Survey.MUR" and "/data/Survey.mur" both give
// "Survey"). A name without an extension stays as it is.
QString KeyName(const QString& strControlFile);
// Derives the key from the password, seals it with the installer's container and
// stores it for this control file and version.
bool Install(const QString& strControlFile, const QByteArray& version, const QString& strPassword,
    QString* pError = nullptr);
// Removes every key installed for this control file.
bool Remove(const QString& strControlFile, QString* pError = nullptr);
// Whether any key is installed for this control file, of whatever version.
bool HasAny(const QString& strControlFile);
// The sealed keys installed for this control file and version in the order they were
// installed: the first one that opens is the one to use.
QList<QByteArray> Find(const QString& strControlFile, const QByteArray& version);

} // namespace PasswordKeys
