// Web addresses handed to the user's browser: one interface, the desktop opener that starts a program
// with the address as its only argument, and a headless backend that only records.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Hands the address on; true when that was done (not whether a browser showed it).
    virtual bool Open(std::string_view address) = 0;
};

// Starts the program with the argument vector {program, address}: no shell ever sees the address.
// The program is looked up on the PATH and runs on its own; it is reaped in the background.
class DesktopUrlOpener final : public UrlOpener {
public:
    // The desktop's opener of addresses.
    static constexpr const char* kDefaultProgram = "xdg-open";

    explicit DesktopUrlOpener(std::string program = kDefaultProgram) : mProgram(std::move(program)) {}
    bool Open(std::string_view address) override;

private:
    std::string mProgram;
};

// No desktop to open anything on: the address is recorded, so tests can read what was asked.
class HeadlessUrlOpener final : public UrlOpener {
public:
    bool Open(std::string_view address) override;

    std::vector<std::string> GetOpened() const;
    void ClearOpened();
};

// The process's headless opener (its record is shared by the whole process).
HeadlessUrlOpener& GetHeadlessUrlOpener();

} // namespace platform
