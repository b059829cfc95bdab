// CZicGlobalItems: the settings record's fields in stored order and the conversions of its older versions.
#include "interview/engine/ZicGlobalItems.h"

#include "common/Block.h"
#include "common/TextPrep.h"

namespace {

// The modes the record's fields depend on: 3 and 4 store the colour list, and only 4 stores the
// voice fields.
constexpr int kModeInterviewer = 3;
constexpr int kModeSelf = 4;
// A record in this mode is written as version 10, so fields 63 to 68 are left out of its write.
constexpr int kModeWritesV10 = 8;

// One stored colour item: three value fields of four bytes each.
constexpr DWORD kColorItemBytes = 3 * (VALUE_LEAD_SIZE + 4);

// Field movers. A required field's failure fails the record; an optional one
// takes its default when reading, but a write that cannot store it still fails.
class Mover
{
public:
    explicit Mover(CBlock* pBlock)
        : m_pBlock(pBlock)
    {
    }
    bool Storing() const { return m_pBlock->IsStoring(); }

    bool Int(int& v) { return m_pBlock->MoveInt(v); }
    bool Uint(UINT& v) { return m_pBlock->MoveUint(v); }
    bool Dword(DWORD& v) { return m_pBlock->MoveDword(v); }
    bool Text(QString& v) { return m_pBlock->MoveString(v); }

    // Reading tolerates a missing field by taking the default; storing still fails, so a write
    // never drops a field silently.
    bool OptInt(int& v, int iDefault)
    {
        if (Int(v))
            return true;
        v = iDefault;
        return !Storing();
    }
    bool OptDword(DWORD& v, DWORD dwDefault)
    {
        if (Dword(v))
            return true;
        v = dwDefault;
        return !Storing();
    }
    bool OptText(QString& v, const QString& strDefault)
    {
        if (Text(v))
            return true;
        v = strDefault;
        return !Storing();
    }

private:
    CBlock* m_pBlock;
};

} // namespace

CZicGlobalItems::CZicGlobalItems()
{
    SetVersion(kVersion);
}

WORD CZicGlobalItems::GetWriteVersion() const
{
    // For example, mode 8 gives version 10 and mode 3 gives 12.
    return m_Interview.iMode == kModeWritesV10 ? kVersionMode8 : kVersion;
}

bool CZicGlobalItems::PackData(CBlock* pBlock)
{
    // Forces the write direction so MoveData takes its storing branch.
    pBlock->SetStoring(true);
    const WORD wVersion = GetWriteVersion();
    // Sets the stored version before the fields are moved, because MoveData picks the fields from
    // GetStoredVersion.
    m_wStoredVersion = wVersion;
    // The lead word is written only when the block is empty; for example, kind K at mode 8 gives K
    // << 16 | 10.
    if (pBlock->GetPosition() == 0) {
        m_dwLead = (static_cast<DWORD>(m_wKind) << 16) | wVersion;
        pBlock->PutDword(m_dwLead);
    }
    return MoveData(pBlock);
}

bool CZicGlobalItems::MoveData(CBlock* pBlock)
{
    const WORD wVersion = GetStoredVersion();
    if (pBlock->IsStoring())
        return MoveFields(pBlock, wVersion);

    // Read into a fresh record: fields the version lacks keep their constructed
    // values, and a record that fails half way leaves this one untouched.
    CZicGlobalItems fresh;
    // Remembers where the record began so a failed read puts the block back there.
    const DWORD dwStart = pBlock->GetPosition();
    if (!fresh.MoveFields(pBlock, wVersion)) {
        pBlock->SetPosition(dwStart);
        return false;
    }
    // Old plain texts become RTF on the fresh copy, before its fields are taken over.
    fresh.ConvertOldTexts(wVersion);
    TakeFields(fresh);
    return true;
}

// One pass serves both directions; wVersion decides which later fields exist, and the first
// required field that fails stops the move.
bool CZicGlobalItems::MoveFields(CBlock* pBlock, WORD wVersion)
{
    Mover m(pBlock);
    tagINTERVIEW& t = m_Interview;

    // 1-10
    if (!m.Int(t.iMode) || !m.Int(t.iPlatform) || !m.Uint(t.nPause) || !m.Text(t.strExitPassword)
        || !m.Uint(t.nQuestionSpace) || !m.Uint(t.nButtonShape) || !m.Uint(t.nQuestionFontSize)
        || !m.Uint(t.nResponseFontSize) || !m.Uint(t.nFocusDisplacement) || !m.Int(t.bKeyboardInput))
        return false;
    // 11-16
    if (!m.OptText(t.strKeySeparator, QStringLiteral(") ")) || !m.Text(t.strReserved)
        || !m.Uint(t.nDontKnowKey) || !m.Uint(t.nRefuseKey) || !m.Uint(t.nNotApplicableKey)
        || !m.Int(t.bSpeechFallback))
        return false;
    // 17-18: a pair that is there or not.
    if (!m.Int(t.bNoResumeCompleted) || !m.Int(t.bRestrictRefuse)) {
        // A failed write of the pair fails the record; a failed read zeroes both, even if the
        // first value was read.
        if (m.Storing())
            return false;
        t.bNoResumeCompleted = 0;
        t.bRestrictRefuse = 0;
    }
    // 19-21
    if (!m.OptInt(t.bHideDisallowed, 0) || !m.OptInt(t.bReadChoices, 0)
        || !m.OptInt(t.bReplaceWithSkipCode, 0))
        return false;
    // 22-38
    QString* const texts[] = { &t.strDontKnow, &t.strRefuse, &t.strNotApplicable, &t.strPrevious, &t.strNext,
        &t.strRepeat, &t.strClear, &t.strBack, &t.strAlt, &t.strResponseRequired, &t.strTooBig,
        &t.strTooSmall, &t.strTryAgain, &t.strUseAnyway, &t.strKeyboardLetters, &t.strKeyboardSigns,
        &t.strAudioFolder };
    // The 17 texts are required and move in the array's order, which is their stored order 22 to
    // 38.
    for (QString* pText : texts) {
        if (!m.Text(*pText))
            return false;
    }
    // 39-41: the report group; without all of it there are no summary reports.
    if (!m.Int(t.bSummaryReports) || !m.Int(t.bPromptViewReport) || !m.Text(t.strReportPrefix)) {
        if (m.Storing())
            return false;
        // Only the summary switch is reset; the other two keep whatever was read or constructed.
        t.bSummaryReports = 0;
    }
    // 42
    if (!m.OptInt(t.bNoComments, 0))
        return false;
    // 43-45: the comment group.
    if (!m.Int(t.bIncludeComments) || !m.Int(t.bProbeFirstVisit) || !m.Text(t.strProbe)) {
        if (m.Storing())
            return false;
        t.bIncludeComments = 0;
        t.bProbeFirstVisit = 0;
    }
    // The order matters in a write: version 5 fields are written before the font table of version
    // 6.
    if (wVersion >= 5) {
        // 46-49
        if (!m.Text(t.strImageFolder) || !m.Text(t.strViewPicture) || !m.Text(t.strDocFolder)
            || !m.OptDword(t.dwLanguageWord, 0))
            return false;
    }
    if (wVersion >= 6) {
        // 50-54
        const bool bFonts = m.Storing() ? m_FontTable.PackProps(pBlock) : m_FontTable.ParseProps(pBlock);
        if (!bFonts || !m.Int(t.bLanguageFormats) || !m.Int(t.bLoadKeyboard) || !m.Int(t.bInsertLetterCodes)
            || !m.Int(t.bSaveNoPrompt))
            return false;
    } else if (!m.Storing()) {
        // Letter codes came with keyboard input before they had a switch of their own.
        t.bInsertLetterCodes = t.bKeyboardInput;
    }
    // 55-56
    if (wVersion >= 7 && t.iMode == kModeSelf) {
        // The mode was moved as field 1, so by now it decides on both sides whether the voice
        // fields are in the record.
        if (!m.Text(m_strVoiceVendor) || !m.Text(m_strVoiceName))
            return false;
    }
    // 57-58
    if (!MoveColors(pBlock, wVersion))
        return false;
    // Fields 59 to 61 come in one group; any one missing fails the record.
    if (wVersion >= 9) {
        // 59-61
        if (!m.Int(m_bUniqueDataFile) || !m.Text(t.strDateInvalid) || !m.Text(t.strRankMinimum))
            return false;
    } else if (!m.Storing()) {
        // Before the date check had its own message it showed the too-big one.
        t.strDateInvalid = t.strTooBig;
    }
    // 62
    if (wVersion >= 10 && !m.Int(m_bAutoWhenSkipped))
        return false;
    // Progress fields and the last two texts are written only at version 12, never at version 10
    // for mode 8.
    if (wVersion >= 12) {
        // 63-68
        if (!m.Int(m_bProgressBar) || !m.Uint(m_nProgressValue) || !m.Int(m_iProgressPlacement)
            || !m.Int(m_iTextInputMethod) || !m.Text(t.strOpenKeyboard) || !m.Text(t.strRangeMessage))
            return false;
    }
    // Reaching here means every field the version and mode call for was moved.
    return true;
}

// Colours are stored only from version 8 and only in modes 3 and 4; an older read gets the default
// list.
bool CZicGlobalItems::MoveColors(CBlock* pBlock, WORD wVersion)
{
    if (wVersion < 8) {
        if (!pBlock->IsStoring()) {
            m_Colors.clear();
            // Each default colour is built from its index, 0 to 10.
            for (DWORD i = 0; i < kDefaultColorCount; ++i)
                m_Colors.emplace_back(i);
        }
        return true;
    }
    // Other modes neither store nor read a list, so a read keeps the constructed list.
    if (m_Interview.iMode != kModeInterviewer && m_Interview.iMode != kModeSelf)
        return true;
    if (pBlock->IsStoring()) {
        pBlock->PutUint(static_cast<UINT>(m_Colors.size()));
        for (const CColorRefItem& item : m_Colors)
            item.PackProps(pBlock);
        return true;
    }
    UINT nCount = 0;
    if (!pBlock->GetUint(nCount))
        return false;
    // A count the remaining bytes cannot hold is damage, not a reason to allocate.
    const DWORD dwLeft = pBlock->GetDataLength() > pBlock->GetPosition()
        ? pBlock->GetDataLength() - pBlock->GetPosition()
        : 0;
    // For example, if an item takes 24 bytes and 100 are left, 4 items fit, so a count of 5 fails.
    if (nCount > dwLeft / kColorItemBytes)
        return false;
    // Parses into a local list, so the record's colours change only when every item parses.
    std::vector<CColorRefItem> colors(nCount);
    for (CColorRefItem& item : colors) {
        if (!item.ParseProps(pBlock))
            return false;
    }
    m_Colors = std::move(colors);
    return true;
}

void CZicGlobalItems::ConvertOldTexts(WORD wVersion)
{
    // From version 11 on these texts are stored as RTF already.
    if (wVersion >= 11)
        return;
    tagINTERVIEW& t = m_Interview;
    // The date and rank texts are converted too; before version 9 the date text is the copied
    // too-big text.
    for (QString* pText :
        { &t.strResponseRequired, &t.strTooBig, &t.strTooSmall, &t.strDateInvalid, &t.strRankMinimum })
        *pText = PlainToRich(*pText);
}

// Takes every field MoveFields can fill; the lead word and version in the base record are left as
// they are.
void CZicGlobalItems::TakeFields(CZicGlobalItems& other)
{
    m_Interview = std::move(other.m_Interview);
    m_FontTable = std::move(other.m_FontTable);
    m_strVoiceVendor = std::move(other.m_strVoiceVendor);
    m_strVoiceName = std::move(other.m_strVoiceName);
    m_Colors = std::move(other.m_Colors);
    m_bUniqueDataFile = other.m_bUniqueDataFile;
    m_bAutoWhenSkipped = other.m_bAutoWhenSkipped;
    m_bProgressBar = other.m_bProgressBar;
    m_nProgressValue = other.m_nProgressValue;
    m_iProgressPlacement = other.m_iProgressPlacement;
    m_iTextInputMethod = other.m_iTextInputMethod;
}
