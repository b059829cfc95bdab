// The scale and ranking answers of the question screen: building them and reading them back.
#include "interview/ui/ZaiScaleRankResponses.h"

#include "common/VekValue.h"
#include "common/VekVar.h"
#include "interview/engine/ZicListItems.h"
#include "interview/ui/ZaiAnswerLayout.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiNumEdit.h"
#include "interview/ui/ZaiRank.h"
#include "interview/ui/ZaiScale.h"
#include "interview/ui/ZaiTextButton.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace {

bool HasAnswer(const CVekValue* pValue)
{
    // A null value, or one that is unset, special, missing or skipped, counts as no answer.
    return pValue && pValue->IsValueSet() && !pValue->IsSpecial() && !pValue->IsMissing()
        && !pValue->IsSkipped();
}

int NextResult(const ZaiCheckContext& check)
{
    return CZaiElemRules::Distance(0, check.nNext);
}

// The typed number: nullopt-like false for an empty field or a lone sign.
bool ReadTyped(const QLineEdit* pEntry, qint64& nValue)
{
    if (!pEntry)
        return false;
    // Trimmed text that is empty, a lone sign or not a whole number fails the conversion, so the
    // caller falls back to the marker's cell.
    const QString strText = pEntry->text().trimmed();
    bool ok = false;
    nValue = strText.toLongLong(&ok);
    return ok;
}

} // namespace

ZaiScaleControls AddScaleResponse(
    const ZaiResponseContext& ctx, const CZicSlideItems& items, const QFont& keypadFont)
{
    ZaiScaleControls out;
    const CZaiScaleLogic scale = CZaiScaleLogic::FromRecord(items);
    // An invalid scale creates no widgets, and every pointer in the result stays null.
    if (!scale.IsValid())
        return out;
    const int h = QFontMetrics(keypadFont).height();
    const ZaiScaleRects rects = CZaiScaleLayout::Place(ctx.rcResponse, h, items.m_dwFlags);

    // The group and the entry are children of ctx.pParent, which owns and deletes them.
    auto* pGroup = new CZaiScaleGroup(ctx.pParent);
    pGroup->setGeometry(rects.group);
    pGroup->SetUp(scale, ctx.pTarget, ctx.colors, ctx.answerFont);
    out.pGroup = pGroup;
    out.pFocus = pGroup;

    if (items.m_dwFlags & ZAI_SCALE_TYPED) {
        // The number entry of the keypad: its stepping keys, its beeps and a
        // sign only where the scale goes below 0.
        auto* pEntry = new CZaiNumEdit(ctx.pParent);
        pEntry->setGeometry(rects.entry);
        pEntry->setFont(keypadFont);
        ZaiNumSetup setup;
        // The ends are ordered, because a record's first point may be the larger one. A sign is
        // accepted only when the lower end is negative.
        setup.llMin = std::min(scale.Min(), scale.Max());
        setup.llMax = std::max(scale.Min(), scale.Max());
        setup.dwFlags = setup.llMin < 0 ? ZAI_NUM_SIGN : 0;
        pEntry->SetUp(setup, ctx.pTarget, ctx.colors);
        pGroup->SetEntry(pEntry);
        out.pEntry = pEntry;
    }
    return out;
}

bool ShowScaleValue(const ZaiScaleControls& controls, const CVekValue* pValue)
{
    if (!controls.pGroup || !HasAnswer(pValue))
        return false;
    // The value is only shown, and the screen gets no message.
    controls.pGroup->SetValue(pValue->m_lData);
    return true;
}

int CheckScaleResponse(const ZaiScaleControls& controls, CVekVar* pVar, const ZaiCheckContext& check)
{
    CZaiScaleGroup* pGroup = controls.pGroup;
    if (!pGroup || !pVar)
        return 0;
    const CZaiScaleLogic& scale = pGroup->Scale();
    LONG lValue = 0;
    qint64 nTyped = 0;
    // A typed number takes precedence over the marker's cell.
    if (ReadTyped(controls.pEntry, nTyped)) {
        const qint64 nLow = std::min(scale.Min(), scale.Max());
        const qint64 nHigh = std::max(scale.Min(), scale.Max());
        // Out of range on Next: the message names the ordered ends and the entry takes the focus.
        // On Back nothing is shown, but the item is still not stored.
        if (nTyped < nLow || nTyped > nHigh) {
            if (!check.bBack && check.rangeMessage) {
                ZaiRange range;
                range.lMin = static_cast<LONG>(nLow);
                range.lMax = static_cast<LONG>(nHigh);
                check.rangeMessage(nTyped < nLow ? ZAI_RANGE_TOO_SMALL : ZAI_RANGE_TOO_BIG, range, 1);
            }
            if (controls.pEntry && !check.bBack)
                controls.pEntry->setFocus();
            return 0;
        }
        lValue = static_cast<LONG>(nTyped);
        // The marker moves to the typed value's cell before the value is stored, so the track and
        // the variable agree.
        pGroup->SetValue(lValue);
    } else if (pGroup->Position() >= 0) {
        lValue = pGroup->Value();
    } else {
        return 0;
    }
    // Stores the number together with its decimal text.
    pVar->SetValue(lValue, QString::number(lValue));
    return NextResult(check);
}

ZaiRankControls AddRankResponse(const ZaiResponseContext& ctx, const CZicOrderItems& items, bool bMinRequired)
{
    ZaiRankControls out;
    // A ranking without topics builds nothing.
    if (items.m_Topics.empty())
        return out;
    std::vector<QChar> ownKeys;
    ownKeys.reserve(items.m_Topics.size());
    for (const CListButton& topic : items.m_Topics)
        ownKeys.push_back(topic.m_chKey);
    const std::vector<QChar> keys = CZaiAnswerLayout::ListKeys(ownKeys, false);
    QStringList labels;
    std::vector<QString> texts;
    for (std::size_t i = 0; i < items.m_Topics.size(); ++i) {
        // The optional fill hook rewrites each topic's text. The rewritten texts are kept for the
        // spoken parts below.
        const QString strText = ctx.fillAnswerText ? ctx.fillAnswerText(items.m_Topics[i].m_strLabel)
                                                   : items.m_Topics[i].m_strLabel;
        texts.push_back(strText);
        // A topic beyond the key list gets a null key character.
        labels.append(CZaiAnswerLayout::ListLabel(
            i < keys.size() ? keys[i] : QChar(), ctx.settings.strKeySeparator, strText));
    }

    auto* pGroup = new CZaiRankGroup(ctx.pParent);
    pGroup->setGeometry(ctx.rcResponse);
    pGroup->SetUp(
        labels, items.m_nMinRank, items.m_nMaxRank, bMinRequired, ctx.pTarget, ctx.colors, ctx.answerFont);
    out.pGroup = pGroup;
    // Queues one audio part per topic button, from the topic's recording or text.
    for (std::size_t i = 0; i < items.m_Topics.size(); ++i) {
        QWidget* pButton = pGroup->TopicButton(static_cast<int>(i));
        QueueAudioPart(ctx, out.audioParts, pButton, items.m_Topics[i].m_strText2, texts[i],
            items.m_Topics[i].m_strLabel);
    }
    return out;
}

bool ShowRankValue(const ZaiRankControls& controls, const CVekValue* pValue)
{
    if (!controls.pGroup || !HasAnswer(pValue))
        return false;
    return controls.pGroup->ShowValue(pValue->m_strDisp);
}

int CheckRankResponse(const ZaiRankControls& controls, CVekVar* pVar, const ZaiCheckContext& check)
{
    CZaiRankGroup* pGroup = controls.pGroup;
    if (!pGroup || !pVar)
        return 0;
    const CZaiRankLogic& logic = pGroup->Logic();
    // Nothing ranked is no answer: Next waits for the first rank, and a key
    // that reaches Next anyway must not store an empty ranking over the item.
    // Below a minimum the person is asked instead.
    if (logic.Count() == 0 && (check.bBack || logic.MinRank() == 0))
        return 0;
    // Without a rangeMessage, or on Back, a short ranking is stored without asking; any answer
    // other than 2 stores it too.
    if (!check.bBack && logic.Count() < logic.MinRank() && check.rangeMessage) {
        ZaiRange range;
        range.lMin = logic.MinRank();
        range.lMax = logic.MaxRank();
        if (check.rangeMessage(ZAI_RANGE_TOO_SMALL, range, 2) == 2)
            return 0;
    }
    // Each topic's rank into its own variable, then the whole as one text.
    for (int i = 0; i < pVar->GetPartCount() && i < logic.Topics(); ++i)
        pVar->SetPart(i, logic.Rank(i), QString::number(logic.Rank(i)), false);
    const LONG lCount = logic.Count();
    // The ranked count is stored as the numeric value, and the ranking text as the value text.
    pVar->SetValue(lCount, lCount, lCount, logic.ValueText(), 0, false);
    return NextResult(check);
}
