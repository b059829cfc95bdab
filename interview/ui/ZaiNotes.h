// CZaiNotes, the interviewer's comment box for the current item.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class QPlainTextEdit;

// A note of at most 255 characters; typing or pasting beyond that is cut
// back where the text went in. exec() gives QDialog::Accepted on OK.
class CZaiNotes : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23045;
    static constexpr int kMaxChars = 255;

    explicit CZaiNotes(const QString& strNote, QWidget* pParent = nullptr);

    // The control file's font; shrunk on showing as the probe's is.
    void SetNotesFont(const QFont& font);
    QString GetNote() const;
    QPlainTextEdit* Edit() const { return m_pEdit; }

    // strText with the characters beyond kMaxChars taken out just before
    // nCursor (where they were typed), or from the end when the cursor is
    // too near the start; nCursor follows.
    static QString Limit(const QString& strText, int& nCursor);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void OnTextChanged();

    QPlainTextEdit* m_pEdit = nullptr;
    QFont m_font;
    bool m_bLimiting = false;
};
