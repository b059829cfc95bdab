// Answers a QFileDialog in a widget test the way a user does: the folder shown and read, the name typed into
// the dialog's name field, then accepted.
//
// QFileDialog::selectFile is no way to answer a shown dialog: it leaves the name field alone while that field
// has the keyboard focus, and clears the list's selection, so what selectedFiles() then gives depends on when
// the offscreen window happened to be activated. A dialog that refuses what it was given stays open, and a
// test that waited on its exec() would hang until ctest gives up; these helpers fail the test at once
// instead.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <utility>

namespace vektest {

// How long a dialog may take to read a folder: generous, for a loaded machine.
constexpr int kFolderReadMs = 30000;

// The dialog's own name field (Qt's non-native dialog names it "fileNameEdit"); the test fails without one.
inline QLineEdit* FileNameField(QFileDialog* pDlg)
{
    auto* pField = pDlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!pField)
        ADD_FAILURE() << "the file dialog has no name field: is it a native dialog?";
    return pField;
}

// Shows strFolder in the dialog and waits until the dialog has read it. A folder the dialog shows already is
// left for its parent and entered again, so that the read waited on is one that started here.
inline bool ShowFolder(QFileDialog* pDlg, const QString& strFolder, int nMs = kFolderReadMs)
{
    auto* pModel = pDlg->findChild<QFileSystemModel*>();
    if (!pModel) {
        ADD_FAILURE() << "the file dialog has no file list: is it a native dialog?";
        return false;
    }
    const QString strWanted = QFileInfo(strFolder).canonicalFilePath();
    if (strWanted.isEmpty()) {
        ADD_FAILURE() << "no folder " << strFolder.toStdString();
        return false;
    }
    bool bRead = false;
    const QMetaObject::Connection read = QObject::connect(
        pModel, &QFileSystemModel::directoryLoaded, pModel, [&bRead, strWanted](const QString& strRead) {
            if (QFileInfo(strRead).canonicalFilePath() == strWanted)
                bRead = true;
        });
    // Entered by the name the test gave, not the canonical one: the program may keep the folder it was given.
    const QString strGiven = QDir::cleanPath(QFileInfo(strFolder).absoluteFilePath());
    if (QFileInfo(pDlg->directory().absolutePath()).canonicalFilePath() == strWanted)
        pDlg->setDirectory(QFileInfo(strGiven).absolutePath());
    pDlg->setDirectory(strGiven);
    const bool bDone = QTest::qWaitFor([&bRead] { return bRead; }, nMs);
    QObject::disconnect(read);
    if (!bDone)
        ADD_FAILURE() << "the file dialog did not read " << strFolder.toStdString() << " within " << nMs
                      << " ms";
    return bDone;
}

// Shows the folder of strPath and types its name into the name field; a bare name is taken in the folder
// the dialog shows. True when the dialog then holds that file (its default suffix may follow the name).
inline bool EnterFileName(QFileDialog* pDlg, const QString& strPath)
{
    const QFileInfo info(QDir(pDlg->directory()).absoluteFilePath(strPath));
    if (!ShowFolder(pDlg, info.absolutePath()))
        return false;
    QLineEdit* pField = FileNameField(pDlg);
    if (!pField)
        return false;
    // A row chosen in the list wins over the typed name. Typing into the focused field drops that choice, but
    // the field has the focus only once the window is active, so it is dropped here as the user's typing
    // would.
    if (auto* pList = pDlg->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        pList && pList->selectionModel())
        pList->selectionModel()->clearSelection();
    pField->setText(info.fileName());
    const QFileInfo held(pDlg->selectedFiles().value(0));
    if (QFileInfo(held.absolutePath()).canonicalFilePath()
            != QFileInfo(info.absolutePath()).canonicalFilePath()
        || !held.fileName().startsWith(info.fileName())) {
        ADD_FAILURE() << "the file dialog holds \"" << held.filePath().toStdString() << "\" after \""
                      << info.fileName().toStdString() << "\" was typed";
        return false;
    }
    return true;
}

// Accepts the dialog as its Open or Save button does. True when it closed; false when it refused and is
// still open. A box of Qt's own that it raises meanwhile ("file not found", "replace it?") would wait for a
// user: it is closed, which answers No, and the test fails naming it.
inline bool AcceptFileDialog(QFileDialog* pDlg)
{
    const QPointer<QFileDialog> pAlive(pDlg);
    QStringList asked;
    QTimer boxes;
    boxes.setInterval(20);
    QObject::connect(&boxes, &QTimer::timeout, [pAlive, &asked] {
        if (!pAlive)
            return;
        for (QMessageBox* pBox : pAlive->findChildren<QMessageBox*>()) {
            if (pBox->isVisible()) {
                asked << pBox->text();
                pBox->reject();
            }
        }
    });
    boxes.start();
    static_cast<QDialog*>(pDlg)->accept();
    boxes.stop();
    for (const QString& strText : std::as_const(asked))
        ADD_FAILURE() << "the file dialog asked: " << strText.toStdString();
    return !pAlive || !pAlive->isVisible();
}

// Types strPath and accepts; true when the dialog took it and closed. A dialog that refused it is left open
// for the caller to look at and cancel.
inline bool OfferFile(QFileDialog* pDlg, const QString& strPath)
{
    return EnterFileName(pDlg, strPath) && AcceptFileDialog(pDlg);
}

// Types strPath and accepts, where the dialog must take it. When it stays open the test fails at once and the
// dialog is cancelled, so that the program under test goes on instead of waiting in exec().
inline bool ChooseFile(QFileDialog* pDlg, const QString& strPath)
{
    const QPointer<QFileDialog> pAlive(pDlg);
    if (OfferFile(pDlg, strPath))
        return true;
    ADD_FAILURE() << "the file dialog stayed open after \"" << strPath.toStdString() << "\" was chosen";
    if (pAlive)
        static_cast<QDialog*>(pAlive.data())->reject();
    return false;
}

} // namespace vektest
