// The response-card dialogs and the table-categories window.
#include "designer/pages/CardDialogs.h"

#include "designer/model/CardClipboard.h"
#include "designer/model/DataItems.h"
#include "designer/model/HistoryItems.h"
#include "designer/model/TextLocation.h"
#include "designer/model/TextTools.h"
#include "designer/model/VekDoc.h"
#include "designer/pages/CodeLists.h"
#include "designer/pages/HistoryDialog.h"
#include "designer/pages/RespRules.h"
#include "designer/pages/Validators.h"
#include "designer/shell/BlockViews.h"
#include "designer/shell/VekFrame.h"
#include "interview/ui/WindowMessage.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include <map>

namespace {

// Shows the dialog text for nId as a warning. An id missing from CardDialogString shows an empty
// message.
void Warn(UINT nId)
{
    platform::prompt().Show(CardDialogString(nId), platform::Icon::Warning);
}

// Reports a failed store with the shared write-error text and a stop icon.
void WriteFailed()
{
    platform::prompt().Show(QString::fromLatin1(VEK_MSG_WRITE_ERROR), platform::Icon::Stop);
}

// Kinds for which CCardItems::HoldsCheckItems is true keep check items, and the other kinds keep
// codes. The dialog keeps only the matching one of its two lists filled and visible.
bool IsMultiple(int iKind)
{
    return CCardItems::HoldsCheckItems(iKind);
}

// Lines show name, a tab, description; the tab stop lies at the width of "MY_CARD5".
void SetCardTabStop(QListWidget* pList)
{
    // The delegate takes the list as parent, so the list deletes it. The width is measured in the
    // list's font at the time of this call.
    const int nTabStop = QFontMetrics(pList->font()).horizontalAdvance(QStringLiteral("MY_CARD5"));
    pList->setItemDelegate(new CTabStopDelegate(nTabStop, pList));
}

// Rebuilds the list in the card map's order and keeps each card's name under Qt::UserRole for
// Selected to read. The row whose name equals strSelect becomes current, otherwise row 0. An empty
// map leaves no current row.
void FillCardList(QListWidget* pList, CVekDoc& doc, const QString& strSelect)
{
    pList->clear();
    int nSelect = 0;
    for (const auto& [strName, pCard] : doc.GetCardMap()) {
        auto* pLine = new QListWidgetItem(pCard->GetDescription(), pList);
        pLine->setData(Qt::UserRole, strName);
        if (strName == strSelect)
            nSelect = pList->count() - 1;
    }
    if (pList->count() > 0)
        pList->setCurrentRow(nSelect);
}

} // namespace

QString CardDialogString(UINT nId)
{
    // Built on the first call. An id not in the table gives an empty string.
    static const std::map<UINT, const char*> table = {
        { IDS_CARD_EXISTS, "There is already a card with this name.  Please enter a different name." },
        { IDS_CARD_CHOOSE_FIRST, "First choose a card, by using the tab keys or by clicking the mouse." },
        { IDS_CARD_DELETED, "This Response Card has been deleted. " },
        { IDS_CARD_UPDATE_REFS,
            "Do you wish to update all data elements that reference the old card name now?" },
        { IDS_CARD_REPLACE, "Do you want to replace this card with the one on the clipboard?" },
        { IDS_CLIPBOARD_ACCESS, "Cannot  gain access to the Windows clipboard." },
        { IDS_CLIPBOARD_COPY, "An error occurred copying data to the Windows clipboard." },
        { IDS_CARD_TOO_MANY,
            "A card with more than 26 items cannot become a check-all or ranking card: its items take the "
            "suffixes A to Z." },
    };
    const auto it = table.find(nId);
    return it == table.end() ? QString() : QString::fromUtf8(it->second);
}

// ---- CDlgCard ----

CDlgCard::CDlgCard(CCardItems& card, DWORD dwLCID, QWidget* pParent)
    : QDialog(pParent)
    , m_card(card)
{
    setWindowTitle(QStringLiteral("Response Card"));
    setObjectName(QStringLiteral("CDlgCard"));
    // A nonzero LCID is applied to the card before the language index is read; with 0 the card
    // stays as given. m_card is a reference, so this call and every Save change the caller's card.
    if (dwLCID != 0)
        m_card.Process(dwLCID);
    // GetCurrentIndex can be negative, and the lists then use language 0.
    m_iLang = std::max(0, m_card.m_arrLCIDs.GetCurrentIndex());
    auto* pForm = new QFormLayout(this);
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("Card:"));
    pForm->addRow(QStringLiteral("&Card:"), m_pName);
    m_pDescription = new QLineEdit(this);
    m_pDescription->setObjectName(QStringLiteral("Description:"));
    pForm->addRow(QStringLiteral("&Description:"), m_pDescription);
    m_pPhysical = new QCheckBox(QStringLiteral("&Physical Card"), this);
    m_pPhysical->setObjectName(QStringLiteral("Physical Card"));
    pForm->addRow(m_pPhysical);
    auto* pBox = new QGroupBox(QStringLiteral("&Selection type"), this);
    auto* pBoxLayout = new QVBoxLayout(pBox);
    m_pKind = new QButtonGroup(pBox);
    const QStringList kinds = { QStringLiteral("Pick &one"), QStringLiteral("Check &all that apply"),
        QStringLiteral("&Numeric scale"), QStringLiteral("&Ranking") };
    // Button ids 0 to 3 follow the list order, the same numbers that m_iKind and the card's kind
    // use, so button(m_iKind) finds the radio for a kind. Object names drop the '&'.
    for (int i = 0; i < kinds.size(); ++i) {
        auto* pRadio = new QRadioButton(kinds[i], pBox);
        pRadio->setObjectName(QString(kinds[i]).remove(QLatin1Char('&')));
        pBoxLayout->addWidget(pRadio);
        m_pKind->addButton(pRadio, i);
    }
    pForm->addRow(pBox);
    m_pCodes = new CCodeList(this);
    m_pChecks = new CCheckList(this);
    pForm->addRow(m_pCodes);
    pForm->addRow(m_pChecks);
    auto* pClip = new QHBoxLayout;
    auto* pCopy = new QPushButton(QStringLiteral("Copy Card"), this);
    pCopy->setObjectName(QStringLiteral("Copy Card"));
    m_pPaste = new QPushButton(QStringLiteral("Paste Card"), this);
    m_pPaste->setObjectName(QStringLiteral("Paste Card"));
    pClip->addWidget(pCopy);
    pClip->addWidget(m_pPaste);
    pForm->addRow(pClip);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pForm->addRow(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pCopy, &QPushButton::clicked, this, &CDlgCard::OnCopyCard);
    connect(m_pPaste, &QPushButton::clicked, this, &CDlgCard::OnPasteCard);
    connect(m_pKind, &QButtonGroup::idClicked, this, &CDlgCard::OnKind);
    // Load runs only after every control exists, because it touches all of them.
    Load();
}

void CDlgCard::Load()
{
    m_pName->setText(m_card.m_strName);
    m_pDescription->setText(m_card.m_strDescription);
    m_pPhysical->setChecked(m_card.m_iPhysical != 0);
    // Clamping keeps button(m_iKind) from returning null for a kind outside the four buttons.
    m_iKind = std::clamp(m_card.m_iKind, 0, 3);
    m_pKind->button(m_iKind)->setChecked(true);
    m_pCodes->SetLanguage(m_iLang);
    m_pChecks->SetLanguage(m_iLang);
    m_pCodes->SetScaleMode(m_iKind == CARD_SCALE, 1);
    m_pChecks->SetRankMode(m_iKind == CARD_RANK);
    // Only the list that matches the kind gets items, and the other is emptied.
    m_pCodes->SetCodes(IsMultiple(m_iKind) ? std::vector<CCodeItem>() : m_card.m_arrCodes);
    m_pChecks->SetChecks(IsMultiple(m_iKind) ? m_card.m_arrChecks : std::vector<CCheckItem>());
    // Low and high start at 0, so the range always includes 0. Codes 3 to 12 give GetDigits(0,
    // 12), and the scale never gets fewer than 1 digit.
    if (m_iKind == CARD_SCALE) {
        int nLow = 0, nHigh = 0;
        for (const CCodeItem& c : m_card.m_arrCodes) {
            nLow = std::min(nLow, c.m_iCode);
            nHigh = std::max(nHigh, c.m_iCode);
        }
        m_pCodes->SetScaleDigits(std::max(1, GetDigits(nLow, nHigh)));
    }
    // Paste Card is enabled only while the clipboard holds a card.
    m_pPaste->setEnabled(CCardClipboard::HasCard());
    ShowList();
}

void CDlgCard::SetVersionClock(const std::function<UINT()>& clock)
{
    m_pCodes->SetVersionClock(clock);
    m_pChecks->SetVersionClock(clock);
}

void CDlgCard::ShowList()
{
    // Shows the list that matches the current kind and hides the other.
    m_pCodes->setVisible(!IsMultiple(m_iKind));
    m_pChecks->setVisible(IsMultiple(m_iKind));
}

void CDlgCard::OnKind(int iKind)
{
    // Clicking the kind that is already checked changes nothing.
    if (iKind == m_iKind)
        return;
    // Items are converted only when switching between a code kind and a check kind. Between two
    // kinds of the same group they stay as they are.
    if (IsMultiple(iKind) != IsMultiple(m_iKind)) {
        if (IsMultiple(iKind)) {
            std::vector<CCheckItem> checks;
            // When the codes cannot become checks, the warning about more than 26 items is shown.
            // The previous radio is checked again and m_iKind keeps its old value.
            if (!CodesToChecks(m_pCodes->GetCodes(), checks)) {
                Warn(IDS_CARD_TOO_MANY);
                m_pKind->button(m_iKind)->setChecked(true);
                return;
            }
            m_pChecks->SetChecks(checks);
            m_pCodes->SetCodes({});
        } else {
            std::vector<CCodeItem> codes;
            ChecksToCodes(m_pChecks->GetChecks(), codes);
            m_pCodes->SetCodes(codes);
            m_pChecks->SetChecks({});
        }
    }
    m_iKind = iKind;
    // Scale digits come from the codes now in the list. After a switch to a check kind the list is
    // empty, which gives GetDigits(0, 0) and then at least 1.
    int nLow = 0, nHigh = 0;
    for (const CCodeItem& c : m_pCodes->GetCodes()) {
        nLow = std::min(nLow, c.m_iCode);
        nHigh = std::max(nHigh, c.m_iCode);
    }
    m_pCodes->SetScaleMode(iKind == CARD_SCALE, std::max(1, GetDigits(nLow, nHigh)));
    if (iKind == CARD_SCALE)
        m_pCodes->SetCodes(m_pCodes->GetCodes());
    m_pChecks->SetRankMode(iKind == CARD_RANK);
    ShowList();
}

// A rejected name shows DDV_CardName's message, puts focus on the name field and leaves the card
// untouched. Otherwise all fields are written into the caller's card.
bool CDlgCard::Save()
{
    QString strName = m_pName->text();
    const CDdvError e = DDV_CardName(strName);
    if (e.Failed()) {
        platform::prompt().Show(e.strText, platform::Icon::Warning);
        m_pName->setFocus();
        return false;
    }
    m_card.m_strName = strName;
    m_card.m_strDescription = m_pDescription->text();
    m_card.m_iPhysical = m_pPhysical->isChecked() ? 1 : 0;
    m_card.m_iKind = m_iKind;
    // Only the list of the current kind is stored and the other array is cleared, so a saved card
    // does not carry both.
    if (IsMultiple(m_iKind)) {
        m_card.m_arrChecks = m_pChecks->GetChecks();
        m_card.m_arrCodes.clear();
    } else {
        m_card.m_arrCodes = m_pCodes->GetCodes();
        m_card.m_arrChecks.clear();
    }
    return true;
}

// The dialog stays open when Save refuses.
void CDlgCard::accept()
{
    if (Save())
        QDialog::accept();
}

// The card is saved before copying, so its edits reach the caller's card even if the dialog is
// cancelled afterwards. Any copy failure shows the clipboard access warning.
bool CDlgCard::OnCopyCard()
{
    if (!Save())
        return false;
    if (!CCardClipboard::CopyCard(m_card)) {
        Warn(IDS_CLIPBOARD_ACCESS);
        return false;
    }
    m_pPaste->setEnabled(true);
    return true;
}

bool CDlgCard::OnPasteCard()
{
    // The user is asked only when either list holds items. Any answer other than Yes leaves
    // everything as it was.
    const bool bHasItems = m_pCodes->ItemCount() > 0 || m_pChecks->ItemCount() > 0;
    if (bHasItems
        && platform::prompt().Ask(
               CardDialogString(IDS_CARD_REPLACE), platform::Buttons::YesNo, platform::Icon::Question)
            != platform::Button::Yes)
        return false;
    // A null pasted card is reported with the copy error text and changes nothing.
    std::unique_ptr<CCardItems> pPasted = CCardClipboard::PasteCard();
    if (!pPasted) {
        Warn(IDS_CLIPBOARD_COPY);
        return false;
    }
    // The pasted card's kind, texts and items; the name stays the dialog's.
    const QString strName = m_pName->text();
    // The current language and the card's own GetKind value are taken before the paste and put
    // back after it, so the dialog keeps its language. A card with no languages gives 0 and is not
    // processed again.
    const DWORD dwLCID = m_card.m_arrLCIDs.GetSize() > 0 ? m_card.m_arrLCIDs.GetLCID() : 0;
    const WORD wIndex = m_card.GetKind();
    m_card.m_arrCodes.clear();
    m_card.m_arrChecks.clear();
    m_card.m_strDescription = pPasted->m_strDescription;
    m_card.m_iKind = pPasted->m_iKind;
    m_card.m_iPhysical = pPasted->m_iPhysical;
    m_card.m_arrLCIDs = pPasted->m_arrLCIDs;
    m_card.m_arrCodes = pPasted->m_arrCodes;
    m_card.m_arrChecks = pPasted->m_arrChecks;
    m_card.SetKind(wIndex);
    if (dwLCID != 0)
        m_card.Process(dwLCID);
    m_iLang = std::max(0, m_card.m_arrLCIDs.GetCurrentIndex());
    // Load shows m_card's name, so the text that was in the name field is set back afterwards.
    Load();
    m_pName->setText(strName);
    return true;
}

void CDlgCard::ShowMatch(int iCtrl, int iFirst, int iLast, int iSub)
{
    // For the description, the match selects from iFirst to iLast: 2 and 5 select three characters
    // starting at the third.
    if (iCtrl == TFC_CARD_DESCRIPTION) {
        m_pDescription->setFocus();
        m_pDescription->setSelection(iFirst, iLast - iFirst);
        return;
    }
    // Other matches go to whichever list the kind shows. An iSub outside that list's items is
    // ignored.
    CItemListBase* pList = IsMultiple(m_iKind) ? static_cast<CItemListBase*>(m_pChecks) : m_pCodes;
    if (iSub < 0 || iSub >= pList->ItemCount())
        return;
    pList->ShowMatch(iSub, iCtrl == TFC_RESP_BUTTON, iFirst, iLast);
}

void CDlgCard::keyPressEvent(QKeyEvent* e)
{
    // F3 is posted to the main window as a repeated find, and Shift+F3 as a replace. The key is
    // not passed on to QDialog.
    if (e->key() == Qt::Key_F3) {
        const bool bReplace = e->modifiers() & Qt::ShiftModifier;
        QCoreApplication::postEvent(CWindowMessage::MainWindowFor(this),
            new CWindowMessage(bReplace ? UM_PAGE_REPLACE : UM_PAGE_FINDREPEAT));
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- storing an edited card ----

bool StoreEditedCard(CVekDoc& doc, const QString& strOld, CCardItems& card, bool* pbRenamed)
{
    if (pbRenamed)
        *pbRenamed = false;
    // With the name unchanged, the old record is deleted before the add, since the callers treat
    // an AddCard failure on an existing name as a taken name. If the add still fails, the earlier
    // copy is added back.
    if (card.m_strName == strOld) {
        std::unique_ptr<CCardItems> pBefore = doc.GetCard(strOld);
        doc.DeleteCard(strOld);
        if (doc.AddCard(card.m_strName, card.m_strDescription, &card))
            return true;
        // The edited record did not store: the card it replaced goes back.
        if (pBefore)
            doc.AddCard(strOld, pBefore->m_strDescription, pBefore.get());
        return false;
    }
    // A new name: the card is added under it first; the old one goes only once that worked.
    if (!doc.AddCard(card.m_strName, card.m_strDescription, &card)) {
        // A failed rename puts strOld back into the card, so a reopened dialog shows the old name.
        // The old record is deleted only after the new one stored, and only then is pbRenamed set.
        card.m_strName = strOld;
        return false;
    }
    doc.DeleteCard(strOld);
    if (pbRenamed)
        *pbRenamed = true;
    return true;
}

// ---- CDlgCards ----

CDlgCards::CDlgCards(CVekDoc& doc, DWORD dwLCID, QWidget* pParent, const QString& strSelect)
    : QDialog(pParent)
    , m_doc(doc)
    , m_dwLCID(dwLCID)
{
    setWindowTitle(QStringLiteral("Response Cards"));
    setObjectName(QStringLiteral("CDlgCards"));
    auto* pLayout = new QHBoxLayout(this);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("Card list"));
    SetCardTabStop(m_pList);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QVBoxLayout;
    // Object names drop '&' and "...". Auto-default is off, so Enter does not press these buttons.
    auto button = [this, pButtons](const QString& strText) {
        auto* p = new QPushButton(strText, this);
        p->setObjectName(QString(strText).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
        p->setAutoDefault(false);
        pButtons->addWidget(p);
        return p;
    };
    connect(button(QStringLiteral("&Add...")), &QPushButton::clicked, this, &CDlgCards::OnAdd);
    m_pRemove = button(QStringLiteral("&Remove"));
    m_pEdit = button(QStringLiteral("&Edit"));
    m_pCopy = button(QStringLiteral("&Copy"));
    // Close accepts the dialog; each button has already stored its change in the document.
    connect(button(QStringLiteral("C&lose")), &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pRemove, &QPushButton::clicked, this, &CDlgCards::OnRemove);
    connect(m_pEdit, &QPushButton::clicked, this, &CDlgCards::OnEdit);
    connect(m_pCopy, &QPushButton::clicked, this, &CDlgCards::OnCopy);
    // Double-clicking a card opens it as Edit does.
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CDlgCards::OnEdit);
    pLayout->addLayout(pButtons);
    Fill(strSelect);
}

void CDlgCards::Fill(const QString& strSelect)
{
    FillCardList(m_pList, m_doc, strSelect);
    UpdateButtons();
}

void CDlgCards::UpdateButtons()
{
    // Remove, Edit and Copy need a card in the list. Add and Close are always enabled.
    const bool bAny = m_pList->count() > 0;
    m_pRemove->setEnabled(bAny);
    m_pEdit->setEnabled(bAny);
    m_pCopy->setEnabled(bAny);
}

QString CDlgCards::Selected() const
{
    const QListWidgetItem* p = m_pList->currentItem();
    // An empty name means no card is selected, and the handlers warn on it.
    return p ? p->data(Qt::UserRole).toString() : QString();
}

bool CDlgCards::PutCard(CCardItems& card, bool bRename)
{
    // The list is rebuilt only after the document stored the card, and it selects the card under
    // its possibly new name.
    if (!m_doc.PutCard(&card, bRename))
        return false;
    Fill(card.m_strName);
    return true;
}

void CDlgCards::OnAdd()
{
    // The same card object goes to each dialog round, so after a refused name the user sees what
    // they typed.
    CCardItems card;
    for (;;) {
        CDlgCard dlg(card, m_dwLCID, this);
        dlg.SetVersionClock([this] { return m_doc.GetValidationCount(); });
        if (dlg.exec() != QDialog::Accepted)
            return;
        // This is checked before AddCard so that a failure can be told apart. A taken name warns
        // and reopens the dialog; any other failure reports the write error and ends.
        const bool bTaken = m_doc.CardExists(card.m_strName);
        if (m_doc.AddCard(card.m_strName, card.m_strDescription, &card))
            break;
        if (!bTaken) {
            WriteFailed();
            return;
        }
        Warn(IDS_CARD_EXISTS);
    }
    Fill(card.m_strName);
}

void CDlgCards::OnRemove()
{
    const QString strName = Selected();
    if (strName.isEmpty()) {
        Warn(IDS_CARD_CHOOSE_FIRST);
        return;
    }
    // The card and its list line are removed directly, without a refill. The same row, or the new
    // last row, becomes current: removing row 3 of 4 selects row 2.
    m_doc.DeleteCard(strName);
    const int nRow = m_pList->currentRow();
    delete m_pList->takeItem(nRow);
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(std::min(nRow, m_pList->count() - 1));
    UpdateButtons();
}

void CDlgCards::OnEdit()
{
    const QString strOld = Selected();
    if (strOld.isEmpty()) {
        Warn(IDS_CARD_CHOOSE_FIRST);
        return;
    }
    // A card missing from the document, or one that GetCard cannot return, shows the deleted
    // warning. Its line is removed only if the card really is absent.
    std::unique_ptr<CCardItems> pCard = m_doc.CardExists(strOld) ? m_doc.GetCard(strOld) : nullptr;
    if (!pCard) {
        Warn(IDS_CARD_DELETED);
        if (!m_doc.CardExists(strOld))
            delete m_pList->takeItem(m_pList->currentRow());
        UpdateButtons();
        return;
    }
    bool bRenamed = false;
    for (;;) {
        CDlgCard dlg(*pCard, m_dwLCID, this);
        dlg.SetVersionClock([this] { return m_doc.GetValidationCount(); });
        if (dlg.exec() != QDialog::Accepted)
            return;
        // Computed before storing, because after a successful rename the new name exists. It
        // decides between the exists warning with another round and the write error.
        const bool bTaken = pCard->m_strName != strOld && m_doc.CardExists(pCard->m_strName);
        if (StoreEditedCard(m_doc, strOld, *pCard, &bRenamed))
            break;
        if (!bTaken) {
            WriteFailed();
            Fill(strOld);
            return;
        }
        // The new name was taken: the card has its old name back and the dialog reopens.
        Warn(IDS_CARD_EXISTS);
    }
    // Only a rename asks whether to update the data elements that name the old card. No leaves
    // them naming it.
    Fill(pCard->m_strName);
    if (bRenamed
        && platform::prompt().Ask(
               CardDialogString(IDS_CARD_UPDATE_REFS), platform::Buttons::YesNo, platform::Icon::Question)
            == platform::Button::Yes)
        m_doc.ChangeCardName(strOld, pCard->m_strName);
}

void CDlgCards::OnCopy()
{
    const QString strName = Selected();
    if (strName.isEmpty()) {
        Warn(IDS_CARD_CHOOSE_FIRST);
        return;
    }
    std::unique_ptr<CCardItems> pCard = m_doc.GetCard(strName);
    // A card that cannot be read and a copy that fails both show the clipboard access warning.
    if (!pCard || !CCardClipboard::CopyCard(*pCard))
        Warn(IDS_CLIPBOARD_ACCESS);
}

// ---- CDlgRespCard ----

CDlgRespCard::CDlgRespCard(CVekDoc& doc, const QString& strCurrent, QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Response Card"));
    setObjectName(QStringLiteral("CDlgRespCard"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pListLabel = new QLabel(QStringLiteral("&Card list:"), this);
    pLayout->addWidget(pListLabel);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("Card list:"));
    // The caption's access key goes to the list.
    pListLabel->setBuddy(m_pList);
    SetCardTabStop(m_pList);
    pLayout->addWidget(m_pList);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-clicking a card accepts the dialog, and Selected then gives its name.
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    FillCardList(m_pList, doc, strCurrent);
}

QString CDlgRespCard::Selected() const
{
    const QListWidgetItem* p = m_pList->currentItem();
    return p ? p->data(Qt::UserRole).toString() : QString();
}

// ---- CTabStopDelegate ----

CTabStopDelegate::CTabStopDelegate(int nTabStop, QObject* pParent)
    : QStyledItemDelegate(pParent)
    , m_nTabStop(std::max(1, nTabStop))
{
}

int CTabStopDelegate::DescriptionOffset(const QFontMetrics& fm, const QString& strName) const
{
    // A name reaching the stop pushes the description to the next one, as a list box's tabs do.
    const int nName = fm.horizontalAdvance(strName);
    // With a stop of 60, names 40 and 59 wide put the description at 60, a name 60 wide at 120,
    // and one 130 wide at 180. The constructor's minimum stop of 1 keeps the division defined.
    return (nName / m_nTabStop + 1) * m_nTabStop;
}

QRect CTabStopDelegate::TextRect(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* pWidget = opt.widget;
    QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
    // The style's text area for the item, using the view's style, or the application's when the
    // option has no widget.
    return pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, pWidget);
}

void CTabStopDelegate::paint(
    QPainter* pPainter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString strText = opt.text;
    const int nTab = strText.indexOf(QLatin1Char('\t'));
    // Lines without a tab are painted entirely by the base delegate.
    if (nTab < 0) {
        QStyledItemDelegate::paint(pPainter, option, index);
        return;
    }
    // The row (selection and focus) without its text, then the two parts of the text.
    const QRect textRect = TextRect(option, index);
    // Drawing the item with empty text paints only background, selection and focus. Both parts of
    // the text are then drawn over it.
    opt.text.clear();
    const QWidget* pWidget = opt.widget;
    QStyle* pStyle = pWidget ? pWidget->style() : QApplication::style();
    pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, pWidget);
    const QString strName = strText.left(nTab);
    const QString strDescription = strText.mid(nTab + 1);
    const QFontMetrics fm(opt.font);
    const int nOffset = DescriptionOffset(fm, strName);
    pPainter->save();
    pPainter->setFont(opt.font);
    const bool bSelected = opt.state & QStyle::State_Selected;
    // The pen follows the enabled state and uses the highlighted-text colour on a selected line.
    pPainter->setPen(
        opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
            bSelected ? QPalette::HighlightedText : QPalette::Text));
    pPainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, strName);
    const QRect descRect = textRect.adjusted(nOffset, 0, 0, 0);
    // The description is elided to the space right of the offset. It is skipped when the offset
    // leaves no width in the text area.
    if (descRect.width() > 0) {
        pPainter->drawText(descRect, Qt::AlignLeft | Qt::AlignVCenter,
            fm.elidedText(strDescription, Qt::ElideRight, descRect.width()));
    }
    pPainter->restore();
}

// ---- CTableHelper ----

CTableHelper::CTableHelper(const std::vector<CTableItem>& categories, Target target, QWidget* pParent)
    : QDialog(pParent)
    , m_target(std::move(target))
{
    setWindowTitle(QStringLiteral("Table Categories"));
    setObjectName(QStringLiteral("CTableHelper"));
    // The window is modeless, so the calling field stays usable while it is open.
    setModal(false);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(QStringLiteral("Double-click on a category to add it to the list."), this));
    m_pList = new QListWidget(this);
    pLayout->addWidget(m_pList);
    for (const CTableItem& cat : categories) {
        // Each line is a space, the suffix, a tab and the category's first-language text, which is
        // empty when there is none. The suffix alone goes under Qt::UserRole.
        const QString strText = cat.m_arrLang.empty() ? QString() : cat.m_arrLang.front().strText;
        auto* pLine = new QListWidgetItem(
            QLatin1Char(' ') + QString(cat.m_chSuffix) + QLatin1Char('\t') + strText, m_pList);
        pLine->setData(Qt::UserRole, QString(cat.m_chSuffix));
    }
    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* pLine) {
        const QString s = pLine->data(Qt::UserRole).toString();
        // Only the first character of the suffix is passed on, and nothing happens without a
        // target.
        if (m_target && !s.isEmpty())
            m_target(s[0]);
    });
}

void AppendCategory(QLineEdit* pField, QChar chSuffix)
{
    // A null or disabled field takes nothing. Otherwise suffixes are joined with ", ": "A" plus B
    // gives "A, B".
    if (!pField || !pField->isEnabled())
        return;
    QString s = pField->text();
    if (!s.isEmpty())
        s += QStringLiteral(", ");
    pField->setText(s + chSuffix);
}

CTableHelper* MakeTableHelper(CVekDoc& doc, QLineEdit* pCalling, QWidget* pOwner)
{
    // Without an active table no window opens and the result is null.
    std::unique_ptr<CTableItems> pTable = doc.ReadActiveTable();
    if (!pTable)
        return nullptr;
    // The QPointer turns null if the field is destroyed while the helper stays open, and
    // AppendCategory then ignores the double-click.
    QPointer<QLineEdit> pTarget(pCalling);
    auto* pHelper = new CTableHelper(
        pTable->m_arrItems, [pTarget](QChar c) { AppendCategory(pTarget, c); }, pOwner);
    // The window deletes itself when closed, so the returned pointer is not owned by the caller.
    pHelper->setAttribute(Qt::WA_DeleteOnClose);
    pHelper->show();
    return pHelper;
}

void OnResponseCards(CVekDoc& doc, DWORD dwLCID, QWidget* pParent)
{
    CDlgCards dlg(doc, dwLCID, pParent);
    dlg.exec();
}

// ---- installation ----

namespace {

class CDialogCardChooser : public CCardChooser
{
public:
    QString ChooseCard(CCardSource* pCards, const QString& strCurrent) override
    {
        // Only a CVekDoc source can be shown. Any other source, and a cancelled dialog, give an
        // empty name.
        auto* pDoc = dynamic_cast<CVekDoc*>(pCards);
        if (!pDoc)
            return QString();
        CDlgRespCard dlg(*pDoc, strCurrent, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted ? dlg.Selected() : QString();
    }
};

// The card dialog find opened: it stores its card on OK like the manager's Edit.
QPointer<CDlgCard>& FoundCardDialog()
{
    // A QPointer, so it turns null once the WA_DeleteOnClose dialog is destroyed.
    static QPointer<CDlgCard> p;
    return p;
}

void OpenFoundCard(CVekFrame* pFrame, const QString& strCard, int iCtrl, int iFirst, int iLast, int iSub)
{
    CVekDoc* pDoc = pFrame ? pFrame->GetDocument() : nullptr;
    if (!pDoc)
        return;
    // The card is shared with the accepted handler, which runs after this function has returned,
    // so it must outlive this call.
    std::shared_ptr<CCardItems> pCard(pDoc->GetCard(strCard).release());
    if (!pCard)
        return;
    // Only one such dialog is kept, so an earlier one is closed as if cancelled.
    if (CDlgCard* pOld = FoundCardDialog())
        pOld->reject();
    auto* pDlg = new CDlgCard(*pCard, pDoc->GetLCID(), pFrame);
    pDlg->setAttribute(Qt::WA_DeleteOnClose);
    // The frame is held through a QPointer, so the clock and the handler find no document once the
    // frame is gone. The clock then gives 0, and the handler does nothing.
    QPointer<CVekFrame> pWindow(pFrame);
    pDlg->SetVersionClock([pWindow] {
        CVekDoc* pDoc = pWindow ? pWindow->GetDocument() : nullptr;
        return pDoc ? pDoc->GetValidationCount() : 0U;
    });
    // Stores the card as OnEdit does, but a failure only warns, because the dialog has already
    // closed and is not reopened.
    QObject::connect(pDlg, &QDialog::accepted, pDlg, [pCard, strCard, pWindow] {
        if (!pWindow)
            return;
        CVekDoc* pDoc = pWindow->GetDocument();
        bool bRenamed = false;
        const bool bTaken = pCard->m_strName != strCard && pDoc->CardExists(pCard->m_strName);
        if (!StoreEditedCard(*pDoc, strCard, *pCard, &bRenamed)) {
            if (bTaken)
                Warn(IDS_CARD_EXISTS);
            else
                WriteFailed();
        } else if (bRenamed
            && platform::prompt().Ask(
                   CardDialogString(IDS_CARD_UPDATE_REFS), platform::Buttons::YesNo, platform::Icon::Question)
                == platform::Button::Yes)
            pDoc->ChangeCardName(strCard, pCard->m_strName);
    });
    FoundCardDialog() = pDlg;
    pDlg->show();
    // The match is shown after show, so the focused field and selection belong to the visible
    // dialog.
    pDlg->ShowMatch(iCtrl, iFirst, iLast, iSub);
}

// Find Next with the card dialog open closes it as Cancel and lets the search
// go on; a replacement goes to the dialog's focused field through the window.
bool FoundCardTakes(CVekFrame*, bool bReplace)
{
    // The result is false in every case. Only a visible dialog on a Find Next is rejected; a
    // replacement leaves it open.
    CDlgCard* pDlg = FoundCardDialog();
    if (!pDlg || !pDlg->isVisible() || bReplace)
        return false;
    pDlg->reject();
    return false;
}

} // namespace

void InstallCardDialogs()
{
    // Static, so the installed pointer stays valid for the rest of the program.
    static CDialogCardChooser chooser;
    SetCardChooser(&chooser);
    CVekFrame::SetCardDialogHooks({ OpenFoundCard, FoundCardTakes });
    // The hook returns 1 for ID_RESPONSE_CARDS, 1 or 0 for ID_ANNOTATE as CanAnnotate decides, and
    // -1 for any other ID. The action runs only when bRun is set.
    CVekFrame::SetCommandHook([](CVekFrame* pFrame, UINT nID, bool bRun) -> int {
        CVekDoc& doc = *pFrame->GetDocument();
        switch (nID) {
        case ID_RESPONSE_CARDS:
            if (bRun)
                OnResponseCards(doc, doc.GetLCID(), pFrame);
            return 1;
        case ID_ANNOTATE:
            // CanAnnotate is told whether the frame is not showing the element view.
            if (!CanAnnotate(doc, !pFrame->IsShowingElementView()))
                return 0;
            if (bRun)
                OnAnnotate(doc, pFrame);
            return 1;
        default:
            return -1;
        }
    });
}
