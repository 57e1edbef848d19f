// cvpack batch: the commands of a list run in one process and make what each would make alone; a file
// already holding its bytes keeps its time; the first failing line stops the list and is named.
#include "tools/PackTool.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

int BatchOf(const std::string& list, PackToolOutput& output) {
    return RunPackTool({"batch", list}, output);
}

// A time long past, which no file written by the test can have.
fs::file_time_type LongAgo() {
    return fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10);
}

// Sources of several commands, one in a folder whose name holds a blank; the voice line is made from the
// sound an earlier line of the list makes.
struct BatchSources {
    cvtest::TempDir mTemp;
    std::string mLamp = mTemp.WriteFile("src/lamp.prop.txt", "float Lamp Height = 1.5\nbool Lit = true\n");
    std::string mDoor = mTemp.WriteFile("src/with blank/door.prop.txt", "int Door Count = 3\n");
    std::string mBoot = mTemp.WriteFile("src/boot.lua", "print('the harbour at night')\n-- a tail\n");
    std::string mHum = mTemp.WriteFile("src/hum.wav.txt", "rate 8000\ntone 0.2 140 0.3 1.2\n");

    std::string Out(const std::string& folder, const std::string& name) const {
        return mTemp.Path() + "/" + folder + "/" + name;
    }
    // The list making every file into the folder (which must exist), with a comment, a blank line and
    // blanks around a line.
    std::string List(const std::string& folder) const {
        const auto line = [&](const std::string& command, const std::string& source, const char* name) {
            return command + " \"" + source + "\" \"" + Out(folder, name) + "\"";
        };
        return "# the harbour's files\n\n" + line("prop", mLamp, "lamp.prop") + "\n  " +
               line("prop", mDoor, "door.prop") + "  \n" + line("encipher", mBoot, "boot.lenc") + "\n" +
               line("wav", mHum, "hum.wav") + "\n" +
               line("vox --encipher", Out(folder, "hum.wav"), "hum.vox") + "\n";
    }
};

// Each line makes the bytes its command makes alone, in the list's order (the voice from the sound made
// two lines before it).
TEST(ToolBatch, EachLineMakesWhatItsCommandMakesAlone) {
    BatchSources s;
    fs::create_directories(s.Out("alone", ""));
    fs::create_directories(s.Out("batch", ""));
    PackToolOutput alone;
    ASSERT_EQ(RunPackTool({"prop", s.mLamp, s.Out("alone", "lamp.prop")}, alone), 0) << alone.mErr;
    ASSERT_EQ(RunPackTool({"prop", s.mDoor, s.Out("alone", "door.prop")}, alone), 0) << alone.mErr;
    ASSERT_EQ(RunPackTool({"encipher", s.mBoot, s.Out("alone", "boot.lenc")}, alone), 0) << alone.mErr;
    ASSERT_EQ(RunPackTool({"wav", s.mHum, s.Out("alone", "hum.wav")}, alone), 0) << alone.mErr;
    ASSERT_EQ(RunPackTool({"vox", "--encipher", s.Out("alone", "hum.wav"), s.Out("alone", "hum.vox")}, alone),
              0)
        << alone.mErr;

    const std::string list = s.mTemp.WriteFile("batch.txt", s.List("batch"));
    PackToolOutput output;
    ASSERT_EQ(BatchOf(list, output), ePackTool_Done) << output.mErr;
    EXPECT_EQ(output.mErr, "");
    for (const char* name : {"lamp.prop", "door.prop", "boot.lenc", "hum.wav", "hum.vox"}) {
        SCOPED_TRACE(name);
        const std::string made = s.mTemp.ReadFile(std::string("batch/") + name);
        EXPECT_FALSE(made.empty());
        EXPECT_EQ(made, s.mTemp.ReadFile(std::string("alone/") + name));
    }
}

// A second run of the list writes only the file whose source changed: the others keep their times, so a
// build comparing times remakes nothing that follows from them. A command outside a list writes anew.
TEST(ToolBatch, AFileHoldingItsBytesKeepsItsTime) {
    BatchSources s;
    fs::create_directories(s.Out("batch", ""));
    const std::string list = s.mTemp.WriteFile("batch.txt", s.List("batch"));
    PackToolOutput first;
    ASSERT_EQ(BatchOf(list, first), ePackTool_Done) << first.mErr;
    const std::string lampBefore = s.mTemp.ReadFile("batch/lamp.prop");
    const std::string doorBefore = s.mTemp.ReadFile("batch/door.prop");
    const fs::file_time_type old = LongAgo();
    for (const char* name : {"lamp.prop", "door.prop", "boot.lenc", "hum.wav", "hum.vox"})
        fs::last_write_time(s.Out("batch", name), old);

    s.mTemp.WriteFile("src/lamp.prop.txt", "float Lamp Height = 2.25\nbool Lit = true\n");
    PackToolOutput second;
    ASSERT_EQ(BatchOf(list, second), ePackTool_Done) << second.mErr;
    EXPECT_NE(s.mTemp.ReadFile("batch/lamp.prop"), lampBefore);
    EXPECT_NE(fs::last_write_time(s.Out("batch", "lamp.prop")), old);
    for (const char* name : {"door.prop", "boot.lenc", "hum.wav", "hum.vox"})
        EXPECT_EQ(fs::last_write_time(s.Out("batch", name)), old) << name;
    EXPECT_EQ(s.mTemp.ReadFile("batch/door.prop"), doorBefore);

    PackToolOutput alone;
    ASSERT_EQ(RunPackTool({"prop", s.mDoor, s.Out("batch", "door.prop")}, alone), ePackTool_Done);
    EXPECT_NE(fs::last_write_time(s.Out("batch", "door.prop")), old);
    EXPECT_EQ(s.mTemp.ReadFile("batch/door.prop"), doorBefore);
}

// The first line that fails stops the list with its exit code, named by its line number (blank and
// comment lines counted); a wrong command line gives its reason without the usage text; damaged lists
// (a quote left open, bytes that are no command) end the same way.
TEST(ToolBatch, TheFirstFailingLineStopsTheList) {
    cvtest::TempDir temp;
    const std::string source = temp.WriteFile("lamp.prop.txt", "float Lamp Height = 1.5\n");
    const std::string made = temp.Path() + "/made.prop";
    const std::string after = temp.Path() + "/after.prop";
    const std::string missing = temp.Path() + "/none.txt";
    const std::string list = temp.Path() + "/list.txt";
    struct Case {
        std::string mText;
        int mExit;
        std::string mError;
    };
    const Case cases[] = {
        {"prop " + source + " " + made + "\n# a comment\n\nprop " + missing + " " + temp.Path() +
             "/x.prop\nprop " + source + " " + after + "\n",
         1, list + ":4: no such file: " + missing + "\n"},
        {"prop " + source + " " + made + "\nunpack a b\nprop " + source + " " + after + "\n", 2,
         list + ":2: cvpack: unknown command: unpack\n"},
        {"prop " + source + " " + made + "\r\nprop " + source + "\nprop " + source + " " + after + "\n", 2,
         list + ":2: cvpack: wrong number of arguments for prop\n"},
        {"prop " + source + " " + made + "\nprop \"" + source + " " + after + "\n", 1,
         list + ":2: a quote left open\n"},
        {"prop " + source + " " + made + "\nbatch " + list + "\n", 2,
         list + ":2: cvpack: a list cannot run another list\n"},
        {"prop " + source + " " + made + "\n\x01\xff\xfe \x7f\n", 2,
         list + ":2: cvpack: unknown command: \x01\xff\xfe\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mText);
        fs::remove(made);
        fs::remove(after);
        temp.WriteFile("list.txt", c.mText);
        PackToolOutput output;
        EXPECT_EQ(BatchOf(list, output), c.mExit);
        EXPECT_EQ(output.mErr, c.mError);
        EXPECT_TRUE(fs::exists(made));
        EXPECT_FALSE(fs::exists(after));
    }

    PackToolOutput none;
    EXPECT_EQ(BatchOf(temp.Path() + "/no-list.txt", none), ePackTool_Failed);
    EXPECT_EQ(none.mErr, "no such file: " + temp.Path() + "/no-list.txt\n");
    temp.WriteFile("empty.txt", "# nothing to make\n\n");
    PackToolOutput empty;
    EXPECT_EQ(BatchOf(temp.Path() + "/empty.txt", empty), ePackTool_Done);
    EXPECT_EQ(empty.mErr, "");
    PackToolOutput usage;
    EXPECT_EQ(RunPackTool({"batch"}, usage), ePackTool_BadUsage);
    EXPECT_EQ(RunPackTool({"batch", list, list}, usage), ePackTool_BadUsage);
}

} // namespace
