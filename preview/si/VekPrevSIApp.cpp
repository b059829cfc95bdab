// CVekPrevSIApp: the self-interview preview library's start-up and end.
#include "preview/si/VekPrevSIApp.h"

#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "preview/PreviewFrameWnd.h"
#include "preview/si/VekPrevSIRunner.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

// The runner class has nothing of its own: everything it does is in the core.
class CRunner final : public CVekPrevSIRunner
{
public:
    CRunner() = default;
    ~CRunner() override = default;
};

} // namespace

CVekPrevSIApp& CVekPrevSIApp::Instance()
{
    static CVekPrevSIApp s_app;
    return s_app;
}

CVekPrevSIApp::CVekPrevSIApp()
    : m_pCore(std::make_unique<CPreviewRunner>(
        PreviewTraits { QStringLiteral(".ELM"), QStringLiteral("ACASI"), false, true }))
    , m_prompt(QStringLiteral("Vek Preview"))
{
    InitInstance();
}

CVekPrevSIApp::~CVekPrevSIApp()
{
    ExitInstance();
}

void CVekPrevSIApp::InitInstance()
{
    // The self-interview preview keeps its settings in an INI file of its own, apart from
    // the interview programs' profile: its probe position and options never move theirs.
    platform::Profile::SetRoot(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vek Preview"));
    // The library's messages are boxes on the host's screen.
    platform::SetPrompt(&m_prompt);
}

void CVekPrevSIApp::ExitInstance()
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

CVekPrevSIRunner* CVekPrevSIApp::GetRunner()
{
    if (!m_pRunner)
        m_pRunner = new CRunner;
    return m_pRunner;
}
