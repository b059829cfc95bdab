// CTransClipboard and CTransRules: one language's texts as a clipboard block, and the page checks.
#include "designer/model/TransClipboard.h"

#include "common/Block.h"
#include "designer/model/VekDoc.h"

#include <algorithm>

namespace {

// m_arrLang is indexed by this same position. Example: with LCIDs {A, B}, B gives 1 and an absent
// LCID gives -1.
int IndexOf(const CTransItems& trans, DWORD dwLCID)
{
    const std::vector<DWORD>& all = trans.m_arrLCIDs.GetAll();
    const auto it = std::find(all.begin(), all.end(), dwLCID);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

} // namespace

QByteArray CTransClipboard::Build(CTransItems& trans, int nIndex, const QString& strName)
{
    // Both arrays are checked because they are indexed together but are not tested here to be the
    // same size.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= trans.m_arrLang.size()
        || nIndex >= trans.m_arrLCIDs.GetSize() || trans.m_arrLang[static_cast<size_t>(nIndex)].nStatus == 0)
        return {};
    // Written by a record of the current version, whatever version the
    // document's record was read at, so the lead says which texts follow.
    CTransItems current;
    // The temporary record holds only the chosen language, at slot 0, which is the slot MoveLang
    // writes below.
    current.m_arrLang = { trans.m_arrLang[static_cast<size_t>(nIndex)] };
    CBlock block(GROW_RECORD);
    block.SetStoring(true);
    block.SetPosition(0);
    // The lead word puts the record kind in the high 16 bits and the version in the low 16. Parse
    // reads it back with ParseVersion.
    block.PutDword((static_cast<DWORD>(current.GetKind()) << 16) | current.GetVersion());
    block.PutDword(trans.m_arrLCIDs.GetAt(nIndex));
    if (!block.Put(strName) || !current.MoveLang(&block, 0))
        return {};
    const DWORD dwLen = block.GetDataLength();
    // The payload is a lead of BLOCK_LEAD_SIZE bytes followed by the block's data. The lead holds,
    // little-endian, the magic word at offset 0, the block type at 2 and the data length at 4.
    QByteArray out(static_cast<qsizetype>(BLOCK_LEAD_SIZE + dwLen), '\0');
    platform::le::Put16(out.data(), 0, BLOCK_LEAD_MAGIC);
    platform::le::Put16(out.data(), 2, BT_DATA_VALUES);
    platform::le::Put32(out.data(), 4, dwLen);
    std::copy_n(reinterpret_cast<const char*>(block.GetBuffer()), dwLen, out.data() + BLOCK_LEAD_SIZE);
    return out;
}

bool CTransClipboard::Parse(const QByteArray& payload, Entry& entry)
{
    // The entry is reset first, so after any failure it holds only default values.
    entry = Entry {};
    CBlock block(GROW_RECORD);
    // A result of 0 from PasteBlock means the payload was not taken as a data block of this type.
    if (block.PasteBlock(reinterpret_cast<const BYTE*>(payload.constData()),
            static_cast<DWORD>(payload.size()), BT_DATA_VALUES)
        == 0)
        return false;
    // The lead gives the version the texts were written at; a later one is refused.
    CTransItems temp;
    // ParseVersion sets the stored version that MoveLang consults, so texts that an older writer
    // did not hold are filled with defaults.
    if (!temp.ParseVersion(&block, false) || temp.GetKind() != AUX_TRANSLATIONS)
        return false;
    Entry read;
    if (!block.GetDword(read.dwLCID) || !block.Get(read.strName))
        return false;
    // A single slot is made, because MoveLang reads into slot 0.
    temp.m_arrLang.resize(1);
    if (!temp.MoveLang(&block, 0))
        return false;
    read.lang = temp.m_arrLang[0];
    // The caller's entry is assigned only after every part has been read.
    entry = read;
    return true;
}

bool CTransClipboard::WouldReplace(const CTransItems& trans, DWORD dwLCID)
{
    const int n = IndexOf(trans, dwLCID);
    // Only status 1 counts as translated, so a language that is present with status 0 is
    // overwritten without the replace prompt.
    return n >= 0 && static_cast<size_t>(n) < trans.m_arrLang.size()
        && trans.m_arrLang[static_cast<size_t>(n)].nStatus == 1;
}

void CTransClipboard::Apply(CTransItems& trans, const Entry& entry)
{
    // Process selects the LCID, adding a language with default texts when it is absent; the index
    // is then looked up again.
    trans.Process(entry.dwLCID);
    const int n = IndexOf(trans, entry.dwLCID);
    if (n < 0 || static_cast<size_t>(n) >= trans.m_arrLang.size())
        return;
    CTransItems::Lang& lang = trans.m_arrLang[static_cast<size_t>(n)];
    // The whole Lang is overwritten, and the status is forced to 1 whatever the payload held.
    lang = entry.lang;
    lang.nStatus = 1;
}

bool CTransRules::PlaceholdersOk(const QString& strPlain)
{
    const QString strText = strPlain.trimmed();
    // Example: "from {0} to {1}" passes, while "{0} {0} {1}" and "from {0}" fail.
    return strText.count(QStringLiteral("{0}")) == 1 && strText.count(QStringLiteral("{1}")) == 1;
}

QString CTransRules::RangeMessageShown(const QString& strStored)
{
    // Only escaped braces are unescaped; plain braces pass through unchanged.
    QString str = strStored;
    str.replace(QStringLiteral("\\{"), QStringLiteral("{"));
    str.replace(QStringLiteral("\\}"), QStringLiteral("}"));
    return str;
}

QString CTransRules::RangeMessageStored(const QString& strShown)
{
    // Unescaping first keeps already escaped braces from being escaped twice. Example: "\{0\} to
    // {1}" becomes "{0} to {1}", then "\{0\} to \{1\}".
    QString str = RangeMessageShown(strShown);
    str.replace(QLatin1Char('{'), QStringLiteral("\\{"));
    str.replace(QLatin1Char('}'), QStringLiteral("\\}"));
    return str;
}

std::array<QString, CTransRules::KEY_BOXES> CTransRules::SplitKeys(const QString& strKeys)
{
    std::array<QString, KEY_BOXES> boxes;
    // Only the first KEY_BOXES characters are used, and a blank character gives an empty box.
    // Example: "AB C" fills boxes 0, 1 and 3, and leaves box 2 and boxes 4 to 27 empty.
    for (int i = 0; i < KEY_BOXES && i < strKeys.size(); ++i)
        boxes[static_cast<size_t>(i)]
            = strKeys.at(i) == QLatin1Char(' ') ? QString() : QString(strKeys.at(i));
    return boxes;
}

QString CTransRules::JoinKeys(const std::array<QString, KEY_BOXES>& boxes)
{
    QString out;
    // The result always has KEY_BOXES characters, and a box's characters after its first are
    // dropped. An empty box and a blank character map to each other.
    for (const QString& strBox : boxes)
        out += strBox.isEmpty() ? QLatin1Char(' ') : strBox.at(0);
    return out;
}

const std::vector<CTransRules::Page>& CTransRules::Pages()
{
    // Built once, on the first call. Each text's number is a translation ID as used by
    // CTransItems::DefaultText, and the third page value is nDialog. Both Times captions
    // "Minutes:" and "Seconds:" appear twice, with different IDs.
    static const std::vector<Page> pages = {
        { "General", "Responses", 224,
            { { "Yes:", 1 }, { "No:", 2 }, { "Male:", 3 }, { "Female:", 4 }, { "Don't Know:", 17 },
                { "Refuse to Answer:", 18 }, { "Not Applicable:", 19 }, { "Missing:", 39 }, { "Zero:", 40 },
                { "Skipped:", 41 } } },
        { "General", "Automated Interviews", 225,
            { { "Previous Question:", 20 }, { "Next Question:", 21 }, { "Repeat the Question:", 22 },
                { "Clear:", 23 }, { "Back[space]:", 24 }, { "Alt [keyboard]:", 25 }, { "Try Again:", 29 },
                { "Use [value] Anyway:", 30 }, { "Probe:", 62 }, { "View Picture:", 63 },
                { "Open Keyboard:", 77 } } },
        { "General", "Append to Question Text", 485,
            { { "Choose one:", 55 }, { "Check all that apply:", 56 }, { "Rank from first to last:", 76 } } },
        { "Date/Time", "Dates", 177,
            { { "Year:", 5 }, { "Month:", 6 }, { "Day:", 7 }, { "Years:", 8 }, { "Months:", 9 },
                { "Weeks:", 57 }, { "Days:", 10 } } },
        { "Date/Time", "Times", 178,
            { { "Hour:", 11 }, { "Minutes:", 12 }, { "Seconds:", 13 }, { "Hours:", 14 }, { "Minutes:", 15 },
                { "Seconds:", 16 } } },
        { "General", "Error Messages", 477,
            { { "A response is required:", 26 }, { "Date entered is invalid:", 74 },
                { "Number is too small:", 28 }, { "Number is too big:", 27 }, { "Too few ranked:", 75 },
                { "You must enter a value from {0} to {1}:", 78 } } },
        { "General", "Web Messages (Numbers)", 446,
            { { "Question only allows {0} {1}:", 65 }, { "decimal place:", 66 }, { "decimal places:", 67 },
                { "Please enter a whole number:", 72 }, { "Please enter a whole or decimal number:", 73 } } },
        { "General", "Web Messages (Date/Time)", 447,
            { { "Date is invalid:", 68 }, { "Date component is missing:", 69 },
                { "Time of day component is missing:", 70 }, { "Time span component is missing:", 71 } } },
        { "Keyboard", "Primary", 181, { { "For automated interviews only.", KEYBOARD_PRIMARY } }, true },
        { "Keyboard", "Alt", 182, { { "For automated interviews only.", KEYBOARD_ALT } }, true },
        { "General", "Paper Interviews", 234,
            { { "READ [Information]:", 31 }, { "Hand Card [card-name]:", 50 }, { "Skip to [Q...]:", 32 },
                { "instruction before [Q...]:", 33 }, { "end of questionnaire:", 34 },
                { "Response to [Q...]:", 35 }, { "Ask of Men Only:", 53 }, { "Ask of Women Only:", 54 },
                { "Skip to next category:", 58 }, { "Page:", 64 } } },
        { "General", "Conditionals", 240,
            { { "If", 36 }, { "then", 37 }, { "is equal to", 42 }, { "is not equal to", 43 },
                { "is greater than", 44 }, { "is not greater than", 45 }, { "is less than", 46 },
                { "is not less than", 47 }, { "and", 48 }, { "or", 49 }, { "not", 38 } } },
    };
    // A reference to the function's static vector, which stays valid for the rest of the program.
    return pages;
}
