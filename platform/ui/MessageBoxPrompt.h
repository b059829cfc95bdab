// The prompt service shown as message boxes, installed by the programs with windows.
#pragma once

#include "platform/Prompt.h"
#include "platform/PromptTitle.h"

#include <QString>

// Messages and questions as modal message boxes titled with the program's name, or with the title a
// question has of its own (ScopedPromptTitle).
namespace platform {

class MessageBoxPrompt : public Prompt
{
public:
    explicit MessageBoxPrompt(QString strTitle)
        : m_strTitle(std::move(strTitle))
    {
    }
    void Show(const QString& text, platform::Icon icon) override;
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon icon) override;

private:
    QString Title() const;
    QString m_strTitle;
};

} // namespace platform
