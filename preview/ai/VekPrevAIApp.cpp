// CVekPrevAIApp: the personal-interview preview library's start-up and end.
#include "preview/ai/VekPrevAIApp.h"

#include "preview/ai/VekPrevAIRunner.h"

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
    : CPreviewApp(PreviewTraits { QStringLiteral(".MUR"), QStringLiteral("CAPI"), true, false })
{
    // The personal-interview preview keeps its placement in the suite's own profile
    // ("Brenlow Research", "Vek 5.0"), which the platform layer uses by default.
}

CVekPrevAIApp::~CVekPrevAIApp()
{
    delete static_cast<CRunner*>(m_pRunner);
    m_pRunner = nullptr;
}

CVekPrevAIRunner* CVekPrevAIApp::GetRunner()
{
    if (!m_pRunner)
        m_pRunner = new CRunner;
    return m_pRunner;
}
