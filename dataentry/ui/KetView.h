// CKetView, the scrolling entry form of the data-entry program: edits for the fields in the visible band
// only, keys turned into the form's moves and commits; CKetEdit and CKetStatic, its child windows.
#pragma once

#include "dataentry/ui/KetFormModel.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <array>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// The edit of one field.
class CKetEdit : public QLineEdit
{
    Q_OBJECT

public:
    CKetEdit(int nField, WORD wFlags, QWidget* pParent);
    int GetField() const { return m_nField; }
    WORD GetFlags() const { return m_wFlags; }

signals:
    void focusGained(int nField);

protected:
    bool event(QEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    int m_nField;
    WORD m_wFlags;
};

// A question line.
class CKetStatic : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};

class CKetView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    CKetView(CKetInt* pKet, QWidget* pParent = nullptr);
    ~CKetView() override;

    // Measures the form font and lays out every question; false when a row does
    // not read.
    bool OnInitialUpdate();
    // Options and function keys from the control file's global items.
    void SetOptions(const CZecGlobalItems& global);

    CKetFormModel& Model() { return *m_pModel; }
    // The controller is going: the view no longer reaches it.
    void Detach();
    const QFont& GetFormFont() const { return m_Font; }

    void GoToRecord(UINT nRecord) { m_pModel->GoToRecord(nRecord); }
    void StartInterview(UINT nResume) { m_pModel->StartInterview(nResume); }
    bool CommitPending() { return m_pModel->CommitPending(); }

    // The live edits (the visible band) and question lines.
    const std::vector<CKetEdit*>& GetEdits() const { return m_Edits; }
    int GetStaticCount() const { return static_cast<int>(m_Statics.size()); }
    CKetEdit* EditOf(int nField) const;
    int GetBeepCount() const { return m_nBeeps; }

    // Scrolls the band to a position and rebuilds its windows.
    void ScrollTo(int y);

    // Prints the list of the data file's interviews on the printer's pages:
    // the title, the date, the heading and one line per interview.
    void PrintList(QPrinter& printer, const QString& strTitle, const QStringList& lines);

signals:
    void interviewComplete();
    void fatalError();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void CreateVisibleControls();
    void DestroyControls();
    void UpdateScrollBars();
    void UpdateEdit(int nField);
    void ShowField(int nField);
    bool HandleKey(QKeyEvent* pKey);
    // The comments of the current field's variable; the code list's choice ("%d"), empty for Cancel.
    void OnComments();
    QString OnShowList();

    CKetInt* m_pKet;
    std::unique_ptr<CKetFormModel> m_pModel;
    QFont m_Font;
    QPalette m_EditPalette;
    std::vector<CKetEdit*> m_Edits;
    std::vector<CKetStatic*> m_Statics;
    int m_nBuiltFor = -1;
    QObject* m_pKeyTarget = nullptr; // the edit whose key is being handled
    int m_nBeeps = 0;
    // Virtual keys of the five function keys: don't know, refused, not applicable, list, check mark.
    std::array<int, 5> m_Keys { 0, 0, 0, 0, 0 };
};
