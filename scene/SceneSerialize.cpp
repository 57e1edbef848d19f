// The ".scene" form: the scene's members, then its agent records, each with its name and scene
// property set; a read files the records by name and drops those made at run time.
#include "foundation/Console.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "scene/Scene.h"
#include "scene/SceneConsole.h"

namespace {

// Keeps the load batch open for exactly the agent list: sets read inside it join their parents when it
// ends, whatever path the read takes.
struct LoadBatch {
    LoadBatch() { PropertySet::BeginLoadBatch(); }
    ~LoadBatch() { PropertySet::EndLoadBatch(); }
    LoadBatch(const LoadBatch&) = delete;
    LoadBatch& operator=(const LoadBatch&) = delete;
};

bool SerializeRecord(Scene::AgentInfo& info, MetaStream& stream) {
    return RunMetaOperation(&info, GetMetaClassDescription<Scene::AgentInfo>(), nullptr, eMetaOp_Serialize,
                            &stream) != eMetaOp_Fail &&
           !stream.HasError();
}

} // namespace

bool SceneAgentInfo::Serialize(MetaStream& stream) {
    // A scene set that is never written (its flags, read from a file, may say so) would leave the
    // record's block empty, and the scene could not be read again: the write fails instead.
    if (!stream.IsRead() && (mAgentSceneProps.GetPropertyFlags() & PropertySet::ePropFlag_NeverSerialized)) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "the scene properties of the agent " << mAgentName.c_str()
            << " are never written, so the scene cannot be written to " << stream.GetFileName();
        stream.SetError();
        return false;
    }
    // Parents taken from other scenes belong to this run only: a written file keeps its own parents.
    const bool relink = !stream.IsRead() && GetLoadedOriginScene();
    if (relink)
        UnlinkOriginProps();
    const bool ok = DefaultMetaOperation_Serialize(this, GetMetaClassDescription<SceneAgentInfo>(), nullptr,
                                                   &stream) != eMetaOp_Fail;
    mAgentNameSymbol = Symbol(mAgentName);
    if (relink)
        LinkOriginProps();
    return ok && !stream.HasError();
}

bool Scene::Serialize(MetaStream& stream) {
    const uint64_t reportMark = ConsoleBase::Get().GetTotalLines();
    const bool reading = stream.IsRead();
    // Records already held stay; only those this read appends are its own.
    AgentInfo* const heldTail = mAgentList.GetTail();
    bool ok = DefaultMetaOperation_Serialize(this, GetMetaClassDescription<Scene>(), nullptr, &stream) !=
                  eMetaOp_Fail &&
              !stream.HasError();
    if (ok) {
        const LoadBatch batch;
        // The list's size block is the scene's own, not a member's: streams without member blocks keep it.
        stream.BeginBlock();
        if (!reading) {
            uint32_t count = uint32_t(mAgentList.GetCount());
            stream.Serialize(count);
            for (AgentInfo* info = mAgentList.GetHead(); info && ok; info = AgentList::GetNext(info))
                ok = SerializeRecord(*info, stream);
        } else {
            int32_t count = 0;
            stream.Serialize(count);
            // A negative count is an empty list; one that the bytes left cannot hold (every record takes
            // more than a byte) is damage, refused before anything is made for it.
            if (count < 0)
                count = 0;
            if (stream.HasError() || uint64_t(count) > stream.GetRemaining()) {
                stream.SetError();
                ok = false;
            }
            for (int32_t i = 0; ok && i < count; ++i) {
                AgentInfo* const info = new AgentInfo();
                mAgentList.PushTail(info);
                ok = SerializeRecord(*info, stream);
                // Names key the agents: a second record of a name would be an agent nobody finds.
                if (ok && FindAgentInfo(info->mAgentNameSymbol)) {
                    ConsoleLine(eConsoleError, kSceneConsoleChannel)
                        << "the agent " << info->mAgentName.c_str() << " is given twice in "
                        << stream.GetFileName();
                    ok = false;
                }
                if (ok)
                    mAgentMap.Insert(*info);
            }
        }
        stream.EndBlock();
        ok = ok && !stream.HasError();
    }
    if (!reading)
        return ok;

    AgentInfo* const firstRead = heldTail ? AgentList::GetNext(heldTail) : mAgentList.GetHead();
    if (!ok) {
        // Nothing half-read stays: the records this read made go again.
        for (AgentInfo* info = firstRead; info;) {
            AgentInfo* const next = AgentList::GetNext(info);
            DropAgentInfo(info);
            info = next;
        }
        stream.SetError();
        if (ConsoleBase::Get().CountErrorsSince(reportMark) == 0)
            ConsoleLine(eConsoleError, kSceneConsoleChannel)
                << "could not read the scene " << mName.c_str() << " from " << stream.GetFileName()
                << ": it ends early or is damaged";
        return false;
    }
    // Records made at run time are never kept from a file.
    for (AgentInfo* info = mAgentList.GetHead(); info;) {
        AgentInfo* const next = AgentList::GetNext(info);
        if (info->IsTransient())
            DropAgentInfo(info);
        info = next;
    }
    // The meshes read the file's colour filter through the renderer's view of the settings: a key of
    // the same value later changes nothing, so the view follows the file now.
    RefreshRenderValues();
    return true;
}
