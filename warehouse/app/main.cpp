// hux, the warehouse manager: moves interviews from data files into a warehouse and ships them on.
#include "platform/ui/MessageBoxPrompt.h"
#include "warehouse/ui/HUXApp.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("hux"));
    platform::MessageBoxPrompt prompt(QStringLiteral("HUX"));
    platform::ScopedPrompt scoped(&prompt);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    int nResult = 1;
    {
        CHUXApp theApp;
        if (!theApp.InitInstance(args))
            return 1;
        nResult = QApplication::exec();
        theApp.ExitInstance();
    }
    return nResult;
}
