// The response-card dialogs: the card manager (CDlgCards), one card (CDlgCard), the chooser of a card for
// a question (CDlgRespCard), and the table-categories window (CTableHelper).
#pragma once

#include "designer/model/CardItems.h"
#include "designer/model/TableItems.h"
#include "platform/Types.h"

#include <QDialog>
#include <QStyledItemDelegate>

#include <functional>

class CCheckList;
class CCodeList;
class CVekDoc;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

inline constexpr UINT ID_RESPONSE_CARDS = 32852;
inline constexpr UINT ID_ANNOTATE = 32912;
inline constexpr UINT IDS_CARD_EXISTS = 276;
inline constexpr UINT IDS_CARD_CHOOSE_FIRST = 275;
inline constexpr UINT IDS_CARD_DELETED = 293;
inline constexpr UINT IDS_CARD_UPDATE_REFS = 648;
inline constexpr UINT IDS_CARD_REPLACE = 350;
inline constexpr UINT IDS_CLIPBOARD_ACCESS = 23352;
inline constexpr UINT IDS_CLIPBOARD_COPY = 23353;
inline constexpr UINT IDS_CARD_TOO_MANY = 0x7E02;
QString CardDialogString(UINT nId);

// One card: name, description, physical flag, kind and the items of its kind.
// Changing between a single-choice and a multiple kind converts the items.
// Draws a card line "name<tab>description" with the description at the list's
// tab stop, or at the next multiple of it when the name reaches the stop.
class CTabStopDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    CTabStopDelegate(int nTabStop, QObject* pParent = nullptr);
    int TabStop() const { return m_nTabStop; }
    // Where the description starts, from the start of the line's text.
    int DescriptionOffset(const QFontMetrics& fm, const QString& strName) const;
    // Where a line's text is drawn.
    QRect TextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paint(
        QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_nTabStop;
};

class CDlgCard : public QDialog
{
    Q_OBJECT

public:
    CDlgCard(CCardItems& card, DWORD dwLCID, QWidget* pParent = nullptr);
    CCardItems& Card() { return m_card; }
    int GetKind() const { return m_iKind; }
    // Selects a match: the description, or the line of item iSub.
    void ShowMatch(int iCtrl, int iFirst, int iLast, int iSub);
    // "Copy Card" and "Paste Card".
    bool OnCopyCard();
    bool OnPasteCard();
    CCodeList* CodeList() const { return m_pCodes; }
    CCheckList* CheckList() const { return m_pChecks; }
    // The clock that dates what the item dialogs change: the document's validation count.
    void SetVersionClock(const std::function<UINT()>& clock);
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Load();
    bool Save();
    void OnKind(int iKind);
    void ShowList();

    CCardItems& m_card;
    int m_iLang = 0;
    int m_iKind = CARD_PICKONE;
    QLineEdit* m_pName;
    QLineEdit* m_pDescription;
    QCheckBox* m_pPhysical;
    QButtonGroup* m_pKind;
    CCodeList* m_pCodes;
    CCheckList* m_pChecks;
    QPushButton* m_pPaste;
};

// The document's cards: add, remove, edit and copy.
class CDlgCards : public QDialog
{
    Q_OBJECT

public:
    CDlgCards(CVekDoc& doc, DWORD dwLCID, QWidget* pParent = nullptr, const QString& strSelect = QString());
    QListWidget* List() const { return m_pList; }
    QString Selected() const;
    void OnAdd();
    void OnRemove();
    void OnEdit();
    void OnCopy();
    // Adds a card and selects its line; with bRename a taken name gets " Copy" appended until free.
    bool PutCard(CCardItems& card, bool bRename);

private:
    void Fill(const QString& strSelect);
    void UpdateButtons();

    CVekDoc& m_doc;
    DWORD m_dwLCID;
    QListWidget* m_pList;
    QPushButton* m_pRemove;
    QPushButton* m_pEdit;
    QPushButton* m_pCopy;
};

// Stores a card edited in CDlgCard under strOld: an unchanged name replaces
// the card; a new one is added first and the old card deleted only once that
// worked (then *pbRenamed). False when the new name is taken (the card gets
// its old name back) or the store failed.
bool StoreEditedCard(CVekDoc& doc, const QString& strOld, CCardItems& card, bool* pbRenamed = nullptr);

// The chooser of a card for a question.
class CDlgRespCard : public QDialog
{
    Q_OBJECT

public:
    CDlgRespCard(CVekDoc& doc, const QString& strCurrent, QWidget* pParent = nullptr);
    QListWidget* List() const { return m_pList; }
    QString Selected() const;

private:
    QListWidget* m_pList;
};

// The modeless table-categories window: a double-click hands the category's
// suffix to the target.
class CTableHelper : public QDialog
{
    Q_OBJECT

public:
    using Target = std::function<void(QChar)>;
    CTableHelper(const std::vector<CTableItem>& categories, Target target, QWidget* pParent = nullptr);
    QListWidget* List() const { return m_pList; }

private:
    QListWidget* m_pList;
    Target m_target;
};

// Appends a category suffix to a categories field: after ", " when it is not
// empty, and only while it is enabled.
void AppendCategory(QLineEdit* pField, QChar chSuffix);

// The categories window for the active row's table, aimed at pCalling (a
// categories field); null when the row is not in a table or the table does
// not read.
CTableHelper* MakeTableHelper(CVekDoc& doc, QLineEdit* pCalling, QWidget* pOwner);

// Tools > Response Cards.
void OnResponseCards(CVekDoc& doc, DWORD dwLCID, QWidget* pParent);

// Installs the card chooser for questions, the card-dialog hooks of the
// specification window (find and replace reach into the card dialog) and its
// Tools > Response Cards and change-history annotation commands.
void InstallCardDialogs();
