// The element pages' encodings and own checks, without windows.
#include "designer/pages/PageRules.h"
#include "designer/model/ElementItems.h"
#include "designer/model/RespItems.h"

#include <gtest/gtest.h>

namespace {

// Each index from 0 to 10 must map to the kind one above it. The new-element dialog test in
// PagesTest checks the same rule on the dialog itself.
TEST(PageRules, NewTypeIsTheIndexPlusOne)
{
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(NewTypeKind(i), static_cast<UINT>(i + 1));
}

// One table row: a stored edit-check mode and count, and the process and number pair that the page
// shows for them.
struct EditRow
{
    int iMode;
    UINT nCount;
    EditChoice shown;
};

TEST(PageRules, EditCheckModesShowAsProcessAndNumber)
{
    // Counted modes 1 and 3 show a number one below the stored count, so a count of 5 shows 4.
    // Modes 2 and 4 show the marker entry in place of a number, and modes 0, 5 and 6 show no
    // number.
    const EditRow rows[] = {
        { 0, 0, { EDIT_NONE, 0 } },
        { 1, 1, { EDIT_RECONCILE, 0 } },
        { 1, 5, { EDIT_RECONCILE, 4 } },
        { 2, 0, { EDIT_RECONCILE, EDIT_NUMBER_MARKER } },
        { 3, 3, { EDIT_LOOP_BACK, 2 } },
        { 4, 1, { EDIT_LOOP_BACK, EDIT_NUMBER_MARKER } },
        { 5, 0, { EDIT_LAUNCH, 0 } },
        { 6, 0, { EDIT_LINK, 0 } },
    };
    for (const EditRow& r : rows) {
        EXPECT_EQ(EditChoiceFromMode(r.iMode, r.nCount), r.shown) << r.iMode;
        // The start values -1 and 99 are not valid results, so a conversion that left either one
        // untouched fails the checks below.
        int iMode = -1;
        UINT nCount = 99;
        EditModeFromChoice(r.shown, iMode, nCount);
        EXPECT_EQ(iMode, r.iMode);
        // Only the counted modes are compared on the count. For modes 2 and 4 the count is not
        // carried by the shown choice, so it is not checked.
        if (r.iMode == 1 || r.iMode == 3) {
            EXPECT_EQ(nCount, r.nCount);
        }
        // Modes without a number (none, launch and link) must overwrite the 99 with zero.
        if (r.iMode == 0 || r.iMode >= 5) {
            EXPECT_EQ(nCount, 0u);
        }
    }
}

TEST(PageRules, EditCheckChoicesStoreTheirModes)
{
    int iMode = 0;
    UINT nCount = 0;
    // Stored mode 4 shows "Loop back" with "Marker..."; "3 elements" there stores mode 3, count 3.
    EditChoice c = EditChoiceFromMode(4, 7);
    EXPECT_EQ(c.iProcess, EDIT_LOOP_BACK);
    // Loop back with the marker entry selected is the choice that needs a marker name.
    EXPECT_TRUE(EditMarkerRequired(c));
    // The shown number 2 goes back as mode 3 with count 3. This is the same plus-one offset the
    // table above uses in the other direction.
    c.iNumber = 2;
    EditModeFromChoice(c, iMode, nCount);
    EXPECT_EQ(iMode, 3);
    EXPECT_EQ(nCount, 3u);
    EditModeFromChoice({ EDIT_LAUNCH, 0 }, iMode, nCount);
    EXPECT_EQ(iMode, 5);
    // Only the launch process enables the launch fields. The number list stays off when no process
    // is chosen and is on for reconcile.
    EXPECT_TRUE(EditLaunchEnabled(EDIT_LAUNCH));
    EXPECT_FALSE(EditLaunchEnabled(EDIT_LINK));
    EXPECT_FALSE(EditNumberEnabled(EDIT_NONE));
    EXPECT_TRUE(EditNumberEnabled(EDIT_RECONCILE));
}

TEST(PageRules, EditLinkTakesWebAddressesAndNamesBelowTheFolder)
{
    struct Row
    {
        const char* pszText;
        UINT nId;
        const char* pszStored;
    };
    // Each row gives the typed text, the expected message id (0 means accepted) and, for some
    // accepted rows, the text the field holds afterwards. Rows with a null stored text are checked
    // on the id only. The second row shows that spaces around a web address are trimmed.
    const Row rows[] = {
        { "", 23360, nullptr },
        { " https://example.org/a.html ", 0, "https://example.org/a.html" },
        { "HTTP://example.org/a", 0, nullptr },
        { "https://example.org/a;b", 168, nullptr },
        { "https://example.org/a\\b", 168, nullptr },
        { "localinfo.doc", 0, nullptr },
        { "docs\\info.doc", 0, "docs\\info.doc" },
        { "docs/info sheet.doc", 0, nullptr },
        { "..\\secret.txt", 168, nullptr },
        { "docs/../../x", 168, nullptr },
        { "/etc/passwd", 168, nullptr },
        { "\\\\server\\share\\a.doc", 168, nullptr },
        { "C:\\a.doc", 3091, nullptr },
        { "a*.doc", 3091, nullptr },
        { "file:///etc/passwd", 3091, nullptr },
    };
    for (const Row& r : rows) {
        // CheckEditLink can rewrite its argument, as the trimmed address shows, so the stored form
        // is read back from s after the call.
        QString s = QString::fromLatin1(r.pszText);
        EXPECT_EQ(CheckEditLink(s).nId, r.nId) << r.pszText;
        if (r.pszStored) {
            EXPECT_EQ(s, QString::fromLatin1(r.pszStored));
        }
    }
}

TEST(PageRules, LaunchFilesAndSharedVariables)
{
    // The field is chosen by extension, and case does not matter ("REPORT.MUR"): 1 for .elm, 0 for
    // .mur and -1 for anything else.
    EXPECT_EQ(LaunchFieldForFile(QStringLiteral("/x/report.elm")), 1);
    EXPECT_EQ(LaunchFieldForFile(QStringLiteral("REPORT.MUR")), 0);
    EXPECT_EQ(LaunchFieldForFile(QStringLiteral("report.txt")), -1);
    QString s = QStringLiteral("a:b.mur");
    EXPECT_EQ(CheckControlFileName(s).nId, 3091u);
    s = QStringLiteral("study.mur");
    EXPECT_FALSE(CheckControlFileName(s).Failed());
    // Ten shared variables pass and the eleventh is refused. This matches the limit the launch
    // page enforces in PagesTest.
    EXPECT_FALSE(CheckSharedCount(10).Failed());
    EXPECT_EQ(CheckSharedCount(11).nId, 593u);
    // A name is offered only when both flags are false, it has no "&", and it is not in the id
    // list. The id comparison ignores case, so "caseid" is refused by "CASEID".
    const QStringList ids = { QStringLiteral("CASEID") };
    EXPECT_TRUE(OffersSharedVariable(QStringLiteral("Q1"), false, false, ids));
    EXPECT_FALSE(OffersSharedVariable(QStringLiteral("Q1"), true, false, ids));
    EXPECT_FALSE(OffersSharedVariable(QStringLiteral("Q1"), false, true, ids));
    EXPECT_FALSE(OffersSharedVariable(QStringLiteral("Q&C"), false, false, ids));
    EXPECT_FALSE(OffersSharedVariable(QStringLiteral("caseid"), false, false, ids));
}

TEST(PageRules, StyleWordRoundTrips)
{
    const StyleContext yesNo = StyleContextFor(RT_YESNO, 0);
    // A word with several fields set, read in the yes/no context. Packing the unpacked choices
    // must give back the same word.
    const StyleChoices c = UnpackStyle(0x48D00, yesNo);
    EXPECT_EQ(c.iPosition, 1);
    EXPECT_EQ(c.iRecordBy, 0);
    EXPECT_TRUE(c.bDisplayList);
    EXPECT_TRUE(c.bSpecialCodes);
    EXPECT_EQ(c.iLabels, 1);
    EXPECT_EQ(c.iBranch, 1);
    EXPECT_EQ(c.iWritten, 0);
    EXPECT_EQ(PackStyle(c, yesNo), 0x48D00u);

    // Every field alone, on a list response.
    const DWORD words[] = { 0x0, 0x3, 0x100, 0x600, 0x100400, 0x1400, 0xC00, 0x8400, 0x2400 | 0x1000, 0x4400,
        0x10400, 0x20400, 0x40400, 0x80400 };
    // Each word is tried with 0x400 added. It is printed in hex when the round trip does not give
    // it back.
    for (const DWORD w : words)
        EXPECT_EQ(PackStyle(UnpackStyle(w | 0x400, yesNo), yesNo), w | 0x400) << std::hex << w;
}

TEST(PageRules, StyleLabelsAndTheirOffers)
{
    // A type is scale-like either by its response type or, for a card, by its card kind:
    // CARD_SCALE counts and CARD_CHECK does not.
    const StyleContext scale = StyleContextFor(RT_SCALE, 0);
    EXPECT_TRUE(scale.bScaleLike);
    EXPECT_TRUE(StyleContextFor(RT_CARD, CARD_SCALE).bScaleLike);
    EXPECT_FALSE(StyleContextFor(RT_CARD, CARD_CHECK).bScaleLike);
    // 0x4000 wins over 0x2000.
    EXPECT_EQ(UnpackStyle(0x6000, scale).iLabels, 3);
    EXPECT_EQ(UnpackStyle(0x6000, StyleContextFor(RT_YESNO, 0)).iLabels, 3);
    // Positions 0 and 1 are always offered, 2 only with the first flag and 3 only with the second.
    // ClampLabelPosition returns 0 when the asked position is not in the offered list.
    EXPECT_EQ(OfferedLabelPositions(false, false), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(OfferedLabelPositions(true, false), (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(OfferedLabelPositions(false, true), (std::vector<int> { 0, 1, 3 }));
    EXPECT_EQ(ClampLabelPosition(3, OfferedLabelPositions(true, false)), 0);
    EXPECT_EQ(ClampLabelPosition(3, OfferedLabelPositions(false, true)), 3);
    EXPECT_EQ(ClampLabelPosition(2, OfferedLabelPositions(false, true)), 0);
    // Without a value list the response is written and the list always shows.
    const StyleContext number = StyleContextFor(RT_NUMBER, 0);
    EXPECT_FALSE(number.bValueList);
    // A zero word on a number response unpacks as record-by 1 with the list flag off. Packing it
    // gives 0x200 even though the word read was zero.
    const StyleChoices c = UnpackStyle(0, number);
    EXPECT_EQ(c.iRecordBy, 1);
    EXPECT_FALSE(c.bDisplayList);
    EXPECT_EQ(PackStyle(c, number), 0x200u);
}

TEST(PageRules, IfSkippedFlags)
{
    std::array<bool, 6> checked {};
    std::array<bool, 6> blank {};
    // With no category checked, PackSkipped fails with id 281, puts the focus on category 0 and
    // leaves the word as it was.
    WORD w = 0x1000;
    CDdvError e = PackSkipped(checked, blank, w);
    EXPECT_EQ(e.nId, 281u);
    EXPECT_EQ(e.iFocus, 0);
    EXPECT_EQ(w, 0x1000);
    // One category at a time, all conditions blank: category i sets 0x0100 << i, so category 5
    // gives 0x2000.
    for (int i = 0; i < 6; ++i) {
        checked = {};
        checked[static_cast<size_t>(i)] = true;
        blank = { true, true, true, true, true, true };
        w = 0;
        EXPECT_FALSE(PackSkipped(checked, blank, w).Failed());
        EXPECT_EQ(w, static_cast<WORD>(0x0100 << i));
    }
    // Categories 2 and 4 are checked, and only 4 has its condition filled. They give 0x0400 and
    // 0x1000 plus 0x8000, and the low bits 0x0005 are kept.
    checked = { false, false, true, false, true, false };
    blank = { true, true, true, false, false, true };
    w = 0x0005; // bits outside the categories stay
    EXPECT_FALSE(PackSkipped(checked, blank, w).Failed());
    EXPECT_EQ(w, 0x8000 | 0x0400 | 0x1000 | 0x0005);
    // With the same two categories but every condition blank, the call fails with 282 and focuses
    // category 4, the second checked one.
    blank = { true, true, true, true, true, true };
    e = PackSkipped(checked, blank, w);
    EXPECT_EQ(e.nId, 282u);
    EXPECT_EQ(e.iFocus, 4);
}

TEST(PageRules, ImageNames)
{
    struct Row
    {
        const char* pszText;
        UINT nId;
        const char* pszStored;
    };
    // An empty name is accepted unchanged. "&c" is raised to "&C" while the extension keeps its
    // case. A missing or jpeg extension gives 143, a bare "&" gives 141 and a slash gives 3091.
    const Row rows[] = {
        { "", 0, "" },
        { "photo&c.png", 0, "photo&C.png" },
        { "photo.jpeg", 143, nullptr },
        { "a&b.png", 141, nullptr },
        { "pic.GIF", 0, "pic.GIF" },
        { "pic", 143, nullptr },
        { "a/b.png", 3091, nullptr },
    };
    for (const Row& r : rows) {
        QString s = QString::fromLatin1(r.pszText);
        EXPECT_EQ(CheckImageName(s).nId, r.nId) << r.pszText;
        if (r.pszStored) {
            EXPECT_EQ(s, QString::fromLatin1(r.pszStored));
        }
    }
    // ImagePlacement puts its first value in the low byte and its second in the next byte, so 1
    // and 2 give 0x201. The two getters read those bytes back.
    EXPECT_EQ(ImagePlacement(1, 2, 0), 0x201);
    EXPECT_EQ(ImageCapiPlacement(0x201), 1);
    EXPECT_EQ(ImageWebPlacement(0x201), 2);
}

TEST(PageRules, TableApplicabilityAndSmallFields)
{
    // TableSequence forms a two-bit number: the first flag is worth 2 and the second 1.
    EXPECT_EQ(TableSequence(false, false), 0);
    EXPECT_EQ(TableSequence(false, true), 1);
    EXPECT_EQ(TableSequence(true, false), 2);
    EXPECT_EQ(TableSequence(true, true), 3);
    EXPECT_EQ(CheckTableCategories(0).nId, 260u);
    EXPECT_FALSE(CheckTableCategories(1).Failed());
    // With the first flag and nothing checked, the call fails with 281 and focus 2. With the
    // second flag, one checked entry is enough.
    EXPECT_EQ(CheckApplicability(false, false, { true }).iFocus, 0);
    EXPECT_EQ(CheckApplicability(true, false, {}).nId, 281u);
    EXPECT_EQ(CheckApplicability(true, false, {}).iFocus, 2);
    EXPECT_FALSE(CheckApplicability(false, true, { false, false, false, false, false, true }).Failed());
    // DDV_TO_TOP shows as an empty field; any other value shows as its decimal text.
    EXPECT_EQ(CalcMaxText(DDV_TO_TOP), QString());
    EXPECT_EQ(CalcMaxText(12), QStringLiteral("12"));
    // Skip and marker branches map to combo entries 0 and 5. Combo entry 2 maps back to a skip
    // with a count of 3.
    EXPECT_EQ(SkipComboFromBranch(BRANCH_SKIP, 1), 0);
    EXPECT_EQ(SkipComboFromBranch(BRANCH_MARKER, 1), 5);
    int iMode = 0;
    UINT nCount = 0;
    SkipBranchFromCombo(2, iMode, nCount);
    EXPECT_EQ(iMode, BRANCH_SKIP);
    EXPECT_EQ(nCount, 3u);
}

TEST(PageRules, FontDescriptions)
{
    // A description is the name and point size. When any style is set, two spaces and the letters
    // b, i and u in brackets follow.
    EXPECT_EQ(FontDescription(QStringLiteral("Arial"), 10, true, true, false),
        QStringLiteral("Arial 10 pt  ( b i )"));
    EXPECT_EQ(
        FontDescription(QStringLiteral("Arial"), 10, false, false, false), QStringLiteral("Arial 10 pt"));
    EXPECT_EQ(FontDescription(QStringLiteral("Times"), 12, false, false, true),
        QStringLiteral("Times 12 pt  ( u )"));
}

} // namespace
