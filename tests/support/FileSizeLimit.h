// Lets the process write no file past a size for one scope, as a full disk would stop its writes
// (writes past the size fail instead of raising the signal), then puts back the limit it had.
#pragma once
#include <csignal>
#include <sys/resource.h>

namespace cvtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        mbSet = ::getrlimit(RLIMIT_FSIZE, &mSaved) == 0;
        if (!mbSet)
            return;
        mpSavedSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = mSaved;
        small.rlim_cur = bytes;
        mbSet = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        if (mpSavedSignal == SIG_ERR)
            return;
        ::setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mpSavedSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return mbSet; }

private:
    struct rlimit mSaved {};
    void (*mpSavedSignal)(int) = SIG_ERR;
    bool mbSet = false;
};

} // namespace cvtest
