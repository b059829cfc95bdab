// FilledWarehouse: hux with a new warehouse holding three typed interviews from an open data file, ready to
// export.
#pragma once

#include "warehouse/ui/DocFrame.h"
#include "warehouse/ui/HUXApp.h"
#include "warehouse/ui/IntView.h"
#include "warehouse/ui/MainFrame.h"
#include "warehouse/ui/SaveExportDlg.h"
#include "warehouse/ui/tests/NewFileApp.h"

#include "common/tests/IntDocTestSupport.h"
#include "testsupport/TestSupport.h"
#include "warehouse/WhDoc.h"

#include <QAction>
#include <QMdiArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace huxtest {

// Three interviews of a version with a site and a subject text and two whole numbers.
inline QByteArray SourceFile()
{
    CIntDoc doc;
    doc.SetDataKind(DATAKIND_AUTOMATED);
    doc.SetIdentity(intdoctest::kIdentity);
    if (!intdoctest::OpenMem(doc, QByteArray()))
        return {};
    auto pDict = intdoctest::MakeVersion(1111, 4);
    for (UINT v = 0; v < 4; ++v) {
        CVekVar* pVar = pDict->GetVarInfo(v);
        pVar->m_iType = v < 2 ? 0 : VARTYPE_NUMERIC;
        pVar->m_dwFlags = v < 2 ? VARFLAG_TEXT : VARFLAG_NUMERIC;
        pVar->m_nParseSetting = 10;
        pVar->m_lMax = 9999;
    }
    for (UINT k = 0; k < 3; ++k)
        if (!intdoctest::WriteOne(doc, *pDict, k))
            return {};
    if (!doc.OnSaveDocument(QString()))
        return {};
    return intdoctest::FileBytes(doc);
}

// hux with a new warehouse (STUDY.HOB) holding the three interviews of SITE.ARN,
// which stays open as a source, ready to export.
inline void OpenFilledWarehouse(const QTemporaryDir& dir, NewFileApp& app, CWhDoc*& pWh, QAction*& pAction)
{
    const QString src = dir.filePath(QStringLiteral("SITE.ARN"));
    ASSERT_TRUE(vektest::WriteFile(src, SourceFile()));
    ASSERT_TRUE(app.InitInstance({}, false));
    app.strNewFile = dir.filePath(QStringLiteral("STUDY.HOB"));
    app.OnCommand(ID_NEW_WAREHOUSE);
    pWh = app.GetWarehouse();
    ASSERT_NE(pWh, nullptr);
    CMainFrame* pMain = app.GetMainFrame();
    CDocFrame* pFrame = app.FrameOf(pWh);
    CDocFrame* pSource = app.OpenDocument(src, HuxTemplate::Source);
    ASSERT_NE(pSource, nullptr);
    pSource->GetView()->selectAll();
    pSource->GetView()->Transfer(pWh);
    ASSERT_EQ(pWh->GetIntCount(), 3u);
    pFrame->mdiArea()->setActiveSubWindow(pFrame);
    pMain->UpdateCommands();
    pAction = pMain->FindAction(ID_EXPORT_INTERVIEWS);
    ASSERT_NE(pAction, nullptr);
    ASSERT_TRUE(pAction->isEnabled());
}

} // namespace huxtest
