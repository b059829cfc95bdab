// The version details sheet (CVersSheet with CVersPage, CIDsPage, CVarsPage, CConvPage) and its dialogs:
// CDlgIDs, CDlgVar, CDlgConv, CDlgSelVar, and the export subset dialogs CDlgExclSave, CDlgExclSelect.
#pragma once

#include "platform/Types.h"
#include "warehouse/Versions.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class CVekVar;
class CVekVersDict;
class CWhDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QTreeWidget;

inline constexpr char TEXT_EXCLUDED_FOOTNOTE[]
    = "* indicates variable will not be included in exported data set"; // 259

// Dialog 199 "Save subset as...".
class CDlgExclSave : public QDialog
{
    Q_OBJECT
public:
    CDlgExclSave(const CVarSubsets& subsets, QWidget* pParent = nullptr);
    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* LabelEdit() const { return m_pLabel; }
    QString GetName() const;
    QString GetLabel() const;
    void accept() override;

private:
    const CVarSubsets& m_subsets;
    QLineEdit* m_pName;
    QLineEdit* m_pLabel;
};

// Dialog 198 "Reset variables to...": -1 the designer's settings, else a saved subset.
class CDlgExclSelect : public QDialog
{
    Q_OBJECT
public:
    CDlgExclSelect(CVarSubsets& subsets, QWidget* pParent = nullptr);
    QTreeWidget* GetList() const { return m_pList; }
    int GetChoice() const { return m_nChoice; }
    void OnDelete();
    void accept() override;

private:
    void Fill();
    CVarSubsets& m_subsets;
    QTreeWidget* m_pList;
    int m_nChoice = -1;
};

// One variable's label (editable) and its codes ("%d\t%s").
class CDlgVar : public QDialog
{
    Q_OBJECT
public:
    CDlgVar(const CVekVar& var, QWidget* pParent = nullptr);
    QLineEdit* LabelEdit() const { return m_pLabel; }
    QString GetLabel() const;

private:
    QLineEdit* m_pLabel;
};

// The site, subject and other identifier variables of a version.
class CDlgIDs : public QDialog
{
    Q_OBJECT
public:
    CDlgIDs(CVekVersDict* pDict, QWidget* pParent = nullptr);
    QListWidget* GetVars() const { return m_pVars; }
    void OnSetSite();
    void OnSetSubject();
    void OnAddOther();
    void OnClear();
    int GetSite() const { return m_iSite; }
    int GetSubject() const { return m_iSubject; }
    const std::vector<UINT>& GetOthers() const { return m_others; }

private:
    void Show();
    CVekVersDict* m_pDict;
    QListWidget* m_pVars;
    QLabel* m_pCurrent;
    int m_iSite;
    int m_iSubject;
    std::vector<UINT> m_others;
};

// "Map %s to Variable:": a standard variable, or a new one made from the version's.
class CDlgSelVar : public QDialog
{
    Q_OBJECT
public:
    CDlgSelVar(
        CConvMap& map, CVekVersDict* pStd, int nVar, const QString& strName, QWidget* pParent = nullptr);
    QListWidget* GetList() const { return m_pList; }
    void OnNew();
    int GetTarget() const;

private:
    void Fill(int nSelect);
    CConvMap& m_map;
    CVekVersDict* m_pStd;
    int m_nVar;
    QListWidget* m_pList;
};

// A version variable's target and conversion kind.
class CDlgConv : public QDialog
{
    Q_OBJECT
public:
    CDlgConv(CConvMap& map, CVekVersDict* pVer, CVekVersDict* pStd, int nVar, QWidget* pParent = nullptr);
    QComboBox* KindBox() const { return m_pKind; }
    void OnChange();
    int GetTarget() const { return m_iTarget; }
    int GetState() const;
    // Set when a new standard variable was made (kept even when cancelled).
    bool MadeVariable() const { return m_bMade; }

private:
    void ShowTarget();
    CConvMap& m_map;
    CVekVersDict* m_pStd;
    int m_nVar;
    QString m_strName;
    int m_iTarget;
    bool m_bMade = false;
    QLabel* m_pTarget;
    QComboBox* m_pKind;
};

// The details of one version: name, dates, counts, status.
class CVersPage : public QWidget
{
    Q_OBJECT
public:
    CVersPage(CWhDoc* pDoc, UINT nVersion, QWidget* pParent = nullptr);
    QString Text() const;

private:
    QStringList m_lines;
};

class CIDsPage : public QWidget
{
    Q_OBJECT
public:
    CIDsPage(CVekVersDict* pDict, QWidget* pParent = nullptr);
    void OnChange();
    bool IsChanged() const { return m_bChanged; }
    QString Text() const;

private:
    void Fill();
    CVekVersDict* m_pDict;
    QTreeWidget* m_pList;
    bool m_bChanged = false;
};

class CVarsPage : public QWidget
{
    Q_OBJECT
public:
    // piChosen: the warehouse's remembered export subset, for the standard version.
    CVarsPage(CVekVersDict* pDict, bool bStandard, int* piChosen = nullptr, QWidget* pParent = nullptr);
    QTreeWidget* GetList() const { return m_pList; }
    CVarSubsets& GetSubsets() { return m_subsets; }
    void OnEditVar();
    void OnInclude();
    void OnExclude();
    void OnReset();
    void OnSave();
    void OnDelete();
    bool IsChanged() const { return m_bChanged || m_subsets.IsChanged(); }
    QString Text() const;

private:
    void Fill();
    std::vector<int> Selected() const;
    CVekVersDict* m_pDict;
    bool m_bStandard;
    CVarSubsets m_subsets;
    QTreeWidget* m_pList;
    bool m_bChanged = false;
};

class CConvPage : public QWidget
{
    Q_OBJECT
public:
    CConvPage(CVekVersDict* pVer, CVekVersDict* pStd, QWidget* pParent = nullptr);
    QTreeWidget* GetList() const { return m_pList; }
    CConvMap& GetMap() { return m_map; }
    void OnEdit();
    bool IsStdChanged() const { return m_bStdChanged; }
    QString Text() const;

private:
    void Fill();
    CVekVersDict* m_pVer;
    CVekVersDict* m_pStd;
    CConvMap m_map;
    QTreeWidget* m_pList;
    bool m_bStdChanged = false;
};

// Title 175 "Version Details"; the conversion page only for a version that is not the standard.
class CVersSheet : public QDialog
{
    Q_OBJECT
public:
    CVersSheet(CWhDoc* pDoc, UINT nVersion, QWidget* pParent = nullptr);
    QTabWidget* GetTabs() const { return m_pTabs; }
    CVarsPage* GetVarsPage() const { return m_pVars; }
    CConvPage* GetConvPage() const { return m_pConv; }
    CIDsPage* GetIDsPage() const { return m_pIDs; }
    // Whether the version's variables or header changed, and whether the standard did.
    bool IsVersionChanged() const;
    bool IsStandardChanged() const;
    void Print(QPrinter& printer) const;
    QString Text() const;

private:
    CWhDoc* m_pDoc;
    UINT m_nVersion;
    QTabWidget* m_pTabs;
    CVersPage* m_pVers;
    CIDsPage* m_pIDs;
    CVarsPage* m_pVars;
    CConvPage* m_pConv = nullptr;
};
