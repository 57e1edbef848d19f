// TextBuffer: a fixed block of line records written as a ring; the newest lines survive.
#pragma once
#include <cstdint>

// The block holds line records one after another, each a header followed by its NUL-terminated text.
// Every record's next link leads to the record that follows it in the block, the current line's to the
// oldest surviving line; the last record before the place where writing last wrapped has none. Older
// lines are overwritten as the ring wraps, so a record's text is valid only until the next write.
// Not locked: the console that owns one serialises its writes.
class TextBuffer {
public:
    // One record as listeners see it; its text follows the header.
    struct Line {
        uint32_t mLength = 1;            // characters plus the terminator (an empty line has 1)
        uint32_t mFlags = 0;             // kLineAbandoned
        const char* mpChannel = nullptr; // stamped when the line ended; null for no channel
        int32_t mLevel = 0;              // stamped when the line ended
        Line* mpNext = nullptr;

        const char* GetText() const { return reinterpret_cast<const char*>(this + 1); }
        char* GetText() { return reinterpret_cast<char*>(this + 1); }
        uint32_t GetTextLength() const { return mLength - 1; }
    };
    // A line that grew into the end of the block and continues, complete, at its start.
    static constexpr uint32_t kLineAbandoned = 0x1000;
    // A new line is started only where its header and this many text bytes still fit.
    static constexpr uint32_t kNewLineTextBytes = 4;
    // Records start on this boundary, so their headers are read aligned.
    static constexpr uint32_t kRecordAlignment = alignof(Line);

    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer();

    // A zero-filled block of `bytes` from the global heap holding one empty current line at its start.
    // False (the buffer stays unusable) when the block is too small for a line or cannot be had.
    bool Init(uint32_t bytes);
    bool IsReady() const { return mpStart != nullptr; }

    // The characters one line can hold: the block less one header and the terminator.
    uint32_t GetMaxLineChars() const;
    bool IsCurrentLineFull() const { return mpCurrent && mpCurrent->GetTextLength() >= GetMaxLineChars(); }

    // Appends a character to the current line, dropping the older lines it grows into. A line that
    // reaches the end of the block moves, complete, to the start (its old record marked abandoned).
    // False, nothing written, when the line is full (GetMaxLineChars): the caller ends the line first.
    bool AppendChar(char c);
    // Ends the current line and starts an empty one after it, or at the start of the block when too
    // little room is left; lines the new one overlaps are dropped.
    void NewLine();

    Line* GetCurrentLine() { return mpCurrent; }
    const Line* GetCurrentLine() const { return mpCurrent; }
    uint32_t GetSize() const { return mSize; }

    // Calls f(const Line&) for every finished line that survives, oldest first; abandoned records are
    // passed over and the current line is not visited.
    template <class F> void ForEachLine(F&& f) const {
        if (!mpCurrent)
            return;
        const Line* line = mpCurrent->mpNext ? mpCurrent->mpNext : Start();
        // Each record is visited at most once: the block holds no more records than headers fit in it.
        for (uint32_t guard = mSize / sizeof(Line) + 1; line != mpCurrent && guard; --guard) {
            if (!(line->mFlags & kLineAbandoned))
                f(*line);
            line = line->mpNext ? line->mpNext : Start();
        }
    }

private:
    Line* Start() const { return reinterpret_cast<Line*>(mpStart); }
    // Where the record after `line` would begin: right after its text's terminator, aligned.
    char* After(const Line* line) const;
    char* TextEnd(const Line* line) const;
    // The current line becomes the record at the start of the block, empty; its next link is kept.
    void RestartAtBlockStart(uint32_t flags);

    char* mpStart = nullptr;
    char* mpEnd = nullptr;
    uint32_t mSize = 0;
    Line* mpCurrent = nullptr;
};
