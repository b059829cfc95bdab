// CPublicKey: the stored form of one data-copy recipient.
#include "interview/engine/PublicKey.h"

#include "common/Block.h"

namespace {

// Reads a value lead of tag wTag. The block's own lead reader cannot tell a key
// of 0xFFFF bytes from a missing lead, so the lead is read here.
bool ReadLead(CBlock* pBlock, WORD wTag, WORD& wLen)
{
    BYTE lead[VALUE_LEAD_SIZE];
    if (pBlock->GetBytes(lead, VALUE_LEAD_SIZE) != VALUE_LEAD_SIZE || platform::le::Get16(lead, 0) != wTag)
        return false;
    wLen = platform::le::Get16(lead, 2);
    return true;
}

} // namespace

CPublicKey::CPublicKey(QString strName, QString strUser, QByteArray key)
    : m_strName(std::move(strName))
    , m_strUser(std::move(strUser))
{
    SetKey(key);
}

bool CPublicKey::SetKey(const QByteArray& key)
{
    if (key.size() > kMaxKeyLength)
        return false;
    m_key = key;
    return true;
}

bool CPublicKey::ParseProps(CBlock* pBlock)
{
    const DWORD dwStart = pBlock->GetPosition();
    pBlock->SetStoring(false);
    QString strName;
    QString strUser;
    QByteArray key;
    bool ok = pBlock->Get(strName) && pBlock->Get(strUser);
    if (ok) {
        // GetBytes refuses a length that runs past the block, so a damaged length
        // cannot over-read; the closing lead repeats the length.
        WORD wLen = 0;
        ok = ReadLead(pBlock, VT_KEY_BLOB, wLen);
        if (ok && wLen > 0) {
            key.resize(wLen);
            ok = pBlock->GetBytes(key.data(), wLen) == wLen;
        }
        WORD wEnd = 0;
        ok = ok && ReadLead(pBlock, VT_KEY_END, wEnd) && wEnd == wLen;
    }
    if (!ok) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    m_strName = strName;
    m_strUser = strUser;
    m_key = key;
    return true;
}

bool CPublicKey::PackProps(CBlock* pBlock) const
{
    pBlock->SetStoring(true);
    const DWORD dwStart = pBlock->GetPosition();
    if (!pBlock->Put(m_strName) || !pBlock->Put(m_strUser)) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    const WORD wLen = GetKeyLength();
    pBlock->PutValueLead(VT_KEY_BLOB, wLen);
    if (wLen > 0)
        pBlock->PutBytes(m_key.constData(), wLen);
    pBlock->PutValueLead(VT_KEY_END, wLen);
    return true;
}
