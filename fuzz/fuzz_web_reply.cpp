// Fuzz target: the web data service's replies from arbitrary bytes, read by the parsers the web import
// uses (no network), and a survey's version and interviews converted and stored in a new shipment as the
// import stores them. The shipment, closed and read again, holds the converted version's variables and
// every stored interview with the values it was given.
//
// The first byte chooses the reply: 0 the survey list, 1 the first row after a time, 2 a survey reply
// optionally followed by a NUL byte and an interviews reply (no XML holds a NUL).
//
// With VEK_FUZZ_SEEDS set to a folder, the target writes its seeds there and ends. The service's replies
// are made by the service, not by this suite: the seeds are spelled out from the data contract.
#include "common/Block.h"
#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "fuzz/FuzzStart.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "warehouse/ShippingDoc.h"
#include "warehouse/TransferClient.h"
#include "warehouse/TransferProcess.h"
#include "warehouse/WhHooks.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

platform::ScriptedPrompt g_prompt; // answers every question with its safe answer

// Prints the failed check and then every message the prompt recorded for this input, so an abort
// shows what the code said just before the check failed.
void Require(bool bHolds, const char* what)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "fuzz_web_reply: %s\n", what);
    for (const QString& text : g_prompt.Texts())
        std::fprintf(stderr, "  message: %s\n", qPrintable(text));
    std::abort();
}

// Interviews and variables compared per input; enough for what a small input holds.
constexpr UINT kMaxVisits = 256;

// What a stored interview must read back as: identifiers and each value's number, flags and range (the
// shipment takes markup out of some texts, so the display texts are not compared).
struct Stored
{
    QString strSite;
    QString strSubject;
    // One slot per variable, capped at kMaxVisits: nullopt where GetVarData returns null,
    // otherwise the value's number, flags, range minimum and range maximum, in that order.
    std::vector<std::optional<std::array<LONG, 4>>> values;
    // The defaulted comparison is memberwise, so two records match only if both identifiers match
    // and every slot matches, including where the null slots fall.
    bool operator==(const Stored&) const = default;
};

// Reads at most kMaxVisits variables: an interview with 300 variables records only the first 256.
// The made and the reopened interview pass through the same cap, so they stay comparable.
Stored StoredOf(CVekIntData& data)
{
    Stored s;
    s.strSite = data.m_strSiteID;
    s.strSubject = data.m_strSubjectID;
    for (UINT v = 0; v < std::min(data.GetSize(), kMaxVisits); ++v) {
        const CVekValue* p = data.GetVarData(v);
        if (p)
            s.values.push_back(std::array<LONG, 4> { p->m_lData, static_cast<LONG>(p->m_wFlags),
                static_cast<LONG>(p->m_range.lMin), static_cast<LONG>(p->m_range.lMax) });
        else
            s.values.push_back(std::nullopt);
    }
    return s;
}

// A refused list must give a reason. In an accepted list, each name that IsSurveyName accepts must
// map to a non-empty Survey address; other names are not checked.
void CheckList(const QByteArray& xml)
{
    QStringList surveys;
    QString error;
    if (!webxml::ReadList(xml, surveys, error)) {
        Require(!error.isEmpty(), "a refused list gives no reason");
        return;
    }
    // Made once for the whole run and shared by every list input.
    static TransferClient client;
    for (const QString& survey : surveys) {
        if (TransferClient::IsSurveyName(survey))
            Require(
                !client.Target(TransferClient::Call::Survey, survey).isEmpty(), "a survey has no address");
    }
}

// Only a refusal is checked here: it must give a reason. The start index read from an accepted
// reply is not compared with anything.
void CheckStartRow(const QByteArray& xml)
{
    UINT nStart = 0;
    QString error;
    if (!webxml::ReadStartRow(xml, nStart, error))
        Require(!error.isEmpty(), "a refused start row gives no reason");
}

// Reads the survey, builds a version dictionary from it, converts and stores interviews in an
// in-memory shipment, saves it, then reopens the saved bytes with a plain CIntDoc and compares
// versions, variable names and interviews. A refusal at any reading step only has to give a
// reason.
void CheckImport(const QByteArray& surveyXml, const QByteArray* pInterviewsXml)
{
    WebSurvey survey;
    QString error;
    if (!webxml::ReadSurvey(surveyXml, survey, error)) {
        Require(!error.isEmpty(), "a refused survey gives no reason");
        return;
    }
    CTransferProcess process;
    CVekVersDict dict;
    if (!process.CreateDictionary(survey.version, dict)) {
        Require(!process.GetErrorText().isEmpty(), "a refused version gives no reason");
        return;
    }
    std::vector<WebInterview> interviews;
    // A failed interviews reply does not end the input. Its reason is checked, and the list is
    // emptied so the shipment still stores the version with no interviews.
    if (pInterviewsXml && !webxml::ReadInterviews(*pInterviewsXml, interviews, error)) {
        Require(!error.isEmpty(), "refused interviews give no reason");
        interviews.clear();
    }

    // The shipment the import fills, in memory.
    static CShippingDoc* pShip = new CShippingDoc;
    CShippingDoc& ship = *pShip;
    ship.DeleteContents();
    ship.SetIdentity(QString());
    ship.m_bFromWeb = true;
    // CBlock's encryption is set to null before the shipment opens and again after each close, so
    // no setting made while one document was open carries into the next.
    CBlock::SetEncryption(nullptr);
    auto file = std::make_unique<platform::MemFile>(QByteArray(), QStringLiteral("fuzz.TRU"));
    // The raw pointer is kept before the file moves into the shipment, so the saved bytes can be
    // read after the save and before DeleteContents.
    const platform::MemFile* pFile = file.get();
    Require(ship.OpenOnFile(std::move(file)), "no new shipment");
    // A version the shipment refuses is not a failure: the shipment is cleared and the input ends
    // with nothing to compare.
    if (!ship.StoreDictionary(&dict)) {
        ship.DeleteContents();
        CBlock::SetEncryption(nullptr);
        return;
    }
    std::vector<Stored> stored;
    // Stops at the first interview that is not made or not stored, so stored holds exactly the
    // interviews written, in order. That is the count the reopened shipment must show.
    for (const WebInterview& web : interviews) {
        if (stored.size() >= kMaxVisits)
            break;
        CVekIntData data;
        const bool bMade = process.CreateInterview(web, dict, data);
        const bool bStored = bMade && ship.StoreInterview(&data);
        if (bStored)
            stored.push_back(StoredOf(data));
        // Runs after every attempt, including the one that breaks the loop, so the dictionary
        // never keeps the values set for one interview.
        dict.SetValues(nullptr);
        if (!bMade || !bStored)
            break;
    }
    // The qualified call runs CIntDoc's own save, not any override CShippingDoc may have.
    const bool bSaved = ship.CIntDoc::OnSaveDocument(ship.GetPathName());
    // Read before DeleteContents, while the shipment still owns the file.
    const QByteArray saved = pFile->Data();
    ship.DeleteContents();
    CBlock::SetEncryption(nullptr);
    if (!bSaved)
        return;

    // One reader for the whole run: each document loads the key container once.
    static CIntDoc* pAgain = new CIntDoc;
    CIntDoc& again = *pAgain;
    again.DeleteContents();
    again.SetIdentity(QString());
    again.SetDataKind(DATAKIND_SHIPMENT);
    again.SetAlwaysRelease(true);
    Require(again.OpenOnFile(std::make_unique<platform::MemFile>(saved, QStringLiteral("again.TRU"))),
        "the shipment does not open again");
    // The shipment stored a single dictionary, so it must reopen with exactly one version.
    Require(again.GetVersCount() == 1, "the shipment opens with another version count");
    CVekVersDict* pDict = again.GetVersion(0);
    // Require aborts on a null pDict, so the loop below never dereferences null.
    Require(pDict && pDict->GetVarCount() == dict.GetVarCount(), "the version opens with other variables");
    for (UINT v = 0; v < std::min(pDict->GetVarCount(), kMaxVisits); ++v) {
        const CVekVar* pRead = pDict->GetVarInfo(v);
        const CVekVar* pMade = dict.GetVarInfo(v);
        Require(pRead && pMade && pRead->m_strName == pMade->m_strName, "a variable opens with another name");
    }
    Require(again.GetIntCount() == stored.size(), "the shipment opens with another interview count");
    for (UINT n = 0; n < again.GetIntCount(); ++n) {
        CVekIntData* pData = again.GetInterview(n);
        // Interviews are compared by position: the nth one read must equal the nth one stored.
        Require(pData && StoredOf(*pData) == stored[n], "an interview opens with other values");
    }
    again.DeleteContents();
    CBlock::SetEncryption(nullptr);
}

// ---- seeds, spelled out from the data contract ----

QByteArray E(const char* name, const QByteArray& inner)
{
    // Inner text is inserted as given, with no escaping, so the seed texts use no markup
    // characters.
    return QByteArray("<") + name + ">" + inner + "</" + name + ">";
}
// For example, E("size", 4) gives "<size>4</size>".
QByteArray E(const char* name, long long v)
{
    return E(name, QByteArray::number(v));
}
// Wraps the content in an XML declaration and a root element whose default namespace is
// kWebNamespace.
QByteArray Doc(const char* root, const QByteArray& inner)
{
    return QByteArray("<?xml version=\"1.0\"?><") + root + " xmlns=\"" + kWebNamespace + "\">" + inner + "</"
        + root + ">";
}

// A variable answered by code 1 Yes, 2 No; expression: empty, or the condition "V1=1" of the first.
QByteArray Variable(int n, bool bCondition)
{
    // Each variable takes four bytes at offset n*4. For n = 2 the name is V2, the question number
    // Q2, the element number 102 and the position 8.
    QByteArray x = E("indexVar", n) + E("varName", "V" + QByteArray::number(n))
        + E("questNum", "Q" + QByteArray::number(n)) + E("elemNum", n + 100) + E("size", 4) + E("pos", n * 4)
        + E("valueType", 1) + E("comboIndex", 0) + E("numParts", 0) + E("respCard", QByteArray())
        + E("flags", 0x40000000) + E("label", "Label " + QByteArray::number(n)) + E("decimals", 0)
        + E("minimum", 1) + E("maximum", 2) + E("numCodes", 2) + E("format", 0);
    for (const char* name : { "indexZero", "indexMale", "indexDK", "indexRef", "indexNA" })
        x += E(name, -1);
    x += E("labels",
        E("vlabel", E("codeValue", 1) + E("codeLabel", "Yes"))
            + E("vlabel", E("codeValue", 2) + E("codeLabel", "No")));
    x += E("CreateTime1", 7) + E("CreateTime2", 8) + E("text", "Question " + QByteArray::number(n) + "?")
        + E("respType", 0);
    for (const char* name : { "treatDK", "lowerDK", "upperDK", "treatRef", "lowerRef", "upperRef", "treatNA",
             "lowerNA", "upperNA", "skipCode", "altSkip", "missMonth", "missDay" })
        x += E(name, -1);
    QByteArray expression;
    if (bCondition) {
        // "=", the variable, the number 1, end: one prefix expression.
        auto token = [](long long type, const char* text) {
            return E("token", E("tokType", type) + E("tokText", text));
        };
        expression = E("expression",
            E("infix", "V1=1") + E("numTokens", 4)
                + E("tokens",
                    token(0x10002020, "=") + token(0x02000000, "V1") + token(0x01000001, "1")
                        + token(0x80000000, "")));
    } else {
        expression = E("expression", E("infix", QByteArray()) + E("numTokens", 0));
    }
    x += E("expressions", expression);
    return E("variable", x);
}

QByteArray Survey(int nVars, int nInterviews)
{
    QByteArray vars;
    // Only the second variable carries the condition on V1, so Survey(3, 2) gives V1, a
    // conditional V2, and V3.
    for (int n = 1; n <= nVars; ++n)
        vars += Variable(n, n == 2);
    QByteArray dict = E("versionIndex", 1) + E("qxName", "HEALTH")
        + E("specs",
            E("specFileDateTime", 1700000000) + E("specFileSize", 5000) + E("specLangCode", 0x409)
                + E("specMode", 7) + E("specPlatform", 0))
        + E("indexSite", 1) + E("indexSubject", 2) + E("indexGender", 0) + E("numQual", 1)
        + E("qualvars", E("qual", 3));
    for (const char* name : { "indexStartDate", "indexStartTime", "indexEndDate", "indexEndTime" })
        dict += E(name, 0);
    dict += E("studyConfig", 0) + E("indexInterviewer", 0) + E("subWithinSite", "false")
        + E("multipleInts", "true");
    // name + 5 skips the five-character prefix "trans", so transYears holds "Years" and transWeeks
    // holds "Weeks".
    for (const char* name : { "transYears", "transMonths", "transDays", "transHours", "transMinutes",
             "transSeconds", "transWeeks" })
        dict += E(name, QByteArray(name + 5));
    dict += E("vars", vars);
    return Doc(
        "Veksurvey", E("questName", "Health Study") + E("version", dict) + E("numInterviews", nInterviews));
}

QByteArray Interviews(int nInterviews, int nVars)
{
    QByteArray list;
    for (int i = 1; i <= nInterviews; ++i) {
        QByteArray responses;
        for (int n = 1; n <= nVars; ++n) {
            // Values alternate between the two labelled codes. For interview 1, variable 1 gets 1
            // + 2 % 2 = 1 and variable 2 gets 1 + 3 % 2 = 2.
            const long long v = 1 + (i + n) % 2;
            responses += E("response",
                E("indexResp", n) + E("valFlags", 0x0800) + E("valMin", v) + E("valMax", v) + E("valDiv", 1)
                    + E("value", v) + E("valDisp", QByteArray::number(v)) + E("hits", 1)
                    + (n == 3 ? E("comments", "note") : QByteArray()));
        }
        // The first interview has status 0 and the rest status 2. Start and end times differ per
        // interview by its index.
        list += E("interview",
            E("indexInt", i) + E("status", i == 1 ? 0 : 2) + E("startTime", 1700000000 + i)
                + E("endTime", 1700000600 + i) + E("site", "S" + QByteArray::number(i))
                + E("subject", "P" + QByteArray::number(i)) + E("shipDate", 0) + E("responses", responses));
    }
    return Doc("Vekinterviews", E("questName", "Health Study") + E("interviews", list));
}

void WriteSeed(const QString& folder, const char* name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(name)));
    Require(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
        "a seed cannot be written");
}

void WriteSeeds(const QString& folder)
{
    QDir().mkpath(folder);
    // Each seed begins with the selector byte that LLVMFuzzerTestOneInput reduces modulo 3. Here 0
    // chooses the list reply.
    WriteSeed(folder, "list",
        '\0'
            + Doc("Qmisibc",
                E("user", "dbuser") + E("surveys", E("survey", "Health Study") + E("survey", "a/b"))));
    WriteSeed(
        folder, "start_row", '\1' + Doc("Vekstartrow", E("questName", "Health Study") + E("startIndex", 2)));
    WriteSeed(folder, "survey", '\2' + Survey(3, 2));
    // Selector 2, the survey reply, a NUL, then the interviews reply: the layout the default case
    // splits at its first NUL.
    WriteSeed(folder, "survey_and_interviews", '\2' + Survey(3, 2) + '\0' + Interviews(2, 3));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzstart::QuietApplication(argc, argv);
    fuzzstart::SeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no selector byte, so it is skipped, as is anything over 1 MiB.
    if (size == 0 || size > (1u << 20))
        return 0;
    static platform::ScopedPrompt scoped(&g_prompt);
    g_prompt.Reset();
    // The selector byte is left out, so the parsers see only the reply bytes.
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    // Any byte value picks a reply: 3 chooses the list, 4 the start row, 5 the survey import.
    switch (data[0] % 3) {
    case 0:
        CheckList(bytes);
        break;
    case 1:
        CheckStartRow(bytes);
        break;
    default: {
        // The split is at the first NUL only. Every later byte, further NULs included, goes to the
        // interviews reply.
        const qsizetype nul = bytes.indexOf('\0');
        if (nul < 0) {
            CheckImport(bytes, nullptr);
        } else {
            const QByteArray interviews = bytes.mid(nul + 1);
            CheckImport(bytes.left(nul), &interviews);
        }
        break;
    }
    }
    return 0;
}
