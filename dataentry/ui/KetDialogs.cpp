/*
 * Builds the data-entry program's Qt dialogs, each read back through getters after exec(). The
 * open dialog adds a mode group and a batch edit to a file dialog, and the batch edit is enabled
 * or disabled by the selected filter. The password prompt checks typed text through a verifier
 * callback. It also swallows input typed before it showed, using an application-wide event filter,
 * and zeroes the text it held. The password tools chain a cached control-file scan, a file picker
 * fed by that scan, the password prompt and the PasswordKeys store.
 */
#include "dataentry/ui/KetDialogs.h"

#include "common/PasswordKeys.h"
#include "common/ZecDoc.h"
#include "interview/ui/ZaiAssignDlg.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiInputDrain.h"
#include "interview/ui/ZaiReadPassword.h"
#include "platform/Prompt.h"
#include "programs/mur/OpenDlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

// ---- Open dialog ----

CKetOpenDlg::CKetOpenDlg(const QString& strFileName, QWidget* pParent)
    : QFileDialog(pParent)
{
    PrepareFileDialog(*this, true, QStringLiteral("KET"), strFileName, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
        QString::fromLatin1(KET_OPEN_FILTER));
    auto* pGroup = new QGroupBox(this);
    auto* pBox = new QVBoxLayout(pGroup);
    const char* labels[3]
        = { "&Enter new interviews", "&Verify prior interviews", "B&rowse interviews (read only)" };
    for (int i = 0; i < 3; ++i) {
        m_pModes[i] = new QRadioButton(QString::fromLatin1(labels[i]), pGroup);
        // Each button gets a distinct object name, mode102 for index 0 through mode104 for index
        // 2; the index is the mode GetMode returns.
        m_pModes[i]->setObjectName(QStringLiteral("mode%1").arg(102 + i));
        pBox->addWidget(m_pModes[i]);
    }
    // Enter is preselected, so GetMode returns 0 unless the operator picks another mode.
    m_pModes[0]->setChecked(true);
    auto* pBatchLabel = new QLabel(QStringLiteral("Batch:"), pGroup);
    m_pBatch = new QLineEdit(pGroup);
    m_pBatch->setObjectName(QStringLiteral("batch"));
    pBox->addWidget(pBatchLabel);
    pBox->addWidget(m_pBatch);
    // When the dialog's layout is a grid, the group takes a new row below the last one and spans
    // every column; any other layout just appends it; with no layout the group is left unplaced.
    if (auto* pGrid = qobject_cast<QGridLayout*>(layout()))
        pGrid->addWidget(pGroup, pGrid->rowCount(), 0, 1, pGrid->columnCount());
    else if (layout())
        layout()->addWidget(pGroup);

    const QStringList filters = nameFilters();
    // A name ending in PEL in any case, e.g. "survey.pel", preselects the second name filter,
    // which KET_OPEN_FILTER lists as data files; otherwise the first filter stays.
    const bool bData = strFileName.right(3).compare(QLatin1String("PEL"), Qt::CaseInsensitive) == 0;
    if (bData && filters.size() > 1)
        selectNameFilter(filters.at(1));
    connect(this, &QFileDialog::filterSelected, this, &CKetOpenDlg::OnFilter);
    // Called once directly so the batch edit's enabling matches the initial filter; the signal
    // only reports later changes.
    OnFilter(selectedNameFilter());
}

// indexOf gives 0 for the first filter and -1 for one not in the list, and both enable the batch;
// index 1 disables it.
void CKetOpenDlg::OnFilter(const QString& strFilter)
{
    // A batch belongs to new interviews keyed under a control file.
    m_pBatch->setEnabled(nameFilters().indexOf(strFilter) <= 0);
}

int CKetOpenDlg::GetFilterIndex() const
{
    // indexOf is 0-based, so the first filter gives 1 and the second gives 2; a filter not in the
    // list gives 0.
    return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
}

QString CKetOpenDlg::GetPathName() const
{
    // Only the first selected file counts; with none selected the result is an empty string.
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

int CKetOpenDlg::GetMode() const
{
    // The three buttons share one parent, so they are auto-exclusive; with neither verify nor
    // browse checked the result is 0.
    if (m_pModes[1]->isChecked())
        return 1;
    if (m_pModes[2]->isChecked())
        return 2;
    return 0;
}

QString CKetOpenDlg::GetBatch() const
{
    return m_pBatch->text();
}

// ---- Edit check ----

CEditDlg::CEditDlg(const QString& strMessage, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Edit Check"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pText = new QPlainTextEdit(strMessage, this);
    pText->setReadOnly(true);
    pLayout->addWidget(pText);
    auto* pButtons = new QDialogButtonBox(this);
    // OK and Ignore end exec() with 1 and 2 through done(), so both differ from the 0 that Escape
    // or closing the window returns through reject.
    QPushButton* pOk = pButtons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* pIgnore = pButtons->addButton(QStringLiteral("Ignore"), QDialogButtonBox::RejectRole);
    pOk->setDefault(true);
    connect(pOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(pIgnore, &QPushButton::clicked, this, [this] { done(2); });
    pLayout->addWidget(pButtons);
}

// ---- Comments ----

CDlgNotes::CDlgNotes(const QString& strNotes, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Interviewer Comments"));
    auto* pLayout = new QVBoxLayout(this);
    // Notes longer than kMaxChars (255) are cut before they are shown.
    m_pEdit = new QPlainTextEdit(strNotes.left(kMaxChars), this);
    pLayout->addWidget(m_pEdit);
    // The limit holds while typing and pasting alike.
    connect(m_pEdit, &QPlainTextEdit::textChanged, this, [this] {
        const QString s = m_pEdit->toPlainText();
        if (s.size() > kMaxChars) {
            // setPlainText emits textChanged again, but the second pass finds the text at the
            // limit and stops; the cursor is moved to the end because replacing the text resets
            // it.
            m_pEdit->setPlainText(s.left(kMaxChars));
            m_pEdit->moveCursor(QTextCursor::End);
        }
    });
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

QString CDlgNotes::GetText() const
{
    return m_pEdit->toPlainText().left(kMaxChars);
}

// ---- Password ----

CPswDlg::CPswDlg(const QString& strFileName, Verifier verify, QWidget* pParent)
    : QDialog(pParent)
    , m_verify(std::move(verify))
{
    Build(strFileName);
}

CPswDlg::CPswDlg(const QString& strFileName, std::function<bool(const QString&)> verify, QWidget* pParent)
    : QDialog(pParent)
    , m_verify([verify = std::move(verify)](const QString& s) {
        // A true answer maps to Match; false or an empty function maps to NoMatch, so a yes-or-no
        // verifier never yields NoProvider.
        return verify && verify(s) ? KetPswResult::Match : KetPswResult::NoMatch;
    })
{
    Build(strFileName);
}

void CPswDlg::Build(const QString& strFileName)
{
    setWindowTitle(QStringLiteral("Password"));
    auto* pLayout = new QVBoxLayout(this);
    // The prompt's "&E" is the edit's mnemonic: with the edit as its buddy the
    // label underlines the letter instead of showing the ampersand.
    m_pPrompt = new QLabel(QStringLiteral("&Enter password for file"), this);
    pLayout->addWidget(m_pPrompt);
    m_pFile = new QLabel(strFileName + QLatin1Char(':'), this);
    pLayout->addWidget(m_pFile);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setEchoMode(QLineEdit::Password);
    m_pPrompt->setBuddy(m_pEdit);
    pLayout->addWidget(m_pEdit);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the overridden accept, which verifies before closing; Cancel closes at once.
    connect(pButtons, &QDialogButtonBox::accepted, this, &CPswDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
    // The filter sees events for the whole application, not only this dialog; the destructor
    // removes it.
    qApp->installEventFilter(this);
}

bool CPswDlg::IsOwn(QObject* pObject) const
{
    // Walks up the parent chain: the dialog, any descendant of it, or the dialog's native window
    // counts as its own.
    for (QObject* p = pObject; p != nullptr; p = p->parent()) {
        if (p == this || p == static_cast<QObject*>(windowHandle()))
            return true;
    }
    return false;
}

void CPswDlg::showEvent(QShowEvent* pEvent)
{
    QDialog::showEvent(pEvent);
    // Only the first show schedules the drop; once m_bTakesInput is true, later shows pass input
    // through.
    if (m_bTakesInput)
        return;
    // The box is on its way to the screen; what the window system holds by the
    // time the event loop turns was typed before it showed.
    QMetaObject::invokeMethod(this, &CPswDlg::DropEarlierInput, Qt::QueuedConnection);
}

void CPswDlg::DropEarlierInput()
{
    // Key presses already queued for the dialog or its edit are removed first. The drain then
    // takes in what the window system still holds, with m_bFlushing set so that eventFilter
    // swallows it whatever its target.
    QCoreApplication::removePostedEvents(this, QEvent::KeyPress);
    QCoreApplication::removePostedEvents(m_pEdit, QEvent::KeyPress);
    m_bFlushing = true;
    CZaiInputDrain::TakeIn(thread());
    m_bFlushing = false;
    // From here on eventFilter lets every event through to QDialog's handling.
    m_bTakesInput = true;
}

bool CPswDlg::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // While the earlier input is taken in, all of it goes, wherever it was
    // meant; before that, whatever reaches the box.
    if (!m_bTakesInput && CZaiElemRules::IsPersonInput(pEvent->type()) && (m_bFlushing || IsOwn(pWatched))) {
        // Accepted, the override keeps a shortcut key from acting too.
        if (pEvent->type() == QEvent::ShortcutOverride)
            pEvent->accept();
        // Returning true stops the event before it reaches its target.
        return true;
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

CPswDlg::~CPswDlg()
{
    qApp->removeEventFilter(this);
    // Overwrites each character of the accepted password with zero.
    m_strPassword.fill(QChar(u'\0'));
    if (m_pEdit) {
        // The edit is first set to a same-length string of zeros and only then cleared.
        QString s = m_pEdit->text();
        s.fill(QChar(u'\0'));
        m_pEdit->setText(s);
        m_pEdit->clear();
    }
}

void CPswDlg::accept()
{
    // Only the first kMaxChars (127) characters are checked and kept; a longer entry is cut, not
    // refused.
    QString strTyped = m_pEdit->text().left(kMaxChars);
    // With no verifier every entry fails as NoMatch.
    const KetPswResult result = m_verify ? m_verify(strTyped) : KetPswResult::NoMatch;
    if (result == KetPswResult::Match) {
        m_strPassword = strTyped;
        strTyped.fill(QChar(u'\0'));
        QDialog::accept();
        return;
    }
    strTyped.fill(QChar(u'\0'));
    // NoProvider gets its own message; any other failure asks the operator to re-enter. The dialog
    // stays open with the text selected for retyping.
    platform::prompt().Show(QString::fromLatin1(result == KetPswResult::NoProvider ? MSG_KET_PSW_NO_PROVIDER
                                                                                   : MSG_KET_PSW_FAILED),
        platform::Icon::Stop);
    m_pEdit->setFocus();
    m_pEdit->selectAll();
}

// ---- Code list ----

CKetPickCode::CKetPickCode(const QFont& font, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Codes"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setFont(font);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({ QStringLiteral("Value"), QStringLiteral("Description") });
    const QFontMetrics fm(font);
    // Column 0 fits its header text plus 20 pixels; column 1 fits about 40 average characters of
    // the list's font.
    m_pList->setColumnWidth(0, fm.horizontalAdvance(QStringLiteral("Value")) + 20);
    m_pList->setColumnWidth(1, 40 * fm.averageCharWidth());
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CKetPickCode::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    pLayout->addWidget(pButtons);
}

void CKetPickCode::AddRow(int nValue, const QString& strLabel)
{
    auto* pItem = new QTreeWidgetItem(m_pList, { QString::number(nValue), strLabel });
    // The value is kept as item data, so accept reads the number back without parsing the shown
    // text.
    pItem->setData(0, Qt::UserRole, nValue);
    // The first row becomes current without being selected (NoUpdate), so OK with no click selects
    // nothing and the dialog stays open.
    if (m_pList->topLevelItemCount() == 1)
        m_pList->setCurrentItem(pItem, 0, QItemSelectionModel::NoUpdate);
}

void CKetPickCode::accept()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    // With no selection OK does nothing: the dialog stays open and m_nChoice keeps its value.
    if (selected.isEmpty())
        return;
    m_nChoice = selected.first()->data(0, Qt::UserRole).toInt();
    QDialog::accept();
}

// ---- Interview list ----

namespace {

// Rows compare by the column's own kind: numbers as numbers.
class CIntItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Column 1 compares text; column 0 reads the index stored at UserRole and column 2 the status
    // at UserRole+2, both set by AddRow. Compared as text, "10" would come before "9"; compared as
    // numbers, 9 comes first.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == 1)
            return text(1) < other.text(1); // UTF-16 code units
        const int role = Qt::UserRole + c;
        return data(0, role).toULongLong() < other.data(0, role).toULongLong();
    }
};

} // namespace

CKetPickInt::CKetPickInt(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Interviews"));
    auto* pLayout = new QVBoxLayout(this);
    m_pList = new QTreeWidget(this);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels(
        { QStringLiteral("Index"), QStringLiteral("Identifier(s)"), QStringLiteral("Status") });
    m_pList->setColumnWidth(0, 70);
    m_pList->setColumnWidth(1, 200);
    // Clicking a header sorts ascending by that column through SortBy; sorting is not enabled on
    // the widget, so rows stay in the order they were added until a click.
    m_pList->header()->setSectionsClickable(true);
    connect(m_pList->header(), &QHeaderView::sectionClicked, this, &CKetPickInt::SortBy);
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CKetPickInt::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    pLayout->addWidget(pButtons);
}

QString CKetPickInt::StatusText(UINT nStatus)
{
    // Bit 0x8000 overrides the rest, so 0x8002 shows Deleted. Otherwise only the exact values 1,
    // 2, 4 and 8 have a text, and a combination such as 3 shows blank.
    if (nStatus & 0x8000)
        return QStringLiteral("Deleted");
    switch (nStatus) {
    case 1:
        return QStringLiteral("Partially entered");
    case 2:
        return QStringLiteral("Fully entered");
    case 4:
        return QStringLiteral("Partially verified");
    case 8:
        return QStringLiteral("Fully verified");
    default:
        return QString();
    }
}

void CKetPickInt::AddRow(UINT nIndex, const QString& strSubject, UINT nStatus)
{
    // The shown index is 1-based, while UserRole holds the 0-based index that accept returns as
    // the choice.
    auto* pItem = new CIntItem(m_pList, { QString::number(nIndex + 1), strSubject, StatusText(nStatus) });
    pItem->setData(0, Qt::UserRole, nIndex);
    pItem->setData(0, Qt::UserRole + 2, nStatus);
}

void CKetPickInt::SortBy(int nColumn)
{
    m_pList->sortItems(nColumn, Qt::AscendingOrder);
}

void CKetPickInt::accept()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    // With no selection the dialog stays open and the choice keeps its value, -1 before any OK.
    if (selected.isEmpty())
        return;
    m_nChoice = selected.first()->data(0, Qt::UserRole).toInt();
    QDialog::accept();
}

// ---- Password tools ----

CKetControlScan::CKetControlScan(std::function<Info(const QString&)> reader)
    : m_reader(reader ? std::move(reader) : &CKetControlScan::ReadControlFile)
{
}

CKetControlScan::Info CKetControlScan::ReadControlFile(const QString& strPath)
{
    // Opening reads the header, the tail and the trailer with its dictionary
    // properties (the version and its password entry), each block bounds-checked
    // against the file; rows and variables stay on disk. Nothing is shown for a
    // file that is not a control file.
    Info info;
    // For this scope any prompt raised while opening goes to the scripted prompt, so scanning a
    // folder of files shows no message boxes.
    platform::ScriptedPrompt silent;
    platform::ScopedPrompt scoped(&silent);
    CZecDoc doc;
    // A file that fails to open returns the default Info with bControl false.
    if (!doc.OnOpenDocument(strPath))
        return info;
    info.bControl = true;
    info.bReadProtected = doc.GetDict().IsEncUsingPassword();
    info.version = doc.GetDict().GetVersion();
    doc.DeleteContents();
    return info;
}

CKetControlScan::Info CKetControlScan::Get(const QString& strPath)
{
    const QFileInfo fi(strPath);
    const QDateTime modified = fi.lastModified();
    const qint64 size = fi.size();
    const auto it = m_cache.constFind(strPath);
    // A cached entry is used only while its size and modification time both still match. A touched
    // or resized file is read again and its entry replaced; m_nReads counts only those real reads.
    if (it != m_cache.constEnd() && it->modified == modified && it->size == size)
        return it->info;
    ++m_nReads;
    Entry entry { modified, size, m_reader(strPath) };
    m_cache.insert(strPath, entry);
    return entry.info;
}

ZaiAssignSource KetAssignSource(CKetControlScan& scan)
{
    ZaiAssignSource source;
    // The lambda holds scan by reference, so the scan must outlive the returned source. A file
    // offers its version only when it opens as a control file and is read-protected; otherwise the
    // list is empty.
    source.studyVersions = [&scan](const QString& strPath) {
        std::vector<tagQVERSION> versions;
        const CKetControlScan::Info info = scan.Get(strPath);
        if (info.bControl && info.bReadProtected)
            versions.push_back(info.version);
        return versions;
    };
    source.storedMatches = [](const QString& strPath, const tagQVERSION& version) {
        // A version counts as stored when PasswordKeys finds a non-empty entry for the path under
        // the version's bytes.
        return !PasswordKeys::Find(strPath, version.ToByteArray()).isEmpty();
    };
    return source;
}

void RunPasswordTool(bool bRemove, const QString& strFolder, QWidget* pParent)
{
    CKetControlScan scan;
    CZaiAssignDlg picker(bRemove, KetAssignSource(scan), QStringLiteral("Vek DE Control Files (*.KET *.ket)"),
        strFolder, pParent);
    // Cancel or an empty selection ends the tool; otherwise only the first selected file is used.
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return;
    const QString strPath = picker.selectedFiles().constFirst();
    const QString strName = QFileInfo(strPath).fileName();
    // Removal asks for confirmation first, and any answer but Yes ends the tool.
    if (bRemove
        && platform::prompt().Ask(
               QStringLiteral("Are you sure you want to delete password information for '%1'?").arg(strName),
               platform::Buttons::YesNo, platform::Icon::Question)
            != platform::Button::Yes)
        return;

    CZecDoc doc;
    if (!doc.OnOpenDocument(strPath))
        return;
    // The version and the password entry are copied out before DeleteContents, so the verifier can
    // still use them after the document is emptied.
    std::vector<ZaiStudyPassword> entries { { doc.GetDict().GetVersion(), doc.GetDict().m_Password } };
    doc.DeleteContents();
    CPswDlg dlg(
        strName,
        [&entries](const QString& s) {
            int nMatched = -1;
            // Match and NoProvider carry over; every other result becomes NoMatch.
            switch (CZaiReadPassword::Verify(s, entries, nMatched)) {
            case ZaiVerifyResult::Match:
                return KetPswResult::Match;
            case ZaiVerifyResult::NoProvider:
                return KetPswResult::NoProvider;
            default:
                return KetPswResult::NoMatch;
            }
        },
        pParent);
    // Cancel ends the tool with nothing changed.
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (bRemove) {
        // Remove is called only when the file has stored keys, so a file without any reports
        // failure.
        const bool bOk = PasswordKeys::HasAny(strPath) && PasswordKeys::Remove(strPath);
        platform::prompt().Show(bOk
                ? QStringLiteral("All passwords for file '%1' have been removed.").arg(strName)
                : QStringLiteral("Unable to remove password"),
            bOk ? platform::Icon::Information : platform::Icon::Stop);
        return;
    }
    QString strPassword = dlg.GetPassword();
    // An empty password skips Install and reports failure. The key is filed under the version's
    // bytes, the same key that storedMatches looks up.
    const bool bOk = !strPassword.isEmpty()
        && PasswordKeys::Install(strPath, entries.front().version.ToByteArray(), strPassword);
    // Zeroes this local copy's characters once Install has run.
    strPassword.fill(QChar(u'\0'));
    platform::prompt().Show(bOk ? QStringLiteral("Password has been installed for file '%1'.").arg(strName)
                                : QStringLiteral("Unable to install password"),
        bOk ? platform::Icon::Information : platform::Icon::Stop);
}
