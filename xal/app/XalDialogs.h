// The xal program's windows: the open dialog, the read-password dialog and the interface that ties them to
// the utility's flow.
#pragma once

#include "xal/XalApp.h"
#include "xal/XalPassword.h"

#include <QDialog>
#include <QString>

class CVekVersDict;
class QLineEdit;

// The read-password dialog "Enter Read Password" for one version: what the
// version says of itself, and the password edit. OK stays open, with a message,
// until the password opens the version.
class CXalPassword : public QDialog
{
    Q_OBJECT
public:
    CXalPassword(UINT nVersion, const CVekVersDict& dict, QWidget* pParent = nullptr);
    ~CXalPassword() override;

    // Hands over the accepted password and forgets it.
    void TakePassword(QString& strPassword);

    void accept() override;

private:
    void Wipe();

    const CVekVersDict& m_dict;
    QLineEdit* m_pEdit = nullptr;
    QString m_strPassword;
};

// The program's dialogs behind the utility's flow.
class CXalWidgetUi : public IXalUi, public IXalPasswordProvider
{
public:
    QString ChooseDataFile() override;
    IXalPasswordProvider& Passwords() override { return *this; }
    bool GetReadPassword(UINT nVersion, const CVekVersDict& dict, QString& strPassword) override;
};
