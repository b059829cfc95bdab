// mur, the personal-interview program.
#include "platform/ui/MessageBoxPrompt.h"
#include "programs/mur/MURApp.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mur"));
    platform::MessageBoxPrompt prompt(QStringLiteral("Vek CAPI"));
    platform::ScopedPrompt scoped(&prompt);

    // Qt has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    CMURApp theApp;
    if (!theApp.InitInstance(args))
        return 1;
    const int nResult = QApplication::exec();
    theApp.ExitInstance();
    return nResult;
}
