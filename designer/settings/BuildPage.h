// CBuildPage, one page of a build-option sheet bound to fields of its build-options record, and the maker
// of every product's pages.
#pragma once

#include "common/ColorRefItem.h"
#include "common/RichFontInfo.h"
#include "designer/build/BuildSheetPages.h"
#include "designer/settings/BindingPage.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QPushButton>

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class CBuildItems;
class CVekDoc;
class QFont;
class QFormLayout;
class QLabel;

// A button showing one font-table entry ("Arial, 12 pt, Bold") that opens the
// font dialog; only face, size and style change, the entry's number, character
// set and family stay.
class CBuildFontBox : public QPushButton
{
    Q_OBJECT
public:
    explicit CBuildFontBox(QWidget* pParent = nullptr);

    void SetFontInfo(const CRichFontInfo& font);
    const CRichFontInfo& FontInfo() const { return m_font; }
    // What the font dialog's choice does to the entry.
    void ChooseFont(const QFont& font);
    static QString Describe(const CRichFontInfo& font);
    // Every stored property equal.
    static bool Same(const CRichFontInfo& a, const CRichFontInfo& b);

private slots:
    void OnClicked();

private:
    CRichFontInfo m_font;
};

// A button filled with one colour that opens the colour dialog.
class CBuildColorBox : public QPushButton
{
    Q_OBJECT
public:
    explicit CBuildColorBox(QWidget* pParent = nullptr);

    void SetColor(COLORREF cr);
    COLORREF GetColor() const { return m_cr; }

private slots:
    void OnClicked();

private:
    COLORREF m_cr = 0;
};

// The background texture's file: the bytes of the file chosen are what the
// record's texture becomes.
class CBuildTextureFile : public QPushButton
{
    Q_OBJECT
public:
    explicit CBuildTextureFile(QWidget* pParent = nullptr);

    void SetPattern(const QByteArray& pattern);
    const QByteArray& GetPattern() const { return m_pattern; }
    // False with the message shown when the file cannot be read or is empty;
    // the texture is then left as it was.
    bool LoadFile(const QString& strPath);

private slots:
    void OnClicked();

private:
    QByteArray m_pattern;
};

inline constexpr char BUILD_MSG_INTEGER[] = "Please enter an integer.";

// A page moves its fields in both directions like a dialog's data exchange:
// Load shows the record, Validate checks what was typed (a failure names its
// message and keeps the focus on the control), Save writes the record.
class CBuildPage : public CBindingPage
{
    Q_OBJECT
public:
    CBuildPage(const QString& strTitle, QWidget* pParent = nullptr);

    // The bindings a page is made of.
    void AddCheck(const QString& strCaption, int& nField);
    void AddNumber(const QString& strCaption, UINT& nField);
    void AddNumber(const QString& strCaption, int& nField);
    // Blanks at the ends are dropped unless bTrim is false (a separator's blank is part of it).
    void AddText(const QString& strCaption, QString& strField, bool bTrim = true);
    // Shown as dots and never written anywhere but the record.
    void AddPassword(const QString& strCaption, QString& strField);
    // A value out of the list shows its first choice, or with bNearest the
    // nearest one.
    void AddChoice(const QString& strCaption, int& nField, const QStringList& choices, bool bNearest = false);
    // Check boxes and radio groups over unsigned words; a radio group shows a
    // value out of range with no choice and keeps it.
    QWidget* AddCheck(const QString& strCaption, UINT& nField);
    QWidget* AddRadios(const QString& strCaption, UINT& nField, const QStringList& choices);
    // Entry nIndex of the table, looked up at every load and save since a font
    // refresh may replace the table's entries.
    QWidget* AddFont(const QString& strCaption, CRichFontTable& table, int nIndex);
    QWidget* AddColor(const QString& strCaption, COLORREF& cr);
    QWidget* AddTexture(const QString& strCaption, std::function<QByteArray()> get,
        std::function<void(const QByteArray&)> set);

private:
    void AddNumberBinding(
        const QString& strCaption, std::function<UINT()> get, std::function<void(UINT)> set);
};

// The page of kind `kind` over pItems (the record of mode nMode), with the
// record's current language for per-language fields.
CBuildPage* MakeBuildPage(CBuildSheetPages::PageKind kind, const QString& strTitle, UINT nMode,
    CBuildItems* pItems, CVekDoc* pDoc, QWidget* pParent);
