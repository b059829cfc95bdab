// The preview of a stretch of a specification through the real preview libraries, loaded as the designer
// loads them: the first element of the stretch shows with the earlier test values in place, the session log
// holds them (read by Python's csv module as UTF-16), Quit from a timer ends the preview, and nothing is left
// in the private temporary folder.
#include "designer/preview/tests/PreviewTestSpec.h"

#include "designer/preview/PreviewLibraries.h"
#include "platform/File.h"
#include "testsupport/Wait.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

QMainWindow* Frame()
{
    for (QWidget* p : QApplication::topLevelWidgets())
        if (p->isVisible() && QByteArray(p->metaObject()->className()) == "CPreviewFrameWnd")
            return qobject_cast<QMainWindow*>(p);
    return nullptr;
}

QString ShownText(QWidget* pFrame)
{
    QString out;
    for (QTextEdit* p : pFrame->findChildren<QTextEdit*>())
        if (p->isVisible())
            out += p->toPlainText() + QLatin1Char('|');
    return out;
}

QAction* UpdateLogAction(QWidget* pFrame)
{
    for (QAction* p : pFrame->findChildren<QAction*>())
        if (p->text() == QStringLiteral("Update &Log"))
            return p;
    return nullptr;
}

// The rows of a comma-separated UTF-16 file as Python's csv module reads them,
// fields joined by "|" and rows by newlines.
QString ReadCsvWithPython(const QString& strPath)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, sys\n"
                           "with open(sys.argv[1], encoding='utf-16', newline='') as f:\n"
                           "    for row in csv.reader(f):\n"
                           "        print('|'.join(row))\n"),
            strPath });
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

TEST(PreviewEndToEndTest, ElementsTwoToFourShowTheSecondFirstAndTheLogHoldsTheEarlierValues)
{
    SpecFile spec;
    Number(spec, QStringLiteral("SUBJECT"), 7); // element 1
    spec.Data(QStringLiteral("B"), RT_NUMBER, [](CDataItems& data) { // element 2
        data.GetResponseItems()->SaveTest(data.GetResponseItems()->GetSpecifyTestType(), 3);
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("Second question");
    });
    Number(spec, QStringLiteral("C")); // element 3
    Number(spec, QStringLiteral("D")); // element 4
    Number(spec, QStringLiteral("E")); // element 5
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
        s.bLog = true;
        s.strLogFolder = logs.path() + QLatin1Char('/');
        s.strSection = QStringLiteral("Run");
        s.strLogName.clear();
        s.tracked = QStringList { QStringLiteral("SUBJECT") };
    });
    const QStringList before
        = QDir(platform::PrivateTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    CPreviewLibraries libraries;
    libraries.SetSearchFolders({ QStringLiteral(VEK_PREVIEW_LIB_DIR), QStringLiteral(VEK_PREVSI_LIB_DIR) });
    RecordingHost host;
    CPreviewDriver driver(spec.Doc(), host, libraries);

    // 0 waiting for the question, 1 log asked for, 2 quit.
    int nState = 0;
    QString strShown;
    QString strFrameTitle;
    int nBoxes = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            // The box that says the log was updated.
            ++nBoxes;
            pModal->close();
            return;
        }
        QMainWindow* pFrame = Frame();
        if (!pFrame)
            return;
        if (nState == 0) {
            const QString str = ShownText(pFrame);
            if (!str.contains(QStringLiteral("question")))
                return;
            strShown = str;
            strFrameTitle = pFrame->windowTitle();
            QAction* pLog = UpdateLogAction(pFrame);
            ASSERT_NE(pLog, nullptr);
            // Outside this slot: the box the update shows runs its own loop, in
            // which this timer must go on firing.
            QTimer::singleShot(0, pLog, &QAction::trigger);
            nState = 1;
        } else if (nState == 1 && nBoxes > 0) {
            nState = 2;
            driver.StopPreview();
        }
    });
    timer.start();
    const bool bRan = driver.OnPreview(1, 3);
    timer.stop();
    ASSERT_TRUE(bRan) << host.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(host.errors.empty()) << host.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(nState, 2);
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(strShown.contains(QStringLiteral("Second question"))) << strShown.toStdString();
    EXPECT_EQ(strFrameTitle, driver.Title());
    EXPECT_TRUE(strFrameTitle.endsWith(QStringLiteral("Element 2 to Element 4")))
        << strFrameTitle.toStdString();

    const QString strLog = logs.filePath(driver.LogName() + QStringLiteral(".CSV"));
    ASSERT_TRUE(QFileInfo::exists(strLog)) << strLog.toStdString();
    EXPECT_EQ(ReadCsvWithPython(strLog), QStringLiteral("SUBJECT|NOTES\n7"));

    EXPECT_FALSE(QFileInfo::exists(driver.Folder()));
    EXPECT_EQ(QDir(platform::PrivateTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Previews the rows nFirst to nLast of the specification with the session log on and its variables
// tracked; at the first question whose text holds strWait the log is updated, and the preview is stopped.
// Returns the log's rows as Python's csv module reads them.
QString PreviewAndLog(
    SpecFile& spec, UINT nFirst, UINT nLast, const QStringList& tracked, const QString& strWait)
{
    QTemporaryDir logs;
    EXPECT_TRUE(logs.isValid());
    SetSettings(spec.Doc(), [&](CPreviewSettings& s) {
        s.bLog = true;
        s.strLogFolder = logs.path() + QLatin1Char('/');
        s.strSection = QStringLiteral("Run");
        s.strLogName.clear();
        s.tracked = tracked;
    });
    CPreviewLibraries libraries;
    libraries.SetSearchFolders({ QStringLiteral(VEK_PREVIEW_LIB_DIR), QStringLiteral(VEK_PREVSI_LIB_DIR) });
    RecordingHost host;
    CPreviewDriver driver(spec.Doc(), host, libraries);
    int nState = 0;
    int nBoxes = 0;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* pModal = QApplication::activeModalWidget()) {
            ++nBoxes;
            pModal->close();
            return;
        }
        QMainWindow* pFrame = Frame();
        if (!pFrame)
            return;
        if (nState == 0 && ShownText(pFrame).contains(strWait)) {
            if (QAction* pLog = UpdateLogAction(pFrame)) {
                QTimer::singleShot(0, pLog, &QAction::trigger);
                nState = 1;
            }
        } else if (nState == 1 && nBoxes > 0) {
            nState = 2;
            driver.StopPreview();
        }
    });
    timer.start();
    const bool bRan = driver.OnPreview(nFirst, nLast);
    timer.stop();
    EXPECT_TRUE(bRan) << host.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(nState, 2);
    const QString strLog = logs.filePath(driver.LogName() + QStringLiteral(".CSV"));
    EXPECT_TRUE(QFileInfo::exists(strLog)) << strLog.toStdString();
    return ReadCsvWithPython(strLog);
}

// An earlier answer of don't know, given by the test values, is logged with the don't-know code of the
// variable's list, not with the setting the build stores beside it (1, the code of "Excellent").
TEST(PreviewEndToEndTest, ADontKnowAnswerIsLoggedWithItsOwnCode)
{
    SpecFile spec;
    Number(spec, QStringLiteral("SUBJECT"), 7); // element 1
    spec.Data(QStringLiteral("HEALTH"), RT_PICKONE, [](CDataItems& data) { // element 2
        auto* pPick = static_cast<CRespPickOneItems*>(data.GetResponseItems());
        pPick->m_arrCodes.clear();
        const char* labels[] = { "Excellent", "Very good", "Good", "Fair", "Poor" };
        for (int i = 0; i < 5; ++i) {
            CCodeItem code;
            code.m_iCode = i + 1;
            code.SetLanguageCount(pPick->m_arrLCIDs.GetSize());
            for (CCodeItem::Lang& lang : code.m_arrLang)
                lang.strDescription = lang.strButton = QString::fromLatin1(labels[i]);
            pPick->m_arrCodes.push_back(code);
        }
        pPick->m_arrSpecial[SPECIAL_DK].iAllowed = 1;
        pPick->ListReplaced();
        pPick->SaveTest(pPick->GetMaxTestTypes() - SPECIAL_COUNT + SPECIAL_DK, 0);
    });
    spec.Data(QStringLiteral("C"), RT_NUMBER, [](CDataItems& data) { // element 3
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("Third question");
    });
    Number(spec, QStringLiteral("D")); // element 4

    std::unique_ptr<CElementItems> pHealth = spec.Doc().ReadElement(1);
    auto* pData = dynamic_cast<CDataItems*>(pHealth.get());
    ASSERT_NE(pData, nullptr);
    const LONG lDontKnow = pData->GetResponseItems()->m_arrSpecial[SPECIAL_DK].lCode;
    ASSERT_GT(lDontKnow, 5);

    EXPECT_EQ(PreviewAndLog(spec, 2, 2, { QStringLiteral("HEALTH") }, QStringLiteral("Third question"))
                  .toStdString(),
        QStringLiteral("HEALTH|NOTES\n%1").arg(lDontKnow).toStdString());
}

} // namespace
