// The resolved-folder cache: folder + relative spelling -> disk spelling, under one lock.
#include "platform/ResolvedFolders.h"

#include "platform/FileSystem.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// A game touches a few hundred folders; past this many entries the cache starts again rather than
// grow with names that differ only in case.
constexpr size_t kMaxResolvedFolders = 4096;

// A folder's names by their lower-case spelling: the first of each in byte order.
using FolderListing = std::unordered_map<std::string, std::string>;

struct ResolvedFolders {
    std::mutex mLock;
    std::unordered_map<std::string, std::string> mFolders;    // key: folder '\0' relative
    std::unordered_map<std::string, FolderListing> mListings; // key: resolved folder
    // Bumped by every forget. A lookup reads it with its miss and stores its disk answer only if it is
    // unchanged: a change made while the disk was read may have falsified that answer, and the forget
    // that reported the change has already run.
    uint64_t mGeneration = 0;
};

std::atomic<ResolvedFolderStoreHook> gStoreHook{nullptr};
std::atomic<void*> gStoreHookContext{nullptr};

// Between a lookup's disk read and its store, where a concurrent change can slip in.
void RunStoreHook() {
    if (const ResolvedFolderStoreHook hook = gStoreHook.load())
        hook(gStoreHookContext.load());
}

ResolvedFolders& Cache() {
    static ResolvedFolders cache;
    return cache;
}

std::string Key(const std::string& folder, const std::string& relative) {
    std::string key;
    key.reserve(folder.size() + relative.size() + 1);
    key.append(folder).push_back('\0');
    key.append(relative);
    return key;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `path` lies below `folder` (ending in '/'), compared without regard to ASCII case: a change
// spelt one way on the disk must forget entries spelt another way.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (LowerAscii(path[i]) != LowerAscii(folder[i]))
            return false;
    return true;
}

std::string ToLowerAscii(const std::string& text) {
    std::string lower = text;
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithFolder(a, b);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string ResolveFolderCaseCached(const std::string& folder, const std::string& relative) {
    const std::string key = Key(folder, relative);
    ResolvedFolders& cache = Cache();
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(cache.mLock);
        const auto hit = cache.mFolders.find(key);
        if (hit != cache.mFolders.end())
            return hit->second;
        generation = cache.mGeneration;
    }
    // Resolved outside the lock: two threads may both resolve the same folder, and agree.
    const std::string resolved = WithoutTrailingSlash(ResolvePathCaseBelow(folder, relative));
    const bool isFolder = IsFolder(resolved);
    RunStoreHook();
    if (isFolder) {
        std::lock_guard<std::mutex> lock(cache.mLock);
        if (cache.mGeneration != generation)
            return resolved; // this caller's answer, not remembered: the next lookup reads the disk again
        if (cache.mFolders.size() >= kMaxResolvedFolders)
            cache.mFolders.clear();
        cache.mFolders[key] = resolved;
    }
    return resolved;
}

void ForgetResolvedFolder(const std::string& folder, const std::string& relative) {
    ResolvedFolders& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mLock);
    ++cache.mGeneration;
    cache.mFolders.erase(Key(folder, relative));
}

void ForgetResolvedFoldersAt(const std::string& path) {
    const std::string trimmed = WithoutTrailingSlash(path);
    const size_t slash = trimmed.rfind('/');
    // The folder the change happened in, with its '/': entries resolved through it are suspect.
    const std::string parent = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
    ResolvedFolders& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mLock);
    ++cache.mGeneration;
    if (parent.empty()) {
        cache.mFolders.clear();
        cache.mListings.clear();
        return;
    }
    for (auto it = cache.mFolders.begin(); it != cache.mFolders.end();) {
        if (StartsWithFolder(it->second, parent))
            it = cache.mFolders.erase(it);
        else
            ++it;
    }
    // The listing of the folder itself goes too, and those of the folders below it.
    const std::string self = parent.size() > 1 ? parent.substr(0, parent.size() - 1) : parent;
    for (auto it = cache.mListings.begin(); it != cache.mListings.end();) {
        if (StartsWithFolder(it->first, parent) || EqualsIgnoreCase(it->first, self))
            it = cache.mListings.erase(it);
        else
            ++it;
    }
}

bool ResolveNameInFolderCached(const std::string& folder, const std::string& name, std::string& found) {
    const std::string lower = ToLowerAscii(name);
    ResolvedFolders& cache = Cache();
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(cache.mLock);
        const auto listing = cache.mListings.find(folder);
        if (listing != cache.mListings.end()) {
            const auto hit = listing->second.find(lower);
            if (hit != listing->second.end()) {
                found = hit->second;
                return true;
            }
        }
        generation = cache.mGeneration;
    }
    std::vector<FolderEntry> entries;
    found.clear();
    if (!ListFolder(folder, entries))
        return false;
    FolderListing listing;
    for (const FolderEntry& e : entries) {
        auto [it, added] = listing.emplace(ToLowerAscii(e.mName), e.mName);
        if (!added && e.mName < it->second)
            it->second = e.mName;
    }
    if (const auto hit = listing.find(lower); hit != listing.end())
        found = hit->second;
    RunStoreHook();
    std::lock_guard<std::mutex> lock(cache.mLock);
    if (cache.mGeneration != generation)
        return true;
    if (cache.mListings.size() >= kMaxResolvedFolders)
        cache.mListings.clear();
    cache.mListings[folder] = std::move(listing);
    return true;
}

void ForgetFolderListing(const std::string& folder) {
    ResolvedFolders& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mLock);
    ++cache.mGeneration;
    cache.mListings.erase(folder);
}

void ForgetAllResolvedFolders() {
    ResolvedFolders& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mLock);
    ++cache.mGeneration;
    cache.mFolders.clear();
    cache.mListings.clear();
}

size_t GetResolvedFolderCount() {
    ResolvedFolders& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mLock);
    return cache.mFolders.size();
}

void SetResolvedFolderStoreHookForTest(ResolvedFolderStoreHook hook, void* context) {
    gStoreHookContext.store(context);
    gStoreHook.store(hook);
}

} // namespace platform
