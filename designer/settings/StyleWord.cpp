// The style word's packing.
#include "designer/settings/StyleWord.h"

#include "designer/model/RespItems.h"

#include <algorithm>

StyleContext StyleContextFor(int iRespType, int iCardKind)
{
    StyleContext ctx;
    // The six response types listed here have a value list. Every other type is treated as
    // written, which UnpackStyle and PackStyle force to record-by 1.
    switch (iRespType) {
    case RT_YESNO:
    case RT_GENDER:
    case RT_CARD:
    case RT_PICKONE:
    case RT_CHECK:
    case RT_SCALE:
        ctx.bValueList = true;
        break;
    default:
        ctx.bValueList = false;
        break;
    }
    // A type counts as scale-like when it is a rating scale, or a card whose kind is a scale.
    ctx.bScaleLike = iRespType == RT_SCALE || (iRespType == RT_CARD && iCardKind == CARD_SCALE);
    return ctx;
}

StyleChoices UnpackStyle(DWORD w, const StyleContext& ctx)
{
    StyleChoices c;
    c.iPosition = (w & 0x100) ? 1 : 0;
    if (!ctx.bValueList)
        c.iRecordBy = 1;
    else
        c.iRecordBy = (w & 0x200) ? 1 : (w & 0x100000) ? 2 : 0;
    // The list flag is read from 0x400 only when the value is written. PackStyle sets 0x400
    // whenever record-by is not 1, so on that path a false flag does not survive a round trip.
    c.bDisplayList = c.iRecordBy == 1 ? (w & 0x400) != 0 : true;
    c.iListDirection = (w & 0x1000) ? 1 : 0;
    c.bSpecialCodes = (w & 0x800) != 0;
    // The label bits are tested from highest priority down: a word of 0x6000 unpacks to 3, not 2.
    c.iLabels = (w & 0x4000) ? 3 : (w & 0x2000) ? 2 : (w & 0x8000) ? 1 : 0;
    // With neither branch bit set, the branch is 1. When both are set, 0x10000 wins.
    c.iBranch = (w & 0x10000) ? 2 : (w & 0x20000) ? 0 : 1;
    c.iWritten = (w & 0x40000) ? 0 : (w & 0x80000) ? 2 : 1;
    c.iIndent = static_cast<int>(w & 0xFF);
    return c;
}

DWORD PackStyle(const StyleChoices& c, const StyleContext& ctx)
{
    // Only the low 8 bits of the indent are kept: an indent of 300 packs as 44.
    DWORD w = static_cast<DWORD>(c.iIndent) & 0xFF;
    if (c.iPosition == 1)
        w |= 0x100;
    // Packs record-by the same way UnpackStyle reads it, so a list without values always gets
    // 0x200.
    const int iRecordBy = ctx.bValueList ? c.iRecordBy : 1;
    if (iRecordBy == 1)
        w |= 0x200;
    else if (iRecordBy == 2)
        w |= 0x100000;
    if (iRecordBy != 1 || c.bDisplayList)
        w |= 0x400;
    if (c.iListDirection == 1)
        w |= 0x1000;
    if (c.bSpecialCodes)
        w |= 0x800;
    if (c.iLabels == 1)
        w |= 0x8000;
    else if (c.iLabels == 2)
        w |= 0x2000;
    else if (c.iLabels == 3)
        w |= 0x4000;
    if (c.iBranch == 2)
        w |= 0x10000;
    else if (c.iBranch == 0)
        w |= 0x20000;
    if (c.iWritten == 0)
        w |= 0x40000;
    else if (c.iWritten == 2)
        w |= 0x80000;
    return w;
}

std::vector<int> OfferedLabelPositions(bool bHorizontal, bool bScaleLike)
{
    std::vector<int> offered = { 0, 1 };
    if (bHorizontal)
        offered.push_back(2);
    if (bScaleLike)
        offered.push_back(3);
    return offered;
}

int ClampLabelPosition(int iLabels, const std::vector<int>& offered)
{
    // A position the list does not offer falls back to 0, which both OfferedLabelPositions lists
    // hold.
    return std::find(offered.begin(), offered.end(), iLabels) != offered.end() ? iLabels : 0;
}
