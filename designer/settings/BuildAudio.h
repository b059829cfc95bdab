// CBuildAudio, the Audio page of the self-interview build options: audio folder, text-to-speech and voice.
#pragma once

#include "designer/build/VoiceChoice.h"
#include "designer/settings/BuildPage.h"

class CBuildAIItems;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// MakeBuildPage gives only the audio kind a class of its own, and builds it only over an AI
// record; for any other record that kind yields null.
class CBuildAudio : public CBuildPage
{
    Q_OBJECT
public:
    // The record is held by reference in m_items, so it must outlive the page.
    CBuildAudio(const QString& strTitle, CBuildAIItems& items, QWidget* pParent = nullptr);

    void Load() override;
    void Save() override;

    // These getters hand out the page's own controls and its current voice choice, so code outside
    // the page can read them or work them directly.
    QLineEdit* FolderEdit() const { return m_pFolder; }
    QCheckBox* SpeechCheck() const { return m_pSpeech; }
    QCheckBox* ReadChoicesCheck() const { return m_pReadChoices; }
    QTreeWidget* VoiceList() const { return m_pVoices; }
    QLabel* VoiceLabel() const { return m_pVoiceLabel; }
    QPushButton* AnotherVoiceButton() const { return m_pAnother; }
    const CVoiceChoice& Choice() const { return m_choice; }

    // The dialog "enter another voice" opens; tests answer it themselves.
    virtual QString AskVoiceName();

private slots:
    void OnBrowse();
    void OnTTS();
    void OnInputVoice();
    void OnListSelect();

private:
    void ShowChoice();

    // A reference fixed at construction: every Load and Save of this page works on the same
    // record.
    CBuildAIItems& m_items;
    CVoiceChoice m_choice;
    QLineEdit* m_pFolder;
    QCheckBox* m_pSpeech;
    QCheckBox* m_pPromptScript;
    QCheckBox* m_pIncludeResponses;
    QCheckBox* m_pReadChoices;
    QTreeWidget* m_pVoices;
    QLabel* m_pVoiceLabel;
    QPushButton* m_pAnother;
    bool m_bShowing = false;
};
