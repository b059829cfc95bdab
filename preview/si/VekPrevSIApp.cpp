// CVekPrevSIApp: the self-interview preview library's start-up and end.
#include "preview/si/VekPrevSIApp.h"

#include "platform/Profile.h"
#include "preview/si/VekPrevSIRunner.h"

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
    : CPreviewApp(PreviewTraits { QStringLiteral(".ELM"), QStringLiteral("ACASI"), false, true })
{
    // The self-interview preview keeps its settings in an INI file of its own, apart from
    // the interview programs' profile: its probe position and options never move theirs.
    platform::Profile::SetRoot(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Vek Preview"));
}

CVekPrevSIApp::~CVekPrevSIApp()
{
    delete static_cast<CRunner*>(m_pRunner);
    m_pRunner = nullptr;
}

CVekPrevSIRunner* CVekPrevSIApp::GetRunner()
{
    if (!m_pRunner)
        m_pRunner = new CRunner;
    return m_pRunner;
}
