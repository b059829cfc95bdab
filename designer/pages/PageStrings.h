// The texts of the element pages, their validators and the new-element dialog, by numeric id.
#pragma once

#include "platform/Types.h"

#include <QString>

namespace pagestr {
inline constexpr UINT IDS_REQUIRED = 23360;
inline constexpr UINT IDS_PARSE_INT = 61712;
inline constexpr UINT IDS_NO_AUDIO = 19008;
inline constexpr UINT IDS_NOAUDIO_SHORT = 66;
inline constexpr UINT IDS_CURRENT = 131;

// The text of nId; empty when unknown.
QString Get(UINT nId);
} // namespace pagestr
