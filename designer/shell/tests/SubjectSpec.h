// A new specification the shell's window tests start from: its Subject ID question, saved.
#pragma once

#include "designer/model/DataItems.h"
#include "designer/model/OptsItems.h"
#include "designer/shell/MainFrame.h"
#include "designer/shell/VekApp.h"
#include "designer/shell/VekFrame.h"

#include <gtest/gtest.h>

#include <memory>

namespace vekshelltest {

// File > New on strPath, one numeric question SUBJECT as the Subject ID, saved: its window.
inline CVekFrame* NewSubjectSpec(CVekApp& app, CMainFrame& main, const QString& strPath)
{
    EXPECT_TRUE(app.NewFile(strPath));
    CVekFrame* pFrame = main.GetActiveDocFrame();
    if (!pFrame)
        return nullptr;
    CVekDoc& doc = *pFrame->GetDocument();
    doc.GetOptions().SetString(OPT_SUBJECT_VAR, QStringLiteral("SUBJECT"));
    EXPECT_TRUE(doc.ChangeSelectionToRow(0, false, false));
    EXPECT_TRUE(doc.InsertAtActive(ITEM_DATA));
    std::unique_ptr<CElementItems> pItems = doc.ReadElement(0);
    auto& data = dynamic_cast<CDataItems&>(*pItems);
    data.m_strVarName = QStringLiteral("SUBJECT");
    data.m_iRespType = RT_NUMBER;
    for (QString& strText : data.m_arrTexts)
        strText = QStringLiteral("Subject?");
    data.GetResponseItems();
    doc.SetActiveRow(0);
    EXPECT_TRUE(doc.WriteElement(pItems.get()));
    EXPECT_TRUE(doc.DoSave(doc.GetPathName()));
    pFrame->RefreshRows();
    return pFrame;
}

} // namespace vekshelltest
