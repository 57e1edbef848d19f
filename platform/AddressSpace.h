// Large stretches of address space whose pages take memory only once written.
#pragma once
#include <cstddef>

namespace platform {

// A zero-filled, readable and writable stretch of `bytes` that the system does not set memory aside
// for: a page (a small one, never a huge page) takes memory on its first write and keeps it; reading an
// unwritten page costs none. Left out of core files.
// Never given back. Null when the system refuses it, and also under strict memory accounting (which would
// charge the whole stretch) and when it would take more than a quarter of the process's address-space or
// data limit: the memory and addresses set aside for the process are left to the allocations they are for.
void* ReserveSparseSpace(size_t bytes);

} // namespace platform
