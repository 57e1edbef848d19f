// Integer id generation.
#include "foundation/UID.h"

namespace UID {

Generator::~Generator() = default;

int32_t Generator::GetNextUniqueID(bool advance) {
    if (miNextUniqueID >= kWrapID)
        miNextUniqueID = kFirstID;
    const int32_t id = miNextUniqueID;
    if (advance)
        ++miNextUniqueID;
    return id;
}

} // namespace UID
