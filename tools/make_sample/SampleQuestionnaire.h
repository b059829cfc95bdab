// The bundled sample questionnaire: every item kind and every response kind the question screen shows so far.
#pragma once

#include <QString>

namespace sample {

// Variable names of the sample, for readers of its data file.
inline constexpr char kSex[] = "SEX";
inline constexpr char kSmoke[] = "SMOKE";
inline constexpr char kCigarettes[] = "CIGS";
inline constexpr char kPregnant[] = "PREGNANT";
inline constexpr char kFruit[] = "FRUIT";
inline constexpr char kCountry[] = "COUNTRY";
inline constexpr char kHealth[] = "HEALTH";
inline constexpr char kSource[] = "SOURCE";
inline constexpr char kIdentifier[] = "IDTIME";

// The fixed text the automatic item stores in SOURCE.
inline constexpr char kSourceText[] = "Vekora sample questionnaire";

// Writes the control file at `path` through the control document, as the
// designer's build writes one: a ".MUR" file for the personal interview, an
// ".ELM" file (any case) for the self-interview, which reads every item
// aloud. The file is written beside
// its final name and renamed over it, so a failed run leaves no half file for
// the build to take as up to date. False when it could not be written.
bool WriteSampleControlFile(const QString& path);

} // namespace sample
