// Tests of the interview languages: default faces by character set, adding and deleting with fonts and audio
// script versions kept aligned, the commands' enabling, and the properties record written only when changed.
#include "designer/model/VekLanguages.h"
#include "designer/model/PropItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

using namespace vekdoctest;

// One row of the face table: a locale identifier and the face name that both
// DefaultFaceForLanguage and NewLanguageFont must give for it.
struct FaceCase
{
    DWORD dwLCID;
    const char* pszFace;
};

class FaceCases : public ::testing::TestWithParam<FaceCase>
{
};

TEST_P(FaceCases, DefaultFaceByCharacterSet)
{
    const FaceCase c = GetParam();
    EXPECT_EQ(DefaultFaceForLanguage(c.dwLCID), QString::fromLatin1(c.pszFace));
    // A new language's font takes the expected face, the character set that the platform locale
    // reports for the same identifier, the "fswiss" family and size 18, whatever the language.
    const CRichFontInfo font = NewLanguageFont(c.dwLCID);
    EXPECT_EQ(font.m_strName, QString::fromLatin1(c.pszFace));
    EXPECT_EQ(font.m_nCharSet, platform::locale::CharSet(c.dwLCID));
    EXPECT_EQ(font.m_strFamily, QStringLiteral("fswiss"));
    EXPECT_EQ(font.m_lSize, 18);
}

INSTANTIATE_TEST_SUITE_P(Table, FaceCases,
    ::testing::Values(FaceCase { 0x0411, "MS PGothic" }, // Japanese, 128
        FaceCase { 0x0419, "Tahoma" }, // Russian, 204
        FaceCase { 0x0409, "Tahoma" }, // English, 0
        FaceCase { 0x0412, "Gulim" }, // Korean, 129
        FaceCase { 0x0804, "SimSun" }, // Chinese (PRC), 134
        FaceCase { 0x0404, "MingLiu" }, // Chinese (Taiwan), 136
        FaceCase { 0x0439, "Arial Unicode MS" })); // Hindi: no ANSI code page

TEST(VekLanguagesTest, DeletingTheFirstMovesTheSecondsFontAndAudioVersion)
{
    auto pDoc = NewDoc();
    CVekDoc& doc = *pDoc;
    ASSERT_EQ(doc.GetLanguages().size(), 1u);
    const DWORD dwFirst = doc.GetLanguages()[0];
    // The second language is picked to differ from whichever one the new document starts with, so
    // Add always adds a real second entry.
    const DWORD dwSecond = dwFirst == 0x0411 ? 0x0419 : 0x0411;
    CVekLanguages::Add(doc, dwSecond);
    ASSERT_EQ(doc.GetLanguages().size(), 2u);
    EXPECT_EQ(doc.GetAudioScriptVersion(1), 0u);
    // Version 7 goes to index 1, the second language. After the first language is deleted, it must
    // show up at index 0, so versions move with their languages.
    doc.SetAudioScriptVersion(1, 7);
    const QString strFace = doc.GetFontForLng(dwSecond)->m_strName;
    EXPECT_EQ(strFace, DefaultFaceForLanguage(dwSecond));
    EXPECT_TRUE(CVekLanguages::CanDelete(doc));

    // The flag is cleared first, so the IsModified check below proves that Delete itself marks the
    // document.
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(CVekLanguages::Delete(doc, dwFirst));
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.GetLanguages(), std::vector<DWORD> { dwSecond });
    EXPECT_EQ(doc.GetAudioScriptVersion(0), 7u);
    EXPECT_EQ(doc.GetFontForLng(dwSecond)->m_strName, strFace);
    // The last language stays.
    EXPECT_FALSE(CVekLanguages::CanDelete(doc));
    EXPECT_FALSE(CVekLanguages::Delete(doc, dwSecond));
}

TEST(VekLanguagesTest, AddIsOfferedUntilEveryLanguageIsUsed)
{
    const std::vector<DWORD> all = { 0x0409, 0x040C, 0x0407 };
    // Offered returns the languages not yet used. English is used here, so French and German
    // remain.
    const std::vector<DWORD> offered = CVekLanguages::Offered(all, { 0x0409 });
    // Sorted by name: French before German.
    EXPECT_EQ(offered, (std::vector<DWORD> { 0x040C, 0x0407 }));
    EXPECT_TRUE(CVekLanguages::CanAdd(all, { 0x0409 }));
    // All three are used, listed in another order than in all, so nothing is left to add.
    EXPECT_FALSE(CVekLanguages::CanAdd(all, { 0x0407, 0x0409, 0x040C }));
}

TEST(VekLanguagesTest, PropertiesSavedUnchangedWriteNothing)
{
    auto pDoc = NewDoc();
    CVekDoc& doc = *pDoc;
    // Saving first gives a baseline file image for a document with no properties.
    ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    // None stored and none typed: nothing is written.
    const QByteArray empty = FileBytes(doc);
    CPropItems props;
    ASSERT_TRUE(CVekLanguages::ReadProperties(doc, props));
    bool bWritten = true;
    // bWritten starts as true, so the false result shows that WriteProperties cleared it.
    ASSERT_TRUE(CVekLanguages::WriteProperties(doc, props, &bWritten));
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(FileBytes(doc), empty);

    props.m_strTitle = QStringLiteral("Health survey");
    // A changed title is written. The save after it brings the file up to date and clears the
    // modified flag.
    ASSERT_TRUE(CVekLanguages::WriteProperties(doc, props, &bWritten));
    EXPECT_TRUE(bWritten);
    ASSERT_TRUE(doc.OnSaveDocument(doc.GetPathName()));
    EXPECT_FALSE(doc.IsModified());

    const QByteArray before = FileBytes(doc);
    CPropItems again;
    ASSERT_TRUE(CVekLanguages::ReadProperties(doc, again));
    EXPECT_EQ(again.m_strTitle, QStringLiteral("Health survey"));
    // Writing back exactly what was read writes nothing, and the saved bytes stay identical even
    // with a title stored.
    ASSERT_TRUE(CVekLanguages::WriteProperties(doc, again, &bWritten));
    EXPECT_FALSE(bWritten);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(FileBytes(doc), before);
}
