// The element pages' string table.
#include "designer/pages/PageStrings.h"

#include <map>

namespace {

// Returns the one id-to-text map for the element pages; every lookup goes through here, so an id
// is known only if it has an entry in this list, whatever constant names it in the header.
const std::map<UINT, const char*>& Table()
{
    // Built once, on the first call, as a function-local static; C++ guarantees that
    // initialization happens only once even if two threads call it together. Ids must be unique,
    // because a repeated key in an initializer list keeps only the first entry. The ids are sparse
    // and unordered in meaning, and std::map keeps the lookup logarithmic whatever gaps they
    // leave. Texts with %1, %2, %c or %u are format strings that callers fill in; this table never
    // substitutes them.
    static const std::map<UINT, const char*> table = {
        { 66, "NoAudio" },
        { 131, "CURRENT" },
        { 141, "In an image file name, \"&\" may only be part of an &C token." },
        { 143,
            "Image file name must include a file extension.  The following file types are supported:  .BMP, "
            ".JPG, .GIF, .ICO, .EMF, .PNG." },
        { 168,
            "This field requires a valid file name or URL, such as localinfo.doc or "
            "https://www.example.org/info.html." },
        { 175, "Image Files|*.bmp;*.jpg;*.gif;*.ico;*.emf;*.png||" },
        { 176, "All Files|*.*||" },
        { 177, "Vek Control Files|*.mur;*.elm||" },
        { 248, "Question Number Prefix may not end with a digit." },
        { 256, "This is not a valid date." },
        { 257, "Question Number Suffix may not begin with a digit." },
        { 258, "Markers may not be longer than 32 characters." },
        { 260, "The table contains no categories." },
        { 266, "Question number prefix may not be longer than 3 characters." },
        { 268, "This is not a valid time of day." },
        { 269, "The latest allowable date is not later than the earliest allowable date." },
        { 270, "The latest allowable time of day is not later than the earliest allowable time." },
        { 272, "Marker NEXTCAT has a special meaning and may not be defined in Marker Element." },
        { 281, "You must check at least one category." },
        { 282, "You may not leave more than one condition blank." },
        { 283, "Code values must be mutually exclusive." },
        { 284, "You must check at least one time span component." },
        { 286, "Range is inappropriate for the selected time span components." },
        { 287, "Shortest time span component does not fit within the allowed range." },
        { 288, "Longest time span component does not fit within the allowed range." },
        { 289, "Code patterns must not be blank." },
        { 290, "Code patterns may only contain digits and an optional .. repetition indicator." },
        { 294, "No more than three time span components may be checked." },
        { 295, "This date conflicts with the requested year format," },
        { 306, "Text exceeds the maximum of 32,767 characters, including hidden format instructions." },
        { 309, "%1 is not a valid substitution form." },
        { 310, "%1 is invalid.  Character formatting must be consistent throughout a substitution form." },
        { 317, "Variable substitutions are not allowed here." },
        { 319, "The variable name \"%1\" is invalid.  %2" },
        { 320, "A category suffix must be a single letter between A and Z." },
        { 328, "The character \"%c\" is not a valid Category Suffix" },
        { 329, "This is not a properly formatted list of rows.  Press F1 for help." },
        { 354,
            "This is not a proper file name.  File names contain up to 8 characters and exclude \\ / : * ? "
            "\" "
            "< > | and blanks.  This restriction maintains compatibility with earlier versions of "
            "Windows. " },
        { 359, "Question Number Prefix may not include any &-token." },
        { 360, "Question Number Suffix may only include the &C substitution token." },
        { 368, "Invalid expression:  " },
        { 374, "Enter a numeric value that is greater or equal to the entered \"From\" value." },
        { 439, "Participant ID" },
        { 472, "Skip-%u" },
        { 473, "Edit-%u" },
        { 482, "Info-%u" },
        { 492, "Sect-%u" },
        { 568, "Item ID may only include &C substitution token." },
        { 571, "Item ID may only include one &C token." },
        { 572, "Item ID may not include any ampersand symbols." },
        { 573, "Item ID may not include commas, curly braces, or back slash characters." },
        { 577,
            "Item ID conflicts with Vek system defaults for Item ID labels.  Please enter a different name "
            "or "
            "leave it blank." },
        { 593, "The maximum number of shared variables allowed is 10." },
        { 594, "Question Number" },
        { 595, "Variable" },
        { 3091,
            "This is not a valid file name.  File names may not contain the characters \\ / : * ? \" < > or "
            "|." },
        { 3120, "Marker LASTQUES has a special meaning and may not be defined in Marker Element." },
        { 19008, "No Audio" },
        { 23360, "This field is required.  It may not be left blank." },
        { 61712, "Please enter an integer." },
    };
    // The reference stays valid for the life of the program, because it refers to the static
    // above.
    return table;
}

} // namespace

// Looks up nId and converts the stored text on each call, so callers get their own QString every
// time.
QString pagestr::Get(UINT nId)
{
    // One map search; the same map is compared against end() on the next line, so both calls see
    // the same static object.
    const auto it = Table().find(nId);
    // An id with no entry yields a null QString, which is also empty, so a caller that shows the
    // result displays nothing rather than failing. Known texts are read as UTF-8; the current
    // entries are plain ASCII, so UTF-8 and Latin-1 would give the same result.
    return it == Table().end() ? QString() : QString::fromUtf8(it->second);
}
