// The designer's windows behind the data-entry build.
#include "designer/shell/BuildDEHost.h"

#include "designer/build/BuildDE.h"
#include "designer/model/VekDoc.h"
#include "platform/Prompt.h"

#include <QDesktopServices>
#include <QUrl>

CBuildDEDialogHost::CBuildDEDialogHost(CVekDoc* pDoc, QWidget* pParent)
    : m_save(pDoc, pParent)
{
}

QString CBuildDEDialogHost::AskBuildFile(UINT nProduct, CBuildItems* pBuildItems, DWORD dwLCID,
    const QString& strDir, const QString& strExt, const QString& strFileName, const QString& strFilter)
{
    return m_save.AskBuildFile(nProduct, pBuildItems, dwLCID, strDir, strExt, strFileName, strFilter);
}

bool CBuildDEDialogHost::AskYesNo(UINT nMsgId, const QString& strText)
{
    (void)nMsgId;
    return platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes;
}

void CBuildDEDialogHost::ErrorBox(UINT nMsgId, const QString& strText)
{
    (void)nMsgId;
    platform::prompt().Show(strText, platform::Icon::Stop);
}

bool CBuildDEDialogHost::SaveNeeded(CVekDoc& doc)
{
    return doc.SaveNeeded();
}

void CBuildDEDialogHost::OpenFile(const QString& strPath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(strPath));
}

void CBuildDEDialogHost::StartProgram(const QString& strProgram, const QString& strControlFile)
{
    (void)strProgram;
    if (!StartDataEntryProgram(strControlFile))
        platform::prompt().Show(QStringLiteral("Cannot start the data entry program."), platform::Icon::Stop);
}

bool CBuildDEDialogHost::CheckLink(const QUrl& url)
{
    (void)url;
    return false;
}

bool OnBuildDataEntry(CVekDoc* pDoc, QWidget* pParent)
{
    CBuildDEDialogHost host(pDoc, pParent);
    CBuildDE build(*pDoc, host);
    return build.OnBuildDE();
}
