// CBuildPage, one page of a build-option sheet bound to fields of its build-options record, and the maker
// of every product's pages.
#pragma once

#include "designer/build/BuildSheetPages.h"
#include "platform/Types.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class CBuildItems;
class CVekDoc;
class QFormLayout;

inline constexpr char BUILD_MSG_INTEGER[] = "Please enter an integer.";

// A page moves its fields in both directions like a dialog's data exchange:
// Load shows the record, Validate checks what was typed (a failure names its
// message and keeps the focus on the control), Save writes the record.
class CBuildPage : public QWidget
{
    Q_OBJECT
public:
    CBuildPage(const QString& strTitle, QWidget* pParent = nullptr);

    const QString& GetTitle() const { return m_strTitle; }
    virtual void Load();
    // False with the message already shown.
    virtual bool Validate();
    virtual void Save();

    // The bindings a page is made of.
    void AddCheck(const QString& strCaption, int& nField);
    void AddNumber(const QString& strCaption, UINT& nField);
    void AddNumber(const QString& strCaption, int& nField);
    void AddText(const QString& strCaption, QString& strField);
    // Shown as dots and never written anywhere but the record.
    void AddPassword(const QString& strCaption, QString& strField);
    void AddChoice(const QString& strCaption, int& nField, const QStringList& choices);

    QFormLayout* Form() const { return m_pForm; }

private:
    struct Binding
    {
        QWidget* pWidget;
        std::function<void()> load;
        std::function<bool()> valid;
        std::function<void()> save;
    };
    void AddNumberBinding(
        const QString& strCaption, std::function<UINT()> get, std::function<void(UINT)> set);

    QString m_strTitle;
    QFormLayout* m_pForm;
    std::vector<Binding> m_bindings;
};

// The page of kind `kind` over pItems (the record of mode nMode), with the
// record's current language for per-language fields.
CBuildPage* MakeBuildPage(CBuildSheetPages::PageKind kind, const QString& strTitle, UINT nMode,
    CBuildItems* pItems, CVekDoc* pDoc, QWidget* pParent);
