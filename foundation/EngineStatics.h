// Engine statics: the fixed order in which the engine's static objects are built and torn down at
// process exit, and the one way a static joins that order.
#pragma once
#include <cstddef>
#include <new>
#include <utility>

// The order.
// Construction:
//   1. The global heap: its early initialiser (GCC's init_priority 101, ahead of every initialiser
//      without a priority) creates it, unless an earlier allocation did, and registers its exit function.
//   2. The 30 size-class pools, in pool-table order "Block8" ... "WeakPointerSlot", each registering
//      its exit function (the next early initialiser, priority 102; a pool look-up that came earlier
//      builds the table at once, the heap's part first).
//   3. Every other engine static: namespace-scope statics as the run-time's initialisers reach them
//      (top to bottom within one source file), a function-local static at its first use.
// Destruction: the run-time calls exit functions in the reverse order of their registration. Every
// other static goes first, newest first; then the pools, "WeakPointerSlot" first and "Block8" last;
// the heap's exit function is the last engine exit function. So an object that gives memory back at
// exit still finds its pool and the heap. A function-local static (a lock made on first use) goes in
// the position of its first use: after everything built after that use.
//
// Joining the order:
//   EngineStatic<Thing> gThing("Thing", constructor arguments...);     // at namespace scope, or
//   static EngineStatic<Thing> sThing("Thing", ...);                     // function-local: at first use
// builds the object in place, then registers its destruction as its exit function; a constructor that
// throws registers nothing. After its exit function the object's bytes are off limits (reported under
// AddressSanitizer), so a static touched after its destruction shows at once.
// A static that is reset rather than destroyed at exit (a record whose pointers are cleared, a pointer
// set to null) registers an EngineExitHook, or for class registration records a
// ClassRegistrationTeardown. Plain C++ statics with destructors take their place on the same exit
// list, in the same order, but unnamed.
//
// Static construction is single-threaded except for function-local statics, which may register from
// any thread. Exit functions assume nothing else still runs, never look at each other, and must not
// need a static registered after theirs (it is gone by then).

// One exit function with its object and name; lives in static storage until it has run.
struct EngineExitRecord {
    void (*mpExit)(void* object) = nullptr;
    void* mpObject = nullptr;
    const char* mpName = nullptr;        // shown to the observer; not copied
    EngineExitRecord* mpOlder = nullptr; // kept by the registration
};

// Puts the record's exit function on the run-time's exit list. False when the run-time takes no more
// exit functions: nothing is registered, the object is never torn down, and a console line says so.
bool RegisterEngineExit(EngineExitRecord* record);

// Called with its name just before each engine exit function runs; null stops it. For diagnostics and
// tests of the order. It runs late in the exit, so it may rely on nothing but plain C and its own state.
using EngineExitObserver = void (*)(const char* name);
void SetEngineExitObserver(EngineExitObserver observer);

namespace engine_statics_detail {
// Marks the bytes of a destroyed static off limits under AddressSanitizer; nothing otherwise.
void MarkDestroyed(void* p, size_t bytes);
} // namespace engine_statics_detail

// An engine static of type T: built by the holder's constructor, destroyed by its exit function. The
// holder itself has no destructor, so the run-time registers nothing else for it.
template <class T> class EngineStatic {
public:
    template <class... Args> explicit EngineStatic(const char* name, Args&&... args) {
        ::new (static_cast<void*>(mStorage)) T(std::forward<Args>(args)...);
        mExit.mpExit = &Destroy;
        mExit.mpObject = this;
        mExit.mpName = name;
        RegisterEngineExit(&mExit);
    }
    EngineStatic(const EngineStatic&) = delete;
    EngineStatic& operator=(const EngineStatic&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(mStorage)); }
    const T& Get() const { return *std::launder(reinterpret_cast<const T*>(mStorage)); }
    T* operator->() { return &Get(); }
    const T* operator->() const { return &Get(); }
    T& operator*() { return Get(); }
    const T& operator*() const { return Get(); }

private:
    static void Destroy(void* holder) {
        EngineStatic* const self = static_cast<EngineStatic*>(holder);
        self->Get().~T();
        engine_statics_detail::MarkDestroyed(self->mStorage, sizeof(T));
    }

    alignas(T) unsigned char mStorage[sizeof(T)];
    EngineExitRecord mExit;
};

// An exit function of the caller's own for one object, registered when the hook is built; build it
// right after the object it resets, so that it runs before anything that object relied on goes.
class EngineExitHook {
public:
    EngineExitHook(const char* name, void (*exit)(void* object), void* object);
    EngineExitHook(const EngineExitHook&) = delete;
    EngineExitHook& operator=(const EngineExitHook&) = delete;

private:
    EngineExitRecord mExit;
};

// The teardown of a class registration record: the record's two published pointers (a dialog node
// kind's factory and prototype, say) are set to null at exit, so that nothing reaches a prototype that
// is gone. Build it after the prototype and the record: it then runs before the prototype's exit.
template <class First, class Second> class ClassRegistrationTeardown {
public:
    ClassRegistrationTeardown(const char* name, First*& first, Second*& second)
        : mpFirst(&first), mpSecond(&second), mHook(name, &Clear, this) {}

private:
    static void Clear(void* teardown) {
        ClassRegistrationTeardown* const self = static_cast<ClassRegistrationTeardown*>(teardown);
        *self->mpFirst = nullptr;
        *self->mpSecond = nullptr;
    }

    First** mpFirst;
    Second** mpSecond;
    EngineExitHook mHook;
};
