// The engine console: every reported line keeps its level and its channel.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class FunctionBase;
class TextBuffer;

// Levels: 0 errors and warnings, 1 notices, 2 and 3 information.
enum ConsoleLevel : int { eConsoleError = 0, eConsoleNotice = 1, eConsoleInfo = 2, eConsoleDebug = 3 };

// Whether a finished line (its level and channel) is copied to stderr.
using ConsoleEchoFilter = bool (*)(int level, std::string_view channel);

struct ConsoleLineRecord {
    int mLevel = 0;
    std::string mChannel; // empty for no channel
    std::string mText;
};

// A console takes lines in two forms. A whole line with its level and channel (Report, ConsoleLine) is
// committed at once under the console's lock, so lines reported by several threads never mix. The
// stream form (GetStream, Printf) gathers characters into a line that ends at '\n' and takes the level
// and channel set on the console (SetLevel, SetChannel) when its '\n' arrives; it belongs to the main
// thread, like the fields it reads.
//
// Every finished line goes to three places: the line ring (a TextBuffer of kTextBufferBytes, which
// keeps the newest lines), the listeners (each called with the line as a TextBuffer::Line, outside the
// lock), and a bounded history that tests and tools read. A line longer than a ring line can hold is
// broken into ring lines of at most that many characters. A listener that reports from inside its call
// is not called again for its own lines.
//
// One console is current: the process console unless another is made current (the engine object's).
//
// The echo to stderr is the same for every console. CV_CONSOLE_ECHO in the environment decides when it is
// set: "0" copies nothing, anything else every line. Otherwise the echo filter decides; without one
// (library users, tests) nothing is copied.
class ConsoleBase {
public:
    static constexpr uint32_t kTextBufferBytes = 2048;
    // The stream's put area; the stream is unit-buffered, so it is handed over after every write.
    static constexpr uint32_t kPutAreaBytes = 3712;
    // Printf formats into this much first; longer text is formatted again into a block of its size.
    static constexpr uint32_t kPrintfBufferBytes = 1024;
    static constexpr uint32_t kMaxKeptLines = 4096;

    // "Unnamed console", verbosity 0, level 0, no channel; not current.
    ConsoleBase();
    // A current console hands the role back to the process console.
    ~ConsoleBase();
    ConsoleBase(const ConsoleBase&) = delete;
    ConsoleBase& operator=(const ConsoleBase&) = delete;

    // The current console. A console made current must outlive the reports made while it is.
    static ConsoleBase& Get();
    // Null gives the role back to the process console.
    static void SetCurrent(ConsoleBase* console);
    // Null: no echo (unless CV_CONSOLE_ECHO asks for it).
    static void SetEchoFilter(ConsoleEchoFilter filter);

    // Thread-safe: the whole line is committed at once ('\n' inside the text ends ring lines there).
    void Report(int level, std::string_view channel, std::string_view text);

    // ---- the stream form (main thread) ----
    std::ostream& GetStream();
    void SetLevel(int level);
    int GetLevel() const;
    // A constant text, or null for no channel.
    void SetChannel(const char* channel);
    const char* GetChannel() const;
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void VPrintf(const char* format, va_list args);
    // Characters as the stream hands them over: '\n' ends the pending line.
    void WriteChars(const char* chars, size_t count);

    // ---- listeners: callbacks taking a const TextBuffer::Line& ----
    // The console owns the listener from now on; false (nothing added) for null.
    bool AddListener(FunctionBase* listener);
    // Deletes the first listener equal to `like`, which stays the caller's.
    bool RemoveListener(const FunctionBase* like);

    // ---- the ring ----
    // Calls visit for every finished line the ring still holds, oldest first, under the lock.
    void VisitRingLines(void (*visit)(const char* text, int level, const char* channel, void* context),
                        void* context) const;

    const std::string& GetName() const;
    void SetName(std::string_view name);
    // Set by the script function "ConsoleSetVerbosity"; nothing reads it.
    int32_t GetVerbosity() const;
    void SetVerbosity(int32_t verbosity);

    // ---- the history ----
    uint32_t GetLineCount() const;                   // lines kept now
    ConsoleLineRecord GetLine(uint32_t index) const; // 0 = oldest kept line
    ConsoleLineRecord GetLastLine() const;           // empty record when there is none
    uint64_t GetTotalLines() const;                  // lines ever reported
    // The error lines (level 0) reported since the console had `mark` lines in all (GetTotalLines), as
    // far as the history still keeps them: a reader that fails reports once, unless a layer below it
    // already said why.
    uint32_t CountErrorsSince(uint64_t mark) const;
    void Clear();

private:
    struct Impl;
    Impl* mpImpl;
};

// Formats a line and reports it as an error with no channel on the current console.
void ConsolePrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A file name as console lines show it: '/' between folders, whichever separator the name used
// (the engine's own names may use a backslash):
//   ConsoleLine(eConsoleNotice, "FileSystem") << "Mounted " << ConsoleFileName(path);
struct ConsoleFileName {
    explicit ConsoleFileName(std::string_view name) : mName(name) {}
    std::string_view mName;
};

// Builds one console line by streaming and commits it when it goes out of scope:
//   ConsoleLine(eConsoleError, "FileSystem") << "cannot open " << name;
class ConsoleLine {
public:
    ConsoleLine(int level, std::string_view channel) : mLevel(level), mChannel(channel) {}
    ~ConsoleLine() { ConsoleBase::Get().Report(mLevel, mChannel, mText); }
    ConsoleLine(const ConsoleLine&) = delete;
    ConsoleLine& operator=(const ConsoleLine&) = delete;

    ConsoleLine& operator<<(std::string_view text) {
        mText.append(text);
        return *this;
    }
    ConsoleLine& operator<<(const char* text) {
        mText.append(text ? text : "(null)");
        return *this;
    }
    ConsoleLine& operator<<(char c) {
        mText.push_back(c);
        return *this;
    }
    ConsoleLine& operator<<(int64_t v);
    ConsoleLine& operator<<(uint64_t v);
    ConsoleLine& operator<<(int v) { return *this << static_cast<int64_t>(v); }
    ConsoleLine& operator<<(unsigned v) { return *this << static_cast<uint64_t>(v); }
    ConsoleLine& operator<<(long long v) { return *this << static_cast<int64_t>(v); }
    ConsoleLine& operator<<(unsigned long long v) { return *this << static_cast<uint64_t>(v); }
    ConsoleLine& operator<<(double v);
    ConsoleLine& operator<<(const ConsoleFileName& name);

private:
    int mLevel;
    std::string mChannel;
    std::string mText;
};
