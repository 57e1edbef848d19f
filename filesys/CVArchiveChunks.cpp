// Reading in archive coordinates: a plain data area straight from the file; a chunked one through the
// shared chunk buffer, with chunks inflated in parallel on the job manager and an 8-chunk cache.
#include "filesys/CVArchive.h"

#include <algorithm>

#include "filesys/CVArchiveImpl.h"
#include "filesys/FileInterface.h"
#include "filesys/ZlibRaw.h"
#include "foundation/GlobalHeap.h"
#include "foundation/JobManager.h"

using namespace archive_detail;

namespace {

// Every read gives the file one read-ahead hint of at least this many bytes.
constexpr int32_t kReadAheadMinimum = 0x40000;
constexpr int kReadAheadPriority = 1000;
constexpr uint32_t kCachePageAlignment = 4096;

// The pieces of one read: each chunk is a job or is marked done by the reader itself. Without a job
// manager the jobs run at once on the reading thread. A failure sticks for the rest of the read.
class ChunkJobs {
public:
    explicit ChunkJobs(JobSet* set) : mpSet(set) {}
    void Begin(uint32_t count) {
        if (mpSet)
            mpSet->Begin(count);
    }
    void Done() {
        if (mpSet)
            mpSet->MarkJobDone();
    }
    void Add(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t capacity) {
        if (mpSet)
            mpSet->AddJob(source, length, destination, capacity);
        else if (!InflateRawInto(source, length, destination, capacity))
            mbFailed = true;
    }
    bool Wait() {
        if (mpSet && !mpSet->Wait())
            mbFailed = true;
        return !mbFailed;
    }

private:
    JobSet* mpSet;
    bool mbFailed = false;
};

// A part of a partly read chunk, copied out of its cache entry once its inflation is done.
struct PendingCopy {
    ArchiveCacheEntry* mpEntry;
    uint32_t mOffset;
    uint8_t* mpOut;
    uint32_t mLength;
    int mBatch; // the batch whose job inflates the chunk
};

// The chunks of a read whose stored bytes lie in one part of the shared buffer, and the pieces of the
// read the batch still expects.
struct ChunkBatch {
    explicit ChunkBatch(JobSet* set) : mJobs(set) {}
    ChunkJobs mJobs;
    uint32_t mLeft = 0;
    bool mbOpen = false; // begun and not yet waited for
};

void FreeCacheEntry(ArchiveCacheEntry* entry) {
    GlobalHeap::Free(entry->mpMemory);
    delete entry;
}

// A cache entry for the chunk: a new one while fewer than 8 exist, else the least recently used one
// that no read still has to copy from.
ArchiveCacheEntry* TakeCacheEntry(CVArchive::Impl& s, int32_t index) {
    ArchiveCacheEntry* entry = nullptr;
    if (s.mCache.GetCount() >= CVArchive::kCacheEntryCount) {
        entry = s.mCache.GetHead();
        while (entry && entry->mbPinned)
            entry = LinkedList<ArchiveCacheEntry>::GetNext(entry);
        if (entry) {
            s.mCache.Remove(entry);
            if (entry->mChunkIndex >= 0)
                s.mChunkSlots[static_cast<size_t>(entry->mChunkIndex)] = nullptr;
        }
    }
    if (!entry) {
        void* const memory = GlobalHeap::Alloc(s.mRead.mChunkBytes, kCachePageAlignment);
        if (!memory)
            return nullptr;
        entry = new ArchiveCacheEntry;
        entry->mpMemory = static_cast<uint8_t*>(memory);
    }
    entry->mChunkIndex = index;
    s.mChunkSlots[static_cast<size_t>(index)] = entry;
    s.mCache.PushTail(entry);
    return entry;
}

// A cache entry whose inflation may have failed: forgotten, and recycled first.
void DropCacheEntry(CVArchive::Impl& s, ArchiveCacheEntry* entry) {
    if (entry->mChunkIndex >= 0)
        s.mChunkSlots[static_cast<size_t>(entry->mChunkIndex)] = nullptr;
    entry->mChunkIndex = -1;
    entry->mbPinned = false;
    s.mCache.Remove(entry);
    s.mCache.PushHead(entry);
}

int32_t ReadChunked(CVArchive::Impl& s, uint8_t* dst, int32_t count) {
    const int64_t chunkBytes = s.mRead.mChunkBytes;
    const int64_t chunkCount = static_cast<int64_t>(s.mTable.mChunkSizes.size());
    uint8_t* const shared = SharedChunkBuffer();
    const int64_t relative = int64_t(s.mReadPosition) - s.mTable.mDataStart;
    if (!shared || int64_t(s.mChunkSlots.size()) != chunkCount || relative < 0 ||
        relative + count > chunkCount * chunkBytes)
        return 0;
    int64_t index = relative / chunkBytes;
    int64_t offset = relative - index * chunkBytes;
    const uint32_t spanned = static_cast<uint32_t>((offset + count + chunkBytes - 1) / chunkBytes);

    // With a second job set, and every stored chunk fitting in half the buffer, the buffer is used in
    // two halves, each with its own batch: when one half is full its chunks go on inflating while the
    // other half is filled again, once that half's own chunks are done, so the workers never run dry at
    // a full buffer. Otherwise the whole buffer is one batch, waited for whenever it is full.
    const bool halves =
        s.mpJobSet && s.mpOtherJobSet && 2 * int64_t(s.mLargestStored) <= CVArchive::kSharedChunkBufferBytes;
    const int64_t part = halves ? CVArchive::kSharedChunkBufferBytes / 2 : CVArchive::kSharedChunkBufferBytes;
    ChunkBatch batches[2] = {ChunkBatch(s.mpJobSet), ChunkBatch(s.mpOtherJobSet)};
    int current = 0;
    uint32_t remaining = spanned; // chunks of the read not handled yet
    // A read has at most one partial chunk at each end, and only those go through new cache entries.
    PendingCopy pending[2];
    int pendingCount = 0;
    ArchiveCacheEntry* made[2];
    int madeCount = 0;
    int64_t place = 0; // bytes of the current part of the shared buffer in use
    bool keyed = false;
    bool hinted = false;

    auto begin = [&](ChunkBatch& batch) {
        batch.mJobs.Begin(remaining);
        batch.mLeft = remaining;
        batch.mbOpen = true;
    };
    // Counts done the pieces a batch will not get, so that its set can finish.
    auto close = [](ChunkBatch& batch) {
        for (; batch.mLeft > 0; --batch.mLeft)
            batch.mJobs.Done();
    };
    // Ends a batch: its queued jobs are waited for (they write into the caller's buffer and cache
    // entries), then its partial chunks are copied.
    auto finish = [&](int index, bool copy) {
        ChunkBatch& batch = batches[index];
        if (!batch.mbOpen)
            return true;
        close(batch);
        batch.mbOpen = false;
        const bool good = batch.mJobs.Wait();
        int kept = 0;
        for (int i = 0; i < pendingCount; ++i) {
            const PendingCopy& p = pending[i];
            if (p.mBatch != index) {
                pending[kept++] = p;
                continue;
            }
            if (good && copy)
                std::memcpy(p.mpOut, p.mpEntry->mpMemory + p.mOffset, p.mLength);
            p.mpEntry->mbPinned = false;
        }
        pendingCount = kept;
        return good;
    };
    begin(batches[0]);

    bool ok = true;
    int64_t left = count;
    uint8_t* out = dst;
    while (left > 0) {
        const uint32_t length = static_cast<uint32_t>(std::min<int64_t>(left, chunkBytes - offset));
        ArchiveCacheEntry* entry = s.mChunkSlots[static_cast<size_t>(index)];
        if (entry) {
            std::memcpy(out, entry->mpMemory + offset, length);
            s.mCache.Remove(entry);
            s.mCache.PushTail(entry);
            batches[current].mJobs.Done();
        } else {
            const uint32_t stored = s.mTable.mChunkSizes[static_cast<size_t>(index)];
            const int64_t storedPosition =
                int64_t(s.mTable.mDataStart) + s.mChunkStarts[static_cast<size_t>(index)];
            if (place + stored > part) {
                // This part is full. In halves its batch is closed and goes on while the other half is
                // filled, once that half's own batch is done; a whole buffer must be done first.
                if (halves) {
                    close(batches[current]);
                    current = 1 - current;
                }
                if (!(ok = finish(current, true)))
                    break;
                begin(batches[current]);
                place = 0;
            }
            if (!hinted) {
                const int64_t ahead =
                    std::min<int64_t>(chunkCount, index + (left + chunkBytes - 1) / chunkBytes);
                const int64_t bytes =
                    s.mChunkStarts[static_cast<size_t>(ahead)] - s.mChunkStarts[static_cast<size_t>(index)];
                s.mpFile->Prefetch(static_cast<int32_t>(storedPosition),
                                   static_cast<int32_t>(std::max<int64_t>(kReadAheadMinimum, bytes)),
                                   kReadAheadPriority);
                hinted = true;
            }
            if (s.mpFile->GetPosition() != storedPosition) {
                if (s.mpFile->Seek(static_cast<int32_t>(storedPosition), eSeekBegin) != storedPosition) {
                    ok = false;
                    break;
                }
                s.mpFile->SetRepositioned(true);
            }
            uint8_t* const source = shared + current * part + place;
            if (s.mpFile->Read(source, static_cast<int32_t>(stored)) != static_cast<int32_t>(stored)) {
                ok = false;
                break;
            }
            place += stored;
            if (s.mRead.mbEncrypted) {
                // Deciphering does not change the keyed state: one key schedule serves the read.
                if (!keyed)
                    s.mCipher.SetKey();
                keyed = true;
                s.mCipher.Decrypt(source, stored / 8 * 8);
            }
            if (stored >= chunkBytes) {
                // Stored raw.
                std::memcpy(out, source + offset, length);
                batches[current].mJobs.Done();
            } else if (offset == 0 && length == chunkBytes) {
                // A whole chunk inside the read inflates straight into the caller's buffer.
                batches[current].mJobs.Add(source, stored, out, static_cast<uint32_t>(chunkBytes));
            } else {
                entry = TakeCacheEntry(s, static_cast<int32_t>(index));
                if (!entry) {
                    ok = false;
                    break;
                }
                entry->mbPinned = true;
                made[madeCount++] = entry;
                pending[pendingCount++] = {entry, static_cast<uint32_t>(offset), out, length, current};
                batches[current].mJobs.Add(source, stored, entry->mpMemory,
                                           static_cast<uint32_t>(chunkBytes));
            }
        }
        --batches[current].mLeft;
        --remaining;
        out += length;
        left -= length;
        ++index;
        offset = 0;
    }
    // Both batches are waited for, whatever happened: the older first.
    const bool olderGood = finish(1 - current, ok);
    const bool newerGood = finish(current, ok);
    ok = ok && olderGood && newerGood;
    if (!ok) {
        // Whatever the failed read left in new cache entries cannot be trusted.
        for (int i = 0; i < madeCount; ++i)
            DropCacheEntry(s, made[i]);
        return 0;
    }
    s.mReadPosition += count;
    return count;
}

} // namespace

namespace archive_detail {

void ClearChunkCache(CVArchive::Impl& s) {
    while (ArchiveCacheEntry* entry = s.mCache.PopHead())
        FreeCacheEntry(entry);
    std::fill(s.mChunkSlots.begin(), s.mChunkSlots.end(), nullptr);
}

bool PrepareChunkReading(CVArchive::Impl& s) {
    ClearChunkCache(s);
    s.mChunkSlots.clear();
    s.mChunkStarts.clear();
    if (!s.mRead.mbChunked)
        return true;
    const size_t count = s.mTable.mChunkSizes.size();
    s.mChunkSlots.assign(count, nullptr);
    s.mChunkStarts.resize(count + 1);
    int64_t start = 0;
    s.mLargestStored = 0;
    for (size_t i = 0; i < count; ++i) {
        s.mChunkStarts[i] = start;
        start += s.mTable.mChunkSizes[i];
        s.mLargestStored = std::max(s.mLargestStored, s.mTable.mChunkSizes[i]);
    }
    s.mChunkStarts[count] = start;
    return EnsureSharedChunkBuffer();
}

} // namespace archive_detail

int32_t CVArchive::Seek(int32_t position, int origin) {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    if (s.mRead.mbChunked) {
        if (origin == 0)
            s.mReadPosition = position;
        return s.mReadPosition;
    }
    return s.mpFile ? s.mpFile->Seek(position, origin) : 0;
}

bool CVArchive::Prefetch(int32_t position, int32_t length, int priority) {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    if (!s.mpFile)
        return false;
    if (s.mRead.mbChunked) {
        const int64_t relative = int64_t(position) - s.mTable.mDataStart;
        const int64_t index = relative / s.mRead.mChunkBytes;
        if (relative < 0 || index >= int64_t(s.mTable.mChunkSizes.size()) || s.mChunkStarts.empty())
            return false;
        position = static_cast<int32_t>(s.mTable.mDataStart + s.mChunkStarts[static_cast<size_t>(index)]);
    }
    return s.mpFile->Prefetch(position, length, priority);
}

int32_t CVArchive::ReadCached(void* buffer, int32_t count) {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    if (!s.mpFile || !buffer || count <= 0)
        return 0;
    s.mpFile->SetRepositioned(false);
    if (!s.mRead.mbChunked)
        return s.mpFile->Read(buffer, count);
    // The set comes from the manager installed now (installing another drops it, see SetJobManager).
    if (!s.mpJobSet)
        if (JobManager* manager = GetJobManager()) {
            s.mpJobSet = manager->CreateJobSet();
            // Without the second set the shared buffer is read as one batch.
            if (s.mpJobSet && !s.mpOtherJobSet)
                s.mpOtherJobSet = manager->CreateJobSet();
        }
    // One chunked read in the process at a time uses the shared buffer.
    CriticalSectionLock bufferLock(&ChunkBufferLock());
    return ReadChunked(s, static_cast<uint8_t*>(buffer), count);
}

bool CVArchive::IsChunkCached(int32_t index) const {
    Impl& s = *mpImpl;
    CriticalSectionLock lock(&s.mLock);
    return index >= 0 && size_t(index) < s.mChunkSlots.size() && s.mChunkSlots[size_t(index)] != nullptr;
}
