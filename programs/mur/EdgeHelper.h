// CEdgeHelper, which opens a help topic in the web browser through a redirect page.
#pragma once

#include <QString>

// A browser cannot be started on a local help file with a fragment
// ("#cshid=12") through the file association, so a small page that refreshes
// at once to the address with its fragment is opened instead. The page lives
// in the user's private temporary folder, never under a fixed name in a
// shared one, and the address is HTML-escaped in it.
class CEdgeHelper
{
public:
    explicit CEdgeHelper(const QString& strHelpLocation);
    virtual ~CEdgeHelper() = default;

    // Writes the page for topic nContext and opens it. False (after message
    // 19132) when the page cannot be written; whether a browser started is
    // not known.
    bool LaunchTopic(int nContext);

    // "<location>#cshid=<n>".
    QString TopicAddress(int nContext) const;
    // The page that refreshes to strAddress.
    static QString RedirectPage(const QString& strAddress);
    // Where the page is written (empty when there is no private folder).
    const QString& GetTopicPath() const { return m_strTopicPath; }

protected:
    // Opens the page with the desktop's handler; tests replace it.
    virtual void OpenPage(const QString& strPath);

private:
    QString m_strHelpLocation;
    QString m_strTopicPath;
};
