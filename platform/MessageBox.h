// Message boxes: one interface, a headless backend that writes one stderr line and records what it
// showed, an SDL2 backend for a display, and the backend in use.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A modal box with one OK button: Show returns once the user has dismissed it.
class MessageBoxBackend {
public:
    virtual ~MessageBoxBackend() = default;
    virtual void Show(std::string_view caption, std::string_view text) = 0;
};

// No display to show a box on: the box becomes the stderr line "caption: text" (line breaks of the
// text become blanks, trailing ones are dropped) and is recorded, so tests can read what was shown.
class HeadlessMessageBox final : public MessageBoxBackend {
public:
    struct Shown {
        std::string mCaption;
        std::string mText; // as given, line breaks included
    };

    void Show(std::string_view caption, std::string_view text) override;

    std::vector<Shown> GetShown() const;
    void ClearShown();
};

// The process's headless backend, also the one in use until another is set.
HeadlessMessageBox& GetHeadlessMessageBox();
// A box on the display through SDL2 (usable before any window exists); where SDL cannot show one
// (no display, a driver without boxes) the headless backend shows it instead.
MessageBoxBackend& GetSdlMessageBox();
// Null goes back to the headless backend. The backend must outlive its use.
void SetMessageBoxBackend(MessageBoxBackend* backend);
MessageBoxBackend& GetMessageBoxBackend();
// Shows a box through the backend in use.
void ShowMessageBox(std::string_view caption, std::string_view text);

} // namespace platform
