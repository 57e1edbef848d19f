// The built-in console-pad table and its translation of controller events.
#include "app/input/PlatformInputMapper.h"

#include "app/input/InputMapper.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"

namespace {

// Pad by pad (Xbox, Wii, PS3, iPhone); a controller code with two rows gives its button code first
// and its mouse code second.
constexpr PlatformInputMapper::EventMapping kDefaultTable[] = {
    // Xbox
    {0x1100, 0x200},
    {0x1100, 0x300},
    {0x1101, 0x201},
    {0x1101, 0x301},
    {0x1102, 0x202},
    {0x1103, 0x203},
    {0x1104, 0x204},
    {0x1105, 0x205},
    {0x1109, 0x206},
    {0x1108, 0x207},
    {0x1106, 0x208},
    {0x1107, 0x209},
    {0x110A, 0x20A},
    {0x110B, 0x20B},
    {0x110C, 0x20F},
    {0x110D, 0x20E},
    {0x110E, 0x20C},
    {0x110F, 0x20D},
    // Wii
    {0x1200, 0x300},
    {0x1201, 0x301},
    {0x1202, 0x202},
    {0x1203, 0x203},
    {0x1204, 0x204},
    {0x1205, 0x205},
    {0x1206, 0x206},
    {0x1207, 0x20F},
    {0x1208, 0x20E},
    {0x1209, 0x20C},
    {0x120A, 0x20D},
    {0x120B, 0x208},
    {0x120C, 0x209},
    // PS3
    {0x1303, 0x200},
    {0x1303, 0x300},
    {0x1302, 0x201},
    {0x1302, 0x301},
    {0x1300, 0x202},
    {0x1301, 0x203},
    {0x1304, 0x204},
    {0x1307, 0x205},
    {0x130B, 0x206},
    {0x130A, 0x207},
    {0x1305, 0x208},
    {0x1308, 0x209},
    {0x1306, 0x20A},
    {0x1309, 0x20B},
    {0x130C, 0x20F},
    {0x130D, 0x20E},
    {0x130E, 0x20C},
    {0x130F, 0x20D},
    // iPhone
    {0x1400, 0x304},
};
// Xbox, Wii, PS3 and iPhone give 18 + 13 + 18 + 1 = 50 rows; adding or removing one without
// changing the constant stops the build.
static_assert(sizeof kDefaultTable / sizeof kDefaultTable[0] == PlatformInputMapper::kDefaultMappingCount);

// Built on the first call and null until CreateDefault assigns it. It returns a reference so that
// CreateDefault can replace the pointer itself.
Ptr<PlatformInputMapper>& Shared() {
    static Ptr<PlatformInputMapper> shared;
    return shared;
}

} // namespace

void PlatformInputMapper::CreateDefault() {
    const Ptr<PlatformInputMapper> mapper = new PlatformInputMapper;
    for (const EventMapping& mapping : kDefaultTable)
        mapper->AddMapping(mapping.mPlatformInputCode, mapping.mInputCode);
    // Published only once filled, so Get never hands out a half-built table.
    Shared() = mapper;
}

// Returns a Ptr by value, so a caller's copy holds its own reference if CreateDefault replaces the
// instance meanwhile.
Ptr<PlatformInputMapper> PlatformInputMapper::Get() {
    return Shared();
}

// Appends without looking for duplicates: a pair added twice makes QueueEvent queue its event
// twice. Call order becomes table order.
void PlatformInputMapper::AddMapping(int32_t platformCode, InputCode code) {
    EventMapping& mapping = mMappings.PushBackDefault();
    mapping.mPlatformInputCode = platformCode;
    mapping.mInputCode = code;
}

// The reverse lookup of QueueEvent. With the built-in table, 0x202 gives 0x1102, 0x1202, 0x1300.
void PlatformInputMapper::GetPlatformCodes(InputCode code, DArray<int>& out) const {
    out.Clear();
    for (const EventMapping& mapping : mMappings)
        if (mapping.mInputCode == code)
            out.PushBack(mapping.mPlatformInputCode);
}

void PlatformInputMapper::QueueEvent(int32_t code, int32_t type, float x, float y, Agent* agent,
                                     int32_t controller, InputMapper* target) const {
    // The loop goes on after a match because a code may have several rows: 0x1100 queues 0x200,
    // then 0x300. The InputMapper qualifier matters: a bare QueueEvent would call this method
    // again with the engine code, which no built-in row lists as a controller code, and the event
    // would be lost.
    for (const EventMapping& mapping : mMappings)
        if (mapping.mPlatformInputCode == code)
            InputMapper::QueueEvent(mapping.mInputCode, type, x, y, agent, controller, target);
}

void QueuePlatformInputEvent(int32_t code, int32_t type, float x, float y, Agent* agent, int32_t controller,
                             InputMapper* target) {
    // The local Ptr keeps the mapper alive for the whole call.
    if (const Ptr<PlatformInputMapper> mapper = PlatformInputMapper::Get())
        mapper->QueueEvent(code, type, x, y, agent, controller, target);
}

template <> struct MetaTypeTable<PlatformInputMapper::EventMapping> {
    static constexpr const char* kName = "struct PlatformInputMapper::EventMapping";
    // The name strings are independent of the member pointers, so renaming a field in C++ does not
    // change its described name.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&PlatformInputMapper::EventMapping::mPlatformInputCode>("mPlatformInputCode"),
        MetaMember<&PlatformInputMapper::EventMapping::mInputCode>("mInputCode"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<PlatformInputMapper::EventMapping>() {
    return MetaClassDescriptionFromTable<PlatformInputMapper::EventMapping>();
}
