// Which table pool owns a memory page: the quick ownership check of a block given back to a thread cache.
#pragma once
#include <cstdint>

// Each page a chunk's storage touches records the chunk's pool, where the chunk's bytes lie in the page
// and where its blocks start. Addresses outside every marked chunk, and pages two chunks share, read as
// unknown, and the caller asks the pool's chunk directory. The map is read without a lock; a pool marks
// and clears its chunks' pages under its own lock. It takes memory on first use of a 256 MB stretch of
// addresses (512 KB of entries) and keeps it for the life of the process. Without that memory pages stay
// unmarked, which only costs speed.
namespace pool_page_map {

enum class Owner { eUnknown, eBlock, eNotBlock };

// Marks the whole pages of [start, start + bytes) as table pool `pool`'s, whose blocks of `elementSize`
// bytes start at `start`.
void Mark(int pool, const void* start, uint64_t bytes, uint32_t elementSize);
// Before the chunk's storage is given back; the same arguments as its Mark.
void Clear(const void* start, uint64_t bytes, int pool, uint32_t elementSize);
// eBlock: p starts a block of `pool` (`wholeElements` is PoolChunkDirectory::WholeElementsCheck of its
// element size). eNotBlock: p lies in a chunk of another pool, or inside a block. eUnknown: ask the
// directory.
Owner Find(int pool, const void* p, uint64_t wholeElements);

} // namespace pool_page_map
