// Message boxes on the display through SDL2, falling back to the headless line.
#include "platform/MessageBox.h"

#include <SDL.h>

#include <string>

namespace platform {

namespace {
class SdlMessageBox final : public MessageBoxBackend {
public:
    void Show(std::string_view caption, std::string_view text) override {
        const std::string captionText(caption);
        const std::string bodyText(text);
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, captionText.c_str(), bodyText.c_str(), nullptr) !=
            0)
            GetHeadlessMessageBox().Show(caption, text);
    }
};
} // namespace

MessageBoxBackend& GetSdlMessageBox() {
    static SdlMessageBox* const box = new SdlMessageBox;
    return *box;
}

} // namespace platform
