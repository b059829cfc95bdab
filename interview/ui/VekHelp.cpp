// Help topics, help contents and the web site, all as addresses handed to the shell service.
#include "interview/ui/VekHelp.h"

#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "platform/ui/Shell.h"

CVekHelp::CVekHelp()
    : m_strLocation(ReadLocation())
{
}

QString CVekHelp::ReadLocation()
{
    // The path comes from the machine-wide profile. An empty value means help is not installed,
    // which Open reports as 19104.
    const QString strPath = platform::Profile::MachineString(QString::fromLatin1(kHelpPathKey));
    if (strPath.isEmpty())
        return {};
    // A local path becomes a fully percent-encoded file address, so spaces and other characters
    // survive being handed to the shell.
    return QUrl::fromLocalFile(strPath).toString(QUrl::FullyEncoded);
}

QString CVekHelp::Text(unsigned nId)
{
    // The program's string table wins; the English texts below are used only when it has no text
    // for the id.
    const QString str = platform::Strings::Get(nId);
    if (!str.isEmpty())
        return str;
    switch (nId) {
    case 19104:
        return QStringLiteral("Vek help system has not been installed.");
    case 19105:
        return QStringLiteral("Unable to open the web site.");
    case 19132:
        return QStringLiteral("Unable to launch web browser.");
    default:
        return {};
    }
}

QUrl CVekHelp::TopicUrl(int nContext) const
{
    QUrl url(m_strLocation);
    // Any fragment of the location is replaced: context 42 gives the location with "#cshid=42".
    url.setFragment(QStringLiteral("cshid=%1").arg(nContext));
    return url;
}

bool CVekHelp::Open(const QUrl& url) const
{
    // This is checked first, so an address built from an empty location is never handed to the
    // shell.
    if (m_strLocation.isEmpty()) {
        platform::prompt().Show(Text(19104), platform::Icon::Stop);
        return false;
    }
    if (!platform::shell().OpenUrl(url)) {
        platform::prompt().Show(Text(19132), platform::Icon::Stop);
        return false;
    }
    return true;
}

bool CVekHelp::ShowTopic(int nContext) const
{
    return Open(TopicUrl(nContext));
}

bool CVekHelp::ShowContents() const
{
    return Open(QUrl(m_strLocation));
}

bool CVekHelp::OpenWebSite(const QString& strPage)
{
    // An empty page opens kWebSite. Unlike Open, this needs no help location.
    const QUrl url(strPage.isEmpty() ? QString::fromLatin1(kWebSite) : strPage);
    if (platform::shell().OpenUrl(url))
        return true;
    platform::prompt().Show(Text(19105), platform::Icon::Stop);
    return false;
}
