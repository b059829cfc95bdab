// CResultsDlg, the "Response Values" list of a preview: the values given so far, sorting by any column,
// finding a variable or question, and the log buttons.
#pragma once

#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QDialog>
#include <QGroupBox>
#include <QString>

#include <optional>
#include <vector>

class CVekVersDict;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// One row of the list, with what its columns sort by.
struct CResultsRow
{
    enum Column { VARIABLE, QUESTION, LABEL, CODE, DISPLAY, MINIMUM, MAXIMUM, COLUMN_COUNT };

    UINT nVar = 0;
    QString strColumn[COLUMN_COUNT];
    bool bSet = false;
    bool bCode = false; // the CODE column shows lCode
    LONG lCode = 0;
    double dMin = 0;
    double dMax = 0;
};

// The find group box: takes the trimmed text and the Variable/Question choice,
// and posts 1254 to the dialog when there is something to find.
class CResultsFindBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit CResultsFindBox(QWidget* pParent);
    QLineEdit* Edit() const { return m_pEdit; }
    QRadioButton* VariableButton() const { return m_pVariable; }
    QRadioButton* QuestionButton() const { return m_pQuestion; }
    QPushButton* FindNextButton() const { return m_pFindNext; }
    // "&Find Next", Enter in the box and F3.
    void OnFindNext();

signals:
    void FindText(const QString& strText, bool bVariable);

protected:
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    QLineEdit* m_pEdit = nullptr;
    QRadioButton* m_pVariable = nullptr;
    QRadioButton* m_pQuestion = nullptr;
    QPushButton* m_pFindNext = nullptr;
};

class CResultsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 2003;
    static constexpr int WM_FIND_TEXT = 1254;

    // dict: the interview's dictionary, bound to its values. font: the control
    // file's response font (none: the dialog's own). bLog: the log is open.
    CResultsDlg(CVekVersDict& dict, UINT nCharSet, const std::optional<CRichFontInfo>& font, bool bLog,
        QWidget* pParent = nullptr);

    // The rows, in dictionary order; pSelected receives the row shown at start
    // (the last one that is neither a part of a combined variable nor always listed).
    static std::vector<CResultsRow> BuildRows(CVekVersDict& dict, UINT nCharSet, int* pSelected = nullptr);
    // <0, 0, >0 as a sorts before, with, after b in column nColumn, the
    // process-wide direction applied.
    static int CompareItems(const CResultsRow& a, const CResultsRow& b, int nColumn);
    // The process-wide direction of the sort: true is descending.
    static bool& Descending();

    // A click on a column heading.
    void OnColumnClick(int nColumn);
    // Looks for strText (ignoring case) from the remembered start row, wrapping once.
    void OnFindText(const QString& strText, bool bVariable);

    QTreeWidget* List() const { return m_pList; }
    CResultsFindBox* FindBox() const { return m_pFind; }
    QPushButton* UpdateLogButton() const { return m_pUpdateLog; }
    QPushButton* UpdateLogNotesButton() const { return m_pUpdateLogNotes; }
    // The variable of the row shown at position n.
    UINT RowVariable(int n) const;
    int CurrentRow() const;

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void showEvent(QShowEvent* pEvent) override;

private:
    void Fill();
    void SelectRow(int nRow);
    void OnUpdateLog();
    void OnUpdateLogWithNotes();
    void FitFont();

    std::vector<CResultsRow> m_Rows; // in the order shown
    QTreeWidget* m_pList = nullptr;
    CResultsFindBox* m_pFind = nullptr;
    QPushButton* m_pUpdateLog = nullptr;
    QPushButton* m_pUpdateLogNotes = nullptr;
    std::optional<CRichFontInfo> m_font;
    int m_nLastColumn = -1;
    int m_nFindStart = 0;
    int m_nSelected = -1;
    bool m_bFontFitted = false;
};
