// CVekPrevAIRunner: the exported members, each handed to the library's runner.
#include "preview/ai/VekPrevAIRunner.h"

#include "preview/ai/VekPrevAIApp.h"

namespace {

// Each exported member forwards to the core runner held by the library's single application
// object, so a runner object carries none of the preview's state and every call lands on the same
// core.
CPreviewRunner& Core()
{
    return CVekPrevAIApp::Instance().Core();
}

} // namespace

CVekPrevAIRunner::CVekPrevAIRunner() = default;

CVekPrevAIRunner::~CVekPrevAIRunner() = default;

// The entry a host resolves by name: the application object creates the runner on the first call
// and returns that same runner on every later call.
CVekPrevAIRunner* CVekPrevAIRunner::GetRunner()
{
    return CVekPrevAIApp::Instance().GetRunner();
}

void CVekPrevAIRunner::SetControlFile(const char16_t* pszPath)
{
    Core().SetControlFile(pszPath);
}

void CVekPrevAIRunner::SetDataFile(const char16_t* pszPath)
{
    Core().SetDataFile(pszPath);
}

void CVekPrevAIRunner::SetPreviewDate(const char16_t* pszDate)
{
    Core().SetPreviewDate(pszDate);
}

bool CVekPrevAIRunner::PrepareFiles(const char16_t* pszTitle, std::uint32_t nStartItem)
{
    return Core().PrepareFiles(pszTitle, nStartItem);
}

void CVekPrevAIRunner::PrepareValues(void* pDict, std::uint32_t nLastIndex)
{
    Core().PrepareValues(pDict, nLastIndex);
}

// The core writes the reason into pszError; on a false return the preview frame has already
// closed.
bool CVekPrevAIRunner::PrepareLogFile(
    const char16_t* pszFolder, const char16_t* pszName, const void* pIndices, char16_t* pszError)
{
    return Core().PrepareLogFile(pszFolder, pszName, pIndices, pszError);
}

void CVekPrevAIRunner::Run()
{
    Core().Run();
}

void CVekPrevAIRunner::Quit()
{
    Core().Quit();
}
