// The texts of audio playback, text-to-speech and the voice list.
#include "interview/ui/SpeechStrings.h"

#include "platform/Strings.h"

#include <mutex>

namespace {

// Each entry pairs an id from SpeechStrings.h with its English text. The "%s" and "%x" markers are
// filled by platform::FormatMessage, as CSpeechVoice does with voice names and the failure code.
constexpr platform::StringEntry kStrings[] = {
    { IDS_NO_AUDIO, "No Audio" },
    { IDS_NO_TTS_VOICES, "Unable to find any TTS voices on your system." },
    { IDS_TTS_INIT_FAILED, "Unable to initialize text-to-speech capability." },
    { IDS_TTS_NOT_INITIALIZED, "Text-to-speech has not been initialized." },
    { IDS_TTS_VOICE_NOT_FOUND, "Unable to find %s.  Using default voice %s." },
    { IDS_TTS_VOICE_NOT_USABLE, "Unable to use %s as voice.  Using default voice %s." },
    { IDS_TTS_SPEAK_FAILED, "Speak function failed 0x%x." },
    { IDS_TTS_STOP_FAILED, "Unable to stop talking." },
    { IDS_TTS_STATUS_FAILED, "Unable to retrieve status of voice." },
    { IDS_TTS_NO_CALLBACK_WINDOW, "Callback window undefined." },
    { IDS_TTS_NO_END_EVENTS, "Unable to detect end of speech events." },
    { IDS_TTS_BAD_CALLBACK_WINDOW, "Window handle for handling end of speech events is invalid." },
    { IDD_VOICE_LIST, "Text-to-Speech Voices" },
    { IDS_VOICE_LIST_LABEL, "Currently installed voice fonts:" },
    { IDS_VOICE_COLUMN_VENDOR, "Vendor" },
    { IDS_VOICE_COLUMN_NAME, "Name" },
    { IDS_VOICE_COLUMN_LANGUAGE, "Language" },
};

} // namespace

QString SpeechString(UINT nId)
{
    // call_once registers the table exactly once, even when the first calls come from several
    // threads together. Every later call only looks the id up.
    static std::once_flag once;
    std::call_once(once, [] { platform::Strings::RegisterShared(kStrings); });
    return platform::Strings::Get(nId);
}
