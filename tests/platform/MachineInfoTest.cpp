// Machine descriptions: the firmware's value files, the computer and kernel names, name lookups.
#include "platform/HostLookup.h"
#include "platform/MachineInfo.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

// A value file loses only its line end; an unreadable one gives false and leaves the output.
TEST(PlatformMachineInfo, DmiValues) {
    cvtest::TempDir temp;
    temp.WriteFile("board_serial", "  BSN-42 \n");
    temp.WriteFile("product_serial", "PSN");
    std::string value = "untouched";
    EXPECT_TRUE(platform::ReadDmiValue(temp.Path(), "board_serial", value));
    EXPECT_EQ(value, "  BSN-42 ");
    EXPECT_TRUE(platform::ReadDmiValue(temp.Path(), "product_serial", value));
    EXPECT_EQ(value, "PSN");
    value = "untouched";
    EXPECT_FALSE(platform::ReadDmiValue(temp.Path(), "chassis_serial", value));
    EXPECT_EQ(value, "untouched");
}

TEST(PlatformMachineInfo, SystemNames) {
    EXPECT_FALSE(platform::GetComputerName().empty());
    std::string release, machine;
    ASSERT_TRUE(platform::GetKernelInfo(release, machine));
    EXPECT_FALSE(release.empty());
    EXPECT_FALSE(machine.empty());
}

// The hosts file answers for "localhost" without a network; an empty name is never looked up.
TEST(PlatformHostLookup, Resolves) {
    EXPECT_TRUE(platform::ResolvesHostName("localhost"));
    EXPECT_FALSE(platform::ResolvesHostName(""));
}
