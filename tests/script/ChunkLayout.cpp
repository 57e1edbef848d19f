// Walks a precompiled chunk as our runtime writes it, to damage it or rewrite it in the other byte order.
#include "tests/script/ChunkLayout.h"

#include "foundation/ByteOrder.h"

#include <algorithm>

namespace cvtest {
namespace {

// Records where the parts of a precompiled Lua chunk lie and uses those offsets to reverse its
// 4-byte values. ReadChunkLayout checks the header, then a Walker reads the main function,
// recursing into nested ones and appending to the caller's ChunkLayout as it goes. A read that
// would pass the end returns false up the whole call chain, leaving the layout filled up to that
// point. SwapChunkByteOrder must get the layout of that same chunk, since it uses the offsets
// unchecked.
enum ConstantType : uint8_t { kNil = 0, kBoolean = 1, kNumber = 3, kString = 4 };

class Walker {
public:
    Walker(const std::string& chunk, ChunkLayout& layout) : mChunk(chunk), mLayout(layout) {}

    bool Function() {
        uint32_t count = 0;
        // The four skipped bytes are separate one-byte fields, so they stay out of words and a
        // swap leaves them alone.
        if (!String() || !Word() || !Word() || !Skip(4) || !Word(&count, &mLayout.codeCounts, &mLayout.sizes))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t instruction = 0;
            if (!Word(&instruction, &mLayout.instructionOffsets))
                return false;
            mLayout.instructions.push_back(instruction);
        }
        if (!Word(&count, &mLayout.sizes))
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Constant())
                return false;
        if (!Word(&count, &mLayout.sizes))
            return false;
        // Each call has its own count, so nested functions don't disturb this loop.
        for (uint32_t i = 0; i < count; ++i)
            if (!Function())
                return false;
        if (!Word(&count, &mLayout.sizes)) // line info
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Word())
                return false;
        if (!Word(&count, &mLayout.sizes)) // local variables
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!String() || !Word() || !Word())
                return false;
        if (!Word(&count, &mLayout.sizes)) // upvalue names
            return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!String())
                return false;
        return true;
    }

    bool AtEnd() const { return mAt == mChunk.size(); }
    void Start(size_t at) { mAt = at; }

private:
    bool Skip(size_t bytes) {
        // mAt never passes the size, so the subtraction can't wrap, however large a damaged length
        // is.
        if (mChunk.size() - mAt < bytes)
            return false;
        mAt += bytes;
        return true;
    }

    bool Word(uint32_t* value = nullptr, std::vector<size_t>* where = nullptr,
              std::vector<size_t>* alsoWhere = nullptr) {
        if (mChunk.size() - mAt < 4)
            return false;
        if (value)
            *value = LoadLE32(reinterpret_cast<const uint8_t*>(mChunk.data()) + mAt);
        if (where)
            where->push_back(mAt);
        if (alsoWhere)
            alsoWhere->push_back(mAt);
        mLayout.words.push_back(mAt);
        mAt += 4;
        return true;
    }

    bool String() {
        uint32_t length = 0;
        // A length of 5 at offset 12 moves mAt to 21; a length of 0 takes just its four bytes.
        return Word(&length, &mLayout.sizes) && Skip(length);
    }

    bool Constant() {
        if (!Skip(1))
            return false;
        // Stored before the type is checked, so an unknown type's offset is kept even though the
        // walk then fails.
        mLayout.constantTypes.push_back(mAt - 1);
        switch (static_cast<uint8_t>(mChunk[mAt - 1])) {
        case kNil:
            return true;
        case kBoolean:
            return Skip(1);
        case kNumber:
            return Word();
        case kString:
            return String();
        default:
            return false;
        }
    }

    const std::string& mChunk;
    ChunkLayout& mLayout;
    size_t mAt = 0;
};

} // namespace

bool ReadChunkLayout(const std::string& chunk, ChunkLayout& layout) {
    layout = ChunkLayout();
    // The size check also gives the walker a start within the chunk, which its bounds checks rely
    // on.
    if (chunk.size() < kChunkHeaderSize || chunk.compare(0, 4, "\x1bLua") != 0)
        return false;
    Walker walker(chunk, layout);
    walker.Start(kChunkHeaderSize);
    // Bytes left over after the main function make the chunk invalid.
    return walker.Function() && walker.AtEnd();
}

std::string SwapChunkByteOrder(const std::string& chunk, const ChunkLayout& layout, char orderByte) {
    std::string out = chunk;
    out[kChunkByteOrderOffset] = orderByte;
    for (const size_t at : layout.words)
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(at),
                     out.begin() + static_cast<std::ptrdiff_t>(at + 4));
    return out;
}

} // namespace cvtest
