// Tests of the interview list's commands on real warehouse files: enabling rules, delete/undelete and the
// marks with their log records and gate, value corrections kept or dropped across a reopen, a refused log
// write, a shipment round trip with receipts, conversion, comments and the two RTF reports read by unrtf
// and LibreOffice.
#include "warehouse/IntCommands.h"

#include "common/AuditTrail.h"
#include "common/BlockArray.h"
#include "common/CnvtToSecret.h"
#include "common/DateItem.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/IntDetails.h"
#include "warehouse/IntEdit.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/ShippingDoc.h"
#include "warehouse/WhDoc.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace intdoctest;

namespace {

// Every version the fixture builds has seven variables, indexes 0 to 6. The check list's parts are
// 5 and 6, and tests that turn variable 6 into a date or a decimal retype it in memory after
// opening.
constexpr UINT kVars = 7;
constexpr UINT kNumVar = 2; // numeric, 0..100
constexpr UINT kTextVar = 3; // text, pattern "##-??"
constexpr UINT kCheckList = 4; // a check list of the two parts that follow
constexpr UINT kFirstPart = 5;
// The fixed clock SetUp gives the commands. Log record times, WHEXTRA_CHANGED and WHEXTRA_SHIPPED
// are compared against this exact value, so no test depends on the real time.
constexpr DWORD kNow = 1800000000;
// MakeTypedVersion stores only a hash of this word in the protected version. A test passes the
// update gate by having ScriptedHost type the word back.
const QString kUpdatePassword = QStringLiteral("open sesame");

// The host tests script: each answer is given once; every question is counted.
class ScriptedHost : public IIntCmdHost
{
public:
    // Counts every ask, then hands back the scripted password. The user name is replaced only when
    // strPasswordUser is set, so a test that leaves it empty keeps whatever name the caller passed
    // in. bPasswordOk is what the caller gets back from the dialog.
    bool AskModifyPassword(
        const QString&, const CIntPassword&, bool, QString& strPassword, QString& strUser) override
    {
        ++nPasswordAsks;
        strPassword = strPassword_;
        if (!strPasswordUser.isEmpty())
            strUser = strPasswordUser;
        return bPasswordOk;
    }
    // An empty strName with bNameOk still true lets a test give a confirmed but empty name, which
    // WithoutAUserNameNothingIsModified expects the commands to refuse.
    bool AskUserName(bool, QString& strUser) override
    {
        ++nNameAsks;
        strUser = strName;
        return bNameOk;
    }
    // Reasons are used up in order. Once the list is empty the ask returns false, which is how a
    // test scripts a cancel after one answer, as the whitespace reason test does.
    bool AskReason(QString& strReason) override
    {
        ++nReasonAsks;
        if (reasons.isEmpty())
            return false;
        strReason = reasons.takeFirst();
        return true;
    }
    // Always confirms, so CommentsNeedANameAndBecomeAVersionRecord can only be stopped by the name
    // check.
    bool AskComments(QString& strComments) override
    {
        strComments = strComment;
        return true;
    }

    QString strPassword_;
    QString strPasswordUser;
    bool bPasswordOk = true;
    QString strName = QStringLiteral("pat");
    bool bNameOk = true;
    QStringList reasons;
    QString strComment;
    // Tests read these counters to show how often each dialog opened, for example one reason ask
    // for a three-row delete, or one password ask per session.
    int nPasswordAsks = 0;
    int nNameAsks = 0;
    int nReasonAsks = 0;
};

// A version whose variable 2 is numeric 0..100 and variable 3 a text with a pattern;
// with bProtected it has an update password.
std::unique_ptr<CVekVersDict> MakeTypedVersion(DWORD dwModTime, bool bProtected)
{
    // MakeVersion gives a plain version. The variables below are retyped in place through the
    // pointers GetVarInfo returns, so the dictionary owns every change.
    auto pDict = MakeVersion(dwModTime, kVars);
    CVekVar* pNum = pDict->GetVarInfo(kNumVar);
    pNum->m_iType = VARTYPE_NUMERIC;
    pNum->m_dwFlags = VARFLAG_NUMERIC;
    pNum->m_lMin = 0;
    pNum->m_lMax = 100;
    pNum->m_strText2 = QStringLiteral("Q2. How many");
    pNum->m_strText11 = QStringLiteral("Count");
    CVekVar* pText = pDict->GetVarInfo(kTextVar);
    pText->m_iType = 16;
    pText->m_dwFlags = VARFLAG_TEXT;
    pText->m_strPattern = QStringLiteral("##-??");
    pText->m_strText2 = QStringLiteral("Q3");
    pText->m_strText11 = QStringLiteral("Code");
    // Variable 4 becomes a check list over parts 5 and 6. Each part's code 1 is labelled checked
    // and code 2 not checked. The list's display joins the parts' codes, so parts holding 1 and 2
    // read "12".
    CVekVar* pList = pDict->GetVarInfo(kCheckList);
    pList->m_iType = VARTYPE_CHECKALL;
    pList->m_Parts = { kFirstPart, kFirstPart + 1 };
    for (UINT p = kFirstPart; p < kFirstPart + 2; ++p) {
        CVekVar* pPart = pDict->GetVarInfo(p);
        pPart->m_iType = VARTYPE_NUMERIC;
        pPart->m_dwFlags = VARFLAG_NUMERIC;
        pPart->m_lMin = 1;
        pPart->m_lMax = 2;
        pPart->m_Codes = { 1, 2 };
        pPart->m_Labels = { QStringLiteral("Checked"), QStringLiteral("Not checked") };
        // Links each part back to its check list. A change to a part is then also logged as a
        // change to the list, as AChangedPartLogsItsLinkedCheckListToo shows.
        pPart->m_iCombo = static_cast<int>(kCheckList);
    }
    // Only the hash that DefineHash writes into word, with its length in dwSize, goes into
    // m_Password. Both calls are checked with EXPECT, so a failure is reported but the version is
    // still returned.
    if (bProtected) {
        BYTE word[CIntPassword::kMaxWord] = {};
        DWORD dwSize = 0;
        CCnvtToSecret secret(CCnvtToSecret::kMinSalt, platform::crypto::CALG_SHA1);
        EXPECT_TRUE(secret.DefineHash(kUpdatePassword, word, &dwSize, sizeof word));
        pDict->m_Version.wPlatform = QPLATFORM_PASSWORD | 1;
        EXPECT_TRUE(pDict->m_Password.Initialize(nullptr, 0, word, static_cast<WORD>(dwSize), 0));
    }
    return pDict;
}

// Interviews 0-2 of an open version, interview 3 of the protected one.
void MakeWarehouse(const QString& path)
{
    // Runs once per test from SetUp, so every test starts from the same four interviews on disk.
    CLocalWhDoc doc;
    ASSERT_TRUE(doc.CreateDocument(path));
    doc.SetIdentity(kIdentity);
    // Deleted interviews stay in the file when it is saved.
    doc.m_nThreshold = 100;
    auto pOpen = MakeTypedVersion(1111, false);
    auto pLocked = MakeTypedVersion(2222, true);
    for (UINT k = 0; k < 4; ++k)
        ASSERT_TRUE(WriteOne(doc, k < 3 ? *pOpen : *pLocked, k));
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(path));
}

// A warehouse whose corrections log cannot take a record (a full disk, say).
class NoLogWarehouse : public CLocalWhDoc
{
public:
    // Refuses every record without storing it. Any mark or correction that must be logged is
    // turned down while the document stays otherwise usable.
    bool StoreChange(CAuditRecord*) override { return false; }
};

// A warehouse whose corrections log takes one record and then no more (its disk filled up).
class OneLogRecordWarehouse : public CLocalWhDoc
{
public:
    bool StoreChange(CAuditRecord* pRecord) override
    {
        // The post-increment runs on every call, but only the call that sees 0 reaches the real
        // store; && stops all later ones. A test sets nStored back to 0 to let exactly one more
        // record through.
        return nStored++ == 0 && CLocalWhDoc::StoreChange(pRecord);
    }
    int nStored = 0;
};

class IntCommandsTest : public ::testing::Test
{
protected:
    // A fresh temporary directory and warehouse per test keep the tests from seeing each other's
    // files. The fixed clock makes logged times comparable with kNow.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("MAIN.HOB"));
        MakeWarehouse(m_path);
        m_cmds.SetClock([] { return kNow; });
    }
    // Each call reads m_path into a new document, so a reopen shows only what was saved. On
    // failure the prompt texts are printed, because a load error is reported through the prompt.
    std::unique_ptr<CLocalWhDoc> Open()
    {
        auto pDoc = std::make_unique<CLocalWhDoc>();
        EXPECT_TRUE(pDoc->OnOpenDocument(m_path)) << m_prompt.Texts().join(u'|').toStdString();
        return pDoc;
    }
    // Copies the records in log order. A record that cannot be copied fails the test and is
    // skipped, so the vector can be shorter than GetCount.
    std::vector<CAuditRecord> Records(CWhDoc& doc)
    {
        std::vector<CAuditRecord> out;
        for (int i = 0; i < doc.GetAuditTrail().GetCount(); ++i) {
            auto p = doc.GetAuditTrail().CopyRecord(i);
            EXPECT_NE(p, nullptr);
            if (p)
                out.push_back(*p);
        }
        return out;
    }
    // Reads the directory entry's word, which is what the list shows, not the interview's
    // m_nStatus. SetStatus writes both so the two agree.
    static UINT Status(CWhDoc& doc, UINT n) { return doc.GetIntEntry(n)->m_dwAttributeB; }
    // Copies interview 0's data file into the warehouse again, both kept; the new entry.
    UINT CopyTwinOfFirst(CWhDoc& doc)
    {
        const QString source = m_dir.filePath(QStringLiteral("SOURCE.ARN"));
        EXPECT_TRUE(vektest::WriteFile(source, MakeFile(1, kVars)));
        doc.m_nDupOption = WH_DUPS_KEEP;
        CWhDoc data;
        EXPECT_TRUE(data.OnOpenDocument(source));
        const UINT nTwin = doc.GetIntCount();
        EXPECT_EQ(m_cmds.Transfer(&data, &doc, { 0 }), 1u);
        return nTwin;
    }
    static void SetStatus(CWhDoc& doc, UINT n, UINT nStatus)
    {
        doc.GetIntEntry(n)->m_dwAttributeB = nStatus;
        doc.GetInterview(n)->m_nStatus = nStatus;
    }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    // Installs m_prompt for the test's lifetime, so every message a command shows or asks lands in
    // m_prompt's script. It is declared after m_prompt because members are built in declaration
    // order.
    platform::ScopedPrompt m_scope { &m_prompt };
    ScriptedHost m_host;
    // Built after m_host and holding it, so every dialog a command opens goes to the scripted
    // host.
    CIntCommands m_cmds { m_host };
};

// ---- enabling rules ----

struct EnableRow
{
    const char* name;
    UINT nID;
    std::vector<UINT> statuses; // of the selected rows
    // Whether the list shown is a warehouse's own list, as opposed to a shipment or a data file
    // opened on its own.
    bool bWarehouseList;
    bool bShipmentOpen;
    bool expected;
};

class IntCommandsEnableTest : public IntCommandsTest, public ::testing::WithParamInterface<EnableRow>
{
};

// Sets only the directory words of entries 0 to n-1 and selects them all. IsEnabled is static and
// decides from the document, the selection, the total count and the context alone.
TEST_P(IntCommandsEnableTest, FollowsTheStatusOfTheSelection)
{
    const EnableRow& row = GetParam();
    auto pDoc = Open();
    std::vector<UINT> sel;
    for (UINT i = 0; i < row.statuses.size(); ++i) {
        pDoc->GetIntEntry(i)->m_dwAttributeB = row.statuses[i];
        sel.push_back(i);
    }
    IntCmdContext ctx;
    ctx.bWarehouseList = row.bWarehouseList;
    ctx.bWarehouseOpen = true;
    ctx.bShipmentOpen = row.bShipmentOpen;
    ctx.iStandard = 0;
    EXPECT_EQ(CIntCommands::IsEnabled(row.nID, pDoc.get(), sel, pDoc->GetIntCount(), ctx), row.expected);
}

// With iStandard 0, every row that selects anything has interview 0, the standard, first. So
// ConvertStandardOnly selects only the standard row, and the last two rows select nothing.
INSTANTIATE_TEST_SUITE_P(Table, IntCommandsEnableTest,
    ::testing::Values(EnableRow { "DeleteWhenOneLive", INTCMD_DELETE, { 0x8002, 0x2 }, true, false, true },
        EnableRow { "DeleteAllDeleted", INTCMD_DELETE, { 0x8002, 0x8002 }, true, false, false },
        EnableRow { "UndeleteOneDeleted", INTCMD_UNDELETE, { 0x2, 0x8002 }, true, false, true },
        EnableRow { "UndeleteNoneDeleted", INTCMD_UNDELETE, { 0x2 }, true, false, false },
        EnableRow { "MarkShippedLacking", INTCMD_MARK_SHIPPED, { 0x102, 0x2 }, true, false, true },
        EnableRow { "MarkShippedAllShipped", INTCMD_MARK_SHIPPED, { 0x102 }, true, false, false },
        EnableRow { "MarkUnshipped", INTCMD_MARK_UNSHIPPED, { 0x102 }, true, false, true },
        EnableRow { "MarkCompleteAllComplete", INTCMD_MARK_COMPLETE, { 0x2, 0x2 }, true, false, false },
        EnableRow { "MarkVerifiedNeedsUnverified", INTCMD_MARK_VERIFIED, { 0x2 }, true, false, false },
        EnableRow { "MarkVerifiedUnverified", INTCMD_MARK_VERIFIED, { 0x10 }, true, false, true },
        EnableRow { "ShipNeedsShipment", INTCMD_SHIP, { 0x2 }, true, false, false },
        EnableRow { "ShipUnshipped", INTCMD_SHIP, { 0x2 }, true, true, true },
        EnableRow { "CopyNotFromWarehouse", INTCMD_COPY_TO_WAREHOUSE, { 0x2 }, true, false, false },
        EnableRow { "DetailsExactlyOne", INTCMD_DETAILS, { 0x2, 0x2 }, true, false, false },
        EnableRow { "EditDetailsOne", INTCMD_EDIT_DETAILS, { 0x2 }, true, false, true },
        EnableRow { "ConvertStandardOnly", INTCMD_CONVERT, { 0x2 }, true, false, false },
        EnableRow { "OptionsWarehouseList", INTCMD_OPTIONS, {}, false, false, false },
        EnableRow { "CommentsAlways", INTCMD_COMMENTS, {}, false, false, true }),
    [](const ::testing::TestParamInfo<EnableRow>& info) { return std::string(info.param.name); });

// A data-entry interview reads as unverified until it is verified, whatever its stored word says. The
// commands go by what the list shows: Mark Verified is offered for it, and afterwards it reads complete.
TEST_F(IntCommandsTest, ADataEntryInterviewListedUnverifiedCanBeMarkedVerified)
{
    auto pDoc = Open();
    // Only the version in memory is switched to data entry, so this test needs no file written in
    // that mode.
    pDoc->GetVersion(0)->m_Version.wMode = WHMODE_DATA_ENTRY;
    SetStatus(*pDoc, 0, WHST_COMPLETE);
    // The stored word says complete, yet ListedStatus reports unverified for data-entry mode.
    // IsEnabled follows this listed status.
    EXPECT_EQ(ListedStatus(Status(*pDoc, 0), WHMODE_DATA_ENTRY), WHST_UNVERIFIED);
    IntCmdContext ctx;
    ctx.bWarehouseList = true;
    ctx.bWarehouseOpen = true;
    ctx.iStandard = 0;
    EXPECT_TRUE(CIntCommands::IsEnabled(INTCMD_MARK_VERIFIED, pDoc.get(), { 0 }, pDoc->GetIntCount(), ctx));
    // RunCommand returns how many selected rows it changed. 1 here means interview 0 took the
    // mark.
    EXPECT_EQ(m_cmds.RunCommand(INTCMD_MARK_VERIFIED, pDoc.get(), { 0 }), 1u);
    EXPECT_EQ(Status(*pDoc, 0), WHST_COMPLETE | WHST_VERIFIED);
    EXPECT_EQ(ListedStatus(Status(*pDoc, 0), WHMODE_DATA_ENTRY), WHST_COMPLETE | WHST_VERIFIED);
    EXPECT_FALSE(CIntCommands::IsEnabled(INTCMD_MARK_VERIFIED, pDoc.get(), { 0 }, pDoc->GetIntCount(), ctx));
    // Another mode reads the stored word as it is.
    EXPECT_EQ(ListedStatus(WHST_COMPLETE, QMODE_CAPI), WHST_COMPLETE);
}

// ---- identifier text ----

TEST(IntIdentifierText, SiteBlankSubjectAndTheOtherIds)
{
    const struct
    {
        const char* site;
        const char* subject;
        const char* others;
        const char* text;
    } rows[] = {
        { "S1", "A1", "", "S1 A1" },
        { "S1", "", "", "S1 ???" },
        { "", "A1", "", "A1" },
        { "", "", "", "???" },
        { "S1", "A1", "North, 3", "S1 A1 North, 3" },
        { "", "", "North", "??? North" },
    };
    for (const auto& row : rows) {
        CVekIntData data;
        data.m_strSiteID = QString::fromLatin1(row.site);
        data.m_strSubjectID = QString::fromLatin1(row.subject);
        data.m_strQualIDs = QString::fromLatin1(row.others);
        EXPECT_EQ(CWhDoc::IdentifierText(data), QString::fromLatin1(row.text))
            << row.site << "|" << row.subject << "|" << row.others;
    }
}

// A data file of one interview with these identifiers (the other identifiers in the text
// variable), as the interview program writes it: the warehouse's open version, with the
// text variable made an identifier.
QByteArray DataFileWithIds(const QString& strSite, const QString& strSubject, const QString& strOthers)
{
    // An automated data file built in memory. Making variable 3 a qualifying identifier lets each
    // row carry other identifiers along with site and subject.
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(kIdentity);
    // Any failed step returns an empty array, which the caller asserts against, so a broken build
    // is never transferred.
    if (!OpenMem(doc, QByteArray()))
        return {};
    auto pDict = MakeTypedVersion(1111, false);
    pDict->m_QualIDs = { kTextVar };
    CVekIntData data;
    pDict->BeginInterview(1700000000, &data, doc.GetFile());
    doc.SetCurrent(pDict.get(), &data);
    if (!doc.WriteIntHeader())
        return {};
    // Every value starts initialized, and only site (0), subject (1) and the text variable are
    // set, so the identifier text comes from those three alone.
    for (UINT v = 0; v < pDict->GetVarCount(); ++v)
        data.GetVarData(v)->Initialize();
    const std::pair<UINT, QString> ids[] = { { 0, strSite }, { 1, strSubject }, { kTextVar, strOthers } };
    for (const auto& [nVar, strText] : ids) {
        CVekValue* pValue = data.GetVarData(nVar);
        pValue->m_wFlags = VAL_SET;
        pValue->m_strDisp = strText;
    }
    pDict->EndInterview(1700000100, 2, static_cast<int>(pDict->GetVarCount()));
    const bool ok = doc.WriteInterview();
    // Detaches the document and the version from the local data before data and pDict are
    // destroyed at return.
    doc.SetCurrent(nullptr, nullptr);
    pDict->SetValues(nullptr);
    return ok && doc.OnSaveDocument(QString()) ? FileBytes(doc) : QByteArray();
}

// An interview transferred into the warehouse is named in its directory entry by its
// identifier text, the text the list and the corrections log show, whichever identifiers
// it has; the entry keeps it across a save, and the same interview transferred again is
// found as its duplicate.
TEST_F(IntCommandsTest, TheDirectoryEntryHoldsTheIdentifierTextThatFindsDuplicates)
{
    const struct
    {
        const char* site;
        const char* subject;
        const char* others;
        const char* text;
    } rows[] = {
        { "S1", "A1", "", "S1 A1" },
        { "S1", "", "", "S1 ???" },
        { "", "A1", "", "A1" },
        { "", "", "", "???" },
        { "S1", "A1", "North", "S1 A1 North" },
        { "S1", "", "North", "S1 ??? North" },
        { "", "", "North", "??? North" },
    };
    // Numbers the source files so each row writes new files. All rows share one warehouse, so each
    // row's interviews are appended after the earlier rows'.
    int nRow = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromLatin1(row.text);
        const QByteArray bytes = DataFileWithIds(
            QString::fromLatin1(row.site), QString::fromLatin1(row.subject), QString::fromLatin1(row.others));
        ASSERT_FALSE(bytes.isEmpty());
        // Two copies of the data file: the interview is transferred from each.
        QString sources[2];
        for (int i = 0; i < 2; ++i) {
            sources[i] = m_dir.filePath(QStringLiteral("ROW%1_%2.ARN").arg(nRow).arg(i));
            ASSERT_TRUE(vektest::WriteFile(sources[i], bytes));
        }
        ++nRow;
        UINT nFirst = 0;
        {
            auto pDoc = Open();
            pDoc->m_nDupOption = WH_DUPS_KEEP;
            CWhDoc source;
            ASSERT_TRUE(source.OnOpenDocument(sources[0]));
            nFirst = pDoc->GetIntCount();
            // The first copy is not yet a duplicate. Marking it verified adds exactly one record,
            // whose identifiers must be the entry's name.
            ASSERT_EQ(m_cmds.Transfer(&source, pDoc.get(), { 0 }), 1u);
            EXPECT_EQ(pDoc->GetIntEntry(nFirst)->m_strName, text);
            // The list's text, and the log's text of a mark.
            ASSERT_NE(pDoc->GetInterview(nFirst), nullptr);
            EXPECT_EQ(CWhDoc::IdentifierText(*pDoc->GetInterview(nFirst)), text);
            const int nRecords = pDoc->GetAuditTrail().GetCount();
            ASSERT_EQ(m_cmds.RunCommand(INTCMD_MARK_VERIFIED, pDoc.get(), { nFirst }), 1u);
            const auto records = Records(*pDoc);
            ASSERT_EQ(records.size(), static_cast<std::size_t>(nRecords) + 1);
            EXPECT_EQ(records.back().m_strIdentifiers, text);
            EXPECT_EQ(Status(*pDoc, nFirst) & WHSTATUS_DUPLICATE, 0u);
            // Saved so the reopen below, and the next row's Open, read this row's entry from disk.
            ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
        }
        auto pDoc = Open();
        EXPECT_EQ(pDoc->GetIntEntry(nFirst)->m_strName, text);
        pDoc->m_nDupOption = WH_DUPS_KEEP;
        CWhDoc again;
        ASSERT_TRUE(again.OnOpenDocument(sources[1]));
        // The second copy lands at nFirst + 1. Both it and the saved entry must now carry the
        // duplicate mark, found through the name kept in the file.
        ASSERT_EQ(m_cmds.Transfer(&again, pDoc.get(), { 0 }), 1u);
        EXPECT_EQ(pDoc->GetIntEntry(nFirst + 1)->m_strName, text);
        EXPECT_NE(Status(*pDoc, nFirst) & WHSTATUS_DUPLICATE, 0u);
        EXPECT_NE(Status(*pDoc, nFirst + 1) & WHSTATUS_DUPLICATE, 0u);
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
}

// A warehouse an earlier version of the program wrote names its entries by the data
// file's form of the identifiers: the name is read as it is, and the same interview
// transferred now is still found as its duplicate.
TEST_F(IntCommandsTest, AnEntryNamedInTheDataFilesFormIsStillADuplicate)
{
    // A slash-joined name, the data file's form, stored directly in entry 0 and saved. The reopen
    // must read it back unchanged, not rewrite it.
    const QString earlier = SiteOf(0) + u'/' + SubjectOf(0);
    {
        auto pDoc = Open();
        pDoc->GetIntEntry(0)->m_strName = earlier;
        pDoc->SetModifiedFlag();
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    const QString source = m_dir.filePath(QStringLiteral("SOURCE.ARN"));
    ASSERT_TRUE(vektest::WriteFile(source, MakeFile(1, kVars)));
    auto pDoc = Open();
    EXPECT_EQ(pDoc->GetIntEntry(0)->m_strName, earlier);
    pDoc->m_nDupOption = WH_DUPS_KEEP;
    CWhDoc data;
    ASSERT_TRUE(data.OnOpenDocument(source));
    const UINT nNew = pDoc->GetIntCount();
    // The new entry is named in the space form, yet it still matches entry 0 under its slash form,
    // so both are marked.
    ASSERT_EQ(m_cmds.Transfer(&data, pDoc.get(), { 0 }), 1u);
    EXPECT_EQ(pDoc->GetIntEntry(nNew)->m_strName, SiteOf(0) + u' ' + SubjectOf(0));
    EXPECT_NE(Status(*pDoc, 0) & WHSTATUS_DUPLICATE, 0u);
    EXPECT_NE(Status(*pDoc, nNew) & WHSTATUS_DUPLICATE, 0u);
    // Deleting the earlier entry leaves the new one without a twin.
    ASSERT_TRUE(pDoc->DeleteInterview(0, true));
    EXPECT_EQ(Status(*pDoc, nNew) & WHSTATUS_DUPLICATE, 0u);
}

// A data file copied to the warehouse a second time brings the same interview again: the copy is
// marked a duplicate like its twin, and neither is shipped or transferred in the warehouse.
TEST_F(IntCommandsTest, AnInterviewCopiedAgainFromItsSourceIsADuplicate)
{
    const QString source = m_dir.filePath(QStringLiteral("SOURCE.ARN"));
    ASSERT_TRUE(vektest::WriteFile(source, MakeFile(1, kVars)));
    auto pDoc = Open();
    pDoc->m_nDupOption = WH_DUPS_KEEP;
    CWhDoc data;
    ASSERT_TRUE(data.OnOpenDocument(source));
    const UINT nFirst = pDoc->GetIntCount();
    ASSERT_EQ(m_cmds.Transfer(&data, pDoc.get(), { 0 }), 1u);
    // After the first transfer, the source's own entry is marked transferred. The second transfer
    // below still copies it, which is what makes the twin.
    ASSERT_NE(Status(data, 0) & WHSTATUS_TRANSFERRED, 0u);
    ASSERT_EQ(m_cmds.Transfer(&data, pDoc.get(), { 0 }), 1u);
    // Entry 0 is the warehouse's original interview 0, and the two copies follow it. All three
    // must be duplicates, and none may have picked up shipped or transferred marks from the
    // source.
    for (UINT n : { 0u, nFirst, nFirst + 1 }) {
        SCOPED_TRACE(n);
        EXPECT_NE(Status(*pDoc, n) & WHSTATUS_DUPLICATE, 0u);
        EXPECT_EQ(Status(*pDoc, n) & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED), 0u);
    }
    ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    pDoc.reset();
    auto pBack = Open();
    EXPECT_NE(Status(*pBack, nFirst + 1) & WHSTATUS_DUPLICATE, 0u);
    // Checks the interview's own word after the reopen as well, so the marks were written to the
    // interview and not only to its directory entry.
    EXPECT_EQ(pBack->GetInterview(nFirst + 1)->m_nStatus & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED), 0u);
}

// The log records of a mark and of a value correction name the interview by that text.
TEST_F(IntCommandsTest, LogRecordsCarryTheIdentifierText)
{
    auto pDoc = Open();
    m_host.reasons = { QStringLiteral("twice") };
    // The delete is logged first and the correction second, so records[0] names interview 1 and
    // records[1] names interview 0.
    ASSERT_EQ(m_cmds.RunCommand(INTCMD_DELETE, pDoc.get(), { 1 }), 1u);
    {
        CIntEdit edit(pDoc.get(), 0, m_cmds);
        ASSERT_TRUE(edit.Begin());
        CValEdit val(edit, kNumVar);
        val.TypeCode(QStringLiteral("40"));
        ASSERT_TRUE(val.Ok(QStringLiteral("typo")));
        ASSERT_TRUE(edit.Commit());
    }
    const auto records = Records(*pDoc);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].m_strIdentifiers, SiteOf(1) + u' ' + SubjectOf(1));
    EXPECT_EQ(records[1].m_strIdentifiers, SiteOf(0) + u' ' + SubjectOf(0));
}

// ---- delete and undelete ----

TEST_F(IntCommandsTest, DeletingThreeAsksOneReasonAndLogsThreeRecordsThenUndeleteClearsDateOut)
{
    {
        auto pDoc = Open();
        m_host.reasons = { QStringLiteral("entered twice") };
        // One reason is asked for the whole run and shared by all three records. The operator
        // "pat" is ScriptedHost's default name.
        EXPECT_EQ(m_cmds.RunCommand(INTCMD_DELETE, pDoc.get(), { 0, 1, 2 }), 3u);
        EXPECT_EQ(m_host.nReasonAsks, 1);
        const auto records = Records(*pDoc);
        ASSERT_EQ(records.size(), 3u);
        for (UINT i = 0; i < 3; ++i) {
            EXPECT_EQ(records[i].m_wFlags, AUDIT_DELETED);
            EXPECT_EQ(records[i].m_nInterview, i);
            EXPECT_EQ(records[i].m_strReason, QStringLiteral("entered twice"));
            EXPECT_EQ(records[i].m_strOperator, QStringLiteral("pat"));
            EXPECT_EQ(records[i].m_dwTime, kNow);
            EXPECT_EQ(Status(*pDoc, i) & INTSTATUS_DELETED, INTSTATUS_DELETED);
            // The change time of each deleted interview is stamped with the fixed clock, and
            // CIntDetails shows the deletion time after the reopen.
            EXPECT_EQ(pDoc->GetInterview(i)->m_dwExtra[WHEXTRA_CHANGED], kNow);
        }
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    auto pDoc = Open();
    // m_nThreshold 100 in MakeWarehouse keeps the three deleted interviews in the saved file, so
    // the reopen counts them and their three records.
    EXPECT_EQ(pDoc->GetDelCount(), 3u);
    EXPECT_EQ(pDoc->GetAuditTrail().GetCount(), 3);
    EXPECT_EQ(CIntDetails::Of(pDoc.get(), 1).strDeleted, CIntDetails::TimeText(kNow));

    m_host.reasons = { QStringLiteral("not a duplicate") };
    EXPECT_EQ(m_cmds.RunCommand(INTCMD_UNDELETE, pDoc.get(), { 1 }), 1u);
    EXPECT_EQ(Status(*pDoc, 1) & INTSTATUS_DELETED, 0u);
    // Undeleting clears the deletion time, so the details show no deleted date, and a fourth
    // record is logged.
    EXPECT_TRUE(CIntDetails::Of(pDoc.get(), 1).strDeleted.isEmpty());
    const auto records = Records(*pDoc);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.back().m_wFlags, AUDIT_UNDELETED);
    EXPECT_EQ(records.back().m_strReason, QStringLiteral("not a duplicate"));
}

TEST_F(IntCommandsTest, AnEmptyReasonIsRefusedWith280AndACancelChangesNothing)
{
    auto pDoc = Open();
    // Read after Open, so the comparison at the end proves nothing was written to disk during the
    // refused run.
    const QByteArray before = vektest::ReadFile(m_path);
    // The whitespace reason counts as empty. The refusal message is shown once, the ask is
    // repeated, and the empty list then cancels it.
    m_host.reasons = { QStringLiteral("   ") }; // then the dialog is cancelled
    EXPECT_EQ(m_cmds.RunCommand(INTCMD_DELETE, pDoc.get(), { 0 }), 0u);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_REASON_DEL_REQUIRED) });
    EXPECT_EQ(Status(*pDoc, 0) & INTSTATUS_DELETED, 0u);
    EXPECT_EQ(pDoc->GetAuditTrail().GetCount(), 0);
    EXPECT_EQ(vektest::ReadFile(m_path), before);
}

TEST_F(IntCommandsTest, OneRunNeverUndoesItself)
{
    auto pDoc = Open();
    // Turns off the reason requirement so ChangeStatus runs without asking for a reason.
    pDoc->m_bReasonDelReq = false;
    // Asked to add and remove the deleted bit at once, the run deletes.
    EXPECT_EQ(m_cmds.ChangeStatus(pDoc.get(), { 0 }, INTSTATUS_DELETED, INTSTATUS_DELETED), 1u);
    EXPECT_NE(Status(*pDoc, 0) & INTSTATUS_DELETED, 0u);
    // The Delete key picks delete while some row is live, and undelete only then.
    EXPECT_EQ(CIntCommands::DeleteKeyCommand(pDoc.get(), { 0, 1 }), INTCMD_DELETE);
    EXPECT_EQ(CIntCommands::DeleteKeyCommand(pDoc.get(), { 0 }), INTCMD_UNDELETE);
}

// ---- marks ----

struct MarkRow
{
    const char* name;
    UINT nID;
    UINT nBefore;
    UINT nAfter;
};

class IntCommandsMarkTest : public IntCommandsTest, public ::testing::WithParamInterface<MarkRow>
{
};

TEST_P(IntCommandsMarkTest, SetsTheBitsAfterTheSideRulesAndLogsTheChange)
{
    const MarkRow& row = GetParam();
    auto pDoc = Open();
    // Sets the starting word in both places. A shipped time is also set, so MARK_UNSHIPPED can be
    // seen to clear it.
    SetStatus(*pDoc, 0, row.nBefore);
    pDoc->GetInterview(0)->m_dwExtra[WHEXTRA_SHIPPED] = 1700000000;
    EXPECT_EQ(m_cmds.RunCommand(row.nID, pDoc.get(), { 0 }), 1u);
    EXPECT_EQ(Status(*pDoc, 0), row.nAfter);
    const auto records = Records(*pDoc);
    ASSERT_EQ(records.size(), 1u);
    // A mark's record has flags 0. Its old and new values are the status words as text from
    // IntStatusMarks, not the raw numbers.
    EXPECT_EQ(records[0].m_wFlags, 0);
    EXPECT_EQ(records[0].m_strOldValue, IntStatusMarks(row.nBefore));
    EXPECT_EQ(records[0].m_strNewValue, IntStatusMarks(row.nAfter));
    if (row.nID == INTCMD_MARK_UNSHIPPED) {
        EXPECT_EQ(pDoc->GetInterview(0)->m_dwExtra[WHEXTRA_SHIPPED], 0u);
    }
    ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    pDoc.reset();
    auto pBack = Open();
    // After the save and reopen, the directory entry and the interview's own word must both hold
    // the new status.
    EXPECT_EQ(Status(*pBack, 0), row.nAfter);
    EXPECT_EQ(pBack->GetInterview(0)->m_nStatus, row.nAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, IntCommandsMarkTest,
    ::testing::Values(MarkRow { "ShippedClearsChanged", INTCMD_MARK_SHIPPED, 0x1002, 0x0102 },
        MarkRow { "UnshippedClearsShippedAndTransferred", INTCMD_MARK_UNSHIPPED, 0x0302, 0x0002 },
        MarkRow { "Complete", INTCMD_MARK_COMPLETE, 0x0001, 0x0003 },
        MarkRow { "VerifiedClearsUnverified", INTCMD_MARK_VERIFIED, 0x0010, 0x0008 }),
    [](const ::testing::TestParamInfo<MarkRow>& info) { return std::string(info.param.name); });

TEST_F(IntCommandsTest, ARefusedUpdatePasswordChangesNothingOnDisk)
{
    auto pDoc = Open();
    const QByteArray before = vektest::ReadFile(m_path);
    m_host.strPassword_ = QStringLiteral("wrong");
    // Interview 3 uses the protected version. Each command asks for the password, is refused with
    // MSG_CANNOT_MODIFY and changes nothing, so the refusal is not remembered: three asks.
    for (UINT nID : { INTCMD_MARK_SHIPPED, INTCMD_DELETE, INTCMD_MARK_COMPLETE }) {
        SetStatus(*pDoc, 3, 0x1);
        EXPECT_EQ(m_cmds.RunCommand(nID, pDoc.get(), { 3 }), 0u) << nID;
    }
    EXPECT_EQ(m_host.nPasswordAsks, 3);
    EXPECT_EQ(m_prompt.Texts().count(QString::fromLatin1(MSG_CANNOT_MODIFY)), 3);
    EXPECT_EQ(pDoc->GetAuditTrail().GetCount(), 0);
    EXPECT_EQ(vektest::ReadFile(m_path), before);

    // The right one is asked once per session; the name typed there becomes the log user.
    m_host.strPassword_ = kUpdatePassword;
    m_host.strPasswordUser = QStringLiteral("lee");
    EXPECT_EQ(m_cmds.RunCommand(INTCMD_MARK_SHIPPED, pDoc.get(), { 3 }), 1u);
    EXPECT_EQ(m_cmds.RunCommand(INTCMD_MARK_COMPLETE, pDoc.get(), { 3 }), 1u);
    EXPECT_EQ(m_host.nPasswordAsks, 4);
    EXPECT_EQ(Records(*pDoc).back().m_strOperator, QStringLiteral("lee"));
}

TEST_F(IntCommandsTest, WithoutAUserNameNothingIsModified)
{
    auto pDoc = Open();
    m_host.strName.clear();
    EXPECT_EQ(m_cmds.RunCommand(INTCMD_MARK_COMPLETE, pDoc.get(), { 0 }), 0u);
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_NAME_REQUIRED) });
    EXPECT_EQ(pDoc->GetAuditTrail().GetCount(), 0);
}

// Opened directly on the file, not through Open, so the subclass's StoreChange is the one that
// runs.
TEST_F(IntCommandsTest, AMarkWhoseRecordCannotBeStoredIsRefused)
{
    UINT nBefore = 0;
    {
        NoLogWarehouse doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        nBefore = Status(doc, 0);
        // Two rows are selected, yet none changes. The run returns 0 and both the directory word
        // and the interview word keep their old values.
        EXPECT_EQ(m_cmds.RunCommand(INTCMD_MARK_SHIPPED, &doc, { 0, 1 }), 0u);
        EXPECT_EQ(Status(doc, 0), nBefore);
        EXPECT_EQ(doc.GetInterview(0)->m_nStatus, nBefore);
        EXPECT_TRUE(m_prompt.Texts().contains(QString::fromLatin1(MSG_CHANGE_REFUSED)));
        // Saved and reopened to show the refused mark never reached the file.
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
    auto pBack = Open();
    EXPECT_EQ(Status(*pBack, 0), nBefore);
}

// ---- value corrections ----

struct ValueRow
{
    const char* name;
    UINT nVar;
    // Whether the text is typed into the code field (TypeCode) or the display field (TypeDisplay).
    bool bCode; // typed into the code field, else the display field
    const char* typed;
    std::vector<platform::Button> answers;
    bool accepted;
    // The one prompt text shown or asked during the check, or null when no prompt may appear at
    // all.
    const char* message; // the one prompt shown or asked, or null
    const char* stored; // the display text afterwards
};

class IntEditValueTest : public IntCommandsTest, public ::testing::WithParamInterface<ValueRow>
{
};

TEST_P(IntEditValueTest, ChecksWhatIsTypedOnOk)
{
    const ValueRow& row = GetParam();
    auto pDoc = Open();
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    CValEdit val(edit, row.nVar);
    ASSERT_NE(val.GetVar(), nullptr);
    const QString typed = QString::fromUtf8(row.typed);
    if (row.bCode)
        val.TypeCode(typed);
    else
        val.TypeDisplay(typed);
    // Answers are queued before Ok, because Ok asks its yes or no question during the check.
    for (platform::Button b : row.answers)
        m_prompt.Answer(b);
    EXPECT_EQ(val.Ok(QStringLiteral("typo")), row.accepted);
    if (row.message)
        EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromUtf8(row.message) });
    else
        EXPECT_TRUE(m_prompt.Texts().isEmpty()) << m_prompt.Texts().join(u'|').toStdString();
    // A refused value is cancelled, so Display shows the stored value again. The rows' "2" and "3"
    // are what interview 0 held before.
    if (!row.accepted)
        val.Cancel();
    EXPECT_EQ(val.Display(), QString::fromUtf8(row.stored));
    EXPECT_EQ(edit.HasChanges(), row.accepted);
}

// Kept as a namespace-level string because the rows below hold only its c_str() pointer, which
// must stay valid while the rows are used.
const std::string kPatternAsk = QString::fromLatin1(MSG_PATTERN).arg(QStringLiteral("##-??")).toStdString();

// Out of range and a pattern mismatch are questions: Yes keeps the typed value. A code that is not
// a number is refused outright, with no answer queued.
INSTANTIATE_TEST_SUITE_P(Table, IntEditValueTest,
    ::testing::Values(ValueRow { "CodeInRange", kNumVar, true, "50", {}, true, nullptr, "50" },
        ValueRow { "CodeOutOfRangeNo", kNumVar, true, "500", { platform::Button::No }, false,
            MSG_OUT_OF_RANGE, "2" },
        ValueRow { "CodeOutOfRangeYes", kNumVar, true, "500", { platform::Button::Yes }, true,
            MSG_OUT_OF_RANGE, "500" },
        ValueRow { "CodeNotANumber", kNumVar, true, "abc", {}, false, MSG_BAD_CODE, "2" },
        ValueRow { "PatternMatches", kTextVar, false, "12-ab", {}, true, nullptr, "12-ab" },
        ValueRow { "PatternTooLongNo", kTextVar, false, "12-abc", { platform::Button::No }, false,
            kPatternAsk.c_str(), "3" },
        ValueRow { "PatternTooLongYes", kTextVar, false, "12-abc", { platform::Button::Yes }, true,
            kPatternAsk.c_str(), "12-abc" }),
    [](const ::testing::TestParamInfo<ValueRow>& info) { return std::string(info.param.name); });

// A special answer whose code has no label (a number question's don't-know code) shows, and is logged
// as, the special answer's own name, with its code.
TEST_F(IntCommandsTest, ASpecialWhoseCodeHasNoLabelShowsItsName)
{
    auto pDoc = Open();
    // Changes only the version in memory. Each special answer's range is its single code, with min
    // and max equal.
    CVekVar* pNum = pDoc->GetVersion(0)->GetVarInfo(kNumVar);
    pNum->m_iCodeDK = 998;
    pNum->m_lMinDK = pNum->m_lMaxDK = 998;
    pNum->m_iCodeRef = 999;
    pNum->m_lMinRef = pNum->m_lMaxRef = 999;
    pNum->m_iCodeNA = 997;
    pNum->m_lMinNA = pNum->m_lMaxNA = 997;
    const struct
    {
        CValEdit::Kind kind;
        const char* text;
        LONG lCode;
    } rows[] = { { CValEdit::Kind::DontKnow, "Don't Know", 998 }, { CValEdit::Kind::Refused, "Refused", 999 },
        { CValEdit::Kind::NotApplicable, "Not Applicable", 997 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // A fresh edit for each row, discarded at the end, so each Ok yields exactly one record
        // and the rows don't build on each other.
        CIntEdit edit(pDoc.get(), 0, m_cmds);
        ASSERT_TRUE(edit.Begin());
        CValEdit val(edit, kNumVar);
        ASSERT_TRUE(val.IsKindEnabled(row.kind));
        val.ChooseKind(row.kind);
        EXPECT_EQ(val.CurrentKind(), row.kind);
        EXPECT_EQ(val.Display(), QString::fromLatin1(row.text));
        EXPECT_EQ(val.Code(), QString::number(row.lCode));
        ASSERT_TRUE(val.Ok(QStringLiteral("asked again")));
        ASSERT_EQ(edit.Records().size(), 1u);
        // The record logs the special answer's name, not its code, since no label exists for 998,
        // 999 or 997.
        EXPECT_EQ(edit.Records()[0]->m_strNewValue, QString::fromLatin1(row.text));
        edit.Discard();
    }
}

// The value dialog's range is the variable's allowed range, not the value's own: numbers as numbers,
// a date's limits as dates (today resolved), nothing for a text.
TEST_F(IntCommandsTest, TheRangeShownIsTheVariablesAllowedRange)
{
    // Makes "today" a fixed day so the resolved upper limit can be compared. The last line clears
    // it for later tests.
    CVekVar::SetFixedNow(QDateTime(QDate(2026, 5, 4), QTime(10, 30)));
    auto pDoc = Open();
    constexpr UINT kDateVar = 6;
    CVekVar* pDate = pDoc->GetVersion(0)->GetVarInfo(kDateVar);
    pDate->m_iType = VARTYPE_DATE;
    pDate->m_dwFlags = VARFLAG_NUMERIC;
    CDateItem low;
    ASSERT_TRUE(low.SetDate(2000, 1, 31));
    pDate->m_lMin = low.GetDate();
    pDate->m_lMax = 0x7FFFFFFC; // today
    CDateItem today;
    ASSERT_TRUE(today.SetDate(2026, 5, 4));
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    const struct
    {
        UINT nVar;
        QString strMin;
        QString strMax;
    } rows[] = { { kNumVar, QStringLiteral("0"), QStringLiteral("100") },
        { kDateVar, low.GetString(0x0409), today.GetString(0x0409) }, { kTextVar, QString(), QString() } };
    for (const auto& row : rows) {
        CValEdit val(edit, row.nVar);
        EXPECT_EQ(val.RangeMin(), row.strMin) << row.nVar;
        EXPECT_EQ(val.RangeMax(), row.strMax) << row.nVar;
    }
    // Typing a value leaves the range as it is.
    CValEdit num(edit, kNumVar);
    num.TypeCode(QStringLiteral("30"));
    // The range stays the variable's 0 to 100 after "30" is typed, and Cancel leaves the edit
    // without changes.
    EXPECT_EQ(num.RangeMin(), QStringLiteral("0"));
    EXPECT_EQ(num.RangeMax(), QStringLiteral("100"));
    num.Cancel();
    CVekVar::SetFixedNow(QDateTime());
}

TEST(IntEditPattern, DigitAndLetterMarksAndLength)
{
    // '#' takes a digit, '?' a letter, any other character must match itself, and the lengths must
    // be equal. So "1a-ab" fails at the second mark, "12/ab" at the dash, and "12-abc" on length.
    EXPECT_TRUE(MatchesPattern(QStringLiteral("##-??"), QStringLiteral("12-ab")));
    EXPECT_FALSE(MatchesPattern(QStringLiteral("##-??"), QStringLiteral("12-abc")));
    EXPECT_FALSE(MatchesPattern(QStringLiteral("##-??"), QStringLiteral("1a-ab")));
    EXPECT_FALSE(MatchesPattern(QStringLiteral("##-??"), QStringLiteral("12/ab")));
}

TEST_F(IntCommandsTest, AChangeWithoutAReasonIsRefusedWith274)
{
    auto pDoc = Open();
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    CValEdit val(edit, kNumVar);
    val.TypeCode(QStringLiteral("40"));
    // A reason of spaces only is refused, and the value is not added to the edit.
    EXPECT_FALSE(val.Ok(QStringLiteral("  ")));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_REASON_REQUIRED) });
    EXPECT_FALSE(edit.HasChanges());
}

TEST_F(IntCommandsTest, EditingAShippedInterviewIsKeptAcrossAReopenAndMarksItChanged)
{
    {
        auto pDoc = Open();
        // The interview starts shipped. Committing a correction must replace that status with the
        // changed one, both at once and after the reopen.
        SetStatus(*pDoc, 0, 0x0302);
        CIntEdit edit(pDoc.get(), 0, m_cmds);
        ASSERT_TRUE(edit.Begin());
        CValEdit val(edit, kNumVar);
        val.TypeCode(QStringLiteral("77"));
        ASSERT_TRUE(val.Ok(QStringLiteral("misread")));
        ASSERT_TRUE(edit.Commit());
        EXPECT_EQ(Status(*pDoc, 0), 0x1002u);
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    auto pDoc = Open();
    EXPECT_EQ(Status(*pDoc, 0), 0x1002u);
    EXPECT_EQ(pDoc->GetInterview(0)->GetVarData(kNumVar)->m_strDisp, QStringLiteral("77"));
    EXPECT_EQ(pDoc->GetInterview(0)->GetVarData(kNumVar)->m_lData, 77);
    // The stored value carries VAL_ALTERED. WHEXTRA_CHANGED holds the clock's time, so the change
    // can be dated.
    EXPECT_NE(pDoc->GetInterview(0)->GetVarData(kNumVar)->m_wFlags & VAL_ALTERED, 0);
    EXPECT_EQ(pDoc->GetInterview(0)->m_dwExtra[WHEXTRA_CHANGED], kNow);
    const auto records = Records(*pDoc);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_wFlags, AUDIT_MODIFIED);
    // The record names the variable "Q2" and its question text, and logs the old value "2", the
    // new value "77" and the reason.
    EXPECT_EQ(records[0].m_strVariable, QStringLiteral("Q2"));
    EXPECT_EQ(records[0].m_strQuestion, QStringLiteral("Q2. How many"));
    EXPECT_EQ(records[0].m_strOldValue, QStringLiteral("2"));
    EXPECT_EQ(records[0].m_strNewValue, QStringLiteral("77"));
    EXPECT_EQ(records[0].m_strReason, QStringLiteral("misread"));
    // The other interviews are as they were.
    EXPECT_EQ(pDoc->GetInterview(1)->GetVarData(kNumVar)->m_lData, ValueOf(1, kNumVar));
}

// Correcting a mistyped subject identifier renames the interview: the list and the log name it by
// the corrected text at once and after a reopen, and the twin it no longer duplicates loses its mark.
TEST_F(IntCommandsTest, CorrectingTheSubjectRenamesTheInterviewAndEndsItsDuplicate)
{
    UINT nTwin = 0;
    {
        auto pDoc = Open();
        nTwin = CopyTwinOfFirst(*pDoc);
        ASSERT_NE(Status(*pDoc, 0) & WHSTATUS_DUPLICATE, 0u);
        ASSERT_NE(Status(*pDoc, nTwin) & WHSTATUS_DUPLICATE, 0u);
        {
            CIntEdit edit(pDoc.get(), nTwin, m_cmds);
            ASSERT_TRUE(edit.Begin());
            // Variable 1 is the subject identifier. Correcting it changes the identifier text, so
            // the directory name and the duplicate check must follow it.
            CValEdit val(edit, 1);
            ASSERT_EQ(val.TypeDisplay(QStringLiteral("Bob7")), VALSTATUS_OK);
            ASSERT_TRUE(val.Ok(QStringLiteral("misheard")));
            ASSERT_TRUE(edit.Commit());
        }
        const QString renamed = SiteOf(0) + QStringLiteral(" Bob7");
        EXPECT_EQ(pDoc->IdentifierText(nTwin), renamed);
        EXPECT_EQ(pDoc->GetIntEntry(nTwin)->m_strName, renamed);
        EXPECT_EQ(Status(*pDoc, nTwin) & WHSTATUS_DUPLICATE, 0u);
        // Interview 0 had no other twin, so it loses its mark along with the renamed copy.
        EXPECT_EQ(Status(*pDoc, 0) & WHSTATUS_DUPLICATE, 0u);
        // A later correction of the same interview is logged under its new name.
        {
            CIntEdit edit(pDoc.get(), nTwin, m_cmds);
            ASSERT_TRUE(edit.Begin());
            CValEdit val(edit, kNumVar);
            val.TypeCode(QStringLiteral("5"));
            ASSERT_TRUE(val.Ok(QStringLiteral("r")));
            ASSERT_TRUE(edit.Commit());
        }
        // The later record takes the interview's current identifier text, not the one it had when
        // it was transferred.
        EXPECT_EQ(Records(*pDoc).back().m_strIdentifiers, renamed);
        ASSERT_TRUE(pDoc->OnSaveDocument(m_path));
    }
    auto pDoc = Open();
    EXPECT_EQ(pDoc->GetInterview(nTwin)->m_strSubjectID, QStringLiteral("Bob7"));
    EXPECT_EQ(pDoc->IdentifierText(nTwin), SiteOf(0) + QStringLiteral(" Bob7"));
    EXPECT_EQ(Status(*pDoc, 0) & WHSTATUS_DUPLICATE, 0u);
    EXPECT_EQ(Status(*pDoc, nTwin) & WHSTATUS_DUPLICATE, 0u);
}

TEST_F(IntCommandsTest, AnEditThatIsNotSavedIsGoneAfterAReopen)
{
    {
        auto pDoc = Open();
        CIntEdit edit(pDoc.get(), 1, m_cmds);
        ASSERT_TRUE(edit.Begin());
        CValEdit val(edit, kNumVar);
        val.TypeCode(QStringLiteral("12"));
        ASSERT_TRUE(val.Ok(QStringLiteral("r")));
        ASSERT_TRUE(edit.Commit());
        // Closing without saving: the file goes back to what it was when opened.
        pDoc->RevertFile();
    }
    auto pDoc = Open();
    EXPECT_EQ(pDoc->GetInterview(1)->GetVarData(kNumVar)->m_lData, ValueOf(1, kNumVar));
    EXPECT_EQ(pDoc->GetAuditTrail().GetCount(), 0);
}

TEST_F(IntCommandsTest, AValueWhoseRecordCannotBeStoredStaysAsItWas)
{
    {
        NoLogWarehouse doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        // Starts shipped so the test can show the refused correction leaves the status alone, with
        // no changed mark added.
        SetStatus(doc, 0, 0x0102);
        {
            CIntEdit edit(&doc, 0, m_cmds);
            ASSERT_TRUE(edit.Begin());
            CValEdit val(edit, kNumVar);
            val.TypeCode(QStringLiteral("66"));
            ASSERT_TRUE(val.Ok(QStringLiteral("r")));
            // The record can't be stored, so the commit fails and the value and status stay as
            // they were.
            EXPECT_FALSE(edit.Commit());
        }
        EXPECT_TRUE(m_prompt.Texts().contains(QString::fromLatin1(MSG_CHANGE_REFUSED)));
        EXPECT_EQ(doc.GetInterview(0)->GetVarData(kNumVar)->m_lData, ValueOf(0, kNumVar));
        EXPECT_EQ(Status(doc, 0), 0x0102u);
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
    auto pBack = Open();
    EXPECT_EQ(pBack->GetInterview(0)->GetVarData(kNumVar)->m_lData, ValueOf(0, kNumVar));
    EXPECT_EQ(Status(*pBack, 0) & WHST_CHANGED, 0u);
}

// A correction logged in two records whose second cannot be stored is kept with the first record:
// the log reads whole after later writes and a reopen.
TEST_F(IntCommandsTest, ACorrectionWhoseSecondRecordCannotBeStoredLeavesALogThatReads)
{
    int nRecords = 0;
    {
        OneLogRecordWarehouse doc;
        ASSERT_TRUE(doc.OnOpenDocument(m_path));
        {
            CIntEdit edit(&doc, 0, m_cmds);
            ASSERT_TRUE(edit.Begin());
            // Sets part 5 to 1 and part 6 to 2, then builds the list's value from them ("12").
            // Typing 2 for part 5 then changes the list as well, so one Ok makes two records.
            edit.GetVar(kFirstPart)->SetValue(1, QStringLiteral("1"));
            edit.GetVar(kFirstPart + 1)->SetValue(2, QStringLiteral("2"));
            edit.GetVar(kCheckList)->CombineChecks();
            CValEdit val(edit, kFirstPart);
            ASSERT_EQ(val.TypeCode(QStringLiteral("2")), VALSTATUS_OK);
            ASSERT_TRUE(val.Ok(QStringLiteral("ticked wrongly")));
            ASSERT_EQ(edit.Records().size(), 2u);
            // Only the first record is stored, so Commit reports failure. The value is still kept,
            // as the next check shows.
            EXPECT_FALSE(edit.Commit());
        }
        EXPECT_EQ(doc.GetInterview(0)->GetVarData(kFirstPart)->m_lData, 2);
        // Later writes land where a cut-back record was.
        m_host.reasons = { QStringLiteral("twice") };
        // Lets one more record through. The delete's record must take the place the refused second
        // record would have had.
        doc.nStored = 0;
        ASSERT_EQ(m_cmds.RunCommand(INTCMD_DELETE, &doc, { 1 }), 1u);
        nRecords = doc.GetAuditTrail().GetCount();
        for (const CAuditRecord& record : Records(doc))
            EXPECT_NE(record.m_nRecord, 0u);
        ASSERT_TRUE(doc.OnSaveDocument(m_path));
    }
    auto pBack = Open();
    ASSERT_EQ(pBack->GetAuditTrail().GetCount(), nRecords);
    const auto records = Records(*pBack);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(nRecords));
    // After the reopen, the log holds the part's record first and the deletion of interview 1
    // last. The part keeps its corrected value.
    EXPECT_EQ(records.front().m_strVariable, QStringLiteral("Q5"));
    EXPECT_EQ(records.back().m_wFlags, AUDIT_DELETED);
    EXPECT_EQ(records.back().m_nInterview, 1u);
    EXPECT_EQ(pBack->GetInterview(0)->GetVarData(kFirstPart)->m_lData, 2);
}

TEST_F(IntCommandsTest, AChangedPartLogsItsLinkedCheckListToo)
{
    auto pDoc = Open();
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    edit.GetVar(kFirstPart)->SetValue(1, QStringLiteral("1"));
    edit.GetVar(kFirstPart + 1)->SetValue(2, QStringLiteral("2"));
    edit.GetVar(kCheckList)->CombineChecks();
    // The list's display joins the parts' codes in order: part 5 holds 1 and part 6 holds 2, so it
    // reads "12".
    ASSERT_EQ(edit.GetVar(kCheckList)->GetDisp(), QStringLiteral("12"));
    CValEdit val(edit, kFirstPart);
    EXPECT_EQ(val.TypeCode(QStringLiteral("2")), VALSTATUS_OK);
    ASSERT_TRUE(val.Ok(QStringLiteral("ticked wrongly")));
    const auto& records = edit.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->m_strVariable, QStringLiteral("Q5"));
    EXPECT_EQ(records[0]->m_strNewValue, QStringLiteral("Not checked"));
    EXPECT_EQ(records[1]->m_wFlags, AUDIT_MODIFIED);
    EXPECT_EQ(records[1]->m_strVariable, QStringLiteral("Q4"));
    EXPECT_EQ(records[1]->m_strOldValue, QStringLiteral("12"));
    // Part 5 becomes 2 (logged by its label, "Not checked"), so the joined codes go from "12" to
    // "22". The list's record shares the part's reason.
    EXPECT_EQ(records[1]->m_strNewValue, QStringLiteral("22"));
    EXPECT_EQ(records[1]->m_strReason, QStringLiteral("ticked wrongly"));
}

TEST_F(IntCommandsTest, RecodingMovesAnInterviewsRecordsToAnotherVersion)
{
    auto pDoc = Open();
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    CValEdit val(edit, kNumVar);
    val.TypeCode(QStringLiteral("8"));
    ASSERT_TRUE(val.Ok(QStringLiteral("r")));
    ASSERT_TRUE(edit.Commit());
    ASSERT_EQ(Records(*pDoc).front().m_nVersion, 0u);
    // Moves every record of version 0 to version 1 without changing its values and without any
    // prompt.
    ASSERT_TRUE(pDoc->RecodeAllChanges(0, 1));
    const auto records = Records(*pDoc);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].m_nVersion, 1u);
    EXPECT_EQ(records[0].m_strNewValue, QStringLiteral("8"));
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
}

// ---- comments and the log user ----

TEST_F(IntCommandsTest, CommentsNeedANameAndBecomeAVersionRecord)
{
    auto pDoc = Open();
    m_host.strName.clear();
    m_host.strComment = QStringLiteral("Site 4 re-keyed");
    // With an empty name, comments are refused with their own message, which differs from the one
    // a mark shows.
    EXPECT_FALSE(m_cmds.InsertComments(pDoc.get()));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_NAME_REQUIRED_LOG) });
    m_host.strName = QStringLiteral("kim");
    ASSERT_TRUE(m_cmds.InsertComments(pDoc.get()));
    const auto records = Records(*pDoc);
    ASSERT_EQ(records.size(), 1u);
    // Comments become a version record on interview 0, with the comment text kept as its reason
    // and the named user as its operator.
    EXPECT_EQ(records[0].m_wFlags, AUDIT_VERSION);
    EXPECT_EQ(records[0].m_nInterview, 0u);
    EXPECT_EQ(records[0].m_strOperator, QStringLiteral("kim"));
    EXPECT_EQ(records[0].m_strReason, QStringLiteral("Site 4 re-keyed"));
}

// ---- shipment round trip ----

TEST_F(IntCommandsTest, AShipmentAndItsReceiptRoundTrip)
{
    const QString tru = m_dir.filePath(QStringLiteral("OUT.TRU"));
    const QString rcp = m_dir.filePath(QStringLiteral("OUT.RCP"));
    const QString rcp2 = m_dir.filePath(QStringLiteral("AGAIN.RCP"));
    {
        auto pWh = Open();
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(tru));
        // The shipment's copies carry neither shipped nor transferred. Saving the shipment also
        // writes OUT.RCP beside it, which the copy below relies on.
        EXPECT_EQ(m_cmds.Transfer(pWh.get(), &ship, { 0, 2 }), 2u);
        ASSERT_TRUE(ship.OnSaveDocument(tru));
        EXPECT_EQ(ship.GetIntCount(), 2u);
        for (UINT i = 0; i < 2; ++i)
            EXPECT_EQ(Status(ship, i) & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED), 0u);
        ASSERT_TRUE(pWh->OnSaveDocument(m_path));
    }
    // A copy of the receipt, kept before posting, so the same receipt can be posted a second time.
    ASSERT_TRUE(QFile::copy(rcp, rcp2));
    {
        auto pWh = Open();
        for (UINT i : { 0u, 2u }) {
            // The warehouse entries for 0 and 2 are shipped, not transferred, and stamped with the
            // clock. Interview 1 was not shipped.
            EXPECT_EQ(Status(*pWh, i) & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED), WHSTATUS_SHIPPED);
            EXPECT_EQ(pWh->GetInterview(i)->m_dwExtra[WHEXTRA_SHIPPED], kNow);
        }
        EXPECT_EQ(Status(*pWh, 1) & WHSTATUS_SHIPPED, 0u);
        CWhDoc receipt;
        ASSERT_TRUE(receipt.OnOpenDocument(rcp));
        ASSERT_TRUE(receipt.IsReceipt());
        // Receipt rows 0 and 1 stand for warehouse interviews 0 and 2. Posting them marks those
        // transferred and marks the receipt's rows deleted.
        EXPECT_EQ(m_cmds.Receive(&receipt, pWh.get(), { 0, 1 }), 2u);
        for (UINT i : { 0u, 2u })
            EXPECT_EQ(Status(*pWh, i) & (WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED),
                WHSTATUS_SHIPPED | WHSTATUS_TRANSFERRED);
        for (UINT i = 0; i < 2; ++i)
            EXPECT_NE(Status(receipt, i) & INTSTATUS_DELETED, 0u);
        ASSERT_TRUE(pWh->OnSaveDocument(m_path));
        ASSERT_TRUE(receipt.OnSaveDocument(rcp));
    }
    // The same receipt again changes nothing in the warehouse.
    const QByteArray before = vektest::ReadFile(m_path);
    {
        auto pWh = Open();
        CWhDoc receipt;
        ASSERT_TRUE(receipt.OnOpenDocument(rcp2));
        m_cmds.Receive(&receipt, pWh.get(), { 0, 1 });
        // The copy's rows are not deleted, yet posting them again finds nothing to change. The
        // warehouse stays unmodified, so SaveModified writes nothing and the bytes match.
        EXPECT_FALSE(pWh->IsModified());
        pWh->SaveModified();
    }
    EXPECT_EQ(vektest::ReadFile(m_path), before);
}

// Shipping an interview the warehouse holds twice, and posting its receipt, leave it marked a
// duplicate like its twin: only the shipped and transferred marks change.
TEST_F(IntCommandsTest, ShippingAndPostingADuplicateKeepsItsDuplicateMark)
{
    const QString tru = m_dir.filePath(QStringLiteral("OUT.TRU"));
    const QString rcp = m_dir.filePath(QStringLiteral("OUT.RCP"));
    UINT nTwin = 0;
    {
        auto pWh = Open();
        nTwin = CopyTwinOfFirst(*pWh);
        ASSERT_TRUE(pWh->OnSaveDocument(m_path));
    }
    {
        auto pWh = Open();
        ASSERT_NE(Status(*pWh, nTwin) & WHSTATUS_DUPLICATE, 0u);
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(tru));
        ASSERT_EQ(m_cmds.Transfer(pWh.get(), &ship, { nTwin }), 1u);
        EXPECT_EQ(Status(*pWh, nTwin) & (WHSTATUS_DUPLICATE | WHSTATUS_SHIPPED),
            WHSTATUS_DUPLICATE | WHSTATUS_SHIPPED);
        ASSERT_TRUE(ship.OnSaveDocument(tru));
        ASSERT_TRUE(pWh->OnSaveDocument(m_path));
    }
    auto pWh = Open();
    EXPECT_NE(Status(*pWh, nTwin) & WHSTATUS_DUPLICATE, 0u);
    CWhDoc receipt;
    ASSERT_TRUE(receipt.OnOpenDocument(rcp));
    ASSERT_EQ(m_cmds.Receive(&receipt, pWh.get(), { 0 }), 1u);
    // Either the original or the twin may take the posting, so the test finds which one was marked
    // transferred.
    const UINT nPosted = Status(*pWh, 0) & WHSTATUS_TRANSFERRED ? 0u : nTwin;
    EXPECT_NE(Status(*pWh, nPosted) & WHSTATUS_TRANSFERRED, 0u);
    for (UINT n : { 0u, nTwin }) {
        SCOPED_TRACE(n);
        EXPECT_NE(Status(*pWh, n) & WHSTATUS_DUPLICATE, 0u);
    }
}

// Shipping reads the warehouse's interviews and writes their shipped marks: while Save and
// Compact's worker writes the warehouse, it is refused and neither file changes.
TEST_F(IntCommandsTest, NothingIsShippedWhileAWorkerWritesTheWarehouse)
{
    const QString tru = m_dir.filePath(QStringLiteral("OUT.TRU"));
    const QByteArray before = vektest::ReadFile(m_path);
    {
        auto pWh = Open();
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(tru));
        // While the flag is set the transfer is refused with one message. The flag is cleared
        // before the checks.
        pWh->SetWorkerWriting(true);
        EXPECT_EQ(m_cmds.Transfer(pWh.get(), &ship, { 0, 2 }), 0u);
        pWh->SetWorkerWriting(false);
        EXPECT_EQ(ship.GetIntCount(), 0u);
        // Nothing is copied to the shipment, and the warehouse is neither marked modified nor
        // changed on disk.
        EXPECT_FALSE(pWh->IsModified());
        for (UINT i : { 0u, 2u })
            EXPECT_EQ(Status(*pWh, i) & WHSTATUS_SHIPPED, 0u) << i;
        EXPECT_EQ(m_prompt.Texts().size(), 1) << m_prompt.Texts().join(u'|').toStdString();
    }
    EXPECT_EQ(vektest::ReadFile(m_path), before);
}

TEST_F(IntCommandsTest, AReceiptForAnInterviewNoLongerLiveChangesNothing)
{
    const QString tru = m_dir.filePath(QStringLiteral("OUT.TRU"));
    {
        auto pWh = Open();
        CShippingDoc ship;
        ASSERT_TRUE(ship.CreateDocument(tru));
        ASSERT_EQ(m_cmds.Transfer(pWh.get(), &ship, { 0 }), 1u);
        ASSERT_TRUE(ship.OnSaveDocument(tru));
        // Deletion without a reason, so the receipt's only interview is dead by the time it is
        // posted.
        pWh->m_bReasonDelReq = false;
        ASSERT_EQ(m_cmds.RunCommand(INTCMD_DELETE, pWh.get(), { 0 }), 1u);
        ASSERT_TRUE(pWh->OnSaveDocument(m_path));
    }
    auto pWh = Open();
    CWhDoc receipt;
    ASSERT_TRUE(receipt.OnOpenDocument(m_dir.filePath(QStringLiteral("OUT.RCP"))));
    EXPECT_EQ(m_cmds.Receive(&receipt, pWh.get(), { 0 }), 0u);
    EXPECT_EQ(Status(*pWh, 0) & WHSTATUS_TRANSFERRED, 0u);
    // Nothing is posted, and the receipt row is not marked deleted either.
    EXPECT_EQ(Status(receipt, 0) & INTSTATUS_DELETED, 0u);
}

// ---- conversion ----

class StepRecon : public IWhReconciliation
{
public:
    bool Reconciled(CWhDoc*, UINT) override { return true; }
    bool Standardize(CWhDoc*, UINT) override { return true; }
    // Records each entry that reaches Convert and fails only at nFailAt. The default 99 is larger
    // than any entry these tests use.
    bool Convert(CWhDoc*, UINT nEntry) override
    {
        converted.push_back(nEntry);
        return nEntry != nFailAt;
    }
    bool DeReconcile(CWhDoc*, UINT) override { return true; }
    std::vector<UINT> converted;
    UINT nFailAt = 99;
};

TEST_F(IntCommandsTest, ConvertSkipsStandardRowsAndStopsAtAFailure)
{
    auto pDoc = Open();
    pDoc->SetStandard(0);
    StepRecon recon;
    recon.nFailAt = 3;
    // Installs the test's hook and keeps the previous one, which is restored at the end so later
    // tests use the same hook as before.
    IWhReconciliation* pPrevious = CLocalWhDoc::SetReconciliation(&recon);
    EXPECT_EQ(m_cmds.Convert(pDoc.get(), { 0, 3 }), 0u);
    // Interview 0 is the standard, so it is skipped. Interview 3 is tried, fails and is not
    // counted, so the run returns 0.
    EXPECT_EQ(recon.converted, std::vector<UINT> { 3 });
    CLocalWhDoc::SetReconciliation(pPrevious);
}

// ---- reports ----

QString SofficeText(const QString& rtf, const QString& outDir)
{
    // Returns an empty string when LibreOffice is not installed. The caller then skips its checks.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return QString();
    // A profile under outDir keeps the headless run separate from any user's profile. The text
    // file takes the RTF's base name with ".txt".
    vektest::RunTool(soffice,
        { QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/lo"),
            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
            QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), outDir, rtf });
    return QString::fromUtf8(
        vektest::ReadFile(QDir(outDir).filePath(QFileInfo(rtf).completeBaseName() + ".txt")));
}

TEST_F(IntCommandsTest, TheInterviewReportHoldsItsFieldsAndValuesVerbatim)
{
    auto pDoc = Open();
    {
        CIntEdit edit(pDoc.get(), 0, m_cmds);
        ASSERT_TRUE(edit.Begin());
        // Braces and a backslash are RTF control characters, so the report must escape them for
        // readers to show them as typed.
        edit.GetVar(kTextVar)->SetString(QStringLiteral("a{b}c\\d"));
        edit.GetVar(kTextVar)->SetNotes(QStringLiteral("said {maybe}"));
        CValEdit dummy(edit, kNumVar);
        dummy.TypeCode(QStringLiteral("9"));
        ASSERT_TRUE(dummy.Ok(QStringLiteral("r")));
        ASSERT_TRUE(edit.Commit());
    }
    const QString rtf = m_dir.filePath(QStringLiteral("Interview Site0.RTF"));
    ASSERT_TRUE(pDoc->WriteInterviewInRTF(0, rtf));
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), rtf }));
    // Readers leave the page header out of their text: it is checked in the file itself.
    EXPECT_TRUE(vektest::ReadFile(rtf).contains("Vek Warehouse Manager Interview Details"));
    for (const char* line :
        { "Original Version:", "Site:", "Site0", "Subject:", "Alice0", "Question", "Variable", "Label",
            "Q2. How many", "Count", "Value:", "a{b}c\\d", "Comments:", "said {maybe}" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    const QString office = SofficeText(rtf, m_dir.path());
    // SofficeText has already run and returned empty when the tool is missing, so the skip comes
    // only after the unrtf checks.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const char* line : { "Original Version:", "Site0", "Q2. How many", "a{b}c\\d", "said {maybe}" })
        EXPECT_TRUE(office.contains(QString::fromUtf8(line))) << line << "\n" << office.toStdString();
}

TEST_F(IntCommandsTest, TheCorrectionsLogReportListsEveryRecord)
{
    auto pDoc = Open();
    // A reason with RTF control characters, to check the log report escapes them too.
    m_host.reasons = { QStringLiteral("dup {x} \\ y") };
    ASSERT_EQ(m_cmds.RunCommand(INTCMD_DELETE, pDoc.get(), { 1 }), 1u);
    {
        CIntEdit edit(pDoc.get(), 0, m_cmds);
        ASSERT_TRUE(edit.Begin());
        CValEdit val(edit, kTextVar);
        val.TypeDisplay(QStringLiteral("34-xy"));
        ASSERT_TRUE(val.Ok(QStringLiteral("typo")));
        ASSERT_TRUE(edit.Commit());
    }
    const QString rtf = m_dir.filePath(QStringLiteral("MAIN Corrections Log.RTF"));
    ASSERT_TRUE(pDoc->WriteAuditDocument(rtf, QStringLiteral("Vek Warehouse Manager - MAIN.HOB")));
    const QString text
        = QString::fromUtf8(vektest::RunTool(QStringLiteral("unrtf"), { QStringLiteral("--text"), rtf }));
    EXPECT_TRUE(vektest::ReadFile(rtf).contains("Vek Warehouse Manager - MAIN.HOB"));
    // Each record reads as its action and the identifier text. The correction also lists variable,
    // From, To and reason, and the operator "pat" appears.
    for (const char* line :
        { "Deleted: Site1 Alice1", "Reason: dup {x} \\ y", "Modified: Subject Site0 Alice0", "Variable: Q3",
            "From: 3", "To: 34-xy", "Reason: typo", "pat" })
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    const QString office = SofficeText(rtf, m_dir.path());
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    for (const char* line : { "Deleted:", "dup {x} \\ y", "To: 34-xy" })
        EXPECT_TRUE(office.contains(QString::fromUtf8(line))) << line << "\n" << office.toStdString();
}

// A number with decimals is kept scaled (72.50 as 7250 over 100). The code field shows it as the respondent
// gave it, in the units of the range, and reads what is typed there the same way: the number shown, typed
// back, stores what it meant, and the scaled store typed as a code is out of range.
TEST_F(IntCommandsTest, ADecimalCodeIsShownTypedAndCheckedInTheUnitsOfItsRange)
{
    auto pDoc = Open();
    constexpr UINT kWeight = 6;
    CVekVar* pWeight = pDoc->GetVersion(0)->GetVarInfo(kWeight);
    pWeight->m_iType = VARTYPE_NUMERIC;
    pWeight->m_dwFlags = VARFLAG_NUMERIC;
    // Two decimals: 72.50 is kept as 7250 with divisor 100, while the range 30 to 250 is in whole
    // units.
    pWeight->m_nDecimals = 2;
    pWeight->m_lMin = 30;
    pWeight->m_lMax = 250;
    // Not a part of the check list any more.
    pWeight->m_Codes.clear();
    pWeight->m_Labels.clear();
    pWeight->m_iCombo = -1;
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    {
        CValEdit val(edit, kWeight);
        ASSERT_EQ(val.TypeDisplay(QStringLiteral("72.50")), VALSTATUS_OK);
        ASSERT_TRUE(val.Ok(QStringLiteral("as weighed")));
    }
    const struct
    {
        const char* typed;
        platform::Button answer;
        bool accepted;
        const char* message;
        LONG lScaled, lDiv;
    } rows[] = { { "7300", platform::Button::No, false, MSG_OUT_OF_RANGE, 7250, 100 },
        { "73.00", platform::Button::None, true, nullptr, 7300, 100 },
        { "73.5", platform::Button::None, true, nullptr, 735, 10 } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        CValEdit val(edit, kWeight);
        EXPECT_TRUE(val.IsCodeTyped());
        EXPECT_EQ(val.RangeMin(), QStringLiteral("30"));
        EXPECT_EQ(val.RangeMax(), QStringLiteral("250"));
        EXPECT_EQ(val.Code(), QStringLiteral("72.50"));
        val.TypeCode(QString::fromLatin1(row.typed));
        if (row.answer != platform::Button::None)
            m_prompt.Answer(row.answer);
        EXPECT_EQ(val.Ok(QStringLiteral("typo")), row.accepted);
        EXPECT_EQ(
            m_prompt.Texts(), row.message ? QStringList { QString::fromLatin1(row.message) } : QStringList());
        if (!row.accepted)
            val.Cancel();
        const CVekValue* pValue = val.GetVar()->GetVarData();
        ASSERT_NE(pValue, nullptr);
        EXPECT_EQ(pValue->m_range.lMin, row.lScaled);
        EXPECT_EQ(pValue->m_range.lDiv, row.lDiv);
        if (row.accepted) {
            EXPECT_EQ(val.Code(), QString::fromLatin1(row.typed));
            val.Cancel();
            // An accepted row is set back to 72.50, so every row starts from the same value and
            // code.
            ASSERT_EQ(val.TypeDisplay(QStringLiteral("72.50")), VALSTATUS_OK);
            ASSERT_TRUE(val.Ok(QStringLiteral("back")));
        }
        m_prompt.Reset();
    }
}

// A date's code is its day count: typed, it would be read as a date's text and stored as another date. It is
// refused, and the date stays as it was.
TEST_F(IntCommandsTest, ACodeTypedForADateIsRefused)
{
    auto pDoc = Open();
    constexpr UINT kDateVar = 6;
    CVekVar* pDate = pDoc->GetVersion(0)->GetVarInfo(kDateVar);
    pDate->m_iType = VARTYPE_DATE;
    pDate->m_dwFlags = VARFLAG_NUMERIC;
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    CValEdit val(edit, kDateVar);
    // A date offers no typed code, so text in the code field is refused as a bad code rather than
    // read as a date.
    EXPECT_FALSE(val.IsCodeTyped());
    const QString strBefore = val.Display();
    EXPECT_NE(val.TypeCode(QStringLiteral("12/1/2020")), VALSTATUS_OK);
    EXPECT_FALSE(val.Ok(QStringLiteral("typo")));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_BAD_CODE) });
    EXPECT_EQ(val.Display(), strBefore);
    EXPECT_FALSE(edit.HasChanges());
}

// A date typed outside its range is asked about as a number is: No keeps the date, Yes stores the typed one.
TEST_F(IntCommandsTest, ADateOutsideItsRangeIsAskedAboutAndStoredOnYes)
{
    auto pDoc = Open();
    constexpr UINT kDateVar = 6;
    CVekVar* pDate = pDoc->GetVersion(0)->GetVarInfo(kDateVar);
    pDate->m_iType = VARTYPE_DATE;
    pDate->m_dwFlags = VARFLAG_NUMERIC;
    pDate->m_Codes.clear();
    pDate->m_Labels.clear();
    pDate->m_iCombo = -1;
    CDateItem low, high, inside, outside;
    ASSERT_TRUE(low.SetDate(2000, 1, 1));
    ASSERT_TRUE(high.SetDate(2030, 12, 31));
    ASSERT_TRUE(inside.SetDate(2026, 5, 4));
    ASSERT_TRUE(outside.SetDate(1990, 6, 7));
    pDate->m_lMin = low.GetDate();
    pDate->m_lMax = high.GetDate();
    CIntEdit edit(pDoc.get(), 0, m_cmds);
    ASSERT_TRUE(edit.Begin());
    CValEdit val(edit, kDateVar);
    // 2026-05-04 lies inside 2000-01-01 to 2030-12-31 and is accepted without a question.
    // 1990-06-07 lies outside and is asked about.
    ASSERT_EQ(val.TypeDisplay(inside.GetString(0x0409)), VALSTATUS_OK);
    ASSERT_TRUE(val.Ok(QStringLiteral("as given")));
    val.TypeDisplay(outside.GetString(0x0409));
    m_prompt.Answer(platform::Button::No);
    EXPECT_FALSE(val.Ok(QStringLiteral("typo")));
    EXPECT_EQ(m_prompt.Texts(), QStringList { QString::fromLatin1(MSG_OUT_OF_RANGE) });
    val.Cancel();
    EXPECT_EQ(val.Display(), inside.GetString(0x0409));
    m_prompt.Reset();
    val.TypeDisplay(outside.GetString(0x0409));
    m_prompt.Answer(platform::Button::Yes);
    EXPECT_TRUE(val.Ok(QStringLiteral("as the form says")));
    EXPECT_EQ(val.Display(), outside.GetString(0x0409));
    // The stored value is the date's day count from CDateItem, which is the same value the range
    // limits use.
    EXPECT_EQ(val.GetVar()->GetValue(), outside.GetDate());
}

} // namespace
