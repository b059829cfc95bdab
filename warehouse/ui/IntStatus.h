// CIntStatus, the interview list's reading of a status word: its sort key, its picture and its text.
#pragma once

#include "platform/Types.h"

#include <QString>

// Status word bits of an interview directory entry as the list reads them.
inline constexpr UINT INTST_INCOMPLETE = 0x0001;
inline constexpr UINT INTST_COMPLETE = 0x0002;
inline constexpr UINT INTST_PARTIAL = 0x0004;
inline constexpr UINT INTST_VERIFIED = 0x0008;
inline constexpr UINT INTST_UNVERIFIED = 0x0010;
inline constexpr UINT INTST_ENCRYPTED = 0x0020;
inline constexpr UINT INTST_SHIPPED = 0x0100;
inline constexpr UINT INTST_TRANSFERRED = 0x0200;
inline constexpr UINT INTST_CHANGED = 0x1000;
inline constexpr UINT INTST_DUPLICATE = 0x2000;
inline constexpr UINT INTST_RESUMED = 0x4000;
inline constexpr UINT INTST_DELETED = 0x8000;

// The version modes that change how a status word reads.
inline constexpr WORD INTMODE_WEB = 13;
inline constexpr WORD INTMODE_DATA_ENTRY = 21;

// Pictures of the status column (indexes into the program's image list of ten).
inline constexpr int INTPIC_COUNT = 10;

class CIntStatus
{
public:
    // Families, in the order they take precedence.
    int nKey = 24; // 11..97: the sort key
    int nPicture = 0; // 0..9
    QString strText;

    // The classification of status word nStatus; bWeb: the version is of web mode.
    static CIntStatus Classify(UINT nStatus, bool bWeb);
    // A data-entry interview reads as complete once verified, else as unverified.
    static UINT ForMode(UINT nStatus, WORD wMode);
    // The widest status text, which sizes the status column.
    static QString WidestText();
};
