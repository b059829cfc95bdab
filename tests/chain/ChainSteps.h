// Steps the whole-chain tests share: a specification validated and built, a number answered with decimals, an interview data file added to a new
// local warehouse, an SPSS system file read back by pspp and a Python reader's JSON.
#pragma once

#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "designer/build/BuildAI.h"
#include "designer/build/ErrorList.h"
#include "designer/build/Validator.h"
#include "designer/build/tests/BuildTestSupport.h"
#include "testsupport/TestSupport.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhHooks.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace chain {

// What every whole-chain test holds: scripted prompts, a warehouse frame that shows nothing, the
// specification file it makes, the build's host and a folder for what it writes.
class ChainTest : public ::testing::Test
{
protected:
    explicit ChainTest(const QString& strSpec)
        : spec(strSpec)
    {
    }
    void SetUp() override { ASSERT_TRUE(m_out.isValid()); }
    QString Out(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }

    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped { &prompt };
    CNullWhFrame frame;
    ScopedWhFrame useFrame { &frame };
    buildtest::SpecFile spec;
    buildtest::TestBuildHost host;
    QTemporaryDir m_out;
};

// A number keyed with decimals, kept scaled as the keypad keeps it: lScaled over lDivisor.
inline zaitest::Step AnswerScaled(LONG lScaled, LONG lDivisor, const QString& strDisp)
{
    return [=](const zaitest::Shown&, CVekValue* pValue) {
        if (pValue) {
            pValue->m_lData = lScaled;
            pValue->SetRange(lScaled, lScaled, lDivisor);
            pValue->m_strDisp = strDisp;
            pValue->m_wFlags = static_cast<WORD>((pValue->m_wFlags & VAL_KEPT) | VAL_SET);
        }
        return ZAI_NEXT;
    };
}

// A date, a time or a span answered on its spin rows: each part's number in the part's own variable, then
// the parts combined into the question's value, as the question screen stores them.
inline zaitest::Step AnswerParts(CVekVersDict& dict, std::vector<LONG> parts)
{
    return [&dict, parts](const zaitest::Shown& shown, CVekValue*) {
        CVekVar* pVar = shown.nVar >= 0 ? dict.GetVarInfo(static_cast<UINT>(shown.nVar)) : nullptr;
        EXPECT_NE(pVar, nullptr);
        if (!pVar)
            return ZAI_NEXT;
        EXPECT_EQ(static_cast<size_t>(pVar->GetPartCount()), parts.size()) << pVar->m_strName.toStdString();
        for (int i = 0; i < pVar->GetPartCount() && static_cast<size_t>(i) < parts.size(); ++i)
            if (CVekVar* pPart = pVar->GetPart(i))
                pPart->SetValue(
                    parts[static_cast<size_t>(i)], QString::number(parts[static_cast<size_t>(i)]));
        EXPECT_TRUE(pVar->CombineParts(true)) << pVar->m_strName.toStdString();
        return ZAI_NEXT;
    };
}

// Validates the opened specification for personal interviews, each message a failure, and builds it into
// the interview control file strMur.
inline void ValidateAndBuildMur(CVekDoc& doc, buildtest::TestBuildHost& host, const QString& strMur)
{
    CVekValidator validator(doc);
    if (!validator.Validate(doc.GetLCID(), BUILD_MODE_CAPI, false)) {
        const CErrorList& list = validator.GetErrorList();
        for (int i = 0; i < list.GetCount(); ++i)
            ADD_FAILURE() << list.Message(i).toStdString();
    }
    host.strAnswerPath = strMur;
    CBuildAI build(doc, host);
    ASSERT_TRUE(build.BuildAI(BUILD_MODE_CAPI, 5, QStringLiteral("MUR")))
        << (host.errors.empty() ? std::string() : host.errors[0].second.toStdString());
}

// Runs a Python snippet over path with Debian's interpreter and returns the JSON it printed.
inline QJsonObject PythonJson(const QString& strScript, const QString& path)
{
    const QByteArray out
        = vektest::RunTool(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), strScript, path });
    const QJsonObject got = QJsonDocument::fromJson(out).object();
    EXPECT_FALSE(got.isEmpty()) << out.toStdString();
    return got;
}

// Adds the interviews of the data file strArn to a new local warehouse at strWh: how many were
// added, or -1 when the warehouse cannot be made or the file not added.
inline int ArnIntoNewWarehouse(const QString& strArn, const QString& strWh)
{
    CWhDoc warehouse;
    warehouse.SetDataKind(DATAKIND_LOCAL_WAREHOUSE);
    if (!warehouse.CreateDocument(strWh))
        return -1;
    CWhDoc source;
    UINT nCount = 0;
    if (!source.AutoCopy(strArn, &warehouse, nCount))
        return -1;
    return static_cast<int>(nCount);
}

// pspp reads strSav (through the syntax file strSps), writes its values as CSV with the
// variables' names to strCsv and describes the variables strVars: what pspp printed.
inline QByteArray PsppReadBack(const QString& strSav, const QString& strCsv, const QString& strSps, const QString& strVars)
{
    if (!vektest::WriteFile(strSps,
            QStringLiteral("GET FILE='%1'.\n"
                           "SAVE TRANSLATE /OUTFILE='%2' /TYPE=CSV /FIELDNAMES /CELLS=VALUES /REPLACE.\n"
                           "DISPLAY DICTIONARY /VARIABLES=%3.\n")
                .arg(strSav, strCsv, strVars)
                .toUtf8()))
        return {};
    return vektest::RunTool(QStringLiteral("pspp"),
        { QStringLiteral("-b"), QStringLiteral("-O"), QStringLiteral("format=csv"), strSps });
}

} // namespace chain
