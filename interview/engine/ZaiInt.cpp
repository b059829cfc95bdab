// CZaiInt: opening an interview, the screen settings, and the loop over the control file's items.
#include "interview/engine/ZaiInt.h"

#include "interview/engine/ArnDoc.h"
#include "interview/engine/ZicDataItems.h"
#include "interview/engine/ZicInfoItems.h"

CZaiInt::CZaiInt(IZaiHost* pHost, ZaiClock clock)
    : m_pHost(pHost)
    , m_Clock(std::move(clock))
{
}

CZaiInt::~CZaiInt() = default;

bool CZaiInt::OpenInterview(const QString&, const QString&, const QString&, bool)
{
    return false;
}
bool CZaiInt::LoadScreenSettings()
{
    return false;
}
bool CZaiInt::CreateScreen()
{
    return false;
}
void CZaiInt::ProcessItems() { }

DWORD CZaiInt::GetDictFlags() const
{
    return 0;
}
QString CZaiInt::GetDataPath() const
{
    return {};
}
bool CZaiInt::IsDataFileCreatedNow() const
{
    return false;
}
int CZaiInt::PickPriorInterview(const std::vector<CPriorEncCopy>& copies)
{
    return m_pHost ? m_pHost->PickEncryptedCopy(copies) : -1;
}
void CZaiInt::CloseDataDoc() { }
bool CZaiInt::OpenDataDoc(const QString&)
{
    return false;
}
