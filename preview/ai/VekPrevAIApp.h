// CVekPrevAIApp, the personal-interview preview library's application object: the runner, its settings and
// prompts.
#pragma once

#include "platform/ui/MessageBoxPrompt.h"
#include "preview/PreviewRunner.h"

#include <memory>

class CVekPrevAIRunner;

// One per library, made on the first GetRunner. It is no QApplication: the
// library runs on the host's. It lives until the library is unloaded.
class CVekPrevAIApp
{
public:
    static CVekPrevAIApp& Instance();
    CVekPrevAIRunner* GetRunner();
    CPreviewRunner& Core() { return *m_pCore; }

    ~CVekPrevAIApp();

private:
    CVekPrevAIApp();
    void InitInstance();
    void ExitInstance();

    std::unique_ptr<CPreviewRunner> m_pCore;
    CVekPrevAIRunner* m_pRunner = nullptr;
    platform::MessageBoxPrompt m_prompt;
};
