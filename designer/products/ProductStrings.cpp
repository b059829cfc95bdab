// The product string table.
#include "designer/products/ProductStrings.h"

#include <QHash>

namespace prodstr {

// Looks the id up in a fixed table and converts its text to a QString. An id the table lacks
// yields an empty QString, not an error, so a caller that shows the result must have its id in the
// table. For example, Get(547) gives "TRUE" and an id not listed gives "".
QString Get(UINT nId)
{
    // The table is a function-local static, so it is built once, on the first call, and every
    // later call shares it. Some texts take arguments: %1 is meant for QString::arg, and %s and %u
    // are filled in by the callers (WriteInstruction replaces "%s" in 506). The "\\tab" sequences
    // put a literal RTF tab control word into the text, and that word goes into the RTF output as
    // it is.
    static const QHash<UINT, const char*> table = {
        { 112, "Building Codebook" },
        { 116, "Codebook" },
        { 118, "Question\\tab Variable\\tab Label\\tab Code\\tab Length" },
        { 124, "Page" },
        { 130, "Calculated Variable" },
        { 136, "Unlimited" },
        { 137, "Current" },
        { 140, "(Not for export)" },
        { 185, "Variable\\tab Label\\tab Code\\tab Length" },
        { 245, "The specifications contain errors.  No products can be created until they are corrected." },
        { 273, "The translations of the standard texts cannot be read.  No products can be created." },
        { 274, "The specifications for Element %1 cannot be read.  No products can be created." },
        { 337, "Cannot write to the file %1." },
        { 343, "The file has been created.  Do you want to open it now?" },
        { 426, "The specifications contain warnings.  Do you want to continue?" },
        { 453, "Vek version" },
        { 458, "Notes:  " },
        { 459, "If ( %s ) is false, " },
        { 460, "If ( %s ), " },
        { 461, "Skip to end of questionnaire" },
        { 462, "Skip" },
        { 463, "Skip to question " },
        { 464, "Skip to " },
        { 465, " using alternate skip code" },
        { 466, "Loop back to question " },
        { 467, "Loop back to calculated variable " },
        { 468, " and launch another control file" },
        { 469, "Display message:  " },
        { 470, "Alert user" },
        { 471, "Link to " },
        { 472, "Skip-%u" },
        { 473, "Skip to calculated variable " },
        { 475, "Loop back to " },
        { 476, "Skip design elements" },
        { 477, "Total variables:" },
        { 478, "Identifier variables" },
        { 479, "Site:" },
        { 480, "Subject:" },
        { 481, "Other IDs:" },
        { 488, "Loop back to last question" },
        { 491, "(For Respondent)" },
        { 493, "Codebook Rich Text Format (*.RTF)|*.RTF|Codebook CSV (Comma delimited) (*.CSV)|*.CSV||" },
        { 506, "if ( %s )" },
        { 544, "Skip-Edit Check Report" },
        { 545, "Identifier\\tab Variable\\tab Numeric\\tab Display\\tab Min\\tab Max" },
        { 547, "TRUE" },
        { 548, "FALSE" },
        { 549, "MAYBE" },
        { 550, "Branch to next element" },
        { 551, "Result: " },
        { 554, "Vek-Web Database" },
        { 579, "The highlighted section holds no variables or instructions to report." },
        { 613, "range" },
        { 614, "range (missing allowed)" },
        { 653, "(print as physical card)" },
        { 654, "Total Response Cards: %u" },
        { 655, "Card\\tab Description" },
        { 656, "Response card:" },
        { 657, "Pick one" },
        { 658, "Check each" },
        { 659, "Numeric rating scale" },
        { 660, "Ranking" },
        { 18988, "[Undefined]" },
        { 18990, "[Empty]" },
    };
    // A single constFind on the read-only table both tests for the id and reaches its text, so the
    // hash is searched only once.
    const auto it = table.constFind(nId);
    // The entries are stored as UTF-8 byte strings, and each call decodes a fresh QString from
    // them.
    return it == table.constEnd() ? QString() : QString::fromUtf8(it.value());
}

} // namespace prodstr
