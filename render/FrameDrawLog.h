// The draws of a frame a picture was asked for (platform/graphics/FrameCaptureRequest.h), whatever the
// backend: one line per draw, "effect <type>: <texture names of its bound samplers>" ("-" for a sampler
// without a named texture), written beside the picture as "<name>.draws.txt" when the frame is presented.
// The recording backend writes the list as the OpenGL one does, so a test can set one against the other.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace FrameDrawLog {

// Whether this frame's draws are kept: a picture of it was asked for.
bool IsRecording();
void AddDraw(int32_t effectType, const std::vector<std::string>& textures);
// The frame is presented: the kept draws go to their file, and the list starts empty again.
void WriteFrame(const std::string& folder, const std::string& name);
// The kept draws, one line each (tests).
const std::vector<std::string>& GetLines();
void Clear();

} // namespace FrameDrawLog
