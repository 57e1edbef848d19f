// Chore: the ".chore" resource, a timeline of rows (agents) playing shared resources, with a length.
#pragma once
#include <cstdint>
#include <vector>

#include "chore/ChoreAgent.h"
#include "chore/ChoreResource.h"
#include "foundation/DCArray.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/Handle.h"

class Agent;
class ChoreAgentInst;
class ChoreInst;
class HandleObjectInfo;
class MetaStream;
class PlaybackController;

class Chore {
public:
    static constexpr const char* kExtension = "chore";
    // The layout this engine writes.
    static constexpr int32_t kCurrentVersion = 1;

    enum : uint32_t {
        eResetNavCameras = 0x1,
        eFade = 0x2,
        eLoop = 0x4,
        eEndPause = 0x8,
    };
    // AddResource flags: with a chore's name, that chore's rows the present chore lacks are added too.
    enum : uint32_t { eAddResourceAddAgents = 0x1 };
    // SetLength's request to compute the length but keep a larger present one.
    static constexpr float kLengthKeepLarger = -2.0f;

    // How a chore's extents are taken: from its language resources or spilling past them. Whoever makes
    // the value sets it; no value is 0.
    struct EnumExtentsMode {
        enum : int32_t { eLangRes = 1, eSpillout = 2 };
        int32_t mVal;
    };

    Chore();
    Chore(const Chore&) = delete;
    Chore& operator=(const Chore&) = delete;
    // A chore made in memory takes itself out of the record made for it, so a handle that outlives it
    // names nothing.
    ~Chore();

    int32_t GetNumAgents() const { return mAgents.GetSize(); }
    // The row at the index; null out of range.
    ChoreAgent* GetAgent(int32_t i) const {
        return i >= 0 && i < mAgents.GetSize() ? mAgents[i].get() : nullptr;
    }
    // The index of the first row of that agent, the name's case ignored; -1 when none.
    int32_t FindAgent(const String& name) const;
    // Appends every row's agent name, in row order.
    void GetAgentNames(DCArray<String>& names) const;
    // Appends a row for the agent; returns its index.
    int32_t AddAgent(const String& name);
    // Removes and destroys the row at the index; nothing out of range.
    void RemoveAgent(int32_t index);

    // The remap every chore instance takes when it is given none: a row named like a key plays on the
    // agent the value names. Empty at start; replaced whole by a copy.
    static void SetAgentRemap(const Map<String, String>& remap);
    static const Map<String, String>& GetAgentRemap();

    int32_t GetNumResources() const { return mResources.GetSize(); }
    // The resource at the index (the caller keeps it in range).
    ChoreResource* GetResource(int32_t i) const { return mResources[i].get(); }
    // The indices of every resource with that name (case ignored), in order.
    std::vector<int32_t> GetResourceIndices(const String& name) const;
    // Appends a resource of that name, with its control values, and returns its index; with
    // eAddResourceAddAgents and a chore's name, the rows of that chore this chore lacks are added (empty).
    int32_t AddResource(const String& name, uint32_t flags = 0);

    // A length above 0 is stored. Otherwise the length becomes the latest end of any resource (its blocks'
    // ends and its control values' last keys; 0 with none), except that kLengthKeepLarger keeps a present
    // length larger than that.
    void SetLength(float length);

    // The handle the chore knows itself by (not stored); an empty handle clears it. A handle to a record
    // made for this chore in memory (not the cache's) is also remembered until the chore goes.
    void SetOwnHandle(const Handle<Chore>& handle);
    const Handle<Chore>& GetOwnHandle() const { return mhOwn; }
    // The cache record the chore was loaded into (operation 0 gives it); null for a chore made in memory.
    HandleObjectInfo* GetHandleObjectInfo() const;
    void SetHandleObjectInfo(HandleObjectInfo* info);

    // Plays the chore on the controller at the priority: a ChoreInst becomes the controller's object data,
    // with one agent instance per row (remapped by `remap` when it is given and not empty, else by the
    // global remap), and the controller takes the chore's name, the priority, the length and the end
    // pause; the resources take their time and contribution at once. Null (nothing changed) without a
    // controller. Null too when what a row starts ends the chore (a script hearing of a line finishes its
    // controller): the later rows and resources do not start, and the instance goes once the start is
    // through.
    ChoreInst* CreateInstance(int32_t priority, const Map<String, String>* remap,
                              PlaybackController* controller);
    // One more row playing on the agent within the chore instance of the controller; null when the
    // controller plays no instance of this chore.
    ChoreAgentInst* CreateAgentInstance(ChoreAgent* row, Agent* agent, PlaybackController* controller);
    // Writing stores the current layout; reading a damaged file (a count past the bytes left, a bad
    // version) fails the stream with one console error and leaves the chore as a new one. Rows' resource
    // indices out of range are dropped with one console line.
    bool Serialize(MetaStream& stream);
    // Empties rows and resources; the members stay.
    void Clear();

    String mName;
    int32_t mVersion = 0;
    uint32_t mFlags = 0;
    float mLength = 0.0f;
    float mRenderDelay = 0.0f;
    DCArray<Ptr<ChoreAgent>> mAgents;
    DCArray<Ptr<ChoreResource>> mResources;

private:
    void DropBadResourceIndices();
    // A failed read: one console error, and the chore left as a new one.
    bool RefuseAll(MetaStream& stream, const char* what);
    void ClearAll();
    // The rows of the chore of that name (loaded through the cache) that this chore lacks, added empty.
    void AddAgentsOf(const String& choreName);

    Handle<Chore> mhOwn;
    // The record made for this chore in memory, held until the chore goes (see ~Chore).
    Handle<Chore> mhMadeFor;
    Ptr<HandleObjectInfo> mpHandleInfo;
};

// "class Chore", extension "chore": the members mName, mVersion, mFlags, mLength, mRenderDelay; operations
// 20 (the whole file) and 11 (the length).
template <> MetaClassDescription* GetMetaClassDescription<Chore>();
// "struct Chore::EnumExtentsMode": mVal (int, the values "eLangRes" 1 and "eSpillout" 2) and
// Baseclass_EnumBase, stored as its value.
template <> MetaClassDescription* GetMetaClassDescription<Chore::EnumExtentsMode>();
