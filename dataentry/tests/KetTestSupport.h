// Shared by the entry-engine tests: a control file built through the writer calls, a small data dictionary
// and interview, and a form that records what the controller asks of it.
#pragma once

#include "common/Block.h"
#include "common/Expr.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "common/ZecDoc.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"
#include "dataentry/PelDoc.h"
#include "platform/File.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kettest {

// Variables of the test version.
enum : UINT {
    kQ1 = 0, // codes 1 Yes, 2 No (designated), 7 not applicable, 8 don't know, 9 refused; range 1..2
    kF1, // F1..F6: numbers 0..99, no specials
    kF2,
    kF3,
    kF4,
    kF5,
    kF6,
    kAge, // 1..100
    kName, // text
    kRank, // ranking group of 2 or 3 items
    kRank1,
    kRank2,
    kRank3,
    kCalc, // text, set by automatic values
    kId, // the site identifier, 1..999
    kVarCount
};

// One row of a control file.
struct Row
{
    UINT nKind;
    std::shared_ptr<CBlockItems> pItems;
};

inline Row Data(
    int nVar, std::array<UINT, ZEC_NEXT_COUNT> next = { 1, 1, 1, 1, 1 }, const char* question = "")
{
    auto p = std::make_shared<CZecDataItems>();
    p->m_nVarIndex = nVar;
    p->m_nNext = next;
    p->m_strQuestion = QString::fromUtf8(question);
    p->m_wFlags = ZEC_FLAG_SPECIALS | ZEC_FLAG_CHECKS_AFTER;
    return { ZEC_KIND_DATA, p };
}

inline Row Skip(int nTarget, const CExpr& cond, int nJumpUnknown = 0, int nOverwrite = 0, int nKind = 0)
{
    auto p = std::make_shared<CZecSkipItems>();
    p->m_nTarget = nTarget;
    p->m_Expr = cond;
    p->m_nJumpUnknown = nJumpUnknown;
    p->m_nOverwrite = nOverwrite;
    p->m_nSkipKind = nKind;
    return { ZEC_KIND_SKIP, p };
}

inline Row Edit(int nTarget, const CExpr& cond, const char* message, int nFireUnknown = 0, int nToEnd = 0,
    int nToCurrent = 0)
{
    auto p = std::make_shared<CZecEditItems>();
    p->m_nTarget = nTarget;
    p->m_Expr = cond;
    p->m_strMessage = QString::fromUtf8(message);
    p->m_nFireUnknown = nFireUnknown;
    p->m_bCorrectToEnd = nToEnd;
    p->m_bCorrectToCurrent = nToCurrent;
    return { ZEC_KIND_EDIT, p };
}

inline Row Auto(int nVar, int nKind, const char* text = "")
{
    auto p = std::make_shared<CZecAutoItems>();
    p->m_nVarIndex = nVar;
    p->m_nKind = nKind;
    p->m_strText = QString::fromUtf8(text);
    return { ZEC_KIND_AUTO, p };
}

// The compiled condition "<name>=<n>" (n below 0x8000): =, the variable, the
// number, end; the variable's dictionary index in the element numbers.
inline CExpr Equals(const char* name, UINT nVar, WORD n)
{
    CExpr e;
    e.m_strText = QString::fromUtf8(name) + QLatin1Char('=') + QString::number(n);
    e.m_Tokens = { 0x10002020, 0x02000000, 0x01000000u | n, 0x80000000 };
    e.m_VarNames = { QString::fromUtf8(name) };
    e.m_ElemNums = { nVar };
    return e;
}

// The entry form: one field per data record, in row order.
class FakeForm : public CKetForm
{
public:
    int AddQuestion(UINT nRecord, const CZecDataItems& items) override
    {
        records.push_back(nRecord);
        questions.push_back(items.m_strQuestion);
        return static_cast<int>(records.size()) - 1;
    }
    void RefreshQuestion(int nFirstField) override { refreshed.push_back(nFirstField); }
    int GetFieldCount() const override { return static_cast<int>(records.size()); }

    std::vector<UINT> records;
    std::vector<QString> questions;
    std::vector<int> refreshed;
};

// The entry program's form as its engine sees it: one field per keyed part of a
// question, the last part's field running the checks that choose where the form
// goes on.
class PartsForm : public CKetForm
{
public:
    struct Field
    {
        int nVar = -1;
        bool bLast = true;
    };
    explicit PartsForm(CKetInt& ket)
        : m_ket(ket)
    {
    }
    int AddQuestion(UINT, const CZecDataItems& items) override
    {
        const int nFirst = GetFieldCount();
        const CVekVar* pVar
            = items.m_nVarIndex >= 0 ? m_ket.GetVarInfo(static_cast<UINT>(items.m_nVarIndex)) : nullptr;
        const UINT nKind = items.m_nFieldKind;
        if ((nKind == 2 || nKind == 5 || nKind == 6) && !items.m_SubFields.empty()) {
            for (std::size_t i = 0; i < items.m_SubFields.size(); ++i) {
                // A part is numbered among its variable's parts.
                const ZecSubField& sub = items.m_SubFields[i];
                const bool bPart = pVar && sub.nPart < pVar->m_Parts.size();
                EXPECT_TRUE(bPart) << "part " << sub.nPart << " of record variable " << items.m_nVarIndex;
                Field f;
                f.nVar = bPart ? static_cast<int>(pVar->m_Parts[sub.nPart]) : items.m_nVarIndex;
                f.bLast = i + 1 == items.m_SubFields.size();
                fields.push_back(f);
            }
        } else {
            fields.push_back({ items.m_nVarIndex, true });
        }
        return nFirst;
    }
    void RefreshQuestion(int) override { }
    int GetFieldCount() const override { return static_cast<int>(fields.size()); }

    std::vector<Field> fields;

private:
    CKetInt& m_ket;
};

// Keys the form from the start as an operator does, each field with textOf its
// variable, and checks that entry reached the end: the variables keyed, in order.
// A refused field ends the keying as a failure.
inline QStringList KeyForm(
    CKetInt& ket, const PartsForm& form, const std::function<QString(const CVekVar&)>& textOf)
{
    QStringList keyed;
    int nField = ket.RunChecksFrom(0);
    for (int n = 0; n < 100 && nField >= 0 && nField < form.GetFieldCount(); ++n) {
        const PartsForm::Field f = form.fields[static_cast<std::size_t>(nField)];
        CVekVar* pVar = f.nVar >= 0 ? ket.GetVarInfo(static_cast<UINT>(f.nVar)) : nullptr;
        if (!pVar) {
            ADD_FAILURE() << "no variable at field " << nField;
            return keyed;
        }
        keyed.append(pVar->m_strName);
        const QString strText = textOf(*pVar);
        if (ket.SetValue(pVar, strText, false, f.bLast) != KETSET_STORED) {
            ADD_FAILURE() << pVar->m_strName.toStdString() << " = " << strText.toStdString() << " refused";
            return keyed;
        }
        nField = f.bLast ? ket.RunChecks() : nField + 1;
    }
    EXPECT_EQ(nField, form.GetFieldCount()) << "keyed: " << keyed.join(u',').toStdString();
    return keyed;
}

// Defines the test version's variables in a dictionary.
inline void DefineVariables(CVekVersDict& dict)
{
    auto numeric = [&](UINT n, const char* name, const char* text2, LONG lMin, LONG lMax) {
        CVekVar* p = dict.GetVarInfo(n);
        p->m_strName = QString::fromUtf8(name);
        p->m_strText2 = QString::fromUtf8(text2);
        p->m_iType |= VARTYPE_NUMERIC;
        p->m_dwFlags |= VARFLAG_NUMERIC;
        p->m_lMin = lMin;
        p->m_lMax = lMax;
        return p;
    };
    CVekVar* p = numeric(kQ1, "Q1", "1", 1, 2);
    p->m_Codes = { 1, 2, 7, 8, 9 };
    p->m_Labels = { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Not applicable"),
        QStringLiteral("Don't know"), QStringLiteral("Refused") };
    p->m_indexZero = 1;
    p->m_indexNA = 2;
    p->m_indexDK = 3;
    p->m_indexRef = 4;
    p->m_iCodeNA = 7;
    p->m_iCodeDK = 8;
    p->m_iCodeRef = 9;
    p->m_lMinNA = p->m_lMaxNA = 7;
    p->m_lMinDK = p->m_lMaxDK = 8;
    p->m_lMinRef = p->m_lMaxRef = 9;
    p->m_lSkip1 = 97;
    p->m_lSkip2 = 96;
    const char* names[] = { "F1", "F2", "F3", "F4", "F5", "F6" };
    for (UINT i = 0; i < 6; ++i)
        numeric(kF1 + i, names[i], names[i], 0, 99);
    numeric(kAge, "AGE", "2", 1, 100);
    p = dict.GetVarInfo(kName);
    p->m_strName = QStringLiteral("NAME");
    p->m_strText2 = QStringLiteral("3");
    p->m_dwFlags = VARFLAG_TEXT;
    p = numeric(kRank, "RANK", "4", 2, 3);
    p->m_iType = VARTYPE_RANKING;
    p->m_Parts = { kRank1, kRank2, kRank3 };
    for (UINT n : { kRank1, kRank2, kRank3 }) {
        numeric(n, "R", "4", 0, 5);
        dict.GetVarInfo(n)->m_iCombo = static_cast<int>(kRank);
    }
    p = dict.GetVarInfo(kCalc);
    p->m_strName = QStringLiteral("CALC");
    p->m_strText2 = QStringLiteral("5");
    p->m_dwFlags = VARFLAG_TEXT;
    numeric(kId, "ID", "6", 1, 999);
    dict.m_iSiteID = static_cast<int>(kId);
}

// Writes a control file in the designer's order: create, global record,
// dictionary slots, rows, variables, save. The dictionary holds the test version.
inline bool WriteControlFile(const QString& path, const std::vector<Row>& rows, const CZecGlobalItems& global)
{
    CZecDoc doc;
    if (!doc.CreateNewDocument(path,
            { QStringLiteral("Paper.VEK"), QDateTime::fromSecsSinceEpoch(1700000000), 4096 }, 0x0409, 0)) {
        ADD_FAILURE() << "create";
        return false;
    }
    CBlock gb;
    CZecGlobalItems g = global;
    if (g.m_FontTable.GetSize() == 0) {
        CRichFontInfo font;
        font.SetName(QStringLiteral("Arial"));
        font.m_lSize = 20;
        g.m_FontTable.Add(font);
    }
    if (!g.PackData(&gb) || !doc.PutAuxValues(ZEC_AUX_GLOBAL, &gb)) {
        ADD_FAILURE() << "global";
        return false;
    }
    doc.InitMgmtDict(0);
    for (UINT i = 0; i < kVarCount; ++i)
        if (!doc.GetDict().AddVar())
            return false;
    DefineVariables(doc.GetDict());
    for (const Row& row : rows) {
        CBlock block;
        if (!row.pItems->PackData(&block) || !doc.PutNextRecord(row.nKind, &block)) {
            ADD_FAILURE() << "row";
            return false;
        }
    }
    return doc.WriteDict() && doc.SaveDocument();
}

// Points the control file's address of variable nVar at dwTo: the DWORD field
// (tag 0xB206, four bytes) that holds it in the trailer's variable directory.
inline bool RedirectVariable(const QString& path, UINT nVar, DWORD dwTo)
{
    DWORD dwFrom = 0;
    {
        CZecDoc doc;
        if (!doc.OnOpenDocument(path) || nVar >= doc.GetDict().GetVarCount())
            return false;
        dwFrom = doc.GetDict().GetOffset(nVar);
    }
    const auto le32 = [](DWORD dw) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>((dw >> (8 * i)) & 0xFF);
        return b;
    };
    QByteArray bytes = vektest::ReadFile(path);
    const qsizetype at = bytes.lastIndexOf(vektest::Hex("06 B2 04 00") + le32(dwFrom));
    if (dwFrom == 0 || at < 0)
        return false;
    bytes.replace(at + 4, 4, le32(dwTo));
    return vektest::WriteFile(path, bytes);
}

// Spoils variable nVar's block in a data file, leaving its lead and the end blocks
// whole: the file opens, but that variable's record does not read (its first
// field's lead is inverted).
inline bool DamageDataVariable(const QString& path, UINT nVar)
{
    DWORD dwAt = 0;
    {
        CPelDoc doc;
        if (!doc.OpenDataFile(path, PELMODE_BROWSE, nullptr) || !doc.GetDictInUse()
            || nVar >= doc.GetDictInUse()->GetVarCount())
            return false;
        dwAt = doc.GetDictInUse()->GetOffset(nVar);
    }
    QByteArray bytes = vektest::ReadFile(path);
    if (dwAt == 0 || dwAt + 12 > static_cast<DWORD>(bytes.size()))
        return false;
    for (DWORD i = dwAt + 8; i < dwAt + 12; ++i)
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(bytes[static_cast<qsizetype>(i)] ^ 0xFF);
    return vektest::WriteFile(path, bytes);
}

inline CZecGlobalItems DefaultGlobal()
{
    CZecGlobalItems g;
    g.m_bMissingInNonIds = 1;
    return g;
}

// A controller over a control file of the given rows, keying into an interview
// held in memory (its dictionary defined the same way).
class KetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBlock::SetEncryption(nullptr);
        ASSERT_TRUE(m_dir.isValid());
        for (UINT i = 0; i < kVarCount; ++i)
            ASSERT_NE(m_dict.AddVar(), nullptr);
        DefineVariables(m_dict);
        m_dict.BeginInterview(1, &m_data, &m_file);
        m_data.SetModified(false);
    }

    // Opens a controller on rows; mode and global items as given.
    void Open(const std::vector<Row>& rows, int nMode = KETMODE_ENTER,
        const CZecGlobalItems& global = DefaultGlobal())
    {
        const QString path = m_dir.filePath(QStringLiteral("Paper.KET"));
        QFile::remove(path);
        ASSERT_TRUE(WriteControlFile(path, rows, global));
        m_form = FakeForm();
        m_ket = std::make_unique<CKetInt>();
        ASSERT_TRUE(m_ket->OpenControlFile(path));
        m_ket->SetData(&m_dict, &m_data, DataPath());
        m_ket->SetMode(nMode);
        m_ket->SetBeep([this] { ++m_nBeeps; });
        ASSERT_TRUE(m_ket->BuildForm(&m_form));
    }

    QString DataPath() const { return m_dir.filePath(QStringLiteral("Paper.PEL")); }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("Paper.log")); }
    QByteArray LogBytes() const
    {
        QFile f(LogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The log's lines after the byte-order mark.
    QString LogText() const
    {
        const QByteArray bytes = LogBytes();
        if (bytes.size() < 2)
            return QString();
        return QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    }

    CVekVar* Var(UINT n) { return m_dict.GetVarInfo(n); }
    QString De(UINT n) { return Var(n)->GetDeString(); }
    // Stores a first keying directly, as the first keyer's session left it.
    void First(UINT n, const char* text)
    {
        const QString str = QString::fromUtf8(text);
        if (str == QLatin1String(".D"))
            Var(n)->SetDK();
        else if (str == QLatin1String("."))
            Var(n)->SetMissing();
        else if (str == QLatin1String(".S"))
            Var(n)->SkipVar(false);
        else
            ASSERT_EQ(Var(n)->ValidateForDE(str, false, true), VALSTATUS_OK) << text;
        m_data.SetModified(false);
    }

    QTemporaryDir m_dir;
    platform::MemFile m_file;
    CVekVersDict m_dict;
    CVekIntData m_data;
    FakeForm m_form;
    std::unique_ptr<CKetInt> m_ket;
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    int m_nBeeps = 0;
};

} // namespace kettest
