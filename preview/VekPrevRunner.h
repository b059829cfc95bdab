// IVekPrevRunner, the interface both preview libraries' runners implement: what a host calls once it has
// resolved a library's GetRunner.
#pragma once

#include <cstdint>

// A host that loads a preview library (dlopen, RTLD_LOCAL) resolves only the
// runner class's static GetRunner and calls everything else through this
// interface. It has no function of its own to define, so every module that
// includes it has what it needs without linking a preview library.
//
// Strings cross as null-terminated UTF-16 owned by the caller; the runner
// copies what it keeps. Calling order: GetRunner, SetControlFile, SetDataFile,
// SetPreviewDate (only when a date is wanted: SetControlFile clears it),
// PrepareFiles, PrepareValues, PrepareLogFile (only when a log is wanted), Run.
// Quit may be called while Run is in progress. Every call is made on the GUI
// thread of the host's QApplication.
class IVekPrevRunner
{
public:
    // The temporary control file's path without its extension.
    virtual void SetControlFile(const char16_t* pszPath) = 0;
    // The preview data file's path without its extension; an existing "<path>.ARN" is deleted.
    virtual void SetDataFile(const char16_t* pszPath) = 0;
    // The interview's current date, in the user's short date format.
    virtual void SetPreviewDate(const char16_t* pszDate) = 0;
    // Shows the preview frame and opens the files; the interview starts at nStartItem.
    virtual bool PrepareFiles(const char16_t* pszTitle, std::uint32_t nStartItem) = 0;
    // pDict: the designer's CVekVersDict bound to its record of test values;
    // the values of variables 0 .. nLastIndex are copied.
    virtual void PrepareValues(void* pDict, std::uint32_t nLastIndex) = 0;
    // pIndices: a std::vector<std::uint32_t> of the logged variables. On
    // failure pszError (256 characters) holds the reason and the frame has closed.
    virtual bool PrepareLogFile(
        const char16_t* pszFolder, const char16_t* pszName, const void* pIndices, char16_t* pszError)
        = 0;
    // Runs the interview; returns when the preview frame has closed.
    virtual void Run() = 0;
    // Ends a running preview at once, without questions.
    virtual void Quit() = 0;

protected:
    // The library owns its runner: a host never deletes it.
    ~IVekPrevRunner() = default;
};
