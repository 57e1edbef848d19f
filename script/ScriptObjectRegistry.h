// The script host's record of its script objects: the three object lists, the map from engine objects
// to their script objects, the userdata the engine made for them, the sleep handlers no thread waits
// for any more, and the pool of thread records. Only the script object and thread files use it.
#pragma once
#include "foundation/LinkedList.h"
#include "foundation/List.h"
#include "script/ScriptObject.h"
#include "script/ScriptPointerMap.h"
#include "script/ScriptPublished.h"

class MetaClassDescription;
class SizeClassPool;

struct ScriptObjectRegistry {
    LinkedList<ScriptObject> mLists[3]; // by ScriptObject::ListKind
    // At most one current script object per engine object address.
    ScriptPointerMap mByObject;
    // Every "__ScriptObject" userdata the engine made and that is still alive, with its object. A
    // userdata scripts hold that is not here is never read as an object.
    ScriptPointerMap mByUserData;
    // Handlers whose thread stopped waiting before they were done; deleted once they report done.
    List<ScriptSleepHandler*> mAbandonedHandlers;
    // Whether the thread list may hold a Dead thread: raised when a thread is made Dead or joins the
    // list, lowered by a reaping that kept none. While it is down, reaping need not walk the list.
    bool mbDeadThreadsPossible = true;
};

namespace script_registry_detail {
ScriptObjectRegistry& MakeScriptObjectRegistry();
inline ScriptPublished<ScriptObjectRegistry> gRegistry;
} // namespace script_registry_detail

// Inline: every object read asks for it.
inline ScriptObjectRegistry& GetScriptObjectRegistry() {
    return script_registry_detail::gRegistry.GetOrMake(script_registry_detail::MakeScriptObjectRegistry);
}
// The pool "ThreadData", made on the first thread.
SizeClassPool& GetThreadDataPool();
// Whether a type is the agent's: an agent's table carries its property set's table under "mProps".
// Named rather than compared by address: the scene library that describes agents sits above.
bool IsScriptAgentType(const MetaClassDescription* type);
// A handler no thread waits for any more: deleted at once when it is done, else abandoned (its
// abandon hook runs) and kept until a poll finds it done.
void LetGoOfSleepHandler(ScriptSleepHandler* handler);
