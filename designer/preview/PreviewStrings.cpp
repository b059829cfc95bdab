// The preview's string table.
#include "designer/preview/PreviewStrings.h"

#include <QRegularExpression>
#include <QStringList>

#include <map>

namespace {

// Maps message ids to Latin-1 texts that may hold %s and %u placeholders for Format. The
// function-local static is built once, on the first call, and C++ makes that first initialisation
// thread-safe.
const std::map<UINT, const char*>& Table()
{
    static const std::map<UINT, const char*> table = {
        { 0, "The preview library could not be loaded:\n%s" },
        { 112, "Building" },
        { 273,
            "Standard text translations are needed.  Select Language from the main menu then Translations." },
        { 558, "VekPreview" },
        { 559, "Unable to write to folder %s." },
        { 560, "Building Preview Files" },
        { 561,
            "Preview selection should include all elements associated with Table that begins at Element %u.  "
            "Please correct before running preview tool." },
        { 562,
            "The specifications contain errors and/or warnings, as noted.  Please examine all warning "
            "messages "
            "for potential problems, correct all errors, then re-select Preview." },
        { 563,
            "Preview selection contains an Edit loop back instruction that may return to an element before "
            "the "
            "start of selection.  Do you wish to proceed with the preview operation?" },
        { 564,
            "Based on assigned test values, the entire Preview selection will be skipped.  Adjust your test "
            "values before running this section." },
        { 565,
            "Based on assigned test values, part of Preview selection will be skipped.  Preview session will "
            "start at Element %u.  Do you still want to proceed?" },
        { 566,
            "Preview section must contain at least one Data or Information element that is applicable to the "
            "current Preview mode (%s).  Please correct before running Preview tool." },
        { 567,
            "Preview section must contain at least one Data or Information element that is applicable to %s "
            "respondents due to assigned test value for variable %s.  Please correct before running Preview "
            "tool." },
        { 594, "Question Number" },
        { 595, "Variable" },
        { 601, "Preview Options" },
        { 602, "Preview session log requires at least one tracked variable." },
        { 603, "File names may not contain the characters \\ / : * ? \" < > |" },
        { 604, "Preview %s" },
        { 606,
            "File %s already exists.  Do you wish to close out the existing log file and then start a new "
            "log "
            "with the old name?" },
        { 607, "File rename failed.    Enter a new name for testing category." },
        { 608, "File rename failed:\n%s" },
        { 609,
            "The list of tracked variables for the preview session log is not consistent with the latest "
            "changes to your specifications file.  Please update preview log options." },
        { 612,
            "This is not a valid name for a directory.  The following characters are not allowed: / * ? \" < "
            "> |" },
        { 3003, "Male" },
        { 3004, "Female" },
        { 18993, "CAPI" },
        { 18994, "ACASI" },
        { 23360, "This field is required.  It may not be left blank." },
    };
    return table;
}

} // namespace

namespace prevmsg {

QString Get(UINT nId)
{
    const auto it = Table().find(nId);
    // An id that is not in the table gives a null QString. A Format call with such an id therefore
    // also returns an empty string.
    return it == Table().end() ? QString() : QString::fromLatin1(it->second);
}

QString Format(UINT nId, const QStringList& args)
{
    const QString str = Get(nId);
    // Only %s and %u are treated as placeholders; any other percent sequence, such as %d, is
    // copied through literally. The regex is static, so it is compiled only once.
    static const QRegularExpression placeholder(QStringLiteral("%[su]"));
    QString out;
    qsizetype nFrom = 0;
    qsizetype nArg = 0;
    // The matches are walked in order. For each one, the text between the end of the previous
    // match and the start of this one is copied, then the next argument is inserted. For example,
    // id 565 with args {"12"} gives "...Preview session will start at Element 12.  Do you still
    // want to proceed?".
    for (auto it = placeholder.globalMatch(str); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += str.mid(nFrom, m.capturedStart() - nFrom);
        // If there are fewer arguments than placeholders, the extra placeholders become empty. If
        // there are more arguments, the surplus ones are ignored.
        out += nArg < args.size() ? args.at(nArg) : QString();
        ++nArg;
        nFrom = m.capturedEnd();
    }
    // This appends the text after the last placeholder. When there are no placeholders at all, it
    // is the whole string.
    return out + str.mid(nFrom);
}

QString Format(UINT nId, const QString& strArg)
{
    // The one-argument form, used for texts with a single placeholder such as 559 or 608.
    return Format(nId, QStringList { strArg });
}

} // namespace prevmsg
