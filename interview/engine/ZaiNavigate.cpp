// CZaiInt navigation: screen results, forward jumps, the way back through display formats, end codes and
// fatal errors.
#include "interview/engine/ZaiInt.h"

bool CZaiInt::Navigate(int, bool, int)
{
    return false;
}
bool CZaiInt::JumpToItem(int, bool, int)
{
    return true;
}
UINT CZaiInt::BackToItem(UINT nIndex)
{
    return nIndex;
}
void CZaiInt::RestoreFormat(int) { }
int CZaiInt::GetBackTarget(int nIndex)
{
    return nIndex;
}
void CZaiInt::FatalError(int) { }
void CZaiInt::AbortInterview() { }
void CZaiInt::ApplyFormatToScreen(const CZaiFormatInfo&, bool, bool) { }
