// What the render device reads of the engine preference set and of "rendering_system.prop", and the key
// callbacks it binds on the preference set: a seam, until property sets and the engine's preference
// handle reach the renderer.
//
// The defaults are a small in-memory stand-in (RenderPreferenceStandIn below) that behaves as the
// preference set does for these calls: values by key, callbacks bound per key, equal callbacks (the
// same function) removed one at a time, and a run of every key callback with the current values. The
// engine runs on it with the preference defaults (nothing stored: the device takes the defaults of
// the render surface metrics). The owner of the real preference set installs functions with the
// same contracts over GameEngine::GetPrefsHandle and the object cache's "rendering_system.prop".
#pragma once
#include <cstdint>

#include "foundation/Color.h"
#include "foundation/Vector.h"

class Symbol;

// A preference value as the device reads it and as its key callbacks receive it.
struct PrefValue {
    enum Kind : uint8_t { eNone, eBool, eInt, eVector2, eColor };
    Kind mKind = eNone;
    bool mBool = false;
    int32_t mInt = 0;
    Vector2 mVector2;
    Color mColor;

    static PrefValue Bool(bool v) {
        PrefValue p;
        p.mKind = eBool;
        p.mBool = v;
        return p;
    }
    static PrefValue Int(int32_t v) {
        PrefValue p;
        p.mKind = eInt;
        p.mInt = v;
        return p;
    }
    static PrefValue Vec2(const Vector2& v) {
        PrefValue p;
        p.mKind = eVector2;
        p.mVector2 = v;
        return p;
    }
    static PrefValue Col(const Color& c) {
        PrefValue p;
        p.mKind = eColor;
        p.mColor = c;
        return p;
    }
};

// A key callback: called with the key's new value. Two callbacks are equal when they are the same
// function.
using PrefKeyCallback = void (*)(const PrefValue& value);

struct RenderPreferenceSeams {
    // Whether the preference set is loaded (its handle loads it on demand).
    bool (*IsPrefsLoaded)();
    // The value when the key holds one of that type (parents searched); false and the value untouched
    // otherwise.
    bool (*GetPrefBool)(const Symbol& key, bool& value);
    bool (*GetPrefVector2)(const Symbol& key, Vector2& value);
    // Creates or replaces the key in the set itself.
    void (*SetPrefVector2)(const Symbol& key, const Vector2& value);
    // Removes the first callback of the key equal to the given one; whether there was one.
    bool (*RemoveKeyCallback)(const Symbol& key, PrefKeyCallback callback);
    void (*AddKeyCallback)(const Symbol& key, PrefKeyCallback callback);
    // Calls every key callback of the set once with its key's current value (keys without a value are
    // passed over).
    void (*CallAllKeyCallbacks)();
    // A bool of "rendering_system.prop" (parents searched); false when the set cannot be loaded or the
    // key is not there.
    bool (*GetRenderingSystemBool)(const Symbol& key, bool& value);

    RenderPreferenceSeams();
};

extern RenderPreferenceSeams gRenderPreferenceSeams;

// The stand-in behind the default seams, which tests drive.
namespace RenderPreferenceStandIn {
// Empties both sets and the callbacks; the preference set counts as loaded.
void Reset();
void SetLoaded(bool loaded);
// Stores a value; with notify, the key's callbacks run with it (as the set's deferred callbacks would).
void SetValue(const Symbol& key, const PrefValue& value, bool notify = true);
// The stored value (kind eNone when there is none).
PrefValue GetValue(const Symbol& key);
void SetRenderingSystemBool(const Symbol& key, bool value);
// Callbacks bound to the key now.
int GetCallbackCount(const Symbol& key);
} // namespace RenderPreferenceStandIn
