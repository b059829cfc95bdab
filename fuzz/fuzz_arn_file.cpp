// Fuzz target: the automated-interview data file (.ARN, or a working copy .ARNtemp) from arbitrary
// bytes, opened as the interview programs open it (crash tail, lost tail and recovery), then an
// interview prepared on it (new, discarding or resuming the pending one, or picking a prior one),
// answered question by question with a crash tail after each, and finished.
//
// Checks: the file as a crash leaves it after two answers opens recovered and points at the same
// interview header; the finished file opens again, not recovered, with the same interviews.
//
// The first byte chooses: bit 0 resume, bit 1 a working copy's name, bit 2 the personal-interview
// program (whose profile names this control file as the last one, so the "Last Session" dialog
// decides) or the self-interview one (asked 23074), bits 3-4 the dialog's answer, bit 5 OK to the
// questions asked. With VEK_FUZZ_SEEDS=<folder> the target writes its seeds there instead, through
// the interview data document itself.
#include "common/Block.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVersDict.h"
#include "fuzz/FuzzDefaults.h"
#include "fuzz/FuzzFiles.h"
#include "interview/engine/ArnDoc.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace fuzzfiles;

namespace {

platform::ScriptedPrompt g_prompt;
constexpr UINT kVars = 4;

class Dialogs : public IArnDocDialogs
{
public:
    LastSession AskLastSession() override { return answer; }
    int PickInterview(const std::vector<ArnPriorInterview>& rows, bool) override
    {
        return rows.empty() ? -1 : static_cast<int>(rows.front().nInterview);
    }
    void PostResumeCommand() override { }
    LastSession answer = LastSession::Cancel;
};

QString Folder()
{
    return Scratch("fuzz_arn_file").path();
}

QString Control()
{
    return Folder() + QStringLiteral("/CONTROL");
}

QString DataPath(bool bWorkingCopy)
{
    return Folder() + (bWorkingCopy ? QStringLiteral("/SURVEY.ARNtemp") : QStringLiteral("/SURVEY.ARN"));
}

bool Open(CArnDoc& doc, const QByteArray& bytes, bool bWorkingCopy)
{
    CBlock::SetEncryption(nullptr);
    return doc.OpenOnFile(std::make_unique<platform::MemFile>(bytes, DataPath(bWorkingCopy)));
}

// What the item loop does for a question: store the value, write it, leave a crash tail.
bool Answer(CArnDoc& doc, CVekIntData& data, UINT q)
{
    CVekValue* pValue = data.GetVarData(q);
    if (!pValue)
        return false;
    const LONG l = static_cast<LONG>(700 + q);
    pValue->m_lData = l;
    pValue->SetRange(l, l, 1);
    pValue->m_strDisp = q == 0 ? QStringLiteral("Site9") : q == 1 ? QStringLiteral("Bob") : QString::number(l);
    pValue->m_wFlags = VAL_SET;
    pValue->m_nNext = static_cast<int>(q + 1);
    return data.PutValues(q) && doc.SaveInterview();
}

bool Finish(CArnDoc& doc, CVekVersDict& dict)
{
    dict.EndInterview(1700000500, 1, static_cast<int>(kVars));
    return doc.WriteInterview() && doc.OnSaveDocument(doc.GetPathName());
}

// ---- seeds ----

// A file of nDone finished interviews and, with bPending, one more answered twice when the program died.
QByteArray SeedFile(UINT nDone, bool bPending, bool bWorkingCopy)
{
    QByteArray bytes;
    auto pDict = MakeVersion(1111, kVars);
    for (UINT k = 0; k < nDone + (bPending ? 1 : 0); ++k) {
        CArnDoc doc;
        CVekIntData data;
        Require(Open(doc, bytes, bWorkingCopy), "seed open", &g_prompt);
        Require(doc.PrepareInterview(Control(), false, false, pDict.get(), &data), "seed prepare", &g_prompt);
        const bool bLast = k == nDone;
        for (UINT q = 0; q < (bLast ? 2 : kVars); ++q)
            Require(Answer(doc, data, q), "seed answer", &g_prompt);
        if (!bLast)
            Require(Finish(doc, *pDict), "seed finish", &g_prompt);
        bytes = WholeFile(doc.GetFile());
        if (bLast)
            doc.DeleteContents(); // the process dies: nothing more is written
        else
            doc.CloseFile();
        pDict->SetValues(nullptr);
    }
    return bytes;
}

void WriteSeeds(const QString& folder)
{
    WriteSeed(folder, "two_interviews_new", QByteArray(1, '\x24') + SeedFile(2, false, false));
    WriteSeed(folder, "two_interviews_pick_prior", QByteArray(1, '\x25') + SeedFile(2, false, false));
    const QByteArray crash = SeedFile(1, true, false);
    WriteSeed(folder, "crash_tail_resume", QByteArray(1, '\x21') + crash);
    WriteSeed(folder, "crash_tail_last_session_discard", QByteArray(1, '\x14') + crash);
    WriteSeed(folder, "crash_tail_discard_asked", QByteArray(1, '\x20') + crash);
    WriteSeed(folder, "working_copy_crash_tail_resume", QByteArray(1, '\x23') + SeedFile(0, true, true));
}

} // namespace

FUZZ_ASAN_DEFAULTS()

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::EntropicOffUnlessChosen(argc, argv);
    static QCoreApplication app(*argc, *argv);
    static platform::ScopedPrompt scoped(&g_prompt);
    // The personal-interview program last used this control file; the self-interview one none.
    platform::Profile::SetRoot(Folder());
    platform::Profile::WriteString(
        QStringLiteral("File Settings"), QStringLiteral("MUR Control File"), Control() + QStringLiteral(".MUR"));
    if (const QString folder = SeedFolder(); !folder.isEmpty()) {
        WriteSeeds(folder);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::uint8_t choice = data[0];
    const bool bResume = choice & 0x01;
    const bool bWorkingCopy = choice & 0x02;
    Dialogs dialogs;
    constexpr IArnDocDialogs::LastSession kAnswers[]
        = { IArnDocDialogs::LastSession::Cancel, IArnDocDialogs::LastSession::Resume,
              IArnDocDialogs::LastSession::Discard, IArnDocDialogs::LastSession::Discard };
    dialogs.answer = kAnswers[(choice >> 3) & 3];
    g_prompt.Reset();
    if (choice & 0x20) {
        for (int i = 0; i < 4; ++i)
            g_prompt.Answer(platform::Button::Ok);
    }

    auto pDict = MakeVersion(1111, kVars);
    CVekIntData intData;
    CArnDoc doc;
    doc.SetDialogs(&dialogs);
    doc.SetMode(choice & 0x04 ? 3 : 4);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (!Open(doc, bytes, bWorkingCopy) || !doc.PrepareInterview(Control(), bResume, false, pDict.get(), &intData)) {
        doc.DeleteContents();
        CBlock::SetEncryption(nullptr);
        return 0;
    }

    QByteArray crash;
    DWORD dwHeader = 0;
    for (UINT q = doc.GetStartItem() < kVars ? doc.GetStartItem() : 0; q < kVars; ++q) {
        if (!Answer(doc, intData, q))
            break;
        if (crash.isEmpty()) {
            crash = WholeFile(doc.GetFile());
            dwHeader = doc.GetHeaderOffset();
        }
    }
    if (!crash.isEmpty()) {
        // The program dies here: the file opens with the interview pending.
        g_prompt.Reset();
        CArnDoc crashed;
        Require(Open(crashed, crash, bWorkingCopy), "a file ending in a crash tail does not open", &g_prompt);
        Require(crashed.IsRecovered(), "a file ending in a crash tail opens as not recovered", &g_prompt);
        Require(crashed.GetHeaderOffset() == dwHeader,
            "a file ending in a crash tail points at another interview", &g_prompt);
        crashed.DeleteContents();
    }
    CBlock::SetEncryption(nullptr);
    if (Finish(doc, *pDict)) {
        // Closing writes nothing more once the interview is saved.
        const QByteArray saved = WholeFile(doc.GetFile());
        const UINT nInterviews = doc.GetIntCount();
        doc.CloseFile();
        g_prompt.Reset();
        CArnDoc again;
        Require(Open(again, saved, bWorkingCopy), "a finished file does not open", &g_prompt);
        Require(!again.IsRecovered(), "a finished file opens as recovered", &g_prompt);
        Require(again.GetIntCount() == nInterviews, "a finished file opens with other interviews", &g_prompt);
        again.DeleteContents();
    }
    doc.DeleteContents();
    CBlock::SetEncryption(nullptr);
    return 0;
}
