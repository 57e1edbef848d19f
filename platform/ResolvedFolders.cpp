// The resolved-folder cache: folder + relative spelling -> disk spelling, under one lock.
#include "platform/ResolvedFolders.h"

#include "platform/PathText.h"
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
    // Changed under the lock, read without it by GetResolvedFolderGeneration.
    std::atomic<uint64_t> mGeneration{0};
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
        generation = cache.mGeneration.load();
    }
    // Resolved outside the lock: two threads may both resolve the same folder, and agree.
    const std::string resolved = WithoutTrailingSlashes(ResolvePathCaseBelow(folder, relative));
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
    const std::string trimmed = WithoutTrailingSlashes(path);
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
        if (StartsWithIgnoreCaseAscii(it->second, parent))
            it = cache.mFolders.erase(it);
        else
            ++it;
    }
    // The listing of the folder itself goes too, and those of the folders below it.
    const std::string self = parent.size() > 1 ? parent.substr(0, parent.size() - 1) : parent;
    for (auto it = cache.mListings.begin(); it != cache.mListings.end();) {
        if (StartsWithIgnoreCaseAscii(it->first, parent) || EqualsIgnoreCaseAscii(it->first, self))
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
        generation = cache.mGeneration.load();
    }
    std::vector<std::string> names;
    found.clear();
    if (!ListFolderNames(folder, names))
        return false;
    FolderListing listing;
    for (std::string& name : names) {
        auto [it, added] = listing.emplace(ToLowerAscii(name), name);
        if (!added && name < it->second)
            it->second = std::move(name);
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

uint64_t GetResolvedFolderGeneration() {
    return Cache().mGeneration.load();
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
