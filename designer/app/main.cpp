// The designer program: vek [file.VEK]
#include "designer/pages/PageInstall.h"
#include "designer/preview/ui/PreviewInstall.h"
#include "designer/products/ui/ProductInstall.h"
#include "designer/shell/VekApp.h"
#include "platform/ui/MessageBoxPrompt.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vek"));
    platform::MessageBoxPrompt prompt(QStringLiteral("Vek"));
    platform::ScopedPrompt scoped(&prompt);
    InstallElementPages();
    InstallProductCommands();
    // The preview libraries: beside vek once installed, in the build tree before that.
    InstallPreviewCommands({ QStringLiteral(VEK_PREVAI_DIR), QStringLiteral(VEK_PREVSI_DIR) });
    CVekApp vek;
    // Qt has taken its own options out of argv by now.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (!vek.InitInstance(args))
        return 1;
    const int nResult = QApplication::exec();
    vek.ExitInstance();
    return nResult;
}
