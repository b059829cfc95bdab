// A specification built in memory element by element, for the product tests.
#pragma once

#include "designer/build/Validator.h"
#include "designer/model/DataItems.h"
#include "designer/model/EditItems.h"
#include "designer/model/ElementItems.h"
#include "designer/model/InfoItems.h"
#include "designer/model/OptsItems.h"
#include "designer/model/RespItems.h"
#include "designer/model/SectItems.h"
#include "designer/model/TableItems.h"
#include "designer/model/VekDoc.h"
#include "designer/model/tests/VekDocTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class ProductSpec
{
public:
    ProductSpec()
        : m_pDoc(vekdoctest::NewDoc())
    {
        m_pDoc->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }

    CVekDoc& Doc() { return *m_pDoc; }

    UINT Add(UINT nKind, const std::function<void(CElementItems&)>& edit = {})
    {
        const UINT nRow = m_pDoc->GetElementCount();
        EXPECT_TRUE(m_pDoc->ChangeSelectionToRow(nRow, false, false));
        EXPECT_TRUE(m_pDoc->InsertAtActive(nKind));
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        EXPECT_NE(pItems, nullptr);
        if (edit)
            edit(*pItems);
        m_pDoc->SetActiveRow(nRow);
        EXPECT_TRUE(m_pDoc->WriteElement(pItems.get()));
        return nRow;
    }

    UINT Data(const QString& strName, int iType, const std::function<void(CDataItems&)>& edit = {})
    {
        return Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = strName;
            data.m_iRespType = iType;
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Question about ") + strName;
            data.GetResponseItems();
            if (edit)
                edit(data);
        });
    }

    UINT Skip(const QString& strId, int iMode, UINT nCount, const QString& strMarker = QString())
    {
        return Add(ITEM_SKIP, [&](CElementItems& items) {
            auto& skip = static_cast<CSkipItems&>(items);
            skip.m_strItemID = strId;
            skip.m_iBranchMode = iMode;
            skip.m_nBranchCount = nCount;
            skip.m_strMarker = strMarker;
        });
    }

    UINT Table(const QString& strLetters)
    {
        return Add(ITEM_TABLE, [&](CElementItems& items) {
            auto& table = static_cast<CTableItems&>(items);
            table.m_arrItems.resize(static_cast<size_t>(strLetters.size()));
            for (qsizetype i = 0; i < strLetters.size(); ++i) {
                CTableItem& item = table.m_arrItems[static_cast<size_t>(i)];
                item.Init(table.m_arrLCIDs.GetSize());
                item.m_chSuffix = strLetters.at(i);
                for (CTableItem::Lang& lang : item.m_arrLang) {
                    lang.strLabel = QStringLiteral("Label ") + strLetters.at(i);
                    lang.strText = QStringLiteral("thing ") + strLetters.at(i);
                }
            }
        });
    }

    // Validation fills the dictionary, the item identifiers and the markers.
    void Validate()
    {
        CVekValidator validator(*m_pDoc);
        validator.Validate(0, 0, false);
    }

private:
    std::unique_ptr<CVekDoc> m_pDoc;
};
