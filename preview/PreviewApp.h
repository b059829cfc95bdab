// CPreviewApp, what the two preview libraries' application objects share: the runner core and the
// library's message boxes.
#pragma once

#include "platform/ui/MessageBoxPrompt.h"
#include "preview/PreviewRunner.h"

#include <memory>

// Each library has one, made on the first GetRunner and living until the library
// is unloaded. It is no QApplication: the library runs on the host's.
class CPreviewApp
{
public:
    CPreviewRunner& Core() { return *m_pCore; }

protected:
    // Installs the library's message boxes, which show on the host's screen.
    explicit CPreviewApp(PreviewTraits traits);
    ~CPreviewApp();

private:
    std::unique_ptr<CPreviewRunner> m_pCore;
    platform::MessageBoxPrompt m_prompt;
};
