// Opening addresses: a detached opener program, or the headless record.
#include "platform/UrlOpener.h"

#include "platform/Process.h"

#include <mutex>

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
    // The opener usually ends at once, leaving the browser behind.
    std::string error;
    return StartDetached(mProgram, {std::string(address)}, std::string(), error);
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
