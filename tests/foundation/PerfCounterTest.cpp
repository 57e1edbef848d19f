// Performance counters: the global list, child records, the counter stack and the tree walk.
#include "foundation/PerfCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool Listed(const PerfCounter* counter) {
    for (const PerfCounter* c = PerfCounter::GetAll().GetHead(); c; c = LinkedList<PerfCounter>::GetNext(c))
        if (c == counter)
            return true;
    return false;
}

// Lines as "<indent spaces><name>" or "<indent spaces>=<value>".
void Collect(const PerfCounter::TreeLine& line, void* user) {
    auto* lines = static_cast<std::vector<std::string>*>(user);
    std::string text(static_cast<size_t>(line.mIndent), ' ');
    if (line.mbValueLine)
        text += "=" + std::to_string(static_cast<int>(line.mValue * 1000.0f + 0.5f));
    else
        text += line.mpName;
    lines->push_back(text);
}

TEST(PerfCounter, ListedWhileAliveWithZeroValues) {
    const int32_t before = PerfCounter::GetAll().GetCount();
    EXPECT_TRUE(Listed(&PerfCounter::GetTop()));
    EXPECT_EQ(PerfCounter::GetTop().GetName(), "top");
    {
        PerfCounter a("a");
        EXPECT_EQ(PerfCounter::GetAll().GetCount(), before + 1);
        EXPECT_EQ(PerfCounter::GetAll().GetTail(), &a);
        EXPECT_TRUE(Listed(&a));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(a.GetValue(i), 0);
        EXPECT_TRUE(a.GetChildren().empty());
    }
    EXPECT_EQ(PerfCounter::GetAll().GetCount(), before);
}

// A child record is made once, with the cycle counter as its start tick and zero value and time.
TEST(PerfCounter, ChildRecordsMadeOnce) {
    PerfCounter parent("parent"), child("child");
    PerfCounter::ChildCallInfo* const info = parent.GetChildInfo(&child);
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->mStartTick, 0u);
    EXPECT_EQ(info->mValue, 0);
    EXPECT_EQ(info->mTime, 0.0f);
    info->mTime = 0.5f;
    EXPECT_EQ(parent.GetChildInfo(&child), info);
    EXPECT_EQ(parent.GetChildInfo(&child)->mTime, 0.5f);
    EXPECT_EQ(parent.GetChildInfo(nullptr), nullptr);
    EXPECT_EQ(parent.GetChildInfo(&parent), nullptr);
    EXPECT_EQ(parent.GetChildren().size(), 1u);
}

// A destroyed counter leaves its parents' children and the stack: no walk meets it afterwards.
TEST(PerfCounter, DestroyedCounterLeavesParentsAndStack) {
    PerfCounter parent("parent");
    const int32_t depth = PerfCounter::GetStackDepth();
    {
        PerfCounter child("child");
        parent.GetChildInfo(&child);
        ASSERT_TRUE(PerfCounter::Push(&child));
        EXPECT_EQ(PerfCounter::GetCurrent(), &child);
    }
    EXPECT_TRUE(parent.GetChildren().empty());
    EXPECT_EQ(PerfCounter::GetStackDepth(), depth);
    std::vector<std::string> lines;
    parent.PrintTree(1.0f, &Collect, &lines);
    EXPECT_TRUE(lines.empty());
}

// The stack grows past its first 8 entries, keeps its order and never gives up the root.
TEST(PerfCounter, StackKeepsOrderAndRoot) {
    const int32_t depth = PerfCounter::GetStackDepth();
    ASSERT_GE(depth, 1);
    PerfCounter* const current = PerfCounter::GetCurrent();
    std::vector<PerfCounter*> counters;
    for (int i = 0; i < 20; ++i)
        counters.push_back(new PerfCounter(("c" + std::to_string(i)).c_str()));
    for (PerfCounter* c : counters)
        ASSERT_TRUE(PerfCounter::Push(c));
    EXPECT_FALSE(PerfCounter::Push(nullptr));
    EXPECT_EQ(PerfCounter::GetStackDepth(), depth + 20);
    for (int i = 19; i >= 0; --i)
        EXPECT_EQ(PerfCounter::Pop(), counters[static_cast<size_t>(i)]);
    EXPECT_EQ(PerfCounter::GetCurrent(), current);
    for (PerfCounter* c : counters)
        delete c;
    while (PerfCounter::GetStackDepth() > 1)
        PerfCounter::Pop();
    EXPECT_EQ(PerfCounter::Pop(), nullptr);
    EXPECT_EQ(PerfCounter::GetCurrent(), &PerfCounter::GetTop());
}

// Depth first in map order (children by address), four more spaces per level; a value line only for
// counters with children and a value above 1e-4; a cycle is named once and not entered again.
TEST(PerfCounter, TreeWalk) {
    // One array gives the counters ascending addresses, so map order is array order.
    PerfCounter counters[4] = {PerfCounter("root"), PerfCounter("a"), PerfCounter("b"), PerfCounter("c")};
    PerfCounter& root = counters[0];
    PerfCounter& a = counters[1];
    PerfCounter& b = counters[2];
    PerfCounter& c = counters[3];
    root.GetChildInfo(&b)->mTime = 0.00005f; // below the threshold: no value line for b
    root.GetChildInfo(&a)->mTime = 0.25f;
    a.GetChildInfo(&c)->mTime = 0.125f;
    b.GetChildInfo(&c);               // time 0: no value line for c below b
    c.GetChildInfo(&a)->mTime = 1.0f; // a cycle: a -> c -> a

    std::vector<std::string> lines;
    root.PrintTree(2.0f, &Collect, &lines);
    const std::vector<std::string> expected = {
        "=2000", "a",         "    =250",          "    c",         "        =125", "        a", "b",
        "    c", "        a", "            =1000", "            c",
    };
    EXPECT_EQ(lines, expected);

    // No sink: nothing is produced and nothing fails.
    root.PrintTree(2.0f);
}

} // namespace
