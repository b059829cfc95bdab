// CToken, the scanner of the expression language: one lexical unit at a time,
// encoded as the 32-bit token that compiled expressions store.
#pragma once

#include "common/Expr.h"
#include "platform/Types.h"

#include <QString>
#include <QStringView>

// Scanner error numbers. The designer shows them as its message 400 + number.
inline constexpr int TOKERR_INVALID_CHAR = 4;
inline constexpr int TOKERR_UNTERMINATED = 12;
inline constexpr int TOKERR_BAD_CONSTANT = 14;
inline constexpr int TOKERR_TOO_MANY_DIGITS = 20;
inline constexpr int TOKERR_TOO_MANY_DECIMALS = 21;

class CToken
{
public:
    CToken() = default;
    explicit CToken(DWORD dwData)
        : m_wType(TokenType(dwData))
        , m_wIndex(TokenIndex(dwData))
    {
    }
    CToken(WORD wType, WORD wIndex)
        : m_wType(wType)
        , m_wIndex(wIndex)
    {
    }

    bool IsLogOp() const { return (m_wType & TT_LOGOP) != 0; }
    bool IsNumOp() const { return (m_wType & TT_NUMOP) != 0; }
    bool IsRelOp() const { return (m_wType & TT_RELOP) != 0; }
    bool IsPunc() const { return (m_wType & TT_PUNC) != 0; }
    bool IsFunc() const { return (m_wType & TT_FUNC) != 0; }
    bool IsVar() const { return (m_wType & TT_VAR) != 0; }
    bool IsConst() const { return (m_wType & TT_CONST) != 0; }
    bool IsString() const { return (m_wType & 0x0080) != 0; }
    bool IsSpecial() const { return (m_wType & 0x0010) != 0; }
    bool IsEqualRel() const { return IsRelOp() && (m_wIndex == REL_EQ || m_wIndex == REL_NE); }
    // Punctuation of the given character.
    bool IsPunc(char c) const { return IsPunc() && m_wIndex == static_cast<WORD>(c); }
    // The end of the text.
    bool IsEnd() const { return m_wType == 0; }

    DWORD GetData() const { return MakeToken(m_wType, m_wIndex); }

    // Advances past spaces; a tab or any other blank is a character like any other.
    static void SkipWS(QStringView text, qsizetype& nPos);
    // At an opening quote: the token text becomes what lies up to the next quote of
    // the same kind, which is consumed. There is no escape. False when the text
    // ends first.
    bool GetQString(QStringView text, qsizetype& nPos);
    // Skips spaces, scans one token and advances past it. Returns 0 or a scanner
    // error number; the token text then holds the offending characters.
    int ScanNext(QStringView text, qsizetype& nPos);

    QString m_strText;
    WORD m_wType = 0;
    WORD m_wIndex = 0;

private:
    int ScanNumber(QStringView text, qsizetype& nPos);
    void Set(WORD wType, WORD wIndex)
    {
        m_wType = wType;
        m_wIndex = wIndex;
    }
};
