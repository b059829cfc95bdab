// The string table of the data-to-text utility, by numeric id.
#pragma once

#include "platform/Strings.h"

#include <QString>

#include <cstdint>

// The name the utility's table is registered under.
inline constexpr char XAL_DELIVERABLE[] = "xal";

enum XalString : std::uint32_t {
    IDS_XAL_FILTER = 102,
    IDS_XAL_TITLE = 103,
    IDS_XAL_COPIED = 104,
    IDS_XAL_CANNOT_PROCESS = 105,
    IDS_XAL_REPLACE = 106,
    IDS_XAL_CANNOT_CREATE = 107,
    IDS_XAL_PROTECTED = 108,
    IDS_XAL_SKIP_VERSION = 109,
    IDS_XAL_NOT_READ = 110,
    IDS_XAL_SAME_FILE = 111,
    IDS_XAL_WRITE_FAILED = 112,
    IDS_XAL_VERSIONS_NOT_READ = 113,
    IDS_XAL_PASSWORD_WRONG = 19018,
    IDS_XAL_PASSWORD_LENGTH = 19019,
    IDS_XAL_PASSWORD_NO_CSP = 19023,
};

// Adds the utility's texts to the process's tables; registering again is harmless.
void XalRegisterStrings();
// A text of the utility's table with its placeholders filled.
QString XalMessage(XalString id, const QList<platform::FormatArg>& args = {});
