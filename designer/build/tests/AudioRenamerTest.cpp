// Tests of Tools > Audio Files over small specifications: the counter, duplicates, the special names, the
// text rule, cards, and what a damaged element stops.
#include "designer/build/AudioRenamer.h"
#include "designer/model/CardItems.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vekdoctest;

namespace {

// Windows language identifiers for the three languages PickOne fills in.
constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;
constexpr DWORD kGerman = 0x0407;

QString S(const char* psz)
{
    return QString::fromUtf8(psz);
}

// Records each error box, the last selected row and the last status text, so the tests can check
// what the renamer reported.
class Host : public CAudioRenameHost
{
public:
    void ErrorBox(const QString& strText) override { m_boxes.push_back(strText); }
    void SelectRow(UINT nRow) override { m_nSelected = static_cast<int>(nRow); }
    void StatusText(const QString& strText) override { m_strStatus = strText; }
    std::vector<QString> m_boxes;
    int m_nSelected = -1;
    QString m_strStatus;
};

// A specification built element by element.
class Spec
{
public:
    Spec()
        : m_pDoc(NewDoc())
    {
    }
    CVekDoc& Doc() { return *m_pDoc; }

    // Appends an element of kind nKind: it selects the row past the last one, inserts there, reads
    // the new record back, lets edit change it, makes it the active row and writes it. A failing
    // ASSERT returns from Add only, so the test goes on with a shorter specification.
    void Add(UINT nKind, const std::function<void(CElementItems&)>& edit)
    {
        const UINT nRow = m_pDoc->GetElementCount();
        ASSERT_TRUE(m_pDoc->ChangeSelectionToRow(nRow, false, false));
        ASSERT_TRUE(m_pDoc->InsertAtActive(nKind));
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        ASSERT_NE(pItems, nullptr);
        edit(*pItems);
        m_pDoc->SetActiveRow(nRow);
        ASSERT_TRUE(m_pDoc->WriteElement(pItems.get()));
    }
    void Info(const char* pszAudio)
    {
        Add(ITEM_INFO, [&](CElementItems& items) {
            auto& info = static_cast<CInfoItems&>(items);
            info.m_strAudio = S(pszAudio);
            info.m_nAudioVersion = 5;
        });
    }
    void Edit(const char* pszAudio)
    {
        Add(ITEM_EDIT,
            [&](CElementItems& items) { static_cast<CEditItems&>(items).m_strAudio = S(pszAudio); });
    }
    // A yes/no data element whose own audio, yes answer and no answer take the three given names.
    void YesNo(const char* pszOwn, const char* pszYes, const char* pszNo)
    {
        Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = QStringLiteral("YN");
            data.m_iRespType = RT_YESNO;
            data.m_strAudio = S(pszOwn);
            auto* pResp = static_cast<CRespYesNoItems*>(data.GetResponseItems());
            pResp->m_strYesAudio = S(pszYes);
            pResp->m_strNoAudio = S(pszNo);
        });
    }
    // The gender element's own audio is always "No Audio"; only the male and female answers vary.
    void Gender(const char* pszMale, const char* pszFemale)
    {
        Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = QStringLiteral("SEX");
            data.m_iRespType = RT_GENDER;
            data.m_strAudio = QStringLiteral("No Audio");
            auto* pResp = static_cast<CRespGenderItems*>(data.GetResponseItems());
            pResp->m_strMaleAudio = S(pszMale);
            pResp->m_strFemaleAudio = S(pszFemale);
        });
    }
    // A pick-one question in English, French and German whose codes carry
    // the names; code i's text in language changed[i] (-1: none) is newer
    // than its audio.
    void PickOne(std::vector<const char*> names, std::vector<int> changed = {})
    {
        Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = QStringLiteral("PICK");
            data.m_iRespType = RT_PICKONE;
            data.m_strAudio = QStringLiteral("No Audio");
            auto* pResp = static_cast<CRespPickOneItems*>(data.GetResponseItems());
            for (DWORD dwLCID : { kEnglish, kFrench, kGerman })
                data.Process(dwLCID);
            // Processing the three languages fills m_arrLCIDs, and each code gets one text entry
            // per language there. A value in changed is therefore an index into that array.
            const int nLangs = pResp->m_arrLCIDs.GetSize();
            pResp->m_arrCodes.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                CCodeItem& code = pResp->m_arrCodes[i];
                code.m_iCode = static_cast<int>(i) + 1;
                code.SetLanguageCount(nLangs);
                code.m_strAudio = S(names[i]);
                // Audio version 3 with text version 3 marks a code's text as not newer than its
                // audio. The changed language is raised to 4, one above the audio version.
                code.m_nAudioVersion = 3;
                for (auto& lang : code.m_arrLang)
                    lang.nTextVersion = 3;
                // This guard means an empty changed vector leaves every text at version 3.
                if (i < changed.size() && changed[i] >= 0)
                    code.m_arrLang[static_cast<size_t>(changed[i])].nTextVersion = 4;
            }
        });
    }
    // Check cards get lettered codes 'a', 'b', and so on; the other kinds get codes 1, 2, and so
    // on. Each code has one language and the given audio name. The card is set up in the
    // document's first language and added under its own name.
    void Card(const char* pszName, int iKind, std::vector<const char*> names)
    {
        CCardItems card;
        card.m_iKind = iKind;
        card.m_strName = S(pszName);
        card.Process(m_pDoc->GetLanguages()[0]);
        if (card.HoldsCheckItems()) {
            card.m_arrChecks.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                card.m_arrChecks[i].m_iCode = 'a' + static_cast<int>(i);
                card.m_arrChecks[i].SetLanguageCount(1);
                card.m_arrChecks[i].m_strAudio = S(names[i]);
            }
        } else {
            card.m_arrCodes.resize(names.size());
            for (size_t i = 0; i < names.size(); ++i) {
                card.m_arrCodes[i].m_iCode = static_cast<int>(i) + 1;
                card.m_arrCodes[i].SetLanguageCount(1);
                card.m_arrCodes[i].m_strAudio = S(names[i]);
            }
        }
        ASSERT_TRUE(m_pDoc->AddCard(S(pszName), QStringLiteral("label"), &card));
    }
    // The element's response comes from the named card, so its record holds only its own audio,
    // not the card's codes.
    void CardElement(const char* pszCard, const char* pszOwn)
    {
        Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = QStringLiteral("CARDQ");
            data.m_strAudio = S(pszOwn);
            data.SetCardSource(m_pDoc.get());
            data.AttachCard(m_pDoc->GetCard(S(pszCard)).get());
        });
    }

    // Every audio name in the order the renaming visits them: rows, then
    // cards other than scale cards; "|" between records.
    std::string Names()
    {
        std::string out;
        // Names within one record are separated by a space, and an empty name shows as "-". For
        // Info("R1") followed by Info("") the rows read "R1|-".
        auto put = [&](const QString& strName) {
            out += (out.empty() || out.back() == '|' ? "" : " ")
                + (strName.isEmpty() ? std::string("-") : strName.toStdString());
        };
        for (UINT nRow = 0; nRow < m_pDoc->GetElementCount(); ++nRow) {
            std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
            // An unreadable row is skipped without adding a separator.
            if (!pItems)
                continue;
            if (!out.empty())
                out += '|';
            if (auto* pInfo = dynamic_cast<CInfoItems*>(pItems.get()))
                put(pInfo->m_strAudio);
            if (auto* pEdit = dynamic_cast<CEditItems*>(pItems.get()))
                put(pEdit->m_strAudio);
            if (auto* pData = dynamic_cast<CDataItems*>(pItems.get())) {
                put(pData->m_strAudio);
                if (pData->m_iRespType == RT_YESNO) {
                    auto* p = static_cast<CRespYesNoItems*>(pData->GetResponseItems());
                    put(p->m_strYesAudio);
                    put(p->m_strNoAudio);
                } else if (pData->m_iRespType == RT_GENDER) {
                    auto* p = static_cast<CRespGenderItems*>(pData->GetResponseItems());
                    put(p->m_strMaleAudio);
                    put(p->m_strFemaleAudio);
                } else if (pData->m_iRespType == RT_PICKONE) {
                    for (const CCodeItem& code :
                        static_cast<CRespPickOneItems*>(pData->GetResponseItems())->m_arrCodes)
                        put(code.m_strAudio);
                }
            }
        }
        for (const auto& [strName, pEntry] : m_pDoc->GetCardMap()) {
            (void)pEntry;
            std::unique_ptr<CCardItems> pCard = m_pDoc->GetCard(strName);
            // Every card starts with "|", even when out is still empty. With no rows, three cards
            // give strings like "||R3 R4|R5": the first card, with no codes, contributes nothing.
            out += '|';
            for (const CCodeItem& code : pCard->m_arrCodes)
                put(code.m_strAudio);
            for (const CCheckItem& item : pCard->m_arrChecks)
                put(item.m_strAudio);
        }
        return out;
    }

private:
    std::unique_ptr<CVekDoc> m_pDoc;
};

// bAll selects mode 1 (every audio) and false selects mode 0. The prefix is "R" unless another is
// given.
CAudioRenameOptions Opts(
    bool bAll, bool bBlank, bool bDup, bool bText, bool bSpecial, const char* pszPrefix = "R")
{
    CAudioRenameOptions o;
    o.strPrefix = S(pszPrefix);
    o.iMode = bAll ? 1 : 0;
    o.bBlank = bBlank;
    o.bDuplicates = bDup;
    o.bTextChanged = bText;
    o.bSpecial = bSpecial;
    return o;
}

// One table row: a name that becomes the test's name, how to build the specification, the options,
// the Names() string expected afterwards and the expected change count.
struct Case
{
    const char* pszName;
    std::function<void(Spec&)> build;
    CAudioRenameOptions options;
    const char* pszExpected;
    UINT nChanged;
};

// Blanks, duplicates and special names are on; every-audio mode and the text rule are off.
const CAudioRenameOptions kDefault = Opts(false, true, true, false, true);

class AudioRenamerCases : public ::testing::TestWithParam<Case>
{
};

// Each case builds its specification, runs once, and checks the names, the count and the status
// line's wording with that count.
TEST_P(AudioRenamerCases, Renames)
{
    const Case& c = GetParam();
    Spec spec;
    c.build(spec);
    Host host;
    CAudioRenamer renamer(spec.Doc(), &host);
    EXPECT_EQ(renamer.Run(c.options), CAudioRenamer::Result::Done);
    EXPECT_EQ(spec.Names(), c.pszExpected);
    EXPECT_EQ(renamer.GetChangedCount(), c.nChanged);
    EXPECT_EQ(host.m_strStatus, QStringLiteral("%1 audio file names were changed").arg(c.nChanged));
}

INSTANTIATE_TEST_SUITE_P(Table, AudioRenamerCases,
    ::testing::Values(
        // Only the prefix in its own case raises the counter: r20 leaves it at 8.
        Case { "PrefixIsExactInCase",
            [](Spec& s) {
                s.Info("R1");
                s.Info("R7");
                s.Info("r20");
                s.Info("");
            },
            kDefault, "R1|R7|r20|R8", 1 },
        Case { "DuplicatesIgnoreCase",
            [](Spec& s) {
                // R7 and r7 count as duplicates regardless of case. The counter starts past R7, so
                // both copies become R8 and R9; Q2 is unique and kept.
                s.Info("R7");
                s.Edit("r7");
                s.Info("Q2");
            },
            kDefault, "R8|R9|Q2", 2 },
        Case { "EveryCopyOfADuplicateGetsANumber",
            [](Spec& s) {
                // The highest number, 5, puts the counter at 6. All three copies of R3 are renamed
                // R6, R7 and R8 in visiting order, and the unique R5 stays.
                s.Info("R3");
                s.Info("R5");
                s.Info("R3");
                s.Edit("R3");
            },
            kDefault, "R6|R5|R7|R8", 3 },
        Case { "PrefixAloneMovesNothing",
            [](Spec& s) {
                // A bare "R" has no digits and does not raise the counter, so the blank row gets
                // R1.
                s.Info("R");
                s.Info("");
            },
            kDefault, "R|R1", 1 },
        Case { "DuplicatesOffKeepsThem",
            [](Spec& s) {
                s.Info("R3");
                s.Info("R3");
            },
            Opts(false, true, false, false, true), "R3|R3", 0 },
        Case { "SpecialNamesFillBlanks",
            [](Spec& s) {
                // The blank yes answer becomes "Yes" and the blank male answer "Male", while "Y7"
                // and "No Audio" stay. The yes/no element's blank own audio takes R1 and the info
                // row R2: four changes.
                s.YesNo("", "", "Y7");
                s.Gender("", "No Audio");
                s.Info("");
            },
            kDefault, "R1 Yes Y7|No Audio Male No Audio|R2", 4 },
        Case { "SpecialNamesWithAllAudios",
            [](Spec& s) {
                // In every-audio mode the yes answer's R9 becomes "Yes", the gender's "Q" becomes
                // "Male" and the blanks become "No" and "Female". The own "No Audio" names stay,
                // and the info row still gets R1: five changes.
                s.YesNo("No Audio", "R9", "");
                s.Gender("Q", "");
                s.Info("");
            },
            Opts(true, false, false, false, true), "No Audio Yes No|No Audio Male Female|R1", 5 },
        Case { "SpecialOffNumbersYesNo",
            [](Spec& s) {
                // With special names off, the counter runs from R4's 5. The blank yes answer gets
                // R5, and both copies of R4 are numbered, R6 on the no answer and then R7 on the
                // info row.
                s.YesNo("No Audio", "", "R4");
                s.Info("R4");
            },
            Opts(false, true, true, false, false), "No Audio R5 R6|R7", 3 },
        Case { "NoAudioSurvivesAllAudios",
            [](Spec& s) {
                // Every-audio mode renames X1 to R1 but leaves "No Audio" alone.
                s.Info("No Audio");
                s.Edit("X1");
            },
            Opts(true, false, false, false, true), "No Audio|R1", 1 },
        Case { "OneChangedLanguageRenamesACode",
            [](Spec& s) {
                // Only code 2 has a language whose text is newer than its audio, so it alone is
                // renumbered. It becomes R4, past the R3 already used, while codes 1 and 3 keep
                // their names.
                s.PickOne({ "R1", "R2", "R3" }, { -1, 2, -1 });
            },
            Opts(false, false, false, true, true), "No Audio R1 R4 R3", 1 },
        Case { "TextRuleOffKeepsChangedCodes",
            [](Spec& s) {
                s.PickOne({ "R1", "R2" }, { 0, 1 });
            },
            Opts(false, false, false, false, true), "No Audio R1 R2", 0 },
        Case { "ScaleCardsAreNeverVisited",
            [](Spec& s) {
                // The scale card contributes nothing. BRANDS' R2 and COLOURS' r2 clash regardless
                // of case, and the counter starts at 3. BRANDS' blank code gets R3, its R2 becomes
                // R4 and COLOURS' r2 becomes R5.
                s.Card("AGREE", CARD_SCALE, {});
                s.Card("BRANDS", CARD_CHECK, { "", "R2" });
                s.Card("COLOURS", CARD_PICKONE, { "r2" });
            },
            kDefault, "||R3 R4|R5", 3 },
        Case { "CardElementNamesOnlyItsOwnAudio",
            [](Spec& s) {
                // The element's blank own audio is named first, as R1, because rows come before
                // cards. The card's two blank codes then get R2 and R3 on the card itself.
                s.Card("COLOURS", CARD_PICKONE, { "", "" });
                s.CardElement("COLOURS", "");
            },
            kDefault, "R1|R2 R3", 3 },
        Case { "NothingToRename",
            [](Spec& s) {
                s.Info("R1");
                s.Info("No Audio");
            },
            kDefault, "R1|No Audio", 0 }),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.pszName); });

// Even with every option on, a scale card's blank code stays blank and its R1 is kept.
TEST(AudioRenamerTest, ScaleCardNamesStayAsStored)
{
    Spec spec;
    spec.Card("AGREE", CARD_SCALE, { "", "R1" });
    CAudioRenamer renamer(spec.Doc());
    EXPECT_EQ(renamer.Run(Opts(true, true, true, true, true)), CAudioRenamer::Result::Done);
    std::unique_ptr<CCardItems> pCard = spec.Doc().GetCard(QStringLiteral("AGREE"));
    EXPECT_EQ(pCard->m_arrCodes[0].m_strAudio, QString());
    EXPECT_EQ(pCard->m_arrCodes[1].m_strAudio, QStringLiteral("R1"));
}

TEST(AudioRenamerTest, RenameSetsTheAudioVersionAndNothingRenamedKeepsTheModifiedFlag)
{
    // On the first run blanks are off and R1 is unique, so nothing changes and the document stays
    // unmodified. The second run, with defaults, names the blank row R2, past R1.
    Spec spec;
    spec.Info("");
    spec.Info("R1");
    spec.Doc().SetModifiedFlag(false);
    Host host;
    CAudioRenamer renamer(spec.Doc(), &host);
    ASSERT_EQ(renamer.Run(Opts(false, false, false, false, true)), CAudioRenamer::Result::Done);
    EXPECT_EQ(host.m_strStatus, QStringLiteral("0 audio file names were changed"));
    EXPECT_FALSE(spec.Doc().IsModified());

    ASSERT_EQ(renamer.Run(kDefault), CAudioRenamer::Result::Done);
    EXPECT_TRUE(spec.Doc().IsModified());
    auto pInfo = spec.Doc().ReadElement(0);
    EXPECT_EQ(static_cast<CInfoItems*>(pInfo.get())->m_strAudio, QStringLiteral("R2"));
    EXPECT_EQ(static_cast<CInfoItems*>(pInfo.get())->m_nAudioVersion, spec.Doc().GetValidationCount());
    // The row renamed last is the current one.
    EXPECT_EQ(spec.Doc().GetActiveRowIndex(), 0u);
}

// The record written at index 1 does not parse. The box names it as element 2 (1-based), row 1 is
// selected and no status line is written.
TEST(AudioRenamerTest, DamagedRowStopsWithTheBox)
{
    Spec spec;
    spec.Info("");
    AddRow(spec.Doc(), 1, ITEM_INFO, 7); // one stray word: does not parse
    spec.Info("");
    Host host;
    CAudioRenamer renamer(spec.Doc(), &host);
    EXPECT_EQ(renamer.Run(kDefault), CAudioRenamer::Result::Damaged);
    EXPECT_EQ(host.m_boxes,
        (std::vector<QString> { QStringLiteral(
            "The specifications for Element 2 cannot be read.  Restore this element before validating.") }));
    EXPECT_EQ(host.m_nSelected, 1);
    EXPECT_TRUE(host.m_strStatus.isEmpty());
}

TEST(AudioRenamerTest, AnUnreadableCardIsPassedOverAndLeavesTheMap)
{
    Spec spec;
    spec.Card("AGREE", CARD_PICKONE, { "R4" });
    spec.Card("BRANDS", CARD_PICKONE, { "" });
    spec.Info("");
    // Zeroing the first card's directory offset leaves AGREE unreadable. Its R4 then does not
    // raise the counter: the row gets R1 and BRANDS' blank code R2.
    spec.Doc().GetAuxDirectory().GetAt(static_cast<int>(AUX_FIRST_CARD))->m_dwOffset = 0;
    CAudioRenamer renamer(spec.Doc());
    ASSERT_EQ(renamer.Run(kDefault), CAudioRenamer::Result::Done);
    EXPECT_FALSE(spec.Doc().CardExists(QStringLiteral("AGREE")));
    EXPECT_EQ(spec.Names(), "R1|R2");
}

// A record that cannot be written back says so and ends the command: the
// status line never counts names that did not reach the file.
TEST(AudioRenamerTest, AFailedWriteIsReportedAndNotCountedAsRenamed)
{
    // Both an element and a card are tried. The memory file is set to fail writes, so the
    // renamer's write-back is refused in each case.
    for (const bool bCard : { false, true }) {
        SCOPED_TRACE(bCard ? "card" : "element");
        Spec spec;
        if (bCard)
            spec.Card("BRANDS", CARD_PICKONE, { "" });
        else
            spec.Info("");
        platform::MemFile* pFile = dynamic_cast<platform::MemFile*>(spec.Doc().GetFile());
        ASSERT_NE(pFile, nullptr);
        pFile->FailWritesAfter(0);
        Host host;
        CAudioRenamer renamer(spec.Doc(), &host);
        EXPECT_EQ(renamer.Run(kDefault), CAudioRenamer::Result::WriteFailed);
        EXPECT_EQ(host.m_boxes,
            (std::vector<QString> { QStringLiteral("An error occurred trying to write to the disk.") }));
        EXPECT_TRUE(host.m_strStatus.isEmpty()) << host.m_strStatus.toStdString();
    }
}

TEST(AudioRenamerTest, StartingNumberAndPrefixChecks)
{
    struct Row
    {
        const char* pszName;
        UINT nStart;
        UINT nExpected;
    };
    // Each row gives a stored name, a starting counter and the expected new counter. The counter
    // becomes one past the number that follows the prefix, in its exact case, when that is higher:
    // R12 with 1 gives 13, and R7b gives 8 from its leading digits. Otherwise the counter is kept:
    // r12 and S9 leave 1, and R12 with 20 leaves 20.
    const Row rows[] = {
        { "R12", 1, 13 }, { "r12", 1, 1 }, { "R12", 20, 20 }, { "R", 5, 5 },
        { "Rx", 1, 1 }, // no digits read as 0, below the counter
        { "R0", 0, 1 }, { "R7b", 1, 8 }, { "S9", 1, 1 },
        { "R99999999999999", 1, 0xFFFFFFFFu }, // held below the counter's top
    };
    for (const Row& row : rows)
        EXPECT_EQ(
            CAudioRenamer::ResetStartingNumber(QLatin1Char('R'), S(row.pszName), row.nStart), row.nExpected)
            << row.pszName;

    // The table accepts a single letter in either case, with surrounding spaces trimmed. It
    // rejects an empty prefix, a digit, two letters and an underscore.
    const std::pair<const char*, bool> prefixes[]
        = { { "R", true }, { " q ", true }, { "", false }, { "1", false }, { "RS", false }, { "_", false } };
    for (const auto& [pszPrefix, bValid] : prefixes)
        EXPECT_EQ(CAudioRenameOptions::IsValidPrefix(S(pszPrefix)), bValid) << pszPrefix;
}

} // namespace
