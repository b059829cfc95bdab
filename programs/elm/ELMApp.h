// CELMApp, the self-interview program: mur's shell with its own files, texts and full screen.
#pragma once

#include "programs/mur/MURApp.h"

#include <QString>

#include <cstdint>

inline constexpr char ELM_CONTROL_FILE[] = "ELM Control File";

// The string table of the elm program.
namespace elmstr {
inline constexpr std::uint32_t IDS_TITLE = 102; // main window title
inline constexpr std::uint32_t IDS_NO_MATCHING_CONTROL = 103;
inline constexpr std::uint32_t IDS_DEFAULT_EXT = 104;
inline constexpr std::uint32_t IDS_FILTER = 105; // the frame's file filter

inline constexpr char kOpenFilter[]
    = "Vek ACASI Control Files (*.ELM)|*.ELM|Vek Automated Interview Data Files (*.ARN)|*.ARN||";
inline constexpr char kMatchingFilter[] = "Matching Control File (*.ELM)|*.ELM||";

// The text of id from the table (registering it on first use).
QString Get(std::uint32_t id);
} // namespace elmstr

// The application object of elm. The respondent answers alone: the frame
// covers the screen without a caption, and items are read aloud.
class CELMApp : public CMURApp
{
    Q_OBJECT

public:
    CELMApp();

    static ZaiShellTraits ElmTraits();
    // 181 (530 x 327, 256 colours) from 5 bits per pixel; at 4 bits 103 (530 x
    // 327, 16 colours) on a palette display, else 179 (520 x 317, 16 colours);
    // below 4 bits 179.
    static MurSplashChoice SplashFor(int nBitsPerPixel, bool bPalette);

protected:
    MurSplashChoice SplashChoice(int nBitsPerPixel) const override;
};
