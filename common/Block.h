// CBlock, the tagged byte buffer every file is made of, and CBlockSecure, its enciphered form.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class CEncryptProcess;
namespace platform {
class File;
}

// Block lead: WORD magic, WORD type, DWORD data length.
inline constexpr WORD BLOCK_LEAD_MAGIC = 0xBDBD;
inline constexpr DWORD BLOCK_LEAD_SIZE = 8;

// Block types.
inline constexpr WORD BT_FIRST = 0xB101; // valid for scanning; no writer uses it
inline constexpr WORD BT_FILE_HEADER = 0xB102;
inline constexpr WORD BT_FILE_TRAILER = 0xB103;
inline constexpr WORD BT_ROW_DIRECTORY = 0xB104;
inline constexpr WORD BT_AUX_DIRECTORY = 0xB105;
inline constexpr WORD BT_DATA_HEADER = 0xB106;
inline constexpr WORD BT_DATA_VALUES = 0xB107;
inline constexpr WORD BT_INTERVIEW_TRAILER = 0xB108;
inline constexpr WORD BT_AUX_BLOCK = 0xB109;
inline constexpr WORD BT_TRANSACTION = 0xB10A;
inline constexpr WORD BT_VERSION_START = 0xB10B;
inline constexpr WORD BT_VERSION = 0xB10C;
inline constexpr WORD BT_AUDIT_INDEX = 0xB10D;
inline constexpr WORD BT_AUDIT_RECORD = 0xB10E;
inline constexpr WORD BT_VERSION_EXTRA = 0xB10F;
inline constexpr WORD BT_EXCLUSION_LIST = 0xB110;
inline constexpr WORD BT_SECURE_DATA = 0xB111;
inline constexpr WORD BT_LAST = 0xB111;

// Value lead: WORD tag, WORD length of the bytes that follow.
inline constexpr DWORD VALUE_LEAD_SIZE = 4;
inline constexpr WORD VT_FIRST = 0xB201; // valid for skipping; nothing writes it
inline constexpr WORD VT_BYTE = 0xB202;
inline constexpr WORD VT_CHAR = 0xB203;
inline constexpr WORD VT_UINT = 0xB204;
inline constexpr WORD VT_INT = 0xB205;
inline constexpr WORD VT_DWORD = 0xB206;
inline constexpr WORD VT_LONG = 0xB207;
inline constexpr WORD VT_STRING = 0xB208;
inline constexpr WORD VT_WORD = 0xB209;
inline constexpr WORD VT_SECURE_STRING = 0xB20A;
inline constexpr WORD VT_KEY_BLOB = 0xB20B;
inline constexpr WORD VT_KEY_END = 0xB20C;
inline constexpr WORD VT_CHAR_UTF8 = 0xB20D;
inline constexpr WORD VT_STRING_UTF8 = 0xB20E;
inline constexpr WORD VT_SECURE_STRING_UTF8 = 0xB20F;
inline constexpr WORD VT_LAST = 0xB20F;

inline constexpr DWORD MAX_STRING_BYTES = 0x7FFF;
// Grow steps the callers use.
inline constexpr DWORD GROW_RECORD = 1024;
inline constexpr DWORD GROW_HEADER = 16;

// The in-memory buffer of one block. Fields are written with Put and read back in
// the same order with Get; Move does either, following the storing flag, so one
// routine serialises a record in both directions.
//
// The Windows overloads Put(UINT)/Put(DWORD) and Put(int)/Put(long) are distinct
// types there but one type here, so the typed fields carry their tag in the name.
class CBlock
{
public:
    explicit CBlock(DWORD dwGrowBytes = GROW_RECORD);
    virtual ~CBlock();
    CBlock(const CBlock&) = delete;
    CBlock& operator=(const CBlock&) = delete;

    bool IsStoring() const { return m_bStoring; }
    void SetStoring(bool bStoring) { m_bStoring = bStoring; }

    // Blocks in a file, at the file's current position.
    virtual bool ReadBlock(platform::File* pFile, WORD wType);
    // The same from memory: pData holds the block's lead and dwAvail bytes are
    // there; the same checks, and an emptied block keeps its buffer. Returns the
    // bytes taken (lead and data), 0 when the block does not load.
    virtual DWORD LoadBlock(const BYTE* pData, DWORD dwAvail, WORD wType);
    virtual bool SkipBlock(platform::File* pFile);
    virtual bool WriteBlock(platform::File* pFile, WORD wType);
    virtual bool ChangedBlock(platform::File* pFile, WORD wType, DWORD dwOffset);
    // Writes the block at the end of the file and returns its offset; 0 when it was
    // not written or the offset does not fit 32 bits (offset 0 is the file header,
    // so no block written here can start there).
    DWORD AppendTo(platform::File* pFile, WORD wType);
    // The same for a whole block already laid out, lead included, in n bytes at p.
    static DWORD AppendBytes(platform::File* pFile, const BYTE* p, std::size_t n);

    // Strings: UTF-8 under VT_STRING_UTF8, enciphered under VT_SECURE_STRING_UTF8
    // while a key is selected. Put returns false (and writes nothing) when the
    // string cannot be stored as asked.
    virtual bool Get(QString& strValue);
    virtual bool Put(const QString& strValue);

    // The block in file form (lead + buffer) for the clipboard; empty without a buffer.
    virtual QByteArray ClipBlock(WORD wType) const;
    // Loads a block in file form from `dwAvail` bytes; returns length + 8, or 0.
    virtual DWORD PasteBlock(const BYTE* pData, DWORD dwAvail, WORD wType);

    // The type of the lead at the file position (BT_FIRST..BT_LAST), else 0; the
    // file position is always restored.
    virtual WORD GetNextBlockType(platform::File* pFile);
    // The recovery scan: moves the file to the next BD BD pair at or after the
    // position. Without one, returns false and leaves the file position as it was.
    virtual bool FindNextBlock(platform::File* pFile);

    // Buffer memory. GrowBuffer throws std::bad_alloc on a zero grow step or when
    // memory runs out.
    virtual BYTE* Alloc(DWORD dwBytes);
    virtual BYTE* Realloc(BYTE* lpMem, DWORD dwBytes);
    virtual void Free(BYTE* lpMem);
    virtual void GrowBuffer(DWORD dwNewLen);

    virtual void Clear();
    virtual DWORD GetPosition() const { return m_dwPosition; }
    virtual void SetPosition(DWORD dwPos) { m_dwPosition = dwPos; }
    // The buffer length; for a block read from a file or pasted, its data length.
    virtual DWORD GetLength() const { return m_dwBufLen; }
    virtual BYTE* GetBuffer() { return m_pBuffer; }
    const BYTE* GetBuffer() const { return m_pBuffer; }
    // The highest position ever written (or the length read).
    DWORD GetDataLength() const { return m_dwDataLen; }
    DWORD GetGrowBytes() const { return m_dwGrowBytes; }

    // Reads a lead and returns its length when the tag is wType (or wType is
    // VT_INT and the tag VT_UINT), else 0xFFFF. Does not restore the position.
    virtual WORD GetValueLead(WORD wType);
    virtual void PutValueLead(WORD wType, WORD wLen);
    virtual DWORD GetBytes(void* lpBuf, DWORD dwCount);
    virtual void PutBytes(const void* lpBuf, DWORD dwCount);

    // Typed fields. A Get that fails leaves the target and the position unchanged.
    void PutByte(BYTE v);
    void PutChar(QChar v);
    void PutWord(WORD v);
    void PutUint(UINT v);
    void PutInt(int v);
    void PutDword(DWORD v);
    void PutLong(LONG v);
    bool GetByte(BYTE& v);
    bool GetChar(QChar& v);
    bool GetWord(WORD& v);
    bool GetUint(UINT& v);
    bool GetInt(int& v);
    bool GetDword(DWORD& v);
    bool GetLong(LONG& v);

    bool MoveByte(BYTE& v) { return m_bStoring ? (PutByte(v), true) : GetByte(v); }
    bool MoveChar(QChar& v) { return m_bStoring ? (PutChar(v), true) : GetChar(v); }
    bool MoveWord(WORD& v) { return m_bStoring ? (PutWord(v), true) : GetWord(v); }
    bool MoveUint(UINT& v) { return m_bStoring ? (PutUint(v), true) : GetUint(v); }
    bool MoveInt(int& v) { return m_bStoring ? (PutInt(v), true) : GetInt(v); }
    bool MoveDword(DWORD& v) { return m_bStoring ? (PutDword(v), true) : GetDword(v); }
    bool MoveLong(LONG& v) { return m_bStoring ? (PutLong(v), true) : GetLong(v); }
    bool MoveString(QString& v) { return m_bStoring ? Put(v) : Get(v); }

    // As Get(QString&), but an enciphered string reads as one "." per stored byte.
    bool GetMaskForString(QString& strValue);
    // Skips one value field of any tag VT_FIRST..VT_LAST lying inside the buffer.
    bool SkipOverValue();

    // Selects the cipher for strings and secure blocks on the calling thread
    // (null: none). Each thread has its own selection.
    static void SetEncryption(CEncryptProcess* pObject);
    static CEncryptProcess* GetEncryption();

protected:
    // Replaces the buffer by exactly dwLen zeroed bytes (data length dwLen, position 0);
    // false (buffer as it was) when memory runs out.
    bool ResetBuffer(DWORD dwLen);
    // Takes ownership of pNew (dwLen bytes) as the buffer: data length dwLen, position 0.
    void InstallBuffer(BYTE* pNew, DWORD dwLen);
    // Writes a string unenciphered (VT_STRING for "", else VT_STRING_UTF8, cut to
    // MAX_STRING_BYTES at a character boundary).
    void PutPlainString(const QString& strValue);
    // Reads a string field; enciphered forms are deciphered, or with bMask read as dots.
    bool ReadString(QString& strValue, bool bMask);
    // Overwrites the whole buffer with zeros, for buffers that held deciphered data.
    void WipeBuffer();
    // The bytes of the field at the position when its tag is wType (VT_INT also
    // takes VT_UINT) and its length wLenA or wLenB; the position moves past it.
    // Null, the position unchanged, otherwise.
    const BYTE* TakeField(WORD wType, WORD wLenA, WORD wLenB, WORD& wLen);
    // Writes a typed field of N (1, 2 or 4) little-endian bytes of v, lead and
    // bytes in one step: a failed growth leaves no half field.
    template <WORD N> void PutFixed(WORD wTag, std::uint32_t v);
    DWORD Remaining() const { return m_dwPosition < m_dwDataLen ? m_dwDataLen - m_dwPosition : 0; }

    bool m_bStoring = false;
    DWORD m_dwGrowBytes;
    DWORD m_dwPosition = 0;
    DWORD m_dwBufLen = 0;
    DWORD m_dwDataLen = 0;
    BYTE* m_pBuffer = nullptr;

    static thread_local CEncryptProcess* m_pCrypto;
};

// A block whose whole content is enciphered on disk (type BT_SECURE_DATA).
class CBlockSecure : public CBlock
{
public:
    explicit CBlockSecure(DWORD dwGrowBytes = GROW_RECORD)
        : CBlock(dwGrowBytes)
    {
    }
    ~CBlockSecure() override;

    bool ReadBlock(platform::File* pFile, WORD wType) override;
    DWORD LoadBlock(const BYTE* pData, DWORD dwAvail, WORD wType) override;
    bool WriteBlock(platform::File* pFile, WORD wType) override;
    bool Get(QString& strValue) override;
    bool Put(const QString& strValue) override;

private:
    // Deciphers the loaded data in place; on failure wipes and empties the block.
    bool Decipher();
};

// Reads an unenciphered string field (VT_STRING in code page 1252, VT_STRING_UTF8)
// at p, up to its first NUL, and moves p past it. False, with p and str as they
// were, for any other field or one reaching past pEnd.
bool ReadPlainStringField(const BYTE*& p, const BYTE* pEnd, QString& str);
// Whether a text is stored as its own bytes: ASCII, within one field's length.
bool IsAsciiField(const QString& str);

// Keeps the thread's key selection for a scope and puts it back however the scope
// ends. The selecting form also selects pSelect (null: no key) for the scope.
class CBlockKeyScope
{
public:
    CBlockKeyScope();
    explicit CBlockKeyScope(CEncryptProcess* pSelect);
    ~CBlockKeyScope();
    CBlockKeyScope(const CBlockKeyScope&) = delete;
    CBlockKeyScope& operator=(const CBlockKeyScope&) = delete;

private:
    CEncryptProcess* m_pSaved;
};
