// CDlgTransCategories: the pages of the standard texts, in the language's font and direction.
#include "designer/settings/DlgTransCategories.h"

#include "common/RichFontInfo.h"
#include "designer/model/TransClipboard.h"
#include "designer/model/TransItems.h"
#include "platform/Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Holds the page's index in CTransRules::Pages(), which is also its index in the stack because
// pages are added to both in the same order.
constexpr int kPageRole = Qt::UserRole;

} // namespace

CDlgTransCategories::CDlgTransCategories(QWidget* pParent)
    : QDialog(pParent)
{
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    m_pTree->setMinimumWidth(240);
    m_pStack = new QStackedWidget(this);
    auto* pTop = new QHBoxLayout;
    pTop->addWidget(m_pTree);
    pTop->addWidget(m_pStack, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgTransCategories::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgTransCategories::reject);
    connect(m_pTree, &QTreeWidget::currentItemChanged, this, &CDlgTransCategories::OnSelectionChanging);
}

void CDlgTransCategories::SetItems(CTransItems* pTrans, const CRichFontInfo* pFont, const QString& strTitle)
{
    m_pTrans = pTrans;
    setWindowTitle(strTitle);
    // Starts from the dialog's own font and only changes the family; an empty face name keeps the
    // dialog's family.
    QFont font = this->font();
    bool bRightToLeft = false;
    if (pFont) {
        if (!pFont->m_strName.isEmpty())
            font.setFamily(pFont->m_strName);
        // Character set 177 or 178 sets right-to-left, but only on text-page boxes; keyboard boxes
        // keep the default direction.
        bRightToLeft = pFont->m_nCharSet == 177 || pFont->m_nCharSet == 178;
    }
    // Category name to its top-level item. operator[] creates a null entry the first time a name
    // is seen, so the group item is made once and later pages of that category join it even when
    // they are not next to each other.
    std::map<QString, QTreeWidgetItem*> groups;
    const std::vector<CTransRules::Page>& pages = CTransRules::Pages();
    for (size_t n = 0; n < pages.size(); ++n) {
        const CTransRules::Page& page = pages[n];
        QTreeWidgetItem*& pGroup = groups[QString::fromLatin1(page.pszCategory)];
        if (!pGroup)
            pGroup = new QTreeWidgetItem(m_pTree, { QString::fromLatin1(page.pszCategory) });
        auto* pItem = new QTreeWidgetItem(pGroup, { QString::fromLatin1(page.pszPage) });
        // Only page items carry the role; group items have none, which is why the handlers test
        // parent().
        pItem->setData(0, kPageRole, static_cast<int>(n));

        // One stack page is added for every Pages() entry, keyboard or text, keeping stack index
        // equal to n.
        auto* pPage = new QWidget(m_pStack);
        if (page.bKeyboard) {
            // A keyboard page shows only its first text entry.
            const UINT nId = page.texts.front().nId;
            auto* pGrid = new QGridLayout(pPage);
            pGrid->addWidget(
                new QLabel(QString::fromLatin1(page.texts.front().pszCaption), pPage), 0, 0, 1, 14);
            const auto boxes = CTransRules::SplitKeys(pTrans->Text(nId));
            // operator[] creates the array for this text id.
            std::array<QLineEdit*, CTransRules::KEY_BOXES>& edits = m_keys[nId];
            for (int i = 0; i < CTransRules::KEY_BOXES; ++i) {
                auto* pBox = new QLineEdit(boxes[static_cast<size_t>(i)], pPage);
                pBox->setMaxLength(1);
                pBox->setFont(font);
                pBox->setObjectName(QString::number(1488 + i));
                // Row 0 is the caption spanning 14 columns; box i goes to row 1 + i / 14, column i
                // % 14, so box 13 ends row 1 and box 14 starts row 2 at column 0.
                pGrid->addWidget(pBox, 1 + i / 14, i % 14);
                edits[static_cast<size_t>(i)] = pBox;
            }
        } else {
            auto* pForm = new QFormLayout(pPage);
            for (const CTransRules::Text& text : page.texts) {
                // The range message is converted to the form shown for editing here and converted
                // back by RangeMessageStored in accept.
                const QString strText = text.nId == CTransRules::RANGE_MESSAGE
                    ? CTransRules::RangeMessageShown(pTrans->Text(text.nId))
                    : pTrans->Text(text.nId);
                auto* pBox = new QLineEdit(strText, pPage);
                pBox->setFont(font);
                if (bRightToLeft)
                    pBox->setLayoutDirection(Qt::RightToLeft);
                pForm->addRow(QString::fromLatin1(text.pszCaption), pBox);
                // If the same text id appears on two pages, only the box made last is kept and
                // written back.
                m_texts[text.nId] = pBox;
            }
        }
        m_pStack->addWidget(pPage);
    }
    m_pTree->expandAll();
}

QLineEdit* CDlgTransCategories::TextBox(UINT nId) const
{
    const auto it = m_texts.find(nId);
    return it == m_texts.end() ? nullptr : it->second;
}

QLineEdit* CDlgTransCategories::KeyBox(UINT nId, int i) const
{
    const auto it = m_keys.find(nId);
    return it == m_keys.end() || i < 0 || i >= CTransRules::KEY_BOXES ? nullptr
                                                                      : it->second[static_cast<size_t>(i)];
}

bool CDlgTransCategories::SelectPage(const QString& strPage)
{
    // The recursive search also matches group names; those are skipped, so naming only a category
    // returns false.
    const QList<QTreeWidgetItem*> found = m_pTree->findItems(strPage, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* pItem : found) {
        if (pItem->parent()) {
            m_pTree->setCurrentItem(pItem);
            // False when the selection did not move, which happens when the page being left fails
            // its check and the handler puts the selection back.
            return m_pTree->currentItem() == pItem;
        }
    }
    return false;
}

bool CDlgTransCategories::CheckPage(int nPage)
{
    // nPage must be a valid index into Pages().
    const CTransRules::Page& page = CTransRules::Pages()[static_cast<size_t>(nPage)];
    for (const CTransRules::Text& text : page.texts) {
        // Only the range message box is checked; all other texts pass.
        if (text.nId != CTransRules::RANGE_MESSAGE)
            continue;
        QLineEdit* pBox = TextBox(text.nId);
        if (!CTransRules::PlaceholdersOk(pBox->text())) {
            platform::prompt().Show(QString::fromLatin1(TRANS_MSG_PLACEHOLDERS), platform::Icon::Warning);
            pBox->setFocus();
            return false;
        }
    }
    return true;
}

void CDlgTransCategories::OnSelectionChanging(QTreeWidgetItem* pCurrent, QTreeWidgetItem* pPrevious)
{
    // setCurrentItem inside this handler fires currentItemChanged again; the flag makes that
    // nested call do nothing.
    if (m_bReverting)
        return;
    // A page that fails its check gets the selection back, and the stack stays on that page.
    if (pPrevious && pPrevious->parent() && !CheckPage(pPrevious->data(0, kPageRole).toInt())) {
        m_bReverting = true;
        m_pTree->setCurrentItem(pPrevious);
        m_bReverting = false;
        return;
    }
    // Selecting a group item leaves the stack on whichever page it showed.
    if (pCurrent && pCurrent->parent())
        m_pStack->setCurrentIndex(pCurrent->data(0, kPageRole).toInt());
}

void CDlgTransCategories::accept()
{
    // Pages are checked in order and the first one that fails is brought to the front of the
    // stack; the tree selection is not moved.
    for (int n = 0; n < static_cast<int>(CTransRules::Pages().size()); ++n) {
        if (!CheckPage(n)) {
            m_pStack->setCurrentIndex(n);
            return;
        }
    }
    // When the record's current language index is out of range nothing is written, but the dialog
    // still closes.
    const int nLang = m_pTrans->m_arrLCIDs.GetCurrentIndex();
    if (nLang >= 0 && static_cast<size_t>(nLang) < m_pTrans->m_arrLang.size()) {
        CTransItems::Lang& lang = m_pTrans->m_arrLang[static_cast<size_t>(nLang)];
        // Text boxes are written trimmed; the keyboard boxes below are joined without trimming.
        for (const auto& [nId, pBox] : m_texts)
            lang.arrTexts[nId] = nId == CTransRules::RANGE_MESSAGE
                ? CTransRules::RangeMessageStored(pBox->text().trimmed())
                : pBox->text().trimmed();
        for (const auto& [nId, edits] : m_keys) {
            std::array<QString, CTransRules::KEY_BOXES> boxes;
            for (size_t i = 0; i < boxes.size(); ++i)
                boxes[i] = edits[i]->text();
            lang.arrTexts[nId] = CTransRules::JoinKeys(boxes);
        }
    }
    QDialog::accept();
}
