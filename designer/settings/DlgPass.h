// The study password dialogs of the Security page: add (378), modify (379) and delete (380) the read or the
// modify password of the options record.
#pragma once

#include "designer/settings/PassRules.h"

#include <QDialog>
#include <QList>

class COptsItems;
class QLineEdit;

// Masked fields of at most 128 characters (so that one too many can be typed
// and refused); every field is cleared when the dialog closes, however it closes.
class CDlgPassBase : public QDialog
{
    Q_OBJECT

public:
    void SetItems(COptsItems* pItems, bool bRead)
    {
        m_pItems = pItems;
        m_bRead = bRead;
    }
    QLineEdit* Field(int n) const { return m_fields.value(n); }
    void done(int r) override;

protected:
    CDlgPassBase(QWidget* pParent, const QString& strTitle);
    QLineEdit* AddField(const QString& strLabel);
    // Shows the result's message; the focus goes back to its field when the dialog stays.
    void Finish(const CPassResult& result);
    // The text of field n, taken out of the field.
    QString Take(int n);
    void keyPressEvent(QKeyEvent* pEvent) override;

    COptsItems* m_pItems = nullptr;
    bool m_bRead = true;

private:
    QList<QLineEdit*> m_fields;
};

class CDlgPassAdd : public CDlgPassBase
{
    Q_OBJECT

public:
    explicit CDlgPassAdd(QWidget* pParent = nullptr);
    void accept() override;
};

class CDlgPassModify : public CDlgPassBase
{
    Q_OBJECT

public:
    explicit CDlgPassModify(QWidget* pParent = nullptr);
    void accept() override;
};

class CDlgPassDel : public CDlgPassBase
{
    Q_OBJECT

public:
    explicit CDlgPassDel(QWidget* pParent = nullptr);
    void accept() override;
};
