// CVekPrevSIApp, the self-interview preview library's application object: the runner, its settings and
// prompts.
#pragma once

#include "platform/ui/MessageBoxPrompt.h"
#include "preview/PreviewRunner.h"

#include <memory>

class CVekPrevSIRunner;

// One per library, made on the first GetRunner. It is no QApplication: the
// library runs on the host's. It lives until the library is unloaded.
class CVekPrevSIApp
{
public:
    static CVekPrevSIApp& Instance();
    CVekPrevSIRunner* GetRunner();
    CPreviewRunner& Core() { return *m_pCore; }

    ~CVekPrevSIApp();

private:
    CVekPrevSIApp();
    void InitInstance();
    void ExitInstance();

    std::unique_ptr<CPreviewRunner> m_pCore;
    CVekPrevSIRunner* m_pRunner = nullptr;
    platform::MessageBoxPrompt m_prompt;
};
