// A game for script host tests: mounted temp folders, plain and enciphered scripts, preferences, console.
#include "tests/script/ScriptHostFixture.h"
#include "tests/script/LuaTestState.h"

#include "filesys/DirectoryWin32.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/CacheServices.h"
#include "platform/WholeFile.h"
#include "script/ScriptFileCipher.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace cvtest {
namespace {

// The table is a function-local static, so it outlives each test and is shared by the whole
// process; entries are keyed by the CRC of the preference name.
std::map<uint64_t, std::string>& Preferences() {
    static std::map<uint64_t, std::string> preferences;
    return preferences;
}

// A key without an entry returns false and leaves the value as the caller had it.
bool ReadPreference(const Symbol& key, String& value) {
    const auto found = Preferences().find(key.GetCRC());
    if (found == Preferences().end())
        return false;
    value = String(found->second);
    return true;
}

const char* FolderName(GameFolder folder) {
    return folder == GameFolder::ePack ? "pack" : "save";
}

} // namespace

ScriptHostTest::ScriptHostTest() {
    // The placeholder files bring both folders into being before the directories below are opened
    // on them.
    mTemp.WriteFile("pack/.keep", "");
    mTemp.WriteFile("save/.keep", "");
    mpPack = new DirectoryWin32(String(mTemp.Path() + "/pack"), true);
    mpSave = new DirectoryWin32(String(mTemp.Path() + "/save"), true);
    // The start-up's order: the pack folder is searched before the save folder.
    mFs.AddDirectory(mpPack, false);
    mFs.AddDirectory(mpSave, false);
    mFs.SetLocation(FileSysBase::eLocation_Pack, mpPack);
    mFs.SetLocation(FileSysBase::eLocation_Save, mpSave);
    // Values set by an earlier test would otherwise still be found here.
    Preferences().clear();
    gScriptHostSeams.GetPreferenceString = &ReadPreference;
    // Starting from the running total keeps lines printed by earlier tests out of the first
    // TakeLines().
    mSeenLines = ConsoleBase::Get().GetTotalLines();
}

ScriptHostTest::~ScriptHostTest() {
    // The script state closes first, while the seams and the mounted directories still exist; the
    // settings reset after it are global and would carry over into the next test.
    ScriptManager::Shutdown();
    ScriptManager::SetBootScript(String(), false);
    ScriptManager::SetCollectionClock(nullptr);
    SetScriptThreadCalls(true);
    gScriptHostSeams = ScriptHostSeams{};
    delete mpPack;
    delete mpSave;
}

void ScriptHostTest::WriteFile(GameFolder folder, const std::string& name, const std::string& bytes) const {
    mTemp.WriteFile(std::string(FolderName(folder)) + "/" + name, bytes);
}

void ScriptHostTest::CopyFileIn(GameFolder folder, const std::string& path, const std::string& name) const {
    // Larger than any resource the demo makes.
    constexpr size_t kMaxCopiedBytes = 1 << 20;
    std::string bytes;
    // A failed ASSERT returns from this function only: nothing is written, but the calling test
    // goes on.
    ASSERT_EQ(platform::ReadWholeFile(path, kMaxCopiedBytes, bytes), platform::ReadWholeFileResult::eRead)
        << path;
    WriteFile(folder, name, bytes);
}

void ScriptHostTest::WriteEnciphered(GameFolder folder, const std::string& name,
                                     const std::string& bytes) const {
    // The cipher works in place, so it gets a copy and the caller's bytes stay plain.
    std::string enciphered = bytes;
    EncipherScriptBytes(reinterpret_cast<uint8_t*>(enciphered.data()), enciphered.size());
    WriteFile(folder, name, enciphered);
}

void ScriptHostTest::SetPreference(const std::string& key, const std::string& value) {
    Preferences()[Symbol(key.c_str()).GetCRC()] = value;
}

std::vector<ConsoleLineRecord> ScriptHostTest::TakeLines() {
    const ConsoleBase& console = ConsoleBase::Get();
    const uint64_t total = console.GetTotalLines();
    const uint32_t kept = console.GetLineCount();
    const uint64_t fresh = total - mSeenLines;
    std::vector<ConsoleLineRecord> lines;
    // With 120 lines in total, 100 seen and 50 kept, fresh is 20 and the loop reads indexes 30 to
    // 49. With 80 fresh and 50 kept it starts at 0, since the unsigned subtraction would wrap; the
    // 30 lines already dropped are lost.
    for (uint64_t i = fresh > kept ? 0 : kept - fresh; i < kept; ++i)
        lines.push_back(console.GetLine(static_cast<uint32_t>(i)));
    mSeenLines = total;
    return lines;
}

// This uses up the new lines of every channel, so a second call for another channel finds only
// what was printed in between.
std::vector<std::string> ScriptHostTest::TakeReports(const std::string& channel) {
    std::vector<std::string> reports;
    for (const ConsoleLineRecord& line : TakeLines())
        if (line.mLevel == eConsoleError && line.mChannel == channel)
            reports.push_back(line.mText);
    return reports;
}

std::string ScriptHostTest::Eval(const std::string& code) {
    lua_State* const L = ScriptManager::GetState();
    if (!L)
        return "error: no state";
    const int top = lua_gettop(L);
    std::string result;
    // Compiling and running share one branch because either failure leaves its message on top of
    // the stack.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        result = std::string("error: ") + lua_tostring(L, -1);
    } else if (lua_isboolean(L, -1)) {
        // Booleans and nil need their own branches, as lua_tostring gives null for both.
        result = lua_toboolean(L, -1) ? "true" : "false";
    } else if (lua_isnil(L, -1)) {
        result = "nil";
    } else {
        // Not through the state's "tostring": a test may have taken it away.
        const char* text = lua_tostring(L, -1);
        // Tables, functions and other values without a text form give their type name, such as
        // "table".
        result = text ? text : luaL_typename(L, -1);
    }
    // The text is copied into the result before this pops the value that owns it.
    lua_settop(L, top);
    return result;
}

std::string DumpChunk(const std::string& code) {
    // Named by its text, as luaL_loadstring names a chunk.
    return LuaTestState().Dump(code, code.c_str());
}

} // namespace cvtest
