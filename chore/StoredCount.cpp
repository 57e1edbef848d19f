// Checked reading of this library's files: the damaged-file report and the count check.
#include "chore/StoredCount.h"

#include "foundation/Console.h"
#include "object/MetaStream.h"

bool chore_file::Refuse(MetaStream& stream, const char* channel, const char* kind, const char* what) {
    ConsoleLine(eConsoleError, channel) << kind << " " << stream.GetFileName() << ": " << what;
    stream.SetError();
    return false;
}

bool chore_file::SerializeCount(MetaStream& stream, uint32_t& count, uint64_t minItemBytes,
                                const char* channel, const char* kind, const char* what) {
    stream.Serialize(count);
    if (stream.HasError())
        return false;
    // The product is taken in 64 bits: a count of 4294967295 with 13-byte items would wrap in 32
    // bits and could pass the test. Equality is accepted, because the items may end exactly where
    // the file does.
    if (stream.IsRead() && uint64_t(count) * minItemBytes > stream.GetRemaining())
        return Refuse(stream, channel, kind, what);
    return true;
}
