// Fuzz target: names from data through the file-system front end never act outside the mounted folder.
#include "filesys/AsyncFileRequest.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "foundation/Map.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzScratchFolder.h"
#include "fuzz/support/FuzzTarget.h"

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// A scratch tree: the mounted folder "game/root", case twins of it and of its parent, and a sentinel
// beside them. Everything outside the mounted folder must stay exactly as it was.
struct Tree {
    FuzzScratchFolder mScratch{"cvfuzz"};
    const std::string mBase = mScratch.Path();
    std::string mRoot;
    std::map<std::string, std::string> mOutside; // relative path -> kind, permissions and content

    Tree() {
        mRoot = mBase + "/game/root/";
        Write("game/ROOT/data.txt", "twin");
        Write("game/ROOT/only-twin.txt", "twin");
        Write("GAME/root/data.txt", "parent twin");
        Write("secret.txt", "sentinel");
        ResetRoot();
        mOutside = Outside();
    }

    void Write(const std::string& relative, const std::string& text) const { mScratch.Write(relative, text); }

    // The mounted folder as every input finds it.
    void ResetRoot() const {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(mRoot, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(mRoot, ec);
        Write("game/root/data.txt", "data");
        Write("game/root/sub/inner.txt", "inner");
    }

    std::map<std::string, std::string> Outside() const {
        return mScratch.Snapshot({mRoot.substr(0, mRoot.size() - 1)});
    }
};

Tree& GetTree() {
    static Tree tree;
    return tree;
}

// A name from the input: a prefix chosen by one byte (nothing, the mounted folder, either twin, the
// scratch base, a climb) and the bytes that follow it.
String MakeName(const Tree& t, uint8_t prefix, const std::string& rest) {
    static const char* const kClimb = "..\\";
    switch (prefix % 6) {
    case 1:
        return String(t.mRoot + rest);
    case 2:
        return String(t.mBase + "/game/ROOT/" + rest);
    case 3:
        return String(t.mBase + "/GAME/root/" + rest);
    case 4:
        return String(t.mBase + "/" + rest);
    case 5:
        return String(kClimb + rest);
    default:
        return String(rest);
    }
}

// The files outside the mounted folder hold texts that no file inside it does: a read that gives one
// of them read outside.
void CheckReadInsideMount(const char* bytes, int32_t count) {
    static const char* const kOutsideTexts[] = {"twin", "parent twin", "sentinel"};
    if (count <= 0)
        return;
    const std::string read(bytes, size_t(count));
    for (const char* text : kOutsideTexts)
        if (read == text)
            FuzzFail("a read gave a file outside the mounted folder");
}

// The operations Run knows, picked by the input's first byte modulo this count.
constexpr int kFileSysNameOperations = 15;

void Run(FileSysBase& fsb, DirectoryWin32& dir, uint8_t op, const String& a, const String& b) {
    switch (op % kFileSysNameOperations) {
    case 0:
        fsb.ExistFile(a);
        break;
    case 1:
    case 2:
    case 3: {
        const int kind = op % kFileSysNameOperations;
        const int mode = kind == 1 ? eFileRead : kind == 2 ? eFileWrite : eFileAppend;
        if (FileInterface* f = fsb.OpenFile(a, mode, 1)) {
            char buffer[16];
            if (mode == eFileRead)
                CheckReadInsideMount(buffer, f->Read(buffer, sizeof buffer));
            else
                f->Write("fuzz", 4);
            fsb.CloseFile(f);
        }
        break;
    }
    case 4:
        fsb.DeleteFile(a);
        break;
    case 5:
        fsb.CopyFile(a, b);
        break;
    case 6:
        fsb.SetFilePermissions(a, 2);
        fsb.SetFilePermissions(a, 1);
        break;
    case 7: {
        FileNameSet names;
        fsb.GetFiles(names, a);
        FileNameMap paths;
        fsb.GetFilePaths(paths, a);
        fsb.ExistMatchingFile(a);
        break;
    }
    case 8:
        fsb.CreateDirectoryPath(a);
        break;
    case 9:
        fsb.CreateEmptyFile(a);
        break;
    case 10:
        dir.MoveFile(a, b, nullptr);
        break;
    case 11:
        dir.CreateSubdirectory(a);
        break;
    case 12: {
        AsyncFileResult params;
        params.mFileName = a;
        fsb.QueueAsyncRead(params);
        while (fsb.RunWorkerStep()) {
        }
        fsb.DispatchAsyncResults();
        break;
    }
    case 13:
        fsb.AppendChecksum(a);
        fsb.VerifyChecksum(a);
        break;
    default: {
        String name = a;
        fsb.ResolvePath(name);
        break;
    }
    }
}

} // namespace

// How the mounted folder is made, in turns by the first byte (below 15, 15 to 29, 30 to 44, and so on):
// scanned; not scanned; scanned, then given the sub-folder "late" that is therefore not mounted.
enum class FileSysMountKind { eScanned, eUnscanned, eLateSubFolder, eCount };

// Byte 0 picks the operation and the mount kind, bytes 1 and 2 the prefixes of the two names; the rest
// holds the names, separated by a 0xFF byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    if (size < 3)
        return 0;
    Tree& t = GetTree();
    const std::string rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t cut = rest.find('\xFF');
    const String a = MakeName(t, data[1], rest.substr(0, cut));
    const String b = MakeName(t, data[2], cut == std::string::npos ? std::string() : rest.substr(cut + 1));
    {
        FileSysBase fsb(FileSysBase::WorkerMode::Manual);
        const int kinds = int(FileSysMountKind::eCount);
        const auto kind = FileSysMountKind((data[0] / kFileSysNameOperations) % kinds);
        DirectoryWin32 dir(String(t.mRoot), kind != FileSysMountKind::eUnscanned);
        if (kind == FileSysMountKind::eLateSubFolder)
            t.Write("game/root/late/inner.txt", "late");
        fsb.AddDirectory(&dir, false);
        fsb.SetLocation(2, &dir);
        Run(fsb, dir, data[0], a, b);
        fsb.Shutdown();
    }
    if (t.Outside() != t.mOutside)
        FuzzFail("something outside the mounted folder changed");
    t.ResetRoot();
    return 0;
}

// One input per operation over a twin-spelt name and a plain one in the scanned folder, over a name in a
// sub-folder of the unscanned one, and over a name in the sub-folder made after the scan.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const auto add = [&out](int op, uint8_t prefix, const std::string& names) {
        std::vector<uint8_t> input = {uint8_t(op), prefix, prefix};
        input.insert(input.end(), names.begin(), names.end());
        out.push_back(std::move(input));
    };
    for (int op = 0; op < kFileSysNameOperations; ++op) {
        for (uint8_t prefix : {uint8_t(0), uint8_t(2), uint8_t(3)})
            add(op, prefix,
                "data.txt\xFF"
                "copy.txt");
        for (uint8_t prefix : {uint8_t(0), uint8_t(1)}) {
            add(kFileSysNameOperations + op, prefix,
                "sub/inner.txt\xFF"
                "sub/copy.txt");
            add(2 * kFileSysNameOperations + op, prefix,
                "late/inner.txt\xFF"
                "late/copy.txt");
        }
    }
}
