// The engine's main thread: recorded once at start-up, asked by code that may run elsewhere.
#include "foundation/MainThread.h"

#include <atomic>
#include <thread>

namespace {
// Written once at start-up and read from any thread afterwards.
std::atomic<std::thread::id> gMainThread{};
} // namespace

void RecordMainThread() { gMainThread.store(std::this_thread::get_id(), std::memory_order_release); }

bool IsMainThread() {
    const std::thread::id main = gMainThread.load(std::memory_order_acquire);
    return main != std::thread::id() && main == std::this_thread::get_id();
}
