// CBlockDocBase, the document base of every block file that holds a list of rows.
#pragma once

#include "common/BlockArray.h"
#include "platform/Types.h"

#include <QDateTime>
#include <QString>

#include <memory>

class CBlock;
namespace platform {
class File;
}

// Document-type ids: first field of the header and of the trailer, first DWORD of the tail.
inline constexpr DWORD DOCTYPE_BLOCK_DOC = 0x60CF4134;
inline constexpr DWORD DOCTYPE_CONTROL_FILE = 0x51CFCFC0;
inline constexpr DWORD DOCTYPE_INTERVIEW_DATA = 0x51CFCFD0;
inline constexpr DWORD DOCTYPE_ENCRYPTED_DATA = 0x51CFCFE0;

inline constexpr DWORD BLOCK_DOC_TAIL_SIZE = 8;

// File layout:
//
//   offset 0   header  BT_FILE_HEADER    DWORD type id; the subclass's header fields
//              rows and auxiliary records, appended as they are written
//   end        row directory BT_ROW_DIRECTORY   (CBlockArray, row-count slots)
//   end        aux directory BT_AUX_DIRECTORY   (CBlockArray, aux-count slots)
//   end        trailer BT_FILE_TRAILER   DWORD type id; UINT designer counter;
//                                        UINT row count; UINT aux count;
//                                        DWORD row dir offset; DWORD aux dir offset;
//                                        the subclass's trailer fields
//   last 8     tail, no lead             DWORD type id; DWORD trailer offset
//
// Row header BT_DATA_HEADER: DWORD, DWORD (row identity pair); UINT type; name;
// DWORD attribute B; DWORD attribute C; FILETIME low, high (VT_DWORD each).
//
// Invariants:
//  1. Nothing is written between existing blocks; only the header is rewritten in
//     place, with the same length.
//  2. A save appends directories, trailer and tail; older ones stay as dead blocks
//     and only the last tail counts. Blocks appended between saves put the tail
//     out of reach until the next save; the designer's recovery covers that case.
class CBlockDocBase
{
public:
    CBlockDocBase() = default;
    virtual ~CBlockDocBase();
    CBlockDocBase(const CBlockDocBase&) = delete;
    CBlockDocBase& operator=(const CBlockDocBase&) = delete;

    // Opens the file at path (read-only and deny-write when bReadOnly, else
    // read-write exclusive) and reads it. A file that cannot be opened is reported
    // naming the file and the cause.
    virtual bool OnOpenDocument(const QString& path, bool bReadOnly);
    // The same on a file that is already open (a MemFile in tests and fuzzing);
    // the document takes it over and names itself by its path.
    bool OpenOnFile(std::unique_ptr<platform::File> file, bool bReadOnly = false);
    // Closes the file.
    virtual void DeleteContents();
    // Appends the end blocks to the open file; false when writing fails.
    virtual bool OnSaveDocument(const QString& path);

    const QString& GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }
    bool IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }
    platform::File* GetFile() const { return m_pFile.get(); }
    DWORD GetDocType() const { return m_dwDocType; }

    // The type of the current row, or 0 when it lies outside the rows or the directory.
    virtual UINT GetCurrentType();
    virtual UINT GetRowCount() { return m_nRowCount; }
    // Appends the current UTC time as a FILETIME (low, high DWORD).
    virtual void PutCurrentDate(CBlock* pBlock);
    // The file name without folder; an extension of up to three characters is cut.
    virtual QString GetFileTitle();
    // The folder of the path up to and including its last separator ('/' or '\\').
    QString GetFileDir() const;
    // The name of a file without folder and without any extension (a build names
    // its dictionary after the specification file this way).
    static QString TitleFromFileName(const QString& strFullName);

    // The type of row nIndex; 0 outside the rows or the directory.
    UINT GetDataType(UINT nIndex) const;
    // Appends a row of type nType: a directory entry at the end of the file, then
    // pDataBlock as its data block (no row header). False when nothing is open or
    // writing fails.
    bool PutNextRecord(UINT nType, CBlock* pDataBlock);
    // Appends pAuxBlock as auxiliary entry nIndex (the count grows to nIndex + 1
    // when needed; an entry's type word is left as it is, 0 for a new one).
    bool PutAuxValues(UINT nIndex, CBlock* pAuxBlock);
    // Seeks to auxiliary entry nIndex and reads its BT_AUX_BLOCK; false past the count,
    // for an entry never written, or when the block does not read.
    bool ReadAuxBlock(UINT nIndex, CBlock* pAuxBlock);

    // Reads row nRow: its header (GetDataHeader), then its data block into pBlock.
    virtual bool GetData(UINT nRow, CBlock* pBlock);
    // Seeks to row nRow, reads its row header into pBlock and takes the identity pair.
    virtual bool GetDataHeader(UINT nRow, CBlock* pBlock);
    // Reads the rest of a row header: type, name, attributes B and C.
    virtual bool GetEntryFromHeader(CBlockEntry* pEntry, CBlock* pBlock);
    // Writes a row header for pEntry at the file position.
    virtual bool PutDataHeader(CBlockEntry* pEntry);
    // Writes pBlock as the row's data block at the file position.
    virtual bool PutDataValues(CBlock* pBlock);

    virtual void InitializeBlocks();
    virtual bool ReadEndBlocks(platform::File* pFile);
    virtual bool WriteEndBlocks(platform::File* pFile);
    virtual bool WriteFileHeader(platform::File* pFile);
    virtual bool ReadFileHeader(platform::File* pFile);
    virtual bool WriteFileTrailer(platform::File* pFile);
    virtual bool ReadFileTrailer(platform::File* pFile);
    // Hooks for a subclass's own header and trailer fields.
    virtual bool ReadExtraFileHeader(CBlock* pBlock)
    {
        (void)pBlock;
        return true;
    }
    virtual bool WriteExtraFileHeader(CBlock* pBlock)
    {
        (void)pBlock;
        return true;
    }
    virtual bool ReadExtraTrailer(CBlock* pBlock)
    {
        (void)pBlock;
        return true;
    }
    virtual bool WriteExtraTrailer(CBlock* pBlock)
    {
        (void)pBlock;
        return true;
    }
    // Seeks to the block of row nRow; false when the row has no offset.
    virtual bool FileSeekRecord(UINT nRow);
    // Seeks to the end of the file and returns that offset, where the next block
    // goes; 0 when the seek fails or the end lies beyond 32-bit offsets.
    virtual DWORD FileSeekSpace();

    CBlockArray& GetRowDirectory() { return m_rowDirectory; }
    CBlockArray& GetAuxDirectory() { return m_auxDirectory; }
    UINT GetAuxCount() const { return m_nAuxCount; }
    UINT GetCurrentRow() const { return m_nCurrentRow; }
    void SetCurrentRow(UINT nRow) { m_nCurrentRow = nRow; }

protected:
    // Status of the file when it was opened.
    struct FileStatus
    {
        QDateTime created;
        QDateTime modified;
        QDateTime accessed;
        std::int64_t size = 0;
        bool readOnly = false;
    };

    QString m_strPathName;
    std::unique_ptr<platform::File> m_pFile;
    FileStatus m_status;
    UINT m_nCurrentRow = 0;
    UINT m_nLastRow = 0; // the row last read with GetData
    UINT m_nLastType = 0; // its type
    DWORD m_dwDataPos = 0; // file position of its data block
    DWORD m_dwRowId[2] = {}; // the identity pair of the last row header read
    UINT m_nDesignCounter = 0;
    UINT m_nRowCount = 0;
    UINT m_nAuxCount = 0;
    DWORD m_dwRowDirOffset = 0;
    DWORD m_dwAuxDirOffset = 0;
    CBlockArray m_rowDirectory;
    CBlockArray m_auxDirectory;
    DWORD m_dwDocType = DOCTYPE_BLOCK_DOC;
    bool m_bModified = false;
};
