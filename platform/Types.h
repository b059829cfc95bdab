// Fixed-width integer names for stored layouts, and little-endian byte helpers.
#pragma once

#include <cstdint>
#include <cstring>

// The system's records are described with these names. Each has the width the
// files were written with; Windows `long` and `wchar_t` are wider on Linux and
// never appear in a stored field.
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONGLONG = std::uint64_t;

static_assert(sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
static_assert(sizeof(UINT) == 4 && sizeof(LONG) == 4 && sizeof(ULONGLONG) == 8);

namespace platform::le {

inline void Put16(void* buf, std::size_t off, std::uint16_t v)
{
    auto* p = static_cast<unsigned char*>(buf) + off;
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void Put32(void* buf, std::size_t off, std::uint32_t v)
{
    auto* p = static_cast<unsigned char*>(buf) + off;
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void Put64(void* buf, std::size_t off, std::uint64_t v)
{
    auto* p = static_cast<unsigned char*>(buf) + off;
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline std::uint16_t Get16(const void* buf, std::size_t off)
{
    const auto* p = static_cast<const unsigned char*>(buf) + off;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t Get32(const void* buf, std::size_t off)
{
    const auto* p = static_cast<const unsigned char*>(buf) + off;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t Get64(const void* buf, std::size_t off)
{
    return static_cast<std::uint64_t>(Get32(buf, off))
        | (static_cast<std::uint64_t>(Get32(buf, off + 4)) << 32);
}

} // namespace platform::le
