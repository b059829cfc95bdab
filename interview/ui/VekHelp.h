// CVekHelp, the programs' help pages and the maker's web site, opened as addresses through the shell service.
#pragma once

#include <QString>
#include <QUrl>

// Help is a set of HTML pages whose folder the machine-wide "Help Path"
// names; a topic is the location with the fragment "cshid=<context id>". The
// location is always handed to the shell as an address: no program is looked
// up or started with a command line of its own.
class CVekHelp
{
public:
    // The maker's web site, the page the web-site items open.
    static constexpr char kWebSite[] = "https://www.brenlow.com/";
    static constexpr char kSupportPage[] = "https://www.brenlow.com/support/";
    static constexpr char kHelpPathKey[] = "Help Path";

    // Reads "Help Path" now.
    CVekHelp();

    // The help location as a file address; empty when help is not installed.
    const QString& GetLocation() const { return m_strLocation; }
    static QString ReadLocation();
    // The address of topic nContext.
    QUrl TopicUrl(int nContext) const;

    // Opens topic nContext: 19104 when help is not installed, 19132 when the
    // page could not be handed to the desktop (both as stop boxes).
    bool ShowTopic(int nContext) const;
    // The help location without a topic; the same messages.
    bool ShowContents() const;
    // Opens a page of the maker's site (the home page when empty): 19105 on failure.
    static bool OpenWebSite(const QString& strPage = {});

    // The text of 19104, 19105 or 19132: the program's string table first.
    static QString Text(unsigned nId);

private:
    bool Open(const QUrl& url) const;

    QString m_strLocation;
};
