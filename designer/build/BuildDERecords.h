// The records of the data-entry build: the global record, a data field from a data element and its response
// record, the skip, edit-check and automatic-value records, and the control file's name.
#pragma once

#include "common/Expr.h"
#include "common/ZecItems.h"
#include "platform/Types.h"

#include <QString>

#include <functional>

class CAutoItems;
class CBuildDEItems;
class CDataItems;
class CEditItems;
class CRespItems;
class CRichFontTable;
class CSkipItems;
class CTransItems;

// Kinds of a data field's codes: they tell the form which code stands for what.
enum DECodeKind : UINT {
    DE_CODE_DONT_KNOW = 0,
    DE_CODE_REFUSED = 1,
    DE_CODE_NOT_APPLICABLE = 2,
    DE_CODE_ZERO = 3, // the zero code of a list, No of a yes/no, Male of a gender
    DE_CODE_OTHER = 4,
};

// Indices of the remembered code positions among the data field's four int settings.
enum DECodeSlot : int {
    DE_POS_ZERO = 0,
    DE_POS_DONT_KNOW = 1,
    DE_POS_REFUSED = 2,
    DE_POS_NOT_APPLICABLE = 3
};

// Flags a data field starts with: the specials may be keyed and the checks run after it.
inline constexpr WORD DE_FLAGS_START = 0x0006;
inline constexpr WORD DE_FLAG_ID = 0x8000;
inline constexpr WORD DE_FLAG_NEGATIVE = 0x0020;
inline constexpr WORD DE_FLAG_DECIMALS = 0x0040;
inline constexpr WORD DE_FLAG_NO_RANGE = 0x0080;

// Entry kinds of a data field.
enum DEEntryKind : UINT {
    DE_ENTRY_CODES = 1,
    DE_ENTRY_CHECK_PARTS = 2,
    DE_ENTRY_KEYPAD = 3,
    DE_ENTRY_PATTERN = 4,
    DE_ENTRY_PARTS = 5,
    DE_ENTRY_RANKING = 6,
};

// The part missing code "none" of a date, time or span part.
inline constexpr DWORD DE_NO_MISSING = 0xFFFFFFFF;

// The distance in rows from the element being built to a branch target:
// (branch mode, count, marker) with the element branching modes (0 the next
// element, 1 a count of elements, 2 a marker; a loop back is a negative
// count). The row walk supplies it; 1 is the next row.
using DEBranchFn = std::function<int(int iMode, int nCount, const QString& strMarker)>;

// What the response part of a data field needs besides the element.
struct DEResponseContext
{
    // The standard texts of the build's language (current language selected).
    const CTransItems* pTrans = nullptr;
    // The language's short-date order: 0 month-day-year, 1 day-month-year, 2 year-month-day.
    int nDateOrder = 0;
    // Character set of the language, for texts stored as RTF.
    UINT nCharSet = 1;
    DEBranchFn branch;
};

// Appends a code and remembers the position of the zero code and of the three
// special codes in the field's four int settings (a position is the code's
// index in the list). Callers start a field's list with ResetCodes.
void AddDECode(CZecDataItems& item, int nValue, const QString& strLabel, UINT nKind);
// Clears the code list and marks every remembered position absent (-1).
void ResetCodes(CZecDataItems& item);

// The response part of a data field from the element's response record: entry
// kind, parts, codes, flags (added to those already set), width where the
// response decides it, and the five continuation distances. nElementNext is
// the element's own next.
void BuildDE2Response(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item);
void BuildDE2PickOne(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item);
void BuildDE2CheckAll(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item);
void BuildDE2Scale(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item);
void BuildDE2Rank(
    const CRespItems& resp, int nElementNext, const DEResponseContext& ctx, CZecDataItems& item);

// Everything of a data field that comes from the element and its variable.
struct DEFieldSource
{
    QString strQuestion; // number, ".  " and the plain question text, prepared by the caller
    int nVarIndex = 0;
    UINT nWidth = 0; // the variable's width
    bool bIdVariable = false;
};

// A whole data field: element, variable and response.
CZecDataItems MakeDEDataItem(
    const CDataItems& elem, const CRespItems& resp, const DEFieldSource& src, const DEResponseContext& ctx);

// The question text of a data field: the question number with "&C" replaced by
// the category code, ".  ", then the RTF question text as plain text without
// speech commands. No number, no prefix.
QString DEQuestionText(const QString& strNumber, const QString& strRichText, QChar cCategory, UINT nCharSet);

// A skip record: target by branch kind, the alternate skip code, the jump on an
// unknown condition and the replacement of entered values; cond is the
// compiled (category-specialised) condition.
CZecSkipItems MakeDESkipItem(const CSkipItems& skip, const CExpr& cond, const DEBranchFn& branch);

// An edit-check record. nCount is the number of elements the check covers;
// strMessage is the substituted message without speech commands (ignored when
// the edit performs without message).
CZecEditItems MakeDEEditItem(const CEditItems& edit, UINT nCount, const CExpr& cond,
    const QString& strMessage, const DEBranchFn& branch);

// An automatic-value record; strText is the language's character string (kind 6).
CZecAutoItems MakeDEAutoItem(
    const CAutoItems& autoItem, int nVarIndex, const QString& strText, const CExpr& expr);

// The global record of a data-entry control file.
CZecGlobalItems MakeDEGlobal(
    const CBuildDEItems& opts, const CTransItems& trans, const CRichFontTable& fonts);

// The build options' target platform (their second field).
int DETargetPlatform(const CBuildDEItems& opts);
// The name of the control file by target platform: platforms 0 and 3 the long
// name (title + " DE"), any other the short name (the title up to its first
// blank, + 'D' when shorter than 8 characters); then ".KET".
QString DEFileName(const QString& strTitle, int nPlatform);
