// CDlgAddKey, the Prepare Control File box (the user's name and the control file's read password), and
// CDlgUserList, the names of the keys a control file holds.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class CControlFileKeys;
class QLineEdit;
class QListWidget;
class QPushButton;

class CDlgAddKey : public QDialog
{
    Q_OBJECT

public:
    // keys: the open control file, which checks the read password.
    CDlgAddKey(CControlFileKeys& keys, QWidget* pParent = nullptr);
    ~CDlgAddKey() override;

    QLineEdit* NameField() const { return m_pName; }
    QLineEdit* PasswordField() const { return m_pPassword; }
    QPushButton* DetailsButton() const { return m_pDetails; }
    QString GetUserName() const { return m_strUser; }
    void accept() override;
    void done(int r) override;

private:
    CControlFileKeys& m_keys;
    QLineEdit* m_pName;
    QLineEdit* m_pPassword;
    QPushButton* m_pDetails;
    QString m_strUser;
};

// Dialog 204 "Control File Details".
class CDlgUserList : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgUserList(const QStringList& users, QWidget* pParent = nullptr);
    QListWidget* List() const { return m_pList; }

private:
    QListWidget* m_pList;
};
