// CDocFrame, the child window of one open document: its title prefix, its list, and closing it.
#pragma once

#include <QMdiSubWindow>
#include <QRect>

#include <memory>

class CHUXApp;
class CIntView;
class CWhDoc;

// The frames of a document share it: closing its last frame closes the file.
class CDocFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    // The smallest a document window gets.
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 160;

    CDocFrame(CHUXApp* pApp, std::shared_ptr<CWhDoc> pDoc, QWidget* pParent = nullptr);
    ~CDocFrame() override;

    CWhDoc* GetDocument() const { return m_pDoc.get(); }
    const std::shared_ptr<CWhDoc>& SharedDocument() const { return m_pDoc; }
    CIntView* GetView() const { return m_pView; }
    // Prefix and the document's file name.
    void UpdateTitle();
    // Closes without the save question (the caller asked it already).
    void SetForceClose(bool bForce) { m_bForceClose = bForce; }
    bool WasActivated() const { return m_bActivated; }
    void MarkActivated() { m_bActivated = true; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void NotePlacement();
    CHUXApp* m_pApp;
    std::shared_ptr<CWhDoc> m_pDoc;
    CIntView* m_pView;
    bool m_bForceClose = false;
    bool m_bActivated = false;
    // What the next document window takes: the rectangle this one returns to
    // when not maximised, and whether it is maximised.
    QRect m_normalPlacement;
    bool m_bMaximized = false;
};
