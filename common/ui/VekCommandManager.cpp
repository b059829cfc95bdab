// The command-state managers' registration and idle pass.
#include "common/ui/VekCommandManager.h"

void CVekCommandManager::AddCommand(UINT nID, int nMenuIndex, int nSubMenuIndex, int nButtonIndex)
{
    // Duplicate IDs are not refused; Find returns the first one registered, while the idle pass
    // updates every one.
    m_commands.push_back(std::make_unique<CVekCmdUI>(nID, nMenuIndex, nSubMenuIndex, nButtonIndex));
}

const CVekCmdUI* CVekCommandManager::Find(UINT nID) const
{
    for (const auto& p : m_commands) {
        if (p->m_nID == nID)
            return p.get();
    }
    return nullptr;
}

void CVekCommandManager::OnIdleUpdate(CVekCmdTarget* pTarget, bool bDisableIfNoHandler)
{
    for (const auto& p : m_commands) {
        CVekCmdUI& ui = *p;
        // Each pass starts unhandled, enabled and unchecked, so a handler that stops answering
        // leaves its command at these defaults.
        ui.m_bHandled = false;
        // What a handler does not say this pass is not carried over from the last.
        ui.m_bEnabled = true;
        ui.m_bChecked = false;
        // With no target, no command is handled, so bDisableIfNoHandler disables them all.
        if (pTarget)
            pTarget->OnUpdateCmdUI(ui);
        if (!ui.m_bHandled && bDisableIfNoHandler)
            ui.m_bEnabled = false;
        const bool bChecked = ui.m_bEnabled && ui.m_bChecked;
        if (ui.m_nMenuIndex >= 0 && m_pMenuStrip) {
            // A top-level menu item takes only the enabled state; a drop-down item and a button
            // take checked as well.
            if (ui.m_nSubMenuIndex >= 0)
                m_pMenuStrip->SetDropItemState(ui.m_nMenuIndex, ui.m_nSubMenuIndex, ui.m_bEnabled, bChecked);
            else
                m_pMenuStrip->SetTopItemState(ui.m_nMenuIndex, ui.m_bEnabled);
        }
        if (ui.m_nButtonIndex >= 0 && m_pToolStrip)
            m_pToolStrip->SetButtonState(ui.m_nButtonIndex, ui.m_bEnabled, bChecked);
    }
}
