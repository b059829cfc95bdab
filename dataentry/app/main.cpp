// ket, the data-entry program for paper questionnaires.
#include "dataentry/ui/KETApp.h"
#include "platform/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ket"));
    platform::MessageBoxPrompt prompt(QStringLiteral("KET"));
    platform::ScopedPrompt scoped(&prompt);

    // Qt has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    CKETApp theApp;
    if (!theApp.InitInstance(args))
        return 1;
    const int nResult = QApplication::exec();
    theApp.ExitInstance();
    return nResult;
}
