// A process that builds engine statics of several kinds, writes the order in which they are torn down
// at exit to a trace file, and gives memory back after the last engine exit function. The statics exit
// test runs it and reads the trace; under the sanitizers any fault at exit fails the process.
//
// Trace lines: "exit <name>" for each engine exit function (and the plain C++ static below),
// "late <what>" for the checks of the handler that runs after every engine exit function.
#include "foundation/CallbackList.h"
#include "foundation/Callbacks.h"
#include "foundation/CriticalSection.h"
#include "foundation/DCArray.h"
#include "foundation/EngineStatics.h"
#include "foundation/LinearHeap.h"
#include "foundation/Map.h"
#include "foundation/PerfCounter.h"
#include "foundation/Periodic.h"
#include "foundation/Ptr.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/ScriptHeap.h"
#include "foundation/Set.h"
#include "foundation/SizeClassPool.h"
#include "foundation/StdAllocator.h"
#include "foundation/String.h"
#include "foundation/StringArena.h"
#include "foundation/Thread.h"
#include "foundation/WeakPointer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace {

std::FILE* gTrace = nullptr;

void Trace(const char* kind, const char* name) {
    if (gTrace) {
        std::fprintf(gTrace, "%s %s\n", kind, name);
        std::fflush(gTrace);
    }
}

void ObserveExit(const char* name) {
    Trace("exit", name);
}

// ---- statics of several kinds, built top to bottom --------------------------------------------

EngineStatic<String> gShortText("ShortString", "prefs.prop");
EngineStatic<String> gLongText("LongString", "Textures\\Characters\\Hero_Face_DIFFUSE.d3dtx");

// A lock made on first use, by the construction of the static after it: it must go after that static.
CriticalSection& ProbeLock() {
    static EngineStatic<CriticalSection> sLock("ProbeLock");
    return *sLock;
}
struct LockUser {
    LockUser() { CriticalSectionLock lock(&ProbeLock()); }
    ~LockUser() { CriticalSectionLock lock(&ProbeLock()); }
};
EngineStatic<LockUser> gLockUser("LockUser");

EngineStatic<DCArray<String>> gNameArray("NameArray");
EngineStatic<Map<String, int>> gNameMap("NameMap");
EngineStatic<Set<String>> gNameSet("NameSet");

struct Listener {
    void OnValue(int) {}
};
Listener gListener;
void OnValue(int) {}
EngineStatic<CallbackList> gCallbacks("Callbacks");

// A counted object that weak pointers can see.
struct Counted : PtrCountedOwning, WeakPointerID {
    String mName{"counted object with a long enough name"};
};
EngineStatic<Ptr<Counted>> gCountedPtr("CountedPtr");
EngineStatic<WeakPtr<Counted>> gWeakPtr("WeakPtr");

EngineStatic<PerfCounter> gCounter("PerfCounter", "Probe");
EngineStatic<LinearHeap> gLinearHeap("LinearHeap", 4096u, -1);

struct Updater : Periodic {
    void Update() override {}
};
EngineStatic<Updater> gUpdater("Periodic");

using PooledMap = std::map<int, String, std::less<int>, StdAllocator<std::pair<const int, String>>>;
EngineStatic<PooledMap> gPooledMap("StdMap");

// A plain C++ static: its destructor takes its place on the same exit list.
struct NativeStatic {
    String mText{"a plain static with a heap buffer in the arena"};
    ~NativeStatic() { Trace("exit", "NativeStatic"); }
};
NativeStatic gNative;

// A class with a prototype and a registration record of two pointers, torn down the dialog graph's way.
struct NodeFactory {
    int mKind = 7;
};
struct NodePrototype {
    DCArray<String> mLines;
};
struct NodeClassRecord {
    NodeFactory* mpFactory = nullptr;
    NodePrototype* mpPrototype = nullptr;
};
NodeFactory gFactory;
EngineStatic<NodePrototype> gPrototype("NodePrototype");
constinit NodeClassRecord gRecord;
ClassRegistrationTeardown<NodeFactory, NodePrototype> gRecordTeardown("NodeClassRecord", gRecord.mpFactory,
                                                                      gRecord.mpPrototype);

// A static whose constructor throws registers no exit function.
struct Thrower {
    Thrower() { throw std::runtime_error("no"); }
};
void BuildThrower() {
    static EngineStatic<Thrower> sThrower("Thrower");
}

// ---- memory given back after the heap's exit function -------------------------------------------

String* gLateString = nullptr;
void* gLatePoolElement = nullptr;
FunctionBase* gLateCallback = nullptr;

void LateExit() {
    // A String destroyed this late still finds the String arena; with it, every String buffer is back.
    delete gLateString;
    Trace("late", StringArena::GetUsedBytes() == 0 ? "string" : "string-buffers-left");
    // The pool kept the element's chunk: the memory is still there to write and to give back.
    std::memset(gLatePoolElement, 0x5A, 32);
    Trace("late", SizeClassPool::FindForSize(32)->Free(gLatePoolElement) ? "pool-element" : "pool-refused");
    delete gLateCallback;
    Trace("late", "callback");
    Trace("late",
          gRecord.mpFactory == nullptr && gRecord.mpPrototype == nullptr ? "record-cleared" : "record-kept");
}

// Registered ahead of every static initialiser, so it runs after every engine exit function.
void RegisterLateExit(int, char**, char**) {
    std::atexit(&LateExit);
}
[[gnu::used, gnu::section(".preinit_array")]] void (*const kRegisterLateExit)(int, char**,
                                                                              char**) = &RegisterLateExit;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !(gTrace = std::fopen(argv[1], "w")))
        return 2;
    SetEngineExitObserver(&ObserveExit);
    RecordMainThread();

    for (const char* name : {"Walk Animation - Fade In Time", "Scene Audio Reverb", "prefs.prop"}) {
        gNameArray->PushBack(String(name));
        (*gNameMap)[String(name)] = 1;
        gNameSet->insert(String(name));
    }
    gCallbacks->Add(NewCallback(&gListener, &Listener::OnValue));
    gCallbacks->Add(NewCallback(&OnValue));
    *gCountedPtr = new Counted;
    *gWeakPtr = gCountedPtr->get();
    gLinearHeap->New<String>("a String placed in the linear heap, long enough for the arena");
    for (int i = 0; i < 100; ++i)
        (*gPooledMap)[i] = String("pooled map value number ") + String(i);
    gRecord.mpFactory = &gFactory;
    gRecord.mpPrototype = &gPrototype.Get();
    gPrototype->mLines.PushBack(String("a prototype line long enough for the arena"));

    // Function-local statics of the engine, first used now.
    { ScopedTempBuffer scratch(1024, 16); }
    if (!ScriptHeap::Create())
        return 3;
    try {
        BuildThrower();
        return 4;
    } catch (const std::runtime_error&) {
    }

    gLateString = new String("a String that outlives every engine static");
    gLatePoolElement = SizeClassPool::FindForSize(32)->Alloc(32, "late");
    gLateCallback = NewCallback(&gListener, &Listener::OnValue);
    return gLatePoolElement && gLateCallback ? 0 : 5;
}
