// The interview build of a 2,000-element specification in items per second, beside writing the same items
// straight through the control document.
#include "common/Block.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildAI.h"
#include "designer/build/BuildHost.h"
#include "designer/build/Validator.h"
#include "designer/model/BuildItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "interview/engine/ZicDoc.h"
#include "platform/File.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// The number of questions in the specification the fixture builds.
constexpr int kElements = 2000;

// Answers each host call without asking anyone. It chooses no build file, answers no to yes/no
// questions, drops error boxes, reports that saving is needed and rejects links.
class QuietHost : public CBuildHost
{
public:
    QString AskBuildFile(
        UINT, CBuildItems*, DWORD, const QString&, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    bool AskYesNo(UINT, const QString&) override { return false; }
    void ErrorBox(UINT, const QString&) override { }
    bool SaveNeeded(CVekDoc&) override { return true; }
    void OpenFile(const QString&) override { }
    void StartProgram(const QString&, const QString&) override { }
    bool CheckLink(const QUrl&) override { return false; }
};

// A specification of kElements questions (numbers, yes/no and pick-one in
// turn), saved and validated once for every run.
struct Fixture
{
    // Members are constructed in declaration order. dir must come before strSpec, which takes its
    // path from dir, and prompt must come before scoped, which installs it.
    QTemporaryDir dir;
    QString strSpec = dir.filePath(QStringLiteral("BENCH.VEK"));
    CVekDoc doc;
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };

    Fixture()
    {
        {
            // Creates an empty file for OnOpenDocument to open. The inner scope closes the file
            // before the document opens it.
            QFile empty(strSpec);
            empty.open(QIODevice::WriteOnly);
        }
        doc.OnOpenDocument(strSpec, false);
        // Q0 is the name given to element 0 below, and element 0 is always a number.
        doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("Q0"));
        for (int i = 0; i < kElements; ++i) {
            // nRow is the element count before the insert, so pass i appends row i. On the first
            // pass, nRow is 0.
            const UINT nRow = doc.GetElementCount();
            doc.ChangeSelectionToRow(nRow, false, false);
            doc.InsertAtActive(ITEM_DATA);
            std::unique_ptr<CElementItems> pItems = doc.ReadElement(nRow);
            auto& data = static_cast<CDataItems&>(*pItems);
            data.m_strVarName = QStringLiteral("Q%1").arg(i);
            // Element 0 is a number. After that the type follows i % 3: 0 gives a number, 1 gives
            // yes/no, 2 gives pick-one. So i = 1, 2, 3 give yes/no, pick-one, number.
            data.m_iRespType = i == 0 ? RT_NUMBER
                                      : (i % 3 == 0        ? RT_NUMBER
                                              : i % 3 == 1 ? RT_YESNO
                                                           : RT_PICKONE);
            for (QString& str : data.m_arrTexts)
                str = QStringLiteral("Question %1?").arg(i);
            // Each dynamic_cast matches only one response kind, so only the texts or codes of that
            // kind are filled in.
            CRespItems* pResp = data.GetResponseItems();
            if (auto* pYn = dynamic_cast<CRespYesNoItems*>(pResp))
                for (auto& texts : pYn->m_arrTexts)
                    texts = { QStringLiteral("Yes"), QStringLiteral("No") };
            if (auto* pPick = dynamic_cast<CRespPickOneItems*>(pResp)) {
                pPick->m_arrCodes.clear();
                for (int c = 1; c <= 4; ++c) {
                    CCodeItem code;
                    code.m_iCode = c;
                    // The language count follows the pick-one's LCID list, so every language gets
                    // a description for codes 1 to 4.
                    code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
                    for (CCodeItem::Lang& lang : code.m_arrLang)
                        lang.strDescription = QStringLiteral("Choice %1").arg(c);
                    pPick->m_arrCodes.push_back(code);
                }
                pPick->ListReplaced();
            }
            doc.SetActiveRow(nRow);
            doc.WriteElement(pItems.get());
        }
        // The save and the validation run once, in the constructor, and their results are not
        // checked.
        doc.OnSaveDocument(strSpec);
        CVekValidator validator(doc);
        validator.Validate(doc.GetLCID(), BUILD_MODE_CAPI, false);
    }
};

// A function-local static: it is built on the first call, outside either benchmark's timed loop,
// and both benchmarks share it until exit.
Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_BuildAI(benchmark::State& state)
{
    Fixture& f = Shared();
    QuietHost host;
    const QString strPath = f.dir.filePath(QStringLiteral("BENCH.MUR"));
    UINT nItems = 0;
    for (auto _ : state) {
        // Build options are read fresh on each pass and freed after the build. Only the document's
        // own LCID is selected.
        auto* pOpts = dynamic_cast<CBuildAIItems*>(f.doc.ReadBuildOptions(BUILD_MODE_CAPI));
        pOpts->m_arrLCIDs.Select(f.doc.GetLCID());
        CBuildAI build(f.doc, host);
        if (!build.BuildFile(strPath, BUILD_MODE_CAPI, *pOpts))
            state.SkipWithError("the build failed");
        // Keeps the item count of the last build. The counter multiplies it by the iteration
        // count, and kIsRate turns that into items per second.
        nItems = build.ItemCount();
        f.doc.FreeBuildOptions(pOpts);
    }
    state.counters["items/s"] = benchmark::Counter(
        static_cast<double>(nItems) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildAI)->Unit(benchmark::kMillisecond);

// The items the build wrote, read back once, then packed and appended again
// through the control document with its dictionary: the writing the build
// cannot avoid.
void BM_WriteItemsDirectly(benchmark::State& state)
{
    Fixture& f = Shared();
    // Builds the source file once, before timing. It then keeps every item ReadItem returns,
    // together with its data type; rows that return null are left out.
    const QString strBuilt = f.dir.filePath(QStringLiteral("SOURCE.MUR"));
    {
        QuietHost host;
        auto* pOpts = dynamic_cast<CBuildAIItems*>(f.doc.ReadBuildOptions(BUILD_MODE_CAPI));
        pOpts->m_arrLCIDs.Select(f.doc.GetLCID());
        CBuildAI build(f.doc, host);
        build.BuildFile(strBuilt, BUILD_MODE_CAPI, *pOpts);
        f.doc.FreeBuildOptions(pOpts);
    }
    CZicDoc source;
    source.OnOpenDocument(strBuilt, true);
    std::vector<std::pair<UINT, std::unique_ptr<CBlockItems>>> items;
    for (UINT i = 0; i < source.GetRowCount(); ++i)
        if (std::unique_ptr<CBlockItems> pItem = source.ReadItem(i, false))
            items.emplace_back(source.GetDataType(i), std::move(pItem));
    const QString strPath = f.dir.filePath(QStringLiteral("DIRECT.MUR"));
    const ZicSourceFile spec { f.strSpec, QDateTime::currentDateTimeUtc(), 0 };
    for (auto _ : state) {
        CZicDoc zic;
        // A new document is created at the same path on every pass, so each pass writes a whole
        // file.
        zic.CreateNewDocument(strPath, spec, BUILD_MODE_CAPI, 0x0409, 0x8000);
        zic.InitMgmtDict(0);
        CVekVersDict& dict = zic.GetDict();
        CVekVersDict& from = source.GetDict();
        // Copies every variable definition from the built file's dictionary and gives it its index
        // i.
        for (UINT i = 0; i < from.GetVarCount(); ++i) {
            CVekVar* pTo = dict.AddVar();
            pTo->CopyDefinition(*from.GetVarInfo(i));
            pTo->SetIndex(i);
        }
        // Each item is packed into its own block and appended as the next record, under the data
        // type it was read with.
        for (const auto& [nKind, pItem] : items) {
            CBlock block(GROW_RECORD);
            block.SetStoring(true);
            pItem->PackData(&block);
            zic.PutNextRecord(nKind, &block);
        }
        // The dictionary is written after all the records, and then the document is saved.
        zic.WriteDict();
        zic.SaveDocument();
    }
    state.counters["items/s"]
        = benchmark::Counter(static_cast<double>(items.size()) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WriteItemsDirectly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The QCoreApplication exists for the whole run, from before the shared fixture is first
    // built.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
