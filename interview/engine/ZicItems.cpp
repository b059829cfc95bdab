// The item-record factory of the control document.
#include "interview/engine/ZicItems.h"

#include "interview/engine/ZicAutoItems.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicDoc.h"
#include "interview/engine/ZicEditItems.h"
#include "interview/engine/ZicFormatItems.h"
#include "interview/engine/ZicInfoItems.h"
#include "interview/engine/ZicReportItems.h"
#include "interview/engine/ZicSkipItems.h"

// Maps an item kind to an empty record of its class; kinds 5, 6, 8 and 10 and any unknown number
// give null, so the caller must test the result.
std::unique_ptr<CBlockItems> CreateZicItems(UINT nKind)
{
    switch (nKind) {
    case ZIC_KIND_QUESTION:
        return std::make_unique<CZicDataItems>();
    case ZIC_KIND_INFO:
        return std::make_unique<CZicInfoItems>();
    case ZIC_KIND_SKIP:
        return std::make_unique<CZicSkipItems>();
    case ZIC_KIND_EDIT:
        return std::make_unique<CZicEditItems>();
    case ZIC_KIND_FORMAT:
        return std::make_unique<CZicFormatItems>();
    case ZIC_KIND_AUTO:
        return std::make_unique<CZicAutoItems>();
    case ZIC_KIND_REPORT:
        return std::make_unique<CZicReportItems>();
    default:
        return nullptr;
    }
}
