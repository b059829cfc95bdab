// CZaiInt navigation: screen results, forward jumps, the way back through display formats, end codes and
// fatal errors.
#include "interview/engine/ZaiInt.h"

#include "common/VekValue.h"
#include "common/VekVar.h"
#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZicAutoItems.h"
#include "interview/engine/ZicDataItems.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <algorithm>
#include <functional>

namespace {

// Ends the interview after a confirmation; false keeps it (the screen stays).
bool ConfirmEnd(IZaiHost* pHost, IZaiScreen* pScreen)
{
    // The touch keyboard is closed before the host asks. Without a host, the end counts as
    // confirmed. A refusal returns false, so the caller keeps the interview and the screen stays.
    if (pScreen)
        pScreen->CloseTouchKeyboard();
    const bool bConfirmed = !pHost || pHost->ConfirmEndInterview();
    if (!bConfirmed && pScreen)
        pScreen->ClearKeyboardReopen();
    return bConfirmed;
}

} // namespace

// Returns true while the interview goes on. It returns false once it has set m_nEndCode. A
// positive result n moves forward n items, passing over n-1 of them. For example, 3 from item 5
// skips items 6 and 7 and lands on 8. A negative result steps back that many items.
bool CZaiInt::Navigate(int nResult, bool bReplace, int nAltCode)
{
    const int nCount = static_cast<int>(m_nItemCount);
    switch (nResult) {
    case ZAI_RECORDED_NEXT:
        // Without a question on screen there is no recorded next item.
        if (m_pCurValue && m_pCurValue->m_nNext >= 0)
            m_nCurrent = m_pCurValue->m_nNext;
        else
            ++m_nCurrent;
        // m_nCurrent may equal nCount, which is the position past the last item.
        m_nCurrent = std::clamp(m_nCurrent, 0, nCount);
        return true;
    case ZAI_NEW_INTERVIEW:
        if (!ConfirmEnd(m_pHost, m_pScreen.get()))
            return true;
        m_nEndCode = ZAI_END_NEW;
        return false;
    case ZAI_QUIT:
        if (!ConfirmEnd(m_pHost, m_pScreen.get()))
            return true;
        m_nEndCode = ZAI_END_ABORTED;
        return false;
    case ZAI_BACK: {
        // A record without a previous item (-1), or no record at all, falls back to stepping back
        // one item.
        const int p = m_pCurValue ? m_pCurValue->m_nPrev : -1;
        if (p < 0) {
            if (m_nCurrent > 0)
                --m_nCurrent;
        } else {
            // The target is capped at nCount and handed to BackToItem, which walks past
            // display-format items by popping the format stack.
            m_nCurrent = static_cast<int>(BackToItem(static_cast<UINT>(std::min(p, nCount))));
        }
        m_nCurrent = std::clamp(m_nCurrent, 0, nCount);
        return true;
    }
    case ZAI_STOP:
        if (!ConfirmEnd(m_pHost, m_pScreen.get()))
            return true;
        m_nEndCode = ZAI_END_STOPPED;
        return false;
    default:
        break;
    }
    // Only negative values other than the special codes reach here. For example, -2 from item 7
    // goes to item 5. Formats pushed at or after the new position are undone. When the person went
    // back before m_nFurthest, it drops to the first question at or after the new position. If
    // there is no such question, it stays unchanged.
    if (nResult < 0) {
        m_nCurrent = std::clamp(m_nCurrent + nResult, 0, nCount);
        RestoreFormat(m_nCurrent);
        if (m_nCurrent < m_nFurthest) {
            for (int i = m_nCurrent; i < nCount; ++i) {
                if (GetDataType(static_cast<UINT>(i)) == ZIC_KIND_QUESTION) {
                    m_nFurthest = i;
                    break;
                }
            }
        }
        return true;
    }
    // nResult is at least 1 here, so ZAI_NEXT becomes JumpToItem(0), which simply moves to the
    // next item.
    if (!JumpToItem(nResult - 1, bReplace, nAltCode)) {
        m_nEndCode = ZAI_END_ABORTED;
        return false;
    }
    return true;
}

// Steps m_nCurrent forward nCount times, handling each item it passes. Reaching the end stops at
// nEnd and still succeeds. Afterwards one more step lands on the item after the skipped ones. It
// returns false only after FatalError has aborted the interview.
bool CZaiInt::JumpToItem(int nCount, bool bReplace, int nAltCode)
{
    const int nEnd = static_cast<int>(m_nItemCount);
    for (int k = 0; k < nCount; ++k) {
        ++m_nCurrent;
        if (m_nCurrent >= nEnd) {
            m_nCurrent = nEnd;
            return true;
        }
        const UINT nIndex = static_cast<UINT>(m_nCurrent);
        const UINT nKind = GetDataType(nIndex);
        if (nKind == ZIC_KIND_QUESTION) {
            std::unique_ptr<CBlockItems> p = ReadItem(nIndex, false);
            if (!p) {
                FatalError(ZAI_FATAL_JUMP_QUESTION);
                return false;
            }
            const int nVar = static_cast<CZicDataItems*>(p.get())->m_nVarIndex;
            CVekVar* pVar = nVar >= 0 ? GetVarInfo(static_cast<UINT>(nVar)) : nullptr;
            if (!pVar)
                continue;
            const CVekValue* pValue = m_IntData.GetVarData(static_cast<UINT>(nVar));
            // An answer stays unless it is missing or the skip replaces answers.
            if (!pValue || !pValue->IsValueSet() || pValue->IsMissing() || bReplace)
                pVar->SkipVar(nAltCode != 0);
        } else if (nKind == ZIC_KIND_AUTO && m_Global.m_bAutoWhenSkipped) {
            std::unique_ptr<CBlockItems> p = ReadItem(nIndex, false);
            if (!p) {
                FatalError(ZAI_FATAL_AUTO);
                return false;
            }
            auto* pAuto = static_cast<CZicAutoItems*>(p.get());
            const CVekValue* pValue = pAuto->m_nVarIndex >= 0
                ? m_IntData.GetVarData(static_cast<UINT>(pAuto->m_nVarIndex))
                : nullptr;
            if (pValue && pValue->IsValueSet() && !bReplace)
                continue;
            QString strError;
            ComputeAutoValue(pAuto, strError);
        }
    }
    m_nCurrent = std::min(m_nCurrent + 1, nEnd);
    return true;
}

void CZaiInt::ApplyFormatToScreen(const CZaiFormatInfo& format, bool bSizes, bool bColors)
{
    if (!m_pScreen)
        return;
    if (bSizes)
        m_pScreen->SetLayoutSizes(format.m_nQuestionArea, format.m_nButtonWidth);
    if (bColors)
        m_pScreen->SetColors(format.m_colors, format.m_nTexture != 0);
}

// Makes the head of the format stack the current format again and shows it.
static void PopFormat(CZaiFormatStack& stack, std::unique_ptr<CZaiFormatInfo>& pCurrent,
    const std::function<void(const CZaiFormatInfo&, bool, bool)>& apply)
{
    // An empty stack leaves the current format and the screen unchanged. The current format is
    // created from the head when there is none. The screen gets only the changes the head itself
    // declares.
    std::unique_ptr<CZaiFormatInfo> pHead = stack.RemoveHead();
    if (!pHead)
        return;
    if (!pCurrent)
        pCurrent = std::make_unique<CZaiFormatInfo>(*pHead);
    else
        *pCurrent = *pHead;
    apply(*pCurrent, pHead->m_nChangesSizes != 0, pHead->m_nChangesColors != 0);
}

// While the target is a format item and formats remain, pops the head and moves to the position it
// recorded. That position may be another format item, so the walk repeats. For example, target 10
// is a format item and the head records 8, a question: the head is popped and 8 is returned.
UINT CZaiInt::BackToItem(UINT nIndex)
{
    int n = static_cast<int>(std::min(nIndex, m_nItemCount));
    const auto apply = [this](const CZaiFormatInfo& f, bool bSizes, bool bColors) {
        ApplyFormatToScreen(f, bSizes, bColors);
    };
    while (n >= 0 && n < static_cast<int>(m_nItemCount)
        && GetDataType(static_cast<UINT>(n)) == ZIC_KIND_FORMAT && !m_FormatStack.IsEmpty()) {
        // The position is read first because PopFormat removes and destroys the head.
        const int nPosition = m_FormatStack.GetHead()->m_nPosition;
        PopFormat(m_FormatStack, m_pFormat, apply);
        n = nPosition;
    }
    return static_cast<UINT>(std::clamp(n, 0, static_cast<int>(m_nItemCount)));
}

void CZaiInt::RestoreFormat(int nIndex)
{
    const auto apply = [this](const CZaiFormatInfo& f, bool bSizes, bool bColors) {
        ApplyFormatToScreen(f, bSizes, bColors);
    };
    // Pops heads while their position is at or after nIndex. It stops at the first earlier head,
    // which leaves it and everything below it in place.
    while (const CZaiFormatInfo* pHead = m_FormatStack.GetHead()) {
        if (pHead->m_nPosition < nIndex)
            break;
        PopFormat(m_FormatStack, m_pFormat, apply);
    }
}

int CZaiInt::GetBackTarget(int nIndex)
{
    int k = 0;
    while (nIndex >= 0 && nIndex < static_cast<int>(m_nItemCount)
        && GetDataType(static_cast<UINT>(nIndex)) == ZIC_KIND_FORMAT) {
        const CZaiFormatInfo* pEntry = m_FormatStack.GetAt(k++);
        if (!pEntry)
            break;
        nIndex = pEntry->m_nPosition;
    }
    return nIndex;
}

void CZaiInt::FatalError(int nError)
{
    // The error number is the message's only argument.
    platform::prompt().Show(
        platform::FormatMessage(QString::fromLatin1(MSG_FATAL_ERROR), { static_cast<UINT>(nError) }),
        platform::Icon::Stop);
    AbortInterview();
}

void CZaiInt::AbortInterview()
{
    // The interview data is detached from the file and the end code is set even when no document
    // is open.
    if (m_pArnDoc) {
        // What was written stays: the interview remains pending in the file.
        m_pArnDoc->CloseFile();
        m_pArnDoc.reset();
    }
    m_IntData.SetFile(nullptr);
    m_nEndCode = ZAI_END_ABORTED;
}
