// The string table of the mur program, by the numeric ids its windows and messages use.
#pragma once

#include <QString>

#include <cstdint>

namespace murstr {
inline constexpr std::uint32_t IDS_TITLE = 32776; // main window title
inline constexpr std::uint32_t IDS_NO_MATCHING_CONTROL = 32777;
inline constexpr std::uint32_t IDS_FILTER = 40988; // the frame's file filter
inline constexpr std::uint32_t IDS_DEFAULT_EXT = 40989;
inline constexpr std::uint32_t IDS_NO_BROWSER = 19132;
inline constexpr std::uint32_t IDS_TEMP_TOPIC = 19133; // the help redirect page's file name
inline constexpr std::uint32_t IDS_BEGIN = 23068; // open dialog radio buttons
inline constexpr std::uint32_t IDS_RESUME = 23069;

// The open dialog's filters (texts of the program, not of the table).
inline constexpr char kOpenFilter[]
    = "Vek CAPI Control Files (*.MUR)|*.MUR|Vek Automated Interview Data Files (*.ARN)|*.ARN||";
inline constexpr char kMatchingFilter[] = "Matching Control File (*.MUR)|*.MUR||";

} // namespace murstr

// A control file whose name does not end in the program's extension.
inline constexpr char MSG_NOT_A_CONTROL_NAME[]
    = "%1 cannot be opened as a control file: its name must end in .%2, and the data file is named after it.";

namespace murstr {
// Registers the table as the "mur" deliverable's and makes it the default.
void Register();
// The text of id from the table (registering it on first use).
QString Get(std::uint32_t id);
} // namespace murstr

// A filter in the framework's form ("Text (*.A)|*.A|Other (*.B)|*.B||") as
// the name filters of a Qt file dialog ("Text (*.A)", "Other (*.B)").
QStringList FilterToNameFilters(const QString& strFilter);
