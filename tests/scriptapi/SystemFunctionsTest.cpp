// The system around scripts over a started engine: settings kept by the platform and the values they read
// back as, install paths, text files, script loading and running, outside programs started without a
// shell, script enumerations, type names, symbols, note categories and the console's verbosity.
#include "app/platform/Platform.h"
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "game/logic/Note.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "platform/FileSystem.h"
#include "platform/UrlOpener.h"
#include "script/ScriptManager.h"
#include "tests/scriptapi/StartedEngineTest.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace cvtest {
namespace {

class SystemFunctions : public StartedEngineTest {
protected:
    void PrepareGame() override {
        Temp().WriteFile("game/Pack/default/notes.txt", "line one\nline two\r\n\r\n");
        Temp().WriteFile("game/Pack/default/empty.txt", "");
        Temp().WriteFile("game/Pack/default/zero.txt", std::string("ab\0cd", 5));
        Temp().WriteFile("outside/secret.txt", "not the game's");
    }
    void TearDown() override {
        NoteCategory::ClearRegistry();
        ScriptManager::SetBootScript(String(), false);
        GameEngine::SetDoPostUpdateScriptCall(false);
        ConsoleBase::Get().SetVerbosity(0);
        if (mSavedPath)
            setenv("PATH", mSavedPath->c_str(), 1);
        StartedEngineTest::TearDown();
    }

    // A script's results joined by '|'.
    static std::string All(const std::string& code) {
        return Run("local r = {" + code +
                   "} for i = 1, #r do r[i] = tostring(r[i]) end "
                   "return table.concat(r, '|')");
    }
    void UsePath(const std::string& path) {
        if (!mSavedPath)
            mSavedPath = std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
        setenv("PATH", path.c_str(), 1);
    }
    std::string MakeProgram(const std::string& relative, const std::string& text) const {
        const std::string path = Temp().WriteFile(relative, text);
        chmod(path.c_str(), 0755);
        return path;
    }

    std::optional<std::string> mSavedPath;
};

// Reads a file the detached program writes once it ends; empty when it has not after a long while (the
// program runs on its own: nothing here waits for it).
std::string AwaitFile(const std::string& path, const std::string& lastLine) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        if (text.str().find(lastLine) != std::string::npos)
            return text.str();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
}

} // namespace

// Each stored text reads back by the first rule that fits: the booleans, 0 for nothing, digits with '-'
// and '.' as numbers (a '.' makes it fractional), everything else as the text.
TEST_F(SystemFunctions, SettingsRoundTrip) {
    struct Case {
        const char* value;  // the script's value
        const char* stored; // the text the store holds
        const char* read;   // what RegistryGetValue gives, through tostring
        const char* type;
    };
    const Case cases[] = {
        {"true", "true", "true", "boolean"},
        {"false", "false", "false", "boolean"},
        {"'true'", "true", "true", "boolean"},
        {"'True'", "True", "True", "string"},
        {"42", "42", "42", "number"},
        {"-7", "-7", "-7", "number"},
        {"1.5", "1.5", "1.5", "number"},
        {"3", "3", "3", "number"},
        {"'0.25'", "0.25", "0.25", "number"},
        {"'1-2'", "1-2", "1", "number"},
        {"'4.2.1'", "4.2.1", "4.1999998092651", "number"},
        {"'-'", "-", "0", "number"},
        {"'99999999999'", "99999999999", "2147483648", "number"},
        {"'12a'", "12a", "12a", "string"},
        {"' 5'", " 5", " 5", "string"},
        {"''", "", "0", "number"},
        {"nil", "", "0", "number"},
    };
    Platform* const platform = GetPlatform();
    ASSERT_NE(platform, nullptr);
    for (const Case& c : cases) {
        EXPECT_EQ(
            Run(std::string("return select('#', RegistrySetValue('Options', 'Value', ") + c.value + "))"),
            "0")
            << c.value;
        String stored;
        EXPECT_TRUE(platform->ReadSetting(String("Options"), String("Value"), stored)) << c.value;
        EXPECT_EQ(stored, String(c.stored)) << c.value;
        EXPECT_EQ(Run("return tostring(RegistryGetValue('Options', 'Value'))"), c.read) << c.value;
        EXPECT_EQ(Run("return type(RegistryGetValue('Options', 'Value'))"), c.type) << c.value;
    }
    EXPECT_EQ(Run("return RegistryGetValue('Options', 'Never Written')"), "0");
    EXPECT_EQ(Run("return RegistryGetValue('No Section', 'Value')"), "0");
    EXPECT_EQ(Run("return RegistryKeyExists('Options')"), "false");
    // A section of its own per section; names match without regard to case.
    Run("RegistrySetValue('Audio', 'Value', 'loud')");
    EXPECT_EQ(Run("return RegistryGetValue('options', 'VALUE')"), "0");
    EXPECT_EQ(Run("return RegistryGetValue('AUDIO', 'value')"), "loud");
}

// 259 bytes fit the store's buffer with its terminating zero; 260 are refused with a console line and
// leave the value as it was.
TEST_F(SystemFunctions, LongSettingsAreRefused) {
    Run("RegistrySetValue('Options', 'Long', string.rep('x', 259))");
    EXPECT_EQ(Run("return #RegistryGetValue('Options', 'Long')"), "259");
    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    Run("RegistrySetValue('Options', 'Long', string.rep('y', 260))");
    EXPECT_GT(ConsoleBase::Get().GetTotalLines(), before);
    EXPECT_EQ(Run("return RegistryGetValue('Options', 'Long'):sub(1, 1)"), "x");
}

// strtoull's reading in base 16.
TEST_F(SystemFunctions, Hex64ToDec) {
    struct Case {
        const char* text;
        const char* decimal;
    };
    const Case cases[] = {
        {"'ff'", "255"},
        {"'0x10'", "16"},
        {"''", "0"},
        {"nil", "0"},
        {"'FFFFFFFFFFFFFFFF'", "18446744073709551615"},
        {"'10000000000000000'", "18446744073709551615"},
        {"'  1A'", "26"},
        {"'12zz'", "18"},
        {"'zz'", "0"},
        {"'-1'", "18446744073709551615"},
        {"'0x'", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(std::string("return Hex64ToDec(") + c.text + ")"), c.decimal) << c.text;
}

// The code's first run: its values as text, none, an error's message, or "FAILED" when it does not
// compile.
TEST_F(SystemFunctions, DoString) {
    struct Case {
        const char* code;
        const char* results;
    };
    const Case cases[] = {
        {"DoString('return 1+1')", "2"},
        {"DoString('return 1, \"a\", nil, true')", "1|a|nil|true"},
        {"DoString('local x = 1')", ""},
        {"DoString('coroutine.yield(5) return 6')", "5"},
        {"DoString('return +')", "FAILED"},
        // The game's own code: a precompiled chunk runs, as the scripts' own "loadstring" takes one.
        {"DoString(string.dump(loadstring('return 2 * 3')))", "6"},
        {"DoString('local t return t.x')",
         "[string \"local t return t.x\"]:1: attempt to index local 't' (a nil value)"},
        {"DoString()", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(All(c.code), c.results) << c.code;
    EXPECT_EQ(Run("return select('#', DoString('x = 1'))"), "0");
}

// The named file starts the next script state; nothing is checked now.
TEST_F(SystemFunctions, LoadScriptQueuesTheBootScript) {
    EXPECT_EQ(Run("return select('#', LoadScript('chapter2.lua'))"), "0");
    EXPECT_EQ(ScriptManager::GetBootScript(), String("chapter2.lua"));
    Run("LoadScript('missing.lua')");
    EXPECT_EQ(ScriptManager::GetBootScript(), String("missing.lua"));
    EXPECT_EQ(Run("ScriptManagerSetCurrentScriptName('menu.lua') "
                  "local a, b = ScriptManagerGetCurrentScriptName('x') return a .. b"),
              "xmenu.lua");
    EXPECT_EQ(ScriptManager::GetCurrentScriptName(), String("menu.lua"));
    Run("SetDoPostUpdateScriptCall(true)");
    EXPECT_TRUE(GameEngine::GetDoPostUpdateScriptCall());
    Run("SetDoPostUpdateScriptCall(nil)");
    EXPECT_FALSE(GameEngine::GetDoPostUpdateScriptCall());
}

// The program starts in the folder given, with the parameters split into its arguments by quotes; no
// shell sees them, so shell syntax arrives as it is.
TEST_F(SystemFunctions, ExecuteStartsAProgramWithoutAShell) {
    const std::string folder = Temp().Path() + "/work";
    MakeProgram("work/record.sh",
                "#!/bin/sh\npwd > out.txt\nfor a in \"$@\"; do echo \"[$a]\" >> out.txt; done\n"
                "echo end >> out.txt\n");
    EXPECT_EQ(Run("return Execute('./record.sh', 'one \"two words\" $HOME;rm three', nil, '" + folder + "')"),
              "42");
    const std::string text = AwaitFile(folder + "/out.txt", "end\n");
    EXPECT_EQ(text, platform::RealPath(folder) + "\n[one]\n[two words]\n[$HOME;rm]\n[three]\nend\n");

    // The verb "open" and a show mode change nothing.
    std::remove((folder + "/out.txt").c_str());
    EXPECT_EQ(Run("return Execute('" + folder + "/record.sh', '', 'open', '" + folder + "', 'SW_HIDE')"),
              "42");
    EXPECT_EQ(AwaitFile(folder + "/out.txt", "end\n"), platform::RealPath(folder) + "\nend\n");
}

// A web address goes to the platform's opener (the test platform only records it), with or without the
// verb "open"; another scheme is taken for a program's name.
TEST_F(SystemFunctions, ExecuteOpensWebAddresses) {
    platform::GetHeadlessUrlOpener().ClearOpened();
    EXPECT_EQ(Run("return Execute('https://www.example.com/news')"), "42");
    EXPECT_EQ(Run("return Execute('HTTP://www.example.com/', 'ignored', 'Open')"), "42");
    EXPECT_EQ(Run("return Execute('ftp://www.example.com/')"), "-1");
    EXPECT_EQ(platform::GetHeadlessUrlOpener().GetOpened(),
              (std::vector<std::string>{"https://www.example.com/news", "HTTP://www.example.com/"}));
    platform::GetHeadlessUrlOpener().ClearOpened();
}

// A program or folder that does not exist, an unknown verb and no program give -1 with a console error.
TEST_F(SystemFunctions, ExecuteFailures) {
    const std::string folder = Temp().Path() + "/work";
    MakeProgram("work/record.sh", "#!/bin/sh\n");
    const char* const calls[] = {
        "Execute('./no_such_program', '', nil, '%s')",
        "Execute('./record.sh', '', nil, '%s/missing_folder')",
        "Execute('./record.sh', '', 'print', '%s')",
        "Execute('', '', nil, '%s')",
        "Execute('cvengine_no_such_command_anywhere')",
    };
    size_t errors = 0;
    for (const char* call : calls) {
        std::string code = call;
        const size_t at = code.find("%s");
        if (at != std::string::npos)
            code.replace(at, 2, folder);
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        EXPECT_EQ(Run("return " + code), "-1") << code;
        EXPECT_GT(ConsoleBase::Get().GetTotalLines(), before) << code;
        ++errors;
    }
    EXPECT_EQ(errors, 5u);
}

// A bare name is looked up on the PATH: its folder, ending in '/'. A name with a folder part, an empty
// one and one that no folder holds give nil.
TEST_F(SystemFunctions, InstallPathFromThePath) {
    MakeProgram("bin/harbor", "#!/bin/sh\n");
    Temp().WriteFile("plain/harbor", "not executable");
    UsePath(Temp().Path() + "/plain:" + Temp().Path() + "/bin");
    EXPECT_EQ(Run("return GetInstallPath('harbor')"), Temp().Path() + "/bin/");
    EXPECT_EQ(Run("return tostring(GetInstallPath('bin/harbor'))"), "nil");
    EXPECT_EQ(Run("return tostring(GetInstallPath('..\\\\harbor'))"), "nil");
    EXPECT_EQ(Run("return tostring(GetInstallPath(''))"), "nil");
    EXPECT_EQ(Run("return tostring(GetInstallPath('dock'))"), "nil");
}

// The whole text without its trailing line breaks, cut at a zero byte; a missing, empty or outside file
// gives the empty text.
TEST_F(SystemFunctions, TextFileContents) {
    EXPECT_EQ(Run("return GetTextFileContents('notes.txt')"), "line one\nline two");
    EXPECT_EQ(Run("return GetTextFileContents('NOTES.TXT')"), "line one\nline two");
    EXPECT_EQ(Run("return GetTextFileContents('zero.txt')"), "ab");
    for (const char* name : {"'empty.txt'", "'missing.txt'", "nil", "'../../outside/secret.txt'",
                             "'"
                             "/etc/passwd"
                             "'"}) {
        EXPECT_EQ(Run(std::string("return '[' .. GetTextFileContents(") + name + ") .. ']'"), "[]") << name;
    }
}

// "ScriptEnum:" and the name, its values in argument order; a second call keeps the first values.
TEST_F(SystemFunctions, ScriptEnumerations) {
    EXPECT_EQ(Run("return select('#', ScriptEnumSetValues('TestWeather', 'sunny', 'rain', 'fog'))"), "0");
    MetaClassDescription* const weather = MetaClassDescription::FindByName("ScriptEnum:TestWeather");
    ASSERT_NE(weather, nullptr);
    const auto values = [](MetaClassDescription* d) {
        std::string names;
        for (const MetaEnumDescription* e = d->mpFirstMember->mpEnumDescriptions; e; e = e->mpNext)
            names += std::string(e->mpEnumName) + ",";
        return names;
    };
    EXPECT_EQ(values(weather), "sunny,rain,fog,");
    EXPECT_EQ(weather->mFlags & 0x860Cu, 0x860Cu);
    ASSERT_NE(weather->mpFirstMember, nullptr);
    EXPECT_STREQ(weather->mpFirstMember->mpName, "mCurValue");
    EXPECT_EQ(weather->mpFirstMember->mFlags, 0x10000480u);
    EXPECT_EQ(weather->mpFirstMember->mpNextMember, nullptr);
    EXPECT_EQ(weather->mpFirstMember->GetMemberType()->GetTypeName(), String("String"));
    EXPECT_NE(weather->GetOperation(eMetaOp_ToString), nullptr);
    EXPECT_NE(weather->GetOperation(eMetaOp_CreateAnimMixer), nullptr);

    Run("ScriptEnumSetValues('TestWeather', 'snow')");
    EXPECT_EQ(MetaClassDescription::FindByName("ScriptEnum:TestWeather"), weather);
    EXPECT_EQ(values(weather), "sunny,rain,fog,");

    Run("ScriptEnumSetValues('TestEmpty')");
    MetaClassDescription* const empty = MetaClassDescription::FindByName("ScriptEnum:TestEmpty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(values(empty), "");
}

TEST_F(SystemFunctions, TypeNamesAndSymbols) {
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return TypeName(nil)", "nil"},
        {"return TypeName({})", "table"},
        {"return TypeName(1)", "number"},
        {"return TypeName('s')", "string"},
        {"return TypeName(true)", "boolean"},
        {"return TypeName(print)", "function"},
        {"return TypeName(coroutine.create(function() end))", "thread"},
        {"return TypeName(StringToSymbol('hero'))", "Symbol"},
        {"return '[' .. TypeName() .. ']'", "[]"},
        {"return IsScriptObject({})", "false"},
        {"return IsScriptObject(StringToSymbol('a'))", "true"},
        {"return IsScriptObject(GetPreferences())", "true"},
        {"return IsScriptObject()", "false"},
        {"return StringToSymbol('Hero') == StringToSymbol('hero')", "true"},
        {"return StringToSymbol('Hero') == StringToSymbol('villain')", "false"},
        {"return '[' .. SymbolToString(StringToSymbol('hero')) .. ']'", "[]"},
        {"return '[' .. SymbolToString('hero') .. ']'", "[]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.code), c.result) << c.code;
    EXPECT_EQ(ErrorsOn("ScriptError"), 0u);
    EXPECT_EQ(Run("return '[' .. SymbolToString({}) .. ']'"), "[]");
    EXPECT_EQ(ErrorsOn("ScriptError"), 1u);
    EXPECT_EQ(Run("return TypeName(GetPreferences())"), "Handle<PropertySet>");
}

// A category per name, letter case aside; a missing colour is reported and the category is black.
TEST_F(SystemFunctions, NoteCategories) {
    Run("NoteAddCategory('Clues', {r = 1, g = 0.5, b = 0, a = 0.25})");
    const Map<String, NoteCategory>& registry = NoteCategory::GetRegistry();
    ASSERT_EQ(registry.size(), 1u);
    const NoteCategory& clues = registry.begin()->second;
    EXPECT_EQ(clues.mName, String("Clues"));
    EXPECT_EQ(clues.mColor, Color(1.0f, 0.5f, 0.0f, 0.25f));
    const size_t before = ErrorsOn("ScriptError");
    Run("NoteAddCategory('CLUES', {r = 0})");
    EXPECT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry.begin()->second.mColor, Color(1.0f, 0.5f, 0.0f, 0.25f));
    Run("NoteAddCategory('Plain')");
    EXPECT_EQ(ErrorsOn("ScriptError"), before + 1);
    ASSERT_EQ(registry.size(), 2u);
    for (const auto& [name, category] : registry) {
        if (name == String("Plain")) {
            EXPECT_EQ(category.mColor, Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
    }
}

// The verbosity is the whole part of the level; the stream's level and channel go back to 0 and none.
TEST_F(SystemFunctions, ConsoleVerbosityAndSymbolTable) {
    ConsoleBase& console = ConsoleBase::Get();
    console.SetLevel(eConsoleInfo);
    console.SetChannel("Elsewhere");
    EXPECT_EQ(Run("return select('#', ConsoleSetVerbosity(3.7))"), "0");
    EXPECT_EQ(console.GetVerbosity(), 3);
    EXPECT_EQ(console.GetLevel(), 0);
    EXPECT_EQ(console.GetChannel(), nullptr);
    EXPECT_EQ(Run("return select('#', WriteSymbolTable())"), "0");
}

} // namespace cvtest
