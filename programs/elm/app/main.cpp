// elm, the self-interview program.
#include "platform/ui/MessageBoxPrompt.h"
#include "programs/elm/ELMApp.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("elm"));
    platform::MessageBoxPrompt prompt(QStringLiteral("Vek ACASI"));
    platform::ScopedPrompt scoped(&prompt);

    // Qt has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    CELMApp theApp;
    if (!theApp.InitInstance(args))
        return 1;
    const int nResult = QApplication::exec();
    theApp.ExitInstance();
    return nResult;
}
