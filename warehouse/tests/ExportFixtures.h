// Helpers of the export tests: a warehouse on disk whose standard version holds typed variables and chosen
// values.
#pragma once

#include "common/DateItem.h"
#include "common/TimeItem.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhExport.h"
#include "warehouse/WhHooks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace exporttest {

// Variables of the test version.
enum : UINT {
    kSite = 0,
    kSubj = 1,
    kAge = 2, // whole number
    kIncome = 3, // two decimals
    kDob = 4, // date
    kStart = 5, // time
    kRemark = 6, // text
    kQ5 = 7, // numeric with special answers
    kHidden = 8, // left out of exports by the designer
    kVarCount = 9
};

struct VarDef
{
    const char* name;
    int iType;
    DWORD dwFlags;
    UINT nDecimals;
    const char* qnum;
    const char* label;
};

inline const VarDef kVars[kVarCount] = {
    { "SITE", 0, VARFLAG_TEXT, 0, "1", "Site" },
    { "SUBJ", 0, VARFLAG_TEXT, 0, "2", "Subject" },
    { "AGE", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, "3", "Age in years" },
    { "INCOME", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 2, "4", "Income" },
    { "DOB", VARTYPE_DATE, VARFLAG_NUMERIC, 0, "5", "Date of birth" },
    { "START", VARTYPE_TIME, VARFLAG_NUMERIC, 0, "6", "Start time" },
    { "REMARK", 0, VARFLAG_TEXT, 0, "7", "Any remark" },
    { "Q5", VARTYPE_NUMERIC, VARFLAG_NUMERIC, 0, "8", "Rating <1-5>" },
    { "HIDDEN", VARTYPE_NUMERIC, VARFLAG_NUMERIC | VARFLAG_EXPORT_EXCLUDED, 0, "9", "Hidden" },
};

inline std::unique_ptr<CVekVersDict> MakeDict(DWORD dwModTime, DWORD dwLCID = 0x0409)
{
    auto pDict = std::make_unique<CVekVersDict>();
    pDict->m_strTitle = QStringLiteral("Household Survey");
    pDict->m_Version.dwModTime = dwModTime;
    pDict->m_Version.dwSize = 4096;
    pDict->m_Version.dwLCID = dwLCID;
    pDict->m_Version.wMode = QMODE_CAPI;
    for (const VarDef& def : kVars) {
        CVekVar* pVar = pDict->AddVar();
        if (!pVar)
            return nullptr;
        pVar->m_strName = QString::fromLatin1(def.name);
        pVar->m_iType = def.iType;
        pVar->m_dwFlags = def.dwFlags;
        pVar->m_nDecimals = def.nDecimals;
        pVar->m_strText2 = QString::fromLatin1(def.qnum);
        pVar->m_strText11 = QString::fromLatin1(def.label);
        pVar->m_nParseSetting = 12;
    }
    pDict->GetVarInfo(kRemark)->m_nParseSetting = 20;
    CVekVar* pQ5 = pDict->GetVarInfo(kQ5);
    pQ5->m_nAutoKind = 3;
    pQ5->m_Codes = { 1, 2, 3, 8 };
    pQ5->m_Labels = { QStringLiteral("Poor"), QStringLiteral("Fair"), QStringLiteral("Good <ok>"),
        QStringLiteral("Refused") };
    pQ5->m_indexRef = 3;
    pDict->m_iSiteID = kSite;
    pDict->m_iSubjectID = kSubj;
    return pDict;
}

// An interview of the dictionary, bound to it, whose values all start unset: what
// a writer reads value by value. The dictionary lets go of it when this goes.
class BlankInterview
{
public:
    explicit BlankInterview(CVekVersDict& dict)
        : m_dict(dict)
    {
        dict.BeginInterview(1, &data, &m_file);
        for (UINT v = 0; v < dict.GetVarCount(); ++v)
            data.GetVarData(v)->Initialize();
    }
    ~BlankInterview() { m_dict.SetValues(nullptr); }
    BlankInterview(const BlankInterview&) = delete;
    BlankInterview& operator=(const BlankInterview&) = delete;

private:
    CVekVersDict& m_dict;
    platform::MemFile m_file;

public:
    CVekIntData data;
};

// Stores a value exactly as given.
inline void Put(CVekIntData& data, UINT n, WORD wFlags, LONG lMin, LONG lMax, LONG lDiv, LONG lData,
    const QString& strDisp, const QString& strNotes = {})
{
    CVekValue* p = data.GetVarData(n);
    ASSERT_NE(p, nullptr);
    p->m_wFlags = wFlags;
    p->m_range = { lMin, lMax, lDiv };
    p->m_lData = lData;
    p->m_strDisp = strDisp;
    p->m_strNotes = strNotes;
}

inline void PutNumber(CVekIntData& data, UINT n, LONG l, LONG lDiv = 1)
{
    Put(data, n, VAL_SET, l, l, lDiv, l, QString::number(l));
}

inline void PutText(CVekIntData& data, UINT n, const QString& str, const QString& strNotes = {})
{
    Put(data, n, VAL_SET, 0, 0, 1, 0, str, strNotes);
}

inline LONG DateOf(int y, int m, int d)
{
    CDateItem date;
    date.SetDate(y, m, d);
    return date.GetDate();
}

inline LONG TimeOf(int h, int m, int s)
{
    CTimeItem time;
    time.SetTime(h, m, s);
    return time.GetTime();
}

// The first interview of the typed exports' fixtures: every kind of value, the
// remark as given, Q5 refused.
inline void PutFirstTyped(CVekIntData& data, const QString& strRemark)
{
    PutText(data, kSite, QStringLiteral("S1"));
    PutText(data, kSubj, QStringLiteral("A1"));
    PutNumber(data, kAge, 42);
    Put(data, kIncome, VAL_SET, 123456, 123456, 100, 123456, QStringLiteral("1234.56"));
    const LONG lDate = DateOf(2024, 3, 7);
    Put(data, kDob, VAL_SET, lDate, lDate, 1, lDate, QStringLiteral("3/7/2024"));
    const LONG lTime = TimeOf(13, 5, 0);
    Put(data, kStart, VAL_SET, lTime, lTime, 1, lTime, QStringLiteral("1:05:00 PM"));
    PutText(data, kRemark, strRemark);
    Put(data, kQ5, VAL_SET | VAL_REF, 8, 8, 1, 8, QStringLiteral(".R"));
    PutNumber(data, kHidden, 4);
}

// Appends one interview of the dictionary; fill sets its values (all start unset).
inline bool WriteInt(
    CWhDoc& doc, CVekVersDict& dict, DWORD dwStart, const std::function<void(CVekIntData&)>& fill)
{
    CVekIntData data;
    dict.BeginInterview(dwStart, &data, doc.GetFile());
    doc.SetCurrent(&dict, &data);
    if (!doc.WriteIntHeader())
        return false;
    for (UINT v = 0; v < dict.GetVarCount(); ++v)
        data.GetVarData(v)->Initialize();
    fill(data);
    dict.EndInterview(dwStart + 100, 2, static_cast<int>(dict.GetVarCount()));
    const bool ok = doc.WriteInterview();
    doc.SetCurrent(nullptr, nullptr);
    dict.SetValues(nullptr);
    return ok;
}

// A warehouse needs an interview to hold its version.
inline void OneInterview(CWhDoc& doc, CVekVersDict& std, CVekVersDict&)
{
    ASSERT_TRUE(WriteInt(doc, std, 1700000000, [](CVekIntData& data) {
        PutText(data, kSite, QStringLiteral("S1"));
        PutText(data, kSubj, QStringLiteral("A1"));
    }));
}

// A test with a warehouse file in a folder of its own, opened as m_doc once Build has run.
class WarehouseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("STUDY.HUX"));
    }

    // Creates the warehouse: the standard version 0 and version 1; write adds interviews.
    void Build(const std::function<void(CWhDoc&, CVekVersDict&, CVekVersDict&)>& write, DWORD dwLCID = 0x0409)
    {
        {
            CWhDoc doc;
            doc.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
            doc.SetIdentity(QStringLiteral("Household Survey"));
            ASSERT_TRUE(doc.CreateDocument(m_path));
            auto pStd = MakeDict(1111, dwLCID);
            auto pOther = MakeDict(2222, dwLCID);
            write(doc, *pStd, *pOther);
            doc.SetStandard(0);
            doc.SetModifiedFlag();
            ASSERT_TRUE(doc.OnSaveDocument(m_path));
        }
        ASSERT_TRUE(m_doc.OnOpenDocument(m_path)) << m_prompt.Texts().join('|').toStdString();
        ASSERT_NE(m_doc.GetStdVersion(), nullptr);
        ASSERT_EQ(m_doc.GetStandard(), 0);
    }

    QString Out(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    QString m_path;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scopedPrompt { &m_prompt };
    CNullWhFrame m_frame;
    ScopedWhFrame m_scopedFrame { &m_frame };
    CWhDoc m_doc;
};

// How an export reads the warehouse: on so many threads, in runs of so many
// interviews, keeping so many bytes of cases in memory.
struct KeptReading
{
    UINT nThreads;
    UINT nChunk;
    qsizetype nKept;
};

inline std::string Describe(const KeptReading& reading)
{
    return std::to_string(reading.nThreads) + " threads, runs of " + std::to_string(reading.nChunk) + ", "
        + std::to_string(reading.nKept) + " bytes kept in memory";
}

inline void ReadAs(CWhExport& exporter, const KeptReading& reading)
{
    exporter.SetReading(reading.nThreads, reading.nChunk);
    exporter.SetKeptCases(reading.nKept);
}

} // namespace exporttest
