// TlsfPool: a two-level segregated fit allocator laid over one fixed block of memory; takes no lock.
#pragma once
#include <cstddef>
#include <cstdint>

// Block layout (8-byte machine): {previous physical block, size word, next free, previous free}.
// The size word is a multiple of 8; bit 0 = this block is free, bit 1 = the previous physical block
// is free. A used block costs the 8-byte size word; the caller's pointer is the block address + 16.
// The control structure (first-level bitmap, 23 second-level bitmaps, 23 x 32 list heads) is 5984
// bytes; with the first block's and the end sentinel's size words the pool's overhead is 6000 bytes.
class TlsfPool {
public:
    static constexpr uint32_t kAlignment = 8;
    static constexpr uint32_t kMinBlockSize = 24;
    static constexpr uint32_t kBlockHeaderSize = 32; // a free block's full header
    static constexpr uint32_t kUsedBlockOverhead = 8;
    static constexpr uint32_t kMaxRequest = 0x40000000u; // requests must stay below 1 GB
    static constexpr size_t kSizeWordOffset = 8;         // the size word lies right before the caller's bytes
    static constexpr size_t kFlagBits = 3;

    using Walker = void (*)(void* p, size_t size, int used, void* user);

    // Lays the control structure and one free block over [memory, memory + bytes). Null, with the
    // console message "tlsf_create: Pool size must be between %d and %d bytes.", when the size is out
    // of range; null also when the memory is not 8-byte aligned.
    static TlsfPool* Create(void* memory, size_t bytes);
    // Destroying a pool does nothing: its owner releases the memory block.
    static void Destroy(TlsfPool*) {}
    static uint32_t Overhead();
    static void* Malloc(TlsfPool* pool, uint32_t bytes);
    // A run: up to `count` blocks side by side in one stretch of the pool, for one search and
    // neighbouring blocks. The first is of the size Malloc(firstBytes) would cut and goes to out[0];
    // with more than one, out[1] gets the rest as one used block, for CutRun to cut into the others.
    // Takes fewer when no stretch holds them all; returns how many blocks the run holds (0 when not
    // even the first fits).
    static int MallocRun(TlsfPool* pool, uint32_t firstBytes, uint32_t bytes, int count, void** out);
    // Cuts the rest of a run into `count` blocks of the size Malloc(bytes) would cut (the last may be up
    // to a free header larger, when what remained was too small to split off), written to out. Needs
    // no lock: it writes only inside the rest, which its caller owns, and the rest's own size word,
    // which the pool changes only for the block before it (the run's first, the caller's too).
    static void CutRun(void* rest, uint32_t bytes, int count, void** out);
    // What the `count` blocks cut from a run's rest will measure together (their usable sizes).
    static size_t RunBytes(const void* rest, int count);
    static void* Memalign(TlsfPool* pool, uint32_t alignment, uint32_t bytes);
    static void* Realloc(TlsfPool* pool, void* p, uint32_t bytes);
    static void Free(TlsfPool* pool, void* p);
    // Usable size of a block (its size word without the flag bits); 0 for null. Inline for the thread
    // caches, which ask it on every release; the word is loaded whole, as the pool may flip its flag
    // bits under its owner's lock meanwhile.
    static uint32_t BlockSize(const void* p) {
        if (!p)
            return 0;
        const size_t* const word =
            reinterpret_cast<const size_t*>(static_cast<const uint8_t*>(p) - kSizeWordOffset);
        return static_cast<uint32_t>(__atomic_load_n(word, __ATOMIC_RELAXED) & ~kFlagBits);
    }
    // Calls the walker for every block in address order; with no walker, reports each block to the
    // console as "\t%p %s size: %x" with "used" or "free".
    static void WalkPool(TlsfPool* pool, Walker walker, void* user);
    // Structural self-check (free lists, bitmaps, physical links, flags); returns the faults found.
    static int Check(TlsfPool* pool);

    TlsfPool() = delete;
};
