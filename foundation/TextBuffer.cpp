// TextBuffer: line records in one fixed block, written as a ring.
#include "foundation/TextBuffer.h"

#include "foundation/GlobalHeap.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kHeaderBytes = sizeof(TextBuffer::Line);
static_assert(TextBuffer::kRecordAlignment >= alignof(void*), "headers hold pointers");

char* AlignUp(char* p) {
    const uintptr_t a = TextBuffer::kRecordAlignment;
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}

// An empty record at `where`, linked to `next`.
TextBuffer::Line* MakeLine(char* where, uint32_t flags, TextBuffer::Line* next) {
    TextBuffer::Line* const line = new (where) TextBuffer::Line();
    line->mFlags = flags;
    line->mpNext = next;
    line->GetText()[0] = '\0';
    return line;
}

} // namespace

TextBuffer::~TextBuffer() {
    GlobalHeap::Free(mpStart);
}

bool TextBuffer::Init(uint32_t bytes) {
    GlobalHeap::Free(mpStart);
    mpStart = mpEnd = nullptr;
    mpCurrent = nullptr;
    mSize = 0;
    if (bytes < kHeaderBytes + kNewLineTextBytes)
        return false;
    mpStart = static_cast<char*>(GlobalHeap::Alloc(bytes, kRecordAlignment));
    if (!mpStart)
        return false;
    std::memset(mpStart, 0, bytes);
    mpEnd = mpStart + bytes;
    mSize = bytes;
    mpCurrent = MakeLine(mpStart, 0, nullptr);
    return true;
}

uint32_t TextBuffer::GetMaxLineChars() const {
    return mSize > kHeaderBytes ? mSize - kHeaderBytes - 1 : 0;
}

char* TextBuffer::TextEnd(const Line* line) const {
    return const_cast<char*>(line->GetText()) + line->mLength;
}

char* TextBuffer::After(const Line* line) const {
    return AlignUp(TextEnd(line));
}

void TextBuffer::RestartAtBlockStart(uint32_t flags) {
    Line* const start = Start();
    Line* const next = start->mpNext;
    mpCurrent = MakeLine(mpStart, flags, next);
}

void TextBuffer::NewLine() {
    if (!mpCurrent)
        return;
    Line* const p = mpCurrent;
    char* const q = After(p);
    // A record whose header and first text bytes would not fit before the end starts over at the start.
    if (q + kHeaderBytes + kNewLineTextBytes >= mpEnd) {
        p->mpNext = nullptr;
        RestartAtBlockStart(0);
        return;
    }
    Line* s = p->mpNext;
    if (s && q + kHeaderBytes + kNewLineTextBytes > reinterpret_cast<char*>(s))
        s = s->mpNext; // the line the new one starts over is dropped
    p->mpNext = reinterpret_cast<Line*>(q);
    mpCurrent = MakeLine(q, 0, s);
}

bool TextBuffer::AppendChar(char c) {
    if (!mpCurrent || IsCurrentLineFull())
        return false;
    Line* p = mpCurrent;
    if (p->mpNext) {
        // The line grows into the oldest one ahead of it, which is dropped.
        if (TextEnd(p) >= reinterpret_cast<char*>(p->mpNext))
            p->mpNext = p->mpNext->mpNext;
    } else if (TextEnd(p) >= mpEnd) {
        // The end of the block: the line continues, complete, at the start, and its record here is left
        // behind marked abandoned.
        const uint32_t chars = p->GetTextLength();
        char* const copy = chars ? static_cast<char*>(GlobalHeap::Alloc(chars, 1)) : nullptr;
        if (copy)
            std::memcpy(copy, p->GetText(), chars);
        const uint32_t flags = p->mFlags;
        p->mFlags |= kLineAbandoned;
        RestartAtBlockStart(flags);
        for (uint32_t i = 0; copy && i < chars; ++i)
            AppendChar(copy[i]);
        GlobalHeap::Free(copy);
        return AppendChar(c);
    }
    char* const text = p->GetText();
    text[p->mLength - 1] = c;
    text[p->mLength] = '\0';
    ++p->mLength;
    return true;
}
