// RTF font-table entries: control words, logical fonts and their stored form.
#include "common/RichFontInfo.h"

#include "common/Block.h"

#include <cstdint>
#include <limits>

namespace {

struct FamilyEntry
{
    BYTE family; // the family nibble of a pitch-and-family byte
    const char* keyword;
};

constexpr FamilyEntry kFamilies[] = {
    { 0x10, "froman" },
    { 0x20, "fswiss" },
    { 0x30, "fmodern" },
    { 0x40, "fscript" },
    { 0x50, "fdecor" },
};

const char* const kNilFamily = "fnil";

// The smallest stored entry: a WORD field (lead + 2), three UINT fields in their
// short 2-byte form (lead + 2 each), a LONG field (lead + 4) and two empty texts
// (lead only). A count is checked against it before anything is allocated.
constexpr DWORD kMinStoredEntryBytes
    = (VALUE_LEAD_SIZE + 2) + 3 * (VALUE_LEAD_SIZE + 2) + (VALUE_LEAD_SIZE + 4) + 2 * VALUE_LEAD_SIZE;

// a * b / c rounded half away from zero, as the font dialogs of the files' home
// platform compute it; -1 when c is 0 or the result does not fit an int.
LONG MulDiv(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c == 0)
        return -1;
    if (c < 0) {
        a = -a;
        c = -c;
    }
    const std::int64_t product = a * b;
    const std::int64_t half = c / 2;
    const std::int64_t result = product >= 0 ? (product + half) / c : (product - half) / c;
    if (result > std::numeric_limits<LONG>::max() || result < -std::numeric_limits<LONG>::max())
        return -1;
    return static_cast<LONG>(result);
}

BYTE FamilyByte(const QString& keyword)
{
    for (const FamilyEntry& entry : kFamilies) {
        if (keyword == QLatin1String(entry.keyword))
            return entry.family;
    }
    return 0;
}

// A family keyword becomes a control word of the font table, so only a plain
// word of ASCII letters may go there; anything else read from a file would
// break the document it is written into.
bool IsControlWord(const QString& word)
{
    if (word.isEmpty() || word.size() > 32)
        return false;
    for (QChar c : word) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// The face name ends the entry with ";" and sits inside a group, so a brace or
// backslash in it must not reach the document as markup.
QString EscapeFaceName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c == u'\\' || c == u'{' || c == u'}')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

void CRichFontInfo::SetFamily(BYTE pitchAndFamily)
{
    const BYTE family = pitchAndFamily & 0xF0;
    for (const FamilyEntry& entry : kFamilies) {
        if (entry.family == family) {
            m_strFamily = QLatin1String(entry.keyword);
            return;
        }
    }
    m_strFamily = QLatin1String(kNilFamily);
}

QString CRichFontInfo::GetControlWords() const
{
    const QString family = IsControlWord(m_strFamily) ? m_strFamily : QLatin1String(kNilFamily);
    return QStringLiteral("{\\f%1\\%2\\fprq%3\\fcharset%4 %5;}\n")
        .arg(m_nFontNumber)
        .arg(family)
        .arg(m_nPitch)
        .arg(m_nCharSet)
        .arg(EscapeFaceName(m_strName));
}

void CRichFontInfo::GetLogicalFont(int dotsPerInch, VekLogFont* pLogFont) const
{
    *pLogFont = VekLogFont {};
    if (dotsPerInch != 0)
        pLogFont->height = MulDiv(-(m_lSize / 2), dotsPerInch, 72);
    pLogFont->weight = (m_wStyle & STYLE_BOLD) ? 700 : 400;
    pLogFont->italic = (m_wStyle & STYLE_ITALIC) != 0;
    pLogFont->underline = (m_wStyle & STYLE_UNDERLINE) != 0;
    pLogFont->charset = static_cast<BYTE>(m_nCharSet);
    pLogFont->pitchAndFamily = static_cast<BYTE>(m_nPitch | FamilyByte(m_strFamily));
    pLogFont->faceName = m_strName.left(MAX_FACE_NAME);
}

void CRichFontInfo::PutLogicalFont(const VekLogFont* pLogFont, int dotsPerInch)
{
    if (dotsPerInch != 0) {
        const std::int64_t points = MulDiv(-static_cast<std::int64_t>(pLogFont->height), 72, dotsPerInch);
        // Only a height beyond any real font leaves the LONG range here; it wraps
        // rather than being undefined.
        m_lSize = static_cast<LONG>(static_cast<std::uint32_t>(points * 2));
    } else {
        m_lSize = 0;
    }
    m_wStyle = 0;
    if (pLogFont->weight >= 700)
        m_wStyle |= STYLE_BOLD;
    if (pLogFont->italic)
        m_wStyle |= STYLE_ITALIC;
    if (pLogFont->underline)
        m_wStyle |= STYLE_UNDERLINE;
    m_nCharSet = pLogFont->charset;
    SetFamily(pLogFont->pitchAndFamily);
    m_nPitch = pLogFont->pitchAndFamily & 0x3;
    m_strName = pLogFont->faceName.left(MAX_FACE_NAME);
}

bool CRichFontInfo::Match(const CRichFontInfo& other) const
{
    return m_nCharSet == other.m_nCharSet && m_nPitch == other.m_nPitch && m_lSize == other.m_lSize
        && m_strFamily == other.m_strFamily && m_strName == other.m_strName;
}

bool CRichFontInfo::ParseProps(CBlock* pBlock)
{
    const DWORD start = pBlock->GetPosition();
    CRichFontInfo read;
    if (pBlock->GetWord(read.m_wStyle) && pBlock->GetUint(read.m_nFontNumber)
        && pBlock->GetUint(read.m_nCharSet) && pBlock->GetUint(read.m_nPitch) && pBlock->GetLong(read.m_lSize)
        && pBlock->Get(read.m_strFamily) && pBlock->Get(read.m_strName)) {
        *this = std::move(read);
        return true;
    }
    pBlock->SetPosition(start);
    return false;
}

bool CRichFontInfo::PackProps(CBlock* pBlock) const
{
    pBlock->PutWord(m_wStyle);
    pBlock->PutUint(m_nFontNumber);
    pBlock->PutUint(m_nCharSet);
    pBlock->PutUint(m_nPitch);
    pBlock->PutLong(m_lSize);
    const bool familyStored = pBlock->Put(m_strFamily);
    const bool nameStored = pBlock->Put(m_strName);
    return familyStored && nameStored;
}

CRichFontTable::CRichFontTable(const CRichFontTable& other)
{
    m_entries.reserve(other.m_entries.size());
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<CRichFontInfo>(*entry));
}

CRichFontTable& CRichFontTable::operator=(const CRichFontTable& other)
{
    if (this != &other) {
        CRichFontTable copy(other);
        m_entries.swap(copy.m_entries);
    }
    return *this;
}

CRichFontInfo* CRichFontTable::GetAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return nullptr;
    return m_entries[static_cast<std::size_t>(nIndex)].get();
}

const CRichFontInfo* CRichFontTable::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetSize())
        return nullptr;
    return m_entries[static_cast<std::size_t>(nIndex)].get();
}

int CRichFontTable::Add(const CRichFontInfo& info)
{
    m_entries.push_back(std::make_unique<CRichFontInfo>(info));
    return GetSize() - 1;
}

QString CRichFontTable::GetControlWords() const
{
    QString out = QStringLiteral("{\\fonttbl");
    for (const auto& entry : m_entries)
        out += entry->GetControlWords();
    out += u'}';
    return out;
}

bool CRichFontTable::ParseProps(CBlock* pBlock)
{
    const DWORD start = pBlock->GetPosition();
    auto fail = [&] {
        pBlock->SetPosition(start);
        return false;
    };

    int count = 0;
    if (!pBlock->GetInt(count) || count <= 0)
        return fail();
    const DWORD position = pBlock->GetPosition();
    const DWORD remaining = pBlock->GetDataLength() > position ? pBlock->GetDataLength() - position : 0;
    if (static_cast<DWORD>(count) > remaining / kMinStoredEntryBytes)
        return fail();

    std::vector<std::unique_ptr<CRichFontInfo>> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto entry = std::make_unique<CRichFontInfo>();
        if (!entry->ParseProps(pBlock))
            return fail();
        entries.push_back(std::move(entry));
    }
    m_entries.swap(entries);
    return true;
}

bool CRichFontTable::PackProps(CBlock* pBlock) const
{
    pBlock->PutInt(GetSize());
    bool stored = !m_entries.empty();
    for (const auto& entry : m_entries)
        stored = entry->PackProps(pBlock) && stored;
    return stored;
}
