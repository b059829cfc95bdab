// Building, showing and checking the spin rows of date, time and span questions.
#include "interview/ui/ZaiSpinResponses.h"

#include "common/VekValue.h"
#include "common/VekValueSnapshot.h"
#include "common/VekVar.h"
#include "common/VekVersDict.h"
#include "interview/engine/ZicSpinItems.h"
#include "interview/ui/ZaiElemDialog.h"
#include "interview/ui/ZaiStatic.h"
#include "interview/ui/ZaiTextButton.h"

#include <QFontMetrics>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// Item flags that reach a field: the low 24 bits, without "may be empty",
// which belongs to the part alone.
constexpr DWORD kItemFieldFlags = 0x00FFFFFF & ~ZAI_SPIN_MAY_BE_EMPTY;
constexpr DWORD kSoftRange = 0x4;

CVekVar* PartVar(const CZicSpinItems& items, CVekVar* pVar, std::size_t n)
{
    if (!pVar)
        return nullptr;
    if (items.GetResponseKind() == ZIC_RESP_SPIN_EXTRA && pVar->GetDict()) {
        const UINT nIndex = items.m_Parts[n].nExtra;
        if (CVekVar* pPart = pVar->GetDict()->GetVarInfo(nIndex)) {
            if (!pPart->GetValues())
                pPart->SetValues(pVar->GetValues());
            return pPart;
        }
    }
    if (pVar->GetPartCount() > 0)
        return pVar->GetPart(static_cast<int>(n));
    // A one-part entry without part variables is the variable itself.
    return items.m_Parts.size() == 1 ? pVar : nullptr;
}

// The widest text a field shows, in its font.
int WidestText(const ZaiSpinFormat& fmt, const QFont& font)
{
    const QFontMetrics fm(font);
    if (fmt.Is12Hour())
        return std::max(fm.horizontalAdvance(fmt.strAM), fm.horizontalAdvance(fmt.strPM));
    if (fmt.IsMonth()) {
        int nWidest = 0;
        for (QString strMonth : fmt.months) {
            strMonth.replace(QChar(0x00A0), QLatin1Char('w'));
            nWidest = std::max(nWidest, fm.horizontalAdvance(strMonth));
        }
        return nWidest;
    }
    return fm.horizontalAdvance(QStringLiteral("9999"));
}

void SelectField(CZaiSpinField* pField)
{
    if (!pField)
        return;
    pField->setFocus();
    pField->selectAll();
}

ZaiRange PartRange(const ZaiSpinFormat& fmt)
{
    return CZaiSpinLogic::PartRange(fmt);
}

// Whether the recorded answer is one the fields can show.
bool Recorded(const CVekValue* pValue)
{
    return pValue && pValue->IsValueSet() && !pValue->IsSpecial();
}

// Pixels a field's frame takes from its height, and a label keeps free across
// and down (it draws 2 pixels in from each edge).
constexpr int kFieldFrame = 6;
constexpr int kLabelSlack = 4;
constexpr int kMinPixels = 6;

} // namespace

ZaiSpinControls AddSpinResponses(const ZaiResponseContext& ctx, const CZicSpinItems& items, CVekVar* pVar,
    const CVekValue* pValue, const ZaiSpinSetup& setup)
{
    ZaiSpinControls spin;
    const std::size_t nParts = items.m_Parts.size();
    if (nParts < 1 || nParts > 3 || !ctx.pParent)
        return spin;

    const QLocale locale = platform::locale::ToQLocale(setup.lcid);
    std::vector<bool> labels;
    int nTextWidth = 0;
    for (std::size_t i = 0; i < nParts; ++i) {
        const ZicSpinPart& part = items.m_Parts[i];
        ZaiSpinPartInfo info;
        info.pVar = PartVar(items, pVar, i);
        const LONG lMin = info.pVar ? CZaiSpinLogic::PartMin(*info.pVar, setup.now) : 0;
        const LONG lMax
            = info.pVar ? CZaiSpinLogic::PartMax(*info.pVar, setup.now) : std::numeric_limits<LONG>::max();
        info.fmt = ZaiSpinFormat::FromLocale(
            part.dwFlags | (ctx.dwItemFlags & kItemFieldFlags), lMin, lMax, locale);
        info.bMayBeEmpty = (part.dwFlags & ZAI_SPIN_MAY_BE_EMPTY) != 0;
        info.lDefault = static_cast<LONG>(part.nValue);
        info.strDefaultText = part.strInitial;
        nTextWidth = std::max(nTextWidth, WidestText(info.fmt, setup.fieldFont));
        labels.push_back(!part.strLabel.isEmpty());
        spin.parts.push_back(info);
    }

    const int h0
        = setup.nKeypadFontHeight > 0 ? setup.nKeypadFontHeight : QFontMetrics(ctx.answerFont).height();
    spin.layout = CZaiSpinLogic::Layout(ctx.rcResponse, h0, labels, nTextWidth);
    if (spin.layout.rows.size() != nParts)
        return ZaiSpinControls();

    // The fonts start large and come down to what the rows hold: a field's
    // text within its height, a label's within its rectangle.
    QFont fieldFont = setup.fieldFont;
    if (fieldFont.pixelSize() <= 0)
        fieldFont.setPixelSize(std::max(1, QFontMetrics(fieldFont).height()));
    const int nFieldRoom = spin.layout.nRowHeight - kFieldFrame;
    while (fieldFont.pixelSize() > kMinPixels && QFontMetrics(fieldFont).height() > nFieldRoom)
        fieldFont.setPixelSize(fieldFont.pixelSize() - 1);
    QFont labelFont = setup.labelFont;
    if (labelFont.pixelSize() <= 0)
        labelFont.setPixelSize(std::max(1, QFontMetrics(labelFont).height()));
    int nLabelPixels = labelFont.pixelSize();
    for (std::size_t i = 0; i < nParts; ++i) {
        const QRect& rc = spin.layout.rows[i].label;
        const QString strLabel = items.m_Parts[i].strLabel + QLatin1Char(':');
        if (items.m_Parts[i].strLabel.isEmpty() || rc.isEmpty())
            continue;
        QFont trial = labelFont;
        trial.setPixelSize(nLabelPixels);
        while (nLabelPixels > kMinPixels
            && (QFontMetrics(trial).horizontalAdvance(strLabel) > rc.width() - kLabelSlack
                || QFontMetrics(trial).height() > rc.height() - kLabelSlack)) {
            --nLabelPixels;
            trial.setPixelSize(nLabelPixels);
        }
    }
    labelFont.setPixelSize(nLabelPixels);

    int nSmallest = nLabelPixels;
    for (std::size_t i = 0; i < nParts; ++i) {
        CZaiSpinRow row = CZaiSpinRow::Create(ctx.pParent, spin.layout.rows[i], items.m_Parts[i].strLabel,
            spin.parts[i].fmt, ctx.pTarget, ctx.colors, fieldFont, labelFont, setup.bTextured);
        // The part's default text is shown whole, however long the designer made it.
        const int nDefault = static_cast<int>(items.m_Parts[i].strInitial.size());
        if (nDefault > row.pField->maxLength())
            row.pField->setMaxLength(nDefault);
        for (CZaiTextButton* pButton : { row.pBigDown, row.pDown, row.pUp, row.pBigUp })
            nSmallest = std::min(nSmallest, pButton->GetFontHeight());
        spin.rows.push_back(row);
    }
    // Labels and step buttons share the smallest fitted size.
    labelFont.setPixelSize(nSmallest);
    for (const CZaiSpinRow& row : spin.rows) {
        if (row.pLabel)
            row.pLabel->SetTextFont(labelFont);
    }
    // Every step button takes the smallest fitted size.
    for (const CZaiSpinRow& row : spin.rows) {
        for (CZaiTextButton* pButton : { row.pBigDown, row.pDown, row.pUp, row.pBigUp }) {
            pButton->SetFontHeight(nSmallest);
            ZaiResponseElement e;
            e.nKind = ZaiResponseElement::TextButton;
            e.pControl = pButton;
            e.nMessage = pButton->Message();
            spin.controls.elements.push_back(e);
        }
    }
    // Tab goes from one part to the next, as the answer is typed; the step
    // buttons, made after each field, come after all the fields.
    for (std::size_t i = 1; i < spin.rows.size(); ++i)
        QWidget::setTabOrder(spin.rows[i - 1].pField, spin.rows[i].pField);
    spin.controls.pFocus = spin.rows.front().pField;
    spin.controls.nFontHeight = nSmallest;
    ShowSpinValue(spin, pValue);
    return spin;
}

void ShowSpinValue(const ZaiSpinControls& spin, const CVekValue* pValue)
{
    const bool bRecorded = Recorded(pValue);
    for (std::size_t i = 0; i < spin.rows.size() && i < spin.parts.size(); ++i) {
        const ZaiSpinPartInfo& part = spin.parts[i];
        CZaiSpinField* pField = spin.rows[i].pField;
        if (!pField)
            continue;
        if (bRecorded && part.pVar && part.pVar->IsValueSet() && !part.pVar->IsSpecial()) {
            pField->ShowValue(part.pVar->GetValue());
            continue;
        }
        // A numeric default text is shown in the field's form (a month name, a designator).
        LONG lDefault = 0;
        bool ok = false;
        lDefault = part.strDefaultText.trimmed().toInt(&ok);
        if (ok)
            pField->ShowValue(lDefault);
        else
            pField->setText(part.strDefaultText);
    }
}

int CheckSpinResponse(const ZaiSpinCheck& check, const ZaiSpinControls& spin, bool bBack)
{
    if (!check.pItems || !check.pVar || spin.rows.empty() || spin.rows.size() != spin.parts.size())
        return 0;
    const tagINTERVIEW& s = check.settings;
    // Back leaves the screen whatever the check finds, and the record keeps its
    // last valid answer. What the user typed or stepped to and the screen still
    // shows is not dropped without a word: the check says why it is not kept.
    // Texts the screen put there itself (the record's, the defaults) pass quietly.
    bool bTouched = false;
    bool bShowsAnswer = false;
    for (const CZaiSpinRow& row : spin.rows) {
        if (row.pField && row.pField->isModified())
            bTouched = true;
        if (row.pField && !row.pField->text().trimmed().isEmpty())
            bShowsAnswer = true;
    }
    const bool bSayWhy = !bBack || (bTouched && bShowsAnswer);
    auto message = [&](const CVekVar* pVar, int nButtons, const QString& strText, UINT nPicture, bool bInsert,
                       const ZaiRange& range) {
        if (!bSayWhy || !check.rangeMessage)
            return 1;
        return check.rangeMessage(pVar, nButtons, strText, nPicture, bInsert, range);
    };

    // 1. Every part read and checked before anything is stored.
    std::vector<LONG> values;
    bool bDefaulted = false;
    for (std::size_t i = 0; i < spin.parts.size(); ++i) {
        const ZaiSpinPartInfo& part = spin.parts[i];
        CZaiSpinField* pField = spin.rows[i].pField;
        const ZaiPartCheck c = CZaiSpinLogic::CheckPart(
            pField ? pField->text() : QString(), part.fmt, part.bMayBeEmpty, part.lDefault);
        switch (c.status) {
        case ZaiPartStatus::Ok:
            break;
        case ZaiPartStatus::Defaulted:
            bDefaulted = true;
            break;
        case ZaiPartStatus::Empty:
            message(part.pVar, 1, s.strResponseRequired, ZAI_RANGE_EMPTY, false, PartRange(part.fmt));
            if (!bBack)
                SelectField(pField);
            return 0;
        case ZaiPartStatus::TooSmall:
        case ZaiPartStatus::TooBig:
            message(part.pVar, 1, s.strRangeMessage,
                c.status == ZaiPartStatus::TooSmall ? ZAI_RANGE_TOO_SMALL : ZAI_RANGE_TOO_BIG, true,
                PartRange(part.fmt));
            if (!bBack)
                SelectField(pField);
            return 0;
        }
        if (!part.pVar)
            return 0;
        values.push_back(c.lValue);
    }

    // 2. Stored and combined; a refusal from here on puts every value back.
    std::vector<std::unique_ptr<CVekValueSnapshot>> snapshots;
    snapshots.push_back(std::make_unique<CVekValueSnapshot>(check.pVar));
    for (const ZaiSpinPartInfo& part : spin.parts) {
        if (part.pVar != check.pVar && part.pVar->GetCombo() != check.pVar)
            snapshots.push_back(std::make_unique<CVekValueSnapshot>(part.pVar));
    }
    auto refuse = [&](std::size_t nField) {
        for (auto it = snapshots.rbegin(); it != snapshots.rend(); ++it)
            (*it)->Restore();
        if (!bBack)
            SelectField(spin.rows[std::min(nField, spin.rows.size() - 1)].pField);
        return 0;
    };

    for (std::size_t i = 0; i < spin.parts.size(); ++i)
        spin.parts[i].pVar->SetValue(values[i], QString::number(values[i]));
    const ZaiRange whole = CZaiSpinLogic::WholeRange(*check.pVar, check.now);
    if (check.pVar->GetPartCount() > 0 && spin.parts.front().pVar != check.pVar) {
        if (!check.pVar->CombineParts(true)) {
            message(check.pVar, 1, s.strDateInvalid, ZAI_RANGE_TOO_BIG, false, whole);
            return refuse(spin.parts.size() - 1);
        }
    }

    // 3. The whole value against the question's range (not for a missing answer).
    if (check.pVar->IsValueSet() && !check.pVar->IsSpecial()) {
        const UINT nPicture = CZaiSpinLogic::CheckWhole(check.pVar->GetValue(), whole);
        if (nPicture != 0) {
            const bool bSoft = (check.dwItemFlags & kSoftRange) != 0;
            if (!bSoft || bBack) {
                message(check.pVar, 1, s.strRangeMessage, nPicture, true, whole);
                return refuse(0);
            }
            if (message(check.pVar, 2, s.strRangeMessage, nPicture, true, whole) == 2)
                return refuse(0);
        }
    }
    if (bBack)
        return 0;
    const auto& specials = check.pItems->m_Specials;
    return CZaiElemRules::Distance(bDefaulted ? specials[3].nValue : specials[4].nValue, check.nNext);
}
