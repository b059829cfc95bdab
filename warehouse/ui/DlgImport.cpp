// The import box: checks its fields, runs the list and the import on a worker thread and shows their outcome.
#include "warehouse/ui/DlgImport.h"

#include "platform/Prompt.h"
#include "warehouse/ControlFileKeys.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

CDlgImport::CDlgImport(const QString& strDataFolder, QWidget* pParent)
    : QDialog(pParent)
    , m_strDataFolder(strDataFolder)
{
    setWindowTitle(QStringLiteral("Import from Web Service"));
    // Settings are loaded before the fields are built, so the URL and user fields start from them;
    // the password field always starts empty.
    m_process.LoadSettings();
    // The process reads m_bCancel through this pointer while it runs on the worker thread; reject
    // and the destructor set it to ask for a stop.
    m_process.SetCancelFlag(&m_bCancel);

    auto* pLayout = new QVBoxLayout(this);
    auto* pForm = new QFormLayout;
    m_pUrl = new QLineEdit(m_process.GetUrl(), this);
    m_pUser = new QLineEdit(m_process.GetDbUser(), this);
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    pForm->addRow(QStringLiteral("Vek-Web Data Service URL:"), m_pUrl);
    pForm->addRow(QStringLiteral("User:"), m_pUser);
    pForm->addRow(QStringLiteral("Password:"), m_pPassword);
    pLayout->addLayout(pForm);
    pLayout->addWidget(new QLabel(QStringLiteral("Surveys:"), this));
    m_pSurveys = new QListWidget(this);
    pLayout->addWidget(m_pSurveys);
    m_pAll = new QRadioButton(QStringLiteral("Get all interviews"), this);
    m_pSince = new QRadioButton(QStringLiteral("Get only those run since"), this);
    m_pAll->setChecked(true);
    m_pDate = new QDateEdit(QDate::currentDate(), this);
    // The date cannot be set later than the day the box was opened.
    m_pDate->setDateRange(QDate(2011, 8, 1), QDate::currentDate());
    m_pDate->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_pDate->setCalendarPopup(true);
    auto* pSinceRow = new QHBoxLayout;
    pSinceRow->addWidget(m_pSince);
    pSinceRow->addWidget(m_pDate);
    pLayout->addWidget(m_pAll);
    pLayout->addLayout(pSinceRow);
    m_pProgress = new QProgressBar(this);
    // The 0..10 range holds until the worker reports a range of its own through the progress
    // callback.
    m_pProgress->setRange(0, 10);
    m_pProgress->setValue(0);
    pLayout->addWidget(m_pProgress);
    auto* pButtons = new QHBoxLayout;
    m_pList = new QPushButton(QStringLiteral("&List surveys"), this);
    m_pImport = new QPushButton(QStringLiteral("&Import"), this);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    pButtons->addWidget(m_pList);
    pButtons->addStretch();
    pButtons->addWidget(m_pImport);
    pButtons->addWidget(m_pCancel);
    pLayout->addLayout(pButtons);

    connect(m_pList, &QPushButton::clicked, this, &CDlgImport::OnListSurveys);
    connect(m_pImport, &QPushButton::clicked, this, &CDlgImport::OnImport);
    connect(m_pCancel, &QPushButton::clicked, this, &CDlgImport::reject);
    // A double-click makes the item current and then starts the import, taking the same checks as
    // the Import button.
    connect(m_pSurveys, &QListWidget::itemDoubleClicked, this, &CDlgImport::OnImport);
    // The callback is called on the worker thread, so each update is queued to the GUI thread.
    // bRange sets the maximum; otherwise the value is capped at it, so a value of 12 on a 0..10
    // bar shows 10.
    m_process.SetProgress([this](int nValue, bool bRange) {
        QMetaObject::invokeMethod(
            this,
            [this, nValue, bRange] {
                if (bRange)
                    m_pProgress->setRange(0, nValue);
                else
                    m_pProgress->setValue(std::min(nValue, m_pProgress->maximum()));
            },
            Qt::QueuedConnection);
    });
}

CDlgImport::~CDlgImport()
{
    // The box cannot close while a worker runs; this only guards a forced end.
    m_bCancel = true;
    // A worker that is still running is waited for before its thread object is deleted; only then
    // is the password field wiped.
    if (m_pThread) {
        m_pThread->wait();
        delete m_pThread;
    }
    QString typed = m_pPassword->text();
    m_pPassword->clear();
    WipeText(typed);
}

bool CDlgImport::FieldsFilled()
{
    // Fields are checked in the order URL, user, password, and the first empty one gets the
    // warning and focus. A password of only spaces counts as empty here, though TakeFields passes
    // it untrimmed.
    for (QLineEdit* pField : { m_pUrl, m_pUser, m_pPassword }) {
        if (pField->text().trimmed().isEmpty()) {
            platform::prompt().Show(WebString(IDS_WEB_REQUIRED), platform::Icon::Warning);
            pField->setFocus();
            return false;
        }
    }
    return true;
}

void CDlgImport::TakeFields()
{
    // The URL and user are passed trimmed; the password is passed as typed, then the local copy is
    // wiped.
    m_process.SetUrl(m_pUrl->text().trimmed());
    m_process.SetDbUser(m_pUser->text().trimmed());
    QString typed = m_pPassword->text();
    m_process.SetDbPassword(typed);
    WipeText(typed);
}

void CDlgImport::SetWorking(bool bWorking)
{
    // SetWorking(false) also turns CancelRequested back into Idle, so callers must read the cancel
    // state before calling it.
    m_state = bWorking ? State::Working : State::Idle;
    // Cancel is left out of this list and stays enabled while a worker runs, so reject can still
    // ask the worker to stop.
    for (QWidget* p : std::initializer_list<QWidget*> {
             m_pUrl, m_pUser, m_pPassword, m_pSurveys, m_pAll, m_pSince, m_pDate, m_pList, m_pImport })
        p->setEnabled(!bWorking);
}

void CDlgImport::Start(std::function<void()> work)
{
    // The flag is cleared before each worker so that a cancel from an earlier run cannot stop the
    // new one.
    m_bCancel = false;
    SetWorking(true);
    m_pThread = QThread::create(std::move(work));
    m_pThread->start();
}

void CDlgImport::OnListSurveys()
{
    // Both commands do nothing unless the box is idle, so at most one worker exists and m_pThread
    // never holds two.
    if (m_state != State::Idle || !FieldsFilled())
        return;
    TakeFields();
    Start([this] {
        QStringList surveys;
        const bool ok = m_process.GetList(surveys);
        // The survey list is captured by value into a call queued to the GUI thread, since the
        // local copy ends when the worker function returns.
        QMetaObject::invokeMethod(
            this, [this, ok, surveys] { ListDone(ok, surveys); }, Qt::QueuedConnection);
    });
}

void CDlgImport::ListDone(bool ok, const QStringList& surveys)
{
    // The queued call can arrive while the thread is still returning from its function, so it is
    // waited for before it is deleted.
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    // The cancel state is read here because SetWorking(false) resets it.
    const bool bCancelled = m_state == State::CancelRequested;
    SetWorking(false);
    // The survey list is replaced only on success; after a failure the old list stays and the
    // error text is shown.
    if (ok) {
        m_pSurveys->clear();
        m_pSurveys->addItems(surveys);
    } else {
        platform::prompt().Show(m_process.GetErrorText(), platform::Icon::Stop);
    }
    emit workerFinished();
    // A cancel asked for during the run closes the box only after the result has been shown.
    if (bCancelled)
        QDialog::reject();
}

void CDlgImport::OnImport()
{
    if (m_state != State::Idle || !FieldsFilled())
        return;
    // An item must be current; the import uses that item's text as the survey name.
    if (!m_pSurveys->currentItem()) {
        platform::prompt().Show(WebString(IDS_WEB_SELECT_SURVEY), platform::Icon::Warning);
        return;
    }
    TakeFields();
    const QString strSurvey = m_pSurveys->currentItem()->text();
    std::optional<QDate> since;
    if (m_pSince->isChecked())
        since = m_pDate->date();
    // The bar goes back to 0..10 before each import, so a previous run's range does not carry
    // over.
    m_pProgress->setRange(0, 10);
    m_pProgress->setValue(0);
    Start([this, strSurvey, since] {
        QString strShipment;
        const CTransferProcess::Outcome outcome
            = m_process.Import(strSurvey, since, m_strDataFolder, strShipment);
        QMetaObject::invokeMethod(
            this, [this, outcome, strShipment] { ImportDone(outcome, strShipment); }, Qt::QueuedConnection);
    });
}

void CDlgImport::ImportDone(CTransferProcess::Outcome outcome, const QString& strShipment)
{
    m_pThread->wait();
    delete m_pThread;
    m_pThread = nullptr;
    const bool bCancelled = m_state == State::CancelRequested;
    SetWorking(false);
    // On success the shipment is kept and the settings are saved, then the box is accepted. This
    // happens even if a cancel was asked for while the import ran.
    if (outcome == CTransferProcess::Outcome::Done) {
        m_strShipment = strShipment;
        m_process.SaveSettings();
        emit workerFinished();
        QDialog::accept();
        return;
    }
    // An outcome of NoneSince is shown as information; every other failure is shown with the stop
    // icon, and the bar returns to 0.
    platform::prompt().Show(m_process.GetErrorText(),
        outcome == CTransferProcess::Outcome::NoneSince ? platform::Icon::Information : platform::Icon::Stop);
    m_pProgress->setValue(0);
    emit workerFinished();
    if (bCancelled)
        QDialog::reject();
}

void CDlgImport::reject()
{
    // The first Cancel while a worker runs asks it to stop; the box closes when it reports.
    if (m_state == State::Working) {
        // The first Cancel while a worker runs only marks the request and sets the flag. Further
        // Cancels are ignored until the worker reports, and once the box is idle, Cancel closes it
        // at once.
        m_state = State::CancelRequested;
        m_bCancel = true;
        return;
    }
    if (m_state == State::CancelRequested)
        return;
    QDialog::reject();
}
