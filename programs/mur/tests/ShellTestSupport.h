// What the tests of the interview programs (mur, and elm on the same shell) share: the profile look-up, a
// prompt that answers like a willing interviewer, the screen's answer rows, and the sample's answers read
// back from its data file.
#pragma once

#include "common/IntDoc.h"
#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "interview/engine/ZaiInt.h"
#include "interview/engine/ZicDoc.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiMainFrame.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "programs/mur/MURApp.h"
#include "testsupport/TestSupport.h"
#include "tools/make_sample/SampleQuestionnaire.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace shelltest {

// The control file's bytes with the address of variable nVar in its trailer set to
// dwTo: the file opens, but that variable does not read.
inline QByteArray WithVariableRedirected(const QString& strControl, UINT nVar, DWORD dwTo)
{
    DWORD dwFrom = 0;
    {
        CZicDoc doc;
        if (!doc.OnOpenDocument(strControl, true) || nVar >= doc.GetDict().GetVarCount())
            return {};
        dwFrom = doc.GetDict().GetOffset(nVar);
    }
    QByteArray bytes = vektest::ReadFile(strControl);
    QByteArray from = vektest::Hex("06 B2 04 00") + QByteArray(4, '\0');
    platform::le::Put32(reinterpret_cast<BYTE*>(from.data()), 4, dwFrom);
    const qsizetype at = bytes.lastIndexOf(from);
    if (dwFrom == 0 || at < 0)
        return {};
    platform::le::Put32(reinterpret_cast<BYTE*>(bytes.data()), static_cast<std::size_t>(at + 4), dwTo);
    return bytes;
}

inline QString Setting(const char* key)
{
    return platform::Profile::GetString(QString::fromLatin1(MUR_FILE_SETTINGS), QString::fromLatin1(key));
}

// The frame's offers of another interview (23337 after a resumed one, else 23086).
inline constexpr char kContinueNew[] = "Do you want to continue with a new interview?";
inline constexpr char kContinueAnother[] = "Do you want to continue with another interview?";

// Answers Yes/OK to every question but the offer of another interview, and
// records what was asked.
class AnswerPrompt : public platform::Prompt
{
public:
    void Show(const QString& text, platform::Icon) override { texts.append(text); }
    platform::Button Ask(const QString& text, platform::Buttons buttons, platform::Icon) override
    {
        texts.append(text);
        if (text == QLatin1String(kContinueNew) || text == QLatin1String(kContinueAnother))
            return platform::Button::No;
        if (nextAnswer != platform::Button::None) {
            const platform::Button b = nextAnswer;
            nextAnswer = platform::Button::None;
            return b;
        }
        switch (buttons) {
        case platform::Buttons::Ok:
        case platform::Buttons::OkCancel:
            return platform::Button::Ok;
        case platform::Buttons::RetryCancel:
            return platform::Button::Cancel;
        default:
            return platform::Button::Yes;
        }
    }
    QStringList texts;
    platform::Button nextAnswer = platform::Button::None;
};

// The control of answer row n of a question screen.
inline QWidget* Element(CZaiElemDialog& s, int n)
{
    const std::size_t row = ZAI_FIXED_COUNT + static_cast<std::size_t>(n);
    return row < s.Elements().size() ? s.Elements()[row].pControl.data() : nullptr;
}

inline CVekVar* FindVar(CVekVersDict& dict, const char* name)
{
    for (UINT i = 0; i < dict.GetSize(); ++i) {
        CVekVar* pVar = dict.GetVarInfo(i);
        if (pVar && pVar->m_strName == QLatin1String(name))
            return pVar;
    }
    return nullptr;
}

// The last interview of a sample's data file, its values looked up by name in
// the questionnaire's own dictionary.
class SampleAnswers
{
public:
    void Open(const QString& strData, const QString& strControl)
    {
        m_reader.SetDataKind(DATAKIND_AUTOMATED);
        ASSERT_TRUE(m_reader.OnOpenDocument(strData));
        ASSERT_GE(m_reader.GetIntCount(), 1u);
        m_pData = m_reader.GetInterview(m_reader.GetIntCount() - 1);
        ASSERT_NE(m_pData, nullptr);
        ASSERT_TRUE(m_control.OnOpenDocument(strControl, true));
    }

    CVekValue* Value(const char* name)
    {
        CVekVar* pVar = m_pData ? FindVar(m_control.GetDict(), name) : nullptr;
        return pVar ? m_pData->GetVarData(pVar->GetIndex()) : nullptr;
    }

    // The answers both programs' whole-interview tests give: a woman who smokes
    // 5 to 10 a day, not pregnant, country 4, health 2, fruit "12122".
    void ExpectTheWholeInterview()
    {
        const std::vector<std::pair<const char*, LONG>> numbers
            = { { sample::kSex, 2 }, { sample::kSmoke, 1 }, { sample::kCigarettes, 2 },
                  { sample::kPregnant, 2 }, { sample::kCountry, 4 }, { sample::kHealth, 2 } };
        for (const auto& [name, expected] : numbers) {
            CVekValue* p = Value(name);
            ASSERT_NE(p, nullptr) << name;
            EXPECT_TRUE(p->IsValueSet()) << name;
            EXPECT_EQ(p->m_lData, expected) << name;
        }
        ASSERT_NE(Value(sample::kFruit), nullptr);
        EXPECT_EQ(Value(sample::kFruit)->m_strDisp, QStringLiteral("12122"));
    }

private:
    CIntDoc m_reader;
    CZicDoc m_control;
    CVekIntData* m_pData = nullptr;
};

// The clock of the program's interviews while a test runs: time moves only by
// the pauses between screens, and each pause first runs what the person does
// meanwhile, chosen by the item that comes after it.
class PauseClock
{
public:
    explicit PauseClock(CMURApp& app)
        : m_app(app)
    {
        ZaiClock clock;
        clock.tick = [this] { return m_now; };
        clock.waitUntil = [this](std::uint64_t until) {
            const CZaiInt* pInt = m_app.GetFrame() ? m_app.GetFrame()->GetInterview() : nullptr;
            const int nNext = pInt ? pInt->GetCurrentIndex() : -1;
            pausedBefore.push_back(nNext);
            if (auto it = during.find(nNext); it != during.end())
                it->second();
            m_now = std::max(m_now, until);
        };
        CZaiMainFrame::SetInterviewClock(clock);
    }
    ~PauseClock() { CZaiMainFrame::SetInterviewClock({}); }
    PauseClock(const PauseClock&) = delete;
    PauseClock& operator=(const PauseClock&) = delete;

    std::map<int, std::function<void()>> during; // by the item shown after the pause
    std::vector<int> pausedBefore; // the items a pause came before

private:
    CMURApp& m_app;
    std::uint64_t m_now = 1;
};

} // namespace shelltest
