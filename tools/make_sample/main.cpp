// make_sample: writes the bundled sample control files named on the command line.
#include "tools/make_sample/SampleQuestionnaire.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Without a path there is nothing to write; exit code 2 marks a usage error, apart from 1 for
    // a failed write.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: make_sample <path of a .MUR or .ELM file>...\n");
        return 2;
    }
    // Paths are written in order, and the first one that fails ends the run, so the paths after it
    // are not attempted.
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (!sample::WriteSampleControlFile(args.at(i))) {
            std::fprintf(stderr, "make_sample: cannot write %s\n", qPrintable(args.at(i)));
            return 1;
        }
    }
    return 0;
}
