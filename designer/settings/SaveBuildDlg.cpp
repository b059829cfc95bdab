// CSaveBuildDlg: the save dialog, its Options button and the skip report's proposed name.
#include "designer/settings/SaveBuildDlg.h"

#include "designer/build/BuildSheetPages.h"
#include "designer/model/BuildItems.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/BuildSheet.h"
#include "designer/shell/VekDialogs.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The record's per-language last file name of its current language.
QString* LastFileName(CBuildItems* pItems)
{
    // Returns the address of the current language's strText inside the record's own array, so the
    // caller can read or overwrite it in place. An index that is negative or past the end falls
    // back to entry 0: with two entries and a current index of 3, entry 0 is used. An empty array
    // gives null.
    auto pick = [pItems](auto& arrLang) -> QString* {
        if (arrLang.empty())
            return nullptr;
        const int n = pItems->m_arrLCIDs.GetCurrentIndex();
        const size_t i = n >= 0 && static_cast<size_t>(n) < arrLang.size() ? static_cast<size_t>(n) : 0;
        return &arrLang[i].strText;
    };
    // Only these four record kinds have a per-language last file name. Any other record gives
    // null. So does a null pItems, because dynamic_cast of a null pointer yields null.
    if (auto* p = dynamic_cast<CBuildAIItems*>(pItems))
        return pick(p->m_arrLang);
    if (auto* p = dynamic_cast<CBuildQxItems*>(pItems))
        return pick(p->m_arrLang);
    if (auto* p = dynamic_cast<CBuildWebItems*>(pItems))
        return pick(p->m_arrLang);
    if (auto* p = dynamic_cast<CBuildCodebookItems*>(pItems))
        return pick(p->m_arrLang);
    return nullptr;
}

} // namespace

CSaveBuildDlg::CSaveBuildDlg(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID, COptsItems* pOptsItems,
    CVekDoc* pDoc, const QString& strDir, const QString& strExt, const QString& strFileName,
    const QString& strFilter, QWidget* pParent)
    : QFileDialog(pParent, QString(), strDir)
    , m_nProduct(nProduct)
    , m_pBuildItems(pBuildItems)
    , m_dwLCID(dwLCID)
    , m_pOptsItems(pOptsItems)
    , m_pDoc(pDoc)
{
    // The non-native dialog is what this class builds on: its layout is searched for a grid to
    // hold the Options button, and ProposedName looks up its child edit by name.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The default suffix is appended to a name the user types without an extension.
    setDefaultSuffix(strExt);
    // Each product type is a choice of its own, and the chosen one gives a
    // name typed without an extension its suffix.
    setNameFilters(VekNameFilters(strFilter));
    // Preselects the first filter whose pattern list ends in "*.ext)", ignoring case. For example,
    // "Web (*.htm)" matches an strExt of "htm". When no filter matches, the dialog's own default
    // filter stays selected.
    for (const QString& strName : nameFilters()) {
        if (strName.contains(QStringLiteral("*.") + strExt + QLatin1Char(')'), Qt::CaseInsensitive)) {
            selectNameFilter(strName);
            break;
        }
    }
    // Picking a filter makes its single extension the default suffix. Tracing "Web (*.htm)": nAt
    // points at "(*.", mid(nAt + 3) is "htm)", and chopped(1) leaves "htm". A list such as "(*.a
    // *.b)" contains a space and "(*.*)" gives "*", so both are skipped and the previous suffix
    // stays.
    connect(this, &QFileDialog::filterSelected, this, [this](const QString& strName) {
        const qsizetype nAt = strName.lastIndexOf(QStringLiteral("(*."));
        const QString strSuffix = nAt < 0 ? QString() : strName.mid(nAt + 3).chopped(1);
        if (!strSuffix.isEmpty() && !strSuffix.contains(QLatin1Char('*'))
            && !strSuffix.contains(QLatin1Char(' ')))
            setDefaultSuffix(strSuffix);
    });
    // This comes after the filters are set, so the given name is what the edit shows at the start.
    if (!strFileName.isEmpty())
        selectFile(strFileName);
    // Without options for the product, or without a record to edit, no button is made and
    // OptionsButton returns null.
    if (CBuildSheetPages::HasOptions(nProduct) && pBuildItems) {
        m_pOptions = new QPushButton(QStringLiteral("Options"), this); // 445
        m_pOptions->setObjectName(QStringLiteral("1333"));
        // The button goes in a new row below the grid, in its last column. If the layout is not a
        // grid, the button is only parented, not placed.
        if (auto* pGrid = qobject_cast<QGridLayout*>(layout()))
            pGrid->addWidget(m_pOptions, pGrid->rowCount(), pGrid->columnCount() - 1);
        connect(m_pOptions, &QPushButton::clicked, this, &CSaveBuildDlg::OnOptions);
    }
}

QString CSaveBuildDlg::ProposedName() const
{
    // Reads what is typed in the edit right now, before any accept. The result is empty when the
    // edit is not found.
    const auto* pEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return pEdit ? pEdit->text() : QString();
}

void CSaveBuildDlg::OnOptions()
{
    // The item id and the in-report flag are taken before the sheet runs, so a change made by the
    // sheet can be detected afterwards.
    auto* pCodebook = dynamic_cast<CBuildCodebookItems*>(m_pBuildItems);
    const QString strItemBefore = pCodebook ? pCodebook->m_strItemId : QString();
    const int bInNameBefore = pCodebook ? pCodebook->m_bItemIdInReport : 0;
    CBuildSheet sheet(m_nProduct, m_pBuildItems, m_pDoc, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // Only a skip report on a codebook record is renamed, and only when the id or the flag
    // changed. The new name is built from the flag, the first language's strText2 as prefix, the
    // id and the current language's last file name, and it replaces whatever the user had typed.
    if (m_nProduct == BUILD_SKIP_REPORT && pCodebook
        && (pCodebook->m_strItemId != strItemBefore || pCodebook->m_bItemIdInReport != bInNameBefore)) {
        const QString* pLangName = LastFileName(pCodebook);
        const QString strPrefix
            = pCodebook->m_arrLang.empty() ? QString() : pCodebook->m_arrLang.front().strText2;
        selectFile(CBuildSheetPages::SkipReportFileName(pCodebook->m_bItemIdInReport != 0, strPrefix,
            pCodebook->m_strItemId, pLangName ? *pLangName : QString()));
    }
}

bool CSaveBuildDlg::OnFileNameOK()
{
    // With no selected file the record is left untouched.
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return false;
    // Keeps the name without its last suffix: "/out/Report.v2.htm" gives "Report.v2". This happens
    // only when the record has a last-name slot.
    if (QString* pName = LastFileName(m_pBuildItems))
        *pName = QFileInfo(files.first()).completeBaseName();
    return true;
}

void CSaveBuildDlg::accept()
{
    // The base accept can leave the dialog open, for example when an overwrite confirmation is
    // declined. The name reaches the record only once the dialog has really been accepted.
    QFileDialog::accept();
    if (result() == QDialog::Accepted)
        OnFileNameOK();
}

QString CSaveBuildDialogHost::AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID,
    const QString& strDir, const QString& strExt, const QString& strFileName, const QString& strFilter)
{
    // A null document passes null for both the options record and the document.
    CSaveBuildDlg dlg(nProduct, pBuildItems, dwLCID, m_pDoc ? &m_pDoc->GetOptions() : nullptr, m_pDoc, strDir,
        strExt, strFileName, strFilter, m_pParent);
    if (!m_strTitle.isEmpty())
        dlg.setWindowTitle(m_strTitle);
    // An empty string reports a cancel, as the interface requires.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}
