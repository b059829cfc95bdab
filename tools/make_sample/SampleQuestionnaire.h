// The bundled sample questionnaire: every item kind and the main response kinds, built from a specification.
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

// Makes the sample's specification SAMPLE.VEK beside `path` with the
// designer's document classes and builds it into the control file at `path`
// through the interview build: a ".MUR" file for the personal interview, an
// ".ELM" file (any case) for the self-interview, which reads every item
// aloud. The build writes beside the final name and renames over it, so a
// failed run leaves no half file. False when it could not be written.
bool WriteSampleControlFile(const QString& path);

} // namespace sample
