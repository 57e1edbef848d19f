// DrawPrimitiveRanges: a draw item's primitive ranges. The first few live inside the item itself, so
// that filling an item and copying one (the draw lists copy a base item into every pass's item each
// frame) asks nothing of the heap; past that many, every range moves to a heap array of its own.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"

struct DrawPrimitiveRange {
    int32_t mPrimitiveType = 0; // the graphics layer's primitive type
    uint32_t mStart = 0;        // first index (indexed) or first vertex
    uint32_t mCount = 0;        // primitives
};

class DrawPrimitiveRanges {
public:
    // A triangle set's list and a few strips; text and debug shapes draw one or two ranges.
    static constexpr int32_t kInlineRanges = 4;

    DrawPrimitiveRanges() = default;
    DrawPrimitiveRanges(const DrawPrimitiveRanges& other) { *this = other; }
    DrawPrimitiveRanges& operator=(const DrawPrimitiveRanges& other) {
        if (this == &other)
            return *this;
        mSize = other.mSize;
        if (other.mSize <= kInlineRanges) {
            mSpilled.Clear();
            for (int32_t i = 0; i < other.mSize; ++i)
                mInline[i] = other.mInline[i];
        } else {
            mSpilled = other.mSpilled;
        }
        return *this;
    }

    void PushBack(const DrawPrimitiveRange& range) {
        if (mSize < kInlineRanges) {
            mInline[mSize++] = range;
            return;
        }
        if (mSize == kInlineRanges)
            for (int32_t i = 0; i < kInlineRanges; ++i)
                mSpilled.PushBack(mInline[i]);
        mSpilled.PushBack(range);
        ++mSize;
    }
    int32_t GetSize() const { return mSize; }
    bool IsEmpty() const { return mSize == 0; }
    const DrawPrimitiveRange& operator[](int32_t i) const { return begin()[i]; }
    const DrawPrimitiveRange* begin() const { return mSize <= kInlineRanges ? mInline : mSpilled.GetData(); }
    const DrawPrimitiveRange* end() const { return begin() + mSize; }

private:
    DrawPrimitiveRange mInline[kInlineRanges];
    DCArray<DrawPrimitiveRange> mSpilled; // every range, once there are more than kInlineRanges
    int32_t mSize = 0;
};
