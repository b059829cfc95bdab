// CVekEval, the evaluator that walks a compiled expression against one interview's values.
#pragma once

#include "common/Expr.h"
#include "common/VekNumValue.h"
#include "platform/Locale.h"
#include "platform/Types.h"

#include <QHash>
#include <QString>

#include <functional>

class CVekIntData;
class CVekValue;
class CVekVar;
namespace platform::dao {
struct Variant;
}

// Function ids of the expression language (the function token's index).
enum VekFunction : WORD {
    FN_BOTTOM = 1,
    FN_TOP = 2,
    FN_MIDDLE = 3,
    FN_MIDLOW = 4,
    FN_MIDHIGH = 5,
    FN_RANGE = 6,
    FN_RESTRICT = 7,
    FN_RAISE = 8,
    FN_LOWER = 9,
    FN_TRUNCATE = 10,
    FN_DATEYMD = 17,
    FN_TIMEHMS = 18,
    FN_IF = 19,
    FN_COLLAPSE = 20,
    FN_SHORTDATE = 21,
    FN_LONGDATE = 22,
    FN_LENGTH = 23,
    FN_SUBSTRING = 24,
    FN_CONCAT = 25,
    FN_DBSTATUS = 26,
    FN_DBVALUE = 27,
    FN_DBCOUNT = 28,
    FN_AGE = 29,
    FN_RANDOM = 30,
    FN_ROUND = 31,
    FN_MONTH = 32,
    FN_DAY = 33,
    FN_YEAR = 34,
    FN_STRINGTONUMBER = 35,
};

// Evaluator flag word: set when the missing constant (.MSG) was evaluated as a number.
inline constexpr WORD EVAL_USED_MISSING = 0x0008;

// Texts of the expression functions.
inline constexpr char TEXT_UNDEFINED[] = "[Undefined]";
inline constexpr char MSG_DAO_ERROR[] = "DAO Error:  %s";
inline constexpr char MSG_DAO_NO_MATCH[] = "No matching record found in database.";
inline constexpr char MSG_RANDOM_FAILED[] = "Function Random failed to return a value.";
// What dbstatus gives for a look-up that found its record.
inline constexpr char TEXT_DB_OK[] = "OK";

// A token array that cannot be walked (an operand missing, an index past its
// table, an unknown token, nesting too deep). It derives from the arithmetic
// failures so that every caller, which already turns those into an unknown
// result, does the same for a damaged expression.
class CExprDamagedException : public CNumValueException
{
public:
    QString GetErrorMessage() const override;
};

// What the evaluator needs from the program around it. The interview program
// sets the folder of its control file, the only folder whose databases the
// database functions may read; until then every look-up is refused. The random
// source defaults to the operating system's generator; tests install a seeded one.
struct VekEvalHooks
{
    QString databaseFolder;
    // Fills *pValue with a uniformly random DWORD; false when none is available.
    std::function<bool(DWORD* pValue)> random;

    static VekEvalHooks& Instance();
    bool Random(DWORD* pValue) const;
};

// Walks a CExpr's tokens in prefix order. Each of LogExpr, MathExpr, StringExpr
// and FlushExpr consumes exactly one sub-expression at the position. Arithmetic
// failures and damaged token arrays are thrown as CNumValueException; the
// Evaluate* members catch them and give an unknown result, as every caller wants.
class CVekEval
{
public:
    CVekEval(const CExpr* pExpr, CVekIntData* pValues, DWORD dwLCID = platform::locale::kLocaleUserDefault);

    // The whole expression from its first token. A failure of arithmetic or of
    // the token array gives LOG_UNKNOWN.
    LOGVALUE EvaluateCondition();
    // The whole expression as a number; *pOk (when given) is false after a
    // failure, and the result is then 0.
    CVekNumValue EvaluateNumber(bool* pOk = nullptr);
    // The whole expression as text; "[Undefined]" after a failure.
    QString EvaluateString();

    LOGVALUE LogExpr();
    CVekNumValue MathExpr();
    QString StringExpr();
    void FlushExpr();

    int GetPosition() const { return m_nPos; }
    void SetPosition(int nPos) { m_nPos = nPos; }
    WORD GetFlags() const { return m_wFlags; }
    void SetFlags(WORD wFlags) { m_wFlags = wFlags; }
    DWORD GetLCID() const { return m_dwLCID; }

    // ^=, >= and <= are the negations of =, < and >: true and false swap, unknown stays.
    static LOGVALUE NotRel(LOGVALUE value);
    // An exact number from the digits of a decimal text ("-12.50"); false when
    // the text is not a plain decimal number.
    static bool DecimalVariantToVekNum(const QString& strText, CVekNumValue* pValue);
    // A number as the language shows it in text: "%.8f", then the locale's
    // number format.
    QString NumberText(const CVekNumValue& value) const;

private:
    DWORD Next();
    DWORD Peek() const;
    // Guards recursion; a token array nested deeper than any real expression is damaged.
    struct Depth
    {
        explicit Depth(CVekEval* p);
        ~Depth() { --m_p->m_nDepth; }
        CVekEval* m_p;
    };

    LOGVALUE Relation(WORD wType, WORD wRel);
    LOGVALUE Special(WORD wRel);
    LOGVALUE String(WORD wRel);
    LOGVALUE List(WORD wType, WORD wRel);
    static LOGVALUE Compare(WORD wRel, const CVekNumValue& left, const CVekNumValue& right);
    // For = and ^= of a variable holding a special answer against a numeric
    // constant: compares the answer's stored code. False when the rule does not
    // apply (the position is then unchanged).
    bool SpecialCode(WORD wRel, LOGVALUE* pResult);

    CVekNumValue Constant(DWORD dwToken) const;
    CVekNumValue VarRange(WORD wIndex);
    CVekNumValue MathFunction(WORD wId, int nArgs);
    QString StringFunction(WORD wId, int nArgs);

    // The dictionary index of entry wIndex of the variable-name table; -1 when
    // the dictionary does not hold it.
    int DictIndex(WORD wIndex);
    // The variable named by entry wIndex of the variable-name table and its
    // value record (null when the interview has none).
    CVekVar* GetVar(WORD wIndex);
    CVekValue* GetValue(WORD wIndex);

    CVekNumValue DateYMD(const CVekNumValue& y, const CVekNumValue& m, const CVekNumValue& d) const;
    CVekNumValue TimeHMS(const CVekNumValue& h, const CVekNumValue& m, const CVekNumValue& s) const;
    CVekNumValue NumberRandom(const CVekNumValue& a, const CVekNumValue& b) const;
    CVekNumValue DatePart(WORD wId, const CVekNumValue& d) const;
    CVekNumValue Age(const CVekNumValue& birth, const CVekNumValue& date) const;
    CVekNumValue Collapse(int nArgs);
    QString ShortDate(const CVekNumValue& d) const;
    QString LongDate(const CVekNumValue& d) const;

    struct DbArgs
    {
        QString database;
        QString table;
        QString condition;
        QString field;
    };
    DbArgs DbArguments(int nArgs);
    // dbvalue: the field of the first matching record, as a number or as text.
    CVekNumValue GetVariant(const DbArgs& args);
    QString GetVariantText(const DbArgs& args);
    QString GetDBStatus(const DbArgs& args);
    CVekNumValue GetDBCount(const DbArgs& args);
    CVekNumValue VariantToNumber(const platform::dao::Variant& value) const;
    QString VariantToText(const platform::dao::Variant& value) const;

    const CExpr* m_pExpr;
    CVekIntData* m_pValues;
    int m_nPos = 0;
    DWORD m_dwLCID;
    WORD m_wFlags = 0;
    int m_nDepth = 0;
    // Dictionary index by variable name, for records without element numbers.
    QHash<QString, int> m_NameIndex;
};
