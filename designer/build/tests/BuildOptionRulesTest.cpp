// Tests of the build-option rules without windows: the voice choice, the audio folder, the pages of each
// sheet and the skip report's file name.
#include "designer/build/BuildSheetPages.h"
#include "designer/build/VoiceChoice.h"
#include "designer/model/VekDoc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QString S(const char* psz)
{
    // S turns the Latin-1 literals of the tables into QStrings.
    return QString::fromLatin1(psz);
}

TEST(VoiceChoiceTest, LoadSelectsAndSavesAsStored)
{
    struct Row
    {
        const char* pszVendor;
        const char* pszName;
        int nRow;
        const char* pszLabel;
        const char* pszSavedVendor;
        const char* pszSavedName;
    };
    // Each row gives the stored vendor and name, the expected row and label, and what Save writes
    // back. An empty name gives Not specified and saves both empty. A listed vendor with a listed
    // name selects its row. A name with no vendor, a vendor differing only in case, or an unknown
    // vendor gives ROW_NONE, and Save writes back what was loaded.
    const Row rows[] = {
        { "", "", CVoiceChoice::ROW_NOT_SPECIFIED, "Not specified", "", "" },
        { "AT&T Labs", "", CVoiceChoice::ROW_NOT_SPECIFIED, "Not specified", "", "" },
        { "AT&T Labs", "mike16", 2, "mike16", "AT&T Labs", "mike16" },
        { "AT&T Labs", "rosa16", 3, "rosa16", "AT&T Labs", "rosa16" },
        { "", "mike16", CVoiceChoice::ROW_NONE, "mike16", "", "mike16" }, // no vendor: custom
        { "at&t labs", "mike16", CVoiceChoice::ROW_NONE, "mike16", "at&t labs",
            "mike16" }, // exact match only
        { "Acme", "Zoe", CVoiceChoice::ROW_NONE, "Zoe", "Acme", "Zoe" },
    };
    for (const Row& row : rows) {
        CVoiceChoice choice;
        choice.Load(S(row.pszVendor), S(row.pszName));
        EXPECT_EQ(choice.GetSelectedRow(), row.nRow) << row.pszName;
        EXPECT_EQ(choice.GetLabel(), S(row.pszLabel));
        // Both outputs start as "x", so Save is seen to overwrite them even when it writes empty
        // strings.
        QString strVendor = QStringLiteral("x");
        QString strName = QStringLiteral("x");
        choice.Save(strVendor, strName);
        EXPECT_EQ(strVendor, S(row.pszSavedVendor)) << row.pszName;
        EXPECT_EQ(strName, S(row.pszSavedName)) << row.pszName;
    }
}

TEST(VoiceChoiceTest, RowsAndTypedVoices)
{
    CVoiceChoice choice;
    choice.Load(S("Acme"), S("Zoe"));
    // Blanks around a typed name are trimmed: "  Max " is saved as "Max".
    choice.EnterCustom(S("  Max "));
    EXPECT_EQ(choice.GetSelectedRow(), CVoiceChoice::ROW_NONE);
    QString strVendor, strName;
    choice.Save(strVendor, strName);
    EXPECT_EQ(strVendor, S("Acme")); // the vendor stays as loaded
    EXPECT_EQ(strName, S("Max"));

    // Selecting row 0 gives a listed voice's label, and Save then replaces the custom vendor with
    // that row's vendor.
    choice.SelectRow(0);
    EXPECT_EQ(choice.GetLabel(), S("crystal16"));
    choice.Save(strVendor, strName);
    EXPECT_EQ(strVendor, S("AT&T Labs"));
    choice.SelectRow(CVoiceChoice::ROW_NOT_SPECIFIED);
    EXPECT_EQ(choice.GetLabel(), S("Not specified"));
    choice.Save(strVendor, strName);
    EXPECT_TRUE(strVendor.isEmpty() && strName.isEmpty());

    CVoiceChoice fresh;
    // With nothing loaded, a typed name is saved with an empty vendor.
    fresh.Load(QString(), QString());
    fresh.EnterCustom(S("Max"));
    fresh.Save(strVendor, strName);
    EXPECT_TRUE(strVendor.isEmpty());
    EXPECT_EQ(strName, S("Max"));

    // A name of blanks only is rejected. One character is enough, even with blanks around it.
    EXPECT_FALSE(CVoiceChoice::IsValidCustomName(S("   ")));
    EXPECT_TRUE(CVoiceChoice::IsValidCustomName(S(" a ")));
}

TEST(AudioFolderTest, StoredForms)
{
    // Blank input stores as empty. Otherwise one separator is appended when it is missing: a
    // backslash for paths written with backslashes, a slash for all others, including a relative
    // "audio".
    const std::pair<const char*, const char*> toStored[] = {
        { "", "" },
        { "   ", "" },
        { "/data/audio", "/data/audio/" },
        { "/data/audio/", "/data/audio/" },
        { "C:\\Audio", "C:\\Audio\\" },
        { "C:\\Audio\\", "C:\\Audio\\" },
        { "audio", "audio/" },
    };
    for (const auto& [pszIn, pszOut] : toStored)
        EXPECT_EQ(CAudioFolder::ToStored(S(pszIn)), S(pszOut)) << pszIn;
    // A lone backslash reads back as empty, and the other stored forms come back unchanged.
    EXPECT_EQ(CAudioFolder::FromStored(S("\\")), QString());
    EXPECT_EQ(CAudioFolder::FromStored(S("C:\\")), S("C:\\"));
    EXPECT_EQ(CAudioFolder::FromStored(S("/a/")), S("/a/"));
}

std::string Titles(UINT nMode)
{
    std::string out;
    // The sheet's page titles are joined with ", ", and an empty string means no pages.
    for (const CBuildSheetPages::Page& page : CBuildSheetPages::Pages(nMode))
        out += (out.empty() ? "" : ", ") + std::string(page.pszTitle);
    return out;
}

TEST(BuildSheetPagesTest, PagesPerProduct)
{
    // Mode 6 has pages here but no options below. Unknown mode 99 has neither.
    const std::pair<UINT, const char*> rows[] = {
        { BUILD_CAPI,
            "Operations, Keyboard, Appearance, Colors, Date and Time, Summary Reports, External Files" },
        { BUILD_ACASI,
            "Operations, Keyboard, Appearance, Colors, Date and Time, Audio, Summary Reports, External "
            "Files" },
        { 6, "Operations, Keyboard, Appearance, Colors, Audio, Summary Reports, External Files" },
        { BUILD_PAPER_INTERVIEWER, "Layout, Fonts" },
        { BUILD_PAPER_SELF, "Layout, Fonts" },
        { BUILD_DATAENTRY, "Operations" },
        { BUILD_WEB, "Operations, Dates" },
        { BUILD_CODEBOOK, "Contents" },
        { BUILD_SKIP_REPORT, "Report" },
        { 99, "" },
    };
    for (const auto& [nMode, pszTitles] : rows)
        EXPECT_EQ(Titles(nMode), pszTitles) << nMode;
    for (UINT nMode : { 1u, 2u, 3u, 4u, 13u, 14u, 15u, 21u })
        EXPECT_TRUE(CBuildSheetPages::HasOptions(nMode)) << nMode;
    for (UINT nMode : { 0u, 6u, 8u, 99u })
        EXPECT_FALSE(CBuildSheetPages::HasOptions(nMode)) << nMode;
    EXPECT_EQ(CBuildSheetPages::Products().size(), 8u);
    EXPECT_EQ(CBuildSheetPages::Caption(S("ACASI"), S("Audio")), S("ACASI:  Audio"));
}

TEST(BuildSheetPagesTest, SkipReportFileNameFollowsTheItemId)
{
    // With the flag set, the name is the first argument, a blank, and the item ID. Without it, the
    // last argument is used as it stands.
    EXPECT_EQ(CBuildSheetPages::SkipReportFileName(true, S("Skip Report"), S("Q12"), S("Report")),
        S("Skip Report Q12"));
    EXPECT_EQ(
        CBuildSheetPages::SkipReportFileName(false, S("Skip Report"), S("Q12"), S("Report")), S("Report"));
}

} // namespace
