// The data-entry form of a long paper questionnaire: laying it out, and scrolling it end to end with its
// edits made and dropped as the visible band moves. The time per scroll step must not grow with the form's
// length.
#include "common/Block.h"
#include "common/RichFontInfo.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "dataentry/ui/KetView.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A control file of nFields numeric questions, one variable each.
bool WriteForm(const QString& strPath, int nFields)
{
    // WriteForm builds the control file in a fixed order: the new document, then the packed global
    // items with their font table, then the dictionary's variables, then one data record per
    // variable, and finally the dictionary and the document are written. It returns false at the
    // first step that fails, so Session::Open stops there.
    CZecDoc doc;
    if (!doc.CreateNewDocument(strPath,
            { QStringLiteral("LONG.VEK"), QDateTime::fromSecsSinceEpoch(1760000000), 4096 }, 0x0409, 0))
        return false;
    CZecGlobalItems global;
    CRichFontInfo font;
    font.SetName(QStringLiteral("DejaVu Sans"));
    font.m_lSize = 20;
    global.m_FontTable.Add(font);
    CBlock globalBlock;
    if (!global.PackData(&globalBlock) || !doc.PutAuxValues(ZEC_AUX_GLOBAL, &globalBlock))
        return false;
    doc.InitMgmtDict(0);
    // Variable i is named "Q<i>" and its second text holds i + 1. For example, i = 4 gives the
    // name "Q4" and the text "5". Every variable is numeric with a maximum of 99.
    for (int i = 0; i < nFields; ++i) {
        CVekVar* pVar = doc.GetDict().AddVar();
        if (!pVar)
            return false;
        pVar->m_strName = QStringLiteral("Q%1").arg(i);
        pVar->m_strText2 = QString::number(i + 1);
        pVar->m_iType |= VARTYPE_NUMERIC;
        pVar->m_dwFlags |= VARFLAG_NUMERIC;
        pVar->m_lMax = 99;
    }
    // Record i points at variable i through m_nVarIndex, so this loop must run over the same count
    // as the loop that adds the variables. Its limit of two characters matches the maximum of 99.
    for (int i = 0; i < nFields; ++i) {
        CZecDataItems items;
        items.m_nVarIndex = i;
        items.m_strQuestion = QStringLiteral("Question number %1 of the long paper form").arg(i + 1);
        items.m_wFlags = ZEC_FLAG_CHECKS_AFTER;
        items.m_nMaxChars = 2;
        CBlock block;
        if (!items.PackData(&block) || !doc.PutNextRecord(ZEC_KIND_DATA, &block))
            return false;
    }
    // The && means the document is not saved if writing the dictionary fails.
    return doc.WriteDict() && doc.SaveDocument();
}

// Members are destroyed in reverse order, so ket and pel close before dir deletes LONG.KET and
// LONG.PEL.
struct Session
{
    QTemporaryDir dir;
    CKetInt ket;
    CPelDoc pel;

    bool Open(int nFields)
    {
        const QString strControl = dir.filePath(QStringLiteral("LONG.KET"));
        // The data file is opened against the control file's dictionary, so the control file must
        // open first. The comma expression makes the SetDataDoc step count as true whatever it
        // returns, so it can end the && chain.
        return WriteForm(strControl, nFields) && ket.OpenControlFile(strControl)
            && pel.OpenDataFile(dir.filePath(QStringLiteral("LONG.PEL")), PELMODE_ENTER, &ket.GetDict())
            && pel.GoToInterview(ID_INTERVIEW_START) && (ket.SetDataDoc(&pel), true);
    }
};

// Each iteration constructs a fresh view, so both laying out and destroying the form are timed.
// The items are fields, for example 3 iterations at 5000 count 15000.
void BM_BuildForm(benchmark::State& state)
{
    Session s;
    if (!s.Open(static_cast<int>(state.range(0)))) {
        state.SkipWithError("control file");
        return;
    }
    for (auto _ : state) {
        CKetView view(&s.ket);
        view.resize(800, 600);
        benchmark::DoNotOptimize(view.OnInitialUpdate());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One step is one page of the form: the band's edits dropped and made again.
void BM_ScrollEndToEnd(benchmark::State& state)
{
    Session s;
    if (!s.Open(static_cast<int>(state.range(0)))) {
        state.SkipWithError("control file");
        return;
    }
    CKetView view(&s.ket);
    view.resize(800, 600);
    view.show();
    if (!view.OnInitialUpdate()) {
        state.SkipWithError("form");
        return;
    }
    view.StartInterview(0);
    // The step is at least 1 pixel, so the scroll loop always advances and ends even for a
    // viewport of zero height.
    const int nPage = std::max(1, view.viewport()->height());
    const int nEnd = view.Model().GetFormHeight();
    std::int64_t nSteps = 0;
    for (auto _ : state) {
        // The loop scrolls to y = 0, nPage, 2·nPage and so on, while y is below nEnd. For example,
        // nEnd 10000 and nPage 580 give 18 steps, the last at 9860.
        for (int y = 0; y < nEnd; y += nPage) {
            view.ScrollTo(y);
            // No event loop runs here, so objects scheduled with deleteLater during the step would
            // pile up. Flushing them inside each step counts their deletion in that step.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++nSteps;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.SetItemsProcessed(nSteps);
    // The counter is the average number of steps per iteration, which is the form height divided
    // by the page height, rounded up.
    state.counters["steps"] = static_cast<double>(nSteps) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_BuildForm)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollEndToEnd)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; otherwise offscreen is used. This must
    // happen before QApplication is constructed.
    qputenv("QT_QPA_PLATFORM",
        qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir profile;
    platform::Profile::SetRoot(profile.path());
    platform::LogPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    benchmark::Initialize(&argc, argv);
    // Arguments the benchmark library does not know end the run with 1 before any benchmark
    // starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
