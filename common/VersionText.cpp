// The program version text from the version the build was configured with.
#include "common/VersionText.h"

#include "VersionConfig.h"

QString GetProgramVersionText()
{
    return QString::asprintf(
        "%d.%d.%d.%d", VEK_VERSION_MAJOR, VEK_VERSION_MINOR, VEK_VERSION_BUILD, VEK_VERSION_REVISION);
}
