// The warehouse manager killed while it exports: the hidden temporary file a kill leaves beside the target
// goes at the next export of that name, in every format, and that export is whole.
#include "ExportFixtures.h"

#include "warehouse/ExportData.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace exporttest;

constexpr int kRoundsPerType = 3;
// Enough interviews that an export spends most of its time writing its temporary file.
constexpr UINT kInterviews = 300;
constexpr qint64 kPatienceMs = 60000;

class ExportKillTest : public WarehouseTest
{
protected:
    void BuildMany()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            for (UINT k = 0; k < kInterviews; ++k)
                ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
                    PutText(data, kSite, QStringLiteral("S%1").arg(k % 7), QStringLiteral("seen"));
                    PutText(data, kSubj, QStringLiteral("SUBJECT%1").arg(k));
                    PutNumber(data, kAge, static_cast<LONG>(18 + k % 70));
                    PutText(data, kRemark, QStringLiteral("remark %1").arg(k));
                }));
        });
    }

    // Every hidden file in the folder: nothing but an export's temporary files is
    // hidden there.
    QStringList Hidden() const
    {
        QStringList hidden;
        for (const QString& name :
            QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
            if (name.startsWith(QLatin1Char('.')))
                hidden << name;
        return hidden;
    }

    WhExportResult ExportTo(UINT nType, const QString& strPath)
    {
        CWhExport exporter(m_doc);
        return exporter.Export(nType, strPath, WH_SUBSET_ALL);
    }

    // Starts a child that exports to strPath over and over, and kills it as soon as
    // one of its temporary files is there. False when the child ended on its own.
    bool KillWhileExporting(UINT nType, const QString& strPath)
    {
        const pid_t pid = ::fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            for (;;) {
                if (!ExportTo(nType, strPath).bDone)
                    ::_exit(3);
            }
        }
        QElapsedTimer timer;
        timer.start();
        bool bEnded = false;
        while (Hidden().isEmpty() && timer.elapsed() < kPatienceMs) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                bEnded = true;
                break;
            }
        }
        if (!bEnded) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return !bEnded;
    }
};

TEST_F(ExportKillTest, WhatAKilledExportLeftGoesAtTheNextExportOfThatName)
{
    BuildMany();
    int nLeft = 0;
    for (const ExportTypeInfo& info : ExportTypes()) {
        const QString path = Out(QStringLiteral("OUT%1.%2")
                                     .arg(info.nType)
                                     .arg(QLatin1String(info.extension))
                                     .toLatin1()
                                     .constData());
        for (int round = 0; round < kRoundsPerType; ++round) {
            SCOPED_TRACE(testing::Message() << "type " << info.nType << ", round " << round);
            ASSERT_TRUE(KillWhileExporting(info.nType, path)) << "the export in the child failed";
            const QStringList left = Hidden();
            nLeft += left.isEmpty() ? 0 : 1;

            m_prompt.Reset();
            const WhExportResult result = ExportTo(info.nType, path);
            ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
            EXPECT_EQ(Hidden(), QStringList()) << "left by the kill: " << left.join(' ').toStdString();
            for (const QString& target : CWhExport::TargetsOf(info.nType, path))
                EXPECT_TRUE(QFileInfo(target).size() > 0) << target.toStdString();
            if (HasFailure())
                return;
        }
    }
    // The kills fell while temporary files were there, or this shows nothing.
    EXPECT_GT(nLeft, 0);
    RecordProperty("left", nLeft);
}

} // namespace
