// The link-like controls: help links to the main window's help, and static links opened through the shell.
#include "designer/shell/HelpLinks.h"

#include "interview/ui/WindowMessage.h"
#include "platform/ui/Shell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QUrl>

// The button is drawn flat with the hand cursor and blue underlined text, and its clicked signal
// is routed to OnClicked, which asks for help and marks the link visited.
CHelpLinkCtrl::CHelpLinkCtrl(const QString& strText, int nContext, QWidget* pParent)
    : QPushButton(strText, pParent)
    , m_nContext(nContext)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    connect(this, &QPushButton::clicked, this, &CHelpLinkCtrl::OnClicked);
}

void CHelpLinkCtrl::OnClicked()
{
    // A disabled link asks for no help and stays unvisited.
    if (!isEnabled())
        return;
    // The main window is looked up for this control and its OnHelp slot is called by name, at
    // once, with the context id; with no main window found, no help is shown but the link is still
    // marked visited.
    if (QWidget* pMain = CWindowMessage::MainWindowFor(this))
        QMetaObject::invokeMethod(pMain, "OnHelp", Qt::DirectConnection, Q_ARG(int, m_nContext));
    m_bVisited = true;
    // Once visited, the link stays purple for the control's life.
    setStyleSheet(QStringLiteral("color: purple; text-decoration: underline;"));
}

CStaticLink::CStaticLink(const QString& strText, const QString& strLink, QWidget* pParent)
    : QLabel(strText, pParent)
    , m_strLink(strLink)
{
    setCursor(Qt::PointingHandCursor);
    Paint();
}

QString CStaticLink::Target() const
{
    // An empty link falls back to the label's text, so a label that shows an address opens that
    // address.
    return m_strLink.isEmpty() ? text() : m_strLink;
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* e)
{
    // Only a left-button release opens the link; other buttons keep QLabel's own handling.
    if (e->button() != Qt::LeftButton) {
        QLabel::mouseReleaseEvent(e);
        return;
    }
    // fromUserInput turns text without a scheme into a URL; the link is marked visited and
    // repainted only when the shell reports success.
    if (platform::shell().OpenUrl(QUrl::fromUserInput(Target()))) {
        m_bVisited = true;
        Paint();
    } else {
        QApplication::beep();
    }
}

void CStaticLink::Paint()
{
    setStyleSheet(m_bVisited ? QStringLiteral("color: purple; text-decoration: underline;")
                             : QStringLiteral("color: blue; text-decoration: underline;"));
}
