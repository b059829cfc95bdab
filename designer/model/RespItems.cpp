// Response records: the shared groups, the code and check items, the test settings and the comparisons.
#include "designer/model/RespItems.h"

#include "common/Block.h"
#include "common/TextPrep.h"
#include "common/VekVar.h"
#include "designer/model/OptsItems.h"
#include "designer/model/SettingsMove.h"
#include "designer/model/TextTools.h"
#include "designer/model/TransItems.h"

#include <algorithm>
#include <cstdint>

namespace {

// Labels of the special test types, in the order of m_arrSpecial: don't know, refuse, not
// applicable.
constexpr const char* kSpecialLabels[SPECIAL_COUNT] = { "Don't Know", "Refuse to Answer", "Not Applicable" };
// Standard texts of the special codes.
constexpr UINT kSpecialTexts[SPECIAL_COUNT] = { 17, 18, 19 };
// Options: special code used, its branch choice, year and hour codes.
constexpr UINT kOptAllowed[SPECIAL_COUNT] = { 105, 110, 115 };
// Each table is indexed by the special code's position, in the same order as kSpecialLabels.
constexpr UINT kOptBranch[SPECIAL_COUNT] = { 109, 114, 119 };
constexpr UINT kOptYear[SPECIAL_COUNT] = { 107, 112, 117 };
constexpr UINT kOptHour[SPECIAL_COUNT] = { 108, 113, 118 };

// The tag of the value field at the block's position, 0 when no lead fits.
WORD PeekTag(const CBlock* pBlock)
{
    // Reads the 16-bit little-endian tag at the current position without moving it. It gives 0
    // when the position is past the data or fewer than VALUE_LEAD_SIZE bytes remain.
    const DWORD dwPos = pBlock->GetPosition();
    if (dwPos > pBlock->GetDataLength() || pBlock->GetDataLength() - dwPos < VALUE_LEAD_SIZE)
        return 0;
    return platform::le::Get16(pBlock->GetBuffer() + dwPos, 0);
}

// An optional int. The block's int reader also takes a UINT field, so an
// absent int followed by a UINT would swallow that UINT: only an int tag counts.
void MoveOptIntExact(CBlock* pBlock, int& v, int nDefault, bool* pbPresent = nullptr)
{
    // Writing always puts the int. Reading takes one only when the next tag is VT_INT; otherwise v
    // gets nDefault and the block position is left where it was.
    if (pBlock->IsStoring()) {
        pBlock->PutInt(v);
        return;
    }
    const bool bPresent = PeekTag(pBlock) == VT_INT && pBlock->GetInt(v);
    if (!bPresent)
        v = nDefault;
    if (pbPresent)
        *pbPresent = bPresent;
}

// A LONG field stored as a UINT is narrowed for writing and widened back after a read.
bool MoveUintAsLong(CBlock* pBlock, LONG& v)
{
    UINT n = static_cast<UINT>(v);
    if (!pBlock->MoveUint(n))
        return false;
    v = static_cast<LONG>(n);
    return true;
}

// The same round trip as above, for a LONG field stored as an int.
bool MoveIntAsLong(CBlock* pBlock, LONG& v)
{
    int n = static_cast<int>(v);
    if (!pBlock->MoveInt(n))
        return false;
    v = static_cast<LONG>(n);
    return true;
}

// The code field of a special code as each record stores it.
enum class CodeTag { None, Uint, Int, Long };

// For each special code, in order, the block holds the allowed flag, then the code in the record's
// tag form (none, UINT, int or LONG), then the branch when bBranch is set. The fields of one
// special stay together.
bool MoveSpecials(
    CBlock* pBlock, std::array<CSpecialCode, SPECIAL_COUNT>& specials, CodeTag tag, bool bBranch)
{
    for (CSpecialCode& s : specials) {
        if (!pBlock->MoveInt(s.iAllowed))
            return false;
        bool bOk = true;
        switch (tag) {
        case CodeTag::None:
            break;
        case CodeTag::Uint:
            bOk = MoveUintAsLong(pBlock, s.lCode);
            break;
        case CodeTag::Int:
            bOk = MoveIntAsLong(pBlock, s.lCode);
            break;
        case CodeTag::Long:
            bOk = pBlock->MoveLong(s.lCode);
            break;
        }
        if (!bOk || (bBranch && !pBlock->MoveInt(s.iBranch)))
            return false;
    }
    return true;
}

// One string per language. Writing takes "" for a language the array lacks;
// reading sizes the array once the block can hold that many strings.
bool MoveLangStrings(CBlock* pBlock, std::vector<QString>& arr, int nLanguages)
{
    // Writing pads with empty strings up to nLanguages. Reading first checks that the block can
    // hold nLanguages leads, then reads into a temporary, so arr is unchanged when a read fails.
    const size_t n = static_cast<size_t>(nLanguages);
    if (pBlock->IsStoring()) {
        for (size_t i = 0; i < n; ++i) {
            if (!pBlock->Put(i < arr.size() ? arr[i] : QString()))
                return false;
        }
        return true;
    }
    if (!CBlockItems::CountFits(pBlock, n, VALUE_LEAD_SIZE))
        return false;
    std::vector<QString> read(n);
    for (QString& str : read) {
        if (!pBlock->Get(str))
            return false;
    }
    arr = std::move(read);
    return true;
}

// Two strings per language in one loop.
bool MoveLangPairs(CBlock* pBlock, std::vector<std::array<QString, 2>>& arr, int nLanguages)
{
    // Writing pads with empty pairs. Reading needs room for two leads per language and replaces
    // arr only after every pair has been read.
    const size_t n = static_cast<size_t>(nLanguages);
    if (pBlock->IsStoring()) {
        for (size_t i = 0; i < n; ++i) {
            const std::array<QString, 2> pair = i < arr.size() ? arr[i] : std::array<QString, 2> {};
            if (!pBlock->Put(pair[0]) || !pBlock->Put(pair[1]))
                return false;
        }
        return true;
    }
    if (!CBlockItems::CountFits(pBlock, n, 2 * VALUE_LEAD_SIZE))
        return false;
    std::vector<std::array<QString, 2>> read(n);
    for (auto& pair : read) {
        if (!pBlock->Get(pair[0]) || !pBlock->Get(pair[1]))
            return false;
    }
    arr = std::move(read);
    return true;
}

// An item list: the items were counted before; each is moved with the
// record's language count. An item takes at least its code field.
template <class Item> bool MoveItems(CBlock* pBlock, std::vector<Item>& items, UINT nCount, int nLanguages)
{
    // Writing moves the items as they are and ignores nCount.
    if (pBlock->IsStoring()) {
        for (Item& item : items) {
            if (!item.Move(pBlock, nLanguages))
                return false;
        }
        return true;
    }
    // Before allocating, reading checks that the block can hold nCount items of at least a lead
    // and four bytes each. The list is replaced only after every item has been read.
    if (!CBlockItems::CountFits(pBlock, nCount, VALUE_LEAD_SIZE + 4))
        return false;
    std::vector<Item> read;
    for (UINT i = 0; i < nCount; ++i) {
        Item item;
        if (!item.Move(pBlock, nLanguages))
            return false;
        read.push_back(std::move(item));
    }
    items = std::move(read);
    return true;
}

// The item count written before the list; read into nCount.
bool MoveCount(CBlock* pBlock, UINT& nCount, size_t nSize)
{
    // When writing, the count comes from the list size, so the count in the block always matches
    // the items that follow it.
    if (pBlock->IsStoring())
        nCount = static_cast<UINT>(nSize);
    return pBlock->MoveUint(nCount);
}

// Selects the language; one not in the list is added and the per-language
// array gets an empty entry for it.
template <class Arr> void AddLanguage(CArrLCIDs& lcids, Arr& arr, DWORD dwLCID)
{
    // Select returns true for a language already present. Otherwise the array grows to the new
    // language count, and the appended entry is default-constructed.
    if (!lcids.Select(dwLCID))
        arr.resize(static_cast<size_t>(lcids.GetSize()));
}

// Counts the digits of the absolute value, with 0 counting as one digit. For example 1234 gives 4,
// and -5 gives 1.
int DigitsOf(std::int64_t n)
{
    if (n < 0)
        n = -n;
    int nDigits = 1;
    while (n >= 10) {
        n /= 10;
        ++nDigits;
    }
    return nDigits;
}

// Uses the translation record only when it holds at least one language. Otherwise it uses the
// built-in default text for the id.
QString TransText(const CTransItems* pTrans, UINT nId)
{
    if (pTrans != nullptr && pTrans->m_arrLCIDs.GetSize() > 0)
        return pTrans->Text(nId);
    return CTransItems::DefaultText(nId);
}

// A stored rich text as a variable's label: plain, without speech commands.
QString LabelText(const QString& strRich, UINT nCharSet)
{
    return StripSpeechMarkup(PlainText(strRich, nCharSet));
}

// Empties the code and label lists and sets every index to -1, meaning no such entry.
void ClearCodes(CVekVar* pVar)
{
    pVar->m_Codes.clear();
    pVar->m_Labels.clear();
    pVar->m_indexZero = -1;
    pVar->m_indexMale = -1;
    pVar->m_indexDK = -1;
    pVar->m_indexRef = -1;
    pVar->m_indexNA = -1;
}

// Appends a code and its label in step and returns the index of the new entry.
int AddCode(CVekVar* pVar, LONG lCode, const QString& strLabel)
{
    pVar->m_Codes.push_back(static_cast<UINT>(lCode));
    pVar->m_Labels.push_back(strLabel);
    return static_cast<int>(pVar->m_Codes.size()) - 1;
}

// Each allowed special code, with its standard text, after the value codes.
void AddSpecials(
    CVekVar* pVar, const std::array<CSpecialCode, SPECIAL_COUNT>& specials, const CTransItems* pTrans)
{
    // These indexes are in the same order as m_arrSpecial, so special i sets the index of its own
    // entry.
    int* const indexes[SPECIAL_COUNT] = { &pVar->m_indexDK, &pVar->m_indexRef, &pVar->m_indexNA };
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        const CSpecialCode& s = specials[static_cast<size_t>(i)];
        if (s.iAllowed != 0)
            *indexes[i] = AddCode(pVar, s.lCode, TransText(pTrans, kSpecialTexts[i]));
    }
}

void SetRange(CVekVar* pVar, LONG lMin, LONG lMax)
{
    pVar->m_lMin = lMin;
    pVar->m_lMax = lMax;
}

LONG Midpoint(LONG lMin, LONG lMax)
{
    // The sum is taken in 64 bits so that large bounds cannot overflow. Division truncates toward
    // zero: 1 and 4 give 2, and -3 and 0 give -1.
    return static_cast<LONG>((static_cast<std::int64_t>(lMin) + lMax) / 2);
}

bool IsLimitValue(LONG l)
{
    // Values at or above RESP_LIMIT_TOP are limit markers, not real answers.
    return l >= RESP_LIMIT_TOP;
}

int CurrentLang(const CArrLCIDs& lcids)
{
    return lcids.GetCurrentIndex();
}

} // namespace

// ---- type codes and helpers ----

int NormalizeResponseType(int iType)
{
    // Any type outside 0 to RT_COUNT - 1 is treated as yes/no.
    return iType < 0 || iType >= RT_COUNT ? RT_YESNO : iType;
}

int ResponseClassFor(int iType, int iCardKind)
{
    iType = NormalizeResponseType(iType);
    if (iType != RT_CARD)
        return iType;
    // A card takes the class of its kind: check, scale or rank. Any other kind makes it pick one.
    switch (iCardKind) {
    case CARD_CHECK:
        return RT_CHECK;
    case CARD_SCALE:
        return RT_SCALE;
    case CARD_RANK:
        return RT_RANK;
    default:
        return RT_PICKONE;
    }
}

int ResponseCodeFor(int iType, int iCardKind)
{
    // The response code is the same as the class, including the card mapping.
    return ResponseClassFor(iType, iCardKind);
}

void ApplyCalcGroup(CVekVar* pVar, int nGroup, int iMode, LONG lFrom, LONG lTo)
{
    LONG lLow = 0;
    LONG lHigh = 0;
    // Mode 1 uses the variable's full range and mode 2 uses lFrom to lTo. Any other mode leaves
    // the range at 0 to 0.
    if (iMode == 1) {
        lLow = pVar->m_lMin;
        lHigh = pVar->m_lMax;
    } else if (iMode == 2) {
        lLow = lFrom;
        lHigh = lTo;
        // RESP_CALC_TO_TOP runs up to the variable's maximum when lFrom lies inside the range.
        // Otherwise the range is just lFrom. With 1 to 10, from 3 gives 3 to 10, and from 12 gives
        // 12 to 12.
        if (lTo == RESP_CALC_TO_TOP)
            lHigh = lFrom >= pVar->m_lMin && lFrom <= pVar->m_lMax ? pVar->m_lMax : lFrom;
    }
    // The code beside the range is the special answer's own code, which a
    // stored answer takes as its value: the code the response record put in
    // the code list, or -1 when that special answer is not allowed. The mode
    // only chooses the range.
    const auto codeAt = [pVar](int nIndex) {
        return nIndex >= 0 && static_cast<size_t>(nIndex) < pVar->m_Codes.size()
            ? static_cast<int>(pVar->m_Codes[static_cast<size_t>(nIndex)])
            : -1;
    };
    // Group 0 is don't know, 1 is refuse and 2 is not applicable. Any other group changes nothing.
    switch (nGroup) {
    case 0:
        pVar->m_iCodeDK = codeAt(pVar->m_indexDK);
        pVar->m_lMinDK = lLow;
        pVar->m_lMaxDK = lHigh;
        break;
    case 1:
        pVar->m_iCodeRef = codeAt(pVar->m_indexRef);
        pVar->m_lMinRef = lLow;
        pVar->m_lMaxRef = lHigh;
        break;
    case 2:
        pVar->m_iCodeNA = codeAt(pVar->m_indexNA);
        pVar->m_lMinNA = lLow;
        pVar->m_lMaxNA = lHigh;
        break;
    default:
        break;
    }
}

bool CResponseBranch::Move(CBlock* pBlock)
{
    // The branch is stored as mode, count and then marker, and the chain stops at the first failed
    // move.
    return pBlock->MoveInt(iMode) && pBlock->MoveUint(nCount) && pBlock->MoveString(strMarker);
}

// ---- list items ----

namespace {

// An item's optional audio version and per-language text versions. Older items
// stop before them (or after the audio version): what is absent reads as 0.
template <class Lang>
void MoveItemVersions(CBlock* pBlock, UINT& nAudioVersion, std::vector<Lang>& arrLang, size_t n)
{
    // The audio version is optional and reads as 0 when absent.
    settingsmove::MoveOptUint(pBlock, nAudioVersion, 0);
    bool bMissing = false;
    for (size_t i = 0; i < n; ++i) {
        UINT nVersion = i < arrLang.size() ? arrLang[i].nTextVersion : 0;
        if (pBlock->IsStoring()) {
            pBlock->PutUint(nVersion);
            continue;
        }
        // Once one language's version is missing, later versions are not read and are all set to
        // 0, so the reader never takes bytes that belong to a following field.
        if (bMissing || !pBlock->GetUint(nVersion)) {
            bMissing = true;
            nVersion = 0;
        }
        // The callers size arrLang to n before reading, so this index stays in range.
        arrLang[i].nTextVersion = nVersion;
    }
}

} // namespace

bool CCodeItem::Move(CBlock* pBlock, int nLanguages)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const size_t n = static_cast<size_t>(nLanguages);
    // The code and key string come before the per-language texts.
    if (!(b.MoveInt(m_iCode) && b.MoveString(m_strKeys)))
        return false;
    if (!bStoring) {
        // Four strings per language.
        if (!CBlockItems::CountFits(pBlock, n, 4 * VALUE_LEAD_SIZE))
            return false;
        // Reading needs room for four strings per language, then starts with n empty language
        // entries.
        m_arrLang.assign(n, Lang());
    }
    for (size_t i = 0; i < n; ++i) {
        // Writing uses an empty entry for a language the item lacks. Reading fills the copy and
        // stores it back.
        Lang lang = i < m_arrLang.size() ? m_arrLang[i] : Lang();
        // The audio name is one per item but written with every language.
        if (!(b.MoveString(lang.strButton) && b.MoveString(lang.strDescription)
                && b.MoveString(lang.strButtonFile) && b.MoveString(m_strAudio)))
            return false;
        if (!bStoring)
            m_arrLang[i] = lang;
    }
    // Missing version fields do not fail the item, so items written before versions existed still
    // read.
    MoveItemVersions(pBlock, m_nAudioVersion, m_arrLang, n);
    return true;
}

bool CCheckItem::Move(CBlock* pBlock, int nLanguages)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const size_t n = static_cast<size_t>(nLanguages);
    if (!b.MoveInt(m_iCode))
        return false;
    if (!bStoring) {
        // A check item stores three strings per language, with description before button, the
        // reverse of a code item's order.
        if (!CBlockItems::CountFits(pBlock, n, 3 * VALUE_LEAD_SIZE))
            return false;
        m_arrLang.assign(n, Lang());
    }
    for (size_t i = 0; i < n; ++i) {
        Lang lang = i < m_arrLang.size() ? m_arrLang[i] : Lang();
        if (!(b.MoveString(lang.strDescription) && b.MoveString(lang.strButton) && b.MoveString(m_strAudio)))
            return false;
        if (!bStoring)
            m_arrLang[i] = lang;
    }
    MoveItemVersions(pBlock, m_nAudioVersion, m_arrLang, n);
    return true;
}

// ---- the base ----

CRespItems::CRespItems(CBlockItems* pDefaults)
    : CBlockItems(pDefaults)
{
}

const COptsItems* CRespItems::Options() const
{
    // Null when the defaults record is not an options record. Callers that need values use
    // OptionsOrDefaults.
    return dynamic_cast<const COptsItems*>(m_pDefaults);
}

const COptsItems& CRespItems::OptionsOrDefaults() const
{
    // A single built-in options record stands in when the record has no options.
    static const COptsItems builtIn;
    const COptsItems* pOpts = Options();
    return pOpts != nullptr ? *pOpts : builtIn;
}

// Must run before the language is added to lcids. The index passed, lcids.GetSize(), is then the
// position the new language will take.
void CRespItems::AddLanguageKeys(
    const CArrLCIDs& lcids, DWORD dwLCID, std::initializer_list<std::pair<QString*, size_t>> keys) const
{
    const std::vector<DWORD>& langs = lcids.GetAll();
    if (std::find(langs.begin(), langs.end(), dwLCID) != langs.end())
        return;
    // The language is appended after the ones there now, and takes the key its
    // options give the standard answer in it; keys stored for the languages
    // before it stay as they are.
    const COptsItems& opts = OptionsOrDefaults();
    for (const auto& [pKeys, nAnswer] : keys)
        AppendLanguageKey(*pKeys, lcids.GetSize(), opts.ButtonKey(nAnswer, dwLCID));
}

UINT CRespItems::DefaultTestType(int iType) const
{
    const COptsItems& opts = OptionsOrDefaults();
    // A type outside the options' test-type table gets test type 0.
    if (iType < 0 || iType >= COptsItems::TEST_TYPE_COUNT)
        return 0;
    return opts.m_arrTestTypes[static_cast<size_t>(iType)];
}

void CRespItems::InitSpecials(int nDigits)
{
    const COptsItems& opts = OptionsOrDefaults();
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        CSpecialCode& s = m_arrSpecial[static_cast<size_t>(i)];
        // The allowed flag and branch come from the options. The code is the option's numeric code
        // value for special i + 1 at nDigits digits.
        s.iAllowed = opts.GetInt(kOptAllowed[i]);
        s.lCode = static_cast<LONG>(opts.NumericCodeValue(static_cast<UINT>(i + 1), nDigits));
        s.iBranch = opts.GetInt(kOptBranch[i]);
    }
}

bool CRespItems::Read(CBlock& block, WORD wElementVersion)
{
    // The record is reset to its defaults before reading, so fields an older version lacks keep
    // those defaults.
    block.SetStoring(false);
    Initialize();
    // MoveData decides which fields exist by this version, so it has to be set before the move.
    m_wStoredVersion = wElementVersion;
    m_eMove = MoveWhat::All;
    if (!MoveData(&block))
        return false;
    // Derived state is rebuilt only after a complete read.
    AfterRead();
    return true;
}

bool CRespItems::Write(CBlock& block, WORD wElementVersion)
{
    block.SetStoring(true);
    // Writing uses the given version too, so a version below 10 leaves the test part out.
    m_wStoredVersion = wElementVersion;
    m_eMove = MoveWhat::All;
    return MoveData(&block);
}

QByteArray CRespItems::Packed(MoveWhat eWhat) const
{
    // Writing only reads the fields; the move mode and version are put back.
    auto* pSelf = const_cast<CRespItems*>(this);
    const WORD wVersion = m_wStoredVersion;
    CBlock block;
    block.SetPosition(0);
    block.SetStoring(true);
    // Packing always uses RESP_WRITE_VERSION, so two records are compared in the same layout
    // whatever versions they were read with.
    pSelf->m_wStoredVersion = RESP_WRITE_VERSION;
    pSelf->m_eMove = eWhat;
    const bool bOk = pSelf->MoveData(&block);
    pSelf->m_eMove = MoveWhat::All;
    pSelf->m_wStoredVersion = wVersion;
    // Failure packs to an empty array.
    if (!bOk)
        return QByteArray();
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

QByteArray CRespItems::PackedTest() const
{
    // The same temporary swap of the version as in Packed, but only the test fields are written.
    auto* pSelf = const_cast<CRespItems*>(this);
    const WORD wVersion = m_wStoredVersion;
    CBlock block;
    block.SetPosition(0);
    block.SetStoring(true);
    pSelf->m_wStoredVersion = RESP_WRITE_VERSION;
    const bool bOk = pSelf->MoveTest(&block);
    pSelf->m_wStoredVersion = wVersion;
    if (!bOk)
        return QByteArray();
    return QByteArray(
        reinterpret_cast<const char*>(block.GetBuffer()), static_cast<qsizetype>(block.GetDataLength()));
}

bool CRespItems::AnyChange(const CRespItems* pBefore) const
{
    // A missing record, or one of another response type, always counts as changed.
    if (pBefore == nullptr || pBefore->GetResponseType() != GetResponseType())
        return true;
    // Otherwise the records are compared byte for byte on what they pack in NoTest mode.
    return Packed(MoveWhat::NoTest) != pBefore->Packed(MoveWhat::NoTest);
}

bool CRespItems::AnyChangeToTest(const CRespItems* pBefore) const
{
    if (pBefore == nullptr || pBefore->GetResponseType() != GetResponseType())
        return true;
    return PackedTest() != pBefore->PackedTest();
}

bool CRespItems::SameValues(const CRespItems* pOther) const
{
    // A null record never has the same values.
    return pOther != nullptr && !AnyChange(pOther);
}

bool CRespItems::GetTestLabel(UINT nType, QString& strLabel) const
{
    const UINT nFirst = GetFirstSpecialTestType();
    if (nType >= GetMaxTestTypes())
        return false;
    // Types below the first special type take the record's own label. Later types take the special
    // labels in order, so with a first special type of 4, type 5 is "Refuse to Answer".
    strLabel = QString::fromLatin1(nType < nFirst ? TestLabel(nType) : kSpecialLabels[nType - nFirst]);
    return true;
}

bool CRespItems::IsTypeValid(UINT nType, bool bDefaultValues) const
{
    const UINT nFirst = GetFirstSpecialTestType();
    if (nType >= GetMaxTestTypes())
        return false;
    // With bDefaultValues, any special type is valid even when that special answer is not allowed.
    if (nType < nFirst || bDefaultValues)
        return true;
    return m_arrSpecial[nType - nFirst].iAllowed != 0;
}

bool CRespItems::ValidateTest() const
{
    if (!IsTypeValid(m_nTestType, false))
        return false;
    // "Specify" is valid only while SpecifiedFits accepts the stored value.
    return m_nTestType != GetSpecifyTestType() || SpecifiedFits();
}

void CRespItems::SaveTest(UINT nType, LONG lSpecified)
{
    m_nTestType = nType;
    if (nType == GetSpecifyTestType())
        SetSpecified(lSpecified);
}

bool CRespItems::CorrectTest()
{
    // Returns false when nothing needed correcting, and true after a change.
    if (ValidateTest())
        return false;
    // "Specify" with a value that no longer fits takes the first other type's
    // value; anything else left invalid becomes the first type, which every
    // record accepts.
    if (IsTypeValid(m_nTestType, false) && m_nTestType == GetSpecifyTestType()) {
        // The other type is 1 when "Specify" is type 0, and 0 otherwise. For pick one, "Specify"
        // is 3, so it takes the minimum code.
        SetSpecified(CalcTestValue(GetSpecifyTestType() == 0 ? 1 : 0));
        if (ValidateTest())
            return true;
    }
    m_nTestType = 0;
    return true;
}

LONG CRespItems::CalcTestValue(UINT nType) const
{
    const UINT nFirst = GetFirstSpecialTestType();
    // The base gives each special type its special code. Any other type gives 0.
    if (nType >= nFirst && nType < GetMaxTestTypes())
        return m_arrSpecial[nType - nFirst].lCode;
    return 0;
}

void CRespItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    (void)nCharSet;
    // The base variable has only the allowed special codes, and the unused options and character
    // set do not matter to it.
    ClearCodes(pVar);
    AddSpecials(pVar, m_arrSpecial, pTrans);
}

std::unique_ptr<CRespItems> MakeResponseItems(int iType, int iCardKind, CBlockItems* pDefaults)
{
    std::unique_ptr<CRespItems> p;
    // Dispatch is on the response class, so a card becomes its kind's record. Any unknown type
    // becomes yes/no.
    switch (ResponseClassFor(iType, iCardKind)) {
    case RT_GENDER:
        p = std::make_unique<CRespGenderItems>(pDefaults);
        break;
    case RT_PICKONE:
        p = std::make_unique<CRespPickOneItems>(pDefaults);
        break;
    case RT_CHECK:
        p = std::make_unique<CRespCheckItems>(pDefaults);
        break;
    case RT_DATE:
        p = std::make_unique<CRespDateItems>(pDefaults);
        break;
    case RT_TIME:
        p = std::make_unique<CRespTimeItems>(pDefaults);
        break;
    case RT_SPAN:
        p = std::make_unique<CRespSpanItems>(pDefaults);
        break;
    case RT_MONEY:
        p = std::make_unique<CRespMoneyItems>(pDefaults);
        break;
    case RT_NUMBER:
        p = std::make_unique<CRespNumberItems>(pDefaults);
        break;
    case RT_SCALE:
        p = std::make_unique<CRespScaleItems>(pDefaults);
        break;
    case RT_TEXT:
        p = std::make_unique<CRespTextItems>(pDefaults);
        break;
    case RT_PATTERN:
        p = std::make_unique<CRespPatternItems>(pDefaults);
        break;
    case RT_RANK:
        p = std::make_unique<CRespRankItems>(pDefaults);
        break;
    default:
        p = std::make_unique<CRespYesNoItems>(pDefaults);
        break;
    }
    return p;
}

// ---- yes/no ----

CRespYesNoItems::CRespYesNoItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespYesNoItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    // The yes and no codes come from options 46 and 47. The specials get as many digits as the
    // larger code has.
    m_nYes = opts.GetUint(46);
    m_nNo = opts.GetUint(47);
    m_branchYes = CResponseBranch();
    m_branchNo = CResponseBranch();
    InitSpecials(DigitsOf(std::max(m_nYes, m_nNo)));
    m_arrLCIDs.Empty();
    // Each language takes its keys from the options as it is added.
    m_strYesKey.clear();
    m_strNoKey.clear();
    m_arrTexts.clear();
    m_strYesAudio.clear();
    m_strNoAudio.clear();
    m_nTestType = DefaultTestType(RT_YESNO);
}

bool CRespYesNoItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    // The order is: yes code and branch, no code and branch, specials with UINT codes and
    // branches, languages, keys, then one text pair per language.
    if (!(b.MoveUint(m_nYes) && m_branchYes.Move(pBlock) && b.MoveUint(m_nNo) && m_branchNo.Move(pBlock)
            && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, true) && m_arrLCIDs.Move(pBlock)
            && b.MoveString(m_strYesKey) && b.MoveString(m_strNoKey)
            && MoveLangPairs(pBlock, m_arrTexts, m_arrLCIDs.GetSize())))
        return false;
    // Audio names exist from version 5 and the test part from version 10.
    if (v > 4 && !(b.MoveString(m_strYesAudio) && b.MoveString(m_strNoAudio)))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespYesNoItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType);
}

void CRespYesNoItems::Process(DWORD dwLCID)
{
    // Keys come before AddLanguage so they take the new language's index. Answers 0 and 1 are yes
    // and no.
    AddLanguageKeys(m_arrLCIDs, dwLCID, { { &m_strYesKey, 0 }, { &m_strNoKey, 1 } });
    AddLanguage(m_arrLCIDs, m_arrTexts, dwLCID);
}

const char* CRespYesNoItems::TestLabel(UINT nType) const
{
    // Type 0 is "Yes" and any other type is "No". GetTestLabel sends only types below the first
    // special type here.
    return nType == 0 ? "Yes" : "No";
}

LONG CRespYesNoItems::CalcTestValue(UINT nType) const
{
    if (nType == 0)
        return static_cast<LONG>(m_nYes);
    if (nType == 1)
        return static_cast<LONG>(m_nNo);
    return CRespItems::CalcTestValue(nType);
}

void CRespYesNoItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)nCharSet;
    ClearCodes(pVar);
    // The smaller value first, whichever answer it belongs to.
    const bool bYesFirst = m_nYes <= m_nNo;
    const UINT nFirst = bYesFirst ? m_nYes : m_nNo;
    const UINT nSecond = bYesFirst ? m_nNo : m_nYes;
    AddCode(pVar, static_cast<LONG>(nFirst), TransText(pTrans, bYesFirst ? 1 : 2));
    AddCode(pVar, static_cast<LONG>(nSecond), TransText(pTrans, bYesFirst ? 2 : 1));
    SetRange(pVar, static_cast<LONG>(nFirst), static_cast<LONG>(nSecond));
    const COptsItems& opts = pOpts != nullptr ? *pOpts : OptionsOrDefaults();
    // The two settings copy options 46 and 47, not this record's codes.
    pVar->m_iSetting23a = static_cast<int>(opts.GetUint(46));
    pVar->m_iSetting23b = static_cast<int>(opts.GetUint(47));
    AddSpecials(pVar, m_arrSpecial, pTrans);
}

// ---- gender ----

CRespGenderItems::CRespGenderItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespGenderItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    m_nMale = opts.GetUint(48);
    m_nFemale = opts.GetUint(49);
    InitSpecials(DigitsOf(std::max(m_nMale, m_nFemale)));
    m_arrLCIDs.Empty();
    m_iDeterminesGender = 0;
    m_bHasDeterminesGender = false;
    m_strMaleKey.clear();
    m_strFemaleKey.clear();
    m_arrTexts.clear();
    m_strMaleAudio.clear();
    m_strFemaleAudio.clear();
    m_nTestType = DefaultTestType(RT_GENDER);
}

bool CRespGenderItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    if (!(b.MoveUint(m_nMale) && b.MoveUint(m_nFemale)
            && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, false) && m_arrLCIDs.Move(pBlock)))
        return false;
    // Writing puts the int only if a read found it, so a record without it writes back without it.
    if (b.IsStoring()) {
        if (m_bHasDeterminesGender)
            b.PutInt(m_iDeterminesGender);
    } else {
        // The exact tag check keeps an absent int from taking the bytes of the key string that
        // follows.
        MoveOptIntExact(pBlock, m_iDeterminesGender, 0, &m_bHasDeterminesGender);
    }
    if (!(b.MoveString(m_strMaleKey) && b.MoveString(m_strFemaleKey)
            && MoveLangPairs(pBlock, m_arrTexts, m_arrLCIDs.GetSize())))
        return false;
    if (v > 4 && !(b.MoveString(m_strMaleAudio) && b.MoveString(m_strFemaleAudio)))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespGenderItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType);
}

void CRespGenderItems::Process(DWORD dwLCID)
{
    AddLanguageKeys(m_arrLCIDs, dwLCID, { { &m_strMaleKey, 2 }, { &m_strFemaleKey, 3 } });
    AddLanguage(m_arrLCIDs, m_arrTexts, dwLCID);
}

const char* CRespGenderItems::TestLabel(UINT nType) const
{
    return nType == 0 ? "Male" : "Female";
}

LONG CRespGenderItems::CalcTestValue(UINT nType) const
{
    if (nType == 0)
        return static_cast<LONG>(m_nMale);
    if (nType == 1)
        return static_cast<LONG>(m_nFemale);
    return CRespItems::CalcTestValue(nType);
}

void CRespGenderItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    (void)nCharSet;
    ClearCodes(pVar);
    // The male code's index is kept, and the female code follows it in the list.
    pVar->m_indexMale = AddCode(pVar, static_cast<LONG>(m_nMale), TransText(pTrans, 3));
    AddCode(pVar, static_cast<LONG>(m_nFemale), TransText(pTrans, 4));
    SetRange(pVar, static_cast<LONG>(std::min(m_nMale, m_nFemale)),
        static_cast<LONG>(std::max(m_nMale, m_nFemale)));
    AddSpecials(pVar, m_arrSpecial, pTrans);
}

// ---- pick one ----

CRespPickOneItems::CRespPickOneItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespPickOneItems::Initialize()
{
    // A pick-one list starts with one-digit special codes.
    InitSpecials(1);
    m_branchZero = CResponseBranch();
    m_nDisplay = 1;
    m_arrLCIDs.Empty();
    m_arrCodes.clear();
    m_iReverse = 0;
    m_nTestType = DefaultTestType(RT_PICKONE);
    m_lTestValue = 0;
    m_iDropDown = 0;
}

bool CRespPickOneItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    // Reading empties the list before the items are read.
    if (!b.IsStoring())
        ClearList();
    UINT nCount = 0;
    // The order is: specials with branches, branch for zero, item count, display, languages, then
    // items sized to the language count.
    if (!(MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, true) && m_branchZero.Move(pBlock)
            && MoveCount(pBlock, nCount, m_arrCodes.size()) && b.MoveUint(m_nDisplay)
            && m_arrLCIDs.Move(pBlock) && MoveItems(pBlock, m_arrCodes, nCount, m_arrLCIDs.GetSize())))
        return false;
    // The reverse flag is optional and reads as 0 when absent.
    MoveOptIntExact(pBlock, m_iReverse, 0);
    if (v > 9 && !MoveTestPart(pBlock))
        return false;
    // The drop-down flag exists only from version 11.
    return v <= 10 || b.MoveInt(m_iDropDown);
}

bool CRespPickOneItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveLong(m_lTestValue);
}

void CRespPickOneItems::Process(DWORD dwLCID)
{
    // A known language changes nothing. A new one grows every item to the new language count.
    if (m_arrLCIDs.Select(dwLCID))
        return;
    for (CCodeItem& item : m_arrCodes)
        item.SetLanguageCount(m_arrLCIDs.GetSize());
}

const char* CRespPickOneItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[]
        = { "Minimum value", "Midpoint value", "Maximum value", "Specify" };
    // Types index the labels directly. GetTestLabel passes only types below the first special
    // type.
    return kLabels[nType];
}

LONG CRespPickOneItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    if (nType == 3)
        return m_lTestValue;
    if (m_arrCodes.empty())
        return 0;
    std::vector<int> codes;
    for (const CCodeItem& item : m_arrCodes)
        codes.push_back(item.m_iCode);
    std::sort(codes.begin(), codes.end());
    // The middle code of the list in code order.
    const size_t nIndex = nType == 0 ? 0 : nType == 2 ? codes.size() - 1 : (codes.size() - 1) / 2;
    return codes[nIndex];
}

bool CRespPickOneItems::SpecifiedFits() const
{
    // The specified value must equal one item's code.
    return std::any_of(m_arrCodes.begin(), m_arrCodes.end(),
        [this](const CCodeItem& item) { return item.m_iCode == m_lTestValue; });
}

void CRespPickOneItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    ClearCodes(pVar);
    const int nLang = CurrentLang(m_arrLCIDs);
    LONG lMin = 0;
    LONG lMax = 0;
    for (const CCodeItem& item : m_arrCodes) {
        // An item without text in the current language gets an empty label.
        const QString strRich = nLang >= 0 && static_cast<size_t>(nLang) < item.m_arrLang.size()
            ? item.m_arrLang[static_cast<size_t>(nLang)].strDescription
            : QString();
        const int nIndex = AddCode(pVar, item.m_iCode, LabelText(strRich, nCharSet));
        // Only the first item with code 0 is recorded as the zero entry.
        if (item.m_iCode == 0 && pVar->m_indexZero < 0)
            pVar->m_indexZero = nIndex;
        // The first item, at index 0, sets both bounds. An empty list leaves the range at 0 to 0.
        lMin = nIndex == 0 ? item.m_iCode : std::min<LONG>(lMin, item.m_iCode);
        lMax = nIndex == 0 ? item.m_iCode : std::max<LONG>(lMax, item.m_iCode);
    }
    SetRange(pVar, lMin, lMax);
    AddSpecials(pVar, m_arrSpecial, pTrans);
}

// ---- check each ----

CRespCheckItems::CRespCheckItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespCheckItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    // The checked and not-checked codes come from options 50 and 51.
    m_nChecked = opts.GetUint(50);
    m_nNotChecked = opts.GetUint(51);
    m_iNoneRefused = 0;
    m_branchNone = CResponseBranch();
    InitSpecials(DigitsOf(std::max(m_nChecked, m_nNotChecked)));
    m_arrLCIDs.Empty();
    m_arrItems.clear();
    m_nTestType = DefaultTestType(RT_CHECK);
    m_dwTestValue = 0;
    m_arrSuffixes.clear();
    // The special entries have to follow the special codes just set.
    UpdateSpecial();
}

bool CRespCheckItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    UINT nCount = 0;
    // The order is: both codes, the none-refused flag and its branch, specials with branches, item
    // count, languages, then items.
    if (!(b.MoveUint(m_nChecked) && b.MoveUint(m_nNotChecked) && b.MoveInt(m_iNoneRefused)
            && m_branchNone.Move(pBlock) && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, true)
            && MoveCount(pBlock, nCount, m_arrItems.size()) && m_arrLCIDs.Move(pBlock)
            && MoveItems(pBlock, m_arrItems, nCount, m_arrLCIDs.GetSize())))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespCheckItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveDword(m_dwTestValue);
}

void CRespCheckItems::AfterRead()
{
    // Suffixes are rebuilt from the items just read, one per item in order.
    m_arrSuffixes.clear();
    for (const CCheckItem& item : m_arrItems)
        m_arrSuffixes.push_back(item.GetSuffix());
    UpdateSpecial();
}

void CRespCheckItems::UpdateSpecial()
{
    // One entry per allowed special, holding its code and standard text id, in special order.
    m_arrSpecialEntries.clear();
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        const CSpecialCode& s = m_arrSpecial[static_cast<size_t>(i)];
        if (s.iAllowed != 0)
            m_arrSpecialEntries.push_back({ s.lCode, kSpecialTexts[i] });
    }
}

void CRespCheckItems::Process(DWORD dwLCID)
{
    // A new language grows every item, as in pick one.
    if (m_arrLCIDs.Select(dwLCID))
        return;
    for (CCheckItem& item : m_arrItems)
        item.SetLanguageCount(m_arrLCIDs.GetSize());
}

const char* CRespCheckItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[] = { "All items checked", "None checked", "Specify" };
    return kLabels[nType];
}

LONG CRespCheckItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    if (nType == 2)
        return static_cast<LONG>(m_dwTestValue);
    if (nType == 1)
        return 0;
    // "All checked" sets one bit per item, up to 32 items. Three items give binary 111, which is
    // 7, and 32 or more give all bits.
    const size_t n = std::min<size_t>(m_arrItems.size(), 32);
    const DWORD dwAll = n == 32 ? 0xFFFFFFFFu : ((DWORD { 1 } << n) - 1);
    return static_cast<LONG>(dwAll);
}

bool CRespCheckItems::SpecifiedFits() const
{
    // With 32 or more items, every mask fits. Otherwise no bit may be set at or above the item
    // count, so with 3 items the value 8 fails.
    if (m_arrItems.size() >= 32)
        return true;
    return (m_dwTestValue >> m_arrItems.size()) == 0;
}

void CRespCheckItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    (void)nCharSet;
    ClearCodes(pVar);
    // Code 0 means checked, code 1 not checked.
    AddCode(pVar, static_cast<LONG>(m_nChecked), TransText(pTrans, 1));
    AddCode(pVar, static_cast<LONG>(m_nNotChecked), TransText(pTrans, 2));
    SetRange(pVar, static_cast<LONG>(std::min(m_nChecked, m_nNotChecked)),
        static_cast<LONG>(std::max(m_nChecked, m_nNotChecked)));
    AddSpecials(pVar, m_arrSpecial, pTrans);
}

// ---- date ----

CRespDateItems::CRespDateItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespDateItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    m_iComponents = opts.GetInt(53);
    m_iYearFormat = opts.GetInt(54);
    m_nFixedYear = opts.GetUint(55);
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        CSpecialCode& s = m_arrSpecial[static_cast<size_t>(i)];
        // Date specials take the year codes from the options, not the computed numeric codes.
        s.iAllowed = opts.GetInt(kOptAllowed[i]);
        s.lCode = static_cast<LONG>(opts.GetUint(kOptYear[i]));
        s.iBranch = opts.GetInt(kOptBranch[i]);
    }
    m_iMissingDay = opts.GetInt(56);
    m_nDayCode = opts.GetUint(57);
    m_iMissingMonth = opts.GetInt(58);
    m_nMonthCode = opts.GetUint(59);
    m_lEarliest = opts.GetLong(60);
    m_lLatest = opts.GetLong(61);
    m_iKeypad = opts.GetInt(63);
    m_iEnforce = opts.GetInt(99);
    m_nTestType = DefaultTestType(RT_DATE);
    m_arrTest = {};
}

bool CRespDateItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    // Everything is stored flat in a fixed order, and the test part is stored from version 10.
    if (!(b.MoveInt(m_iComponents) && b.MoveInt(m_iYearFormat) && b.MoveUint(m_nFixedYear)
            && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, false) && b.MoveInt(m_iMissingDay)
            && b.MoveUint(m_nDayCode) && b.MoveInt(m_iMissingMonth) && b.MoveUint(m_nMonthCode)
            && b.MoveLong(m_lEarliest) && b.MoveLong(m_lLatest) && b.MoveInt(m_iKeypad)
            && b.MoveInt(m_iEnforce)))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespDateItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveUint(m_arrTest[0]) && pBlock->MoveUint(m_arrTest[1])
        && pBlock->MoveUint(m_arrTest[2]);
}

const char* CRespDateItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[]
        = { "Earliest date allowed", "Midpoint", "Latest date allowed", "Specify" };
    return kLabels[nType];
}

LONG CRespDateItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    switch (nType) {
    case 0:
        return m_lEarliest;
    case 1:
        // When either bound is a limit marker, the midpoint falls back to the earliest date.
        return IsLimitValue(m_lEarliest) || IsLimitValue(m_lLatest) ? m_lEarliest
                                                                    : Midpoint(m_lEarliest, m_lLatest);
    case 2:
        return m_lLatest;
    default:
        // "Specify" joins the three test parts as [0]*10000 + [1]*100 + [2]. For example, parts
        // 12, 3 and 4 give 120304.
        return static_cast<LONG>(m_arrTest[0] * 10000 + m_arrTest[1] * 100 + m_arrTest[2]);
    }
}

void CRespDateItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    CRespItems::SetVarMgmt(pVar, pOpts, pTrans, nCharSet);
    // The range is set after the base has filled in the special codes.
    SetRange(pVar, m_lEarliest, m_lLatest);
}

// ---- time ----

CRespTimeItems::CRespTimeItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespTimeItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    m_iComponents = opts.GetInt(64);
    m_iHourFormat = opts.GetInt(65);
    m_nFixedHour = opts.GetUint(66);
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        CSpecialCode& s = m_arrSpecial[static_cast<size_t>(i)];
        s.iAllowed = opts.GetInt(kOptAllowed[i]);
        // Time specials take the hour codes from the options.
        s.lCode = static_cast<LONG>(opts.GetUint(kOptHour[i]));
        s.iBranch = opts.GetInt(kOptBranch[i]);
    }
    m_iMissingMinutes = opts.GetInt(67);
    m_nMinutesCode = opts.GetUint(68);
    m_iMissingSeconds = opts.GetInt(69);
    m_nSecondsCode = opts.GetUint(70);
    m_lEarliest = opts.GetLong(71);
    m_lLatest = opts.GetLong(72);
    m_iKeypad = opts.GetInt(74);
    m_iEnforce = opts.GetInt(99);
    m_nTestType = DefaultTestType(RT_TIME);
    m_arrTest = {};
}

bool CRespTimeItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    if (!(b.MoveInt(m_iComponents) && b.MoveInt(m_iHourFormat) && b.MoveUint(m_nFixedHour)
            && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, false) && b.MoveInt(m_iMissingMinutes)
            && b.MoveUint(m_nMinutesCode) && b.MoveInt(m_iMissingSeconds) && b.MoveUint(m_nSecondsCode)
            && b.MoveLong(m_lEarliest) && b.MoveLong(m_lLatest) && b.MoveInt(m_iKeypad)
            && b.MoveInt(m_iEnforce)))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespTimeItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveInt(m_arrTest[0]) && pBlock->MoveInt(m_arrTest[1])
        && pBlock->MoveInt(m_arrTest[2]);
}

const char* CRespTimeItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[]
        = { "Earliest time allowed", "Midpoint", "Latest time allowed", "Specify" };
    return kLabels[nType];
}

LONG CRespTimeItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    switch (nType) {
    case 0:
        return m_lEarliest;
    case 1:
        return IsLimitValue(m_lEarliest) || IsLimitValue(m_lLatest) ? m_lEarliest
                                                                    : Midpoint(m_lEarliest, m_lLatest);
    case 2:
        return m_lLatest;
    default:
        // The specified time counts seconds. For example, parts 1, 2 and 3 give 3600 + 120 + 3 =
        // 3723.
        return static_cast<LONG>(m_arrTest[0]) * 3600 + m_arrTest[1] * 60 + m_arrTest[2];
    }
}

void CRespTimeItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    CRespItems::SetVarMgmt(pVar, pOpts, pTrans, nCharSet);
    SetRange(pVar, m_lEarliest, m_lLatest);
}

// ---- time span ----

CRespSpanItems::CRespSpanItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespSpanItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    m_nDigits = 2;
    for (UINT i = 0; i < 6; ++i)
        m_arrComponents[i] = opts.GetInt(75 + i);
    for (UINT i = 0; i < MISSING_PARTS; ++i) {
        m_arrMissing[i] = opts.GetInt(81 + 2 * i);
        m_arrMissingCodes[i] = opts.GetUint(82 + 2 * i);
    }
    InitSpecials(static_cast<int>(m_nDigits));
    m_lMin = opts.GetLong(91);
    m_lMax = opts.GetLong(92);
    m_iUnit = opts.GetInt(94);
    m_nFlags = 1;
    // The week settings come from option fields and not from numbered options.
    m_iWeeks = opts.m_nSpanWeeks;
    m_iMissingWeeks = opts.m_nSpanMissingWeeks;
    m_nWeeksCode = opts.m_nSpanMissingWeeksCode;
    m_iKeypad = 0;
    m_iTruncate = 0;
    m_iEnforce = opts.GetInt(93);
    m_nTestType = DefaultTestType(RT_SPAN);
    m_lTestValue = 0;
    m_arrTest = {};
}

bool CRespSpanItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    if (!b.MoveUint(m_nDigits))
        return false;
    for (int& i : m_arrComponents) {
        if (!b.MoveInt(i))
            return false;
    }
    for (int i = 0; i < MISSING_PARTS; ++i) {
        if (!(b.MoveInt(m_arrMissing[static_cast<size_t>(i)])
                && b.MoveUint(m_arrMissingCodes[static_cast<size_t>(i)])))
            return false;
    }
    // Span specials store their codes as LONG.
    if (!(MoveSpecials(pBlock, m_arrSpecial, CodeTag::Long, false) && b.MoveLong(m_lMin) && b.MoveLong(m_lMax)
            && b.MoveInt(m_iUnit) && b.MoveUint(m_nFlags)))
        return false;
    // Writing always stores the week fields. Reading finds them only from version 4.
    if (b.IsStoring() || v > 3) {
        if (!(b.MoveInt(m_iWeeks) && b.MoveInt(m_iMissingWeeks) && b.MoveUint(m_nWeeksCode)))
            return false;
    } else {
        // Spans made before weeks existed hold two words here that nothing uses.
        int iDropped = 0;
        if (!(b.GetInt(iDropped) && b.GetInt(iDropped)))
            return false;
        // Older spans have weeks off, take the week-missing choice from the first missing part,
        // and use code 2.
        m_iWeeks = 0;
        m_iMissingWeeks = m_arrMissing[0];
        m_nWeeksCode = 2;
        // Unit numbers after SPAN_MONTHS move up by one in records read from before weeks existed.
        if (m_iUnit > SPAN_MONTHS)
            ++m_iUnit;
    }
    if (!(b.MoveInt(m_iKeypad) && b.MoveInt(m_iTruncate) && b.MoveInt(m_iEnforce)))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespSpanItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveLong(m_lTestValue) && pBlock->MoveInt(m_arrTest[0])
        && pBlock->MoveInt(m_arrTest[1]) && pBlock->MoveInt(m_arrTest[2]);
}

const char* CRespSpanItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[] = { "Shortest time span", "Longest time span", "Specify" };
    return kLabels[nType];
}

LONG CRespSpanItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    // Type 0 is the shortest span, type 1 the longest, and anything else below the specials is the
    // specified value.
    return nType == 0 ? m_lMin : nType == 1 ? m_lMax : m_lTestValue;
}

bool CRespSpanItems::SpecifiedFits() const
{
    // The specified span must lie within m_lMin to m_lMax, both ends included.
    return m_lTestValue >= m_lMin && m_lTestValue <= m_lMax;
}

void CRespSpanItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    CRespItems::SetVarMgmt(pVar, pOpts, pTrans, nCharSet);
    SetRange(pVar, m_lMin, m_lMax);
}

// ---- number and money ----

CRespNumberItems::CRespNumberItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespNumberItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    // Money starts with whole units. A number takes its decimals from option 95.
    m_nDecimals = IsMoney() ? 0 : opts.GetUint(95);
    m_lMin = opts.GetLong(96);
    m_lMax = opts.GetLong(97);
    // The digit count fits the wider bound. For example, -100 and 9999 give 4.
    m_nDigits = static_cast<UINT>(std::max(DigitsOf(m_lMin), DigitsOf(m_lMax)));
    m_branchZero = CResponseBranch();
    InitSpecials(static_cast<int>(m_nDigits));
    m_bEnforceRange = opts.GetInt(99) != 0;
    m_iEnforceWord = m_bEnforceRange ? ENFORCE_ON : ENFORCE_OFF;
    m_iRangeFlag = 0;
    m_arrLCIDs.Empty();
    m_arrTags.clear();
    m_nTestType = DefaultTestType(GetResponseType());
    m_lTestValue = 0;
}

bool CRespNumberItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const bool bStoring = b.IsStoring();
    const WORD v = GetStoredVersion();
    if (!b.MoveUint(m_nDigits))
        return false;
    if (IsMoney()) {
        // Currency keeps its Units choice where a number keeps its decimals: 0 for whole units, as every
        // record saved before the choice was kept holds, else the two places of cents.
        int iCents = m_nDecimals != 0 ? static_cast<int>(CENT_DECIMALS) : 0;
        // For money the stored int is only zero or non-zero. Reading any non-zero value sets
        // CENT_DECIMALS.
        if (!b.MoveInt(iCents))
            return false;
        if (!bStoring)
            m_nDecimals = iCents != 0 ? CENT_DECIMALS : 0;
    } else if (!b.MoveUint(m_nDecimals)) {
        return false;
    }
    if (!(b.MoveLong(m_lMin) && b.MoveLong(m_lMax) && m_branchZero.Move(pBlock)
            && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Int, true)))
        return false;
    // A word that still means the setting goes back as it was read.
    int iWord = m_iEnforceWord;
    // The word read is rewritten only when it contradicts the setting. A word read as some other
    // non-zero value goes back unchanged while the range stays enforced, and becomes ENFORCE_OFF
    // once enforcement is off.
    if (bStoring && (iWord == ENFORCE_OFF) == m_bEnforceRange)
        iWord = m_bEnforceRange ? ENFORCE_ON : ENFORCE_OFF;
    if (!(b.MoveInt(iWord) && b.MoveInt(m_iRangeFlag)))
        return false;
    if (!bStoring) {
        m_iEnforceWord = iWord;
        // Records before version 10 enforce the range whatever the word says.
        m_bEnforceRange = v < 10 || iWord != ENFORCE_OFF;
    }
    // Each language has one tag string.
    if (!(m_arrLCIDs.Move(pBlock) && MoveLangStrings(pBlock, m_arrTags, m_arrLCIDs.GetSize())))
        return false;
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespNumberItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveLong(m_lTestValue);
}

void CRespNumberItems::Process(DWORD dwLCID)
{
    AddLanguage(m_arrLCIDs, m_arrTags, dwLCID);
}

const char* CRespNumberItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[]
        = { "Minimum value", "Midpoint value", "Maximum value", "Specify" };
    return kLabels[nType];
}

LONG CRespNumberItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    switch (nType) {
    case 0:
        return ScaledMin();
    case 1:
        // The midpoint is taken from the scaled bounds, in the units a stored answer uses.
        return Midpoint(ScaledMin(), ScaledMax());
    case 2:
        return ScaledMax();
    default:
        return m_lTestValue;
    }
}

namespace {

// A whole-unit bound at nDecimals places; beyond what a stored answer holds it
// is the last answer that can be held, below the limit markers.
LONG ScaledBound(LONG lBound, UINT nDecimals)
{
    // Each decimal place multiplies by 10, up to nine places. For example, 150 at 2 places gives
    // 15000. The result is clamped just inside the limit markers.
    if (nDecimals == 0)
        return lBound;
    std::int64_t ll = lBound;
    for (UINT i = 0; i < std::min<UINT>(nDecimals, 9); ++i)
        ll *= 10;
    return static_cast<LONG>(std::clamp<std::int64_t>(ll, -(RESP_LIMIT_TOP - 1), RESP_LIMIT_TOP - 1));
}

} // namespace

LONG CRespNumberItems::ScaledMin() const
{
    return ScaledBound(m_lMin, m_nDecimals);
}

LONG CRespNumberItems::ScaledMax() const
{
    return ScaledBound(m_lMax, m_nDecimals);
}

bool CRespNumberItems::SpecifiedFits() const
{
    return m_lTestValue >= ScaledMin() && m_lTestValue <= ScaledMax();
}

namespace {

// The digits of the answers from nLow to nHigh and of each allowed special code, a minus sign counted, at
// least one.
UINT DigitsWithSpecials(const CRespItems& resp, std::int64_t nLow, std::int64_t nHigh)
{
    // Only allowed special codes widen the range before the digits are counted.
    for (const CSpecialCode& s : resp.m_arrSpecial) {
        if (s.iAllowed == 0)
            continue;
        nLow = std::min<std::int64_t>(nLow, s.lCode);
        nHigh = std::max<std::int64_t>(nHigh, s.lCode);
    }
    return static_cast<UINT>(std::max(1, GetDigits(nLow, nHigh)));
}

} // namespace

UINT CRespNumberItems::NeededDigits() const
{
    return DigitsWithSpecials(*this, m_lMin, m_lMax);
}

UINT CRespSpanItems::NeededDigits() const
{
    return DigitsWithSpecials(*this, m_lMin, m_lMax);
}

void CRespNumberItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    CRespItems::SetVarMgmt(pVar, pOpts, pTrans, nCharSet);
    SetRange(pVar, m_lMin, m_lMax);
    // The variable carries the record's decimals along with its range.
    pVar->m_nDecimals = m_nDecimals;
}

CRespMoneyItems::CRespMoneyItems(CBlockItems* pDefaults)
    : CRespNumberItems(pDefaults)
{
    // The base's Initialize ran before this class was complete.
    Initialize();
}

// ---- scale ----

CRespScaleItems::CRespScaleItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespScaleItems::Initialize()
{
    // A new scale has five points, with anchor points at values 0 and 4 that have no labels yet.
    m_nPoints = 5;
    m_iNumbers = 0;
    m_iVertical = 0;
    m_iTicks = 0;
    m_iRequireOK = 0;
    m_iStyle = 1;
    m_nDigits = 1;
    InitSpecials(static_cast<int>(m_nDigits));
    m_arrLCIDs.Empty();
    m_arrPoints = { Point { 0, {} }, Point { 4, {} } };
    m_nTestType = DefaultTestType(RT_SCALE);
    m_lTestValue = 0;
}

bool CRespScaleItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    UINT nCount = 0;
    // The point count comes before the specials and languages, while the points come after them.
    if (!(b.MoveUint(m_nPoints) && b.MoveInt(m_iNumbers) && b.MoveInt(m_iVertical) && b.MoveInt(m_iTicks)
            && b.MoveInt(m_iRequireOK) && b.MoveInt(m_iStyle) && b.MoveUint(m_nDigits)
            && MoveCount(pBlock, nCount, m_arrPoints.size())
            && MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, false) && m_arrLCIDs.Move(pBlock)))
        return false;
    const int nLanguages = m_arrLCIDs.GetSize();
    if (b.IsStoring()) {
        for (Point& point : m_arrPoints) {
            // Each point is stored as its value, then one label per language.
            if (!(b.MoveInt(point.iValue) && MoveLangStrings(pBlock, point.arrLabels, nLanguages)))
                return false;
        }
    } else {
        // Before reading, the block must hold nCount points of at least a lead and four bytes
        // each. The points are replaced only when all of them have been read.
        if (!CountFits(pBlock, nCount, VALUE_LEAD_SIZE + 4))
            return false;
        std::vector<Point> read;
        for (UINT i = 0; i < nCount; ++i) {
            Point point;
            if (!(b.GetInt(point.iValue) && MoveLangStrings(pBlock, point.arrLabels, nLanguages)))
                return false;
            read.push_back(std::move(point));
        }
        m_arrPoints = std::move(read);
    }
    return v <= 9 || MoveTestPart(pBlock);
}

bool CRespScaleItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveLong(m_lTestValue);
}

void CRespScaleItems::Process(DWORD dwLCID)
{
    if (m_arrLCIDs.Select(dwLCID))
        return;
    // A new language adds an empty label to every point.
    for (Point& point : m_arrPoints)
        point.arrLabels.resize(static_cast<size_t>(m_arrLCIDs.GetSize()));
}

const char* CRespScaleItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[]
        = { "Minimum value", "Midpoint value", "Maximum value", "Specify" };
    return kLabels[nType];
}

LONG CRespScaleItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    if (nType == 3)
        return m_lTestValue;
    if (m_arrPoints.empty())
        return 0;
    const auto [itMin, itMax] = std::minmax_element(m_arrPoints.begin(), m_arrPoints.end(),
        [](const Point& a, const Point& b) { return a.iValue < b.iValue; });
    // Minimum and maximum are the extreme point values, and the midpoint lies between them.
    // Anchors 0 and 4 give 2.
    return nType == 0 ? itMin->iValue : nType == 2 ? itMax->iValue : Midpoint(itMin->iValue, itMax->iValue);
}

bool CRespScaleItems::SpecifiedFits() const
{
    // A scale without points accepts any specified value.
    return m_arrPoints.empty() || (m_lTestValue >= CalcTestValue(0) && m_lTestValue <= CalcTestValue(2));
}

UINT CRespScaleItems::NeededDigits() const
{
    std::int64_t nLow = 0;
    std::int64_t nHigh = 0;
    // The range starts from the first point and not from 0, so points 3 to 7 count as 3 to 7.
    // Without points it is 0 to 0.
    if (!m_arrPoints.empty())
        nLow = nHigh = m_arrPoints.front().iValue;
    for (const Point& point : m_arrPoints) {
        nLow = std::min<std::int64_t>(nLow, point.iValue);
        nHigh = std::max<std::int64_t>(nHigh, point.iValue);
    }
    return DigitsWithSpecials(*this, nLow, nHigh);
}

void CRespScaleItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    ClearCodes(pVar);
    // No current language counts as the first language.
    const size_t nLang = static_cast<size_t>(std::max(0, CurrentLang(m_arrLCIDs)));
    for (const Point& point : m_arrPoints)
        AddCode(pVar, point.iValue,
            nLang < point.arrLabels.size() ? LabelText(point.arrLabels[nLang], nCharSet) : QString());
    // The range runs from the lowest to the highest point value.
    SetRange(pVar, CalcTestValue(0), CalcTestValue(2));
    AddSpecials(pVar, m_arrSpecial, pTrans);
}

// ---- text ----

CRespTextItems::CRespTextItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespTextItems::Initialize()
{
    const COptsItems& opts = OptionsOrDefaults();
    // Width, maximum length and the three flags come from options 100 to 104.
    m_nWidth = opts.GetUint(100);
    m_nMaxLength = opts.GetUint(101);
    m_iUpper = opts.GetInt(102);
    m_iLeading = opts.GetInt(103);
    m_iAllowBlank = opts.GetInt(104);
    DeriveSwitches();
    m_iHide = 0;
    m_branchBlank = CResponseBranch();
    for (int i = 0; i < SPECIAL_COUNT; ++i) {
        CSpecialCode& s = m_arrSpecial[static_cast<size_t>(i)];
        s.iAllowed = opts.GetInt(kOptAllowed[i]);
        s.lCode = 0;
        s.iBranch = opts.GetInt(kOptBranch[i]);
    }
    m_arrLCIDs.Empty();
    m_arrTestTexts.clear();
    m_nTestType = DefaultTestType(RT_TEXT);
    m_iNoSpecialChars = 0;
}

void CRespTextItems::DeriveSwitches()
{
    // Both switches follow the maximum length. Length 8 gives bypass 1 and keyboard 0.
    m_iBypass = m_nMaxLength > 5 ? 1 : 0;
    m_iKeyboard = m_nMaxLength > 9 ? 1 : 0;
}

bool CRespTextItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    if (!(b.MoveUint(m_nWidth) && b.MoveUint(m_nMaxLength) && b.MoveInt(m_iAllowBlank) && b.MoveInt(m_iUpper)
            && b.MoveInt(m_iLeading)))
        return false;
    // Only version 1 stores the two switches, and AfterRead keeps them for that version.
    if (v == 1 && !(b.MoveInt(m_iBypass) && b.MoveInt(m_iKeyboard)))
        return false;
    // Hide is stored only up to version 2. Newer records read with hide set to 0.
    if (v <= 2) {
        if (!b.MoveInt(m_iHide))
            return false;
    } else if (!b.IsStoring()) {
        m_iHide = 0;
    }
    // Text specials store no code, only the allowed flag and branch.
    if (!(m_branchBlank.Move(pBlock) && MoveSpecials(pBlock, m_arrSpecial, CodeTag::None, true)))
        return false;
    if (v > 9 && !MoveTestPart(pBlock))
        return false;
    // The no-special-characters flag exists from version 12.
    return v <= 11 || b.MoveInt(m_iNoSpecialChars);
}

bool CRespTextItems::MoveTest(CBlock* pBlock)
{
    // A text record keeps its languages inside the test part, together with one test text per
    // language.
    return m_arrLCIDs.Move(pBlock) && pBlock->MoveUint(m_nTestType)
        && MoveLangStrings(pBlock, m_arrTestTexts, m_arrLCIDs.GetSize());
}

void CRespTextItems::AfterRead()
{
    // Every version except 1 derives the switches from the maximum length after reading.
    if (GetStoredVersion() != 1)
        DeriveSwitches();
}

void CRespTextItems::Process(DWORD dwLCID)
{
    AddLanguage(m_arrLCIDs, m_arrTestTexts, dwLCID);
}

const char* CRespTextItems::TestLabel(UINT nType) const
{
    (void)nType;
    return "Specify";
}

void CRespTextItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    (void)pTrans;
    (void)nCharSet;
    // A text answer has no codes; its special answers carry no code value.
    ClearCodes(pVar);
    SetRange(pVar, 0, 0);
}

// ---- pattern ----

CRespPatternItems::CRespPatternItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespPatternItems::Initialize()
{
    // A new pattern starts as kind 5 with no custom pattern.
    m_iKind = 5;
    m_strCustom.clear();
    m_nTestType = DefaultTestType(RT_PATTERN);
    m_lTestValue = 0;
    m_arrLCIDs.Empty();
    m_arrTestTexts.clear();
    InitSpecials(CODE_DIGITS);
    m_iUpper = 0;
}

bool CRespPatternItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    const WORD v = GetStoredVersion();
    if (!(b.MoveInt(m_iKind) && b.MoveString(m_strCustom)))
        return false;
    if (v > 9 && !MoveTestPart(pBlock))
        return false;
    // Records up to version 11 end after the test part.
    if (v <= 11)
        return true;
    // The per-language test texts belong to the test settings, the rest not.
    if (m_eMove != MoveWhat::NoTest
        && !(m_arrLCIDs.Move(pBlock) && MoveLangStrings(pBlock, m_arrTestTexts, m_arrLCIDs.GetSize())))
        return false;
    // The specials and upper-case flag are always stored, also in NoTest mode.
    return MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, false) && b.MoveInt(m_iUpper);
}

bool CRespPatternItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveLong(m_lTestValue);
}

void CRespPatternItems::Process(DWORD dwLCID)
{
    AddLanguage(m_arrLCIDs, m_arrTestTexts, dwLCID);
}

const char* CRespPatternItems::TestLabel(UINT nType) const
{
    (void)nType;
    return "Specify";
}

LONG CRespPatternItems::CalcTestValue(UINT nType) const
{
    // A pattern's only own type is 0, the specified value. Higher types go to the base.
    if (nType == 0)
        return m_lTestValue;
    return CRespItems::CalcTestValue(nType);
}

void CRespPatternItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    CRespItems::SetVarMgmt(pVar, pOpts, pTrans, nCharSet);
    // A ZIP code is keyed as a number; a custom pattern's answer is its text,
    // which must match the pattern.
    if (IsZip()) {
        SetRange(pVar, ZIP_MIN, ZIP_MAX);
        // A ZIP code has a numeric range and no pattern text.
        pVar->m_strPattern.clear();
    } else {
        SetRange(pVar, 0, 0);
        pVar->m_strPattern = m_strCustom;
    }
}

// ---- ranking ----

CRespRankItems::CRespRankItems(CBlockItems* pDefaults)
    : CRespItems(pDefaults)
{
    SetVersion(CURRENT_VERSION);
    Initialize();
}

void CRespRankItems::Initialize()
{
    m_nDigits = 1;
    // A rank list starts with one-digit special codes.
    InitSpecials(m_nDigits);
    m_iEnforce = 1;
    m_iMaximum = 0;
    m_iAllItems = 0;
    m_iColumnFirst = 0;
    m_nMaxRank = 0;
    m_nMinRank = 0;
    m_arrLCIDs.Empty();
    m_arrItems.clear();
    m_arrSuffixes.clear();
    m_nTestType = DefaultTestType(RT_RANK);
    m_lTestValue = 0;
    m_strTestRanking.clear();
}

bool CRespRankItems::MoveData(CBlock* pBlock)
{
    CBlock& b = *pBlock;
    UINT nCount = 0;
    // The order is: specials without branches, item count, four flags, maximum and minimum rank,
    // languages, then items.
    if (!(MoveSpecials(pBlock, m_arrSpecial, CodeTag::Uint, false)
            && MoveCount(pBlock, nCount, m_arrItems.size()) && b.MoveInt(m_iEnforce) && b.MoveInt(m_iMaximum)
            && b.MoveInt(m_iAllItems) && b.MoveInt(m_iColumnFirst) && b.MoveUint(m_nMaxRank)
            && b.MoveUint(m_nMinRank) && m_arrLCIDs.Move(pBlock)
            && MoveItems(pBlock, m_arrItems, nCount, m_arrLCIDs.GetSize())))
        return false;
    // Every rank record version has the test part.
    return MoveTestPart(pBlock);
}

bool CRespRankItems::MoveTest(CBlock* pBlock)
{
    return pBlock->MoveUint(m_nTestType) && pBlock->MoveLong(m_lTestValue)
        && pBlock->MoveString(m_strTestRanking);
}

void CRespRankItems::AfterRead()
{
    m_arrSuffixes.clear();
    for (const CCheckItem& item : m_arrItems)
        m_arrSuffixes.push_back(item.GetSuffix());
    // The digit count follows the codes just read.
    SetNumberDigits();
}

void CRespRankItems::SetNumberDigits()
{
    int nMax = 0;
    for (const CCheckItem& item : m_arrItems)
        nMax = std::max(nMax, DigitsOf(item.m_iCode));
    // Uses the most digits among the item codes, at least 1. Codes 3 and 12 give 2.
    m_nDigits = std::max(1, nMax);
}

void CRespRankItems::Process(DWORD dwLCID)
{
    if (m_arrLCIDs.Select(dwLCID))
        return;
    for (CCheckItem& item : m_arrItems)
        item.SetLanguageCount(m_arrLCIDs.GetSize());
}

const char* CRespRankItems::TestLabel(UINT nType) const
{
    static constexpr const char* kLabels[] = { "Maximum ranked", "Minimum ranked", "Specify" };
    return kLabels[nType];
}

LONG CRespRankItems::CalcTestValue(UINT nType) const
{
    if (nType >= GetFirstSpecialTestType())
        return CRespItems::CalcTestValue(nType);
    if (nType == 2)
        return m_lTestValue;
    const UINT nItems = static_cast<UINT>(m_arrItems.size());
    if (nType == 0)
        return static_cast<LONG>(MostRanked());
    // Type 0 is the most that can be ranked. Type 1 is the required minimum, capped at the item
    // count.
    return static_cast<LONG>(std::min(m_nMinRank, nItems));
}

UINT CRespRankItems::MostRanked() const
{
    const UINT nItems = static_cast<UINT>(m_arrItems.size());
    // Every item counts when all items must be ranked or no maximum is set. With 6 items and a
    // maximum of 3, the result is 3.
    return m_iAllItems != 0 || m_nMaxRank == 0 ? nItems : std::min(m_nMaxRank, nItems);
}

UINT CRespRankItems::LeastRanked() const
{
    // With m_iMaximum set, the least is the most. Otherwise it is the required minimum capped by
    // the most.
    return m_iMaximum != 0 ? MostRanked() : std::min(m_nMinRank, MostRanked());
}

void CRespRankItems::SetVarMgmt(
    CVekVar* pVar, const COptsItems* pOpts, const CTransItems* pTrans, UINT nCharSet) const
{
    (void)pOpts;
    ClearCodes(pVar);
    const size_t nLang = static_cast<size_t>(std::max(0, CurrentLang(m_arrLCIDs)));
    for (const CCheckItem& item : m_arrItems) {
        AddCode(pVar, item.m_iCode,
            nLang < item.m_arrLang.size() ? LabelText(item.m_arrLang[nLang].strDescription, nCharSet)
                                          : QString());
    }
    // The group counts its ranked items: at least the required minimum (or one), at most the maximum, so
    // data entry holds a keyed ranking to what the page allows.
    SetRange(pVar, static_cast<LONG>(std::max(LeastRanked(), 1u)), static_cast<LONG>(MostRanked()));
    AddSpecials(pVar, m_arrSpecial, pTrans);
}
