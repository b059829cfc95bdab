// The designer's small dialogs: new file, save with the Undo options, texture file, File Format boxes, folder
// browser, file-name check and Go To.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QFileDialog>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The results of the File Format boxes.
inline constexpr int VEK_IDOK = 1;
inline constexpr int VEK_IDCANCEL = 2;
inline constexpr int VEK_ID_FORMAT_CANCEL = 53248;

// The framework filter ("Text (*.A)|*.A|") as Qt name filters, with "All Files" last.
QStringList VekNameFilters(const QString& strFilter);

// The open dialog that names a new file: its OK button reads "Create" and the
// name need not exist.
class CNewDocDialog : public QFileDialog
{
    Q_OBJECT

public:
    CNewDocDialog(UINT nTitleID, const QString& strExt, UINT nFilterID, QWidget* pParent = nullptr);
};

// The save dialog with the two Undo check boxes.
class CBlockSaveDlg : public QFileDialog
{
    Q_OBJECT

public:
    CBlockSaveDlg(const QString& strExt, const QString& strFileName, bool bDiscardAfterCopy,
        bool bAlwaysDiscard, const QString& strFilter, QWidget* pParent = nullptr);

    bool GetDiscardAfterCopy() const;
    bool GetAlwaysDiscard() const;
    QCheckBox* DiscardAfterCopyBox() const { return m_pDiscardAfterCopy; }
    QCheckBox* AlwaysDiscardBox() const { return m_pAlwaysDiscard; }

private:
    QCheckBox* m_pDiscardAfterCopy = nullptr;
    QCheckBox* m_pAlwaysDiscard = nullptr;
};

// The texture-file dialog: an existing picture of at most 10 MB.
class CFillOpenDialog : public QFileDialog
{
    Q_OBJECT

public:
    static constexpr std::int64_t kMaxBytes = 10485760;

    explicit CFillOpenDialog(QWidget* pParent = nullptr);

    // 0 when the file may be used, else the message id: 448 for an extension
    // (everything after the name's first dot) other than BMP, GIF, JPG, PNG or
    // TIFF in any case, 449 when the file's status cannot be read, 451 when it
    // is larger than 10 MB.
    static UINT CheckFile(const QString& strPath);

    void accept() override;
};

// The "File Format" box for a file of an earlier version: Update (IDOK),
// Continue (IDCANCEL, the default and the focus) and Cancel (53248).
class CFileFormatMesg3Buttons : public QDialog
{
    Q_OBJECT

public:
    explicit CFileFormatMesg3Buttons(QWidget* pParent = nullptr);
    QPushButton* ContinueButton() const { return m_pContinue; }

protected:
    void showEvent(QShowEvent* e) override;
    QPushButton* m_pContinue = nullptr;
};

// The same with Continue and Cancel only.
class CFileFormatMesg2Buttons : public QDialog
{
    Q_OBJECT

public:
    explicit CFileFormatMesg2Buttons(QWidget* pParent = nullptr);
    QPushButton* ContinueButton() const { return m_pContinue; }

protected:
    void showEvent(QShowEvent* e) override;
    QPushButton* m_pContinue = nullptr;
};

// The folder browser.
class CBrowseFolders
{
public:
    explicit CBrowseFolders(QWidget* pOwner)
        : m_pOwner(pOwner)
    {
    }
    // True with the folder in strPath when one was chosen.
    bool ShowFolders(QString& strPath);

private:
    QWidget* m_pOwner;
};

// Whether a name can be a file name here and on the systems the files travel to.
class CValidateFileName
{
public:
    explicit CValidateFileName(const QString& strName)
        : m_strName(strName)
    {
    }
    // False with 3091 for \ / : * ? " < > |, with 65 when the name does not
    // come back unchanged through the ANSI code page of the user's locale.
    bool IsOK();
    const QString& GetErrorMessage() const { return m_strError; }
    UINT GetErrorId() const { return m_nError; }

private:
    QString m_strName;
    QString m_strError;
    UINT m_nError = 0;
};

// Go To: an element number between 1 and the number of elements.
class CDlgGoTo : public QDialog
{
    Q_OBJECT

public:
    CDlgGoTo(UINT nElement, UINT nCount, QWidget* pParent = nullptr);
    UINT GetElement() const { return m_nElement; }
    QLineEdit* NumberEdit() const { return m_pNumber; }
    void accept() override;

private:
    QLineEdit* m_pNumber = nullptr;
    UINT m_nElement;
    UINT m_nCount;
};
