// The warehouse manager killed while it exports: the hidden temporary file a kill leaves beside the target
// goes at the next export of that name, in every format, and that export is whole. Two programs exporting
// to one name at the same instant both succeed, in every format, and leave one whole file.
#include "ExportFixtures.h"

#include "warehouse/ExportData.h"
#include "warehouse/WhExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace exporttest;

constexpr int kRoundsPerType = 3;
// Pairs of exports started together per type; half of them write a new file, half replace one.
constexpr int kPairsPerType = 50;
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

    // A few interviews: each export of a pair is over quickly, so the two meet
    // in every step of each other's, the creation and the rename among them.
    void BuildFew()
    {
        Build([](CWhDoc& doc, CVekVersDict& std, CVekVersDict&) {
            for (UINT k = 0; k < 5; ++k)
                ASSERT_TRUE(WriteInt(doc, std, 1700000000 + k, [&](CVekIntData& data) {
                    PutFirstTyped(data, QStringLiteral("remark %1").arg(k));
                    PutText(data, kSubj, QStringLiteral("SUBJECT%1").arg(k));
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

    // The target of a pair's exports of a type.
    QString PairTarget(const ExportTypeInfo& info) const
    {
        return Out(
            QStringLiteral("PAIR%1.%2").arg(info.nType).arg(QLatin1String(info.extension)).toLatin1().constData());
    }
    QString ReasonOf(int i) const { return m_dir.filePath(QStringLiteral("REASON%1.TXT").arg(i)); }

    // A child that opens a copy of the warehouse of its own, as another program
    // would (a file open before the fork is one open file, its position shared),
    // then exports to a pair's target of the type each byte on its go pipe names
    // and answers on its done pipe: 0 done, 1 failed with the reason in its file.
    struct Partner
    {
        pid_t pid = -1;
        int go = -1;
        int done = -1;
    };
    bool StartPartner(int i, Partner& partner)
    {
        const QString copy = m_dir.filePath(QStringLiteral("COPY%1.HUX").arg(i));
        int go[2];
        int done[2];
        if (!QFile::copy(m_path, copy) || ::pipe(go) != 0 || ::pipe(done) != 0)
            return false;
        partner.pid = ::fork();
        if (partner.pid < 0)
            return false;
        if (partner.pid == 0) {
            ::close(go[1]);
            ::close(done[0]);
            CWhDoc doc;
            const bool bOpen = doc.OnOpenDocument(copy);
            unsigned char nType = 0;
            while (::read(go[0], &nType, 1) == 1) {
                const ExportTypeInfo& info = ExportTypes()[nType];
                WhExportResult result;
                if (bOpen)
                    result = CWhExport(doc).Export(info.nType, PairTarget(info), WH_SUBSET_ALL);
                else
                    result.strReport = QStringLiteral("the copy did not open");
                if (!result.bDone)
                    vektest::WriteFile(ReasonOf(i), (result.strReport + u'|' + m_prompt.Texts().join(u'|')).toUtf8());
                m_prompt.Reset();
                const char answer = result.bDone ? 0 : 1;
                if (::write(done[1], &answer, 1) != 1)
                    break;
            }
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        partner.go = go[1];
        partner.done = done[0];
        return true;
    }
    // A later child holds the go pipes of those started before it: every go pipe is
    // closed before any child is waited for.
    static void StopPartners(Partner (&partners)[2])
    {
        for (Partner& partner : partners) {
            if (partner.go >= 0)
                ::close(partner.go);
            if (partner.done >= 0)
                ::close(partner.done);
        }
        for (Partner& partner : partners) {
            if (partner.pid > 0)
                ::waitpid(partner.pid, nullptr, 0);
            partner = {};
        }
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

// Each export holds its temporary file from its creation to its rename, so the
// other one's sweep for leftovers of that name never takes it: both succeed, or
// one is refused because the other holds the target that very moment, and says
// so; the target is whole (the size of the same export made alone) and no
// temporary file is left, whether the target was there before or not.
TEST_F(ExportKillTest, TwoExportsToOneNameAtOnceNeitherTakesTheOthersFile)
{
    BuildFew();
    Partner partners[2];
    const auto stop = qScopeGuard([&] { StopPartners(partners); });
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(StartPartner(i, partners[i]));
    const QString strRefused = QStringLiteral("is in use by another program");
    int nRefused = 0;
    for (std::size_t nInfo = 0; nInfo < ExportTypes().size() && !HasFailure(); ++nInfo) {
        const ExportTypeInfo& info = ExportTypes()[nInfo];
        const QStringList targets = CWhExport::TargetsOf(info.nType, PairTarget(info));
        const WhExportResult alone = ExportTo(info.nType, PairTarget(info));
        ASSERT_TRUE(alone.bDone) << alone.strReport.toStdString();
        std::vector<qint64> sizes;
        for (const QString& target : targets)
            sizes.push_back(QFileInfo(target).size());
        for (int pair = 0; pair < kPairsPerType && !HasFailure(); ++pair) {
            SCOPED_TRACE(testing::Message() << "type " << info.nType << ", pair " << pair);
            if (pair % 2 == 0) {
                for (const QString& target : targets)
                    QFile::remove(target);
            }
            const char nType = static_cast<char>(nInfo);
            for (Partner& partner : partners)
                ASSERT_EQ(::write(partner.go, &nType, 1), 1);
            int nDone = 0;
            for (int i = 0; i < 2; ++i) {
                char answer = 2;
                ASSERT_EQ(::read(partners[i].done, &answer, 1), 1) << "the child ended";
                if (answer == 0) {
                    ++nDone;
                    continue;
                }
                const QString reason = QString::fromUtf8(vektest::ReadFile(ReasonOf(i)));
                QFile::remove(ReasonOf(i));
                EXPECT_TRUE(reason.contains(strRefused)) << reason.toStdString();
                ++nRefused;
            }
            EXPECT_GE(nDone, 1);
            EXPECT_EQ(Hidden(), QStringList());
            for (std::size_t i = 0; i < sizes.size(); ++i)
                EXPECT_EQ(QFileInfo(targets[static_cast<qsizetype>(i)]).size(), sizes[i])
                    << targets[static_cast<qsizetype>(i)].toStdString();
        }
    }
    RecordProperty("refused", nRefused);
}

} // namespace
