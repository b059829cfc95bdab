// make_sample: writes the bundled sample control file named on the command line.
#include "tools/make_sample/SampleQuestionnaire.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_sample <path of the .MUR file>\n");
        return 2;
    }
    if (!sample::WriteSampleControlFile(args.at(1))) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
