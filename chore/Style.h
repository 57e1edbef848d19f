// Style: an agent's acting style as object data of its node, and what the animation player tells it (a
// value that animates one of its keys, a controller that let go of the agent). The behaviour library
// derives the agent module from it; this library only finds it and passes the news on.
#pragma once
#include "object/MetaClassGetter.h"

class Agent;
class AnimationValueInterfaceBase;
class Node;
class PlaybackController;
class Symbol;

// Deleting the object data (the node going, or DeleteObjData<Style>) runs the most-derived destructor.
// Main thread only.
class Style {
public:
    Style() = default;
    Style(const Style&) = delete;
    Style& operator=(const Style&) = delete;
    virtual ~Style();

    // The controller plays a value that targets one of the style's keys (the value's name) on the agent.
    // False refuses it (the key is driven already); the base style takes every value.
    virtual bool OnAnimatedKey(PlaybackController* controller, AnimationValueInterfaceBase* value);
    // The controller stopped driving the agent. The base style holds nothing.
    virtual void OnControllerRemoved(PlaybackController* controller);

    // The style attached to the node under the name; null when none (nothing is made).
    static Style* Find(Node* node, const Symbol& name);
    // The style of the agent's node under the empty name; null without a node or a style.
    static Style* Find(Agent& agent);
    // Attaches the style to the node under the name; the node owns it from then on. Null (the style
    // stays the caller's) without a node or style, or when no entry can be had.
    static Style* Attach(Node* node, Style* style, const Symbol& name);

    // The animation player's two style hooks, passed to the agent's style when its node has one.
    static void InstallAnimationHooks();
};

// "class Style": no members; made (a base style), deleted through the virtual destructor, constructed and
// destroyed in place; never copied.
template <> MetaClassDescription* GetMetaClassDescription<Style>();
