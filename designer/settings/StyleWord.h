// The style word of a data element (and the options' default of it): how the Styles choices pack into it.
#pragma once

#include "platform/Types.h"

#include <vector>

struct StyleContext
{
    bool bValueList = true; // yes/no, gender, card, pick-one, check-each, rating scale
    bool bScaleLike = false; // rating scale or a scale card
};
StyleContext StyleContextFor(int iRespType, int iCardKind);

struct StyleChoices
{
    int iPosition = 0; // response set below / to the right of the question
    int iRecordBy = 0; // circling a value / writing the value / circling a label
    bool bDisplayList = true;
    int iListDirection = 0; // vertical / horizontal
    bool bSpecialCodes = false;
    int iLabels = 0; // left / right / above / outside
    int iBranch = 1; // left / right / below
    int iWritten = 1; // underscores / 3-sided / 4-sided box
    int iIndent = 0; // low 8 bits
    bool operator==(const StyleChoices&) const = default;
};
StyleChoices UnpackStyle(DWORD dwStyle, const StyleContext& ctx);
DWORD PackStyle(const StyleChoices& c, const StyleContext& ctx);
// The label positions the list offers: left and right; above only while the
// value list is horizontal; outside only for a scale.
std::vector<int> OfferedLabelPositions(bool bHorizontal, bool bScaleLike);
// A position the list does not offer falls back to the first entry.
int ClampLabelPosition(int iLabels, const std::vector<int>& offered);
