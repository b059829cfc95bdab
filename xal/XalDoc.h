// CXalDoc, an interview data file opened for the data-to-text utility, and its export to a UTF-16 text file.
#pragma once

#include "common/IntDoc.h"
#include "platform/Crypto.h"
#include "xal/XalPassword.h"

#include <QString>

#include <memory>

class CExclusionList;
class CExportItems;
class CTextLine;

// What an export did; the program only shows it, tests read it.
struct XalExportResult
{
    bool bWritten = false; // the text file is complete and in place
    UINT nCopied = 0; // interview lines written
    UINT nNotRead = 0; // interviews that did not read (their own blocks or their version's) and were left out
    UINT nVersionsNotRead = 0; // versions whose dictionary did not read; their interviews count in nNotRead
    UINT nVersionsSkipped = 0; // protected versions left out for want of their password
    bool bOwnerOnly = false; // the file holds a read-protected version and is 0600
    UINT nReaders = 0; // the most threads that read a version's interviews beside the writing one
};

// The text file (UTF-16LE, raw 2-byte units):
//   per exported version: U+FEFF, the variable names joined by the separator, CR LF;
//                         then one line per interview of that version, not deleted,
//                         in directory order: the values in the same order, CR LF.
// The file is written beside its final name and renamed over it when complete, so a
// failed export leaves an earlier text file as it was.
class CXalDoc : public CIntDoc
{
public:
    CXalDoc();
    ~CXalDoc() override;

    // Opens an existing data file for reading only and loads its versions; failure
    // shows 105 with the path. The data file is never created or written.
    bool OnOpenDocument(const QString& path) override;

    // Writes the text file at strOutPath: asks before replacing an existing file,
    // asks for each read-protected version's password, ends with the count message.
    bool ExportToText(const QString& strOutPath, IXalPasswordProvider& passwords);
    const XalExportResult& GetResult() const { return m_result; }

    // The text file's path for a data file: its extension, whatever its length
    // or case, replaced by "TXT" ("x.ARN" gives "x.TXT", "x" gives "x.TXT").
    static QString OutputPathFor(const QString& strDataPath);
    // Whether two paths name the same file (the same absolute path, or the same
    // file reached through links).
    static bool IsSameFile(const QString& strA, const QString& strB);

    // How many threads turn interviews into text: 0 (the default) one per two cores,
    // at most four (at most eight when given), each reading the file through a handle and a document of its own
    // (by this one's directory) while this thread writes and makes what no thread
    // has started; 1: this thread alone. nChunk interviews go to a thread at a time (0:
    // as many as keep a chunk's text near 256 KiB). The text is the same whatever
    // these are.
    void SetExportThreads(UINT nThreads, UINT nChunk = 0)
    {
        m_nThreads = nThreads;
        m_nChunk = nChunk;
    }

private:
    class Record;
    struct Chunk;
    struct Reader;
    // Installs version v's key from its read password; false (after 109) when
    // none is given or it does not open the version. The key's bytes stay in `key`
    // for the threads' own documents.
    bool UnlockVersion(UINT nVersion, CVekVersDict& dict, IXalPasswordProvider& passwords,
        platform::crypto::SecretBytes& key);
    bool WriteVersion(
        UINT nVersion, CVekVersDict& dict, platform::File& file, const platform::crypto::SecretBytes* pKey);
    // The lines of the interviews [nBegin, nEnd) of version nVersion that read,
    // appended to the chunk's text; the others counted.
    void MakeChunk(UINT nVersion, CVekVersDict& dict, const CExportItems& items, const CExclusionList& list,
        UINT nBegin, UINT nEnd, Chunk& chunk);
    // Interviews not deleted whose version is v, or any unknown version when v is -1.
    UINT CountInterviews(int iVersion) const;

    XalExportResult m_result;
    UINT m_nThreads = 0;
    UINT m_nChunk = 0;
    std::unique_ptr<Record> m_pRecord; // the interview being written, on this document's thread
};
