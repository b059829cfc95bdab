// CPasswordToBytes: the password text in a wiped buffer and its hashing bytes.
#include "common/PasswordToBytes.h"

CPasswordToBytes::CPasswordToBytes(const QString& strPassword)
{
    if (strPassword.size() > kMaxChars) {
        m_bTooLong = true;
        return;
    }
    m_nChars = static_cast<int>(strPassword.size());
    for (int i = 0; i < m_nChars; ++i)
        platform::le::Put16(m_buffer, 2 * static_cast<std::size_t>(i), strPassword.at(i).unicode());
}

CPasswordToBytes::~CPasswordToBytes()
{
    platform::crypto::Cleanse(m_buffer, sizeof m_buffer);
}

QString CPasswordToBytes::TooLongMessage()
{
    return QStringLiteral("The password is longer than %1 characters.").arg(kMaxChars);
}

bool CPasswordToBytes::IsTextLatin() const
{
    for (int i = 0; i < m_nChars; ++i)
        if (platform::le::Get16(m_buffer, 2 * static_cast<std::size_t>(i)) >= 256)
            return false;
    return true;
}

bool CPasswordToBytes::GetBytes(platform::crypto::SecretBytes& bytes, QString* pError) const
{
    bytes.clear();
    if (m_bTooLong) {
        if (pError)
            *pError = TooLongMessage();
        return false;
    }
    const auto n = static_cast<std::size_t>(m_nChars);
    if (IsTextLatin()) {
        // Below 256, code page 1252 agrees with the character codes: 0x80-0x9F hold
        // the C1 controls, which map to their own byte values as Windows converts them.
        bytes = platform::crypto::SecretBytes(n);
        for (std::size_t i = 0; i < n; ++i)
            bytes.data()[i] = m_buffer[2 * i];
    } else {
        bytes = platform::crypto::SecretBytes(m_buffer, 2 * n);
    }
    return true;
}
