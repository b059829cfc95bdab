// CDlgVoice: one required field.
#include "designer/settings/DlgVoice.h"

#include "designer/build/VoiceChoice.h"
#include "platform/Prompt.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CDlgVoice::CDlgVoice(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Text to Speech Voice"));
    m_pName = new QLineEdit(this);
    auto* pLayout = new QFormLayout(this);
    pLayout->addRow(QStringLiteral("&Name:"), m_pName);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addRow(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgVoice::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgVoice::reject);
}

QString CDlgVoice::GetName() const
{
    // The name handed out is trimmed, while accept judges the text as typed.
    return m_pName->text().trimmed();
}

void CDlgVoice::accept()
{
    // When CVoiceChoice refuses the name, the dialog stays open with the focus back in the field.
    if (!CVoiceChoice::IsValidCustomName(m_pName->text())) {
        platform::prompt().Show(QString::fromLatin1(VOICE_REQUIRED), platform::Icon::Warning);
        m_pName->setFocus();
        return;
    }
    // Only a name that passes reaches here and closes the dialog.
    QDialog::accept();
}
