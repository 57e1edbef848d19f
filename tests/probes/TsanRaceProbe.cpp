// A race between two threads of engine code, for the tsan flavour: with the suppressions the tests run
// under, ThreadSanitizer must still report it (the suppressions cover only the GL driver's own reports).
#include <cstdio>
#include <thread>

namespace {
// Written by both threads without a lock: the race the probe is about.
int gUnguarded = 0;
// Not inlined, so the report's stacks show this file's function.
__attribute__((noinline)) void Bump() {
    for (int i = 0; i < 1000; ++i)
        gUnguarded = gUnguarded + 1;
}
} // namespace

int main() {
    std::thread first(Bump);
    std::thread second(Bump);
    first.join();
    second.join();
    std::printf("counted %d\n", gUnguarded);
    return 0;
}
