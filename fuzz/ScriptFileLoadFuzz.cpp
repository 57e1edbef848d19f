// Fuzz target: the bytes as the script file the loader finds by name, "fuzz.lua" asked for: enciphered
// (".lenc", the input is what deciphering gives back) or plain in the game's pack folder, or enciphered in
// the save folder, from which nothing may load. Loading only: a loaded chunk is never run here.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzScratchFolder.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptFileCipher.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Where the input goes, picked by its first byte; the rest is the file's deciphered contents.
enum class ScriptFilePlace : uint8_t { eEnciphered, ePlain, eSaveFolder, eCount };

const char* const kScriptFileTexts[] = {
    "return 1",
    R"(local t = {}
for i = 1, 3 do t[#t + 1] = function(x) return x * i + 0.5 end end
return #t, t[2](4), {a = 1, [2] = "b"})",
};

int CollectScriptFileChunk(lua_State*, const void* bytes, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    if (size < 1)
        return 0;
    const auto place = static_cast<ScriptFilePlace>(data[0] % uint8_t(ScriptFilePlace::eCount));
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (place != ScriptFilePlace::ePlain)
        EncipherScriptBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());

    // One folder for every input (names the engine keeps stay the same), its script files replaced.
    static const FuzzScratchFolder scratch("cvfuzz-script");
    for (const char* const stale : {"pack/fuzz.lua", "pack/fuzz.lenc", "save/fuzz.lenc"}) {
        std::error_code ec;
        std::filesystem::remove(scratch.Path() + "/" + stale, ec);
    }
    scratch.Write("pack/.keep", "");
    scratch.Write("save/.keep", "");
    const char* const folder = place == ScriptFilePlace::eSaveFolder ? "save/" : "pack/";
    const char* const file = place == ScriptFilePlace::ePlain ? "fuzz.lua" : "fuzz.lenc";
    scratch.Write(std::string(folder) + file, bytes);

    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    {
        FileSysBase fs(FileSysBase::WorkerMode::Manual);
        DirectoryWin32 pack(String(scratch.Path() + "/pack"), true);
        DirectoryWin32 save(String(scratch.Path() + "/save"), true);
        // The start-up's order: the pack folder is searched before the save folder.
        fs.AddDirectory(&pack, false);
        fs.AddDirectory(&save, false);
        fs.SetLocation(FileSysBase::eLocation_Pack, &pack);
        fs.SetLocation(FileSysBase::eLocation_Save, &save);
        ScriptManager::Initialize();
        lua_State* const L = ScriptManager::GetState();
        const int status = ScriptManager::LoadFile(L, "fuzz.lua");
        if (status == 0 && place == ScriptFilePlace::eSaveFolder)
            FuzzFail("a script of the save folder loaded");
        if (status == 0 ? !lua_isfunction(L, -1) : !lua_isstring(L, -1))
            FuzzFail("a load left neither a function nor an error message");
        lua_settop(L, 0);
        ScriptManager::Shutdown();
        fs.Shutdown();
    }
    cache.Shutdown();
    return 0;
}

// The source texts and the chunks our runtime dumps of them, in every place.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    lua_State* const L = luaL_newstate();
    for (const char* text : kScriptFileTexts) {
        std::string chunk;
        if (luaL_loadstring(L, text) != 0 || lua_dump(L, &CollectScriptFileChunk, &chunk) != 0)
            FuzzFail("a seed script does not compile");
        lua_settop(L, 0);
        for (const std::string& contents : {std::string(text), chunk})
            for (uint8_t place = 0; place < uint8_t(ScriptFilePlace::eCount); ++place) {
                std::vector<uint8_t> input = {place};
                input.insert(input.end(), contents.begin(), contents.end());
                out.push_back(std::move(input));
            }
    }
    lua_close(L);
}
