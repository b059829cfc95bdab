// CVekIntData, one interview's record: its value slots, properties, blocks in a data file, and the hooks to
// later layers.
#pragma once

#include "common/BlockLocator.h"
#include "common/VekVersion.h"
#include "platform/Types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CBlock;
class CIntDocFile;
class CVekValue;
class CVekVersDict;
namespace platform {
class File;
}

// Status word: the completion code in the low bits, and a deleted mark.
inline constexpr UINT INTSTATUS_CODE2 = 0x0001;
inline constexpr UINT INTSTATUS_CODE3 = 0x0002;
inline constexpr UINT INTSTATUS_CODE4 = 0x0004;
inline constexpr UINT INTSTATUS_CODE5 = 0x0008;
inline constexpr UINT INTSTATUS_DELETED = 0x8000;

inline constexpr char TEXT_ID_UNKNOWN[] = "Unknown";

// Services of layers built above the data library that the values call: text
// preparation (plain text of a marked-up text in a character set), the current
// interview language and the millisecond tick the engine times questions with.
// Each has a default that keeps the data usable without those layers: the text
// as it is, an empty language name, and a monotonic millisecond clock.
struct VekValueHooks
{
    std::function<QString(const QString& strText, int nCharSet)> plainText;
    // Whether plainText gives a text without a brace or a backslash back as it is
    // (so a writer may take such a text without the call).
    bool bPlainTextKeepsPlain = false;
    std::function<QString()> currentLanguage;
    std::function<DWORD()> tickCount;

    static VekValueHooks& Instance();
    QString PlainText(const QString& strText, int nCharSet) const;
    QString CurrentLanguage() const;
    DWORD TickCount() const;
};

// One interview. The slots are the variables of the bound dictionary; slot n
// holds variable n's value, loaded from its value block when first asked for.
//
// Value block (CBlockSecure; 0xB107, or 0xB111 when enciphered):
//   UINT variable index (VT_UINT), then the stored value (CVekValue::MoveData).
//
// Stored properties (PackProps / ParseProps), in order:
//   DWORD start, DWORD end (VT_DWORD); UINT last element (VT_UINT);
//   CString site, subject, qualifier identifiers (enciphered strings when a key
//   is selected; read as dots when the masked switch is set);
//   16 raw bytes start version; UINT status (VT_UINT); three DWORDs (VT_DWORD);
//   16 raw bytes version.
//
// Interview blocks in a data file:
//   0xB106 start   {UINT interview index; DWORD start time; 16 raw bytes version}
//   value blocks   0xB107 / 0xB111
//   0xB108 trailer {UINT interview index; stored properties; UINT version index;
//                   value directory: UINT count, one DWORD offset per variable}
class CVekIntData : public CBlockLocator
{
public:
    CVekIntData();
    ~CVekIntData() override;

    void SetDict(CVekVersDict* pDict) { m_pDict = pDict; }
    CVekVersDict* GetDict() const { return m_pDict; }

    // The value record of a variable, loaded when needed; null beyond the count
    // or when its block does not read. Writers ask for every value of every
    // interview: a value already held is answered here, without a call.
    CVekValue* GetVarData(UINT nIndex)
    {
        if (void* pHeld = HeldAt(nIndex))
            return static_cast<CVekValue*>(pHeld);
        return static_cast<CVekValue*>(GetAt(nIndex));
    }
    // Reads the stored value of slot nIndex into value, whose texts' storage it
    // reuses, without loading it into the record (a value the record holds is
    // copied); false when the slot has no value or its block does not read, value
    // then being undefined. A reader that copies every value of each interview
    // decodes each once this way, with no record of its own per value.
    bool ReadValue(UINT nIndex, CVekValue& value);
    // Makes a fresh value the slot's value, waiting to be written.
    CVekValue* NewVarData(UINT nIndex);

    void Create(platform::File* pInFile, UINT nSize, WORD wBlockType, bool bAlwaysRelease) override;
    void SetFile(platform::File* pFile) override;
    void* GetAt(UINT nIndex) override;
    // Reads {variable index, value} into the slot of that index (a slot being
    // loaded must get its own index); null when the block does not read.
    void* ParseNewItems(CBlock* pBlock) override;
    void* LoadFromMemory(UINT nIndex) override;
    bool PackItems(void* pItems, CBlock* pBlock) override;
    void DeleteItems(void* pItems) override;
    // Value blocks are secure blocks.
    std::unique_ptr<CBlock> GetBlockAt(UINT nIndex) override;
    void RecycleBlock(std::unique_ptr<CBlock> pBlock) override;
    using CBlockLocator::WriteBlock;
    bool WriteBlock(UINT nIndex) override;

    // Reads the value block at the file position and the part blocks that follow
    // a combined variable's block, recording their offsets; returns the first
    // variable index, -1 when a block does not read.
    int GetValues();
    // Appends the value of variable nIndex and those of its parts.
    bool PutValues(UINT nIndex);

    bool ParseProps(CBlock* pBlock);
    // False when an identifier cannot be stored (a failing cipher).
    bool PackProps(CBlock* pBlock);

    // Completion codes 1..5 (with INTSTATUS_DELETED carried) to the status word.
    void EndInterview(DWORD dwEndTime, int nComplStatus, int nLastElem);
    void SetIDs(bool bFinal);
    // Site, subject and qualifiers joined by "/", empty parts left out.
    QString IdString() const;
    // The parts joined by strSeparator (empty parts left out), as plain text in
    // the version's character set, safe in a file name.
    QString IdString(const QString& strSeparator) const;

    // Appends the interview to pIntData's file (which may be this record's own):
    // to the same file the pending value blocks and the trailer; to another file
    // the start block, every value block and the trailer, after which this record
    // is bound to that file. Returns the trailer's offset, 0 on failure.
    DWORD WriteInterview(CVekIntData* pIntData, UINT nIndex, UINT nVersion);
    DWORD WriteInterview(platform::File* pFile, UINT nIndex, UINT nVersion);

    // The start block's content; a block grown in steps of kStartGrow takes it in
    // one allocation (one is made for every interview written).
    static constexpr DWORD kStartGrow = 64;
    static void PackStart(CBlock* pBlock, UINT nIndex, DWORD dwStartTime, const tagQVERSION& version);
    static bool ParseStart(CBlock* pBlock, UINT& nIndex, DWORD& dwStartTime, tagQVERSION& version);
    // The trailer's content. ParseTrailer reads the value directory into the
    // slots (all released first); values load later, when asked for.
    bool PackTrailer(CBlock* pBlock, UINT nIndex, UINT nVersion);
    bool ParseTrailer(CBlock* pBlock, UINT& nIndex, UINT& nVersion);
    // Reads the trailer block 0xB108 at the file offset.
    bool ReadTrailer(DWORD dwOffset, UINT& nIndex, UINT& nVersion);

    // Editing members (VekIntDataEdit.cpp)
    // True when start and end time and the site, subject and qualifier
    // identifiers all equal the other interview's.
    bool SameInt(const CVekIntData* pOther) const;
    // Copies the times, the identifier strings and both versions.
    void CopyAttributes(const CVekIntData* pOther);
    void SetSite(const QString& strSite) { m_strSiteID = strSite; }
    void SetSubject(const QString& strSubject) { m_strSubjectID = strSubject; }
    // Rebuilds the qualifier text from the dictionary's qualifier variables,
    // ", " between them; with bFinal one without a value reads "Unknown".
    void SetQualIDs(bool bFinal);
    // The display text of the dictionary's interviewer variable, "Unknown" when
    // it has no value.
    QString GetInterviewer();
    // Appends a new trailer 0xB108 {nIndex; properties; nVersion; value
    // directory} to the record's file and returns its offset, 0 on failure.
    // Values waiting to be written go first: a trailer must not point past them.
    DWORD UpdateTrailer(UINT nIndex, UINT nVersion);
    // Writes the pending value blocks, then the trailer.
    DWORD UpdateValues(UINT nIndex, UINT nVersion);
    // End of editing members

    bool IsModified() const { return m_bModified; }
    void SetModified(bool bModified = true) { m_bModified = bModified; }
    // Takes the read buffers of a record released before this one reads anything
    // (a reader going through a file one interview at a time): its block, its
    // spare value and the room of its span serve this record's reads.
    void AdoptBuffers(CVekIntData& old);
    bool IsMasked() const { return m_bMasked; }
    void SetMasked(bool bMasked) { m_bMasked = bMasked; }
    bool IsDeleted() const { return (m_nStatus & INTSTATUS_DELETED) != 0; }

    // Properties, in stored order.
    DWORD m_dwStartTime = 0;
    DWORD m_dwEndTime = 0;
    UINT m_nLastElem = 0;
    QString m_strSiteID;
    QString m_strSubjectID;
    QString m_strQualIDs;
    tagQVERSION m_StartVersion;
    UINT m_nStatus = 0;
    DWORD m_dwExtra[3] = { 0, 0, 0 };
    tagQVERSION m_Version;

private:
    // The trailer's fields before its directory when they have the form every
    // writer gives them (properties taken); false, nothing changed, otherwise.
    bool ParsePlainTrailer(CBlock* pBlock, UINT& nIndex, UINT& nVersion);
    // The same from the trailer's bytes [p, pEnd), p then past the fields taken.
    bool TakePlainTrailer(const BYTE*& p, const BYTE* pEnd, UINT& nIndex, UINT& nVersion);
    // ReadTrailer from the document's read window, without a block, when the
    // trailer lies whole in it and has the plain form; false, nothing changed, otherwise.
    bool ReadTrailerInPlace(DWORD dwOffset, UINT& nIndex, UINT& nVersion);
    bool WriteValueBlock(UINT nIndex);
    // The value of slot nIndex from its block laid out at p (lead first, nAvail bytes
    // after the lead), when the block has the plain form; null otherwise.
    CVekValue* TakePlainValue(UINT nIndex, const BYTE* p, std::size_t nAvail);
    // The same read into value; false (value partly read) when the block is not plain.
    bool ReadPlainBlock(UINT nIndex, const BYTE* p, std::size_t nAvail, CVekValue& value) const;
    // The bytes of slot nIndex's block when they are in memory already (the span
    // or the document's read window), nAvail bytes after its lead; null otherwise.
    const BYTE* PlainBytesOf(UINT nIndex, std::size_t& nAvail);
    // ReadValue for what the span of a reader's interview does not hold in the plain form.
    bool ReadValueSlowly(UINT nIndex, CVekValue& value);
    // The locator takes offsets only as a whole directory, all objects released.
    bool LoadDirectory(const std::vector<DWORD>& offsets);
    static void PackDirectory(CBlock* pBlock, const std::vector<DWORD>& offsets);
    void FillIDs(bool bFinal);
    // The display text of a variable's value for the identifiers; *pHas says
    // whether the variable contributes.
    QString ValueText(int iVar, bool bFinal, bool* pHas);
    std::vector<UINT> PartsOf(UINT nIndex) const;

    CVekVersDict* m_pDict = nullptr;
    bool m_bModified = false;
    bool m_bMasked = false;
    int m_iLoading = -1; // the slot GetAt is loading, or -1
    CVekValue* m_pSpare = nullptr; // a released value kept for the next load (always-release)
    // The record's file as the data document's view of it (null for any other
    // file), found when the file is set rather than for every value.
    CIntDocFile* m_pView = nullptr;
    std::unique_ptr<CBlock> m_pReadBlock; // the value block read last, kept for the next
    // A reader (always-release) takes the interview's value blocks in one read
    // of the span from the first to the end of the last, and loads each from it.
    void ReadSpan();
    void DropSpan();
    // The directory or the file changed: the next read takes a new span.
    void ForgetSpan();
    // Bytes that a read fills at once: growing the span leaves them unset rather
    // than zeroing every interview's bytes before they are read over.
    template <class T> struct ReadAllocator : std::allocator<T>
    {
        template <class U> struct rebind
        {
            using other = ReadAllocator<U>;
        };
        ReadAllocator() = default;
        template <class U> ReadAllocator(const ReadAllocator<U>&) noexcept { }
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... Args> void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    std::vector<BYTE, ReadAllocator<BYTE>> m_span;
    // The span's bytes: m_span's, or where the span lies whole in the document's
    // read window, the window's own, valid while it is not refilled (m_pSpanView's
    // window generation still m_nSpanGeneration).
    const BYTE* m_pSpan = nullptr;
    std::size_t m_nSpan = 0;
    CIntDocFile* m_pSpanView = nullptr;
    std::uint64_t m_nSpanGeneration = 0;
    // False once the window a span was taken from has moved: it is taken again.
    bool SpanCurrent() const;
    DWORD m_dwSpanStart = 0; // file offset of the span's first byte
    platform::File* m_pSpanFile = nullptr; // the file the span was read from
    bool m_bSpanTried = false;
};
