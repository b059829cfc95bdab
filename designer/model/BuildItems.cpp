// The build-option records: their stored fields, defaults from the options and change tests.
#include "designer/model/BuildItems.h"

#include "common/Block.h"
#include "designer/model/BuildOldPaperFonts.h"
#include "designer/model/OptsItems.h"
#include "designer/model/SettingsMove.h"
#include "designer/model/VekDoc.h"

#include <algorithm>

using namespace settingsmove;

namespace {

// Looks the mode up in the document's build-mode table and keeps only its auxiliary index. An
// unknown mode gives 0, so the record's kind becomes 0.
UINT AuxOfMode(UINT nMode)
{
    UINT nAux = 0;
    QString strName;
    int nSlot = 0;
    return CVekDoc::BuildModeInfo(nMode, nAux, strName, nSlot) ? nAux : 0;
}

// Moves the ints in order and stops at the first failure; the elements before it are already
// moved.
bool MoveInts(CBlock* pBlock, int* p, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        if (!pBlock->MoveInt(p[i]))
            return false;
    }
    return true;
}

template <size_t N> bool MoveInts(CBlock* pBlock, std::array<int, N>& arr)
{
    return MoveInts(pBlock, arr.data(), N);
}

// Calls f on each language in order and stops at the first false, which the caller passes on as a
// failed move.
template <class Vec, class F> bool ForEachLang(Vec& vec, F f)
{
    for (auto& lang : vec) {
        if (!f(lang))
            return false;
    }
    return true;
}

} // namespace

// ---- CBuildItems ----

void CBuildItems::TakeSnapshot()
{
    // Packs into a fresh growable block from position 0. The stored version and lead word are
    // saved first and put back afterwards, so taking a snapshot leaves them as they were, whatever
    // packing sets. A failed pack leaves an empty snapshot.
    CBlock block(GROW_RECORD);
    block.SetPosition(0);
    const WORD wStored = m_wStoredVersion;
    const DWORD dwLead = m_dwLead;
    m_snapshot = PackData(&block) ? QByteArray(reinterpret_cast<const char*>(block.GetBuffer()),
                     static_cast<qsizetype>(block.GetDataLength()))
                                  : QByteArray();
    m_wStoredVersion = wStored;
    m_dwLead = dwLead;
}

bool CBuildItems::AnyChanges()
{
    // Packs the current state through TakeSnapshot, compares it with the kept one, then restores
    // the kept one, so asking never moves the baseline.
    const QByteArray before = m_snapshot;
    TakeSnapshot();
    const bool bChanged = before != m_snapshot;
    m_snapshot = before;
    return bChanged;
}

void CBuildItems::Process(DWORD dwLCID)
{
    // When Select returns false, the per-language arrays are resized to the list's size, so an
    // entry the list gained gets its default per-language data.
    if (!m_arrLCIDs.Select(dwLCID))
        ResizeLanguages(static_cast<size_t>(m_arrLCIDs.GetSize()));
}

bool CBuildItems::MoveLanguages(CBlock* pBlock)
{
    if (!m_arrLCIDs.Move(pBlock))
        return false;
    // Writing, too: every language must have its per-language entries, or the
    // record would be stored with fewer than its languages call for.
    ResizeLanguages(static_cast<size_t>(m_arrLCIDs.GetSize()));
    return true;
}

void CBuildItems::CopyLanguages(COptsItems* pOpts)
{
    // The list is emptied first, so with no options the record ends with no languages and its
    // per-language arrays sized to zero.
    m_arrLCIDs.Empty();
    if (pOpts) {
        m_arrLCIDs.Copy(pOpts->m_arrLCIDs);
    }
    ResizeLanguages(static_cast<size_t>(m_arrLCIDs.GetSize()));
}

CRichFontTable CBuildItems::DefaultFonts(CVekDoc* pDoc, DWORD dwLCID)
{
    CRichFontTable table;
    CRichFontInfo info;
    // A language without its own font takes the document's default font. Without a document, the
    // table falls back to Tahoma at size 20.
    if (pDoc) {
        const CRichFontInfo* pFont = pDoc->GetFontForLng(dwLCID);
        info = pFont ? *pFont : pDoc->GetDefaultFont();
    } else {
        info.m_strName = QStringLiteral("Tahoma");
        info.m_lSize = 20;
    }
    // The single entry is numbered 0 as the table's first font, whatever number the source font
    // had.
    info.m_nFontNumber = 0;
    table.Add(info);
    return table;
}

void CBuildItems::CarryFrom(const CBuildItems& other)
{
    // The mode, languages and every product field are not carried, so InitData returns them to
    // their defaults while the compared state survives the reset.
    m_wKind = other.m_wKind;
    m_pDoc = other.m_pDoc;
    m_pDefaults = other.m_pDefaults;
    m_snapshot = other.m_snapshot;
}

// ---- CBuildAIItems ----

CBuildAIItems::CBuildAIItems()
{
    SetVersion(CURRENT_VERSION);
    m_strKeySeparator = QStringLiteral(") ");
    // One colour item per screen colour index, each built from its index.
    for (DWORD i = 0; i < COptsItems::SCREEN_COLOR_COUNT; ++i)
        m_arrColors.emplace_back(i);
}

void CBuildAIItems::InitData()
{
    // Builds a default record, hands it the carried fields and move-assigns it over this one. Each
    // other field, the colours included, returns to its constructor value and the languages are
    // emptied.
    CBuildAIItems fresh;
    fresh.CarryFrom(*this);
    *this = std::move(fresh);
}

void CBuildAIItems::InitUsingDefaults(COptsItems* pOpts, UINT nMode)
{
    // Resets first, so every field not set below starts from its default.
    InitData();
    m_nMode = static_cast<int>(nMode);
    SetKind(static_cast<WORD>(AuxOfMode(nMode)));
    // The keyboard is on only in CAPI mode, and comments are disallowed only in ACASI mode.
    m_bKeyboard = nMode == BUILD_CAPI ? 1 : 0;
    m_bDisallowComments = nMode == BUILD_ACASI ? 1 : 0;
    m_bLetterCodes = 1;
    if (pOpts) {
        m_nFocus = pOpts->GetUint(OPT_FOCUS_DISPLACEMENT);
        m_nPause = pOpts->GetUint(OPT_PAUSE);
        m_nQuestionSize = static_cast<UINT>(pOpts->GetInt(OPT_QUESTION_SIZE));
        m_nButtonSize = static_cast<UINT>(pOpts->GetInt(OPT_BUTTON_SIZE));
        m_nSize1 = pOpts->GetInt(OPT_SIZE_1);
        m_nSize2 = pOpts->GetUint(OPT_SIZE_2);
        m_nSize3 = pOpts->GetInt(OPT_SIZE_3);
        m_nSize4 = pOpts->GetUint(OPT_SIZE_4);
        m_bReplaceWithSkip = pOpts->m_nReplaceWithSkip;
        // Only handheld entries 2 and 4 come from the options, from their entries 1 and 4; the
        // others keep their defaults.
        m_arrHandheld[2] = pOpts->m_arrHandheld[1];
        m_arrHandheld[4] = pOpts->m_arrHandheld[4];
        m_arrColors = pOpts->m_arrColors;
        // The texture is on when the options' texture choice matches the mode: 1 for CAPI and 2
        // for any other mode. So ACASI with choice 2 is on, and CAPI with choice 2 is off.
        m_bTextureOn = pOpts->m_nTextureChoice == (nMode == BUILD_CAPI ? 1 : 2) ? 1 : 0;
    }
    // Languages are copied after the fields and before InitFonts, which walks m_arrLang by the
    // language list and needs it sized.
    CopyLanguages(pOpts);
    InitFonts();
}

void CBuildAIItems::InitFonts()
{
    for (int i = 0; i < m_arrLCIDs.GetSize(); ++i) {
        Lang& lang = m_arrLang[static_cast<size_t>(i)];
        // Only empty tables and the current language's table are touched. An empty table takes the
        // whole default. A filled current table has its first font replaced only when a document
        // is set, so the Tahoma fallback never overwrites a stored font.
        if (lang.fonts.GetSize() == 0 || i == m_arrLCIDs.GetCurrentIndex()) {
            const CRichFontTable fresh = DefaultFonts(m_pDoc, m_arrLCIDs.GetAt(i));
            if (lang.fonts.GetSize() == 0)
                lang.fonts = fresh;
            else if (m_pDoc)
                *lang.fonts.GetAt(0) = *fresh.GetAt(0);
        }
        // Runs for every language, so each non-empty table ends with at least four fonts.
        CompleteInterviewFonts(lang.fonts);
    }
}

void CBuildAIItems::CompleteInterviewFonts(CRichFontTable& fonts)
{
    if (fonts.GetSize() == 0)
        return;
    // An empty table stays empty. A table of one font gets copies of it numbered 1, 2 and 3, so
    // each font's number equals its position.
    while (fonts.GetSize() < INTERVIEW_FONTS) {
        CRichFontInfo copy = *fonts.GetAt(0);
        copy.m_nFontNumber = static_cast<UINT>(fonts.GetSize());
        fonts.Add(copy);
    }
}

bool CBuildAIItems::MoveData(CBlock* pBlock)
{
    const WORD v = GetStoredVersion();
    const bool bStoring = pBlock->IsStoring();
    // A record read with stored version 0 was never stored, so reading resets it to defaults and
    // moves nothing.
    if (!bStoring && v == 0) {
        InitData();
        return true;
    }
    // 1
    if (!pBlock->MoveInt(m_nMode) || !pBlock->MoveInt(m_nPlatform) || !pBlock->MoveInt(m_nSize1)
        || !pBlock->MoveUint(m_nSize2) || !pBlock->MoveInt(m_nSize3) || !pBlock->MoveUint(m_nSize4)
        || !pBlock->MoveUint(m_nFocus) || !pBlock->MoveInt(m_bShowNumbers) || !pBlock->MoveInt(m_bKeyboard)
        || !pBlock->MoveString(m_strKeySeparator) || !pBlock->MoveInt(m_bSpeech) || !pBlock->MoveInt(m_nWord1)
        || !pBlock->MoveString(m_strExitPassword) || !MoveInts(pBlock, m_arrSpecialKeys)
        || !pBlock->MoveInt(m_nWord2) || !pBlock->MoveUint(m_nPause) || !pBlock->MoveUint(m_nQuestionSize)
        || !pBlock->MoveInt(m_bRestrictRefuse) || !pBlock->MoveInt(m_bHideDisallowed)
        || !pBlock->MoveInt(m_bReadChoices) || !MoveInts(pBlock, m_arrSpin)
        || !pBlock->MoveInt(m_bReplaceWithSkip) || !pBlock->MoveString(m_strWord3)
        || !pBlock->MoveUint(m_nButtonSize))
        return false;
    // 2
    if (!MoveLanguages(pBlock))
        return false;
    // Records older than the interview font tables, and languages just added,
    // get one from the document.
    for (int i = 0; i < m_arrLCIDs.GetSize(); ++i) {
        Lang& lang = m_arrLang[static_cast<size_t>(i)];
        if (lang.fonts.GetSize() == 0)
            lang.fonts = DefaultFonts(m_pDoc, m_arrLCIDs.GetAt(i));
    }
    // Per-language groups are laid out by field: all languages' four texts come first, then every
    // language's optional text.
    if (!ForEachLang(m_arrLang, [&](Lang& lang) {
            for (QString& str : lang.arrTexts) {
                if (!pBlock->MoveString(str))
                    return false;
            }
            return true;
        }))
        return false;
    // The optional texts' result is not checked, so the move goes on to the version-gated groups
    // either way.
    ForEachLang(m_arrLang, [&](Lang& lang) { return MoveOptString(pBlock, lang.strText); });
    // 3-5
    if (v > 1 && !pBlock->MoveInt(m_bDisallowResume))
        return false;
    // Each later group is moved only when the stored version passes its threshold, so an older
    // record keeps the defaults of the groups it lacks.
    if (v > 2
        && (!pBlock->MoveInt(m_bSummaryReports) || !pBlock->MoveInt(m_bPromptReport)
            || !pBlock->MoveString(m_strReportSetting)))
        return false;
    if (v > 3 && !pBlock->MoveInt(m_bDisallowComments))
        return false;
    // 6
    if (v > 4) {
        // Entries 0 and 2 go through MoveInt on an int copy that is written back; the rest go
        // through MoveUint on the DWORD itself. When storing, the copy is written back unchanged.
        for (size_t i = 0; i < m_arrHandheld.size(); ++i) {
            DWORD& dw = m_arrHandheld[i];
            int n = static_cast<int>(dw);
            const bool bInt = i == 0 || i == 2;
            if (!(bInt ? pBlock->MoveInt(n) : pBlock->MoveUint(dw)))
                return false;
            if (bInt)
                dw = static_cast<DWORD>(n);
        }
        if (!pBlock->MoveInt(m_bLetterCodes))
            return false;
    }
    // 7
    if (v > 5 && (!pBlock->MoveInt(m_bIncludeComments) || !pBlock->MoveInt(m_bProbeFirst)))
        return false;
    // 8
    if (v > 6) {
        if (!pBlock->MoveInt(m_bPromptAudio) || !pBlock->MoveInt(m_bPromptImages)
            || !pBlock->MoveInt(m_bPromptDocs) || !pBlock->MoveInt(m_bAudioResponses))
            return false;
        // Each language carries its two audio texts and its audio word, in language order.
        if (!ForEachLang(m_arrLang, [&](Lang& lang) {
                return pBlock->MoveString(lang.arrAudioTexts[0]) && pBlock->MoveString(lang.arrAudioTexts[1])
                    && pBlock->MoveDword(lang.dwAudioWord);
            }))
            return false;
    }
    // 9
    if (v > 7) {
        // Each language's font table is followed by its two font words and its font text before
        // the next language begins.
        if (!ForEachLang(m_arrLang, [&](Lang& lang) {
                return MoveFontTable(pBlock, lang.fonts) && MoveOptUint(pBlock, lang.arrFontWords[0], 0)
                    && MoveOptUint(pBlock, lang.arrFontWords[1], 0)
                    && MoveOptString(pBlock, lang.strFontText);
            }))
            return false;
        MoveOptInt(pBlock, m_bTranslatedFormat, 0);
        MoveOptInt(pBlock, m_bSaveWithoutPrompt, 0);
    }
    // 10
    if (v > 8) {
        ForEachLang(m_arrLang, [&](Lang& lang) {
            return MoveOptString(pBlock, lang.strVoiceVendor) && MoveOptString(pBlock, lang.strVoiceName);
        });
    }
    // The colour list and the texture flag arrive with version 10.
    if (v > 9 && (!MoveColors(pBlock, m_arrColors) || !pBlock->MoveInt(m_bTextureOn)))
        return false;
    // 11
    if (v > 10) {
        // The four unique-and-phrase ints come before the per-language date orders.
        if (!MoveInts(pBlock, m_arrUniqueAndPhrases)
            || !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveUint(lang.nDateOrder); }))
            return false;
    }
    // 12-13
    if (v > 11 && !pBlock->MoveInt(m_bCalcWhenSkipped))
        return false;
    if (v > 12) {
        // Version 13 adds the two progress bar flags and then one text keyboard choice per
        // language.
        if (!pBlock->MoveInt(m_bProgressBar) || !pBlock->MoveInt(m_bProgressBottomLeft)
            || !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveUint(lang.nTextKeyboard); }))
            return false;
    }
    return true;
}

// ---- CBuildQxItems ----

CBuildQxItems::CBuildQxItems()
{
    SetVersion(CURRENT_VERSION);
}

void CBuildQxItems::InitData()
{
    CBuildQxItems fresh;
    fresh.CarryFrom(*this);
    *this = std::move(fresh);
}

void CBuildQxItems::InitUsingDefaults(COptsItems* pOpts, UINT nMode)
{
    InitData();
    m_nMode = static_cast<int>(nMode);
    SetKind(static_cast<WORD>(AuxOfMode(nMode)));
    // Languages are copied before the options' paper fonts, which fill only the languages present
    // both here and in the options.
    CopyLanguages(pOpts);
    if (pOpts) {
        m_nOrientation = pOpts->GetInt(OPT_PAPER_ORIENTATION);
        // The four margin options have consecutive ids from OPT_MARGIN_LEFT, in the left, right,
        // top, bottom order of m_arrMargins.
        for (int i = 0; i < 4; ++i)
            m_arrMargins[static_cast<size_t>(i)] = pOpts->GetInt(OPT_MARGIN_LEFT + static_cast<UINT>(i));
        // The options keep the spacing in half points, the record in points.
        m_arrSpacing[0] = pOpts->GetInt(OPT_SPACE_QUESTIONS) / 2;
        // Integer halving rounds down: 10 half points store 5, and 5 store 2.
        m_arrSpacing[1] = pOpts->GetInt(OPT_SPACE_RESPONSES) / 2;
        m_bHideCodes = pOpts->GetInt(OPT_HIDE_CODES);
        for (size_t i = 0; i < m_arrLang.size() && i < pOpts->m_arrLang.size(); ++i)
            m_arrLang[i].fonts = pOpts->m_arrLang[i].paperFonts;
    }
    // Option margins outside 0 to MAX_MARGIN move to the nearest end, so 9 becomes 6 and -1
    // becomes 0.
    for (int& nMargin : m_arrMargins)
        nMargin = NearestMargin(nMargin);
    InitFonts();
}

void CBuildQxItems::InitFonts()
{
    // Bounded by both the language list and m_arrLang, so a size mismatch never indexes past
    // either one.
    for (int i = 0; i < m_arrLCIDs.GetSize() && static_cast<size_t>(i) < m_arrLang.size(); ++i) {
        CRichFontTable& fonts = m_arrLang[static_cast<size_t>(i)].fonts;
        if (fonts.GetSize() == 0)
            fonts = DefaultFonts(m_pDoc, m_arrLCIDs.GetAt(i));
        CompletePaperFonts(fonts);
    }
}

void CBuildQxItems::CompletePaperFonts(CRichFontTable& fonts)
{
    if (fonts.GetSize() == 0)
        return;
    while (fonts.GetSize() < PAPER_FONTS) {
        CRichFontInfo copy = *fonts.GetAt(0);
        copy.m_nFontNumber = static_cast<UINT>(fonts.GetSize());
        fonts.Add(copy);
    }
}

int CBuildQxItems::NearestMargin(int nMargin)
{
    return std::clamp(nMargin, 0, MAX_MARGIN);
}

bool CBuildQxItems::MoveData(CBlock* pBlock)
{
    const WORD v = GetStoredVersion();
    const bool bStoring = pBlock->IsStoring();
    if (!bStoring && v == 0) {
        InitData();
        return true;
    }
    if (!pBlock->MoveInt(m_nMode) || !pBlock->MoveInt(m_nWord1) || !pBlock->MoveInt(m_nOrientation)
        || !pBlock->MoveInt(m_nWord2) || !MoveInts(pBlock, m_arrMargins) || !MoveInts(pBlock, m_arrSpacing)
        || !pBlock->MoveInt(m_bHideCodes))
        return false;
    // Only margins that are read are clamped; margins being stored are written as they are.
    if (!bStoring) {
        for (int& nMargin : m_arrMargins)
            nMargin = NearestMargin(nMargin);
    }
    CBuildOldPaperFonts oldFonts;
    // Records read with a version below 2 hold the older font properties after the header fields.
    // They are parsed here and later converted into each language's table, in place of a stored
    // table.
    const bool bOldFonts = !bStoring && v < 2;
    if (bOldFonts && !oldFonts.ParseProps(pBlock))
        return false;
    if (!pBlock->MoveString(m_strWord3) || !MoveLanguages(pBlock))
        return false;
    for (int i = 0; i < m_arrLCIDs.GetSize(); ++i) {
        Lang& lang = m_arrLang[static_cast<size_t>(i)];
        if (lang.fonts.GetSize() == 0)
            lang.fonts = DefaultFonts(m_pDoc, m_arrLCIDs.GetAt(i));
    }
    MoveOptInt(pBlock, m_arrPair[0], 1);
    MoveOptInt(pBlock, m_arrPair[1], 1);
    // The texts of all languages come before any language's font table.
    if (!ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveString(lang.strText); }))
        return false;
    if (!ForEachLang(m_arrLang, [&](Lang& lang) {
            if (bOldFonts) {
                // An old record has no table per language, so each table is built from the one
                // parsed set and nothing more is read.
                oldFonts.ConvertToTable(&lang.fonts);
                return true;
            }
            return MoveFontTable(pBlock, lang.fonts);
        }))
        return false;
    // A table stored shorter than the four fonts reads as the build prints it.
    if (!bStoring) {
        for (Lang& lang : m_arrLang)
            CompletePaperFonts(lang.fonts);
    }
    return true;
}

// ---- CBuildDEItems ----

CBuildDEItems::CBuildDEItems()
{
    SetVersion(CURRENT_VERSION);
}

void CBuildDEItems::InitData()
{
    CBuildDEItems fresh;
    fresh.CarryFrom(*this);
    *this = std::move(fresh);
}

void CBuildDEItems::InitUsingDefaults(COptsItems* pOpts, UINT nMode)
{
    InitData();
    m_nMode = static_cast<int>(nMode);
    SetKind(static_cast<WORD>(AuxOfMode(nMode)));
    if (pOpts)
        m_bReplaceWithSkip = pOpts->m_nReplaceWithSkip;
    // No languages: their data-entry texts are only ever carried as stored.
}

bool CBuildDEItems::MoveData(CBlock* pBlock)
{
    const WORD v = GetStoredVersion();
    const bool bStoring = pBlock->IsStoring();
    if (!bStoring && v == 0) {
        InitData();
        return true;
    }
    if (!pBlock->MoveInt(m_nMode) || !MoveInts(pBlock, m_arrWords) || !pBlock->MoveString(m_strWord)
        || !pBlock->MoveInt(m_bAllCodes) || !pBlock->MoveInt(m_bAutoTab) || !pBlock->MoveInt(m_bPromptSave))
        return false;
    // Each later group arrives only when the stored version passes its threshold; older records
    // keep the defaults of the rest.
    if (v > 1 && !pBlock->MoveInt(m_bVerifyMessage))
        return false;
    if (v > 2 && (!MoveInts(pBlock, m_arrWords2) || !pBlock->MoveInt(m_bAllowMissing)))
        return false;
    if (v > 3) {
        if (!pBlock->MoveInt(m_bReplaceWithSkip) || !MoveInts(pBlock, m_arrKeys))
            return false;
        for (QString& str : m_arrStrings) {
            if (!pBlock->MoveString(str))
                return false;
        }
    }
    if (v > 4) {
        if (!MoveLanguages(pBlock))
            return false;
        // The data-entry texts that follow are carried as they were stored.
        if (bStoring) {
            // Kept bytes are written back verbatim, and an empty array writes nothing.
            if (!m_langTexts.isEmpty())
                pBlock->PutBytes(m_langTexts.constData(), static_cast<DWORD>(m_langTexts.size()));
        } else {
            // Reading takes every byte from the current position to the end of the data and moves
            // the position there, so nothing can follow this group. A position already past the
            // end gives an empty array, and the position stays put.
            const DWORD dwPos = pBlock->GetPosition();
            const DWORD dwEnd = pBlock->GetDataLength();
            m_langTexts = QByteArray(reinterpret_cast<const char*>(pBlock->GetBuffer()) + dwPos,
                static_cast<qsizetype>(dwEnd > dwPos ? dwEnd - dwPos : 0));
            pBlock->SetPosition(std::max(dwPos, dwEnd));
        }
    }
    return true;
}

// ---- CBuildWebItems ----

CBuildWebItems::CBuildWebItems()
{
    SetVersion(CURRENT_VERSION);
}

void CBuildWebItems::InitData()
{
    CBuildWebItems fresh;
    fresh.CarryFrom(*this);
    *this = std::move(fresh);
}

void CBuildWebItems::InitUsingDefaults(COptsItems* pOpts, UINT nMode)
{
    InitData();
    m_nMode = static_cast<int>(nMode);
    SetKind(static_cast<WORD>(AuxOfMode(nMode)));
    if (pOpts)
        m_bReplaceWithSkip = pOpts->m_nReplaceWithSkip;
    CopyLanguages(pOpts);
}

bool CBuildWebItems::MoveData(CBlock* pBlock)
{
    const WORD v = GetStoredVersion();
    if (!pBlock->IsStoring() && v == 0) {
        InitData();
        return true;
    }
    // The per-language texts follow the language list directly, so MoveLanguages must size
    // m_arrLang before they are moved.
    if (!pBlock->MoveInt(m_nMode) || !pBlock->MoveInt(m_bShowNumbers) || !pBlock->MoveInt(m_bReplaceWithSkip)
        || !pBlock->MoveString(m_strWord) || !MoveLanguages(pBlock)
        || !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveString(lang.strText); })
        || !pBlock->MoveInt(m_bTranslatedFormat))
        return false;
    // Survey names arrive with version 2. Version 3 then adds the flags, the phrases and the
    // per-language date orders.
    if (v > 1 && !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveString(lang.strSurveyName); }))
        return false;
    if (v > 2) {
        if (!pBlock->MoveInt(m_bProgressBar) || !pBlock->MoveInt(m_bAutoSubmit)
            || !MoveInts(pBlock, m_arrPhrases)
            || !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveUint(lang.nDateOrder); }))
            return false;
    }
    return true;
}

// ---- CBuildCodebookItems ----

CBuildCodebookItems::CBuildCodebookItems()
{
    SetVersion(CURRENT_VERSION);
}

void CBuildCodebookItems::InitData()
{
    CBuildCodebookItems fresh;
    fresh.CarryFrom(*this);
    *this = std::move(fresh);
}

void CBuildCodebookItems::InitUsingDefaults(COptsItems* pOpts, UINT nMode)
{
    // Only the mode, the kind and the languages come from the options; every other field keeps its
    // default.
    InitData();
    m_nMode = static_cast<int>(nMode);
    SetKind(static_cast<WORD>(AuxOfMode(nMode)));
    CopyLanguages(pOpts);
}

bool CBuildCodebookItems::MoveData(CBlock* pBlock)
{
    const WORD v = GetStoredVersion();
    if (!pBlock->IsStoring() && v == 0) {
        InitData();
        return true;
    }
    // Two per-language text groups frame the test-date fields, and both walk m_arrLang as sized by
    // MoveLanguages.
    if (!pBlock->MoveInt(m_nMode) || !MoveInts(pBlock, m_arrIncludes) || !pBlock->MoveUint(m_nWord1)
        || !pBlock->MoveString(m_strWord1) || !MoveLanguages(pBlock)
        || !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveString(lang.strText); })
        || !pBlock->MoveUint(m_nWord2) || !pBlock->MoveInt(m_nTestDateChoice)
        || !pBlock->MoveDword(m_dwTestDate) || !pBlock->MoveString(m_strItemId)
        || !pBlock->MoveString(m_strWord2)
        || !ForEachLang(m_arrLang, [&](Lang& lang) { return pBlock->MoveString(lang.strText2); }))
        return false;
    // Versions 2 and 3 append flags, and older records keep the defaults of the flags they lack.
    if (v > 1
        && (!pBlock->MoveUint(m_nWord3) || !pBlock->MoveInt(m_bItemIdInReport)
            || !pBlock->MoveInt(m_bIgnoreLeading)))
        return false;
    if (v > 2 && !pBlock->MoveInt(m_bResponseCards))
        return false;
    return true;
}
