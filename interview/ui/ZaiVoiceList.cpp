// CZaiVoiceList: a report list of the installed voices.
#include "interview/ui/ZaiVoiceList.h"

#include "interview/ui/SpeechStrings.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

CZaiVoiceList::CZaiVoiceList(const CVoiceTable& table, QWidget* pParent)
    : QDialog(pParent)
{
    // The window title, the label and the column headers all come from the speech string table.
    setWindowTitle(SpeechString(IDD_VOICE_LIST));
    auto* pLayout = new QVBoxLayout(this);
    auto* pLabel = new QLabel(SpeechString(IDS_VOICE_LIST_LABEL), this);
    pLayout->addWidget(pLabel);

    m_pList = new QTreeWidget(this);
    // The list is flat: no expand decorations, and at most one row selected at a time.
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setHeaderLabels({ SpeechString(IDS_VOICE_COLUMN_NAME), SpeechString(IDS_VOICE_COLUMN_LANGUAGE),
        SpeechString(IDS_VOICE_COLUMN_VENDOR) });
    // As the list's buddy, the label's mnemonic moves the focus to the list.
    pLabel->setBuddy(m_pList);
    // The rows keep the table's order, from index 0 to GetCount() - 1.
    for (int i = 0; i < table.GetCount(); ++i) {
        const CVoiceInfo& info = table.GetAt(i);
        m_pList->addTopLevelItem(
            new QTreeWidgetItem(QStringList { info.GetName(), info.GetLanguage(), info.GetVendor() }));
    }
    // The columns are sized to their content only after all rows exist, so each width fits the
    // longest name, language or vendor.
    m_pList->header()->resizeSections(QHeaderView::ResizeToContents);
    pLayout->addWidget(m_pList);

    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // The box has only OK, which accepts the dialog.
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    pLayout->addWidget(pButtons);
}
