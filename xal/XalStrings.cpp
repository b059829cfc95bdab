// The texts of the data-to-text utility.
#include "xal/XalStrings.h"

#include <iterator>

namespace {

// Each entry pairs a XalString id with its text. Some texts use %u and %s, others %1 and %2;
// XalMessage hands both kinds to platform::FormatMessage with the same argument list. The filter
// entry holds bar-separated name and pattern pairs, and the last test expects its two names as the
// open dialog's filters.
const platform::StringEntry kTable[] = {
    { IDS_XAL_FILTER, "Paper Interview (*.PEL)|*.PEL|Automated Interview (*.ARN)|*.ARN||" },
    { IDS_XAL_TITLE, "Convert Vek Data to ASCII Text" },
    { IDS_XAL_COPIED, "%u interview(s) were copied to the ASCII file %s." },
    { IDS_XAL_CANNOT_PROCESS, "Interview source file %1 could not be processed." },
    { IDS_XAL_REPLACE, "%1 already exists.  Do you want to replace it?" },
    { IDS_XAL_CANNOT_CREATE, "Cannot create file %1." },
    { IDS_XAL_PROTECTED, "Version #%u is password protected." },
    { IDS_XAL_SKIP_VERSION, "Unable to decrypt data.  Skipping version #%u..." },
    { IDS_XAL_NOT_READ, "%u interview(s) could not be read and were left out." },
    { IDS_XAL_VERSIONS_NOT_READ, "%u questionnaire version(s) could not be read." },
    { IDS_XAL_SAME_FILE, "The text file %1 would replace the interview source file.  Nothing was written." },
    { IDS_XAL_WRITE_FAILED, "Cannot write the ASCII file %1: %2" },
    { IDS_XAL_PASSWORD_WRONG, "Unable to verify password.  Please re-enter." },
    { IDS_XAL_PASSWORD_LENGTH, "Passwords must be between 7 and 127 characters in length." },
    { IDS_XAL_PASSWORD_NO_CSP,
        "Unable to verify password because Microsoft's High Encryption Pack has not been installed on this "
        "system." },
};

} // namespace

void XalRegisterStrings()
{
    // Registers the table under the name "xal", which main also sets as the default deliverable.
    platform::Strings::Register(QString::fromLatin1(XAL_DELIVERABLE), kTable);
}

// Looks the id up in the "xal" table. An empty text causes one re-registration and a second
// look-up; if that is still empty, FormatMessage gets the empty text.
QString XalMessage(XalString id, const QList<platform::FormatArg>& args)
{
    QString text = platform::Strings::Get(QString::fromLatin1(XAL_DELIVERABLE), id);
    if (text.isEmpty()) {
        // Tests may have cleared the tables; the utility's texts are always there.
        XalRegisterStrings();
        text = platform::Strings::Get(QString::fromLatin1(XAL_DELIVERABLE), id);
    }
    return platform::FormatMessage(text, args);
}
