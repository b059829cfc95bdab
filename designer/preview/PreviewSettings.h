// CPreviewSettings, the preview's settings as the specification's options record keeps them.
#pragma once

#include "platform/Types.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>

class COptsItems;

// Where the options record keeps them (its test and option words):
//   test words      [0] mode (0 CAPI, 1 ACASI), [1] ignore the skip and edit
//                   instructions before the selection, [2] append bits
//                   (1 variable name, 2 item ID to information, 4 item ID to
//                   edit message), [3] preview date switch
//   option words    the preview date, a 64-bit time value: [0] low, [1] high
//   test words 2    [0] session log switch
//   test option     the log folder (ending with a separator)
//   per language    the test category's section name and log file name
//   test strings    the tracked variables' names
struct CPreviewSettings
{
    static constexpr DWORD APPEND_NAME = 0x1;
    static constexpr DWORD APPEND_INFO_ID = 0x2;
    static constexpr DWORD APPEND_EDIT_ID = 0x4;

    int iMode = 0;
    bool bIgnorePreceding = false;
    bool bDate = false;
    std::int64_t llDate = 0; // seconds since 1970, UTC
    bool bAppendName = false;
    bool bAppendInfoId = false;
    bool bAppendEditId = false;
    bool bLog = false;
    QString strLogFolder;
    QString strSection;
    QString strLogName;
    QStringList tracked;

    // The settings with the test category of the language dwLCID (the
    // options' current one when the record lacks it).
    static CPreviewSettings Read(const COptsItems& opts, DWORD dwLCID);
    void Write(COptsItems& opts, DWORD dwLCID) const;

    // 3 CAPI, 4 ACASI.
    UINT BuildMode() const { return iMode == 1 ? 4 : 3; }
    // The preview date when its switch is on and it converts; null otherwise.
    QDate PreviewDate() const;
    void SetPreviewDate(const QDate& date);
};
