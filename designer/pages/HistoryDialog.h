// CDlgHistory, the "Change History Annotation" dialog, and the annotation command that uses it.
#pragma once

#include <QDialog>

class CHistoryItems;
class CVekDoc;
class QLineEdit;
class QPlainTextEdit;

class CDlgHistory : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MAX_ANNOTATION = 1280;
    explicit CDlgHistory(QWidget* pParent = nullptr);
    // The record the dialog edits.
    void SetItems(CHistoryItems* pItems);
    void accept() override;

private:
    CHistoryItems* m_pItems = nullptr;
    QLineEdit* m_pTitle;
    QLineEdit* m_pUser;
    QPlainTextEdit* m_pAnnotation;
};

// Tools > Change History: a new annotation edited in the dialog and, on OK,
// appended to the document's change history.
void OnAnnotate(CVekDoc& doc, QWidget* pParent);
