// The per-user settings profile, the read-only machine-wide settings, and the window-placement text.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace platform {

// The user's profile: an INI file (organization "Brenlow Research", application
// "Vek 5.0") whose sections are groups such as "File Settings" or "Preview Settings".
//
// A section may be a path of groups joined by '/' ("Passwords/<name>/0"). Every
// part of a section, and every key, must be non-empty and hold neither '/' nor
// '\\' beyond those separators: QSettings would fold an empty part away (so a
// removal could reach the whole profile) and reads a backslash back as a
// separator. Calls with such a name do nothing and return false or the default.
// A name taken from outside (a file's name, a study title) goes through
// EscapeName first and lives beneath a group of the caller's own, so it can
// never land on another setting.
class Profile
{
public:
    static QString GetString(const QString& section, const QString& key, const QString& def = {});
    // The stored number, or `def` when the value is missing or is not a whole number.
    static int GetInt(const QString& section, const QString& key, int def);
    // The stored bytes; nothing when the value is missing or was not stored as binary.
    static std::optional<QByteArray> GetBinary(const QString& section, const QString& key);

    // Each write reaches the file before it returns; false when it could not.
    static bool WriteString(const QString& section, const QString& key, const QString& value);
    static bool WriteInt(const QString& section, const QString& key, int value);
    static bool WriteBinary(const QString& section, const QString& key, const QByteArray& value);

    static bool Contains(const QString& section, const QString& key);
    // Removes one value.
    static bool RemoveKey(const QString& section, const QString& key);
    // Removes a section with all its values and all the sections below it.
    static bool RemoveSection(const QString& section);
    // The names of the sections directly below `section` (empty: the top level).
    static QStringList ChildSections(const QString& section);
    // The names of the values held directly in `section`.
    static QStringList Keys(const QString& section);

    // A machine-wide value (e.g. "Help Path"), read-only; `def` when missing.
    static QString MachineString(const QString& key, const QString& def = {});

    // Makes a name from outside usable as one section part or key: '%', '/' and
    // '\\' are percent-encoded ("%25", "%2F", "%5C"), so distinct names stay
    // distinct. An empty name is refused: the result is empty.
    static QString EscapeName(const QString& name);

    // Tests keep the profile in `folder` ("<folder>/Brenlow Research/Vek 5.0.ini");
    // an empty folder restores the user's own profile.
    static void SetRoot(const QString& folder);
    // Tests read the machine-wide settings from `iniPath`; empty restores the
    // system configuration folder (/etc/xdg/Brenlow Research/Vek 5.0.ini).
    static void SetMachineFile(const QString& iniPath);
    // The profile file and the machine-wide file in use.
    static QString FilePath();
    static QString MachineFilePath();
};

// A window's placement as stored: "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d" with flags,
// show command, minimised position x/y, maximised position x/y and the normal
// rectangle left/top/right/bottom.
struct WindowPlacement
{
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 0;
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = 0;
    std::int32_t maxY = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The placement, only when all ten numbers read; a shorter or damaged text gives nothing.
std::optional<WindowPlacement> ParseWindowPlacement(const QString& text);
QString FormatWindowPlacement(const WindowPlacement& p);

} // namespace platform
