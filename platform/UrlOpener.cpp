// Opening addresses: a spawned opener program reaped by a background thread, or the headless record.
#include "platform/UrlOpener.h"

#include <cerrno>
#include <mutex>
#include <system_error>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {
struct OpenedRecord {
    std::mutex mLock;
    std::vector<std::string> mOpened;
};

OpenedRecord& Record() {
    // Never destroyed: an address may still be opened while statics are torn down.
    static OpenedRecord* const record = new OpenedRecord;
    return *record;
}
} // namespace

bool DesktopUrlOpener::Open(std::string_view address) {
    std::string program = mProgram;
    std::string argument(address);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // The opener usually ends at once, leaving the browser behind; nobody waits for it here.
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to reap it: the ended opener stays a zombie until this process ends.
    }
    return true;
}

bool HeadlessUrlOpener::Open(std::string_view address) {
    OpenedRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mLock);
    record.mOpened.emplace_back(address);
    return true;
}

std::vector<std::string> HeadlessUrlOpener::GetOpened() const {
    OpenedRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mLock);
    return record.mOpened;
}

void HeadlessUrlOpener::ClearOpened() {
    OpenedRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mLock);
    record.mOpened.clear();
}

HeadlessUrlOpener& GetHeadlessUrlOpener() {
    static HeadlessUrlOpener* const opener = new HeadlessUrlOpener;
    return *opener;
}

} // namespace platform
