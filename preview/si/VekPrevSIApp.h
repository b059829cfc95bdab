// CVekPrevSIApp, the self-interview preview library's application object: the runner, its settings and
// prompts.
#pragma once

#include "preview/PreviewApp.h"

class CVekPrevSIRunner;

class CVekPrevSIApp : public CPreviewApp
{
public:
    static CVekPrevSIApp& Instance();
    CVekPrevSIRunner* GetRunner();

    ~CVekPrevSIApp();

private:
    CVekPrevSIApp();
    CVekPrevSIRunner* m_pRunner = nullptr;
};
