// Tests of CZicGlobalItems: the stored field order, every older version's defaults and conversions, damaged
// records.
#include "interview/engine/ZicGlobalItems.h"

#include "common/Block.h"
#include "common/TextPrep.h"
#include "platform/Prompt.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vektest::Dump;
using vektest::Hex;

// ---- a record written field by field from the documented layout ----

struct BuildOptions
{
    bool bOmit17To21 = false; // an old record without the optional switches 17-21
    bool bEndAfter38 = false; // an old record that ends after the audio folder
};

// Writes a colour list as a UINT count, then each item's number as a UINT and its foreground and
// background as DWORDs; an empty vector writes only a zero count, so the reader still finds the
// count field.
void PutColors(CBlock& b, const std::vector<CColorRefItem>& colors)
{
    b.PutUint(static_cast<UINT>(colors.size()));
    for (const CColorRefItem& c : colors) {
        b.PutUint(c.m_dwItem);
        b.PutDword(c.m_crForeground);
        b.PutDword(c.m_crBackground);
    }
}

// The record of version wVersion holding s's values, in the stored order of the
// field table: what a writer of that version put in the file.
QByteArray BuildRecord(WORD wVersion, const CZicGlobalItems& s, BuildOptions opt = {})
{
    const tagINTERVIEW& t = s.m_Interview;
    // SetStoring(true) puts the fresh block into writing mode before any Put, as Parse also does
    // before it fills a block.
    CBlock b;
    b.SetStoring(true);
    // The version goes first as a DWORD although wVersion is a WORD, so the reader can choose
    // which version-gated groups below to expect before it reads any other field.
    b.PutDword(wVersion);
    b.PutInt(t.iMode);
    b.PutInt(t.iPlatform);
    b.PutUint(t.nPause);
    b.Put(t.strExitPassword);
    b.PutUint(t.nQuestionSpace);
    b.PutUint(t.nButtonShape);
    b.PutUint(t.nQuestionFontSize);
    b.PutUint(t.nResponseFontSize);
    b.PutUint(t.nFocusDisplacement);
    b.PutInt(t.bKeyboardInput);
    b.Put(t.strKeySeparator);
    b.Put(t.strReserved);
    b.PutUint(t.nDontKnowKey);
    b.PutUint(t.nRefuseKey);
    b.PutUint(t.nNotApplicableKey);
    b.PutInt(t.bSpeechFallback);
    // With bOmit17To21 the five switches are left out entirely rather than written as zeros, so
    // the texts that follow move up five fields.
    if (!opt.bOmit17To21) {
        b.PutInt(t.bNoResumeCompleted);
        b.PutInt(t.bRestrictRefuse);
        b.PutInt(t.bHideDisallowed);
        b.PutInt(t.bReadChoices);
        b.PutInt(t.bReplaceWithSkipCode);
    }
    // The seventeen texts, fields 22 to 38, are written in this fixed order through one list of
    // pointers, so the order can be checked against the field table in one place.
    for (const QString* p :
        { &t.strDontKnow, &t.strRefuse, &t.strNotApplicable, &t.strPrevious, &t.strNext, &t.strRepeat,
            &t.strClear, &t.strBack, &t.strAlt, &t.strResponseRequired, &t.strTooBig, &t.strTooSmall,
            &t.strTryAgain, &t.strUseAnyway, &t.strKeyboardLetters, &t.strKeyboardSigns, &t.strAudioFolder })
        b.Put(*p);
    // This early return skips every later group even when wVersion is high, giving a record that
    // simply stops after strAudioFolder.
    if (opt.bEndAfter38)
        return QByteArray(reinterpret_cast<const char*>(b.GetBuffer()), b.GetDataLength());
    b.PutInt(t.bSummaryReports);
    b.PutInt(t.bPromptViewReport);
    b.Put(t.strReportPrefix);
    b.PutInt(t.bNoComments);
    b.PutInt(t.bIncludeComments);
    b.PutInt(t.bProbeFirstVisit);
    b.Put(t.strProbe);
    // Each group below appears only from the version that added it, so BuildRecord(N, ...) holds
    // exactly the fields a version N writer produced.
    if (wVersion >= 5) {
        b.Put(t.strImageFolder);
        b.Put(t.strViewPicture);
        b.Put(t.strDocFolder);
        b.PutDword(t.dwLanguageWord);
    }
    if (wVersion >= 6) {
        // PackProps fails on an empty font table (see EmptyFontTableCannotBeWritten), which is why
        // Sample always fills four fonts.
        EXPECT_TRUE(s.m_FontTable.PackProps(&b));
        b.PutInt(t.bLanguageFormats);
        b.PutInt(t.bLoadKeyboard);
        b.PutInt(t.bInsertLetterCodes);
        b.PutInt(t.bSaveNoPrompt);
    }
    // The voice pair is stored only for mode 4, so reading another mode's record must leave both
    // voice strings empty.
    if (wVersion >= 7 && t.iMode == 4) {
        b.Put(s.m_strVoiceVendor);
        b.Put(s.m_strVoiceName);
    }
    // Colours are stored only for modes 3 and 4, so a mode 5 record has no count field at all, not
    // a zero count.
    if (wVersion >= 8 && (t.iMode == 3 || t.iMode == 4))
        PutColors(b, s.m_Colors);
    if (wVersion >= 9) {
        b.PutInt(s.m_bUniqueDataFile);
        b.Put(t.strDateInvalid);
        b.Put(t.strRankMinimum);
    }
    if (wVersion >= 10)
        b.PutInt(s.m_bAutoWhenSkipped);
    // No group is gated on version 11, so records of versions 10 and 11 share one layout here; the
    // v11 case differs only in how its texts are read.
    if (wVersion >= 12) {
        b.PutInt(s.m_bProgressBar);
        b.PutUint(s.m_nProgressValue);
        b.PutInt(s.m_iProgressPlacement);
        b.PutInt(s.m_iTextInputMethod);
        b.Put(t.strOpenKeyboard);
        b.Put(t.strRangeMessage);
    }
    return QByteArray(reinterpret_cast<const char*>(b.GetBuffer()), b.GetDataLength());
}

// A record with a distinct value in every field. The texts that old versions
// turn into RTF hold the characters RTF escapes.
CZicGlobalItems Sample(int iMode)
{
    CZicGlobalItems s;
    tagINTERVIEW& t = s.m_Interview;
    t.iMode = iMode;
    // Most integer fields hold their own field number (nDontKnowKey is 13, bSummaryReports is 39),
    // so a field read from the wrong position shows up as a wrong number.
    t.iPlatform = 2;
    t.nPause = 500;
    t.strExitPassword = QStringLiteral("exit-pw");
    t.nQuestionSpace = 505;
    t.nButtonShape = 106;
    t.nQuestionFontSize = 17;
    t.nResponseFontSize = 18;
    t.nFocusDisplacement = 9;
    t.bKeyboardInput = 1;
    t.strKeySeparator = QStringLiteral(" - ");
    t.strReserved = QStringLiteral("res");
    t.nDontKnowKey = 13;
    t.nRefuseKey = 14;
    t.nNotApplicableKey = 15;
    t.bSpeechFallback = 16;
    t.bNoResumeCompleted = 17;
    t.bRestrictRefuse = 18;
    t.bHideDisallowed = 19;
    t.bReadChoices = 20;
    t.bReplaceWithSkipCode = 21;
    t.strDontKnow = QStringLiteral("Don't Know");
    t.strRefuse = QStringLiteral("Refuse to Answer");
    t.strNotApplicable = QStringLiteral("Not Applicable");
    t.strPrevious = QStringLiteral("Previous Question");
    t.strNext = QStringLiteral("Next Question");
    t.strRepeat = QStringLiteral("Repeat the Question");
    t.strClear = QStringLiteral("Clear");
    t.strBack = QStringLiteral("Back");
    t.strAlt = QStringLiteral("Alt");
    t.strResponseRequired = QStringLiteral("Response {is} required");
    t.strTooBig = QStringLiteral("Number is too big \\ {max}");
    t.strTooSmall = QStringLiteral("Number is too small {min}");
    t.strTryAgain = QStringLiteral("Try Again");
    t.strUseAnyway = QStringLiteral("Use Anyway");
    t.strKeyboardLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ  ");
    t.strKeyboardSigns = QStringLiteral("1234567890-.,;:?!/'+()*%$#<>");
    t.strAudioFolder = QStringLiteral("C:\\Audio\\");
    t.bSummaryReports = 39;
    t.bPromptViewReport = 40;
    t.strReportPrefix = QStringLiteral("Rep");
    t.bNoComments = 42;
    t.bIncludeComments = 43;
    t.bProbeFirstVisit = 44;
    t.strProbe = QStringLiteral("Probe");
    t.strImageFolder = QStringLiteral("C:\\Images\\");
    t.strViewPicture = QStringLiteral("View Picture");
    t.strDocFolder = QStringLiteral("C:\\Docs\\");
    t.dwLanguageWord = 0x49;
    t.bLanguageFormats = 51;
    t.bLoadKeyboard = 52;
    t.bInsertLetterCodes = 53;
    t.bSaveNoPrompt = 54;
    t.strDateInvalid = QStringLiteral("Date entered is invalid {d}");
    t.strRankMinimum = QStringLiteral("Number of items ranked is less than required minimum \\");
    t.strOpenKeyboard = QStringLiteral("Open Keyboard");
    t.strRangeMessage = QStringLiteral("You must enter a value from \\{0\\} to \\{1\\}");
    // Four fonts, each with its own number, style and size (20, 22, 24 and 26), so a dropped or
    // reordered font fails ExpectFontsEqual.
    for (int i = 0; i < 4; ++i) {
        CRichFontInfo font;
        font.m_nFontNumber = static_cast<UINT>(i);
        font.m_wStyle = static_cast<WORD>(i);
        font.m_nCharSet = 0;
        font.m_nPitch = CRichFontInfo::PITCH_VARIABLE;
        font.m_lSize = 20 + 2 * i;
        font.SetFamily(QStringLiteral("fswiss"));
        font.SetName(QStringLiteral("Font %1").arg(i));
        s.m_FontTable.Add(font);
    }
    s.m_strVoiceVendor = QStringLiteral("Vendor");
    s.m_strVoiceName = QStringLiteral("Voice");
    // Three colours numbered 0, 4 and 9 differ from the eleven defaults numbered 0 to 10, so a
    // reader that substitutes defaults is caught.
    s.m_Colors = { CColorRefItem(0, 0x010203, 0x040506), CColorRefItem(4, 0x111111, 0x222222),
        CColorRefItem(9, 0x333333, 0x444444) };
    s.m_bUniqueDataFile = 59;
    s.m_bAutoWhenSkipped = 62;
    s.m_bProgressBar = 63;
    s.m_nProgressValue = 64;
    s.m_iProgressPlacement = 1;
    s.m_iTextInputMethod = 2;
    return s;
}

// EXPECT_TRUE records a failed PackData but still returns whatever bytes were written, so the byte
// comparison that follows also runs.
QByteArray Pack(CZicGlobalItems& items)
{
    CBlock b;
    EXPECT_TRUE(items.PackData(&b));
    return QByteArray(reinterpret_cast<const char*>(b.GetBuffer()), b.GetDataLength());
}

// The bytes are copied into a writable block and the position is reset to 0, so ParseData reads
// from the lead word; bReport lets a refusal be shown through the prompt.
bool Parse(const QByteArray& bytes, CZicGlobalItems& items, bool bReport = false)
{
    CBlock b;
    b.SetStoring(true);
    b.PutBytes(bytes.constData(), static_cast<DWORD>(bytes.size()));
    b.SetPosition(0);
    return items.ParseData(&b, bReport);
}

void ExpectFontsEqual(const CRichFontTable& a, const CRichFontTable& b)
{
    // ASSERT_EQ returns only from this helper, so the loop below never indexes past the shorter
    // table.
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (int i = 0; i < a.GetSize(); ++i) {
        const CRichFontInfo* x = a.GetAt(i);
        const CRichFontInfo* y = b.GetAt(i);
        EXPECT_EQ(x->m_wStyle, y->m_wStyle) << i;
        EXPECT_EQ(x->m_nFontNumber, y->m_nFontNumber) << i;
        EXPECT_EQ(x->m_lSize, y->m_lSize) << i;
        EXPECT_EQ(x->m_strName, y->m_strName) << i;
        // Match covers the font properties not compared one by one above.
        EXPECT_TRUE(x->Match(*y)) << i;
    }
}

void ExpectColorsEqual(const std::vector<CColorRefItem>& a, const std::vector<CColorRefItem>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i].Equals(b[i])) << i;
}

// tagINTERVIEW is compared with its own operator==, so a mismatch there reports only false without
// naming the field.
void ExpectAllEqual(const CZicGlobalItems& a, const CZicGlobalItems& b)
{
    EXPECT_TRUE(a.m_Interview == b.m_Interview);
    ExpectFontsEqual(a.m_FontTable, b.m_FontTable);
    EXPECT_EQ(a.m_strVoiceVendor, b.m_strVoiceVendor);
    EXPECT_EQ(a.m_strVoiceName, b.m_strVoiceName);
    ExpectColorsEqual(a.m_Colors, b.m_Colors);
    EXPECT_EQ(a.m_bUniqueDataFile, b.m_bUniqueDataFile);
    EXPECT_EQ(a.m_bAutoWhenSkipped, b.m_bAutoWhenSkipped);
    EXPECT_EQ(a.m_bProgressBar, b.m_bProgressBar);
    EXPECT_EQ(a.m_nProgressValue, b.m_nProgressValue);
    EXPECT_EQ(a.m_iProgressPlacement, b.m_iProgressPlacement);
    EXPECT_EQ(a.m_iTextInputMethod, b.m_iTextInputMethod);
}

// Eleven items numbered 0 to 10, built with the one-argument CColorRefItem constructor; their
// colours come from that constructor and are compared through Equals.
std::vector<CColorRefItem> DefaultColors()
{
    std::vector<CColorRefItem> colors;
    for (DWORD i = 0; i < 11; ++i)
        colors.emplace_back(i);
    return colors;
}

// ---- the current version ----

TEST(ZicGlobalItems, StartsWithLeadWordAndFirstFieldsAsDocumented)
{
    CZicGlobalItems items;
    items.m_Interview.iMode = 3;
    items.m_Interview.nPause = 500;
    // One font is added only because PackData refuses an empty font table.
    items.m_FontTable.Add(CRichFontInfo());
    const QByteArray bytes = Pack(items);
    const QByteArray expected = Hex("06 B2 04 00 0C 00 00 00" // lead word: version 12
                                    "05 B2 04 00 03 00 00 00" // 1 mode
                                    "05 B2 04 00 00 00 00 00" // 2 platform
                                    "04 B2 04 00 F4 01 00 00" // 3 pause 500
                                    "08 B2 00 00"); // 4 exit password, empty
    // Only the prefix as long as the expected bytes is compared, so the fields after the exit
    // password are left to the full-order tests.
    EXPECT_EQ(Dump(bytes.left(expected.size())), Dump(expected));
}

class ZicGlobalItemsCurrent : public ::testing::TestWithParam<int>
{
};

TEST_P(ZicGlobalItemsCurrent, WritesTheDocumentedOrderAndReadsEveryFieldBack)
{
    CZicGlobalItems written = Sample(GetParam());
    const QByteArray bytes = Pack(written);
    // The packed bytes must equal a version 12 record built field by field, so any change in the
    // writer's order shows as a difference between the two Dumps.
    EXPECT_EQ(Dump(bytes), Dump(BuildRecord(12, written)));

    CZicGlobalItems read;
    ASSERT_TRUE(Parse(bytes, read));
    EXPECT_EQ(read.GetStoredVersion(), 12);
    CZicGlobalItems expected = Sample(GetParam());
    // Only a self-interview stores a voice; only modes 3 and 4 store colours.
    if (GetParam() != 4) {
        expected.m_strVoiceVendor.clear();
        expected.m_strVoiceName.clear();
    }
    if (GetParam() != 3 && GetParam() != 4)
        expected.m_Colors.clear();
    ExpectAllEqual(read, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, ZicGlobalItemsCurrent, ::testing::Values(3, 4, 5));

TEST(ZicGlobalItems, ModeEightIsWrittenAsVersionTen)
{
    CZicGlobalItems written = Sample(8);
    const QByteArray bytes = Pack(written);
    // A mode 8 record is packed in the version 10 layout: no voice, no colours (mode 8 is neither
    // 3 nor 4) and none of the version 12 fields.
    EXPECT_EQ(Dump(bytes), Dump(BuildRecord(10, written)));
    // A version 12 reader still accepts version 12 records after holding mode 8.
    CZicGlobalItems read = Sample(8);
    ASSERT_TRUE(Parse(BuildRecord(12, Sample(3)), read));
    // The mode comes from the parsed record, replacing the 8 held before.
    EXPECT_EQ(read.m_Interview.iMode, 3);
}

TEST(ZicGlobalItems, LaterVersionIsRefusedWithTheLaterVersionMessage)
{
    // ScriptedPrompt collects each text shown, and ScopedPrompt installs it only for this test's
    // scope.
    platform::ScriptedPrompt prompt;
    platform::ScopedPrompt scoped(&prompt);
    CZicGlobalItems read;
    // Version 13 is one above the current 12; bReport is true, so the refusal must show exactly
    // one message.
    EXPECT_FALSE(Parse(BuildRecord(13, Sample(3)), read, true));
    ASSERT_EQ(prompt.Texts().size(), 1);
    EXPECT_EQ(prompt.Texts().front(), QString::fromLatin1(MSG_ITEM_LATER_VERSION));
}

TEST(ZicGlobalItems, ExitPasswordIsCarriedAsPlainText)
{
    CZicGlobalItems written = Sample(4);
    const QByteArray bytes = Pack(written);
    // The password's characters appear unchanged in the packed bytes.
    EXPECT_TRUE(bytes.contains("exit-pw"));
    CZicGlobalItems read;
    ASSERT_TRUE(Parse(bytes, read));
    EXPECT_EQ(read.m_Interview.strExitPassword, QStringLiteral("exit-pw"));
}

// ---- older versions ----

struct OldCase
{
    // The name becomes the test's suffix through the naming lambda at the end of the
    // instantiation.
    const char* name;
    WORD wVersion;
    int iMode;
    // Turns the sample into what a reader of this version must give.
    std::function<void(CZicGlobalItems&)> expect;
};

// These five texts are turned into RTF by readers of versions 10 and earlier; the v11 case skips
// this call.
void ConvertTexts(tagINTERVIEW& t)
{
    for (QString* p :
        { &t.strResponseRequired, &t.strTooBig, &t.strTooSmall, &t.strDateInvalid, &t.strRankMinimum })
        *p = PlainToRich(*p);
}

// Each ClearFromN calls ClearFromN+1, so the expectation for a version below N removes every group
// added at N or later; ClearFrom5, for example, yields what a version 4 reader gives.
void ClearFrom12(CZicGlobalItems& e)
{
    e.m_bProgressBar = 0;
    e.m_nProgressValue = 0;
    e.m_iProgressPlacement = 0;
    e.m_iTextInputMethod = 0;
    e.m_Interview.strOpenKeyboard.clear();
    e.m_Interview.strRangeMessage.clear();
}

void ClearFrom10(CZicGlobalItems& e)
{
    ClearFrom12(e);
    e.m_bAutoWhenSkipped = 0;
}

void ClearFrom9(CZicGlobalItems& e)
{
    ClearFrom10(e);
    e.m_bUniqueDataFile = 0;
    // Records before version 9 have no date text, and the reader copies strTooBig into it;
    // ConvertTexts runs after this copy, so the copy is converted too.
    e.m_Interview.strDateInvalid = e.m_Interview.strTooBig;
    e.m_Interview.strRankMinimum.clear();
}

void ClearFrom8(CZicGlobalItems& e)
{
    ClearFrom9(e);
    // Before version 8 the reader supplies the eleven default colours instead of an empty list.
    e.m_Colors = DefaultColors();
}

void ClearFrom7(CZicGlobalItems& e)
{
    ClearFrom8(e);
    e.m_strVoiceVendor.clear();
    e.m_strVoiceName.clear();
}

void ClearFrom6(CZicGlobalItems& e)
{
    ClearFrom7(e);
    // Records before version 6 carry no font table, so the expected table is empty.
    e.m_FontTable.RemoveEntries();
    tagINTERVIEW& t = e.m_Interview;
    t.bLanguageFormats = 0;
    t.bLoadKeyboard = 0;
    // Before version 6 the letter-code switch takes the value of bKeyboardInput, which Sample sets
    // to 1.
    t.bInsertLetterCodes = t.bKeyboardInput;
    t.bSaveNoPrompt = 0;
}

void ClearFrom5(CZicGlobalItems& e)
{
    ClearFrom6(e);
    tagINTERVIEW& t = e.m_Interview;
    t.strImageFolder.clear();
    t.strViewPicture.clear();
    t.strDocFolder.clear();
    t.dwLanguageWord = 0;
}

class ZicGlobalItemsOld : public ::testing::TestWithParam<OldCase>
{
};

TEST_P(ZicGlobalItemsOld, ReadsWithTheDocumentedDefaultsAndConversions)
{
    const OldCase& c = GetParam();
    CZicGlobalItems stored = Sample(c.iMode);
    CZicGlobalItems read;
    // Parse must succeed, and GetStoredVersion must report the record's own version rather than
    // 12.
    ASSERT_TRUE(Parse(BuildRecord(c.wVersion, stored), read));
    EXPECT_EQ(read.GetStoredVersion(), c.wVersion);
    CZicGlobalItems expected = Sample(c.iMode);
    c.expect(expected);
    ExpectAllEqual(read, expected);
}

INSTANTIATE_TEST_SUITE_P(Versions, ZicGlobalItemsOld,
    ::testing::Values(OldCase { "v4_no_folders_fonts_or_colours", 4, 3,
                          [](CZicGlobalItems& e) {
                              ClearFrom5(e);
                              ConvertTexts(e.m_Interview);
                          } },
        OldCase { "v5_letter_codes_follow_keyboard_input", 5, 3,
            [](CZicGlobalItems& e) {
                ClearFrom6(e);
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v6_fonts_and_own_letter_codes", 6, 4,
            [](CZicGlobalItems& e) {
                ClearFrom7(e);
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v7_self_interview_voice_and_eleven_default_colours", 7, 4,
            [](CZicGlobalItems& e) {
                ClearFrom8(e);
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v7_interviewer_eleven_default_colours", 7, 3,
            [](CZicGlobalItems& e) {
                ClearFrom8(e);
                // Mode 3 stores no voice even in version 7, so on top of ClearFrom8 the voice
                // strings are cleared.
                e.m_strVoiceVendor.clear();
                e.m_strVoiceName.clear();
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v8_stored_colours_and_date_text_from_too_big", 8, 3,
            [](CZicGlobalItems& e) {
                ClearFrom9(e);
                e.m_strVoiceVendor.clear();
                e.m_strVoiceName.clear();
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v8_telephone_mode_stores_no_colours", 8, 5,
            [](CZicGlobalItems& e) {
                ClearFrom9(e);
                e.m_strVoiceVendor.clear();
                e.m_strVoiceName.clear();
                // In version 8 a mode 5 record stores no colours, and the reader gives an empty
                // list rather than the defaults.
                e.m_Colors.clear();
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v9_own_date_and_rank_texts", 9, 4,
            [](CZicGlobalItems& e) {
                ClearFrom10(e);
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v10_last_plain_text_version", 10, 4,
            [](CZicGlobalItems& e) {
                ClearFrom12(e);
                ConvertTexts(e.m_Interview);
            } },
        OldCase { "v11_texts_already_rtf", 11, 4, [](CZicGlobalItems& e) { ClearFrom12(e); } }),
    [](const ::testing::TestParamInfo<OldCase>& info) { return std::string(info.param.name); });

TEST(ZicGlobalItems, VersionSevenGetsElevenDefaultColoursNumberedZeroToTen)
{
    CZicGlobalItems read;
    ASSERT_TRUE(Parse(BuildRecord(7, Sample(3)), read));
    // ASSERT_EQ stops the test before the loop could index past a shorter list.
    ASSERT_EQ(read.m_Colors.size(), 11u);
    for (DWORD i = 0; i < 11; ++i) {
        EXPECT_EQ(read.m_Colors[i].m_dwItem, i);
        EXPECT_TRUE(read.m_Colors[i].Equals(CColorRefItem(i))) << i;
    }
}

TEST(ZicGlobalItems, VersionEightCopiesTooBigIntoDateInvalid)
{
    CZicGlobalItems read;
    ASSERT_TRUE(Parse(BuildRecord(8, Sample(3)), read));
    EXPECT_EQ(read.m_Interview.strDateInvalid, read.m_Interview.strTooBig);
    // The plain text was converted before copying: its backslash is doubled and each brace gains a
    // backslash.
    EXPECT_EQ(read.m_Interview.strDateInvalid, QStringLiteral("Number is too big \\\\ \\{max\\}"));
}

TEST(ZicGlobalItems, MissingOptionalFieldsTakeTheirDefaults)
{
    CZicGlobalItems stored = Sample(3);
    CZicGlobalItems read;
    // Both options are set: a version 4 record without switches 17 to 21 that also ends after
    // field 38.
    ASSERT_TRUE(Parse(BuildRecord(4, stored, { true, true }), read));
    const tagINTERVIEW& t = read.m_Interview;
    EXPECT_EQ(t.bNoResumeCompleted, 0);
    EXPECT_EQ(t.bRestrictRefuse, 0);
    EXPECT_EQ(t.bHideDisallowed, 0);
    EXPECT_EQ(t.bReadChoices, 0);
    EXPECT_EQ(t.bReplaceWithSkipCode, 0);
    // Zero because fields 39 onward are absent from the record.
    EXPECT_EQ(t.bSummaryReports, 0);
    EXPECT_EQ(t.bNoComments, 0);
    EXPECT_EQ(t.bIncludeComments, 0);
    EXPECT_EQ(t.bProbeFirstVisit, 0);
    // The first and last texts still match, so the texts after the gap are read from their own
    // positions and not shifted into the switch slots.
    EXPECT_EQ(t.strDontKnow, stored.m_Interview.strDontKnow);
    EXPECT_EQ(t.strAudioFolder, stored.m_Interview.strAudioFolder);
}

// ---- damage ----

TEST(ZicGlobalItems, EveryTruncationFailsAndLeavesTheRecordAsItWas)
{
    const QByteArray full = BuildRecord(12, Sample(4));
    // Every proper prefix, including the empty one, must be refused.
    for (qsizetype n = 0; n < full.size(); ++n) {
        // read starts as a mode 3 sample while the record is mode 4, so any field written before
        // the failure would show in ExpectAllEqual.
        CZicGlobalItems read = Sample(3);
        ASSERT_FALSE(Parse(full.left(n), read)) << n;
        ExpectAllEqual(read, Sample(3));
    }
}

TEST(ZicGlobalItems, ColourCountBeyondTheRecordIsRefused)
{
    CZicGlobalItems stored = Sample(3);
    // Mode 3 stores colours in version 12, so the count field is present.
    QByteArray bytes = BuildRecord(12, stored);
    // The colour count (3) is the last UINT 3 followed by a UINT 0 (colour item 0).
    const QByteArray count = Hex("04 B2 04 00 03 00 00 00 04 B2 04 00 00 00 00 00");
    const qsizetype at = bytes.lastIndexOf(count);
    ASSERT_GT(at, 0);
    // The four value bytes of that count are overwritten, so the count claims far more colours
    // than the rest of the record can hold.
    bytes[at + 4] = '\xFF';
    bytes[at + 5] = '\xFF';
    bytes[at + 6] = '\xFF';
    bytes[at + 7] = '\x7F';
    CZicGlobalItems read;
    // bReport is left false, so the refusal is checked only through the return value.
    EXPECT_FALSE(Parse(bytes, read));
}

TEST(ZicGlobalItems, EmptyFontTableCannotBeWritten)
{
    CZicGlobalItems items;
    // The font table is left empty, which makes PackData refuse to write anything.
    items.m_Interview.iMode = 3;
    CBlock b;
    EXPECT_FALSE(items.PackData(&b));
}

} // namespace
