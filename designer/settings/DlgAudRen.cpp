// CDlgAudRen: the renaming rules, the one-letter prefix and the radio that switches the rules off.
#include "designer/settings/DlgAudRen.h"

#include "platform/Prompt.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

CDlgAudRen::CDlgAudRen(QWidget* pParent)
    : QDialog(pParent)
{
    setWindowTitle(QStringLiteral("Audio File Renaming"));
    m_pPrefix = new QLineEdit(this);
    // The one-character limit does not stop an empty field, so accept still checks the prefix with
    // IsValidPrefix.
    m_pPrefix->setMaxLength(1);
    m_pPrefix->setObjectName(QStringLiteral("1386"));
    m_pSome = new QRadioButton(QStringLiteral("O&nly if audio satisfies checked options"), this);
    m_pAll = new QRadioButton(QStringLiteral("&All audios"), this);
    m_pBlank = new QCheckBox(QStringLiteral("Rename &blank audio file names"), this);
    m_pDuplicates = new QCheckBox(QStringLiteral("Rename &duplicate audio file names"), this);
    m_pText = new QCheckBox(QStringLiteral("Rename if &text has changed since last rename"), this);
    m_pSpecial = new QCheckBox(
        QStringLiteral(
            "Use &special non-unique names to rename Yes, No, Male, and Female response audio files"),
        this);

    auto* pForm = new QFormLayout;
    pForm->addRow(QStringLiteral("File Name &Prefix"), m_pPrefix);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pForm);
    pLayout->addWidget(m_pSome);
    // The three rule boxes sit under the "Only if" radio with a 20-pixel left margin to show they
    // belong to it. m_pSpecial is outside that group, and the radios never disable it.
    for (QCheckBox* p : { m_pBlank, m_pDuplicates, m_pText }) {
        p->setContentsMargins(20, 0, 0, 0);
        pLayout->addWidget(p);
    }
    pLayout->addWidget(m_pAll);
    pLayout->addWidget(m_pSpecial);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    pLayout->addWidget(pButtons);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDlgAudRen::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CDlgAudRen::reject);
    // clicked fires only on user clicks, not on setChecked, so SetOptions calls the enable slot
    // itself.
    connect(m_pAll, &QRadioButton::clicked, this, &CDlgAudRen::OnBnClickedAllType);
    connect(m_pSome, &QRadioButton::clicked, this, &CDlgAudRen::OnBnClickedSomeType);
    // Defaults put every widget in a known state before any caller's SetOptions.
    SetOptions(CAudioRenameOptions {});
}

void CDlgAudRen::SetOptions(const CAudioRenameOptions& options)
{
    m_pPrefix->setText(options.strPrefix);
    (options.All() ? m_pAll : m_pSome)->setChecked(true);
    m_pBlank->setChecked(options.bBlank);
    m_pDuplicates->setChecked(options.bDuplicates);
    m_pText->setChecked(options.bTextChanged);
    m_pSpecial->setChecked(options.bSpecial);
    // The dialog opens with the three rules enabled, whichever radio is set.
    OnBnClickedSomeType();
}

CAudioRenameOptions CDlgAudRen::GetOptions() const
{
    CAudioRenameOptions options;
    // The prefix is trimmed when read, so a lone space becomes an empty prefix; accept tests the
    // untrimmed text.
    options.strPrefix = m_pPrefix->text().trimmed();
    // iMode is 1 for all audios and 0 for the rule-based mode. The three rule flags are stored in
    // either mode, so switching back restores them.
    options.iMode = m_pAll->isChecked() ? 1 : 0;
    options.bBlank = m_pBlank->isChecked();
    options.bDuplicates = m_pDuplicates->isChecked();
    options.bTextChanged = m_pText->isChecked();
    options.bSpecial = m_pSpecial->isChecked();
    return options;
}

void CDlgAudRen::accept()
{
    // On a bad prefix the warning appears and focus returns to the field with its text selected,
    // so typing replaces it. The dialog stays open.
    if (!CAudioRenameOptions::IsValidPrefix(m_pPrefix->text())) {
        platform::prompt().Show(QString::fromLatin1(AUDIO_MSG_BAD_PREFIX), platform::Icon::Warning);
        m_pPrefix->setFocus();
        m_pPrefix->selectAll();
        return;
    }
    QDialog::accept();
}

void CDlgAudRen::OnBnClickedAllType()
{
    // Disabling keeps the checked states, and GetOptions still reads them.
    for (QCheckBox* p : { m_pBlank, m_pDuplicates, m_pText })
        p->setEnabled(false);
}

void CDlgAudRen::OnBnClickedSomeType()
{
    for (QCheckBox* p : { m_pBlank, m_pDuplicates, m_pText })
        p->setEnabled(true);
}
