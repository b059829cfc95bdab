// CSecurityRules: the encryption flags of the options record and the Security page's states.
#include "designer/settings/SecurityRules.h"

#include "common/CnvtToSecret.h"
#include "designer/model/OptsItems.h"
#include "platform/Crypto.h"

EncryptChoice CSecurityRules::ChoiceOf(DWORD dwFlags)
{
    if (dwFlags & 0x0001)
        return EncryptChoice::Default;
    if (dwFlags & 0x0010)
        return EncryptChoice::KeyExchange;
    if (dwFlags & 0x0008)
        return EncryptChoice::ReadPassword;
    return EncryptChoice::None;
}

DWORD CSecurityRules::FlagsOf(EncryptChoice choice, bool bResume)
{
    switch (choice) {
    case EncryptChoice::Default:
        return ENCRYPT_DEFAULT;
    case EncryptChoice::ReadPassword:
        return ENCRYPT_READ_PASSWORD;
    case EncryptChoice::KeyExchange:
        return ENCRYPT_KEY_EXCHANGE | (bResume ? ENCRYPT_ALLOW_RESUMPTION : 0);
    case EncryptChoice::None:
        break;
    }
    return 0;
}

CSecurityRules::Buttons CSecurityRules::ButtonsFor(const COptsItems& opts, EncryptChoice choice)
{
    Buttons b;
    b.bReadSet = !opts.m_readPassword.isEmpty();
    b.bModifySet = !opts.m_updatePassword.isEmpty();
    const bool bPasswordChoice
        = choice == EncryptChoice::ReadPassword || choice == EncryptChoice::KeyExchange;
    // A read password means the data are encrypted with it: nothing weaker may be chosen while it is set.
    // Choosing a password setting without one locks nothing, so the user can always go back to "No
    // encryption"; OK keeps asking for the password while such a setting is chosen.
    b.bNoneDefaultEnabled = !b.bReadSet;
    b.bReadButtonEnabled = b.bReadSet || bPasswordChoice;
    b.bResumeEnabled = choice == EncryptChoice::KeyExchange;
    return b;
}

QString CSecurityRules::CheckOk(EncryptChoice choice, bool bHasReadPassword)
{
    if ((choice == EncryptChoice::ReadPassword || choice == EncryptChoice::KeyExchange) && !bHasReadPassword)
        return QString::fromLatin1(SECURITY_MSG_READ_REQUIRED);
    return QString();
}

QString CSecurityRules::ReminderText()
{
    return QStringLiteral(
               "When using Key exchange data encryption, always have more than one user add their public key "
               "to "
               "the control file and always back-up your key pair from the Warehouse Manager in case your "
               "Windows user profile is ever damaged or destroyed.  If the key pairs are unavailable or "
               "lost, it "
               "will not be possible for the files to be decrypted by you or Brenlow Research.")
        + QStringLiteral("\n\n")
        + QStringLiteral(
            "Always keep a separate record of your Read Password.  If the password is lost, it will "
            "not be possible for the files to be decrypted by you or Brenlow Research.");
}

bool CSecurityRules::CryptoAvailable(QString* pstrError)
{
    const CCnvtToSecret secret;
    if (secret.IsValid() && platform::crypto::LegacyProviderAvailable()) {
        if (pstrError)
            pstrError->clear();
        return true;
    }
    if (pstrError)
        *pstrError = QString::fromLatin1(SECURITY_MSG_NO_CRYPTO);
    return false;
}
