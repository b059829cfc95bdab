// Tests of the preview log page's rules and the preview settings: the checks on OK in their order, the dated
// name an existing log is closed out under, the rename itself, the tracked-variable rows, and the settings
// kept in the options record through a save and a reopen.
#include "designer/preview/PrevLogRules.h"
#include "designer/preview/PreviewStrings.h"
#include "designer/preview/tests/PreviewTestSpec.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previewtest;

namespace {

// Each case gives the message id Check should return and the field it reports: 0 for the folder, 1
// for the section, 2 for the tracked list. The cases show the order of the checks: the folder
// first, then the section, then the tracked count. Id 0 means every check passed.
TEST(PrevLogRulesTest, ChecksOnOkComeInOrderAndNameTheirField)
{
    struct Case
    {
        const char* pszFolder;
        const char* pszSection;
        int nTracked;
        UINT nId;
        int iField;
    };
    // A folder of blanks counts as empty. A folder with *, | or " gives 612, and a section with /,
    // \, : or < gives 603. A passing case still leaves the field index at 2.
    const Case cases[] = {
        { "", "S", 1, prevmsg::MSG_REQUIRED, 0 },
        { "   ", "S", 1, prevmsg::MSG_REQUIRED, 0 },
        { "/logs/", "", 1, prevmsg::MSG_REQUIRED, 1 },
        { "/logs/a*b/", "S", 1, prevmsg::MSG_BAD_FOLDER, 0 },
        { "/logs/a|b/", "S", 1, prevmsg::MSG_BAD_FOLDER, 0 },
        { "/logs/\"x\"/", "S", 1, prevmsg::MSG_BAD_FOLDER, 0 },
        { "/logs/", "a/b", 1, prevmsg::MSG_BAD_FILE_NAME, 1 },
        { "/logs/", "a\\b", 1, prevmsg::MSG_BAD_FILE_NAME, 1 },
        { "/logs/", "a:b", 1, prevmsg::MSG_BAD_FILE_NAME, 1 },
        { "/logs/", "a<b", 1, prevmsg::MSG_BAD_FILE_NAME, 1 },
        { "/logs/", "Pilot 1", 0, prevmsg::MSG_NO_TRACKED, 2 },
        { "/logs/", "Pilot 1", 2, 0, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszFolder) + " / " + c.pszSection);
        // This starts at -1 so that a Check which never sets the field shows up as a mismatch.
        int iField = -1;
        EXPECT_EQ(CPrevLogRules::Check(QString::fromLatin1(c.pszFolder), QString::fromLatin1(c.pszSection),
                      c.nTracked, iField),
            c.nId);
        EXPECT_EQ(iField, c.iField);
    }
    EXPECT_EQ(prevmsg::Get(prevmsg::MSG_NO_TRACKED),
        QStringLiteral("Preview session log requires at least one tracked variable."));
}

TEST(PrevLogRulesTest, TheClosedOutNameKeepsOnlyTheDigitsOfDateAndTime)
{
    // Each character of the date and time that is not a digit becomes an underscore, including the
    // blank and the letters of "AM". So "1:05:09 AM" becomes "1_05_09___", and the name, date and
    // time are joined with blanks before ".CSV".
    EXPECT_EQ(CPrevLogRules::RenamedPath(QStringLiteral("/logs/"), QStringLiteral("X En Preview S"),
                  QStringLiteral("12/14/2026"), QStringLiteral("1:05:09 AM")),
        QStringLiteral("/logs/X En Preview S 12_14_2026 1_05_09___.CSV"));
    // The folder gets its separator.
    EXPECT_EQ(CPrevLogRules::RenamedPath(QStringLiteral("/logs"), QStringLiteral("N"),
                  QStringLiteral("2026-12-14"), QStringLiteral("01.05.09")),
        QStringLiteral("/logs/N 2026_12_14 01_05_09.CSV"));
    // An empty date or an empty time gives an empty path, which means no name.
    EXPECT_TRUE(
        CPrevLogRules::RenamedPath(QStringLiteral("/l/"), QStringLiteral("N"), QString(), QStringLiteral("1"))
            .isEmpty());
    EXPECT_TRUE(
        CPrevLogRules::RenamedPath(QStringLiteral("/l/"), QStringLiteral("N"), QStringLiteral("1"), QString())
            .isEmpty());
    // 260 characters is the longest path.
    const QString strDate = QStringLiteral("1");
    const QString strTime = QStringLiteral("2");
    const QString strFixed = QStringLiteral("/l/ 1 2.CSV");
    // The fixed part is 11 characters long, so a 249-character name makes a path of exactly 260.
    // One more character makes the result empty.
    const QString strFits(260 - strFixed.size(), QLatin1Char('n'));
    EXPECT_EQ(CPrevLogRules::RenamedPath(QStringLiteral("/l/"), strFits, strDate, strTime).size(), 260);
    EXPECT_TRUE(
        CPrevLogRules::RenamedPath(QStringLiteral("/l/"), strFits + QLatin1Char('n'), strDate, strTime)
            .isEmpty());
    // Joins the title, the language, "Preview" and the section, separated by blanks.
    EXPECT_EQ(
        CPrevLogRules::LogFileName(QStringLiteral("Health"), QStringLiteral("En"), QStringLiteral("Pilot")),
        QStringLiteral("Health En Preview Pilot"));
}

// CloseOutExisting asks through its callback with MSG_LOG_EXISTS. A No answer returns false and
// leaves the log in place; a Yes answer renames the log to the dated name and returns true.
TEST(PrevLogRulesTest, AnExistingLogIsRenamedOnYesAndKeptOnNo)
{
    QTemporaryDir dir;
    const QString strLog = dir.filePath(QStringLiteral("N.CSV"));
    {
        QFile file(strLog);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    std::vector<UINT> asked;
    std::vector<UINT> errors;
    const auto error = [&](UINT n, const QString&) { errors.push_back(n); };
    const QDateTime now(QDate(2026, 12, 14), QTime(1, 5, 9));
    // The first call answers No, so the old log must still exist afterwards.
    EXPECT_FALSE(CPrevLogRules::CloseOutExisting(
        dir.path() + QLatin1Char('/'), QStringLiteral("N"), now,
        [&](UINT n, const QString&) {
            asked.push_back(n);
            return false;
        },
        error));
    EXPECT_TRUE(QFile::exists(strLog));
    EXPECT_TRUE(CPrevLogRules::CloseOutExisting(
        dir.path() + QLatin1Char('/'), QStringLiteral("N"), now,
        [&](UINT n, const QString&) {
            asked.push_back(n);
            return true;
        },
        error));
    // Both calls asked exactly one question with the same id, and the error callback was never
    // called.
    EXPECT_EQ(asked, (std::vector<UINT> { prevmsg::MSG_LOG_EXISTS, prevmsg::MSG_LOG_EXISTS }));
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(QFile::exists(strLog));
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith(QStringLiteral("N "))) << left[0].toStdString();
    EXPECT_TRUE(left[0].endsWith(QStringLiteral(".CSV")));
    // Removes "N " (2 characters) and ".CSV" (4 characters), leaving the date and time part. Its
    // exact text depends on how the date and time are formatted, so only its characters are
    // checked.
    const QString strMiddle = left[0].mid(2, left[0].size() - 6);
    for (const QChar ch : strMiddle)
        EXPECT_TRUE(ch.isDigit() || ch == QLatin1Char('_') || ch == QLatin1Char(' '))
            << left[0].toStdString();
    // No log: nothing asked.
    EXPECT_TRUE(CPrevLogRules::CloseOutExisting(
        dir.path(), QStringLiteral("N"), now,
        [&](UINT n, const QString&) {
            asked.push_back(n);
            return true;
        },
        error));
    EXPECT_EQ(asked.size(), 2u);
}

TEST(PrevLogRulesTest, TheListOffersVariablesDefinedOnceWithoutTableCombinedOrParts)
{
    SpecFile spec;
    Number(spec, QStringLiteral("SUBJECT"), 7);
    YesNo(spec, QStringLiteral("A"));
    // The table holds the next element, T&C, whose suffix &C and texts &TXT make it expand per
    // table category. This is why TX appears in the list.
    const UINT nTable = spec.Table(QStringLiteral("XY"), CTableItems::SEQ_COLUMN_FIRST);
    spec.Data(QStringLiteral("T&C"), RT_NUMBER, [](CDataItems& data) {
        data.m_strSuffix = QStringLiteral("&C");
        for (QString& strText : data.m_arrTexts)
            strText = QStringLiteral("&TXT");
    });
    spec.SetTableRange(nTable, 1);
    CVekValidator validator(spec.Doc());
    validator.Validate(spec.Doc().GetLCID(), 3, false);
    // The tracked name "a" marks A as checked, so the match ignores case. "GONE" is not a
    // variable, so it gives no row.
    const std::vector<CTrackRow> rows = CPrevLogRules::TrackRows(
        spec.Doc().GetDictionary(), { QStringLiteral("a"), QStringLiteral("GONE") });
    QStringList names;
    for (const CTrackRow& row : rows)
        names << row.strName + (row.bChecked ? QStringLiteral("*") : QString());
    EXPECT_TRUE(names.contains(QStringLiteral("SUBJECT"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("A*"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("TX"))) << names.join(QLatin1Char(' ')).toStdString();
    // The combined T&C variable is not offered; only its per-category parts, such as TX, are.
    EXPECT_FALSE(names.contains(QStringLiteral("T&C"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("GONE")));
}

TEST(PrevLogRulesTest, TheListLeavesOutCategoriesATableElementDoesNotApplyTo)
{
    SpecFile spec;
    Number(spec, QStringLiteral("SUBJECT"), 7);
    const UINT nTable = spec.Table(QStringLiteral("XYZ"), CTableItems::SEQ_COLUMN_FIRST);
    // Mode 0 all categories, 1 all but the listed ones, 2 only the listed ones.
    const auto inTable = [&](const char* pszName, int iCatMode, const char* pszCats) {
        spec.Data(QString::fromLatin1(pszName), RT_NUMBER, [&](CDataItems& data) {
            data.m_strSuffix = QStringLiteral("&C");
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("&TXT");
            data.m_appl.m_iCatMode = iCatMode;
            data.m_appl.m_strCategories = QString::fromLatin1(pszCats);
        });
    };
    // A applies to every category, giving AX, AY and AZ. B applies to all but Y, giving BX and BZ.
    // C applies only to X and Z, which are listed as "X, Z".
    inTable("A&C", 0, "");
    inTable("B&C", 1, "Y");
    inTable("C&C", 2, "X, Z");
    spec.SetTableRange(nTable, 3);
    CVekValidator validator(spec.Doc());
    validator.Validate(spec.Doc().GetLCID(), 3, false);
    QStringList names;
    // This overload takes the document, not only the dictionary, and with it the rows drop the
    // categories an element does not apply to.
    for (const CTrackRow& row : CPrevLogRules::TrackRows(spec.Doc(), { QStringLiteral("CZ") }))
        names << row.strName + (row.bChecked ? QStringLiteral("*") : QString());
    EXPECT_EQ(names,
        QStringList(
            { QStringLiteral("SUBJECT"), QStringLiteral("AX"), QStringLiteral("AY"), QStringLiteral("AZ"),
                QStringLiteral("BX"), QStringLiteral("BZ"), QStringLiteral("CX"), QStringLiteral("CZ*") }))
        << names.join(QLatin1Char(' ')).toStdString();
    // The dictionary itself still holds every category's variable.
    EXPECT_TRUE(spec.Doc().GetDictionary().Lookup(QStringLiteral("BY")));
}

// The settings are written into the options record, saved with the file, and read back from a
// separate reopened copy.
TEST(PreviewSettingsTest, TheSettingsSurviveASaveAndAReopen)
{
    SpecFile spec;
    Number(spec, QStringLiteral("SUBJECT"), 7);
    CPreviewSettings s;
    s.iMode = 1;
    s.bIgnorePreceding = true;
    s.bDate = true;
    // The date is kept as noon UTC, so it must come back as the same calendar day.
    s.SetPreviewDate(QDate(2027, 2, 28));
    s.bAppendName = true;
    // The information-ID bit is left off to show that each append bit is stored on its own.
    s.bAppendEditId = true;
    s.bLog = true;
    s.strLogFolder = QStringLiteral("/data/logs/");
    s.strSection = QStringLiteral("Pilot");
    s.strLogName = QStringLiteral("Survey En Preview Pilot");
    s.tracked = QStringList { QStringLiteral("SUBJECT"), QStringLiteral("AGE") };
    s.Write(spec.Doc().GetOptions(), spec.Doc().GetLCID());
    ASSERT_TRUE(spec.Doc().WriteOptions(false));
    ASSERT_TRUE(spec.Save());
    // A copy, as the file itself stays open in the document that saved it.
    const QString strCopy = spec.FilePath(QStringLiteral("COPY.VEK"));
    ASSERT_TRUE(QFile::copy(spec.Path(), strCopy));
    CVekDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(strCopy, true));
    const CPreviewSettings r = CPreviewSettings::Read(reopened.GetOptions(), spec.Doc().GetLCID());
    EXPECT_EQ(r.iMode, 1);
    EXPECT_EQ(r.BuildMode(), 4u);
    EXPECT_TRUE(r.bIgnorePreceding);
    EXPECT_EQ(r.PreviewDate(), QDate(2027, 2, 28));
    EXPECT_TRUE(r.bAppendName);
    EXPECT_FALSE(r.bAppendInfoId);
    EXPECT_TRUE(r.bAppendEditId);
    EXPECT_TRUE(r.bLog);
    EXPECT_EQ(r.strLogFolder, s.strLogFolder);
    EXPECT_EQ(r.strSection, s.strSection);
    EXPECT_EQ(r.strLogName, s.strLogName);
    EXPECT_EQ(r.tracked, s.tracked);
    // The switch off gives no date, whatever is stored.
    CPreviewSettings off = r;
    off.bDate = false;
    EXPECT_FALSE(off.PreviewDate().isValid());
}

} // namespace
