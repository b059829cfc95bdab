// CHelpLinkCtrl and CStaticLink, the link-like controls of the designer's dialogs.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

// A link button with a help context id: a click while enabled asks the main
// window for help on that id, then the link shows as visited.
class CHelpLinkCtrl : public QPushButton
{
    Q_OBJECT

public:
    CHelpLinkCtrl(const QString& strText, int nContext, QWidget* pParent = nullptr);
    int GetContext() const { return m_nContext; }
    bool IsVisited() const { return m_bVisited; }

private:
    void OnClicked();

    int m_nContext;
    bool m_bVisited = false;
};

// A static text drawn as a link (blue, purple once visited) with the hand
// cursor; a click opens its link, or its text when no link is set, through
// the shell service, and a failure beeps.
class CStaticLink : public QLabel
{
    Q_OBJECT

public:
    explicit CStaticLink(const QString& strText, const QString& strLink = {}, QWidget* pParent = nullptr);
    bool IsVisited() const { return m_bVisited; }
    // What a click opens.
    QString Target() const;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Paint();

    QString m_strLink;
    bool m_bVisited = false;
};
