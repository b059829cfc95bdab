// CListButton, one choice of a list, scale or ranking response record of an interview control file.
#pragma once

#include "common/ListItem.h"
#include "platform/Types.h"

#include <QChar>
#include <QString>

class CBlock;

// A choice: its code (the list item's value), its label, a second text (the
// choice's audio file), an INT (its picture number, -1 none) and its key letter.
//
// Stored forms, one value field each, in this order:
//   Full   INT code, CString label, CString second text, INT, WCHAR key letter
//          (all required; ranking records)
//   List   as Full, but the second text, the INT and the key letter are optional
//          (pick-one and check-all lists)
//   Point  INT code, CString label (scale points)
class CListButton : public CListItem
{
public:
    enum class Form { Full, List, Point };

    CListButton() = default;
    CListButton(int nCode, const QString& strLabel)
        : CListItem(nCode)
        , m_strLabel(strLabel)
    {
    }

    QString GetDesc() const override { return m_strLabel; }

    // Reads or writes the choice in `form`, following the block's storing flag.
    // A read that fails may leave some fields read; the owner record then fails.
    bool MoveData(CBlock* pBlock, Form form);

    bool operator==(const CListButton&) const = default;

    QString m_strLabel;
    QString m_strText2;
    int m_nPicture = -1;
    QChar m_chKey = QChar(u' ');
};
