// Message boxes: the headless backend's stderr line and record, and the choice of backend.
#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
// Turns each message box into one stderr line plus an entry in a process-wide list, unless another
// backend has been set. ShowMessageBox asks for the backend at each call, so a change takes effect
// from the next box on. The list belongs to the process and not to a HeadlessMessageBox object, so
// every instance shares it, and mLock must be held for each access to mShown.
struct HeadlessRecord {
    std::mutex mLock;
    std::vector<HeadlessMessageBox::Shown> mShown;
};

HeadlessRecord& Record() {
    // Never destroyed: a box may still be shown while statics are torn down.
    static HeadlessRecord* const record = new HeadlessRecord;
    return *record;
}

std::atomic<MessageBoxBackend*> gpBackend{nullptr};
} // namespace

void HeadlessMessageBox::Show(std::string_view caption, std::string_view text) {
    std::string line(caption);
    line += ": ";
    std::string_view body = text;
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.remove_suffix(1);
    // Each break character becomes its own blank, so "a\r\nb\n" prints as "a  b" with two.
    for (const char c : body)
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    HeadlessRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mLock);
    record.mShown.push_back(Shown{std::string(caption), std::string(text)});
}

std::vector<HeadlessMessageBox::Shown> HeadlessMessageBox::GetShown() const {
    HeadlessRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mLock);
    return record.mShown;
}

void HeadlessMessageBox::ClearShown() {
    HeadlessRecord& record = Record();
    std::lock_guard<std::mutex> guard(record.mLock);
    record.mShown.clear();
}

HeadlessMessageBox& GetHeadlessMessageBox() {
    static HeadlessMessageBox* const box = new HeadlessMessageBox;
    return *box;
}

void SetMessageBoxBackend(MessageBoxBackend* backend) {
    gpBackend.store(backend);
}

MessageBoxBackend& GetMessageBoxBackend() {
    // Loaded once, so the null test and the dereference see the same pointer even if another
    // thread sets a new backend in between.
    MessageBoxBackend* const backend = gpBackend.load();
    return backend ? *backend : GetHeadlessMessageBox();
}

void ShowMessageBox(std::string_view caption, std::string_view text) {
    GetMessageBoxBackend().Show(caption, text);
}

} // namespace platform
