// CDlgLangs: choosing a language, editing its texts, and carrying them between specifications.
#include "designer/settings/DlgLangs.h"

#include "designer/model/ArrLCIDs.h"
#include "designer/model/TransClipboard.h"
#include "designer/model/VekDoc.h"
#include "designer/settings/DlgTransCategories.h"
#include "platform/Prompt.h"
#include "platform/ui/KeyboardLayout.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A one-entry CArrLCIDs is built just to reuse its name lookup for a single LCID.
QString LanguageName(DWORD dwLCID)
{
    CArrLCIDs arr;
    arr.Add(dwLCID);
    return arr.GetLanguage(0);
}

void Warn(const char* pszText)
{
    platform::prompt().Show(QString::fromLatin1(pszText), platform::Icon::Warning);
}

// A missing clipboard or missing data counts as "no translations", which disables Paste.
bool ClipboardHasTranslations()
{
    const QClipboard* pClip = QGuiApplication::clipboard();
    const QMimeData* pData = pClip ? pClip->mimeData() : nullptr;
    return pData && pData->hasFormat(QString::fromLatin1(TRANSLATIONS_MIME));
}

} // namespace

CDlgLangs::CDlgLangs(CVekDoc* pDoc, QWidget* pParent)
    : QDialog(pParent)
    , m_pDoc(pDoc)
{
    setWindowTitle(QStringLiteral("Language Translations"));
    m_pList = new QListWidget(this);
    // Each row keeps its LCID in UserRole. Edit, Copy and Paste look rows up by that value, never
    // by the displayed name.
    for (DWORD dwLCID : pDoc->GetLanguages()) {
        auto* pItem = new QListWidgetItem(LanguageName(dwLCID), m_pList);
        pItem->setData(Qt::UserRole, static_cast<uint>(dwLCID));
    }
    auto* pEdit = new QPushButton(QStringLiteral("&Edit"), this);
    auto* pCopy = new QPushButton(QStringLiteral("&Copy"), this);
    m_pPaste = new QPushButton(QStringLiteral("&Paste"), this);
    // The Paste state is refreshed only here, on a row change and after Copy. Clipboard changes
    // made between those points are not seen.
    m_pPaste->setEnabled(ClipboardHasTranslations());
    auto* pSide = new QVBoxLayout;
    for (QPushButton* p : { pEdit, pCopy, m_pPaste })
        pSide->addWidget(p);
    pSide->addStretch();
    auto* pLeft = new QVBoxLayout;
    auto* pListLabel = new QLabel(QStringLiteral("For &language:"), this);
    pListLabel->setBuddy(m_pList);
    pLeft->addWidget(pListLabel);
    pLeft->addWidget(m_pList);
    auto* pTop = new QHBoxLayout;
    pTop->addLayout(pLeft, 1);
    pTop->addLayout(pSide);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgLangs::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgLangs::reject);
    connect(pEdit, &QPushButton::clicked, this, &CDlgLangs::OnEdit);
    connect(pCopy, &QPushButton::clicked, this, &CDlgLangs::OnCopy);
    connect(m_pPaste, &QPushButton::clicked, this, &CDlgLangs::OnPaste);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CDlgLangs::OnEdit);
    connect(m_pList, &QListWidget::currentRowChanged, this, &CDlgLangs::OnListChange);
    // Selecting row 0 fires currentRowChanged, which refreshes the Paste button again.
    if (m_pList->count() > 0)
        m_pList->setCurrentRow(0);
}

bool CDlgLangs::GetLang(DWORD& dwLCID)
{
    const QListWidgetItem* pItem = m_pList->currentItem();
    if (!pItem) {
        Warn(TRANS_MSG_CHOOSE_LANGUAGE);
        return false;
    }
    dwLCID = pItem->data(Qt::UserRole).toUInt();
    return true;
}

void CDlgLangs::OnListChange()
{
    m_pPaste->setEnabled(ClipboardHasTranslations());
}

bool CDlgLangs::RunCategories(CDlgTransCategories& dlg)
{
    return dlg.exec() == QDialog::Accepted;
}

void CDlgLangs::OnEdit()
{
    DWORD dwLCID = 0;
    // Edit needs both the translations record and a chosen language. A missing record returns
    // silently; a missing choice shows the choose-language message.
    CTransItems* pTrans = m_pDoc->GetTranslations();
    if (!pTrans || !GetLang(dwLCID))
        return;
    // The keyboard layout is switched only when the language differs from the last one activated.
    // The mask keeps the low 16 bits, so 0x12345 loads 0x2345.
    if (dwLCID != m_dwLastActivated) {
        platform::keyboard::LoadLayout(dwLCID & 0xFFFF);
        m_dwLastActivated = dwLCID;
    }
    // Process runs for the chosen language before the category dialog receives the record.
    pTrans->Process(dwLCID);
    CDlgTransCategories dlg(this);
    dlg.SetItems(
        pTrans, m_pDoc->GetFontForLng(dwLCID), QStringLiteral("%1 Translations").arg(LanguageName(dwLCID)));
    // Cancel in the category dialog leaves the status and m_bChanged untouched.
    if (!RunCategories(dlg))
        return;
    const int n = pTrans->m_arrLCIDs.GetCurrentIndex();
    // The current index is range-checked against m_arrLang before the entry's status is set to 1.
    if (n >= 0 && static_cast<size_t>(n) < pTrans->m_arrLang.size())
        pTrans->m_arrLang[static_cast<size_t>(n)].nStatus = 1;
    // OnLangTrans reads this flag to decide whether to write the record.
    m_bChanged = true;
}

void CDlgLangs::OnCopy()
{
    DWORD dwLCID = 0;
    CTransItems* pTrans = m_pDoc->GetTranslations();
    if (!pTrans || !GetLang(dwLCID))
        return;
    pTrans->Process(dwLCID);
    // A status of 0 after Process means there is nothing to copy for this language.
    if (pTrans->GetStatus() == 0) {
        Warn(TRANS_MSG_NOTHING_TO_COPY);
        return;
    }
    QClipboard* pClip = QGuiApplication::clipboard();
    if (!pClip) {
        Warn(TRANS_MSG_NO_CLIPBOARD);
        return;
    }
    // The payload takes the language's name from the selected row's text; an empty result means
    // building it failed.
    const QByteArray payload = CTransClipboard::Build(
        *pTrans, pTrans->m_arrLCIDs.GetCurrentIndex(), m_pList->currentItem()->text());
    if (payload.isEmpty()) {
        Warn(TRANS_MSG_COPY_ERROR);
        return;
    }
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    auto* pData = new QMimeData;
    pData->setData(QString::fromLatin1(TRANSLATIONS_MIME), payload);
    pClip->setMimeData(pData);
    // Paste becomes available as soon as this copy is on the clipboard.
    m_pPaste->setEnabled(ClipboardHasTranslations());
}

void CDlgLangs::OnPaste()
{
    CTransItems* pTrans = m_pDoc->GetTranslations();
    const QClipboard* pClip = QGuiApplication::clipboard();
    const QMimeData* pData = pClip ? pClip->mimeData() : nullptr;
    if (!pTrans || !pData || !pData->hasFormat(QString::fromLatin1(TRANSLATIONS_MIME))) {
        Warn(TRANS_MSG_NO_CLIPBOARD);
        return;
    }
    // The whole entry is read before the record is touched: a short payload
    // changes nothing.
    CTransClipboard::Entry entry;
    // Parse fills entry from the clipboard bytes; a false result leaves the record alone.
    if (!CTransClipboard::Parse(pData->data(QString::fromLatin1(TRANSLATIONS_MIME)), entry)) {
        Warn(TRANS_MSG_COPY_ERROR);
        return;
    }
    // The replace question is asked only when the language already has texts. Any answer other
    // than OK leaves the record unchanged.
    if (CTransClipboard::WouldReplace(*pTrans, entry.dwLCID)
        && platform::prompt().Ask(
               QString::fromLatin1(TRANS_MSG_REPLACE), platform::Buttons::OkCancel, platform::Icon::Question)
            != platform::Button::Ok)
        return;
    CTransClipboard::Apply(*pTrans, entry);
    // A row is added only when no existing row has the pasted LCID, so pasting twice does not list
    // the language twice.
    bool bListed = false;
    for (int i = 0; i < m_pList->count(); ++i)
        bListed = bListed || m_pList->item(i)->data(Qt::UserRole).toUInt() == entry.dwLCID;
    if (!bListed) {
        auto* pItem = new QListWidgetItem(entry.strName, m_pList);
        pItem->setData(Qt::UserRole, static_cast<uint>(entry.dwLCID));
    }
    m_bChanged = true;
}

void CDlgLangs::OnLangTrans(CVekDoc* pDoc, QWidget* pParent)
{
    // The translations record is read for the document's own LCID. When none results, no dialog is
    // shown and FreeTrans is not reached.
    pDoc->ReadTrans(pDoc->GetLCID());
    if (!pDoc->GetTranslations())
        return;
    CDlgLangs dlg(pDoc, pParent);
    const bool bOk = dlg.exec() == QDialog::Accepted;
    // Short-circuit order means the save question is asked only after Cancel, and only when
    // something changed.
    if (dlg.IsChanged()
        && (bOk
            || platform::prompt().Ask(QString::fromLatin1(TRANS_MSG_SAVE_CHANGES), platform::Buttons::YesNo,
                   platform::Icon::Question)
                == platform::Button::Yes))
        pDoc->WriteTrans();
    // The record is freed whether or not it was written.
    pDoc->FreeTrans();
}
