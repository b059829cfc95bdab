// CVekCommandManager and CVekCmdUI: the idle pass that copies each command's enabled and checked state onto
// the strips.
#pragma once

#include "platform/Types.h"

#include <QString>

#include <memory>
#include <vector>

// The state of one registered command while its update handlers run. A
// handler that calls Enable or SetCheck marks the command as handled.
class CVekCmdUI
{
public:
    CVekCmdUI(UINT nID, int nMenuIndex, int nSubMenuIndex, int nButtonIndex)
        : m_nID(nID)
        , m_nMenuIndex(nMenuIndex)
        , m_nSubMenuIndex(nSubMenuIndex)
        , m_nButtonIndex(nButtonIndex)
    {
    }

    void Enable(bool bOn = true)
    {
        m_bHandled = true;
        m_bEnabled = bOn;
    }
    void SetCheck(int nCheck = 1)
    {
        m_bHandled = true;
        m_bEnabled = true;
        m_bChecked = nCheck != 0;
    }
    void SetText(const QString& strText) { m_strText = strText; }

    UINT m_nID;
    bool m_bEnabled = true;
    bool m_bChecked = false;
    int m_nMenuIndex; // top-level item, -1 none
    int m_nSubMenuIndex; // item of its drop-down (separators count), -1: the top-level item
    int m_nButtonIndex; // tool-strip button, -1 none
    QString m_strText;
    bool m_bHandled = false;
};

// The menu strip as a manager sets it.
class CVekMenuStrip
{
public:
    virtual ~CVekMenuStrip() = default;
    virtual void SetTopItemState(int nMenu, bool bEnabled) = 0;
    virtual void SetDropItemState(int nMenu, int nItem, bool bEnabled, bool bChecked) = 0;
};

// A tool strip as a manager sets it.
class CVekToolStrip
{
public:
    virtual ~CVekToolStrip() = default;
    virtual void SetButtonState(int nButton, bool bEnabled, bool bChecked) = 0;
};

// Whoever routes update requests to the handlers (the main window, then the
// active document window).
class CVekCmdTarget
{
public:
    virtual ~CVekCmdTarget() = default;
    virtual void OnUpdateCmdUI(CVekCmdUI& ui) = 0;
};

class CVekCommandManager
{
public:
    void SetNetControls(CVekMenuStrip* pMenuStrip, CVekToolStrip* pToolStrip)
    {
        m_pMenuStrip = pMenuStrip;
        m_pToolStrip = pToolStrip;
    }
    void AddCommand(UINT nID, int nMenuIndex, int nSubMenuIndex, int nButtonIndex);
    // Asks the target about every command; with bDisableIfNoHandler a command
    // no handler touched is disabled. Then each strip item takes its command's
    // state; a disabled item is never shown checked.
    void OnIdleUpdate(CVekCmdTarget* pTarget, bool bDisableIfNoHandler);

    int GetCount() const { return static_cast<int>(m_commands.size()); }
    const CVekCmdUI* Find(UINT nID) const;

private:
    CVekMenuStrip* m_pMenuStrip = nullptr;
    CVekToolStrip* m_pToolStrip = nullptr;
    std::vector<std::unique_ptr<CVekCmdUI>> m_commands;
};
