// What every element page shares: the exchange context that shows a refused value and keeps the focus on
// it, the rich-text field, and CElementPage with its control builders and exchange helpers.
#pragma once

#include "designer/pages/Validators.h"
#include "designer/shell/BlockViews.h"

#include <QLabel>
#include <QTextEdit>

#include <functional>

class CVekDoc;
class CVekSheetView;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// One exchange of a page: loading (record to controls) or saving (controls to
// record). Validators run only when saving; a refusal shows its message with
// the exclamation icon and leaves the focus on the control.
class CPageDX
{
public:
    explicit CPageDX(bool bSave)
        : m_bSave(bSave)
    {
    }
    // True when e passes (or while loading).
    bool Check(QWidget* pCtrl, const CDdvError& e);

    const bool m_bSave;
};

// Message boxes' help topics lie at this base plus the message's help id.
inline constexpr int HELP_PROMPT_BASE = 0x30000;

// Shows a refusal with the exclamation icon. In the program's message boxes a
// Help button opens the refusal's topic and leaves the box up; a script or a
// log takes the text alone.
void ShowDdvMessage(const CDdvError& e);

// A rich-text field: it shows a stored rich text and gives it back unchanged
// unless the user edited it, so a record read and saved keeps its bytes.
class CRichField : public QTextEdit
{
    Q_OBJECT

public:
    explicit CRichField(QWidget* pParent = nullptr);
    void SetRtf(const QString& strRtf);
    // The stored text: as loaded when untouched, empty when nothing shows,
    // else the control's content written as rich text.
    QString GetRtf() const;
    // The text as the user sees it.
    QString GetPlain() const { return toPlainText(); }
    // Whether the text changed since it was loaded.
    bool IsEdited() const { return m_bEdited; }
    // Shows a plain text as loaded (not an edit).
    void SetPlainLoaded(const QString& strText);

private:
    QString m_strLoaded;
    bool m_bEdited = false;
};

// The largest point size, from the font's own down to nMinPoints, at which
// strText fits within box when wrapped at words.
int FitPointSize(const QFont& font, const QString& strText, const QSize& box, int nMinPoints = 6);
// Shrinks the control's font, from baseFont down, until strText fits the
// control's rectangle.
void SizeFontToRect(QWidget* pCtrl, const QFont& baseFont, const QString& strText);

// Puts the focus on the OK button of the element view that holds pFrom; false
// when pFrom is in no view. Only that view's own button counts: several
// specification windows can each show one.
bool FocusSheetOK(QWidget* pFrom);

// A caption in a box of fixed size: its font shrinks until the text fits.
class CFitCaption : public QLabel
{
    Q_OBJECT

public:
    explicit CFitCaption(QWidget* pParent = nullptr);
    void SetCaption(const QString& strText);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QFont m_baseFont;
};

// A page over one element record.
class CElementPage : public CBlockPageExtra
{
    Q_OBJECT

public:
    CElementPage(UINT nID, const QString& strCaption, QWidget* pParent = nullptr);
    bool DoItemExchange(bool bSave) final;

protected:
    // Moves the record's fields; false when a value is refused.
    virtual bool Exchange(CPageDX& dx) = 0;
    // After loading and after every user change: enabled states.
    virtual void UpdateStates() { }
    bool IsLoading() const { return m_bLoading; }
    void SetTextFonts();

    CVekSheetView* Sheet() const;
    CVekDoc* Doc() const;
    // The language the view edits (the document's when there is no view).
    DWORD LCID() const;
    // The character set of the document's font for that language (0 without one).
    UINT CharSet() const;

    QLineEdit* AddEdit(const QString& strLabel, int nMaxLength = 0);
    QCheckBox* AddCheck(const QString& strText);
    QComboBox* AddCombo(const QString& strLabel, const QStringList& items);
    CRichField* AddRich(const QString& strLabel);
    QPlainTextEdit* AddMemo(const QString& strLabel);
    QSpinBox* AddSpin(const QString& strLabel, int nMin, int nMax);
    // Radio buttons in a titled box, ids 0, 1, ...
    QButtonGroup* AddRadios(const QString& strTitle, const QStringList& items);
    QPushButton* AddButton(const QString& strText);
    // Watches a control: a user change marks the page modified and updates states.
    void Watch(QObject* pCtrl);

    QFormLayout* m_pForm;

private:
    void OnUserChange();
    bool m_bLoading = false;
};

// Exchange helpers. A validator, when given, runs on the control's text before
// it is stored; the stored form goes back into the control.
using TextCheck = std::function<CDdvError(QString&)>;
bool DX_Text(CPageDX& dx, QLineEdit* pEdit, QString& strField, const TextCheck& check = {});
bool DX_Rich(CPageDX& dx, CRichField* pRich, QString& strField, const TextCheck& check = {});
void DX_Check(CPageDX& dx, QAbstractButton* pCheck, int& iField);
void DX_Combo(CPageDX& dx, QComboBox* pCombo, int& iField);
void DX_Radio(CPageDX& dx, QButtonGroup* pGroup, int& iField);
