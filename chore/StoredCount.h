// Checked reading of this library's files: one console error for a damaged file, and counts whose items
// cannot fit in the bytes left refused before anything is made for them.
#pragma once
#include <cstdint>

class MetaStream;

namespace chore_file {
// Writes "<kind> <file>: <what>" as one console error on the channel and fails the stream; returns false.
bool Refuse(MetaStream& stream, const char* channel, const char* kind, const char* what);
// Serialises the count; reading refuses it when count items of at least minItemBytes pass the end.
bool SerializeCount(MetaStream& stream, uint32_t& count, uint64_t minItemBytes, const char* channel,
                    const char* kind, const char* what);
} // namespace chore_file
