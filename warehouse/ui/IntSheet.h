// The interview details sheet (CIntSheet with CIntPage and CValsPage), the value dialog CDlgVal and the
// Options dialog CDlgOpts.
#pragma once

#include "warehouse/IntEdit.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class CWhDoc;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QTreeWidget;

// The read-only details of one interview.
class CIntPage : public QWidget
{
    Q_OBJECT
public:
    CIntPage(const CIntDetails& details, QWidget* pParent = nullptr);
};

// The variables that have values; with an edit session, double click or Enter edits one.
class CValsPage : public QWidget
{
    Q_OBJECT
public:
    CValsPage(CWhDoc* pDoc, UINT nEntry, CIntEdit* pEdit, QWidget* pParent = nullptr);
    void Fill();
    QTreeWidget* GetList() const { return m_pList; }
    // Opens the value dialog on the current row; true when a change was accepted.
    bool EditCurrent();

signals:
    void ValueChanged();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    CWhDoc* m_pDoc;
    UINT m_nEntry;
    CIntEdit* m_pEdit;
    QTreeWidget* m_pList;
};

// Dialog 147 "Interview Details": read only, or editing the values through a session.
class CIntSheet : public QDialog
{
    Q_OBJECT
public:
    CIntSheet(CWhDoc* pDoc, UINT nEntry, CIntEdit* pEdit, bool bValuesFirst, QWidget* pParent = nullptr);
    CValsPage* GetValsPage() const { return m_pVals; }
    void Print(QPrinter& printer) const;
    // Escape and the close box cancel only while Cancel can: a corrected value
    // leaves by OK, with its log record, or not at all.
    void reject() override;

private:
    void FitColumns();

    CWhDoc* m_pDoc;
    UINT m_nEntry;
    CValsPage* m_pVals;
    QDialogButtonBox* m_pButtons;
};

// Dialog 181 "Current Value".
class CDlgVal : public QDialog
{
    Q_OBJECT
public:
    CDlgVal(CIntEdit& edit, UINT nVar, QWidget* pParent = nullptr);
    CValEdit& GetValEdit() { return m_val; }
    QLineEdit* CodeEdit() const { return m_pCode; }
    QLineEdit* DisplayEdit() const { return m_pDisplay; }
    QLineEdit* ReasonEdit() const { return m_pReason; }
    void accept() override;
    void reject() override;

private:
    void ShowValue();

    CValEdit m_val;
    QButtonGroup* m_pKinds;
    QLineEdit* m_pCode;
    QLineEdit* m_pDisplay;
    QLabel* m_pMin;
    QLabel* m_pMax;
    QCheckBox* m_pAltered;
    QLineEdit* m_pReason;
};

// Dialog 148: the warehouse's options.
class CDlgOpts : public QDialog
{
    Q_OBJECT
public:
    CDlgOpts(CWhDoc* pDoc, QWidget* pParent = nullptr);
    // Stores what changed; true when anything did (the font too: bFontChanged).
    bool Apply(bool& bFontChanged);

private:
    CWhDoc* m_pDoc;
    QSpinBox* m_pThreshold;
    QCheckBox* m_pRemoveUnused;
    QButtonGroup* m_pDups;
    QCheckBox* m_pUserName;
    QCheckBox* m_pReasonMod;
    QCheckBox* m_pReasonDel;
    QCheckBox* m_pAllowDiscard;
    QCheckBox* m_pAddCorrections;
    QString m_strFont;
    int m_nFontSize = 0;
};
