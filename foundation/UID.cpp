// Unique ids: a generator that numbers the parts of one container, and the id held by one part.
#include "foundation/UID.h"

#include "foundation/MetaTypeSeam.h"

namespace UID {

MetaClassDescription* Generator::GetMetaClassDescription() const {
    return MetaTypeSeam<Generator>::Get();
}

int32_t Generator::GetNextUniqueID(bool advance) {
    // A counter read from a damaged file may stand at 0 or below; it restarts like a wrapped one.
    if (miNextUniqueID == kWrapID || miNextUniqueID < kFirstID)
        miNextUniqueID = kFirstID;
    const int32_t id = miNextUniqueID;
    if (advance)
        ++miNextUniqueID;
    return id;
}

MetaClassDescription* Owner::GetMetaClassDescription() const {
    return MetaTypeSeam<Owner>::Get();
}

} // namespace UID
