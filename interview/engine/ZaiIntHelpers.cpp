// The interview's helpers for the frame and the screen: probe, notes, picture, help topic, data file names.
#include "interview/engine/ZaiInt.h"

#include "interview/engine/ZicDataItems.h"

QString CZaiInt::GetIdText()
{
    return {};
}
int CZaiInt::GetHelpContext()
{
    return 0;
}
void CZaiInt::ShowProbe() { }
void CZaiInt::EditNotes() { }
void CZaiInt::ShowImage() { }
QString CZaiInt::GetDefaultDataPath() const
{
    return {};
}
bool CZaiInt::RenameDataFile()
{
    return false;
}
void CZaiInt::RevertDataFile() { }
void CZaiInt::CloseDataFile() { }
std::unique_ptr<CZicDataItems> CZaiInt::ReadItemCallback(UINT)
{
    return nullptr;
}
bool CZaiInt::OpenLinkedDocument(const QString&)
{
    return false;
}
void CZaiInt::AppendNotesLog(const QString&) { }
bool CZaiInt::OpenNotesLog(const QString&)
{
    return false;
}
