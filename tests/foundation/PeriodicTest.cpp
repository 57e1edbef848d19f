// Periodic: newest-first update order, and updaters destroying themselves or others during a walk.
#include "foundation/Periodic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

std::string gUpdateOrder;

struct Updater : Periodic {
    explicit Updater(char name) : mName(name) {}
    void Update() override {
        gUpdateOrder += mName;
        if (mOnUpdate)
            mOnUpdate();
    }
    char mName;
    std::function<void()> mOnUpdate;
};

class PeriodicTest : public ::testing::Test {
protected:
    void SetUp() override {
        gUpdateOrder.clear();
        mBaseCount = Periodic::GetList().GetCount();
    }
    int mBaseCount = 0;
};

TEST_F(PeriodicTest, NewestUpdatesFirstAndDestructionLeavesTheRest) {
    Updater a('A');
    auto b = std::make_unique<Updater>('B');
    Periodic::UpdateAll();
    EXPECT_EQ(gUpdateOrder, "BA");
    b.reset();
    EXPECT_EQ(Periodic::GetList().GetCount(), mBaseCount + 1);
    gUpdateOrder.clear();
    Periodic::UpdateAll();
    EXPECT_EQ(gUpdateOrder, "A");
}

// Each row destroys some updaters from inside C's update (C runs second: D C B A).
// Under ASan a walk that touched a destroyed updater fails here.
TEST_F(PeriodicTest, DestroyingUpdatersDuringTheWalk) {
    struct Case {
        const char* what;
        const char* destroyedByC;
        const char* expected;
    };
    const Case cases[] = {
        {"itself", "C", "DCBA"},         {"the next one", "B", "DCA"},         {"the next two", "BA", "DC"},
        {"an earlier one", "D", "DCBA"}, {"itself and the next", "CB", "DCA"}, {"everyone", "ABCD", "DC"},
    };
    for (const Case& c : cases) {
        gUpdateOrder.clear();
        std::unique_ptr<Updater> u[4];
        for (int i = 0; i < 4; ++i)
            u[i] = std::make_unique<Updater>(static_cast<char>('A' + i));
        const std::string victims = c.destroyedByC;
        u[2]->mOnUpdate = [&u, victims] {
            // This closure dies with its updater: work only on copies from here on.
            const std::string local = victims;
            std::unique_ptr<Updater>* const units = u;
            for (char v : local)
                units[v - 'A'].reset();
        };
        Periodic::UpdateAll();
        EXPECT_EQ(gUpdateOrder, c.expected) << c.what;
        EXPECT_EQ(Periodic::GetList().GetCount(), mBaseCount + 4 - static_cast<int>(victims.size()))
            << c.what;
    }
}

TEST_F(PeriodicTest, UpdaterCreatedDuringTheWalkWaitsForTheNextFrame) {
    Updater a('A');
    std::unique_ptr<Updater> late;
    a.mOnUpdate = [&late] {
        if (!late)
            late = std::make_unique<Updater>('N');
    };
    Periodic::UpdateAll();
    EXPECT_EQ(gUpdateOrder, "A");
    gUpdateOrder.clear();
    Periodic::UpdateAll();
    EXPECT_EQ(gUpdateOrder, "NA");
}

} // namespace
