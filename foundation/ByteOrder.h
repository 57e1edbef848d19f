// Little-endian words in byte buffers: every file format the engine reads or writes is little-endian.
#pragma once
#include <bit>
#include <cstdint>
#include <type_traits>

inline uint16_t LoadLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t LoadLE64(const uint8_t* p) {
    return uint64_t(LoadLE32(p)) | uint64_t(LoadLE32(p + 4)) << 32;
}

// A value of 1, 2, 4 or 8 bytes (integers, float, double) from its little-endian bytes. The compiler
// turns the byte assembly into one load on a little-endian machine.
template <class T> T LoadLEValue(const uint8_t* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    if constexpr (sizeof(T) == 1)
        return std::bit_cast<T>(p[0]);
    else if constexpr (sizeof(T) == 2)
        return std::bit_cast<T>(LoadLE16(p));
    else if constexpr (sizeof(T) == 4)
        return std::bit_cast<T>(LoadLE32(p));
    else {
        static_assert(sizeof(T) == 8);
        return std::bit_cast<T>(LoadLE64(p));
    }
}

inline void StoreLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

inline void StoreLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void StoreLE64(uint8_t* p, uint64_t v) {
    StoreLE32(p, uint32_t(v));
    StoreLE32(p + 4, uint32_t(v >> 32));
}
