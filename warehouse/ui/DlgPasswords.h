// The password boxes of the warehouse manager: a new password with its confirmation, one password, a
// version's read password and its modify password with the corrections-log name.
#pragma once

#include "common/IntPassword.h"

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;

// Every box takes 7 to 127 characters (19019) and wipes its fields when it closes;
// a refused entry shows its message and keeps the box open with the cursor in the
// field at fault. The box opens with the cursor in its first field, and Tab goes
// through the fields before the buttons, so a password typed at once is not lost.
// The accepted text is handed over once through TakePassword, which leaves none
// behind in the box.
class CDlgPasswordBase : public QDialog
{
    Q_OBJECT

public:
    ~CDlgPasswordBase() override;
    QString TakePassword();

protected:
    explicit CDlgPasswordBase(QWidget* pParent);
    QLineEdit* AddPasswordField(const QString& strLabel);
    // A field of any kind, in tab order after the fields before it.
    void AddField(const QString& strLabel, QLineEdit* pField);
    // Shows the message of a refusal (nothing for 0) and puts the cursor back in
    // pField with its text selected, so the next keys replace it; true when there
    // was none.
    bool Accepts(UINT nMessage, QLineEdit* pField);
    void Keep(QLineEdit* pField);
    void done(int r) override;

    QString m_strPassword;

private:
    QDialogButtonBox* m_pButtons;
    QList<QLineEdit*> m_fields; // the password fields, wiped on closing
    QList<QLineEdit*> m_order; // every field, in tab order
};

// Dialog 378 "Password for Backup File": the password and its confirmation.
class CDlgEnterPsw : public CDlgPasswordBase
{
    Q_OBJECT

public:
    explicit CDlgEnterPsw(QWidget* pParent = nullptr);
    QLineEdit* Field() const { return m_pPassword; }
    QLineEdit* ConfirmField() const { return m_pConfirm; }
    void accept() override;

private:
    QLineEdit* m_pPassword;
    QLineEdit* m_pConfirm;
};

// Dialog 379 "Password": one password.
class CDlgCheckPsw : public CDlgPasswordBase
{
    Q_OBJECT

public:
    explicit CDlgCheckPsw(QWidget* pParent = nullptr);
    QLineEdit* Field() const { return m_pPassword; }
    void accept() override;

private:
    QLineEdit* m_pPassword;
};

// Dialog 186 "Read Authorization": the read password of a version, checked against its read word.
class CDlgReadPsw : public CDlgPasswordBase
{
    Q_OBJECT

public:
    CDlgReadPsw(const CIntPassword& entry, const QString& strFileName, const QString& strVersionName,
        QWidget* pParent = nullptr);
    QLineEdit* Field() const { return m_pPassword; }
    void accept() override;

private:
    CIntPassword m_entry;
    QLineEdit* m_pPassword;
};

// Dialog 187 "Data Update Authorization": the modify password of a version, checked
// against its update word, and the name the corrections log records.
class CDlgModifyPsw : public CDlgPasswordBase
{
    Q_OBJECT

public:
    CDlgModifyPsw(const CIntPassword& entry, const QString& strUserName, const QString& strVersionName,
        bool bNameRequired, QWidget* pParent = nullptr);
    QLineEdit* NameField() const { return m_pName; }
    QLineEdit* Field() const { return m_pPassword; }
    QString GetUserName() const { return m_strUserName; }
    void accept() override;

private:
    CIntPassword m_entry;
    bool m_bNameRequired;
    QLineEdit* m_pName;
    QLineEdit* m_pPassword;
    QString m_strUserName;
};
