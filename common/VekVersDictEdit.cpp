// CVekVersDict editing members: copying a version into another file and describing a version in words.
#include "common/DateItem.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/Locale.h"

#include <QDateTime>
#include <QLocale>

DWORD CVekVersDict::CopyDict(CVekVersDict* pCopyFrom)
{
    // The index names the new version in this file; without one the copy would
    // overwrite whatever version 0 or the last index means to the file's readers.
    if (!pCopyFrom || !GetFile() || m_iVersIndex < 0)
        return 0;
    const UINT nVersIndex = static_cast<UINT>(m_iVersIndex);
    CopyAttributes(pCopyFrom);
    return pCopyFrom->WriteVers(this, nVersIndex);
}

DWORD CVekVersDict::CopyRecon(CVekVersDict* pCopyFrom, int iStandard)
{
    if (!pCopyFrom || !GetFile() || m_iVersIndex < 0)
        return 0;
    const UINT nVersIndex = static_cast<UINT>(m_iVersIndex);
    CopyAttributes(pCopyFrom);
    // WriteVers writes the target's standard index into the header.
    m_iStdVersion = iStandard;
    return pCopyFrom->WriteVers(this, nVersIndex);
}

QString CVekVersDict::GetVersMode() const
{
    switch (m_Version.wMode) {
    case 1:
    case 2:
    case QMODE_PAPER:
        return QStringLiteral("DE");
    case QMODE_CAPI:
        return QStringLiteral("CAPI");
    case QMODE_ACASI:
        return QStringLiteral("ACASI");
    case QMODE_CATI:
        return QStringLiteral("CATI");
    case QMODE_ACATI:
        return QStringLiteral("ACATI");
    case QMODE_HAPI:
    case QMODE_HAPI2:
        return QStringLiteral("HAPI");
    case QMODE_WEB:
        return QStringLiteral("Vek-Web");
    default:
        return QString();
    }
}

QString CVekVersDict::GetVersPlatform() const
{
    switch (m_Version.Platform()) {
    case 0:
        return QStringLiteral("Win Me/2000/XP");
    case 1:
        return QStringLiteral("Win 3.x");
    case 2:
        return QStringLiteral("DOS");
    case 3:
        return QStringLiteral("Mac");
    case 5:
        return QStringLiteral("Win CE");
    default:
        return QString();
    }
}

QString CVekVersDict::GetVersLang() const
{
    namespace loc = platform::locale;
    // An unknown locale has no name rather than the user's.
    if (!loc::IsKnown(m_Version.dwLCID))
        return QString();
    const QLocale locale = loc::ToQLocale(m_Version.dwLCID);
    QString str = QLocale::languageToString(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        str += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    return str;
}

QString CVekVersDict::GetVersLangAbbrev() const
{
    namespace loc = platform::locale;
    if (!loc::IsKnown(m_Version.dwLCID))
        return QString();
    const QString str = loc::Abbreviation(m_Version.dwLCID);
    if (str.size() < 2)
        return str.toUpper();
    return str.left(1).toUpper() + str.mid(1, 1).toLower();
}

QString CVekVersDict::GetVersDate() const
{
    const QDate date = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(m_Version.dwModTime)).date();
    CDateItem item;
    if (!item.SetDate(date.year(), date.month(), date.day()))
        return QString();
    return item.GetString(platform::locale::kLocaleUserDefault);
}
