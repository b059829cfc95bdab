// Helpers of the warehouse save and compaction tests: warehouses on disk, snapshots of all they hold, a
// scripted frame.
#pragma once

#include "common/AuditTrail.h"
#include "common/tests/IntDocTestSupport.h"
#include "platform/File.h"
#include "warehouse/WhCompact.h"
#include "warehouse/WhDoc.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace whsavetest {

using namespace intdoctest;

// Version 0 of the fixture warehouses has this many variables, and version 1 has one more.
inline constexpr UINT kVars = 4;

// The frame tests script: Save Copy As answers, read passwords refused, progress recorded.
class ScriptedFrame : public CNullWhFrame
{
public:
    // Counts each request and always refuses it, so an interview that needs a password does not
    // read.
    bool AskReadPassword(const QString&, const QString&, const CIntPassword&, QString&) override
    {
        ++m_nPasswordAsks;
        return false;
    }
    // Records what the document offered and answers with the scripted target. An empty target
    // makes the call return false, which the document treats as cancelled.
    bool AskSaveCopyAs(
        const QString& strDefault, bool bAllowDiscard, QString& strPath, bool& bDiscard) override
    {
        m_strDefault = strDefault;
        m_bAllowDiscardSeen = bAllowDiscard;
        strPath = m_strCopyTarget;
        bDiscard = m_bDiscard;
        return !m_strCopyTarget.isEmpty();
    }
    void ProgressShow(const QString& strTitle, const QString&, UINT nCount) override
    {
        m_strProgressTitle = strTitle;
        m_nProgressCount = nCount;
        ++m_nShown;
    }
    // Returns false at step number m_nCancelAtStep; zero never cancels. For example, with 3, steps
    // 1 and 2 return true and step 3 returns false.
    bool ProgressStep() override { return ++m_nSteps < m_nCancelAtStep || m_nCancelAtStep == 0; }
    void ProgressClose() override { ++m_nClosed; }

    int m_nPasswordAsks = 0;
    QString m_strCopyTarget;
    bool m_bDiscard = false;
    QString m_strDefault;
    bool m_bAllowDiscardSeen = false;
    QString m_strProgressTitle;
    UINT m_nProgressCount = 0;
    int m_nShown = 0;
    int m_nSteps = 0;
    int m_nCancelAtStep = 0;
    int m_nClosed = 0;
};

// Everything a reader can see of one interview.
struct InterviewShot
{
    QString strName;
    DWORD dwA = 0;
    DWORD dwB = 0;
    UINT nVersion = 0;
    DWORD dwStart = 0;
    DWORD dwEnd = 0;
    QString strSite;
    QString strSubject;
    UINT nStatus = 0;
    std::vector<LONG> values;
    std::vector<QString> texts;
    // Equality compares every field, including all values and texts, so any change in what a
    // reader sees makes two shots unequal.
    bool operator==(const InterviewShot&) const = default;
};

struct AuditShot
{
    WORD wFlags = 0;
    UINT nRecord = 0;
    QString strKey; // identifiers of the interview it belongs to, or "v" + version
    QString strNewValue;
    QString strReason;
    bool operator==(const AuditShot&) const = default;
};

struct WarehouseShot
{
    std::vector<InterviewShot> interviews;
    std::vector<AuditShot> audit;
    UINT nVersions = 0;
    // Set to -1 until Snapshot copies the document's standard version.
    int iStandard = -1;
    UINT nThreshold = 0;
};

// Reads every entry and interview through the document, then every audit record. A missing entry,
// interview or record adds a test failure and is skipped, so one bad item does not stop the rest
// of the shot.
inline WarehouseShot Snapshot(CWhDoc& doc)
{
    WarehouseShot shot;
    shot.nVersions = doc.GetVersCount();
    shot.iStandard = doc.m_iStdVersion;
    shot.nThreshold = doc.m_nThreshold;
    for (UINT i = 0; i < doc.GetIntCount(); ++i) {
        InterviewShot s;
        const CBlockEntry* pEntry = doc.GetIntEntry(i);
        if (!pEntry) {
            ADD_FAILURE() << "no entry " << i;
            continue;
        }
        s.strName = pEntry->m_strName;
        s.dwA = pEntry->m_dwAttributeA;
        s.dwB = pEntry->m_dwAttributeB;
        s.nVersion = pEntry->m_nType;
        CVekIntData* pData = doc.GetInterview(i);
        if (!pData) {
            ADD_FAILURE() << "interview " << i << " does not read";
            continue;
        }
        s.dwStart = pData->m_dwStartTime;
        s.dwEnd = pData->m_dwEndTime;
        s.strSite = pData->m_strSiteID;
        s.strSubject = pData->m_strSubjectID;
        s.nStatus = pData->m_nStatus;
        for (UINT v = 0; v < pData->GetSize(); ++v) {
            const CVekValue* pValue = pData->GetVarData(v);
            s.values.push_back(pValue ? pValue->m_lData : -999999);
            s.texts.push_back(pValue ? pValue->m_strDisp : QStringLiteral("<none>"));
        }
        shot.interviews.push_back(s);
    }
    CAuditTrail& trail = doc.GetAuditTrail();
    for (int k = 0; k < trail.GetCount(); ++k) {
        auto pRecord = trail.CopyRecord(k);
        if (!pRecord) {
            ADD_FAILURE() << "audit record " << k << " does not read";
            continue;
        }
        AuditShot a;
        a.wFlags = pRecord->m_wFlags;
        a.nRecord = pRecord->m_nRecord;
        // A version-level record is keyed by its version number; any other record is keyed by its
        // interview's name, or "?" when that interview has no entry.
        if (pRecord->IsVersionLevel()) {
            a.strKey = QStringLiteral("v%1").arg(pRecord->m_nVersion);
        } else {
            const CBlockEntry* pEntry = doc.GetIntEntry(pRecord->m_nInterview);
            a.strKey = pEntry ? pEntry->m_strName : QStringLiteral("?");
        }
        a.strNewValue = pRecord->m_strNewValue;
        a.strReason = pRecord->m_strReason;
        shot.audit.push_back(a);
    }
    return shot;
}

inline void ExpectSameInterviews(const WarehouseShot& before, const WarehouseShot& after)
{
    ASSERT_EQ(before.interviews.size(), after.interviews.size());
    for (std::size_t i = 0; i < before.interviews.size(); ++i)
        EXPECT_TRUE(before.interviews[i] == after.interviews[i]) << "interview " << i;
}

inline bool AddAudit(CWhDoc& doc, UINT nInterview, const QString& strReason)
{
    CAuditRecord record;
    // The time stamp 1700001000 + n differs for each interview, so records stay distinct across
    // interviews.
    record.SetBasicProps(AUDIT_MODIFIED, nInterview,
        static_cast<UINT>(doc.GetVersionID(static_cast<int>(nInterview))), 1700001000 + nInterview,
        QStringLiteral("tester"), doc.GetIntEntry(nInterview)->m_strName);
    record.SetVariableProps(QStringLiteral("Q?"), QStringLiteral("Q2"), QStringLiteral("1"),
        QStringLiteral("new %1").arg(nInterview), strReason);
    return doc.GetAuditTrail().AddRecord(&record);
}

// A warehouse at path: versions 0 and 1, nInterviews interviews alternating between
// them, an audit record for every interview, saved twice (so the file holds space a
// compaction gives back). Every interview in `deleted` is marked deleted.
inline void MakeWarehouse(const QString& path, UINT nInterviews, const std::vector<UINT>& deleted = {},
    DWORD dwKind = DATAKIND_LOCAL_WAREHOUSE, UINT nThreshold = 100)
{
    CWhDoc doc;
    doc.SetDataKind(dwKind);
    doc.SetIdentity(kIdentity);
    ASSERT_TRUE(doc.CreateDocument(path));
    doc.m_nThreshold = nThreshold;
    auto pDict0 = MakeVersion(1111, kVars);
    auto pDict1 = MakeVersion(2222, kVars + 1);
    for (UINT k = 0; k < nInterviews; ++k) {
        ASSERT_TRUE(WriteOne(doc, k % 2 ? *pDict1 : *pDict0, k));
        // The first save happens midway through the writes, for example after the third of four
        // interviews, so the second save leaves space in the file that a compaction can give back.
        if (k == nInterviews / 2) {
            ASSERT_TRUE(doc.OnSaveDocument(path));
        }
    }
    for (UINT k = 0; k < nInterviews; ++k)
        ASSERT_TRUE(AddAudit(doc, k, QStringLiteral("reason %1").arg(k)));
    for (UINT k : deleted)
        ASSERT_TRUE(doc.DeleteInterview(k, true));
    // Version 1 becomes the standard only when at least one interview was written with it.
    doc.SetStandard(nInterviews > 1 ? 1 : 0);
    doc.SetModifiedFlag();
    ASSERT_TRUE(doc.OnSaveDocument(path));
}

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An unreadable file gives empty bytes, which compare unequal to any saved file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes through to a file, and at write number s_nKillAt (counted over every such
// file of the process) writes half its bytes and stops the process.
class KillFile : public platform::File
{
public:
    explicit KillFile(std::unique_ptr<platform::File> pInner)
        : m_pInner(std::move(pInner))
    {
    }
    // These counters are static, shared by every KillFile in the process. s_nKillAt starts at -1,
    // which the counter never reaches, so there is no kill until it is set.
    static inline int s_nWrites = 0;
    static inline int s_nKillAt = -1;

    std::int64_t Read(void* buf, std::int64_t count) override { return m_pInner->Read(buf, count); }
    bool Write(const void* buf, std::int64_t count) override
    {
        // For example, with s_nKillAt at 5 the fifth write stores count / 2 bytes and the process
        // dies at once, leaving a torn write on disk.
        if (++s_nWrites == s_nKillAt) {
            m_pInner->Write(buf, count / 2);
            ::raise(SIGKILL);
        }
        return m_pInner->Write(buf, count);
    }
    bool Seek(std::int64_t pos) override { return m_pInner->Seek(pos); }
    std::int64_t Position() const override { return m_pInner->Position(); }
    std::int64_t Length() const override { return m_pInner->Length(); }
    bool SetLength(std::int64_t length) override { return m_pInner->SetLength(length); }
    bool Flush() override { return m_pInner->Flush(); }
    QString Path() const override { return m_pInner->Path(); }

private:
    std::unique_ptr<platform::File> m_pInner;
};

inline std::unique_ptr<platform::File> OpenKillFile(const QString& path)
{
    // Opened read-write with exclusive sharing; a file that fails to open gives null instead of a
    // wrapper.
    auto pInner = platform::DiskFile::Open(
        path, platform::DiskFile::Mode::ReadWrite, platform::DiskFile::Share::Exclusive);
    if (!pInner)
        return nullptr;
    return std::make_unique<KillFile>(std::move(pInner));
}

// Runs `work` in a child process that is killed at its write number nKillAt (every
// write of the document's file and of the temporary files counts). True when the
// child was killed, false when it finished first.
template <typename Work> bool RunKilledAt(int nKillAt, Work work)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The counters are reset in the child only, so each run counts its writes from one and the
        // parent's counters are untouched.
        KillFile::s_nWrites = 0;
        KillFile::s_nKillAt = nKillAt;
        // Temporary files the save opens also go through KillFile, so their writes count toward
        // the kill.
        SetWhTempOpener([](const QString& path) { return OpenKillFile(path); });
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only when SIGKILL ended the child. A normal finish or any exit code from work gives
    // false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace whsavetest
