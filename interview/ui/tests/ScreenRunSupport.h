// Shared by the screen tests: the real question screen driven by the interview engine, with a script of
// actions posted into each modal loop as a person would act once the item shows.
#pragma once

#include "interview/engine/tests/ZaiTestSupport.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiElemSizeDlg.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace screentest {

using Action = std::function<void(CZaiElemDialog&)>;

// Each time the engine runs the modal loop, the next action is posted into
// that loop. A loop whose script has run out ends the interview, so that a
// failing test stops instead of waiting for ever.
struct Script
{
    std::deque<Action> actions;
    std::vector<UINT> shown; // the item each modal loop ran for
    int nOverrun = 0;
    // Typed keys go to the focused control of the active window: make the
    // screen active before each action.
    bool bActivate = false;
};

template <class Base> class DrivenScreen : public Base, public Script
{
public:
    int RunModalLoop() override
    {
        shown.push_back(this->m_nIndex);
        PostNext();
        return Base::RunModalLoop();
    }

private:
    void PostNext()
    {
        if (actions.empty()) {
            ++nOverrun;
            QTimer::singleShot(0, this, [this] { this->EndItem(ZAI_STOP); });
            return;
        }
        Action action = std::move(actions.front());
        actions.pop_front();
        QTimer::singleShot(0, this, [this, action] {
            if (bActivate && !this->isActiveWindow()) {
                this->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(this));
            }
            action(*this);
            // An action that leaves the item open (a refused key or value, a
            // message) hands on to the next one in the same loop.
            if (!this->IsStopped())
                PostNext();
        });
    }
};

// Hands out the real screen: for personal interviews the fitting one, unless
// told to use the plain one.
class ScreenHost : public zaitest::ScriptedHost
{
public:
    std::unique_ptr<IZaiScreen> MakeScreen(int nMode) override
    {
        screenModes.push_back(nMode);
        if (nMode == 3 && bFittingScreen)
            return Make<CZaiElemSizeDlg>();
        return Make<CZaiElemDialog>();
    }
    bool bFittingScreen = true;
    bool bActivate = false;
    CZaiElemDialog* pReal = nullptr;
    Script* pScript = nullptr;

private:
    template <class T> std::unique_ptr<IZaiScreen> Make()
    {
        auto p = std::make_unique<DrivenScreen<T>>();
        p->resize(1024, 768);
        p->bActivate = bActivate;
        pReal = p.get();
        pScript = p.get();
        return p;
    }
};

// One interview over a built control file with the real screen.
class ScreenRun
{
    QTemporaryDir m_dir;

public:
    explicit ScreenRun(bool bFittingScreen = true, bool bActivate = false)
        : m_scoped(&prompt)
    {
        host.bFittingScreen = bFittingScreen;
        host.bActivate = bActivate;
    }
    ~ScreenRun() { pZai.reset(); }

    bool Open(zaitest::ControlBuilder& builder) { return Open(builder.Write(m_dir.path())); }
    // A control file written elsewhere: its path without the extension.
    bool Open(const QString& strControl)
    {
        pZai = std::make_unique<CZaiInt>(&host, clock.Make());
        if (!pZai->OpenInterview(
                strControl, QStringLiteral(".MUR"), m_dir.filePath(QStringLiteral("DATA")), false))
            return false;
        return pZai->CreateScreen();
    }
    void Script(std::initializer_list<Action> actions)
    {
        for (const Action& a : actions)
            host.pScript->actions.push_back(a);
    }
    void Run() { pZai->ProcessItems(); }
    CVekValue* Value(int nVar) { return pZai->GetIntData().GetVarData(static_cast<UINT>(nVar)); }
    CZaiElemDialog& Screen() { return *host.pReal; }
    std::vector<UINT> Shown() const { return host.pScript->shown; }
    int Overrun() const { return host.pScript->nOverrun; }

    platform::ScriptedPrompt prompt;

private:
    platform::ScopedPrompt m_scoped;

public:
    ScreenHost host;
    zaitest::ManualClock clock;
    std::unique_ptr<CZaiInt> pZai;
};

} // namespace screentest
