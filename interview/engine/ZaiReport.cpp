// Report items and summary reports of an interview.
#include "interview/engine/ZaiInt.h"

void CZaiInt::WriteReportItem(CZicReportItems*) { }

bool CZaiInt::WriteSummaryReport(const QString&)
{
    return false;
}
