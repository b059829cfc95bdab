// CDlgLangs, "Language Translations": the document's languages, with Edit, Copy and Paste of their standard
// texts, and the command that opens it.
#pragma once

#include "platform/Types.h"

#include <QDialog>

class CDlgTransCategories;
class CVekDoc;
class QListWidget;
class QPushButton;

class CDlgLangs : public QDialog
{
    Q_OBJECT
public:
    // Works on the document's translations record, which must be loaded.
    explicit CDlgLangs(CVekDoc* pDoc, QWidget* pParent = nullptr);

    // Language > Translations: loads the record, shows the dialog and stores
    // the record when it changed (OK, or Yes to "Save changes?" after Cancel).
    static void OnLangTrans(CVekDoc* pDoc, QWidget* pParent);

    bool IsChanged() const { return m_bChanged; }
    QListWidget* LanguageList() const { return m_pList; }
    QPushButton* PasteButton() const { return m_pPaste; }

    // A language is chosen; else the message and false.
    bool GetLang(DWORD& dwLCID);
    void OnEdit();
    void OnCopy();
    void OnPaste();
    void OnListChange();

protected:
    // Shows the category dialog set up for the language; tests fill it in themselves.
    virtual bool RunCategories(CDlgTransCategories& dlg);

private:
    CVekDoc* m_pDoc;
    QListWidget* m_pList;
    QPushButton* m_pPaste;
    DWORD m_dwLastActivated = 0;
    bool m_bChanged = false;
};
