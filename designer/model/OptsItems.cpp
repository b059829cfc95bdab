// COptsItems: the options record's fields, defaults and language arrays, and the special-code patterns.
#include "designer/model/OptsItems.h"

#include "common/Block.h"
#include "designer/model/BuildItems.h"
#include "designer/model/BuildOldPaperFonts.h"
#include "designer/model/SettingsMove.h"
#include "designer/model/VekDoc.h"
#include "platform/Crypto.h"

#include <algorithm>
#include <limits>

using namespace settingsmove;

namespace {

// The type letter picks which CBlock move call a field uses in MoveFields and whether it lives in
// the word or string array.
enum FieldType : char { F_INT = 'i', F_UINT = 'u', F_DWORD = 'd', F_LONG = 'l', F_STRING = 's' };

// dwDefault applies to numeric fields and strDefault to string fields; each entry uses only one of
// them.
struct FieldDef
{
    FieldType type;
    DWORD dwDefault;
    const char* strDefault;
};

// Used as the default of the F_LONG fields 60, 61, 71 and 72.
constexpr DWORD kNoDate = 0x7FFFFFFE;

// Fields 1-135 in stored order; entry 0 is unused so an item number indexes it.
constexpr FieldDef kFields[OPT_FIELD_COUNT + 1] = {
    { F_INT, 0, nullptr }, //
    { F_INT, 2, nullptr }, { F_STRING, 0, "" }, { F_STRING, 0, "" }, { F_STRING, 0, "SUBJECT" }, // 1-4
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_STRING, 0, "" }, { F_STRING, 0, "" }, // 5-8
    { F_STRING, 0, "" }, { F_STRING, 0, "" }, { F_STRING, 0, "" }, // 9-11
    { F_INT, 1, nullptr }, { F_INT, 1, nullptr }, { F_INT, 1, nullptr }, { F_INT, 1, nullptr }, // 12-15
    { F_INT, 1, nullptr }, { F_INT, 1, nullptr }, { F_INT, 1, nullptr }, { F_INT, 1, nullptr }, // 16-19
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_INT, 3, nullptr }, { F_INT, 3, nullptr }, // 20-23
    { F_INT, 2, nullptr }, { F_INT, 2, nullptr }, { F_INT, 5, nullptr }, { F_INT, 2, nullptr }, // 24-27
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_INT, 3, nullptr }, { F_UINT, 14, nullptr }, // 28-31
    { F_INT, 3, nullptr }, { F_UINT, 14, nullptr }, { F_UINT, 5, nullptr }, { F_INT, 0, nullptr }, // 32-35
    { F_UINT, 500, nullptr }, { F_INT, 600, nullptr }, { F_INT, 120, nullptr }, // 36-38
    { F_DWORD, 0x48D00, nullptr }, { F_STRING, 0, "Q" }, { F_INT, 0, nullptr },
    { F_STRING, 0, "V&Q" }, // 39-42
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_STRING, 0, "" }, // 43-45
    { F_UINT, 1, nullptr }, { F_UINT, 0, nullptr }, { F_UINT, 1, nullptr }, { F_UINT, 2, nullptr }, // 46-49
    { F_UINT, 1, nullptr }, { F_UINT, 0, nullptr }, // 50-51
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_UINT, 2000, nullptr }, // 52-55
    { F_INT, 0, nullptr }, { F_UINT, 15, nullptr }, { F_INT, 0, nullptr }, { F_UINT, 6, nullptr }, // 56-59
    { F_LONG, kNoDate, nullptr }, { F_LONG, kNoDate, nullptr }, { F_INT, 1, nullptr },
    { F_INT, 0, nullptr }, // 60-63
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_UINT, 0, nullptr }, { F_INT, 0, nullptr }, // 64-67
    { F_UINT, 30, nullptr }, { F_INT, 0, nullptr }, { F_UINT, 30, nullptr }, // 68-70
    { F_LONG, kNoDate, nullptr }, { F_LONG, kNoDate, nullptr }, { F_INT, 1, nullptr },
    { F_INT, 0, nullptr }, // 71-74
    { F_INT, 1, nullptr }, { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, // 75-78
    { F_INT, 0, nullptr }, { F_INT, 0, nullptr }, // 79-80
    { F_INT, 0, nullptr }, { F_UINT, 6, nullptr }, { F_INT, 0, nullptr }, { F_UINT, 15, nullptr }, // 81-84
    { F_INT, 0, nullptr }, { F_UINT, 12, nullptr }, { F_INT, 0, nullptr }, { F_UINT, 30, nullptr }, // 85-88
    { F_INT, 0, nullptr }, { F_UINT, 30, nullptr }, // 89-90
    { F_LONG, 0, nullptr }, { F_LONG, 90, nullptr }, { F_INT, 1, nullptr }, { F_INT, 0, nullptr }, // 91-94
    { F_UINT, 0, nullptr }, { F_LONG, 0, nullptr }, { F_LONG, 96, nullptr }, { F_INT, 0, nullptr }, // 95-98
    { F_INT, 1, nullptr }, { F_UINT, 20, nullptr }, { F_UINT, 20, nullptr }, // 99-101
    { F_INT, 0, nullptr }, { F_INT, 1, nullptr }, { F_INT, 0, nullptr }, // 102-104
    { F_INT, 1, nullptr }, { F_STRING, 0, "9..7" }, { F_UINT, 2097, nullptr },
    { F_UINT, 97, nullptr }, // 105-108
    { F_INT, 0, nullptr }, // 109
    { F_INT, 1, nullptr }, { F_STRING, 0, "9..8" }, { F_UINT, 2098, nullptr },
    { F_UINT, 98, nullptr }, // 110-113
    { F_INT, 0, nullptr }, // 114
    { F_INT, 1, nullptr }, { F_STRING, 0, "9..9" }, { F_UINT, 2099, nullptr },
    { F_UINT, 99, nullptr }, // 115-118
    { F_INT, 1, nullptr }, // 119
    { F_STRING, 0, "9..9" }, { F_UINT, 2099, nullptr }, { F_UINT, 99, nullptr }, // 120-122
    { F_INT, 0, nullptr }, { F_STRING, 0, "9..9" }, { F_UINT, 2099, nullptr },
    { F_UINT, 99, nullptr }, // 123-126
    { F_INT, 1, nullptr }, { F_LONG, 5, nullptr }, { F_LONG, 99999999, nullptr }, // 127-129
    { F_INT, 1, nullptr }, { F_LONG, 0, nullptr }, { F_LONG, 9999999, nullptr }, // 130-132
    { F_INT, 0, nullptr }, { F_LONG, 0, nullptr }, { F_LONG, 99999999, nullptr }, // 133-135
};

// Builds a one-font table: the document's font for the language, else its default font, or Tahoma
// size 20 with no document; the font number is always set to 0.
CRichFontTable DefaultPaperFonts(CVekDoc* pDoc, DWORD dwLCID)
{
    CRichFontTable table;
    CRichFontInfo info;
    if (pDoc) {
        if (const CRichFontInfo* pFont = pDoc->GetFontForLng(dwLCID))
            info = *pFont;
        else
            info = pDoc->GetDefaultFont();
    } else {
        info.m_strName = QStringLiteral("Tahoma");
        info.m_lSize = 20;
    }
    info.m_nFontNumber = 0;
    table.Add(info);
    return table;
}

} // namespace

// Builds an nDigits code from the pattern's end leftward, copying characters until a dot, then
// filling every remaining leading place with the character two before that dot. For "9..7" and 4
// digits: '7', dot found so fill is '9', giving "9997"; 2 digits give "97". For "12" and 4 digits
// the pattern runs out, giving "0012".
QString NumericCode(const QString& strPattern, int nDigits)
{
    if (nDigits <= 0)
        return QString();
    QString strCode(nDigits, QLatin1Char('0'));
    const int nLen = static_cast<int>(strPattern.size());
    QChar chFill;
    bool bFilling = false;
    for (int k = 0; k < nDigits; ++k) {
        const int nOut = nDigits - 1 - k;
        if (!bFilling) {
            const int p = nLen - 1 - k;
            if (p < 0)
                break; // pattern used up: "0" stays
            if (strPattern[p] == QLatin1Char('.')) {
                bFilling = true;
                // A dot at index 0 or 1 has no character two before it, so the fill is '0'; ".7"
                // with 3 digits gives "007".
                chFill = p >= 2 ? strPattern[p - 2] : QLatin1Char('0');
            } else {
                strCode[nOut] = strPattern[p];
                continue;
            }
        }
        strCode[nOut] = chFill;
    }
    return strCode;
}

COptsItems::COptsItems()
{
    SetVersion(CURRENT_VERSION);
    SetKind(AUX_OPTIONS);
    InitData();
}

QString COptsItems::GetString(UINT nField) const
{
    // Field 0 and numbers past the count are accepted; a number past the count yields an empty
    // string.
    return nField <= OPT_FIELD_COUNT ? m_arrStrings[nField] : QString();
}

void COptsItems::SetWord(UINT nField, DWORD dwValue)
{
    // Out-of-range numbers and string fields are ignored silently, so a value sent to the wrong
    // kind of field is lost.
    if (nField >= 1 && nField <= OPT_FIELD_COUNT && kFields[nField].type != F_STRING)
        m_arrWords[nField] = dwValue;
}

void COptsItems::SetString(UINT nField, const QString& strValue)
{
    // Only string fields take a string; any other number is a silent no-op.
    if (nField >= 1 && nField <= OPT_FIELD_COUNT && kFields[nField].type == F_STRING)
        m_arrStrings[nField] = strValue;
}

std::int64_t COptsItems::NumericCodeValue(UINT nFormID, int nDigits) const
{
    static constexpr UINT kPatterns[]
        = { 0, OPT_DK_PATTERN, OPT_RF_PATTERN, OPT_NA_PATTERN, OPT_SKIP_PATTERN, OPT_ALTSKIP_PATTERN };
    // Form IDs 1 to 5 select the five code patterns; any other ID yields 0.
    if (nFormID < 1 || nFormID > 5)
        return 0;
    // More digits than a 64-bit number holds cannot be a code.
    const QString strCode = NumericCode(GetString(kPatterns[nFormID]), std::min(nDigits, 18));
    // A code with a non-digit character fails to convert and yields 0; "9..7" with 3 digits gives
    // 997.
    bool bOk = false;
    const qlonglong nValue = strCode.toLongLong(&bOk);
    return bOk ? nValue : 0;
}

void COptsItems::InitData()
{
    // Field 0 is skipped, matching the unused entry 0 of the table.
    for (UINT n = 1; n <= OPT_FIELD_COUNT; ++n) {
        const FieldDef& def = kFields[n];
        m_arrWords[n] = def.type == F_STRING ? 0 : def.dwDefault;
        m_arrStrings[n] = def.type == F_STRING ? QString::fromLatin1(def.strDefault) : QString();
    }
    m_arrLCIDs.Empty();
    m_arrLang.clear();
    m_nPickOneMin = 0;
    m_nSpanWeeks = 0;
    m_nSpanMissingWeeks = 0;
    m_nSpanMissingWeeksCode = 2;
    m_nReplaceWithSkip = 1;
    m_arrKeys = {};
    m_arrHandheld = { 2, 1, 10, 50, 100, 240, 0 };
    // The passwords go through Cleanse before being cleared.
    platform::crypto::Cleanse(m_readPassword);
    platform::crypto::Cleanse(m_updatePassword);
    m_readPassword.clear();
    m_updatePassword.clear();
    m_dwEncryption = 0;
    m_nWebApplicable = 1;
    m_arrColors.clear();
    // One color entry is made for each index below SCREEN_COLOR_COUNT, built from that index.
    for (DWORD i = 0; i < SCREEN_COLOR_COUNT; ++i)
        m_arrColors.emplace_back(i);
    m_nQuestionSize = 600;
    m_nButtonSize = 120;
    m_nQuestionSize2 = 600;
    m_nButtonSize2 = 120;
    m_nTextureChoice = 0;
    m_arrTestTypes = {};
    m_lTestValue = 20910;
    m_arrTestWords = {};
    m_arrTestWords2 = {};
    m_strTestOption.clear();
    m_arrTestStrings.clear();
    m_arrOptionWords = {};
    m_texturePattern.clear();
}

bool COptsItems::MoveFields(CBlock* pBlock, UINT nFirst, UINT nLast)
{
    // Fields move strictly in item order. The first failure stops the loop, leaving earlier fields
    // already moved.
    for (UINT n = nFirst; n <= nLast; ++n) {
        DWORD& dw = m_arrWords[n];
        bool bOk = true;
        switch (kFields[n].type) {
        case F_INT: {
            // Signed and long fields go through signed temporaries, so a negative value keeps its
            // bit pattern in the DWORD slot and is written back signed.
            int v = static_cast<int>(dw);
            bOk = pBlock->MoveInt(v);
            dw = static_cast<DWORD>(v);
            break;
        }
        case F_UINT:
            bOk = pBlock->MoveUint(dw);
            break;
        case F_DWORD:
            bOk = pBlock->MoveDword(dw);
            break;
        case F_LONG: {
            LONG v = static_cast<LONG>(dw);
            bOk = pBlock->MoveLong(v);
            dw = static_cast<DWORD>(v);
            break;
        }
        case F_STRING:
            bOk = pBlock->MoveString(m_arrStrings[n]);
            break;
        }
        if (!bOk)
            return false;
    }
    return true;
}

COptsItems::Lang COptsItems::NewLang(DWORD dwLCID) const
{
    Lang lang;
    // A new language starts with only its default paper fonts; every other per-language entry
    // keeps its default.
    lang.paperFonts = DefaultPaperFonts(m_pDoc, dwLCID);
    return lang;
}

bool COptsItems::MoveLanguageArrays(CBlock* pBlock, const CBuildOldPaperFonts* pOldFonts)
{
    const WORD v = GetStoredVersion();
    // 146
    for (Lang& lang : m_arrLang) {
        // Button file names are moved for each language, in language order.
        for (QString& str : lang.arrButtonFiles) {
            if (!pBlock->MoveString(str))
                return false;
        }
    }
    // 147
    if (v > 1) {
        for (int i = 0; i < HANDHELD_WORD_COUNT; ++i) {
            DWORD& dw = m_arrHandheld[static_cast<size_t>(i)];
            // Handheld words 0, 1 and 6 are signed ints and the rest are UINTs; an int's result is
            // copied back into its DWORD slot.
            const bool bInt = i == 0 || i == 1 || i == 6;
            int n = static_cast<int>(dw);
            if (!(bInt ? pBlock->MoveInt(n) : pBlock->MoveUint(dw)))
                return false;
            if (bInt)
                dw = static_cast<DWORD>(n);
        }
    }
    // 148
    if (v > 1) {
        // The passwords and encryption word exist only after version 1.
        if (!MoveRawWord(pBlock, m_readPassword, MAX_PASSWORD_WORD)
            || !MoveRawWord(pBlock, m_updatePassword, MAX_PASSWORD_WORD)
            || !pBlock->MoveDword(m_dwEncryption))
            return false;
    }
    // 149
    for (Lang& lang : m_arrLang) {
        // Records older than version 3 keep no font table here, so fonts are converted from the
        // properties MoveData parsed earlier instead of being read.
        if (pOldFonts)
            pOldFonts->ConvertToTable(&lang.paperFonts);
        else if (!MoveFontTable(pBlock, lang.paperFonts))
            return false;
    }
    return true;
}

bool COptsItems::MoveData(CBlock* pBlock)
{
    const bool bStoring = pBlock->IsStoring();
    const WORD v = GetStoredVersion();
    // Reading a stored version of 0 means nothing was stored, so defaults are set and no bytes are
    // read.
    if (!bStoring && v == 0) {
        InitData();
        return true;
    }
    if (!MoveFields(pBlock, 1, 27))
        return false;
    // Before version 3, old font properties sit between fields 27 and 28 and are parsed at this
    // point.
    CBuildOldPaperFonts oldFonts;
    const bool bOldFonts = !bStoring && v < 3;
    if (bOldFonts && !oldFonts.ParseProps(pBlock))
        return false;
    if (!MoveFields(pBlock, 28, OPT_FIELD_COUNT))
        return false;

    // 136
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    // Reading rebuilds the language entries from scratch; when storing, missing entries are added
    // and extras are trimmed by the resize.
    if (!bStoring)
        m_arrLang.clear();
    // Every language gets its per-language entries, also when writing, so the
    // record never holds fewer than its languages call for.
    while (m_arrLang.size() < static_cast<size_t>(m_arrLCIDs.GetSize()))
        m_arrLang.push_back(NewLang(m_arrLCIDs.GetAt(static_cast<int>(m_arrLang.size()))));
    m_arrLang.resize(static_cast<size_t>(m_arrLCIDs.GetSize()));
    // 137-141
    MoveOptUint(pBlock, m_nPickOneMin, 0);
    if (bStoring) {
        pBlock->PutInt(m_nSpanWeeks);
        pBlock->PutInt(m_nSpanMissingWeeks);
        pBlock->PutUint(m_nSpanMissingWeeksCode);
    } else {
        // The group is there whole or not at all.
        const DWORD dwGroup = pBlock->GetPosition();
        if (!pBlock->GetInt(m_nSpanWeeks) || !pBlock->GetInt(m_nSpanMissingWeeks)
            || !pBlock->GetUint(m_nSpanMissingWeeksCode)) {
            pBlock->SetPosition(dwGroup);
            m_nSpanWeeks = 0;
            m_nSpanMissingWeeks = GetInt(OPT_SPAN_MISSING_MONTHS);
            m_nSpanMissingWeeksCode = 2;
        }
    }
    MoveOptInt(pBlock, m_nReplaceWithSkip, 1);
    // 142-145
    for (QString& str : m_arrKeys) {
        if (!pBlock->MoveString(str))
            return false;
    }
    if (!MoveLanguageArrays(pBlock, bOldFonts ? &oldFonts : nullptr))
        return false;
    // 150
    if (v > 3 && !pBlock->MoveInt(m_nWebApplicable))
        return false;
    // 151
    if (v > 4) {
        if (!MoveColors(pBlock, m_arrColors) || !pBlock->MoveInt(m_nQuestionSize)
            || !pBlock->MoveInt(m_nButtonSize) || !pBlock->MoveInt(m_nQuestionSize2)
            || !pBlock->MoveInt(m_nButtonSize2) || !pBlock->MoveInt(m_nTextureChoice))
            return false;
    }
    // 152
    if (v > 5) {
        for (UINT& n : m_arrTestTypes) {
            if (!pBlock->MoveUint(n))
                return false;
        }
        if (!pBlock->MoveLong(m_lTestValue))
            return false;
        for (Lang& lang : m_arrLang) {
            if (!pBlock->MoveString(lang.strTestText))
                return false;
        }
        // Test words 0 and 1 are moved as signed ints through temporaries, then copied back.
        int n0 = static_cast<int>(m_arrTestWords[0]);
        int n1 = static_cast<int>(m_arrTestWords[1]);
        if (!pBlock->MoveInt(n0) || !pBlock->MoveInt(n1) || !pBlock->MoveUint(m_arrTestWords[2])
            || !pBlock->MoveDword(m_arrTestWords[3]))
            return false;
        m_arrTestWords[0] = static_cast<DWORD>(n0);
        m_arrTestWords[1] = static_cast<DWORD>(n1);
    }
    // 153
    if (v > 6) {
        // When storing, the count is the current number of test strings; when reading, it replaces
        // that number, and the strings themselves follow the per-language test texts.
        UINT nCount = static_cast<UINT>(m_arrTestStrings.size());
        if (!pBlock->MoveInt(m_arrTestWords2[0]) || !pBlock->MoveInt(m_arrTestWords2[1])
            || !pBlock->MoveUint(nCount) || !pBlock->MoveString(m_strTestOption))
            return false;
        for (Lang& lang : m_arrLang) {
            for (QString& str : lang.arrTestTexts) {
                if (!pBlock->MoveString(str))
                    return false;
            }
        }
        // An empty string field is four bytes.
        if (!bStoring) {
            // A count that the remaining bytes cannot hold at four bytes per string is rejected
            // before allocation.
            if (!CountFits(pBlock, nCount, VALUE_LEAD_SIZE))
                return false;
            m_arrTestStrings.assign(nCount, QString());
        }
        for (QString& str : m_arrTestStrings) {
            if (!pBlock->MoveString(str))
                return false;
        }
    }
    // 154
    if (v > 7 && (!pBlock->MoveInt(m_arrOptionWords[0]) || !pBlock->MoveInt(m_arrOptionWords[1])))
        return false;
    return true;
}

void COptsItems::Process(DWORD dwLCID)
{
    // A language already in the list is only selected; no entries are added.
    if (m_arrLCIDs.Select(dwLCID))
        return;
    m_arrLang.push_back(NewLang(dwLCID));
    // The new language's place is the index that is current after Select.
    const int nIndex = m_arrLCIDs.GetCurrentIndex();
    for (size_t k = 0; k < m_arrKeys.size(); ++k)
        AppendLanguageKey(m_arrKeys[k], nIndex, QChar(STANDARD_BUTTON_KEYS[k]));
}

QChar COptsItems::ButtonKey(size_t nAnswer, DWORD dwLCID) const
{
    // An answer past the key strings gets a blank.
    if (nAnswer >= m_arrKeys.size())
        return QLatin1Char(' ');
    const std::vector<DWORD>& langs = m_arrLCIDs.GetAll();
    const auto it = std::find(langs.begin(), langs.end(), dwLCID);
    // A language not in the list gets the standard key for that answer.
    if (it == langs.end())
        return QChar(STANDARD_BUTTON_KEYS[nAnswer]);
    const QString& strKeys = m_arrKeys[nAnswer];
    const auto nIndex = static_cast<qsizetype>(it - langs.begin());
    // A key string shorter than the language's index gives a blank.
    return nIndex < strKeys.size() ? strKeys[nIndex] : QLatin1Char(' ');
}

void AppendLanguageKey(QString& strKeys, int nIndex, QChar chKey)
{
    // A character already there was stored for this place; a blank one stays
    // blank, as its user may have left it.
    if (nIndex < 0 || strKeys.size() > nIndex || chKey.isNull() || chKey == QLatin1Char(' '))
        return;
    // Blanks pad up to the index before the key: "12" with index 4 and key 'a' becomes "12  a".
    while (strKeys.size() < nIndex)
        strKeys.append(QLatin1Char(' '));
    strKeys.append(chKey);
}

void COptsItems::InitFonts()
{
    // Only empty font tables are filled, bounded by both the language count and the entry count.
    for (int i = 0; i < m_arrLCIDs.GetSize() && i < static_cast<int>(m_arrLang.size()); ++i) {
        Lang& lang = m_arrLang[static_cast<size_t>(i)];
        if (lang.paperFonts.GetSize() == 0)
            lang.paperFonts = DefaultPaperFonts(m_pDoc, m_arrLCIDs.GetAt(i));
    }
}

void COptsItems::SetBuildOptions(CBuildItems* pBuildItems)
{
    if (!pBuildItems)
        return;
    const UINT nMode = static_cast<UINT>(pBuildItems->m_nMode);
    if (auto* pQx = dynamic_cast<CBuildQxItems*>(pBuildItems)) {
        // The four margins go into consecutive fields starting at OPT_MARGIN_LEFT.
        SetWord(OPT_PAPER_ORIENTATION, static_cast<DWORD>(pQx->m_nOrientation));
        for (UINT i = 0; i < 4; ++i)
            SetWord(OPT_MARGIN_LEFT + i, static_cast<DWORD>(pQx->m_arrMargins[i]));
        // Spacing is stored doubled: a build spacing of 3 sets 6.
        SetWord(OPT_SPACE_QUESTIONS, static_cast<DWORD>(pQx->m_arrSpacing[0] * 2));
        SetWord(OPT_SPACE_RESPONSES, static_cast<DWORD>(pQx->m_arrSpacing[1] * 2));
        SetWord(OPT_HIDE_CODES, static_cast<DWORD>(pQx->m_bHideCodes));
        const int nCur = m_arrLCIDs.GetCurrentIndex();
        const DWORD dwLCID = m_arrLCIDs.GetLCID();
        const int nQx = pQx->m_arrLCIDs.GetSize();
        for (int i = 0; i < nQx; ++i) {
            // Fonts are copied for the current language only, from the first build language that
            // matches it and has at least one font.
            if (pQx->m_arrLCIDs.GetAt(i) == dwLCID && nCur < static_cast<int>(m_arrLang.size())
                && pQx->m_arrLang[static_cast<size_t>(i)].fonts.GetSize() > 0) {
                m_arrLang[static_cast<size_t>(nCur)].paperFonts
                    = pQx->m_arrLang[static_cast<size_t>(i)].fonts;
                break;
            }
        }
        // A printed-build record returns here, so the next branch handles only the other build
        // type.
        return;
    }
    if (auto* pAI = dynamic_cast<CBuildAIItems*>(pBuildItems)) {
        SetWord(OPT_FOCUS_DISPLACEMENT, pAI->m_nFocus);
        SetWord(OPT_PAUSE, pAI->m_nPause);
        SetWord(OPT_QUESTION_SIZE, pAI->m_nQuestionSize);
        SetWord(OPT_BUTTON_SIZE, pAI->m_nButtonSize);
        // Sizes 1 to 4 and the colors are taken only in CAPI mode.
        if (nMode == BUILD_CAPI) {
            SetWord(OPT_SIZE_1, static_cast<DWORD>(pAI->m_nSize1));
            SetWord(OPT_SIZE_2, pAI->m_nSize2);
            SetWord(OPT_SIZE_3, static_cast<DWORD>(pAI->m_nSize3));
            SetWord(OPT_SIZE_4, pAI->m_nSize4);
            m_arrColors = pAI->m_arrColors;
        }
        if (nMode == BUILD_CAPI || nMode == BUILD_ACASI) {
            // The texture choice is 1 for CAPI and 2 for ACASI when the texture is on, otherwise
            // 0; the pattern is cleared when the texture is off.
            m_nTextureChoice = pAI->m_bTextureOn ? (nMode == BUILD_CAPI ? 1 : 2) : 0;
            if (pAI->m_bTextureOn)
                m_texturePattern = pAI->GetFillPattern();
            else
                m_texturePattern.clear();
        }
    }
}
