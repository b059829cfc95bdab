// make_sample_ket: writes the bundled sample data-entry control file named on the command line.
#include "tools/make_sample/SampleKet.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make_sample_ket <path of the .KET file>\n");
        return 2;
    }
    // A control file is built from nothing: an earlier build's file is replaced.
    QFile::remove(args.at(1));
    if (!sample::WriteSampleKetFile(args.at(1))) {
        std::fprintf(stderr, "make_sample_ket: cannot write %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
