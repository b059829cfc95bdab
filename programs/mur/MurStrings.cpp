// The string table of the mur program.
#include "programs/mur/MurStrings.h"

#include "platform/Strings.h"

#include <QStringList>

#include <array>

namespace murstr {
namespace {

// Texts are looked up by their IDS id inside the "mur" table.
constexpr std::array kEntries = {
    platform::StringEntry { IDS_TITLE, " Vek Computer Assisted Personal Interview" },
    platform::StringEntry { IDS_NO_MATCHING_CONTROL,
        "The current folder does not contain a MUR control file with the same name as the selected .ARN "
        "file.  The control file was either moved, deleted, or the data file was renamed.\n\nTo find a "
        "matching control file, select OK, and when next dialog box opens, select matching control "
        "file.\n\nTo discontinue resume procedure, select Cancel." },
    platform::StringEntry { IDS_FILTER, "Vek CAPI Control Files (*.MUR) | *.MUR||" },
    platform::StringEntry { IDS_DEFAULT_EXT, "MUR" },
    platform::StringEntry { IDS_NO_BROWSER, "Unable to launch web browser." },
    platform::StringEntry { IDS_TEMP_TOPIC, "Brenlow_Research_Vek_TempTopic.html" },
    platform::StringEntry { IDS_BEGIN, "&Begin a new interview" },
    platform::StringEntry { IDS_RESUME, "&Resume a prior interview" },
};

// Get registers on first use, so a text read before InitInstance's Register still finds its table.
bool g_bRegistered = false;

} // namespace

void Register()
{
    platform::Strings::Register(QStringLiteral("mur"), kEntries);
    platform::Strings::SetDefaultDeliverable(QStringLiteral("mur"));
    g_bRegistered = true;
}

QString Get(std::uint32_t id)
{
    // A second Register from InitInstance after this only repeats the same registration.
    if (!g_bRegistered)
        Register();
    return platform::Strings::Get(QStringLiteral("mur"), id);
}

} // namespace murstr

// For "Control Files (*.MUR) | *.MUR||" the pieces are the description, " *.MUR" and two empty
// strings, giving the single filter "Control Files (*.MUR)"; the empty second pair is skipped.
QStringList FilterToNameFilters(const QString& strFilter)
{
    // Pairs of description and pattern; the description already names the
    // patterns, which is what a Qt name filter reads them from.
    const QStringList parts = strFilter.split(QLatin1Char('|'));
    QStringList filters;
    // A final piece without a pattern after it is never taken as a description.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString strName = parts.at(i).trimmed();
        if (!strName.isEmpty())
            filters.append(strName);
    }
    return filters;
}
