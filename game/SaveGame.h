// SaveGame: the record a save stores (the script to run again, the agents that left their scene
// placement, the names of the property sets that follow it in the file), and the save-game service:
// writing a ".save" file, the pending load the frame step carries out, the placements applied as the
// agents come back, the run-time sets' clean-up, the save image, and the archive questions of saving.
//
// The ".save" file is one meta stream, enciphered and compressed: the record (member by member), each
// set of mRuntimePropNames then of mAdditionalPropNames in name order (written without parents), then
// kFillerBytes zero bytes that no reader looks at. A file may end with an image trailer: the 32-bit
// offset of a texture stream inside the file, then kImageTrailerMagic (both little-endian).
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "filesys/FileSys_Directory.h"
#include "foundation/DCArray.h"
#include "foundation/Quaternion.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class C3Texture;
class CVArchive;

class SaveGame {
public:
    static constexpr const char* kExtension = "save";
    // The last four bytes of a file with an image ("EVAS" in file order).
    static constexpr uint32_t kImageTrailerMagic = 0x53415645;
    static constexpr uint32_t kFillerBytes = 255;
    // The placeholder the next save's image would come from.
    static constexpr const char* kImageName = "SaveLoadImage.d3dtx";

    // Where an agent stood when the game was saved, relative to its parent node.
    struct AgentInfo {
        String mAgentName;
        Vector3 mPosition;
        Quaternion mQuaternion;
        bool mbAttached = false;
        String mAttachedToAgent; // the agent owning the parent node; empty when not attached
        Symbol mAttachedToNode;  // the parent node when it is not that agent's own node, else empty
        bool mbApplied = false;  // run time only: the placement was given to the agent
    };

    String mLuaDoFile;
    DCArray<AgentInfo> mAgentInfo;
    Set<String> mRuntimePropNames;
    Set<String> mAdditionalPropNames;

    // ---- saving ----
    // Writes "<file-name part of name>.save" into the save folder (location slot 0): the record of the
    // agents and run-time sets, then the sets; then the preferences. The file is made in full, flushed
    // and renamed over an older one, so a crash never leaves half a save. False, with one console
    // error, when it cannot be written; the old file then stays as it was.
    static bool Save(const String& name);
    // The record Save would write now, its sets named (marks the agents' run-time sets it leaves out,
    // drops own keys equal to inherited ones). Placements of the last load still waiting for their
    // agents are kept in it.
    static SaveGame Collect();

    // ---- loading ----
    // The load the next Update carries out; a later request replaces it, an empty one cancels it.
    static void RequestLoad(const String& name);
    static const String& GetPendingLoad();
    // The frame step: nothing without a request. A name with the extension "lua" (exactly) restarts the
    // scripts from that script with "loaded" false, and forgets the placements of the last load; a script
    // the game's folders do not hold leaves the running game as it was (one console error, false). Any
    // other is a save: the whole file is read and checked first, and a file that cannot be read leaves the
    // running game as it was (one console error, false). Then dialogs stop, scenes close, the script host
    // shuts down, the run-time sets are cleared and the controllers killed; the sets are restored and the
    // scripts restart from the record's script with "loaded" true. The request is gone either way.
    static bool Update();
    // The placements of the last loaded save, given to the agents that exist now and not yet placed.
    // An attachment to an agent that is not there places the agent without attaching it; one that would
    // hang the agent below itself or its own child places it and leaves its parent as it was. An agent
    // that hung from nothing when saved is let go of the parent its scene gave it again.
    static void ApplyAgentInfo();
    // The record of the last load.
    static const SaveGame& GetLoadedSave();
    // Reads a save's bytes into scratch objects only, as a load checks a file before it acts on it:
    // true when the record and every set it names read whole.
    static bool CheckSaveBytes(const std::vector<uint8_t>& bytes);

    // ---- run-time property sets ----
    // Every loaded set marked run-time: one nothing else holds leaves the cache, any other loses its
    // keys; at shutdown each also becomes purgeable.
    static void ClearRuntimeProperties(bool atShutdown);

    // ---- the image ----
    // Makes the texture kImageName (non-purgeable) one texel of opaque magenta.
    static void CacheImage();
    // The image a save file carries in its trailer, read into the texture "<file name>.d3dtx"; an empty
    // handle when the file has none or it cannot be read, and when that name is a texture of the game's
    // own (cached or among its files), which is left as it is.
    static Handle<C3Texture> LoadImage(const String& name);

    // ---- life ----
    static void Initialize() {}
    static void Shutdown();
    // Allows (true) or holds back (false) the hardware exits Reset, Power, Channel and Manual; nests.
    static void SetSystemExitsEnabled(bool enabled);

    // ---- the user archive ----
    // False: user data lives in a plain folder, so saves never rewrite an archive.
    static bool UsesUserArchive();
    // The mounted archive whose file is "user.cvarch", or null.
    static CVArchive* GetUserArchive();
    // The save's call into the archive writer: files (source file name -> entry name) go into the user
    // archive, only when saves use it. False when they do not, or when the archive refuses them.
    static bool StoreInUserArchive(const FileNameMap& files);
};

// "<file-name part of name>" with its extension set to "save": where Save writes and what a load reads.
String SaveGameFileName(const String& name);

// "class SaveGame", a resource of the extension "save", and "struct SaveGame::AgentInfo": member-wise.
template <> MetaClassDescription* GetMetaClassDescription<SaveGame>();
template <> MetaClassDescription* GetMetaClassDescription<SaveGame::AgentInfo>();
