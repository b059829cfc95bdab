// The designer's windows behind the data-entry build.
#include "designer/shell/BuildDEHost.h"

#include "designer/model/BuildItems.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"

CBuildDEDialogHost::CBuildDEDialogHost(CVekDoc* pDoc, QWidget* pParent)
    : m_pDoc(pDoc)
    , m_save(pDoc, pParent)
{
}

bool CBuildDEDialogHost::SaveNeeded()
{
    return m_pDoc->SaveNeeded();
}

QString CBuildDEDialogHost::AskBuildFile(CBuildDEItems* pOpts, DWORD dwLCID, const QString& strDir,
    const QString& strFileName, const QString& strFilter)
{
    return m_save.AskBuildFile(
        DE_BUILD_MODE, pOpts, dwLCID, strDir, QStringLiteral("KET"), strFileName, strFilter);
}

void CBuildDEDialogHost::ErrorBox(const QString& strText)
{
    platform::prompt().Show(strText, platform::Icon::Stop);
}

bool CBuildDEDialogHost::AskYesNo(const QString& strText)
{
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes;
}

void CBuildDEDialogHost::TryOut(const QString& strPath)
{
    if (!StartDataEntryProgram(strPath))
        platform::prompt().Show(QStringLiteral("Cannot start the data entry program."), platform::Icon::Stop);
}

bool OnBuildDataEntry(CVekDoc* pDoc, QWidget* pParent)
{
    CBuildDEDialogHost host(pDoc, pParent);
    CBuildDE build(*pDoc, host);
    return build.OnBuildDE();
}
