// The running program's version text, as the interview engine's automatic value shows it.
#pragma once

#include <QString>

// "major.minor.build.revision" of this build, e.g. "5.0.0.1". The numbers come
// from the project version the build was configured with, so every program of
// the suite reports the same version; a build without one does not compile.
QString GetProgramVersionText();
