// The node-begin and node-end script callbacks: the two process-wide maps and their calls.
#include "dialog/DlgNodeCallbacks.h"

#include "dialog/DlgObjID.h"
#include "foundation/Console.h"
#include "foundation/Map.h"
#include "script/ScriptManager.h"

namespace {

constexpr const char* kObjectIDPrefix = "dlg_id: ";

using CallbackMap = Map<int32_t, String>;

// The static is made on the first call, so callbacks can be set without depending on the start-up
// order of other units.
CallbackMap& GetBeginCallbacks() {
    static CallbackMap sMap;
    return sMap;
}

CallbackMap& GetEndCallbacks() {
    static CallbackMap sMap;
    return sMap;
}

// Because an empty name erases instead of being stored, a name found in the map is never empty.
void SetCallback(CallbackMap& map, int32_t type, const String& functionName) {
    if (functionName.empty())
        map.erase(type);
    else
        map[type] = functionName;
}

// The pointer leads into the map and is lost once the entry is erased, so callers copy the name
// before running any script.
const String* FindCallback(const CallbackMap& map, int32_t type) {
    const auto found = map.find(type);
    return found == map.end() ? nullptr : &found->second;
}

void CallOne(const String& functionName, const Handle<Dlg>& dlg, const DlgObjID& object, int32_t a,
             int32_t b) {
    if (!ScriptManager::GetState()) {
        ConsoleLine(eConsoleError, kDlgChannel)
            << "No script host: the node callback " << functionName << " is not called";
        return;
    }
    // The resource name and the id go in as values: game data never becomes script source.
    const String objectText = String(kObjectIDPrefix) + String(object.GetValue());
    ScriptManager::CallGlobalWithStringsAndInts(functionName, dlg.GetObjectName(), objectText, a, b);
}

// Runs the type's own callback, then the one for every node. With functions set for types 5 and
// 20, type 5 calls both in that order. Type 20 itself stops after the first step, which would
// otherwise call the same function twice.
void CallCallbacks(const CallbackMap& map, int32_t type, const Handle<Dlg>& dlg, const DlgObjID& object,
                   int32_t a, int32_t b) {
    // Copies: a callback may set or clear callbacks.
    if (const String* const own = FindCallback(map, type)) {
        const String name = *own;
        CallOne(name, dlg, object, a, b);
    }
    if (type == kDlgCallbackType_AllNodes || type == kDlgCallbackType_Choice ||
        type == kDlgCallbackType_ConditionalCase)
        return;
    // Looked up only after the first call has returned, so a callback that clears or replaces the
    // function for every node affects this same event.
    if (const String* const all = FindCallback(map, kDlgCallbackType_AllNodes)) {
        const String name = *all;
        CallOne(name, dlg, object, a, b);
    }
}

} // namespace

void SetNodeBeginCallback(int32_t type, const String& functionName) {
    SetCallback(GetBeginCallbacks(), type, functionName);
}

void SetNodeEndCallback(int32_t type, const String& functionName) {
    SetCallback(GetEndCallbacks(), type, functionName);
}

// Begin and end callbacks live in separate maps, so both have to be emptied.
void ClearNodeCallbacks() {
    GetBeginCallbacks().clear();
    GetEndCallbacks().clear();
}

void CallNodeBeginCallback(int32_t type, const Handle<Dlg>& dlg, const DlgObjID& object, int32_t a,
                           int32_t b) {
    CallCallbacks(GetBeginCallbacks(), type, dlg, object, a, b);
}

void CallNodeEndCallback(int32_t type, const Handle<Dlg>& dlg, const DlgObjID& object, int32_t a, int32_t b) {
    CallCallbacks(GetEndCallbacks(), type, dlg, object, a, b);
}
