// The help launcher: a redirect page in the private temporary folder, opened in the browser.
#include "programs/mur/EdgeHelper.h"

#include "platform/File.h"
#include "platform/Prompt.h"
#include "programs/mur/MurStrings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

CEdgeHelper::CEdgeHelper(const QString& strHelpLocation)
    : m_strHelpLocation(strHelpLocation)
{
    // When no private temporary folder is available the topic path stays empty, and each later
    // LaunchTopic then fails with the message instead of writing anywhere.
    const QString strFolder = platform::PrivateTempDir();
    if (!strFolder.isEmpty())
        m_strTopicPath = QDir(strFolder).filePath(murstr::Get(murstr::IDS_TEMP_TOPIC));
}

QString CEdgeHelper::TopicAddress(int nContext) const
{
    // For a location "help.htm" and context 12 this gives "help.htm#cshid=12".
    return m_strHelpLocation + QStringLiteral("#cshid=") + QString::number(nContext);
}

QString CEdgeHelper::RedirectPage(const QString& strAddress)
{
    // The escaping keeps a quote or ampersand in the address inside the content attribute, so the
    // refresh target is the whole address.
    return QStringLiteral("<html><meta http-equiv=Refresh content=\"0; url=%1\"><body></body></html>")
        .arg(strAddress.toHtmlEscaped());
}

bool CEdgeHelper::LaunchTopic(int nContext)
{
    bool bWritten = false;
    if (!m_strTopicPath.isEmpty()) {
        QFile file(m_strTopicPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // UTF-16LE with its byte-order mark, as the page always was.
            const QString strPage = QChar(QChar::ByteOrderMark) + RedirectPage(TopicAddress(nContext));
            QByteArray bytes;
            bytes.reserve(strPage.size() * 2);
            // Each character goes out as two bytes, low byte first: the mark U+FEFF becomes FF FE
            // and U+00E9 becomes E9 00.
            for (const QChar c : strPage) {
                bytes.append(static_cast<char>(c.unicode() & 0xFF));
                bytes.append(static_cast<char>(c.unicode() >> 8));
            }
            // A short write or a failed flush counts as not written.
            bWritten = file.write(bytes) == bytes.size() && file.flush();
            file.close();
        }
    }
    // Only the writing is checked; whether OpenPage found a handler is not.
    if (!bWritten) {
        platform::prompt().Show(murstr::Get(murstr::IDS_NO_BROWSER), platform::Icon::Stop);
        return false;
    }
    OpenPage(m_strTopicPath);
    return true;
}

void CEdgeHelper::OpenPage(const QString& strPath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(strPath));
}
