// CVekVersDict, the variable dictionary of one questionnaire version: its header and its variable records.
#pragma once

#include "common/BlockLocator.h"
#include "common/ExclusionList.h"
#include "common/IntPassword.h"
#include "common/RichFontInfo.h"
#include "common/VekVersion.h"
#include "platform/Prompt.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class CBlock;
class CExportItems;
class CTextLine;
class CVekIntData;
class CVekVar;
namespace platform {
class File;
}

inline constexpr char MSG_DICT_READ_ERROR[] = "An error occurred while reading the variable dictionary.";
inline constexpr char MSG_DICT_TOO_MANY_VARS[]
    = "A questionnaire version cannot hold more than 65535 variables.";

// Time-span unit names of the header.
enum VekUnit {
    UNIT_YEARS,
    UNIT_MONTHS,
    UNIT_DAYS,
    UNIT_HOURS,
    UNIT_MINUTES,
    UNIT_SECONDS,
    UNIT_WEEKS,
    UNIT_COUNT
};

// Version header (PackProps / ParseProps), fields in order:
//  1 CString title
//  2 tagQVERSION, 16 raw bytes
//  3 only with QPLATFORM_PASSWORD in the platform word: the CIntPassword entry
//  4 int standard-version index (-1 none)
//  5 int site variable, int subject variable, UINT qualifier count, int identifier setting
//  6 per qualifier: UINT variable index
//  7 four int settings
//  8 int, int interviewer variable, int, int (older headers lack them: -1, -1, 0, 0)
//  9 six CStrings: units for years, months, days, hours, minutes, seconds;
//    a seventh for weeks ("Weeks" when missing)
//
// A block file holds a version as 0xB10B {UINT version index}, one block of the
// dictionary's block type per variable, then 0xB10C {UINT version index; header;
// variable directory}.
class CVekVersDict : public CBlockLocator
{
public:
    CVekVersDict();
    ~CVekVersDict() override;

    // Header fields to their new-dictionary values.
    void InitializeProps();
    // False when a required field is missing or a count exceeds the block; the
    // header is then incomplete and the caller drops the dictionary.
    bool ParseProps(CBlock* pBlock);
    bool PackProps(CBlock* pBlock);

    // Header-only: ParseProps skips the title and the seven unit names.
    void SetHeaderOnly(bool bHeaderOnly) { m_bHeaderOnly = bHeaderOnly; }
    bool IsHeaderOnly() const { return m_bHeaderOnly; }
    // Read errors go to this log file (with the source name) instead of a box;
    // an empty path restores the box.
    void SetASCIILog(const QString& strLogPath, const QString& strSource);

    // The variable, loaded when needed and bound to this dictionary and to the
    // current interview values; null past the count or when it cannot be read.
    CVekVar* GetVarInfo(UINT nIndex);
    UINT GetVarCount() const { return GetSize(); }
    // Whether every variable reads, each loaded as GetVarInfo loads it. The first
    // that does not is left unreported: the caller says which file it is in.
    bool ReadsWhole();

    // Appends a new empty variable bound to this dictionary; null when the
    // version is full. The new slot is waiting to be written.
    CVekVar* AddVar();
    // Stores a variable in its slot as changed (to be written); takes ownership.
    bool SetVar(UINT nIndex, CVekVar* pVar);

    void* ParseNewItems(CBlock* pBlock) override;
    bool PackItems(void* pItems, CBlock* pBlock) override;
    void DeleteItems(void* pItems) override;

    void SetValues(CVekIntData* pValues) { m_pValues = pValues; }
    CVekIntData* GetValues() const { return m_pValues; }
    // Binds an interview record to this dictionary: its locator gets the file,
    // one slot per variable and block type 0xB107; each variable a fresh value.
    void BeginInterview(DWORD dwStartTime, CVekIntData* pIntData, platform::File* pFile);
    void EndInterview(DWORD dwEndTime, int nComplStatus, int nLastElem);

    void CopyAttributes(const CVekVersDict* pCopyFrom);
    bool IsSameVersion(const tagQVERSION* pSpecsVersion) const
    {
        return pSpecsVersion && m_Version == *pSpecsVersion;
    }

    // Appends this version to pNewVers's file as version nVersIndex; returns the
    // offset of the 0xB10C block, 0 when a write failed or the version is too large.
    DWORD WriteVers(CVekVersDict* pNewVers, UINT nVersIndex);

    // GDI character set of the version language's ANSI code page (1, the default
    // set, when the language has none).
    int GetVersCharSet() const;

    // Editing members (VekVersDictEdit.cpp)
    // Write pCopyFrom's version into this dictionary's file as version
    // GetVersIndex() (set by the caller): 0xB10B, its variables, 0xB10C. The
    // header is copied first; CopyRecon then sets the copy's standard-version
    // index to iStandard. Return the 0xB10C offset, 0 on failure.
    DWORD CopyDict(CVekVersDict* pCopyFrom);
    DWORD CopyRecon(CVekVersDict* pCopyFrom, int iStandard);
    // The version described in words: mode ("DE", "CAPI", ...; empty when
    // unknown), platform ("Win Me/2000/XP", ...; empty when unknown), the
    // language's name, its abbreviation in two letters ("ENU" gives "En"), and
    // the specification file's time as a local short date.
    QString GetVersMode() const;
    QString GetVersPlatform() const;
    QString GetVersLang() const;
    QString GetVersLangAbbrev() const;
    QString GetVersDate() const;
    // End of editing members

    // Saved export subsets, the display font and the version extra block
    // (VekVersDictExtra.cpp).
    //
    // Version extra block 0xB10F, appended after the version's own blocks:
    //   UINT  block version (1; a later one is refused)
    //   UINT  version index (must be the dictionary's)
    //   16 raw bytes version identity (must be the dictionary's)
    //   UINT  n, then n DWORD offsets of the version's 0xB110 subset blocks
    //   the display font (CRichFontInfo stored form; only from block version 1 on)
    // The block itself is always written and read with no key selected. The
    // subsets' names and labels are stored under the key the caller has selected
    // (the version's key), so an enciphered version's subsets read without them.
    static constexpr UINT EXTRA_BLOCK_VERSION = 1;

    int GetNumExLists() const { return static_cast<int>(m_ExLists.size()); }
    // Null past the count.
    CExclusionList* GetExList(int nIndex) const;
    // Appends a copy of pList under pList's name (not yet stored in any file).
    void AddExList(const CExclusionList* pList);
    // Ignored past the count.
    void DeleteExList(int nIndex);
    // With bClear every subset here is dropped first. Then each subset of pSource
    // is looked up here by name (case-sensitive): a missing one is appended as a
    // copy, a different one (IsSameAs false) is replaced by a copy at the end, an
    // equal one stays. A subset whose name was never read (still enciphered) matches
    // nothing. True when anything was added. A null source, or this dictionary
    // itself, changes nothing.
    bool CopyExLists(const CVekVersDict* pSource, bool bClear);

    // Rebuilds the subsets and the font from the 0xB10F block at dwOffset of this
    // dictionary's file (the font only from block version 1 on, else the default
    // font). False, with subsets and font as they were, when the block or one of its
    // subset blocks does not read, its block version is later than this program's,
    // or its index or identity is not this dictionary's.
    bool ReadExtra(DWORD dwOffset);
    // Writes this dictionary's subsets and font as version nVersIndex's extra block
    // at the end of pNewVers's file and returns the block's offset (0 on failure).
    // A subset is written as a new 0xB110 block (carrying nVersIndex) when it has no
    // offset yet or when this dictionary belongs to another file than pNewVers; in
    // pNewVers's file it remembers the new offset. When pNewVers is another
    // dictionary it takes copies of the subsets as stored and the font, so that it
    // matches its file. A subset whose texts were never read is not written: the
    // call fails instead of storing it without them.
    DWORD WriteExtra(CVekVersDict* pNewVers, UINT nVersIndex);
    // The fields ahead of the offsets of a 0xB10F block, read from the block's
    // start (for recovery, which meets the block without its dictionary).
    static bool ParseExtraHead(CBlock* pBlock, UINT& nBlockVersion, UINT& nVersIndex, tagQVERSION& version);

    const CRichFontInfo& GetVersFont() const { return m_FontInfo; }
    // Null sets the default font.
    void SetVersFont(const CRichFontInfo* pFont) { m_FontInfo = pFont ? *pFont : CRichFontInfo(); }

    // Set by the loader when the version's key is not available: the subsets'
    // names and labels are then passed over.
    bool IsEncrypted() const { return m_bEncrypted; }
    void SetEncrypted(bool bEncrypted) { m_bEncrypted = bEncrypted; }
    // End of subsets and the extra block

    bool IsEncUsingDefault() const { return m_Version.HasPassword() && m_Password.IsEncryptEnabled(); }
    bool IsEncUsingPassword() const { return m_Version.HasPassword() && m_Password.IsReadProtected(); }
    bool NeedsModifyPassword() const { return m_Version.HasPassword() && m_Password.IsUpdateProtected(); }
    bool IsEncUsingRandom() const { return m_Version.HasPassword() && m_Password.IsUsesRandomKeys(); }
    bool CanResumeIncompleteWhenRandom() const
    {
        return m_Version.HasPassword() && m_Password.IsUsesRandomKeys() && m_Password.CanResumeIncomplete();
    }

    // Text export lines (VekVarAscii.cpp / VekVersDictAscii.cpp)
    // The exported variables are those that exist, have a flag word other than
    // 0 and are not excluded by pList (a null list excludes none); a null pItems
    // means the default settings.
    // The header line: U+FEFF, the names joined by the separator, CR LF.
    QString ASCIIHeaderLine(const CExportItems* pItems, const CExclusionList* pList);
    // The bound interview's line: the values of the same variables, CR LF.
    QString ASCIIValuesLine(const CExportItems* pItems, const CExclusionList* pList);
    // Write those lines at the file's position as raw UTF-16LE units in one
    // write; false when the write fails (the file's LastWriteError says why).
    bool ASCIIHeader(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList);
    bool ASCIIValues(platform::File* pFile, const CExportItems* pItems, const CExclusionList* pList);
    // Writes a text as raw UTF-16LE units (no byte-order mark, no line-end changes).
    static bool WriteUtf16(platform::File* pFile, const QString& strText);
    static bool WriteUtf16(platform::File* pFile, const char16_t* pText, qsizetype nUnits);
    // Appends the bound interview's line to strLine, or to a line kept between interviews.
    void AppendValuesLine(QString& strLine, const CExportItems* pItems, const CExclusionList* pList);
    void AppendValuesLine(CTextLine& line, const CExportItems* pItems, const CExclusionList* pList);
    // The bound interview's interviewer notes as lines of the comments log
    // (VekVarExport.cpp): "<identifiers>\tQuestion <number>\t<note>" CR LF for
    // every variable with a note, all variables whatever a subset says. A note's
    // tabs and line breaks become blanks, so that each note stays one line.
    // The number of lines, or -1 when a write failed.
    int IntComments(platform::File* pFile, int nCharSet);
    // End of text export lines

    const tagQVERSION& GetVersion() const { return m_Version; }
    void SetVersion(const tagQVERSION& version) { m_Version = version; }
    int GetVersIndex() const { return m_iVersIndex; }
    void SetVersIndex(int iVersIndex) { m_iVersIndex = iVersIndex; }
    CRichFontInfo& GetFontInfo() { return m_FontInfo; }

    // Header fields.
    QString m_strTitle;
    tagQVERSION m_Version;
    CIntPassword m_Password;
    int m_iStdVersion = -1;
    int m_iSiteID = -1;
    int m_iSubjectID = -1;
    int m_iIDSetting = 0;
    std::vector<UINT> m_QualIDs;
    std::array<int, 4> m_iSettings = { 0, 0, 0, 0 };
    int m_iIDExtra1 = -1;
    int m_iInterviewerID = -1;
    int m_iIDExtra3 = 0;
    int m_iIDExtra4 = 0;
    std::array<QString, UNIT_COUNT> m_strUnits;

private:
    void Report(const QString& strText, platform::Icon icon) const;
    // Appends 0xB10C {version index; header; directory} to pTarget's file.
    DWORD WriteVersionBlock(CVekVersDict* pTarget, UINT nVersIndex, CBlockLocator& directory);

    bool m_bHeaderOnly = false;
    bool m_bQuiet = false;
    QString m_strLogPath;
    QString m_strSource;
    CVekIntData* m_pValues = nullptr;
    int m_iVersIndex = -1;
    CRichFontInfo m_FontInfo;
    std::vector<std::unique_ptr<CExclusionList>> m_ExLists;
    bool m_bEncrypted = false;
};
