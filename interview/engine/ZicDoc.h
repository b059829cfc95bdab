// CZicDoc, the interview control document: items, settings, pictures, dictionary and public keys in one block
// file.
#pragma once

#include "common/BlockDocBase.h"
#include "common/VekVersDict.h"
#include "interview/engine/PublicKey.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class CBlock;
class CBlockItems;
class CVekVar;
class CZicGlobalItems;

// Control-file format word of the extra header.
inline constexpr DWORD ZIC_FORMAT_NO_KEYS = 1; // no key list in the trailer
inline constexpr DWORD ZIC_FORMAT_KEYS = 2; // key count and keys follow the dictionary

// Item kinds: the row type of an item. Kinds 5, 6, 8 and 10 are designer-only
// elements and never reach a control file.
inline constexpr UINT ZIC_KIND_QUESTION = 1;
inline constexpr UINT ZIC_KIND_INFO = 2;
inline constexpr UINT ZIC_KIND_SKIP = 3;
inline constexpr UINT ZIC_KIND_EDIT = 4;
inline constexpr UINT ZIC_KIND_FORMAT = 7;
inline constexpr UINT ZIC_KIND_AUTO = 9;
inline constexpr UINT ZIC_KIND_REPORT = 11;

// Auxiliary entries: 0 is the settings record, 1 .. k button bitmap sets, the
// last one may be the background pattern. Entry types:
inline constexpr UINT ZIC_AUX_INCOMPLETE = 0; // a bitmap set not (yet) stored
inline constexpr UINT ZIC_AUX_VEK_BITMAPS = 1; // the designer's own bitmaps
inline constexpr UINT ZIC_AUX_USER_BITMAPS = 2; // bitmaps from the user's files
inline constexpr UINT ZIC_AUX_PATTERN = 3; // the background pattern
inline constexpr UINT ZIC_AUX_GLOBAL = 0; // index of the settings record

inline constexpr char MSG_PATTERN_NOT_LOADED[] = "The background pattern could not be loaded.";
// Shown by the window side when the pattern's bytes do not decode.
inline constexpr char MSG_PATTERN_NOT_CREATED[] = "Unable to create background pattern.";

// Makes the empty record of an item kind, ready for ParseData; null for a kind
// without a record. Defined with the item records (ZicItems.cpp), so that the
// document reads an item without knowing the record classes.
std::unique_ptr<CBlockItems> CreateZicItems(UINT nKind);

// What a build takes from the specification file for the version header.
struct ZicSourceFile
{
    QString strFullName; // path or name of the specification file
    QDateTime modified;
    std::int64_t size = 0;
};

// File layout (a CBlockDocBase with document type 0x51CFCFC0):
//   header  0xB102   DWORD type id; DWORD format word (1 or 2)
//   rows             one 0xB107 block per item, no row header; the row
//                    directory entry's type is the item kind
//   aux     0xB109   entry 0 the settings record (CZicGlobalItems); entries
//                    1 .. k four bitmaps, each a DWORD field (0xB206) with its
//                    byte count and then those bytes; the last entry, when of
//                    type 3, a DWORD field with the count and the image bytes
//   trailer 0xB103   base fields; the dictionary's header and directory; with
//                    format 2 the UINT key count and each CPublicKey
//
// Invariants beyond the base's:
//  1. The format word is 1 or 2 in memory and on disk; any other header is refused.
//  2. A dictionary whose passwords use random keys is only written after the
//     header says format 2, so a file that lists keys never claims format 1.
class CZicDoc : public CBlockDocBase
{
public:
    CZicDoc();
    ~CZicDoc() override;

    void DeleteContents() override;

    // ---- reading ----
    // Also from the base: GetDataType (the item kind of a row), ReadAuxBlock.

    // Makes nRecord the current item and reads its 0xB107 block; false at or past
    // the item count or when the block does not read.
    bool GetRecord(UINT nRecord, CBlock* pDataBlock);
    // GetRecord, then the record of the item's kind read from the block; null when
    // the block or the record does not read (reported when bReportError) or the
    // kind has no record.
    std::unique_ptr<CBlockItems> ReadItem(UINT nRecord, bool bReportError);

    // The type word of auxiliary entry nIndex; 0 when there is none.
    UINT GetAuxType(UINT nIndex) const;
    // Reads the settings record (entry 0).
    bool ReadGlobalItems(CZicGlobalItems* pItems, bool bReportError);
    // The four bitmaps of a button bitmap set, each a device-independent bitmap
    // (info header, colour table, bits) as stored; the window side decodes them.
    // False when the block does not read or a count overruns it.
    bool GetBitmapSet(UINT nIndex, std::array<QByteArray, 4>& bitmaps);
    // True when the last auxiliary entry is a background pattern.
    bool HasPatternBlock() const;
    // The image bytes of the pattern in entry nIndex. On failure shows
    // MSG_PATTERN_NOT_LOADED (warning) and returns false.
    bool GetPatternBytes(UINT nIndex, QByteArray& bytes);

    DWORD GetFormat() const { return m_dwFormat; }
    CVekVersDict& GetDict() { return m_Dict; }
    CVekVar* GetVarInfo(UINT nIndex) { return m_Dict.GetVarInfo(nIndex); }
    void ReleaseVar(int nIndex) { m_Dict.Release(nIndex); }
    UINT GetKeyCount() const { return static_cast<UINT>(m_Keys.size()); }
    // Key i, or null at or past the count.
    CPublicKey* GetKey(UINT i);
    UINT GetCurrentItem() const { return m_nCurrentItem; }

    // ---- writing (the designer's build) ----
    // Also from the base: PutNextRecord (an item of a kind), PutAuxValues (an
    // auxiliary entry, type ZIC_AUX_INCOMPLETE until set).

    // Creates the file (an existing one is truncated), fills the version header
    // from the source file, the mode, language and platform word, and writes
    // the file header. False when the file cannot be made or written.
    bool CreateNewDocument(
        const QString& path, const ZicSourceFile& source, UINT nMode, DWORD dwLangId, int iPlatform);
    // The same on a file already open and empty (tests and fuzzing).
    bool CreateOnFile(std::unique_ptr<platform::File> file, const ZicSourceFile& source, UINT nMode,
        DWORD dwLangId, int iPlatform);
    // The dictionary's directory over this file: nDictSize slots of 0xB109 blocks.
    void InitMgmtDict(UINT nDictSize);
    // Appends the background pattern as entry nIndex (type 3).
    bool PutPattern(UINT nIndex, const BYTE* pBuffer, DWORD dwBytes);
    // Rewrites item nRecord where it lies. A block of another length than the
    // stored one is refused: it would overwrite or strand the next block.
    bool UpdateInPlace(UINT nRecord, CBlock* pDataBlock);
    // Writes the dictionary's blocks, first switching to format 2 when the
    // study passwords use random keys.
    bool WriteDict();
    // Appends directories, trailer and tail.
    bool SaveDocument();
    // Appends a key (owned).
    void AddKey(std::unique_ptr<CPublicKey> pKey);

    // ---- hooks of the block document ----
    bool ReadExtraFileHeader(CBlock* pBlock) override;
    bool WriteExtraFileHeader(CBlock* pBlock) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;

private:
    DWORD m_dwFormat = ZIC_FORMAT_NO_KEYS;
    CVekVersDict m_Dict;
    std::vector<std::unique_ptr<CPublicKey>> m_Keys;
    UINT m_nCurrentItem = 0;
};
