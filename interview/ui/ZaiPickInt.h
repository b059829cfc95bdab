// CZaiPickInt, the picker of prior interviews to resume, also used for encrypted copies.
#pragma once

#include "interview/engine/ArnDoc.h"
#include "interview/engine/EncFile.h"
#include "platform/Types.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;
class QTreeWidget;

// One line of the list; nData is what the picker hands back.
struct ZaiPickRow
{
    QString strIds;
    QString strStatus;
    QString strStarted;
    QString strEnded;
    int nData = -1;
    bool bCompleted = false;
};

// exec() gives QDialog::Accepted with GetChosen() set to the chosen row's
// data word; OK or a double click without a selection does nothing.
class CZaiPickInt : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IDD = 23064;
    // Status bits of a data file's interviews: the completed code, the
    // incomplete code, and the mark that keeps an interview out of the list.
    static constexpr UINT STATUS_INCOMPLETE = 0x0001;
    static constexpr UINT STATUS_COMPLETED = 0x0002;
    static constexpr UINT STATUS_HIDDEN = ARN_STATUS_HIDDEN;

    explicit CZaiPickInt(QWidget* pParent = nullptr);

    // The data file's interviews; bNoCompleted keeps completed ones out and
    // "Show All" disabled.
    void SetInterviews(const std::vector<ArnPriorInterview>& interviews, bool bNoCompleted);
    // Encrypted-files mode: one row per copy, no "Started" column.
    void SetEncryptedCopies(const std::vector<CPriorEncCopy>& copies);

    int GetChosen() const { return m_nChosen; }
    bool IsShowingAll() const { return m_bShowAll; }
    bool IsEncryptedMode() const { return m_bEncrypted; }
    QTreeWidget* List() const { return m_pList; }
    QPushButton* ShowAllButton() const { return m_pShowAll; }

    // The rows for the interviews: never those marked hidden; completed ones
    // only with bShowAll.
    static std::vector<ZaiPickRow> BuildRows(const std::vector<ArnPriorInterview>& interviews, bool bShowAll);
    static std::vector<ZaiPickRow> BuildEncryptedRows(const std::vector<CPriorEncCopy>& copies);
    // Column widths from a text measure: identifiers (heading x 5/3 + 10),
    // status ("Resumed later" + 20), started (left out in encrypted-files
    // mode) and ended (each as wide as "mm/dd/yy hh:mm:ss").
    static std::vector<int> ColumnWidths(
        const std::function<int(const QString&)>& textWidth, bool bEncrypted);
    // Where the box opens (its frame's top left): over the middle of the
    // interview's window, or of the screen when that window fills the screen
    // (maximised or full screen, whose place a window manager may not have
    // reported yet) or is not shown; kept whole on the screen.
    static QPoint PlaceOn(
        const QSize& box, const QRect& parentFrame, bool bParentFillsScreen, const QRect& screen);

    // "mm/dd/yy hh:mm:ss" in local time; empty for 0.
    static QString TimeText(DWORD dwTime);
    static QString TimeText(const QDateTime& time);

public slots:
    void accept() override;
    void OnShowAll();

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    void Fill();

    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pShowAll = nullptr;
    std::vector<ArnPriorInterview> m_interviews;
    std::vector<CPriorEncCopy> m_copies;
    bool m_bShowAll = false;
    bool m_bEncrypted = false;
    int m_nChosen = -1;
};
