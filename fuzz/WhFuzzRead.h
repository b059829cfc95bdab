// What the warehouse fuzz targets read from a document that opened, and the counts a saved one must
// open again with.
#pragma once

#include "common/AuditTrail.h"
#include "common/ExclusionList.h"
#include "common/VekIntData.h"
#include "common/VekVersDict.h"
#include "fuzz/FuzzFiles.h"
#include "warehouse/WhDoc.h"
#include "warehouse/WhHooks.h"

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace fuzzfiles {

// Records read per input; enough to cover what a small input can hold.
inline constexpr UINT kMaxVisits = 256;

// Answers every dialog as a user who declines: Cancel to the format upgrade, No to replacing, no
// password, no Save Copy As. Progress runs on, so a save's compaction is exercised to its end.
class DecliningFrame : public CNullWhFrame
{
public:
    Upgrade AskFormatUpgrade(const QString&, bool) override { return Upgrade::Cancel; }
    CWhDoc* OpenWarehouse() override { return pWarehouse; }
    CWhDoc* pWarehouse = nullptr;
};

struct WhCounts
{
    UINT nInterviews = 0;
    UINT nVersions = 0;
    UINT nAudit = 0;
    UINT nDeleted = 0;
    std::vector<int> subsets; // per version; -1 without a dictionary
    bool operator==(const WhCounts&) const = default;

    QByteArray Text() const
    {
        QByteArray text = QByteArray("interviews ") + QByteArray::number(nInterviews) + " versions "
            + QByteArray::number(nVersions) + " audit " + QByteArray::number(nAudit) + " deleted "
            + QByteArray::number(nDeleted) + " subsets";
        for (int n : subsets)
            text += ' ' + QByteArray::number(n);
        return text;
    }
};

inline WhCounts CountsOf(CWhDoc& doc)
{
    WhCounts counts;
    counts.nInterviews = doc.GetIntCount();
    counts.nVersions = doc.GetVersCount();
    counts.nAudit = doc.GetAuditCount();
    counts.nDeleted = doc.GetDelCount(-1);
    for (UINT n = 0; n < std::min(doc.GetVersCount(), kMaxVisits); ++n) {
        const CVekVersDict* pDict = doc.GetVersion(n);
        counts.subsets.push_back(pDict ? pDict->GetNumExLists() : -1);
    }
    return counts;
}

inline void ReadEverything(CWhDoc& doc)
{
    for (UINT n = 0; n < std::min(doc.GetVersCount(), kMaxVisits); ++n) {
        CVekVersDict* pDict = doc.GetVersion(n);
        if (!pDict)
            continue;
        doc.GetVersionName(n);
        doc.GetVersionState(n);
        for (UINT v = 0; v < std::min(pDict->GetVarCount(), kMaxVisits); ++v)
            pDict->GetVarInfo(v);
        for (int s = 0; s < std::min(pDict->GetNumExLists(), static_cast<int>(kMaxVisits)); ++s) {
            const CExclusionList* pList = pDict->GetExList(s);
            Require(pList != nullptr, "a subset within the count is missing");
            pList->GetName();
            pList->GetLabel();
            for (int v = 0; v < std::min(pList->GetCount() + 1, static_cast<int>(kMaxVisits)); ++v)
                pList->Exclude(v);
        }
        pDict->GetVersFont().GetControlWords();
    }
    doc.GetStdVersion();
    for (UINT n = 0; n < std::min(doc.GetIntCount(), kMaxVisits); ++n) {
        CVekIntData* pData = doc.GetInterview(n);
        for (UINT v = 0; pData && v < std::min(pData->GetSize(), kMaxVisits); ++v)
            pData->GetVarData(v);
    }
    const CAuditTrail& trail = doc.GetAuditTrail();
    for (int n = 0; n < std::min(trail.GetCount(), static_cast<int>(kMaxVisits)); ++n)
        trail.CopyRecord(n);
    doc.GetCompCount();
}

} // namespace fuzzfiles
