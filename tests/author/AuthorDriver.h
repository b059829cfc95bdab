// What an author does in the designer's windows, for the tests that walk an author's path: clicks, modal
// dialogs answered once they show, a file dialog handed its file, the new-element dialog, typing over a field,
// validating and building from the Build menu.
#pragma once

#include "designer/build/BuildDE.h"
#include "designer/build/Validator.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/NewType.h"
#include "designer/shell/BuildCommands.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekMenus.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZaiInt.h"
#include "platform/Prompt.h"
#include "testsupport/CommandWalk.h"
#include "testsupport/FileDialog.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace authortest {

// Ends an interview the engine ran and saves its data file, as the program does when the interview is
// over: the data file's path, or an empty one when it could not be written.
inline QString SaveInterview(CZaiInt& zai)
{
    CArnDoc* pArn = zai.GetArnDoc();
    if (!pArn)
        return {};
    const QString strArn = pArn->GetPathName();
    zai.GetDict().EndInterview(1700000000, zai.GetStatus(), static_cast<int>(zai.GetItemCount()));
    if (!pArn->WriteInterview() || !pArn->OnSaveDocument(strArn))
        return {};
    return strArn;
}

inline void Click(QWidget* p)
{
    ASSERT_NE(p, nullptr);
    // A check box or radio button takes a click on its box and caption only: a page in a tab not shown
    // keeps its own width, so the middle of a wide one can lie past its caption.
    const bool bBox = qobject_cast<QCheckBox*>(p) || qobject_cast<QRadioButton*>(p);
    QTest::mouseClick(p, Qt::LeftButton, {}, bBox ? QPoint(6, p->height() / 2) : p->rect().center());
}

// A radio button chosen as a user clicks it.
inline void Choose(QRadioButton* pRadio)
{
    ASSERT_NO_FATAL_FAILURE(Click(pRadio));
    ASSERT_TRUE(pRadio->isChecked());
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

// Answers as an author would: yes and OK to everything; records what was asked.
class YesPrompt : public platform::Prompt
{
public:
    void Show(const QString& text, platform::Icon) override { texts.append(text); }
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon) override
    {
        texts.append(text);
        switch (buttons) {
        case platform::Buttons::Ok:
        case platform::Buttons::OkCancel:
            return platform::Button::Ok;
        case platform::Buttons::RetryCancel:
            return platform::Button::Cancel;
        default:
            return platform::Button::Yes;
        }
    }
    QString All() const { return texts.join(QLatin1Char('|')); }
    QStringList texts;
};

// The messages of the errors a validation finds; empty when the specification is sound.
inline QStringList ValidationErrors(CVekDoc& doc)
{
    CVekValidator v(doc);
    v.Validate(doc.GetLCID(), 0, false);
    QStringList messages;
    for (int i = 0; i < v.GetErrorList().GetCount(); ++i)
        messages << v.GetErrorList().Message(i);
    return v.GetErrorCount() == 0 ? QStringList() : messages;
}

// The Build menu makes the personal-interview, self-interview and data-entry control files, each saved where
// the file dialog is told.
inline void BuildControlFiles(CMainFrame* pMain, const QString& strMur, const QString& strElm,
    const QString& strKet, const YesPrompt& prompt)
{
    for (const auto& [nID, strPath] : { std::pair { CBuildCommands::ID_BUILD_CAPI, strMur },
             std::pair { CBuildCommands::ID_BUILD_ACASI, strElm }, std::pair { ID_BUILD_DE, strKet } }) {
        SCOPED_TRACE(strPath.toStdString());
        pMain->OnIdleUpdateCmdUI();
        QAction* pBuild = vektest::FindAction(pMain->GetDocumentMenu(), nID);
        ASSERT_NE(pBuild, nullptr);
        ASSERT_TRUE(pBuild->isEnabled());
        AnswerFileDialog(pMain, strPath);
        pBuild->trigger();
        VEK_WAIT_TRUE(QFileInfo::exists(strPath)) << prompt.All().toStdString();
    }
}

} // namespace authortest
