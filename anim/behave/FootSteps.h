// FootSteps: the agent module that plays a footstep sound whenever one of the agent's feet touches down:
// a foot that rose above the upper height in the agent's own frame and drops below the lower one plays
// the next sound of the list, in order. Tied to the walk animator, steps sound only while the walk cycle
// plays at nearly full weight. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/DCArray.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class Node;
class PropertySet;
class SoundData;

class FootSteps final : public Periodic {
public:
    // Forward contribution from which a walking agent's steps sound.
    static constexpr float kMinWalkContribution = 0.9f;
    // A frame shorter than this freezes detection.
    static constexpr float kMinFrameTime = 1e-6f;

    // One watched foot: it starts down, so its first step needs a lift first.
    struct FootStepMonitor {
        // True when the foot touched down in this frame.
        bool Update(FootSteps& module);
        // Holds the node, measures it and counts it as down.
        void SetNode(Node* node, Agent& agent);

        Ptr<Node> mpNode;
        float mMinHeight = 0.0f;
        float mMaxHeight = 0.0f;
        bool mbDown = false;
        Vector3 mLocalPos;
    };

    FootSteps() = default;
    // Every field copied, with references of its own to the sounds and the foot nodes; the copy is a new
    // per-frame updater and binds no keys.
    FootSteps(const FootSteps& other);
    FootSteps& operator=(const FootSteps&) = delete;
    ~FootSteps() override;

    // The module's set-up: an agent carrying "module_footsteps.prop" gets one, bound to its keys and
    // attached to its node under the empty Symbol.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // Writes "module_footsteps.prop" with every key and its default (authoring only).
    static bool CreateModuleProps();
    static constexpr const char* kModulePropsName = "module_footsteps.prop";

    void BindPropertyCallbacks(Agent* agent);
    void Update() override;
    void PlayNextSound();
    Agent* GetAgent() const { return mpAgent; }

    void SetSoundFiles(const DCArray<Handle<SoundData>>& sounds);
    void SetVolumeAdjust(float volume) { mVolumeAdjust = volume; }
    void SetMinHeight(float height);
    void SetMaxHeight(float height);
    void SetUseWalkAnimator(bool use) { mbUseWalkAnimator = use; }
    void SetPreload(bool preload);
    void SetFootNodes(const DCArray<String>& names);
    void ResetSoundOrder();

    float GetVolumeAdjust() const { return mVolumeAdjust; }
    const DCArray<FootStepMonitor>& GetMonitors() const { return mMonitors; }
    int32_t GetNextSound() const { return mNextSound; }
    bool IsPreloading() const { return mbPreload; }

private:
    Agent* mpAgent = nullptr;
    bool mbUseWalkAnimator = true;
    bool mbPreload = false;
    int32_t mNextSound = 0;
    float mVolumeAdjust = 0.5f;
    float mMinHeight = 0.05f;
    float mMaxHeight = 0.075f;
    DCArray<int32_t> mSoundOrder;
    DCArray<String> mFootNodes;
    DCArray<Handle<SoundData>> mSounds;
    DCArray<FootStepMonitor> mMonitors;
};

// "FootSteps": no stored members (its agent is a pointer); reflection can create, construct, copy-construct,
// destroy and delete one, though its module makes it and its node's object data deletes it.
template <> MetaClassDescription* GetMetaClassDescription<FootSteps>();
