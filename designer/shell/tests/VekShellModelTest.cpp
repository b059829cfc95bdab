// The designer window's rules without windows: command states over a fake strip, the registration table, pane
// texts, recent files, profile flags, placement, Alt keys, help through a fake shell and the progress rule.
#include "common/ui/VekCommandManager.h"
#include "designer/shell/VekMenus.h"
#include "designer/shell/VekShellRules.h"
#include "interview/ui/VekHelp.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/ui/Shell.h"
#include "testsupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

// Records what the managers set on the strips.
struct ItemState
{
    bool bEnabled = true;
    bool bChecked = false;
};

// Implements both strip interfaces so a single object can be handed to the manager as menu and
// tool strip, and every state it is told is kept in maps that tests read back afterwards.
class FakeStrip : public CVekMenuStrip, public CVekToolStrip
{
public:
    // A top-level menu records only its enabled state; its checked field keeps the default false.
    void SetTopItemState(int nMenu, bool bEnabled) override { m_top[nMenu].bEnabled = bEnabled; }
    void SetDropItemState(int nMenu, int nItem, bool bEnabled, bool bChecked) override
    {
        Drop(nMenu, nItem) = { bEnabled, bChecked };
    }
    void SetButtonState(int nButton, bool bEnabled, bool bChecked) override
    {
        m_buttons[nButton] = { bEnabled, bChecked };
    }
    // Uses the map's operator[], so asking for an item the manager never touched creates and
    // returns a default entry (enabled, unchecked) rather than failing.
    ItemState& Drop(int nMenu, int nItem) { return m_drop[std::make_pair(nMenu, nItem)]; }
    // Keyed by menu index; m_drop is keyed by (menu, item) and m_buttons by button index, matching
    // the three setter calls.
    std::map<int, ItemState> m_top;
    std::map<std::pair<int, int>, ItemState> m_drop;
    std::map<int, ItemState> m_buttons;
};

// Handles only the commands it is given: Enable(b) or SetCheck(n) per id.
class FakeTarget : public CVekCmdTarget
{
public:
    // Both lookups are independent, so an id can be given an enabled state, a check state, both or
    // neither; ids in neither map are left to whatever the manager does for an unhandled command.
    void OnUpdateCmdUI(CVekCmdUI& ui) override
    {
        if (auto it = m_enable.find(ui.m_nID); it != m_enable.end())
            ui.Enable(it->second);
        if (auto it = m_check.find(ui.m_nID); it != m_check.end())
            ui.SetCheck(it->second);
    }
    std::map<UINT, bool> m_enable;
    std::map<UINT, int> m_check;
};

// Registers every entry of the standard table with its menu, item and button position, as the
// window would before any update pass.
void RegisterStandard(CVekCommandManager& manager)
{
    for (const VekCommandPlace& c : CVekMenus::StandardCommands())
        manager.AddCommand(c.nID, c.nMenu, c.nItem, c.nButton);
}

} // namespace

// ---- command states ----

TEST(VekCommandManagerTest, FindNextRegistersAtEditItemElevenAndTheBuildItemsInOrder)
{
    CVekCommandManager manager;
    RegisterStandard(manager);
    // Find returns null for an id that was never registered, hence the ASSERT before the fields
    // are read.
    const CVekCmdUI* p = manager.Find(32883);
    ASSERT_NE(p, nullptr);
    // A button index of -1 means the command has no tool strip button, only the Edit menu item.
    EXPECT_EQ(std::tie(p->m_nMenuIndex, p->m_nSubMenuIndex, p->m_nButtonIndex), std::make_tuple(1, 11, -1));
    // Listed in the order expected in the Build menu, so index i in this array must be item i of
    // menu 7.
    const UINT kBuild[] = { 32776, 32874, 32777, 32778, 32780, 32892, 32865, 32875, 32914 };
    for (int i = 0; i < 9; ++i) {
        const CVekCmdUI* pBuild = manager.Find(kBuild[i]);
        ASSERT_NE(pBuild, nullptr) << kBuild[i];
        EXPECT_EQ(std::tie(pBuild->m_nMenuIndex, pBuild->m_nSubMenuIndex), std::make_tuple(7, i))
            << kBuild[i];
    }
    // The whole standard table yields 44 registrations; adding or removing a table entry changes
    // this count.
    EXPECT_EQ(manager.GetCount(), 44);
}

TEST(VekCommandManagerTest, UnhandledCommandIsDisabledAfterOnePassAndNeverShownChecked)
{
    CVekCommandManager manager;
    FakeStrip strip;
    // The same fake serves as menu strip and tool strip, so both sets of maps fill from one pass.
    manager.SetNetControls(&strip, &strip);
    RegisterStandard(manager);
    FakeTarget target;
    target.m_enable[57603] = true; // Save: enabled
    target.m_check[208] = 1; // Colors: checked
    target.m_enable[45299] = false; // Bold: disabled by its handler
    // One pass asks the target about every registered command and pushes the result to both
    // strips.
    manager.OnIdleUpdate(&target, true);

    // Save has a menu item and a button; both must follow the one handler answer.
    EXPECT_TRUE(strip.Drop(0, 3).bEnabled); // Save in the menu
    EXPECT_TRUE(strip.m_buttons[2].bEnabled); // ... and on the strip
    // Menu 2 item 6 is the Colors item that the handler checked just above.
    EXPECT_TRUE(strip.Drop(2, 6).bEnabled);
    EXPECT_TRUE(strip.Drop(2, 6).bChecked);
    // No handler: disabled in the menu and on the strip.
    EXPECT_FALSE(strip.Drop(1, 11).bEnabled); // Find Next
    EXPECT_FALSE(strip.m_buttons[25].bEnabled); // Print: a button only
    EXPECT_FALSE(strip.m_buttons[11].bEnabled); // Undo
    EXPECT_FALSE(strip.Drop(1, 15).bEnabled);
    EXPECT_FALSE(strip.m_buttons[20].bEnabled);

    // A command checked while enabled, then left without a handler: disabled and unchecked.
    target.m_check.clear();
    // The second pass must overwrite the checked state from the first; a manager that only set
    // Enable would leave Colors shown checked while disabled.
    manager.OnIdleUpdate(&target, true);
    EXPECT_FALSE(strip.Drop(2, 6).bEnabled);
    EXPECT_FALSE(strip.Drop(2, 6).bChecked);
    // Invariant over every item and button the manager touched: nothing is ever disabled and
    // checked at once.
    for (const auto& [key, state] : strip.m_drop)
        EXPECT_FALSE(!state.bEnabled && state.bChecked) << key.first << "," << key.second;
    for (const auto& [key, state] : strip.m_buttons)
        EXPECT_FALSE(!state.bEnabled && state.bChecked) << key;
}

TEST(VekCommandManagerTest, CheckedButDisabledByLaterHandlerIsNotChecked)
{
    CVekCommandManager manager;
    FakeStrip strip;
    manager.SetNetControls(&strip, &strip);
    // Registers one command by hand: menu 1, item 16, button 19, without the standard table.
    manager.AddCommand(45300, 1, 16, 19);
    // The first handler checks, a later one disables: the item shows disabled, not checked.
    class Target : public CVekCmdTarget
    {
    public:
        void OnUpdateCmdUI(CVekCmdUI& ui) override
        {
            // Check comes before Enable(false) on purpose: the final state must still clear the
            // check, so the order of calls within a handler must not matter.
            ui.SetCheck(1);
            ui.Enable(false);
        }
    } target;
    manager.OnIdleUpdate(&target, true);
    EXPECT_FALSE(strip.Drop(1, 16).bEnabled);
    EXPECT_FALSE(strip.Drop(1, 16).bChecked);
    EXPECT_FALSE(strip.m_buttons[19].bChecked);
}

TEST(VekCommandManagerTest, ElementButtonsRegisterByKind)
{
    CVekCommandManager manager;
    // Element commands come from their own table; they sit only on the element strip, so menu and
    // item are -1.
    for (const VekCommandPlace& c : CVekMenus::ElementCommands())
        manager.AddCommand(c.nID, c.nMenu, c.nItem, c.nButton);
    // Button indices are expected to run contiguously from 0 for ID_ELEMENT_FIRST up to
    // ID_ELEMENT_LAST.
    for (UINT n = ID_ELEMENT_FIRST; n <= ID_ELEMENT_LAST; ++n) {
        const CVekCmdUI* p = manager.Find(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::tie(p->m_nMenuIndex, p->m_nSubMenuIndex, p->m_nButtonIndex),
            std::make_tuple(-1, -1, static_cast<int>(n - ID_ELEMENT_FIRST)));
    }
}

// ---- pane texts and captions ----

TEST(VekShellRulesTest, StatusCounts)
{
    struct Row
    {
        UINT nCurrent, nCount;
        const char* pszText;
    };
    // Current past the count (6 of 5) and current 1 of 0 both give the end marker; the first row's
    // text keeps its trailing space and must match exactly.
    const Row rows[] = {
        { 0, 0, "No questionnaire " },
        { 1, 0, "End of Elements" },
        { 6, 5, "End of Elements" },
        { 2, 5, "Element 2 of 5" },
        { 5, 5, "Element 5 of 5" },
        { 4000000000u, 4000000001u, "Element 4000000000 of 4000000001" },
    };
    // The last row checks the numbers are not cut to 32-bit signed: 4000000000 exceeds INT_MAX and
    // must print in full.
    for (const Row& r : rows)
        EXPECT_EQ(CVekShellRules::StatusCounts(r.nCurrent, r.nCount), QString::fromLatin1(r.pszText))
            << r.nCurrent << " " << r.nCount;
}

TEST(VekShellRulesTest, RecentCaptionsAndTheirNumbers)
{
    // Numbers 1 to 9 take the ampersand before the digit; 10 puts it before the 0, giving "1&0".
    EXPECT_EQ(CVekShellRules::RecentCaption(1, QStringLiteral("a.VEK")), QStringLiteral("&1 a.VEK"));
    EXPECT_EQ(CVekShellRules::RecentCaption(9, QStringLiteral("a.VEK")), QStringLiteral("&9 a.VEK"));
    EXPECT_EQ(CVekShellRules::RecentCaption(10, QStringLiteral("a.VEK")), QStringLiteral("1&0 a.VEK"));
    // Round trip: the number read back from a built caption must equal the one it was built from,
    // including a name with a space.
    for (int n : { 1, 4, 9, 10 })
        EXPECT_EQ(
            CVekShellRules::RecentNumber(CVekShellRules::RecentCaption(n, QStringLiteral("x y.VEK"))), n);
    // A non-digit after the ampersand, or a number with no name after it, reads as 0.
    EXPECT_EQ(CVekShellRules::RecentNumber(QStringLiteral("&x a.VEK")), 0);
    EXPECT_EQ(CVekShellRules::RecentNumber(QStringLiteral("&3")), 0);
    EXPECT_EQ(CVekShellRules::RecentNumber(QStringLiteral("1&0 a.VEK")), 10);
    EXPECT_EQ(CVekShellRules::WindowCaption(2, QStringLiteral("s.VEK")), QStringLiteral("&2 s.VEK"));
    // The base directory is cut off together with the separator after it.
    EXPECT_EQ(CVekShellRules::ShortName(QStringLiteral("/a/b/c.VEK"), QStringLiteral("/a")),
        QStringLiteral("b/c.VEK"));
    // "/ab" merely starts with "/a" but is a different directory, so the path is left whole.
    EXPECT_EQ(CVekShellRules::ShortName(QStringLiteral("/ab/c.VEK"), QStringLiteral("/a")),
        QStringLiteral("/ab/c.VEK"));
}

TEST(VekShellRulesTest, AltLetterFindsTheMenuItsCaptionNames)
{
    QStringList captions;
    // Captions come from the document-state menu table, so the expected indices follow its order.
    for (const VekMenu& m : CVekMenus::DocumentState())
        captions.append(QString::fromLatin1(m.pszCaption));
    // Matching ignores case: 'F' and 'f' both find menu 0.
    EXPECT_EQ(CVekShellRules::AltMenuIndex(captions, QLatin1Char('F')), 0);
    EXPECT_EQ(CVekShellRules::AltMenuIndex(captions, QLatin1Char('f')), 0);
    EXPECT_EQ(CVekShellRules::AltMenuIndex(captions, QLatin1Char('H')), 8);
    // A letter that no caption marks gives -1.
    EXPECT_EQ(CVekShellRules::AltMenuIndex(captions, QLatin1Char('Q')), -1);
    // The ampersand itself is the marker, not a key, so it matches nothing.
    EXPECT_EQ(CVekShellRules::AltMenuIndex(captions, QLatin1Char('&')), -1);
}

// Worked numbers for the second check: 776 x 13/12 is 840 after truncation, 462 x 4/3 is 616;
// centring on 1920 x 1080 puts the top-left at (540, 232). The third check's 840 x 616 is larger
// than 800 x 600, so the result is the area itself.
TEST(VekShellRulesTest, DefaultSizeAndInitialPlacement)
{
    // Base units 8 x 16: 388 x 220 dialog units are 776 x 440, the height x 21/20 is 462.
    EXPECT_EQ(CVekShellRules::DefaultWindowSize(QSize(8, 16)), QSize(776, 462));
    // Shown at x 13/12 and x 4/3, centred.
    EXPECT_EQ(CVekShellRules::InitialGeometry(QSize(776, 462), QRect(0, 0, 1920, 1080)),
        QRect((1920 - 840) / 2, (1080 - 616) / 2, 840, 616));
    // Clipped to a small area, with its offset kept.
    EXPECT_EQ(
        CVekShellRules::InitialGeometry(QSize(776, 462), QRect(100, 50, 800, 600)), QRect(100, 50, 800, 600));
}

// Slices are integer divisions with the remainder given to the last one: 100 / 3 is 33, so the
// third row is 34 tall; 101 / 2 is 50, so the second column starts at x 60 and is 51 wide. Zero
// windows give an empty list.
TEST(VekShellRulesTest, TilingStacksOrSetsSideBySideAndFillsTheArea)
{
    struct Row
    {
        QRect area;
        int n;
        bool bHorizontal;
        QList<QRect> rects;
    };
    const Row rows[] = {
        { QRect(0, 0, 300, 100), 1, true, { QRect(0, 0, 300, 100) } },
        { QRect(0, 0, 300, 100), 3, true,
            { QRect(0, 0, 300, 33), QRect(0, 33, 300, 33), QRect(0, 66, 300, 34) } },
        { QRect(0, 0, 300, 100), 3, false,
            { QRect(0, 0, 100, 100), QRect(100, 0, 100, 100), QRect(200, 0, 100, 100) } },
        { QRect(10, 20, 101, 50), 2, false, { QRect(10, 20, 50, 50), QRect(60, 20, 51, 50) } },
        { QRect(0, 0, 300, 100), 0, true, {} },
    };
    for (const Row& r : rows)
        EXPECT_EQ(CVekShellRules::TileRects(r.area, r.n, r.bHorizontal), r.rects)
            << r.n << ' ' << r.bHorizontal;
}

// The estimate of time remaining is elapsed x (hi - p) / (p - lo), and progress shows only when
// that is strictly above 2000 ms.
TEST(VekShellRulesTest, ProgressShowsOnlyWhenTheRestLooksLongerThanTwoSeconds)
{
    struct Row
    {
        std::int64_t lo, hi, p, t;
        bool bShow;
    };
    // p equal to lo has no rate yet and always shows; p equal to hi has nothing left and never
    // shows. 9 x 223 = 2007 ms tips just past the limit.
    const Row rows[] = {
        { 0, 100, 50, 2000, false }, // half way after 2 s: 2 s to go
        { 0, 100, 50, 2001, true },
        { 0, 100, 0, 1, true }, // nothing done yet
        { 0, 100, 100, 1000000, false }, // done
        { 0, 10, 1, 200, false }, // 9 x 200 = 1800 ms still to come
        { 0, 10, 1, 223, true },
        // Products beyond 32 bits.
        { 0, 4000000000, 1, 4000000, true },
        { 0, 4000000000, 3999999999, 4000000, false },
    };
    // The last two rows multiply 3999999999 by 4000000, about 1.6e16, so the arithmetic must be
    // 64-bit to keep the answers right.
    for (const Row& r : rows)
        EXPECT_EQ(CVekShellRules::ShowProgressNow(r.lo, r.hi, r.p, r.t), r.bShow) << r.p << " at " << r.t;
}

// ---- profile ----

class VekProfileTest : public ::testing::Test
{
protected:
    // Points the profile at the temporary directory so each test starts from an empty store and
    // nothing leaks into the real settings.
    void SetUp() override
    {
        platform::Profile::SetRoot(m_dir.path());
        platform::Profile::SetMachineFile(m_dir.filePath(QStringLiteral("machine.ini")));
    }
    // Clears both overrides so later tests in the same process do not write into a directory that
    // is about to be deleted.
    void TearDown() override
    {
        platform::Profile::SetRoot({});
        platform::Profile::SetMachineFile({});
    }
    // Returns -1 when the key is absent, which no stored flag ever takes, so a missing write shows
    // as a failure.
    int Stored(const char* pszKey)
    {
        return platform::Profile::GetInt(QString::fromLatin1(VEK_SETTINGS), QString::fromLatin1(pszKey), -1);
    }
    QTemporaryDir m_dir;
};

TEST_F(VekProfileTest, FlagsDefaultAndAreStoredAsTwoOrZeroAndOneOrZero)
{
    // Read on an empty profile gives the built-in defaults: status, tool bar and colours on,
    // element bar off.
    const CVekDisplayFlags defaults = CVekDisplayFlags::Read();
    EXPECT_TRUE(defaults.bStatusBar);
    EXPECT_TRUE(defaults.bToolBar);
    EXPECT_FALSE(defaults.bElemBar);
    EXPECT_TRUE(defaults.bShowColors);

    // A default-constructed object carries the same defaults, so writing it stores the "on"
    // values.
    CVekDisplayFlags f;
    ASSERT_TRUE(f.Write());
    // The tool bar flag is stored as 2 when on, unlike the other flags, which use 1.
    EXPECT_EQ(Stored(VEK_TOOL_BAR), 2);
    EXPECT_EQ(Stored(VEK_STATUS_BAR), 1);
    EXPECT_EQ(Stored(VEK_ELEM_BAR), 0);
    EXPECT_EQ(Stored(VEK_SHOW_COLORS), 1);
    f.bToolBar = false;
    f.bStatusBar = false;
    f.bElemBar = true;
    f.bShowColors = false;
    ASSERT_TRUE(f.Write());
    EXPECT_EQ(Stored(VEK_TOOL_BAR), 0);
    EXPECT_EQ(Stored(VEK_STATUS_BAR), 0);
    EXPECT_EQ(Stored(VEK_ELEM_BAR), 1);
    EXPECT_EQ(Stored(VEK_SHOW_COLORS), 0);
    // Reading back after the second write must return the stored values, not the defaults.
    const CVekDisplayFlags back = CVekDisplayFlags::Read();
    EXPECT_FALSE(back.bToolBar);
    EXPECT_TRUE(back.bElemBar);
}

TEST_F(VekProfileTest, RecentFilesKeepFourNewestFirstAndDropFilesThatHaveGone)
{
    // Five real files are created because DropMissing later checks whether each file exists.
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths.append(m_dir.filePath(QStringLiteral("s%1.VEK").arg(i)));
        ASSERT_TRUE(vektest::WriteFile(paths.last(), "x"));
    }
    CVekRecentFiles recent;
    for (const QString& p : paths)
        recent.Add(p);
    // Adding a path already in the list moves it to the front instead of adding a second copy;
    // with five added, the oldest (paths[0]) has already fallen out of the four.
    recent.Add(paths[2]);
    EXPECT_EQ(recent.Entries(), (QStringList { paths[2], paths[4], paths[3], paths[1] }));
    ASSERT_TRUE(recent.Save());

    CVekRecentFiles loaded;
    loaded.Load();
    EXPECT_EQ(loaded.Entries(), recent.Entries());
    // Deleting one file from disk makes it the only entry DropMissing should remove.
    ASSERT_TRUE(QFile::remove(paths[4]));
    EXPECT_TRUE(loaded.DropMissing());
    EXPECT_EQ(loaded.Entries(), (QStringList { paths[2], paths[3], paths[1] }));
    // DropMissing returns true only when it removed something, so a second call with nothing gone
    // is false.
    EXPECT_FALSE(loaded.DropMissing());
    ASSERT_TRUE(loaded.Save());
    CVekRecentFiles again;
    again.Load();
    EXPECT_EQ(again.Entries().size(), 3);
}

// ---- help ----

TEST_F(VekProfileTest, HelpWithoutHelpPathSays19104AndOpensNothing)
{
    // The scripted prompt and fake shell record every message and address, and the scoped objects
    // install them for this test only.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scopedPrompt(&prompt);
    platform::FakeShell shell;
    platform::ScopedShell scopedShell(&shell);
    CVekHelp help;
    // With no help path in the machine file, both calls fail, nothing is opened, and each shows
    // the same message once.
    EXPECT_FALSE(help.ShowTopic(77));
    EXPECT_FALSE(help.ShowContents());
    EXPECT_TRUE(shell.Urls().isEmpty());
    EXPECT_EQ(prompt.Texts(),
        (QStringList { QStringLiteral("Vek help system has not been installed."),
            QStringLiteral("Vek help system has not been installed.") }));
}

TEST_F(VekProfileTest, HelpOpensTheLocationWithItsTopicAsAnAddressNeverACommand)
{
    QFile machine(m_dir.filePath(QStringLiteral("machine.ini")));
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    // A path that a command line would split or run: it only ever becomes an address.
    machine.write("[General]\nHelp Path=/opt/vek help/$(rm x)&a.htm\n");
    machine.close();
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scopedPrompt(&prompt);
    platform::FakeShell shell;
    platform::ScopedShell scopedShell(&shell);
    CVekHelp help;
    // The help path is read from the machine file's General section written just above.
    ASSERT_TRUE(help.ShowTopic(1436));
    ASSERT_TRUE(help.ShowContents());
    ASSERT_EQ(shell.Urls().size(), 2);
    // The path is turned into a local file address, so spaces and shell characters stay as literal
    // text in the path.
    EXPECT_TRUE(shell.Urls()[0].isLocalFile());
    EXPECT_EQ(shell.Urls()[0].toLocalFile(), QStringLiteral("/opt/vek help/$(rm x)&a.htm"));
    // A topic request adds "cshid=" and the topic number as the fragment; the contents request
    // opens the same file with no fragment.
    EXPECT_EQ(shell.Urls()[0].fragment(), QStringLiteral("cshid=1436"));
    EXPECT_FALSE(shell.Urls()[1].hasFragment());
    EXPECT_EQ(shell.Urls()[1].toLocalFile(), shell.Urls()[0].toLocalFile());
    EXPECT_TRUE(prompt.Texts().isEmpty());

    // The desktop refusing the address: 19132.
    shell.SetResult(false);
    // When the shell reports failure, ShowTopic returns false and shows one message; the prompt
    // log was still empty before this call.
    EXPECT_FALSE(help.ShowTopic(5));
    EXPECT_EQ(prompt.Texts(), QStringList { QStringLiteral("Unable to launch web browser.") });
}

TEST(VekShellTest, DesktopShellOpensOnlyWebAndFileAddresses)
{
    // Only web and local file addresses are accepted; script, network-share and empty addresses
    // are refused.
    EXPECT_TRUE(platform::DesktopShell::IsOpenable(QUrl(QStringLiteral("https://www.brenlow.com/"))));
    EXPECT_TRUE(platform::DesktopShell::IsOpenable(QUrl::fromLocalFile(QStringLiteral("/tmp/a.htm"))));
    EXPECT_FALSE(platform::DesktopShell::IsOpenable(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_FALSE(platform::DesktopShell::IsOpenable(QUrl(QStringLiteral("smb://host/share"))));
    EXPECT_FALSE(platform::DesktopShell::IsOpenable(QUrl()));
}

TEST(VekShellTest, WebSiteFailureSays19105)
{
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scopedPrompt(&prompt);
    platform::FakeShell shell;
    platform::ScopedShell scopedShell(&shell);
    // The site is opened through the installed shell, so the fake records the address instead of
    // starting a browser.
    EXPECT_TRUE(CVekHelp::OpenWebSite());
    ASSERT_EQ(shell.Urls().size(), 1);
    EXPECT_EQ(shell.Urls()[0], QUrl(QStringLiteral("https://www.brenlow.com/")));
    shell.SetResult(false);
    EXPECT_FALSE(CVekHelp::OpenWebSite());
    // A failed open shows exactly one message, and it uses the stop icon.
    ASSERT_EQ(prompt.Log().size(), 1);
    EXPECT_EQ(prompt.Log()[0].icon, platform::Icon::Stop);
}
