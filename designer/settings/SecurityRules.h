// CSecurityRules, the Security page's decisions: the encryption choice and its flags, the button states, the
// read-password check on OK, the key-exchange reminder and whether this machine can hash passwords at all.
#pragma once

#include "platform/Types.h"

#include <QString>

class COptsItems;

// The "Data encryption" choices, in the order of their radio buttons.
enum class EncryptChoice { None = 0, Default = 1, ReadPassword = 2, KeyExchange = 3 };

inline constexpr char SECURITY_MSG_READ_REQUIRED[]
    = "A read password is required for the current encryption setting.";
inline constexpr char SECURITY_MSG_NO_CRYPTO[]
    = "This system's OpenSSL library cannot provide the SHA-1 hash (and the legacy provider for RC4 and "
      "MD5) that data encryption and study passwords need.  You will not be able to encrypt your data or "
      "define any study passwords.";
// The "Default" choice only hides the data: every copy of the program holds what undoes it.
inline constexpr char SECURITY_DEFAULT_LABEL[] = "Default (obfuscation only)";
inline constexpr char SECURITY_DEFAULT_NOTE[]
    = "\"Default\" encryption only obscures the data: any copy of the software can undo it.  "
      "Use a read password or key exchange to protect the data.";

class CSecurityRules
{
public:
    // The choice the stored flags stand for, tested in the order 0x1, 0x10, 0x8.
    static EncryptChoice ChoiceOf(DWORD dwFlags);
    static bool ResumeOf(DWORD dwFlags) { return (dwFlags & 0x1000) != 0; }
    // The flags a choice stores: 0, 0x1, 0x8, 0x18; resumption (0x1000) only
    // with key exchange.
    static DWORD FlagsOf(EncryptChoice choice, bool bResume);

    // What the page shows for a state of the record and the choice.
    struct Buttons
    {
        bool bReadSet = false; // read button reads "&Change...", its delete is enabled
        bool bModifySet = false; // modify button reads "C&hange...", its delete is enabled
        bool bNoneDefaultEnabled = true; // "No encryption" and "Default": while no read password is set
        bool bReadButtonEnabled = false;
        bool bResumeEnabled = false;
    };
    static Buttons ButtonsFor(const COptsItems& opts, EncryptChoice choice);

    // The message that keeps the page open on OK; empty when the choice may be stored.
    static QString CheckOk(EncryptChoice choice, bool bHasReadPassword);
    // Whether OK shows the key-exchange reminder: key exchange is on and the flags changed.
    static bool NeedsReminder(DWORD dwBefore, DWORD dwAfter)
    {
        return (dwAfter & 0x0010) != 0 && dwBefore != dwAfter;
    }
    // The reminder (string 521), an empty line, and the read-password note.
    static QString ReminderText();

    // True when SHA-1 and the legacy provider are there; otherwise strError
    // gets the page's message.
    static bool CryptoAvailable(QString* pstrError = nullptr);
};
