// The small dialogs that edit one entry of an item list: a code, a check-each or ranking item, a scale
// point and a table category.
#pragma once

#include "designer/model/RespItems.h"
#include "designer/model/TableItems.h"
#include "designer/pages/PageBase.h"

#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

// An item dialog: texts of one language, OK checks and stores. F3 closes it as
// Cancel and asks the main window for the next match; Shift+F3 asks it to replace.
class CDlgItem : public QDialog
{
    Q_OBJECT

public:
    CDlgItem(UINT nID, const QString& strCaption, QWidget* pParent);
    UINT GetID() const { return m_nID; }
    // Selects characters iFirst..iLast of the control named strCtrl (as find shows a match).
    bool SetSelection(const QString& strCtrl, int iFirst, int iLast);
    // The validation count that dates a text or audio name the dialog changes.
    void SetVersion(UINT nNow) { m_nVersion = nNow; }
    void accept() override;

protected:
    // Moves the item's fields; false when a value is refused.
    virtual bool Exchange(CPageDX& dx) = 0;
    void keyPressEvent(QKeyEvent* e) override;
    QLineEdit* AddEdit(const QString& strLabel, int nMaxLength = 0);
    QSpinBox* AddSpin(const QString& strLabel, int nMin, int nMax);
    CRichField* AddRich(const QString& strLabel);
    void Load();

    // The width of a field's caption box, in pixels.
    static constexpr int CAPTION_WIDTH = 140;
    QLabel* AddCaption(const QString& strLabel, QWidget* pBuddy);

    QFormLayout* m_pForm;
    // Captions shrink to fit their boxes; without, they keep the dialog's font
    // and wrap in a box that grows to hold them.
    bool m_bFitCaptions = true;
    UINT m_nVersion = 0;

private:
    UINT m_nID;
};

class CDlgCode : public CDlgItem
{
    Q_OBJECT
public:
    CDlgCode(CCodeItem& item, int iLang, QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CCodeItem& m_item;
    int m_iLang;
    QSpinBox* m_pCode;
    CRichField* m_pDescription;
    QLineEdit* m_pButton;
    QLineEdit* m_pButtonFile;
    QLineEdit* m_pKey;
    QLineEdit* m_pAudio;
};

// The check-each item; bRank makes it the "Rank Item".
class CDlgCheck : public CDlgItem
{
    Q_OBJECT
public:
    CDlgCheck(CCheckItem& item, int iLang, QWidget* pParent = nullptr, bool bRank = false);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CCheckItem& m_item;
    int m_iLang;
    QLineEdit* m_pSuffix;
    CRichField* m_pDescription;
    QLineEdit* m_pButton;
    QLineEdit* m_pAudio;
};

class CDlgRank : public CDlgCheck
{
    Q_OBJECT
public:
    CDlgRank(CCheckItem& item, int iLang, QWidget* pParent = nullptr)
        : CDlgCheck(item, iLang, pParent, true)
    {
    }
};

// A scale point: its value and its label (the description) and scale text (the button text).
class CDlgScale : public CDlgItem
{
    Q_OBJECT
public:
    CDlgScale(CCodeItem& item, int iLang, QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CCodeItem& m_item;
    int m_iLang;
    QSpinBox* m_pValue;
    CRichField* m_pDescription;
    QLineEdit* m_pScaleText;
};

class CDlgTableCat : public CDlgItem
{
    Q_OBJECT
public:
    CDlgTableCat(CTableItem& item, int iLang, QWidget* pParent = nullptr);
    // The object name of the field that shows a category's text, alternate or
    // label (a record's TFC_TABLE_ field); empty for any other field.
    static QString FieldControl(int iCtrl);

protected:
    bool Exchange(CPageDX& dx) override;

private:
    CTableItem& m_item;
    int m_iLang;
    QLineEdit* m_pSuffix;
    QLineEdit* m_pLabel;
    QLineEdit* m_pText;
    QLineEdit* m_pAlt;
};
