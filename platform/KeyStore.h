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

    // Whether a missing container may be made on opening.
    enum class IfMissing { Create, Fail };
    // What opening found. Missing comes only with IfMissing::Fail.
    enum class OpenResult { Opened, Missing, Damaged, Failed };

    // Opens the container's exchange key pair. Only a missing container is ever made
    // (with a new pair of kExchangeKeyBits, and only with IfMissing::Create). A file
    // that is there but cannot be read as a container is Damaged: it is refused and
    // left exactly as it is, since every copy sealed for its key needs that key and
    // no other; `error` then names the file. Failed: the file cannot be read at all
    // (access, I/O), or the store itself is unusable (its folder, its lock, or
    // writing a new container); `error` names the file or the folder.
    OpenResult Open(
        const QString& container, crypto::RsaKey& key, IfMissing ifMissing, QString* error = nullptr);
    // Open with IfMissing::Create; true when the pair was opened or made.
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
