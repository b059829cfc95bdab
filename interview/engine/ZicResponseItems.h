// CZicResponseItems, the response record inside a question record, with the button, keypad and text records.
#pragma once

#include "platform/Types.h"

#include <QChar>
#include <QString>

#include <array>
#include <memory>

class CBlock;

// Response kinds of a question (the question record's response-kind field).
inline constexpr UINT ZIC_RESP_BUTTONS = 1;
inline constexpr UINT ZIC_RESP_LIST = 2;
inline constexpr UINT ZIC_RESP_KEYPAD = 3;
inline constexpr UINT ZIC_RESP_SPIN = 4;
inline constexpr UINT ZIC_RESP_SLIDE = 5;
inline constexpr UINT ZIC_RESP_TEXT = 6;
inline constexpr UINT ZIC_RESP_SPIN_EXTRA = 7;
inline constexpr UINT ZIC_RESP_ORDER = 8;
inline constexpr UINT ZIC_RESP_PATTERN = 9;

// The special-response slots of a question: don't know, refused, not applicable
// and two more. Each holds a code and a second value (the slot's flags, or for
// lists the distance in items taken after that answer).
struct ZicSpecial
{
    UINT nCode = 0;
    UINT nValue = 0;
    bool operator==(const ZicSpecial&) const = default;
};
struct ZicSpecialInt
{
    int nCode = 0;
    UINT nValue = 0;
    bool operator==(const ZicSpecialInt&) const = default;
};
struct ZicSpecialText
{
    QString strCode;
    UINT nValue = 0;
    bool operator==(const ZicSpecialText&) const = default;
};

// The response record of a question. It has no lead word of its own: its fields
// follow the question's in the same block, and the question's stored version
// decides which of them a record holds.
class CZicResponseItems
{
public:
    virtual ~CZicResponseItems() = default;

    // Makes the empty record of a response kind; null for an unknown kind.
    static std::unique_ptr<CZicResponseItems> Create(UINT nKind);

    UINT GetResponseKind() const { return m_nKind; }
    // Reads or writes the fields, following the block's storing flag; wVersion is
    // the owning question record's stored version. False when a field is missing.
    virtual bool MoveData(CBlock* pBlock, WORD wVersion) = 0;
    virtual bool Equals(const CZicResponseItems& other) const = 0;

    // The question's next-item distance, copied here by the question record.
    UINT m_nNext = 0;

protected:
    explicit CZicResponseItems(UINT nKind)
        : m_nKind(nKind)
    {
    }
    bool BaseEquals(const CZicResponseItems& other) const
    {
        return m_nKind == other.m_nKind && m_nNext == other.m_nNext;
    }

private:
    UINT m_nKind;
};

// Kind 1: two buttons (yes/no, gender).
//   5 x (UINT special code, UINT special flags)
//   per button: UINT code, WCHAR key letter, CString label
//   CString, CString   (the two further texts; in records of version 2 or later, or 0)
class CZicButtonItems : public CZicResponseItems
{
public:
    struct Button
    {
        UINT nCode = 0; // position of the answer's code in the variable's code list
        QChar chKey;
        QString strLabel;
        bool operator==(const Button&) const = default;
    };

    CZicButtonItems()
        : CZicResponseItems(ZIC_RESP_BUTTONS)
    {
    }
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;

    std::array<ZicSpecial, 5> m_Specials;
    std::array<Button, 2> m_Buttons;
    std::array<QString, 2> m_strTexts;
};

// Kinds 3 (number) and 9 (pattern).
//   5 x (INT special code, UINT special flags); CString mask or format text
class CZicKeypadItems : public CZicResponseItems
{
public:
    explicit CZicKeypadItems(UINT nKind = ZIC_RESP_KEYPAD)
        : CZicResponseItems(nKind)
    {
    }
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;

    std::array<ZicSpecialInt, 5> m_Specials;
    QString m_strMask;
};

// Kind 6: text entry.
//   5 x (CString special code, UINT special flags); UINT characters to display
class CZicTextItems : public CZicResponseItems
{
public:
    CZicTextItems()
        : CZicResponseItems(ZIC_RESP_TEXT)
    {
    }
    bool MoveData(CBlock* pBlock, WORD wVersion) override;
    bool Equals(const CZicResponseItems& other) const override;

    std::array<ZicSpecialText, 5> m_Specials;
    UINT m_nDisplayChars = 0;
};
