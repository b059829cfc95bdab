// Start-up of the interview program: from the process's start to its first question screen, offscreen,
// on the bundled sample; beside a Qt application that only starts and exits.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench/bench_mur_start [--qt-only]
//
// It prints the milliseconds from the process's start (the kernel's record of it,
// so loading the libraries counts) to the first question, then exits at once; the
// whole process, exit included, is what `/usr/bin/time -f %e` around it shows.
// With --qt-only it starts and leaves a QApplication, the floor of any Qt program.
#include "interview/engine/ZaiInt.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiMainFrame.h"
#include "platform/Prompt.h"
#include "programs/mur/MURApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

// Milliseconds since this process started, from /proc (clock ticks since boot)
// against CLOCK_BOOTTIME; -1 when either is missing.
double SinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    // The command name may hold blanks; the fields go on after its ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int n = 3; n <= 22 && rest >> field; ++n) {
        if (n == 22)
            ticks = std::stoull(field);
    }
    timespec now {};
    if (ticks == 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double dStart = static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - dStart;
}

// Answers every question with its first choice and shows nothing.
class Quiet : public platform::Prompt
{
public:
    void Show(const QString&, platform::Icon) override { }
    platform::Button Ask(const QString&, platform::Buttons, platform::Icon) override
    {
        return platform::Button::Yes;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // The program's settings go to a folder of this run, not the user's.
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--qt-only") {
        std::printf("qt start: %.1f ms since the process started\n", SinceProcessStart());
        return 0;
    }
    Quiet prompt;
    platform::ScopedPrompt scoped(&prompt);
    const QString strControl = dir.filePath(QStringLiteral("SAMPLE.MUR"));
    if (!QFile::copy(QStringLiteral(VEK_SAMPLE_FILE), strControl)) {
        std::fprintf(stderr, "the sample %s is missing\n", VEK_SAMPLE_FILE);
        return 1;
    }
    CMURApp theApp;
    if (!theApp.InitInstance({ strControl })) {
        std::fprintf(stderr, "mur did not start\n");
        return 1;
    }
    // The first question is up once the interview's screen is a question screen
    // that is shown.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CZaiMainFrame* pFrame = theApp.GetFrame();
        CZaiInt* pInt = pFrame ? pFrame->GetInterview() : nullptr;
        auto* pScreen = pInt ? dynamic_cast<CZaiElemDialog*>(pInt->GetScreen()) : nullptr;
        if (!pScreen || !pScreen->isVisible())
            return;
        std::printf("first question: %.1f ms since the process started\n", SinceProcessStart());
        std::fflush(stdout);
        // Leaving the interview would ask and write; the measurement ends here.
        dir.remove();
        std::_Exit(0);
    });
    poll.start();
    return QApplication::exec();
}
