// Fuzz target: the script functions that make, write, revert, delete and read resources, saves,
// manifests and text files by a name from the script (any bytes, behind a prefix that names the mounted
// folders, the folder above them or a climb out of them) never act outside the mounted folders: every
// file and folder beside them stays as it was.
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzScratchFolder.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fsys = std::filesystem;

// The calls: a function and where the name goes among its arguments ("@" stands for the name).
struct ResourceWriteCall {
    const char* mpFunction;
    const char* mpArguments;
};
const ResourceWriteCall kResourceWriteCalls[] = {
    {"Create", "@"},
    {"Create", "@, true"},
    {"Create", "@, false, true"},
    {"Save", "@"},
    {"ResourceDelete", "@"},
    {"Revert", "@"},
    {"Revert", "'hero.prop', @"},
    {"Load", "@"},
    {"PreLoad", "@"},
    {"Unload", "@"},
    {"SaveGame", "@"},
    {"SaveGameIncremental", "@"},
    {"GetSaveGameImage", "@"},
    {"ResourceSaveManifest", "@"},
    {"ResourceLoadManifest", "@"},
    {"GetTextFileContents", "@"},
    {"SaveLoadRemoveUserFiles", ""},
};
constexpr size_t kResourceWriteMaxCalls = 16;

// The scratch tree: the mounted folders "game/pack" (the home folder) and "game/save" (the save folder),
// and files and folders beside them that no call may touch, the process's working folder among them (a
// name that reached the system unresolved would land there).
struct ResourceWriteTree {
    FuzzScratchFolder mScratch{"cvfuzz-resw"};
    const std::string mBase = mScratch.Path();
    const std::string mPack = mBase + "/game/pack";
    const std::string mSave = mBase + "/game/save";
    const std::string mWork = mBase + "/game/work";
    std::map<std::string, std::string> mOutside;

    ResourceWriteTree() {
        Write("secret.prop", "sentinel");
        Write("secret.txt", "sentinel");
        Write("game/beside.save", "sentinel");
        Write("game/other/kept.txt", "sentinel");
        Write("game/work/kept.txt", "sentinel");
        ResetMounted();
        mOutside = Outside();
    }

    void Write(const std::string& relative, const std::string& text) const { mScratch.Write(relative, text); }

    // The mounted folders as every input finds them.
    void ResetMounted() const {
        std::error_code ec;
        fsys::remove_all(mPack, ec);
        fsys::remove_all(mSave, ec);
        Write("game/pack/notes.txt", "notes\r\n");
        Write("game/save/old - 03.save", "not a save");
        fsys::create_directories(mSave, ec);
    }

    std::map<std::string, std::string> Outside() const { return mScratch.Snapshot({mPack, mSave}); }
};

ResourceWriteTree& GetResourceWriteTree() {
    static ResourceWriteTree tree;
    return tree;
}

// The name's prefix, chosen by one byte: none, either mounted folder, the folder above them, the
// scratch base, or a climb by either separator.
std::string ResourceWritePrefix(const ResourceWriteTree& tree, uint8_t choice) {
    switch (choice % 8) {
    case 1:
        return tree.mPack + "/";
    case 2:
        return tree.mSave + "\\";
    case 3:
        return tree.mBase + "/game/";
    case 4:
        return tree.mBase + "/";
    case 5:
        return "..\\";
    case 6:
        return "../../";
    case 7:
        return "sub/../../";
    default:
        return std::string();
    }
}

// The name as a script string literal: every byte as a decimal escape.
std::string ResourceWriteLiteral(const std::string& bytes) {
    std::string literal = "'";
    for (const unsigned char c : bytes)
        literal += "\\" + std::to_string(static_cast<int>(c));
    return literal + "'";
}

} // namespace

// Per call: a byte choosing the call, a byte choosing the prefix, a length byte and that many bytes of
// the name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    ResourceWriteTree& tree = GetResourceWriteTree();
    tree.ResetMounted();
    std::error_code ec;
    const fsys::path working = fsys::current_path(ec);
    fsys::current_path(tree.mWork, ec);
    RegisterMetaClassDescriptions();
    ObjCacheManager cache;
    FileSysBase files{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* const pack = new DirectoryWin32(String(tree.mPack), true);
    DirectoryWin32* const save = new DirectoryWin32(String(tree.mSave), true);
    files.AddDirectory(pack, false);
    files.AddDirectory(save, false);
    files.SetLocation(FileSysBase::eLocation_Pack, pack);
    files.SetLocation(FileSysBase::eLocation_Save, save);
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    // A resource of the pack folder to revert from another name.
    luaL_dostring(L, "Create('hero.prop')");
    lua_settop(L, 0);

    size_t at = 0;
    for (size_t calls = 0; at + 2 < size && calls < kResourceWriteMaxCalls; ++calls) {
        const ResourceWriteCall& call =
            kResourceWriteCalls[data[at++] % (sizeof(kResourceWriteCalls) / sizeof(kResourceWriteCalls[0]))];
        const std::string prefix = ResourceWritePrefix(tree, data[at++]);
        const size_t wanted = data[at++];
        const size_t length = std::min(wanted, size - at);
        const std::string name = prefix + std::string(reinterpret_cast<const char*>(data + at), length);
        at += length;
        std::string arguments = call.mpArguments;
        if (const size_t mark = arguments.find('@'); mark != std::string::npos)
            arguments.replace(mark, 1, ResourceWriteLiteral(name));
        const std::string code = std::string(call.mpFunction) + "(" + arguments + ")";
        if (luaL_dostring(L, code.c_str()) != 0)
            FuzzFail(lua_tostring(L, -1));
        lua_settop(L, 0);
    }

    ScriptManager::Shutdown();
    cache.Shutdown();
    delete pack;
    delete save;
    fsys::current_path(working, ec);
    if (tree.Outside() != tree.mOutside)
        FuzzFail("a script call changed a file outside the mounted folders");
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const auto call = [](uint8_t function, uint8_t prefix, const std::string& name) {
        std::vector<uint8_t> bytes{function, prefix, static_cast<uint8_t>(name.size())};
        bytes.insert(bytes.end(), name.begin(), name.end());
        return bytes;
    };
    // Each call once with a plain name, and the climbs and outside folders with the names beside them.
    for (uint8_t function = 0; function < sizeof(kResourceWriteCalls) / sizeof(kResourceWriteCalls[0]);
         ++function) {
        out.push_back(call(function, 0, "made.prop"));
        out.push_back(call(function, 4, "secret.prop"));
        out.push_back(call(function, 5, "secret.txt"));
        out.push_back(call(function, 3, "beside.save"));
        out.push_back(call(function, 6, "other/kept.txt"));
        out.push_back(call(function, 3, "other\\new.prop"));
    }
}
