// CPreviewRunner, the work behind the two preview libraries' exported runners: the files, the test values,
// the log and the run of one preview at a time.
#pragma once

#include "platform/Types.h"

#include <QPointer>
#include <QString>

#include <vector>

class CPreviewFrameWnd;
class CVekIntData;
class CVekVersDict;

// What tells the two previews apart.
struct PreviewTraits
{
    QString strExt; // ".ELM" or ".MUR"
    QString strMode; // "ACASI" or "CAPI"
    bool bSizable = false; // a sizable frame restores and saves its placement
    bool bSelfInterviewMenu = false; // the self-interview menu bar (menu 128)
};

// Length of the caller's error buffer, its terminating null included.
inline constexpr int PREVIEW_ERROR_BUFFER = 256;

// One preview at a time. The runner keeps no interview: it reaches it through
// the frame, which owns it, and a member that finds no frame does nothing.
class CPreviewRunner
{
public:
    explicit CPreviewRunner(PreviewTraits traits);
    ~CPreviewRunner();
    CPreviewRunner(const CPreviewRunner&) = delete;
    CPreviewRunner& operator=(const CPreviewRunner&) = delete;

    // A null pointer stores an empty text. The control file clears the date.
    void SetControlFile(const char16_t* pszPath);
    // Deletes "<path>.ARN" when it exists, so every preview starts empty.
    void SetDataFile(const char16_t* pszPath);
    void SetPreviewDate(const char16_t* pszDate);
    bool PrepareFiles(const char16_t* pszTitle, UINT nStartItem);
    // pDict: the designer's CVekVersDict bound to its record of test values.
    void PrepareValues(void* pDict, UINT nLastIndex);
    // pIndices: a std::vector<std::uint32_t> of logged variables (may be null).
    // pszError: a buffer of PREVIEW_ERROR_BUFFER characters.
    bool PrepareLogFile(
        const char16_t* pszFolder, const char16_t* pszName, const void* pIndices, char16_t* pszError);
    void Run();
    void Quit();

    CPreviewFrameWnd* GetFrame() const;
    const QString& GetControlFile() const { return m_strControl; }
    const QString& GetDataFile() const { return m_strData; }
    const QString& GetPreviewDate() const { return m_strDate; }

    // Copies the values of variables 0 .. nLastIndex from `from` (bound to
    // its values) into `toData` (the record of `to`): flag word, range, data,
    // display text and previous element. An index beyond what both hold is
    // cut back to it. Returns how many variables were copied.
    static UINT CopyTestValues(CVekVersDict& from, CVekVersDict& to, CVekIntData& toData, UINT nLastIndex);
    // The gender state the copied values give (1 man, 2 woman, 0 neither);
    // -1 when the dictionary has no gender variable or it holds no value.
    static int GenderOf(CVekVersDict& dict);

private:
    void DeleteFrame();

    PreviewTraits m_traits;
    QString m_strControl;
    QString m_strData;
    QString m_strDate;
    QPointer<CPreviewFrameWnd> m_pFrame;
};
