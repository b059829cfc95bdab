// CBuildAudio: the Audio page's exchange with the current language of the build record.
#include "designer/settings/BuildAudio.h"

#include "designer/model/BuildItems.h"
#include "designer/settings/DlgVoice.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Returns the current language's record, or null when there are none; an index that is negative or
// past the end falls back to the first language, so index 5 with three languages uses language 0.
CBuildAIItems::Lang* CurrentLang(CBuildAIItems& items)
{
    if (items.m_arrLang.empty())
        return nullptr;
    const int n = items.m_arrLCIDs.GetCurrentIndex();
    return &items.m_arrLang[n >= 0 && static_cast<size_t>(n) < items.m_arrLang.size() ? static_cast<size_t>(n)
                                                                                      : 0];
}

} // namespace

CBuildAudio::CBuildAudio(const QString& strTitle, CBuildAIItems& items, QWidget* pParent)
    : CBuildPage(strTitle, pParent)
    , m_items(items)
{
    m_pFolder = new QLineEdit(this);
    auto* pBrowse = new QPushButton(QStringLiteral("Br&owse"), this);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(m_pFolder);
    pRow->addWidget(pBrowse);
    auto* pFolderLabel = new QLabel(QStringLiteral("Directory for &audio files:"), this);
    pFolderLabel->setBuddy(m_pFolder);
    Form()->addRow(pFolderLabel, pRow);
    m_pSpeech = new QCheckBox(QStringLiteral("&Use Text-to-Speech if no audio file"), this);
    m_pPromptScript = new QCheckBox(QStringLiteral("&Prompt to view audio script file"), this);
    m_pIncludeResponses = new QCheckBox(QStringLiteral("I&nclude response items in audio script file"), this);
    m_pReadChoices = new QCheckBox(QStringLiteral("&Read choices (text buttons)"), this);
    for (QCheckBox* p : { m_pSpeech, m_pPromptScript, m_pIncludeResponses, m_pReadChoices })
        Form()->addRow(p);

    m_pVoices = new QTreeWidget(this);
    m_pVoices->setRootIsDecorated(false);
    m_pVoices->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pVoices->setHeaderLabels({ QStringLiteral("Vendor"), QStringLiteral("Name") });
    // One tree row for each CVoiceChoice row, in the same order, so a tree row's index is the same
    // index that ShowChoice and OnListSelect pass to and from m_choice.
    for (const CVoiceChoice::Row& row : CVoiceChoice::Rows())
        m_pVoices->addTopLevelItem(
            new QTreeWidgetItem({ QString::fromLatin1(row.pszVendor), QString::fromLatin1(row.pszName) }));
    m_pVoices->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_pVoiceLabel = new QLabel(this);
    m_pAnother = new QPushButton(QStringLiteral("&enter another voice..."), this);
    Form()->addRow(QStringLiteral("Voice:"), m_pVoiceLabel);
    Form()->addRow(m_pVoices);
    Form()->addRow(m_pAnother);

    connect(pBrowse, &QPushButton::clicked, this, &CBuildAudio::OnBrowse);
    connect(m_pSpeech, &QCheckBox::toggled, this, &CBuildAudio::OnTTS);
    connect(m_pAnother, &QPushButton::clicked, this, &CBuildAudio::OnInputVoice);
    connect(m_pVoices, &QTreeWidget::itemSelectionChanged, this, &CBuildAudio::OnListSelect);
}

void CBuildAudio::Load()
{
    CBuildAIItems::Lang* pLang = CurrentLang(m_items);
    // The folder is the language's first text, converted from its stored form by
    // CAudioFolder::FromStored.
    m_pFolder->setText(pLang ? CAudioFolder::FromStored(pLang->arrTexts[0]) : QString());
    m_pSpeech->setChecked(m_items.m_bSpeech != 0);
    m_pPromptScript->setChecked(m_items.m_bPromptAudio != 0);
    m_pIncludeResponses->setChecked(m_items.m_bAudioResponses != 0);
    m_pReadChoices->setChecked(m_items.m_bReadChoices != 0);
    m_choice.Load(pLang ? pLang->strVoiceVendor : QString(), pLang ? pLang->strVoiceName : QString());
    ShowChoice();
    // Called directly because setChecked emits toggled only when the state changes, and the
    // enabled states must match the loaded value.
    OnTTS();
}

void CBuildAudio::Save()
{
    CBuildAIItems::Lang* pLang = CurrentLang(m_items);
    // Without a language record, the folder and voice are not stored, but the four flags still
    // are.
    if (pLang) {
        pLang->arrTexts[0] = CAudioFolder::ToStored(m_pFolder->text());
        m_choice.Save(pLang->strVoiceVendor, pLang->strVoiceName);
    }
    // The flags are stored on the record as a whole as 1 or 0, not per language.
    m_items.m_bSpeech = m_pSpeech->isChecked() ? 1 : 0;
    m_items.m_bPromptAudio = m_pPromptScript->isChecked() ? 1 : 0;
    m_items.m_bAudioResponses = m_pIncludeResponses->isChecked() ? 1 : 0;
    m_items.m_bReadChoices = m_pReadChoices->isChecked() ? 1 : 0;
}

void CBuildAudio::ShowChoice()
{
    // m_bShowing stays set while the selection is changed here, so OnListSelect ignores the
    // selection signals this causes and does not write them back into m_choice.
    m_bShowing = true;
    m_pVoices->clearSelection();
    // A negative row means the choice matches no listed voice, so the list is left with nothing
    // selected.
    if (m_choice.GetSelectedRow() >= 0)
        m_pVoices->topLevelItem(m_choice.GetSelectedRow())->setSelected(true);
    m_pVoiceLabel->setText(m_choice.GetLabel());
    m_bShowing = false;
}

QString CBuildAudio::AskVoiceName()
{
    CDlgVoice dlg(this);
    // A cancelled dialog gives an empty name.
    return dlg.exec() == QDialog::Accepted ? dlg.GetName() : QString();
}

void CBuildAudio::OnBrowse()
{
    // The directory dialog starts at the typed folder; cancelling returns an empty string, which
    // leaves the field as it was.
    const QString strFolder = QFileDialog::getExistingDirectory(this, QString(), m_pFolder->text());
    if (!strFolder.isEmpty())
        m_pFolder->setText(strFolder);
}

void CBuildAudio::OnTTS()
{
    const bool bOn = m_pSpeech->isChecked();
    // The voice list, another-voice button and read-choices option are usable only while
    // Text-to-Speech is checked.
    m_pReadChoices->setEnabled(bOn);
    m_pVoices->setEnabled(bOn);
    m_pAnother->setEnabled(bOn);
}

void CBuildAudio::OnInputVoice()
{
    const QString strName = AskVoiceName();
    if (strName.isEmpty())
        return;
    m_choice.EnterCustom(strName);
    ShowChoice();
}

void CBuildAudio::OnListSelect()
{
    if (m_bShowing)
        return;
    const QList<QTreeWidgetItem*> selected = m_pVoices->selectedItems();
    if (selected.isEmpty())
        return;
    m_choice.SelectRow(m_pVoices->indexOfTopLevelItem(selected.first()));
    // Only the label is refreshed; the list already shows the row the user picked.
    m_pVoiceLabel->setText(m_choice.GetLabel());
}
