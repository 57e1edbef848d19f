// The console keeps each line whole, with its level and channel, even when threads report at once.
#include "foundation/Console.h"

#include <gtest/gtest.h>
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
