// The data-to-text utility xal: converts an interview data file (.PEL, .ARN) into a UTF-16 text file.
#include "common/VersionText.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"
#include "xal/XalApp.h"
#include "xal/XalStrings.h"
#include "platform/ui/MessageBoxPrompt.h"
#include "xal/app/XalDialogs.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("XAL"));
    QApplication::setApplicationVersion(GetProgramVersionText());

    QCommandLineParser parser;
    parser.setApplicationDescription(XalMessage(IDS_XAL_TITLE));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"), QStringLiteral("The data file to convert; without it the open dialog asks."));
    // --help and --version are answered here, and the program exits before any window opens.
    parser.process(app);

    // Texts looked up without a table name come from the utility's table.
    platform::Strings::SetDefaultDeliverable(QString::fromLatin1(XAL_DELIVERABLE));
    platform::MessageBoxPrompt prompt(QStringLiteral("XAL"));
    // Message boxes serve as the prompt for the rest of main; scope removes them as main returns.
    platform::ScopedPrompt scope(&prompt);
    CXalWidgetUi ui;
    CXALApp xal(ui);
    // Each file named on the command line is converted; with none, the open dialog asks. The exit
    // code is 0 whatever InitInstance returns.
    xal.InitInstance(parser.positionalArguments());
    return 0;
}
