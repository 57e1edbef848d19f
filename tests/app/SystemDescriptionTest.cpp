// The texts that describe the machine: the operating system from os-release and the kernel, the
// processor from cpuinfo, the video adapter from the graphics layer.
#include "tests/app/AppTestSupport.h"

#include "app/platform/SystemDescription.h"
#include "app/seams/Seams.h"
#include "foundation/String.h"

#include <gtest/gtest.h>
#include <string>

namespace cvtest {
namespace {

using SystemDescriptionTest = EngineTest;

TEST(SystemDescription, OperatingSystem) {
    struct Case {
        const char* mOsRelease;
        const char* mRelease;
        const char* mMachine;
        const char* mText;
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0-18-amd64",
         "x86_64", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64), 64-bit"},
        {"PRETTY_NAME='Arch Linux'\n", "6.7.4-arch1-1", "i686", "Arch Linux (kernel 6.7.4-arch1-1), 32-bit"},
        {"PRETTY_NAME=Plain\n", "6.1", "aarch64", "Plain (kernel 6.1)"},
        {"NAME=Fedora\nVERSION=\"39 (Workstation Edition)\"\n", "6.5", "x86_64",
         "Fedora 39 (Workstation Edition) (kernel 6.5), 64-bit"},
        {"PRETTY_NAME=\"\"\nNAME=Alpine\n", "6.6", "i386", "Alpine (kernel 6.6), 32-bit"},
        {"PRETTY_NAME=\"Quote \\\"d\\\" \\\\ name\"", "", "", "Quote \"d\" \\ name"},
        {"", "6.1", "x86_64", "Linux (kernel 6.1), 64-bit"},
        {"garbage\n=\nPRETTY_NAME\nPRETTY_NAME=\"unterminated\n", "", "i786", "\"unterminated"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildOsDescription(c.mOsRelease, c.mRelease, c.mMachine), c.mText) << c.mOsRelease;
    // The text is cut at 255 characters.
    const std::string longName = "PRETTY_NAME=" + std::string(300, 'n');
    EXPECT_EQ(BuildOsDescription(longName, "6.1", "x86_64").StdString(), std::string(255, 'n'));
    EXPECT_FALSE(GetOsDescriptionText().empty());
}

// The value of the first "model name" line as the kernel wrote it after ": ", its own leading blanks
// kept; at most 512 characters.
TEST(SystemDescription, Processor) {
    struct Case {
        const char* mCpuInfo;
        bool mFound;
        const char* mName;
    };
    const Case cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
         "processor\t: 1\nmodel name\t: other\n",
         true, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        {"model name\t:   Leading blanks  \n", true, "  Leading blanks  "},
        {"model name:x", true, "x"},
        {"model name\t: \n", true, ""},
        {"processor\t: 0\nBogoMIPS\t: 50.00\nFeatures\t: fp asimd\n", false, ""},
        {"model name without colon\n", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        String name("untouched");
        EXPECT_EQ(ParseProcessorName(c.mCpuInfo, name), c.mFound) << c.mCpuInfo;
        EXPECT_EQ(name, c.mFound ? c.mName : "untouched") << c.mCpuInfo;
    }
    String name;
    ASSERT_TRUE(ParseProcessorName("model name\t: " + std::string(600, 'p'), name));
    EXPECT_EQ(name.size(), 512u);
}

// Memory sizes in whole MB (truncated), with the adapter text's own misspelling; the text keeps at
// most size - 1 characters.
TEST(SystemDescription, VideoAdapterFormat) {
    struct Case {
        const char* mAdapter;
        uint32_t mVideoMemory;
        uint32_t mDedicated;
        size_t mSize;
        const char* mText;
    };
    const Case cases[] = {
        {"Radeon", 268435456, 0, 1023, "Radeon 256MB (0MB dedidcated)"},
        {"GeForce", 1073741824, 536870912, 1023, "GeForce 1024MB (512MB dedidcated)"},
        {"Chip", 1048575, 2097151, 1023, "Chip 0MB (1MB dedidcated)"},
        {"Chip", 0xFFFFFFFFu, 0, 1023, "Chip 4095MB (0MB dedidcated)"},
        {"Adapter", 268435456, 0, 11, "Adapter 25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatVideoAdapterText(c.mAdapter, c.mVideoMemory, c.mDedicated, c.mSize), c.mText)
            << c.mText;
}

// Without a graphics layer that knows an adapter the text stays as it was; with one it is formatted.
TEST_F(SystemDescriptionTest, VideoAdapterFromTheGraphicsLayer) {
    String text("untouched");
    EXPECT_FALSE(GetVideoAdapterText(text, kVideoAdapterTextSize));
    EXPECT_EQ(text, "untouched");
    gRenderSeams.GetVideoAdapterInfo = [](String& name, uint32_t& videoMemory, uint32_t& dedicated) {
        name = "Software Rasterizer";
        videoMemory = 268435456;
        dedicated = 134217728;
        return true;
    };
    EXPECT_TRUE(GetVideoAdapterText(text, kVideoAdapterTextSize));
    EXPECT_EQ(text, "Software Rasterizer 256MB (128MB dedidcated)");
}

} // namespace
} // namespace cvtest
