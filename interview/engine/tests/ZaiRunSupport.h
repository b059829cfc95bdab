// Shared by the loop, navigation and whole-interview tests: an interview opened over a built control file
// with a scripted screen, host, prompt and clock, and small hand-made conditions.
#pragma once

#include "common/Expr.h"
#include "interview/engine/tests/ZaiTestSupport.h"
#include "platform/Prompt.h"

#include <QTemporaryDir>

#include <memory>

namespace zaitest {

// A condition token list from the encoding: relation, variable, small constant.
inline CExpr VarRelation(WORD wRel, const QString& strVar, UINT nVar, WORD wValue)
{
    CExpr expr;
    expr.m_strText = strVar + QStringLiteral(" ? ") + QString::number(wValue);
    expr.m_VarNames.append(strVar);
    expr.m_ElemNums.append(nVar);
    expr.m_Tokens = { MakeToken(TT_RELOP, wRel), MakeToken(TT_VAR, 0), MakeToken(TT_CONST, wValue) };
    return expr;
}
inline CExpr VarEquals(const QString& strVar, UINT nVar, WORD wValue)
{
    return VarRelation(REL_EQ, strVar, nVar, wValue);
}
// "1 / 0": a numeric expression whose evaluation divides by zero.
inline CExpr DivideByZero()
{
    CExpr expr;
    expr.m_strText = QStringLiteral("1 / 0");
    expr.m_Tokens = { MakeToken(TT_NUMOP, NOP_DIV), MakeToken(TT_CONST, 1), MakeToken(TT_CONST, 0) };
    return expr;
}
// A condition that is always true: "1 = 1".
inline CExpr AlwaysTrue()
{
    CExpr expr;
    expr.m_strText = QStringLiteral("1 = 1");
    expr.m_Tokens = { MakeToken(TT_RELOP, REL_EQ), MakeToken(TT_CONST, 1), MakeToken(TT_CONST, 1) };
    return expr;
}

// One interview over a control file in a private folder.
class InterviewRun
{
    // First: the folder outlives the interview that writes into it.
    QTemporaryDir m_dir;

public:
    InterviewRun()
        : m_scoped(&prompt)
    {
    }
    ~InterviewRun() { pZai.reset(); }

    // Writes the control file, opens the interview and makes its screen.
    bool Open(ControlBuilder& builder, bool bResume = false)
    {
        m_strControl = builder.Write(m_dir.path());
        m_strData = m_dir.filePath(QStringLiteral("DATA"));
        return OpenAgain(bResume);
    }
    // Opens a new interview object over the control file already written.
    bool OpenAgain(bool bResume = false)
    {
        pZai.reset();
        host.pNextScreen = std::make_unique<ScriptedScreen>();
        host.pScreen = host.pNextScreen.get();
        pZai = std::make_unique<CZaiInt>(&host, clock.Make());
        if (!pZai->OpenInterview(m_strControl, QStringLiteral(".MUR"), m_strData, bResume))
            return false;
        return pZai->CreateScreen();
    }
    void Run() { pZai->ProcessItems(); }

    ScriptedScreen& Screen() { return *host.pScreen; }
    CZaiInt& Zai() { return *pZai; }
    CVekValue* Value(int nVar) { return pZai->GetIntData().GetVarData(static_cast<UINT>(nVar)); }
    QString Folder() const { return m_dir.path(); }
    QString ControlBase() const { return m_strControl; }
    QString DataBase() const { return m_strData; }
    // The fatal-error texts shown so far.
    QStringList Texts() const { return prompt.Texts(); }

    platform::ScriptedPrompt prompt;

private:
    platform::ScopedPrompt m_scoped;
    QString m_strControl;
    QString m_strData;

public:
    ScriptedHost host;
    ManualClock clock;
    std::unique_ptr<CZaiInt> pZai;
};

} // namespace zaitest
