// The entry program's form as its engine sees it, for the author tests that key a built file: one field per
// part of a question, the last part's field running the checks that choose where the form goes on.
#pragma once

#include "common/VekVar.h"
#include "common/ZecItems.h"
#include "dataentry/KetInt.h"

#include <gtest/gtest.h>

#include <vector>

namespace authortest {

class EntryForm : public CKetForm
{
public:
    struct Field
    {
        int nVar = -1;
        bool bLast = true;
    };
    explicit EntryForm(CKetInt& ket)
        : m_ket(ket)
    {
    }
    int AddQuestion(UINT, const CZecDataItems& items) override
    {
        const int nFirst = GetFieldCount();
        const CVekVar* pVar
            = items.m_nVarIndex >= 0 ? m_ket.GetVarInfo(static_cast<UINT>(items.m_nVarIndex)) : nullptr;
        const UINT nKind = items.m_nFieldKind;
        if ((nKind == 2 || nKind == 5 || nKind == 6) && !items.m_SubFields.empty()) {
            for (std::size_t i = 0; i < items.m_SubFields.size(); ++i) {
                // A part is numbered among its variable's parts.
                const UINT nPart = items.m_SubFields[i].nPart;
                const bool bPart = pVar && nPart < pVar->m_Parts.size();
                EXPECT_TRUE(bPart) << "part " << nPart << " of record variable " << items.m_nVarIndex;
                fields.push_back({ bPart ? static_cast<int>(pVar->m_Parts[nPart]) : items.m_nVarIndex,
                    i + 1 == items.m_SubFields.size() });
            }
        } else {
            fields.push_back({ items.m_nVarIndex, true });
        }
        return nFirst;
    }
    void RefreshQuestion(int) override { }
    int GetFieldCount() const override { return static_cast<int>(fields.size()); }

    std::vector<Field> fields;

private:
    CKetInt& m_ket;
};

} // namespace authortest
