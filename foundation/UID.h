// Unique ids: a generator that numbers the parts of one container, and the id held by one part.
#pragma once
#include <cstdint>

class MetaClassDescription;

namespace UID {

// Lives inside the object whose parts it numbers and is saved with it, so ids stay unique across saves.
// Valid ids run from 1 to 0x7FFFFFFE; 0 and negative values are never handed out.
class Generator {
public:
    static constexpr int32_t kFirstID = 1;
    // The counter wraps back to 1 when it reaches this (lazily, at the next request).
    static constexpr int32_t kWrapID = 0x7FFFFFFF;

    Generator() = default;
    Generator(const Generator&) = default;
    Generator& operator=(const Generator&) = default;
    virtual ~Generator() = default;
    // The description built for this class by the type registry (null before it exists).
    virtual MetaClassDescription* GetMetaClassDescription() const;

    void Reset() { miNextUniqueID = kFirstID; }
    // The id the next part gets; taken (the counter advanced) when advance is true. Restarts at 1 once
    // the counter stands at 0x7FFFFFFF (or below 1), even if low ids are still in use.
    int32_t GetNextUniqueID(bool advance = true);
    // 0 < id < next id.
    bool IsValidID(int32_t id) const { return id > 0 && id < miNextUniqueID; }

    int32_t miNextUniqueID = kFirstID;
};

class Owner {
public:
    static constexpr int32_t kNoID = -1;

    Owner() = default;
    // Takes the generator's next id.
    explicit Owner(Generator& generator) : miUniqueID(generator.GetNextUniqueID(true)) {}
    Owner(const Owner&) = default;
    Owner& operator=(const Owner&) = default;
    virtual ~Owner() = default;
    virtual MetaClassDescription* GetMetaClassDescription() const;

    int32_t miUniqueID = kNoID;
};

} // namespace UID
