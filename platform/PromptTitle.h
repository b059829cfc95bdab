// The title a box of the prompt service carries when its question has one of its own.
#pragma once

#include <QString>

namespace platform {

// The title this thread's boxes carry now; empty: the program's name.
QString PromptTitle();

// Gives this thread's boxes strTitle for the lifetime of a scope.
class ScopedPromptTitle
{
public:
    explicit ScopedPromptTitle(const QString& strTitle);
    ~ScopedPromptTitle();
    ScopedPromptTitle(const ScopedPromptTitle&) = delete;
    ScopedPromptTitle& operator=(const ScopedPromptTitle&) = delete;

private:
    QString m_strPrevious;
};

} // namespace platform
