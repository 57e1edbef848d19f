// The scene library's hook lists: what scenes and agents tell the libraries above them (behaviour
// modules, chores, dialogs, navigation, save games, cameras) at fixed points of their life. Each owner
// adds its hooks when it installs its seams; every list is empty until then.
#pragma once
#include <utility>

#include "foundation/DArray.h"

class Agent;
class Scene;

// Hooks of one event, called in the order they were added. Main thread only.
template <class... Args> class SceneHookList {
public:
    using Hook = void (*)(Args...);

    // Appended after the hooks already listed; null, or a hook already listed, changes nothing.
    void Add(Hook hook) {
        if (hook && !Contains(hook))
            mHooks.PushBack(hook);
    }
    // False when the hook is not listed.
    bool Remove(Hook hook) {
        DArray<Hook> kept;
        for (const Hook listed : mHooks)
            if (listed != hook)
                kept.PushBack(listed);
        const bool removed = kept.GetSize() != mHooks.GetSize();
        mHooks = std::move(kept);
        return removed;
    }
    bool Contains(Hook hook) const {
        for (const Hook listed : mHooks)
            if (listed == hook)
                return true;
        return false;
    }
    int GetCount() const { return mHooks.GetSize(); }
    void Clear() { mHooks.Clear(); }

    // Calls the hooks listed when the call begins, over a copy of the list: a hook that removes itself
    // (or another) does not make the walk skip its neighbour, and one added meanwhile waits for the next
    // call.
    void Call(Args... args) const {
        const DArray<Hook> snapshot(mHooks);
        for (const Hook hook : snapshot)
            hook(args...);
    }

private:
    DArray<Hook> mHooks;
};

struct SceneHooks {
    // Scene::RemoveAll, before the first scene closes: acting monitors, dialogs, triggers and physics
    // let go of what they hold. Owners add theirs in library order, which is the order the reset needs.
    SceneHookList<> mReset;
    // A scene switch opened its scene and ran its scripts (subtitles forget the lines reported missing).
    SceneHookList<> mSceneSwitched;
    // Agent::ProcessPendingAgents has set agents up: saved agent states can be applied to the agents
    // that now exist.
    SceneHookList<> mAgentsCreated;
    // Agent::Teardown, after the agent's destroy callbacks and before its modules go: nothing may keep
    // the agent (triggers, post effects).
    SceneHookList<Agent&> mAgentDestroyed;
    // Agent::SetVisible changed the agent's hidden flag (true: now hidden): the walk animator pauses or
    // resumes what it plays on the agent.
    SceneHookList<Agent&, bool> mAgentHidden;
    // The scene's active camera changed.
    SceneHookList<Scene&> mCameraChanged;
    // Scene::SetTimeScale stored a new scale: the scene's playback controllers pick it up.
    SceneHookList<Scene&> mTimeScaleChanged;
};

extern SceneHooks gSceneHooks;
