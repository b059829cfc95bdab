// The Questionnaire Versions dialog (CDlgVersions), the equivalence questions of a reconciliation
// (CDlgEquiv1, CDlgEquiv2) and the reconciliation questions answered with them (CHuxReconQuestions).
#pragma once

#include "warehouse/Reconcile.h"
#include "warehouse/Versions.h"

#include <QDialog>

#include <memory>

class CVekVar;
class CWhDoc;
class QPushButton;
class QTreeWidget;

// "Do these two variables have the same meaning?": names, labels and questions of both.
class CDlgEquiv1 : public QDialog
{
    Q_OBJECT
public:
    CDlgEquiv1(const CVekVar& ver, const CVekVar& std, QWidget* pParent = nullptr);
    // Yes / No buttons; Cancel is the dialog's reject.
    QPushButton* YesButton() const { return m_pYes; }
    QPushButton* NoButton() const { return m_pNo; }
    IReconQuestions::Answer GetAnswer() const { return m_answer; }

protected:
    void Build(const QString& strTitle, const QString& strQuestion, const CVekVar& ver, const CVekVar& std,
        bool bCodes);

    CDlgEquiv1(QWidget* pParent);
    QPushButton* m_pYes = nullptr;
    QPushButton* m_pNo = nullptr;
    IReconQuestions::Answer m_answer = IReconQuestions::Answer::Cancel;
};

// "Equivalent?": the same with both code lists.
class CDlgEquiv2 : public CDlgEquiv1
{
    Q_OBJECT
public:
    CDlgEquiv2(const CVekVar& ver, const CVekVar& std, QWidget* pParent = nullptr);
};

// The questions of a reconciliation, as message boxes and the two dialogs.
class CHuxReconQuestions : public IReconQuestions
{
public:
    void Inform(const QString& strText) override;
    void Error(const QString& strText) override;
    bool AskDiscard(const QString& strText) override;
    Answer AskEquivalent(const CVekVar& ver, const CVekVar& std) override;
    Answer AskSameMeaning(const CVekVar& ver, const CVekVar& std) override;
};

// The session's reconciliation services, answered with the dialogs above.
CWhReconciliation& HuxReconciliation();

// Dialog 144 "Questionnaire Versions".
class CDlgVersions : public QDialog
{
    Q_OBJECT
public:
    CDlgVersions(CWhDoc* pDoc, QWidget* pParent = nullptr);

    QTreeWidget* GetList() const { return m_pList; }
    CVersionsList& GetRows() { return m_rows; }
    void OnStandard();
    void OnDelete();
    void OnUndoReconcile();
    void OnDetails();
    void accept() override;

private:
    void Refresh();
    void UpdateButtons();
    int CurrentRow() const;
    // Details apply to the row, and no standard chosen here waits for OK.
    bool CanShowDetails(int nRow) const;

    CWhDoc* m_pDoc;
    CVersionsList m_rows;
    QTreeWidget* m_pList;
    QPushButton* m_pStandard;
    QPushButton* m_pDelete;
    QPushButton* m_pUndo;
    QPushButton* m_pDetails;
    QPushButton* m_pCancel;
};
