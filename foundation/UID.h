// Integer ids handed out inside one owner (dialogs, palettes, runtime contexts, queued messages...).
#pragma once
#include <cstdint>

namespace UID {

// Hands out 1, 2, 3 ...; the counter is saved with the object that embeds the generator, so ids stay
// unique across saves and loads. An id is never 0 or negative: the counter wraps to 1 on reaching
// 0x7FFFFFFF.
class Generator {
public:
    static constexpr int32_t kFirstID = 1;
    static constexpr int32_t kWrapID = 0x7FFFFFFF;

    Generator() = default;
    virtual ~Generator();

    // The next id; advance false answers it again on the next call.
    int32_t GetNextUniqueID(bool advance = true);

    // The id the next request gets (a serialised member).
    int32_t miNextUniqueID = kFirstID;
};

} // namespace UID
