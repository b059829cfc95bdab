// CDlgImport, the Import from Web Service box: address, database user and password, the survey list, the
// interval and the progress of the worker that lists or imports.
#pragma once

#include "warehouse/TransferProcess.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>

class QDateEdit;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

class CDlgImport : public QDialog
{
    Q_OBJECT

public:
    enum class State { Idle, Working, CancelRequested };

    // Values come from the profile; the new shipment goes to strDataFolder.
    CDlgImport(const QString& strDataFolder, QWidget* pParent = nullptr);
    ~CDlgImport() override;

    CTransferProcess& Process() { return m_process; }
    State GetState() const { return m_state; }
    // After OK: the saved shipment.
    const QString& GetShipmentPath() const { return m_strShipment; }

    QLineEdit* UrlField() const { return m_pUrl; }
    QLineEdit* UserField() const { return m_pUser; }
    QLineEdit* PasswordField() const { return m_pPassword; }
    QListWidget* SurveyList() const { return m_pSurveys; }
    QRadioButton* SinceButton() const { return m_pSince; }
    QDateEdit* SinceDate() const { return m_pDate; }
    QPushButton* ListButton() const { return m_pList; }
    QPushButton* ImportButton() const { return m_pImport; }
    QProgressBar* Progress() const { return m_pProgress; }

public slots:
    void OnListSurveys();
    void OnImport();
    void reject() override;

signals:
    // A worker ended (the list filled or its error shown; an import's outcome handled).
    void workerFinished();

private:
    bool FieldsFilled();
    void TakeFields();
    void Start(std::function<void()> work);
    void SetWorking(bool bWorking);
    void ListDone(bool ok, const QStringList& surveys);
    void ImportDone(CTransferProcess::Outcome outcome, const QString& strShipment);

    QString m_strDataFolder;
    CTransferProcess m_process;
    State m_state = State::Idle;
    std::atomic<bool> m_bCancel { false };
    QThread* m_pThread = nullptr;
    QString m_strShipment;

    QLineEdit* m_pUrl;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
    QListWidget* m_pSurveys;
    QRadioButton* m_pAll;
    QRadioButton* m_pSince;
    QDateEdit* m_pDate;
    QPushButton* m_pList;
    QPushButton* m_pImport;
    QPushButton* m_pCancel;
    QProgressBar* m_pProgress;
};
