// Tests of the warehouse manager's small dialogs: the duplicate-interview question and the transfer dialogs'
// button.
#include "warehouse/ui/DlgReplace.h"
#include "warehouse/ui/HuxDialogs.h"

#include "testsupport/TestSupport.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// ---- the duplicate-interview question ----

struct StatusRow
{
    const char* name;
    UINT nStatus;
    WORD wMode;
    const char* text;
};

class ReplaceStatusTest : public ::testing::TestWithParam<StatusRow>
{
};

// How far each copy got, without the marks of the warehouse's own dealings with it.
TEST_P(ReplaceStatusTest, ShowsHowFarTheInterviewGot)
{
    const StatusRow& row = GetParam();
    EXPECT_EQ(CDlgReplace::StatusOf({ QString(), row.nStatus, row.wMode }).toStdString(), row.text);
}

INSTANTIATE_TEST_SUITE_P(Table, ReplaceStatusTest,
    ::testing::Values(StatusRow { "Complete", 0x2, 3, "Complete" },
        StatusRow { "Incomplete", 0x1, 3, "Incomplete" }, StatusRow { "Empty", 0x0, 3, "Empty" },
        StatusRow { "ResumedLater", 0x4001, 3, "Resumed Later" },
        StatusRow { "ShippedDuplicate", 0x2102, 3, "Complete" },
        StatusRow { "TransferredChanged", 0x1201, 3, "Incomplete" },
        StatusRow { "VerifiedEntry", 0x8, 21, "Complete" },
        StatusRow { "UnverifiedEntry", 0x2, 21, "Unverified" },
        StatusRow { "WebResumedComplete", 0x4002, 13, "Resumed Later (Complete)" }),
    [](const ::testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

// Two copies of interview 12 started the same minute: the warehouse's complete one and an incomplete copy
// taken while the interview was still open. The question says which is which; Enter keeps both.
TEST(DlgReplace, ShowsBothStatusesAndEnterKeepsBoth)
{
    const QString strStart = QStringLiteral("12/15/26 02:40PM");
    CDlgReplace dlg(QStringLiteral("12"), { strStart, 0x2, 3 }, { strStart, 0x1, 3 });
    EXPECT_EQ(dlg.StartText(0), strStart);
    EXPECT_EQ(dlg.StartText(1), strStart);
    EXPECT_EQ(dlg.StatusText(0), QStringLiteral("Complete"));
    EXPECT_EQ(dlg.StatusText(1), QStringLiteral("Incomplete"));
    EXPECT_TRUE(dlg.NoButton()->isDefault());
    EXPECT_FALSE(dlg.YesButton()->isDefault());
    EXPECT_FALSE(dlg.YesToAllButton()->isDefault());
    dlg.show();
    ASSERT_NE(dlg.windowHandle(), nullptr);
    EXPECT_EQ(dlg.focusWidget(), dlg.NoButton());
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.Answer(), IWhFrame::Replace::No);
}

TEST(DlgReplace, EachButtonGivesItsAnswer)
{
    const IWhFrame::Duplicate side { QStringLiteral("12/15/26 02:40PM"), 0x2, 3 };
    const struct
    {
        QPushButton* (CDlgReplace::*button)() const;
        IWhFrame::Replace answer;
    } rows[] = { { &CDlgReplace::YesButton, IWhFrame::Replace::Yes },
        { &CDlgReplace::YesToAllButton, IWhFrame::Replace::YesToAll },
        { &CDlgReplace::NoButton, IWhFrame::Replace::No } };
    for (const auto& row : rows) {
        CDlgReplace dlg(QStringLiteral("12"), side, side);
        dlg.show();
        (dlg.*row.button)()->click();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.Answer(), row.answer);
    }
    CDlgReplace dlg(QStringLiteral("12"), side, side);
    dlg.show();
    QTest::keyClick(dlg.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.Answer(), IWhFrame::Replace::No);
}

// ---- the transfer dialogs ----

QString AcceptText(QFileDialog& dlg)
{
    auto* pBox = dlg.findChild<QDialogButtonBox*>();
    if (!pBox)
        return QStringLiteral("(no buttons)");
    for (QAbstractButton* p : pBox->buttons())
        if (pBox->buttonRole(p) == QDialogButtonBox::AcceptRole)
            return p->text();
    return QStringLiteral("(no accept button)");
}

// Highlights the row strName in the dialog's list with the keys, as the user moves through it.
void Highlight(QFileDialog& dlg, const QString& strName)
{
    auto* pList = dlg.findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(pList, nullptr);
    // The folder is read on another thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QModelIndex root = pList->rootIndex();
            for (int r = 0; r < pList->model()->rowCount(root); ++r)
                if (pList->model()->index(r, 0, root).data().toString() == strName)
                    return true;
            return false;
        },
        5000));
    QTest::keyClick(pList, Qt::Key_Home);
    for (int i = 0; i < 10 && pList->currentIndex().data().toString() != strName; ++i)
        QTest::keyClick(pList, Qt::Key_Down);
    ASSERT_EQ(pList->currentIndex().data().toString(), strName);
}

// The button is "Transfer" whatever is highlighted; a highlighted folder no longer renames it "Open".
TEST(TransferDialogs, TheButtonReadsTransferWithAFolderHighlighted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(vektest::WriteFile(dir.filePath(QStringLiteral("A.ARN")), QByteArray("x")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("SUB")));
    CDlgAddFiles files(dir.path());
    files.show();
    EXPECT_EQ(AcceptText(files).toStdString(), "Transfer");
    ASSERT_NO_FATAL_FAILURE(Highlight(files, QStringLiteral("SUB")));
    EXPECT_EQ(AcceptText(files).toStdString(), "Transfer");
    ASSERT_NO_FATAL_FAILURE(Highlight(files, QStringLiteral("A.ARN")));
    EXPECT_EQ(AcceptText(files).toStdString(), "Transfer");

    CDlgSelectFolder folder(dir.path());
    folder.show();
    ASSERT_NO_FATAL_FAILURE(Highlight(folder, QStringLiteral("SUB")));
    EXPECT_EQ(AcceptText(folder).toStdString(), "Transfer");
}

} // namespace
