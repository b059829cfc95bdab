// Fills in item texts and the automatic values of an interview.
#include "interview/engine/ZaiInt.h"

QString CZaiInt::SubstituteFills(const QString& strText, bool)
{
    return strText;
}

int CZaiInt::ComputeAutoValue(CZicAutoItems*, QString&)
{
    return 0;
}
