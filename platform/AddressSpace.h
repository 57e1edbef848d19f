// Large stretches of address space whose pages take memory only once written.
#pragma once
#include <cstddef>

namespace platform {

// A zero-filled, readable and writable stretch of `bytes` that the system does not set memory aside
// for: a page (a small one, never a huge page) takes memory on its first write and keeps it; reading an
// unwritten page costs none.
// Never given back. Null when the system refuses it (strict overcommit, a small address-space limit),
// and also when it would take more than a quarter of the process's address-space limit, so that a
// limit set for the process is left to the allocations it was meant for.
void* ReserveSparseSpace(size_t bytes);

} // namespace platform
