// LuaCallback: a call of a global script function with typed values, posted from any thread (the
// asynchronous web requests, remote sync) and made on the main thread by the script host's frame step.
#pragma once
#include "foundation/LinkedList.h"
#include "foundation/String.h"

#include <vector>

struct lua_State;
class MetaClassDescription;

class LuaCallback : public ListNode<LuaCallback> {
public:
    // An empty name calls nothing.
    explicit LuaCallback(const String& functionName);
    ~LuaCallback();
    LuaCallback(const LuaCallback&) = delete;
    LuaCallback& operator=(const LuaCallback&) = delete;

    // Appends a copy of the value, made through its type description on the engine heap. False (nothing
    // appended) for a type that cannot copy its values, or when the heap has no room.
    bool AddArgument(const void* value, MetaClassDescription* type);

    const String& GetFunctionName() const { return mFunctionName; }
    int GetArgumentCount() const { return int(mArguments.size()); }

    // Any thread: the completion list takes the callback over (null is ignored).
    static void Post(LuaCallback* callback);
    // Main thread, once per frame: calls every posted function with its values (pushed by their types),
    // on L, then frees the callbacks. The list is taken whole first, so a callback posted meanwhile (a
    // script's own) waits for the next frame and the list's lock is never held while scripts run.
    // Without a state (L null) the callbacks wait for one. A name that is no global function is
    // reported and its callback dropped.
    static void DrainAll(lua_State* L);
    // Frees every posted callback without calling it (the script state is going).
    static void ClearAll();
    static int GetPostedCount();

private:
    struct Argument {
        void* mpValue;
        MetaClassDescription* mpType;
    };
    String mFunctionName;
    std::vector<Argument> mArguments;
};
