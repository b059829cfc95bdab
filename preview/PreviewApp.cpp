// CPreviewApp: the runner core and message boxes of a preview library.
#include "preview/PreviewApp.h"

#include "platform/Prompt.h"
#include "preview/PreviewFrameWnd.h"

#include <QCoreApplication>

CPreviewApp::CPreviewApp(PreviewTraits traits)
    : m_pCore(std::make_unique<CPreviewRunner>(std::move(traits)))
    , m_prompt(QStringLiteral("Vek Preview"))
{
    platform::SetPrompt(&m_prompt);
}

CPreviewApp::~CPreviewApp()
{
    // A window still open cannot be destroyed once the host's application has gone.
    if (!m_pCore->GetFrame() || QCoreApplication::instance())
        m_pCore.reset();
    else
        (void)m_pCore.release();
    platform::SetPrompt(nullptr);
}
