// The texts the control-file builds show and write, by the numeric ids their messages use.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace buildmsg {
// Ids both builds share.
inline constexpr UINT MSG_SPEC_ERRORS = 245;
inline constexpr UINT MSG_SPEC_WARNINGS = 426;
inline constexpr UINT MSG_NO_TRANSLATIONS = 273;
inline constexpr UINT MSG_BAD_ELEMENT = 274;
inline constexpr UINT MSG_TRY_IT_OUT = 344;
inline constexpr UINT STR_BUILDING = 112;

// The text of an id; empty for an id the table lacks.
QString Get(UINT nId);
// The text with "%1" (or "%1!d!") replaced by the argument.
QString Format(UINT nId, const QString& strArg);
} // namespace buildmsg
