// CZaiInt: opening an interview, the screen settings, and the loop over the control file's items.
#include "interview/engine/ZaiInt.h"

#include "common/VekEval.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/DecodeKeyPair.h"
#include "interview/engine/ZicAutoItems.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicReportItems.h"
#include "interview/engine/ZicSkipItems.h"
#include "platform/Profile.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

constexpr char kFallbackFont[] = "MS Sans Serif";
constexpr char kWindowPosFormat[] = "%d,%d";

// Screens whose modal loop has run on this thread. The loop compares counts to
// know whether anything was shown between two passes over the same jump.
thread_local std::uint64_t t_nModalLoops = 0;

int RunScreen(IZaiScreen* pScreen)
{
    ++t_nModalLoops;
    return pScreen->RunModalLoop();
}

template <class T> std::unique_ptr<T> ReadAs(CZicDoc& doc, int nIndex, UINT nKind)
{
    if (nIndex < 0 || doc.GetDataType(static_cast<UINT>(nIndex)) != nKind)
        return nullptr;
    std::unique_ptr<CBlockItems> p = doc.ReadItem(static_cast<UINT>(nIndex), false);
    return std::unique_ptr<T>(static_cast<T*>(p.release()));
}

FormatItemFields FieldsOf(const CZicFormatItems& item)
{
    FormatItemFields f;
    f.nLayout = item.m_nFormats[0];
    f.nSizes = item.m_nFormats[1];
    f.nColors = item.m_nFormats[2];
    f.nQuestionArea = item.m_nLayouts[0];
    f.nButtonWidth = item.m_nLayouts[1];
    f.dwFlags = item.m_dwFlags;
    f.colors = item.m_Colors;
    f.nLast = item.m_nLast;
    return f;
}

// A fingerprint of every value in the record: two passes over the same
// backward jump with equal fingerprints and no screen between them would
// repeat for ever.
std::size_t ValuesFingerprint(CVekIntData& data)
{
    std::size_t h = 0;
    for (UINT i = 0; i < data.GetSize(); ++i) {
        const CVekValue* p = static_cast<const CVekValue*>(data.GetLoaded(i));
        if (!p)
            continue;
        h = qHashMulti(
            h, i, p->m_wFlags, p->m_lData, p->m_range.lMin, p->m_range.lMax, p->m_range.lDiv, p->m_strDisp);
    }
    return h;
}

// Writes the answer of a question and, ahead of it, every value still waiting in
// the record: skip values of jumps, automatic values and whatever else was set
// without a screen. The crash tail that follows then covers every value set so
// far, and the answer's block stays the last one: its recorded next item is where
// a resume begins.
bool PutValuesWithAnswer(CVekIntData& data, UINT nAnswer)
{
    // The answer's parts go with it.
    std::vector<UINT> answer { nAnswer };
    if (const CVekVar* pVar = data.GetDict() ? data.GetDict()->GetVarInfo(nAnswer) : nullptr)
        answer.insert(answer.end(), pVar->m_Parts.begin(), pVar->m_Parts.end());
    for (UINT i = 0; i < data.GetSize(); ++i) {
        if (data.GetOffset(i) != 0 || !data.GetLoaded(i)
            || std::find(answer.begin(), answer.end(), i) != answer.end())
            continue;
        if (!data.PutValues(i))
            return false;
    }
    return data.PutValues(nAnswer);
}

} // namespace

CZaiInt::CZaiInt(IZaiHost* pHost, ZaiClock clock)
    : m_pHost(pHost)
    , m_Clock(std::move(clock))
{
    const QString strPos = platform::Profile::GetString(QString::fromLatin1(ZAI_SETTINGS_SECTION),
        QString::fromLatin1(ZAI_SETTINGS_WINDOW_POS), QStringLiteral("-1,-1"));
    const QStringList parts = strPos.split(QLatin1Char(','));
    bool okX = false;
    bool okY = false;
    if (parts.size() == 2) {
        const int x = parts[0].trimmed().toInt(&okX);
        const int y = parts[1].trimmed().toInt(&okY);
        if (okX && okY) {
            m_nProbeX = x;
            m_nProbeY = y;
        }
    }
}

CZaiInt::~CZaiInt()
{
    if (!m_bInitialized)
        return;
    if (m_bWaitCursor && m_pHost)
        m_pHost->EndWaitCursor();
    if (m_pArnDoc) {
        m_pArnDoc->CloseFile();
        m_pArnDoc.reset();
    }
    m_IntData.SetFile(nullptr);
    if (m_NotesLog.isOpen())
        m_NotesLog.close();
    m_bNotesLogOpen = false;
    m_pCurData.reset();
    m_pCurInfo.reset();
    m_pCurValue = nullptr;
    m_pInfoValue = nullptr;
    m_pFormat.reset();
    m_FormatStack.RemoveAll();
    m_pScreen.reset();
    m_BitmapSets.clear();
    m_Texture.clear();
    platform::Profile::WriteString(QString::fromLatin1(ZAI_SETTINGS_SECTION),
        QString::fromLatin1(ZAI_SETTINGS_WINDOW_POS),
        platform::FormatMessage(QString::fromLatin1(kWindowPosFormat), { m_nProbeX, m_nProbeY }));
    GetDict().SetValues(nullptr);
    DeleteContents();
}

// ---- starting ----

bool CZaiInt::OpenInterview(
    const QString& strControl, const QString& strExt, const QString& strData, bool bResume)
{
    m_strControlBase = strControl;
    m_strControlExt = strExt;
    m_strDataBase = strData;
    const QString strPath = strControl + strExt;
    if (!OnOpenDocument(strPath, true)) {
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(MSG_CANNOT_READ_CONTROL), { strPath }),
            platform::Icon::Stop);
        return false;
    }
    m_bInitialized = true;
    // The expression language's database functions read only beside the control file.
    VekEvalHooks::Instance().databaseFolder = QFileInfo(strPath).absolutePath();

    if (!LoadScreenSettings())
        return false;
    // The data file takes its version from this dictionary: one that does not
    // read whole would leave a data file begun that its version cannot be
    // written into. (A damaged item is met when the interview reaches it.)
    if (!GetDict().ReadsWhole()) {
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(MSG_CANNOT_READ_CONTROL), { strPath }),
            platform::Icon::Stop);
        return false;
    }
    m_nItemCount = static_cast<UINT>(std::max(0, GetRowDirectory().GetSize()));
    m_nStatus = ZAI_STATUS_OPEN;

    m_pArnDoc = std::make_unique<CArnDoc>();
    m_pArnDoc->SetMode(m_Global.m_Interview.iMode);
    if (m_pHost)
        m_pArnDoc->SetDialogs(m_pHost->GetArnDocDialogs());
    if (!m_pArnDoc->OpenDataFile(strData, m_Global.m_bUniqueDataFile != 0 && !bResume)) {
        m_pArnDoc.reset();
        return false;
    }

    OpenNotesLog(strData);

    if (GetDict().IsEncUsingRandom()) {
        if (!IsAESAvailable())
            return false;
        if (GetKeyCount() == 0) {
            platform::prompt().Show(QString::fromLatin1(MSG_NO_PUBLIC_KEY), platform::Icon::Stop);
            return false;
        }
        if (bResume && !ResumeFromEncrypted(*this))
            return false;
        if (!m_pArnDoc)
            return false;
    }

    const bool bOk
        = m_pArnDoc->PrepareInterview(strControl, bResume, m_bNoResumeCompleted, &GetDict(), &m_IntData);
    if (bOk && bResume) {
        StartAfterTheAnswers();
        const int nGender = zai::GenderVariable(GetDict());
        if (nGender >= 0)
            UpdateGender(static_cast<UINT>(nGender));
    }
    return bOk;
}

bool CZaiInt::LoadScreenSettings()
{
    if (!ReadGlobalItems(&m_Global, false)) {
        platform::prompt().Show(
            platform::FormatMessage(QString::fromLatin1(MSG_FATAL_ERROR), { UINT(ZAI_FATAL_GLOBAL) }),
            platform::Icon::Stop);
        return false;
    }
    if (!LoadBitmapSets())
        return false;
    LoadFonts();
    m_Texture.clear();
    if (HasPatternBlock())
        GetPatternBytes(GetAuxCount() - 1, m_Texture);
    m_bReplaceWithSkipCode = m_Global.m_Interview.bReplaceWithSkipCode != 0;
    m_bNoResumeCompleted = m_Global.m_Interview.bNoResumeCompleted != 0;
    m_bProbeFirstVisit = m_Global.m_Interview.bProbeFirstVisit != 0;
    return true;
}

bool CZaiInt::LoadBitmapSets()
{
    m_BitmapSets.clear();
    const UINT nAux = GetAuxCount();
    // Entry 0 is the settings record; a trailing pattern is no bitmap set.
    const UINT nEnd = HasPatternBlock() ? nAux - 1 : nAux;
    for (UINT i = 1; i < nEnd; ++i) {
        std::array<QByteArray, 4> set;
        if (!GetBitmapSet(i, set)) {
            m_BitmapSets.clear();
            return false;
        }
        m_BitmapSets.push_back(std::move(set));
    }
    return true;
}

void CZaiInt::LoadFonts()
{
    // Font n of the interview is this entry of the control file's table.
    static constexpr std::array<int, 4> kEntry { 0, 2, 1, 3 };
    const CRichFontTable& table = m_Global.m_FontTable;
    for (int n = 0; n < 4; ++n) {
        const CRichFontInfo* pEntry = table.GetSize() > kEntry[n] ? table.GetAt(kEntry[n]) : nullptr;
        if (pEntry) {
            m_Fonts[n] = *pEntry;
            continue;
        }
        CRichFontInfo font;
        font.SetName(QString::fromLatin1(kFallbackFont));
        const UINT nSize
            = n < 2 ? m_Global.m_Interview.nQuestionFontSize : m_Global.m_Interview.nResponseFontSize;
        font.m_lSize = static_cast<LONG>(2 * nSize);
        m_Fonts[n] = font;
    }
}

bool CZaiInt::CreateScreen()
{
    if (!m_pHost)
        return false;
    m_pScreen = m_pHost->MakeScreen(m_Global.m_Interview.iMode);
    if (!m_pScreen)
        return false;
    ZaiScreenSetup setup;
    setup.settings = m_Global.m_Interview;
    for (int n = 0; n < 3; ++n)
        setup.fonts[static_cast<std::size_t>(n)] = m_Fonts[static_cast<std::size_t>(n)];
    if (m_Global.m_Interview.iMode == 4) {
        // Only self-interviews speak.
        setup.strVoiceVendor = m_Global.m_strVoiceVendor;
        setup.strVoiceName = m_Global.m_strVoiceName;
    }
    setup.colors = m_Global.m_Colors;
    setup.texture = m_Texture;
    setup.bitmapSets = m_BitmapSets;
    if (m_Global.m_bProgressBar) {
        setup.bProgressBar = true;
        setup.nProgressValue = m_Global.m_nProgressValue;
        setup.iProgressPlacement = m_Global.m_iProgressPlacement;
    }
    setup.iTextInputMethod = m_Global.m_iTextInputMethod;
    if (!m_pScreen->Create(setup, &m_IntData))
        return false;
    m_nItemCount = static_cast<UINT>(std::max(0, GetRowDirectory().GetSize()));
    m_pScreen->SetItemCount(m_nItemCount);
    m_nCurrent = 0;
    FindFirstQuestion();
    return PrepareResumePosition();
}

void CZaiInt::StartAfterTheAnswers()
{
    // A saved interview keeps the furthest question answered as its last
    // element; it goes on where the answers stopped. The recorded next items
    // retrace the path the answers took (skips included) to the first item
    // not yet answered. A questionnaire answered to its end shows its last
    // question again rather than finishing at once.
    if (!m_pArnDoc)
        return;
    const UINT nCount = static_cast<UINT>(std::max(0, GetRowDirectory().GetSize()));
    UINT nStart = m_pArnDoc->GetStartItem();
    while (nStart < nCount && GetDataType(nStart) == ZIC_KIND_QUESTION) {
        auto pItem = ReadAs<CZicDataItems>(*this, static_cast<int>(nStart), ZIC_KIND_QUESTION);
        if (!pItem || pItem->m_nVarIndex < 0)
            break;
        const CVekValue* pValue = m_IntData.GetVarData(static_cast<UINT>(pItem->m_nVarIndex));
        if (!pValue || !pValue->IsValueSet() || pValue->IsSkipped() || pValue->IsMissing())
            break;
        // Only forward, so a damaged link cannot hold the start in a circle.
        if (pValue->m_nNext <= static_cast<int>(nStart) || static_cast<UINT>(pValue->m_nNext) >= nCount)
            break;
        nStart = static_cast<UINT>(pValue->m_nNext);
    }
    m_pArnDoc->SetStartItem(nStart);
}

void CZaiInt::FindFirstQuestion()
{
    m_nFurthest = static_cast<int>(m_nItemCount);
    const UINT nStart = m_pArnDoc ? m_pArnDoc->GetStartItem() : 0;
    for (UINT i = nStart; i < m_nItemCount; ++i) {
        if (GetDataType(i) == ZIC_KIND_QUESTION) {
            m_nFurthest = static_cast<int>(i);
            return;
        }
    }
}

bool CZaiInt::PrepareResumePosition()
{
    m_pFormat = std::make_unique<CZaiFormatInfo>(
        m_Global.m_Interview.nQuestionSpace, m_Global.m_Interview.nButtonShape, m_Global.m_Colors);
    m_pFormat->m_nTexture = m_Texture.isEmpty() ? 0 : 1;
    m_FormatStack.RemoveAll();
    const UINT nStart = std::min(m_pArnDoc ? m_pArnDoc->GetStartItem() : 0u, m_nItemCount);
    if (nStart == 0)
        return true;

    int nShown = -1; // the item the replay last passed as shown
    int nLastFormat = -1;
    for (UINT i = 0; i < nStart; ++i) {
        const UINT nKind = GetDataType(i);
        if (nKind == ZIC_KIND_QUESTION) {
            auto pItem = ReadAs<CZicDataItems>(*this, static_cast<int>(i), ZIC_KIND_QUESTION);
            if (!pItem) {
                FatalError(ZAI_FATAL_QUESTION);
                return false;
            }
            const CVekValue* pValue = pItem->m_nVarIndex >= 0
                ? m_IntData.GetVarData(static_cast<UINT>(pItem->m_nVarIndex))
                : nullptr;
            if (!pValue || !pValue->IsValueSet() || pValue->IsSkipped() || pValue->IsMissing())
                continue;
            nShown = static_cast<int>(i);
            if (pValue->m_nPrev < nLastFormat) {
                // This answer was reached from before the last format: the path
                // went back past it, so the formats saved after that point are gone.
                std::unique_ptr<CZaiFormatInfo> pPopped;
                while (const CZaiFormatInfo* pHead = m_FormatStack.GetHead()) {
                    if (pHead->m_nPosition <= pValue->m_nPrev)
                        break;
                    pPopped = m_FormatStack.RemoveHead();
                }
                if (pPopped)
                    *m_pFormat = *pPopped;
                nLastFormat = -1;
            }
        } else if (nKind == ZIC_KIND_FORMAT) {
            auto pItem = ReadAs<CZicFormatItems>(*this, static_cast<int>(i), ZIC_KIND_FORMAT);
            if (!pItem) {
                FatalError(ZAI_FATAL_FORMAT);
                return false;
            }
            if (pItem->m_dwFlags & (ZIC_FORMAT_IGNORED | 0x800))
                continue;
            CZaiFormatInfo saved = *m_pFormat;
            saved.m_nPosition = nShown;
            saved.m_nChangesSizes = pItem->m_nFormats[1];
            saved.m_nChangesColors = pItem->m_nFormats[2];
            m_FormatStack.AddHead(saved);
            m_pFormat->m_nPendingPosition = -1;
            m_pFormat->ApplyFormatItem(FieldsOf(*pItem));
            nShown = static_cast<int>(i);
            nLastFormat = nShown;
        }
    }
    // Back from the first screen after the resume, and a loop-back edit met before
    // any screen, go to the last item the replay passed as shown (an answered
    // question, or a format after it whose way back leads to that question).
    m_nPrevious = nShown;
    for (int k = m_FormatStack.GetCount() - 1; k >= 0; --k)
        ApplyFormatToScreen(*m_FormatStack.GetAt(k), true, true);
    ApplyFormatToScreen(*m_pFormat, true, true);
    return true;
}

// ---- the loop ----

void CZaiInt::ProcessItems()
{
    if (!m_pScreen || m_nEndCode != 0)
        return;
    m_nCurrent = static_cast<int>(std::min(m_pArnDoc ? m_pArnDoc->GetStartItem() : 0u, m_nItemCount));

    // Backward jumps taken since the last screen, by the jumping item, with the
    // values they were taken with. Meeting one again unchanged is a loop that
    // would never end (a control file whose jump leads back over items that
    // show nothing).
    std::unordered_map<int, std::size_t> backJumps;
    std::uint64_t nLoopsSeen = t_nModalLoops;

    while (m_nCurrent < static_cast<int>(m_nItemCount)) {
        if (m_nCurrent < 0)
            m_nCurrent = 0;
        const int nIndex = m_nCurrent;
        // Once an item past the first is reached the interview is running, whatever
        // the item is: an edit check or a jump that leads back to the first question
        // leaves its answer in the file, and the frame discards an interview that is
        // only open when it ends.
        if (nIndex != 0)
            m_nStatus = ZAI_STATUS_RUNNING;
        const UINT nKind = GetDataType(static_cast<UINT>(nIndex));
        bool bGoOn = true;
        switch (nKind) {
        case ZIC_KIND_QUESTION:
            bGoOn = DoQuestion();
            break;
        case ZIC_KIND_INFO:
            bGoOn = DoInfo();
            break;
        case ZIC_KIND_SKIP:
            bGoOn = DoSkip();
            break;
        case ZIC_KIND_EDIT:
            bGoOn = DoEdit();
            break;
        case ZIC_KIND_FORMAT:
            bGoOn = DoFormat();
            break;
        case ZIC_KIND_AUTO:
            bGoOn = DoAuto();
            break;
        case ZIC_KIND_REPORT:
            bGoOn = DoReport();
            break;
        default:
            FatalError(ZAI_FATAL_KIND);
            return;
        }
        if (!bGoOn || m_nEndCode != 0)
            return;
        m_nCurrent = std::clamp(m_nCurrent, 0, static_cast<int>(m_nItemCount));

        if (nLoopsSeen != t_nModalLoops) {
            nLoopsSeen = t_nModalLoops;
            backJumps.clear();
        } else if (m_nCurrent <= nIndex && (nKind == ZIC_KIND_SKIP || nKind == ZIC_KIND_EDIT)) {
            const std::size_t fingerprint = ValuesFingerprint(m_IntData);
            auto [it, bNew] = backJumps.try_emplace(nIndex, fingerprint);
            if (!bNew && it->second == fingerprint) {
                FatalError(nKind == ZIC_KIND_SKIP ? ZAI_FATAL_SKIP : ZAI_FATAL_EDIT);
                return;
            }
            it->second = fingerprint;
        }
    }
    m_nStatus = ZAI_STATUS_FINISHED;
    m_nEndCode = ZAI_END_COMPLETED;
}

bool CZaiInt::PassedOverByGender(DWORD dwFlags) const
{
    return ((dwFlags & ZIC_FLAG_NOT_WOMEN) && m_nGender == ZAI_GENDER_WOMAN)
        || ((dwFlags & ZIC_FLAG_NOT_MEN) && m_nGender == ZAI_GENDER_MAN);
}

void CZaiInt::UpdateGender(UINT nVar)
{
    const int nGenderVar = zai::GenderVariable(GetDict());
    if (nGenderVar < 0 || static_cast<UINT>(nGenderVar) != nVar)
        return;
    const CVekVar* pVar = GetVarInfo(nVar);
    if (!pVar)
        return;
    const int nCode = pVar->GetCodeIndex();
    const int nMale = pVar->m_indexMale;
    if (nCode < 0 || nMale < 0)
        return;
    if (nCode == nMale)
        m_nGender = ZAI_GENDER_MAN;
    else if (nCode == 1 - nMale)
        m_nGender = ZAI_GENDER_WOMAN;
}

void CZaiInt::WaitForPause()
{
    if (m_nPauseUntil != 0 && m_Clock.waitUntil)
        m_Clock.waitUntil(m_nPauseUntil);
    if (m_bWaitCursor) {
        m_bWaitCursor = false;
        if (m_pHost)
            m_pHost->EndWaitCursor();
    }
}

bool CZaiInt::DoQuestion()
{
    m_pCurData = ReadAs<CZicDataItems>(*this, m_nCurrent, ZIC_KIND_QUESTION);
    const int nVar = m_pCurData ? m_pCurData->m_nVarIndex : -1;
    if (!m_pCurData) {
        FatalError(ZAI_FATAL_QUESTION);
        return false;
    }
    if (PassedOverByGender(m_pCurData->m_dwFlags)) {
        m_pCurData.reset();
        ++m_nCurrent;
        return true;
    }
    if (SpeaksItems())
        m_pCurData->m_strSpokenText = SpokenFills(m_pCurData->m_strQuestion);
    m_pCurData->m_strQuestion = ShownFills(m_pCurData->m_strQuestion);

    m_pCurValue = nVar >= 0 ? m_IntData.GetVarData(static_cast<UINT>(nVar)) : nullptr;
    if (!m_pCurValue && nVar >= 0 && static_cast<UINT>(nVar) < m_IntData.GetSize())
        m_pCurValue = m_IntData.NewVarData(static_cast<UINT>(nVar));
    if (!m_pCurValue) {
        // A question whose variable is not in the dictionary cannot be asked.
        m_pCurData.reset();
        FatalError(ZAI_FATAL_QUESTION);
        return false;
    }
    if (m_nPrevious >= 0 && m_nPrevious < m_nCurrent)
        m_pCurValue->m_nPrev = m_nPrevious;
    m_nPrevious = m_nCurrent;

    if (m_pCurValue->m_nPrev >= 0 && m_pFormat
        && (m_pFormat->m_nPendingPosition == -1 || m_pFormat->m_nPendingPosition == m_nCurrent))
        m_pFormat->m_nPendingPosition = m_nCurrent;
    if (BackAllowed(m_nCurrent))
        m_pCurData->m_dwFlags |= ZAI_FLAG_BACK;
    const bool bAnswered = m_pCurValue->IsValueSet() && !m_pCurValue->IsSkipped();
    if (bAnswered)
        m_pCurData->m_dwFlags |= ZAI_FLAG_ANSWERED;

    WaitForPause();
    m_pScreen->ShowQuestion(m_pCurData.get(), m_pCurValue, static_cast<UINT>(m_nCurrent));
    if (m_bProbeFirstVisit && !m_pCurData->m_strProbe.isEmpty() && !bAnswered
        && !(m_pHost && m_pHost->IsAutoProbeDisabled())) {
        // What was typed before the screen came is not for the probe box either.
        m_pScreen->FlushInput();
        ShowProbe();
    }
    m_pScreen->FlushInput();
    const std::uint64_t shownAt = m_Clock.tick();
    const int r = RunScreen(m_pScreen.get());
    const std::uint64_t closedAt = m_Clock.tick();

    ++m_pCurValue->m_nHits;
    m_pCurValue->m_dwElapsed += static_cast<DWORD>(closedAt - shownAt);

    if (r < 0 || m_Global.m_Interview.nPause == 0)
        m_nPauseUntil = 0;
    else
        m_nPauseUntil = closedAt + m_Global.m_Interview.nPause;

    if (m_pHost) {
        m_pHost->BeginWaitCursor();
        m_bWaitCursor = true;
    }

    const int nFrom = m_nCurrent;
    if (r == ZAI_NEXT) {
        ++m_nCurrent;
    } else if (!Navigate(r, m_bReplaceWithSkipCode, 0)) {
        // The interview ends here; whatever the frame does with it, the answer
        // and the visit stay in the record as values waiting to be written.
        if (m_pArnDoc)
            m_IntData.ReplaceAt(static_cast<UINT>(nVar), m_pCurValue, false);
        m_pCurData.reset();
        m_pCurValue = nullptr;
        return false;
    }
    if (m_nCurrent > nFrom)
        m_pCurValue->m_nNext = m_nCurrent;

    const UINT nVarIndex = static_cast<UINT>(nVar);
    m_IntData.ReplaceAt(nVarIndex, m_pCurValue, false);
    if (!PutValuesWithAnswer(m_IntData, nVarIndex) || !m_pArnDoc || !m_pArnDoc->SaveInterview()) {
        m_pCurData.reset();
        m_pCurValue = nullptr;
        AbortInterview();
        return false;
    }

    UpdateGender(nVarIndex);
    m_nFurthest = std::max(m_nFurthest, nFrom);
    m_pCurData.reset();
    m_pCurValue = nullptr;
    return true;
}

bool CZaiInt::DoInfo()
{
    m_pCurInfo = ReadAs<CZicInfoItems>(*this, m_nCurrent, ZIC_KIND_INFO);
    if (!m_pCurInfo) {
        FatalError(ZAI_FATAL_INFO);
        return false;
    }
    if (PassedOverByGender(m_pCurInfo->m_dwFlags)) {
        m_pCurInfo.reset();
        ++m_nCurrent;
        return true;
    }
    if (SpeaksItems())
        m_pCurInfo->m_strSpokenText = SpokenFills(m_pCurInfo->m_strText);
    m_pCurInfo->m_strText = ShownFills(m_pCurInfo->m_strText);
    const int nVar = m_pCurInfo->m_nVarIndex;
    m_pInfoValue = nVar >= 0 ? m_IntData.GetVarData(static_cast<UINT>(nVar)) : nullptr;

    if (BackAllowed(m_nCurrent))
        m_pCurInfo->m_dwFlags |= ZAI_FLAG_BACK;
    m_pCurInfo->m_dwFlags |= ZAI_FLAG_ANSWERED;

    WaitForPause();
    m_pScreen->ShowInfo(m_pCurInfo.get(), m_pInfoValue, static_cast<UINT>(m_nCurrent));
    m_pScreen->FlushInput();
    const int r = RunScreen(m_pScreen.get());
    if (r == ZAI_RECORDED_NEXT && m_Global.m_Interview.nPause != 0)
        m_nPauseUntil = m_Clock.tick() + m_Global.m_Interview.nPause;
    else
        m_nPauseUntil = 0;

    bool bGoOn = true;
    if (r == ZAI_BACK && m_nPrevious >= 0) {
        m_nCurrent = static_cast<int>(BackToItem(static_cast<UINT>(m_nPrevious)));
    } else if (r == ZAI_RECORDED_NEXT) {
        ++m_nCurrent;
    } else if (r == ZAI_NEXT) {
        m_nCurrent += 2;
    } else {
        bGoOn = Navigate(r, m_bReplaceWithSkipCode, 0);
        // A declined end or stop keeps the screen; Back without a previous item
        // has already taken its one step.
        const bool bDeclined = r == ZAI_NEW_INTERVIEW || r == ZAI_QUIT || r == ZAI_STOP;
        if (bGoOn && !bDeclined && r != ZAI_BACK)
            ++m_nCurrent;
    }
    m_nCurrent = std::clamp(m_nCurrent, 0, static_cast<int>(m_nItemCount));
    m_pCurInfo.reset();
    m_pInfoValue = nullptr;
    return bGoOn;
}

bool CZaiInt::BackAllowed(int nIndex)
{
    // Only a question is "the next data element" a format item can lock;
    // an information screen passes the lock on to the question after it.
    bool bLockable = nIndex >= 0 && nIndex < static_cast<int>(m_nItemCount)
        && GetDataType(static_cast<UINT>(nIndex)) == ZIC_KIND_QUESTION;
    bool bEarlier = false;
    for (int i = nIndex - 1; i >= 0; --i) {
        const UINT nKind = GetDataType(static_cast<UINT>(i));
        if (nKind == ZIC_KIND_FORMAT && bLockable) {
            // An unreadable format locks nothing here; the loop reports it when it gets there.
            auto pFormat = ReadAs<CZicFormatItems>(*this, i, ZIC_KIND_FORMAT);
            if (pFormat && (pFormat->m_dwFlags & ZIC_FORMAT_IGNORED) == 0 && pFormat->m_nFormats[0] != 0)
                return false;
        } else if (nKind == ZIC_KIND_QUESTION || nKind == ZIC_KIND_INFO) {
            bEarlier = true;
            if (nKind == ZIC_KIND_QUESTION)
                bLockable = false;
            if (!bLockable)
                return true;
        }
    }
    return bEarlier;
}

bool CZaiInt::DoSkip()
{
    auto pItem = ReadAs<CZicSkipItems>(*this, m_nCurrent, ZIC_KIND_SKIP);
    if (!pItem) {
        FatalError(ZAI_FATAL_SKIP);
        return false;
    }
    // A target of 0 or less names no item: the skip goes on to the next one.
    const int j = pItem->m_nTarget > 0 ? pItem->m_nTarget : 1;
    int nMove = j;
    if (!pItem->m_Expr.m_Tokens.isEmpty()) {
        CVekEval eval(&pItem->m_Expr, &m_IntData, GetDict().GetVersion().dwLCID);
        switch (eval.EvaluateCondition()) {
        case LOG_TRUE:
            nMove = j;
            break;
        case LOG_FALSE:
            nMove = 1;
            break;
        default:
            nMove = pItem->m_nJumpUnknown ? j : 1;
            break;
        }
    }
    if (nMove == 1) {
        ++m_nCurrent;
        return true;
    }
    return Navigate(nMove, pItem->m_nReplace != 0, pItem->m_nSkipCode);
}

bool CZaiInt::DoEdit()
{
    auto pItem = ReadAs<CZicEditItems>(*this, m_nCurrent, ZIC_KIND_EDIT);
    if (!pItem) {
        FatalError(ZAI_FATAL_EDIT);
        return false;
    }
    CVekEval eval(&pItem->m_Expr, &m_IntData, GetDict().GetVersion().dwLCID);
    const LOGVALUE v = eval.EvaluateCondition();
    const bool bFires = v == LOG_TRUE || (v == LOG_UNKNOWN && pItem->m_nMaybe != 0);
    int d = 1;
    if (!bFires) {
        d = pItem->m_nTarget > 0 ? pItem->m_nTarget : 1;
    } else {
        if (!pItem->m_strMessage.isEmpty() && m_pHost) {
            const QString strText = ShownFills(pItem->m_strMessage);
            if (pItem->m_strTitle.isEmpty())
                m_pHost->MessageBeep();
            COLORREF crBack = 0;
            const std::vector<CColorRefItem>& colors = m_pFormat ? m_pFormat->m_colors : m_Global.m_Colors;
            if (colors.size() > 6)
                crBack = colors[6].m_crBackground;
            m_pHost->ShowMessage(strText, pItem->m_strTitle, pItem->m_dwFlags & 0x1, crBack);
        }
        d = pItem->m_nTarget > 0 ? 1 : pItem->m_nTarget;
        if (pItem->m_dwFlags & ZIC_EDIT_LAUNCH) {
            d = static_cast<int>(m_nItemCount) - m_nCurrent;
        } else if (pItem->m_dwFlags & ZIC_EDIT_LOOP_BACK) {
            d = m_nPrevious < 0 ? 1 : GetBackTarget(m_nPrevious) - m_nCurrent;
        } else if (pItem->m_dwFlags & ZIC_EDIT_OPEN_DOC) {
            // A refused or failed document is reported by OpenLinkedDocument itself.
            if (OpenLinkedDocument(pItem->m_strPath) && m_pScreen) {
                m_pScreen->EnterDocumentWait();
                RunScreen(m_pScreen.get());
            }
        }
    }
    // A distance of 0 names no item: the edit goes on to the next one.
    if (d == 0)
        d = 1;
    if (d == 1) {
        ++m_nCurrent;
    } else if (!Navigate(d, m_bReplaceWithSkipCode, 0)) {
        return false;
    }
    if (bFires && (pItem->m_dwFlags & ZIC_EDIT_LAUNCH) && LaunchQuestionnaire(pItem.get()))
        return false;
    return true;
}

bool CZaiInt::DoFormat()
{
    auto pItem = ReadAs<CZicFormatItems>(*this, m_nCurrent, ZIC_KIND_FORMAT);
    if (!pItem) {
        FatalError(ZAI_FATAL_FORMAT);
        return false;
    }
    if (pItem->m_dwFlags & ZIC_FORMAT_IGNORED) {
        ++m_nCurrent;
        return true;
    }
    if (!m_pFormat)
        m_pFormat = std::make_unique<CZaiFormatInfo>(
            m_Global.m_Interview.nQuestionSpace, m_Global.m_Interview.nButtonShape, m_Global.m_Colors);
    if (pItem->m_nFormats[1])
        m_pScreen->SetLayoutSizes(pItem->m_nLayouts[0], pItem->m_nLayouts[1]);
    if (pItem->m_nFormats[2])
        m_pScreen->SetColors(pItem->m_Colors, pItem->m_nLast != 0);
    if (m_nPrevious < m_nCurrent) {
        CZaiFormatInfo saved = *m_pFormat;
        saved.m_nPosition = m_nPrevious;
        saved.m_nChangesSizes = pItem->m_nFormats[1];
        saved.m_nChangesColors = pItem->m_nFormats[2];
        m_FormatStack.AddHead(saved);
    }
    m_pFormat->m_nPendingPosition = -1;
    m_pFormat->ApplyFormatItem(FieldsOf(*pItem));
    m_nPrevious = m_nCurrent;
    ++m_nCurrent;
    return true;
}

bool CZaiInt::DoAuto()
{
    auto pItem = ReadAs<CZicAutoItems>(*this, m_nCurrent, ZIC_KIND_AUTO);
    if (!pItem) {
        FatalError(ZAI_FATAL_AUTO);
        return false;
    }
    QString strError;
    if (ComputeAutoValue(pItem.get(), strError) == 2) {
        if (platform::prompt().Ask(strError, platform::Buttons::YesNo, platform::Icon::Warning)
            == platform::Button::Yes) {
            m_nEndCode = ZAI_END_COMPLETED;
            return false;
        }
    }
    ++m_nCurrent;
    return true;
}

bool CZaiInt::DoReport()
{
    auto pItem = ReadAs<CZicReportItems>(*this, m_nCurrent, ZIC_KIND_REPORT);
    if (!pItem) {
        FatalError(ZAI_FATAL_REPORT);
        return false;
    }
    if (!PassedOverByGender(pItem->m_dwFlags))
        WriteReportItem(pItem.get());
    ++m_nCurrent;
    return true;
}

QString CZaiInt::ControlFolder() const
{
    QString strFolder = QFileInfo(m_strControlBase + m_strControlExt).absolutePath();
    if (!strFolder.endsWith(QLatin1Char('/')))
        strFolder += QLatin1Char('/');
    return strFolder;
}

// ---- CEncResumeHost ----

DWORD CZaiInt::GetDictFlags() const
{
    return const_cast<CZaiInt*>(this)->GetDict().m_Password.GetFlags();
}

QString CZaiInt::GetDataPath() const
{
    if (m_pArnDoc && !m_pArnDoc->GetOpenPath().isEmpty())
        return m_pArnDoc->GetOpenPath();
    return m_strDataBase + QStringLiteral(".ARN");
}

bool CZaiInt::IsDataFileCreatedNow() const
{
    return m_pArnDoc && m_pArnDoc->IsCreatedNow();
}

int CZaiInt::PickPriorInterview(const std::vector<CPriorEncCopy>& copies)
{
    return m_pHost ? m_pHost->PickEncryptedCopy(copies) : -1;
}

void CZaiInt::CloseDataDoc()
{
    if (m_pArnDoc) {
        m_pArnDoc->CloseFile();
        m_pArnDoc.reset();
    }
    m_IntData.SetFile(nullptr);
}

bool CZaiInt::OpenDataDoc(const QString& strPath)
{
    const QFileInfo info(strPath);
    const QString strBase = QDir(info.absolutePath()).filePath(info.completeBaseName());
    auto pDoc = std::make_unique<CArnDoc>();
    pDoc->SetMode(m_Global.m_Interview.iMode);
    if (m_pHost)
        pDoc->SetDialogs(m_pHost->GetArnDocDialogs());
    if (!pDoc->OpenDataFile(strBase, false))
        return false;
    m_pArnDoc = std::move(pDoc);
    return true;
}
