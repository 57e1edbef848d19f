// Remote-sync manifest texts: any bytes parse to a valid manifest whose entries all stay inside their
// folder with well-formed hashes and a total that is their sum, or to an invalid one without entries.
#include "fuzz/support/FuzzTarget.h"
#include "net/SyncFsManifest.h"

#include <string>
#include <string_view>

// Loads the input as one manifest, then holds its entries against what the manifest reports of
// itself: its hash lookup, its total and its equality. The checks also run after a refused load:
// no entry may be left then, so the loop does nothing and the total must be zero. The seeds are
// JSON texts to mutate, from two entries down to an empty list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    SyncFs::Manifest manifest;
    const bool valid = manifest.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!valid && manifest.GetEntryCount() != 0)
        FuzzFail("an invalid manifest kept entries");
    int64_t total = 0;
    for (int i = 0; i < manifest.GetEntryCount(); ++i) {
        const SyncFs::FileInfo& entry = manifest.GetEntry(i);
        if (!SyncFs::IsSafeEntryName(entry.mName.View()))
            FuzzFail("an entry name leaves its folder");
        // Only asks that the hash finds some entry, because entries may share one, as both do in
        // the first seed.
        if (!SyncFs::IsMd5Text(entry.mMd5.View()) || !manifest.FindByHash(entry.mMd5))
            FuzzFail("an entry without a well-formed, indexed hash");
        if (entry.mContentLength < 0)
            FuzzFail("a negative content length");
        total += entry.mContentLength;
    }
    if (total != manifest.GetTotalSize())
        FuzzFail("the total is not the sum of the entries");
    const SyncFs::Manifest copy(manifest);
    if (!(copy == manifest))
        FuzzFail("a copy differs");
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // The first text's lengths add up to 12 + 3 = 15; the last has a name that climbs out of the
    // folder and no content length.
    const std::string texts[] = {
        "{\"fsk\": \"k\", \"objects\": [{\"name\": \"a.txt\", \"url\": \"http://127.0.0.1/a\", \"md5\": "
        "\"0123456789abcdef0123456789abcdef\", \"content-length\": 12}, {\"name\": \"maps/b.txt\", \"url\": "
        "\"http://127.0.0.1/b\", \"md5\": \"0123456789abcdef0123456789abcdef\", \"content-length\": 3}]}",
        "/* empty */ {\"objects\": []}",
        "{\"objects\": [{\"name\": \"../x\", \"md5\": \"0123456789abcdef0123456789abcdef\"}]}",
    };
    for (const std::string& text : texts)
        out.emplace_back(text.begin(), text.end());
}
