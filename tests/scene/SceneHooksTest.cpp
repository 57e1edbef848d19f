// The scene hook lists: calls in the order hooks were added, each hook once, and walks over a snapshot so
// that a hook removing itself or another does not make the walk skip a neighbour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/SceneHooks.h"

namespace {

std::vector<std::string> gCalls;
SceneHookList<int> gList;

void First(int value) {
    gCalls.push_back("first " + std::to_string(value));
    gList.Remove(&First);
}
void Second(int value) {
    gCalls.push_back("second " + std::to_string(value));
}
void Third(int value) {
    gCalls.push_back("third " + std::to_string(value));
    gList.Add(&First);
}

TEST(SceneHookList, WalksASnapshot) {
    gCalls.clear();
    gList.Clear();
    gList.Add(&First);
    gList.Add(&Second);
    gList.Add(&Second);
    gList.Add(nullptr);
    gList.Add(&Third);
    EXPECT_EQ(gList.GetCount(), 3);
    // First removes itself: Second is still called; Third adds First again: it waits for the next call.
    gList.Call(1);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first 1", "second 1", "third 1"}));
    EXPECT_TRUE(gList.Contains(&First));
    gCalls.clear();
    gList.Call(2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"second 2", "third 2", "first 2"}));
    EXPECT_FALSE(gList.Remove(&First));
    EXPECT_TRUE(gList.Remove(&Second));
    EXPECT_EQ(gList.GetCount(), 1);
    gList.Clear();
}

} // namespace
