// Prepare Control File without windows: the checks, the user list, the read password and the key record.
#include "warehouse/ControlFileKeys.h"

#include "common/Block.h"
#include "common/CnvtToSecret.h"
#include "interview/engine/PublicKey.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "warehouse/DecodeKeyPairWithRecovery.h"

#include <QFileInfo>

// Lengths from kPasswordMinChars to kPasswordMaxChars inclusive pass; the result is a message id
// to show, or 0 when the length is acceptable.
UINT CheckPasswordLength(const QString& strTyped)
{
    return strTyped.size() < kPasswordMinChars || strTyped.size() > kPasswordMaxChars ? IDS_PSW_LENGTH : 0;
}

// Length is checked before any hash provider is needed; the typed text is then verified against
// the stored hash word of dwLength bytes, 0 meaning it matches.
UINT VerifyPasswordWord(const QString& strTyped, const BYTE* pWord, DWORD dwLength)
{
    if (const UINT nLength = CheckPasswordLength(strTyped))
        return nLength;
    CCnvtToSecret secret;
    if (!secret.IsValid())
        return IDS_PSW_NO_PROVIDER;
    return secret.VerifyHash(strTyped, pWord, dwLength) ? 0 : IDS_PSW_VERIFY_FAILED;
}

void WipeText(QString& strText)
{
    // fill() writes into the text's own buffer once it is not shared.
    strText.fill(QChar(u'\0'));
    // Clearing after the fill leaves the caller an empty text rather than a run of null
    // characters.
    strText.clear();
}

CControlFileKeys::CControlFileKeys(QString strStoreFolder)
    : m_strStoreFolder(std::move(strStoreFolder))
{
}

CControlFileKeys::~CControlFileKeys()
{
    Close();
}

bool CControlFileKeys::Open(const QString& strPath)
{
    // Any file already open is closed first, so one object can move from file to file.
    Close();
    m_strError.clear();
    {
        // The document reports why a file does not open; here one message says it.
        platform::ScriptedPrompt quiet;
        platform::ScopedPrompt scope(&quiet);
        m_bOpen = m_doc.OnOpenDocument(strPath, false);
    }
    if (!m_bOpen) {
        // Close() would skip this because m_bOpen is false, so the contents are cleared here
        // directly.
        m_doc.DeleteContents();
        m_strError = KeyExchangeString(IDS_KEYX_CANNOT_OPEN);
        return false;
    }
    // Only a file whose dictionary encrypts with random keys and whose format is ZIC_FORMAT_KEYS
    // is kept; any other file is closed again.
    if (!m_doc.GetDict().IsEncUsingRandom() || m_doc.GetFormat() != ZIC_FORMAT_KEYS) {
        Close();
        m_strError = KeyExchangeString(IDS_KEYX_NOT_KEY_EXCHANGE);
        return false;
    }
    // The path is recorded only after both checks pass; KeyCountText names the file from it.
    m_strPath = strPath;
    return true;
}

void CControlFileKeys::Close()
{
    if (m_bOpen)
        m_doc.DeleteContents();
    m_bOpen = false;
}

QStringList CControlFileKeys::Users()
{
    QStringList users;
    // Users come in key order; the list is empty when the file holds no keys.
    for (UINT i = 0; i < m_doc.GetKeyCount(); ++i)
        users << m_doc.GetKey(i)->m_strUser;
    return users;
}

QString CControlFileKeys::KeyCountText()
{
    const UINT nKeys = m_doc.GetKeyCount();
    const QString strName = QFileInfo(m_strPath).fileName();
    // One key has its own message; any other count, zero included, uses the count message, so
    // three keys give {name, 3}.
    if (nKeys == 1)
        return platform::FormatMessage(KeyExchangeString(IDS_KEYX_ONE_KEY), { strName });
    return platform::FormatMessage(
        KeyExchangeString(IDS_KEYX_KEY_COUNT), { strName, static_cast<int>(nKeys) });
}

UINT CControlFileKeys::CheckReadPassword(const QString& strTyped)
{
    if (const UINT nLength = CheckPasswordLength(strTyped))
        return nLength;
    const CIntPassword& password = m_doc.GetDict().m_Password;
    // A file without a read password has nothing to check the text against.
    if (!password.IsReadProtected())
        return 0;
    BYTE word[CIntPassword::kMaxWord];
    DWORD dwSize = 0;
    // A word that does not fit kMaxWord bytes or cannot be read counts as a failed verification,
    // not as a missing password.
    if (!password.GetReadWord(word, &dwSize, sizeof word))
        return IDS_PSW_VERIFY_FAILED;
    return VerifyPasswordWord(strTyped, word, dwSize);
}

bool CControlFileKeys::AddAdminKey(const QString& strUser)
{
    m_strError.clear();
    if (!m_bOpen) {
        m_strError = KeyExchangeString(IDS_KEYX_CANNOT_OPEN);
        return false;
    }
    // The admin container in the store folder must open and export a public key no longer than
    // kMaxKeyLength before anything is added.
    CDecodeKeyPair pair(m_strStoreFolder);
    const QString strContainer = CDecodeKeyPairWithRecovery::AdminContainer();
    if (!pair.OpenContainer(strContainer, false)) {
        m_strError = pair.GetErrorText();
        return false;
    }
    const QByteArray blob = pair.ExportPublicKey();
    if (blob.isEmpty()) {
        m_strError = pair.GetErrorText();
        return false;
    }
    if (blob.size() > CPublicKey::kMaxKeyLength) {
        m_strError = KeyExchangeString(IDS_KEYX_PUBLIC_TOO_LONG);
        return false;
    }
    // The key joins the document before the save, so Users() and KeyCountText() list it from here
    // on.
    m_doc.AddKey(std::make_unique<CPublicKey>(strContainer, strUser, blob));
    // The key list is stored in plain; the block cipher of the caller comes back afterwards.
    CEncryptProcess* pPrevious = CBlock::GetEncryption();
    CBlock::SetEncryption(nullptr);
    bool bSaved = false;
    {
        platform::ScriptedPrompt quiet;
        platform::ScopedPrompt scope(&quiet);
        // What the save would have shown is captured and becomes the error text, one message per
        // line.
        bSaved = m_doc.SaveDocument();
        if (!bSaved)
            m_strError = quiet.Texts().join(u'\n');
    }
    CBlock::SetEncryption(pPrevious);
    // A save that failed without any message still reports which file could not be written.
    if (!bSaved && m_strError.isEmpty())
        m_strError = QStringLiteral("The control file %1 cannot be written.").arg(m_strPath);
    return bSaved;
}
