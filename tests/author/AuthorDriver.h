// What an author does in the designer's windows, for the tests that walk an author's path: clicks, modal
// dialogs answered once they show, a file dialog handed its file, the new-element dialog, typing over a field.
#pragma once

#include "designer/pages/NewType.h"
#include "testsupport/FileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace authortest {

inline void Click(QWidget* p)
{
    ASSERT_NE(p, nullptr);
    QTest::mouseClick(p, Qt::LeftButton, {}, p->rect().center());
}

// Runs `act` on the next modal dialog of type T once it shows.
template <class T> void WhenModal(QObject* pOwner, std::function<void(T*)> act)
{
    auto* pTimer = new QTimer(pOwner);
    pTimer->setInterval(20);
    QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer, act] {
        auto* p = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!p)
            return;
        pTimer->stop();
        pTimer->deleteLater();
        // Clicks reach a window only once it shows.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(p));
        act(p);
    });
    pTimer->start();
}

// A file dialog answered with a path typed into its name field and accepted.
inline void AnswerFileDialog(QObject* pOwner, const QString& strPath)
{
    WhenModal<QFileDialog>(pOwner, [strPath](QFileDialog* p) { vektest::ChooseFile(p, strPath); });
}

// The new-element dialog answered by a click on the kind and one on OK.
inline void AnswerNewType(QObject* pOwner, const char* pszKind)
{
    WhenModal<CNewType>(pOwner, [pszKind](CNewType* p) {
        // On its indicator: a radio button takes clicks on its indicator and label only.
        auto* pRadio = p->findChild<QRadioButton*>(QString::fromLatin1(pszKind));
        ASSERT_NE(pRadio, nullptr) << pszKind;
        QTest::mouseClick(pRadio, Qt::LeftButton, {}, QPoint(6, pRadio->height() / 2));
        ASSERT_TRUE(pRadio->isChecked()) << pszKind;
        Click(p->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
    });
}

template <class T> T* Find(QWidget* pParent, const char* pszName)
{
    T* p = pParent ? pParent->findChild<T*>(QString::fromUtf8(pszName)) : nullptr;
    EXPECT_NE(p, nullptr) << pszName;
    return p;
}

inline void Type(QWidget* p, const QString& strText)
{
    ASSERT_NE(p, nullptr);
    p->setFocus();
    // What the field offers is typed over.
    QTest::keyClick(p, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(p, strText);
}

} // namespace authortest
