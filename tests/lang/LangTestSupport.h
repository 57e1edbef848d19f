// Test helpers of the language library: a game folder searched by the file system with an object cache
// and the library's descriptions, files written into it by the engine's own writer, and the console
// errors a step reported.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "filesys/DirectoryWin32.h"
#include "foundation/Callbacks.h"
#include "filesys/FileSysBase.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageDatabase.h"
#include "lang/Subtitle.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/support/ConsoleErrorCount.h"
#include "tests/support/TempDir.h"

namespace cvtest {

// A game folder (location 2, where streams write), a cache, the descriptions, and the lookup hooks
// at their defaults; what the library holds between tests is let go at the end.
struct LangWorld {
    TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mDir;
    ObjCacheManager mCache;

    LangWorld() {
        mTemp.WriteFile("game/readme.txt", "x");
        mDir = new DirectoryWin32(String(mTemp.Path()) + "/game", true);
        mFs.AddDirectory(mDir, false);
        mFs.SetLocation(FileSysBase::eLocation_Pack, mDir);
        RegisterMetaClassDescriptions();
        RegisterLangMetaClassDescriptions();
        gLanguageLookupHooks = LanguageLookupHooks{};
    }
    ~LangWorld() {
        LanguageDatabase::ReleaseLoaded();
        gLanguageLookupHooks = LanguageLookupHooks{};
        mCache.Shutdown();
        mFs.Shutdown();
        delete mDir;
    }

    // The object written by its description into the game folder under the name.
    template <class T> static bool WriteObject(const char* name, T& object) {
        MetaStream s;
        return s.Open(name, MetaStream::eMetaStream_Write) &&
               PerformMetaSerialize(s, &object, GetMetaClassDescription<T>()) && s.Close();
    }
    // Raw bytes as a file of the game folder.
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        mTemp.WriteFile("game/" + name, std::string(bytes.begin(), bytes.end()));
    }
};

// A legacy line with its text, prefix, animation and voice names (names empty: no handle).
inline LanguageResource MakeLine(int32_t id, const char* text, const char* voice = "",
                                 const char* animation = "", const char* prefix = "") {
    LanguageResource line;
    line.mId = id;
    line.mText = text;
    line.mPrefix = prefix;
    if (*voice)
        line.mhVoiceData = Handle<SoundData>(String(voice));
    if (*animation)
        line.mhAnimation = Handle<Animation>(String(animation));
    return line;
}

// From now until Subtitle::ClearScriptCallbacks, a script hearing of a line's subtitle kills the chore
// that speaks it (as ControllerKill does): a chore ended while it starts.
inline void KillChoresAsTheirLinesStart() {
    Subtitle::GetCreateCallback().Add(NewCallback(+[](int id) {
        Subtitle* const subtitle = Subtitle::FindByID(id);
        const Ptr<PlaybackController> line = subtitle ? subtitle->GetController() : nullptr;
        if (PlaybackController* const chore = line ? line->GetParent() : nullptr)
            chore->Kill();
    }));
}

} // namespace cvtest
