// CVekValueSnapshot: the values one answer may change, kept so that a refused answer can be put back.
#pragma once

#include "common/VekValue.h"
#include "platform/Types.h"

#include <QString>

#include <vector>

class CVekIntData;
class CVekVar;

// Every value a check may change: the variable, its parts, its combined
// variable and that one's parts, with the record's identifiers and modified
// flag. A refused or undone answer puts them all back, so invalid input never
// leaves a partly stored answer.
class CVekValueSnapshot
{
public:
    explicit CVekValueSnapshot(CVekVar* pVar);

    void Restore();
    // The variable's own value before the change (an empty one when it had none).
    CVekValue Own() const;
    // Makes the variable's own value fresh, so that a store can be seen.
    void ClearOwn();

private:
    struct Slot
    {
        UINT nIndex;
        bool bHad;
        CVekValue value;
    };

    void Add(UINT nIndex);

    CVekIntData* m_pData;
    UINT m_nOwn;
    std::vector<Slot> m_slots;
    QString m_strSite;
    QString m_strSubject;
    QString m_strQual;
    bool m_bModified = false;
};
