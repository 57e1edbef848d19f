// The part a chore agent instance plays for an animation run by hand: every value goes to one agent
// through the engine's binder, and the binds that took are counted.
#pragma once
#include "anim/AnimationPlay.h"
#include "scene/Agent.h"

namespace animtest {

class AgentValueBinding final : public AnimatedValueBinding {
public:
    explicit AgentValueBinding(Agent* agent = nullptr) : mpAgent(agent) {}
    Agent* GetAgent() const override { return mpAgent; }
    bool BindValue(AnimationValueInterfaceBase* value, PlaybackController* controller) override {
        const bool bound =
            mpAgent && BindAnimatedValue(*mpAgent, controller, value, eAnimTarget_All, nullptr);
        mBound += bound;
        return bound;
    }

    Agent* mpAgent;
    int mBound = 0;
};

} // namespace animtest
