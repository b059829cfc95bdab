// The language, font, properties and global-changes dialogs of the document commands: "New Interview
// Language", "Fonts", "Questionnaire Properties" and "Global Changes".
#pragma once

#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QDialog>

#include <array>
#include <vector>

class CPropItems;
class CVekDoc;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTreeWidget;

// Dialog 222: the languages that may still be added, sorted by name.
class CDlgNewLang : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgNewLang(QWidget* pParent = nullptr);
    void SetList(const std::vector<DWORD>& all, const std::vector<DWORD>& used);
    DWORD GetLCID() const { return m_dwLCID; }
    QListWidget* List() const { return m_pList; }
    // Without a selection the dialog stays.
    void accept() override;

private:
    QListWidget* m_pList;
    DWORD m_dwLCID = 0;
};

// Dialog 384: the list view's font and each language's translation font.
// A font chosen here is written into its font object at once.
class CDlgFonts : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgFonts(QWidget* pParent = nullptr);
    void SetItems(CVekDoc* pDoc);
    QTreeWidget* List() const { return m_pList; }
    QLineEdit* DefaultFace() const { return m_pDefault; }
    // What the font dialog's choice does to a font object.
    static void ApplyChoice(CRichFontInfo& font, const VekLogFont& chosen);
    // Hook for tests: picks the font instead of the system dialog; false is Cancel.
    using FontPicker = bool (*)(CRichFontInfo& font, QWidget* pParent);
    static FontPicker SetFontPicker(FontPicker picker);

public slots:
    void OnDefaultChange();
    void OnLangChange();

private:
    void Refresh();
    CVekDoc* m_pDoc = nullptr;
    QLineEdit* m_pDefault;
    QTreeWidget* m_pList;
};

// Dialog 193: title, version, author and copyright.
class CDlgProps : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgProps(QWidget* pParent = nullptr);
    void SetItems(CPropItems* pItems);
    void accept() override;
    QLineEdit* Title() const { return m_pTitle; }

private:
    CPropItems* m_pItems = nullptr;
    QLineEdit* m_pTitle;
    QLineEdit* m_pVersion;
    QLineEdit* m_pAuthor;
    QPlainTextEdit* m_pCopyright;
};

// Dialog 233: eleven boxes, all unchecked; OK makes them one bit set.
class CDlgGlobal : public QDialog
{
    Q_OBJECT
public:
    explicit CDlgGlobal(QWidget* pParent = nullptr);
    DWORD GetChanges() const { return m_dwChanges; }
    QCheckBox* Box(DWORD dwBit) const;
    void accept() override;

private:
    std::array<QCheckBox*, 11> m_boxes {};
    DWORD m_dwChanges = 0;
};
