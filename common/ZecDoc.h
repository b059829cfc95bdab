// CZecDoc, the data-entry control document: global settings, one record per row and the version dictionary.
#pragma once

#include "common/BlockDocBase.h"
#include "common/BuildTarget.h"
#include "common/VekVersDict.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CBlock;
class CBlockItems;
class CVekVar;
class CZecGlobalItems;

// The only format word of the extra header.
inline constexpr DWORD ZEC_FORMAT = 1;
// Index of the global settings among the auxiliary records.
inline constexpr UINT ZEC_AUX_GLOBAL = 0;

// What a build takes from the specification file for the version header.
struct ZecSourceFile
{
    QString strFullName; // path or name of the specification file
    QDateTime modified;
    std::int64_t size = 0;
};

// File layout (a CBlockDocBase with document type 0x51CFCFC0):
//   header  0xB102   DWORD type id; DWORD format word 1 (0xB206)
//   aux     0xB109   entry 0: the global settings (CZecGlobalItems)
//   rows    0xB107   one block per row in questionnaire order, no row header;
//                    the directory entry's type is the record kind (ZEC_KIND_*)
//   dictionary       one 0xB109 block per variable
//   end blocks       row directory, aux directory, trailer 0xB103 whose extra
//                    part is the dictionary's version header and its variable
//                    directory, tail
//
// The file is opened shared for reading: a second keying station and read-only
// media must be able to open the same control file.
class CZecDoc : public CBlockDocBase
{
public:
    CZecDoc();
    ~CZecDoc() override;

    void DeleteContents() override;

    // ---- reading (the data-entry program) ----
    // Also from the base: GetDataType (the record kind of a row), ReadAuxBlock.

    // Opens the file read-only, shared with other readers. An empty file is no
    // control file: it is refused ("File %1 is not a valid file.") rather than
    // taken as a new document.
    bool OnOpenDocument(const QString& path);
    using CBlockDocBase::OnOpenDocument;
    // The same on a file already open (a MemFile in tests and fuzzing).
    bool OpenOnFile(std::unique_ptr<platform::File> file, bool bReadOnly = true);

    // Makes nRecord the current row; false past the last row or when its block
    // does not read, else the row's 0xB107 block is in pDataBlock, to be parsed
    // with the record class of GetCurrentType().
    bool GetRecord(UINT nRecord, CBlock* pDataBlock);
    // GetRecord, then the record of the row's kind parsed from the block; null
    // when the block or the record does not read (reported when bReportError).
    std::unique_ptr<CBlockItems> ReadItem(UINT nRecord, bool bReportError);
    // Reads the global settings (auxiliary entry 0).
    bool ReadGlobalItems(CZecGlobalItems* pItems, bool bReportError);

    CVekVersDict& GetDict() { return m_Dict; }
    CVekVar* GetVarInfo(UINT nIndex) { return m_Dict.GetVarInfo(nIndex); }
    void ReleaseVar(int nIndex) { m_Dict.Release(nIndex); }

    // A word per row kept in memory only (attribute C of the row's entry); 0 and
    // no effect outside the rows.
    DWORD GetDataWord(UINT nIndex) const;
    void SetDataWord(UINT nIndex, DWORD dwWord);

    // ---- writing (the designer's data-entry build) ----
    // Also from the base: PutNextRecord (a row of a record kind), PutAuxValues.

    // Starts a build of the file at path: a new file beside it (CBuildTarget),
    // which SaveDocument puts in its place; until then, and whenever the build
    // fails or is given up, an existing file stays as it was. A file another
    // program holds open refuses the build. The new dictionary's title is the
    // specification file's name without folder and extension, its version
    // {modification time, size (low 32 bits), dwLCID, mode 21, wPlatform}.
    // Writes the header. False on any failure.
    bool CreateNewDocument(const QString& path, const ZecSourceFile& source, DWORD dwLCID, WORD wPlatform);
    // The same on a file already open (tests and fuzzing).
    bool CreateOnFile(
        std::unique_ptr<platform::File> file, const ZecSourceFile& source, DWORD dwLCID, WORD wPlatform);
    // Binds the dictionary to the file with nDictSize variable slots (0xB109 blocks).
    void InitMgmtDict(UINT nDictSize);
    // Writes every variable block.
    bool WriteDict();
    // Appends directories, trailer and tail; a build started by CreateNewDocument
    // then replaces the file at the document's path. A failure ends the build and
    // leaves no new file.
    bool SaveDocument();

    // ---- hooks of the block document ----
    bool ReadExtraFileHeader(CBlock* pBlock) override;
    bool WriteExtraFileHeader(CBlock* pBlock) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;

private:
    bool RefuseEmptyFile();
    // CreateOnFile without clearing the document first.
    bool StartFile(
        std::unique_ptr<platform::File> file, const ZecSourceFile& source, DWORD dwLCID, WORD wPlatform);

    CVekVersDict m_Dict;
    CBuildTarget m_Build;
};
