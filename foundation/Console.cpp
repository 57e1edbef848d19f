// The engine console: whole lines under one lock, the stream form, the line ring, listeners, history.
#include "foundation/Console.h"

#include "foundation/CallbackList.h"
#include "foundation/GlobalHeap.h"
#include "foundation/MetaTypeSeam.h"
#include "foundation/TextBuffer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <streambuf>
#include <vector>

namespace {

// CV_CONSOLE_ECHO in the environment: unset (or empty) leaves the choice to the echo filter.
enum class EnvironmentEcho { eUnset, eNone, eAll };

// The environment is read once, on the first call, and the answer is kept for the life of the
// process; a later change to the variable has no effect.
EnvironmentEcho GetEnvironmentEcho() {
    static const EnvironmentEcho echo = [] {
        const char* flag = std::getenv("CV_CONSOLE_ECHO");
        if (!flag || !*flag)
            return EnvironmentEcho::eUnset;
        // Only the first character counts: "0" and "0abc" both switch the echo off, while "1" or
        // "no" copies every line.
        return *flag == '0' ? EnvironmentEcho::eNone : EnvironmentEcho::eAll;
    }();
    return echo;
}

// Atomic because any reporting thread reads it while SetEchoFilter may be swapping it.
std::atomic<ConsoleEchoFilter> gEchoFilter{nullptr};

// The environment's choice wins and the filter is not even asked. Commit calls this under the
// console's mLock, which is not re-entrant, so a filter must not report to or query that same
// console.
bool Echoes(int level, std::string_view channel) {
    switch (GetEnvironmentEcho()) {
    case EnvironmentEcho::eNone:
        return false;
    case EnvironmentEcho::eAll:
        return true;
    case EnvironmentEcho::eUnset:
        break;
    }
    const ConsoleEchoFilter filter = gEchoFilter.load(std::memory_order_acquire);
    return filter && filter(level, channel);
}

// Ring lines keep their channel by pointer, so channel names live as long as the process. There are
// few of them.
const char* InternChannel(std::string_view channel) {
    if (channel.empty())
        return nullptr;
    // The lock and the set are never freed, so the pointers handed out stay valid even for reports
    // made during exit. Set nodes do not move, so adding a name leaves earlier c_str() pointers
    // intact.
    static std::mutex* const lock = new std::mutex;
    static std::set<std::string, std::less<>>* const names = new std::set<std::string, std::less<>>;
    std::lock_guard<std::mutex> guard(*lock);
    // The std::less<> comparator lets the lookup take the string_view directly; a std::string is
    // built only for a name seen for the first time.
    auto found = names->find(channel);
    if (found == names->end())
        found = names->emplace(channel).first;
    return found->c_str();
}

// Set while this thread calls listeners: what a listener reports is kept but not handed to listeners.
thread_local bool tDelivering = false;

// A finished ring line copied out for the listeners: the ring may overwrite it once the lock is gone.
TextBuffer::Line* CopyLine(const TextBuffer::Line& line) {
    const uint32_t bytes = uint32_t(sizeof(TextBuffer::Line)) + line.mLength;
    auto* const copy = static_cast<TextBuffer::Line*>(GlobalHeap::Alloc(bytes, TextBuffer::kRecordAlignment));
    // Without memory the listeners miss this line; the history and the ring still keep it.
    if (!copy)
        return nullptr;
    std::memcpy(static_cast<void*>(copy), &line, bytes);
    // The copied link points into the ring, whose lines may be overwritten, so it must not travel
    // with the copy.
    copy->mpNext = nullptr;
    return copy;
}

using LineCopies = std::vector<TextBuffer::Line*>;

// The stream's buffer: whatever it gathered goes to the console current when it hands it over.
class ConsoleStreamBuf final : public std::streambuf {
public:
    ConsoleStreamBuf() { setp(mArea, mArea + ConsoleBase::kPutAreaBytes); }

protected:
    // Runs after every write because the stream has unitbuf set. The put area is reset once its
    // characters are handed over, otherwise the next write would send them again.
    int sync() override {
        const size_t count = size_t(pptr() - pbase());
        if (count)
            ConsoleBase::Get().WriteChars(pbase(), count);
        setp(mArea, mArea + ConsoleBase::kPutAreaBytes);
        return 0;
    }
    // Called when the put area is full. The gathered characters go first and c follows directly,
    // which keeps the order; an eof argument only flushes. The return value must differ from eof,
    // since eof would mark the stream as failed.
    int_type overflow(int_type c) override {
        if (pptr() > pbase())
            sync();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            const char ch = traits_type::to_char_type(c);
            ConsoleBase::Get().WriteChars(&ch, 1);
        }
        return traits_type::not_eof(c);
    }

private:
    char mArea[ConsoleBase::kPutAreaBytes];
};

// Null means that the process console is current.
std::atomic<ConsoleBase*> gCurrent{nullptr};

ConsoleBase& ProcessConsole() {
    // Never destroyed: exit-time destructors may still report.
    static ConsoleBase* const console = new ConsoleBase;
    return *console;
}

} // namespace

// mLock guards the history, the total, the ring and the pending line; mListenerLock guards the
// callback list. The atomics can be read without either lock. mStreamBuf is declared before
// mStream so that the buffer outlives the stream that points to it.
struct ConsoleBase::Impl {
    mutable std::mutex mLock;
    std::deque<ConsoleLineRecord> mLines;
    // Counts every commit and never goes down, neither when old lines drop out nor on Clear, so a
    // value taken earlier works as a mark.
    uint64_t mTotal = 0;
    TextBuffer mRing;
    std::string mPending; // the stream's line in progress

    // Held while listeners run (re-entrant: a listener may add or remove listeners); never taken while
    // mLock is held.
    std::recursive_mutex mListenerLock;
    CallbackList mListeners;
    // Mirrors the size of mListeners so that EndRingLine, which runs under mLock, can tell whether
    // copies are needed without taking mListenerLock.
    std::atomic<int> mListenerCount{0};

    std::string mName = "Unnamed console";
    std::atomic<int32_t> mVerbosity{0};
    std::atomic<int32_t> mLevel{0};
    std::atomic<const char*> mChannel{nullptr};

    ConsoleStreamBuf mStreamBuf;
    std::ostream mStream{&mStreamBuf};

    // Under mLock: the ring's current line takes the attributes and ends.
    void EndRingLine(int level, const char* channel, LineCopies& copies) {
        // Level and channel are set before the copy is made, so listeners see them, and before
        // NewLine moves the ring on to another line.
        TextBuffer::Line* const line = mRing.GetCurrentLine();
        line->mLevel = level;
        line->mpChannel = channel;
        if (mListenerCount.load(std::memory_order_relaxed) > 0 && !tDelivering)
            if (TextBuffer::Line* const copy = CopyLine(*line))
                copies.push_back(copy);
        mRing.NewLine();
    }

    // Under mLock: one line joins the history and the ring.
    void Commit(int level, std::string_view channel, std::string_view text, LineCopies& copies) {
        // At 4096 kept lines the oldest leaves before the new one joins, so index 0 is the oldest
        // kept line and the size never passes the limit.
        if (mLines.size() == kMaxKeptLines)
            mLines.pop_front();
        mLines.push_back(ConsoleLineRecord{level, std::string(channel), std::string(text)});
        ++mTotal;
        // Prints "[0 FileSystem] text", or "[0] text" without a channel. The lengths are passed
        // explicitly because a string_view need not end in a zero.
        if (Echoes(level, channel))
            std::fprintf(stderr, "[%d%s%.*s] %.*s\n", level, channel.empty() ? "" : " ", int(channel.size()),
                         channel.data(), int(text.size()), text.data());
        // Listener copies are made from ring lines, so without a ring the line reaches only the
        // history and the echo.
        if (!mRing.IsReady())
            return;
        const char* const interned = InternChannel(channel);
        for (const char c : text) {
            // "a\nb" becomes two ring lines, and two listener calls, but stays one history record
            // and adds one to mTotal.
            if (c == '\n') {
                EndRingLine(level, interned, copies);
                continue;
            }
            // Fullness is tested before appending, not after, so a text that exactly fills a ring
            // line does not leave an empty line behind it.
            if (mRing.IsCurrentLineFull())
                EndRingLine(level, interned, copies);
            mRing.AppendChar(c);
        }
        // Ends the last piece; an empty text therefore still gives one empty ring line.
        EndRingLine(level, interned, copies);
    }

    // Outside mLock: the listeners see each copy, which is then freed.
    void Deliver(LineCopies& copies) {
        if (copies.empty())
            return;
        if (!tDelivering) {
            // The flag belongs to this thread: lines a listener reports make no copies in
            // EndRingLine, which stops endless recursion, while other threads' lines are still
            // copied.
            tDelivering = true;
            {
                // Held for the whole batch, so listeners run on one thread at a time, and a
                // RemoveListener on another thread waits until the batch is done.
                std::lock_guard<std::recursive_mutex> guard(mListenerLock);
                for (TextBuffer::Line* const line : copies)
                    mListeners.Call(line, MetaTypeSeam<TextBuffer::Line>::Get());
            }
            tDelivering = false;
        }
        for (TextBuffer::Line* const line : copies)
            GlobalHeap::Free(line);
        copies.clear();
    }
};

ConsoleBase::ConsoleBase() : mpImpl(new Impl) {
    mpImpl->mRing.Init(kTextBufferBytes);
    // Makes the stream flush after each output operation, so text reaches WriteChars at once
    // instead of waiting in the put area.
    mpImpl->mStream.setf(std::ios_base::unitbuf);
}

ConsoleBase::~ConsoleBase() {
    // The exchange resets gCurrent only if it still points to this console; another current
    // console is left alone. It needs a local variable because a failed exchange writes the found
    // value into it. This comes before the delete so that Get stops returning this console first.
    ConsoleBase* self = this;
    gCurrent.compare_exchange_strong(self, nullptr);
    delete mpImpl;
}

ConsoleBase& ConsoleBase::Get() {
    ConsoleBase* const current = gCurrent.load(std::memory_order_acquire);
    return current ? *current : ProcessConsole();
}

void ConsoleBase::SetCurrent(ConsoleBase* console) {
    gCurrent.store(console, std::memory_order_release);
}

void ConsoleBase::SetEchoFilter(ConsoleEchoFilter filter) {
    gEchoFilter.store(filter, std::memory_order_release);
}

void ConsoleBase::Report(int level, std::string_view channel, std::string_view text) {
    LineCopies copies;
    {
        std::lock_guard<std::mutex> guard(mpImpl->mLock);
        mpImpl->Commit(level, channel, text, copies);
    }
    // Called after mLock is released, so a listener may itself report to this console or read its
    // history.
    mpImpl->Deliver(copies);
}

std::ostream& ConsoleBase::GetStream() {
    return mpImpl->mStream;
}

void ConsoleBase::SetLevel(int level) {
    mpImpl->mLevel.store(level, std::memory_order_relaxed);
}

int ConsoleBase::GetLevel() const {
    return mpImpl->mLevel.load(std::memory_order_relaxed);
}

// Only the pointer is stored, so the text must stay valid for as long as it is set.
void ConsoleBase::SetChannel(const char* channel) {
    mpImpl->mChannel.store(channel, std::memory_order_relaxed);
}

const char* ConsoleBase::GetChannel() const {
    return mpImpl->mChannel.load(std::memory_order_relaxed);
}

void ConsoleBase::WriteChars(const char* chars, size_t count) {
    LineCopies copies;
    {
        std::lock_guard<std::mutex> guard(mpImpl->mLock);
        Impl& s = *mpImpl;
        // 0 when the ring is not ready, which turns off breaking by length. Otherwise each full
        // piece is committed by itself and counts as its own history line, unlike a long text
        // given to Report.
        const size_t maxChars = s.mRing.IsReady() ? s.mRing.GetMaxLineChars() : 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = chars[i];
            if (c != '\n')
                s.mPending.push_back(c);
            // A line ends at its '\n', or where a ring line is full: the rest continues as a new line.
            if (c == '\n' || (maxChars && s.mPending.size() >= maxChars)) {
                // Level and channel are read at the moment a line is committed, so a change made
                // halfway through a line applies to all of it.
                const char* const channel = s.mChannel.load(std::memory_order_relaxed);
                s.Commit(s.mLevel.load(std::memory_order_relaxed), channel ? channel : "", s.mPending,
                         copies);
                s.mPending.clear();
            }
        }
    }
    mpImpl->Deliver(copies);
}

void ConsoleBase::VPrintf(const char* format, va_list args) {
    char buffer[kPrintfBufferBytes];
    va_list again;
    // The first vsnprintf uses up args, so the second pass for long text needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0) {
        va_end(again);
        return;
    }
    // The returned length leaves out the ending zero: 1023 characters fit the 1024-byte buffer,
    // while 1024 take the second pass.
    if (size_t(length) < sizeof buffer) {
        WriteChars(buffer, size_t(length));
    } else {
        std::string text(size_t(length) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        WriteChars(text.data(), size_t(length));
    }
    va_end(again);
}

void ConsoleBase::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    VPrintf(format, args);
    va_end(args);
}

// Goes through Report rather than the stream form, so a pending stream line is neither ended nor
// mixed with the error. If formatting fails the text stays empty and an empty error line is still
// reported.
void ConsolePrintError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char buffer[ConsoleBase::kPrintfBufferBytes];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string text;
    if (length >= 0 && size_t(length) < sizeof buffer) {
        text.assign(buffer, size_t(length));
    } else if (length > 0) {
        // One extra character makes room for the zero vsnprintf writes; the resize afterwards
        // drops it again.
        text.resize(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(length));
    }
    va_end(again);
    va_end(args);
    // The format's own line end ends this line.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    ConsoleBase::Get().Report(eConsoleError, "", text);
}

bool ConsoleBase::AddListener(FunctionBase* listener) {
    std::lock_guard<std::recursive_mutex> guard(mpImpl->mListenerLock);
    if (!mpImpl->mListeners.Add(listener))
        return false;
    // Raised only once the list has taken the listener. Lines finished while the count is still
    // zero are not copied, so they are not delivered later.
    mpImpl->mListenerCount.fetch_add(1);
    return true;
}

bool ConsoleBase::RemoveListener(const FunctionBase* like) {
    std::lock_guard<std::recursive_mutex> guard(mpImpl->mListenerLock);
    if (!mpImpl->mListeners.Remove(like))
        return false;
    mpImpl->mListenerCount.fetch_sub(1);
    return true;
}

// visit runs under mLock, so it must not call anything on this console that takes the lock. The
// channel pointer is interned and outlives the call; it is null for a line without a channel.
void ConsoleBase::VisitRingLines(void (*visit)(const char*, int, const char*, void*), void* context) const {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    mpImpl->mRing.ForEachLine(
        [&](const TextBuffer::Line& line) { visit(line.GetText(), line.mLevel, line.mpChannel, context); });
}

const std::string& ConsoleBase::GetName() const {
    return mpImpl->mName;
}

void ConsoleBase::SetName(std::string_view name) {
    mpImpl->mName.assign(name);
}

int32_t ConsoleBase::GetVerbosity() const {
    return mpImpl->mVerbosity.load(std::memory_order_relaxed);
}

void ConsoleBase::SetVerbosity(int32_t verbosity) {
    mpImpl->mVerbosity.store(verbosity, std::memory_order_relaxed);
}

uint32_t ConsoleBase::GetLineCount() const {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    return static_cast<uint32_t>(mpImpl->mLines.size());
}

// Returns a copy because the record may drop out of the history once the lock is gone. The empty
// record for an index out of range has level 0, the same as eConsoleError, so check the index
// against GetLineCount first.
ConsoleLineRecord ConsoleBase::GetLine(uint32_t index) const {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    return index < mpImpl->mLines.size() ? mpImpl->mLines[index] : ConsoleLineRecord{};
}

ConsoleLineRecord ConsoleBase::GetLastLine() const {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    return mpImpl->mLines.empty() ? ConsoleLineRecord{} : mpImpl->mLines.back();
}

uint64_t ConsoleBase::GetTotalLines() const {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    return mpImpl->mTotal;
}

uint32_t ConsoleBase::CountErrorsSince(uint64_t mark) const {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    // The mark must come from this same console, since it is subtracted from this console's total.
    const uint64_t added = mpImpl->mTotal - mark;
    const size_t kept = mpImpl->mLines.size();
    uint32_t errors = 0;
    // With 4096 lines kept and 10 added, the scan starts at index 4086. When at least as many were
    // added as are kept, it starts at 0.
    for (size_t i = added < kept ? kept - size_t(added) : 0; i < kept; ++i)
        errors += mpImpl->mLines[i].mLevel == eConsoleError ? 1 : 0;
    return errors;
}

// Empties the history only: the ring, the pending line and mTotal stay, so marks taken earlier
// still work.
void ConsoleBase::Clear() {
    std::lock_guard<std::mutex> guard(mpImpl->mLock);
    mpImpl->mLines.clear();
}

ConsoleLine& ConsoleLine::operator<<(int64_t v) {
    mText.append(std::to_string(v));
    return *this;
}

ConsoleLine& ConsoleLine::operator<<(uint64_t v) {
    mText.append(std::to_string(v));
    return *this;
}

// Only the part appended here is changed; backslashes already in the line stay.
ConsoleLine& ConsoleLine::operator<<(const ConsoleFileName& name) {
    const size_t start = mText.size();
    mText.append(name.mName);
    for (size_t i = start; i < mText.size(); ++i)
        if (mText[i] == '\\')
            mText[i] = '/';
    return *this;
}

ConsoleLine& ConsoleLine::operator<<(double v) {
    char buf[64];
    // %g keeps six significant digits: 1234567.0 comes out as 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%g", v);
    mText.append(buf);
    return *this;
}
