// The engine console's line history, shared by every thread under one lock.
#include "foundation/Console.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

constexpr size_t kMaxKeptLines = 4096;

struct ConsoleState {
    std::mutex mLock;
    std::deque<ConsoleLineRecord> mLines;
    uint64_t mTotal = 0;
    bool mEcho = false;
};

ConsoleState& State() {
    // Never destroyed: exit-time destructors may still report.
    static ConsoleState* const state = [] {
        auto* s = new ConsoleState;
        const char* echo = std::getenv("CV_CONSOLE_ECHO");
        s->mEcho = echo && *echo && *echo != '0';
        return s;
    }();
    return *state;
}

} // namespace

ConsoleBase& ConsoleBase::Get() {
    static ConsoleBase console;
    return console;
}

void ConsoleBase::Report(int level, std::string_view channel, std::string_view text) {
    ConsoleState& s = State();
    std::lock_guard<std::mutex> guard(s.mLock);
    if (s.mLines.size() == kMaxKeptLines)
        s.mLines.pop_front();
    s.mLines.push_back(ConsoleLineRecord{level, std::string(channel), std::string(text)});
    ++s.mTotal;
    if (s.mEcho)
        std::fprintf(stderr, "[%d%s%.*s] %.*s\n", level, channel.empty() ? "" : " ", int(channel.size()),
                     channel.data(), int(text.size()), text.data());
}

uint32_t ConsoleBase::GetLineCount() const {
    ConsoleState& s = State();
    std::lock_guard<std::mutex> guard(s.mLock);
    return static_cast<uint32_t>(s.mLines.size());
}

ConsoleLineRecord ConsoleBase::GetLine(uint32_t index) const {
    ConsoleState& s = State();
    std::lock_guard<std::mutex> guard(s.mLock);
    return index < s.mLines.size() ? s.mLines[index] : ConsoleLineRecord{};
}

ConsoleLineRecord ConsoleBase::GetLastLine() const {
    ConsoleState& s = State();
    std::lock_guard<std::mutex> guard(s.mLock);
    return s.mLines.empty() ? ConsoleLineRecord{} : s.mLines.back();
}

uint64_t ConsoleBase::GetTotalLines() const {
    ConsoleState& s = State();
    std::lock_guard<std::mutex> guard(s.mLock);
    return s.mTotal;
}

void ConsoleBase::Clear() {
    ConsoleState& s = State();
    std::lock_guard<std::mutex> guard(s.mLock);
    s.mLines.clear();
}

ConsoleLine& ConsoleLine::operator<<(int64_t v) {
    mText.append(std::to_string(v));
    return *this;
}

ConsoleLine& ConsoleLine::operator<<(uint64_t v) {
    mText.append(std::to_string(v));
    return *this;
}

ConsoleLine& ConsoleLine::operator<<(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    mText.append(buf);
    return *this;
}
