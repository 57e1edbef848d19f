// Whole small reads through an io_uring submission ring of each thread: open, read and close chained in
// one request, so that the kernel is entered once instead of three times.
#include "platform/FileRing.h"

#include "platform/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

namespace {

// Room for one chain; its completions are all reaped before the next chain is written.
constexpr unsigned kRingEntries = 4;

// The chain's steps in submission order, which are also their tags in the completions.
enum Step : unsigned { eOpen, eRead, eClose, kSteps };

// The ring's one registered file slot: the chain opens the file into it, reads from it and closes it.
// Such a file never enters the process's descriptor table, so no other thread or child process can
// see it.
constexpr unsigned kSlot = 0;
// How a step names a slot to open into or close: its number + 1 (0 would mean "no slot").
constexpr unsigned kSlotTag = kSlot + 1;

std::atomic<bool> gRingsAllowed{true};

long RingSetup(unsigned entries, io_uring_params* params) {
    return ::syscall(__NR_io_uring_setup, entries, params);
}

long RingEnter(int fd, unsigned toSubmit, unsigned minComplete) {
    return ::syscall(__NR_io_uring_enter, fd, toSubmit, minComplete, IORING_ENTER_GETEVENTS, nullptr, 0);
}

long RingRegisterFiles(int fd, const int32_t* slots, unsigned count) {
    return ::syscall(__NR_io_uring_register, fd, IORING_REGISTER_FILES, slots, count);
}

template <class T> T* At(void* base, uint32_t offset) {
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

class ReadRing {
public:
    ReadRing() = default;
    ~ReadRing() { TearDown(); }
    ReadRing(const ReadRing&) = delete;
    ReadRing& operator=(const ReadRing&) = delete;

    // Sets the ring up on the thread's first use; a ring that cannot be had is not asked for again.
    bool Ready() {
        if (!gRingsAllowed.load(std::memory_order_relaxed))
            return false;
        if (mFd < 0 && !mbTried) {
            mbTried = true;
            if (!SetUp())
                TearDown();
        }
        return mFd >= 0;
    }

    int64_t Read(const std::string& path, void* buffer, int64_t count, int64_t offset, bool probeEnd);

private:
    bool SetUp();
    void TearDown();
    // Takes every completion there is into results (by step); how many it took.
    unsigned Reap(int32_t* results);

    int mFd = -1;
    bool mbTried = false;
    void* mpSqRing = nullptr;
    void* mpCqRing = nullptr; // mpSqRing when the kernel maps both rings at once
    io_uring_sqe* mpSqes = nullptr;
    size_t mSqRingBytes = 0;
    size_t mCqRingBytes = 0;
    size_t mSqeBytes = 0;
    unsigned* mpSqTail = nullptr;
    unsigned mSqMask = 0;
    unsigned* mpSqArray = nullptr;
    unsigned* mpCqHead = nullptr;
    unsigned* mpCqTail = nullptr;
    unsigned mCqMask = 0;
    io_uring_cqe* mpCqes = nullptr;
};

thread_local ReadRing tRing;

bool ReadRing::SetUp() {
    io_uring_params params;
    std::memset(&params, 0, sizeof params);
    // Completions are run by the submitting thread while it waits for them, not by interrupting it
    // later; without that the chain costs about as much as the three plain calls. Kernels that do not
    // know these flags refuse the ring, and reads go the plain way.
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
    const long fd = RingSetup(kRingEntries, &params);
    if (fd < 0)
        return false;
    mFd = static_cast<int>(fd);

    mSqRingBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    mCqRingBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    const bool oneMap = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
    if (oneMap && mCqRingBytes > mSqRingBytes)
        mSqRingBytes = mCqRingBytes;
    void* const sq = ::mmap(nullptr, mSqRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, mFd,
                            IORING_OFF_SQ_RING);
    if (sq == MAP_FAILED)
        return false;
    mpSqRing = sq;
    if (oneMap) {
        mpCqRing = sq;
    } else {
        void* const cq = ::mmap(nullptr, mCqRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, mFd,
                                IORING_OFF_CQ_RING);
        if (cq == MAP_FAILED)
            return false;
        mpCqRing = cq;
    }
    mSqeBytes = params.sq_entries * sizeof(io_uring_sqe);
    void* const sqes =
        ::mmap(nullptr, mSqeBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, mFd, IORING_OFF_SQES);
    if (sqes == MAP_FAILED)
        return false;
    mpSqes = static_cast<io_uring_sqe*>(sqes);

    mpSqTail = At<unsigned>(mpSqRing, params.sq_off.tail);
    mSqMask = *At<unsigned>(mpSqRing, params.sq_off.ring_mask);
    mpSqArray = At<unsigned>(mpSqRing, params.sq_off.array);
    mpCqHead = At<unsigned>(mpCqRing, params.cq_off.head);
    mpCqTail = At<unsigned>(mpCqRing, params.cq_off.tail);
    mCqMask = *At<unsigned>(mpCqRing, params.cq_off.ring_mask);
    mpCqes = At<io_uring_cqe>(mpCqRing, params.cq_off.cqes);

    // One empty slot for the chain's file.
    const int32_t slots[1] = {-1};
    return RingRegisterFiles(mFd, slots, 1) == 0;
}

void ReadRing::TearDown() {
    if (mpSqes)
        ::munmap(mpSqes, mSqeBytes);
    if (mpCqRing && mpCqRing != mpSqRing)
        ::munmap(mpCqRing, mCqRingBytes);
    if (mpSqRing)
        ::munmap(mpSqRing, mSqRingBytes);
    // Closing the ring also drops its registered file slot.
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
    mpSqRing = mpCqRing = nullptr;
    mpSqes = nullptr;
}

unsigned ReadRing::Reap(int32_t* results) {
    // Only this thread moves the head; the kernel moves the tail.
    unsigned head = *mpCqHead;
    const unsigned tail = std::atomic_ref<unsigned>(*mpCqTail).load(std::memory_order_acquire);
    unsigned taken = 0;
    for (; head != tail; ++head, ++taken) {
        const io_uring_cqe& completion = mpCqes[head & mCqMask];
        if (completion.user_data < kSteps)
            results[completion.user_data] = completion.res;
    }
    std::atomic_ref<unsigned>(*mpCqHead).store(head, std::memory_order_release);
    return taken;
}

int64_t ReadRing::Read(const std::string& path, void* buffer, int64_t count, int64_t offset, bool probeEnd) {
    if (count < 0 || offset < 0 || count >= File::kLargestSingleRead)
        return -1;
    char beyond = 0;
    struct iovec parts[2] = {{buffer, static_cast<size_t>(count)}, {&beyond, 1}};

    // Only this thread moves the tail; the kernel reads it.
    const unsigned tail = *mpSqTail;
    io_uring_sqe* steps[kSteps];
    for (unsigned i = 0; i < kSteps; ++i) {
        const unsigned index = (tail + i) & mSqMask;
        steps[i] = &mpSqes[index];
        std::memset(steps[i], 0, sizeof(io_uring_sqe));
        steps[i]->user_data = i;
        mpSqArray[index] = index;
    }
    // Open into the slot; the read follows only when the open succeeded.
    steps[eOpen]->opcode = IORING_OP_OPENAT;
    steps[eOpen]->fd = AT_FDCWD;
    steps[eOpen]->addr = reinterpret_cast<uintptr_t>(path.c_str());
    steps[eOpen]->open_flags = O_RDONLY;
    steps[eOpen]->file_index = kSlotTag;
    steps[eOpen]->flags = IOSQE_IO_LINK;
    // A positioned read from the slot. Hard-linked: the close follows even a short or failed read (a read
    // that probes the end is short whenever the file ends where it should).
    steps[eRead]->opcode = IORING_OP_READV;
    steps[eRead]->fd = static_cast<int32_t>(kSlot);
    steps[eRead]->flags = IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK;
    steps[eRead]->addr = reinterpret_cast<uintptr_t>(parts);
    steps[eRead]->len = probeEnd ? 2 : 1;
    steps[eRead]->off = static_cast<uint64_t>(offset);
    steps[eClose]->opcode = IORING_OP_CLOSE;
    steps[eClose]->file_index = kSlotTag;
    std::atomic_ref<unsigned>(*mpSqTail).store(tail + kSteps, std::memory_order_release);

    // A step the chain never reaches completes as cancelled.
    int32_t results[kSteps] = {-ECANCELED, -ECANCELED, -ECANCELED};
    unsigned toSubmit = kSteps;
    unsigned reaped = 0;
    while (reaped < kSteps) {
        const long r = RingEnter(mFd, toSubmit, kSteps - reaped);
        if (r < 0) {
            const bool passing = errno == EINTR || errno == EAGAIN || errno == EBUSY;
            if (toSubmit == kSteps) {
                // Nothing reached the kernel: take the chain back; the plain way reads instead.
                std::atomic_ref<unsigned>(*mpSqTail).store(tail, std::memory_order_release);
                if (!passing)
                    TearDown();
                return -1;
            }
            // Steps the kernel holds may still write into the buffer: the call cannot return before they
            // end, and a ring that will not say when they do has broken the kernel's own contract.
            if (!passing)
                std::abort();
        } else {
            toSubmit -= static_cast<unsigned>(r) < toSubmit ? static_cast<unsigned>(r) : toSubmit;
        }
        reaped += Reap(results);
    }
    if (results[eOpen] < 0 || results[eRead] < 0)
        return -1;
    return results[eRead];
}

} // namespace

bool HasFileRing() {
    return tRing.Ready();
}

int64_t ReadFileInOneCall(const std::string& path, void* buffer, int64_t count, int64_t offset,
                          bool probeEnd) {
    if (!tRing.Ready())
        return -1;
    return tRing.Read(path, buffer, count, offset, probeEnd);
}

void SetFileRingsAllowed(bool allowed) {
    gRingsAllowed.store(allowed, std::memory_order_relaxed);
}

} // namespace platform
