// Named per-user key containers, each holding one RSA exchange key pair.
#pragma once

#include "platform/Crypto.h"

#include <QString>

namespace platform {

// The containers live in a folder closed to others (0700) under the user's data
// folder, one file (0600) per container. A file is named by a hash of the container
// name, so a name read from a file never becomes a path; names compare without
// regard to case ("GfgBevh#88" and "GFGBevh#88" are one container).
//
// Container file layout (little-endian):
// | off | size | field                                              |
// |   0 |    8 | magic "VEKKEYC1"                                   |
// |   8 |    4 | DWORD length n of the private key blob             |
// |  12 |    n | private key blob of the exchange key (Crypto.h)    |
// | 12+n|   20 | SHA-1 of the bytes before it, to notice damage     |
//
// The file holds the key pair in clear, as a private SSH key is held: only its
// owner can read it. It is never written anywhere else and never logged.
class KeyStore
{
public:
    // The store in `folder`; an empty folder means the user's own store
    // (<data folder>/vekora/keys, one store shared by all programs of the suite).
    explicit KeyStore(QString folder = {});

    static QString DefaultFolder();
    QString Folder() const { return m_folder; }

    // Opens the container's exchange key pair. A missing container, or one whose
    // file is damaged, gets a new key pair (kExchangeKeyBits); the damaged file is
    // kept beside it with ".damaged" appended.
    bool OpenExchangeKey(const QString& container, crypto::RsaKey& key, QString* error = nullptr);

    bool Exists(const QString& container) const;

    // Makes a new container holding `key` (a restored key pair). A container of that
    // name that exists already is left alone and the call fails.
    bool CreateExchangeKey(const QString& container, const crypto::RsaKey& key, QString* error = nullptr);
    // Deletes the container's file; true when it is gone (or never was).
    bool Remove(const QString& container, QString* error = nullptr);

    // The file that holds a container.
    QString PathOf(const QString& container) const;

private:
    bool EnsureFolder(QString* error) const;
    QString m_folder;
};

} // namespace platform
