// Helpers of the tests that walk a program's menus and tool strips: the items in order, and a closer for
// the modal windows a command opens.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace vektest {

// The command items of a menu strip, submenus walked, in menu order; separators and
// the submenus' own items left out.
inline QList<QAction*> MenuActions(QMenuBar* pBar)
{
    QList<QAction*> out;
    std::function<void(QMenu*)> walk = [&](QMenu* pMenu) {
        for (QAction* p : pMenu->actions()) {
            if (p->isSeparator())
                continue;
            if (p->menu())
                walk(p->menu());
            else
                out << p;
        }
    };
    for (QAction* pTop : pBar->actions())
        if (pTop->menu())
            walk(pTop->menu());
    return out;
}

// The item of a top-level menu that carries command `nID`, or null.
inline QAction* FindAction(QMenuBar* pBar, unsigned int nID)
{
    for (QAction* pTop : pBar->actions()) {
        if (!pTop->menu())
            continue;
        for (QAction* p : pTop->menu()->actions())
            if (!p->isSeparator() && p->data().toUInt() == nID)
                return p;
    }
    return nullptr;
}

// A tool strip's buttons in order, separators left out.
inline QList<QAction*> StripActions(QToolBar* pStrip)
{
    QList<QAction*> out;
    for (QAction* p : pStrip->actions())
        if (!p->isSeparator())
            out << p;
    return out;
}

// "caption (command id)", as a walk reports an item.
inline QString ActionName(QAction* p)
{
    return QStringLiteral("%1 (%2)").arg(p->text()).arg(p->data().toUInt());
}

// While it lives, closes every modal window that opens (a dialog is rejected) and counts them.
class ModalCloser
{
public:
    ModalCloser()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* p = QApplication::activeModalWidget()) {
                ++nClosed;
                if (auto* pDlg = qobject_cast<QDialog*>(p))
                    pDlg->reject();
                else
                    p->close();
            }
        });
        m_timer.start();
    }
    int nClosed = 0;

private:
    QTimer m_timer;
};

// Triggers an item, lets the events it posted run (`nPasses` rounds, for events that post more),
// and returns how many modal windows it opened (each closed as it opened).
inline int TriggerClosingModals(QAction* pAction, int nPasses = 1)
{
    ModalCloser closer;
    pAction->trigger();
    QTest::qWait(0);
    for (int i = 0; i < nPasses; ++i)
        QCoreApplication::processEvents();
    return closer.nClosed;
}

} // namespace vektest
