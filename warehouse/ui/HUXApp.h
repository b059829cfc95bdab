// CHUXApp, the warehouse manager: its document templates, the warehouse and shipment it holds, the
// application commands, the multi-file transfer, drag and drop between lists, and the window services the
// documents ask for.
#pragma once

#include "common/ui/VekCommandManager.h"
#include "common/ui/VekRecentFiles.h"
#include "platform/Prompt.h"
#include "platform/Types.h"
#include "warehouse/LocalWhDoc.h"
#include "warehouse/WhHooks.h"
#include "warehouse/ui/WhFrameBridge.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CAddSelectedThread;
class CDocFrame;
class CIntView;
class CMainFrame;
class CWhDoc;
class QPrinter;
class QProgressDialog;

// Application commands.
inline constexpr UINT ID_NEW_WAREHOUSE = 32771;
inline constexpr UINT ID_NEW_SHIPMENT = 32772;
inline constexpr UINT ID_OPEN_WAREHOUSE = 32781;
inline constexpr UINT ID_CLOSE_WAREHOUSE = 32793;
inline constexpr UINT ID_OPEN_SHIPMENT = 32794;
inline constexpr UINT ID_RECENT_WAREHOUSE_FIRST = 32796;
inline constexpr UINT ID_RECENT_WAREHOUSE_LAST = 32803;
inline constexpr UINT ID_RECENT_SOURCE_FIRST = 32804;
inline constexpr UINT ID_RECENT_SOURCE_LAST = 32811;
inline constexpr UINT ID_SAVE_RECON = 32829;
inline constexpr UINT ID_ADD_FILES = 32859;
inline constexpr UINT ID_FILE_IMPORT = 32866;
inline constexpr UINT ID_ADD_FOLDER = 32874;
inline constexpr UINT ID_KEY_PREPARE = 32850;
inline constexpr UINT ID_KEY_BACKUP = 32851;
inline constexpr UINT ID_KEY_RESTORE = 32852;
inline constexpr UINT ID_FILE_OPEN = 57601;
inline constexpr UINT ID_FILE_CLOSE = 57602;
inline constexpr UINT ID_FILE_SAVE = 57603;
inline constexpr UINT ID_FILE_PRINT_SETUP = 57606;
inline constexpr UINT ID_FILE_PRINT = 57607;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr UINT ID_FILE_SAVE_COPY = 57611;
inline constexpr UINT ID_APP_ABOUT = 57664;
inline constexpr UINT ID_APP_EXIT = 57665;
inline constexpr UINT ID_HELP_CONTENTS = 57667;
// Outside the ranges of the recent-file items.
inline constexpr UINT ID_HELP_OVERVIEW = 32900;
inline constexpr UINT ID_HELP_GETTING = 57668;
inline constexpr UINT ID_VIEW_TOOLBAR = 59392;
inline constexpr UINT ID_VIEW_STATUS_BAR = 59393;
inline constexpr UINT ID_WINDOW_NEW = 57648;
inline constexpr UINT ID_WINDOW_CASCADE = 57650;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 57651;
inline constexpr UINT ID_WINDOW_TILE_VERT = 57652;
// List commands (the list handles them).
inline constexpr UINT ID_COPY_TO_WAREHOUSE = 32774;
inline constexpr UINT ID_SHIP_FROM_WAREHOUSE = 32775;
inline constexpr UINT ID_POST_RECEIPTS = 32776;
inline constexpr UINT ID_SORT_STATUS = 32786;
inline constexpr UINT ID_SORT_VERSION = 32787;
inline constexpr UINT ID_SORT_TIME = 32789;
inline constexpr UINT ID_SORT_IDS = 32790;
inline constexpr UINT ID_EDIT_SELECT_ALL = 57642;
inline constexpr UINT ID_EDIT_INVERT = 32813;

// The document kinds the program opens a path as.
enum class HuxTemplate { Source, Warehouse, Shipment, Recon };

class CHUXApp : public QObject, public IWhFrame, public CVekCmdTarget
{
    Q_OBJECT

public:
    CHUXApp();
    ~CHUXApp() override;

    // Start-up with the arguments after the program name; false when the program
    // cannot start. bShow false keeps the main window hidden (tests).
    bool InitInstance(const QStringList& args, bool bShow = true);
    void ExitInstance();

    CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
    CWhDoc* GetWarehouse() const { return m_pWarehouse; }
    CWhDoc* GetShipment() const { return m_pShipment; }
    const QString& GetDataPath() const { return m_strDataPath; }
    const QString& GetUserName() const { return m_strUserName; }
    CVekRecentFiles& RecentWarehouses() { return m_recentWarehouses; }
    CVekRecentFiles& RecentSources() { return m_recentSources; }

    // ---- documents ----
    // Opens path as the local warehouse; its folder becomes the data folder.
    CDocFrame* OpenWarehouseDoc(const QString& path, bool bCreate = false);
    // Opens path with a template (a source by its extension).
    CDocFrame* OpenDocument(const QString& path, HuxTemplate kind, bool bCreate = false);
    // The frame showing pDoc, and every list of it.
    CDocFrame* FrameOf(const CWhDoc* pDoc) const;
    QList<CIntView*> ViewsOf(const CWhDoc* pDoc) const;
    QList<CDocFrame*> FramesOf(const CWhDoc* pDoc) const;
    // Window > New Window: another list of the active window's document.
    CDocFrame* OnWindowNew();
    bool CanOpenWindowOn(const CWhDoc* pDoc) const;
    // Every file an open document is read from or kept in (an encrypted copy's
    // .ENK beside its plain copy), which no export may replace.
    QStringList HeldFiles() const;
    void AddToRecentWarehouses(const QString& path);
    void AddToRecentFiles(const QString& path);
    // The save-changes questions of the shipment, the sources, then the warehouse;
    // the first refusal stops.
    bool SaveAllModified();
    // Whether a document of the kind recognises the path's extension for a transfer.
    static std::unique_ptr<CWhDoc> MakeTransferSource(const QString& path);
    static std::unique_ptr<CWhDoc> MakeDocument(const QString& path, HuxTemplate kind);

    // ---- commands ----
    void OnCommand(UINT nID);
    void OnUpdateCmdUI(CVekCmdUI& ui) override;
    void OnNewWarehouse();
    void OnOpenWarehouse();
    void OnCloseWarehouse();
    void OnFileOpen();
    // Open Source Data is on: a warehouse is open.
    bool CanOpenSources() const { return m_pWarehouse != nullptr; }
    // Opens each file as Open Source Data opens the file it is given (files dropped on
    // the main window).
    void OpenSources(const QStringList& paths);
    void OnNewShipment();
    void OnOpenShipment();
    // Export Reconciliations: the warehouse's versions and reconciliations into a new .LVN.
    void OnSaveRecon();
    // The printer Print, Preview and Print Setup share.
    QPrinter& Printer();
    void OnPrintSetup();
    void OnAddFiles();
    void OnAddFilesFromFolder();
    void OnOpenRecentWarehouse(int nIndex);
    void OnOpenRecentFile(int nIndex);
    // Key exchange and the web import (HUXAppKeys.cpp); the Run/Ask members are the
    // boxes, which tests answer.
    bool OnKeyExchangeCommand(UINT nID);
    bool UpdateKeyExchangeCommand(CVekCmdUI& ui);
    void OnKeyexchangePrepare();
    void OnKeyexchangeBackup();
    void OnKeyexchangeRestore();
    void OnFileImport();

    // ---- multi-file transfer ----
    // Starts the worker over names in strFolder; false (and 360 for a folder) when
    // there is nothing to transfer.
    bool StartTransfer(const QString& strFolder, const QStringList& names, bool bReplaceAll);
    bool IsTransferRunning() const { return m_pThread != nullptr; }
    // The end of a transfer (after 1126): the duplicate option comes back.
    void AddFinish();

    // ---- drag and drop ----
    // False (and 156) when interviews may not leave pView's document.
    bool OnDrag(CIntView* pView);
    void OnDrop(CIntView* pView);
    CIntView* GetDragView() const;

    // ---- the window services (IWhFrame), always on the GUI thread ----
    Upgrade AskFormatUpgrade(const QString& strPath, bool bUpdateOffered) override;
    Replace AskReplace(const QString& strIds, const Duplicate& held, const Duplicate& incoming) override;
    bool AskReadPassword(const QString& strFileName, const QString& strVersionName, const CIntPassword& entry,
        QString& strPassword) override;
    bool AskSaveCopyAs(
        const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard) override;
    void PostCommand(int nCommand) override;
    void ShowCounts(UINT nTotal, UINT nLive, UINT nComplete) override;
    void InterviewAdded(CWhDoc* pDoc, UINT nEntry) override;
    void UpdateAllImages(CWhDoc* pDoc) override;
    void ProgressShow(const QString& strTitle, const QString& strMessage, UINT nCount) override;
    bool ProgressStep() override;
    void ProgressClose() override;
    CWhDoc* OpenWarehouse() override { return m_pWarehouse; }
    void ShipmentClosed(CWhDoc* pDoc) override;

    // The frame is going away; its document with it when bLast.
    void FrameClosing(CDocFrame* pFrame, bool bLast);

signals:
    // A multi-file transfer ended and its message was shown.
    void TransferFinished(const QString& strText);

protected:
    // The file dialogs; tests answer them.
    virtual QString ChooseNewFile(const QString& strTitle, const QString& strExt, const QString& strFilter,
        const QString& strDefaultName = {});
    virtual QString ChooseOpenFile(const QString& strTitle, const QString& strFilter);
    virtual bool ChooseAddFiles(QString& strFolder, QStringList& names, bool& bReplaceAll);
    virtual bool ChooseFolder(QString& strFolder, bool& bReplaceAll);
    virtual bool RunAddKey(class CControlFileKeys& keys, QString& strUser);
    virtual bool AskNewPassword(QString& strPassword);
    virtual bool AskPassword(QString& strPassword);
    // The import box; the saved shipment's path, empty when none was made.
    virtual QString RunImport();
    // The Save Copy As box (CSaveWhouseDlg).
    virtual bool ChooseSaveCopy(
        const QString& strDefaultPath, bool bAllowDiscard, QString& strPath, bool& bDiscard);
    // The page set-up box over the shared printer.
    virtual void RunPrintSetup(QPrinter& printer);

private:
    void SetDataPath(const QString& strFolder);
    void OnTransferEnded(const QString& strText);
    void CloseFrame(CDocFrame* pFrame);

    std::unique_ptr<CMainFrame> m_pMainFrame;
    CWhDoc* m_pWarehouse = nullptr;
    bool m_bOpeningWarehouse = false;
    CWhDoc* m_pShipment = nullptr;
    bool m_bSavingRecons = false;
    CVekRecentFiles m_recentWarehouses;
    CVekRecentFiles m_recentSources;
    QString m_strUserName;
    QString m_strDataPath;
    QPointer<CIntView> m_pDragView;

    // The running transfer.
    QString m_strAddFolder;
    QStringList m_addNames;
    QPointer<CIntView> m_pNotifyView;
    UINT m_nSavedDupOption = 0;
    CAddSelectedThread* m_pThread = nullptr;

    std::unique_ptr<QPrinter> m_pPrinter;
    QPointer<QProgressDialog> m_pProgress;
    bool m_bProgressCancelled = false;

    // Worker calls hop to the GUI thread through these.
    CWhFrameBridge m_frameBridge;
    std::unique_ptr<CPromptBridge> m_pPromptBridge;
    IWhFrame* m_pPreviousFrame = nullptr;
    platform::Prompt* m_pPreviousPrompt = nullptr;
    IWhReconciliation* m_pPreviousRecon = nullptr;
    bool m_bInstalled = false;
};
