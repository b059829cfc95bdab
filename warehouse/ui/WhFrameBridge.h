// CWhFrameBridge and CPromptBridge: the window services and prompts a transfer worker asks for, run on
// the GUI thread while the worker waits for the answer.
#pragma once

#include "platform/Prompt.h"
#include "warehouse/WhHooks.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <utility>

// Runs f on the thread of pContext: at once when already there, else as a blocking
// queued call (the calling thread waits until the GUI thread has run it).
template <class F> void RunOnThreadOf(QObject* pContext, F&& f)
{
    if (QThread::currentThread() == pContext->thread()) {
        f();
        return;
    }
    QMetaObject::invokeMethod(pContext, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

// Every call of the documents goes to the inner frame on the GUI thread, whichever
// thread makes it, so a worker never builds a dialog or touches a list itself.
class CWhFrameBridge : public IWhFrame
{
public:
    // pContext lives on the GUI thread; pInner is not owned.
    CWhFrameBridge(QObject* pContext, IWhFrame* pInner)
        : m_pContext(pContext)
        , m_pInner(pInner)
    {
    }

    Upgrade AskFormatUpgrade(const QString& strPath, bool bUpdateOffered) override;
    Replace AskReplace(const QString& strIds, const Duplicate& held, const Duplicate& incoming) override;
    bool AskReadPassword(const QString& strFileName, const QString& strVersionName, const CIntPassword& entry,
        QString& strPassword) override;
    bool AskSaveCopyAs(
        const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard) override;
    void PostCommand(int nCommand) override;
    void ShowCounts(UINT nTotal, UINT nLive, UINT nComplete) override;
    void InterviewAdded(CWhDoc* pDoc, UINT nEntry) override;
    void UpdateAllImages(CWhDoc* pDoc) override;
    void ProgressShow(const QString& strTitle, const QString& strMessage, UINT nCount) override;
    bool ProgressStep() override;
    void ProgressClose() override;
    CWhDoc* OpenWarehouse() override;
    void ShipmentClosed(CWhDoc* pDoc) override;

private:
    QObject* m_pContext;
    IWhFrame* m_pInner;
};

// The same for the prompt service: messages raised by a worker show on the GUI thread.
class CPromptBridge : public platform::Prompt
{
public:
    CPromptBridge(QObject* pContext, platform::Prompt* pInner)
        : m_pContext(pContext)
        , m_pInner(pInner)
    {
    }
    void Show(const QString& text, platform::Icon icon) override;
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon icon) override;

private:
    QObject* m_pContext;
    platform::Prompt* m_pInner;
};
