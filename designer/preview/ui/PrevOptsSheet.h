// Tools > Preview Options: the sheet CPrevOptsSheet with its pages CDlgPrevOpts ("General") and CDlgPrevLog
// ("Log").
#pragma once

#include "designer/preview/PrevLogRules.h"
#include "designer/preview/PreviewSettings.h"
#include "platform/Types.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class CVekDoc;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// Dialog 475: mode, start options, the appended texts and the preview date.
class CDlgPrevOpts : public QWidget
{
public:
    explicit CDlgPrevOpts(QWidget* pParent = nullptr);
    void Load(const CPreviewSettings& settings);
    void Store(CPreviewSettings& settings) const;

    QButtonGroup* m_pMode = nullptr; // 0 CAPI, 1 ACASI
    QCheckBox* m_pIgnore = nullptr;
    QCheckBox* m_pDateOn = nullptr;
    QDateEdit* m_pDate = nullptr;
    QCheckBox* m_pAppendName = nullptr;
    QCheckBox* m_pAppendInfo = nullptr;
    QCheckBox* m_pAppendEdit = nullptr;
};

// Dialog 489: the session log, its folder, the section name and the tracked
// variables.
class CDlgPrevLog : public QWidget
{
public:
    CDlgPrevLog(const std::vector<CTrackRow>& rows, QWidget* pParent = nullptr);
    void Load(const CPreviewSettings& settings);
    // The checks on OK; false (the message shown, the field focused) keeps the sheet open.
    bool Validate(const std::function<void(UINT, const QString&)>& errorBox);
    void Store(CPreviewSettings& settings) const;
    QStringList Tracked() const;
    void UpdateControls();

    QCheckBox* m_pLogOn = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QLineEdit* m_pSection = nullptr;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pAll = nullptr;
    QPushButton* m_pClear = nullptr;
    QPushButton* m_pInclude = nullptr;
    QPushButton* m_pExclude = nullptr;
};

// The sheet (caption 601). OK checks the log page, renames an existing log
// when the log settings changed, and writes the options record.
class CPrevOptsSheet : public QDialog
{
public:
    CPrevOptsSheet(CVekDoc& doc, QWidget* pParent = nullptr);
    void accept() override;

    CDlgPrevOpts* General() const { return m_pGeneral; }
    CDlgPrevLog* Log() const { return m_pLog; }
    QTabWidget* Tabs() const { return m_pTabs; }

private:
    CVekDoc& m_doc;
    CPreviewSettings m_before;
    QTabWidget* m_pTabs = nullptr;
    CDlgPrevOpts* m_pGeneral = nullptr;
    CDlgPrevLog* m_pLog = nullptr;
};

// Tools > Preview Options (32917) over a specification: true when OK wrote the options.
bool OnPreviewOptions(CVekDoc& doc, QWidget* pParent);
