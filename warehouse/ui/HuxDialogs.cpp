// The transfer dialogs.
#include "warehouse/ui/HuxDialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLineEdit>

namespace {

QCheckBox* AddReplaceBox(QFileDialog* pDlg)
{
    auto* pBox = new QCheckBox(QStringLiteral("Replace all duplicates"), pDlg);
    pBox->setObjectName(QStringLiteral("replaceAll"));
    if (auto* pGrid = qobject_cast<QGridLayout*>(pDlg->layout()))
        pGrid->addWidget(pBox, pGrid->rowCount(), 0, 1, pGrid->columnCount());
    return pBox;
}

// The toolkit renames the accept button "Open" while a folder is highlighted; the
// transfer dialogs keep "Transfer" throughout, as the system's own dialogs keep a
// given name (the button still opens a highlighted folder).
void KeepTransferLabel(QFileDialog* pDlg)
{
    const auto relabel = [pDlg] { pDlg->setLabelText(QFileDialog::Accept, QStringLiteral("Transfer")); };
    relabel();
    // Connected after the dialog's own handlers, so these run last.
    for (QAbstractItemView* pView : pDlg->findChildren<QAbstractItemView*>()) {
        if (QItemSelectionModel* pSelection = pView->selectionModel())
            QObject::connect(pSelection, &QItemSelectionModel::selectionChanged, pDlg, relabel);
    }
    for (QLineEdit* pEdit : pDlg->findChildren<QLineEdit*>())
        QObject::connect(pEdit, &QLineEdit::textChanged, pDlg, relabel);
    QObject::connect(pDlg, &QFileDialog::currentChanged, pDlg, relabel);
    QObject::connect(pDlg, &QFileDialog::directoryEntered, pDlg, relabel);
}

} // namespace

QString HuxTransferFilter()
{
    // Files copied from Windows keep any case of their extension: the dialog's
    // filter matches regardless of case.
    return QStringLiteral("Vek Data Files (*.ARN *.PEL *.ENK)");
}

CDlgAddFiles::CDlgAddFiles(const QString& strFolder, QWidget* pParent)
    : QFileDialog(pParent, QStringLiteral("Transfer Files"), strFolder, HuxTransferFilter())
{
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    KeepTransferLabel(this);
    m_pReplace = AddReplaceBox(this);
}

bool CDlgAddFiles::ReplaceAll() const
{
    return m_pReplace->isChecked();
}

CDlgSelectFolder::CDlgSelectFolder(const QString& strFolder, QWidget* pParent)
    : QFileDialog(pParent, QStringLiteral("Select Folder for Transfer"), strFolder)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    KeepTransferLabel(this);
    m_pReplace = AddReplaceBox(this);
}

bool CDlgSelectFolder::ReplaceAll() const
{
    return m_pReplace->isChecked();
}

CSaveWhouseDlg::CSaveWhouseDlg(const QString& strDefaultPath, bool bAllowDiscard, QWidget* pParent)
    : QFileDialog(pParent, QStringLiteral("Save Copy As"), strDefaultPath)
    , m_pDiscard(new QCheckBox(QStringLiteral("Discard data corrections &log after saving copy"), this))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    selectFile(strDefaultPath);
    m_pDiscard->setObjectName(QStringLiteral("discardLog"));
    m_pDiscard->setEnabled(bAllowDiscard);
    if (auto* pGrid = qobject_cast<QGridLayout*>(layout()))
        pGrid->addWidget(m_pDiscard, pGrid->rowCount(), 0, 1, pGrid->columnCount());
}

bool CSaveWhouseDlg::Discard() const
{
    return m_pDiscard->isEnabled() && m_pDiscard->isChecked();
}
