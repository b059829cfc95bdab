// CDlgReplace, the question put when an interview being added has the identifiers of one the warehouse holds.
#pragma once

#include "warehouse/WhHooks.h"

#include <QDialog>

class QLabel;
class QPushButton;

// Dialog 184: each interview's start time and status side by side, the one the
// warehouse holds first. No has the focus and is the answer Enter and Escape give,
// since Yes puts the copy being added over the one held.
class CDlgReplace : public QDialog
{
    Q_OBJECT

public:
    CDlgReplace(const QString& strIds, const IWhFrame::Duplicate& held, const IWhFrame::Duplicate& incoming,
        QWidget* pParent = nullptr);
    IWhFrame::Replace Answer() const { return m_answer; }
    QPushButton* YesButton() const { return m_pYes; }
    QPushButton* YesToAllButton() const { return m_pYesToAll; }
    QPushButton* NoButton() const { return m_pNo; }
    // The start and status texts of each row: [0] held, [1] being added.
    QString StartText(int nRow) const;
    QString StatusText(int nRow) const;
    // The status an interview shows here: how far it got, without the marks of
    // the warehouse's own dealings with it (shipped, duplicate, ...).
    static QString StatusOf(const IWhFrame::Duplicate& dup);

private:
    QPushButton* m_pYes;
    QPushButton* m_pYesToAll;
    QPushButton* m_pNo;
    QLabel* m_pStart[2];
    QLabel* m_pStatus[2];
    IWhFrame::Replace m_answer = IWhFrame::Replace::No;
};
