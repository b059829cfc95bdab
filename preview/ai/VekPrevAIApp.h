// CVekPrevAIApp, the personal-interview preview library's application object: the runner, its settings and
// prompts.
#pragma once

#include "preview/PreviewApp.h"

class CVekPrevAIRunner;

class CVekPrevAIApp : public CPreviewApp
{
public:
    static CVekPrevAIApp& Instance();
    CVekPrevAIRunner* GetRunner();

    ~CVekPrevAIApp();

private:
    CVekPrevAIApp();
    CVekPrevAIRunner* m_pRunner = nullptr;
};
