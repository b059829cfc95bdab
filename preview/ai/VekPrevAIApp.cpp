// CVekPrevAIApp: the personal-interview preview library's start-up and end.
#include "preview/ai/VekPrevAIApp.h"

#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "preview/PreviewFrameWnd.h"
#include "preview/ai/VekPrevAIRunner.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// The runner class has nothing of its own: everything it does is in the core.
class CRunner final : public CVekPrevAIRunner
{
public:
    CRunner() = default;
    ~CRunner() override = default;
};

} // namespace

CVekPrevAIApp& CVekPrevAIApp::Instance()
{
    static CVekPrevAIApp s_app;
    return s_app;
}

CVekPrevAIApp::CVekPrevAIApp()
    : m_pCore(std::make_unique<CPreviewRunner>(
        PreviewTraits { QStringLiteral(".MUR"), QStringLiteral("CAPI"), true, false }))
    , m_prompt(QStringLiteral("Vek Preview"))
{
    InitInstance();
}

CVekPrevAIApp::~CVekPrevAIApp()
{
    ExitInstance();
}

void CVekPrevAIApp::InitInstance()
{
    // The personal-interview preview keeps its placement in the suite's own profile
    // ("Brenlow Research", "Vek 5.0"), which the platform layer uses by default.
    // The library's messages are boxes on the host's screen.
    platform::SetPrompt(&m_prompt);
}

void CVekPrevAIApp::ExitInstance()
{
    delete static_cast<CRunner*>(m_pRunner);
    m_pRunner = nullptr;
    // A window still open cannot be destroyed once the host's application has gone.
    if (!m_pCore->GetFrame() || QCoreApplication::instance())
        m_pCore.reset();
    else
        (void)m_pCore.release();
    platform::SetPrompt(nullptr);
}

CVekPrevAIRunner* CVekPrevAIApp::GetRunner()
{
    if (!m_pRunner)
        m_pRunner = new CRunner;
    return m_pRunner;
}
