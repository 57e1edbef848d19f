// Whole reads chained in one request to the kernel: the bytes and counts match the plain calls', every
// failure answers -1 (the caller then reads the plain way), and rings can be switched off.
#include "platform/FileRing.h"
#include "platform/FileSystem.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RingsAllowedAgain {
    ~RingsAllowedAgain() { platform::SetFileRingsAllowed(true); }
};

// The process's submission rings as the kernel lists them: how many are open, and the files their
// registered slots hold (each slot line below "UserFiles:" names its file). mbSlotsListed is false when
// the kernel does not list slots.
struct Rings {
    int mCount = 0;
    bool mbSlotsListed = false;
    std::vector<std::string> mHeld;
};

Rings ProcessRings() {
    Rings rings;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[io_uring]")
            continue;
        ++rings.mCount;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        bool inSlots = false;
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("UserFiles:", 0) == 0) {
                inSlots = rings.mbSlotsListed = true;
            } else if (inSlots && !line.empty() && line[0] == ' ') {
                rings.mHeld.push_back(line);
            } else {
                inSlots = false;
            }
        }
    }
    return rings;
}

} // namespace

// The same table as the plain probing read, with and without the probing byte, at every offset that
// matters, round after round through the same slot.
TEST(PlatformFileRing, ReadsAsThePlainCallsWould) {
    if (!platform::HasFileRing())
        GTEST_SKIP() << "this kernel offers no submission rings for whole reads";
    cvtest::TempDir temp;
    const std::string ten = temp.WriteFile("ten.bin", "0123456789");
    struct Case {
        int64_t count;
        int64_t offset;
        bool probe;
        int64_t result;
        const char* bytes;
    };
    const Case cases[] = {
        {10, 0, true, 10, "0123456789"},
        {6, 4, true, 6, "456789"},
        {4, 0, true, 5, "0123"},
        {8, 4, true, 6, "456789"},
        {0, 10, true, 0, ""},
        {0, 9, true, 1, ""},
        {3, 20, true, 0, ""},
        {4, 0, false, 4, "0123"},
        {8, 4, false, 6, "456789"},
        {3, 7, false, 3, "789"},
        {2, 10, false, 0, ""},
        // Counts a single system read could not move whole, and nonsense counts and offsets.
        {platform::File::kLargestSingleRead, 0, true, -1, ""},
        {-1, 0, true, -1, ""},
        {4, -1, false, -1, ""},
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            char bytes[16] = {};
            const int64_t r = platform::ReadFileInOneCall(ten, bytes, c.count, c.offset, c.probe);
            EXPECT_EQ(r, c.result) << c.count << " at " << c.offset << (c.probe ? " probing" : "");
            EXPECT_EQ(std::string(bytes), c.bytes) << c.count << " at " << c.offset;
        }
    }
}

// A missing file, a name below a file and a folder all answer -1, and the ring goes on serving.
TEST(PlatformFileRing, FailuresAnswerMinusOne) {
    if (!platform::HasFileRing())
        GTEST_SKIP() << "this kernel offers no submission rings for whole reads";
    cvtest::TempDir temp;
    const std::string file = temp.WriteFile("file.bin", "abc");
    char byte[4] = {};
    EXPECT_EQ(platform::ReadFileInOneCall(temp.Path() + "/none.bin", byte, 1, 0, true), -1);
    EXPECT_EQ(platform::ReadFileInOneCall(temp.Path() + "/none/deeper.bin", byte, 1, 0, false), -1);
    EXPECT_EQ(platform::ReadFileInOneCall(temp.Path(), byte, 0, 0, true), -1);
    EXPECT_EQ(platform::ReadFileInOneCall(file + "/below", byte, 1, 0, true), -1);
    EXPECT_EQ(platform::ReadFileInOneCall(file, byte, 3, 0, true), 3);
    EXPECT_EQ(std::string(byte, 3), "abc");
}

// Whatever the chain meets (a file ending where the read does, going on after it, ending before it, a
// read past the end, a missing file, a folder), its file has left the ring's slot when the call returns.
// An open into a taken slot replaces its file, so a left file would not show in the reads themselves; it
// would stay open, unseen, until the thread's next read.
TEST(PlatformFileRing, EveryChainGivesItsFileBack) {
    if (!platform::HasFileRing())
        GTEST_SKIP() << "this kernel offers no submission rings for whole reads";
    if (!ProcessRings().mbSlotsListed)
        GTEST_SKIP() << "this kernel does not list the files a ring holds";
    cvtest::TempDir temp;
    const std::string ten = temp.WriteFile("ten.bin", "0123456789");
    struct Case {
        std::string path;
        int64_t count;
        int64_t offset;
        bool probe;
        int64_t result;
    };
    const Case cases[] = {
        {ten, 10, 0, true, 10},         {ten, 4, 2, false, 4}, {ten, 4, 0, true, 5},
        {ten, 8, 6, false, 4},          {ten, 2, 30, true, 0}, {temp.Path() + "/none.bin", 1, 0, true, -1},
        {temp.Path(), 1, 0, false, -1},
    };
    for (const Case& c : cases) {
        char bytes[16] = {};
        EXPECT_EQ(platform::ReadFileInOneCall(c.path, bytes, c.count, c.offset, c.probe), c.result)
            << c.path << " " << c.count << " at " << c.offset;
        const Rings rings = ProcessRings();
        EXPECT_TRUE(rings.mHeld.empty()) << c.path << " " << c.count << " at " << c.offset << " leaves "
                                         << (rings.mHeld.empty() ? "" : rings.mHeld[0]);
    }
}

// Each thread has a ring of its own, closed again when the thread ends; switched off, no thread uses one,
// and the calls answer -1.
TEST(PlatformFileRing, PerThreadAndSwitchedOff) {
    if (!platform::HasFileRing())
        GTEST_SKIP() << "this kernel offers no submission rings for whole reads";
    cvtest::TempDir temp;
    const std::string file = temp.WriteFile("file.bin", "threads");
    const int ringsBefore = ProcessRings().mCount;
    int64_t results[4] = {};
    char bytes[4][8] = {};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread([&, t] {
            for (int i = 0; i < 50; ++i)
                results[t] = platform::ReadFileInOneCall(file, bytes[t], 7, 0, true);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ProcessRings().mCount, ringsBefore);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(results[t], 7);
        EXPECT_EQ(std::string(bytes[t], 7), "threads");
    }

    RingsAllowedAgain restore;
    platform::SetFileRingsAllowed(false);
    EXPECT_FALSE(platform::HasFileRing());
    char byte[8] = {};
    EXPECT_EQ(platform::ReadFileInOneCall(file, byte, 7, 0, true), -1);
    bool otherThread = true;
    std::thread([&] { otherThread = platform::HasFileRing(); }).join();
    EXPECT_FALSE(otherThread);
    platform::SetFileRingsAllowed(true);
    EXPECT_TRUE(platform::HasFileRing());
    EXPECT_EQ(platform::ReadFileInOneCall(file, byte, 7, 0, true), 7);
}
