// CZaiDropList, the drop-down answer list of long pick-one questions, with its parts CDropStat, CDropButton,
// CDropWindow, CDropListBox and CDropBar.
#pragma once

#include "common/ColorRefItem.h"
#include "interview/ui/ZaiStatic.h"

#include <QAbstractButton>
#include <QBrush>
#include <QFont>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QStringList>

#include <vector>

class CZaiDropList;

// Shows the chosen line; Down, F4 or a click opens the list.
class CDropStat : public CZaiStatic
{
    Q_OBJECT
public:
    explicit CDropStat(CZaiDropList* pOwner);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    CZaiDropList* m_pOwner;
};

// Opens the list (0x4CA) when clicked or when Down is pressed on it; closes it when open.
class CDropButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CDropButton(CZaiDropList* pOwner);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void Activate();
    CZaiDropList* m_pOwner;
};

// The owner-drawn list of answers (control 101). A changed line tells the owner
// (0x4C8); the owner ignores it while Down, Up, Home or End is being handled, so
// that browsing with the keys chooses nothing until Enter.
class CDropListBox : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kControlId = 101;
    explicit CDropListBox(CZaiDropList* pOwner, QWidget* pParent);

    bool IsBrowsing() const { return m_bBrowsing; }
    void SetLineHeight(int nHeight);
    int GetLineHeight() const { return m_nLineHeight; }
    // Selects a line (or none, -1) without telling the owner.
    void SelectSilently(int nLine);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;

private:
    void OnRowChanged();
    CZaiDropList* m_pOwner;
    int m_nLineHeight = 20;
    bool m_bBrowsing = false;
    bool m_bSilent = false;
    bool m_bToldOnPress = false;
};

// The list's scroll bar (control 102), of a given width at the list's right.
class CDropBar : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int kControlId = 102;
    explicit CDropBar(QWidget* pParent);
};

// The dropped-down part: the list box and its scroll bar, its height cut to a
// whole number of lines.
class CDropWindow : public QFrame
{
    Q_OBJECT
public:
    CDropWindow(CZaiDropList* pOwner, QWidget* pParent);

    CDropListBox* ListBox() const { return m_pListBox; }
    CDropBar* ScrollBar() const { return m_pBar; }
    // Places the window at (x, y), nWidth wide and at most nMaxHeight high, cut to whole lines.
    void Place(int x, int y, int nWidth, int nMaxHeight, int nBarWidth);
    // The whole number of lines a window of at most nMaxHeight shows (at least 1).
    static int WholeLines(int nMaxHeight, int nLineHeight, int nFrame);

private:
    void SyncBar();
    CDropListBox* m_pListBox;
    CDropBar* m_pBar;
};

// The drop-down answer list over the whole response area. The chosen line is
// shown in colour item 9; a choice posts 0x7C22 (wParam 1) to the target.
class CZaiDropList : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultBarWidth = 24;

    explicit CZaiDropList(QWidget* pParent = nullptr);

    // The answer lines (texts with their fills), the answer font and the colour table.
    void SetItems(const QStringList& lines, const QFont& font, const std::vector<CColorRefItem>& colors);
    // Where 0x7C22 goes (the screen).
    void SetTarget(QObject* pTarget) { m_pTarget = pTarget; }
    // The screen's texture or background brush behind the lines.
    void SetBackground(const QBrush& brush);
    void SetBarWidth(int nWidth);

    int GetCount() const;
    QString GetLine(int nLine) const;
    // The chosen line, -1 for none.
    int GetCurSel() const { return m_nChosen; }
    // Shows a recorded answer as chosen, telling no one.
    void SetCurSel(int nLine);

    bool IsOpen() const { return m_bOpen; }
    void Open();
    void Close();
    bool IsKeepOpen() const { return m_bKeepOpen; }
    // While the answers are read out the list stays open; clearing the mark closes
    // it when a choice was made meanwhile.
    void SetKeepOpen(bool bKeepOpen);
    bool IsChoicePending() const { return m_bChoicePending; }
    // Opens the list and selects the line being read, choosing nothing.
    void ShowLine(int nLine);

    CDropStat* Stat() const { return m_pStat; }
    CDropButton* Button() const { return m_pButton; }
    CDropWindow* DropWindow() const { return m_pWindow; }
    CDropListBox* ListBox() const { return m_pWindow->ListBox(); }
    const std::vector<CColorRefItem>& Colors() const { return m_colors; }
    // Colour item nItem of the control file, or its system default. A selection
    // (item 9) at the standard scheme is drawn in the palette's highlight colours.
    CColorRefItem ColorItem(int nItem) const;

protected:
    bool event(QEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void OnLineChosen();
    void LayoutParts();

    CDropStat* m_pStat;
    CDropButton* m_pButton;
    CDropWindow* m_pWindow;
    QPointer<QObject> m_pTarget;
    std::vector<CColorRefItem> m_colors;
    QFont m_font;
    int m_nChosen = -1;
    bool m_bOpen = false;
    bool m_bKeepOpen = false;
    bool m_bChoicePending = false;
    int m_nBarWidth = kDefaultBarWidth;
};
