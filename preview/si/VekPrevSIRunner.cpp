// CVekPrevSIRunner: the exported members, each handed to the library's runner.
#include "preview/si/VekPrevSIRunner.h"

#include "preview/si/VekPrevSIApp.h"

namespace {

// Core() reaches the one CPreviewRunner that the application singleton holds. Every exported
// member below goes through it, so all CVekPrevSIRunner objects share the same files, values and
// frame, whichever object a caller holds.
CPreviewRunner& Core()
{
    return CVekPrevSIApp::Instance().Core();
}

} // namespace

CVekPrevSIRunner::CVekPrevSIRunner() = default;

CVekPrevSIRunner::~CVekPrevSIRunner() = default;

// GetRunner returns the application's runner, which is created on first call and deleted when the
// application object ends. Callers never own it and must not delete it.
CVekPrevSIRunner* CVekPrevSIRunner::GetRunner()
{
    return CVekPrevSIApp::Instance().GetRunner();
}

void CVekPrevSIRunner::SetControlFile(const char16_t* pszPath)
{
    Core().SetControlFile(pszPath);
}

void CVekPrevSIRunner::SetDataFile(const char16_t* pszPath)
{
    Core().SetDataFile(pszPath);
}

void CVekPrevSIRunner::SetPreviewDate(const char16_t* pszDate)
{
    Core().SetPreviewDate(pszDate);
}

// PrepareFiles must follow SetControlFile and SetDataFile, since the core uses the paths they set;
// nStartItem goes straight through unchanged.
bool CVekPrevSIRunner::PrepareFiles(const char16_t* pszTitle, std::uint32_t nStartItem)
{
    return Core().PrepareFiles(pszTitle, nStartItem);
}

void CVekPrevSIRunner::PrepareValues(void* pDict, std::uint32_t nLastIndex)
{
    Core().PrepareValues(pDict, nLastIndex);
}

bool CVekPrevSIRunner::PrepareLogFile(
    const char16_t* pszFolder, const char16_t* pszName, const void* pIndices, char16_t* pszError)
{
    return Core().PrepareLogFile(pszFolder, pszName, pIndices, pszError);
}

void CVekPrevSIRunner::Run()
{
    Core().Run();
}

void CVekPrevSIRunner::Quit()
{
    Core().Quit();
}
