// CVekPrevAIRunner, the one class the personal-interview preview library (libVekPrevAI.so) exports.
#pragma once

#include "preview/VekPrevRunner.h"

#include <cstdint>

#if defined(VEK_PREVIEW_BUILDING)
#define VEK_PREVAI_EXPORT __attribute__((visibility("default")))
#else
#define VEK_PREVAI_EXPORT
#endif

// The designer's way into a preview (see IVekPrevRunner). The members are
// exported as well, for a host that links the library.
class VEK_PREVAI_EXPORT CVekPrevAIRunner : public IVekPrevRunner
{
public:
    // The single runner, created on the first call; the library frees it when it is unloaded.
    static CVekPrevAIRunner* GetRunner();

    void SetControlFile(const char16_t* pszPath) override;
    void SetDataFile(const char16_t* pszPath) override;
    void SetPreviewDate(const char16_t* pszDate) override;
    bool PrepareFiles(const char16_t* pszTitle, std::uint32_t nStartItem) override;
    void PrepareValues(void* pDict, std::uint32_t nLastIndex) override;
    bool PrepareLogFile(const char16_t* pszFolder, const char16_t* pszName, const void* pIndices,
        char16_t* pszError) override;
    void Run() override;
    void Quit() override;

protected:
    CVekPrevAIRunner();
    virtual ~CVekPrevAIRunner();
    CVekPrevAIRunner(const CVekPrevAIRunner&) = delete;
    CVekPrevAIRunner& operator=(const CVekPrevAIRunner&) = delete;

    friend class CVekPrevAIApp;
};
