// The options record's property sheets: "Interview Options" (with the Security page and its password
// dialogs), "Data Defaults" and the read-only "Product Defaults".
#pragma once

#include "designer/settings/BindingPage.h"
#include "designer/settings/SecurityRules.h"
#include "designer/settings/StyleWord.h"
#include "platform/Types.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class COptsItems;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QPushButton;
class QRadioButton;
class QTabWidget;

// One page bound to fields of the options record. Load shows the record,
// Validate checks what was typed (a refusal shows its message and keeps the
// focus on the control), Save writes the record.
class COptsPage : public CBindingPage
{
    Q_OBJECT
public:
    COptsPage(const QString& strTitle, QWidget* pParent = nullptr);
    virtual void SetItems(COptsItems* pItems) { m_pItems = pItems; }

    // The fixed fields by item number.
    QCheckBox* AddCheck(const QString& strCaption, UINT nItem);
    QButtonGroup* AddRadios(
        const QString& strCaption, UINT nItem, const QStringList& choices, int nFirstId = 0);
    // A whole number from lMin to lMax; a negative low bound makes a signed field.
    QWidget* AddNumber(const QString& strCaption, UINT nItem, LONG lMin, LONG lMax);
    // Trimmed; nMaxLength 0 is no limit; check returns an error text or empty.
    QWidget* AddText(const QString& strCaption, UINT nItem, int nMaxLength = 0,
        std::function<QString(QString&)> check = {});

protected:
    COptsItems* m_pItems = nullptr;
};

// The Security page: the encryption choice and the two study passwords.
class CSecurityPage : public COptsPage
{
    Q_OBJECT
public:
    explicit CSecurityPage(QWidget* pParent = nullptr);
    void Load() override;
    bool Validate() override;
    void Save() override;

    QRadioButton* Choice(EncryptChoice c) const { return m_arrChoices[static_cast<int>(c)]; }
    QCheckBox* ResumeBox() const { return m_pResume; }
    QPushButton* ReadButton() const { return m_pReadButton; }
    QPushButton* ReadDelete() const { return m_pReadDelete; }
    QPushButton* ModifyButton() const { return m_pModifyButton; }
    QPushButton* ModifyDelete() const { return m_pModifyDelete; }
    EncryptChoice CurrentChoice() const;

private:
    void UpdateButtons();
    void OnPassword(bool bRead, bool bDelete);

    QRadioButton* m_arrChoices[4] = {};
    QButtonGroup* m_pChoiceGroup = nullptr;
    QCheckBox* m_pResume = nullptr;
    QPushButton* m_pReadButton = nullptr;
    QPushButton* m_pReadDelete = nullptr;
    QPushButton* m_pModifyButton = nullptr;
    QPushButton* m_pModifyDelete = nullptr;
    bool m_bCryptoOk = true;
};

// The default style word of new data elements, as the element's Styles page shows it.
class COptsStylePage : public COptsPage
{
    Q_OBJECT
public:
    explicit COptsStylePage(QWidget* pParent = nullptr);

    QButtonGroup* Position() const { return m_pPosition; }
    QButtonGroup* RecordBy() const { return m_pRecordBy; }
    QCheckBox* DisplayList() const { return m_pDisplayList; }
    QButtonGroup* Direction() const { return m_pDirection; }
    QCheckBox* SpecialCodes() const { return m_pSpecial; }
    QButtonGroup* Labels() const { return m_pLabels; }
    QButtonGroup* Branch() const { return m_pBranch; }
    QButtonGroup* Written() const { return m_pWritten; }

private:
    StyleChoices Choices() const;
    void UpdateStates();

    StyleChoices m_loaded;
    QButtonGroup* m_pPosition = nullptr;
    QButtonGroup* m_pRecordBy = nullptr;
    QCheckBox* m_pDisplayList = nullptr;
    QButtonGroup* m_pDirection = nullptr;
    QCheckBox* m_pSpecial = nullptr;
    QButtonGroup* m_pLabels = nullptr;
    QButtonGroup* m_pBranch = nullptr;
    QButtonGroup* m_pWritten = nullptr;
};

// A sheet of option pages without an Apply button. OK checks every page (the
// first refusal shows its page) and then saves them all; Cancel saves nothing.
class COptsSheet : public QDialog
{
    Q_OBJECT
public:
    COptsSheet(const QString& strCaption, COptsItems* pItems, QWidget* pParent = nullptr);
    int PageCount() const;
    COptsPage* Page(int n) const;
    // The page of the tab shown.
    COptsPage* CurrentPage() const;
    COptsPage* PageByTitle(const QString& strTitle) const;
    QTabWidget* Tabs() const { return m_pTabs; }
    void accept() override;

protected:
    void AddPage(COptsPage* pPage);
    COptsItems* m_pItems;

private:
    QTabWidget* m_pTabs;
};

// "Interview Options": Study Configuration, Identifier Variables, Date/Time
// Variables, Applicability, Security.
class COptsIntvSheet : public COptsSheet
{
    Q_OBJECT
public:
    COptsIntvSheet(COptsItems* pItems, QWidget* pParent = nullptr);
};

// "Data Defaults": the defaults of new data elements and their responses.
class COptsDataSheet : public COptsSheet
{
    Q_OBJECT
public:
    COptsDataSheet(COptsItems* pItems, DWORD dwLCID, QWidget* pParent = nullptr);
    // The document's validated state as the sheet opened; OK writes the defaults without dropping it.
    void SetValidated(bool bValidated) { m_bValidated = bValidated; }
    bool IsValidated() const { return m_bValidated; }

private:
    bool m_bValidated = false;
};

// "Product Defaults": what the paper and CAPI/ACASI products start from; nothing is edited.
class COptsProdSheet : public COptsSheet
{
    Q_OBJECT
public:
    COptsProdSheet(COptsItems* pItems, QWidget* pParent = nullptr);
};
