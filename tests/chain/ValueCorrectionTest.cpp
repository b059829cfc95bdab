// A correction of every kind of number through the warehouse manager's Current Value dialog, from a built
// specification and an interview through a warehouse to the SPSS export as pspp reads it: a number with
// decimals and an amount in cents are typed as the respondent gave them and checked against the range in the
// same units, a date, a time and a span are typed as their display text, and each is exported as what was
// meant.
#include "designer/build/tests/BuildTestSupport.h"
#include "designer/model/RespItems.h"
#include "tests/chain/ChainSteps.h"
#include "testsupport/TestSupport.h"
#include "warehouse/ExportData.h"
#include "warehouse/IntCommands.h"
#include "warehouse/IntEdit.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/ui/IntSheet.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace buildtest;

// The engine's day number: days since 30 December 1899.
LONG DayNumber(const QDate& date)
{
    return static_cast<LONG>(QDate(1899, 12, 30).daysTo(date));
}

// One question: how it is made, what the interviewer gives, what the value dialog shows of the answer, what
// is typed into it and where, and what SPSS then holds.
struct Correction
{
    const char* name;
    int iType;
    std::function<void(CRespItems&)> page;
    const char* answered; // typed into the interview, as the question's own entry reads it
    const char* code; // the dialog's Numeric Code for the answer; nullptr: not checked
    const char* min; // its Range
    const char* max;
    bool bCode; // the correction is typed into the Numeric Code, else into the Display Value
    const char* typed;
    const char* display; // the Display Value after the correction
    const char* spss; // as pspp writes the corrected value
};

void Number(CRespItems& r, UINT nDecimals, LONG lMin, LONG lMax)
{
    auto& number = static_cast<CRespNumberItems&>(r);
    number.m_nDigits = 4;
    number.m_nDecimals = nDecimals;
    number.m_lMin = lMin;
    number.m_lMax = lMax;
}

const Correction kCorrections[] = {
    { "WEIGHT", RT_NUMBER, [](CRespItems& r) { Number(r, 2, 30, 250); }, "72.50", "72.50", "30", "250", true,
        "73.00", "73.00", "73" },
    { "INCOME", RT_MONEY, [](CRespItems& r) { Number(r, CRespNumberItems::CENT_DECIMALS, 0, 5000); },
        "1500.25", "1500.25", "0", "5000", true, "1499.75", "1499.75", "1499.75" },
    { "PEOPLE", RT_NUMBER, [](CRespItems& r) { Number(r, 0, 1, 20); }, "4", "4", "1", "20", true, "5", "5",
        "5" },
    { "VISIT", RT_DATE,
        [](CRespItems& r) {
            auto& date = static_cast<CRespDateItems&>(r);
            date.m_lEarliest = DayNumber(QDate(2000, 1, 1));
            date.m_lLatest = DayNumber(QDate(2030, 12, 31));
        },
        "05/04/2026", nullptr, "01/01/2000", "12/31/2030", false, "06/07/2026", "06/07/2026", "06/07/2026" },
    { "WAKE", RT_TIME, [](CRespItems&) {}, "06:40:00", nullptr, "12:00:00 AM", "", false, "07:15:30",
        "07:15:30", "07:15:30" },
    { "STAY", RT_SPAN, [](CRespItems&) {}, "3", nullptr, "0", "90", false, "5", "5", "5" },
};

class Corrections : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_out.isValid()); }
    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    CNullWhFrame frame;
    ScopedWhFrame useFrame { &frame };
    buildtest::SpecFile spec { QStringLiteral("CORRECT.VEK") };
    buildtest::TestBuildHost host;
    QTemporaryDir m_out;
};

// Each question answered through its variable's own reading of the text, as the entry stores it.
zaitest::Step AnswerTyped(zaitest::InterviewRunOnFile& run, const QString& strText)
{
    return [&run, strText](const zaitest::Shown& shown, CVekValue*) {
        CVekVar* pVar
            = shown.nVar >= 0 ? run.Zai().GetDict().GetVarInfo(static_cast<UINT>(shown.nVar)) : nullptr;
        EXPECT_NE(pVar, nullptr);
        if (pVar)
            EXPECT_EQ(pVar->Validate(strText, false), VALSTATUS_OK) << pVar->m_strName.toStdString();
        return ZAI_NEXT;
    };
}

class LogUser : public IIntCmdHost
{
public:
    bool AskModifyPassword(const QString&, const CIntPassword&, bool, QString&, QString&) override
    {
        return false;
    }
    bool AskUserName(bool, QString& strUser) override
    {
        strUser = QStringLiteral("pat");
        return true;
    }
    bool AskReason(QString&) override { return false; }
    bool AskComments(QString&) override { return false; }
};

TEST_F(Corrections, EachKindOfNumberIsCorrectedAsMeantAndExportedSo)
{
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    for (const Correction& c : kCorrections)
        spec.Data(QString::fromLatin1(c.name), c.iType,
            [&c](CDataItems& data) { c.page(*data.GetResponseItems()); });
    ASSERT_TRUE(spec.Save());
    const QString strVek = Out("CORRECT.VEK");
    ASSERT_TRUE(QFile::copy(spec.Path(), strVek));
    {
        CVekDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(strVek, false)) << prompt.Texts().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(chain::ValidateAndBuildMur(doc, host, Out("CORRECT.MUR")));
    }

    const QString strArn = Out("SITE1.ARN");
    {
        zaitest::InterviewRunOnFile run;
        ASSERT_TRUE(run.Open(Out("CORRECT.MUR"))) << run.prompt.Texts().join(QLatin1Char('\n')).toStdString();
        run.Screen().steps = { Answer(12, QStringLiteral("12")) };
        for (const Correction& c : kCorrections)
            run.Screen().steps.push_back(AnswerTyped(run, QString::fromLatin1(c.answered)));
        run.Run();
        EXPECT_EQ(run.Zai().GetEndCode(), ZAI_END_COMPLETED);
        EXPECT_EQ(run.Screen().nOverrun, 0);
        ASSERT_TRUE(run.Finish());
        ASSERT_TRUE(QFile::copy(run.DataBase() + QStringLiteral(".ARN"), strArn));
    }
    const QString strWh = Out("STUDY.HOB");
    ASSERT_EQ(chain::ArnIntoNewWarehouse(strArn, strWh), 1) << prompt.Texts().join('|').toStdString();

    // Each value corrected in the Current Value dialog, keys typed into its field; no question is asked.
    {
        CLocalWhDoc wh;
        ASSERT_TRUE(wh.OnOpenDocument(strWh)) << prompt.Texts().join('|').toStdString();
        wh.m_bReasonModReq = false;
        LogUser user;
        CIntCommands commands(user);
        CIntEdit edit(&wh, 0, commands);
        ASSERT_TRUE(edit.Begin());
        for (const Correction& c : kCorrections) {
            SCOPED_TRACE(c.name);
            const int iVar = VarIndex(*edit.GetDict(), c.name);
            ASSERT_GE(iVar, 0);
            CDlgVal dlg(edit, static_cast<UINT>(iVar));
            if (c.code)
                EXPECT_EQ(dlg.CodeEdit()->text().toStdString(), c.code);
            EXPECT_EQ(dlg.GetValEdit().RangeMin().toStdString(), c.min);
            EXPECT_EQ(dlg.GetValEdit().RangeMax().toStdString(), c.max);
            // A date, a time or a span is typed as its text; its code field only shows what is stored.
            EXPECT_EQ(dlg.CodeEdit()->isReadOnly(), !c.bCode);
            QLineEdit* pField = c.bCode ? dlg.CodeEdit() : dlg.DisplayEdit();
            pField->selectAll();
            QTest::keyClicks(pField, QString::fromLatin1(c.typed));
            EXPECT_EQ(dlg.DisplayEdit()->text().toStdString(), c.display);
            dlg.accept();
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(prompt.Log().isEmpty()) << prompt.Texts().join('|').toStdString();
            prompt.Reset();
        }
        ASSERT_TRUE(edit.Commit());
        ASSERT_TRUE(wh.OnSaveDocument(strWh)) << prompt.Texts().join('|').toStdString();
    }

    CWhDoc wh;
    ASSERT_TRUE(wh.OnOpenDocument(strWh)) << prompt.Texts().join('|').toStdString();
    const WhExportResult result = CWhExport(wh).Export(EXPORT_SPSS17, Out("correct.sav"), WH_SUBSET_DESIGNER);
    ASSERT_TRUE(result.bDone) << result.strReport.toStdString();
    QStringList names;
    for (const Correction& c : kCorrections)
        names << QString::fromLatin1(c.name);
    const QByteArray pspp = chain::PsppReadBack(
        Out("correct.sav"), Out("values.csv"), Out("read.sps"), names.join(QLatin1Char(' ')));
    const QList<QByteArray> rows = vektest::ReadFile(Out("values.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << pspp.toStdString();
    const QList<QByteArray> header = rows[0].trimmed().split(',');
    const QList<QByteArray> values = rows[1].trimmed().split(',');
    ASSERT_EQ(header.size(), values.size()) << rows[1].toStdString();
    for (const Correction& c : kCorrections) {
        const qsizetype i = header.indexOf(QByteArray(c.name));
        ASSERT_GE(i, 0) << rows[0].toStdString();
        EXPECT_EQ(values[i].trimmed().toStdString(), c.spss) << c.name;
    }
}

} // namespace
