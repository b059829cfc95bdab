// The records of a data-entry control file: global settings, data field, skip, edit check, automatic value,
// code.
#pragma once

#include "common/BlockItems.h"
#include "common/Expr.h"
#include "common/ListItem.h"
#include "common/RichFontInfo.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CBlock;

// Record kinds: the row type of a record in the file and the kind half of its lead word.
inline constexpr UINT ZEC_KIND_DATA = 1;
inline constexpr UINT ZEC_KIND_SKIP = 3;
inline constexpr UINT ZEC_KIND_EDIT = 4;
inline constexpr UINT ZEC_KIND_AUTO = 9;

// The mode of administration of a data-entry build.
inline constexpr int ZEC_MODE_DATA_ENTRY = 21;

// Field flags of a data field (CZecDataItems::m_wFlags).
inline constexpr WORD ZEC_FLAG_MAY_BE_EMPTY = 0x0001;
inline constexpr WORD ZEC_FLAG_SPECIALS = 0x0002; // don't know, refused, not applicable may be keyed
inline constexpr WORD ZEC_FLAG_CHECKS_AFTER = 0x0004; // the checks run after this field
inline constexpr WORD ZEC_FLAG_UPPER_CASE = 0x0100;
inline constexpr WORD ZEC_FLAG_LEADING_BLANKS = 0x0200;
inline constexpr WORD ZEC_FLAG_NO_VERIFY = 0x0800; // exempt from verification
inline constexpr WORD ZEC_FLAG_CODE_LIST = 0x1000;
inline constexpr WORD ZEC_FLAG_CHECK_MARK = 0x2000;
inline constexpr WORD ZEC_FLAG_EMPTY_IS_ZERO = 0x4000;

// Indices of the five continuation distances of a data field, chosen by the answer.
inline constexpr int ZEC_NEXT_DONT_KNOW = 0;
inline constexpr int ZEC_NEXT_REFUSED = 1;
inline constexpr int ZEC_NEXT_NOT_APPLICABLE = 2; // also a skipped field
inline constexpr int ZEC_NEXT_CODE = 3; // the variable's designated code
inline constexpr int ZEC_NEXT_OTHER = 4;
inline constexpr int ZEC_NEXT_COUNT = 5;

// Makes the empty record of a row type (1, 3, 4, 9), ready for ParseData; null
// for any other type.
std::unique_ptr<CBlockItems> CreateZecItems(UINT nKind);

// One code of a data field's code list. Nested in its field's block: no lead word.
// Stored: int value, CString label, UINT flag.
class CZecCode : public CListItem
{
public:
    CZecCode() = default;
    CZecCode(int nValue, const QString& strLabel, UINT nFlag)
        : CListItem(nValue)
        , m_strLabel(strLabel)
        , m_nFlag(nFlag)
    {
    }

    // The label.
    QString GetDesc() const override { return m_strLabel; }
    // Reads or writes the three fields; a failed read leaves the code as it was.
    bool MoveData(CBlock* pBlock);

    bool operator==(const CZecCode&) const = default;

    QString m_strLabel;
    UINT m_nFlag = 0;
};

// One sub-field of a field keyed in parts. Stored: UINT part, CString label, DWORD setting.
struct ZecSubField
{
    UINT nPart = 0; // part number within the combined variable
    QString strLabel;
    DWORD dwSetting = 0;

    bool operator==(const ZecSubField&) const = default;
};

// A record of one 0xB107 row block or of the global 0xB109 block, led by
// kind << 16 | format version. Readers do not test the kind half.
class CZecItems : public CBlockItems
{
public:
    UINT GetItemKind() const { return m_nItemKind; }

protected:
    CZecItems(UINT nItemKind, WORD wVersion)
        : m_nItemKind(nItemKind)
    {
        SetKind(static_cast<WORD>(nItemKind));
        SetVersion(wVersion);
    }

private:
    UINT m_nItemKind;
};

// Global settings (auxiliary record 0), format 5. Stored order:
//   int mode, int platform
//   six CStrings: don't know, refuse to answer, not applicable, number too big,
//     number too small, "READ:"
//   int show all codes, int automatic tab, int ask before saving
//   five UINT function keys (0 none, n key Fn): don't know, refused, not
//     applicable, code list, check mark
//   v>=2 int show the verification message     (absent: 0)
//   v>=3 int missing values in non-identifiers (absent: 0)
//   v>=4 int replace a skipped field with its skip code (absent: 0)
//   v>=5 CRichFontTable (older: no fonts)
class CZecGlobalItems : public CZecItems
{
public:
    static constexpr WORD VERSION = 5;

    CZecGlobalItems();
    bool MoveData(CBlock* pBlock) override;
    bool operator==(const CZecGlobalItems& other) const;

    int m_iMode = ZEC_MODE_DATA_ENTRY;
    int m_iPlatform = 0;
    QString m_strDontKnow;
    QString m_strRefuse;
    QString m_strNotApplicable;
    QString m_strTooBig;
    QString m_strTooSmall;
    QString m_strRead;
    int m_bShowAllCodes = 0;
    int m_bAutoTab = 0;
    int m_bAskBeforeSave = 0;
    UINT m_nDontKnowKey = 0;
    UINT m_nRefuseKey = 0;
    UINT m_nNotApplicableKey = 0;
    UINT m_nCodeListKey = 0;
    UINT m_nCheckMarkKey = 0; // with Shift it clears the field
    int m_bShowVerifyMessage = 0; // v>=2
    int m_bMissingInNonIds = 0; // v>=3
    int m_bReplaceWithSkipCode = 0; // v>=4
    CRichFontTable m_FontTable; // v>=5
};

// A data field (kind 1), format 1. Stored order:
//   CString question text   int variable index   UINT field kind
//   UINT sub-field count N   DWORD setting   WORD flags   UINT maximum characters
//   four int settings   two UINT settings   UINT code count M
//   N x {UINT part, CString label, DWORD setting}
//   five UINT distances (ZEC_NEXT_*; 1 = the next row)
//   M x CZecCode
class CZecDataItems : public CZecItems
{
public:
    static constexpr WORD VERSION = 1;

    CZecDataItems();
    bool MoveData(CBlock* pBlock) override;
    bool operator==(const CZecDataItems& other) const;

    // Deletes all codes.
    void ClearList() { m_Codes.clear(); }
    void AddCode(int nValue, const QString& strLabel, UINT nFlag)
    {
        m_Codes.emplace_back(nValue, strLabel, nFlag);
    }

    QString m_strQuestion; // speech markup removed
    int m_nVarIndex = 0;
    UINT m_nFieldKind = 0; // 2, 5 and 6: keyed in parts, one per sub-field
    DWORD m_dwSetting = 0;
    WORD m_wFlags = 0; // ZEC_FLAG_*
    UINT m_nMaxChars = 0;
    std::array<int, 4> m_iSettings = { 0, 0, 0, 0 };
    std::array<UINT, 2> m_nSettings = { 0, 0 };
    std::vector<ZecSubField> m_SubFields;
    std::array<UINT, ZEC_NEXT_COUNT> m_nNext = { 1, 1, 1, 1, 1 };
    std::vector<CZecCode> m_Codes;
};

// A skip (kind 3), format 1. Stored order: int distance to the target row
// (1 = the next row), int skip kind (non-zero: the second kind of skip), int an
// unknown condition jumps too, the condition (CExpr; empty always jumps), int overwrite.
class CZecSkipItems : public CZecItems
{
public:
    static constexpr WORD VERSION = 1;

    CZecSkipItems();
    bool MoveData(CBlock* pBlock) override;
    bool operator==(const CZecSkipItems& other) const;

    int m_nTarget = 0;
    int m_nSkipKind = 0;
    int m_nJumpUnknown = 0;
    CExpr m_Expr;
    int m_nOverwrite = 0;
};

// An edit check (kind 4), format 3. Stored order: int distance (above 0: where
// entry continues when the check passes or is ignored; below 0: how far back a
// correction starts), int an unknown condition fires the check, CString message,
// CString second text, the condition (CExpr); then, each read as 0 when absent
// (older formats), int correction goes to the end of the form and int correction
// goes back to the field the operator stands on.
class CZecEditItems : public CZecItems
{
public:
    static constexpr WORD VERSION = 3;

    CZecEditItems();
    bool MoveData(CBlock* pBlock) override;
    bool operator==(const CZecEditItems& other) const;

    int m_nTarget = 0;
    int m_nFireUnknown = 0;
    QString m_strMessage;
    QString m_strSecond;
    CExpr m_Expr;
    int m_bCorrectToEnd = 0;
    int m_bCorrectToCurrent = 0;
};

// An automatic value (kind 9), format 1. Stored order: int variable index, int
// kind 0 to 11, a CString only for kind 6, a CExpr only for kinds 7, 8, 10, 11.
class CZecAutoItems : public CZecItems
{
public:
    static constexpr WORD VERSION = 1;

    CZecAutoItems();
    bool MoveData(CBlock* pBlock) override;
    bool operator==(const CZecAutoItems& other) const;

    static bool HasText(int nKind) { return nKind == 6; }
    static bool HasExpr(int nKind) { return nKind == 7 || nKind == 8 || nKind == 10 || nKind == 11; }

    int m_nVarIndex = 0;
    int m_nKind = 0;
    QString m_strText;
    CExpr m_Expr;
};
