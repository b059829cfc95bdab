// CPassRules: the checks of the add, modify and delete password dialogs and the words they store.
#include "designer/settings/PassRules.h"

#include "common/CnvtToSecret.h"
#include "designer/model/OptsItems.h"
#include "platform/Crypto.h"

#include <cstring>

namespace {

// Picks the stored word a dialog works on: m_readPassword when bRead is true, otherwise
// m_updatePassword. Returning a reference lets callers assign or clear it in place.
QByteArray& Word(COptsItems& opts, bool bRead)
{
    return bRead ? opts.m_readPassword : opts.m_updatePassword;
}

const QByteArray& Word(const COptsItems& opts, bool bRead)
{
    return bRead ? opts.m_readPassword : opts.m_updatePassword;
}

// The two texts hold the same characters; the time taken does not tell where they differ.
bool SameText(const QString& a, const QString& b)
{
    // Texts of different lengths are refused at once, so only the length can show in the time
    // taken. Equal lengths compare every byte of the QChar data.
    if (a.size() != b.size())
        return false;
    return platform::crypto::ConstantTimeEqual(
        a.constData(), b.constData(), static_cast<std::size_t>(a.size()) * sizeof(QChar));
}

// The new password and its confirmation: the length rule on each, then the match.
CPassResult CheckNew(QString& strNew, QString& strConfirm, int nNewField)
{
    // The callers treat nMessage 0 as both fields passing. nFocus counts from nNewField, so the
    // confirmation is nNewField + 1: 0 and 1 in the add dialog, 1 and 2 in the modify dialog.
    CPassResult r;
    if (!CPassRules::LengthOk(strNew)) {
        r.nMessage = IDS_PASS_LENGTH;
        r.nFocus = nNewField;
    } else if (!CPassRules::LengthOk(strConfirm)) {
        r.nMessage = IDS_PASS_LENGTH;
        r.nFocus = nNewField + 1;
    } else if (!SameText(strNew, strConfirm)) {
        r.nMessage = IDS_PASS_MISMATCH;
        r.nFocus = nNewField;
    }
    return r;
}

// Hashes the password with a fresh salt into the chosen word; false leaves the word alone.
bool StoreWord(COptsItems& opts, bool bRead, const QString& strPassword)
{
    CCnvtToSecret secret;
    // The hash is built in a buffer of MAX_PASSWORD_WORD bytes. Only the dwSize bytes that
    // DefineHash reports are copied into the record before the buffer is cleansed.
    BYTE buffer[MAX_PASSWORD_WORD] = {};
    DWORD dwSize = 0;
    if (!secret.IsValid() || !secret.DefineHash(strPassword, buffer, &dwSize, sizeof buffer))
        return false;
    Word(opts, bRead) = QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(dwSize));
    platform::crypto::Cleanse(buffer, sizeof buffer);
    return true;
}

} // namespace

void CPassRules::Wipe(QString& str)
{
    if (!str.isEmpty()) {
        // Detaching first makes the zeroing reach storage held by this string alone. Any other
        // QString sharing the text keeps its own copy.
        str.detach();
        std::memset(static_cast<void*>(str.data()), 0, static_cast<std::size_t>(str.size()) * sizeof(QChar));
    }
    str.clear();
}

bool CPassRules::Verify(const COptsItems& opts, bool bRead, const QString& strPassword)
{
    const QByteArray& word = Word(opts, bRead);
    // An empty word means no password is set, so nothing verifies against it. Modify and Delete
    // then refuse with IDS_PASS_VERIFY_FAILED.
    if (word.isEmpty())
        return false;
    CCnvtToSecret secret;
    return secret.IsValid()
        && secret.VerifyHash(
            strPassword, reinterpret_cast<const BYTE*>(word.constData()), static_cast<DWORD>(word.size()));
}

CPassResult CPassRules::Add(COptsItems& opts, bool bRead, QString& strNew, QString& strConfirm)
{
    CPassResult r = CheckNew(strNew, strConfirm, 0);
    // Once the fields pass, the dialog closes whether or not the hash is stored. A failed store
    // clears the word, so the password ends up unset rather than keeping an earlier one.
    if (r.nMessage == 0) {
        r.bClose = true;
        if (StoreWord(opts, bRead, strNew)) {
            r.nMessage = IDS_PASS_SAVED;
        } else {
            r.nMessage = IDS_PASS_SAVE_FAILED;
            Word(opts, bRead).clear();
        }
    }
    // Every path wipes the typed fields, refusals included.
    Wipe(strNew);
    Wipe(strConfirm);
    return r;
}

CPassResult CPassRules::Modify(
    COptsItems& opts, bool bRead, QString& strOld, QString& strNew, QString& strConfirm)
{
    CPassResult r;
    // The old password is checked first, and its faults put the focus on field 0. The new fields
    // are checked only after it verifies.
    if (!LengthOk(strOld)) {
        r.nMessage = IDS_PASS_LENGTH;
        r.nFocus = 0;
    } else if (!Verify(opts, bRead, strOld)) {
        r.nMessage = IDS_PASS_VERIFY_FAILED;
        r.nFocus = 0;
    } else {
        r = CheckNew(strNew, strConfirm, 1);
        if (r.nMessage == 0) {
            r.bClose = true;
            // A failed hash keeps the old word.
            r.nMessage = StoreWord(opts, bRead, strNew) ? IDS_PASS_MODIFIED : IDS_PASS_SAVE_FAILED;
        }
    }
    Wipe(strOld);
    Wipe(strNew);
    Wipe(strConfirm);
    return r;
}

CPassResult CPassRules::Delete(COptsItems& opts, bool bRead, QString& strPassword)
{
    CPassResult r;
    if (!LengthOk(strPassword)) {
        r.nMessage = IDS_PASS_LENGTH;
        r.nFocus = 0;
    } else if (!Verify(opts, bRead, strPassword)) {
        r.nMessage = IDS_PASS_VERIFY_FAILED;
        r.nFocus = 0;
    } else {
        // Clearing the word is what deletes the password. Verify then fails for it until Add
        // stores a new one.
        Word(opts, bRead).clear();
        r.nMessage = IDS_PASS_DELETED;
        r.bClose = true;
    }
    Wipe(strPassword);
    return r;
}

// An unknown message id gives an empty string.
QString CPassRules::Text(UINT nMessage)
{
    switch (nMessage) {
    case IDS_PASS_MISMATCH:
        return QStringLiteral("The password fields do not match.");
    case IDS_PASS_SAVE_FAILED:
        return QStringLiteral("Unable to save password.");
    case IDS_PASS_SAVED:
        return QStringLiteral("Password has been saved.");
    case IDS_PASS_MODIFIED:
        return QStringLiteral("Password has been modified.");
    case IDS_PASS_DELETED:
        return QStringLiteral("Password has been deleted.");
    case IDS_PASS_VERIFY_FAILED:
        return QStringLiteral("Unable to verify password.  Please re-enter.");
    case IDS_PASS_LENGTH:
        return QStringLiteral("Passwords must be between 7 and 127 characters in length.");
    default:
        return QString();
    }
}

// The saved, modified and deleted messages show the information icon. Every other id, unknown ones
// included, shows the stop icon.
platform::Icon CPassRules::IconOf(UINT nMessage)
{
    return nMessage == IDS_PASS_SAVED || nMessage == IDS_PASS_MODIFIED || nMessage == IDS_PASS_DELETED
        ? platform::Icon::Information
        : platform::Icon::Stop;
}
