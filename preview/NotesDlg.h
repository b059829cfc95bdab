// CNotesDlg, the "Testing Notes" box whose text goes into the preview log with the next line.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

class CNotesDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 2015;
    explicit CNotesDlg(QWidget* pParent = nullptr);

    QString GetNotes() const;
    void SetNotes(const QString& strNotes);
    QPlainTextEdit* Edit() const { return m_pEdit; }

private:
    QPlainTextEdit* m_pEdit = nullptr;
};
