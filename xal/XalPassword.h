// The read password of a protected questionnaire version: who supplies it, how it is checked, and what the
// dialog that asks for it shows.
#pragma once

#include "platform/Types.h"

#include <QString>

class CVekVersDict;

// Supplies the read password of a protected version during the export. The
// program asks with a dialog; tests and batch runs answer from a script.
class IXalPasswordProvider
{
public:
    virtual ~IXalPasswordProvider() = default;
    // Asks for the read password of version nVersion (0-based); false when the
    // user cancels. The export checks the answer again before it uses it.
    virtual bool GetReadPassword(UINT nVersion, const CVekVersDict& dict, QString& strPassword) = 0;
};

// The checks of a typed read password, in the order the dialog makes them.
class CXalPasswordCheck
{
public:
    static constexpr int kMinLength = 7;
    static constexpr int kMaxLength = 127;

    // 0 when the password opens the version; else the id of the message that
    // says why not: its length (19019), a mismatch with the version's read word
    // (19018) or no hash to check it with (19023).
    static int Check(const CVekVersDict& dict, const QString& strPassword);
};

// What the password dialog shows of a version, as the dictionary describes itself.
struct CXalVersionInfo
{
    QString strPrompt; // "Version #%u is password protected." with the 1-based number
    QString strSpecDate; // the specification file's modification time, local time
    QString strLanguage; // the interview language of the version's locale id
    QString strMode; // the mode of data collection

    static CXalVersionInfo Describe(UINT nVersion, const CVekVersDict& dict);
};
