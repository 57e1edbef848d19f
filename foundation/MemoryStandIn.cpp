// Temporary stand-in for the memory system so that other code can build before it lands.
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "foundation/StringArena.h"

#include <cstdlib>
#include <cstring>

// Forwards the heap, pool and string arena calls to the C allocator and keeps no accounts, so
// usage and block sizes read 0. Pools exist only as made-up pointers that carry an element size.
void GlobalHeap::EnsureCreated() {}
void* GlobalHeap::Alloc(uint32_t bytes, uint32_t alignment) {
    // Rounding up to a multiple of 64 (100 becomes 128) gives aligned_alloc a size divisible by
    // alignments of 16, 32 and 64.
    return std::aligned_alloc(alignment < 16 ? 16 : alignment, (bytes + 63) & ~63u);
}
void* GlobalHeap::AllocTagged(int32_t, uint32_t bytes, uint32_t alignment) { return Alloc(bytes, alignment); }
void* GlobalHeap::Realloc(void* p, uint32_t bytes) { return std::realloc(p, bytes); }
void GlobalHeap::Free(void* p) { std::free(p); }
uint32_t GlobalHeap::GetBudget() { return 0x40000000u; }
int32_t GlobalHeap::GetUsedBytes() { return 0; }
uint32_t GlobalHeap::GetBlockSize(void*) { return 0; }

namespace {
// The address is the element size itself and must not be dereferenced; GetElementSize casts it
// back.
SizeClassPool* Fake(int size) { return reinterpret_cast<SizeClassPool*>(static_cast<intptr_t>(size)); }
} // namespace
SizeClassPool* SizeClassPool::FindForSize(int bytes) { return bytes <= 768 ? Fake(768) : nullptr; }
SizeClassPool* SizeClassPool::FindByName(const char*) { return Fake(2048); }
void SizeClassPool::ReleaseEmptyChunks() {}
// One size covers both pools handed out here, 768 and 2048.
void* SizeClassPool::Alloc(int, const char*) { return std::malloc(2048); }
bool SizeClassPool::Free(void* p) { std::free(p); return true; }
int SizeClassPool::TotalBytes() const { return 0; }
int SizeClassPool::UsedBytes() const { return 0; }
int SizeClassPool::GetElementSize() const { return static_cast<int>(reinterpret_cast<intptr_t>(this)); }

// malloc(0) may return null, which would look like a failure.
void* StringArena::Alloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void StringArena::Free(void* p, uint32_t) { std::free(p); }
void StringArena::Destroy() {}
