// A process-wide object of the script host built on first use (an engine static) and then published, so
// that the hot paths (every object read, push and key write) reach it with one load instead of a call
// and a function-local static's guard. Not for code outside script/.
#pragma once
#include <atomic>

template <class T> class ScriptPublished {
public:
    // The object once published, else null.
    T* Get() const { return mpObject.load(std::memory_order_acquire); }
    // The object once published, else what `make` builds (and publishes) on first use.
    T& GetOrMake(T& (*make)()) const {
        if (T* const object = Get()) [[likely]]
            return *object;
        return make();
    }
    T& Publish(T& object) {
        mpObject.store(&object, std::memory_order_release);
        return object;
    }

private:
    std::atomic<T*> mpObject{nullptr};
};
