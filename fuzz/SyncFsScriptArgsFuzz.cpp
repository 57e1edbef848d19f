// Fuzz target: the remote-sync script functions called with names of every kind (plain, empty, with
// separators, "." and "..", control characters, numbers, tables, nil) and frames of the sync manager in
// between, with no sync host set. No call may raise a script error, and no folder may appear in the
// sync folders under a name that is not one plain name segment, nor anywhere outside them.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "net/SyncFsManager.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/LuaCallback.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <filesystem>
#include <random>
#include <string>

namespace {

const char* const kSyncFsFunctions[] = {"SyncFsLoad",   "SyncFsAsync", "SyncFsRefreshAsync",
                                        "SyncFsCancel", "SyncFsErase", "SyncFsStep"};
const char* const kSyncFsArguments[] = {
    "'harbour'",      "'docks'", "''",   "'..'", "'.'",  "'a/b'", "'a\\\\b'", "'../save'", "'\\1x'", "'done'",
    "'progress'",     "nil",     "true", "7",    "-1.5", "{}",    "'SyncFs'", "'Data'",    "'/tmp'", "'C:'",
    "'harbour.json'", "'x\\0y'",
};
constexpr size_t kSyncFsMaxArguments = 3;
constexpr size_t kSyncFsMaxCalls = 32;

const std::filesystem::path& FuzzRoot() {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("cv-syncfs-fuzz-" + std::to_string(std::random_device{}()));
    return root;
}

int SyncFsStep(lua_State* L) {
    lua_settop(L, 0);
    SyncFs::Manager::Get().Update();
    return 0;
}

void CheckFolders(const std::filesystem::path& root) {
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().filename() != "save")
            FuzzFail("something was made outside the user's folder");
    for (const auto& entry : std::filesystem::directory_iterator(root / "save"))
        if (entry.path().filename() != "SyncFs")
            FuzzFail("something was made beside the sync folders");
    for (const auto& entry : std::filesystem::directory_iterator(root / "save" / "SyncFs" / "Data"))
        if (!SyncFs::Manager::IsValidName(entry.path().filename().string()))
            FuzzFail("a data folder under a refused name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    const std::filesystem::path& root = FuzzRoot();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "save");
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    {
        FileSysBase fs(FileSysBase::WorkerMode::Manual);
        DirectoryWin32 save(String((root / "save").string()), true);
        fs.SetLocation(FileSysBase::eLocation_Save, &save);
        SyncFs::Manager::Get().CreateFolders();
        ScriptManager::Initialize();
        lua_State* const L = ScriptManager::GetState();
        lua_register(L, "SyncFsStep", &SyncFsStep);
        const std::string script = ScriptCallsOf(data, size, kSyncFsFunctions, kSyncFsArguments,
                                                 kSyncFsMaxArguments, kSyncFsMaxCalls);
        if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
            FuzzFail(lua_tostring(L, -1));
        SyncFs::Manager::Get().Update();
        CheckFolders(root);
        lua_settop(L, 0);
        ScriptManager::Shutdown();
        LuaCallback::ClearAll();
        SyncFs::Manager::Get().Reset();
        for (int i = fs.GetDirectoryCount() - 1; i >= 0; --i)
            fs.RemoveDirectory(fs.GetDirectory(i));
        fs.SetLocation(FileSysBase::eLocation_Save, nullptr);
        fs.SetLocation(FileSysBase::eLocation_RemoteSync, nullptr);
    }
    cache.Shutdown();
    std::filesystem::remove_all(root);
    return 0;
}

// Loads, queued syncs with callbacks, cancels and erases of plain and refused names, with frames between.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    out.push_back({0, 1, 0, 1, 3, 0, 9, 10, 5, 0, 2, 2, 5, 9, 5, 0, 3, 0, 4, 1, 0, 4, 1, 3, 5, 0});
    out.push_back({1, 2, 6, 9, 2, 2, 7, 9, 0, 1, 8, 4, 1, 4, 5, 0, 0, 1, 16, 4, 1, 17, 5, 0});
}
