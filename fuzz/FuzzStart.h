// The start the targets with seed writers of their own share.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace fuzzstart {

inline void DropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// A Qt application for the run. Qt's debug output and warnings (a recovery's notes among them)
// are dropped: they would be printed for every input.
inline void QuietApplication(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(DropMessage);
}

// With VEK_FUZZ_SEEDS=<folder> the target writes its seeds there and the process ends.
template <class WriteSeeds> void SeedsIfAsked(WriteSeeds writeSeeds)
{
    const QByteArray seeds = qgetenv("VEK_FUZZ_SEEDS");
    if (seeds.isEmpty())
        return;
    writeSeeds(QString::fromLocal8Bit(seeds));
    std::exit(0);
}

} // namespace fuzzstart
