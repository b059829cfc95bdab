// Tests of one language's standard texts on the clipboard (bytes pinned from the documented layout, refusals,
// a short payload) and of the translation pages' checks.
#include "designer/model/TransClipboard.h"
#include "designer/model/TransItems.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Language ids as the record stores them; the tests key languages by these.
constexpr DWORD kEnglish = 0x0409;
constexpr DWORD kFrench = 0x040C;
constexpr DWORD kGerman = 0x0407;

// The text ids in the order the record stores them.
std::vector<UINT> StoredOrder()
{
    // Ids 1 to 22, then 24 before 23, 26 to 47, then 50, 25, 48, 49 and 51 to 78: 22 + 2 + 22 + 4
    // + 28 = 78 ids, each id from 1 to 78 exactly once.
    std::vector<UINT> ids;
    for (UINT n = 1; n <= 22; ++n)
        ids.push_back(n);
    ids.push_back(24);
    ids.push_back(23);
    for (UINT n = 26; n <= 47; ++n)
        ids.push_back(n);
    for (UINT n : { 50u, 25u, 48u, 49u })
        ids.push_back(n);
    for (UINT n = 51; n <= 78; ++n)
        ids.push_back(n);
    return ids;
}

// One field: the 16-bit tag, then the value's length in two bytes, both low byte first, then the
// value bytes.
void Field(QByteArray& out, WORD wTag, const QByteArray& value)
{
    out += char(wTag & 0xFF);
    out += char(wTag >> 8);
    out += char(value.size() & 0xFF);
    out += char(value.size() >> 8);
    out += value;
}

// Four bytes, low byte first: 0x040C gives 0C 04 00 00.
QByteArray Le32(DWORD v)
{
    return vektest::Bytes({ int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24) });
}

// A record with French translated: every text "F" + its id.
CTransItems FrenchRecord()
{
    // Process adds a language to the record in call order, so English is index 0 and French index
    // 1; status 0 marks English untranslated.
    CTransItems trans;
    trans.Process(kEnglish);
    trans.Process(kFrench);
    trans.m_arrLang[0].nStatus = 0;
    CTransItems::Lang& lang = trans.m_arrLang[1];
    lang.nStatus = 1;
    // Each text carries its own id, so a text stored out of place shows up in the byte dump.
    for (UINT n = 1; n <= CTransItems::TEXT_COUNT; ++n)
        lang.arrTexts[n] = QStringLiteral("F%1").arg(n);
    return trans;
}

TEST(TransClipboardTest, PayloadBytesFollowTheLayout)
{
    CTransItems trans = FrenchRecord();
    const QByteArray payload = CTransClipboard::Build(trans, 1, QStringLiteral("French"));

    // The expected data is built by hand: version field, language id, name, status, then all 78
    // texts in stored order.
    QByteArray data;
    Field(data, 0xB206, Le32(0x000B000A)); // kind 11, version 10
    Field(data, 0xB206, Le32(kFrench));
    Field(data, 0xB20E, "French");
    Field(data, 0xB204, Le32(1));
    for (UINT n : StoredOrder())
        Field(data, 0xB20E, QByteArray("F") + QByteArray::number(n));
    // A four-byte lead and the data length as 32 bits come before the fields; comparing dumps
    // shows where bytes differ.
    QByteArray expected
        = vektest::Bytes({ 0xBD, 0xBD, 0x07, 0xB1 }) + Le32(static_cast<DWORD>(data.size())) + data;
    EXPECT_EQ(vektest::Dump(payload), vektest::Dump(expected));
}

TEST(TransClipboardTest, UntranslatedLanguageIsNotCopied)
{
    CTransItems trans = FrenchRecord();
    // Build returns nothing for a language with status 0, and for index 5 when the record holds
    // only two languages.
    EXPECT_TRUE(CTransClipboard::Build(trans, 0, QStringLiteral("English")).isEmpty()); // status 0
    EXPECT_TRUE(CTransClipboard::Build(trans, 5, QStringLiteral("None")).isEmpty());
}

TEST(TransClipboardTest, PastingANewLanguageAddsItToTheRecord)
{
    CTransItems source = FrenchRecord();
    const QByteArray payload = CTransClipboard::Build(source, 1, QStringLiteral("French"));
    CTransClipboard::Entry entry;
    ASSERT_TRUE(CTransClipboard::Parse(payload, entry));
    EXPECT_EQ(entry.dwLCID, kFrench);
    EXPECT_EQ(entry.strName, QStringLiteral("French"));

    CTransItems target;
    target.Process(kGerman);
    // WouldReplace is true only once the record holds that id; Apply adds French after German,
    // with its status and texts.
    EXPECT_FALSE(CTransClipboard::WouldReplace(target, kFrench));
    CTransClipboard::Apply(target, entry);
    EXPECT_EQ(target.m_arrLCIDs.GetAll(), (std::vector<DWORD> { kGerman, kFrench }));
    EXPECT_EQ(target.m_arrLang[1].nStatus, 1u);
    EXPECT_EQ(target.m_arrLang[1].arrTexts[78], QStringLiteral("F78"));
    EXPECT_TRUE(CTransClipboard::WouldReplace(target, kFrench));
    EXPECT_FALSE(CTransClipboard::WouldReplace(target, kGerman));
}

TEST(TransClipboardTest, DamagedPayloadsChangeNothing)
{
    CTransItems source = FrenchRecord();
    const QByteArray payload = CTransClipboard::Build(source, 1, QStringLiteral("French"));
    // The block claims less than it holds: the entry stops half way through the texts.
    QByteArray truncated = payload.left(payload.size() / 2);
    // Bytes 4 to 7 hold the length after the 8-byte head, so the block claims what the half holds
    // and the refusal must come from the entry.
    truncated[4] = char((truncated.size() - 8) & 0xFF);
    truncated[5] = char((truncated.size() - 8) >> 8);
    truncated[6] = 0;
    truncated[7] = 0;
    QByteArray laterVersion = payload;
    // Offset 12 is 4 lead + 4 length + 2 tag + 2 length, the low byte of the first value (version
    // 10); offset 14 is its third byte (kind 11).
    laterVersion[12] = 11; // version 11 of the record
    QByteArray wrongKind = payload;
    wrongKind[14] = 12;
    // Each of these, including a payload one byte short, an empty one and two stray bytes, must be
    // refused with the entry's id left at 0.
    for (const QByteArray& bad : { truncated, payload.left(payload.size() - 1), laterVersion, wrongKind,
             QByteArray(), QByteArray("xx") }) {
        CTransClipboard::Entry entry;
        EXPECT_FALSE(CTransClipboard::Parse(bad, entry)) << vektest::Dump(bad.left(32));
        EXPECT_EQ(entry.dwLCID, 0u);
    }
}

TEST(TransClipboardTest, PlaceholderCheck)
{
    // The rows ask for exactly one {0} and one {1}, in either order with blanks around them; a
    // repeat, a missing one or an empty text fails.
    const std::pair<const char*, bool> rows[] = {
        { "From {0} to {1}", true },
        { "  {1} down to {0}  ", true },
        { "From {0}", false },
        { "From {0} to {1} or {1}", false },
        { "", false },
        { "{0}{1}{0}", false },
    };
    for (const auto& [psz, bOk] : rows)
        EXPECT_EQ(CTransRules::PlaceholdersOk(QString::fromLatin1(psz)), bOk) << psz;
}

TEST(TransClipboardTest, KeyboardBoxes)
{
    const QString strShort = QStringLiteral("ABCDEFGHIJ KLMNOPQRS"); // 20 characters, one blank
    // One box per character position, 28 in all; "ABCDEFGHIJ KLMNOPQRS" puts A in box 0 and S in
    // box 19, the blank gives an empty box 10 and boxes 20 to 27 stay empty: 9 empty boxes.
    const auto boxes = CTransRules::SplitKeys(strShort);
    int nEmpty = 0;
    for (const QString& box : boxes)
        nEmpty += box.isEmpty() ? 1 : 0;
    EXPECT_EQ(nEmpty, 9); // the blank and the eight missing positions
    EXPECT_EQ(boxes[0], QStringLiteral("A"));
    EXPECT_EQ(boxes[19], QStringLiteral("S"));
    const QString strJoined = CTransRules::JoinKeys(boxes);
    EXPECT_EQ(strJoined.size(), 28);
    // Empty boxes join as blanks, so the 20 characters come back with 8 trailing blanks.
    EXPECT_EQ(strJoined, strShort + QString(8, QLatin1Char(' ')));
    const QString strLong = QStringLiteral("1234567890-.,;:?!/'+()*%$#<>xyz");
    // strLong has 31 characters; only the first 28 survive the round trip.
    EXPECT_EQ(CTransRules::JoinKeys(CTransRules::SplitKeys(strLong)), strLong.left(28));
}

TEST(TransClipboardTest, PagesCoverEveryTextOnce)
{
    // Indexed by text id, so slot 0 is never counted.
    std::vector<int> seen(CTransItems::TEXT_COUNT + 1, 0);
    int nKeyboards = 0;
    for (const CTransRules::Page& page : CTransRules::Pages()) {
        nKeyboards += page.bKeyboard ? 1 : 0;
        for (const CTransRules::Text& text : page.texts)
            ++seen[text.nId];
    }
    // Twelve pages, two of them keyboard pages, and every id outside 59 to 61 edited on exactly
    // one page.
    EXPECT_EQ(CTransRules::Pages().size(), 12u);
    EXPECT_EQ(nKeyboards, 2);
    // Texts 59-61 are kept by the record but no page edits them.
    for (UINT n = 1; n <= CTransItems::TEXT_COUNT; ++n)
        EXPECT_EQ(seen[n], (n >= 59 && n <= 61) ? 0 : 1) << n;
}

} // namespace
