// The title a box of the prompt service carries when its question has one of its own, and which of its
// buttons Enter presses.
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

// Whether this thread's questions now preselect their safe answer (No, Cancel) instead of their first button.
bool PromptSafeDefault();

// Makes this thread's questions preselect their safe answer for the lifetime of a scope: a question whose
// Yes cannot be taken back, where Enter must not give it.
class ScopedSafeDefault
{
public:
    ScopedSafeDefault();
    ~ScopedSafeDefault();
    ScopedSafeDefault(const ScopedSafeDefault&) = delete;
    ScopedSafeDefault& operator=(const ScopedSafeDefault&) = delete;

private:
    bool m_bPrevious;
};

} // namespace platform
