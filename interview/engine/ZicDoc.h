// CZicDoc, the interview control document: items, settings, pictures, dictionary and public keys in one block
// file.
#pragma once

#include "common/BlockDocBase.h"
#include "common/BuildTarget.h"
#include "common/VekVersDict.h"
#include "interview/engine/PublicKey.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>
#include <optional>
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

// The standard button pictures: a set with base b holds the pictures b + 1
// (normal), b + 2 (pressed), b + 3 (focused) and b + 4 (disabled), each a
// 150 x 150 bitmap of 4 bits per pixel with a full colour table. The sets
// with underlined key letters are for keyboard input; base + 5 is the same
// set without them.
inline constexpr UINT VEK_BITMAPS_YES = 4010;
inline constexpr UINT VEK_BITMAPS_NO = 4020;
inline constexpr UINT VEK_BITMAPS_MALE = 4030;
inline constexpr UINT VEK_BITMAPS_FEMALE = 4040;
inline constexpr UINT VEK_BITMAPS_NO_KEYS = 5; // added to a base: the set without key letters
inline constexpr DWORD VEK_BITMAP_BYTES = 11504; // info header 40, colour table 64, bits 11,400

// What the user hears when a button picture cannot be stored.
inline constexpr char MSG_BITMAP_CANNOT_OPEN[] = "Cannot open bitmap file "; // 18961, the path follows
inline constexpr char MSG_BITMAP_CANNOT_USE[] = "Cannot use bitmap file "; // 18962, the path follows
inline constexpr char MSG_BITMAP_USE_STANDARD[] = ".\nThe standard Vek bitmap will be substituted."; // 18963
inline constexpr char MSG_BITMAP_USE_TEXT[] = ".\nA text button will be substituted."; // 18964
inline constexpr char MSG_BITMAP_NO_STANDARD[]
    = "System Error:  The standard bitmap resources cannot be loaded."; // 18969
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

    // Starts a build of the file at path: a new file beside it (CBuildTarget),
    // which SaveDocument puts in its place; until then, and whenever the build
    // fails or is given up, an existing file stays as it was. A file another
    // program holds open refuses the build. Fills the version header from the
    // source file, the mode, language and platform word, and writes the file
    // header. False when the file cannot be made or written.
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
    // Appends directories, trailer and tail; a build started by CreateNewDocument
    // then replaces the file at the document's path. A failure ends the build and
    // leaves no new file.
    bool SaveDocument();
    // Appends a key (owned).
    void AddKey(std::unique_ptr<CPublicKey> pKey);
    // A word per item kept in memory only (attribute C of the item's entry); 0 and
    // no effect outside the items.
    DWORD GetDataWord(UINT nRow) const;
    void SetDataWord(UINT nRow, DWORD dwWord);

    // Button pictures. Picture p goes to auxiliary entry p + 1 as four bitmaps
    // (normal, pressed, focused, disabled), each a DWORD byte count and the
    // bitmap's info header, colour table and bits. A picture that cannot be
    // stored leaves the auxiliary count as it was before the call, so the file
    // never counts an entry that holds no picture; the entry stays in the
    // directory for the next picture stored under that number.

    // Stores the standard set with base nBase as picture nIndex (entry type 1).
    // False, with nothing written, when a picture of the set does not exist.
    bool CopyVekBitmap(UINT nIndex, UINT nBase);
    // Stores the user's files strFolder + strName + "U", "D", "F" and "X" with
    // the extension ".bmp" (in any case) as picture nIndex (entry type 2). When
    // one cannot be read the user is told; with a default base the standard set
    // is offered in its place (OK stores it, Cancel gives false), without one a
    // text button is announced and the result is false.
    bool CopyUserBitmap(UINT nIndex, const QString& strFolder, const QString& strName, UINT nDefaultBase);
    // The bytes of an open bitmap file after its 14-byte file header; nothing
    // when the file is shorter than that header, does not start with "BM", or
    // cannot be read whole.
    static std::optional<QByteArray> ReadDIBFile(platform::File* pFile);
    // The bytes of standard picture nId (info header, colour table, bits), as
    // stored; empty when there is no such picture.
    static QByteArray GetVekBitmap(UINT nId);
    // Where the user's picture file with the letter is looked for: the folder
    // (a stored one may separate with backslashes), the name, the letter and
    // ".bmp", or the file there whose extension differs only in case.
    static QString UserBitmapPath(const QString& strFolder, const QString& strName, QChar cLetter);

    // ---- hooks of the block document ----
    bool ReadExtraFileHeader(CBlock* pBlock) override;
    bool WriteExtraFileHeader(CBlock* pBlock) override;
    bool ReadExtraTrailer(CBlock* pBlock) override;
    bool WriteExtraTrailer(CBlock* pBlock) override;

private:
    // CreateOnFile without clearing the document first.
    bool StartFile(std::unique_ptr<platform::File> file, const ZicSourceFile& source, UINT nMode,
        DWORD dwLangId, int iPlatform);
    // Auxiliary entry nEntry, made when missing, with the count raised to cover it
    // and its type word cleared.
    void PrepareAuxEntry(UINT nEntry);
    // Appends the block as auxiliary entry nEntry and gives the entry its type.
    bool WriteAuxEntry(UINT nEntry, CBlock* pBlock, UINT nType);

    DWORD m_dwFormat = ZIC_FORMAT_NO_KEYS;
    CVekVersDict m_Dict;
    std::vector<std::unique_ptr<CPublicKey>> m_Keys;
    UINT m_nCurrentItem = 0;
    CBuildTarget m_Build;
};
