// The blocking hops of the window services onto the GUI thread.
#include "warehouse/ui/WhFrameBridge.h"

IWhFrame::Upgrade CWhFrameBridge::AskFormatUpgrade(const QString& strPath, bool bUpdateOffered)
{
    // The default stands only until the lambda assigns it. RunOnThreadOf returns only after the
    // lambda has run, either directly on the GUI thread or through a blocking queued call, so
    // capturing the caller's locals by reference is sound.
    Upgrade r = Upgrade::Cancel;
    RunOnThreadOf(m_pContext, [&] { r = m_pInner->AskFormatUpgrade(strPath, bUpdateOffered); });
    return r;
}

IWhFrame::Replace CWhFrameBridge::AskReplace(
    const QString& strIds, const Duplicate& held, const Duplicate& incoming)
{
    Replace r = Replace::No;
    RunOnThreadOf(m_pContext, [&] { r = m_pInner->AskReplace(strIds, held, incoming); });
    return r;
}

// strPassword is an out-parameter, and the inner frame writes it on the GUI thread while the
// calling worker waits.
bool CWhFrameBridge::AskReadPassword(const QString& strFileName, const QString& strVersionName,
    const CIntPassword& entry, QString& strPassword)
{
    bool r = false;
    RunOnThreadOf(
        m_pContext, [&] { r = m_pInner->AskReadPassword(strFileName, strVersionName, entry, strPassword); });
    return r;
}

// The inner frame fills both strPath and bDiscard through the reference capture, as with the
// password.
bool CWhFrameBridge::AskSaveCopyAs(
    const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard)
{
    bool r = false;
    RunOnThreadOf(
        m_pContext, [&] { r = m_pInner->AskSaveCopyAs(strDefaultPath, bAllowDiscard, strPath, bDiscard); });
    return r;
}

// This call has no result, yet the worker still waits until the GUI thread has run PostCommand.
void CWhFrameBridge::PostCommand(int nCommand)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->PostCommand(nCommand); });
}

void CWhFrameBridge::ShowCounts(UINT nTotal, UINT nLive, UINT nComplete)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->ShowCounts(nTotal, nLive, nComplete); });
}

void CWhFrameBridge::InterviewAdded(CWhDoc* pDoc, UINT nEntry)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->InterviewAdded(pDoc, nEntry); });
}

void CWhFrameBridge::UpdateAllImages(CWhDoc* pDoc)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->UpdateAllImages(pDoc); });
}

void CWhFrameBridge::ProgressShow(const QString& strTitle, const QString& strMessage, UINT nCount)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->ProgressShow(strTitle, strMessage, nCount); });
}

bool CWhFrameBridge::ProgressStep()
{
    // A step reports true by default, the same value a progress run that is not stopped would
    // give.
    bool r = true;
    RunOnThreadOf(m_pContext, [&] { r = m_pInner->ProgressStep(); });
    return r;
}

void CWhFrameBridge::ProgressClose()
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->ProgressClose(); });
}

// The warehouse document is opened by the inner frame on the GUI thread, and only its pointer
// crosses back to the caller.
CWhDoc* CWhFrameBridge::OpenWarehouse()
{
    CWhDoc* r = nullptr;
    RunOnThreadOf(m_pContext, [&] { r = m_pInner->OpenWarehouse(); });
    return r;
}

void CWhFrameBridge::ShipmentClosed(CWhDoc* pDoc)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->ShipmentClosed(pDoc); });
}

void CPromptBridge::Show(const QString& text, platform::Icon icon)
{
    RunOnThreadOf(m_pContext, [&] { m_pInner->Show(text, icon); });
}

platform::Button CPromptBridge::Ask(const QString& text, platform::Buttons buttons, platform::Icon icon)
{
    // The prompt is asked on the GUI thread, and the button the user picks is carried back to the
    // waiting worker.
    platform::Button r = platform::Button::Cancel;
    RunOnThreadOf(m_pContext, [&] { r = m_pInner->Ask(text, buttons, icon); });
    return r;
}
