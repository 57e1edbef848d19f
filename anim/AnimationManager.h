// AnimationManager: the animation player's record of one agent, kept as object data of the agent's node:
// the agent, the controllers playing on it and the mixers of its animated property keys.
#pragma once
#include <cstdint>

#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

class Agent;
class Animation;
class AnimationMixerBase;
class PlaybackController;

class AnimationManager {
public:
    AnimationManager() = default;
    // The agent and both sets; the property mixers belong to one manager and are not copied.
    AnimationManager(const AnimationManager& other);
    AnimationManager& operator=(const AnimationManager&) = delete;
    ~AnimationManager();

    // The agent's manager (object data of its node under the empty Symbol), created when `create` is set
    // and none exists; null without a node.
    static AnimationManager* Get(Agent& agent, bool create);

    // The animations to play for `animation` on this agent: the animation itself (variants chosen by the
    // acting styles join it once those exist).
    void GatherVariants(Animation* animation, Set<Animation*>& out) const;
    // Plays the animation's values on the controller onto this manager's agent, with every target allowed,
    // and remembers the controller. When a controller's values leave (RemoveController) its skeleton and
    // property entries go with it.
    bool ApplyAnimation(PlaybackController* controller, Animation* animation);
    // Unbinds every value the controller plays on the agent's skeleton and property keys; forgets the
    // controller.
    void RemoveController(PlaybackController* controller);
    // The first remembered controller with that name; null when none.
    PlaybackController* FindController(const Symbol& name) const;

    // The mixer of one property key, created for `valueType` when `create` is set. Null when the type has
    // no mixer.
    AnimationMixerBase* GetPropertyMixer(const Symbol& key, MetaClassDescription* valueType, bool create);
    // Each property mixer computes into its key of the agent's properties (keys whose mixer contributes
    // nothing keep their values).
    void UpdateProperties();

    Agent* mpAgent = nullptr;
    Set<String> mNames;
    Set<Ptr<PlaybackController>> mpControllers;

private:
    Map<Symbol, AnimationMixerBase*> mPropertyMixers;
};

// "class AnimationManager": the members mpAgent and mpControllers.
template <> MetaClassDescription* GetMetaClassDescription<AnimationManager>();
