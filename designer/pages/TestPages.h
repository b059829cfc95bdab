// The "Test" pages of the data element: the answer a test run of the specification gives a question,
// one page per response type over seven layouts, with the number and rank fields they use.
#pragma once

#include "designer/pages/PageBase.h"
#include "designer/pages/TestChecks.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

#include <array>

class CRespItems;
class QLabel;
class QListWidget;
class QTreeWidget;

// The number field of a test value: digits, one decimal separator of the
// user's locale and a leading minus; anything else beeps. It shows a stored
// whole number scaled by the record's decimal places.
class CTestNumberEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CTestNumberEdit(QWidget* pParent = nullptr);
    void SetDecimals(UINT nDecimals) { m_nDecimals = nDecimals; }
    void SetValue(LONG lValue);
    // The typed value; a refusal when it is no number or has too many decimals.
    CDdvError GetValue(LONG& lValue) const;

private:
    UINT m_nDecimals = 0;
};

// The rank cell's in-place editor: digits only, empty meaning unranked.
class CTestRankEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CTestRankEdit(QWidget* pParent = nullptr);
};

// Gives the rank column its CTestRankEdit; the other columns are read-only.
class CTestRankDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(
        QWidget* pParent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// What every test page shares: the test-type list rebuilt from the record on
// each load, the specified-value controls enabled only for "Specify" and
// showing the value any other type stands for.
class CPageTest : public CElementPage
{
    Q_OBJECT

public:
    CPageTest(UINT nID, QWidget* pParent);

    // The response record the page edits: the data element's current one, or
    // the record itself when the page was given a response record.
    CRespItems* Resp() const;
    QComboBox* TypeList() const { return m_pType; }

protected:
    bool Exchange(CPageDX& dx) final;
    void UpdateStates() final;

    // Fills the specified-value controls: the stored value(s) for "Specify",
    // else the value nType stands for.
    virtual void ShowValue(CRespItems& resp, UINT nType) = 0;
    virtual void EnableValue(bool bEnable) = 0;
    // Checks the specified value(s) and stores them; false when refused.
    virtual bool SaveSpecified(CPageDX& dx, CRespItems& resp) = 0;
    // Checks a non-"Specify" type before it is stored (check-each lists).
    virtual bool SaveOther(CPageDX& dx, CRespItems& resp, UINT nType);

    // The language index of the record's per-language test texts.
    int Lang() const { return m_iLang; }
    UINT SelectedType() const;

private:
    void OnTestResponse();

    QComboBox* m_pType;
    std::vector<TestTypeLine> m_lines;
    static constexpr UINT NO_TYPE = 0xFFFFFFFF;
    UINT m_nShownType = NO_TYPE;
    int m_iLang = 0;
};

// Dialog 465: the type only (yes/no, gender).
class CPageTestTypeOnly : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestTypeOnly(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems&, UINT) override { }
    void EnableValue(bool) override { }
    bool SaveSpecified(CPageDX&, CRespItems&) override { return true; }
};

// Dialog 467: one number (number, money, scale).
class CPageTestNumberBase : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestNumberBase(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    void EnableValue(bool bEnable) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;

private:
    CTestNumberEdit* m_pValue;
};

// Dialog 468: one text (text, pattern).
class CPageTestTextBase : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestTextBase(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    void EnableValue(bool bEnable) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;

private:
    QLineEdit* m_pValue;
    // The pattern shown in place of a value never given; the Response Set page
    // may change the pattern after it was shown.
    QString m_strShownFormat;
};

// Dialog 469: the items of a check-each list.
class CPageTestCheck : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestCheck(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    void EnableValue(bool bEnable) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;
    bool SaveOther(CPageDX& dx, CRespItems& resp, UINT nType) override;

private:
    QListWidget* m_pItems;
};

// Dialog 470: a rank per item, edited in place.
class CPageTestRank : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestRank(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    void EnableValue(bool bEnable) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;

private:
    QTreeWidget* m_pItems;
};

// Dialog 471: three labelled fields (date, time, span).
class CPageTestParts : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestParts(QWidget* pParent = nullptr);

protected:
    void EnableValue(bool bEnable) override;
    // Shows field i with the label of nLabel, or hides it (nLabel 0).
    void SetPart(int i, UINT nLabel);
    void SetPartValue(int i, LONG lValue);
    void ClearParts();
    // The typed number of field i (0 when empty); false with a refusal shown.
    bool GetPart(CPageDX& dx, int i, int& nValue);
    QLineEdit* Part(int i) const { return m_arrParts[static_cast<size_t>(i)]; }

private:
    std::array<QLabel*, 3> m_arrLabels {};
    std::array<QLineEdit*, 3> m_arrParts {};
};

class CPageTestDate : public CPageTestParts
{
    Q_OBJECT

public:
    explicit CPageTestDate(QWidget* pParent = nullptr);
    // The date "today" stands for; tests fix it.
    static void SetToday(const QDate& today);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;
};

class CPageTestTime : public CPageTestParts
{
    Q_OBJECT

public:
    explicit CPageTestTime(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;
};

class CPageTestSpan : public CPageTestParts
{
    Q_OBJECT

public:
    explicit CPageTestSpan(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;

private:
    // The units of the shown fields, in field order.
    std::vector<int> Units(const CRespItems& resp) const;
};

// Dialog 474: one code of a pick-one list.
class CPageTestPickOne : public CPageTest
{
    Q_OBJECT

public:
    explicit CPageTestPickOne(QWidget* pParent = nullptr);

protected:
    void ShowValue(CRespItems& resp, UINT nType) override;
    void EnableValue(bool bEnable) override;
    bool SaveSpecified(CPageDX& dx, CRespItems& resp) override;

private:
    QListWidget* m_pCodes;
};

// The page classes by response type; those sharing a layout differ only in name.
class CPageTestYesNo : public CPageTestTypeOnly
{
public:
    using CPageTestTypeOnly::CPageTestTypeOnly;
};
class CPageTestGender : public CPageTestTypeOnly
{
public:
    using CPageTestTypeOnly::CPageTestTypeOnly;
};
class CPageTestNumber : public CPageTestNumberBase
{
public:
    using CPageTestNumberBase::CPageTestNumberBase;
};
class CPageTestMoney : public CPageTestNumberBase
{
public:
    using CPageTestNumberBase::CPageTestNumberBase;
};
class CPageTestScale : public CPageTestNumberBase
{
public:
    using CPageTestNumberBase::CPageTestNumberBase;
};
class CPageTestText : public CPageTestTextBase
{
public:
    using CPageTestTextBase::CPageTestTextBase;
};
class CPageTestPattern : public CPageTestTextBase
{
public:
    using CPageTestTextBase::CPageTestTextBase;
};

// The test page of a class name; null for any other name.
CBlockPage* MakeTestPage(const QString& strClass, QWidget* pParent);
