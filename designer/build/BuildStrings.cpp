// The texts of validation and the control-file builds, by the numeric ids their messages use.
#include "designer/build/BuildStrings.h"

#include "platform/Strings.h"

#include <mutex>

namespace {

// Ids ascend but skip numbers, and each is paired with its text. In the validation texts the first
// %u is filled with the 1-based element number and each %s with one substitution, in the order
// CError::Message passes them. The bare kind names (12 to 52, 483, 3079) and the words of 187 to
// 189 are themselves substitutions for messages 255 and 186. Ids 472, 473, 482 and 492 are item-ID
// templates whose single %u is a counter. Changing a text's slots means changing every caller's
// argument list to match.
constexpr platform::StringEntry kTable[] = {
    { 12, "Gender Response" },
    { 13, "Nominal Check-All-That-Apply Response" },
    { 23, "Information Element" },
    { 25, "Edit Element" },
    { 27, "Section Header Element" },
    { 28, "Table Element" },
    { 32, "Errors found in %s" },
    { 51, "Marker Element" },
    { 52, "Subject ID" },
    { 67, "Element %u does not specify a file or URL for %s language." },
    { 68, "Element %u has no file name prefix for %s language." },
    { 110, "Validating" },
    { 111, "Validating specifications" },
    { 174, "Element %u defines a special code that conflicts with a normal response." },
    { 186, "Warning:  Element %u has no %s text for %s language." },
    { 187, "low anchor" },
    { 188, "high anchor" },
    { 189, "probe" },
    { 192, "Warning:  Element %u contains an obsolete DECtalk command %s for the %s language." },
    { 193, "Element %u is not in a table but the Translated Suffix includes the &C token." },
    { 205, "Warning: Element %u links to an external file.  This feature is not supported by Vek-Web." },
    { 209, "Warning: Element %u launches a control file.  This feature is not supported by Vek-Web." },
    { 222, "The year format in Element %u is invalid for a Year Only date response." },
    { 224, "The number of scale points for Element %u is invalid." },
    { 225,
        "Warning:  The number of scale points defined in Element %u exceeds what Vek can display.  Some of "
        "the intermediary points may not be visible." },
    { 242, "Specifications have been validated.  No errors were found." },
    { 247, "Element %u has been corrupted and cannot be processed.  Please delete it." },
    { 249, "Element %u defines variable %s which is duplicated in Element %s." },
    { 250, "Element %u defines Marker %s which is duplicated in Element %s." },
    { 251, "Element %u references an undefined variable %s." },
    { 252, "Element %u branches to an undefined marker %s." },
    { 253, "Element %u branches over %s elements, past the end of the questionnaire.  " },
    { 254, "Element %u branches to Marker %s which is earlier in the questionnaire." },
    { 255, "Element %u (%s)  is not allowed inside a Table." },
    { 267, "Element %u resets the Question Number Prefix to %s which is also set in Element %s." },
    { 280, "Element %u references the text variable %s where only a numeric variable is permitted." },
    { 296, "Element %u is gender specific but gender has not yet been ascertained." },
    { 297, "There is no Data Element for the Subject ID variable \"%s\"." },
    { 298, "Element %u has no question text for the %s language." },
    { 299,
        "Element %u defines the ID variable \"%s\" with a response type that is not appropriate for a "
        "Subject ID." },
    { 301, "Element %u is inside a table but the Variable Name does not include the required &C token." },
    { 302,
        "Element %u is inside a table.  The Question Text for all languages must include a &TXT, &ALT or "
        "&LBL token." },
    { 303, "Element %u is not in a table but the Variable Name includes the &C token." },
    { 304,
        "Element %u is not in a table but the Question Text (for one or more languages) includes a &TXT, "
        "&ALT or &LBL token." },
    { 305, "Element %u is not in a table.  Applicability should be reset to All Table Categories." },
    { 307, "Text for Element %u includes a substitution for an undefined variable %s." },
    { 308, "The specifications for Element %u cannot be read.  Restore this element before validating." },
    { 311, "Element %u has no information text for the %s language." },
    { 312, "Element %u has no message text for the %s language." },
    { 313,
        "Element %u produces an improper variable name %s.  The name must begin with a letter and is limited "
        "to 32 characters." },
    { 314, "Element %u references a variable %s which has not yet been collected." },
    { 316, "Element %u has no translation for the %s language for response item %s." },
    { 318, "Element %u is not in a table but the Question Number Suffix includes the &C token." },
    { 321,
        "The text for Element %u substitutes the value of a variable (%s) that has not yet been collected." },
    { 322, "Card %s has no translation for the %s language for response item %s." },
    { 325, "Beginning at Element %u, the Question Numbers are out of sequence, but locked." },
    { 330, "There is no Data Element for the Site ID variable \"%s\"." },
    { 332, "Element %u resets the Question Number Integer to a number already used." },
    { 347, "There is no Data Element for the Interview ID variable \"%s\"." },
    { 348, "Element %u defines a Table that has no Data Elements." },
    { 353, "There is no Data Element for the Interview Date/Time variable \"%s\"." },
    { 355, "Element %u branches over %s elements, past the end of its table.  " },
    { 356, "Element %u branches to Marker %s outside its table.  " },
    { 357, "Element %u has an empty code list." },
    { 358,
        "Element %u is inside a table but the Question Number Suffix does not include the required &C "
        "token." },
    { 361, "Element %u specifies a table applicability criterion for a non-existent category \"%s\"." },
    { 362, "Table element %u does not have %s language translations for all category labels." },
    { 366, "Element %u has too many codes for a check list." },
    { 367,
        "Warning:  Element %u has more than 24 items; CAPI and ACASI will display response items in a "
        "drop-down list." },
    { 369, "Marker NEXTCAT may only be used in a table." },
    { 372, "Element %u is not in a table but the Audio File Name includes the &C token." },
    { 373, "Element %u is inside a table but the Audio File Name does not include the required &C token." },
    { 375, "There is no Data Element for the Interviewer ID variable \"%s\"." },
    { 376, "Element %u loops back to Marker %s which is later in the questionnaire." },
    { 377, "Element %u loops back %s elements, past the beginning of the questionnaire.  " },
    { 379, "Element %u may not reset Gender Applicability established in Element %s." },
    { 384, "Element %u has no character string for the %s language." },
    { 427,
        "Warning:  Element %u redefines  variable %s at Element %s.   Previous calculation  may be "
        "overridden by this data element." },
    { 428, "Element %u redefines variable %s at Element %s.  Data types are incompatible." },
    { 429, "Element %u defines a branch inside a table that is illogical for column/row arrangement." },
    { 430, "The table at Element %u defines more elements than are found remaining in questionnaire." },
    { 436,
        "Warning:  Element %u redefines variable %s at Element %s.  Previous element will not be visible in "
        "data warehouse." },
    { 446, "Warning:  Element %u has &Q token in variable name." },
    { 452,
        "Warning: File is larger than 100 MB.  To reduce the size, run File | Save a Copy As and discard "
        "Undo information." },
    { 454, "Warning:  A Subject ID variable has not been defined. " },
    { 455, "Warning:  Element %u does not specify earliest and/or latest allowed dates." },
    { 472, "Skip-%u" },
    { 473, "Edit-%u" },
    { 482, "Info-%u" },
    { 483, "Rank List Response" },
    { 485, "Ranking list for Element %u has less than 2 items." },
    { 492, "Sect-%u" },
    { 555,
        "Warning:  Test response for Element %u was either not in range or not an allowed response and was "
        "reset to %s." },
    { 569, "Element %u is inside a table but the Item ID does not include the required &C token." },
    { 570, "Element %u is not in a table but the Item ID includes the &C token." },
    { 574, "Element %u defines Item ID %s which is a duplicate of Item ID at Element %s." },
    { 575, "Element %u defines Item ID %s which matches variable name defined at Element %s." },
    { 576, "%s for table category %c" },
    { 580, "Ranking list for Element %u has more than 20 items." },
    { 600,
        "Warning:  Function Year() in Element %u should only be used with Full or Year-Month type date "
        "responses." },
    { 610,
        "Warning:  Function Month() in Element %u should only be used with Full or Year-Month type date "
        "responses." },
    { 611, "Warning:  Function Day() in Element %u should only be used with Full type date responses." },
    { 3079, "Report Element" },
    { 3093, "Warning:  Element %u does not specify a control file for the %s language." },
    { 3094, "Element %u references a variable %s that cannot be shared across questionnaires." },
    { 3095, "Element %u has no report details for the %s language." },
    { 3096, "Element %u contains a substitution form that is invalid for automatic variable %s." },
    { 3102, "Element %u requires prior collection of ID variable (%s) to form unique file name." },
    { 3103,
        "Warning:  element %u may require prior collection of ID variable (%s) to form unique file name." },
    { 3121, "Marker LASTQUES may only be used for a loop back branch from an Edit element." },
    { 3122, "ID variable at element %u cannot be excluded from exported data set." },
    { 3123, "Element %u is not in a table but the image file name includes the &C token." },
    { 3124, "Element %u is inside a table but the image file name does not include the required &C token." },
    { 19008, "No Audio" },
};

// The designer's own table: the build texts sit beside its window texts.
const QString kDeliverable = QStringLiteral("vek");

} // namespace

namespace buildstr {

// Registration happens on the first request for any build text, not at start-up. Every later call
// goes straight to the platform lookup under the same key, so the table is registered once per
// process however many validations run.
QString Get(UINT nId)
{
    // std::call_once makes concurrent first callers wait until the registering lambda returns, so
    // no thread can look up an id before the table is in place. If Register throws, the flag stays
    // unset and the next call tries again.
    static std::once_flag once;
    // The table is registered under the designer's own key, so its ids share one space with the
    // window texts registered under that key. A build id must not reuse a number the window texts
    // already take.
    std::call_once(once, [] { platform::Strings::Register(kDeliverable, kTable); });
    // The lookup is by key and id. Callers such as the validator pass the result straight to
    // platform::FormatMessage or show it as it stands.
    return platform::Strings::Get(kDeliverable, nId);
}

} // namespace buildstr
