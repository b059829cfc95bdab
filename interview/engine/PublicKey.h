// CPublicKey, one recipient of encrypted data copies as a control file's trailer lists it.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>

class CBlock;

// One recipient: the name of its key container, a description (the local key is
// described as "Interviewer") and its public key blob, which this object owns.
//
// Stored form (ParseProps / PackProps), in a control file's trailer only:
//   text   name                      string field
//   text   user                      string field
//   lead   0xB20B, length = key length, followed by the key bytes
//   lead   0xB20C, length = key length, no bytes
class CPublicKey
{
public:
    // The value lead's 16-bit length field says how long the key is.
    static constexpr int kMaxKeyLength = 0xFFFF;

    CPublicKey() = default;
    CPublicKey(QString strName, QString strUser, QByteArray key);

    WORD GetKeyLength() const { return static_cast<WORD>(m_key.size()); }
    const QByteArray& GetKey() const { return m_key; }
    // False (and nothing changed) when the key is longer than kMaxKeyLength.
    bool SetKey(const QByteArray& key);

    // Reads the stored form at the block's position. On failure the position and
    // this key are left as they were.
    bool ParseProps(CBlock* pBlock);
    // Writes the stored form; false (nothing written) when a text cannot be stored.
    bool PackProps(CBlock* pBlock) const;

    bool operator==(const CPublicKey& other) const
    {
        return m_strName == other.m_strName && m_strUser == other.m_strUser && m_key == other.m_key;
    }

    QString m_strName;
    QString m_strUser;

private:
    QByteArray m_key;
};
