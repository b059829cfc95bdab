// CSqlScriptDoc, the web build's SQL script file, and CSqlRecordItems with one row writer per table of the
// web-interview database.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <QStringList>

#include <memory>

class CExpr;
class CUnicodeTextFile;

// One row of a table: "INSERT INTO <table>", a line end, "VALUES(" the values
// joined by ", " ")" and a line end. The values are kept in column order.
class CSqlRecordItems
{
public:
    explicit CSqlRecordItems(const QString& strTable);
    virtual ~CSqlRecordItems();
    // Writes the row; false when the file refused it.
    virtual bool PutValues(CUnicodeTextFile& file) const;
    // N'...' with every single quote doubled.
    virtual QString StrToQuotes(const QString& strText) const;

    const QString& Table() const { return m_strTable; }
    const QStringList& Values() const { return m_values; }
    // The row as PutValues writes it.
    QString Text() const;

    void AddNumber(long long n) { m_values << QString::number(n); }
    void AddString(const QString& str) { m_values << StrToQuotes(str); }
    // A value already in SQL form.
    void AddLiteral(const QString& str) { m_values << str; }

    static constexpr char m_cInsert[] = "INSERT INTO ";
    static constexpr char m_cValues[] = "VALUES";
    static constexpr char m_cSeparator[] = ", ";

protected:
    QString m_strTable;
    QStringList m_values;
};

// A code and its branch, as the response rows list them.
struct CSqlCodeBranch
{
    long long lCode = 0;
    long long lBranch = 1;
};

class CSqlGlobalElements : public CSqlRecordItems
{
public:
    CSqlGlobalElements()
        : CSqlRecordItems(QStringLiteral("tblInterviewAttributes"))
    {
    }
};

class CSqlElements : public CSqlRecordItems
{
public:
    // nKind: 1 data, 2 information, 3 skip, 4 automatic variable, 5 edit.
    CSqlElements(UINT nNumber, UINT nKind);
};

class CSqlDataElements : public CSqlRecordItems
{
public:
    CSqlDataElements(
        int iVar, UINT nRespKind, long long lDefaultBranch, DWORD dwFlags, const QString& strHtml);
    // Adds to the end of the question text (the tip of a list or ranking).
    void AppendToText(const QString& str);
    const QString& GetText() const { return m_strText; }

private:
    QString m_strText;
};

class CSqlTwoButtonResp : public CSqlRecordItems
{
public:
    // pairs: don't know, refused, not applicable, second button, first button.
    CSqlTwoButtonResp(
        UINT nElement, const CSqlCodeBranch (&pairs)[5], const QString& strFirst, const QString& strSecond);
};

class CSqlListResp : public CSqlRecordItems
{
public:
    CSqlListResp(UINT nElement, bool bMultiple, long long lSetting, UINT nItems,
        const CSqlCodeBranch (&pairs)[5], int iReverse);
};

class CSqlListChoice : public CSqlRecordItems
{
public:
    CSqlListChoice(UINT nList, UINT nPosition, long long lCode, const QString& strText,
        const QString& strSubst, QChar chLetter);
};

class CSqlNumericResp : public CSqlRecordItems
{
public:
    CSqlNumericResp(UINT nElement, const CSqlCodeBranch (&special)[3], long long lAnswered,
        long long lDefault, const QString& strUnits);
};

class CSqlTextResp : public CSqlRecordItems
{
public:
    CSqlTextResp(UINT nElement, const CSqlCodeBranch (&special)[3], long long lAnswered, long long lDefault,
        UINT nMaxLength);
};

class CSqlSpinResp : public CSqlRecordItems
{
public:
    CSqlSpinResp(UINT nElement, const CSqlCodeBranch (&special)[3], long long lAnswered, long long lDefault,
        UINT nSpins, UINT nFirstSpin);
};

class CSqlSpinControl : public CSqlRecordItems
{
public:
    CSqlSpinControl(
        UINT nGroup, const QString& strCaption, DWORD dwFlags, const QString& strText2, long long lLimit);
};

class CSqlScaleResp : public CSqlRecordItems
{
public:
    CSqlScaleResp(
        UINT nElement, long long lLowest, UINT nPoints, DWORD dwFlags, const CSqlCodeBranch (&special)[3]);
};

class CSqlScalePoint : public CSqlRecordItems
{
public:
    CSqlScalePoint(UINT nScale, long long lValue, const QString& strLabel);
};

class CSqlRankResponse : public CSqlRecordItems
{
public:
    CSqlRankResponse(UINT nElement, UINT nItems, const CSqlCodeBranch (&special)[3], UINT nMin, UINT nMax);
};

class CSqlRankTopic : public CSqlRecordItems
{
public:
    CSqlRankTopic(UINT nRank, long long lCode, const QString& strText);
};

class CSqlInfoElements : public CSqlRecordItems
{
public:
    CSqlInfoElements(DWORD dwFlags, const QString& strHtml);
};

class CSqlSkipElements : public CSqlRecordItems
{
public:
    CSqlSkipElements(UINT nExpr, long long lBranch, bool bAlternate, long long lBranchOnMaybe, int iReplace);
};

class CSqlEditElements : public CSqlRecordItems
{
public:
    CSqlEditElements(UINT nExpr, long long lBranch, int iPerformOnMaybe, const QString& strMessage,
        DWORD dwAction, const QString& strLink);
};

class CSqlAutoElements : public CSqlRecordItems
{
public:
    CSqlAutoElements(UINT nExpr, int iVar, int iAutoKind, const QString& strHtml);
};

// One compiled expression: its tblExpression row and, through StoreTokens, its
// tblToken rows in the compiled order (prefix: each operator before its
// operands), which is the order the web database reads them in.
class CSqlExpression : public CSqlRecordItems
{
public:
    CSqlExpression(UINT nNumber, const QString& strSource);
    // Fills the token rows from the compiled tokens; false (and no rows) when
    // the token array is not one whole expression.
    bool StoreTokens(const CExpr& expr);
    void ClearTokens() { m_tokens.clear(); }
    const std::vector<std::unique_ptr<CSqlRecordItems>>& Tokens() const { return m_tokens; }
    UINT Number() const { return m_nNumber; }

private:
    void AddToken(UINT nType, const QString& strText, bool bString);
    UINT m_nNumber;
    std::vector<std::unique_ptr<CSqlRecordItems>> m_tokens;
};

class CSqlToken : public CSqlRecordItems
{
public:
    CSqlToken(UINT nExpr, UINT nType, const QString& strText);
};

class CSqlImage : public CSqlRecordItems
{
public:
    CSqlImage(UINT nImage, const QString& strItemId, const QString& strVar, const QString& strFile,
        bool bRight, long long lSize);
};

class CSqlVar : public CSqlRecordItems
{
public:
    CSqlVar()
        : CSqlRecordItems(QStringLiteral("tblDictionaryVariable"))
    {
    }
};

class CSqlValueLabel : public CSqlRecordItems
{
public:
    CSqlValueLabel(long long lCode, const QString& strLabel, int iVar);
};

class CSqlVersion : public CSqlRecordItems
{
public:
    CSqlVersion()
        : CSqlRecordItems(QStringLiteral("tblTrailer"))
    {
    }
};

// The script: a UTF-16LE text file with a byte-order mark and CR LF line ends,
// written beside its place and put there by Close only, so a build that fails
// half-way leaves no partial script (and an earlier script stays).
class CSqlScriptDoc
{
public:
    CSqlScriptDoc();
    ~CSqlScriptDoc();
    bool Open(const QString& strPath);
    // "/* Vek v. <version> */", two line ends, then the questionnaire row with
    // the name as '...' (no N prefix; its single quotes doubled).
    bool WriteHeader(const QString& strTitle, const QString& strVersion);
    bool WriteValues(const CSqlRecordItems& record);
    // Writes an expression's row and its token rows.
    bool WriteExpression(const CSqlExpression& expr);
    // Puts the finished script in place; false when that failed.
    bool Close();
    // Removes what was written; an earlier script stays.
    void Abandon();
    QString ErrorString() const { return m_strError; }

    static QString RichTextToHTML(const QString& strRich, UINT nCharSet);

    static constexpr char m_cBoldTag[] = "<strong>";
    static constexpr char m_cBoldTagEnd[] = "</strong>";
    static constexpr char m_cItalicsTag[] = "<em>";
    static constexpr char m_cItalicsTagEnd[] = "</em>";
    static constexpr char m_cUnderlineTag[] = "<span class=\"uline\">";
    static constexpr char m_cUnderlineTagEnd[] = "</span>";
    static constexpr char m_cHardReturnTag[] = "<br />";

private:
    bool Fail();
    std::unique_ptr<CUnicodeTextFile> m_pFile;
    QString m_strPath;
    QString m_strTemp;
    QString m_strError;
    bool m_bLineOpen = false;
};
