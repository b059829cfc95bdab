// The "Response Set" pages of a question, one per response type: special-code rows, branching, keys
// and button texts, and the item lists of pick-one, check-each and ranking sets.
#pragma once

#include "designer/pages/ElementPages.h"
#include "designer/pages/RespRules.h"

#include <array>
#include <functional>

class CCheckList;
class CCodeList;
class CItemListBase;
class CRespItems;

// The Don't Know, Refused and Not Applicable rows of a page.
struct SpecialRow
{
    QCheckBox* pAllow = nullptr;
    QLineEdit* pValue = nullptr; // null where the page keeps no code
    QButtonGroup* pBranch = nullptr; // null where the page has no "Branch same as"
};

// A response page over the response record of the question it shows.
class CRespPage : public CElementPage
{
    Q_OBJECT

public:
    CRespPage(UINT nID, QWidget* pParent);
    // The record the page edits: the question's response record of its current type.
    CRespItems* Resp() const;
    const SpecialRow& Special(int i) const { return m_rows[static_cast<size_t>(i)]; }
    // Shows a match find made in the question's own response (iCtrl, iSub as the record's
    // text fields give them): the field's text selected, or a list entry opened in its dialog
    // with the match selected; false when the field is not on this page.
    Q_INVOKABLE bool SelectFound(int iCtrl, int iFirst, int iLast, int iSub);

protected:
    // The edit box that shows a response text field; null when the page has none for it.
    virtual QLineEdit* FoundEdit(int iCtrl, int iSub)
    {
        (void)iCtrl;
        (void)iSub;
        return nullptr;
    }
    // The rows: bValues adds a code field (lMin..lMax, a title like "Year:"),
    // branches the "Branch same as" choices (none: no group).
    void AddSpecials(bool bValues, LONG lMin, LONG lMax, const QStringList& branches,
        const QString& strValueTitle = QString());
    // Moves the rows; on saving each allowed code is checked against the page's
    // range, then against clash (385, the focus on the code).
    // clash finds a code inside the answers (385); skipClash, given the
    // special's index, a code that a skipped answer stores too (386).
    bool ExchangeSpecials(CPageDX& dx, const std::function<bool(LONG)>& clash,
        const std::function<bool(int, LONG)>& skipClash = {});
    void UpdateSpecialStates(bool bBranchesEnabled = true);
    // The language index of the response record (its lists' texts).
    int RespLanguage() const;
    const COptsItems& Options() const;
    // The page's item list: its dialogs date what they change with the document's validation count.
    void DateItemEdits(CItemListBase* pList);
    // A response branch list ("Default for element" first) with its marker field.
    BranchFields AddBranch(const QString& strLabel, bool bDisallow = false);
    QLineEdit* AddNumber(const QString& strLabel);
    bool DX_Long(CPageDX& dx, QLineEdit* pEdit, LONG& lField, LONG lMin, LONG lMax);
    bool DX_Uint(CPageDX& dx, QLineEdit* pEdit, UINT& nField, LONG lMin, LONG lMax);
    // A range's minimum or maximum: a refusal names the field and the whole numbers it takes.
    bool DX_Bound(CPageDX& dx, QLineEdit* pEdit, LONG& lField, LONG lMin, LONG lMax);

    std::array<SpecialRow, SPECIAL_COUNT> m_rows {};
    LONG m_lSpecialMin = 0;
    LONG m_lSpecialMax = 0;
};

class CPageRespYesNo : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespYesNo(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    QLineEdit* FoundEdit(int iCtrl, int iSub) override;
    void UpdateStates() override;

private:
    struct Answer
    {
        QLineEdit* pValue;
        BranchFields branch;
        QLineEdit* pButton;
        QLineEdit* pKey;
        QLineEdit* pAudio;
    };
    std::array<Answer, 2> m_answers {};
};

class CPageRespGender : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespGender(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    QLineEdit* FoundEdit(int iCtrl, int iSub) override;
    void UpdateStates() override { UpdateSpecialStates(); }

private:
    struct Answer
    {
        QLineEdit* pValue;
        QLineEdit* pButton;
        QLineEdit* pKey;
        QLineEdit* pAudio;
    };
    std::array<Answer, 2> m_answers {};
    QCheckBox* m_pDetermines;
};

class CPageRespPickOne : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespPickOne(QWidget* pParent = nullptr);
    CCodeList* List() const { return m_pList; }
    int GetDigits() const { return m_nDigits; }

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    void OnCountChanged();
    void RecountDigits();
    CCodeList* m_pList;
    QCheckBox* m_pReverse;
    QCheckBox* m_pDropDown;
    BranchFields m_zero;
    int m_nDigits = 1;
    int m_iDropDownChoice = 0;
};

class CPageRespCheck : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespCheck(QWidget* pParent = nullptr);
    CCheckList* List() const { return m_pList; }

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    CCheckList* m_pList;
    QLineEdit* m_pChecked;
    QLineEdit* m_pNotChecked;
    BranchFields m_none;
};

class CPageRespDate : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespDate(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    void OnToday();
    QButtonGroup* m_pComponents;
    QButtonGroup* m_pYearForm;
    QLineEdit* m_pFixedYear;
    QCheckBox* m_pMissingDay;
    QLineEdit* m_pDay;
    QCheckBox* m_pMissingMonth;
    QLineEdit* m_pMonth;
    QLineEdit* m_pEarliest;
    QLineEdit* m_pLatest;
    QCheckBox* m_pKeypad;
    LONG m_lEarliest = 0;
    LONG m_lLatest = 0;
};

class CPageRespTime : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespTime(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    void OnNow();
    QButtonGroup* m_pComponents;
    QButtonGroup* m_pHourForm;
    QLineEdit* m_pFixedHour;
    QCheckBox* m_pMissingMinutes;
    QLineEdit* m_pMinutes;
    QCheckBox* m_pMissingSeconds;
    QLineEdit* m_pSeconds;
    QLineEdit* m_pEarliest;
    QLineEdit* m_pLatest;
    QCheckBox* m_pKeypad;
};

class CPageRespSpan : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespSpan(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    std::array<bool, 7> Checked() const;
    std::array<QCheckBox*, 7> m_arrComponents {};
    std::array<QCheckBox*, 6> m_arrMissing {}; // months ... seconds
    std::array<QLineEdit*, 6> m_arrCodes {};
    QButtonGroup* m_pUnit;
    QLineEdit* m_pMin;
    QLineEdit* m_pMax;
    QCheckBox* m_pKeypad;
    QCheckBox* m_pEnforce;
    QButtonGroup* m_pFraction;
};

// Number (169) and, with bMoney, local currency (191).
class CPageRespNumber : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespNumber(QWidget* pParent = nullptr, bool bMoney = false);

protected:
    bool Exchange(CPageDX& dx) override;
    QLineEdit* FoundEdit(int iCtrl, int iSub) override;
    void UpdateStates() override;

private:
    bool m_bMoney;
    QLineEdit* m_pTag;
    QSpinBox* m_pDecimals = nullptr;
    QButtonGroup* m_pUnits = nullptr;
    QLineEdit* m_pMin;
    QLineEdit* m_pMax;
    QCheckBox* m_pEnforce;
    BranchFields m_zero;
};

class CPageRespMoney : public CPageRespNumber
{
    Q_OBJECT
public:
    explicit CPageRespMoney(QWidget* pParent = nullptr)
        : CPageRespNumber(pParent, true)
    {
    }
};

class CPageRespScale : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespScale(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    QLineEdit* FoundEdit(int iCtrl, int iSub) override;
    void UpdateStates() override { UpdateSpecialStates(); }

private:
    QSpinBox* m_pPoints;
    QSpinBox* m_pLow;
    QLineEdit* m_pLowAnchor;
    QLineEdit* m_pHighAnchor;
    QCheckBox* m_pVertical;
    QCheckBox* m_pRequireOK;
    QButtonGroup* m_pAnchors;
    QComboBox* m_pTicks;
    QComboBox* m_pNumbers;
};

class CPageRespText : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespText(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    QSpinBox* m_pMaxLength;
    QSpinBox* m_pWidth;
    QCheckBox* m_pAllowBlank;
    QCheckBox* m_pUpper;
    QCheckBox* m_pLeading;
    QCheckBox* m_pBypass;
    QCheckBox* m_pKeyboard;
    QCheckBox* m_pHide;
    QCheckBox* m_pNoSpecial;
    BranchFields m_blank;
};

class CPageRespPattern : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespPattern(QWidget* pParent = nullptr);

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    QButtonGroup* m_pKind;
    QLineEdit* m_pCustom;
    QCheckBox* m_pUpper;
};

class CPageRespRank : public CRespPage
{
    Q_OBJECT
public:
    explicit CPageRespRank(QWidget* pParent = nullptr);
    CCheckList* List() const { return m_pList; }

protected:
    bool Exchange(CPageDX& dx) override;
    void UpdateStates() override;

private:
    CCheckList* m_pList;
    QButtonGroup* m_pMaximum;
    QLineEdit* m_pMaxRank;
    QButtonGroup* m_pMinimum;
    QLineEdit* m_pMinRank;
    QCheckBox* m_pEnforce;
    QButtonGroup* m_pOrder;
};

// The response page of a class name; null for another name.
CBlockPage* MakeRespPage(const QString& strClass, QWidget* pParent);
// A date or time limit as the pages show it: empty for none, the "current" word, the
// date in the user's order, the time as hh:mm:ss.
QString LimitText(LONG lValue, bool bDate);
