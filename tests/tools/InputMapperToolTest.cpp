// cvpack's imap command: a list of mappings becomes the engine's ".imap" file that reads back with its
// name, codes, events, functions and overrides; reading a file into a mapper that has mappings appends
// to them; the demo's mapper maps K; wrong lines fail with their number and write nothing.
#include "tools/PackTool.h"

#include "app/input/InputMapper.h"
#include "foundation/String.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Each test that expects success runs the pack tool on a text list and reads the resulting file
// back into an InputMapper, so writer and reader are checked against each other. The class
// descriptions are registered before such a file is made or read. MappingText flattens one entry
// to a line, which lets a single comparison cover its four values. Failing input is checked by
// result code, message and the absence of an output file.
bool ReadMapperFile(const std::string& file, InputMapper& mapper) {
    return cvtest::ReadDescribed(std::vector<uint8_t>(file.begin(), file.end()), mapper);
}

// The mapping as "code event function override".
std::string MappingText(const InputMapper& mapper, int index) {
    const InputMapper::EventMapping& m = mapper.GetEvent(index);
    return std::to_string(m.mInputCode) + " " + std::to_string(m.mEvent) + " " + m.mScriptFunction.c_str() +
           " " + std::to_string(m.mControllerIndexOverride);
}

} // namespace

TEST(InputMapperTool, ListBecomesTheMapperFile) {
    RegisterMetaClassDescriptions();
    cvtest::TempDir temp;
    // The lines mix the accepted forms: a key as its character, hexadecimal and decimal codes,
    // events by word or number, a tab beside spaces, a carriage return before the line end, and an
    // override given, left out or -1.
    const std::string source = temp.WriteFile("keys.txt", "# the keys\n\nname Keys.imap\n"
                                                          "K begin OnK\r\n"
                                                          "0x300\tend Click<AGENT> 2\n"
                                                          "13 1 Enter 0\n"
                                                          "7 begin Seven\n"
                                                          "800 begin Over -1\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"imap", source, temp.Path() + "/keys.imap"}, output), ePackTool_Done)
        << output.mErr;
    // Only mappings count: the eight lines of the list give 5.
    EXPECT_NE(output.mOut.find("keys.imap (5 mappings)"), std::string::npos) << output.mOut;
    InputMapper mapper;
    ASSERT_TRUE(ReadMapperFile(temp.ReadFile("keys.imap"), mapper));
    // The name line wins over the output file's name, which has no capital.
    EXPECT_EQ(mapper.mName, String("Keys.imap"));
    ASSERT_EQ(mapper.GetEventCount(), 5);
    EXPECT_EQ(MappingText(mapper, 0), "75 0 OnK -1");
    EXPECT_EQ(MappingText(mapper, 1), "768 1 Click<AGENT> 2");
    EXPECT_EQ(MappingText(mapper, 2), "13 1 Enter 0");
    // A lone character stands for its key, so 7 becomes 55, the code of '7', while 13 with its two
    // digits is the number 13.
    EXPECT_EQ(MappingText(mapper, 3), "55 0 Seven -1") << "a single digit is its key";
    EXPECT_EQ(MappingText(mapper, 4), "800 0 Over -1");
    // Reading appends the stored mappings to those the mapper has.
    InputMapper twice;
    // One mapping of its own tells appending from replacing: 1 + 5 = 6.
    twice.AddEvent(1, 0, String("Before"));
    ASSERT_TRUE(ReadMapperFile(temp.ReadFile("keys.imap"), twice));
    ASSERT_EQ(twice.GetEventCount(), 6);
    EXPECT_EQ(MappingText(twice, 0), "1 0 Before -1");
    EXPECT_EQ(MappingText(twice, 5), "800 0 Over -1");
}

// Without a name line the mapper is named as its file; no mapping at all is a mapper of none.
TEST(InputMapperTool, NamedAsItsFile) {
    RegisterMetaClassDescriptions();
    cvtest::TempDir temp;
    // The list and the output have different names, which shows that the default name comes from
    // the output.
    const std::string source = temp.WriteFile("empty.txt", "# nothing mapped yet\n");
    PackToolOutput output;
    ASSERT_EQ(RunPackTool({"imap", source, temp.Path() + "/menu.imap"}, output), ePackTool_Done)
        << output.mErr;
    InputMapper mapper;
    ASSERT_TRUE(ReadMapperFile(temp.ReadFile("menu.imap"), mapper));
    EXPECT_EQ(mapper.mName, String("menu.imap"));
    EXPECT_EQ(mapper.GetEventCount(), 0);
}

// The checks go by index, so reordering or editing the demo's list means changing the expectations
// here as well.
TEST(InputMapperTool, DemoMapper) {
    RegisterMetaClassDescriptions();
    cvtest::TempDir temp;
    PackToolOutput output;
    const std::string source = cvtest::TestPath(CV_DEMO_PACK) + "/demo.imap.txt";
    ASSERT_EQ(RunPackTool({"imap", source, temp.Path() + "/demo.imap"}, output), ePackTool_Done)
        << output.mErr;
    InputMapper mapper;
    ASSERT_TRUE(ReadMapperFile(temp.ReadFile("demo.imap"), mapper));
    EXPECT_EQ(mapper.mName, String("demo.imap"));
    ASSERT_EQ(mapper.GetEventCount(), 6);
    EXPECT_EQ(MappingText(mapper, 0), "75 0 DemoKeyPressed -1");
    EXPECT_EQ(MappingText(mapper, 1), "27 0 DemoEscapePressed -1");
    EXPECT_EQ(MappingText(mapper, 2), "768 0 DemoClicked -1");
    EXPECT_EQ(MappingText(mapper, 3), "800 0 DemoRolledOver -1");
    EXPECT_EQ(MappingText(mapper, 4), "116 0 DemoSaveKey -1");
    EXPECT_EQ(MappingText(mapper, 5), "120 0 DemoLoadKey -1");
}

TEST(InputMapperTool, WrongLinesFailWithTheirNumber) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"K begin\n", ":1: expected"},
        {"K begin F 1 2\n", ":1: expected"},
        {"# c\nKK begin F\n", ":2: not an input code: KK"},
        {"0x1FFFFFFFF begin F\n", ":1: not an input code"},
        {"0xZZ begin F\n", ":1: not an input code"},
        {"K press F\n", ":1: not an event"},
        {"K end F -2\n", ":1: not a controller index"},
        {"K end F one\n", ":1: not a controller index"},
        {"name a\nname b\n", ":2: the name is given twice"},
        {"name\n", ":1: expected: name"},
    };
    cvtest::TempDir temp;
    for (const auto& c : cases) {
        const std::string source = temp.WriteFile("bad.txt", c.text);
        PackToolOutput output;
        EXPECT_EQ(RunPackTool({"imap", source, temp.Path() + "/bad.imap"}, output), ePackTool_Failed)
            << c.text;
        EXPECT_NE(output.mErr.find(c.reason), std::string::npos) << c.text << output.mErr;
        // The cases share one directory, so a file left by one case would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(temp.Path() + "/bad.imap")) << c.text;
    }
    PackToolOutput usage;
    // A missing output path is a wrong call and not a wrong list, so it has its own result code.
    EXPECT_EQ(RunPackTool({"imap", temp.Path() + "/bad.txt"}, usage), ePackTool_BadUsage);
}
