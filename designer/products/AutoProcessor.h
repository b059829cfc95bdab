// CAutoProcessor: the value of one automatic variable, computed for the skip report's test walk and for the
// answers a preview starts from.
#pragma once

#include "common/Expr.h"
#include "platform/Types.h"

#include <QChar>
#include <QDate>
#include <QString>

class CVekIntData;
class CVekVar;

// Automatic-value kinds of the automatic-variable element.
enum AutoKind : int {
    AUTO_TODAY = 0,
    AUTO_TIME = 1,
    AUTO_ELAPSED = 2,
    AUTO_LANGUAGE = 3,
    AUTO_MODE = 4,
    AUTO_DATAFILE = 5,
    AUTO_LITERAL = 6,
    AUTO_NUMERIC = 7,
    AUTO_STRING = 8,
    AUTO_VERSION = 9,
};

// Computes one automatic variable's value; the report's test walk and the
// preview's answers before the selection both use it. The variable must be
// bound to the interview record it is computed in.
class CAutoProcessor
{
public:
    explicit CAutoProcessor(DWORD dwLCID)
        : m_dwLCID(dwLCID)
    {
    }
    void SetExpression(int iKind, const CExpr& expr)
    {
        m_iKind = iKind;
        m_expr = expr;
    }
    // The text of a character-string variable, without its quotes.
    void SetLiteral(const QString& strText);
    void SetPath(const QString& strPath) { m_strPath = strPath; }
    // The mode of administration a mode variable records (21 for paper).
    void SetInterviewMode(UINT nMode) { m_nMode = nMode; }
    // A today's-date variable takes the date; 2 for any other kind, an
    // invalid date or one the variable cannot hold, else 0.
    int CalcUserDate(CVekVar* pVar, const QDate& date) const;
    // Computes the value into the variable; false when the kind is unknown.
    bool CalcAuto(CVekVar* pVar, CVekIntData* pData) const;
    // The decimal separator a numeric result is written with.
    void SetDecimalPoint(QChar ch) { m_chDecimal = ch; }

private:
    int m_iKind = AUTO_NUMERIC;
    CExpr m_expr;
    DWORD m_dwLCID;
    QString m_strLiteral;
    QString m_strPath;
    UINT m_nMode = 0;
    QChar m_chDecimal = QLatin1Char('.');
};
