// Start-up commands: splitting a command string, finding and running its command, and the run entry's
// command path with its error box and exit code.
#include "tests/app/AppTestSupport.h"

#include "app/GameEngine.h"
#include "app/StartupCommands.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "foundation/Console.h"
#include "platform/MessageBox.h"
#include "script/ScriptManager.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace cvtest {
namespace {

std::vector<std::string> Texts(const DCArray<String>& words) {
    std::vector<std::string> texts;
    for (int i = 0; i < words.GetSize(); ++i)
        texts.push_back(words[i].StdString());
    return texts;
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiters = kCommandLineDelimiters) {
    DCArray<String> words;
    SplitCommandLine(text, words, delimiters);
    return Texts(words);
}

// Quoting: a lost quote rule would split a quoted file name at its blank, drop the empty double-quoted
// word, or lose the quote of an unclosed word.
TEST(SplitCommandLine, QuotingAndTrimming) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"LoadScript \"my script.lua\"", {"LoadScript", "my script.lua"}},
        {"a \"\" b", {"a", "", "b"}},
        {"a '' b", {"a", "b"}},
        {"x \"open end", {"x", "\"open end"}},
        {"x 'open end ", {"x", "'open end"}},
        {"  \t Run \r\n", {"Run"}},
        {"\"  padded\t\"", {"padded"}},
        {"\" \"", {""}},
        {"' '", {}},
        {"\"a 'b' (c)\" 'd \"e\"'", {"a 'b' (c)", "d \"e\""}},
        {"\"x\"y", {"x", "y"}},
        {"a\"b c\"d", {"a\"b", "c\"d"}},
        {"\"", {"\""}},
        {"", {}},
        {" \t\n\r ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.words) << c.text;
}

// Other delimiters separate the words, and blanks around a word still go.
TEST(SplitCommandLine, OwnDelimiters) {
    EXPECT_EQ(Split("a, b;;c ,", ",;"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Split("a b", ","), (std::vector<std::string>{"a b"}));
}

// A command that records what it was given and answers as told.
struct ProbeRecord {
    std::vector<std::string> mArguments;
    int mRuns = 0;
    bool mAnswer = true;
    std::vector<std::string> mResults;
};
ProbeRecord gProbe;

class Cmd_Probe final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override {
        ++gProbe.mRuns;
        gProbe.mArguments = Texts(arguments);
        for (const std::string& result : gProbe.mResults)
            mResults.PushBack(String(result));
        return gProbe.mAnswer;
    }
};

class Cmd_OwnThread final : public GameEngineCommand {
public:
    Cmd_OwnThread() { mbRunOnOwnThread = true; }
    bool Execute(const DCArray<String>&) override { return true; }
};

// The engine's builders plus the probes, without an engine; each test ends with an empty list.
class StartupCommandsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gProbe = ProbeRecord();
        platform::GetHeadlessMessageBox().ClearShown();
        RegisterCommandBuilders();
        AddProbes();
    }
    void TearDown() override {
        ClearCommandBuilders();
        EngineTest::TearDown();
    }
    static void AddProbes() {
        GetCommandBuilders().PushTail(new CommandBuilder_Typed<Cmd_Probe>(String("Probe")));
        GetCommandBuilders().PushTail(new CommandBuilder_Typed<Cmd_OwnThread>(String("Threaded")));
    }
};

std::vector<std::string> BuilderNames() {
    std::vector<std::string> names;
    const LinkedList<CommandBuilder>& builders = GetCommandBuilders();
    for (const CommandBuilder* b = builders.GetHead(); b; b = builders.GetNext(b))
        names.push_back(b->GetName().StdString());
    return names;
}

TEST_F(StartupCommandsTest, BuildersInOrder) {
    EXPECT_EQ(BuilderNames(),
              (std::vector<std::string>{"Run", "LoadScript", "SetLanguageDatabase", "Probe", "Threaded"}));
}

// The command word is matched byte for byte; a miss, or a string without a word, runs nothing.
TEST_F(StartupCommandsTest, RunCommandLineAnswers) {
    struct Case {
        const char* text;
        bool answer;
        int runs;
    };
    const Case cases[] = {
        {nullptr, false, 0},  {"", false, 0},           {" \t\r\n", false, 0},
        {"Bogus x", true, 0}, {"probe x", true, 0},     {"Probes x", true, 0},
        {"Probe", true, 1},   {"\"Probe\" x", true, 1}, {"\tProbe\n", true, 1},
    };
    for (const Case& c : cases) {
        gProbe.mRuns = 0;
        DCArray<String> results;
        results.PushBack(String("stale"));
        EXPECT_EQ(RunCommandLine(c.text, results), c.answer) << (c.text ? c.text : "(null)");
        EXPECT_EQ(gProbe.mRuns, c.runs) << (c.text ? c.text : "(null)");
        EXPECT_EQ(results.GetSize(), 0) << (c.text ? c.text : "(null)");
    }
}

// The other words arrive in order, each with "/" turned into "\"; the command's answer and results
// come back.
TEST_F(StartupCommandsTest, ArgumentsAndResults) {
    gProbe.mAnswer = false;
    gProbe.mResults = {"false", "more"};
    DCArray<String> results;
    EXPECT_FALSE(RunCommandLine("Probe scripts/boot.lua 'a b/c' \"\" last", results));
    EXPECT_EQ(gProbe.mArguments, (std::vector<std::string>{"scripts\\boot.lua", "a b\\c", "", "last"}));
    EXPECT_EQ(Texts(results), (std::vector<std::string>{"false", "more"}));
}

// Only the text before the first blank names the command whose thread wish is asked.
TEST_F(StartupCommandsTest, CommandWantsOwnThread) {
    struct Case {
        const char* text;
        bool answer;
    };
    const Case cases[] = {
        {nullptr, false},     {"", false},        {"Run", false},         {"LoadScript x", false},
        {"Bogus", false},     {"Threaded", true}, {"Threaded arg", true}, {"Threaded\targ", false},
        {" Threaded", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommandWantsOwnThread(c.text), c.answer) << (c.text ? c.text : "(null)");
}

// The commands that need argument 0 fail cleanly without one: a report, no boot script, no run.
TEST_F(StartupCommandsTest, MissingArgument) {
    InstallRecordingSeams();
    for (const char* text : {"LoadScript", "SetLanguageDatabase", "LoadScript ''"}) {
        DCArray<String> results;
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        EXPECT_FALSE(RunCommandLine(text, results)) << text;
        EXPECT_GT(ConsoleBase::Get().GetTotalLines(), before) << text;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mChannel, kCommandLineChannel) << text;
    }
    EXPECT_TRUE(Calls().empty());
}

// The database name reaches "LanguageSetDatabase" as one string value: quotes and brackets in it stay
// text and run nothing.
TEST_F(StartupCommandsTest, LanguageDatabaseNameIsAValue) {
    ScriptManager::Initialize();
    ScriptManager::RunString(
        String("function LanguageSetDatabase(name) seen = name; calls = (calls or 0) + 1 end"));
    const char* const hostile = "english\") injected = true; LanguageSetDatabase(\"x\") --(";
    const std::string line = std::string("SetLanguageDatabase '") + hostile + "'";
    DCArray<String> results;
    EXPECT_TRUE(RunCommandLine(line.c_str(), results));
    EXPECT_EQ(Texts(ScriptManager::RunString(String("return seen, calls, injected"))),
              (std::vector<std::string>{hostile, "1", "nil"}));
    EXPECT_EQ(results.GetSize(), 0);
    ScriptManager::Shutdown();

    // Without a script state there is nobody to tell; the command still succeeds.
    EXPECT_TRUE(RunCommandLine("SetLanguageDatabase english", results));
}

// ---- The run entry's command path ----

int gFrames = 0;
bool gVisibleAtFirstFrame = false;

// Every frame counts; the first notes whether the window showed and closes it, which ends a run.
void CloseWindowOnFirstFrame() {
    gFrames = 0;
    gVisibleAtFirstFrame = false;
    gAnimSeams.PlaybackControllerUpdateAll = [](float, float) {
        GameWindow* const window = GameEngine::GetGameWindow();
        if (++gFrames == 1 && window) {
            gVisibleAtFirstFrame = window->IsVisible();
            window->Show(0); // a hidden window ends the run
        }
    };
}

// The engine with its own builders and the probes, its window not yet shown.
class CommandRunTest : public StartupCommandsTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        gProbe = ProbeRecord();
        platform::GetHeadlessMessageBox().ClearShown();
        ASSERT_TRUE(GameEngine::Initialize(""));
        AddProbes();
        InstallRecordingSeams();
        CloseWindowOnFirstFrame();
    }
};

// "LoadScript" queues its script (path normalised) and runs the game inside the command's run; the
// outer run then ends at once, its window gone.
TEST_F(CommandRunTest, LoadScriptRunsTheGame) {
    EXPECT_EQ(GameEngine::RunWithCommandLine("LoadScript scripts/boot.lua"), 0);
    EXPECT_EQ(CountCalls("ScriptManager::SetBootScript scripts\\boot.lua false"), 1);
    EXPECT_TRUE(gVisibleAtFirstFrame);
    EXPECT_EQ(CountCalls("Scene::RemoveAll"), 2);
    EXPECT_TRUE(platform::GetHeadlessMessageBox().GetShown().empty());
    EXPECT_EQ(GameEngine::GetGameWindow(), nullptr);
}

// "Run " is no command: the window shows and one run goes on as usual.
TEST_F(CommandRunTest, PlainRunShowsTheWindow) {
    EXPECT_EQ(GameEngine::RunWithCommandLine("Run "), 0);
    EXPECT_TRUE(gVisibleAtFirstFrame);
    EXPECT_EQ(CountCalls("Scene::RemoveAll"), 1);
    EXPECT_TRUE(platform::GetHeadlessMessageBox().GetShown().empty());
}

// An unknown command is no error; the window is not shown, so the loop ends after one frame.
TEST_F(CommandRunTest, UnknownCommandShowsNoBox) {
    EXPECT_EQ(GameEngine::RunWithCommandLine("Bogus scripts/boot.lua"), 0);
    EXPECT_FALSE(gVisibleAtFirstFrame);
    EXPECT_EQ(gFrames, 1);
    EXPECT_TRUE(platform::GetHeadlessMessageBox().GetShown().empty());
}

// A failing command shows the command string in the error box; a first result "false" fails the run.
TEST_F(CommandRunTest, FailureBoxAndExitCode) {
    struct Case {
        bool answer;
        std::vector<std::string> results;
        int exitCode;
        bool box;
    };
    const Case cases[] = {
        {false, {}, 0, true},        {false, {"false"}, 1, true},         {true, {"false", "x"}, 1, false},
        {true, {"False"}, 0, false}, {true, {"true", "false"}, 0, false},
    };
    for (const Case& c : cases) {
        platform::GetHeadlessMessageBox().ClearShown();
        gProbe.mAnswer = c.answer;
        gProbe.mResults = c.results;
        EXPECT_EQ(GameEngine::RunWithCommandLine("Probe a/b"), c.exitCode);
        const auto shown = platform::GetHeadlessMessageBox().GetShown();
        ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(shown[0].mCaption, "Command Line Error");
            EXPECT_EQ(shown[0].mText, "Probe a/b");
        }
    }
    EXPECT_EQ(gProbe.mArguments, (std::vector<std::string>{"a\\b"}));
}

// Every engine start registers the three commands and every shutdown removes them, so restarts do not
// pile builders up.
TEST_F(EngineTest, StartRegistersAndShutdownClearsTheCommands) {
    ASSERT_TRUE(GameEngine::Initialize(""));
    EXPECT_EQ(BuilderNames(), (std::vector<std::string>{"Run", "LoadScript", "SetLanguageDatabase"}));
    GameEngine::Shutdown();
    EXPECT_TRUE(GetCommandBuilders().IsEmpty());
}

} // namespace
} // namespace cvtest
