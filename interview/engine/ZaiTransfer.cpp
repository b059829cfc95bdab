// Questionnaire chaining: the launch request, and the answers carried from one interview into the next.
#include "interview/engine/SavedResponse.h"
#include "interview/engine/ZaiInt.h"

bool CZaiInt::LaunchQuestionnaire(CZicEditItems*)
{
    return false;
}

std::unique_ptr<CSavedResponse> CZaiInt::GetSavedResponse(UINT)
{
    return nullptr;
}

void CZaiInt::GetTransferResponses(std::vector<std::unique_ptr<CSavedResponse>>&) { }

bool CZaiInt::PutSavedResponse(const CSavedResponse*)
{
    return true;
}
