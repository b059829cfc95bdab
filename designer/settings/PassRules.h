// CPassRules, what the study password dialogs check and change: the length rule, the confirmation, and the
// salted words that the options record keeps for the read and the modify password.
#pragma once

#include "platform/Prompt.h"
#include "platform/Types.h"

#include <QString>

class COptsItems;

// Messages of the password dialogs by their numbers.
inline constexpr UINT IDS_PASS_MISMATCH = 3089;
inline constexpr UINT IDS_PASS_SAVE_FAILED = 3097;
inline constexpr UINT IDS_PASS_SAVED = 3098;
inline constexpr UINT IDS_PASS_MODIFIED = 3099;
inline constexpr UINT IDS_PASS_DELETED = 3100;
inline constexpr UINT IDS_PASS_VERIFY_FAILED = 19018;
inline constexpr UINT IDS_PASS_LENGTH = 19019;

// What an OK did: the message to show (0 none), the field that gets the focus
// back when the dialog stays open, and whether it closes.
struct CPassResult
{
    UINT nMessage = 0;
    int nFocus = -1;
    bool bClose = false;
};

// Every method wipes the password texts it is given before it returns.
class CPassRules
{
public:
    static constexpr int MIN_LENGTH = 7;
    static constexpr int MAX_LENGTH = 127;

    static bool LengthOk(const QString& strPassword)
    {
        return strPassword.size() >= MIN_LENGTH && strPassword.size() <= MAX_LENGTH;
    }
    // Fields: 0 new, 1 confirm.
    static CPassResult Add(COptsItems& opts, bool bRead, QString& strNew, QString& strConfirm);
    // Fields: 0 old, 1 new, 2 confirm.
    static CPassResult Modify(
        COptsItems& opts, bool bRead, QString& strOld, QString& strNew, QString& strConfirm);
    // Field 0.
    static CPassResult Delete(COptsItems& opts, bool bRead, QString& strPassword);

    // Whether the password matches the chosen stored word.
    static bool Verify(const COptsItems& opts, bool bRead, const QString& strPassword);

    static QString Text(UINT nMessage);
    static platform::Icon IconOf(UINT nMessage);
    // Overwrites the text's characters before letting it go.
    static void Wipe(QString& str);
};
