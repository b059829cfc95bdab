// The build messages' table.
#include "designer/build/BuildMessages.h"

#include <QRegularExpression>

#include <map>

namespace {

// Built once on first use as a function-local static and shared by every lookup; a map keeps its
// keys sorted, so the order of the entries below does not matter.
const std::map<UINT, const char*>& Table()
{
    // Texts with %s, %u or %1 are templates for Format; those at 46 to 49 come back with their
    // braces and control words as written.
    static const std::map<UINT, const char*> table = {
        { 43, "Automated Interview Control File" },
        { 112, "Building" },
        { 113, "Building Automated Interview Control File" },
        { 115, "Script" },
        { 144, "Unable to open image list file %s." },
        { 145, "Image List for " },
        { 146, "Question" },
        { 147, "Filename" },
        { 148, "Status" },
        { 150, "Not found" },
        { 151, "Found" },
        { 153, "Directory for files:" },
        { 155, "Image" },
        { 156, "Interview Language:" },
        { 157, "Interview Mode:" },
        { 158, "An Image List file has been produced.  Would you like to open the document now?" },
        { 159, "Not supported" },
        { 162, "Unable to open linked document list %s." },
        { 163, "Item ID" },
        { 164, "File or URL" },
        { 165, "Linked Documents List for " },
        { 166, "A Linked Documents List file has been produced.  Would you like to open the document now?" },
        { 167, "Linked Docs" },
        { 245,
            "The specifications contain errors and/or warnings, as noted.  Please examine all warning "
            "messages "
            "for potential problems, correct all errors, then re-select Build." },
        { 271, "Cannot create the interview control file %1." },
        { 273,
            "Standard text translations are needed.  Select Language from the main menu then Translations." },
        { 274, "The specifications for Element %1!d! cannot be read.  No products can be created." },
        { 331, "Cannot write to the Audio Script File %1." },
        { 344, "The requested product has been built.  Would you like to try out the control file now?" },
        { 345, "A Script File has been produced.  Would you like to open the RTF document now?" },
        { 346,
            "A Script File has been produced. It identifies %u audio files that need to be created or "
            "updated.  "
            "Would you like to open the RTF Script File now?" },
        { 560, "Building Preview Files" },
        { 426, "Specifications contain a warning condition.  Do you wish to proceed with the Build step?" },
        { 18993, "CAPI" },
        { 18994, "ACASI" },
        { 46, "{\\cf1 No Name}" },
        { 47, "{\\cf1 No File}" },
        { 48, "{\\cf1 New Name}" },
        { 49, "{\\cf1 New Text}" },
    };
    return table;
}

} // namespace

namespace buildmsg {

QString Get(UINT nId)
{
    // An id the table lacks gives an empty QString, not an error.
    const auto it = Table().find(nId);
    // The texts are plain ASCII literals, read as Latin-1.
    return it == Table().end() ? QString() : QString::fromLatin1(it->second);
}

QString Format(UINT nId, const QString& strArg)
{
    QString str = Get(nId);
    // Only the first placeholder is replaced: "%1" with an optional one-letter format such as
    // "!d!", or "%s", or "%u". For id 274 and "7", "%1!d!" goes as a whole, giving "...for Element
    // 7 cannot be read..."; a text without a placeholder comes back unchanged.
    static const QRegularExpression placeholder(QStringLiteral("%1(![a-z]!)?|%s|%u"));
    const QRegularExpressionMatch m = placeholder.match(str);
    // The argument is inserted as given, so any percent sign in it stays.
    if (m.hasMatch())
        str.replace(m.capturedStart(), m.capturedLength(), strArg);
    return str;
}

} // namespace buildmsg
