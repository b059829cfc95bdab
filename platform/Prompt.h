// The prompt service: messages and questions put to the user, replaceable by a script or a log.
#pragma once

#include <QList>
#include <QString>

namespace platform {

enum class Icon { None, Information, Warning, Stop, Question };

// Answers keep the numbers the dialogs were known by (IDOK = 1 ... IDNO = 7).
enum class Button { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

enum class Buttons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

class Prompt
{
public:
    virtual ~Prompt() = default;
    // Shows a message with an OK button.
    virtual void Show(const QString& text, Icon icon) = 0;
    // Asks a question and returns the button chosen.
    virtual Button Ask(const QString& text, Buttons buttons, Icon icon) = 0;
};

// The prompt in force for this thread: its own, when one is installed for it, otherwise
// the process's. Until one is installed, messages go to the log and questions take
// their safe answer (Cancel, No).
Prompt& prompt();
// Installs `p` for the process (not owned; null restores the default) and returns the previous one.
Prompt* SetPrompt(Prompt* p);
// Installs `p` for the calling thread alone (null: the process's again) and returns the
// previous one. A worker that silences its own boxes uses this, so that the boxes of the
// other threads still reach the user meanwhile.
Prompt* SetThreadPrompt(Prompt* p);

// Writes messages to the log and answers every question with its safe answer.
class LogPrompt : public Prompt
{
public:
    void Show(const QString& text, Icon icon) override;
    Button Ask(const QString& text, Buttons buttons, Icon icon) override;
    static Button SafeAnswer(Buttons buttons);
};

// Records everything asked and answers from a script; for tests and batch runs.
class ScriptedPrompt : public Prompt
{
public:
    struct Asked
    {
        QString text;
        Icon icon = Icon::None;
        bool question = false;
        Buttons buttons = Buttons::Ok;
    };

    void Show(const QString& text, Icon icon) override;
    // Takes the next scripted answer; with the script used up, the safe answer.
    Button Ask(const QString& text, Buttons buttons, Icon icon) override;

    void Answer(Button b) { m_script.append(b); }
    const QList<Asked>& Log() const { return m_log; }
    QStringList Texts() const;
    void Reset()
    {
        m_log.clear();
        m_script.clear();
    }

private:
    QList<Asked> m_log;
    QList<Button> m_script;
};

// Error mode 1 of the data documents: every message is appended as
// "subject:  text" and a line end to a log file (UTF-16LE with a byte-order
// mark, CR LF); questions take their safe answer.
class ErrorLogPrompt : public Prompt
{
public:
    explicit ErrorLogPrompt(QString logPath) : m_logPath(std::move(logPath)) {}
    void SetSubject(const QString& subject) { m_subject = subject; }
    void Show(const QString& text, Icon icon) override;
    Button Ask(const QString& text, Buttons buttons, Icon icon) override;
    bool Failed() const { return m_failed; }

private:
    bool Append(const QString& text);
    QString m_logPath;
    QString m_subject;
    bool m_failed = false;
};

// Installs a prompt for the lifetime of a scope.
class ScopedPrompt
{
public:
    explicit ScopedPrompt(Prompt* p) : m_previous(SetPrompt(p)) {}
    ~ScopedPrompt() { SetPrompt(m_previous); }
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

private:
    Prompt* m_previous;
};

// Installs a prompt for the calling thread for the lifetime of the scope.
class ScopedThreadPrompt
{
public:
    explicit ScopedThreadPrompt(Prompt* p) : m_previous(SetThreadPrompt(p)) {}
    ~ScopedThreadPrompt() { SetThreadPrompt(m_previous); }
    ScopedThreadPrompt(const ScopedThreadPrompt&) = delete;
    ScopedThreadPrompt& operator=(const ScopedThreadPrompt&) = delete;

private:
    Prompt* m_previous;
};

} // namespace platform
