// What the fit tests of the programs' windows share: a 1024x768 screen, a dialog laid out as that screen
// lets it, its controls found and held to the visible window, and OK and Cancel in sight.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fitscreen {

inline const QSize kScreen(1024, 768);
// What a window manager leaves a dialog of a 1024x768 screen: its title bar and a panel.
inline const QSize kDialogRoom(1024, 768 - 60);

inline QString Name(const QWidget* p)
{
    QString s = QString::fromLatin1(p->metaObject()->className());
    if (!p->objectName().isEmpty())
        s += QLatin1Char(' ') + p->objectName();
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(p))
        s += QLatin1String(" \"") + pButton->text() + QLatin1Char('"');
    else if (const auto* pLabel = qobject_cast<const QLabel*>(p))
        s += QLatin1String(" \"") + pLabel->text() + QLatin1Char('"');
    return s;
}

inline bool IsControl(const QWidget* p)
{
    if (qobject_cast<const QScrollArea*>(p) || qobject_cast<const QTabWidget*>(p))
        return false;
    if (const auto* pLabel = qobject_cast<const QLabel*>(p))
        return !pLabel->text().isEmpty() || pLabel->pixmap().isNull() == false;
    return qobject_cast<const QAbstractButton*>(p) || qobject_cast<const QLineEdit*>(p)
        || qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
        || qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTextEdit*>(p)
        || qobject_cast<const QPlainTextEdit*>(p);
}

// The user's controls under pRoot that are shown, outermost only (a combo box's own line edit is part of it).
inline void CollectControls(QWidget* pRoot, QWidget* p, std::vector<QWidget*>& out)
{
    for (QObject* pChild : p->children()) {
        auto* w = qobject_cast<QWidget*>(pChild);
        if (!w || w->isWindow() || !w->isVisibleTo(pRoot))
            continue;
        if (IsControl(w))
            out.push_back(w);
        else
            CollectControls(pRoot, w, out);
    }
}

inline QRect RectIn(const QWidget* p, const QWidget* pAncestor)
{
    return QRect(p->mapTo(pAncestor, QPoint(0, 0)), p->size());
}

// OK and Cancel are shown inside the visible window.
inline void ExpectButtonsVisible(QWidget* pWindow, const std::vector<QAbstractButton*>& buttons)
{
    const QRect visible(QPoint(0, 0), pWindow->size().boundedTo(kScreen));
    ASSERT_EQ(buttons.size(), 2u);
    for (QAbstractButton* p : buttons) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->isVisibleTo(pWindow)) << Name(p).toStdString();
        EXPECT_TRUE(visible.contains(RectIn(p, pWindow))) << Name(p).toStdString();
    }
}

// Screenshots go to the folder VEK_SHOT_DIR names, when it is set, to be looked at.
inline void Shot(QWidget* p, const QString& strName)
{
    const QString strDir = qEnvironmentVariable("VEK_SHOT_DIR");
    if (!strDir.isEmpty() && QDir().mkpath(strDir))
        p->grab().save(QDir(strDir).filePath(strName + QStringLiteral(".png")));
}

// Lays a dialog out as a 1024x768 screen lets it: no larger than the room, no smaller than it needs.
inline void ShowDialogOnSmallScreen(QDialog* pDialog)
{
    pDialog->show();
    const QSize min = pDialog->minimumSizeHint();
    EXPECT_LE(min.height(), kDialogRoom.height()) << pDialog->windowTitle().toStdString();
    EXPECT_LE(min.width(), kDialogRoom.width()) << pDialog->windowTitle().toStdString();
    pDialog->resize(pDialog->size().expandedTo(pDialog->sizeHint()).boundedTo(kDialogRoom).expandedTo(min));
    QApplication::processEvents();
}

inline std::vector<QAbstractButton*> OkCancel(QDialog* pDialog)
{
    auto* pBox = pDialog->findChild<QDialogButtonBox*>();
    if (!pBox)
        return {};
    return { pBox->button(QDialogButtonBox::Ok), pBox->button(QDialogButtonBox::Cancel) };
}

// Shown as a 1024x768 screen lets it, every control of the dialog (of its current tab) lies inside the
// dialog at least at its minimum height, and a button at its minimum width.
inline void ExpectDialogFits(QDialog* pDialog)
{
    SCOPED_TRACE(pDialog->windowTitle().toStdString());
    ShowDialogOnSmallScreen(pDialog);
    EXPECT_LE(pDialog->width(), kDialogRoom.width());
    EXPECT_LE(pDialog->height(), kDialogRoom.height());
    std::vector<QWidget*> controls;
    CollectControls(pDialog, pDialog, controls);
    ASSERT_FALSE(controls.empty());
    const QRect area = pDialog->rect();
    for (QWidget* p : controls) {
        const QRect r = RectIn(p, pDialog);
        EXPECT_TRUE(area.contains(r))
            << Name(p).toStdString() << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
            << r.height() << " outside " << area.width() << "x" << area.height();
        const QSize min = p->minimumSizeHint();
        EXPECT_GE(r.height(), std::min(min.height(), p->maximumHeight()))
            << Name(p).toStdString() << " is squeezed";
        if (qobject_cast<QAbstractButton*>(p)) {
            EXPECT_GE(r.width(), std::min(min.width(), p->maximumWidth()))
                << Name(p).toStdString() << " is squeezed";
        }
    }
}

// The dialog is wide enough for its title in a title bar (the text in bold beside an icon and the window's
// buttons) and shows every tab of its tab widgets without scroll arrows.
inline void ExpectTitleAndTabsShown(QDialog* pDialog)
{
    SCOPED_TRACE(pDialog->windowTitle().toStdString());
    QFont bold = pDialog->font();
    bold.setBold(true);
    EXPECT_GE(pDialog->width(), QFontMetrics(bold).horizontalAdvance(pDialog->windowTitle()) + 120);
    for (QTabWidget* pTabs : pDialog->findChildren<QTabWidget*>())
        EXPECT_GE(pTabs->tabBar()->width(), pTabs->tabBar()->sizeHint().width()) << "the tabs scroll";
}

} // namespace fitscreen
