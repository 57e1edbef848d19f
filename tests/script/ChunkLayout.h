// Walks a precompiled chunk as our runtime writes it, to damage it or rewrite it in the other byte order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cvtest {

constexpr size_t kChunkHeaderSize = 12;
constexpr size_t kChunkByteOrderOffset = 6;

// Where the parts of a chunk lie; offsets count from the chunk's first byte.
struct ChunkLayout {
    std::vector<size_t> words;              // every 4-byte value: integers, lengths, numbers, instructions
    std::vector<uint32_t> instructions;     // of every function, in file order
    std::vector<size_t> codeCounts;         // the instruction count of each function
    std::vector<size_t> instructionOffsets; // each instruction
    std::vector<size_t> constantTypes;      // the type byte of each constant
    std::vector<size_t> sizes;              // every declared length and count: strings, code, constants,
                                            // functions, line info, local variables, upvalue names
};

// Reads a chunk of this machine's byte order; false when it is cut short or not a chunk.
bool ReadChunkLayout(const std::string& chunk, ChunkLayout& layout);

// The same chunk as a machine of the other byte order writes it: every 4-byte value reversed,
// the header's byte-order byte set to the given value.
std::string SwapChunkByteOrder(const std::string& chunk, const ChunkLayout& layout, char orderByte);

} // namespace cvtest
