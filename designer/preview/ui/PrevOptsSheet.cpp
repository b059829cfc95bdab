// The preview option pages and their sheet.
#include "designer/preview/ui/PrevOptsSheet.h"

#include "designer/build/BuildAI.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "designer/preview/PreviewStrings.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

CDlgPrevOpts::CDlgPrevOpts(QWidget* pParent)
    : QWidget(pParent)
{
    auto* pLayout = new QVBoxLayout(this);
    auto* pModeBox = new QGroupBox(tr("Mode of interview"), this);
    auto* pModeLayout = new QHBoxLayout(pModeBox);
    m_pMode = new QButtonGroup(this);
    auto* pCapi = new QRadioButton(QStringLiteral("CAPI"), pModeBox);
    auto* pAcasi = new QRadioButton(QStringLiteral("ACASI"), pModeBox);
    // The button ids 0 and 1 are the values Load and Store map iMode to and from.
    m_pMode->addButton(pCapi, 0);
    m_pMode->addButton(pAcasi, 1);
    pModeLayout->addWidget(pCapi);
    pModeLayout->addWidget(pAcasi);
    pLayout->addWidget(pModeBox);
    m_pIgnore = new QCheckBox(tr("Ignore Skip and Edit instructions that precede Preview section"), this);
    pLayout->addWidget(m_pIgnore);
    m_pDateOn = new QCheckBox(tr("Specify Preview Interview Date"), this);
    m_pDate = new QDateEdit(this);
    m_pDate->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    // The date range runs from the first day of the current month one year back to that day ten
    // years ahead.
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    m_pDate->setDateRange(monthStart.addYears(-1), monthStart.addYears(10));
    m_pDate->setCalendarPopup(true);
    auto* pDateRow = new QHBoxLayout;
    pDateRow->addWidget(m_pDateOn);
    pDateRow->addWidget(m_pDate);
    pLayout->addLayout(pDateRow);
    m_pAppendName = new QCheckBox(tr("Append variable name to question text"), this);
    m_pAppendInfo = new QCheckBox(tr("Append Item ID to information text"), this);
    m_pAppendEdit = new QCheckBox(tr("Append Item ID to edit display message"), this);
    pLayout->addWidget(m_pAppendName);
    pLayout->addWidget(m_pAppendInfo);
    pLayout->addWidget(m_pAppendEdit);
    pLayout->addStretch();
    // The date field is usable only while its check box is on; Load sets the same state directly
    // because toggled is not emitted when the state does not change.
    connect(m_pDateOn, &QCheckBox::toggled, m_pDate, &QWidget::setEnabled);
}

void CDlgPrevOpts::Load(const CPreviewSettings& s)
{
    // Any iMode other than 1 shows CAPI.
    m_pMode->button(s.iMode == 1 ? 1 : 0)->setChecked(true);
    m_pIgnore->setChecked(s.bIgnorePreceding);
    m_pDateOn->setChecked(s.bDate);
    // The stored date is shown only when the date is on and llDate is positive; otherwise the
    // field starts at today.
    m_pDate->setDate(s.bDate && s.llDate > 0 ? s.PreviewDate() : QDate::currentDate());
    m_pDate->setEnabled(s.bDate);
    m_pAppendName->setChecked(s.bAppendName);
    m_pAppendInfo->setChecked(s.bAppendInfoId);
    m_pAppendEdit->setChecked(s.bAppendEditId);
}

void CDlgPrevOpts::Store(CPreviewSettings& s) const
{
    s.iMode = m_pMode->checkedId() == 1 ? 1 : 0;
    s.bIgnorePreceding = m_pIgnore->isChecked();
    s.bDate = m_pDateOn->isChecked();
    // With the date off, llDate is cleared to 0, so the next Load shows today again.
    if (s.bDate)
        s.SetPreviewDate(m_pDate->date());
    else
        s.llDate = 0;
    s.bAppendName = m_pAppendName->isChecked();
    s.bAppendInfoId = m_pAppendInfo->isChecked();
    s.bAppendEditId = m_pAppendEdit->isChecked();
}

// One checkable row per track row: column 0 shows the question number and holds the check state,
// and column 1 holds the variable name that Tracked returns.
CDlgPrevLog::CDlgPrevLog(const std::vector<CTrackRow>& rows, QWidget* pParent)
    : QWidget(pParent)
{
    auto* pLayout = new QGridLayout(this);
    m_pLogOn = new QCheckBox(tr("Produce preview session log"), this);
    pLayout->addWidget(m_pLogOn, 0, 0, 1, 3);
    pLayout->addWidget(new QLabel(tr("Directory for log files:"), this), 1, 0);
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(QStringLiteral("folder"));
    pLayout->addWidget(m_pFolder, 1, 1);
    m_pBrowse = new QPushButton(tr("Browse..."), this);
    pLayout->addWidget(m_pBrowse, 1, 2);
    pLayout->addWidget(new QLabel(tr("Section name:"), this), 2, 0);
    m_pSection = new QLineEdit(this);
    m_pSection->setObjectName(QStringLiteral("section"));
    pLayout->addWidget(m_pSection, 2, 1, 1, 2);
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pList->setHeaderLabels(
        { prevmsg::Get(prevmsg::STR_QUESTION_NUMBER), prevmsg::Get(prevmsg::STR_VARIABLE) });
    for (const CTrackRow& row : rows) {
        auto* pItem = new QTreeWidgetItem(m_pList, { row.strQNum, row.strName });
        pItem->setFlags(pItem->flags() | Qt::ItemIsUserCheckable);
        pItem->setCheckState(0, row.bChecked ? Qt::Checked : Qt::Unchecked);
    }
    pLayout->addWidget(m_pList, 3, 0, 1, 3);
    auto* pButtons = new QHBoxLayout;
    m_pAll = new QPushButton(tr("All"), this);
    m_pClear = new QPushButton(tr("Clear"), this);
    m_pInclude = new QPushButton(tr("Include"), this);
    m_pExclude = new QPushButton(tr("Exclude"), this);
    for (QPushButton* p : { m_pAll, m_pClear, m_pInclude, m_pExclude })
        pButtons->addWidget(p);
    pLayout->addLayout(pButtons, 4, 0, 1, 3);

    // With bSelectedOnly set only the selected rows change; otherwise every row gets the new
    // state.
    const auto checkAll = [this](bool bSelectedOnly, Qt::CheckState state) {
        for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* pItem = m_pList->topLevelItem(i);
            if (!bSelectedOnly || pItem->isSelected())
                pItem->setCheckState(0, state);
        }
    };
    connect(m_pAll, &QPushButton::clicked, this, [checkAll] { checkAll(false, Qt::Checked); });
    connect(m_pClear, &QPushButton::clicked, this, [checkAll] { checkAll(false, Qt::Unchecked); });
    connect(m_pInclude, &QPushButton::clicked, this, [checkAll] { checkAll(true, Qt::Checked); });
    connect(m_pExclude, &QPushButton::clicked, this, [checkAll] { checkAll(true, Qt::Unchecked); });
    connect(m_pLogOn, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    // The chooser opens at the folder in the field; cancelling returns an empty string and leaves
    // the field unchanged, and a chosen folder is given a trailing separator.
    connect(m_pBrowse, &QPushButton::clicked, this, [this] {
        const QString str
            = QFileDialog::getExistingDirectory(this, tr("Directory for log files"), m_pFolder->text());
        if (!str.isEmpty())
            m_pFolder->setText(CPrevLogRules::WithSeparator(str));
    });
}

// Every control but the check box follows it; Include and Exclude also need at least two selected
// rows. Load calls this, so the states match the loaded settings.
void CDlgPrevLog::UpdateControls()
{
    const bool bOn = m_pLogOn->isChecked();
    for (QWidget* p :
        std::initializer_list<QWidget*> { m_pFolder, m_pBrowse, m_pSection, m_pList, m_pAll, m_pClear })
        p->setEnabled(bOn);
    const bool bSeveral = m_pList->selectedItems().size() > 1;
    m_pInclude->setEnabled(bOn && bSeveral);
    m_pExclude->setEnabled(bOn && bSeveral);
}

void CDlgPrevLog::Load(const CPreviewSettings& s)
{
    m_pLogOn->setChecked(s.bLog);
    m_pFolder->setText(s.strLogFolder);
    m_pSection->setText(s.strSection);
    UpdateControls();
}

// Returns the variable names of the checked rows, in list order.
QStringList CDlgPrevLog::Tracked() const
{
    QStringList names;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        if (m_pList->topLevelItem(i)->checkState(0) == Qt::Checked)
            names << m_pList->topLevelItem(i)->text(1);
    return names;
}

// With the log off the page is always valid. Check returns 0 when everything is fine; otherwise a
// message id, and iField names the control at fault: 0 the folder, 1 the section, any other value
// the list.
bool CDlgPrevLog::Validate(const std::function<void(UINT, const QString&)>& errorBox)
{
    if (!m_pLogOn->isChecked())
        return true;
    int iField = 0;
    const UINT nId = CPrevLogRules::Check(
        m_pFolder->text(), m_pSection->text(), static_cast<int>(Tracked().size()), iField);
    if (nId == 0)
        return true;
    // The message is shown before focus moves, so the control named by iField has focus once the
    // box closes.
    QString strText = prevmsg::Get(nId);
    errorBox(nId, strText);
    QWidget* pFocus = iField == 0 ? static_cast<QWidget*>(m_pFolder)
        : iField == 1             ? static_cast<QWidget*>(m_pSection)
                                  : static_cast<QWidget*>(m_pList);
    pFocus->setFocus();
    return false;
}

void CDlgPrevLog::Store(CPreviewSettings& s) const
{
    s.bLog = m_pLogOn->isChecked();
    // Stored even when the log is off: the folder with its separator, the section trimmed and the
    // checked names.
    s.strLogFolder = CPrevLogRules::WithSeparator(m_pFolder->text());
    s.strSection = m_pSection->text().trimmed();
    s.tracked = Tracked();
}

// m_before is read once and both pages load from it; accept starts from a copy of it, so settings
// that neither page stores keep their values.
CPrevOptsSheet::CPrevOptsSheet(CVekDoc& doc, QWidget* pParent)
    : QDialog(pParent)
    , m_doc(doc)
    , m_before(CPreviewSettings::Read(doc.GetOptions(), doc.GetLCID()))
{
    setWindowTitle(prevmsg::Get(prevmsg::STR_PREVIEW_OPTIONS));
    auto* pLayout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    m_pGeneral = new CDlgPrevOpts(m_pTabs);
    // The list is built from the document together with the names tracked before, which decide the
    // rows checked at the start.
    m_pLog = new CDlgPrevLog(CPrevLogRules::TrackRows(doc, m_before.tracked), m_pTabs);
    m_pTabs->addTab(m_pGeneral, tr("General"));
    m_pTabs->addTab(m_pLog, tr("Log"));
    pLayout->addWidget(m_pTabs);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_pGeneral->Load(m_before);
    m_pLog->Load(m_before);
}

// The log page is validated first; on failure the Log tab is brought forward and the dialog stays
// open with nothing written.
void CPrevOptsSheet::accept()
{
    const auto errorBox
        = [](UINT, const QString& strText) { platform::prompt().Show(strText, platform::Icon::Warning); };
    if (!m_pLog->Validate(errorBox)) {
        m_pTabs->setCurrentWidget(m_pLog);
        return;
    }
    CPreviewSettings s = m_before;
    m_pGeneral->Store(s);
    m_pLog->Store(s);
    // Only a log that is on and differs from before in folder, section or tracked names, or was
    // off before, counts as changed; turning the log off never reaches the close-out step.
    const bool bLogChanged = s.bLog
        && (s.bLog != m_before.bLog || s.strLogFolder != m_before.strLogFolder
            || s.strSection != m_before.strSection || s.tracked != m_before.tracked);
    if (bLogChanged) {
        CPropItems props;
        // The properties title is used when the record reads back as 1 and its trimmed title is
        // not empty; otherwise the document's file title.
        const QString strTitle
            = m_doc.ReadAuxRecord(AUX_PROPERTIES, &props) == 1 && !props.m_strTitle.trimmed().isEmpty()
            ? props.m_strTitle.trimmed()
            : m_doc.GetFileTitle();
        s.strLogName
            = CPrevLogRules::LogFileName(strTitle, CBuildAI::LanguageTag(m_doc.GetLCID()), s.strSection);
        // Closing out an existing log may ask a yes/no question and may show a stop box; a false
        // result keeps the dialog open on the Log tab and writes nothing.
        const bool bClosedOut = CPrevLogRules::CloseOutExisting(
            s.strLogFolder, s.strLogName, QDateTime::currentDateTime(),
            [](UINT, const QString& strText) {
                return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
                    == platform::Button::Yes;
            },
            [](UINT, const QString& strText) { platform::prompt().Show(strText, platform::Icon::Stop); });
        if (!bClosedOut) {
            m_pTabs->setCurrentWidget(m_pLog);
            return;
        }
    }
    // The settings go into the document's options, which are then written before the dialog
    // closes.
    s.Write(m_doc.GetOptions(), m_doc.GetLCID());
    m_doc.WriteOptions(false);
    QDialog::accept();
}

// True only when OK passed validation and the settings were written.
bool OnPreviewOptions(CVekDoc& doc, QWidget* pParent)
{
    CPrevOptsSheet sheet(doc, pParent);
    return sheet.exec() == QDialog::Accepted;
}
