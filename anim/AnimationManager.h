// AnimationManager: the animation player's record of one agent, kept as object data of the agent's node:
// the agent, the controllers playing on it and the mixers of its animated property keys.
#pragma once
#include <cstdint>

#include "anim/AnimationPlay.h"
#include "foundation/Map.h"
#include "foundation/Ptr.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "object/MetaClassGetter.h"

class Agent;
class Animation;
class AnimationMixerBase;
class AnimationValueInterfaceBase;
class PlaybackController;

// A value flag: the value targets a key of the agent's acting style, named by the value's name.
inline constexpr uint32_t kValueTargetsStyleKey = 0x1000;

// What the acting styles hear of the animation player; the acting library fills them. Unset: nothing.
struct AnimationStyleHooks {
    // A value that targets a style key is played on the agent by the controller.
    void (*OnAnimatedKey)(Agent& agent, PlaybackController* controller,
                          AnimationValueInterfaceBase* value) = nullptr;
    // A controller's values left the agent.
    void (*OnControllerRemoved)(Agent& agent, PlaybackController* controller) = nullptr;
};
extern AnimationStyleHooks gAnimationStyleHooks;

class AnimationManager {
public:
    AnimationManager() = default;
    // The agent and both sets; the property mixers belong to one manager and are not copied.
    AnimationManager(const AnimationManager& other);
    AnimationManager& operator=(const AnimationManager&) = delete;
    // Takes its finish callback off every remembered controller.
    ~AnimationManager();

    // The agent's manager (object data of its node under the empty Symbol), created when `create` is set
    // and none exists; null without a node.
    static AnimationManager* Get(Agent& agent, bool create);

    // The animations to play for `animation` on this agent: the animation itself (variants chosen by the
    // acting styles join it once those exist).
    void GatherVariants(Animation* animation, Set<Animation*>& out) const;
    // Plays the animation's values on the controller onto this manager's agent, to the targets the mask
    // allows (AnimatedValueTarget bits), and remembers the controller; each value that targets a style key
    // is also told to the style hook. The controller's finish removes it (RemoveController), so that its
    // values leave the agent before the animation that holds them may go.
    bool ApplyAnimation(PlaybackController* controller, Animation* animation,
                        uint32_t mask = eAnimTarget_All);
    // Unbinds every value the controller plays on the agent's skeleton, mover, mesh and property keys (the
    // skeleton instance drops the controller); forgets the controller and takes its finish callback off
    // it, and the style hook hears of it.
    void RemoveController(PlaybackController* controller);
    // The first remembered controller with that name; null when none.
    PlaybackController* FindController(const Symbol& name) const;

    // The mixer of one property key, created for `valueType` when `create` is set. Null when the type has
    // no mixer. Values for the key's transient target (eValueTransientTarget) have a mixer of their own.
    AnimationMixerBase* GetPropertyMixer(const Symbol& key, MetaClassDescription* valueType, bool create,
                                         bool transient = false);
    // Each property mixer computes into its key of the agent's properties (keys whose mixer contributes
    // nothing keep their values): the transient targets' into the agent's transient set, which saves
    // leave out, the others into its runtime set.
    void UpdateProperties();

    Agent* mpAgent = nullptr;
    Set<String> mNames;
    Set<Ptr<PlaybackController>> mpControllers;

private:
    // The finish callback ApplyAnimation hangs on a controller.
    void OnControllerFinished(PlaybackController* controller);

    Map<Symbol, AnimationMixerBase*> mPropertyMixers;
    Map<Symbol, AnimationMixerBase*> mTransientPropertyMixers;
};

// "class AnimationManager": the members mpAgent (never stored) and mpControllers.
template <> MetaClassDescription* GetMetaClassDescription<AnimationManager>();
// "class Ptr<class PlaybackController>": never stored.
template <> MetaClassDescription* GetMetaClassDescription<Ptr<PlaybackController>>();
