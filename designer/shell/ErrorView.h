// CErrorFrame and CErrorView, the validation message window attached to a specification window.
#pragma once

#include "designer/build/ErrorList.h"
#include "designer/shell/BlockViews.h"

#include <QMdiSubWindow>
#include <QPointer>

class CVekFrame;
class QMenu;

inline constexpr UINT ID_ERROR_EXPLAIN = 32856;
inline constexpr UINT ID_ERROR_FIX = 32857;
inline constexpr int HELP_ERROR_BASE = 0x30000;

// The messages of a validation run, one row each.
class CErrorView : public CBlockRowView
{
    Q_OBJECT

public:
    CErrorView(CErrorList errors, CVekFrame* pVekFrame, QWidget* pParent = nullptr);

    const CErrorList& GetErrors() const { return m_errors; }
    UINT GetRowCount() const override { return static_cast<UINT>(m_errors.size()); }
    UINT GetActiveRow() const override { return m_nActive; }
    // Moving to a message makes its element the specification's active row and
    // its language the main window's.
    void ChangeSelectionToRow(UINT nRow, bool bExtend) override;
    QString GetRowText(UINT nRow) const override;
    QString GetPrintHeader() const override;
    // Fix: the specification window shows the message's element in its language.
    void OnSelected() override;
    // Explain: the help topic 0x30000 + the message number.
    void OnExplain();
    // Menu 132 for the active message; Fix only when it has an element (the caller owns it).
    QMenu* BuildContextMenu();
    // Next and Previous move through the messages.
    bool OnCommand(UINT nID);
    bool IsCommandEnabled(UINT nID, bool& bEnabled) const;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CErrorList m_errors;
    UINT m_nActive = 0;
    QPointer<CVekFrame> m_pVekFrame;
};

class CErrorFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    CErrorFrame(CErrorList errors, CVekFrame* pVekFrame);
    ~CErrorFrame() override;
    CErrorView* GetView() const { return m_pView; }
    CVekFrame* GetVekFrame() const { return m_pVekFrame; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    CErrorView* m_pView;
    QPointer<CVekFrame> m_pVekFrame;
};
