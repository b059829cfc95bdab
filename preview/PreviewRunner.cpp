// CPreviewRunner: what the exported runners of the preview libraries do.
#include "preview/PreviewRunner.h"

#include "common/VekIntData.h"
#include "common/VekValue.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZaiInt.h"
#include "preview/PreviewFrameWnd.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Turns a caller's UTF-16 pointer into a QString. A null pointer gives an empty text, so every
// setter below can be handed null.
QString FromUtf16(const char16_t* psz)
{
    return psz ? QString::fromUtf16(psz) : QString();
}

// The file-dialog filter word handed to every frame this runner builds.
constexpr char kFilterWord[] = "Control Files";

} // namespace

CPreviewRunner::CPreviewRunner(PreviewTraits traits)
    : m_traits(std::move(traits))
{
}

CPreviewRunner::~CPreviewRunner()
{
    // Destroying the runner also destroys any frame still open, and with it the interview the
    // frame owns.
    DeleteFrame();
}

CPreviewFrameWnd* CPreviewRunner::GetFrame() const
{
    return m_pFrame.data();
}

void CPreviewRunner::DeleteFrame()
{
    // m_pFrame is a QPointer, so it reads null once the frame has been destroyed elsewhere, and
    // deleting null is a no-op. clear() then leaves the pointer empty for the next preview.
    delete m_pFrame.data();
    m_pFrame.clear();
}

void CPreviewRunner::SetControlFile(const char16_t* pszPath)
{
    m_strControl = FromUtf16(pszPath);
    // A new control file drops any date set for the previous one, so SetPreviewDate must be called
    // after SetControlFile.
    m_strDate.clear();
}

void CPreviewRunner::SetDataFile(const char16_t* pszPath)
{
    m_strData = FromUtf16(pszPath);
    if (m_strData.isEmpty())
        return;
    // Removing "<data>.ARN" before the run means the preview starts from no saved answers. An
    // empty path touches no file.
    const QString strPath = m_strData + QStringLiteral(".ARN");
    if (QFileInfo(strPath).isFile())
        QFile::remove(strPath);
}

void CPreviewRunner::SetPreviewDate(const char16_t* pszDate)
{
    m_strDate = FromUtf16(pszDate);
}

bool CPreviewRunner::PrepareFiles(const char16_t* pszTitle, UINT nStartItem)
{
    // One preview at a time: a frame left from an earlier one (its files could
    // not be opened) goes first.
    DeleteFrame();
    // The preview's windows live on the host's GUI application; without one there is nothing to show them on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    auto* pFrame = new CPreviewFrameWnd(
        m_traits.strExt, m_traits.strMode, QString::fromLatin1(kFilterWord), m_traits.bSizable);
    m_pFrame = pFrame;
    // The frame stays hidden while its title and menu are set. It is shown again by ShowRestored
    // or showMaximized just below.
    pFrame->hide();
    pFrame->setWindowTitle(FromUtf16(pszTitle));
    if (m_traits.bSelfInterviewMenu)
        pFrame->UseSelfInterviewMenu();
    // Only a sizable frame tries its saved placement. A fixed frame, or one whose placement cannot
    // be restored, is maximized.
    if (m_traits.bSizable && pFrame->RestoreFramePlacement())
        pFrame->ShowRestored();
    else
        pFrame->showMaximized();
    pFrame->repaint();
    if (!m_strDate.isEmpty())
        pFrame->SetPreviewDate(m_strDate);
    // On failure the frame stays in m_pFrame. The next PrepareFiles or the destructor deletes it.
    if (!pFrame->OpenInterview(m_strControl, m_traits.strExt, m_strData, false))
        return false;
    // The start item is given only when the interview has an ARN document; otherwise nStartItem is
    // ignored.
    if (CArnDoc* pDoc = pFrame->GetInterview()->GetArnDoc())
        pDoc->SetStartItem(nStartItem);
    return true;
}

UINT CPreviewRunner::CopyTestValues(
    CVekVersDict& from, CVekVersDict& to, CVekIntData& toData, UINT nLastIndex)
{
    CVekIntData* pFromData = from.GetValues();
    if (!pFromData)
        return 0;
    // The designer builds both dictionaries from one specification, but a last
    // index beyond either must not read or write past it.
    std::uint64_t nEnd = static_cast<std::uint64_t>(nLastIndex) + 1;
    // Example: nLastIndex 9, 20 variables in from, 15 in to, 12 source values and 30 target slots
    // give nEnd = min(10, 20, 15, 12, 30) = 10. Adding 1 in 64 bits keeps nLastIndex 0xFFFFFFFF
    // from wrapping to 0.
    nEnd = std::min<std::uint64_t>(nEnd, from.GetVarCount());
    nEnd = std::min<std::uint64_t>(nEnd, to.GetVarCount());
    nEnd = std::min<std::uint64_t>(nEnd, pFromData->GetSize());
    nEnd = std::min<std::uint64_t>(nEnd, toData.GetSize());
    UINT nCopied = 0;
    for (UINT i = 0; i < nEnd; ++i) {
        const CVekValue* pFrom = pFromData->GetVarData(i);
        if (!pFrom)
            continue;
        // A missing target slot is created. A source index without data is skipped and leaves its
        // target as it was.
        CVekValue* pTo = toData.GetVarData(i);
        if (!pTo)
            pTo = toData.NewVarData(i);
        if (!pTo)
            continue;
        pTo->m_wFlags = pFrom->m_wFlags;
        pTo->m_range = pFrom->m_range;
        pTo->m_lData = pFrom->m_lData;
        pTo->m_strDisp = pFrom->m_strDisp;
        pTo->m_nPrev = pFrom->m_nPrev;
        // Only variables actually written are counted, so the result can be less than nEnd.
        ++nCopied;
    }
    return nCopied;
}

int CPreviewRunner::GenderOf(CVekVersDict& dict)
{
    const int nGender = zai::GenderVariable(dict);
    if (nGender < 0 || static_cast<UINT>(nGender) >= dict.GetVarCount())
        return -1;
    const CVekVar* pVar = dict.GetVarInfo(static_cast<UINT>(nGender));
    const CVekValue* pValue = pVar ? pVar->GetVarData() : nullptr;
    // A variable with a zero flag word, or one without a set value, gives -1. PrepareValues then
    // leaves the interview's gender unchanged.
    if (!pValue || pVar->m_dwFlags == 0 || !pValue->IsValueSet())
        return -1;
    const int nCode = pVar->GetCodeIndex();
    const int nMale = pVar->m_indexMale;
    // Example: with m_indexMale 0, code 0 is man and code 1 is woman. With m_indexMale 1 the two
    // swap. Any other code is unknown.
    if (nCode == nMale)
        return ZAI_GENDER_MAN;
    if (nCode == 1 - nMale)
        return ZAI_GENDER_WOMAN;
    return ZAI_GENDER_UNKNOWN;
}

void CPreviewRunner::PrepareValues(void* pDict, UINT nLastIndex)
{
    CZaiInt* pInt = m_pFrame ? m_pFrame->GetInterview() : nullptr;
    if (!pInt || !pDict)
        return;
    // The values must be copied into the interview's own dictionary before GenderOf reads the
    // gender from it.
    CopyTestValues(*static_cast<CVekVersDict*>(pDict), pInt->GetDict(), pInt->GetIntData(), nLastIndex);
    const int nGender = GenderOf(pInt->GetDict());
    if (nGender >= 0)
        pInt->SetGender(nGender);
}

bool CPreviewRunner::PrepareLogFile(
    const char16_t* pszFolder, const char16_t* pszName, const void* pIndices, char16_t* pszError)
{
    if (!m_pFrame)
        return false;
    std::vector<UINT> indices;
    // A null pointer logs no variables; otherwise the caller's vector is copied.
    if (pIndices)
        indices = *static_cast<const std::vector<std::uint32_t>*>(pIndices);
    QString strError;
    if (m_pFrame->PrepareLogFile(FromUtf16(pszFolder), FromUtf16(pszName), indices, strError))
        return true;
    if (pszError) {
        // Example: a 300-character message copies 255 characters and puts the null at index 255,
        // within the 256-character buffer.
        const qsizetype n = std::min<qsizetype>(strError.size(), PREVIEW_ERROR_BUFFER - 1);
        std::copy_n(reinterpret_cast<const char16_t*>(strError.utf16()), n, pszError);
        pszError[n] = u'\0';
    }
    // The frame has closed itself: nothing of this preview is left to run.
    DeleteFrame();
    return false;
}

void CPreviewRunner::Run()
{
    CPreviewFrameWnd* pFrame = m_pFrame.data();
    if (!pFrame)
        return;
    CZaiInt* pInt = pFrame->GetInterview();
    if (!pInt)
        return;
    // If the screen cannot be built, only the interview is deleted. The frame is left for the next
    // PrepareFiles or the destructor.
    if (!pInt->CreateScreen()) {
        pFrame->DeleteInterview();
        return;
    }
    pFrame->show();
    pFrame->RunInterview();
    // The end of the interview closes the frame, at once or by a posted message.
    if (m_pFrame && m_pFrame->isVisible()) {
        // The local loop waits until the frame emits Closed or is destroyed. Without the destroyed
        // connection, a frame deleted without emitting Closed would leave the loop waiting.
        QEventLoop loop;
        QObject::connect(m_pFrame.data(), &CPreviewFrameWnd::Closed, &loop, &QEventLoop::quit);
        QObject::connect(m_pFrame.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Whether the loop ran or the frame had already closed, the frame and its interview are
    // deleted here. This readies the runner for the next PrepareFiles.
    DeleteFrame();
}

void CPreviewRunner::Quit()
{
    // With no frame, Quit does nothing.
    if (m_pFrame)
        m_pFrame->QuitPreview();
}
