// The property pages of the elements' own settings: the main page of each element kind and the common
// applicability, probe, image, style, calculation, if-skipped and notes pages.
#pragma once

#include "designer/pages/PageBase.h"
#include "designer/pages/PageRules.h"

#include <QDialog>
#include <QPointer>

#include <array>

class CDataItems;
class CApplItems;
class CImageItems;
class CMemoItems;
class CTableList;
class QListWidget;
class QTreeWidget;
class QLabel;

// The language index a page edits in a per-language record: the record
// selects the view's language (adding it when missing).
int SelectLanguage(CBlockItems* pItems, DWORD dwLCID);

// The branch list and its marker field, shared by the question and skip pages.
struct BranchFields
{
    QComboBox* pCombo = nullptr;
    QLineEdit* pMarker = nullptr;
    bool bSkipList = false;
    void Create(QComboBox* pCombo, QLineEdit* pMarker, bool bSkip);
    bool Exchange(CPageDX& dx, int& iMode, UINT& nCount, QString& strMarker);
    void UpdateStates();
};

class CPageData : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageData(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;
    bool eventFilter(QObject* pWatched, QEvent* e) override;

private:
    void OnRespType(int iType);
    // The data defaults' test text for the blank languages of a text answer; true when any was taken.
    bool TakeDefaultTestTexts(CDataItems* p);
    void OnCardEdited(const QString& strText);
    CRichField* m_pText;
    QLineEdit* m_pSuffix;
    QLineEdit* m_pTransSuffix;
    QCheckBox* m_pIncrement;
    CFitCaption* m_pQNum;
    QLineEdit* m_pVarName;
    QLineEdit* m_pLabel;
    QComboBox* m_pRespType;
    QLineEdit* m_pCard;
    QLineEdit* m_pAudio;
    QCheckBox* m_pInterrupt;
    BranchFields m_branch;
    int m_iLang = 0;
    int m_iShownType = 0;
};

class CPageInfo : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageInfo(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    QButtonGroup* m_pToWhom;
    CRichField* m_pText;
    QLineEdit* m_pAudio;
    QCheckBox* m_pInterrupt;
    QLineEdit* m_pItemID;
};

class CPageSkip : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageSkip(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override { m_branch.UpdateStates(); }

private:
    QLineEdit* m_pCondition;
    BranchFields m_branch;
    QLineEdit* m_pItemID;
    QButtonGroup* m_pFill;
    QCheckBox* m_pReplace;
    QCheckBox* m_pMaybe;
};

class CPageEdit : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageEdit(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    EditChoice Choice() const;
    QComboBox* m_pProcess;
    QComboBox* m_pNumber;
    QLineEdit* m_pCondition;
    CRichField* m_pMessage;
    QCheckBox* m_pNoMessage;
    QLineEdit* m_pMarker;
    QCheckBox* m_pMaybe;
    QLineEdit* m_pAudio;
    QCheckBox* m_pInterrupt;
    QLineEdit* m_pItemID;
    QLineEdit* m_pLink;
    QPushButton* m_pBrowse;
};

class CPageEditLaunch : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageEditLaunch(QWidget* pParent = nullptr);
    // Puts a browsed control file into the field its extension names; false
    // (and a beep) for any other file.
    bool TakeControlFile(const QString& strPath);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    void FillShared(const QStringList& checked);
    void ShowSharedLine(const QStringList& names);
    void OnItemChanged();
    QStringList Checked() const;
    QLineEdit* m_pCapi;
    QLineEdit* m_pAcasi;
    QCheckBox* m_pSave;
    QTreeWidget* m_pShared;
    QLabel* m_pSharedLine;
    bool m_bFilling = false;
};

class CPageSect : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageSect(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    QCheckBox* m_pResetPrefix;
    QLineEdit* m_pPrefix;
    QLineEdit* m_pTransPrefix;
    QCheckBox* m_pResetInteger;
    QSpinBox* m_pInteger;
    QCheckBox* m_pPageBreak;
    CRichField* m_pHeading;
    QLineEdit* m_pItemID;
};

class CPageTable : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageTable(QWidget* pParent = nullptr);
    // Shows a match find made in a category's text, alternate or label: the
    // category's dialog opens with it selected; false for any other field.
    Q_INVOKABLE bool SelectFound(int iCtrl, int iFirst, int iLast, int iSub);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CTableList* m_pCategories;
    QSpinBox* m_pElements;
    QButtonGroup* m_pPer;
    QButtonGroup* m_pOrder;
};

class CPageAuto : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageAuto(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    QLineEdit* m_pVarName;
    QComboBox* m_pKind;
    QLineEdit* m_pLabel;
    QLineEdit* m_pMissing;
    QLineEdit* m_pExpr;
    CRichField* m_pString;
    QCheckBox* m_pNoExport;
};

class CPageAppl : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageAppl(QWidget* pParent = nullptr);
    // Tools > Table Categories: whether the element lies in a table; with bRun
    // the table's categories window opens (or comes forward) for the field.
    Q_INVOKABLE bool OpenTableHelper(bool bRun);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    QCheckBox* m_pMen;
    QCheckBox* m_pWomen;
    std::array<QCheckBox*, 6> m_arrModes {};
    QButtonGroup* m_pCatMode;
    QLineEdit* m_pCategories;
    bool m_bInTable = false;

protected:
    // The table's categories window shows beside the page of an element in a table.
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QPointer<QDialog> m_pTableHelper;
};

class CPageProbe : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageProbe(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CRichField* m_pText;
    QCheckBox* m_pPrint;
};

class CPageImage : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageImage(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    QLineEdit* m_pFile;
    QButtonGroup* m_pCapi;
    QButtonGroup* m_pWeb;
    QCheckBox* m_pStretch;
};

class CPageStyle : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageStyle(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    StyleChoices Choices() const;
    void ShowLabels(int iLabels);
    StyleContext m_ctx;
    StyleChoices m_loaded;
    QComboBox* m_pPosition;
    QComboBox* m_pRecordBy;
    QCheckBox* m_pDisplayList;
    QComboBox* m_pDirection;
    QCheckBox* m_pSpecial;
    QComboBox* m_pLabels;
    QComboBox* m_pBranch;
    QComboBox* m_pWritten;
    QComboBox* m_pIndent;
};

class CPageCalc : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageCalc(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    std::array<QButtonGroup*, 3> m_arrMode {};
    std::array<QLineEdit*, 3> m_arrFrom {};
    std::array<QLineEdit*, 3> m_arrTo {};
};

class CPageSkipped : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageSkipped(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    std::array<QCheckBox*, SKIPPED_CATEGORIES> m_arrCheck {};
    std::array<QLineEdit*, SKIPPED_CATEGORIES> m_arrCond {};
};

// The notes page; the format element's is a page of its own class.
class CPageMemo : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageMemo(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    bool eventFilter(QObject* pWatched, QEvent* e) override;

private:
    QPlainTextEdit* m_pNotes;
};

class CPageFormNotes : public CPageMemo
{
    Q_OBJECT
public:
    using CPageMemo::CPageMemo;
};

class CPageMarker : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageMarker(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    QLineEdit* m_pID;
    QLineEdit* m_pDescription;
};

class CPageComment : public CElementPage
{
    Q_OBJECT
public:
    explicit CPageComment(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    QPlainTextEdit* m_pDescription;
};

// The sub-records an element kind carries; null when it has none.
CApplItems* ApplOf(CBlockItems* pItems);
CMemoItems* MemoOf(CBlockItems* pItems);
CImageItems* ImageOf(CBlockItems* pItems);
