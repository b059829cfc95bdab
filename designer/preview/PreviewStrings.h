// The texts the designer's preview shows, by the numeric ids its messages use.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace prevmsg {
inline constexpr UINT MSG_NO_TRANSLATIONS = 273;
inline constexpr UINT STR_PREVIEW_BASE = 558;
inline constexpr UINT MSG_CANNOT_WRITE = 559;
inline constexpr UINT STR_BUILDING_PREVIEW = 560;
inline constexpr UINT MSG_TABLE_CUT = 561;
inline constexpr UINT MSG_SPEC_ERRORS = 562;
inline constexpr UINT MSG_LOOP_BACK = 563;
inline constexpr UINT MSG_ALL_SKIPPED = 564;
inline constexpr UINT MSG_PART_SKIPPED = 565;
inline constexpr UINT MSG_NONE_FOR_MODE = 566;
inline constexpr UINT MSG_NONE_FOR_GENDER = 567;
inline constexpr UINT STR_QUESTION_NUMBER = 594;
inline constexpr UINT STR_VARIABLE = 595;
inline constexpr UINT STR_PREVIEW_OPTIONS = 601;
inline constexpr UINT MSG_NO_TRACKED = 602;
inline constexpr UINT MSG_BAD_FILE_NAME = 603;
inline constexpr UINT STR_PREVIEW_SECTION = 604;
inline constexpr UINT MSG_LOG_EXISTS = 606;
inline constexpr UINT MSG_RENAME_NAME = 607;
inline constexpr UINT MSG_RENAME_FAILED = 608;
inline constexpr UINT MSG_TRACKED_STALE = 609;
inline constexpr UINT MSG_BAD_FOLDER = 612;
inline constexpr UINT STR_MALE = 3003;
inline constexpr UINT STR_FEMALE = 3004;
inline constexpr UINT MSG_REQUIRED = 23360;
inline constexpr UINT STR_CAPI = 18993;
inline constexpr UINT STR_ACASI = 18994;
// Not a message: the library that could not be loaded follows it.
inline constexpr UINT MSG_NO_LIBRARY = 0;

// The text of an id; empty for an id the table lacks.
QString Get(UINT nId);
// The text with its printf placeholders (%s, %u) replaced in order by the arguments.
QString Format(UINT nId, const QStringList& args);
QString Format(UINT nId, const QString& strArg);
} // namespace prevmsg
