// TextPlayback: how far a text object's bound controller has revealed its text: the revealed share, the
// page that share falls on, and how many quads of a font texture page the typewriter shows.
#pragma once
#include <cstdint>
#include <vector>

// The controller's state as the text reads it.
struct TextPlaybackState {
    bool mbHasController = false;
    float mTime = 0.0f;
    float mLength = 0.0f;
};

// Share of the text revealed, 0 to 1: a percentage below 1 wins; else the controller's time over its
// length less the last 0.75 s; else everything.
float GetTextPlaybackFraction(float percentToDisplay, const TextPlaybackState& playback);

// The page the revealed share falls on (0 without a controller or without characters).
int32_t GetTextPageFromPlayback(const std::vector<int32_t>& pageStarts, int32_t charCount, float fraction,
                                bool hasController);

// Quads of font texture page t the current page shows, given the page list, the per-character page of
// each quad and the revealed share; a page out of range or a text without characters shows none.
int32_t CountVisibleTextGlyphs(const std::vector<int32_t>& pageStarts, int32_t curPage,
                               const std::vector<int32_t>& glyphPages, int32_t charCount, float fraction,
                               float playbackSpeed, int32_t t);
