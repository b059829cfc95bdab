// The designer's string table by the numeric ids its windows, menus and messages use.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace vekstr {
inline constexpr UINT IDS_END_OF_ELEMENTS = 4; // "End of Elements"
inline constexpr UINT IDS_ELEMENT_OF = 5; // "Element %u of %u"
inline constexpr UINT IDS_NO_QUESTIONNAIRE = 6; // "No questionnaire "
inline constexpr UINT IDS_NEW_TITLE = 9;
inline constexpr UINT IDS_CANNOT_CREATE = 10;
inline constexpr UINT IDS_NAME_NOT_IN_LOCALE = 65;
inline constexpr UINT IDS_VALIDATION_ERRORS_FOR = 42;
inline constexpr UINT IDS_CAPTION = 119;
inline constexpr UINT IDS_TEXTURE_TITLE = 447;
inline constexpr UINT IDS_TEXTURE_EXTENSION = 448;
inline constexpr UINT IDS_TEXTURE_UNREADABLE = 449;
inline constexpr UINT IDS_TEXTURE_TOO_BIG = 451;
inline constexpr UINT IDS_SPEC_FILTER = 598;
inline constexpr UINT IDS_BAD_FILE_NAME = 3091;
inline constexpr UINT IDS_HELP_NOT_INSTALLED = 19104;
inline constexpr UINT IDS_WEB_SITE_FAILED = 19105;
inline constexpr UINT IDS_CREATE = 19131;
inline constexpr UINT IDS_NO_BROWSER = 19132;
inline constexpr UINT IDS_DISCARD_AFTER_COPY = 23313;
inline constexpr UINT IDS_ALWAYS_DISCARD = 23314;
inline constexpr UINT IDS_RECENT_PROMPT = 57616; // "Open this document"
inline constexpr UINT IDS_WINDOW_PROMPT = 61215; // "Activate this window"
inline constexpr UINT IDS_READY = 0xE001; // "Ready"
inline constexpr UINT IDS_RANGE = 0xF114; // the framework's whole-number range message

// Registers the table as the "vek" deliverable's and makes it the default.
void Register();
// The text of nId (registering the table on first use); empty when unknown.
QString Get(UINT nId);
// A command's status prompt: its string up to the first line break.
QString CommandText(UINT nId);
// A command's tooltip: its string after the first line break (empty without one).
QString CommandTip(UINT nId);
} // namespace vekstr
