// The console keeps each line whole, with its level and channel, even when threads report at once.
#include "foundation/Console.h"

#include "foundation/Callbacks.h"
#include "foundation/TextBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

TEST(Console, LineKeepsLevelAndChannel) {
    ConsoleBase::Get().Clear();
    ConsoleLine(eConsoleError, "FileSystem") << "cannot open "
                                             << "a.lua" << ' ' << 42;
    const ConsoleLineRecord last = ConsoleBase::Get().GetLastLine();
    EXPECT_EQ(last.mLevel, 0);
    EXPECT_EQ(last.mChannel, "FileSystem");
    EXPECT_EQ(last.mText, "cannot open a.lua 42");
}

// A reader that fails asks whether a layer below it already reported an error since it started: only
// error lines after the mark count, notices do not, and neither do errors from before the mark.
TEST(Console, ErrorSinceAMark) {
    ConsoleBase& console = ConsoleBase::Get();
    ConsoleLine(eConsoleError, "Before") << "an older error";
    const uint64_t mark = console.GetTotalLines();
    EXPECT_EQ(console.CountErrorsSince(mark), 0u);
    ConsoleLine(eConsoleNotice, "Cache") << "not found: a.prop";
    EXPECT_EQ(console.CountErrorsSince(mark), 0u);
    ConsoleLine(eConsoleError, "MetaStream") << "layout changed";
    ConsoleLine(eConsoleError, "PropertySet") << "a value type no one knows";
    EXPECT_EQ(console.CountErrorsSince(mark), 2u);
    EXPECT_EQ(console.CountErrorsSince(console.GetTotalLines()), 0u);
}

// File names show '/' between folders whichever separator the engine's name used; the rest of the line
// keeps its backslashes.
TEST(Console, FileNamesShowForwardSlashes) {
    ConsoleBase::Get().Clear();
    ConsoleLine(eConsoleNotice, "FileSystem")
        << "a\\b " << ConsoleFileName("/games/Pack\\default\\global\\") << " " << ConsoleFileName("x/y.lua");
    EXPECT_EQ(ConsoleBase::Get().GetLastLine().mText, "a\\b /games/Pack/default/global/ x/y.lua");
}

// The echo to stderr follows the filter: the lines it takes, in the "[level channel] text" form, and none
// without a filter. (CV_CONSOLE_ECHO set in the environment would decide instead.)
TEST(Console, EchoFollowsTheFilter) {
    const char* const environment = std::getenv("CV_CONSOLE_ECHO");
    if (environment && *environment)
        GTEST_SKIP() << "CV_CONSOLE_ECHO decides the echo in this run";
    ConsoleBase::SetEchoFilter(
        [](int level, std::string_view channel) { return level == 0 || channel == "Shown"; });
    ::testing::internal::CaptureStderr();
    ConsoleLine(eConsoleError, "ScriptOutput") << "kept";
    ConsoleLine(eConsoleDebug, "Engine") << "left out";
    ConsoleLine(eConsoleNotice, "Shown") << "kept too";
    ConsoleLine(eConsoleNotice, "") << "left out";
    ConsoleLine(eConsoleError, "") << "no channel";
    ConsoleBase::SetEchoFilter(nullptr);
    ConsoleLine(eConsoleError, "") << "no filter";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "[0 ScriptOutput] kept\n[1 Shown] kept too\n[0] no channel\n");
}

// Lines streamed on several threads at once must never interleave their pieces.
TEST(Console, ConcurrentLinesStayWhole) {
    ConsoleBase::Get().Clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                ConsoleLine(eConsoleInfo, "") << "t" << t << "-" << i << "-end";
        });
    for (auto& th : threads)
        th.join();
    const uint32_t n = ConsoleBase::Get().GetLineCount();
    ASSERT_EQ(n, 800u);
    for (uint32_t i = 0; i < n; ++i) {
        const std::string text = ConsoleBase::Get().GetLine(i).mText;
        EXPECT_EQ(text.substr(text.size() - 4), "-end") << text;
    }
}

namespace {

struct HeardLine {
    std::string mText;
    int mLevel;
    std::string mChannel;
};
thread_local std::vector<HeardLine>* tpHeard = nullptr;

void Hear(const TextBuffer::Line& line) {
    if (tpHeard)
        tpHeard->push_back({line.GetText(), line.mLevel, line.mpChannel ? line.mpChannel : ""});
}

// A console of its own, current for the test and listened to.
class ConsoleStream : public ::testing::Test {
protected:
    ConsoleStream() {
        ConsoleBase::SetCurrent(&mConsole);
        mConsole.AddListener(NewCallback(&Hear));
        tpHeard = &mHeard;
    }
    ~ConsoleStream() override {
        tpHeard = nullptr;
        ConsoleBase::SetCurrent(nullptr);
    }

    std::vector<std::string> RingTexts() const {
        std::vector<std::string> texts;
        mConsole.VisitRingLines(
            [](const char* text, int, const char*, void* out) {
                static_cast<std::vector<std::string>*>(out)->push_back(text);
            },
            &texts);
        return texts;
    }

    ConsoleBase mConsole;
    std::vector<HeardLine> mHeard;
};

} // namespace

// A streamed line takes the level and channel set when its '\n' arrives, however they changed while
// its characters came.
TEST_F(ConsoleStream, LinesTakeTheAttributesCurrentAtTheirEnd) {
    mConsole.SetLevel(2);
    mConsole.SetChannel("Render");
    mConsole.GetStream() << "A\nB";
    mConsole.SetLevel(3);
    mConsole.GetStream() << "\n";
    ASSERT_EQ(mHeard.size(), 2u);
    EXPECT_EQ(mHeard[0].mText, "A");
    EXPECT_EQ(mHeard[0].mLevel, 2);
    EXPECT_EQ(mHeard[0].mChannel, "Render");
    EXPECT_EQ(mHeard[1].mText, "B");
    EXPECT_EQ(mHeard[1].mLevel, 3);
    EXPECT_EQ(mHeard[1].mChannel, "Render");
    EXPECT_EQ(mConsole.GetLastLine().mText, "B");
    EXPECT_EQ(RingTexts(), (std::vector<std::string>{"A", "B"}));
}

// Whole lines carry their own attributes: a streamed line in progress does not take them, nor do they
// end up inside it.
TEST_F(ConsoleStream, WholeLinesDoNotMixWithAStreamedLine) {
    mConsole.SetChannel("Render");
    mConsole.GetStream() << "half";
    ConsoleLine(eConsoleError, "FileSystem") << "whole";
    mConsole.GetStream() << " line\n";
    ASSERT_EQ(mHeard.size(), 2u);
    EXPECT_EQ(mHeard[0].mText, "whole");
    EXPECT_EQ(mHeard[0].mChannel, "FileSystem");
    EXPECT_EQ(mHeard[1].mText, "half line");
    EXPECT_EQ(mHeard[1].mChannel, "Render");
}

// A stream writes into the current console, whichever console it belongs to.
TEST_F(ConsoleStream, AnotherConsolesStreamWritesHere) {
    ConsoleBase other;
    other.GetStream() << "through the other\n";
    EXPECT_EQ(mConsole.GetLastLine().mText, "through the other");
    EXPECT_EQ(other.GetLineCount(), 0u);
}

// The ring keeps the newest lines; a line longer than a ring line is broken into ring lines, each
// heard, and nothing of it is lost.
TEST_F(ConsoleStream, RingKeepsTheNewestAndBreaksLongLines) {
    for (int i = 0; i < 500; ++i)
        ConsoleLine(eConsoleInfo, "") << "line " << i;
    const std::vector<std::string> ring = RingTexts();
    ASSERT_FALSE(ring.empty());
    EXPECT_EQ(ring.back(), "line 499");
    EXPECT_LT(ring.size(), 500u);

    mHeard.clear();
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText.push_back(char('a' + i % 26));
    mConsole.Report(eConsoleError, "Render", longText);
    ASSERT_GE(mHeard.size(), 3u);
    std::string joined;
    for (const HeardLine& piece : mHeard) {
        EXPECT_LE(piece.mText.size(), ConsoleBase::kTextBufferBytes - sizeof(TextBuffer::Line) - 1);
        EXPECT_EQ(piece.mChannel, "Render");
        joined += piece.mText;
    }
    EXPECT_EQ(joined, longText);
    EXPECT_EQ(mConsole.GetLastLine().mText, longText);
}

// Printf text longer than its first buffer arrives whole; ConsolePrintError reports an error line
// with no channel on the current console.
TEST_F(ConsoleStream, PrintfForms) {
    const std::string longText(3000, 'p');
    mConsole.Printf("%s|%d\n", longText.c_str(), 7);
    ASSERT_EQ(mHeard.size(), 2u);
    EXPECT_EQ(mHeard[0].mText + mHeard[1].mText, longText + "|7");

    mConsole.SetLevel(3);
    mConsole.SetChannel("Render");
    ConsolePrintError("cannot open %s\n", "a.lua");
    const ConsoleLineRecord last = mConsole.GetLastLine();
    EXPECT_EQ(last.mText, "cannot open a.lua");
    EXPECT_EQ(last.mLevel, eConsoleError);
    EXPECT_EQ(last.mChannel, "");
}

// A listener that reports while it hears a line is not called for its own lines (no endless chain);
// the line it reports is kept.
TEST_F(ConsoleStream, ListenerReportingItself) {
    static int calls = 0;
    calls = 0;
    mConsole.AddListener(NewCallback(+[](const TextBuffer::Line&) {
        ++calls;
        ConsoleLine(eConsoleNotice, "") << "from the listener";
    }));
    ConsoleLine(eConsoleNotice, "") << "outside";
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mConsole.GetLastLine().mText, "from the listener");
    FunctionBase* const like = NewCallback(&Hear);
    EXPECT_TRUE(mConsole.RemoveListener(like));
    delete like;
}

// Lines reported by several threads while a listener runs reach it whole, with their own attributes.
TEST_F(ConsoleStream, ThreadsAndListeners) {
    static std::atomic<int> whole{0};
    whole = 0;
    mConsole.AddListener(NewCallback(+[](const TextBuffer::Line& line) {
        const std::string text = line.GetText();
        if (text.size() > 4 && text.compare(text.size() - 4, 4, "-end") == 0 && line.mLevel == 1)
            ++whole;
    }));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                ConsoleLine(eConsoleNotice, "Threads") << "t" << t << "-" << i << "-end";
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(whole.load(), 800);
}
