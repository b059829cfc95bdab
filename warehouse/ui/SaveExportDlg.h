// Export Interviews' windows: the save dialog CSaveExportDlg with its subset list and Options button, the
// seven option dialogs, and OnSaveData, which runs the command.
#pragma once

#include "common/ExportItems.h"
#include "platform/Types.h"

#include <QDialog>
#include <QFileDialog>

#include <array>
#include <functional>

class CWhDoc;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The toolkit's own save dialog with the subset list (1114) and the Options
// button (1333) below it. The filter position maps to the export type; both
// extra controls are disabled for the format library program and the comments
// log. The options edited are a copy, taken by the caller after OK.
class CSaveExportDlg : public QFileDialog
{
    Q_OBJECT

public:
    CSaveExportDlg(const QStringList& subsets, int nSubsetPosition, const QString& strFolder,
        const QString& strFile, UINT nType, const CExportItems& items, QWidget* pParent = nullptr);

    UINT GetType() const;
    int SubsetPosition() const;
    QString Path() const;
    const CExportItems& Items() const { return m_items; }

    QComboBox* SubsetList() const { return m_pSubsets; }
    QPushButton* OptionsButton() const { return m_pOptions; }

    // The overwrite question for a chosen path; true when the name may be used.
    static bool OnFileNameOK(UINT nType, const QString& strPath);

    // Why a chosen type and path may not be written (empty: they may). A refused
    // name is shown before the overwrite question and the dialog stays open.
    using TargetCheck = std::function<QString(UINT nType, const QString& strPath)>;
    void SetTargetCheck(TargetCheck check) { m_check = std::move(check); }

public slots:
    void accept() override;

private:
    void OnTypeChanged();
    void OnOptions();

    CExportItems m_items;
    QComboBox* m_pSubsets;
    QPushButton* m_pOptions;
    TargetCheck m_check;
};

// One option dialog per format; each edits the settings it is given and writes
// them back only when every field passes its check.
class CDlgExportOpts : public QDialog
{
    Q_OBJECT

public:
    CDlgExportOpts(UINT nType, CExportItems& items, QWidget* pParent = nullptr);

public slots:
    void accept() override;

private:
    bool Refuse(QWidget* pField, const QString& strText);

    UINT m_nType;
    CExportItems& m_items;
    QCheckBox* m_pOption1 = nullptr;
    std::array<QCheckBox*, 4> m_pRelational {};
    QCheckBox* m_pOption6 = nullptr;
    QComboBox* m_pMode = nullptr;
    std::array<QLineEdit*, EXPORT_KINDS> m_pNumbers {};
    std::array<QLineEdit*, EXPORT_KINDS> m_pTexts {};
    std::array<QLineEdit*, EXPORT_KINDS> m_pStata {};
    QLineEdit* m_pSeparator = nullptr;
    QCheckBox* m_pUpper = nullptr;
    QLineEdit* m_pDataSet = nullptr;
};

// The seven dialogs by their names.
class CDlgSpssOpts : public CDlgExportOpts
{
public:
    CDlgSpssOpts(CExportItems& items, QWidget* pParent = nullptr);
};
class CDlgSasOpts : public CDlgExportOpts
{
public:
    CDlgSasOpts(CExportItems& items, QWidget* pParent = nullptr);
};
class CDlgDaoOpts : public CDlgExportOpts
{
public:
    CDlgDaoOpts(CExportItems& items, QWidget* pParent = nullptr);
};
class CDlgFlatOpts : public CDlgExportOpts
{
public:
    CDlgFlatOpts(CExportItems& items, QWidget* pParent = nullptr);
};
class CDlgASCIIOpts : public CDlgExportOpts
{
public:
    CDlgASCIIOpts(CExportItems& items, QWidget* pParent = nullptr);
};
class CDlgStataOpts : public CDlgExportOpts
{
public:
    CDlgStataOpts(CExportItems& items, QWidget* pParent = nullptr);
};
class CDlgSasXmlOpts : public CDlgExportOpts
{
public:
    CDlgSasXmlOpts(CExportItems& items, QWidget* pParent = nullptr);
};

// The warehouse's Export Interviews command. heldFiles: the files besides the
// document's own that the program has open, which no export may replace.
inline constexpr UINT ID_EXPORT_INTERVIEWS = 32826;
void OnSaveData(CWhDoc& doc, QWidget* pParent, const QStringList& heldFiles = {});
