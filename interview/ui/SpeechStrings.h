// The string ids of audio playback, text-to-speech and the voice list, and their texts.
#pragma once

#include "platform/Types.h"

#include <QString>

inline constexpr UINT IDS_NO_AUDIO = 19008;
inline constexpr UINT IDS_NO_TTS_VOICES = 19107;
inline constexpr UINT IDS_TTS_INIT_FAILED = 23405;
inline constexpr UINT IDS_TTS_NOT_INITIALIZED = 23406;
inline constexpr UINT IDS_TTS_VOICE_NOT_FOUND = 23407;
inline constexpr UINT IDS_TTS_VOICE_NOT_USABLE = 23408;
inline constexpr UINT IDS_TTS_SPEAK_FAILED = 23409;
inline constexpr UINT IDS_TTS_STOP_FAILED = 23410;
inline constexpr UINT IDS_TTS_STATUS_FAILED = 23411;
inline constexpr UINT IDS_TTS_NO_CALLBACK_WINDOW = 23412;
inline constexpr UINT IDS_TTS_NO_END_EVENTS = 23413;
inline constexpr UINT IDS_TTS_BAD_CALLBACK_WINDOW = 23414;
inline constexpr UINT IDD_VOICE_LIST = 23415;
inline constexpr UINT IDS_VOICE_LIST_LABEL = 23416;
inline constexpr UINT IDS_VOICE_COLUMN_VENDOR = 23417;
inline constexpr UINT IDS_VOICE_COLUMN_NAME = 23424;
inline constexpr UINT IDS_VOICE_COLUMN_LANGUAGE = 23425;

// The text of one of the ids above: the program's own table first, then the
// shared table these texts are registered in on first use.
QString SpeechString(UINT nId);
