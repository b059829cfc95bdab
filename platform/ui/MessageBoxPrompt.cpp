// Message boxes for the prompt service.
#include "platform/ui/MessageBoxPrompt.h"

#include <QMessageBox>

namespace {

// Icon::None, and any value not listed, gives a box without an icon.
QMessageBox::Icon ToIcon(platform::Icon icon)
{
    switch (icon) {
    case platform::Icon::Information:
        return QMessageBox::Information;
    case platform::Icon::Warning:
        return QMessageBox::Warning;
    case platform::Icon::Stop:
        return QMessageBox::Critical;
    case platform::Icon::Question:
        return QMessageBox::Question;
    case platform::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap
{
    QMessageBox::StandardButton qt;
    platform::Button answer;
};

// Each Qt button is paired with the answer it returns; a value not listed falls back to a single
// Ok.
QList<ButtonMap> ButtonsOf(platform::Buttons buttons)
{
    using B = platform::Button;
    switch (buttons) {
    case platform::Buttons::Ok:
        return { { QMessageBox::Ok, B::Ok } };
    case platform::Buttons::OkCancel:
        return { { QMessageBox::Ok, B::Ok }, { QMessageBox::Cancel, B::Cancel } };
    case platform::Buttons::AbortRetryIgnore:
        return { { QMessageBox::Abort, B::Abort }, { QMessageBox::Retry, B::Retry },
            { QMessageBox::Ignore, B::Ignore } };
    case platform::Buttons::YesNoCancel:
        return { { QMessageBox::Yes, B::Yes }, { QMessageBox::No, B::No },
            { QMessageBox::Cancel, B::Cancel } };
    case platform::Buttons::YesNo:
        return { { QMessageBox::Yes, B::Yes }, { QMessageBox::No, B::No } };
    case platform::Buttons::RetryCancel:
        return { { QMessageBox::Retry, B::Retry }, { QMessageBox::Cancel, B::Cancel } };
    }
    return { { QMessageBox::Ok, B::Ok } };
}

} // namespace

QString platform::MessageBoxPrompt::Title() const
{
    // A title set for the current question (ScopedPromptTitle) takes precedence over the program's
    // name given at construction.
    const QString strOwn = platform::PromptTitle();
    return strOwn.isEmpty() ? m_strTitle : strOwn;
}

void platform::MessageBoxPrompt::Show(const QString& text, platform::Icon icon)
{
    // A message has only Ok, so the result of exec is not needed.
    QMessageBox box(ToIcon(icon), Title(), text, QMessageBox::Ok);
    box.exec();
}

platform::Button platform::MessageBoxPrompt::Ask(
    const QString& text, platform::Buttons buttons, platform::Icon icon)
{
    const QList<ButtonMap> map = ButtonsOf(buttons);
    QMessageBox box(ToIcon(icon), Title(), text);
    for (const ButtonMap& b : map)
        box.addButton(b.qt);
    // Escape and the window's close button give the safe answer.
    const platform::Button safe = platform::LogPrompt::SafeAnswer(buttons);
    // The safe answer's button becomes the escape button; it becomes the default only when
    // PromptSafeDefault says so, otherwise QMessageBox chooses its default.
    for (const ButtonMap& b : map) {
        if (b.answer != safe)
            continue;
        box.setEscapeButton(b.qt);
        if (platform::PromptSafeDefault())
            box.setDefaultButton(b.qt);
    }
    // exec returns the standard button value of the clicked button, which is matched back to its
    // answer.
    const int chosen = box.exec();
    for (const ButtonMap& b : map) {
        if (chosen == b.qt)
            return b.answer;
    }
    // A result matching none of the buttons is taken as the safe answer.
    return safe;
}
