// Checking a typed read password against a version's read word, and the version's description for the
// password dialog.
#include "xal/XalPassword.h"

#include "common/CnvtToSecret.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Crypto.h"
#include "platform/Locale.h"
#include "xal/XalStrings.h"

#include <QDateTime>
#include <QLocale>

int CXalPasswordCheck::Check(const CVekVersDict& dict, const QString& strPassword)
{
    // Length is counted in UTF-16 units and both bounds are inclusive: 6 fails, 7 and 127 go on to
    // the hash, 128 fails.
    if (strPassword.size() < kMinLength || strPassword.size() > kMaxLength)
        return IDS_XAL_PASSWORD_LENGTH;
    BYTE word[CIntPassword::kMaxWord] = {};
    DWORD dwSize = 0;
    // A version without read protection, or whose read word cannot be had, answers as a wrong
    // password, not as a match.
    if (!dict.m_Password.IsReadProtected() || !dict.m_Password.GetReadWord(word, &dwSize, sizeof word))
        return IDS_XAL_PASSWORD_WRONG;
    // The hash is SHA-1 with the minimum salt; without a provider for it the check cannot be made
    // at all.
    CCnvtToSecret secret(CCnvtToSecret::kMinSalt, platform::crypto::CALG_SHA1);
    if (!secret.IsValid())
        return IDS_XAL_PASSWORD_NO_CSP;
    return secret.VerifyHash(strPassword, word, dwSize) ? 0 : static_cast<int>(IDS_XAL_PASSWORD_WRONG);
}

CXalVersionInfo CXalVersionInfo::Describe(UINT nVersion, const CVekVersDict& dict)
{
    const tagQVERSION& version = dict.GetVersion();
    CXalVersionInfo info;
    // nVersion is 0-based, so index 1 prompts "Version #2".
    info.strPrompt = XalMessage(IDS_XAL_PROTECTED, { nVersion + 1 });
    // dwModTime is read as seconds since the epoch in UTC, then shown as local time in the default
    // locale's short form.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(version.dwModTime, Qt::UTC).toLocalTime();
    info.strSpecDate = QLocale().toString(modified, QLocale::ShortFormat);
    if (platform::locale::IsKnown(version.dwLCID)) {
        const QLocale locale = platform::locale::ToQLocale(version.dwLCID);
        info.strLanguage = QStringLiteral("%1 (%2)").arg(
            QLocale::languageToString(locale.language()), QLocale::territoryToString(locale.territory()));
    } else {
        // A locale id the platform does not know is shown as its decimal number.
        info.strLanguage = QStringLiteral("Locale %1").arg(version.dwLCID);
    }
    info.strMode = CVekVar::GetModeText(version.wMode);
    return info;
}
