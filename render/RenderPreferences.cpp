// The preference seams and their in-memory stand-in.
#include "render/RenderPreferences.h"

#include "foundation/Symbol.h"

#include <map>
#include <vector>

namespace {

struct StandIn {
    bool mbLoaded = true;
    std::map<Symbol, PrefValue, SymbolLess> mPrefs;
    std::map<Symbol, bool, SymbolLess> mRenderingSystem;
    // Per key, callbacks in the order they were added.
    std::map<Symbol, std::vector<PrefKeyCallback>, SymbolLess> mCallbacks;
};

StandIn& GetStandIn() {
    static StandIn standIn;
    return standIn;
}

// Runs the key's callbacks in the order they were added. The [] lookup leaves an empty list behind
// for a key that had none, which GetCallbackCount still reports as 0.
void Notify(const Symbol& key, const PrefValue& value) {
    // A copy: a callback may bind or unbind callbacks of the key.
    const std::vector<PrefKeyCallback> callbacks = GetStandIn().mCallbacks[key];
    for (PrefKeyCallback callback : callbacks)
        callback(value);
}

bool IsLoaded() {
    return GetStandIn().mbLoaded;
}

bool GetBool(const Symbol& key, bool& value) {
    const PrefValue v = RenderPreferenceStandIn::GetValue(key);
    // The kind must match exactly: a key stored as eInt 1 is not read as true. On false the
    // caller's variable keeps what it held, so a default can be put there beforehand.
    if (!IsLoaded() || v.mKind != PrefValue::eBool)
        return false;
    value = v.mBool;
    return true;
}

bool GetVector2(const Symbol& key, Vector2& value) {
    const PrefValue v = RenderPreferenceStandIn::GetValue(key);
    if (!IsLoaded() || v.mKind != PrefValue::eVector2)
        return false;
    value = v.mVector2;
    return true;
}

void SetVector2(const Symbol& key, const Vector2& value) {
    // Dropped silently while the set is not loaded. The false suppresses notification, so a write
    // through this seam does not run the key's callbacks.
    if (IsLoaded())
        RenderPreferenceStandIn::SetValue(key, PrefValue::Vec2(value), false);
}

bool RemoveCallback(const Symbol& key, PrefKeyCallback callback) {
    std::vector<PrefKeyCallback>& list = GetStandIn().mCallbacks[key];
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == callback) {
            list.erase(it);
            // Erasing invalidates the iterator, so the search ends here. A function bound twice
            // needs two calls to be gone.
            return true;
        }
    }
    return false;
}

void AddCallback(const Symbol& key, PrefKeyCallback callback) {
    GetStandIn().mCallbacks[key].push_back(callback);
}

void CallAll() {
    // Copied so that callbacks may bind or unbind while the loop runs; such changes count from the
    // next run.
    const auto callbacks = GetStandIn().mCallbacks;
    for (const auto& [key, list] : callbacks) {
        // Read when the key's turn comes, so a value changed by an earlier key's callback is the
        // one passed on.
        const PrefValue value = RenderPreferenceStandIn::GetValue(key);
        if (value.mKind != PrefValue::eNone)
            for (PrefKeyCallback callback : list)
                callback(value);
    }
}

bool GetRenderingSystem(const Symbol& key, bool& value) {
    const auto& set = GetStandIn().mRenderingSystem;
    const auto it = set.find(key);
    if (it == set.end())
        return false;
    value = it->second;
    return true;
}

} // namespace

RenderPreferenceSeams::RenderPreferenceSeams()
    : IsPrefsLoaded(&IsLoaded), GetPrefBool(&GetBool), GetPrefVector2(&GetVector2),
      SetPrefVector2(&SetVector2), RemoveKeyCallback(&RemoveCallback), AddKeyCallback(&AddCallback),
      CallAllKeyCallbacks(&CallAll), GetRenderingSystemBool(&GetRenderingSystem) {}

RenderPreferenceSeams gRenderPreferenceSeams;

namespace RenderPreferenceStandIn {

void Reset() {
    GetStandIn() = StandIn{};
}

void SetLoaded(bool loaded) {
    GetStandIn().mbLoaded = loaded;
}

void SetValue(const Symbol& key, const PrefValue& value, bool notify) {
    // Stored before the callbacks run, so a callback that reads the key back gets the new value.
    GetStandIn().mPrefs[key] = value;
    if (notify)
        Notify(key, value);
}

PrefValue GetValue(const Symbol& key) {
    const auto& prefs = GetStandIn().mPrefs;
    // A find instead of [], so that reading an absent key does not create an entry for it.
    const auto it = prefs.find(key);
    return it == prefs.end() ? PrefValue{} : it->second;
}

void SetRenderingSystemBool(const Symbol& key, bool value) {
    GetStandIn().mRenderingSystem[key] = value;
}

int GetCallbackCount(const Symbol& key) {
    const auto& callbacks = GetStandIn().mCallbacks;
    const auto it = callbacks.find(key);
    return it == callbacks.end() ? 0 : int(it->second.size());
}

} // namespace RenderPreferenceStandIn
