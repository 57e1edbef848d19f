// The end of the script object of a value that scripts could hold.
#include "script/ScriptLockCount.h"

#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

void ScriptDeleteObjectOfValue(const void* value, const ScriptLockCount& locks) {
    if (locks.mCount <= 0)
        return;
    Ptr<ScriptObject> found = ScriptManager::FindScriptObject(value);
    ScriptObject* const object = found.get();
    // Our own count goes before the object does.
    found = nullptr;
    if (object)
        ScriptManager::DeleteScriptObject(object);
}
