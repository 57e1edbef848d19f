// The effect manager: maps (effect type, feature word, effect quality) to the effect binary resource of
// that name ("Mesh_SKN_QHi.c3fxb"). One instance, made by EffectTypeTable::Init through the device
// hooks; the file-based implementation is the only one and holds no state.
#pragma once
#include <cstdint>

class C3Effect;
class C3EffectBinary;
template <class T> class Handle;

class C3EffectManagerImpl {
public:
    virtual ~C3EffectManagerImpl() = default;
    virtual bool Initialize() = 0;
    virtual Handle<C3EffectBinary> GetEffect(int32_t effectType, uint32_t features, int32_t quality) = 0;
    // An effect made without a binary; null when the manager makes none.
    virtual C3Effect* CreateEffect(int32_t effectType, int32_t quality, uint32_t features,
                                   uint32_t variants) = 0;
    // Once per frame, from the frame driver.
    virtual void Update() = 0;

    // Null until made, and after the shutdown.
    static C3EffectManagerImpl* Get();
};

class C3EffectManagerFXBImpl final : public C3EffectManagerImpl {
public:
    bool Initialize() override { return true; }
    // A handle to the cache entry of the file name; a name the cache cannot locate writes a console line
    // (the handle then loads nothing and the caller draws nothing).
    Handle<C3EffectBinary> GetEffect(int32_t effectType, uint32_t features, int32_t quality) override;
    C3Effect* CreateEffect(int32_t, int32_t, uint32_t, uint32_t) override { return nullptr; }
    void Update() override {}
};

// Fills the device hooks that make, find and shut down the effect manager.
void InstallEffectManagerHooks();
