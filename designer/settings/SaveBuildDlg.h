// CSaveBuildDlg, the save dialog of every product build with its "Options" button, and the seam the builds
// reach it through.
#pragma once

#include "platform/Types.h"

#include <QFileDialog>

class CBuildItems;
class COptsItems;
class CVekDoc;
class QPushButton;

// What a build asks for: the output file of a product, with the chance to
// change the product's build options first. The builds hold this interface,
// so they run without windows under a test's own implementation.
class CSaveBuildHost
{
public:
    virtual ~CSaveBuildHost() = default;
    // The chosen path; empty when the user cancelled.
    virtual QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter)
        = 0;
};

// A non-native save dialog (it needs a button of its own) for product
// nProduct, starting in strDir, with the default extension strExt.
class CSaveBuildDlg : public QFileDialog
{
    Q_OBJECT
public:
    CSaveBuildDlg(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, COptsItems* pOptsItems,
        CVekDoc* pDoc, const QString& strDir, const QString& strExt, const QString& strFileName,
        const QString& strFilter, QWidget* pParent = nullptr);

    QPushButton* OptionsButton() const { return m_pOptions; }
    // The file name the dialog proposes now.
    QString ProposedName() const;

    // Opens the product's sheet over its record.
    void OnOptions();
    // Keeps the chosen file title in the record as its last file name.
    bool OnFileNameOK();

public slots:
    void accept() override;

private:
    UINT m_nProduct;
    CBuildItems* m_pBuildItems;
    DWORD m_dwLCID;
    COptsItems* m_pOptsItems;
    CVekDoc* m_pDoc;
    QPushButton* m_pOptions = nullptr;
};

// The window implementation of CSaveBuildHost.
class CSaveBuildDialogHost : public CSaveBuildHost
{
public:
    CSaveBuildDialogHost(CVekDoc* pDoc, QWidget* pParent)
        : m_pDoc(pDoc)
        , m_pParent(pParent)
    {
    }
    QString AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, const QString& strDir,
        const QString& strExt, const QString& strFileName, const QString& strFilter) override;
    // The dialog's title; empty leaves the file dialog's own.
    void SetTitle(const QString& strTitle) { m_strTitle = strTitle; }

private:
    CVekDoc* m_pDoc;
    QWidget* m_pParent;
    QString m_strTitle;
};
