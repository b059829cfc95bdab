// The prompt in force, the log and scripted prompts, and the error-log mode.
#include "platform/Prompt.h"

#include <QFile>
#include <QLoggingCategory>

#include <atomic>
#include <utility>

Q_LOGGING_CATEGORY(lcPrompt, "vek.prompt")

namespace platform {

namespace {
// The fallback prompt(), used when no prompt is installed for the thread or for the process.
LogPrompt g_logPrompt;
// Atomic, so SetPrompt on one thread and prompt() on another never race on the pointer.
std::atomic<Prompt*> g_prompt{nullptr};
thread_local Prompt* t_prompt = nullptr;
}

Prompt& prompt()
{
    // The thread's own prompt wins over the process's, which wins over the log.
    if (t_prompt)
        return *t_prompt;
    Prompt* p = g_prompt.load();
    return p ? *p : g_logPrompt;
}

Prompt* SetThreadPrompt(Prompt* p)
{
    return std::exchange(t_prompt, p);
}

Prompt* SetPrompt(Prompt* p)
{
    return g_prompt.exchange(p);
}

Button LogPrompt::SafeAnswer(Buttons buttons)
{
    // YesNo answers No and AbortRetryIgnore answers Abort; every set that holds a Cancel falls
    // through to Cancel.
    switch (buttons) {
    case Buttons::Ok:
        return Button::Ok;
    case Buttons::YesNo:
        return Button::No;
    case Buttons::AbortRetryIgnore:
        return Button::Abort;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        break;
    }
    return Button::Cancel;
}

void LogPrompt::Show(const QString& text, Icon)
{
    qCWarning(lcPrompt).noquote() << text;
}

Button LogPrompt::Ask(const QString& text, Buttons buttons, Icon)
{
    qCWarning(lcPrompt).noquote() << text;
    return SafeAnswer(buttons);
}

void ScriptedPrompt::Show(const QString& text, Icon icon)
{
    // A plain message is logged as a non-question with Buttons::Ok, so Log() holds both kinds
    // alike.
    m_log.append({text, icon, false, Buttons::Ok});
}

Button ScriptedPrompt::Ask(const QString& text, Buttons buttons, Icon icon)
{
    m_log.append({text, icon, true, buttons});
    // Answers are used in the order given and are not checked against the buttons offered.
    if (!m_script.isEmpty())
        return m_script.takeFirst();
    return LogPrompt::SafeAnswer(buttons);
}

QStringList ScriptedPrompt::Texts() const
{
    QStringList out;
    for (const auto& a : m_log)
        out.append(a.text);
    return out;
}

bool ErrorLogPrompt::Append(const QString& text)
{
    QFile f(m_logPath);
    // Decided before the open, which creates the file; only a new or empty file gets the
    // byte-order mark.
    const bool isNew = !f.exists() || f.size() == 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_failed = true;
        return false;
    }
    QString line = m_subject + QStringLiteral(":  ") + text + QStringLiteral("\r\n");
    QByteArray bytes;
    if (isNew)
        bytes.append("\xFF\xFE", 2);
    for (QChar c : line) {
        // Each UTF-16 code unit goes out low byte first: 'A' (0x0041) becomes 0x41 0x00.
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    // QFile buffers: a full disk only shows when the bytes are pushed out, so flush before reporting success.
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        // m_failed is never cleared, so a later successful append still leaves Failed() true.
        m_failed = true;
        return false;
    }
    return true;
}

void ErrorLogPrompt::Show(const QString& text, Icon)
{
    // The result is dropped here; a failure shows only through Failed().
    Append(text);
}

Button ErrorLogPrompt::Ask(const QString& text, Buttons buttons, Icon)
{
    Append(text);
    return LogPrompt::SafeAnswer(buttons);
}

} // namespace platform
