// CZaiCrashFileOptions: resume, discard after confirmation, or cancel.
#include "interview/ui/ZaiCrashFileOptions.h"

#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Lays out a question icon on the left, the wrapped question text taking the spare width, and the
// three buttons stacked on the right.
CZaiCrashFileOptions::CZaiCrashFileOptions(QWidget* pParent)
    : QDialog(pParent)
{
    setObjectName(QStringLiteral("ZaiCrashFileOptions"));
    setWindowTitle(tr("Last Session"));
    auto* pLayout = new QHBoxLayout(this);
    auto* pIcon = new QLabel(this);
    pIcon->setObjectName(QStringLiteral("23060"));
    // The icon is drawn at the style's own message-box icon size, so it matches the platform's
    // standard boxes.
    const int nSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(nSize));
    pIcon->setAlignment(Qt::AlignTop);
    pLayout->addWidget(pIcon);
    // Without its question the box offers buttons for a choice it never names.
    auto* pText = new QLabel(QString::fromLatin1(kMessage), this);
    pText->setTextFormat(Qt::PlainText);
    pText->setWordWrap(true);
    pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pLayout->addWidget(pText, 1);
    auto* pButtons = new QVBoxLayout;
    m_pResume = new QPushButton(tr("&Resume interview"), this);
    m_pResume->setObjectName(QStringLiteral("23436"));
    // Resume is the default button. Discard and Cancel are not auto-default, so Enter resumes even
    // while one of them has the focus.
    m_pResume->setDefault(true);
    m_pDiscard = new QPushButton(tr("&Discard interview"), this);
    m_pDiscard->setObjectName(QStringLiteral("IDOK"));
    m_pDiscard->setAutoDefault(false);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("IDCANCEL"));
    pCancel->setAutoDefault(false);
    pButtons->addWidget(m_pResume);
    pButtons->addWidget(m_pDiscard);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);
    // Resume ends the box with kResume (4), which differs from Accepted (1) and Rejected (0), so
    // the caller can tell all three outcomes apart.
    connect(m_pResume, &QPushButton::clicked, this, [this] { done(kResume); });
    connect(m_pDiscard, &QPushButton::clicked, this, &CZaiCrashFileOptions::OnDiscard);
    // Cancel, like Escape or closing the window, rejects.
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Discarding needs a second Yes; on No the box stays open and the person can still choose resume
// or cancel.
void CZaiCrashFileOptions::OnDiscard()
{
    // Falls back to the built-in question when the strings table has no text for
    // IDS_CONFIRM_DISCARD.
    QString strText = platform::Strings::Get(IDS_CONFIRM_DISCARD);
    if (strText.isEmpty())
        strText = QStringLiteral("Are you sure you want to delete the last interview?");
    if (platform::prompt().Ask(strText, platform::Buttons::YesNo, platform::Icon::Question)
        == platform::Button::Yes)
        accept();
}
