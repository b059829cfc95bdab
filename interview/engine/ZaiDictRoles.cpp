// The identifier, gender and shared variables of a dictionary as the interview engine reads them.
#include "common/VekVersDict.h"
#include "interview/engine/ZaiInt.h"

namespace zai {

int GenderVariable(const CVekVersDict& dict)
{
    return dict.m_iIDExtra1 >= 0 ? dict.m_iIDExtra1 : -1;
}

int IdentifierVariable(const CVekVersDict& dict, int n)
{
    int iVar = -1;
    if (n == 0)
        iVar = dict.m_iSiteID;
    else if (n == 1)
        iVar = dict.m_iSubjectID;
    else if (n == 2 && !dict.m_QualIDs.empty())
        iVar = static_cast<int>(dict.m_QualIDs.front());
    return iVar >= 0 ? iVar : -1;
}

std::vector<UINT> SharedVariables(const CVekVersDict& dict)
{
    if (dict.m_QualIDs.size() < 2)
        return {};
    return std::vector<UINT>(dict.m_QualIDs.begin() + 1, dict.m_QualIDs.end());
}

} // namespace zai
