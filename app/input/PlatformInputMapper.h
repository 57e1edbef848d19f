// The platform input mapper: a built-in table that turns the codes of named console pads (the
// 0x1100-0x1400 range) into the generic joystick and mouse codes that game input mappers listen to.
// The joystick queues its buttons and D-pad through it; input code names list the pad controls that
// map onto a code. One shared instance exists from start-up (CreateDefault) on.
#pragma once
#include <cstdint>

#include "app/input/InputCodes.h"
#include "foundation/DCArray.h"
#include "foundation/Ptr.h"
#include "foundation/String.h"
#include "object/MetaClassGetter.h"

class Agent;
class InputMapper;

class PlatformInputMapper : public PtrCountedOwning {
public:
    struct EventMapping {
        int32_t mPlatformInputCode = kInputNone; // a controller code
        int32_t mInputCode = kInputNone;         // the engine code it stands for
    };
    // The built-in table holds this many mappings.
    static constexpr int kDefaultMappingCount = 50;

    // Builds the shared instance with the built-in table, replacing (and releasing) any previous one.
    static void CreateDefault();
    // The shared instance; null before the first start-up.
    static Ptr<PlatformInputMapper> Get();

    void AddMapping(int32_t platformCode, InputCode code);
    // Empties `out`, then appends the controller code of every mapping onto `code`, in table order.
    void GetPlatformCodes(InputCode code, DArray<int>& out) const;
    // For every mapping of the event's controller code, in table order, queues the event with the
    // mapping's engine code instead (InputMapper::QueueEvent). A code without mappings queues nothing.
    void QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                    InputMapper* target) const;
    const DCArray<EventMapping>& GetMappings() const { return mMappings; }

    String mName; // left empty

private:
    DCArray<EventMapping> mMappings;
};

// Hands a controller event to the shared platform mapper when it exists (how the joystick queues
// its buttons and D-pad); without one the event is dropped.
void QueuePlatformInputEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                             InputMapper* target);

template <> MetaClassDescription* GetMetaClassDescription<PlatformInputMapper::EventMapping>();
