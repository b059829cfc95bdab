// CZaiPassword and CZaiPrivate: exit password entry, checking and wiping, and the language indicator.
#include "interview/ui/ZaiPassword.h"

#include "interview/ui/WindowMessage.h"
#include "platform/Crypto.h"
#include "platform/Locale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethod>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace crypto = platform::crypto;

// Input-method input stays enabled so the platform input language applies to the field; each
// change of the application's input-method locale is forwarded as languageChanged, which the box
// connects to SetLanguage.
CZaiPrivate::CZaiPrivate(QWidget* pParent)
    : QLineEdit(pParent)
{
    setObjectName(QString::number(IDC_FIELD));
    setEchoMode(QLineEdit::Password);
    setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    setAttribute(Qt::WA_InputMethodEnabled, true);
    connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this,
        [this] { emit languageChanged(QGuiApplication::inputMethod()->locale()); });
}

// A zero-filled copy is set into the field before clear(), so the field's last content is zeros
// rather than the typed characters; the local copy is zeroed again before it goes out of scope.
void CZaiPrivate::Wipe()
{
    QString strText = text();
    strText.fill(QChar(u'\0'));
    setText(strText);
    clear();
    strText.fill(QChar(u'\0'));
}

// The keyboard button starts hidden until SetTouchKeyboard shows it, and End is the default button
// so Enter runs accept. The locale at opening is kept so reject can tell whether the input
// language changed while the box was open.
CZaiPassword::CZaiPassword(const QString& strExpected, bool bUserAsked, QWidget* pParent)
    : QDialog(pParent)
    , m_strExpected(strExpected)
    , m_bUserAsked(bUserAsked)
{
    setObjectName(QStringLiteral("ZaiPassword"));
    setWindowTitle(tr("End of Interview"));
    auto* pLayout = new QVBoxLayout(this);
    auto* pRow = new QHBoxLayout;
    pRow->addWidget(new QLabel(tr("Password"), this));
    m_pField = new CZaiPrivate(this);
    pRow->addWidget(m_pField, 1);
    m_pLanguage = new QLabel(this);
    m_pLanguage->setObjectName(QStringLiteral("23404"));
    pRow->addWidget(m_pLanguage);
    pLayout->addLayout(pRow);

    auto* pButtons = new QHBoxLayout;
    m_pKeyboard = new QPushButton(tr("Open Keyboard"), this);
    m_pKeyboard->setObjectName(QStringLiteral("23438"));
    m_pKeyboard->setAutoDefault(false);
    m_pKeyboard->hide();
    pButtons->addWidget(m_pKeyboard);
    pButtons->addStretch(1);
    auto* pEnd = new QPushButton(tr("End"), this);
    pEnd->setObjectName(QStringLiteral("IDOK"));
    pEnd->setDefault(true);
    pButtons->addWidget(pEnd);
    auto* pCancel = new QPushButton(tr("Cancel"), this);
    pCancel->setObjectName(QStringLiteral("IDCANCEL"));
    pCancel->setAutoDefault(false);
    pButtons->addWidget(pCancel);
    pLayout->addLayout(pButtons);

    connect(pEnd, &QPushButton::clicked, this, &CZaiPassword::accept);
    connect(pCancel, &QPushButton::clicked, this, &CZaiPassword::reject);
    connect(m_pKeyboard, &QPushButton::clicked, this, [this] {
        if (m_pScreen)
            QCoreApplication::postEvent(m_pScreen, new CWindowMessage(WM_OPEN_TOUCH_KEYBOARD));
        m_pField->setFocus();
    });
    connect(m_pField, &CZaiPrivate::languageChanged, this, &CZaiPassword::SetLanguage);

    m_openLocale = QGuiApplication::inputMethod()->locale();
    SetLanguage(m_openLocale);
    m_pField->setFocus();
}

// Both the typed text and the expected password are overwritten when the box is destroyed,
// whichever way it was closed.
CZaiPassword::~CZaiPassword()
{
    m_pField->Wipe();
    m_strExpected.fill(QChar(u'\0'));
}

// pScreen is held through a QPointer, so the keyboard button posts nothing once that widget has
// been deleted.
void CZaiPassword::SetTouchKeyboard(bool bAvailable, QWidget* pScreen)
{
    m_pScreen = pScreen;
    m_pKeyboard->setVisible(bAvailable);
}

QString CZaiPassword::GetLanguageText() const
{
    return m_pLanguage->text();
}

// Each text is hashed as its raw UTF-16 bytes, two per character, and only the digests are
// compared; if hashing yields an empty digest the result is false. All four buffers are cleansed
// before returning, whether or not the texts matched.
bool CZaiPassword::PasswordMatches(const QString& strTyped, const QString& strExpected)
{
    // Digests of equal length hide both where the texts differ and how long
    // the stored password is.
    QByteArray typed(reinterpret_cast<const char*>(strTyped.utf16()), strTyped.size() * 2);
    QByteArray expected(reinterpret_cast<const char*>(strExpected.utf16()), strExpected.size() * 2);
    QByteArray a = crypto::Sha1(typed);
    QByteArray b = crypto::Sha1(expected);
    const bool bSame = !a.isEmpty() && a.size() == b.size()
        && crypto::ConstantTimeEqual(a.constData(), b.constData(), static_cast<std::size_t>(a.size()));
    crypto::Cleanse(typed);
    crypto::Cleanse(expected);
    crypto::Cleanse(a);
    crypto::Cleanse(b);
    return bSame;
}

// A locale the platform table knows gives its abbreviation; otherwise the name's part before '_'
// is upper-cased, so "de_DE" gives "DE". A name with no '_' makes indexOf return -1, and left(-1)
// returns the whole name.
QString CZaiPassword::LanguageAbbreviation(const QLocale& locale)
{
    const DWORD lcid = platform::locale::LcidFromLocale(locale);
    if (lcid != 0)
        return platform::locale::Abbreviation(lcid);
    const QString strName = locale.name();
    return strName.left(strName.indexOf(QLatin1Char('_'))).toUpper();
}

// m_currentLocale follows the last reported language so reject can compare it with m_openLocale.
void CZaiPassword::SetLanguage(const QLocale& locale)
{
    m_currentLocale = locale;
    m_pLanguage->setText(LanguageAbbreviation(locale));
}

// The typed text is wiped on a match and on a mismatch alike; a wrong password leaves the box open
// with an empty, focused field for another try.
void CZaiPassword::accept()
{
    QString strTyped = m_pField->text();
    const bool bOk = PasswordMatches(strTyped, m_strExpected);
    strTyped.fill(QChar(u'\0'));
    m_pField->Wipe();
    if (!bOk) {
        m_pField->setFocus();
        return;
    }
    QDialog::accept();
}

// Esc also arrives here, so a box the program opened cannot be closed by either Cancel or Esc.
// When closing is allowed, the field is wiped first and restoreKeyboard is emitted only if the
// language differs from the one at opening.
void CZaiPassword::reject()
{
    // An end the program asked for cannot be called off here.
    if (!m_bUserAsked)
        return;
    m_pField->Wipe();
    if (m_currentLocale != m_openLocale)
        emit restoreKeyboard(m_openLocale);
    QDialog::reject();
}
