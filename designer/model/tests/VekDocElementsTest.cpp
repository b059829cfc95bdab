// Tests of the element records read and stored through the specification document: a file written before
// the records were read from the rows, new elements, languages a reader adds, and skip names.
#include "VekDocTestUtil.h"

#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/FormatItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/ReportItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "platform/Locale.h"
#include "platform/Prompt.h"
#include "testsupport/BlockFields.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

using namespace vekdoctest;

namespace {

constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;
constexpr DWORD kGerman = 0x0407;
constexpr DWORD kDocType = 0x51CFCFD0;

class Fixture : public fx::FieldChain<Fixture>
{
public:
    Fixture& Char(char c) { return Bytes(fx::Char(c)); }
    Fixture& Langs() { return U(2).D(kEnglish).D(kFrench); }
    Fixture& ExprEmpty() { return Bytes(fx::ExprEmpty()); }
    // Applicability of a record of wVersion: men and women, every mode, the
    // table-category mode; v > 5 HAPI 1; v > 8 web.
    Fixture& Appl(int iCatMode, WORD wVersion, int iWeb)
    {
        I(1).I(1).I(1).I(1).I(1).I(1).I(1).I(1).I(iCatMode).S("");
        if (wVersion > 5)
            I(1);
        if (wVersion > 8)
            I(iWeb);
        return *this;
    }
    // A font: style, number, character set, pitch, size in half points, family, face.
    Fixture& Font(int nSize, const QByteArray& face)
    {
        return W(0).U(0).U(0).U(0).L(nSize).S("fswiss").S(face);
    }
};

QByteArray Rec(WORD wKind, WORD wVersion, const Fixture& body)
{
    return fx::Lead(wKind, wVersion) + body.Data();
}

QByteArray Skip(const char* id, int iPerRow)
{
    return Rec(ItemKindSkip, 2, Fixture().I(1).U(1).S("").I(0).I(0).I(1).ExprEmpty().S("").I(iPerRow).S(id));
}

// A question's fields from its response record on, as a version-8 element holds
// them: a yes/no record (yes 1 and no 2 going to the next element, the three
// special codes, two languages, keys, texts, audio names; no test settings before
// version 10), the image (placement, stretch, file) and a translated suffix per
// language.
const QByteArray kDataTail = Fixture()
                                 .U(1)
                                 .I(0)
                                 .U(1)
                                 .S("")
                                 .U(2)
                                 .I(0)
                                 .U(1)
                                 .S("")
                                 .I(1)
                                 .U(7)
                                 .I(0)
                                 .I(1)
                                 .U(8)
                                 .I(2)
                                 .I(0)
                                 .U(9)
                                 .I(1)
                                 .Langs()
                                 .S("Y")
                                 .S("N")
                                 .S("Yes")
                                 .S("No")
                                 .S("Oui")
                                 .S("Non")
                                 .S("yes.wav")
                                 .S("no.wav")
                                 .I(0)
                                 .I(1)
                                 .S("like.bmp")
                                 .S("")
                                 .S("")
                                 .Data();

// One row of a specification written by hand.
struct FileRow
{
    UINT nType;
    QByteArray title;
    QByteArray record;
    DWORD dwFlags; // the row header's flag word: the range of a table or edit check
};

// The rows of a specification saved before its rows were read as records:
//  0 information   1 table over rows 2-5, categories A, B, C
//  2 skip "Skip-1"  3 question of version 8  4 skip "Skip-2"  5 skip "Go&xTo" named per table row
//  6 edit check over row 7   7 section of version 6   8 format of version 1
//  9 marker  10 automatic variable  11 comment  12 report
std::vector<FileRow> OldRows()
{
    std::vector<FileRow> rows;
    Fixture info;
    info.I(1).S("intro.wav").U(2).I(1).Langs().S("Welcome").U(3).S("Bienvenue").U(4);
    info.Appl(-1, 10, 1).S("first screen").I(1).I(0).S("logo.bmp").I(0).S("Intro");
    rows.push_back({ ITEM_INFO, "Welcome", Rec(ItemKindInfo, 10, info), 0 });

    Fixture table;
    table.U(4).W(1).U(3).Langs();
    table.I(0).Char('A').S("red").S("Red!").S("R").S("rouge").S("Rouge!").S("r");
    table.I(0).Char('B').S("blue").S("Blue!").S("B").S("bleu").S("Bleu!").S("b");
    table.I(0).Char('C').S("green").S("Green!").S("G").S("vert").S("Vert!").S("v");
    table.Appl(-1, 9, 1).S("table notes");
    rows.push_back({ ITEM_TABLE, "Colours", Rec(ItemKindTable, 9, table), 4 });

    rows.push_back({ ITEM_SKIP, "Skip-1", Skip("Skip-1", 0), 0 });

    Fixture data;
    data.I(-1).U(0).S("a").I(1).S("LIKE&C").S("Likes &TXT").I(RT_YESNO).S("").I(0);
    data.S("").U(0).I(0).I(BRANCH_NEXT).U(1).S("").I(1).D(0x48D00);
    data.I(1).L(5).L(99999999).I(1).L(0).L(9999999).I(0).L(0).L(99999999);
    data.W(SKIPPED_NOT_APPLICABLE);
    for (int i = 0; i < 6; ++i)
        data.ExprEmpty();
    data.Langs().S("Do you like &TXT?").U(1).S("").S("Aimez-vous &TXT ?").U(1).S("");
    data.Appl(0, 8, 0).S("");
    rows.push_back({ ITEM_DATA, "Likes", Rec(ItemKindData, 8, data) + kDataTail, 0 });

    rows.push_back({ ITEM_SKIP, "Skip-2", Skip("Skip-2", 0), 0 });
    rows.push_back({ ITEM_SKIP, "Go&xTo", Skip("Go&xTo", 1), 0 });

    Fixture edit;
    edit.I(0).U(0).S("").S("").U(0).I(1).I(0).Bytes(fx::ExprA1()).Langs();
    edit.S("Too old").S("Trop vieux").U(1).U(2);
    edit.I(0).S("").I(0).S("").S("").S("").S("").S("").S("").S("").S("");
    edit.S("check notes").I(0).S("EC-1").U(1).S("AGE");
    rows.push_back({ ITEM_EDIT, "Age check", Rec(ItemKindEdit, 5, edit), 1 });

    Fixture sect;
    sect.I(1).S("A").I(0).U(1).I(1).Langs().S("Household").S("M\xC3\xA9nage").Appl(-1, 6, 0).S("sect notes");
    rows.push_back({ ITEM_SECTION, "Household", Rec(ItemKindSection, 6, sect), 0 });

    rows.push_back({ ITEM_FORMAT, "Format",
        Rec(ItemKindFormat, 1, Fixture().I(1).I(0).U(1).I(0).U(1).S("old notes")), 0 });
    rows.push_back({ ITEM_MARKER, "M1", Rec(ItemKindMarker, 1, Fixture().S("M1").S("end of part one")), 0 });

    Fixture autoVar;
    autoVar.S("GREET").I(4).I(6).S("Greeting").L(-9).S("").ExprEmpty().Langs().S("Hello").S("Bonjour");
    autoVar.I(0).S("memo");
    rows.push_back({ ITEM_AUTO, "GREET", Rec(ItemKindAuto, 2, autoVar), 0 });
    rows.push_back({ ITEM_COMMENT, "Note", Rec(ItemKindComment, 1, Fixture().S("remember")), 0 });

    Fixture report;
    report.I(1).I(1).Langs();
    report.S("rep").S("out").S("Header").S("Footer").S("Body").U(1).U(2);
    report.S("rap").S("sortie").S("En-t\xC3\xAAte").S("Pied").S("Corps").U(0).U(1);
    report.Appl(-1, 9, 1).S("report notes");
    report.I(1).Font(24, "Arial").I(1).Font(20, "Times");
    rows.push_back({ ITEM_REPORT, "Report", Rec(ItemKindReport, 9, report), 0 });
    return rows;
}

// The packed dictionary of file version 2: count 3, entries at 0 and 2.
QByteArray OldDictionary()
{
    Fixture f;
    f.U(3);
    f.U(0).S("LIKEA").S("Q1").U(3).U(0).U(4).U(0).I(0x1).I(-1).S("").U(0).U(1);
    f.U(2).S("GREET").S("").U(10).U(2).U(100).U(0).I(0x1010).I(-1).S("").U(0).U(0);
    return f.Data();
}

struct OldFile
{
    QByteArray bytes;
    std::vector<DWORD> rowOffsets;
    DWORD dwRowsEnd = 0; // where the last row's data block ends
};

// A whole specification file, block by block as the layout defines it.
OldFile WriteOldFile(const std::vector<FileRow>& rows)
{
    OldFile file;
    QByteArray& out = file.bytes;
    out += fx::Block(BT_FILE_HEADER, fx::Dword(kDocType) + fx::Uint(2));
    std::vector<DWORD> lengths;
    for (const FileRow& row : rows) {
        file.rowOffsets.push_back(static_cast<DWORD>(out.size()));
        const QByteArray data = fx::Block(BT_DATA_VALUES, row.record);
        // Attribute B is the row's length, header and data blocks together;
        // the header holds it in a field of fixed size.
        const auto header = [&](DWORD dwLength) {
            return fx::Block(BT_DATA_HEADER,
                Fixture()
                    .D(0x1000 + static_cast<DWORD>(lengths.size()))
                    .D(0x01D9A8C3)
                    .U(row.nType)
                    .S(row.title)
                    .D(dwLength)
                    .D(row.dwFlags)
                    .D(0xD53E8000)
                    .D(0x01D9A8C3)
                    .Data());
        };
        const auto dwLength = static_cast<DWORD>(header(0).size() + data.size());
        lengths.push_back(dwLength);
        out += header(dwLength) + data;
    }
    file.dwRowsEnd = static_cast<DWORD>(out.size());

    Fixture dir;
    dir.U(static_cast<UINT>(rows.size() + 1));
    for (size_t i = 0; i < rows.size(); ++i)
        dir.U(static_cast<UINT>(i))
            .U(rows[i].nType)
            .S(rows[i].title)
            .D(file.rowOffsets[i])
            .D(0)
            .D(lengths[i]);
    dir.U(static_cast<UINT>(rows.size())).U(0).S("End of Elements").D(0).D(0).D(0);
    const auto dwRowDir = static_cast<DWORD>(out.size());
    out += fx::Block(BT_ROW_DIRECTORY, dir.Data());
    const auto dwAuxDir = static_cast<DWORD>(out.size());
    out += fx::Block(BT_AUX_DIRECTORY, fx::Uint(0));

    Fixture trailer;
    trailer.D(kDocType).U(static_cast<UINT>(rows.size())).U(static_cast<UINT>(rows.size() + 1)).U(0);
    trailer.D(dwRowDir).D(dwAuxDir).D(0).D(0).D(0).D(0);
    // Designer trailer: level 6, file version 2 not validated, no validated
    // language, 3 validations, the dictionary, English and French with their
    // fonts, the default font, no cards.
    trailer.D(6).I(0x01000000).D(0).U(3).Bytes(OldDictionary());
    trailer.U(2).D(kEnglish).U(0).Font(20, "Tahoma").D(kFrench).U(1).Font(24, "Verdana");
    trailer.Font(20, "Tahoma").U(0);
    const auto dwTrailer = static_cast<DWORD>(out.size());
    out += fx::Block(BT_FILE_TRAILER, trailer.Data());
    out += fx::Le(kDocType, 4) + fx::Le(dwTrailer, 4);
    return file;
}

// The designer trailer of the last save: after the base fields (six) and the
// block document's four.
QByteArray DesignerTrailer(const QByteArray& file)
{
    const DWORD dwTrailer
        = platform::le::Get32(reinterpret_cast<const BYTE*>(file.constData()), file.size() - 4);
    const DWORD dwLen = platform::le::Get32(reinterpret_cast<const BYTE*>(file.constData()), dwTrailer + 4);
    return file.mid(dwTrailer + 8 + 10 * 8, dwLen - 10 * 8);
}

QByteArray Packed(CBlockItems& items)
{
    CBlock block;
    block.SetPosition(0);
    EXPECT_TRUE(items.PackData(&block));
    return fx::Stored(block);
}

QByteArray RowData(CVekDoc& doc, UINT nRow)
{
    CBlock data;
    EXPECT_TRUE(doc.GetData(nRow, &data));
    return fx::Stored(data);
}

template <class Items> Items& As(CElementItems& items)
{
    return dynamic_cast<Items&>(items);
}

class LanguageFrame : public CVekDocFrame
{
public:
    DWORD GetLCID() override { return m_dwLCID; }
    void SetLanguageSelection(DWORD) override { }
    bool GetLineColorState() override { return true; }
    void SetStatusCounts(UINT, UINT) override { }
    FileFormatChoice AskFileFormat() override { return FileFormatChoice::Continue; }
    void PostCommand(UINT) override { }
    DWORD m_dwLCID = kEnglish;
};

class VekDocElementsTest : public ::testing::Test
{
protected:
    platform::ScriptedPrompt m_prompt;
    platform::ScopedPrompt m_scoped { &m_prompt };
    platform::locale::ScopedUserDefaultLcid m_lcid { kEnglish };
};

struct RowCheck
{
    UINT nRow;
    std::function<void(CElementItems&)> check;
};

TEST_F(VekDocElementsTest, OldSpecificationReopensThroughTheRecordsAndSavesItsRowsAndDictionaryUnchanged)
{
    const std::vector<FileRow> rows = OldRows();
    const OldFile old = WriteOldFile(rows);
    auto pDoc = OpenBytes(old.bytes);
    ASSERT_EQ(pDoc->GetElementCount(), rows.size());
    pDoc->GetOptions().m_nQuestionSize = 777; // what the first format version takes

    const RowCheck checks[] = {
        { 0,
            [](CElementItems& r) {
                EXPECT_EQ(As<CInfoItems>(r).m_arrTexts[1], QStringLiteral("Bienvenue"));
                EXPECT_EQ(As<CInfoItems>(r).m_image.m_strFile, QStringLiteral("logo.bmp"));
                EXPECT_EQ(As<CInfoItems>(r).m_strItemID, QStringLiteral("Intro"));
            } },
        { 1,
            [](CElementItems& r) {
                ASSERT_EQ(As<CTableItems>(r).m_arrItems.size(), 3u);
                EXPECT_EQ(As<CTableItems>(r).m_arrItems[2].m_arrLang[1].strText, QStringLiteral("vert"));
            } },
        { 2, [](CElementItems& r) { EXPECT_EQ(As<CSkipItems>(r).m_strItemID, QStringLiteral("Skip-1")); } },
        // Inside the table, an applicability made before the web mode reads 0 for it.
        { 3,
            [](CElementItems& r) {
                auto& data = As<CDataItems>(r);
                EXPECT_EQ(data.m_strLabel, QStringLiteral("Likes &TXT"));
                EXPECT_EQ(data.m_appl.m_iCatMode, 0);
                EXPECT_EQ(data.m_appl.m_iWeb, 0);
                const auto& yesNo = dynamic_cast<const CRespYesNoItems&>(std::as_const(data).GetResponseItems());
                EXPECT_EQ(yesNo.m_nNo, 2u);
                EXPECT_EQ(yesNo.m_strYesAudio, QStringLiteral("yes.wav"));
                EXPECT_EQ(data.m_image.m_strFile, QStringLiteral("like.bmp"));
                EXPECT_EQ(data.m_arrTransSuffixes.size(), 2u);
                EXPECT_EQ(data.GetTitle(), QStringLiteral("Data collected for Likes [category]"));
            } },
        { 5, [](CElementItems& r) { EXPECT_EQ(As<CSkipItems>(r).m_iPerRowName, 1); } },
        { 6,
            [](CElementItems& r) {
                EXPECT_EQ(As<CEditItems>(r).m_arrMessages[1], QStringLiteral("Trop vieux"));
                EXPECT_EQ(As<CEditItems>(r).m_arrShared, (std::vector<QString> { QStringLiteral("AGE") }));
            } },
        // Version 6, in the edit check's range but outside any table: web 1.
        { 7,
            [](CElementItems& r) {
                EXPECT_EQ(As<CSectItems>(r).m_arrHeadings[1], QString::fromUtf8("M\xC3\xA9nage"));
                EXPECT_EQ(As<CSectItems>(r).m_appl.m_iWeb, 1);
                EXPECT_TRUE(As<CSectItems>(r).m_strItemID.isEmpty());
            } },
        { 8,
            [](CElementItems& r) {
                EXPECT_EQ(As<CFormatItems>(r).m_iQuestionSize, 777);
                EXPECT_EQ(As<CFormatItems>(r).m_memo.m_strNotes, QStringLiteral("old notes"));
            } },
        { 9, [](CElementItems& r) { EXPECT_EQ(As<CMarkerItems>(r).m_strMarkerID, QStringLiteral("M1")); } },
        { 10,
            [](CElementItems& r) {
                EXPECT_EQ(As<CAutoItems>(r).m_arrStrings[1], QStringLiteral("Bonjour"));
            } },
        { 11,
            [](CElementItems& r) {
                EXPECT_EQ(As<CCommItems>(r).m_strDescription, QStringLiteral("remember"));
            } },
        { 12,
            [](CElementItems& r) {
                EXPECT_EQ(As<CReportItems>(r).m_arrLang[1].strHeader, QString::fromUtf8("En-t\xC3\xAAte"));
                EXPECT_EQ(
                    As<CReportItems>(r).m_arrLang[0].fonts.GetAt(0)->m_strName, QStringLiteral("Arial"));
            } },
    };
    size_t nCheck = 0;
    const auto nLength = FileBytes(*pDoc).size();
    for (UINT n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(n);
        std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(n);
        ASSERT_NE(pItems, nullptr);
        EXPECT_EQ(pItems->GetKind(), rows[n].nType);
        EXPECT_FALSE(pItems->LanguageAdded());
        if (nCheck < std::size(checks) && checks[nCheck].nRow == n)
            checks[nCheck++].check(*pItems);
        // Unchanged, even where this build writes a later version: nothing is stored.
        pDoc->SetActiveRow(n);
        bool bWritten = true;
        EXPECT_TRUE(pDoc->WriteElement(pItems.get(), &bWritten));
        EXPECT_FALSE(bWritten);
    }
    EXPECT_EQ(nCheck, std::size(checks));
    EXPECT_EQ(FileBytes(*pDoc).size(), nLength);
    EXPECT_EQ(pDoc->ReadElement(static_cast<UINT>(rows.size())), nullptr); // the end row

    // Skip names through the records: two skips in a three-row table number on
    // through the rows; a per-row name takes each row's label.
    pDoc->GetSkipNames();
    const std::map<QString, CSkipElementRow> expected = {
        { QStringLiteral("skip-1"), { 2, 1 } },
        { QStringLiteral("skip-2"), { 4, 1 } },
        { QStringLiteral("skip-3"), { 2, 2 } },
        { QStringLiteral("skip-4"), { 4, 2 } },
        { QStringLiteral("skip-5"), { 2, 3 } },
        { QStringLiteral("skip-6"), { 4, 3 } },
        { QStringLiteral("goato"), { 5, 1 } },
        { QStringLiteral("gobto"), { 5, 2 } },
        { QStringLiteral("gocto"), { 5, 3 } },
        { QStringLiteral("ec-1"), { 6, 0 } },
    };
    EXPECT_EQ(pDoc->GetSkipNameMap(), expected);

    // Saved unchanged: the rows stay where and as they were, and the
    // dictionary goes back with the bytes it was read from.
    ASSERT_TRUE(pDoc->OnSaveDocument(pDoc->GetPathName()));
    const QByteArray saved = FileBytes(*pDoc);
    EXPECT_EQ(saved.left(old.dwRowsEnd), old.bytes.left(old.dwRowsEnd));
    EXPECT_EQ(vektest::Dump(DesignerTrailer(saved)), vektest::Dump(DesignerTrailer(old.bytes)));
    auto pAgain = OpenBytes(saved);
    ASSERT_EQ(pAgain->GetElementCount(), rows.size());
    for (UINT n = 0; n < rows.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(pAgain->GetTitle(n), QString::fromUtf8(rows[n].title));
        EXPECT_EQ(RowData(*pAgain, n), rows[n].record);
    }
}

TEST_F(VekDocElementsTest, LanguageAReaderAddsIsNotStoredUntilSomethingElseChanges)
{
    const OldFile old = WriteOldFile(OldRows());
    LanguageFrame frame;
    frame.m_dwLCID = kGerman;
    auto pDoc = std::make_unique<CVekDoc>();
    pDoc->SetMainFrame(&frame);
    ASSERT_TRUE(pDoc->OpenDocumentOnFile(std::make_unique<platform::MemFile>(old.bytes)));
    const auto nLength = FileBytes(*pDoc).size();

    // Records read in German gain it, and writing them back stores nothing,
    // an older version (the section) included.
    for (const UINT nRow : { 0u, 1u, 3u, 7u, 12u }) {
        SCOPED_TRACE(nRow);
        std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        EXPECT_TRUE(pItems->LanguageAdded());
        EXPECT_EQ(pItems->AddedLanguages(), (std::vector<DWORD> { kGerman }));
        pDoc->SetActiveRow(nRow);
        bool bWritten = true;
        EXPECT_TRUE(pDoc->WriteElement(pItems.get(), &bWritten));
        EXPECT_FALSE(bWritten);
    }
    EXPECT_EQ(FileBytes(*pDoc).size(), nLength);
    EXPECT_EQ(RowData(*pDoc, 3), OldRows()[3].record);

    // A German text is a change: stored with the language.
    std::unique_ptr<CElementItems> pInfo = pDoc->ReadElement(0);
    As<CInfoItems>(*pInfo).m_arrTexts[2] = QStringLiteral("Willkommen");
    pDoc->SetActiveRow(0);
    bool bWritten = false;
    ASSERT_TRUE(pDoc->WriteElement(pInfo.get(), &bWritten));
    EXPECT_TRUE(bWritten);
    std::unique_ptr<CElementItems> pAgain = pDoc->ReadElement(0);
    EXPECT_FALSE(pAgain->LanguageAdded());
    EXPECT_EQ(
        As<CInfoItems>(*pAgain).m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish, kFrench, kGerman }));
    EXPECT_EQ(As<CInfoItems>(*pAgain).m_arrTexts[2], QStringLiteral("Willkommen"));
    EXPECT_EQ(Packed(*pAgain), Packed(*pInfo));

    // A record of another kind than the row's is refused.
    CSkipItems skip;
    EXPECT_FALSE(pDoc->WriteElement(&skip));
}

TEST_F(VekDocElementsTest, NewElementTakesTheOptionDefaultsOfItsPlaceAndIsStoredOnFirstWrite)
{
    auto pDoc = OpenBytes(WriteOldFile(OldRows()).bytes);
    COptsItems& opts = pDoc->GetOptions();
    opts.m_nReplaceWithSkip = 0;
    opts.m_nWebApplicable = 0;
    opts.SetWord(OPT_AUDIO_INTERRUPT, 1);

    // Inserted among the table's rows, a new information element belongs to it.
    ASSERT_TRUE(pDoc->ChangeSelectionToRow(3, false, false));
    ASSERT_TRUE(pDoc->InsertAtActive(ITEM_INFO));
    std::unique_ptr<CElementItems> pNew = pDoc->ReadElement(3);
    ASSERT_NE(pNew, nullptr);
    auto& info = As<CInfoItems>(*pNew);
    EXPECT_TRUE(info.IsInTable());
    EXPECT_EQ(info.m_appl.m_iCatMode, 0);
    EXPECT_EQ(info.m_appl.m_iWeb, 0);
    EXPECT_EQ(info.m_iAudioInterrupt, 1);
    EXPECT_EQ(info.m_arrLCIDs.GetAll(), (std::vector<DWORD> { kEnglish }));
    info.m_arrTexts[0] = QStringLiteral("Next colour");
    bool bWritten = false;
    ASSERT_TRUE(pDoc->WriteElement(pNew.get(), &bWritten));
    EXPECT_TRUE(bWritten);
    std::unique_ptr<CElementItems> pStored = pDoc->ReadElement(3);
    ASSERT_NE(pStored, nullptr);
    EXPECT_EQ(As<CInfoItems>(*pStored).m_arrTexts[0], QStringLiteral("Next colour"));

    // A new skip outside the table: the options' replace setting; made by kind.
    std::unique_ptr<CElementItems> pSkip = pDoc->NewElementItems(ITEM_SKIP, false);
    ASSERT_NE(pSkip, nullptr);
    EXPECT_EQ(As<CSkipItems>(*pSkip).m_iReplaceWithSkip, 0);
    EXPECT_EQ(pDoc->NewElementItems(ITEM_END, false), nullptr);
}

// A question answered from a response card looks the card up among the
// document's own cards when the document reads it.
TEST_F(VekDocElementsTest, AQuestionReadThroughTheDocumentTakesItsCardFromTheDocument)
{
    auto pDoc = OpenBytes(WriteOldFile(OldRows()).bytes);
    CCardItems card;
    card.m_iKind = CARD_CHECK;
    ASSERT_TRUE(pDoc->AddCard(QStringLiteral("LIKES"), QStringLiteral("Things liked"), &card));

    const auto askCard = [&](const QString& strCard) {
        std::unique_ptr<CElementItems> pItems = pDoc->ReadElement(3);
        ASSERT_NE(pItems, nullptr);
        auto& data = As<CDataItems>(*pItems);
        data.m_iRespType = RT_CARD;
        data.m_strCard = strCard;
        data.m_iCardKind = CARD_CHECK;
        pDoc->SetActiveRow(3);
        ASSERT_TRUE(pDoc->WriteElement(pItems.get()));
    };

    askCard(QStringLiteral("LIKES"));
    m_prompt.Reset();
    std::unique_ptr<CElementItems> pFound = pDoc->ReadElement(3, true);
    ASSERT_NE(pFound, nullptr);
    EXPECT_TRUE(m_prompt.Texts().isEmpty());
    EXPECT_EQ(As<CDataItems>(*pFound).m_strCard, QStringLiteral("LIKES"));
    EXPECT_NE(dynamic_cast<const CRespCheckItems*>(&std::as_const(As<CDataItems>(*pFound)).GetResponseItems()),
        nullptr);

    // A card the document does not hold: asked about, and on Cancel the
    // question falls back to check-all-that-apply and says so.
    askCard(QStringLiteral("GONE"));
    m_prompt.Reset();
    m_prompt.Answer(platform::Button::Cancel);
    std::unique_ptr<CElementItems> pMissing = pDoc->ReadElement(3, true);
    ASSERT_NE(pMissing, nullptr);
    ASSERT_EQ(m_prompt.Log().size(), 2);
    EXPECT_TRUE(m_prompt.Log()[0].question);
    EXPECT_TRUE(m_prompt.Log()[0].text.contains(QStringLiteral("GONE")));
    EXPECT_FALSE(m_prompt.Log()[1].question);
    EXPECT_EQ(As<CDataItems>(*pMissing).m_iRespType, RT_CHECK);
    EXPECT_TRUE(As<CDataItems>(*pMissing).m_strCard.isEmpty());
}

// Element records in a form of the test's own, to show the document takes a
// source it is given and goes back to its own.
class NoSkips : public CSkipNameSource
{
public:
    bool ReadTable(CBlock*, UINT&, QString&) override { return false; }
    bool ReadSkip(CBlock*, CBlockItems*, QString&, bool&) override { return false; }
    bool ReadEdit(CBlock*, QString&) override { return false; }
};

TEST_F(VekDocElementsTest, GivenSkipNameSourceReplacesTheRecordsUntilItIsTakenAway)
{
    auto pDoc = OpenBytes(WriteOldFile(OldRows()).bytes);
    NoSkips none;
    pDoc->SetSkipNameSource(&none);
    pDoc->GetSkipNames();
    EXPECT_TRUE(pDoc->GetSkipNameMap().empty());
    pDoc->SetSkipNameSource(nullptr);
    pDoc->GetSkipNames();
    EXPECT_EQ(pDoc->GetSkipNameMap().size(), 10u);
}

} // namespace
