// The file-open dialog of the interview programs with its begin/resume choice.
#include "programs/mur/OpenDlg.h"

#include "programs/mur/MurStrings.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

void PrepareFileDialog(QFileDialog& dialog, bool bOpenFileDialog, const QString& strDefExt,
    const QString& strFileName, unsigned nFlags, const QString& strFilter)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Without the flag the dialog keeps whatever file mode it already had.
    if (nFlags & OFN_FILEMUSTEXIST)
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(strDefExt);
    dialog.setNameFilters(FilterToNameFilters(strFilter));
    if (!strFileName.isEmpty()) {
        const QFileInfo info(strFileName);
        dialog.setDirectory(info.absolutePath());
        if (!info.fileName().contains(QLatin1Char('*')))
            dialog.selectFile(info.fileName());
    }
}

CZaiOpenDlg::CZaiOpenDlg(bool bOpenFileDialog, const QString& strDefExt, const QString& strFileName,
    unsigned nFlags, const QString& strFilter, QWidget* pParent)
    : QFileDialog(pParent)
{
    PrepareFileDialog(*this, bOpenFileDialog, strDefExt, strFileName, nFlags, strFilter);

    auto* pGroup = new QGroupBox(this);
    pGroup->setObjectName(QStringLiteral("group%1").arg(IDC_GROUP));
    auto* pBox = new QVBoxLayout(pGroup);
    m_pBegin = new QRadioButton(murstr::Get(murstr::IDS_BEGIN), pGroup);
    m_pBegin->setObjectName(QStringLiteral("begin"));
    m_pResume = new QRadioButton(murstr::Get(murstr::IDS_RESUME), pGroup);
    m_pResume->setObjectName(QStringLiteral("resume"));
    pBox->addWidget(m_pBegin);
    pBox->addWidget(m_pResume);
    connect(m_pBegin, &QRadioButton::clicked, this, [this] { OnBegin(); });
    connect(m_pResume, &QRadioButton::clicked, this, [this] { OnResume(); });
    m_pBegin->setChecked(true);

    // Qt's own dialog lays itself out in a grid, so the group takes a new last row spanning every
    // column; any other layout simply gets it appended, and with no layout at all the group is
    // never placed.
    if (auto* pGrid = qobject_cast<QGridLayout*>(layout())) {
        pGrid->addWidget(pGroup, pGrid->rowCount(), 0, 1, pGrid->columnCount());
    } else if (layout()) {
        layout()->addWidget(pGroup);
    }
}

void CZaiOpenDlg::showEvent(QShowEvent* pEvent)
{
    // The first button shows checked whenever the dialog opens; the choice
    // itself is not reset, as the clicks alone keep it.
    m_pBegin->setChecked(true);
    QFileDialog::showEvent(pEvent);
}

QString CZaiOpenDlg::GetPathName() const
{
    const QStringList files = selectedFiles();
    // Only the first selected file counts; before a file is accepted this gives an empty string.
    return files.isEmpty() ? QString() : files.first();
}

int CZaiOpenDlg::GetFilterIndex() const
{
    // The filter's list position plus one, so the second filter gives 2; a filter that is not in
    // the list makes indexOf return -1, which gives 0.
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
}
