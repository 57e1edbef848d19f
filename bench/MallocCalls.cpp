// The benchmark executable's own malloc, calloc and realloc: each counts the call for its thread and
// passes it on to the C library's allocator unchanged.
#include "MallocCalls.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t bytes);
void* __libc_calloc(size_t count, size_t bytes);
void* __libc_realloc(void* p, size_t bytes);
}

namespace {
constinit thread_local uint64_t tMallocCalls = 0;
} // namespace

uint64_t GetThreadMallocCalls() {
    return tMallocCalls;
}

extern "C" {
void* malloc(size_t bytes) {
    ++tMallocCalls;
    return __libc_malloc(bytes);
}
void* calloc(size_t count, size_t bytes) {
    ++tMallocCalls;
    return __libc_calloc(count, bytes);
}
void* realloc(void* p, size_t bytes) {
    ++tMallocCalls;
    return __libc_realloc(p, bytes);
}
}
