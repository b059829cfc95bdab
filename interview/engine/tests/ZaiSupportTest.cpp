// Checks of the engine tests' own control-file builder.
#include "interview/engine/tests/ZaiTestSupport.h"

#include <QTemporaryDir>

// Builds a question on SEX, a skip and an information item, then reads the file back through the
// control document.
TEST(ZaiSupport, BuiltControlFileReadsBackItsItemsAndDictionary)
{
    QTemporaryDir dir;
    zaitest::ControlBuilder b;
    const int v = b.AddCoded(QStringLiteral("SEX"), { QStringLiteral("Male"), QStringLiteral("Female") });
    b.AddQuestion(v, QStringLiteral("Sex?"));
    b.AddSkip(2);
    b.AddInfo(QStringLiteral("Thanks"));
    const QString base = b.Write(dir.path());
    CZicDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(base + QStringLiteral(".MUR"), true));
    // One row per item, in the order added: question, skip, information.
    EXPECT_EQ(doc.GetRowDirectory().GetSize(), 3);
    // Item 0 reads back as the question with its text, and dictionary entry 0 keeps the coded
    // variable's name and two labels.
    auto q = doc.ReadItem(0, false);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(static_cast<CZicDataItems*>(q.get())->m_strQuestion, QStringLiteral("Sex?"));
    ASSERT_NE(doc.GetVarInfo(0), nullptr);
    EXPECT_EQ(doc.GetVarInfo(0)->m_strName, QStringLiteral("SEX"));
    EXPECT_EQ(doc.GetVarInfo(0)->m_Labels.size(), 2u);
}
