// The data-to-text utility killed while it writes: the hidden temporary file beside the text file, which
// holds answers, goes at the next run that writes that text file, and that run's file is whole.
#include "xal/XalDoc.h"

#include "platform/Prompt.h"
#include "testsupport/KillWriter.h"
#include "testsupport/TestSupport.h"
#include "xal/tests/XalTestData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace xaltest;

namespace {

constexpr int kRounds = 4;
// Enough interviews that a run spends most of its time writing its temporary file.
constexpr UINT kInterviews = 3000;
constexpr UINT kVars = 40;
constexpr qint64 kPatienceMs = 60000;

class NoPasswords : public IXalPasswordProvider
{
public:
    bool GetReadPassword(UINT, const CVekVersDict&, QString&) override { return false; }
};

class XalKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SampleWriter w;
        ASSERT_TRUE(w.Create(m_data));
        std::vector<VarDef> vars;
        for (UINT v = 0; v < kVars; ++v) {
            const QByteArray name = QByteArray("Q") + QByteArray::number(v);
            vars.push_back(v % 4 == 3 ? Text(name.constData()) : Numeric(name.constData()));
        }
        ASSERT_EQ(w.AddVersion(1111, vars), 0);
        for (UINT k = 0; k < kInterviews; ++k)
            ASSERT_TRUE(w.AddInterview(0, [k](CVekIntData& d) {
                for (UINT v = 0; v < kVars; ++v) {
                    if (v % 4 == 3)
                        SetText(*d.GetVarData(v), QStringLiteral("answer %1 of %2").arg(v).arg(k));
                    else
                        SetNumber(*d.GetVarData(v), static_cast<LONG>(k * kVars + v));
                }
            }));
        ASSERT_TRUE(w.Save());
    }

    // One run of the utility over the data file, replacing the text file when it is there.
    bool Run()
    {
        m_prompt.Reset();
        m_prompt.Answer(platform::Button::Yes);
        CXalDoc doc;
        doc.SetExportThreads(1);
        NoPasswords passwords;
        return doc.OnOpenDocument(m_data) && doc.ExportToText(m_text, passwords);
    }

    QStringList Hidden() const { return vektest::HiddenFiles(m_dir.path()); }

    QTemporaryDir m_dir;
    QString m_data = m_dir.filePath(QStringLiteral("SURVEY.ARN"));
    QString m_text = m_dir.filePath(QStringLiteral("SURVEY.TXT"));
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
};

TEST_F(XalKillTest, WhatAKilledRunLeftGoesAtTheNextRun)
{
    int nLeft = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        ASSERT_TRUE(vektest::KillWhenAHiddenFileShows(
            m_dir.path(), [this] { return Run(); }, kPatienceMs))
            << "the utility in the child failed";
        nLeft += Hidden().isEmpty() ? 0 : 1;

        ASSERT_TRUE(Run()) << m_prompt.Texts().join(u'|').toStdString();
        EXPECT_EQ(Hidden(), QStringList());
        // The text file is whole: the header and one line per interview.
        const QByteArray text = vektest::ReadFile(m_text);
        EXPECT_EQ(text.count(QByteArray("\r\0\n\0", 4)), static_cast<qsizetype>(kInterviews + 1));
    }
    // The kills came while a temporary file was there to be left.
    EXPECT_GT(nLeft, 0);
}

} // namespace
