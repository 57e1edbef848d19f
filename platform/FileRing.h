// Whole small reads (open, read, close) as one request to the kernel, through a submission ring of the
// calling thread.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Whether the calling thread can use ReadFileInOneCall: it has a ring, or sets one up now. False where
// the kernel has no rings or refuses them, after a ring broke, and while rings are not allowed.
bool HasFileRing();

// Opens the file at `path` for reading, reads `count` bytes from `offset` and closes it again: the
// three chained in one system call where the plain way makes three. With `probeEnd`, one byte more is
// asked and dropped, as File::ReadAtProbingEnd does: exactly `count` then shows that the file ends right
// after them. Returns the bytes read (without the probing byte); -1 when the thread has no ring or
// anything in the chain failed (the open, the read). The caller then reads the plain way, which also
// tells why; nothing this call did has to be undone (bytes it wrote into `buffer` are simply overwritten).
int64_t ReadFileInOneCall(const std::string& path, void* buffer, int64_t count, int64_t offset,
                          bool probeEnd);

// Rings are allowed by default. Switching them off (tests of the plain way, or a host where they
// misbehave) makes HasFileRing false on every thread from then on; rings already set up stay unused.
void SetFileRingsAllowed(bool allowed);

} // namespace platform
