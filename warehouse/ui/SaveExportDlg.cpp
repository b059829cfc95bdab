// The Export Interviews save dialog, the option dialogs and the command that runs the export.
#include "warehouse/ui/SaveExportDlg.h"
#include "warehouse/ui/DialogWidth.h"

#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/PromptTitle.h"
#include "warehouse/ExportData.h"
#include "warehouse/ExportSASXml.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Row labels for the special-value code edits, indexed by the same kind number k that indexes
// m_lCodes, m_strCodes and m_strStataCodes; the option dialogs read kKindNames[k] for each k below
// EXPORT_KINDS.
const char* const kKindNames[EXPORT_KINDS]
    = { "Don't Know", "Refused", "Not Applicable", "Skipped", "Missing" };

// Builds the name filters in ExportTypes() order, so a filter's position here is the number that
// ExportFilterOfType and ExportTypeOfFilter convert to and from; it is rebuilt on each call.
QStringList Filters()
{
    QStringList filters;
    for (const ExportTypeInfo& info : ExportTypes())
        filters << QString::fromLatin1(info.filter);
    return filters;
}

} // namespace

// ---- CSaveExportDlg ----

CSaveExportDlg::CSaveExportDlg(const QStringList& subsets, int nSubsetPosition, const QString& strFolder,
    const QString& strFile, UINT nType, const CExportItems& items, QWidget* pParent)
    : QFileDialog(pParent, QStringLiteral("Export Interviews"), strFolder)
    , m_items(items)
    , m_pSubsets(new QComboBox(this))
    , m_pOptions(new QPushButton(QStringLiteral("&Options..."), this))
{
    // The widget-based dialog is the one whose layout() can be the QGridLayout that the extra row
    // is appended to; the qobject_cast below skips that row when it is not.
    setOption(QFileDialog::DontUseNativeDialog);
    // The overwrite question is ours: SAS XML asks about four files.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(Filters());
    // ExportFilterOfType(nType) must be a valid position in Filters(), since at() is given no
    // bounds check here.
    selectNameFilter(Filters().at(ExportFilterOfType(nType)));
    // The dialog appends this suffix to a typed name without one; OnTypeChanged resets it whenever
    // the filter changes.
    setDefaultSuffix(ExportExtension(nType));
    if (!strFile.isEmpty())
        selectFile(strFile);

    m_pSubsets->setObjectName(QStringLiteral("subsets"));
    m_pSubsets->addItems(subsets);
    // Keeps the saved position inside the list: with three subsets, position 7 becomes 2 and -4
    // becomes 0.
    m_pSubsets->setCurrentIndex(std::clamp(nSubsetPosition, 0, static_cast<int>(subsets.size()) - 1));
    m_pOptions->setObjectName(QStringLiteral("options"));
    // The extra row goes below every existing row: label in column 0, subset list in column 1,
    // Options button in column 2.
    if (auto* pGrid = qobject_cast<QGridLayout*>(layout())) {
        const int nRow = pGrid->rowCount();
        pGrid->addWidget(new QLabel(QStringLiteral("Variables:"), this), nRow, 0);
        pGrid->addWidget(m_pSubsets, nRow, 1);
        pGrid->addWidget(m_pOptions, nRow, 2);
    }
    connect(this, &QFileDialog::filterSelected, this, [this] { OnTypeChanged(); });
    connect(m_pOptions, &QPushButton::clicked, this, [this] { OnOptions(); });
    // Run once here so the starting type's enabled state and suffix hold before the first filter
    // change.
    OnTypeChanged();
}

UINT CSaveExportDlg::GetType() const
{
    // The selected filter's position, mapped back to a type; a filter text not found in the list
    // gives -1 as the position.
    return ExportTypeOfFilter(static_cast<int>(Filters().indexOf(selectedNameFilter())));
}

int CSaveExportDlg::SubsetPosition() const
{
    // A list position, not a subset; OnSaveData converts it with CWhExport::SubsetOfPosition.
    return m_pSubsets->currentIndex();
}

QString CSaveExportDlg::Path() const
{
    // The first selected file, or empty when none; it may still lack an extension, which accept
    // and OnSaveData add.
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void CSaveExportDlg::OnTypeChanged()
{
    const UINT nType = GetType();
    // The subset list and the Options button follow the same test, so both are off together for a
    // type that takes no options.
    const bool bOptions = ExportTakesOptions(nType);
    m_pSubsets->setEnabled(bOptions);
    m_pOptions->setEnabled(bOptions);
    setDefaultSuffix(ExportExtension(nType));
}

void CSaveExportDlg::OnOptions()
{
    // The options dialog edits a copy through its reference; m_items takes the copy only on OK, so
    // Cancel keeps the earlier choices.
    CExportItems items = m_items;
    CDlgExportOpts dlg(GetType(), items, this);
    if (dlg.exec() == QDialog::Accepted)
        m_items = items;
}

// Returns true without asking when no target file exists; otherwise only a Yes answer returns
// true. The EXPORT_SAS_XML type lists every existing file of its set (the chosen path and the base
// name with each of three suffixes), one per line; every other type checks the chosen path alone.
bool CSaveExportDlg::OnFileNameOK(UINT nType, const QString& strPath)
{
    QString strText;
    if (nType == EXPORT_SAS_XML) {
        const QString strBase = CExportSASXml::BaseOf(strPath);
        // Only the base's file name, so the question lists names without their folder.
        const QString strTitle = QFileInfo(strBase).fileName();
        QStringList existing;
        // The data file is the chosen path itself, whatever the case of its
        // extension: names differing in case are different files here.
        if (QFileInfo::exists(strPath))
            existing << QFileInfo(strPath).fileName();
        // Each companion is looked up as base plus suffix; if only the base's "_Fmt.XML" and
        // ".SAS" files exist, the question lists just those two names.
        for (const char* suffix : { "_Map.XML", "_Fmt.XML", ".SAS" }) {
            if (QFileInfo::exists(strBase + QLatin1String(suffix)))
                existing << strTitle + QLatin1String(suffix);
        }
        if (existing.isEmpty())
            return true;
        strText = QStringLiteral("The following files already exist.  Do you want to replace them?\r\n%1")
                      .arg(existing.join(QStringLiteral("\r\n")));
    } else {
        if (!QFileInfo::exists(strPath))
            return true;
        strText = QStringLiteral("%1 already exists.  Do you want to replace it?")
                      .arg(QFileInfo(strPath).fileName());
    }
    // The title object lives until return, so it covers the Ask call below.
    const platform::ScopedPromptTitle title(QStringLiteral("Confirm Save As")); // 205
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Warning)
        == platform::Button::Yes;
}

// Every refusal returns without the base accept, so the dialog stays open: an empty path, a
// refused target, or a No to the overwrite question. The base accept asks no overwrite question of
// its own, because DontConfirmOverwrite is set.
void CSaveExportDlg::accept()
{
    QString strPath = Path();
    if (strPath.isEmpty())
        return;
    // The same suffix rule as OnSaveData, so the checks below see the file that will be written:
    // "data" becomes "data." plus the type's extension, while "report.v2" already has a suffix and
    // is kept.
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += u'.' + ExportExtension(GetType());
    // A path naming an existing folder goes to the base accept, which opens that folder instead of
    // closing the dialog.
    if (QFileInfo(strPath).isDir())
        return QFileDialog::accept();
    if (m_check) {
        // The caller's check runs before the overwrite question, and a refusal is shown with the
        // Stop icon.
        const QString strRefused = m_check(GetType(), strPath);
        if (!strRefused.isEmpty()) {
            platform::prompt().Show(strRefused, platform::Icon::Stop);
            return;
        }
    }
    if (!OnFileNameOK(GetType(), strPath))
        return;
    QFileDialog::accept();
}

// ---- option dialogs ----

CDlgExportOpts::CDlgExportOpts(UINT nType, CExportItems& items, QWidget* pParent)
    : QDialog(pParent)
    , m_nType(nType)
    , m_items(items)
{
    auto* pForm = new QFormLayout;
    // Each checkbox gets an object name so it can be found by that name, and takes its own form
    // row.
    const auto check = [&](const char* text, bool bOn, const char* name) {
        auto* p = new QCheckBox(QString::fromUtf8(text), this);
        p->setChecked(bOn);
        p->setObjectName(QLatin1String(name));
        pForm->addRow(p);
        return p;
    };
    // One edit per kind, named prefix plus kind number ("number0", "number1", ...), labelled from
    // kKindNames; value(k) gives each edit's starting text.
    const auto codes = [&](std::array<QLineEdit*, EXPORT_KINDS>& edits, const char* prefix, auto value) {
        for (int k = 0; k < EXPORT_KINDS; ++k) {
            edits[static_cast<std::size_t>(k)] = new QLineEdit(value(k), this);
            edits[static_cast<std::size_t>(k)]->setObjectName(
                QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(k));
            pForm->addRow(QString::fromUtf8(kKindNames[k]) + u':', edits[static_cast<std::size_t>(k)]);
        }
    };
    // Six entries; only the second one's text differs by type. A stored mode outside 0 to 5 is
    // clamped: 9 shows as "Specified values", -1 as "Special codes".
    const auto mode = [&](const char* missingText) {
        m_pMode = new QComboBox(this);
        m_pMode->setObjectName(QStringLiteral("mode"));
        m_pMode->addItems({ QStringLiteral("Special codes"), QString::fromUtf8(missingText),
            QStringLiteral("Range bottom"), QStringLiteral("Range top"), QStringLiteral("Range middle"),
            QStringLiteral("Specified values") });
        m_pMode->setCurrentIndex(std::clamp(items.m_iSpecialMode, 0, 5));
        pForm->addRow(QStringLiteral("Special values:"), m_pMode);
    };
    const auto numbers = [&] {
        codes(m_pNumbers, "number",
            [&](int k) { return QString::number(items.m_lCodes[static_cast<std::size_t>(k)]); });
    };
    const auto texts = [&] {
        codes(m_pTexts, "text", [&](int k) { return items.m_strCodes[static_cast<std::size_t>(k)]; });
    };
    const char* const option1 = "Include question number with variable label";

    // Each case creates only its type's fields; every control left null is skipped by accept, so
    // the matching settings keep their values. The default case covers EXPORT_TEXT and any other
    // type.
    switch (nType) {
    case EXPORT_SPSS17:
    case EXPORT_SPSS61:
        setWindowTitle(QStringLiteral("SPSS Options"));
        m_pOption1 = check(option1, items.m_iOptions[0] != 0, "option1");
        mode("System missing");
        numbers();
        break;
    case EXPORT_SAS_XPORT:
        setWindowTitle(QStringLiteral("SAS Options"));
        m_pOption1 = check(option1, items.m_iOptions[0] != 0, "option1");
        mode("Missing (.)");
        texts();
        break;
    case EXPORT_ACCESS_RELATIONAL:
        setWindowTitle(QStringLiteral("Relational Database Options"));
        // m_pRelational[k] stands for m_iOptions[k + 1]; accept writes the boxes back with the
        // same offset.
        m_pRelational[0] = check("Include empty value rows", items.m_iOptions[1] != 0, "option2");
        m_pRelational[1] = check("Include the Values table", items.m_iOptions[2] != 0, "option3");
        m_pRelational[2]
            = check("Include the Interviewer Comments table", items.m_iOptions[3] != 0, "option4");
        m_pRelational[3] = check("Include the Hits table", items.m_iOptions[4] != 0, "option5");
        break;
    case EXPORT_ACCESS_FLAT:
        setWindowTitle(QStringLiteral("Flat Database Options"));
        m_pOption6 = check("Use text fields for all variables", items.m_iOption6 != 0, "option6");
        mode("Null");
        numbers();
        texts();
        break;
    case EXPORT_STATA:
        setWindowTitle(QStringLiteral("Stata Options"));
        mode("Missing (.)");
        codes(m_pStata, "stata", [&](int k) { return items.m_strStataCodes[static_cast<std::size_t>(k)]; });
        m_pOption1 = check(option1, items.m_iOptions[0] != 0, "option1");
        m_pUpper = check("Use Upper-Case Variable Names", items.m_iLetterCase != 0, "upper");
        break;
    case EXPORT_SAS_XML:
        setWindowTitle(QStringLiteral("SAS XML Options"));
        m_pOption1 = check(option1, items.m_iOptions[0] != 0, "option1");
        mode("Missing (.)");
        texts();
        m_pDataSet = new QLineEdit(items.m_strDataSetName, this);
        m_pDataSet->setObjectName(QStringLiteral("dataSet"));
        pForm->addRow(QStringLiteral("Data Set Name:"), m_pDataSet);
        break;
    default:
        setWindowTitle(QStringLiteral("ASCII Text Options"));
        mode("Null");
        numbers();
        texts();
        // The separator is one character: accept stores only the first one typed and keeps the old
        // separator when the edit is empty.
        m_pSeparator = new QLineEdit(QString(items.m_chSeparator), this);
        m_pSeparator->setObjectName(QStringLiteral("separator"));
        pForm->addRow(QStringLiteral("Separation character:"), m_pSeparator);
        break;
    }
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgExportOpts::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgExportOpts::reject);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);
    // A type of few options has a long title: the dialog opens wide enough for it.
    HuxOpenWide(this);
}

// Shows the check's message, puts focus on the failing field and returns false; callers then
// return, leaving the dialog open and m_items unchanged.
bool CDlgExportOpts::Refuse(QWidget* pField, const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Warning);
    pField->setFocus();
    return false;
}

// All edits go into a copy, and the first failed check returns before m_items is written, so the
// caller's settings change all at once or not at all. Fields are read in a fixed order: mode,
// number codes, text codes, Stata codes, checkboxes, separator, data set name.
void CDlgExportOpts::accept()
{
    CExportItems items = m_items;
    if (m_pMode)
        items.m_iSpecialMode = m_pMode->currentIndex();
    for (std::size_t k = 0; k < EXPORT_KINDS; ++k) {
        if (m_pNumbers[k]) {
            // Filled by DDV_ExportNumber and stored only after its check passes.
            LONG l = 0;
            const ExportCheck check = DDV_ExportNumber(m_pNumbers[k]->text(), l);
            if (!check.Ok())
                return (void)Refuse(m_pNumbers[k], check.strText);
            items.m_lCodes[k] = l;
        }
    }
    for (std::size_t k = 0; k < EXPORT_KINDS; ++k) {
        if (!m_pTexts[k])
            continue;
        QString str = m_pTexts[k]->text();
        // The EXPORT_SAS_XML type checks the text; the EXPORT_SAS_XPORT type also gets a letter
        // and a number for the kind, and the edit is refilled with str afterwards so any change
        // the check made shows in the field. Other types store the text unchecked.
        if (m_nType == EXPORT_SAS_XML) {
            const ExportCheck check = DDV_SasXmlCode(str);
            if (!check.Ok())
                return (void)Refuse(m_pTexts[k], check.strText);
        } else if (m_nType == EXPORT_SAS_XPORT) {
            QChar chLetter;
            const ExportCheck check = DDV_SpecSAS(str, chLetter, items.m_lCodes[k]);
            if (!check.Ok())
                return (void)Refuse(m_pTexts[k], check.strText);
            // The letter is stored per kind, next to the number the check fills into the copy's
            // m_lCodes[k].
            items.m_chLetters[k] = chLetter;
            m_pTexts[k]->setText(str);
        }
        items.m_strCodes[k] = str;
    }
    for (std::size_t k = 0; k < EXPORT_KINDS; ++k) {
        if (!m_pStata[k])
            continue;
        QString str = m_pStata[k]->text();
        const ExportCheck check = DDV_StataCode(str);
        if (!check.Ok())
            return (void)Refuse(m_pStata[k], check.strText);
        items.m_strStataCodes[k] = str;
    }
    if (m_pOption1)
        items.m_iOptions[0] = m_pOption1->isChecked() ? 1 : 0;
    for (std::size_t k = 0; k < m_pRelational.size(); ++k)
        if (m_pRelational[k])
            items.m_iOptions[k + 1] = m_pRelational[k]->isChecked() ? 1 : 0;
    if (m_pOption6)
        items.m_iOption6 = m_pOption6->isChecked() ? 1 : 0;
    if (m_pUpper)
        items.m_iLetterCase = m_pUpper->isChecked() ? 1 : 0;
    if (m_pSeparator && !m_pSeparator->text().isEmpty())
        items.m_chSeparator = m_pSeparator->text().at(0);
    if (m_pDataSet) {
        QString str = m_pDataSet->text();
        const ExportCheck check = DDV_SasDataSetName(str);
        if (!check.Ok())
            return (void)Refuse(m_pDataSet, check.strText);
        items.m_strDataSetName = str;
    }
    // The only write through the caller's reference, reached only when every check above has
    // passed.
    m_items = items;
    QDialog::accept();
}

// Each named dialog fixes one type for the shared constructor; this one uses EXPORT_SPSS17, which
// builds the same fields as EXPORT_SPSS61.
CDlgSpssOpts::CDlgSpssOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_SPSS17, items, pParent)
{
}
CDlgSasOpts::CDlgSasOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_SAS_XPORT, items, pParent)
{
}
CDlgDaoOpts::CDlgDaoOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_ACCESS_RELATIONAL, items, pParent)
{
}
CDlgFlatOpts::CDlgFlatOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_ACCESS_FLAT, items, pParent)
{
}
CDlgASCIIOpts::CDlgASCIIOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_TEXT, items, pParent)
{
}
CDlgStataOpts::CDlgStataOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_STATA, items, pParent)
{
}
CDlgSasXmlOpts::CDlgSasXmlOpts(CExportItems& items, QWidget* pParent)
    : CDlgExportOpts(EXPORT_SAS_XML, items, pParent)
{
}

// ---- the command ----

void OnSaveData(CWhDoc& doc, QWidget* pParent, const QStringList& heldFiles)
{
    // The command ends quietly when GetStdVersion reports false.
    if (!doc.GetStdVersion())
        return;
    const UINT nStd = static_cast<UINT>(doc.GetStandard());
    // A locked standard version is decoded before exporting; a failed decode ends the command.
    if (doc.IsVersionLocked(nStd)) {
        bool bViewsChanged = false;
        if (!doc.DecodeVersion(nStd, bViewsChanged))
            return;
    }
    // The target check below captures the exporter by reference, which holds because the dialog
    // lives in the same scope.
    CWhExport exporter(doc);
    exporter.SetHeldFiles(heldFiles);
    // The folder of the last export, else the warehouse's own.
    QString strFolder = platform::Profile::GetString(
        QString::fromLatin1(EXPORT_PROFILE_SECTION), QString::fromLatin1(EXPORT_PROFILE_DIR));
    if (strFolder.isEmpty() || !QDir(strFolder).exists())
        strFolder = QFileInfo(doc.GetPathName()).absolutePath();
    // Only the file name of the last export is offered; its folder comes from the profile.
    const QString strFile = QFileInfo(doc.m_strExportPath).fileName();
    // Taken before doc.m_ExportItems is overwritten below, so StoreChoices receives the settings
    // as they were when the command started.
    const QByteArray before = PackExportItems(doc.m_ExportItems);
    CSaveExportDlg dlg(exporter.SubsetNames(), exporter.SubsetPosition(doc.m_iExportSubset), strFolder,
        strFile, doc.m_nExportType, doc.m_ExportItems, pParent);
    dlg.SetTargetCheck(
        [&exporter](UINT nType, const QString& strPath) { return exporter.RefusalFor(nType, strPath); });
    if (dlg.exec() != QDialog::Accepted)
        return;
    QString strPath = dlg.Path();
    const UINT nType = dlg.GetType();
    // The same suffix rule as CSaveExportDlg::accept, so the path exported is the one that was
    // checked there.
    if (QFileInfo(strPath).suffix().isEmpty())
        strPath += u'.' + ExportExtension(nType);
    doc.m_ExportItems = dlg.Items();
    exporter.StoreChoices(nType, strPath, CWhExport::SubsetOfPosition(dlg.SubsetPosition()), before);
    // The chosen folder is remembered for the next export's starting folder.
    platform::Profile::WriteString(QString::fromLatin1(EXPORT_PROFILE_SECTION),
        QString::fromLatin1(EXPORT_PROFILE_DIR), QFileInfo(strPath).absolutePath());

    // The exporter calls this with a default path; the dialog opens in its folder with its name
    // selected and returns an empty string on Cancel or when nothing is selected.
    exporter.SetIndexPathAsker([pParent](const QString& strDefault) {
        QFileDialog dlg(pParent, QStringLiteral("Save Format Index"), QFileInfo(strDefault).absolutePath());
        dlg.setObjectName(QStringLiteral("FormatIndexDialog"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setDefaultSuffix(QStringLiteral("SAS"));
        dlg.setNameFilter(QStringLiteral("SAS Format Index Files(*.SAS)"));
        dlg.selectFile(QFileInfo(strDefault).fileName());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        return dlg.selectedFiles().constFirst();
    });
    // The transport file's progress over the interviews, with its Cancel.
    std::unique_ptr<QProgressDialog> pProgress;
    // Only the EXPORT_SAS_XPORT type gets a progress dialog and callback.
    if (nType == EXPORT_SAS_XPORT) {
        pProgress = std::make_unique<QProgressDialog>(pParent);
        pProgress->setObjectName(QStringLiteral("ExportProgress"));
        auto* pLabel = new QLabel(QStringLiteral("Exporting ") + QDir::toNativeSeparators(strPath));
        pLabel->setWordWrap(true);
        pProgress->setLabel(pLabel);
        pProgress->setCancelButtonText(QStringLiteral("Cancel"));
        pProgress->setWindowModality(Qt::WindowModal);
        pProgress->setMinimumDuration(0);
        // With auto reset and auto close off, the dialog stays up when the value reaches the
        // maximum, until it is reset after Export.
        pProgress->setAutoReset(false);
        pProgress->setAutoClose(false);
        exporter.SetProgress([p = pProgress.get()](UINT nDone, UINT nTotal) {
            // A maximum of at least 1 avoids a zero range: with nTotal 0 the maximum is 1 and the
            // value 0; the value is also held at or below nTotal.
            p->setMaximum(static_cast<int>(std::max(nTotal, 1u)));
            p->setValue(static_cast<int>(std::min(nDone, nTotal)));
            // Lets the Cancel button be pressed during the export; the callback returns false once
            // it has been.
            QCoreApplication::processEvents();
            return !p->wasCanceled();
        });
    }
    const WhExportResult result = exporter.Export(nType, strPath, doc.m_iExportSubset);
    // The progress dialog is gone before the report is shown.
    pProgress.reset();
    // An empty report shows nothing; otherwise the icon is Information when the export finished
    // and Stop when it did not.
    if (!result.strReport.isEmpty())
        platform::prompt().Show(
            result.strReport, result.bDone ? platform::Icon::Information : platform::Icon::Stop);
}
