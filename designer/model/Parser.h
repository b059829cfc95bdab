// CParser, the expression checker: typed conditions, calculations and string
// expressions become the token stream and tables of a compiled expression.
#pragma once

#include "common/Token.h"
#include "platform/Types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class CParser
{
public:
    // Binds the output arrays (normally those of a CExpr).
    CParser(QList<DWORD>* pTokens, QStringList* pVarNames, QStringList* pStrConsts, QList<DWORD>* pNumConsts);

    // A condition, a numeric calculation, a string expression. False after the
    // first error; the arrays then hold a partial stream that callers discard.
    bool ParseLogical(const QString& strInFix);
    bool ParseMath(const QString& strInFix);
    bool ParseString(const QString& strInFix);

    // 400 + the error number; 0 for a blank text (and after success).
    UINT GetErrorCode() const { return m_nErrorCode; }
    QString GetErrorString() const { return m_strError; }

    // With a fixed name list the variable-name array given to the constructor is
    // the list of known names: parses keep it, and a name not in it is an error.
    // Without one (the default) unknown names are added, for validation to report.
    void SetFixedNames(bool bFixed) { m_bFixedNames = bFixed; }

    // The index of a variable name in the name array (upper-cased, searched from
    // its end), appending it when missing and bAdd; -1 when missing and not added,
    // -2 after an error (recorded as the parser's error).
    int DictIndex(const QString& strName, bool bAdd);

    // The function's signature word (0 for an unused id).
    DWORD Signature(WORD wId) const { return wId < m_Signatures.size() ? m_Signatures[wId] : 0; }
    static bool NumFunc(DWORD dwSignature) { return (dwSignature & 0x1) != 0; }
    static bool StrFunc(DWORD dwSignature) { return (dwSignature & 0x2) != 0; }
    // The type nibble (0xN000) of argument n, 0 to 3.
    static UINT ArgType(DWORD dwSignature, int n) { return (dwSignature >> (16 - 4 * n)) & 0xF000; }

    // Deeper nesting than this is refused as unmatched parentheses; no real
    // expression comes near it, and it keeps hostile texts from exhausting the stack.
    static constexpr int kMaxDepth = 200;

private:
    bool Parse(const QString& strInFix, bool bLogical, bool bMath);

    bool LogExpr();
    bool LogTerm();
    bool LogFactor();
    bool LogPrimary();
    bool MathExpr(UINT nAvailParens);
    bool MathTerm(UINT nAvailParens);
    bool MathFactor(UINT nAvailParens);
    bool MathPrimary(UINT nAvailParens);
    bool StringExpr();
    bool FuncArgs(bool bStringContext);
    bool GetList(qsizetype nListPos);
    bool GetToken();
    bool Error(UINT nErrorCode, const QString& strText);
    bool Error(UINT nErrorCode) { return Error(nErrorCode, m_Token.m_strText); }
    bool Enter();
    void Leave() { --m_nDepth; }
    void Emit(DWORD dwToken) { m_pTokens->append(dwToken); }

    QList<DWORD>* m_pTokens;
    QStringList* m_pVarNames;
    QStringList* m_pStrConsts;
    QList<DWORD>* m_pNumConsts;
    QString m_strText;
    qsizetype m_nPos = 0;
    // Open "(" of the logical level that no condition or term has come between
    // yet; arithmetic starting right there may claim them.
    UINT m_nPendingParens = 0;
    // Open "(" of the logical level, and which of them (by nesting level)
    // arithmetic has closed, for those levels to take back.
    UINT m_nOpenParens = 0;
    std::vector<bool> m_Claimed;
    int m_nDepth = 0;
    bool m_bFixedNames = false;
    CToken m_Token;
    std::array<DWORD, 36> m_Signatures {};
    UINT m_nErrorCode = 0;
    QString m_strError;
};
