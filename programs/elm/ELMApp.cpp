// The self-interview program's application object.
#include "programs/elm/ELMApp.h"

#include "platform/Strings.h"

#include <array>

namespace elmstr {
namespace {

// Table of elm's texts by id; it is handed to platform::Strings under the name "elm" on the first
// lookup, and the id constants come from the header.
constexpr std::array kEntries = {
    platform::StringEntry { IDS_TITLE, " Vek Audio Computer Administered Self Interview" },
    platform::StringEntry { IDS_NO_MATCHING_CONTROL,
        "The current folder does not contain a ELM control file with the same name as the selected .ARN "
        "file.  The control file was either moved, deleted, or the data file was renamed.\n\nTo find a "
        "matching control file, select OK, and when next dialog box opens, select matching control "
        "file.\n\nTo discontinue resume procedure, select Cancel." },
    platform::StringEntry { IDS_DEFAULT_EXT, "ELM" },
    platform::StringEntry { IDS_FILTER, "Vek ACASI Control Files (*.ELM) | *.ELM||" },
};

// Set after the table is registered, so later lookups do not register it again.
bool g_bRegistered = false;

} // namespace

// Registers the table before the first lookup, then looks the id up under the same name "elm" used
// for the registration.
QString Get(std::uint32_t id)
{
    if (!g_bRegistered) {
        platform::Strings::Register(QStringLiteral("elm"), kEntries);
        g_bRegistered = true;
    }
    return platform::Strings::Get(QStringLiteral("elm"), id);
}

} // namespace elmstr

// Collects the extension, file filters, texts and product names that the shared shell is built
// with; values with an id come from the table, and the rest are literals here or in the header.
ZaiShellTraits CELMApp::ElmTraits()
{
    ZaiShellTraits t;
    t.strExt = elmstr::Get(elmstr::IDS_DEFAULT_EXT);
    t.strControlKey = QString::fromLatin1(ELM_CONTROL_FILE);
    t.strTitle = elmstr::Get(elmstr::IDS_TITLE);
    t.strFrameFilter = elmstr::Get(elmstr::IDS_FILTER);
    t.strOpenFilter = QString::fromLatin1(elmstr::kOpenFilter);
    t.strMatchingFilter = QString::fromLatin1(elmstr::kMatchingFilter);
    t.strNoMatching = elmstr::Get(elmstr::IDS_NO_MATCHING_CONTROL);
    t.strSplashName = QStringLiteral("Vek ACASI");
    t.strSplashLines = QStringLiteral("Audio Computer Administered Self Interview\nBrenlow Research");
    t.nAboutTemplate = 100;
    t.strProduct = QStringLiteral("Vek Audio Computer Administered Self Interview");
    t.strDescription
        = QStringLiteral("Reads interviews from Vek control files aloud to the respondent and keeps "
                         "the answers in their data files.");
    t.bSelfInterview = true;
    return t;
}

// The traits are built in full before the base class is constructed, so the base receives them
// complete.
CELMApp::CELMApp()
    : CMURApp(ElmTraits())
{
}

MurSplashChoice CELMApp::SplashFor(int nBitsPerPixel, bool bPalette)
{
    if (nBitsPerPixel >= 5)
        return { 181, QSize(530, 327), 256 };
    if (nBitsPerPixel == 4 && bPalette)
        return { 103, QSize(530, 327), 16 };
    return { 179, QSize(520, 317), 16 };
}

// Because false is always passed, a 4-bit display gets 179 here and never 103.
MurSplashChoice CELMApp::SplashChoice(int nBitsPerPixel) const
{
    // A Qt display has no palette device.
    return SplashFor(nBitsPerPixel, false);
}
