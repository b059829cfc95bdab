// tagQVERSION, the 16-byte identity of a questionnaire version, and its stored form.
#pragma once

#include "common/Block.h"
#include "platform/Types.h"

#include <QByteArray>

// Modes of administration (mode word).
inline constexpr WORD QMODE_CAPI = 3;
inline constexpr WORD QMODE_ACASI = 4;
inline constexpr WORD QMODE_CATI = 5;
inline constexpr WORD QMODE_ACATI = 6;
inline constexpr WORD QMODE_HAPI = 7;
inline constexpr WORD QMODE_HAPI2 = 8;
inline constexpr WORD QMODE_WEB = 13;
inline constexpr WORD QMODE_PAPER = 21;

// Platform word: the platform in the low 14 bits; the top bit says a password
// entry follows in the version header.
inline constexpr WORD QPLATFORM_MASK = 0x3FFF;
inline constexpr WORD QPLATFORM_PASSWORD = 0x8000;

// Stored raw (PutBytes/GetBytes, no value lead), little-endian:
// | offset | width | field                                                   |
// | 0      | DWORD | modification time of the specification file (s since 1970, UTC) |
// | 4      | DWORD | size of that file (low 32 bits)                        |
// | 8      | DWORD | language (Windows locale id)                           |
// | 12     | WORD  | mode of administration                                 |
// | 14     | WORD  | platform; 0x8000 = password entry follows              |
// Two versions are the same when all 16 bytes are equal.
struct tagQVERSION
{
    static constexpr DWORD kSize = 16;
    static constexpr DWORD kOffModTime = 0;
    static constexpr DWORD kOffSize = 4;
    static constexpr DWORD kOffLCID = 8;
    static constexpr DWORD kOffMode = 12;
    static constexpr DWORD kOffPlatform = 14;

    DWORD dwModTime = 0;
    DWORD dwSize = 0;
    DWORD dwLCID = 0;
    WORD wMode = 0;
    WORD wPlatform = 0;

    bool HasPassword() const { return (wPlatform & QPLATFORM_PASSWORD) != 0; }
    WORD Platform() const { return wPlatform & QPLATFORM_MASK; }

    void ToBytes(BYTE out[kSize]) const
    {
        platform::le::Put32(out, kOffModTime, dwModTime);
        platform::le::Put32(out, kOffSize, dwSize);
        platform::le::Put32(out, kOffLCID, dwLCID);
        platform::le::Put16(out, kOffMode, wMode);
        platform::le::Put16(out, kOffPlatform, wPlatform);
    }
    static tagQVERSION FromBytes(const BYTE in[kSize])
    {
        tagQVERSION v;
        v.dwModTime = platform::le::Get32(in, kOffModTime);
        v.dwSize = platform::le::Get32(in, kOffSize);
        v.dwLCID = platform::le::Get32(in, kOffLCID);
        v.wMode = platform::le::Get16(in, kOffMode);
        v.wPlatform = platform::le::Get16(in, kOffPlatform);
        return v;
    }
    QByteArray ToByteArray() const
    {
        BYTE b[kSize];
        ToBytes(b);
        return QByteArray(reinterpret_cast<const char*>(b), kSize);
    }

    // The 16 raw bytes at the block position. Get fails (nothing moved, target
    // unchanged) when fewer than 16 bytes remain.
    void Put(CBlock& block) const
    {
        BYTE b[kSize];
        ToBytes(b);
        block.PutBytes(b, kSize);
    }
    bool Get(CBlock& block)
    {
        BYTE b[kSize];
        if (block.GetBytes(b, kSize) != kSize)
            return false;
        *this = FromBytes(b);
        return true;
    }
    bool Move(CBlock& block)
    {
        if (!block.IsStoring())
            return Get(block);
        Put(block);
        return true;
    }

    friend bool operator==(const tagQVERSION& a, const tagQVERSION& b)
    {
        return a.dwModTime == b.dwModTime && a.dwSize == b.dwSize && a.dwLCID == b.dwLCID
            && a.wMode == b.wMode && a.wPlatform == b.wPlatform;
    }
    friend bool operator!=(const tagQVERSION& a, const tagQVERSION& b) { return !(a == b); }
};
