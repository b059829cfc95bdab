// The skip code of a question's variable, shared by the builds and the products that document it.
#include "designer/model/SkipCode.h"

#include "common/VekVar.h"
#include "designer/model/DataItems.h"

LONG ElementSkipCode(const CDataItems& data, CVekVar& var)
{
    const WORD w = data.m_wSkipped & VARFLAG_SKIP_MASK;
    // Anything other than exactly one skip choice gives no code. For example, w = 0b0110 gives
    // 0b0110 & 0b0101 = 0b0100, which is not zero, so the result is -1.
    if (w == 0 || (w & (w - 1)) != 0)
        return -1;
    const CRespItems& resp = data.GetResponseItems();
    const auto special = [&](int i) {
        const CSpecialCode& code = resp.m_arrSpecial[static_cast<size_t>(i)];
        // A special code that the response does not allow gives -1, the same as no code.
        return code.iAllowed != 0 ? code.lCode : -1;
    };
    switch (w) {
    case SKIPPED_MINIMUM:
        return var.GetMinValue();
    case SKIPPED_MAXIMUM:
        return var.GetMaxValue();
    case SKIPPED_DONT_KNOW:
        return special(SPECIAL_DK);
    case SKIPPED_REFUSED:
        return special(SPECIAL_RF);
    case SKIPPED_NOT_APPLICABLE:
        return special(SPECIAL_NA);
    default:
        return -1;
    }
}

void SetSkipCodes(const CDataItems& data, CVekVar& var)
{
    var.m_lSkip1 = ElementSkipCode(data, var);
    // Both kinds of skip get the same single code.
    var.m_lSkip2 = var.m_lSkip1;
}
