// The console's line ring: lines in order, the newest kept as the ring wraps, a line moved whole when
// it reaches the end of the block, and the longest line a block holds.
#include "foundation/TextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlockBytes = 2048;

void WriteLine(TextBuffer& ring, const std::string& text) {
    for (const char c : text)
        ASSERT_TRUE(ring.AppendChar(c));
    ring.NewLine();
}

std::vector<std::string> Lines(const TextBuffer& ring) {
    std::vector<std::string> lines;
    ring.ForEachLine([&](const TextBuffer::Line& line) {
        // Every surviving record still ends where its length says.
        EXPECT_EQ(line.GetText()[line.GetTextLength()], '\0');
        lines.emplace_back(line.GetText());
    });
    return lines;
}

} // namespace

TEST(TextBuffer, LinesInOrder) {
    TextBuffer ring;
    ASSERT_TRUE(ring.Init(kBlockBytes));
    EXPECT_TRUE(Lines(ring).empty());
    WriteLine(ring, "A");
    WriteLine(ring, "");
    WriteLine(ring, "BC");
    EXPECT_EQ(Lines(ring), (std::vector<std::string>{"A", "", "BC"}));
    EXPECT_EQ(ring.GetCurrentLine()->mLength, 1u);
}

// Writing far more than the block holds keeps only the newest lines, in order and each whole; the
// current line leads to the oldest survivor (or, with no link, the oldest is at the block's start).
TEST(TextBuffer, WrapKeepsTheNewestLines) {
    struct Case {
        int mLineChars;
    };
    const Case cases[] = {{1}, {7}, {30}, {200}};
    for (const Case& c : cases) {
        TextBuffer ring;
        ASSERT_TRUE(ring.Init(kBlockBytes));
        std::vector<std::string> written;
        for (int i = 0; i < 400; ++i) {
            std::string text = std::to_string(i) + ":";
            text.resize(size_t(std::max<int>(c.mLineChars, int(text.size()))), 'x');
            written.push_back(text);
            WriteLine(ring, text);
        }
        const std::vector<std::string> kept = Lines(ring);
        ASSERT_FALSE(kept.empty()) << c.mLineChars;
        ASSERT_LT(kept.size(), written.size());
        const std::vector<std::string> newest(written.end() - long(kept.size()), written.end());
        EXPECT_EQ(kept, newest) << c.mLineChars;
        if (const TextBuffer::Line* const oldest = ring.GetCurrentLine()->mpNext) {
            EXPECT_EQ(std::string(oldest->GetText()), kept.front());
        }
    }
}

// A line that grows into the end of the block continues, complete, at its start (over the oldest
// line); the record it leaves behind is marked abandoned and no reader sees it.
TEST(TextBuffer, LineReachingTheEndMovesWhole) {
    TextBuffer ring;
    ASSERT_TRUE(ring.Init(kBlockBytes));
    WriteLine(ring, std::string(1500, 'a'));
    const std::string long_line(600, 'b');
    const TextBuffer::Line* const before = ring.GetCurrentLine();
    for (const char c : long_line)
        ASSERT_TRUE(ring.AppendChar(c));
    EXPECT_EQ(std::string(ring.GetCurrentLine()->GetText()), long_line);
    EXPECT_NE(ring.GetCurrentLine(), before);
    EXPECT_EQ(before->mFlags & TextBuffer::kLineAbandoned, TextBuffer::kLineAbandoned);
    ring.NewLine();
    EXPECT_EQ(Lines(ring), std::vector<std::string>{long_line});
}

// One line holds the block less one header and its terminator; a full line takes no more characters.
// Ending it leaves no room for the next line's header, so the next line starts over it.
TEST(TextBuffer, LongestLine) {
    TextBuffer ring;
    ASSERT_TRUE(ring.Init(kBlockBytes));
    const uint32_t most = ring.GetMaxLineChars();
    EXPECT_EQ(most, kBlockBytes - uint32_t(sizeof(TextBuffer::Line)) - 1);
    WriteLine(ring, "first");
    for (uint32_t i = 0; i < most; ++i)
        ASSERT_TRUE(ring.AppendChar(char('a' + i % 26))) << i;
    EXPECT_TRUE(ring.IsCurrentLineFull());
    EXPECT_FALSE(ring.AppendChar('z'));
    EXPECT_EQ(ring.GetCurrentLine()->GetTextLength(), most);
    EXPECT_EQ(ring.GetCurrentLine()->GetText()[most], '\0');
    ring.NewLine();
    EXPECT_TRUE(Lines(ring).empty());
    WriteLine(ring, "after");
    EXPECT_EQ(Lines(ring), std::vector<std::string>{"after"});
}

TEST(TextBuffer, BlockTooSmall) {
    TextBuffer ring;
    EXPECT_FALSE(ring.Init(uint32_t(sizeof(TextBuffer::Line))));
    EXPECT_FALSE(ring.IsReady());
    EXPECT_FALSE(ring.AppendChar('a'));
    ring.NewLine();
}
