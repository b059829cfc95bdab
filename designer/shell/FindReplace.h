// Find and replace on the window side: the find dialog CFindTextDlg, the document window's search state
// CFindReplace, and CFindRouter, which takes the main window's find, replace and go-to requests.
#pragma once

#include "designer/model/TextLocation.h"
#include "platform/Types.h"

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

#include <functional>

class CVekDoc;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

inline constexpr char VEK_MSG_CANNOT_FIND[] = "Cannot find %s.";
inline constexpr char VEK_MSG_ALL_FOUND[] = "All instances of %s have been found.";
inline constexpr char VEK_MSG_NOTHING_REPLACED[] = "Nothing was replaced.";
inline constexpr char VEK_MSG_REPLACED_ONE[] = "Replaced 1 instance of \"%s\".";
inline constexpr char VEK_MSG_REPLACED_MANY[] = "Replaced %u instances of \"%s\".";
inline constexpr char VEK_MSG_REPLACE_STOPPED[]
    = "%s\n\nReplace function was terminated to prevent an error in element %u%s";
inline constexpr char VEK_MSG_REPLACE_STOPPED_WHY[]
    = "%s\n\nReplace function was terminated to prevent an error in element %u:\n\n%s";
inline constexpr char VEK_MSG_REPLACE_STOPPED_CARD[]
    = "%s\n\nReplace function was terminated to prevent an error in response card %s%s";

// The control of an element view that shows a record's text field (iCtrl and iSub as the records' text fields
// give them): its object name, which is the label the page gives it without the "&". Empty for a field a page
// selects itself: an entry of an item list (shown in the entry's dialog) and the response pages' texts.
QString FieldControlName(int iCtrl, int iSub);

// Where character iPlain of a field's plain text (as the search read it) lies in the text its control shows
// (a rich-text control's raw text, where a paragraph or line break is one position): the stored text's breaks
// leave nothing in the plain text, or the line ends the stored text carries as characters.
int ShownPosition(const QString& strShown, const QString& strPlain, int iPlain);

// What the search needs of a document window; CVekFrame implements it, tests use a fake.
class CFindHost
{
public:
    virtual ~CFindHost() = default;
    virtual CVekDoc* FindDocument() = 0;
    // The interview language the window shows.
    virtual DWORD FindLCID() = 0;
    virtual UINT FindActiveRow() = 0;
    // Commits the element view's data without asking; false when it refused.
    virtual bool CommitElementView() = 0;
    // Selects the row in the list (bShow: scrolled into view), or in an
    // element view commits it and changes to the row.
    virtual void SelectRow(UINT nRow, bool bShow) = 0;
    // Shows the element view of the row (in place of the list when needed)
    // and makes the row active.
    virtual void ShowElementView(UINT nRow) = 0;
    // Selects characters iFirst up to iLast in a control of the element view.
    virtual void SetSelection(int iCtrl, int iFirst, int iLast, int iSub) = 0;
    // Opens the response-card dialog on the card with the match selected.
    virtual void OpenCardDialog(const QString& strCard, int iCtrl, int iFirst, int iLast, int iSub) = 0;
    // True when a response-card dialog is open and takes the request itself.
    virtual bool CardDialogTakes(bool bReplace)
    {
        (void)bReplace;
        return false;
    }
    // Replaces the focused control's selection (an edit box, a rich-text
    // control, a field of an item or card dialog) with strReplace; false, and
    // nothing changed, when no editable control holds a selection. stored runs
    // once the change is kept: at once, or after the dialogs that hold it have
    // closed with OK.
    virtual bool ReplaceFocusSelection(const QString& strReplace, const std::function<void()>& stored);
    virtual void BeginWaitCursor() { }
    virtual void EndWaitCursor() { }
};

// The last match selected in its control.
struct CFoundSelection
{
    QString strText; // the plain text of the field the match lies in
    int iCtrl = -1;
    int iFirst = -1;
    int iLast = -1;
    int iSub = -1;
};

// The search state of one document window and what it does with a match.
class CFindReplace
{
public:
    explicit CFindReplace(CFindHost* pHost)
        : m_pHost(pHost)
    {
    }

    // Finds the next match (a new search unless bRepeat and one is under
    // way) and shows it; without one says 3074 or, for a repeat, 3075.
    bool FindNextElement(const QString& strFind, DWORD dwFlags, bool bRepeat);
    // Replaces every match from the active row on, wrapping, then the cards,
    // and reports the count or the check that stopped it.
    void ReplaceAll(const QString& strFind, const QString& strReplace, DWORD dwFlags);
    bool SaveReplace() { return m_pHost->CommitElementView(); }
    // The search goes on past n characters inserted at the last match.
    void FindAdjustStart(int n);
    void MoveRow(UINT nRow, bool bShow) { m_pHost->SelectRow(nRow, bShow); }
    // Commits, then selects element nElement (1-based) and shows it.
    void GoToElement(UINT nElement);
    // Forgets the search under way (the find string changed).
    void Restart() { m_bSearching = false; }

    const CTextLocation& Location() const { return m_loc; }
    const CFoundSelection& LastFound() const { return m_found; }

private:
    CFindHost* m_pHost;
    CTextLocation m_loc;
    CTextLocation m_lastMatch;
    bool m_bSearching = false;
    bool m_bMatched = false;
    UINT m_nBeginRow = 0;
    CFoundSelection m_found;
};

// "Find and Replace": a modeless dialog that asks for the find and replace
// strings and the flags.
class CFindTextDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MAX_CHARS = 127;

    CFindTextDlg(const QString& strFind, const QString& strReplace, DWORD dwFlags, const QFont& font,
        QWidget* pParent = nullptr);

    QString GetFindString() const;
    QString GetReplaceString() const;
    DWORD GetFlags() const;
    QLineEdit* FindEdit() const { return m_pFind; }
    QLineEdit* ReplaceEdit() const { return m_pReplace; }
    QPushButton* FindNextButton() const { return m_pFindNext; }
    QPushButton* ReplaceButton() const { return m_pReplaceBtn; }
    QPushButton* ReplaceAllButton() const { return m_pReplaceAll; }
    QCheckBox* RestrictBox(DWORD dwFlag) const;
    QCheckBox* WholeWordBox() const { return m_pWholeWord; }
    QCheckBox* MatchCaseBox() const { return m_pMatchCase; }
    QRadioButton* UpButton() const { return m_pUp; }

signals:
    void FindNext();
    void Replace();
    void ReplaceAll();

private:
    QLineEdit* m_pFind = nullptr;
    QLineEdit* m_pReplace = nullptr;
    QCheckBox* m_pWholeWord = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QRadioButton* m_pUp = nullptr;
    QRadioButton* m_pDown = nullptr;
    QCheckBox* m_pRestrict[5] = {};
    QPushButton* m_pFindNext = nullptr;
    QPushButton* m_pReplaceBtn = nullptr;
    QPushButton* m_pReplaceAll = nullptr;
};

// The windows the router reaches: the active specification window's search.
class CFindWindows
{
public:
    virtual ~CFindWindows() = default;
    // Null when the active window is no specification window.
    virtual CFindReplace* ActiveFinder() = 0;
    virtual CFindHost* ActiveHost() = 0;
    // The current interview language's font for the dialog's boxes.
    virtual QFont LanguageFont() { return QFont(); }
};

// The main window's find, replace and go-to requests (UM_FINDBOX,
// UM_FINDREPEAT, UM_REPLACE, UM_GOTOBOX) and the find dialog's buttons.
class CFindRouter : public QObject
{
    Q_OBJECT

public:
    CFindRouter(QWidget* pMainWindow, CFindWindows* pWindows);
    ~CFindRouter() override;

    void OnFindBox();
    void OnFindRepeat();
    void OnReplace();
    void OnGoToBox();

    CFindTextDlg* Dialog() const { return m_pDialog.data(); }
    const QString& FindString() const { return m_strFind; }
    const QString& ReplaceString() const { return m_strReplace; }
    DWORD Flags() const { return m_dwFlags; }
    void SetStrings(const QString& strFind, const QString& strReplace, DWORD dwFlags)
    {
        m_strFind = strFind;
        m_strReplace = strReplace;
        m_dwFlags = dwFlags;
    }

private:
    void OnDialogFindNext();
    void OnDialogReplace();
    void OnDialogReplaceAll();
    void TakeDialogValues(bool* pbFindChanged);
    // After a match the dialog moves off the found text, which takes the focus again.
    void StepAside();

    QWidget* m_pMainWindow;
    CFindWindows* m_pWindows;
    QPointer<CFindTextDlg> m_pDialog;
    QString m_strFind;
    QString m_strReplace;
    DWORD m_dwFlags = 0;
};
