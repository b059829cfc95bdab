// The corrections-log dialogs (user name, reason, comments), the window side of the list commands'
// questions, and the one set of list commands a session of the program keeps.
#pragma once

#include "warehouse/IntCommands.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

// Dialog 192 "User Name for Data Corrections Log".
class CDlgAuditName : public QDialog
{
    Q_OBJECT
public:
    CDlgAuditName(const QString& strUser, bool bRequired, QWidget* pParent = nullptr);
    QString GetName() const;
    void accept() override;

private:
    QLineEdit* m_pName;
    bool m_bRequired;
};

// Dialog 196 "Data Corrections Log Update": the reason of a delete or undelete.
class CDlgAuditReason : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgAuditReason(QWidget* pParent = nullptr);
    QString GetReason() const;

private:
    QPlainTextEdit* m_pReason;
};

// Dialog 193: a comment for the corrections log.
class CDlgAuditComments : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgAuditComments(QWidget* pParent = nullptr);
    QString GetComments() const;

private:
    QPlainTextEdit* m_pComments;
};

// The list commands' questions asked with the dialogs above.
class CHuxCmdHost : public IIntCmdHost
{
public:
    bool AskModifyPassword(const QString& strVersionName, const CIntPassword& entry, bool bNameRequired,
        QString& strPassword, QString& strUser) override;
    bool AskUserName(bool bRequired, QString& strUser) override;
    bool AskReason(QString& strReason) override;
    bool AskComments(QString& strComments) override;
};

// The session's list commands (log user, modify passwords given).
CIntCommands& HuxCommands();

// Where a report is saved: the file dialog, or what a test installs. Arguments: the
// dialog's title, the default path, the filter; an empty result cancels.
using HuxSaveChooser = std::function<QString(const QString&, const QString&, const QString&)>;
HuxSaveChooser SetHuxSaveChooser(HuxSaveChooser chooser);
QString HuxChooseSaveFile(const QString& strTitle, const QString& strDefault, const QString& strFilter);
