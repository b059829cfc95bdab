// CAudioScript, the RTF recording script the self-interview build writes for one language.
#pragma once

#include "common/RichStdioFile.h"
#include "platform/File.h"
#include "platform/Types.h"

#include <QString>

#include <memory>

class CVekDoc;

// One open script: a table of status, file name and text, one line per
// recording. Font 0 is the language's font, font 1 the document's default one.
//
// The script is written to a temporary file beside its target and replaces the
// target only when CloseScript finished it, so a build that stops half way
// leaves the previous script as it was.
//
// Every text from the specification (title, author, language and document
// names, status, file names, item texts) goes through the RTF writer's
// escaping: a "{", "}" or "\" in a question cannot break the script.
class CAudioScript
{
public:
    static constexpr UINT CHARSET_HEBREW = 177;
    static constexpr UINT CHARSET_ARABIC = 178;

    CAudioScript() = default;
    ~CAudioScript();
    CAudioScript(const CAudioScript&) = delete;
    CAudioScript& operator=(const CAudioScript&) = delete;

    // Creates the script at strPathName and writes its head; false when the
    // file cannot be created or pDoc is null.
    bool OpenScript(const QString& strPathName, const QString& strQxTitle, const QString& strQxAuthor,
        DWORD dwLCID, CVekDoc* pDoc);
    // The same into a file the caller opened (a MemFile in tests); the caller
    // keeps it alive until CloseScript.
    bool OpenScriptOn(platform::File& file, const QString& strQxTitle, const QString& strQxAuthor,
        DWORD dwLCID, CVekDoc* pDoc);
    // The status is RTF (the builder's words in their colour group); the
    // file name and the text are plain.
    void WriteScriptItem(const QString& strStatus, const QString& strAudio, const QString& strText);
    // Writes the closing brace and, for a script on disk, puts it in place of
    // the target. False when any write failed (the target is then untouched).
    bool CloseScript();

    void SetAudioPath(const QString& strAudPath) { m_strAudioPath = strAudPath; }
    const QString& GetAudioPath() const { return m_strAudioPath; }
    bool IsRightToLeft() const { return m_bRightToLeft; }
    QString ErrorString() const { return m_strError; }

private:
    bool WriteHead(const QString& strQxTitle, const QString& strQxAuthor, DWORD dwLCID, CVekDoc* pDoc);
    void Discard();

    QString m_strAudioPath;
    bool m_bRightToLeft = false;
    QString m_strStatusPrefix = QStringLiteral("\\f1 ");
    QString m_strTextPrefix = QStringLiteral("\\f0 ");
    std::unique_ptr<platform::File> m_pOwnFile;
    std::unique_ptr<CRichStdioFile> m_pRtf;
    QString m_strTarget;
    QString m_strTemp;
    QString m_strError;
};
