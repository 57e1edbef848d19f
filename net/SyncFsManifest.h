// SyncFs::Manifest: the description of a remote file system (its entries by name, address, MD5 and
// size, indexed by MD5), read from its JSON text by SyncFs::ManifestParser, and compared for equality.
#pragma once
#include "foundation/Map.h"
#include "foundation/String.h"
#include "net/JsonEvent.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

class FileInterface;
class FileSys_Directory;

namespace SyncFs {

struct FileInfo {
    String mName;
    String mUrl;
    String mMd5; // 32 hexadecimal characters
    int32_t mContentLength = 0;
    // The next older entry of the same md5.
    FileInfo* mpNextSameHash = nullptr;
};

class Manifest {
public:
    Manifest() = default;
    ~Manifest() = default;
    Manifest(const Manifest& other) { *this = other; }
    // A deep copy of validity, fsk, ETag and entries, the by-hash index rebuilt; the effective manifest
    // is not copied.
    Manifest& operator=(const Manifest& other);
    // Both invalid, or both valid with the same entries (name, md5, content length and url) in the same
    // order; ETag and fsk are not compared.
    bool operator==(const Manifest& other) const;
    bool operator!=(const Manifest& other) const { return !(*this == other); }

    void Clear();
    // Appends the entry, adds its length to the total and puts it at the front of its md5's chain.
    void Add(std::unique_ptr<FileInfo> entry);
    // Empties the manifest and parses the stream; the result is the validity.
    bool Load(FileInterface& stream);
    // The text itself (tests, the fuzz target).
    bool LoadText(std::string_view text);
    // Opens the named file of the folder to read, loads it and closes it; the result is the validity.
    bool LoadFile(FileSys_Directory& folder, const String& fileName);

    int64_t GetTotalSize() const { return mTotalSize; }
    bool IsValid() const { return mbValid; }
    void SetValid(bool valid) { mbValid = valid; }
    const String& GetFsk() const { return mFsk; }
    void SetFsk(const String& fsk) { mFsk = fsk; }
    const String& GetETag() const { return mETag; }
    void SetETag(const String& etag) { mETag = etag; }
    int GetEntryCount() const { return int(mEntries.size()); }
    const FileInfo& GetEntry(int index) const { return *mEntries[size_t(index)]; }
    // The newest entry of the md5, older ones through mpNextSameHash; null when none has it.
    const FileInfo* FindByHash(const String& md5) const;
    // md5 to its newest entry, in md5 order.
    const Map<String, FileInfo*>& GetByHash() const { return mByHash; }

    // The manifest whose files a sync run installs (this one or another); not owned.
    Manifest* mpEffective = nullptr;

private:
    // Sizes are 64-bit in memory: the sum of many 32-bit lengths.
    int64_t mTotalSize = 0;
    bool mbValid = false;
    String mFsk;
    String mETag;
    std::vector<std::unique_ptr<FileInfo>> mEntries;
    Map<String, FileInfo*> mByHash;
};

// The folders an entry name may have before its file ("a/b/c.txt" has two): the data folder's listing
// goes no deeper (a link loop would otherwise never end), so a file below them would be installed and
// then, once the file system is made again, never found: not ready after every restart.
inline constexpr int kMaxEntryFolders = 16;

// Whether an entry name stays inside its folder: relative, not empty, no "." or ".." segment, no empty
// segment, no drive, no control character, at most kMaxEntryFolders folders.
bool IsSafeEntryName(std::string_view name);
// 32 hexadecimal characters (either case).
bool IsMd5Text(std::string_view md5);

// The events of one manifest into the target: the root member "fsk" and the entries of "objects".
class ManifestParser : public JsonEvent::Handler {
public:
    // Containers nested deeper than this fail the parse: no manifest needs them, and the path grows
    // with every level.
    static constexpr size_t kMaxDepth = 64;

    explicit ManifestParser(Manifest& target) : mTarget(target) {}
    bool HandleEvent(const JsonEvent& event) override;
    // An object with an "objects" array was read, nothing is open any more and no entry was refused.
    bool IsComplete() const { return mbSawEvent && mbSawObjects && mPath.empty() && !mbRefused; }

private:
    void HandleRoot(const JsonEvent& event);
    void HandleObjectsElement(const JsonEvent& event);
    // Whether the path begins with the pattern's events (the pattern ends with ePatternEnd).
    bool PathStartsWith(const JsonEvent* pattern, size_t& length) const;

    std::vector<JsonEvent> mPath;
    Manifest& mTarget;
    std::unique_ptr<FileInfo> mpCurrent;
    // The entry names so far, case folded: two entries of one name (in any case, as the engine's lookups
    // ignore it) cannot both be installed, so the file system would never be complete.
    std::set<String> mNames;
    bool mbRefused = false;
    bool mbSawEvent = false;
    bool mbSawObjects = false;
    size_t mDepth = 0; // open objects and arrays
};

// A control character (below 0x20, or DEL): no file name or host carries one.
inline bool IsControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
}

// The longest manifest text taken (a manifest of many thousand entries is a few megabytes): a longer one
// is invalid, and its download stops once it passes this length.
inline constexpr size_t kMaxManifestBytes = size_t(32) << 20;

// The manifest text (read from the stream in pieces of up to 1024 bytes) through yajl, comments allowed,
// UTF-8 checked; invalid when longer than kMaxManifestBytes.
bool ParseManifest(Manifest& target, FileInterface* stream, std::string_view text);

} // namespace SyncFs
