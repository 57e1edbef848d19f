// The engine console: every reported line keeps its level and its channel.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Levels: 0 errors and warnings, 1 notices, 2 and 3 information.
enum ConsoleLevel : int { eConsoleError = 0, eConsoleNotice = 1, eConsoleInfo = 2, eConsoleDebug = 3 };

struct ConsoleLineRecord {
    int mLevel = 0;
    std::string mChannel; // empty for no channel
    std::string mText;
};

// Kept lines are a bounded history (the oldest go first); tests and the script host read it.
// Set CV_CONSOLE_ECHO=1 in the environment to copy every line to stderr.
class ConsoleBase {
public:
    static ConsoleBase& Get();

    // Thread-safe: the whole line is committed at once.
    void Report(int level, std::string_view channel, std::string_view text);

    uint32_t GetLineCount() const;                   // lines kept now
    ConsoleLineRecord GetLine(uint32_t index) const; // 0 = oldest kept line
    ConsoleLineRecord GetLastLine() const;           // empty record when there is none
    uint64_t GetTotalLines() const;                  // lines ever reported
    void Clear();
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

private:
    int mLevel;
    std::string mChannel;
    std::string mText;
};
