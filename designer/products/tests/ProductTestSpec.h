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
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Owns one CVekDoc and appends elements to it one at a time. Each helper returns the row of the
// element it added, so a caller can keep that row, as SkipWalkTest keeps S2's. Build every element
// first and call Validate last, before building a report.
class ProductSpec
{
public:
    ProductSpec()
        : m_pDoc(vekdoctest::NewDoc())
    {
        // Names SUBJECT as the subject variable; the specifications built on this then add a
        // question named SUBJECT as their first element.
        m_pDoc->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }

    // A specification whose one language is dwLCID, whatever the user's locale.
    explicit ProductSpec(DWORD dwLCID)
        : m_pDoc(NewDocIn(dwLCID))
    {
        m_pDoc->GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    }

    CVekDoc& Doc() { return *m_pDoc; }

    // Appends an element of kind nKind after the last one. It selects the row past the end,
    // inserts there, reads the new element's items, lets edit change them and writes them back. On
    // a document holding only SUBJECT, nRow is 1 and the call returns 1. The EXPECTs record a
    // failure without stopping, so one bad step still lets the test report the rest.
    UINT Add(UINT nKind, const std::function<void(CElementItems&)>& edit = {})
    {
        const UINT nRow = m_pDoc->GetElementCount();
        EXPECT_TRUE(m_pDoc->ChangeSelectionToRow(nRow, false, false));
        EXPECT_TRUE(m_pDoc->InsertAtActive(nKind));
        std::unique_ptr<CElementItems> pItems = m_pDoc->ReadElement(nRow);
        EXPECT_NE(pItems, nullptr);
        if (edit)
            edit(*pItems);
        // WriteElement is given no row, so the new row is made active again right before it.
        m_pDoc->SetActiveRow(nRow);
        EXPECT_TRUE(m_pDoc->WriteElement(pItems.get()));
        return nRow;
    }

    // Adds a question named strName with response type iType, numbered by one. Its text in every
    // language reads "Question about" and the name. Edit runs last, after these defaults, so it
    // can override any of them.
    UINT Data(const QString& strName, int iType, const std::function<void(CDataItems&)>& edit = {})
    {
        return Add(ITEM_DATA, [&](CElementItems& items) {
            auto& data = static_cast<CDataItems&>(items);
            data.m_strVarName = strName;
            data.m_iRespType = iType;
            // As a designer numbers questions: each one takes the next integer.
            data.m_iIncrement = 1;
            for (QString& strText : data.m_arrTexts)
                strText = QStringLiteral("Question about ") + strName;
            data.GetResponseItems();
            if (edit)
                edit(data);
        });
    }

    // Adds a skip with identifier strId that branches nCount elements in mode iMode. Its condition
    // is left as inserted; a test that needs one reads the element back and sets it, as
    // ADecimalTestValueIsTheNumberTyped does.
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

    // Adds a table with one category per character of strLetters. For example, "AB" gives two
    // items with suffixes A and B, labelled "Label A" and "Label B" and reading "thing A" and
    // "thing B" in each language.
    UINT Table(const QString& strLetters)
    {
        return Add(ITEM_TABLE, [&](CElementItems& items) {
            auto& table = static_cast<CTableItems&>(items);
            table.m_arrItems.resize(static_cast<size_t>(strLetters.size()));
            for (qsizetype i = 0; i < strLetters.size(); ++i) {
                CTableItem& item = table.m_arrItems[static_cast<size_t>(i)];
                // Init is given the table's language count, so each item gets one Lang entry per
                // language before the inner loop fills them.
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
    static std::unique_ptr<CVekDoc> NewDocIn(DWORD dwLCID)
    {
        // The user default locale is dwLCID only while the document is made; it returns to its
        // former value when language goes out of scope on return.
        const platform::locale::ScopedUserDefaultLcid language(dwLCID);
        return vekdoctest::NewDoc();
    }

    std::unique_ptr<CVekDoc> m_pDoc;
};

// One element of every kind that writes something and one question of every
// response kind; a label holds the RTF markup characters.
inline void AddEveryKind(ProductSpec& spec)
{
    // SUBJECT comes first, matching the subject variable the constructor names.
    spec.Data(QStringLiteral("SUBJECT"), RT_NUMBER);
    spec.Data(QStringLiteral("BRACES"), RT_YESNO, [](CDataItems& data) { data.m_strLabel = QStringLiteral("a {b} c\\d"); });
    spec.Data(QStringLiteral("SEX"), RT_GENDER);
    spec.Data(QStringLiteral("COLOR"), RT_PICKONE);
    spec.Data(QStringLiteral("FRUIT"), RT_CHECK);
    spec.Data(QStringLiteral("BDATE"), RT_DATE);
    spec.Data(QStringLiteral("WAKE"), RT_TIME);
    spec.Data(QStringLiteral("YEARS"), RT_SPAN);
    spec.Data(QStringLiteral("INCOME"), RT_MONEY);
    spec.Data(QStringLiteral("RATE"), RT_SCALE);
    spec.Data(QStringLiteral("NAME"), RT_TEXT);
    spec.Data(QStringLiteral("PHONE"), RT_PATTERN);
    spec.Data(QStringLiteral("ORDER"), RT_RANK);
    // JUMP branches over one element, the SKIPPED question right after it.
    spec.Skip(QStringLiteral("JUMP"), BRANCH_SKIP, 1);
    spec.Data(QStringLiteral("SKIPPED"), RT_NUMBER);
    spec.Add(ITEM_INFO, [](CElementItems& items) {
        auto& info = static_cast<CInfoItems&>(items);
        info.m_strItemID = QStringLiteral("Info-1");
        for (QString& str : info.m_arrTexts)
            str = QStringLiteral("Thank you");
    });
    spec.Add(ITEM_SECTION, [](CElementItems& items) {
        auto& sect = static_cast<CSectItems&>(items);
        sect.m_strItemID = QStringLiteral("Sect-1");
        for (QString& str : sect.m_arrHeadings)
            str = QStringLiteral("Household");
    });
    spec.Add(ITEM_EDIT, [](CElementItems& items) {
        auto& edit = static_cast<CEditItems&>(items);
        edit.m_strItemID = QStringLiteral("Edit-1");
        edit.m_iBranchMode = 0;
        for (QString& str : edit.m_arrMessages)
            str = QStringLiteral("Please check");
    });
    spec.Add(ITEM_AUTO, [](CElementItems& items) {
        auto& a = static_cast<CAutoItems&>(items);
        a.m_strVarName = QStringLiteral("TODAY");
        a.m_iAutoKind = 0;
    });
    // Validate runs once every element is in, so the dictionary and the identifiers cover them
    // all.
    spec.Validate();
}
