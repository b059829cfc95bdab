// Tests of the answer language's input method: which IBus engine and mode, or which keyboard group, a mode
// and a language ask the desktop for, and that a desktop without either is left alone.
#include "platform/ui/InputMethod.h"
#include "platform/ui/KeyboardLayout.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>
#include <string>

namespace {

using platform::im::FakeDesktop;
using platform::im::Mode;

struct ModeCase
{
    const char* name;
    DWORD lcid;
    Mode mode;
    bool bIbus;
    QStringList engines; // installed IBus engines
    QStringList layouts; // configured keyboard groups
    QStringList calls; // what the desktop is asked, in order
    bool bResult;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

const QStringList kJapanese = { QStringLiteral("anthy"), QStringLiteral("mozc-jp") };
const QStringList kMozc = { QStringLiteral("mozc-jp") };

class ModeTable : public testing::TestWithParam<ModeCase>
{
};

TEST_P(ModeTable, AsksTheDesktopForTheEngineModeOrGroup)
{
    const ModeCase& c = GetParam();
    FakeDesktop desktop;
    if (c.bIbus)
        desktop.SetIbus(c.engines);
    desktop.SetLayouts(c.layouts);
    platform::im::ScopedDesktop scoped(&desktop);
    EXPECT_EQ(platform::im::SetMode(c.lcid, c.mode), c.bResult);
    EXPECT_EQ(desktop.Calls().join(QStringLiteral("; ")).toStdString(),
        c.calls.join(QStringLiteral("; ")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(InputMethod, ModeTable,
    testing::Values(
        // IBus: the language's engine, then the property of the mode.
        ModeCase { "japanese latin", 1041, Mode::Latin, true, kJapanese, {},
            { "engine anthy", "property InputMode.Latin" }, true },
        ModeCase { "japanese native", 1041, Mode::Native, true, kJapanese, {},
            { "engine anthy", "property InputMode.Hiragana" }, true },
        ModeCase { "japanese katakana", 1041, Mode::Katakana, true, kJapanese, {},
            { "engine anthy", "property InputMode.Katakana" }, true },
        // An engine that is not installed is passed over for the next.
        ModeCase { "japanese native, mozc only", 1041, Mode::Native, true, kMozc, {},
            { "engine anthy", "engine mozc-jp", "property InputMode.Hiragana" }, true },
        ModeCase { "japanese latin, mozc only", 1041, Mode::Latin, true, kMozc, {},
            { "engine anthy", "engine mozc-jp", "property InputMode.Direct" }, true },
        // Engines without a Latin mode: Latin is the plain keyboard engine.
        ModeCase { "korean native", 1042, Mode::Native, true, { "hangul" }, {}, { "engine hangul" }, true },
        ModeCase { "korean latin", 1042, Mode::Latin, true, { "hangul" }, {}, { "engine xkb:us::eng" }, true },
        ModeCase { "simplified chinese", 2052, Mode::Native, true, { "pinyin" }, {},
            { "engine libpinyin", "engine pinyin" }, true },
        ModeCase { "traditional chinese", 1028, Mode::Native, true, { "chewing" }, {}, { "engine chewing" },
            true },
        ModeCase { "hong kong chinese", 3076, Mode::Native, true, { "chewing" }, {}, { "engine chewing" }, true },
        // No IBus: the keyboard group of the language, Latin the US group (else the first).
        ModeCase { "groups, japanese native", 1041, Mode::Native, false, {}, { "us", "jp" }, { "group 1" },
            true },
        ModeCase { "groups, japanese katakana", 1041, Mode::Katakana, false, {}, { "us", "jp" }, { "group 1" },
            true },
        ModeCase { "groups, japanese latin", 1041, Mode::Latin, false, {}, { "jp", "us" }, { "group 1" }, true },
        ModeCase { "groups, korean latin without us", 1042, Mode::Latin, false, {}, { "kr", "de" },
            { "group 0" }, true },
        ModeCase { "groups, chinese", 2052, Mode::Native, false, {}, { "us", "tw", "cn" }, { "group 2" }, true },
        // IBus without any of the language's engines falls back to the groups.
        ModeCase { "ibus without engines", 1041, Mode::Native, true, {}, { "us", "jp" },
            { "engine anthy", "engine mozc-jp", "group 1" }, true },
        // A group the language has no layout in is not locked.
        ModeCase { "groups without the language", 1041, Mode::Native, false, {}, { "us", "de" }, {}, false },
        // Neither: nothing is asked and nothing fails.
        ModeCase { "no desktop", 1041, Mode::Native, false, {}, {}, {}, false }));

struct LanguageCase
{
    const char* name;
    DWORD lcid;
    QStringList engines; // installed IBus engines; empty: no IBus
    QStringList layouts;
    QStringList calls;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class LanguageTable : public testing::TestWithParam<LanguageCase>
{
};

TEST_P(LanguageTable, TheItemsLanguageActivatesItsKeyboard)
{
    const LanguageCase& c = GetParam();
    FakeDesktop desktop;
    if (!c.engines.isEmpty())
        desktop.SetIbus(c.engines);
    desktop.SetLayouts(c.layouts);
    platform::im::ScopedDesktop scoped(&desktop);
    // The screen's hook, called once per item with the answer language.
    EXPECT_EQ(platform::keyboard::LoadLayout(c.lcid), !c.calls.isEmpty()) << c.name;
    EXPECT_EQ(desktop.Calls().join(QStringLiteral("; ")).toStdString(),
        c.calls.join(QStringLiteral("; ")).toStdString());
}

INSTANTIATE_TEST_SUITE_P(InputMethod, LanguageTable,
    testing::Values(
        // A language written with an input method starts in its own characters.
        LanguageCase { "japanese", 1041, kJapanese, { "us", "jp" },
            { "engine anthy", "property InputMode.Hiragana" } },
        LanguageCase { "korean", 1042, { "hangul" }, {}, { "engine hangul" } },
        // Other languages: the group of their territory's layout, then their language's.
        LanguageCase { "german", 1031, {}, { "us", "de" }, { "group 1" } },
        LanguageCase { "swiss german", 2055, {}, { "de", "ch" }, { "group 1" } },
        LanguageCase { "french under ibus", 1036, { "anthy" }, { "us", "fr" }, { "group 1" } },
        LanguageCase { "english uk", 2057, {}, { "us", "gb" }, { "group 1" } },
        // The high word of an LCID (sort order) does not change the keyboard.
        LanguageCase { "japanese with a sort id", 0x00010411, {}, { "us", "jp" }, { "group 1" } },
        LanguageCase { "no group for it", 1033, {}, { "de" }, {} }));

TEST(InputMethod, TheBarsButtonsHaveSomethingToSwitchOnlyWithIbusOrKeyboardGroups)
{
    struct Row
    {
        bool bIbus;
        QStringList layouts;
        bool bAvailable;
    };
    const Row rows[] = {
        { false, {}, false },
        { true, {}, true },
        { false, { QStringLiteral("us") }, true },
    };
    for (const Row& row : rows) {
        FakeDesktop desktop;
        if (row.bIbus)
            desktop.SetIbus({});
        desktop.SetLayouts(row.layouts);
        platform::im::ScopedDesktop scoped(&desktop);
        EXPECT_EQ(platform::im::Available(), row.bAvailable) << row.bIbus << " " << row.layouts.size();
    }
}

TEST(InputMethod, TheSessionDesktopOfAnOffscreenTestSwitchesNothing)
{
    // The tests run offscreen: the person's own keyboard is never touched.
    platform::im::ScopedDesktop scoped(nullptr);
    EXPECT_FALSE(platform::im::Available());
    EXPECT_FALSE(platform::im::SetMode(1041, Mode::Native));
    EXPECT_FALSE(platform::keyboard::LoadLayout(1041));
}

} // namespace
