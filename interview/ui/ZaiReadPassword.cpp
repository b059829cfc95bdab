// CZaiReadPassword: study-password entry checked against the salted hashes of a control file.
#include "interview/ui/ZaiReadPassword.h"

#include "common/CnvtToSecret.h"
#include "platform/Crypto.h"
#include "platform/Prompt.h"
#include "platform/Strings.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// SHA-1 digest length in bytes. A stored read word is this hash followed by its salt, so only
// words longer than 20 bytes can hold both.
constexpr DWORD kSha1Size = 20;

// Looks up the string resource and falls back to the built-in English text when the lookup returns
// empty, so a prompt never shows a blank message.
QString Text(UINT nId, const char* def)
{
    const QString str = platform::Strings::Get(nId);
    return str.isEmpty() ? QString::fromUtf8(def) : str;
}

} // namespace

CZaiReadPassword::CZaiReadPassword(
    const QString& strFileName, std::vector<ZaiStudyPassword> entries, QWidget* pParent)
    : QDialog(pParent)
    , m_entries(std::move(entries))
{
    setObjectName(QStringLiteral("ZaiReadPassword"));
    setWindowTitle(tr("Password"));
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(tr("Enter password for file"), this));
    auto* pName = new QLabel(QFileInfo(strFileName).fileName(), this);
    pName->setObjectName(QStringLiteral("23326"));
    pLayout->addWidget(pName);
    m_pField = new QLineEdit(this);
    m_pField->setObjectName(QStringLiteral("23327"));
    m_pField->setEchoMode(QLineEdit::Password);
    // The field starts at the kMaxChars cap. SetFieldLimit can only lower it, and accept() trims
    // the typed text to the field's current limit.
    m_pField->setMaxLength(kMaxChars);
    pLayout->addWidget(m_pField);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CZaiReadPassword::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &CZaiReadPassword::reject);
    pLayout->addWidget(pButtons);
    m_pField->setFocus();
}

CZaiReadPassword::~CZaiReadPassword()
{
    // Overwrites the kept password's characters before the string is released, so the typed secret
    // does not stay behind in freed memory; the field is emptied for the same reason.
    m_strPassword.fill(QChar(u'\0'));
    m_pField->clear();
}

void CZaiReadPassword::SetFieldLimit(int nChars)
{
    // Clamped to 1..kMaxChars: for example, 0 becomes 1 and 500 becomes 128.
    m_pField->setMaxLength(std::clamp(nChars, 1, kMaxChars));
}

const tagQVERSION* CZaiReadPassword::GetMatchedVersion() const
{
    // m_nMatched stays -1 until accept() finds a match, so before OK or after Cancel this returns
    // nullptr.
    if (m_nMatched < 0 || static_cast<std::size_t>(m_nMatched) >= m_entries.size())
        return nullptr;
    return &m_entries[static_cast<std::size_t>(m_nMatched)].version;
}

ZaiVerifyResult CZaiReadPassword::Verify(
    const QString& strTyped, const std::vector<ZaiStudyPassword>& entries, int& nMatched)
{
    nMatched = -1;
    // A probe hasher with the smallest salt shows whether SHA-1 hashing is available at all.
    // Without it no entry can be checked, and that case is reported apart from a wrong password.
    if (!CCnvtToSecret(CCnvtToSecret::kMinSalt, platform::crypto::CALG_SHA1).IsValid())
        return ZaiVerifyResult::NoProvider;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        BYTE word[CIntPassword::kMaxWord] = {};
        DWORD dwSize = 0;
        // Entries are skipped rather than failing the search when they have no read protection, a
        // word that cannot be read, or a word too short to carry a salt.
        if (!entries[i].password.IsReadProtected()
            || !entries[i].password.GetReadWord(word, &dwSize, sizeof word) || dwSize <= kSha1Size)
            continue;
        // The salt is what follows the hash; a length the hasher cannot take
        // matches nothing.
        const int nSalt = static_cast<int>(dwSize - kSha1Size);
        bool bSame = false;
        // For example, a 28-byte word gives an 8-byte salt, which is used only if it lies inside
        // the hasher's salt range.
        if (nSalt >= CCnvtToSecret::kMinSalt && nSalt <= CCnvtToSecret::kMaxSalt) {
            CCnvtToSecret secret(nSalt, platform::crypto::CALG_SHA1);
            bSame = secret.IsValid() && secret.VerifyHash(strTyped, word, dwSize);
        }
        // The word buffer is wiped whether or not it matched, before any return.
        platform::crypto::Cleanse(word, sizeof word);
        if (bSame) {
            // The first matching entry wins, and later entries are not examined.
            nMatched = static_cast<int>(i);
            return ZaiVerifyResult::Match;
        }
    }
    return ZaiVerifyResult::NoMatch;
}

void CZaiReadPassword::accept()
{
    QString strTyped = m_pField->text().left(m_pField->maxLength());
    int nMatched = -1;
    const ZaiVerifyResult result = Verify(strTyped, m_entries, nMatched);
    if (result != ZaiVerifyResult::Match) {
        // On failure both the local copy and the field are wiped, and the box stays open for
        // another try.
        strTyped.fill(QChar(u'\0'));
        m_pField->clear();
        if (result == ZaiVerifyResult::NoProvider)
            platform::prompt().Show(Text(IDS_NO_PROVIDER,
                                        "Unable to verify password because Microsoft's High Encryption "
                                        "Pack has not been installed on this system."),
                platform::Icon::Stop);
        else
            platform::prompt().Show(Text(IDS_VERIFY_FAILED, "Unable to verify password.  Please re-enter."),
                platform::Icon::Warning);
        m_pField->setFocus();
        return;
    }
    m_nMatched = nMatched;
    // The previous password is wiped before it is replaced, and the local copy is wiped after it
    // has been handed over.
    m_strPassword.fill(QChar(u'\0'));
    m_strPassword = strTyped;
    strTyped.fill(QChar(u'\0'));
    m_pField->clear();
    // Only a match reaches this point, so exec() returns Accepted only when m_nMatched and
    // m_strPassword are set.
    QDialog::accept();
}
