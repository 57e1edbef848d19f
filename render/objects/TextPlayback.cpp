// TextPlayback: the typewriter reveal of a text object: revealed share, page and visible quads.
#include "render/objects/TextPlayback.h"

#include <algorithm>

#include "render/objects/TextLayout.h"

namespace {
// The last part of a controller's length that reveals nothing (the text stays complete while it runs).
constexpr float kPlaybackTail = 0.75f;
// Nudges a percentage so that a share landing exactly on a character boundary shows that character.
constexpr float kPercentNudge = 0.000001f;
} // namespace

float GetTextPlaybackFraction(float percentToDisplay, const TextPlaybackState& playback) {
    if (percentToDisplay < 1.0f) {
        return std::clamp(percentToDisplay + kPercentNudge, 0.0f, 1.0f);
    }
    if (playback.mbHasController && playback.mLength > kPlaybackTail) {
        return std::clamp(playback.mTime / (playback.mLength - kPlaybackTail), 0.0f, 1.0f);
    }
    return 1.0f;
}

int32_t GetTextPageFromPlayback(const std::vector<int32_t>& pageStarts, int32_t charCount, float fraction,
                                bool hasController) {
    if (!hasController || charCount <= 0 || pageStarts.size() < 2) {
        return 0;
    }
    int32_t i = 0;
    for (const int32_t entry : pageStarts) {
        if (static_cast<float>(entry) / static_cast<float>(charCount) > fraction) {
            break;
        }
        ++i;
    }
    return std::min(std::max(i - 1, 0), static_cast<int32_t>(pageStarts.size()) - 2);
}

int32_t CountVisibleTextGlyphs(const std::vector<int32_t>& pageStarts, int32_t curPage,
                               const std::vector<int32_t>& glyphPages, int32_t charCount, float fraction,
                               float playbackSpeed, int32_t t) {
    if (curPage < 0 || static_cast<size_t>(curPage) + 1 >= pageStarts.size() || charCount <= 0) {
        return 0;
    }
    const int32_t first = pageStarts[static_cast<size_t>(curPage)];
    const int32_t next = pageStarts[static_cast<size_t>(curPage) + 1];
    int32_t n = next - first;
    if (fraction < 1.0f) {
        const float s = static_cast<float>(first) / static_cast<float>(charCount);
        const float e = static_cast<float>(next) / static_cast<float>(charCount);
        if (e > s) {
            // Compared before it becomes a count: a huge or infinite speed keeps the whole page (an
            // integer conversion of such a product would be undefined), a NaN product shows none.
            const float k = (fraction - s) / (e - s) * playbackSpeed * static_cast<float>(n);
            if (k < static_cast<float>(n)) {
                n = k > 0.0f ? static_cast<int32_t>(k) : 0;
            } else if (!(k >= static_cast<float>(n))) {
                n = 0;
            }
        }
    }
    return CountGlyphsOnTexturePage(glyphPages, n, t);
}
