// Fuzz target: a ".prop" file whose keys drive a viewport's and a movie player's setters, as the agent
// sets of those modules do (any key may hold any type there), and the same bytes given as a movie name.
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzScratchFolder.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/ResolvedFolders.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/MoviePlayer.h"
#include "render/objects/RenderObject_Viewport.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The mounted folder with one movie in it, made once for every input.
struct MovieFolder {
    FuzzScratchFolder mScratch{"cvfuzz-movie"};
    const std::string mRoot = mScratch.Path() + "/root/";
    MovieFolder() {
        fs::create_directories(mRoot);
        std::ofstream(mRoot + "intro.bik", std::ios::binary) << "movie";
    }
};

const MovieFolder& Folder() {
    static const MovieFolder folder;
    return folder;
}

void RegisterViewportMovieKeyTypes() {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
}

// A kept movie name is the full path of a file inside the mounted folder, or a name with a folder part
// kept as written, which the mounted folders open from inside themselves: it neither climbs nor starts at
// a root or a drive.
void CheckMovie(const MoviePlayer& player, const std::string& root) {
    const std::string name = player.GetMovieName().StdString();
    if (name.empty())
        return;
    if (!pathname::IsAbsolute(name)) {
        if (!pathname::HasSeparator(name) || pathname::HasParentSegment(name))
            FuzzFail("a movie name left the mounted folder");
    } else {
        std::error_code ec;
        // The mounted folder itself (the name ".", resolved to "<folder>/.") does not leave it either.
        const std::string kept = fs::weakly_canonical(fs::path(name), ec).string() + "/";
        const std::string folder = fs::canonical(fs::path(root), ec).string() + "/";
        if (kept.rfind(folder, 0) != 0)
            FuzzFail("a movie name left the mounted folder");
    }
    if (!player.IsMovieChanged())
        FuzzFail("a new movie was not marked");
}

} // namespace

// Whatever the set holds, every setter runs safely and the rectangle is computed without undefined
// arithmetic; a movie name the player keeps lies inside the mounted folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterViewportMovieKeyTypes();
    const MovieFolder& folder = Folder();
    ObjCacheManager cache;
    {
        FileSysBase files(FileSysBase::WorkerMode::Manual);
        DirectoryWin32 root(String(folder.mRoot.c_str()), true);
        files.AddDirectory(&root, false);
        ResetRenderSurfaceMetrics();
        SetAspectRatioLock(true);
        SetRenderDeviceSize(1280, 800);

        PropertySet set;
        FuzzReadObject(data, size, "fuzz.prop", set);
        RenderObject_Viewport viewport(nullptr);
        viewport.BindKeys(set);
        RenderViewport rect;
        viewport.GetRenderViewport(rect);
        viewport.SetOriginAtBottom();
        viewport.GetRenderViewport(rect);
        set.RemoveCallbacksOf(&viewport);

        MoviePlayer player;
        player.BindKeys(set);
        CheckMovie(player, folder.mRoot);
        set.RemoveCallbacksOf(&player);
        player.SetMovieName(String(std::string(reinterpret_cast<const char*>(data), size).c_str()));
        CheckMovie(player, folder.mRoot);
        player.SetTextureName(String("skin.d3dtx"));

        files.RemoveDirectory(&root);
        ResetRenderSurfaceMetrics();
    }
    // The input's folder lookups filled the process-wide record of resolved folders: let go of it, so
    // that the input leaves no memory behind.
    platform::ForgetAllResolvedFolders();
    cache.Shutdown();
    return 0;
}

// The modules' keys with their types, extreme values, names that climb out, and keys of the wrong types.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterViewportMovieKeyTypes();
    ObjCacheManager cache;
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        PropertySet set;
        set.SetKeyValue(Symbol("Viewport Origin"), Vector2(0.75f, 0.05f));
        set.SetKeyValue(Symbol("Viewport Size"), Vector2(1e30f, -1e30f));
        set.SetKeyValue(Symbol("Viewport Camera"), String("cam"));
        set.SetKeyValue(Symbol("Viewport Relative"), form % 2 == 0);
        set.SetKeyValue(Symbol("Movie name"), String(form < 2 ? "intro.bik" : "../root/intro.bik"));
        set.SetKeyValue(Symbol("Movie texture name"), String("skin.d3dtx"));
        set.SetKeyValue(Symbol("Movie looping"), String("yes"));
        set.SetKeyValue(Symbol("Movie volume scale"), int32_t(3));
        FuzzAppendSeed(set, form, "seed.prop", out);
    }
    cache.Shutdown();
}
